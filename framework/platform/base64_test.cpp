/*
 * Tests both directions of the Base64 code on known pairs, on white space and early ends, and on
 * bad text and arguments. The Encode and Decode helpers run one call on a buffer four bytes longer
 * than the stated capacity and check that this tail keeps its fill value. They return what the
 * out-length covers and pass the code back, so a test can check both. The argument tests call the
 * functions directly, since they need null pointers and exact capacities.
 */
#include "framework/platform/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kppf {
namespace {

std::string Encode(const std::string& bytes, int capacity, int* code) {
  std::string out(static_cast<size_t>(capacity) + 4, '#');
  // A count that no call reports, so an out-length left unset would show as wrong text.
  int n = -7;
  *code = Base64Encode(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), out.data(), &n,
                       capacity);
  // Nothing beyond the capacity is touched.
  EXPECT_EQ(out.substr(static_cast<size_t>(capacity)), "####");
  return out.substr(0, static_cast<size_t>(n));
}

std::string Decode(const std::string& text, int capacity, int* code) {
  std::vector<BYTE> out(static_cast<size_t>(capacity) + 4, 0xEE);
  int n = -7;
  *code = Base64Decode(text.data(), static_cast<int>(text.size()), out.data(), &n, capacity);
  for (size_t i = static_cast<size_t>(capacity); i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << i;
  return std::string(out.begin(), out.begin() + n);
}

TEST(Base64Test, EncodesGroupsWithPadding) {
  // Lengths of 1, 2, 3 and 4 bytes cover both paddings, none, and a second group. "AB" is 0x41
  // 0x42, which splits into 16, 20 and 8, "QUI", plus one "=". The bytes FB FF BF split into 62,
  // 63, 62, 63 and so reach the last two characters of the alphabet.
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {std::string(1, '\0'), "AA=="},
      {"A", "QQ=="},
      {"AB", "QUI="},
      {"ABC", "QUJD"},
      {"ABCD", "QUJDRA=="},
      {"\xfb\xff\xbf", "+/+/"},
      {"any carnal pleas", "YW55IGNhcm5hbCBwbGVhcw=="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int code = 1;
    // One more than the text is the smallest capacity that the encoder accepts.
    EXPECT_EQ(Encode(c.bytes, static_cast<int>(c.text.size()) + 1, &code), c.text);
    EXPECT_EQ(code, kCodecOk);
    // The text's own length is enough room, as 4 characters never give more than 3 bytes.
    const std::string decoded = Decode(c.text, static_cast<int>(c.text.size()), &code);
    EXPECT_EQ(code, kCodecOk);
    EXPECT_EQ(decoded, c.bytes);
  }
}

TEST(Base64Test, EncodeArgumentErrors) {
  const BYTE three[3] = {1, 2, 3};
  char out[8];
  int n = 9;
  // 4 characters need a capacity of 5 (room for the caller's NUL).
  EXPECT_EQ(Base64Encode(three, 3, out, &n, 4), kCodecOutputTooSmall);
  // The starting 9 is overwritten, so a failed call reports no characters.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Base64Encode(three, 3, out, &n, 5), kCodecOk);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Base64Encode(three, 0, out, &n, 8), kCodecBadInput);
  EXPECT_EQ(Base64Encode(three, 3, out, &n, 0), kCodecBadInput);
  EXPECT_EQ(Base64Encode(nullptr, 3, out, &n, 8), kCodecNullArgument);
  EXPECT_EQ(Base64Encode(three, 3, nullptr, &n, 8), kCodecNullArgument);
  EXPECT_EQ(Base64Encode(three, 3, out, nullptr, 8), kCodecNullArgument);
}

TEST(Base64Test, DecodeSkipsWhiteSpaceAndStopsAtNul) {
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"QU I=", "AB"},
      {" \tQ\r\nUJD\v\f", "ABC"},
      {"QUI=  \n", "AB"},
      {std::string("QUJD\0garbage", 12), "ABC"},
      {"    ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int code = 1;
    // The longest text has 12 characters and asks for 3 * ((12 + 3) / 4) = 9 bytes, so 12 passes
    // the room check.
    EXPECT_EQ(Decode(c.text, 12, &code), c.bytes);
    EXPECT_EQ(code, kCodecOk);
  }
}

TEST(Base64Test, DecodeRejectsTextThatIsNotBase64) {
  // Each decodes to nothing usable: an unpadded tail would lose bytes, and a
  // character outside the alphabet would be made up.
  for (const std::string text : {"QUI", "QQ", "Q", "QUJDR", "QU*=", "Q===", "=QQ=", "QQ=A", "QQ=", "QUI=QUI=",
                                 "QUI=x", "QUJD\x80\x80\x80\x80"}) {
    SCOPED_TRACE(text);
    int code = 1;
    // The returned bytes are ignored, but the helper still checks the tail of the buffer.
    Decode(text, 12, &code);
    EXPECT_EQ(code, kCodecBadInput);
  }
}

TEST(Base64Test, DecodeArgumentErrors) {
  BYTE out[8];
  int n = 9;
  // "QUJD" needs 3 bytes.
  EXPECT_EQ(Base64Decode("QUJD", 4, out, &n, 2), kCodecOutputTooSmall);
  EXPECT_EQ(n, 0);
  // 3 × ((5 + 3) / 4) = 6 bytes are asked for even though 3 are written.
  EXPECT_EQ(Base64Decode("QUJD ", 5, out, &n, 5), kCodecOutputTooSmall);
  EXPECT_EQ(Base64Decode("QUJD ", 5, out, &n, 6), kCodecOk);
  EXPECT_EQ(n, 3);
  // The length and the capacity are each refused at 0 with the other one valid, and below each
  // pointer is null in turn.
  EXPECT_EQ(Base64Decode("QUJD", 0, out, &n, 8), kCodecBadInput);
  EXPECT_EQ(Base64Decode("QUJD", 4, out, &n, 0), kCodecBadInput);
  EXPECT_EQ(Base64Decode(nullptr, 4, out, &n, 8), kCodecNullArgument);
  EXPECT_EQ(Base64Decode("QUJD", 4, nullptr, &n, 8), kCodecNullArgument);
  EXPECT_EQ(Base64Decode("QUJD", 4, out, nullptr, 8), kCodecNullArgument);
}

TEST(Base64Test, DecodeReadsNoFurtherThanTheLength) {
  // The length ends the text even without a NUL.
  const char text[] = {'Q', 'U', 'J', 'D', 'Q', 'U', 'I', '='};
  BYTE out[8];
  int n = 0;
  EXPECT_EQ(Base64Decode(text, 4, out, &n, 8), kCodecOk);
  EXPECT_EQ(n, 3);
  // Six characters leave "QU" as a tail without padding, although the array goes on with "I=".
  EXPECT_EQ(Base64Decode(text, 6, out, &n, 8), kCodecBadInput);
}

}  // namespace
}  // namespace Kppf
