/*
 * Runs the built zhost with posix_spawn in an environment copied from this process and edited per
 * test. It collects both output streams through pipes in one poll loop and reaps the child into an
 * Outcome. ZhostTest gives each test a fresh temporary folder holding the child's registry file.
 * The FTP and screen fixtures start their server in SetUp and change that environment before any
 * Run. Anything that must happen while zhost is up runs on a thread started before the drain and
 * joined after it.
 */
#include "ZhostRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace zhost::test {
namespace {

namespace fs = std::filesystem;

// The budget for a whole run. Drain measures it from its start, so a child that keeps writing
// slowly is still cut off after two minutes.
constexpr auto kLimit = std::chrono::minutes(2);

// mkdtemp fills in the XXXXXX in place and creates the folder. On failure it returns an empty
// path, which makes Register fail and the destructor skip removal.
fs::path MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "zhost-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Reads both pipes until they close or the time is up; false when it was. `watch`, when given, sees
// the standard error read so far each time more of it comes.
bool Drain(int outFd, int errFd, std::string* out, std::string* err, const ErrorWatch& watch) {
  // The deadline is fixed once and each pass gives poll the milliseconds left, so a silent child
  // still ends the loop on time.
  const auto end = std::chrono::steady_clock::now() + kLimit;
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {out, err};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    if (::poll(fds, 2, static_cast<int>(left)) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
        // The watch gets all of standard error so far, not just the new chunk, so a text split
        // across two reads is seen once its end arrives.
        if (i == 1 && watch) watch(*err);
      } else if (n == 0 || errno != EINTR) {
        // End of file, or a read error other than EINTR, retires the pipe; an interrupted read
        // leaves it for the next pass.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Outcome& outcome) {
  return os << "exit code " << outcome.exitCode << "\n--- standard output:\n"
            << outcome.out << "--- standard error:\n"
            << outcome.err;
}

ZhostProgram::ZhostProgram(fs::path registry) {
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos) env_[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // A password in the tester's environment is not passed on; the FTP fixtures set their own
  // server's password with SetEnv.
  env_.erase("ZHOST_FTP_PASSWORD");
  env_["ZELMAR_REGISTRY"] = registry.string();
  env_["ZHOST_LIB_DIR"] = ZHOST_LIB_DIR;
}

Outcome ZhostProgram::Run(const std::vector<std::string>& args, const ErrorWatch& watch,
                          const std::function<void(pid_t)>& whileRunning) const {
  Outcome outcome;
  std::vector<std::string> argStore{ZHOST_BIN};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<std::string> envStore;
  for (const auto& [name, value] : env_) envStore.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  for (auto& e : envStore) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  int outPipe[2], errPipe[2];
  // Close-on-exec keeps these ends out of other spawned processes. The child still gets
  // descriptors 1 and 2, because dup2 clears the flag on its copies. A failed pipe gives exit code
  // -1 and empty outputs.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return outcome;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return outcome;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  if (!folder_.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
  pid_t pid = -1;
  int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  // The parent then closes its write ends; otherwise Drain would never see end of file and would
  // wait out the limit after zhost exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (spawned != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    outcome.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
    return outcome;
  }
  std::thread meanwhile;
  if (whileRunning) meanwhile = std::thread(whileRunning, pid);
  // On timeout the child is killed and still reaped below, giving exitCode -1 and signal SIGKILL.
  if (!Drain(outPipe[0], errPipe[0], &outcome.out, &outcome.err, watch)) {
    ::kill(pid, SIGKILL);
    outcome.err += "\n(zhost did not end in time and was killed)";
  }
  // Joined before waitpid: until the child is reaped its id cannot be reused, so a signal from the
  // callback reaches only zhost.
  if (meanwhile.joinable()) meanwhile.join();
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return outcome;
}

// dir_ is declared before zhost_, so it exists before the registry path is built from it. Swapping
// the two members would give a path under an empty folder.
ZhostTest::ZhostTest() : dir_(MakeTempDir()), zhost_(dir_ / "registry.tsv") {}

ZhostTest::~ZhostTest() {
  std::error_code ignored;
  if (!dir_.empty()) fs::remove_all(dir_, ignored);
}

void ZhostTest::Register() {
  ASSERT_FALSE(dir_.empty()) << "no temporary folder";
  Outcome r = Run({"register"});
  ASSERT_EQ(r.exitCode, 0) << r;
}

// Splits at '\n': "a\r\nb\n" gives {"a", "b"}, "a\n\nb" keeps the empty middle line, and empty
// text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void ZhostFtpTest::SetUp() {
  if (!zftp::test::FtpServer::Available())
    GTEST_SKIP() << "/usr/bin/python3 cannot import pyftpdlib (install python3-pyftpdlib)";
  std::string error;
  ASSERT_TRUE(server.Start({}, &error)) << error;
  Register();
  Program().SetEnv("ZHOST_FTP_PASSWORD", server.Settings().password);
}

