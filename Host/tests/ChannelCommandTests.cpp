// zhost channel on a small site folder: the channel file written through the dialogs by the
// built-in user, the messages it prints, and what it refuses.
#include <gmock/gmock.h>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

namespace fs = std::filesystem;

const char* const kWritten = "[message] Zelmar Vesk.Channel-IE Wizard: The channel file has been written.\n";

class ZhostChannel : public ZhostTest {
 protected:
  void SetUp() override {
    Register();
    site = Dir() / "Site";
    WriteFile(site / "index.htm", "x");
    WriteFile(site / "images" / "logo.gif", "x");
    WriteFile(site / "images" / "site.ico", "x");
    WriteFile(site / "news" / "today.htm", "x");
  }
  // zhost channel on the site, the web root R and the channel file `out`, then `more`.
  Outcome Channel(const std::string& root, const fs::path& out, std::vector<std::string> more) {
    std::vector<std::string> args{"channel", "--base", site.string(), "--root", root, "--out", out.string()};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }

  fs::path site;
};

TEST_F(ZhostChannel, TheWorkedExampleByteForByte) {
  Outcome r =
      Channel("R", site / "news.cdf",
              {"--pick", "cmdChannel=index.htm", "--control", "CTitle=News", "--control", "CAbstract=Daily news",
               "--control", "chkSchedule=1", "--control", "chkSchedDay(1)=1", "--item", "--item-control",
               "CItem=http://R/today.htm", "--item-control", "CTitle=Today", "--item-control", "CUsage=Channel"});
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(r.out, kWritten);
  EXPECT_EQ(ReadFile(site / "news.cdf"),
            "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\r\n\r\n"
            "<CHANNEL HREF=\"http://R/index.htm\" BASE=\"http://R/news.cdf\">\r\n"
            "  <TITLE>News</TITLE>\r\n  <ABSTRACT>Daily news</ABSTRACT>\r\n"
            "  <SCHEDULE>\r\n    <INTERVALTIME DAY=\"1\"/>\r\n  </SCHEDULE>\r\n\r\n"
            "  <ITEM HREF=\"http://R/today.htm\">\r\n    <TITLE>Today</TITLE>\r\n"
            "    <USAGE VALUE=\"Channel\"></USAGE>\r\n  </ITEM>\r\n</CHANNEL>");
}

TEST_F(ZhostChannel, PicksLoginItemsFrenchAndUnixLineEnds) {
  Outcome r = Channel("www.example.org", site / "news" / "c.cdf",
                      {"--pick",
                       "cmdLogo=images/logo.gif",
                       "--pick",
                       "cmdIcon=images/site.ico",
                       "--control",
                       "CDomain=corp",
                       "--control",
                       "CMethod=NTLM",
                       "--control",
                       "CUser=ann",
                       "--control",
                       "CPassword=pw",
                       "--control",
                       "chkSchedule=1",
                       "--control",
                       "CDays=30",
                       "--item",
                       "--item-pick",
                       "cmdItem=news/today.htm",
                       "--item-control",
                       "CUsage=Canal",
                       "--item-control",
                       "chkSchedule=1",
                       "--item-control",
                       "CDays=7",
                       "--item",
                       "--item-control",
                       "CItem=http://x/",
                       "--set",
                       "SaveFormat=2",
                       "--set",
                       "Language=1"});
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(r.out, "[message] Zelmar Vesk.Channel-IE Wizard: Le fichier du canal a été créé.\n");
  EXPECT_EQ(ReadFile(site / "news" / "c.cdf"),
            "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\n\n"
            "<CHANNEL HREF=\"http://www.example.org\" BASE=\"http://www.example.org/news/c.cdf\">\n"
            "  <LOGO HREF=\"http://www.example.org/images/logo.gif\" STYLE=\"IMAGE\"/>\n"
            "  <LOGO HREF=\"http://www.example.org/images/site.ico\" STYLE=\"ICON\"/>\n"
            "  <SCHEDULE>\n    <INTERVALTIME DAY=\"30\"/>\n  </SCHEDULE>\n"
            "  <LOGIN DOMAIN=\"corp\" METHOD=\"NTLM\" USER=\"ann\" PASS=\"pw\"/>\n\n"
            "  <ITEM HREF=\"http://www.example.org/news/today.htm\">\n"
            "    <USAGE VALUE=\"Channel\"></USAGE>\n"
            "    <SCHEDULE>\n      <INTERVALTIME DAY=\"7\"/>\n    </SCHEDULE>\n  </ITEM>\n\n"
            "  <ITEM HREF=\"http://x/\">\n  </ITEM>\n</CHANNEL>");
}

TEST_F(ZhostChannel, AFileOutsideTheSiteIsAWriteError) {
  fs::path outside = Dir() / "outside.cdf";
  Outcome r = Channel("R", outside, {});
  EXPECT_EQ(r.exitCode, 1) << r;
  EXPECT_EQ(r.out, "[message] Zelmar Vesk.Channel-IE Wizard: The channel file could not be written.\n");
  EXPECT_FALSE(fs::exists(outside));
  // The library's message gives no reason; zhost names it.
  EXPECT_EQ(r.err, "zhost channel: " + outside.string() + " is not inside the site folder " + site.string() +
                       "\nzhost channel: no channel file was written\n");
  // A file inside that cannot be written gets no such reason.
  fs::create_directories(site / "taken.cdf");
  Outcome inside = Channel("R", site / "taken.cdf", {});
  EXPECT_EQ(inside.exitCode, 1) << inside;
  EXPECT_EQ(inside.err, "zhost channel: no channel file was written\n");
}

