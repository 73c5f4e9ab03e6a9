// zhost --gui at a real screen of the test's own: the person cancels each command's window with the
// keyboard (Escape, the close box), and the command says so on standard error, the exit status as
// before: 1 when nothing was written or downloaded, 0 for a conversion window closed unconverted.
#include <gmock/gmock.h>

#include <chrono>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

namespace fs = std::filesystem;

struct Cancelled {
  std::vector<std::string> args;  // "@" stands for the site folder
  std::string title;              // of the window the person cancels
  int exitCode;
  std::string out;
  std::string err;
};

void PrintTo(const Cancelled& c, std::ostream* os) { *os << c.args[0]; }

// A case's name: its command, then its place among the cases.
template <class Case>
std::string RunName(const testing::TestParamInfo<Case>& info) {
  std::string name = info.param.args[0] + std::to_string(info.index);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

class ZhostScreen : public ZhostScreenTest, public testing::WithParamInterface<Cancelled> {};

TEST_P(ZhostScreen, ACancelledWindowIsSaid) {
  Register();
  const fs::path site = Dir() / "site";
  WriteFile(site / "index.htm", "<p>\r\n");
  std::vector<std::string> args;
  for (std::string a : GetParam().args) {
    if (const std::size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, site.string());
    args.push_back(a);
  }
  Outcome r = RunAtTheScreen(args, GetParam().title, {"Escape"});
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r;
  EXPECT_EQ(r.out, GetParam().out) << r;
  EXPECT_EQ(r.err, GetParam().err) << r;
  EXPECT_EQ(Entries(site), std::vector<std::string>{"index.htm"});
  EXPECT_EQ(ReadFile(site / "index.htm"), "<p>\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, ZhostScreen,
    testing::Values(
        Cancelled{{"robots", "--base", "@", "--gui"},
                  "Zelmar Vesk.Robot Engine Wizard",
                  1,
                  "",
                  "zhost robots: the wizard was cancelled; no robots.txt was written\n"},
        Cancelled{{"robots", "--base", "@", "--set", "Language=1", "--gui"},
                  "Zelmar Vesk.Robot Engine Wizard",
                  1,
                  "",
                  "zhost robots: the wizard was cancelled; no robots.txt was written\n"},
        Cancelled{{"channel", "--base", "@", "--root", "www.example.org", "--gui"},
                  "Zelmar Vesk.Channel-IE Wizard",
                  1,
                  "",
                  "zhost channel: the dialog was cancelled; no channel file was written\n"},
        Cancelled{{"convert", "@", "--to", "unix", "--gui"},
                  "Zelmar Vesk.Files Converter",
                  0,
                  "",
                  "zhost convert: the conversion window was closed without converting; no file was changed\n"},
        Cancelled{{"ftp-get", "--host", "127.0.0.1:1", "--user", "u", "--download", "@", "--gui"},
                  "FTP Connection",
                  1,
                  "",
                  "zhost ftp-get: the connect dialog was cancelled; nothing was downloaded\n"},
        Cancelled{{"site", "--host", "127.0.0.1:1", "--user", "u", "--base", "@", "--set", "Language=1", "--gui"},
                  "Connexion FTP",
                  1,
                  "",
                  "zhost site: the connect dialog was cancelled; nothing was done\n"},
        Cancelled{{"call", "ZelmarVeskRobot.Spider", "MakeRobotFile", "--set", "BasePath=@", "--gui"},
                  "Zelmar Vesk.Robot Engine Wizard",
                  0,
                  "False\n",
                  "zhost call: ZelmarVeskRobot.Spider.MakeRobotFile was cancelled in its window; nothing was done\n"}),
    RunName<Cancelled>);

// A server that takes the connection and never greets, or one that never answers the first
// listing: once the person confirms the connect dialog it stays on screen while the connection is
// made and the first listing waits, and Escape there stops the attempt at once; the window then opens, and Escape
// closes it, long before the connect limit (30 seconds) or the reply limit (60 seconds).
struct Stopped {
  std::vector<std::string> args;  // "@" stands for the site folder, "HOST" for the server
  std::string title;              // of the connect dialog
  std::string opened;             // the title of the window that opens once the attempt is over
  std::string err;
};

void PrintTo(const Stopped& c, std::ostream* os) { *os << c.args[0] << " " << c.title; }

class ZhostScreenSilentServer : public ZhostScreenWithServer<Stopped> {
 protected:
  ZhostScreenSilentServer() : ZhostScreenWithServer("nogreeting") {}
  // Against a server that never greets, then one that never answers the first listing, the person
  // types `keys` from the connect dialog on: the attempt stops long before the limits, and nothing
  // is downloaded.
  void ExpectStoppedBy(const std::vector<std::string>& keys) {
    Register();
    const fs::path site = Dir() / "site";
    WriteFile(site / "index.htm", "<p>\r\n");
    for (const char* mode : {"nogreeting", "liststall"}) {
      SCOPED_TRACE(mode);
      Serve(mode);
      const auto start = std::chrono::steady_clock::now();
      Outcome r = RunAtTheScreen(Args(GetParam().args, site), GetParam().title, keys);
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0) << r;
      EXPECT_EQ(r.err, GetParam().err) << r;
      EXPECT_EQ(Entries(site), std::vector<std::string>{"index.htm"});
    }
  }
};

TEST_P(ZhostScreenSilentServer, EscapeInTheConnectDialogStopsTheAttempt) {
  // Enter connects; a few idle keys give the attempt time to start; Escape stops it; Escape
  // closes the window that then opens.
  ExpectStoppedBy(
      {"Return", "shift", "shift", "shift", "shift", "Escape", "shift", "shift", "shift", "shift", "shift", "Escape"});
}

// The person reaches Connect with Tab (the dialog opens in the host's field; the user's and the
// password's come next), presses Enter there and then, as fast as the keys go, Tab, Shift+Tab and
// Space: Connect, disabled while the connection is made, hands the focus on to Cancel, Tab takes it
// on to the tab and Shift+Tab back, and Space on Cancel stops the attempt at once, as on a dialog
// that never left the screen. (The dialog used to leave the screen for a moment between the Enter
// and its showing again, and the keys typed then went to no window.)
TEST_P(ZhostScreenSilentServer, CancelReachedJustAfterConnectStopsTheAttempt) {
  ExpectStoppedBy({"Tab", "Tab", "Tab", std::string(kTogetherStep) + "Return Tab shift+Tab space",
                   kWindowStep + GetParam().opened, "Escape"});
}

INSTANTIATE_TEST_SUITE_P(
    BothWindows, ZhostScreenSilentServer,
    testing::Values(
        Stopped{{"ftp-get", "--host", "HOST", "--user", "tester", "--download", "@", "--gui"},
                "FTP Connection",
                "Open a Remote File",
                "zhost ftp-get: the FTP window was closed without a download; nothing was downloaded\n"},
        Stopped{{"ftp-get", "--host", "HOST", "--user", "tester", "--download", "@", "--set", "Language=1", "--gui"},
                "Connexion FTP",
                "Ouvrir un fichier distant",
                "zhost ftp-get: the FTP window was closed without a download; nothing was downloaded\n"},
        Stopped{{"site", "--host", "HOST", "--user", "tester", "--base", "@", "--gui"},
                "FTP Connection",
                "Zelmar Vesk.FTP Manager",
                ""},
        Stopped{{"site", "--host", "HOST", "--user", "tester", "--base", "@", "--set", "Language=1", "--gui"},
                "Connexion FTP",
                "Zelmar Vesk.FTP Manager",
                ""}),
    RunName<Stopped>);

// The person brings the focus to an empty list of the window with Tab and types the keys and
// chords of a list there (copy, paste, cut, select all, undo, the menu keys, the moves, a letter):
// the window goes on working, and Escape then closes it as it did. (Ctrl+C used to end the
// process, the list's error going out through the window system.)
struct ChordsOnAnEmptyList {
  std::vector<std::string> args;   // "@" stands for the site folder, "HOST" for the server
  std::string title;               // of the window the person starts in
  std::vector<std::string> reach;  // the keys (and windows) that bring the focus to the empty list
  int exitCode;
  std::string err;
};

void PrintTo(const ChordsOnAnEmptyList& c, std::ostream* os) { *os << c.args[0] << " " << c.title; }

class ZhostScreenEmptyList : public ZhostScreenWithServer<ChordsOnAnEmptyList> {
 protected:
  ZhostScreenEmptyList() : ZhostScreenWithServer("") {}
};

TEST_P(ZhostScreenEmptyList, ChordsLeaveTheWindowWorking) {
  Register();
  const fs::path site = Dir() / "site";
  WriteFile(site / "index.htm", "<p>\r\n");
  std::vector<std::string> keys = GetParam().reach;
  for (const char* chord :
       {"ctrl+c", "ctrl+Insert", "ctrl+x", "ctrl+v", "shift+Insert", "shift+Delete", "Delete",    "ctrl+a",
        "ctrl+z", "ctrl+y",      "F2",     "Menu",   "shift+F10",    "Home",         "shift+End", "ctrl+End",
        "Prior",  "Next",        "ctrl+q", "a",      "ctrl+c"})
    keys.push_back(chord);
  keys.push_back("Escape");
  Outcome r = RunAtTheScreen(Args(GetParam().args, site), GetParam().title, keys);
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r;
  EXPECT_EQ(r.err, GetParam().err) << r;
  EXPECT_EQ(Entries(site), std::vector<std::string>{"index.htm"});
}

const std::string kWindow = ZhostScreenTest::kWindowStep;

INSTANTIATE_TEST_SUITE_P(
    ThreeWindows, ZhostScreenEmptyList,
    testing::Values(
        ChordsOnAnEmptyList{{"robots", "--gui", "--base", "@", "--root", "www.example.org"},
                            "Zelmar Vesk.Robot Engine Wizard",
                            {"Tab", "Tab"},
                            1,
                            "zhost robots: the wizard was cancelled; no robots.txt was written\n"},
        ChordsOnAnEmptyList{{"robots", "--gui", "--base", "@", "--root", "www.example.org", "--set", "Language=1"},
                            "Zelmar Vesk.Robot Engine Wizard",
                            {"Tab", "Tab"},
                            1,
                            "zhost robots: the wizard was cancelled; no robots.txt was written\n"},
        ChordsOnAnEmptyList{{"ftp-get", "--host", "HOST", "--user", "tester", "--download", "@", "--gui"},
                            "FTP Connection",
                            {"Return", kWindow + "Open a Remote File", "Tab"},
                            1,
                            "zhost ftp-get: the FTP window was closed without a download; nothing was downloaded\n"},
        ChordsOnAnEmptyList{
            {"ftp-get", "--host", "HOST", "--user", "tester", "--download", "@", "--set", "Language=1", "--gui"},
            "Connexion FTP",
            {"Return", kWindow + "Ouvrir un fichier distant", "Tab"},
            1,
            "zhost ftp-get: the FTP window was closed without a download; nothing was downloaded\n"},
        ChordsOnAnEmptyList{{"site", "--host", "HOST", "--user", "tester", "--base", "@", "--gui"},
                            "FTP Connection",
                            {"Return", kWindow + "Zelmar Vesk.FTP Manager", "Tab", "Tab", "Tab", "Tab"},
                            0,
                            ""},
        ChordsOnAnEmptyList{
            {"site", "--host", "HOST", "--user", "tester", "--base", "@", "--set", "Language=1", "--gui"},
            "Connexion FTP",
            {"Return", kWindow + "Zelmar Vesk.FTP Manager", "Tab", "Tab", "Tab", "Tab"},
            0,
            ""}),
    RunName<ChordsOnAnEmptyList>);

}  // namespace
}  // namespace zhost::test
