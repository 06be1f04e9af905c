/*
 * Converts pixels to sRGB through a ColorTransform that is first built and then applied.
 * BuildMonitorTransform fills it from a white point and gamma, LoadIccProfileTransform from a
 * profile file, where LoadProfile prefers BuildGrid for scanner profiles and otherwise derives a
 * matrix. In either form, ApplyColorTransform linearises each byte to 16 bits through the curves,
 * mixes the channels by matrix or grid to 12 bits, and encodes the result with the sRGB table.
 * `mode` tells which form is valid, and FreeColorTransform releases the grid, the one allocation
 * the transform owns.
 */
#include "render/pclxl/colour_transform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/kernel.h"

namespace render {
namespace {

// Matrices are row-major and multiply column vectors; this one takes XYZ relative to D65 to linear
// sRGB.
constexpr double kXyzToLinearSrgb[9] = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};
// Linear RGB to XYZ for a 5000 K white. Each row sums to a component of that white, as 0.4333 +
// 0.3961 + 0.1349 = 0.9643 for X.
constexpr double kPrimaries5000[9] = {0.4333, 0.3961, 0.1349, 0.2178, 0.7125, 0.0697, 0.0147, 0.0911, 0.7236};
constexpr double kPrimaries6500[9] = {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505};
constexpr double kPrimaries9300[9] = {0.3918, 0.3208, 0.2368, 0.2074, 0.7177, 0.0749, 0.0249, 0.1534, 1.2275};
// Cone responses to XYZ, each column summing to 1. ComputeAdaptationMatrix inverts it to go the
// other way.
constexpr double kConePrimaries[9] = {0.7465, -5.9428, 0.1748, 0.2535, 6.914, 0.0044, 0.0, 0.0288, 0.8208};
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};
constexpr double kD65X = 0.3127035830618893;
constexpr double kD65Y = 0.32902313032606195;

// Maps a linear value of 12 bits to an encoded byte. Entry 12 is 12 / 4095 = 0.00293, on the
// straight part of the curve: 12.92 * 0.00293 * 255 = 9.65, stored as 10.
struct SrgbTable {
  BYTE v[4096];
  SrgbTable() {
    for (int i = 0; i < 4096; ++i) {
      const double x = i / 4095.0;
      const double e = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
      v[i] = static_cast<BYTE>(std::lround(255.0 * e));
    }
  }
};

struct GammaCurves {
  WORD v[5][256];
  GammaCurves() {
    // The order is tied to the gamma index that BuildMonitorTransform works out; change both
    // together.
    constexpr double gammas[5] = {1.0, 1.4, 1.8, 2.2, 2.6};
    for (int g = 0; g < 5; ++g)
      for (int i = 0; i < 256; ++i) v[g][i] = static_cast<WORD>(std::lround(65535.0 * std::pow(i / 255.0, gammas[g])));
  }
};

const GammaCurves& Gammas() {
  // Built on the first call and shared from then on.
  static const GammaCurves curves;
  return curves;
}

// 16.16 fixed point, truncated towards zero.
int32_t Fixed(double v) { return static_cast<int32_t>(v * 65536.0); }

// Keeps a result inside the 4096 entries of the sRGB table, as matrix results can be negative or
// above full scale.
int Clamp4095(int64_t v) { return v < 0 ? 0 : v > 4095 ? 4095 : static_cast<int>(v); }