TEST_F(ZhostChannel, RelativePathsAreTakenFromTheCurrentFolder) {
  // zhost runs in the test's current folder; the site and the channel file are named from there,
  // each either way.
  const fs::path relativeSite = fs::relative(site, fs::current_path());
  ASSERT_TRUE(relativeSite.is_relative());
  for (const auto& [base, out] : std::vector<std::pair<fs::path, fs::path>>{
           {relativeSite, site / "a.cdf"}, {relativeSite, relativeSite / "b.cdf"}, {site, relativeSite / "c.cdf"}}) {
    Outcome r = Run({"channel", "--base", base.string(), "--root", "R", "--out", out.string()});
    EXPECT_EQ(r.exitCode, 0) << base << " " << out << r;
    EXPECT_EQ(r.out, kWritten);
    EXPECT_THAT(ReadFile(site / out.filename()), ::testing::HasSubstr("BASE=\"http://R/" + out.filename().string()));
  }
}

TEST_F(ZhostChannel, PickedNamesThatWouldBreakTheAddressAreEncoded) {
  WriteFile(site / "a#b?.htm", "x");
  WriteFile(site / "n\xE9 1.htm", "x");  // not UTF-8
  Outcome r =
      Channel("R", site / "c.cdf", {"--pick", "cmdChannel=a#b?.htm", "--item", "--item-pick", "cmdItem=n\xE9 1.htm"});
  ASSERT_EQ(r.exitCode, 0) << r;
  const std::string text = ReadFile(site / "c.cdf");
  EXPECT_THAT(text, ::testing::HasSubstr("<CHANNEL HREF=\"http://R/a%23b%3F.htm\""));
  EXPECT_THAT(text, ::testing::HasSubstr("<ITEM HREF=\"http://R/n%E9 1.htm\">"));
}

TEST_F(ZhostChannel, AMissingFolderIsSaidOnLinesOfTheirOwn) {
  const fs::path out = site / "none" / "c.cdf";
  Outcome r = Channel("R", out, {});
  EXPECT_EQ(r.exitCode, 1) << r;
  EXPECT_EQ(r.out, "[message] Save the Channel As: " + out.string() +
                       "\n  Path does not exist.\n  Check the path and try again.\n");
}

TEST_F(ZhostChannel, WhatTheUserCannotDoCancelsTheDialog) {
  fs::path file = site / "c.cdf";
  // A control the dialog does not have, a file the picker does not list, a field that takes no
  // typing, an item without an address.
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{{"--control", "Nothing=1"},
                                                                            {"--pick", "cmdChannel=missing.htm"},
                                                                            {"--control", "CChannel=typed"},
                                                                            {"--item", "--item-control", "CTitle=t"}}) {
    Outcome r = Channel("R", file, bad);
    EXPECT_EQ(r.exitCode, 1) << bad[1] << r;
    EXPECT_EQ(r.out, "") << bad[1];
    EXPECT_THAT(r.err, ::testing::HasSubstr("zhost channel: ")) << bad[1];
    EXPECT_FALSE(fs::exists(file)) << bad[1];
  }
  // A missing site folder: MakeChannel refuses at once.
  Outcome r = Run({"channel", "--base", (Dir() / "none").string(), "--root", "R", "--out", file.string()});
  EXPECT_EQ(r.exitCode, 1) << r;
}

TEST_F(ZhostChannel, BadArguments) {
  for (std::vector<std::string> usage : std::vector<std::vector<std::string>>{
           {"channel", "--root", "R", "--out", "x"},
           {"channel", "--base", "b", "--root", "R", "--out", "x", "--item-control", "CItem=a"},
           {"channel", "--base", "b", "--root", "R", "--out", "x", "--set", "FontName=Arial"},
           {"channel", "--base", "b", "--root", "R", "--out"}}) {
    Outcome r = Run(usage);
    EXPECT_EQ(r.exitCode, 2) << r;
  }
}

TEST_F(ZhostChannel, AMissingSiteFolderIsNamed) {
  const fs::path missing = Dir() / "nowhere";
  Outcome r = Run({"channel", "--base", missing.string(), "--root", "R", "--out", (missing / "c.cdf").string()});
  EXPECT_EQ(r.exitCode, 1) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zhost channel: " + missing.string() + ": no such folder\n");
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(ZhostChannel, AValueThatIsNotAnEntryOfTheComboBoxListsTheEntries) {
  Outcome r = Channel("R", site / "c.cdf", {"--control", "CMethod=Kerberos"});
  EXPECT_EQ(r.exitCode, 1) << r;
  EXPECT_EQ(
      r.err,
      "zhost channel: cannot set CMethod to 'Kerberos'; its entries are '', 'BASIC', 'DPA', 'MSN', 'NTLM', 'RPA'\n"
      "zhost channel: no channel file was written\n");
  EXPECT_FALSE(fs::exists(site / "c.cdf"));
}

}  // namespace
}  // namespace zhost::test
