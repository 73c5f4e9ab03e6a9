// Test support: runs the built zhost as a child process, as a user runs it, and keeps what it
// printed and how it ended.
//
// Each ZhostTest gets a fresh temporary folder (removed afterwards) holding its own registry file:
// the child runs with ZELMAR_REGISTRY naming that file and ZHOST_LIB_DIR naming the folder of the
// built libraries, so no test touches the user's registry or another test's. The rest of the
// environment is passed on, less ZHOST_FTP_PASSWORD, which a test sets with SetEnv when it wants
// one. The child gets no standard input and is killed if it has not ended after two minutes.
//
//   TEST_F(ZhostTest, ClassesAfterRegister) {
//     Register();
//     Outcome r = Run({"classes"});
//     EXPECT_EQ(r.exitCode, 0);
//     EXPECT_THAT(r.out, HasSubstr("ZelmarFiles.Converter\t"));
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

#include "FtpServerFixture.h"

namespace zhost::test {

struct Outcome {
  int exitCode = -1;  // -1 when the child was ended by a signal
  int signal = 0;     // the signal that ended it, 0 when it exited
  std::string out;    // standard output
  std::string err;    // standard error
};
// For failure messages: the exit code and both outputs.
std::ostream& operator<<(std::ostream& os, const Outcome& outcome);

// Sees what zhost has written on standard error so far, while it runs.
using ErrorWatch = std::function<void(const std::string& err)>;

// zhost as built (ZHOST_BIN) with the libraries it registers (ZHOST_LIB_DIR).
class ZhostProgram {
 public:
  explicit ZhostProgram(std::filesystem::path registry);
  // Sets (or with an empty value, still sets) a variable of the child's environment.
  void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }
  void UnsetEnv(const std::string& name) { env_.erase(name); }
  // The folder the child starts in ("" for the test's own).
  void SetWorkingFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
  // `whileRunning`, when given, is called on a thread of its own with the child's process id once
  // it started (to send it a signal), and is waited for before Run returns.
  Outcome Run(const std::vector<std::string>& args, const ErrorWatch& watch = {},
              const std::function<void(pid_t)>& whileRunning = {}) const;

 private:
  std::map<std::string, std::string> env_;
  std::filesystem::path folder_;
};

class ZhostTest : public ::testing::Test {
 protected:
  ZhostTest();
  ~ZhostTest() override;

  Outcome Run(const std::vector<std::string>& args, const ErrorWatch& watch = {},
              const std::function<void(pid_t)>& whileRunning = {}) const {
    return zhost_.Run(args, watch, whileRunning);
  }
  // Runs `zhost register` and checks that it succeeded.
  void Register();

  // The test's own temporary folder (fixtures go under it) and its registry file.
  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path RegistryFile() const { return dir_ / "registry.tsv"; }
  ZhostProgram& Program() { return zhost_; }

 private:
  std::filesystem::path dir_;
  ZhostProgram zhost_;
};

// A ZhostTest against the FTP tests' server on 127.0.0.1: the server runs, the libraries are
// registered and ZHOST_FTP_PASSWORD is the server's password. Skipped when pyftpdlib is missing.
class ZhostFtpTest : public ZhostTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the server again, in `mode` of the scripted server (the stock one for ""), on the same root;
  // `reply`, `bytes` and `at` as the mode takes them (FtpServer::Options).
  void Restart(const std::string& mode, const std::string& reply = "", std::int64_t bytes = 0,
               const std::string& at = "");

  zftp::test::FtpServer server;
};

// A ZhostTest at a real screen of its own: an X server (Xvfb, on a display it picks) that zhost
// --gui opens its windows on, and a person at it who works them with the keyboard (xdotool).
// Skipped when Xvfb or xdotool is missing.
class ZhostScreenTest : public ZhostTest {
 public:
  static constexpr const char* kWindowStep = "window:";
  static constexpr const char* kTogetherStep = "together:";

 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs zhost while the person waits for the window titled `title` to show, then presses `keys`
  // (xdotool's key names: "Escape", "alt+c", "Tab") in it, one after another. A step
  // kWindowStep + TITLE waits for a window of that title that the person has not been given yet
  // (a message box over a window of the same title) to show and types the keys after it there.
  // A step kTogetherStep + KEYS types its keys (separated by blanks) as fast as xdotool types by
  // default, a few milliseconds apart, where the other keys come 200 ms apart.
  Outcome RunAtTheScreen(const std::vector<std::string>& args, const std::string& title,
                         const std::vector<std::string>& keys);

 private:
  pid_t server_ = -1;
  std::string display_;
};

// The screen, and an FTP server on 127.0.0.1 started in `mode` of the scripted server ("" for the
// stock one, with an empty root).
template <class Param>
class ZhostScreenWithServer : public ZhostScreenTest, public testing::WithParamInterface<Param> {
 protected:
  explicit ZhostScreenWithServer(const char* mode) : mode_(mode) {}
  void SetUp() override {
    ZhostScreenTest::SetUp();
    if (IsSkipped()) return;
    if (!zftp::test::FtpServer::Available()) GTEST_SKIP() << "/usr/bin/python3 cannot import pyftpdlib";
    Serve(mode_);
  }
  void Serve(const char* mode) {
    server.Stop();
    zftp::test::FtpServer::Options options;
    options.scriptedMode = mode;
    std::string error;
    ASSERT_TRUE(server.Start(options, &error)) << error;
    Program().SetEnv("ZHOST_FTP_PASSWORD", server.Settings().password);
  }
  void TearDown() override {
    server.Stop();
    ZhostScreenTest::TearDown();
  }
  // The command's arguments, "@" standing for `site` and "HOST" for the server.
  std::vector<std::string> Args(const std::vector<std::string>& given, const std::filesystem::path& site) const {
    std::vector<std::string> args;
    for (std::string a : given) {
      if (const std::size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, site.string());
      if (a == "HOST") a = server.HostPort();
      args.push_back(a);
    }
    return args;
  }
  zftp::test::FtpServer server;

 private:
  const char* mode_;
};

// Whole files, in binary: WriteFile (creating the parent folders), ReadFile, and Entries (the
// sorted names in a folder), shared with the FTP tests, which also give the FTP server fixture.
using zftp::test::Entries;
using zftp::test::ReadFile;
using zftp::test::WriteFile;

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace zhost::test
