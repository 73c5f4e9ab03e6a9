// The example host's site command against a real FTP server: the steps run through the site
// manager's window, the log lines printed, the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Ftp/tests/FtpServerFixture.h"

namespace fs = std::filesystem;

#ifdef ZHOST_BIN
namespace {

// The example host's site command against the same server.
class SiteManagerHost : public zftp::test::FtpServerTest {
 protected:
  int Zhost(const std::string& args, std::string* out) {
    std::string cmd = std::string(ZHOST_BIN) + " " + args + " 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    out->clear();
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out->append(buf, n);
    int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(SiteManagerHost, SiteRunsTheStepsThroughTheWindow) {
  const fs::path site = server.LocalDir() / "site";
  zftp::test::WriteFile(site / "index.html", "<p>\n");
  zftp::test::WriteFile(site / "img" / "a.gif", std::string("GIF89a\r\n\0\x01", 10));
  zftp::test::WriteFile(site / "img" / "b.gif", "GIF89a");
  zftp::test::WriteFile(server.Root() / "www" / "old.txt", "old");
  fs::create_directories(server.Root() / "www" / "empty");
  std::string out;
  ASSERT_EQ(Zhost("register", &out), 0);
  ::setenv("ZHOST_FTP_PASSWORD", server.Settings().password.c_str(), 1);
  const std::string common =
      "site --host " + server.HostPort() + " --user " + server.Settings().user + " --base " + site.string();
  EXPECT_EQ(Zhost(common + " --cd www --upload index.html --upload img/a.gif --upload img/b.gif --mkdir new"
                           " --delete old.txt",
                  &out),
            0)
      << out;
  EXPECT_EQ(zftp::test::ReadFile(server.Root() / "www" / "a.gif"), std::string("GIF89a\r\n\0\x01", 10));
  EXPECT_TRUE(fs::exists(server.Root() / "www" / "index.html"));
  EXPECT_TRUE(fs::is_directory(server.Root() / "www" / "new"));
  EXPECT_FALSE(fs::exists(server.Root() / "www" / "old.txt"));
  // Every log line, as it was added; the two pictures went as one selection.
  const std::string done = " Upload complete.\n";
  EXPECT_EQ(out.find("Connecting to " + server.HostPort() + "\n"), 0u) << out;
  EXPECT_NE(out.find("Uploading a.gif\na.gif" + done + "Uploading b.gif\nb.gif" + done), std::string::npos) << out;
  EXPECT_NE(out.find("Deleting old.txt\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(server.Settings().password), std::string::npos);
  EXPECT_EQ(Zhost(common + " --cd www/empty --rmdir", &out), 0) << out;
  EXPECT_FALSE(fs::exists(server.Root() / "www" / "empty"));
  // In the login folder, the root: the log names the new folder with one "/".
  EXPECT_EQ(Zhost(common + " --mkdir top", &out), 0) << out;
  EXPECT_NE(out.find("Creating folder /top\n"), std::string::npos) << out;
  EXPECT_TRUE(fs::is_directory(server.Root() / "top"));
  // A step that fails: a file that is not there; the steps after it are not done.
  EXPECT_EQ(Zhost(common + " --cd www --delete missing.txt --mkdir later", &out), 1);
  EXPECT_FALSE(fs::exists(server.Root() / "www" / "later"));
  ::setenv("ZHOST_FTP_PASSWORD", "not-the-password", 1);
  EXPECT_EQ(Zhost(common + " --cd www --mkdir never --set Language=1", &out), 1);
  EXPECT_NE(out.find("Connexion"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(server.Root() / "www" / "never"));
  ::unsetenv("ZHOST_FTP_PASSWORD");
  EXPECT_EQ(Zhost("site --host h --user u", &out), 2);
}

// --gui: real windows for the person at the screen. Without a display: one line, exit status 2;
// the built-in user's steps are refused with it, before anything connects.
TEST(SiteManagerHostGui, NeedsADisplayAndLeavesTheStepsToThePerson) {
  auto run = [](const std::string& env, const std::string& args, std::string* out) {
    const std::string cmd = "env " + env + " " + std::string(ZHOST_BIN) + " site " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    out->clear();
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out->append(buf, n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string base = fs::temp_directory_path().string();
  const std::string common = "--host 127.0.0.1:1 --user u --base " + base + " --gui";
  std::string out;
  EXPECT_EQ(run("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", common, &out), 2);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find("--gui needs a display"), std::string::npos) << out;
  for (const char* step : {"--cd www", "--upload index.html", "--mkdir new", "--delete old.txt", "--rmdir"}) {
    EXPECT_EQ(run("QT_QPA_PLATFORM=offscreen", common + " " + step, &out), 2) << step;
    EXPECT_NE(out.find("with --gui the person at the screen does the work"), std::string::npos) << out;
  }
}

}  // namespace
#endif
