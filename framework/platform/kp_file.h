// CKpFile: the framework's file wrapper over one Win32 file handle, and two
// probes of the file system through FindFirstFileW. Sizes and positions are
// 32-bit. Nothing here throws or logs; failures give false, 0 or -1.
#pragma once

#include "compat/windows.h"

namespace Kppf {

class CKpFile {
 public:
  CKpFile() = default;
  CKpFile(const CKpFile&) = delete;
  CKpFile& operator=(const CKpFile&) = delete;

  // Closes the handle when it is open.
  virtual ~CKpFile();

  // Closes a handle that is still open (through Close), then opens `path`.
  // Mode 1 opens for writing: GENERIC_WRITE, share read, CREATE_ALWAYS (an
  // existing file is truncated), FILE_ATTRIBUTE_NORMAL. Every other mode
  // opens an existing file for reading: GENERIC_READ, share read,
  // OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_READONLY.
  // False when CreateFileW fails (the wrapper is then closed).
  virtual bool Open(LPCWSTR path, int mode);
  // Closes a handle that is still open, then makes `path` a new file for
  // writing that only its owner may open (a file that holds secrets): a
  // file of that name is deleted first, so that none of its permissions
  // stays; GENERIC_WRITE, no sharing, CREATE_NEW. False when the file
  // cannot be made (the wrapper is then closed).
  virtual bool CreateOwnerOnly(LPCWSTR path);
  // Closes and clears the handle when there is one.
  virtual void Close();
  // One byte (0 to 255), or -1 without a handle or when not exactly one
  // byte was read (end of file or error).
  virtual int ReadByte();
  // Reads up to `count` bytes; the bytes read, 0 without a handle or when
  // the read fails.
  virtual DWORD Read(void* buffer, DWORD count);
  // Writes `count` bytes; the bytes written, 0 without a handle.
  virtual DWORD Write(const void* buffer, DWORD count);
  // 1 without a handle or when the file pointer is at the file's end;
  // otherwise 0, with the file pointer where it was.
  virtual int AtEnd();
  // The file's size, the file pointer left where it was; 0 without a handle.
  virtual DWORD GetSize();

 protected:
  HANDLE m_handle = nullptr;  // null when closed
};

// True when FindFirstFileW finds `path` (a folder counts; wildcards in the
// path are not escaped, so a pattern is true when anything matches). The
// find handle is closed at once; `findData`, when given, holds the entry.
bool FileExists(LPCWSTR path, WIN32_FIND_DATAW* findData = nullptr);

// The low 32 bits of the size FindFirstFileW reports for `path`; 0 when the
// path is not found.
DWORD FindFileSize(LPCWSTR path);

}  // namespace Kppf
