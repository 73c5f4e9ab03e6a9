// zhost help, and what it says about commands it does not know.
#include <gmock/gmock.h>

#include <algorithm>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

using ::testing::HasSubstr;

TEST_F(ZhostTest, HelpListsEveryCommand) {
  Outcome r = Run({"help"});
  ASSERT_EQ(r.exitCode, 0) << r;
  for (const char* command : {"register", "unregister", "classes", "members", "call", "tree", "convert", "ftp-get"})
    EXPECT_THAT(r.out, HasSubstr("\n  " + std::string(command) + " ")) << command;
  EXPECT_EQ(Run({"--help"}).out, r.out);
}

TEST_F(ZhostTest, NoCommandShowsTheListAndFails) {
  Outcome r = Run({});
  EXPECT_EQ(r.exitCode, 2) << r;
  EXPECT_THAT(r.out, HasSubstr("usage: zhost COMMAND"));
}

TEST_F(ZhostTest, UnknownCommandIsRefused) {
  Outcome r = Run({"frobnicate"});
  EXPECT_EQ(r.exitCode, 2) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zhost: unknown command 'frobnicate' (try 'zhost help')\n");
}

TEST_F(ZhostTest, GuiWithoutADisplayIsOneLineAndExitTwo) {
  Register();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) Program().UnsetEnv(name);
  const std::string dir = Dir().string();
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"call", "ZelmarFiles.Converter", "ConvertFiles", dir, "1"},
                                             {"convert", dir, "--to", "unix"},
                                             {"ftp-get", "--host", "127.0.0.1:1", "--user", "u", "--download", dir},
                                             {"site", "--host", "127.0.0.1:1", "--user", "u", "--base", dir},
                                             {"channel", "--base", dir, "--root", "R"},
                                             {"robots", "--base", dir}}) {
    std::vector<std::string> withGui = args;
    withGui.push_back("--gui");
    Outcome r = Run(withGui);
    EXPECT_EQ(r.exitCode, 2) << args[0] << r;
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, "zhost: --gui needs a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is not set)\n")
        << args[0];
  }
  Outcome tree = Run({"tree", "--gui"});
  EXPECT_EQ(tree.exitCode, 2) << tree;
  EXPECT_EQ(tree.err, "zhost: 'tree' shows no windows; --gui does not apply\n");
}

TEST_F(ZhostTest, GuiWithADisplayThatCannotBeReachedIsOneLineAndExitTwo) {
  // A DISPLAY whose server is gone (a stale one from an old session) and a platform name that
  // does not exist: Qt cannot start; zhost says so in one line and converts nothing.
  Register();
  const std::filesystem::path site = Dir() / "site";
  WriteFile(site / "page.html", "a\r\nb\r\n");
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"DISPLAY", "/nonexistent/zhost-test-display:0"}, {"QT_QPA_PLATFORM", "zhost-test-none"}}) {
    for (const char* unset : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) Program().UnsetEnv(unset);
    Program().SetEnv(name, value);
    Outcome r = Run({"convert", site.string(), "--to", "unix", "--gui"});
    EXPECT_EQ(r.exitCode, 2) << name << r;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_THAT(r.err, ::testing::StartsWith("zhost: --gui cannot open the display (")) << name;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << name << r;
    EXPECT_EQ(ReadFile(site / "page.html"), "a\r\nb\r\n") << name;
  }
}

}  // namespace
}  // namespace zhost::test