void ZhostFtpTest::TearDown() { server.Stop(); }

void ZhostFtpTest::Restart(const std::string& mode, const std::string& reply, std::int64_t bytes,
                           const std::string& at) {
  server.Stop();
  zftp::test::FtpServer::Options options;
  options.scriptedMode = mode;
  options.reply = reply;
  options.bytes = bytes;
  options.at = at;
  std::string error;
  ASSERT_TRUE(server.Start(options, &error)) << error;
  Program().SetEnv("ZHOST_FTP_PASSWORD", server.Settings().password);
}

void ZhostScreenTest::SetUp() {
  ZhostTest::SetUp();
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool"})
    if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  // Xvfb picks a free display and writes its number on the pipe once it takes connections. It
  // keeps its state when its last client leaves (-noreset): a test that runs zhost twice then
  // meets the same server the second time, not one torn down and set up again between the runs.
  int ready[2];
  // Not close-on-exec, because Xvfb must inherit the write end whose number -displayfd names.
  ASSERT_EQ(::pipe(ready), 0);
  const std::string fd = std::to_string(ready[1]);
  std::vector<std::string> argStore{"/usr/bin/Xvfb", "-displayfd", fd,    "-screen", "0",
                                    "1280x1024x24",  "-nolisten",  "tcp", "-noreset"};
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = ::posix_spawn(&server_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  std::string number;
  char c = 0;
  // Reads one character at a time up to the newline, each read waiting at most 30 s; "12\n" gives
  // display ":12". The write end was closed above, so an Xvfb that dies makes read return 0 and
  // ends the loop.
  pollfd wait{ready[0], POLLIN, 0};
  while (spawned == 0 && ::poll(&wait, 1, 30000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(ready[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  display_ = ":" + number;
  Program().SetEnv("DISPLAY", display_);
  Program().UnsetEnv("QT_QPA_PLATFORM");
  Program().UnsetEnv("WAYLAND_DISPLAY");
}

void ZhostScreenTest::TearDown() {
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    int status = 0;
    while (::waitpid(server_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ZhostTest::TearDown();
}

Outcome ZhostScreenTest::RunAtTheScreen(const std::vector<std::string>& args, const std::string& title,
                                        const std::vector<std::string>& keys) {
  // Waits for a window titled `t` that the person has not been given yet to show (a message box
  // or an input box may bear the title of the window it stands over), then gives it the keyboard.
  const auto focus = [](const std::string& t) {
    // 600 tries 0.1 s apart give about a minute. grep drops ids already in $seen: at first the
    // pattern is "()", dropping only empty lines, and after one window it is "(|ID)".
    return "{ w=''; for i in $(seq 600); do w=$(xdotool search --onlyvisible --name '^" + t +
           "$' | grep -vxE \"($seen)\" | head -n 1); [ -n \"$w\" ] && break; sleep 0.1; done; [ -n \"$w\" ]; } && "
           "seen=\"$seen|$w\" && sleep 0.5 && xdotool windowfocus --sync \"$w\"";
  };
  const auto starts = [](const std::string& k, const char* step) { return k.rfind(step, 0) == 0; };
  std::string script = "export DISPLAY=" + display_ + "; seen=''; " + focus(title);
  bool typing = false;  // the script ends in a key command that takes the next plain keys
  for (const std::string& k : keys) {
    if (starts(k, kWindowStep)) {
      script += " && " + focus(k.substr(std::string(kWindowStep).size()));
      typing = false;
    } else if (starts(k, kTogetherStep)) {
      script += " && xdotool key " + k.substr(std::string(kTogetherStep).size());
      typing = false;
    } else {
      // Plain keys in a row share one key command. For example, {"Tab", "Tab", "together:ctrl+a
      // BackSpace", "x"} adds "xdotool key --delay 200 Tab Tab && xdotool key ctrl+a BackSpace &&
      // xdotool key --delay 200 x".
      if (!typing) script += " && xdotool key --delay 200";
      script += " " + k;
      typing = true;
    }
  }
  // The person acts in a shell of their own while zhost runs.
  std::thread person([script] {
    std::vector<std::string> store{"/bin/sh", "-c", script};
    std::vector<char*> argv;
    for (auto& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
  Outcome outcome = Run(args);
  person.join();
  return outcome;
}

}  // namespace zhost::test
