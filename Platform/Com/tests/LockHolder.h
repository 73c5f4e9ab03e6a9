// Test support: another process that holds the registry's lock (an exclusive flock on its lock
// file, created private when missing) until it is ended, running or stopped as by Ctrl+Z, or
// passed on: the process that took it started another, which holds it once the first has ended
// (as a program started by a wrapper that locked for it, and ended).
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
  enum class State { Running, Stopped, PassedOn };

  LockHolder(const std::string& lockFile, State state) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      const char held = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
      // Passed on: the holder is a process of its own, and the one that took the lock ends.
      const pid_t holder = state == State::PassedOn ? ::fork() : 0;
      if (holder != 0) {
        const char passed = holder > 0 ? held : 'n';
        (void)!::write(ready[1], &passed, 1);
        (void)!::write(ready[1], &holder, sizeof holder);
        ::_exit(0);
      }
      if (state != State::PassedOn) (void)!::write(ready[1], &held, 1);
      if (state == State::Stopped) ::raise(SIGSTOP);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    holds_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
    int status = 0;
    if (pid_ > 0 && state == State::PassedOn) {
      pid_t holder = -1;
      holds_ = holds_ && ::read(ready[0], &holder, sizeof holder) == sizeof holder && holder > 0;
      taker_ = pid_;
      while (::waitpid(taker_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = holder;
    }
    ::close(ready[0]);
    if (holds_ && state == State::Stopped) holds_ = ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }
  ~LockHolder() { End(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Whether it took the lock (and, for a stopped one, has stopped).
  bool Holds() const { return holds_; }
  pid_t Pid() const { return pid_; }
  // The process that took the lock: itself, but when it passed the lock on (that one has ended).
  pid_t Taker() const { return taker_ > 0 ? taker_ : pid_; }
  // Ends it, stopped or not; its lock goes with it. It may be called from anywhere, any number of times.
  void Kill() const {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  // Ends it and waits until it has ended (one the lock was passed on to is not this process's child:
  // the system reaps it).
  void End() {
    if (pid_ <= 0) return;
    Kill();
    int status = 0;
    while (taker_ <= 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  pid_t taker_ = -1;
  bool holds_ = false;
};
