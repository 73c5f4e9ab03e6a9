// zhost channel on a small site folder: the channel file written through the dialogs by the
// built-in user, the messages it prints, and what it refuses.
#include <gmock/gmock.h>
#include <unistd.h>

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

TEST_F(ZhostChannel, AFailedSaveNamesItsReason) {
  fs::path outside = Dir() / "outside.cdf";
  Outcome r = Channel("R", outside, {});
  EXPECT_EQ(r.exitCode, 1) << r;
  const std::string outsideReason =
      "The channel file could not be written. The channel file must lie inside the site folder.";
  EXPECT_EQ(r.out, "[message] Zelmar Vesk.Channel-IE Wizard: " + outsideReason + "\n");
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(r.err, "zhost channel: " + outsideReason + "\nzhost channel: no channel file was written\n");
  // A folder in the file's place, a folder that cannot be written: the library's reason, the
  // system's error text included.
  fs::create_directories(site / "taken.cdf");
  Outcome taken = Channel("R", site / "taken.cdf", {});
  EXPECT_EQ(taken.exitCode, 1) << taken;
  EXPECT_THAT(taken.out, ::testing::Not(::testing::HasSubstr("replace")));  // no question about a folder
  EXPECT_EQ(taken.err,
            "zhost channel: The channel file could not be written. The chosen path names no file: the file name is "
            "missing.\nzhost channel: no channel file was written\n");
  fs::create_directories(site / "ro");
  fs::permissions(site / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  Outcome ro = Channel("R", site / "ro" / "c.cdf", {});
  fs::permissions(site / "ro", fs::perms::owner_all);
  if (::geteuid() != 0) {  // root writes anyway
    EXPECT_EQ(ro.exitCode, 1) << ro;
    EXPECT_THAT(ro.err, ::testing::HasSubstr("c.cdf: Permission denied\n"));
  }
  // --out FOLDER/ is refused before anything is shown.
  Outcome folder = Run({"channel", "--base", site.string(), "--root", "R", "--out", (site / "news").string() + "/"});
  EXPECT_EQ(folder.exitCode, 2) << folder;
  EXPECT_EQ(folder.out, "");
  EXPECT_THAT(folder.err, ::testing::HasSubstr("names a folder: the file name is missing"));
}

TEST_F(ZhostChannel, HostileTextsAreRefusedOrWrittenSoThatXmlReadsThemBack) {
  // A control character a person may paste: refused with the value, before the dialog shows.
  Outcome bad = Channel("R", site / "c.cdf",
                        {"--control",
                         "CTitle=a\x01"
                         "b"});
  EXPECT_EQ(bad.exitCode, 2) << bad;
  EXPECT_EQ(bad.out, "") << bad;
  EXPECT_THAT(bad.err, ::testing::StartsWith("zhost channel: 'CTitle=a\\u0001b' holds \\u0001, which no field takes"));
  EXPECT_FALSE(fs::exists(site / "c.cdf"));
  // Markup, quotes, TAB, CR LF typed in the abstract: one line end; the root given with its scheme.
  Outcome r = Channel("https://www.example.org/", site / "c.cdf",
                      {"--pick", "cmdChannel=index.htm", "--control", "CTitle=<b>&amp;\"'\t]]>", "--control",
                       "CAbstract=one\r\ntwo", "--control", "CUser=u\tv", "--control", "CDomain=d", "--control",
                       "CMethod=NTLM", "--control", "CPassword=\"&<>"});
  ASSERT_EQ(r.exitCode, 0) << r;
  const std::string text = ReadFile(site / "c.cdf");
  EXPECT_THAT(text, ::testing::HasSubstr("<CHANNEL HREF=\"https://www.example.org/index.htm\" "
                                         "BASE=\"https://www.example.org/c.cdf\">"));
  EXPECT_THAT(text, ::testing::HasSubstr("<TITLE>&lt;b&gt;&amp;amp;\"'\t]]&gt;</TITLE>"));
  EXPECT_THAT(text, ::testing::HasSubstr("<ABSTRACT>one\r\ntwo</ABSTRACT>"));
  EXPECT_THAT(text, ::testing::HasSubstr("USER=\"u&#9;v\""));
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
  EXPECT_THAT(text, ::testing::HasSubstr("<ITEM HREF=\"http://R/n%E9%201.htm\">"));
}

// The save dialog's message about a missing folder: in the dialog's language, printed and repeated as
// the reason on lines of their own.
TEST_F(ZhostChannel, AMissingFolderIsSaidOnLinesOfTheirOwn) {
  const fs::path out = site / "none" / "c.cdf";
  struct Case {
    std::string language;
    std::string title;
    std::string text;
  };
  for (const Case& c : {Case{"2", "Save the Channel As", "\n  Path does not exist.\n  Check the path and try again."},
                        Case{"1", "Enregistrer le canal sous",
                             "\n  Le chemin d'accès n'existe pas.\n  Vérifiez le chemin d'accès et réessayez."}}) {
    Outcome r = Channel("R", out, {"--set", "Language=" + c.language});
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_EQ(r.out, "[message] " + c.title + ": " + out.string() + c.text + "\n");
    EXPECT_EQ(r.err, "zhost channel: " + out.string() + c.text + "\nzhost channel: no channel file was written\n");
  }
}

TEST_F(ZhostChannel, WhatTheUserCannotDoCancelsTheDialog) {
  fs::path file = site / "c.cdf";
  // A file the picker does not list, an item without an address: the run fails.
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{{"--pick", "cmdChannel=missing.htm"},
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

// Each --control value is checked against what its control takes, and one it does not take is
// refused with the reason (exit 2, no file written), never taken as another value: a check box
// takes 0 or 1 (not "yes", which would untick it), an option button 1, a field what it keeps as
// typed (the day count 1 to 365), a drop-down list its entries; a control without a value, a field
// that takes no typing and one disabled where it is given are named as such.
TEST_F(ZhostChannel, EveryControlValueIsCheckedAgainstWhatItsControlTakes) {
  const fs::path file = site / "c.cdf";
  struct Case {
    std::vector<std::string> more;
    std::string err;  // the first line of standard error
  };
  const std::vector<std::string> schedule{"--control", "chkSchedule=1"};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), schedule.begin(), schedule.end());
    return more;
  };
  const Case cases[] = {
      {{"--control", "chkSchedule=yes"},
       "cannot set chkSchedule to 'yes': a check box takes 0 (cleared) or 1 (ticked)"},
      {{"--control", "chkSchedule=2"}, "cannot set chkSchedule to '2': a check box takes 0 (cleared) or 1 (ticked)"},
      {with({"--control", "CDays=abc"}),
       "cannot set CDays to 'abc': the field took it as '1' (CDays takes a whole number from 1 to 365)"},
      {with({"--control", "CDays=400"}),
       "cannot set CDays to '400': the field took it as '365' (CDays takes a whole number from 1 to 365)"},
      {with({"--control", "CDays=0"}),
       "cannot set CDays to '0': the field took it as '1' (CDays takes a whole number from 1 to 365)"},
      {with({"--control", "chkSchedDay(1)=0"}),
       "cannot set chkSchedDay(1) to '0': an option button takes 1 (chosen); choosing another option of its group "
       "leaves it"},
      {{"--control", "CDays=7"},
       "cannot set CDays to '7': CDays is disabled at that point (the option that enables it goes first)"},
      {{"--control", "CTitle=two\nlines"}, "cannot set CTitle to 'two\\nlines': the field took it as 'twolines'"},
      {{"--control", "CChannel=typed"},
       "cannot set CChannel to 'typed': CChannel takes no typing (--pick fills it through its picture button)"},
      {{"--control", "cmdCreate=1"},
       "cannot set cmdCreate to '1': cmdCreate takes no value (a text box, check box, option button or drop-down list "
       "does)"},
      {{"--control", "Nothing=1"}, "no control Nothing on frmChannels"},
      {{"--pick", "CTitle=index.htm"}, "CTitle is not a picture button"},
      {{"--item", "--item-control", "CItem=http://R/a.htm", "--item-control", "chkSchedule=on"},
       "cannot set chkSchedule to 'on': a check box takes 0 (cleared) or 1 (ticked)"},
  };
  for (const Case& c : cases) {
    Outcome r = Channel("R", file, c.more);
    EXPECT_EQ(r.exitCode, 2) << c.err << r;
    EXPECT_THAT(r.err, ::testing::StartsWith("zhost channel: " + c.err + "\n")) << r;
    EXPECT_FALSE(fs::exists(file)) << c.err;
  }
  // What the controls take goes through: the schedule ticked, then cleared again.
  Outcome days = Channel("R", file, with({"--control", "CDays=30"}));
  ASSERT_EQ(days.exitCode, 0) << days;
  EXPECT_THAT(ReadFile(file), ::testing::HasSubstr("<INTERVALTIME DAY=\"30\"/>"));
  Outcome cleared = Channel("R", file, with({"--control", "chkSchedule=0"}));
  ASSERT_EQ(cleared.exitCode, 0) << cleared;
  EXPECT_THAT(ReadFile(file), ::testing::Not(::testing::HasSubstr("<SCHEDULE>")));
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
  EXPECT_EQ(r.exitCode, 2) << r;
  EXPECT_EQ(
      r.err,
      "zhost channel: cannot set CMethod to 'Kerberos'; its entries are '', 'BASIC', 'DPA', 'MSN', 'NTLM', 'RPA'\n"
      "zhost channel: no channel file was written\n");
  EXPECT_FALSE(fs::exists(site / "c.cdf"));
}

}  // namespace
}  // namespace zhost::test
