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
      {"Fran\xC3\xA7" "ais", u"Fran\u00e7ais"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a\tb\r\n", u"a\tb\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
  EXPECT_EQ(Utf8ToUtf16("\xFF"), u"\uFFFD");  // ill-formed input is replaced, not dropped
}

TEST(ComStrings, LosslessMappingKeepsEveryByte) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"plain.txt", u"plain.txt"},
      {"caf\xC3\xA9.txt", u"caf\u00e9.txt"},
      {"caf\xE9.txt", u"caf\xDCE9.txt"},                   // Latin-1 byte
      {"caf\xEF\xBF\xBD.txt", u"caf\uFFFD.txt"},           // a real U+FFFD stays distinct from the byte above
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},             // an encoded surrogate is not UTF-8
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                       // overlong "/"
      {"\xF0\x9F\x98\x80", u"\U0001F600"},                 // outside the BMP
      {"\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98"},             // cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16Lossless(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(Utf16ToUtf8Lossless(c.text), c.bytes) << c.bytes;
  }
  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(Utf16ToUtf8Lossless(Utf8ToUtf16Lossless(all)), all);
  EXPECT_EQ(Utf16ToUtf8Lossless(u"\xD800x"), "\xEF\xBF\xBDx");  // a lone high surrogate has no byte
}
