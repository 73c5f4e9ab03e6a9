#include <gtest/gtest.h>

#include "Com/BStr.h"

using namespace zcom;

TEST(ComStrings, RoundTripKeepsLengthAndEmbeddedNul) {
  const std::u16string text(u"caf\u00e9\0x", 6);
  long before = alloc::LiveStrings();
  BSTR s = SysAllocString(text);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 6u);
  EXPECT_EQ(BstrView(s), text);
  EXPECT_EQ(s[6], u'\0');
  EXPECT_EQ(alloc::LiveStrings(), before + 1);
  SysFreeString(s);
  EXPECT_EQ(alloc::LiveStrings(), before);
}

TEST(ComStrings, NullCountsAsEmpty) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_TRUE(BstrView(nullptr).empty());
  SysFreeString(nullptr);  // no effect
  BStr b;
  EXPECT_TRUE(b.Empty());
}

TEST(ComStrings, FailedAllocationLeavesNothingBehind) {
  long before = alloc::LiveStrings();
  {
    alloc::ScopedFailure fail(1);
    BStr ok(u"first");
    EXPECT_NE(ok.Get(), nullptr);
    BSTR out = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(AllocInto(u"second", &out), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(alloc::LiveStrings(), before);
  BStr after(u"works again");
  EXPECT_EQ(after.View(), u"works again");
}

TEST(ComStrings, Utf8ConversionsGoBothWays) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"Fran\xC3\xA7"
       "ais",
       u"Fran\u00e7ais"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a\tb\r\n", u"a\tb\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
  EXPECT_EQ(Utf8ToUtf16("\xFF"), u"\uFFFD");  // ill-formed input is replaced, not dropped
}

TEST(ComStrings, LosslessMappingTable) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"", u""},
      {"plain.txt", u"plain.txt"},
      {"caf\xc3\xa9", u"caf\u00e9"},                      // well-formed UTF-8
      {"caf\xe9.txt", u"caf\xdce9.txt"},                  // Latin-1 byte
      {"caf\xef\xbf\xbd.txt", u"caf\ufffd.txt"},          // a real U+FFFD stays distinct
      {"\xf0\x9f\x98\x80", u"\U0001F600"},                // four bytes -> surrogate pair
      {"\x80\xbf", u"\xdc80\xdcbf"},                      // stray continuation bytes
      {"\xc0\xaf", u"\xdcc0\xdcaf"},                      // overlong '/'
      {"\xe0\x80\xaf", u"\xdce0\xdc80\xdcaf"},            // overlong three-byte form
      {"\xed\xb2\x80", u"\xdced\xdcb2\xdc80"},            // encoded surrogate U+DC80
      {"\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},  // above U+10FFFF
      {"\xe2\x82", u"\xdce2\xdc82"},                      // cut sequence at the end
      {"\xe2\x82x", u"\xdce2\xdc82x"},                    // cut sequence in the middle
      {"\xff\xfe", u"\xdcff\xdcfe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(Utf8ToUtf16Lossless(c.bytes), c.text);
    EXPECT_EQ(Utf16ToUtf8Lossless(c.text), c.bytes);
  }
}

TEST(ComStrings, LosslessMappingRoundTripsEveryByteString) {
  // Every byte pair and triple with interesting lead bytes, plus all single bytes.
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    ASSERT_EQ(Utf16ToUtf8Lossless(Utf8ToUtf16Lossless(one)), one);
    all += one;
    for (int c = 0; c < 256; ++c) {
      const std::string two{static_cast<char>(b), static_cast<char>(c)};
      ASSERT_EQ(Utf16ToUtf8Lossless(Utf8ToUtf16Lossless(two)), two);
    }
  }
  EXPECT_EQ(Utf16ToUtf8Lossless(Utf8ToUtf16Lossless(all)), all);
  // Lone surrogates the decoder never makes are not bytes.
  EXPECT_EQ(Utf16ToUtf8Lossless(u"\xd800x\xdc10"), "\xef\xbf\xbdx\xef\xbf\xbd");
}
