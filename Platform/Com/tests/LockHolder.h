// Test support: another process that holds the registry's lock (an exclusive flock on its lock
// file, created private when missing) until it is ended, running or stopped as by Ctrl+Z.
//
//   LockHolder holder(path + ".lock", LockHolder::State::Stopped);
//   ASSERT_TRUE(holder.Holds());
//   ... a change waits; holder.Kill() lets the lock go ...
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

class LockHolder {
 public:
  enum class State { Running, Stopped };

  LockHolder(const std::string& lockFile, State state) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      const char held = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
      (void)!::write(ready[1], &held, 1);
      if (state == State::Stopped) ::raise(SIGSTOP);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    holds_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
    int status = 0;
    if (holds_ && state == State::Stopped) holds_ = ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }
  ~LockHolder() { End(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Whether it took the lock (and, for a stopped one, has stopped).
  bool Holds() const { return holds_; }
  pid_t Pid() const { return pid_; }
  // Ends it, stopped or not; its lock goes with it. It may be called from anywhere, any number of times.
  void Kill() const {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  // Ends it and waits until it has ended.
  void End() {
    if (pid_ <= 0) return;
    Kill();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};
