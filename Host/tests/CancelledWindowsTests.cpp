// zhost --gui at a real screen of the test's own: the person cancels each command's window with the
// keyboard (Escape, the close box), and the command says so on standard error, the exit status as
// before: 1 when nothing was written or downloaded, 0 for a conversion window closed unconverted.
#include <gmock/gmock.h>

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
    [](const testing::TestParamInfo<Cancelled>& info) {
      std::string name = info.param.args[0] + std::to_string(info.index);
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

}  // namespace
}  // namespace zhost::test
