/*
 * Converts text between UTF-16 and numbered code pages behind the Win32 conversion calls, and adds
 * ordinal comparison and simple upper-casing. A call first turns a pseudo page such as CP_ACP into
 * a real number, finds its row in kPages, and then runs either the built-in UTF-8 coder or iconv.
 * Both paths write through a Sink, which lets one piece of code serve size queries and real
 * output. Descriptors are cached per thread, so each run resets its descriptor first. The
 * std::string helpers near the end call the same entry points twice, once to measure and once to
 * fill.
 */
#include "compat/codepage.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iconv.h>
#include <unordered_map>

#include "compat/testing/system.h"

namespace {

// iconv's name for UTF-16 in the host's byte order, so char16_t buffers pass
// through without swapping.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One row of the page table. The lead range serves only to measure a caller's default character;
// IsDBCSLeadByteEx keeps its own, narrower ranges for 932.
struct PageInfo {
  UINT cp;
  const char* iconvName;  // null: built in (UTF-8)
  BYTE leadLo, leadHi;    // lead-byte range of a multi-byte page; 0, 0 for a single-byte one
  // Written in place of input that cannot be decoded when the caller did not ask for strict mode.
  char16_t unicodeDefault;
  bool c1Identity;        // undefined 0x80-0x9F <-> U+0080-U+009F
};

// FindPage returns the first match, so a page number must appear once. A null iconv name sends the
// page to the UTF-8 coder, and such a row must never reach ThreadConverters.
constexpr PageInfo kPages[] = {
    {437, "CP437", 0, 0, u'?', false},        {737, "CP737", 0, 0, u'?', false},
    {775, "CP775", 0, 0, u'?', false},        {850, "CP850", 0, 0, u'?', false},
    {852, "CP852", 0, 0, u'?', false},        {855, "CP855", 0, 0, u'?', false},
    {857, "CP857", 0, 0, u'?', false},        {860, "CP860", 0, 0, u'?', false},
    {861, "CP861", 0, 0, u'?', false},        {862, "CP862", 0, 0, u'?', false},
    {863, "CP863", 0, 0, u'?', false},        {864, "CP864", 0, 0, u'?', false},
    {865, "CP865", 0, 0, u'?', false},        {866, "CP866", 0, 0, u'?', false},
    {869, "CP869", 0, 0, u'?', false},        {874, "CP874", 0, 0, u'?', false},
    {932, "CP932", 0x81, 0xFC, u'\u30FB', false},
    {936, "CP936", 0x81, 0xFE, u'?', false},  {949, "CP949", 0x81, 0xFE, u'?', false},
    {950, "CP950", 0x81, 0xFE, u'?', false},  {1250, "CP1250", 0, 0, u'?', true},
    {1251, "CP1251", 0, 0, u'?', true},       {1252, "CP1252", 0, 0, u'?', true},
    {1253, "CP1253", 0, 0, u'?', true},       {1254, "CP1254", 0, 0, u'?', true},
    {1255, "CP1255", 0, 0, u'?', true},       {1256, "CP1256", 0, 0, u'?', true},
    {1257, "CP1257", 0, 0, u'?', true},       {1258, "CP1258", 0, 0, u'?', true},
    {10000, "MACINTOSH", 0, 0, u'?', false},  {20127, "ANSI_X3.4-1968", 0, 0, u'?', false},
    {20866, "KOI8-R", 0, 0, u'?', false},     {21866, "KOI8-U", 0, 0, u'?', false},
    {28591, "ISO-8859-1", 0, 0, u'?', false}, {28592, "ISO-8859-2", 0, 0, u'?', false},
    {28593, "ISO-8859-3", 0, 0, u'?', false}, {28594, "ISO-8859-4", 0, 0, u'?', false},
    {28595, "ISO-8859-5", 0, 0, u'?', false}, {28596, "ISO-8859-6", 0, 0, u'?', false},
    {28597, "ISO-8859-7", 0, 0, u'?', false}, {28598, "ISO-8859-8", 0, 0, u'?', false},
    {28599, "ISO-8859-9", 0, 0, u'?', false}, {28603, "ISO-8859-13", 0, 0, u'?', false},
    {28605, "ISO-8859-15", 0, 0, u'?', false},
    {51932, "EUC-JP", 0x8E, 0xFE, u'?', false}, {51949, "EUC-KR", 0xA1, 0xFE, u'?', false},
    {54936, "GB18030", 0x81, 0xFE, u'?', false},
    {CP_UTF8, nullptr, 0, 0, u'\uFFFD', false},
};

const PageInfo* FindPage(UINT cp) {
  for (const auto& p : kPages)
    if (p.cp == cp) return &p;
  return nullptr;
}

// The East Asian pages, 874, 1258 and UTF-8 serve as their own OEM page. Anything not listed, 1252
// included, gets 437.
UINT OemForAnsi(UINT ansi) {
  switch (ansi) {
    case 1250: return 852;
    case 1251: return 866;
    case 1253: return 737;
    case 1254: return 857;
    case 1255: return 862;
    case 1256: return 864;  // 720 is the platform's, but iconv lacks it
    case 1257: return 775;
    case 874: case 932: case 936: case 949: case 950: case 1258: case CP_UTF8: return ansi;
    default: return 437;
  }
}

// Asks the current system on each call, so nothing here goes stale when its ANSI page changes.
// Other numbers pass through unchecked, and FindPage rejects the unknown ones.
UINT ResolvePseudo(UINT cp) {
  switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP: return compat::System::Current().ansiCodePage();
    case CP_OEMCP: return OemForAnsi(compat::System::Current().ansiCodePage());
    case CP_MACCP: return 10000;
    default: return cp;
  }
}