// Tetrahedral interpolation between the eight corner values c[index] (index
// bit 2 x, bit 1 y, bit 0 z) with fractions out of 4096; the weighted sum
// out of 4096 shifted right by 16.
int64_t Tetrahedral(const int64_t c[8], int fx, int fy, int fz) {
  int64_t sum;
  // The order of the fractions picks one of six tetrahedra, each running from corner 0 to corner
  // 7. The four weights sum to 4096 in each case, so equal corners come back unchanged apart from
  // the scaling.
  if (fx >= fy) {
    if (fy >= fz) {  // x >= y >= z
      sum = (4096 - fx) * c[0] + (fx - fy) * c[4] + (fy - fz) * c[6] + fz * c[7];
    } else if (fx >= fz) {  // x >= z > y
      sum = (4096 - fx) * c[0] + (fx - fz) * c[4] + (fz - fy) * c[5] + fy * c[7];
    } else {  // z > x >= y
      sum = (4096 - fz) * c[0] + (fz - fx) * c[1] + (fx - fy) * c[5] + fy * c[7];
    }
  } else {
    if (fz >= fy) {  // z >= y > x
      sum = (4096 - fz) * c[0] + (fz - fy) * c[1] + (fy - fx) * c[3] + fx * c[7];
    } else if (fz >= fx) {  // y > z >= x
      sum = (4096 - fy) * c[0] + (fy - fz) * c[2] + (fz - fx) * c[3] + fx * c[7];
    } else {  // y > x > z
      sum = (4096 - fy) * c[0] + (fy - fx) * c[2] + (fx - fz) * c[6] + fz * c[7];
    }
  }
  // Twelve bits undo the weights and four more take 16-bit corners to 12 bits: with all corners
  // 65535, 4096 * 65535 >> 16 is 4095.
  return sum >> 16;
}

// The same interpolation with real fractions (0..1) for the set-up.
double TetrahedralReal(const double c[8], double fx, double fy, double fz) {
  // The same six cases, but the result stays on the corners' own scale.
  if (fx >= fy) {
    if (fy >= fz) return (1 - fx) * c[0] + (fx - fy) * c[4] + (fy - fz) * c[6] + fz * c[7];
    if (fx >= fz) return (1 - fx) * c[0] + (fx - fz) * c[4] + (fz - fy) * c[5] + fy * c[7];
    return (1 - fz) * c[0] + (fz - fx) * c[1] + (fx - fy) * c[5] + fy * c[7];
  }
  if (fz >= fy) return (1 - fz) * c[0] + (fz - fy) * c[1] + (fy - fx) * c[3] + fx * c[7];
  if (fz >= fx) return (1 - fy) * c[0] + (fy - fz) * c[2] + (fz - fx) * c[3] + fx * c[7];
  return (1 - fy) * c[0] + (fy - fx) * c[2] + (fx - fz) * c[6] + fz * c[7];
}

// Resamples a table of n 16-bit entries to `size` entries: the ends kept,
// entry i the linear interpolation at i x (n - 1) / (size - 1).
void Resample(const std::vector<uint32_t>& table, WORD* out, int size) {
  // The table must not be empty, because n - 1 is unsigned.
  const size_t n = table.size();
  for (int i = 0; i < size; ++i) {
    if (n == 1) {
      out[i] = static_cast<WORD>(table[0]);
      continue;
    }
    const double pos = static_cast<double>(i) * static_cast<double>(n - 1) / (size - 1);
    size_t lo = static_cast<size_t>(pos);
    // The last entry falls exactly on n - 1; stepping back one keeps lo + 1 inside the table, and
    // f becomes 1. With n = 2 and i = 255 of 256, lo is 0 and the result is table[1].
    if (lo >= n - 1) lo = n - 2;
    const double f = pos - static_cast<double>(lo);
    // Subtracting as doubles matters for falling tables, where the unsigned difference would wrap.
    const double v = table[lo] + (static_cast<double>(table[lo + 1]) - table[lo]) * f;
    out[i] = static_cast<WORD>(v < 0 ? 0 : v > 65535 ? 65535 : v);
  }
}

// --- the profile file -----------------------------------------------------

