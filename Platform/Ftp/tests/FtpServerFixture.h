// Test support: a real FTP server process on 127.0.0.1 for client tests.
//
// FtpServer starts the server of this folder (`scripted_ftpd.py`: the stock pyftpdlib handler, or
// one told to misbehave) with a fresh temporary root folder. The server binds a port the system
// picks and names it in a file; Start waits for that and for the port to accept connections. The
// process is stopped when the FtpServer is destroyed. FtpServerTest is a GoogleTest fixture that starts a plain
// server in SetUp, or skips the test when /usr/bin/python3 cannot import pyftpdlib.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zftp::test {

class FtpServer {
 public:
  struct Options {
    std::string user = "tester";
    std::string password = "Pw-7d!secret";
    // Empty: the stock pyftpdlib server. Otherwise a mode of scripted_ftpd.py ("listing", "stall",
    // "idle", "rawtype", "longreply", ...; the script lists them).
    std::string scriptedMode;
    // For the "listing" modes: the file whose bytes answer every LIST (read at each request).
    std::string listingFile;
    // For the "slowcwd" mode: how long each CWD waits for its answer (0: the script's default).
    double delaySeconds = 0;
    // For the modes that answer with a reply of the test's choosing ("storreply", "storcut",
    // "list550"; empty: the mode's own), lines separated by "\n"; and for "storcut", how many bytes
    // the server takes first (0: the mode's own).
    std::string reply;
    std::int64_t bytes = 0;
    // For the "interject" mode: where its reply more goes ("open-before", "mid-data", ...).
    std::string at;
  };

  FtpServer();
  ~FtpServer();
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  // True when /usr/bin/python3 can import pyftpdlib (checked once per process).
  static bool Available();

  // Starts the server; false with `error` filled when it did not come up within 15 s.
  bool Start(const Options& options, std::string* error);
  void Stop();    // SIGTERM, then SIGKILL after 3 s; waits for the process
  void Kill();    // SIGKILL at once; waits for the process
  void Freeze();  // SIGSTOP: the server stops answering but keeps its sockets
  void Thaw();    // SIGCONT
  bool Running() const { return pid_ > 0; }

  int Port() const { return port_; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  const Options& Settings() const { return options_; }
  // Root folder served (a fresh temporary folder); a second temporary folder for local files.
  const std::filesystem::path& Root() const { return root_; }
  const std::filesystem::path& LocalDir() const { return local_; }
  // The server's own log (stdout and stderr).
  std::string Log() const;

 private:
  Options options_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::filesystem::path base_, root_, local_, log_;
};

// Fixture with a running stock server. Derived fixtures may override ServerOptions().
class FtpServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual FtpServer::Options ServerOptions() const { return {}; }

  FtpServer server;
};

// File helpers for tests (binary, whole files; parent folders are created).
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
// Names of the entries of a folder, sorted.
std::vector<std::string> Entries(const std::filesystem::path& folder);

}  // namespace zftp::test