// iconv descriptors carry conversion state, so each thread keeps its own,
// opened on first use and closed when the thread ends.
class ThreadConverters {
 public:
  ~ThreadConverters() {
    for (auto& [cp, c] : map_) {
      // A direction that was never opened, or failed to open, still holds kNone and must not be
      // closed.
      if (c.toWide != kNone) iconv_close(c.toWide);
      if (c.fromWide != kNone) iconv_close(c.fromWide);
    }
  }
  // The descriptor for `page` -> UTF-16 (toWide) or back; kNone when iconv
  // cannot convert the page.
  iconv_t Get(const PageInfo& page, bool toWide) {
    // The first request for a page creates an entry with both directions unopened. The tried flags
    // remember a failed open as well, so an unsupported page costs one iconv_open per direction
    // and thread.
    Pair& c = map_[page.cp];
    if (toWide) {
      if (!c.triedTo) {
        c.triedTo = true;
        c.toWide = iconv_open(kUtf16, page.iconvName);
      }
      return c.toWide;
    }
    if (!c.triedFrom) {
      c.triedFrom = true;
      // iconv_open takes the target first and the source second, hence the swapped arguments
      // compared with toWide.
      c.fromWide = iconv_open(page.iconvName, kUtf16);
    }
    return c.fromWide;
  }
  // The value iconv_open itself returns on failure, so its result can be stored without
  // translation.
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

 private:
  struct Pair {
    iconv_t toWide = kNone;
    iconv_t fromWide = kNone;
    bool triedTo = false;
    bool triedFrom = false;
  };
  std::unordered_map<UINT, Pair> map_;
};

ThreadConverters& Converters() {
  // The reference belongs to the calling thread and must not be handed to another one.
  thread_local ThreadConverters t;
  return t;
}