uint32_t Be32(const BYTE* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t Be16(const BYTE* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// The cast to a signed type comes first, so values with the top bit set turn negative.
double S15Fixed16(const BYTE* p) { return static_cast<int32_t>(Be32(p)) / 65536.0; }

constexpr uint32_t Sig(const char (&s)[5]) {
  // The BYTE casts stop a signed char from spreading its sign over the higher bytes.
  return (uint32_t(BYTE(s[0])) << 24) | (uint32_t(BYTE(s[1])) << 16) | (uint32_t(BYTE(s[2])) << 8) | BYTE(s[3]);
}

// Owns the file handle and checks each read against the size taken at opening. The destructor
// closes what Close has not.
class ProfileFile {
 public:
  ~ProfileFile() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  bool Open(const char* name) {
    // The length of -1 makes the count include the terminating null, so the vector is ready to
    // pass on.
    const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (n <= 0) return false;
    std::vector<WCHAR> wide(static_cast<size_t>(n));
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), n) != n) return false;
    file_ = CreateFileW(wide.data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    const DWORD low = GetFileSize(file_, &high);
    // A file of 4 GB or more is treated as 0xFFFFFFFF bytes long, the reach of 32-bit offsets.
    size_ = high ? 0xFFFFFFFFu : low;
    return true;
  }
  // Subtracting rather than adding avoids wrap-around: offset 0xFFFFFFF0 plus count 0x20 would
  // come out as 0x10 and seem to fit.
  bool Holds(uint32_t offset, uint32_t count) const { return offset <= size_ && count <= size_ - offset; }
  // Reads `count` bytes at `offset`; false when the file holds fewer.
  bool Read(uint32_t offset, uint32_t count, BYTE* out) {
    if (offset > size_ || count > size_ - offset) return false;
    // The failure value is also a possible position, so it counts as a failure only when that
    // position was not the one asked for.
    if (SetFilePointer(file_, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        offset != INVALID_SET_FILE_POINTER)
      return false;
    DWORD read = 0;
    return count == 0 || (ReadFile(file_, out, count, &read, nullptr) && read == count);
  }
  bool Close() {
    // The member is cleared before closing, so the destructor does not close the handle a second
    // time.
    const HANDLE f = file_;
    file_ = INVALID_HANDLE_VALUE;
    return CloseHandle(f) != FALSE;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint32_t size_ = 0;
};

// `present` is separate from `data` because a tag of zero length still counts as found.
struct Tag {
  bool present = false;
  std::vector<BYTE> data;
};

// A curve tag ("curv") as 256 linear values; false for another type or a
// tag shorter than its count.
bool CurveFromTag(const Tag& tag, WORD out[256]) {
  const std::vector<BYTE>& d = tag.data;
  if (d.size() < 12 || Be32(d.data()) != Sig("curv")) return false;
  const uint32_t n = Be32(d.data() + 8);
  // Dividing the space left, rather than doubling n, keeps a huge count from overflowing.
  if (n > (d.size() - 12) / 2) return false;
  const BYTE* e = d.data() + 12;
  if (n == 0) {
    // No entries means the identity: 255 * 257 = 65535.
    for (int i = 0; i < 256; ++i) out[i] = static_cast<WORD>(i * 257);
  } else if (n == 1) {
    // A single entry is a gamma with eight fraction bits, so 0x0233 gives 563 / 256, about 2.2.
    const double g = Be16(e) / 256.0;
    for (int i = 0; i < 256; ++i) {
      double v = std::pow(i / 255.0, g);
      // Written as a negation so that a NaN also becomes 0.
      if (!(v >= 0)) v = 0;
      if (v > 1) v = 1;
      out[i] = static_cast<WORD>(65535.0 * v);
    }
  } else if (n == 256) {
    for (int i = 0; i < 256; ++i) out[i] = Be16(e + 2 * i);
  } else {
    std::vector<uint32_t> table(n);
    for (uint32_t i = 0; i < n; ++i) table[i] = Be16(e + 2 * i);
    Resample(table, out, 256);
  }
  return true;
}

bool XyzFromTag(const Tag& tag, double out[3]) {
  const std::vector<BYTE>& d = tag.data;
  // Eight bytes of type and reserved space, then three numbers of four bytes each.
  if (d.size() < 20 || Be32(d.data()) != Sig("XYZ ")) return false;
  for (int i = 0; i < 3; ++i) out[i] = S15Fixed16(d.data() + 8 + 4 * i);
  return true;
}

void LabToXyz(double l, double a, double b, double xyz[3]) {
  const double fy = (l + 16.0) / 116.0;
  const double fx = fy + a / 500.0;
  const double fz = fy - b / 200.0;
  // The cube and the straight line meet near 0.2069, which is also fy at l = 8, where y changes
  // form below.
  auto inv = [](double f) { return f > 0.206893 ? f * f * f : (f - 16.0 / 116.0) / 7.787; };
  const double y = l > 8.0 ? fy * fy * fy : l / 903.29;
  xyz[0] = kD50[0] * inv(fx);
  xyz[1] = kD50[1] * y;
  xyz[2] = kD50[2] * inv(fz);
}

// The grid form from a lut8 or lut16 A2B0 table; -3 for a table shorter
// than it claims, 1 when the table is not a three-in three-out table (the
// matrix form is tried instead), -8 without memory.
int BuildGrid(ColorTransform* t, const std::vector<BYTE>& d, bool lab, const double white[3]) {
  // The caller passes only tables of at least four bytes typed mft1 or mft2, so whatever is not
  // mft2 has 8-bit entries.
  const bool lut16 = Be32(d.data()) == Sig("mft2");
  if (d.size() < 48) return -3;
  const int in = d[8], outs = d[9], g = d[10];
  // Fewer than two grid points leave no cell to interpolate in. Each return of 1 comes before
  // anything is written to `t`, so the matrix form starts from an untouched transform.
  if (in != 3 || outs != 3 || g < 2) return 1;
  // An 8-bit table has fixed lengths and starts at byte 48; a 16-bit one stores its two lengths
  // there and starts at 52.
  size_t inEntries = 256, outEntries = 256, pos = 48;
  if (lut16) {
    if (d.size() < 52) return -3;
    inEntries = Be16(d.data() + 48);
    outEntries = Be16(d.data() + 50);
    pos = 52;
    if (inEntries < 2 || outEntries < 2) return 1;
  }
  const size_t width = lut16 ? 2 : 1;
  const size_t clutPoints = size_t(g) * g * g;
  const size_t need = (3 * inEntries + clutPoints * 3 + 3 * outEntries) * width;
  if (need > d.size() - pos) return -3;
  // Counts in entries from the start of the tables and widens 8-bit values by 257, so that 255
  // becomes 65535.
  auto value = [&](size_t index) -> uint32_t {
    const BYTE* p = d.data() + pos + index * width;
    return lut16 ? Be16(p) : uint32_t{*p} * 257u;
  };
  // Input tables become the curves.
  for (int c = 0; c < 3; ++c) {
    if (lut16) {
      std::vector<uint32_t> table(inEntries);
      for (size_t i = 0; i < inEntries; ++i) table[i] = value(c * inEntries + i);
      Resample(table, t->curves[c], 256);
    } else {
      for (int i = 0; i < 256; ++i) t->curves[c][i] = static_cast<WORD>(d[pos + c * 256 + i] * 256);
    }
  }
  const size_t clutStart = 3 * inEntries, outStart = clutStart + clutPoints * 3;
  std::vector<WORD> outTables;
  std::vector<uint32_t> table(outEntries);
  try {
    outTables.resize(3 * 4096);
  } catch (...) {
    return -8;
  }
  // Stretched to 4096 entries so that a 16-bit grid value divided by 16 is a valid index (65535 /
  // 16 = 4095).
  for (int c = 0; c < 3; ++c) {
    for (size_t i = 0; i < outEntries; ++i) table[i] = value(outStart + c * outEntries + i);
    Resample(table, outTables.data() + c * 4096, 4096);
  }
  // Comes from malloc because FreeColorTransform uses free. From here on no path returns early, so
  // the block ends up in `t`.
  auto* grid = static_cast<WORD*>(std::malloc(sizeof(WORD) * 3 * kGridEntries));
  if (!grid) return -8;
  double adapt[9];
  ComputeAdaptationMatrix(adapt, white);
  auto clut = [&](size_t i, size_t j, size_t k, int c) -> double {
    // The first channel varies slowest and the third fastest, three outputs to a point;
    // ApplyColorTransform indexes the new grid in the same order.
    return value(clutStart + ((i * g + j) * g + k) * 3 + c);
  };
  WORD* entry = grid;
  for (int i = 0; i < kGridSide; ++i) {
    for (int j = 0; j < kGridSide; ++j) {
      for (int k = 0; k < kGridSide; ++k, entry += 3) {
        const int idx[3] = {i, j, k};
        size_t cell[3];
        double frac[3];
        for (int a = 0; a < 3; ++a) {
          // Places a node of the new grid in the profile's. With g = 9, node 3 is at 3 / 16 * 8 =
          // 1.5: cell 1, fraction 0.5.
          const double p = idx[a] / 16.0 * (g - 1);
          size_t lo = static_cast<size_t>(p);
          // The last node lies on the grid's edge, so it uses the cell before it with fraction 1.
          if (lo >= static_cast<size_t>(g - 1)) lo = g - 2;
          cell[a] = lo;
          frac[a] = p - static_cast<double>(lo);
        }
        double pcs[3];
        for (int c = 0; c < 3; ++c) {
          double corner[8];
          for (int n = 0; n < 8; ++n)
            corner[n] = clut(cell[0] + ((n >> 2) & 1), cell[1] + ((n >> 1) & 1), cell[2] + (n & 1), c);
          const double v = TetrahedralReal(corner, frac[0], frac[1], frac[2]);
          int r = static_cast<int>(v + 0.5);
          r = r < 0 ? 0 : r > 65535 ? 65535 : r;
          pcs[c] = outTables[c * 4096 + r / 16];
        }
        double xyz[3];
        if (lab) {
          // Undoes the 16-bit Lab coding: 65280 / 652.8 is L = 100, and 32768 / 256 - 128 is a
          // neutral 0.
          LabToXyz(pcs[0] / 652.8, pcs[1] / 256.0 - 128.0, pcs[2] / 256.0 - 128.0, xyz);
        } else {
          for (int c = 0; c < 3; ++c) xyz[c] = pcs[c] / 32768.0;
        }
        // The profile's values are relative to D50. Rescaling makes D50 come out as the profile's
        // own white, which is what `adapt` expects; Y needs no divisor as its D50 value is 1.
        xyz[0] = xyz[0] * white[0] / kD50[0];
        xyz[1] = xyz[1] * white[1];
        xyz[2] = xyz[2] * white[2] / kD50[2];
        for (int r = 0; r < 3; ++r) {
          double v = (adapt[3 * r] * xyz[0] + adapt[3 * r + 1] * xyz[1] + adapt[3 * r + 2] * xyz[2]) * 65535.0;
          if (!(v >= 0)) v = 0;
          if (v > 65535) v = 65535;
          entry[r] = static_cast<WORD>(v);
        }
      }
    }
  }
  t->grid = grid;
  t->mode = kTransformGrid;
  // The near-white corners are not filled in for this form.
  t->nearWhite = 0;
  return 0;
}

int LoadProfile(ColorTransform* t, ProfileFile& file) {
  BYTE header[132];
  // The 128-byte header and the tag count that follows it.
  if (!file.Read(0, sizeof header, header)) return -3;
  const uint32_t magic = Be32(header + 36);
  if (magic != Sig("acsp") && magic != Sig("nicc")) return -5;
  const uint32_t cls = Be32(header + 12), space = Be32(header + 16), pcs = Be32(header + 20);
  if (space != Sig("RGB ")) return -6;
  const bool xyz = pcs == Sig("XYZ "), lab = pcs == Sig("Lab ");
  if (cls == Sig("mntr")) {
    // A monitor profile must use XYZ, while a scanner profile may use XYZ or Lab.
    if (!xyz) return lab ? -6 : -7;
  } else if (cls == Sig("scnr")) {
    if (!xyz && !lab) return -7;
  } else {
    return -6;
  }
  const uint32_t count = Be32(header + 128);
  // The order must match kSigs, and the red, green and blue tags must stay consecutive, because
  // the matrix form reaches them as kRTrc + c and kRXyz + c.
  enum { kA2B0, kRTrc, kGTrc, kBTrc, kRXyz, kGXyz, kBXyz, kWtpt, kTags };
  static constexpr uint32_t kSigs[kTags] = {Sig("A2B0"), Sig("rTRC"), Sig("gTRC"), Sig("bTRC"),
                                            Sig("rXYZ"), Sig("gXYZ"), Sig("bXYZ"), Sig("wtpt")};
  Tag tags[kTags];
  for (uint32_t n = 0; n < count; ++n) {
    BYTE entry[12];
    if (!file.Read(132 + 12 * n, 12, entry)) return -3;  // also bounds `count` by the file
    const uint32_t sig = Be32(entry), offset = Be32(entry + 4), size = Be32(entry + 8);
    for (int k = 0; k < kTags; ++k) {
      // The first tag of a signature wins; later duplicates are skipped.
      if (sig != kSigs[k] || tags[k].present) continue;
      std::vector<BYTE> data;
      if (!file.Holds(offset, size)) return -3;  // before any memory is taken for it
      try {
        data.resize(size);
      } catch (...) {
        return -8;
      }
      if (!file.Read(offset, size, data.data())) return -3;
      // The size is tested first so that the type is readable. Leaving the tag absent lets the
      // matrix form take over.
      if (k == kA2B0 && (size < 4 || (Be32(data.data()) != Sig("mft1") && Be32(data.data()) != Sig("mft2"))))
        break;  // another table type is ignored
      tags[k].present = true;
      tags[k].data = std::move(data);
    }
  }
  double white[3] = {};
  const bool haveWhite = tags[kWtpt].present && XyzFromTag(tags[kWtpt], white);
  if (tags[kA2B0].present && haveWhite && cls == Sig("scnr")) {
    const int rc = BuildGrid(t, tags[kA2B0].data, lab, white);
    // Success and errors both end here; only 1 goes on to the matrix form.
    if (rc <= 0) return rc;
  }
  // The matrix form.
  double columns[3][3];
  for (int c = 0; c < 3; ++c) {
    if (!tags[kRTrc + c].present || !tags[kRXyz + c].present) return -7;
    if (!CurveFromTag(tags[kRTrc + c], t->curves[c]) || !XyzFromTag(tags[kRXyz + c], columns[c])) return -7;
  }
  if (!haveWhite) return -7;
  double colorant[9];
  for (int r = 0; r < 3; ++r) {
    // Scales each row so that full red, green and blue together give the white tag: a sum of
    // 0.9642 against a white X of 0.9505 scales the row by about 0.986. A zero sum yields a zero
    // row.
    const double sum = columns[0][r] + columns[1][r] + columns[2][r];
    const double scale = sum != 0 ? white[r] / sum : 0.0;
    for (int c = 0; c < 3; ++c) colorant[3 * r + c] = columns[c][r] * scale;
  }
  double adapt[9], m[9];
  ComputeAdaptationMatrix(adapt, white);
  // Applied right to left: linear device values become XYZ, then adapted linear sRGB.
  MultiplyMatrix3(adapt, colorant, m);
  for (int i = 0; i < 9; ++i) {
    double v = m[i] * 65536.0;
    // Converting a double outside the int32 range is undefined, so it is limited first; a NaN ends
    // at the lower limit.
    if (!(v > -2147483648.0)) v = -2147483648.0;
    if (v > 2147483647.0) v = 2147483647.0;
    t->matrix[i] = static_cast<int32_t>(v);
  }
  t->mode = kTransformMatrix;
  t->nearWhite = 0;
  return 0;
}

}  // namespace

const BYTE* SrgbEncodingTable() {
  static const SrgbTable table;
  return table.v;
}

void MultiplyMatrix3(const double a[9], const double b[9], double out[9]) {
  // Works in a local array, so `out` may be one of the inputs.
  double r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  std::memcpy(out, r, sizeof r);
}

bool InvertMatrix3(const double m[9], double out[9]) {
  const double c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8], c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  // On failure `out` is left unwritten.
  if (det == 0 || !std::isfinite(det)) return false;
  const double r[9] = {c00 / det,
                       (m[2] * m[7] - m[1] * m[8]) / det,
                       (m[1] * m[5] - m[2] * m[4]) / det,
                       c01 / det,
                       (m[0] * m[8] - m[2] * m[6]) / det,
                       (m[2] * m[3] - m[0] * m[5]) / det,
                       c02 / det,
                       (m[1] * m[6] - m[0] * m[7]) / det,
                       (m[0] * m[4] - m[1] * m[3]) / det};
  std::memcpy(out, r, sizeof r);
  return true;
}

