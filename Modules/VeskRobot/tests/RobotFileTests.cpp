// The text of robots.txt and its line ends, apart from any window.
#include <gtest/gtest.h>

#include "Com/BStr.h"
#include "ModConvert.h"
#include "RobotFile.h"
#include "RobotStrings.h"

using namespace zelmar::robot;

namespace {

std::string U8(const std::u16string& s) { return zcom::Utf16ToUtf8(s); }

TEST(RobotLineEnds, ConvertLineEndsCases) {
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
      {u"x\r\ny", sfUnix, u"x\ny"},                      // no line end added at the end
      {u"a\r\nb", sfDos, u"a\r\nb"},
      // Formats outside 1 to 3 keep CR LF: nothing is ever saved empty on their account.
      {u"a\r\nb", 0, u"a\r\nb"},
      {u"a\r\nb", 7, u"a\r\nb"},
      {u"a\r\nb", -1, u"a\r\nb"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(U8(ConvertLineEnds(c.text, c.format)), U8(c.expected)) << U8(c.text) << " format " << c.format;
}

RobotFileContent English() {
  RobotStrings s;
  s.SetLanguage(2);
  return RobotFileContent{s.Text(RobotText::TXT_ROBOT_TITLE_PREFIX), s.Text(RobotText::TXT_ROBOT_ROOT_PREFIX), u"", {}};
}

TEST(RobotFileText, HeaderCommentLineThenOneDisallowLinePerPath) {
  RobotFileContent c = English();
  c.paths = {u"/private/", u"/old/page.htm"};
  EXPECT_EQ(U8(RobotFileText(c)),
            "User-agent: *\r\n# File created by Zelmar Vesk.Robot Engine Wizard\r\n#\r\n"
            "Disallow : /private/\r\nDisallow : /old/page.htm");

  c.httpRoot = u"http://www.site.test/";
  EXPECT_EQ(
      U8(RobotFileText(c)),
      "User-agent: *\r\n# File created by Zelmar Vesk.Robot Engine Wizard\r\n# Site: http://www.site.test/\r\n#\r\n"
      "Disallow : /private/\r\nDisallow : /old/page.htm");

  c.paths.clear();
  EXPECT_EQ(U8(RobotFileText(c)),
            "User-agent: *\r\n# File created by Zelmar Vesk.Robot Engine Wizard\r\n# Site: http://www.site.test/\r\n");
}

TEST(RobotFileText, NeitherTheRootNorAPathCanAddALine) {
  RobotFileContent c = English();
  c.httpRoot = u"http://a.test/\r\nDisallow: /";
  c.paths = {u"/x\ny/"};
  EXPECT_EQ(U8(RobotFileText(c)),
            "User-agent: *\r\n# File created by Zelmar Vesk.Robot Engine Wizard\r\n"
            "# Site: http://a.test/%0D%0ADisallow: /\r\n#\r\nDisallow : /x%0Ay/");
}

TEST(RobotStrings, BothLanguagesHaveEveryTextAndThePrefixesOpenComments) {
  RobotStrings s;
  for (int lang : {1, 2}) {
    s.SetLanguage(lang);
    for (int i = 0; i < kRobotTextCount; ++i) EXPECT_FALSE(s.Text(static_cast<RobotText>(i)).empty()) << i;
    EXPECT_EQ(s.Text(RobotText::TXT_ROBOT_TITLE_PREFIX).substr(0, 2), u"# ");
    EXPECT_EQ(s.Text(RobotText::TXT_ROBOT_ROOT_PREFIX).substr(0, 2), u"# ");
  }
  s.SetLanguage(1);
  EXPECT_EQ(s.Text(RobotText::ID_ROBOT_BTN_CANCEL), u"&Annuler");
  s.SetLanguage(7);  // anything but French is English
  EXPECT_EQ(s.Text(RobotText::ID_ROBOT_BTN_CANCEL), u"&Cancel");
  EXPECT_STREQ(RobotStrings::Name(RobotText::MG_ROBOT_WRITE_ERROR), "MG_ROBOT_WRITE_ERROR");
}

}  // namespace