// Output of a conversion: counts only when `buf` is null, else writes up to
// `cap` elements and notes an overflow.
template <class T>
struct Sink {
  T* buf;
  size_t cap;
  size_t count = 0;
  bool overflow = false;
  bool Put(T v) {
    if (buf) {
      if (count >= cap) {
        overflow = true;
        return false;
      }
      buf[count] = v;
    }
    ++count;
    return true;
  }
  // `n` elements from memory that need not be aligned for T.
  bool Put(const void* v, size_t n) {
    if (buf) {
      // Written as a subtraction because count + n could wrap, while count is at most cap.
      if (n > cap - count) {
        // Fills what is left before failing: with cap 5, count 3 and n 3, two elements are copied
        // and count becomes 5. A multi-byte character can therefore be cut at the end of a buffer
        // that is too small.
        std::memcpy(buf + count, v, (cap - count) * sizeof(T));
        count = cap;
        overflow = true;
        return false;
      }
      std::memcpy(buf + count, v, n * sizeof(T));
    }
    count += n;
    return true;
  }
};

// ---- UTF-8, built in ----

bool IsCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes UTF-8. An ill-formed sequence is replaced by one U+FFFD per maximal
// subpart (the longest prefix of a well-formed sequence), or fails in strict
// mode.
DWORD DecodeUtf8(const unsigned char* in, size_t n, bool strict, Sink<char16_t>& out) {
  size_t i = 0;
  while (i < n) {
    const unsigned char b = in[i];
    if (b < 0x80) {
      if (!out.Put(b)) return ERROR_INSUFFICIENT_BUFFER;
      ++i;
      continue;
    }
    // Stays 0 for a byte that cannot start a sequence: a stray continuation byte, C0, C1, or F5
    // and above.
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    uint32_t c = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;       // no overlongs
      else if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      else if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    }
    size_t k = 1;
    if (len != 0) {
      for (; k < len && i + k < n; ++k) {
        const unsigned char t = in[i + k];
        // The second byte has its own range, later ones any continuation value. In E2 82 41 the
        // loop stops with k at 2, so E2 82 becomes one U+FFFD and 41 is read again as a letter.
        if (k == 1 ? (t < lo || t > hi) : !IsCont(t)) break;
        c = (c << 6) | (t & 0x3F);
      }
    }
    if (len == 0 || k < len) {
      if (strict) return ERROR_NO_UNICODE_TRANSLATION;
      if (!out.Put(u'\uFFFD')) return ERROR_INSUFFICIENT_BUFFER;
      // Skips just the accepted prefix. k is at least 1, so a bad lead byte still moves the loop
      // forward.
      i += k;
      continue;
    }
    i += len;
    if (c >= 0x10000) {
      // Splits the 20 remaining bits into two surrogates: U+1F600 leaves 0xF600, which gives D83D
      // and DE00.
      c -= 0x10000;
      if (!out.Put(static_cast<char16_t>(0xD800 + (c >> 10))) ||
          !out.Put(static_cast<char16_t>(0xDC00 + (c & 0x3FF))))
        return ERROR_INSUFFICIENT_BUFFER;
    } else if (!out.Put(static_cast<char16_t>(c))) {
      return ERROR_INSUFFICIENT_BUFFER;
    }
  }
  return ERROR_SUCCESS;
}

DWORD EncodeUtf8(const char16_t* in, size_t n, bool strict, Sink<char>& out) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      // A high surrogate followed by a low one is joined and both units are consumed: D83D DE00
      // becomes U+1F600. Any other surrogate is unpaired and fails in strict mode or turns into
      // U+FFFD.
      if (c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
        ++i;
      } else {
        if (strict) return ERROR_NO_UNICODE_TRANSLATION;
        c = 0xFFFD;
      }
    }
    char b[4];
    size_t len;
    if (c < 0x80) {
      b[0] = static_cast<char>(c);
      len = 1;
    } else if (c < 0x800) {
      b[0] = static_cast<char>(0xC0 | (c >> 6));
      b[1] = static_cast<char>(0x80 | (c & 0x3F));
      len = 2;
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
      b[0] = static_cast<char>(0xE0 | (c >> 12));
      b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      b[2] = static_cast<char>(0x80 | (c & 0x3F));
      len = 3;
    } else {
      b[0] = static_cast<char>(0xF0 | (c >> 18));
      b[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      b[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      b[3] = static_cast<char>(0x80 | (c & 0x3F));
      len = 4;
    }
    if (!out.Put(static_cast<const void*>(b), len)) return ERROR_INSUFFICIENT_BUFFER;
  }
  return ERROR_SUCCESS;
}

