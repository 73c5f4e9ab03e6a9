// The line ends of the files the dialog libraries write.
#include <gtest/gtest.h>

#include "Com/BStr.h"
#include "Shared/ModConvert.h"

using namespace zelmar::shared;

namespace {

std::string U8(const std::u16string& s) { return zcom::Utf16ToUtf8(s); }

TEST(SharedLineEnds, UnixDropsCrMacDropsLfOthersKeepTheText) {
  struct Case {
    std::u16string text;
    std::int32_t format;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"", sfUnix, u""},
      {u"", sfMac, u""},
      {u"plain text", sfUnix, u"plain text"},
      {u"plain text", sfMac, u"plain text"},
      {u"a\r\nb", sfUnix, u"a\nb"},
      {u"a\r\nb", sfMac, u"a\rb"},
      {u"one\ntwo\r\nthree", sfMac, u"onetwo\rthree"},   // a lone LF goes too
      {u"one\rtwo\r\nthree", sfUnix, u"onetwo\nthree"},  // a lone CR goes too
      {u"a\nb\rc", sfMac, u"ab\rc"},
      {u"a\nb\rc", sfUnix, u"a\nbc"},
      {u"x\r\ny", sfUnix, u"x\ny"},  // no line end added at the end
      {u"x\r\n</CHANNEL>", sfUnix, u"x\n</CHANNEL>"},
      {u"a\r\nb", sfDos, u"a\r\nb"},
      // Formats outside 1 to 3 keep CR LF: nothing is ever saved empty on their account.
      {u"a\r\nb", 0, u"a\r\nb"},
      {u"a\r\nb", 4, u"a\r\nb"},
      {u"a\r\nb", 7, u"a\r\nb"},
      {u"a\r\nb", -1, u"a\r\nb"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(U8(ConvertLineEnds(c.text, c.format)), U8(c.expected)) << U8(c.text) << " format " << c.format;
}

}  // namespace
