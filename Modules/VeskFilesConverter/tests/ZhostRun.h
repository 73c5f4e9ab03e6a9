// Test helpers: zhost run as a user runs it (the built program, its output and exit code), on a
// scratch folder with a registry of its own.
#pragma once
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Files/AtomicFile.h"
#include "TempTree.h"

namespace converter_tests {

struct HostRun {
  int status = -1;
  std::string out, err;
};

// Runs `args` (a program found on the PATH, and its arguments) with its output and errors going to
// the files `out` and `err` ("": nowhere), after `before` in the child; its exit status (127 when
// it cannot be run, 128 + the signal that ended it). `running`, if given, holds the program's
// process id while it runs, and 0 once it has ended.
inline int RunProgram(const std::vector<std::string>& args, const std::string& out = "", const std::string& err = "",
                      const std::function<void()>& before = {}, std::atomic<pid_t>* running = nullptr) {
  pid_t pid = ::fork();
  if (pid == 0) {
    auto into = [](const std::string& file) {
      return ::open(file.empty() ? "/dev/null" : file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    };
    ::dup2(into(out), 1);
    ::dup2(into(err), 2);
    if (before) before();
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (running) running->store(pid);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (running) running->store(0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ZhostFolder : public TempTree {
 protected:
  void SetUp() override {
    TempTree::SetUp();
    registry_ = Path("registry.tsv");
    ASSERT_EQ(Zhost({"register"}).status, 0);
    std::filesystem::create_directories(root_ / "site");
  }

  // Runs zhost with the arguments; `fileLimit` > 0 sets a file-size limit (bytes) first; `under`,
  // a program that runs zhost (its arguments, zhost's path and arguments follow). While it runs,
  // running_ holds its process id (`under`'s, if given), then 0.
  HostRun Zhost(const std::vector<std::string>& args, long fileLimit = 0, const std::vector<std::string>& under = {}) {
    std::string out = Path("stdout"), err = Path("stderr");
    std::vector<std::string> command = under;
    command.emplace_back(ZHOST_BIN);
    command.insert(command.end(), args.begin(), args.end());
    HostRun r;
    r.status = RunProgram(
        command, out, err,
        [&] {
          ::setenv("ZELMAR_REGISTRY", registry_.c_str(), 1);
          // A leak checker (a sanitizer build) cannot work in a program that another one traces.
          if (!under.empty()) {
            const char* asan = std::getenv("ASAN_OPTIONS");
            ::setenv("ASAN_OPTIONS",
                     (std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0").c_str(), 1);
          }
          if (fileLimit > 0) {
            rlimit limit{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
          }
        },
        &running_);
    r.out = Read(out);
    r.err = Read(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
  }

  // The name of a hidden file of the converter's own in the folder `rel` ("" when none).
  std::string HiddenIn(const std::string& rel) const {
    for (const auto& e : std::filesystem::directory_iterator(root_ / rel))
      if (zfiles::AtomicFile::IsTemporaryName(e.path().filename().string())) return e.path().filename().string();
    return "";
  }

  std::string registry_;
  // -1 until Zhost starts its program (set it so before a thread waits on a run).
  std::atomic<pid_t> running_{-1};
};

// Whether strace can run a program here (and slow its system calls).
inline bool StraceWorks() { return RunProgram({"strace", "-f", "-qq", "-o", "/dev/null", "true"}) == 0; }

// strace and its arguments, for ZhostFolder::Zhost's `under`: the system call `inject` names (with
// its own options: "renameat2:delay_enter=300000:when=1") is slowed.
inline std::vector<std::string> Slowed(const std::string& call, const std::string& inject) {
  return {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e", "inject=" + inject};
}

}  // namespace converter_tests
