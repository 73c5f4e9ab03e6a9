// The text of robots.txt, apart from any window.
#include <gtest/gtest.h>

#include "Com/BStr.h"
#include "RobotFile.h"
#include "RobotStrings.h"

using namespace zelmar::robot;

namespace {

// Checks the robots.txt text that RobotFileText builds from a RobotFileContent, and the
// RobotStrings it draws on. English() takes the title and root comment prefixes from RobotStrings,
// each test sets the root and paths it needs, and U8 turns the UTF-16 result into UTF-8 for
// comparison.
std::string U8(const std::u16string& s) { return zcom::Utf16ToUtf8(s); }

RobotFileContent English() {
  RobotStrings s;
  s.SetLanguage(2);
  // Language 2 gives the English texts; no root and no paths are set yet, so there is no "# Site"
  // line until a test adds one.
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
  // With no paths the text stops after the root comment's line end: no closing "#" line and no
  // Disallow lines.
  EXPECT_EQ(U8(RobotFileText(c)),
            "User-agent: *\r\n# File created by Zelmar Vesk.Robot Engine Wizard\r\n# Site: http://www.site.test/\r\n");
}

TEST(RobotFileText, NeitherTheRootNorAPathCanAddALine) {
  RobotFileContent c = English();
  c.httpRoot = u"http://a.test/\r\nDisallow: /";
  c.paths = {u"/x\ny/"};
  // The CR and LF in the root and the LF in the path come out percent-encoded, so no Disallow line
  // can be slipped in.
  EXPECT_EQ(U8(RobotFileText(c)),
            "User-agent: *\r\n# File created by Zelmar Vesk.Robot Engine Wizard\r\n"
            "# Site: http://a.test/%0D%0ADisallow: /\r\n#\r\nDisallow : /x%0Ay/");
}

TEST(RobotStrings, BothLanguagesHaveEveryTextAndThePrefixesOpenComments) {
  RobotStrings s;
  for (int lang : {1, 2}) {
    s.SetLanguage(lang);
    // Each value from 0 up to kRobotTextCount - 1 is tried as a RobotText, so a text missing in
    // either language fails here.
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
