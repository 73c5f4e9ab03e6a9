// zhost help, and what it says about commands it does not know.
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(ZhostTest, HelpListsEveryCommand) {
  Outcome r = Run({"help"});
  ASSERT_EQ(r.exitCode, 0) << r;
  for (const char* command : {"register", "unregister", "classes", "members", "call", "tree", "convert", "ftp-get"})
    EXPECT_THAT(r.out, HasSubstr("\n  " + std::string(command) + " ")) << command;
  EXPECT_EQ(Run({"--help"}).out, r.out);
}

// Each command's usage, then its description; the descriptions all start in one column, below a
// usage that is too long for it.
TEST_F(ZhostTest, HelpAlignsTheDescriptions) {
  Outcome r = Run({"help"});
  ASSERT_EQ(r.exitCode, 0) << r;
  const std::vector<std::string> lines = Lines(r.out);
  auto first = std::find(lines.begin(), lines.end(), "commands:");
  ASSERT_NE(first, lines.end());
  std::size_t column = 0;
  int described = 0;
  for (auto it = first + 1; it != lines.end(); ++it) {
    const std::size_t text = it->find_first_not_of(' ');
    if (text == 2) {  // a usage, with its description after it on the line or on the next one
      const std::size_t gap = it->find("  ", text);
      if (gap == std::string::npos) continue;
      const std::size_t start = it->find_first_not_of(' ', gap);
      if (column == 0) column = start;
      EXPECT_EQ(start, column) << *it;
    } else {
      if (column == 0) column = text;
      EXPECT_EQ(text, column) << *it;
    }
    ++described;
  }
  EXPECT_GT(described, 10);
  // A usage that takes --gui names it.
  EXPECT_THAT(r.out, HasSubstr("  call PROGID MEMBER [ARG...] [--set PROP=VALUE]... [--do METHOD=ARG]... [--gui]\n"));
}

// Qt warns on every start when XDG_RUNTIME_DIR is not set: zhost gives it a private folder for
// the run and removes it afterwards.
TEST_F(ZhostTest, GuiWithoutARuntimeFolderGetsAPrivateOne) {
  Register();
  const std::filesystem::path tmp = Dir() / "tmp";
  std::filesystem::create_directories(tmp);
  Program().UnsetEnv("XDG_RUNTIME_DIR");
  Program().UnsetEnv("DISPLAY");
  Program().UnsetEnv("WAYLAND_DISPLAY");
  Program().SetEnv("QT_QPA_PLATFORM", "offscreen");
  Program().SetEnv("TMPDIR", tmp.string());
  Outcome r = Run({"call", "ZelmarLocalizer.Varnel3x", "ID_MNU_FILE", "--gui"});
  EXPECT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(r.out, "&File\n");
  EXPECT_THAT(r.err, Not(HasSubstr("XDG_RUNTIME_DIR"))) << r;
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// ... and removes it too when SIGINT (Ctrl+C), SIGTERM or SIGHUP ends the run while its window
// waits for the person: the signal then ends zhost as it would have.
TEST_F(ZhostTest, AGuiRunEndedByASignalRemovesItsRuntimeFolder) {
  Register();
  const std::filesystem::path tmp = Dir() / "tmp", site = Dir() / "site";
  WriteFile(site / "index.htm", "<p>\r\n");
  Program().UnsetEnv("XDG_RUNTIME_DIR");
  Program().UnsetEnv("DISPLAY");
  Program().UnsetEnv("WAYLAND_DISPLAY");
  Program().SetEnv("QT_QPA_PLATFORM", "offscreen");
  Program().SetEnv("TMPDIR", tmp.string());
  std::string ignored;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    // A signal this process ignores, zhost ignores too (as under nohup).
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    if (now.sa_handler == SIG_IGN) {
      ignored += std::string(ignored.empty() ? "" : ", ") + ::strsignal(signal);
      continue;
    }
    std::filesystem::create_directories(tmp);
    bool made = false;
    // The folder is made before the wizard shows; its window then waits for the person for ever.
    Outcome r = Run({"robots", "--base", site.string(), "--gui"}, {}, [&](pid_t pid) {
      for (int waited = 0; waited < 60000 && !made; waited += 10)
        if (!(made = !std::filesystem::is_empty(tmp))) ::usleep(10000);
      ::kill(pid, signal);
    });
    EXPECT_TRUE(made) << r;
    EXPECT_EQ(r.signal, signal) << r;
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << r;
  }
  if (!ignored.empty()) GTEST_SKIP() << "this test program ignores " << ignored << ", which zhost then ignores too";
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
  // does not exist: Qt cannot start; zhost says so in one line and converts nothing. A display
  // name that is not UTF-8 is named by its bytes, as every value is.
  Register();
  const std::filesystem::path site = Dir() / "site";
  WriteFile(site / "page.html", "a\r\nb\r\n");
  struct Case {
    std::string name, value, shown;
  };
  for (const auto& [name, value, shown] :
       std::vector<Case>{{"DISPLAY", "/nonexistent/zhost-test-display:0", ""},
                         {"QT_QPA_PLATFORM", "zhost-test-none", ""},
                         {"DISPLAY", ":9\x1b[31m\xff", "could not connect to display :9\\u001B[31m\\xFF)\n"}}) {
    for (const char* unset : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) Program().UnsetEnv(unset);
    Program().SetEnv(name, value);
    Outcome r = Run({"convert", site.string(), "--to", "unix", "--gui"});
    EXPECT_EQ(r.exitCode, 2) << name << r;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_THAT(r.err, ::testing::StartsWith("zhost: --gui cannot open the display (")) << name;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << name << r;
    if (!shown.empty()) {
      EXPECT_THAT(r.err, ::testing::EndsWith(shown)) << r;
    }
    EXPECT_EQ(ReadFile(site / "page.html"), "a\r\nb\r\n") << name;
  }
}

}  // namespace
}  // namespace zhost::test