void ComputeAdaptationMatrix(double out[9], const double white[3]) {
  double inverse[9];
  InvertMatrix3(kConePrimaries, inverse);  // the cone primaries are regular
  const double sum = white[0] + white[1] + white[2];
  // Only the white's chromaticity counts, not its brightness. An all-zero white is taken as D65,
  // which makes the factors 1.
  const double xw = sum != 0 ? white[0] / sum : kD65X, yw = sum != 0 ? white[1] / sum : kD65Y;
  for (int r = 0; r < 3; ++r) {
    const double a0 = inverse[3 * r], a1 = inverse[3 * r + 1], a2 = inverse[3 * r + 2];
    const double den = (a0 - a2) * xw + (a1 - a2) * yw + a2;
    // The ratio of a cone's response to D65 and to `white`, both at equal luminance; `den` is the
    // response to a colour given as x, y and 1 - x - y.
    const double s = den != 0 ? ((a1 - a2) * kD65Y + (a0 - a2) * kD65X + a2) / den * yw / kD65Y : 0.0;
    // Scaling the rows applies the factor right after XYZ has become cone responses; the products
    // below then lead back to XYZ and on to linear sRGB.
    for (int c = 0; c < 3; ++c) inverse[3 * r + c] *= s;
  }
  double m[9];
  MultiplyMatrix3(kXyzToLinearSrgb, kConePrimaries, m);
  MultiplyMatrix3(m, inverse, out);
}

