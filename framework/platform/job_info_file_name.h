// The name of the job-information file, derived from the spooler's record of
// the job. The UI plug-in writes the file under this name when a job is
// despooled from a metafile and the render plug-in derives the same name
// from the same job, so both must produce identical text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "compat/windows.h"

namespace Kppf {

// 83 bytes: year (u16 LE), month, day, hour, minute, second, milliseconds
// (u16 LE) of the submission time, then the user name (its last 20 UTF-16
// units, room for 21) and the machine name (its first 15 units, room for 16).
constexpr size_t kJobInfoFileKeySize = 83;
constexpr size_t kJobInfoKeyUserOffset = 9;
constexpr size_t kJobInfoKeyMachineOffset = 51;
using JobInfoFileKey = std::array<uint8_t, kJobInfoFileKeySize>;

class CJobInfoFileName {
 public:
  CJobInfoFileName();
  virtual ~CJobInfoFileName();

  // E_FAIL (output untouched) before SetJob; else S_OK and 166 digits and
  // ".fif". Each key byte gives two characters, high nibble first, from the
  // digit table "01234567890ABCDEF": nibble 10 is written "0" like nibble 0
  // and "F" never appears. Files written by earlier versions carry names
  // made with this table, so it stays.
  virtual HRESULT GetFileName(std::u16string& name) const;
  // Fills the key from the job's submission time, user and machine; 0.
  virtual HRESULT SetJob(const JOB_INFO_1W& job);

  const JobInfoFileKey& Key() const { return key_; }
  bool HasJob() const { return set_; }

 private:
  JobInfoFileKey key_{};
  bool set_ = false;
};

}  // namespace Kppf
