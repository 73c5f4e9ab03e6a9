/*
 * Runs a Python FTP server as a child process for client tests and manages its lifetime. The
 * constructor makes a temporary base folder holding the served root, a local folder and the log.
 * Start forks and execs the interpreter with the script and the options as arguments, then polls
 * until the child names its port in a file and that port accepts a connection, retrying up to
 * three times. Stop, Kill, Freeze and Thaw signal the child through pid_, where -1 means there is
 * no child. The destructor stops the child before deleting the base folder.
 */
#include "FtpServerFixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// Sanitizer builds: libcurl 7.88 keeps the listing entries skipped in wildcard mode; that leak is
// in the library, not in the code under test.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libcurl.so\n";
}

namespace zftp::test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The port number the server wrote once it listened; 0 while there is none.
int PortWritten(const std::filesystem::path& file) {
  std::ifstream in(file);
  int port = 0;
  // A missing or empty file, text that does not parse as a number, or a value outside 1..65535
  // gives 0, so the caller keeps polling.
  if (!(in >> port) || port <= 0 || port > 65535) return 0;
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // A successful connect means the server is listening; the probe connection is closed at once,
  // unused.
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

bool WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A waitpid error, such as a child already reaped, counts as exited, so callers do not spin
    // until the limit.
    if (done == pid || done < 0) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

FtpServer::FtpServer() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zftp-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; on failure base_ stays empty, which Start reports and
  // the destructor skips.
  if (char* made = ::mkdtemp(pattern.data())) {
    base_ = made;
    root_ = base_ / "root";
    local_ = base_ / "local";
    log_ = base_ / "server.log";
    std::filesystem::create_directories(root_);
    std::filesystem::create_directories(local_);
  }
}

FtpServer::~FtpServer() {
  Stop();
  std::error_code ignored;
  if (!base_.empty()) std::filesystem::remove_all(base_, ignored);
}

bool FtpServer::Available() {
  // A function-local static, so the interpreter check runs once per process, and its
  // initialization is thread-safe.
  static const bool available =
      ::access(kPython, X_OK) == 0 && std::system("/usr/bin/python3 -c 'import pyftpdlib' >/dev/null 2>&1") == 0;
  return available;
}

bool FtpServer::Start(const Options& options, std::string* error) {
  // Stopping first means a second Start replaces the running server instead of orphaning it.
  Stop();
  options_ = options;
  if (base_.empty()) {
    if (error) *error = "cannot create a temporary folder";
    return false;
  }
  // The server picks its own port and names it in a file: a port chosen here and handed over
  // could be taken meanwhile by another test's server or data connection.
  const std::filesystem::path portFile = base_ / "port";
  std::vector<std::string> args = {
      kPython,      ZFTP_SCRIPTED_SERVER, "--port-file", portFile.string(),
      "--root",     root_.string(),       "--user",      options.user,
      "--password", options.password,     "--mode",      options.scriptedMode.empty() ? "stock" : options.scriptedMode};
  if (!options.listingFile.empty()) args.insert(args.end(), {"--listing", options.listingFile});
  if (options.delaySeconds > 0) args.insert(args.end(), {"--delay", std::to_string(options.delaySeconds)});
  if (!options.reply.empty()) args.insert(args.end(), {"--reply", options.reply});
  if (options.bytes > 0) args.insert(args.end(), {"--bytes", std::to_string(options.bytes)});
  if (!options.at.empty()) args.insert(args.end(), {"--at", options.at});
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until execv; the same argv
  // serves every attempt.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::error_code ignored;
    // A port file left by the previous attempt would name a dead server's port.
    std::filesystem::remove(portFile, ignored);
    port_ = 0;
    // Appending keeps the output of every attempt in one log, which the failure message quotes.
    const int logFd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent died before PR_SET_PDEATHSIG took effect, the child has a new parent and
      // exits instead of running on unwatched.
      if (::getppid() != parent) ::_exit(127);
      if (logFd >= 0) {
        ::dup2(logFd, 1);
        ::dup2(logFd, 2);
      }
      ::execv(kPython, argv.data());
      ::_exit(127);
    }
    if (logFd >= 0) ::close(logFd);
    if (pid < 0) {
      if (error) *error = "fork failed";
      return false;
    }
    pid_ = pid;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    bool exited = false;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      // The child ended early, so this attempt is over; it is already reaped, which is why 145
      // only clears pid_ instead of calling Kill.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited = true;
        break;
      }
      // The port file is read until it yields a port; after that, only the connection check
      // repeats.
      if (port_ == 0) port_ = PortWritten(portFile);
      if (port_ != 0 && Accepts(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (exited)
      pid_ = -1;
    else
      Kill();
  }
  port_ = 0;
  if (error) *error = "the FTP server did not start; its log:\n" + Log();
  return false;
}

void FtpServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  ::kill(pid_, SIGTERM);
  if (!WaitExit(pid_, std::chrono::seconds(3))) {
    ::kill(pid_, SIGKILL);
    WaitExit(pid_, std::chrono::seconds(10));
  }
  pid_ = -1;
}

void FtpServer::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  WaitExit(pid_, std::chrono::seconds(10));
  pid_ = -1;
}

void FtpServer::Freeze() {
  // A stopped server keeps its sockets open, so clients see silence rather than a refused
  // connection.
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void FtpServer::Thaw() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

std::string FtpServer::Log() const {
  std::ifstream in(log_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void FtpServerTest::SetUp() {
  if (!FtpServer::Available()) GTEST_SKIP() << "/usr/bin/python3 cannot import pyftpdlib (install python3-pyftpdlib)";
  std::string error;
  // ServerOptions is virtual, so a derived fixture chooses the mode and the other options.
  ASSERT_TRUE(server.Start(ServerOptions(), &error)) << error;
}

void FtpServerTest::TearDown() { server.Stop(); }

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  // The error_code overload makes a missing folder yield an empty list instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    names.push_back(entry.path().filename().string());
  // Sorted because directory iteration order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zftp::test