// ---- other pages, through iconv ----

// Runs `cd` over the whole input. iconv writes straight into the sink's
// buffer, or into a scratch buffer when the sink only counts. `onBad` is
// called at each element iconv cannot convert with the input left there; it
// sets how many bytes it consumed, or returns an error that ends the run.
// Pending output of stateful decoders is flushed before each bad element and
// at the end. Some glibc converters (UHC for 949) consume an undefined final
// element and then report it as illegal with no input left; that element is
// handed to `onBad` as the last `unit` bytes so it is not silently dropped.
template <class T, class OnBad>
DWORD RunIconv(iconv_t cd, const char* in, size_t n, size_t unit, Sink<T>& out, OnBad&& onBad) {
  // The cached descriptor may hold shift state from an earlier run that ended in an error, so it
  // is put back to its initial state.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inp = const_cast<char*>(in);
  size_t inLeft = n;
  alignas(T) char scratch[8192];
  bool flushing = false;
  bool swallowedBad = false;
  for (;;) {
    char* start = scratch;
    size_t room = sizeof scratch;
    // When only counting, each turn starts again at the front of scratch and the converted text is
    // dropped. With a buffer, output continues after what iconv and onBad have written so far.
    if (out.buf) {
      start = reinterpret_cast<char*>(out.buf + out.count);
      room = (out.cap - out.count) * sizeof(T);
    }
    char* outp = start;
    size_t outLeft = room;
    const size_t r = flushing ? iconv(cd, nullptr, nullptr, &outp, &outLeft)
                              : iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // errno means something only after a failed call, since success need not clear it.
    const int err = r == static_cast<size_t>(-1) ? errno : 0;
    // Counted before the error is looked at, because iconv may have converted a good stretch
    // before it stopped.
    out.count += static_cast<size_t>(outp - start) / sizeof(T);
    // A full caller's buffer is a real overflow. A full scratch buffer is not, so the loop goes
    // round with scratch empty again.
    if (err == E2BIG) {
      if (out.buf) return ERROR_INSUFFICIENT_BUFFER;
      continue;
    }
    if (flushing) {
      if (inLeft == 0) {
        if (!swallowedBad) return ERROR_SUCCESS;
        // Cleared before the callback, so the next flush turn finds nothing pending and ends the
        // run.
        swallowedBad = false;
        size_t used = 0;
        const size_t tail = std::min(unit, n);
        if (const DWORD e = onBad(in + n - tail, tail, used)) return e;
        continue;
      }
      flushing = false;
      size_t used = 0;
      if (const DWORD e = onBad(inp, inLeft, used)) return e;
      // onBad must report at least one byte used, or the same element would come back forever.
      // Conversion resumes right behind it.
      inp += used;
      inLeft -= used;
      continue;
    }
    // EILSEQ marks an illegal sequence and EINVAL one cut off by the end of the input. Both are
    // treated as a bad element.
    if (err == EILSEQ || err == EINVAL) {
      swallowedBad = inLeft == 0;
      flushing = true;  // flush, then handle the bad element
      continue;
    }
    if (err != 0) return ERROR_INVALID_PARAMETER;
    // All input is converted, so one flush turn remains before success can be returned.
    if (inLeft == 0) flushing = true;
  }
}

