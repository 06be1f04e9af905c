// CDeviceDescription_PlugIn: the one interface through which every part of
// the plug-ins asks the device description. A description is a read-only
// tree of records, each with a key text (a keyword such as "*Option:") and
// a value text; the children of a record form its run.
//
// Node references: a parent argument that is null means the top level; a
// reference whose index is 0 has no run; otherwise the run is the children
// of that record (none when it has no block). Texts handed out point into
// the description, are zero-terminated UTF-8 bytes and stay valid while the
// description lives; callers never free them. Keys and values are compared
// byte by byte (case-sensitive).
#pragma once

#include <list>
#include <string>

#include "compat/windows.h"

namespace Kppf {

// A record of the binary description: its 32-bit record index, 0 for none.
struct DescriptionNodeRef {
  DWORD index = 0;

  friend bool operator==(const DescriptionNodeRef&, const DescriptionNodeRef&) = default;
};

class CDeviceDescription_PlugIn {
 public:
  CDeviceDescription_PlugIn() = default;
  CDeviceDescription_PlugIn(const CDeviceDescription_PlugIn&) = delete;
  CDeviceDescription_PlugIn& operator=(const CDeviceDescription_PlugIn&) = delete;
  virtual ~CDeviceDescription_PlugIn() = default;

  // Appends a reference to every record of the parent's run whose key equals
  // `key` (hashed search). Returns 0. The base class appends nothing.
  virtual int EnumChildren(const DescriptionNodeRef* parent, const char* key,
                           std::list<DescriptionNodeRef>& out);

  // Appends the value text of every record of the parent's run whose key
  // matches: equals `key`, or with `prefix` set begins with it. Returns 0.
  virtual int GetChildValues(const DescriptionNodeRef* parent, std::list<std::string>& out, const char* key,
                             bool prefix) = 0;

  // The value texts of the matching records of the parent's run (same
  // matching as GetChildValues) as a null-terminated array, with their
  // count. The array belongs to the description and is the same pointer on
  // every later call with the same run, key and flag; callers never free
  // it. `array` may be null to ask only for the count. No key: E_FAIL. No
  // match or no run: a shared empty array (first entry null), count 0, S_OK.
  virtual HRESULT GetChildValueArray(const DescriptionNodeRef* parent, const char*** array, int* count,
                                     const char* key, bool prefix) = 0;

  // The first record of the parent's run whose key and value equal `key`
  // and `value`. The key "*Feature:" is answered from the top-level feature
  // index whatever the parent is (E_FAIL when there is no such feature).
  // No out, key or value: E_FAIL; an empty key or no match: E_INVALIDARG.
  virtual HRESULT FindChildByValue(const DescriptionNodeRef* parent, DescriptionNodeRef* out, const char* key,
                                   const char* value) = 0;

  // The n-th (from 0) record of the parent's run whose key equals `key`.
  // No out or key: E_FAIL; an empty key or no such record: E_INVALIDARG.
  virtual HRESULT FindNthChild(const DescriptionNodeRef* parent, DescriptionNodeRef* out, const char* key,
                               int n) = 0;

  // The value text of a record (by index or by reference), without the lock.
  // The base class answers null.
  virtual const char* GetValueAt(DWORD recordIndex);
  virtual const char* GetNodeValue(const DescriptionNodeRef* ref);

  // With a reference: the value text and, when the text is asked for too,
  // its length including the terminating zero ("A4" gives 3). Always S_OK.
  virtual HRESULT GetNodeText(const DescriptionNodeRef* ref, const char** text, int* length) = 0;

  // FindNthChild, then GetNodeText of the record found; the search's result
  // when it fails. No text out, no key or an empty key: E_INVALIDARG.
  virtual HRESULT GetNthChildValue(const DescriptionNodeRef* parent, const char** text, int* length,
                                   const char* key, int n) = 0;

  // Splits `text` into items at '(', ',' and ')', each trimmed of spaces
  // and line feeds: "BYTE(16)" gives BYTE and 16, "a , b" gives a and b,
  // "x," gives x. Items are appended. No text: false.
  virtual bool SplitList(const char* text, std::list<std::string>& out);

  // The source hash the description was built from (see the cache).
  virtual void SetSourceHash(int hash);
  virtual int GetSourceHash();

  // Keeps `path` up to and including its last '\' (nothing when it has
  // none): the folder of the description's first source file.
  virtual void SetBaseDirectory(const std::u16string& path);
  virtual std::u16string GetBaseDirectory();

 protected:
  std::u16string m_baseDirectory;
  int m_sourceHash = 0;
};

}  // namespace Kppf
