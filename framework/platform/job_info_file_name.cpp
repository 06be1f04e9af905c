/*
 * Packs a print job's submission time, user and machine into a fixed key and spells that key out
 * as a file name. SetJob must come first; GetFileName only reads the key, so the same job data
 * give the same name.
 */
#include "framework/platform/job_info_file_name.h"

#include <cstring>

namespace Kppf {

namespace {

constexpr char kDigits[] = "01234567890ABCDEF";
constexpr size_t kUserUnits = 20;
constexpr size_t kMachineUnits = 15;

void PutU16(uint8_t* at, WORD value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutUnits(uint8_t* at, const char16_t* text, size_t count) {
  for (size_t i = 0; i < count; ++i) PutU16(at + 2 * i, text[i]);
}

// A null name counts as empty, and PutUnits then copies nothing and does not touch the pointer.
size_t Units(const char16_t* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

}  // namespace

CJobInfoFileName::CJobInfoFileName() = default;
CJobInfoFileName::~CJobInfoFileName() = default;

HRESULT CJobInfoFileName::SetJob(const JOB_INFO_1W& job) {
  // Clears what an earlier job left; shorter names write fewer bytes, and the rest must be zero
  // for equal jobs to give equal keys.
  key_.fill(0);
  const SYSTEMTIME& t = job.Submitted;
  PutU16(&key_[0], t.wYear);
  key_[2] = static_cast<uint8_t>(t.wMonth);
  key_[3] = static_cast<uint8_t>(t.wDay);
  key_[4] = static_cast<uint8_t>(t.wHour);
  key_[5] = static_cast<uint8_t>(t.wMinute);
  key_[6] = static_cast<uint8_t>(t.wSecond);
  PutU16(&key_[7], t.wMilliseconds);
  const size_t user = Units(job.pUserName);
  // A long user name keeps its end: with 25 units, copying starts at unit 5.
  if (user > kUserUnits)
    PutUnits(&key_[kJobInfoKeyUserOffset], job.pUserName + (user - kUserUnits), kUserUnits);
  else
    PutUnits(&key_[kJobInfoKeyUserOffset], job.pUserName, user);
  const size_t machine = Units(job.pMachineName);
  PutUnits(&key_[kJobInfoKeyMachineOffset], job.pMachineName, machine < kMachineUnits ? machine : kMachineUnits);
  set_ = true;
  return S_OK;
}

HRESULT CJobInfoFileName::GetFileName(std::u16string& name) const {
  if (!set_) return E_FAIL;
  std::u16string out;
  out.reserve(2 * kJobInfoFileKeySize + 4);
  for (uint8_t b : key_) {
    out += static_cast<char16_t>(kDigits[b >> 4]);
    out += static_cast<char16_t>(kDigits[b & 0x0F]);
  }
  out += u".fif";
  name = std::move(out);
  return S_OK;
}

}  // namespace Kppf