DWORD DecodeIconv(const PageInfo& page, const char* in, size_t n, bool strict, Sink<char16_t>& out) {
  iconv_t cd = Converters().Get(page, true);
  if (cd == ThreadConverters::kNone) return ERROR_INVALID_PARAMETER;
  return RunIconv(cd, in, n, 1, out, [&](const char* p, size_t, size_t& used) -> DWORD {
    const unsigned char b = static_cast<unsigned char>(*p);
    char16_t c = page.unicodeDefault;
    // Tested before strict, so a byte of 0x80-0x9F that iconv rejects maps to the same code point
    // even with MB_ERR_INVALID_CHARS.
    if (page.c1Identity && b >= 0x80 && b <= 0x9F)
      c = b;
    else if (strict)
      return ERROR_NO_UNICODE_TRANSLATION;
    if (!out.Put(c)) return ERROR_INSUFFICIENT_BUFFER;
    // Drops a single byte even on a multi-byte page, so the byte after a bad lead byte gets its
    // own chance to decode.
    used = 1;
    return ERROR_SUCCESS;
  });
}

DWORD EncodeIconv(const PageInfo& page, const char16_t* in, size_t n, const char* defaultChar,
                  size_t defaultLen, bool& usedDefault, Sink<char>& out) {
  iconv_t cd = Converters().Get(page, false);
  if (cd == ThreadConverters::kNone) return ERROR_INVALID_PARAMETER;
  return RunIconv(cd, reinterpret_cast<const char*>(in), n * 2, 2, out,
                  [&](const char* p, size_t left, size_t& used) -> DWORD {
                    // Consumes one UTF-16 unit per call. When a surrogate pair has no counterpart
                    // in the page, its second half is then offered to iconv on its own.
                    used = std::min<size_t>(2, left);  // whole units: left is never 1
                    char16_t u;
                    // Copied rather than read through a cast, since p is only a byte pointer.
                    std::memcpy(&u, p, 2);
                    bool put;
                    if (page.c1Identity && u >= 0x80 && u <= 0x9F) {
                      put = out.Put(static_cast<char>(u));
                    } else {
                      // Set for a substitution only; a control character passed through by
                      // identity does not count as use of the default.
                      usedDefault = true;
                      put = out.Put(static_cast<const void*>(defaultChar), defaultLen);
                    }
                    return put ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER;
                  });
}