int BuildMonitorTransform(ColorTransform* t, int whiteKelvin, int gammaTenths) {
  if (!t) return -1;
  const double* primaries = whiteKelvin == 5000   ? kPrimaries5000
                            : whiteKelvin == 6500 ? kPrimaries6500
                            : whiteKelvin == 9300 ? kPrimaries9300
                                                  : nullptr;
  const int gamma = gammaTenths == 10 ? 0 : gammaTenths == 14 ? 1 : gammaTenths == 18 ? 2 : gammaTenths == 22 ? 3
                    : gammaTenths == 26 ? 4 : -1;
  if (!primaries || gamma < 0) {
    // An unsupported white or gamma disables the transform, so ApplyColorTransform copies pixels
    // unchanged.
    t->mode = kTransformUnusable;
    return -1;
  }
  // Under a white other than 6500 K the matrix does not take full input to equal full outputs, so
  // the brightest cube gets its own interpolation.
  t->nearWhite = whiteKelvin == 6500 ? 0 : 1;
  for (auto& curve : t->curves) std::memcpy(curve, Gammas().v[gamma], sizeof curve);
  double m[9];
  MultiplyMatrix3(kXyzToLinearSrgb, primaries, m);
  for (int i = 0; i < 9; ++i) t->matrix[i] = Fixed(m[i]);
  if (t->nearWhite) {
    for (int out = 0; out < 3; ++out) {
      for (int n = 0; n < 7; ++n) {
        // Bits 4, 2 and 1 of n choose the high end for red, green and blue, the numbering
        // Tetrahedral expects: n = 5 is 0xFFFF, 0xEFFF, 0xFFFF.
        const int64_t in[3] = {(n & 4) ? 0xFFFF : 0xEFFF, (n & 2) ? 0xFFFF : 0xEFFF, (n & 1) ? 0xFFFF : 0xEFFF};
        int64_t sum = 0;
        // Dividing by 4 here and by 16384 below removes the 16 fraction bits. ApplyColorTransform
        // also divides the matrix by 4, so both sides of the cube's border use the same
        // coefficients.
        for (int c = 0; c < 3; ++c) sum += (t->matrix[3 * out + c] / 4) * in[c];
        t->corners[out][n] = static_cast<int32_t>(sum / (1 << 14));
      }
      // The top corner is forced to full scale instead of the matrix result, so white input
      // becomes exactly 255, 255, 255.
      t->corners[out][7] = 0xFFFF;
    }
  }
  t->mode = kTransformMatrix;
  return 0;
}

