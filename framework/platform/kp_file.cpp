/*
 * Wraps one Win32 file handle for plain sequential reading or writing, and looks up files by path
 * without opening them. Both ways of opening first close what is open and store a handle only on
 * success, so a null handle is the one sign of a closed wrapper, and the other methods test for
 * it.
 */
#include "framework/platform/kp_file.h"

#include "compat/sddl.h"

namespace Kppf {

CKpFile::~CKpFile() { CKpFile::Close(); }

bool CKpFile::Open(LPCWSTR path, int mode) {
  Close();
  HANDLE h;
  if (mode == 1) {
    h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else {
    h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_READONLY, nullptr);
  }
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, which is not null; storing it would
  // make the wrapper look open.
  if (h == INVALID_HANDLE_VALUE) return false;
  m_handle = h;
  return true;
}

bool CKpFile::CreateOwnerOnly(LPCWSTR path) {
  Close();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The descriptor is a protected access list, which takes no entries from the folder, with a
  // single entry that gives the owner full access.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(reinterpret_cast<LPCWSTR>(u"D:P(A;;FA;;;OW)"),
                                                            SDDL_REVISION_1, &descriptor, nullptr))
    return false;
  // The result is not needed: if an old file is still there, CREATE_NEW fails below.
  DeleteFileW(path);
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  const HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, &security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Released only after CreateFileW has used it, and on success and failure alike.
  LocalFree(descriptor);
  if (h == INVALID_HANDLE_VALUE) return false;
  m_handle = h;
  return true;
}

void CKpFile::Close() {
  if (m_handle) {
    CloseHandle(m_handle);
    m_handle = nullptr;
  }
}

int CKpFile::ReadByte() {
  BYTE b = 0;
  if (Read(&b, 1) != 1) return -1;
  // BYTE is unsigned, so 0xFF comes back as 255 and cannot be taken for -1.
  return b;
}

DWORD CKpFile::Read(void* buffer, DWORD count) {
  if (!m_handle) return 0;
  DWORD read = 0;
  if (!ReadFile(m_handle, buffer, count, &read, nullptr)) return 0;
  return read;
}

DWORD CKpFile::Write(const void* buffer, DWORD count) {
  if (!m_handle) return 0;
  DWORD written = 0;
  WriteFile(m_handle, buffer, count, &written, nullptr);
  return written;
}

int CKpFile::AtEnd() {
  if (!m_handle) return 1;
  const DWORD here = SetFilePointer(m_handle, 0, nullptr, FILE_CURRENT);
  const DWORD end = SetFilePointer(m_handle, 0, nullptr, FILE_END);
  if (here == end) return 1;
  LONG high = 0;  // with a high half the low one is unsigned: positions up to 4 GiB
  SetFilePointer(m_handle, static_cast<LONG>(here), &high, FILE_BEGIN);
  return 0;
}

DWORD CKpFile::GetSize() {
  if (!m_handle) return 0;
  const DWORD here = SetFilePointer(m_handle, 0, nullptr, FILE_CURRENT);
  const DWORD end = SetFilePointer(m_handle, 0, nullptr, FILE_END);
  // As in AtEnd, passing a high half keeps a position such as 3 GiB (0xC0000000) from being read
  // as a negative distance.
  LONG high = 0;
  SetFilePointer(m_handle, static_cast<LONG>(here), &high, FILE_BEGIN);
  return end == INVALID_SET_FILE_POINTER ? 0 : end;
}

bool FileExists(LPCWSTR path, WIN32_FIND_DATAW* findData) {
  WIN32_FIND_DATAW local;
  // FindFirstFileW needs a buffer even when the caller wants no data.
  HANDLE h = FindFirstFileW(path, findData ? findData : &local);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

DWORD FindFileSize(LPCWSTR path) {
  WIN32_FIND_DATAW data;
  if (!FileExists(path, &data)) return 0;
  return data.nFileSizeLow;
}

}  // namespace Kppf