size_t Utf16Length(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

extern "C" {

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
  // A length of -1 means zero-terminated and 0 is refused. An output size of 0 is a valid request
  // for the needed size.
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr))
    return Fail(ERROR_INVALID_PARAMETER);
  const PageInfo* page = FindPage(ResolvePseudo(CodePage));
  if (!page) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD allowed = page->cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : MB_ERR_INVALID_CHARS | MB_PRECOMPOSED;
  if (dwFlags & ~allowed) return Fail(ERROR_INVALID_FLAGS);
  const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;

  const bool terminated = cbMultiByte == -1;
  const size_t n = terminated ? std::strlen(lpMultiByteStr) : static_cast<size_t>(cbMultiByte);
  // An output size of 0 selects counting even if a buffer pointer was passed.
  Sink<char16_t> out{cchWideChar == 0 ? nullptr : lpWideCharStr, static_cast<size_t>(cchWideChar)};
  DWORD error = page->iconvName
                    ? DecodeIconv(*page, lpMultiByteStr, n, strict, out)
                    : DecodeUtf8(reinterpret_cast<const unsigned char*>(lpMultiByteStr), n, strict, out);
  // With -1 the terminator is converted and counted too, so "AB" yields 3. With an explicit length
  // none is added.
  if (error == ERROR_SUCCESS && terminated && !out.Put(u'\0')) error = ERROR_INSUFFICIENT_BUFFER;
  if (error != ERROR_SUCCESS) return Fail(error);
  // The result is an int, so a larger count is reported as an error instead of being truncated.
  if (out.count > static_cast<size_t>(INT_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  return static_cast<int>(out.count);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr))
    return Fail(ERROR_INVALID_PARAMETER);
  const PageInfo* page = FindPage(ResolvePseudo(CodePage));
  if (!page) return Fail(ERROR_INVALID_PARAMETER);
  const bool utf8 = page->cp == CP_UTF8;
  const DWORD allowed = utf8 ? WC_ERR_INVALID_CHARS
                             : WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_COMPOSITECHECK |
                                   WC_NO_BEST_FIT_CHARS;
  if (dwFlags & ~allowed) return Fail(ERROR_INVALID_FLAGS);
  // The UTF-8 encoder has no default character, since it writes U+FFFD for unpaired surrogates, so
  // both default arguments are refused.
  if (utf8 && (lpDefaultChar || lpUsedDefaultChar)) return Fail(ERROR_INVALID_PARAMETER);

  const bool terminated = cchWideChar == -1;
  const size_t n = terminated ? Utf16Length(lpWideCharStr) : static_cast<size_t>(cchWideChar);
  Sink<char> out{cbMultiByte == 0 ? nullptr : lpMultiByteStr, static_cast<size_t>(cbMultiByte)};
  DWORD error;
  bool usedDefault = false;
  if (utf8) {
    error = EncodeUtf8(lpWideCharStr, n, (dwFlags & WC_ERR_INVALID_CHARS) != 0, out);
  } else {
    // The default is one character of the page: two bytes when it starts
    // with a lead byte of a multi-byte page.
    const char* def = "?";
    size_t defLen = 1;
    // A null or empty default falls back to the question mark.
    if (lpDefaultChar && *lpDefaultChar) {
      def = lpDefaultChar;
      const auto b = static_cast<unsigned char>(*lpDefaultChar);
      // The second byte must be nonzero, so a lead byte directly before the terminator is taken
      // alone. On page 932, 81 45 gives length 2 and 41 gives 1.
      defLen = (page->leadLo && b >= page->leadLo && b <= page->leadHi && lpDefaultChar[1]) ? 2 : 1;
    }
    error = EncodeIconv(*page, lpWideCharStr, n, def, defLen, usedDefault, out);
  }
  if (error == ERROR_SUCCESS && terminated && !out.Put('\0')) error = ERROR_INSUFFICIENT_BUFFER;
  if (error != ERROR_SUCCESS) return Fail(error);
  if (out.count > static_cast<size_t>(INT_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  // Written on success only; after an error the caller's flag keeps its old value.
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  return static_cast<int>(out.count);
}

UINT GetACP() { return compat::System::Current().ansiCodePage(); }

BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  switch (ResolvePseudo(CodePage)) {
    // Page 932 has a gap from 0xA0 to 0xDF, where the half-width katakana are single bytes.
    case 932: return (TestChar >= 0x81 && TestChar <= 0x9F) || (TestChar >= 0xE0 && TestChar <= 0xFC) ? TRUE : FALSE;
    case 936:
    case 949:
    case 950: return TestChar >= 0x81 && TestChar <= 0xFE ? TRUE : FALSE;
    default: return FALSE;
  }
}

BOOL IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(CP_ACP, TestChar); }

BOOL IsValidCodePage(UINT CodePage) {
  // Pseudo pages are refused here although the conversion calls accept them, because they do not
  // name a page of their own.
  if (CodePage <= CP_THREAD_ACP) return FALSE;
  const PageInfo* page = FindPage(CodePage);
  if (!page) return FALSE;
  if (!page->iconvName) return TRUE;
  // Both directions must open. The descriptors stay cached, so a later conversion on this thread
  // reuses them.
  return Converters().Get(*page, true) != ThreadConverters::kNone &&
                 Converters().Get(*page, false) != ThreadConverters::kNone
             ? TRUE
             : FALSE;
}

