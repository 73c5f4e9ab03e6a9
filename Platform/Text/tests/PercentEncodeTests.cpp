// The percent-encoder: what each kind of keep rule leaves and what it encodes, and that nothing
// is lost on the way.
#include <gtest/gtest.h>

#include "Com/BStr.h"
#include "Text/PercentEncode.h"

namespace {

using ztext::IsUrlUnreserved;
using ztext::PercentEncode;
using ztext::PercentEncodeBytes;

// Both sides of each check go through this conversion, so expectations holding lone surrogates are
// compared as the bytes they convert to.
std::string U8(std::u16string_view s) { return zcom::Utf16ToUtf8Lossless(s); }

// Keep rules of the kinds the callers use: a set of ASCII characters, or everything but a few.
bool KeepAll(char32_t) { return true; }
// Refuses everything, so each character shows up as the %XX of all its UTF-8 bytes, letters
// included.
bool KeepNothing(char32_t) { return false; }
bool KeepUnreservedAndSlash(char32_t c) { return IsUrlUnreserved(c) || c == U'/'; }
// Refuses the byte surrogates U+DC80 to U+DCFF. A pair whose low half lies in that range reaches
// the rule as one supplementary code point and is kept.
bool KeepAllButFew(char32_t c) { return c != U'#' && c != U'%' && !(c >= 0xDC80 && c <= 0xDCFF); }

// The bytes of an encoded text with its %XX decoded.
std::string Decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" with fewer than two characters after it is copied as it is; otherwise its two hex
    // digits become one byte.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST(PercentEncode, EachCharacterIsKeptOrWrittenAsItsUtf8Bytes) {
  // One high surrogate, one low surrogate outside the byte range, and U+DCE9, which stands for the
  // byte 0xE9.
  const std::u16string loneHigh(1, char16_t(0xD800)), loneLow(1, char16_t(0xDC00)), byteE9(1, char16_t(0xDCE9));
  struct Case {
    const char* what;
    ztext::KeepFn keep;
    std::u16string text;
    std::u16string expected;
  };
  const Case cases[] = {
      {"empty", IsUrlUnreserved, u"", u""},
      {"unreserved stay", IsUrlUnreserved, u"azAZ09-._~", u"azAZ09-._~"},
      {"reserved and blanks go", IsUrlUnreserved, u"a b/%?#&=+", u"a%20b%2F%25%3F%23%26%3D%2B"},
      {"controls and NUL", IsUrlUnreserved, std::u16string(u"\t\r\n\x7F", 4) + u'\0', u"%09%0D%0A%7F%00"},
      {"two-byte letter", IsUrlUnreserved, u"caf\u00E9", u"caf%C3%A9"},
      {"C1 control", IsUrlUnreserved, u"\u0085", u"%C2%85"},
      {"three-byte line separator", IsUrlUnreserved, u"\u2028", u"%E2%80%A8"},
      {"pair as four bytes", IsUrlUnreserved, u"\U0001F600", u"%F0%9F%98%80"},
      {"byte of a name that is not UTF-8", IsUrlUnreserved, u"a" + byteE9, u"a%E9"},
      {"other lone surrogates as U+FFFD", IsUrlUnreserved, loneHigh + u"x" + loneLow, u"%EF%BF%BDx%EF%BF%BD"},
      {"high half before a letter is lone", IsUrlUnreserved, loneHigh + u"A", u"%EF%BF%BDA"},
      {"the caller's own set", KeepUnreservedAndSlash, u"/my docs/a#1.htm", u"/my%20docs/a%231.htm"},
      // A rule that keeps all but a few leaves every other letter, pairs whole.
      {"all but a few", KeepAllButFew, u"caf\u00E9 #1 100% \U0001F600", u"caf\u00E9 %231 100%25 \U0001F600"},
      // U+1F480's low half is U+DC80: the pair is one character, not a byte.
      {"pair whose low half looks like a byte", KeepAllButFew, u"\U0001F480", u"\U0001F480"},
      {"a byte refused by such a rule", KeepAllButFew, byteE9, u"%E9"},
      {"lone surrogates kept when the rule keeps them", KeepAll, loneHigh + byteE9, loneHigh + byteE9},
      {"nothing kept", KeepNothing, u"a/\U0001F480", u"%61%2F%F0%9F%92%80"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(PercentEncode(c.text, c.keep)), U8(c.expected)) << c.what;
}

TEST(PercentEncode, DecodingGivesBackTheBytesOfTheText) {
  const std::u16string texts[] = {
      u"plain",
      u"/a b/100%/caf\u00E9\t\U0001F480\u2029",
      std::u16string{char16_t(0xD83D), u'x', char16_t(0xDC80), char16_t(0xDCFF), u'%'},
      zcom::Utf8ToUtf16Lossless("\xFF\xC3\xA9\xE2\x82 \x80"),
  };
  for (ztext::KeepFn keep : {IsUrlUnreserved, KeepNothing, KeepUnreservedAndSlash, KeepAllButFew}) {
    for (const std::u16string& text : texts) {
      std::u16string encoded = PercentEncode(text, keep);
      // Every "%" left in the text starts an escape with upper-case hex.
      for (std::size_t i = encoded.find(u'%'); i != std::u16string::npos; i = encoded.find(u'%', i + 1)) {
        ASSERT_LT(i + 2, encoded.size()) << U8(encoded);
        for (char16_t h : encoded.substr(i + 1, 2)) EXPECT_TRUE((h >= u'0' && h <= u'9') || (h >= u'A' && h <= u'F'));
      }
      // The round trip compares bytes: decoding the escapes must give the same UTF-8 the text
      // converts to, lone surrogates included.
      EXPECT_EQ(Decoded(U8(encoded)), U8(text)) << U8(encoded);
    }
  }
}

TEST(PercentEncodeBytes, EachByteIsKeptOrEscaped) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"a b/%?#\xe9~_-.", "a%20b%2F%25%3F%23%E9~_-."},
      {std::string("x\0y", 3), "x%00y"},
      {"\xC3\xA9\xFF", "%C3%A9%FF"},
  };
  // Bytes above 0x7F, such as 0xE9, are escaped one by one and never read as UTF-8 sequences.
  for (const Case& c : cases) EXPECT_EQ(PercentEncodeBytes(c.bytes, IsUrlUnreserved), c.expected) << c.bytes;

  std::string every;
  // All 256 byte values, which must survive encoding and decoding unchanged.
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  const std::string encoded = PercentEncodeBytes(every, KeepUnreservedAndSlash);
  EXPECT_EQ(Decoded(encoded), every);
  for (int b = 0; b < 256; ++b) {
    const bool kept = KeepUnreservedAndSlash(static_cast<char32_t>(b));
    // A kept byte adds one character and a refused one adds three: the % and two hex digits.
    EXPECT_EQ(PercentEncodeBytes(std::string(1, static_cast<char>(b)), KeepUnreservedAndSlash).size(), kept ? 1u : 3u)
        << b;
  }
}

}  // namespace