int LoadIccProfileTransform(ColorTransform* t, const char* fileName) {
  if (!t) return -1;
  // The transform must already be initialised, with a grid that is null or from malloc, since it
  // is freed before the arguments are looked at further.
  FreeColorTransform(t);
  if (!fileName) return -2;
  ProfileFile file;
  if (!file.Open(fileName)) return -2;
  int rc = LoadProfile(t, file);
  // A failed close turns a good load into -4, and the line below then discards what was built.
  if (!file.Close() && rc == 0) rc = -4;
  if (rc != 0) FreeColorTransform(t);
  return rc;
}

void FreeColorTransform(ColorTransform* t) {
  if (!t) return;
  // Resetting the pointer afterwards makes a second call harmless.
  std::free(t->grid);
  t->grid = nullptr;
  t->mode = kTransformUnusable;
  t->nearWhite = 0;
}

void ApplyColorTransform(const ColorTransform* t, const BYTE* in, BYTE* out, size_t count) {
  if (!in || !out) return;
  if (!t || (t->mode != kTransformMatrix && (t->mode != kTransformGrid || !t->grid))) {
    // memmove allows the two buffers to overlap.
    if (in != out) std::memmove(out, in, 3 * count);
    return;
  }
  const BYTE* srgb = SrgbEncodingTable();
  int32_t m[9];
  // Leaves 14 fraction bits. The shift by 18 below removes them and takes 16-bit values to 12
  // bits: for a coefficient of 1.0, 16384 * 65535 >> 18 = 4095.
  for (int i = 0; i < 9; ++i) m[i] = t->matrix[i] / 4;
  for (size_t p = 0; p < count; ++p, in += 3, out += 3) {
    // Pixels are blue, green, red, while the curves are red first. All three bytes are read before
    // any is written, so converting in place works.
    const int r = t->curves[0][in[2]], g = t->curves[1][in[1]], b = t->curves[2][in[0]];
    int result[3];
    if (t->mode == kTransformMatrix) {
      // Above 0xEFFF the top four bits are all set, and the low twelve are the position inside the
      // last cube.
      if (t->nearWhite == 1 && r > 0xEFFF && g > 0xEFFF && b > 0xEFFF) {
        for (int o = 0; o < 3; ++o) {
          int64_t c[8];
          for (int n = 0; n < 8; ++n) c[n] = t->corners[o][n];
          result[o] = Clamp4095(Tetrahedral(c, r & 0xFFF, g & 0xFFF, b & 0xFFF));
        }
      } else {
        for (int o = 0; o < 3; ++o)
          result[o] = Clamp4095((int64_t{m[3 * o]} * r + int64_t{m[3 * o + 1]} * g + int64_t{m[3 * o + 2]} * b) >> 18);
      }
    } else {
      // The top four bits choose the cell and the low twelve the fraction: 0x8400 is cell 8, a
      // quarter of the way on. Cells end at 15, so the far corner reaches index 16 at most.
      const int ci = r >> 12, cj = g >> 12, ck = b >> 12;
      for (int o = 0; o < 3; ++o) {
        int64_t c[8];
        for (int n = 0; n < 8; ++n) {
          const int i = ci + ((n >> 2) & 1), j = cj + ((n >> 1) & 1), k = ck + (n & 1);
          c[n] = t->grid[((i * kGridSide + j) * kGridSide + k) * 3 + o];
        }
        result[o] = Clamp4095(Tetrahedral(c, r & 0xFFF, g & 0xFFF, b & 0xFFF));
      }
    }
    // Results are red first, so they are reversed to match the input's byte order.
    out[0] = srgb[result[2]];
    out[1] = srgb[result[1]];
    out[2] = srgb[result[0]];
  }
}

}  // namespace render