int CompareStringOrdinal(LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2, BOOL bIgnoreCase) {
  if (!lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1) return Fail(ERROR_INVALID_PARAMETER);
  const size_t n1 = cchCount1 == -1 ? std::char_traits<char16_t>::length(lpString1) : static_cast<size_t>(cchCount1);
  const size_t n2 = cchCount2 == -1 ? std::char_traits<char16_t>::length(lpString2) : static_cast<size_t>(cchCount2);
  for (size_t i = 0; i < n1 && i < n2; ++i) {
    const char16_t a = bIgnoreCase ? compat::UpcaseUnit(lpString1[i]) : lpString1[i];
    const char16_t b = bIgnoreCase ? compat::UpcaseUnit(lpString2[i]) : lpString2[i];
    // Compares unit values, not linguistic order, so a surrogate sorts below U+E000.
    if (a != b) return a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  // When the shared length is equal, the shorter string comes first: "ab" is less than "abc". Two
  // empty strings are equal.
  return n1 == n2 ? CSTR_EQUAL : (n1 < n2 ? CSTR_LESS_THAN : CSTR_GREATER_THAN);
}

}  // extern "C"

namespace compat {
namespace {

std::u16string ToWide(UINT cp, std::string_view s) {
  // An empty view must return here, because the conversion call rejects a length of 0. The
  // explicit length also keeps embedded zeros and adds no terminator to the result.
  if (s.empty()) return {};
  // The measuring call and the filling call must use the same page and flags, or n would not fit.
  // Flags of 0 replace ill-formed input instead of failing.
  const int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string ToNarrow(UINT cp, std::u16string_view s) {
  if (s.empty()) return {};
  const int n = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) { return ToWide(CP_UTF8, s); }
std::string Utf16ToUtf8(std::u16string_view s) { return ToNarrow(CP_UTF8, s); }
std::u16string AnsiToWide(std::string_view s) { return ToWide(CP_ACP, s); }
std::string WideToAnsi(std::u16string_view s) { return ToNarrow(CP_ACP, s); }

// Maps one unit to one unit, so text never changes length; EqualNoCase relies on this when it
// compares sizes first. Units outside the ranges below, surrogates included, come back unchanged.
char16_t UpcaseUnit(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  if (c < 0x100) {
    // 0xF7 is the division sign, which has no case. The capitals of 0xFF and 0xB5 lie outside
    // Latin-1 and need their own lines.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c == 0xB5) return 0x39C;
    return c;
  }
  if (c < 0x180) {
    // Latin Extended-A: pairs of upper and lower case letters.
    const bool evenUpper = (c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Where capitals are even, U+0101 becomes U+0100; where they are odd, U+013A becomes U+0139.
    // Units between the ranges, such as U+0131 and U+0138, stay as they are.
    if (evenUpper && (c & 1)) return static_cast<char16_t>(c - 1);
    if (oddUpper && !(c & 1)) return static_cast<char16_t>(c - 1);
    return c;
  }
  if (c >= 0x3AC && c <= 0x3CE) {  // Greek
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return static_cast<char16_t>(c - 0x25);
    // Must precede the range below, which would turn U+03C2 into the unassigned U+03A2.
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x3B1 && c <= 0x3CB) return static_cast<char16_t>(c - 0x20);
    if (c == 0x3CC) return 0x38C;
    // Only U+03CD and U+03CE get here, giving U+038E and U+038F.
    if (c >= 0x3CD) return static_cast<char16_t>(c - 0x3F);
    return c;
  }
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);  // Cyrillic
  // This block lies 0x50 above its capitals, not 0x20: U+0451 becomes U+0401.
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if (c >= 0x460 && c <= 0x481 && (c & 1)) return static_cast<char16_t>(c - 1);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);  // full-width Latin
  return c;
}

std::u16string UpcaseText(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = UpcaseUnit(c);
  return out;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && UpcaseUnit(a[i]) != UpcaseUnit(b[i])) return false;
  return true;
}

}  // namespace compat
