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
#include <sys/prctl.h>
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
    child_ = ::fork();
    if (child_ == 0) {
      // Passed on, this child takes no lock: it reaps the one that took it, says so, and reaps the
      // holder too (its reaper once its parent has ended), then ends.
      if (state == State::PassedOn) {
        const pid_t taker = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0 ? ::fork() : -1;
        if (taker != 0) {
          while (taker > 0 && ::waitpid(taker, nullptr, 0) < 0 && errno == EINTR) {
          }
          (void)!::write(ready[1], "e", 1);
          while (::wait(nullptr) > 0 || errno == EINTR) {
          }
          ::_exit(0);
        }
      }
      const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      char held = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
      if (state == State::PassedOn) {
        const pid_t pids[2] = {::getpid(), held == 'y' ? ::fork() : -1};
        if (pids[1] > 0 || held != 'y') {
          if (pids[1] < 0) held = 'n';
          (void)!::write(ready[1], &held, 1);
          (void)!::write(ready[1], pids, sizeof pids);
          ::_exit(0);
        }
      } else {
        (void)!::write(ready[1], &held, 1);
      }
      if (state == State::Stopped) ::raise(SIGSTOP);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    holds_ = child_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
    holder_ = taker_ = child_;
    if (child_ > 0 && state == State::PassedOn) {
      pid_t pids[2] = {-1, -1};
      char ended = 0;
      holds_ = holds_ && ::read(ready[0], pids, sizeof pids) == sizeof pids && pids[1] > 0 &&
               ::read(ready[0], &ended, 1) == 1 && ended == 'e';
      taker_ = pids[0];
      holder_ = pids[1];
    }
    ::close(ready[0]);
    int status = 0;
    if (holds_ && state == State::Stopped)
      holds_ = ::waitpid(child_, &status, WUNTRACED) == child_ && WIFSTOPPED(status);
  }
  ~LockHolder() { End(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Whether it took the lock (and, for a stopped one, has stopped).
  bool Holds() const { return holds_; }
  // The process that holds the lock.
  pid_t Pid() const { return holder_; }
  // The process that took the lock: the holder, but when it was passed on (that one has ended).
  pid_t Taker() const { return taker_; }
  // Ends it, stopped or not; its lock goes with it. It may be called from anywhere, any number of
  // times: the signal goes once, since a holder passed on is reaped by the child at once, and its
  // number may be another program's by the next call.
  void Kill() const {
    if (holder_ > 0 && !killed_) ::kill(holder_, SIGKILL);
    killed_ = true;
  }
  // Ends it and waits until it has ended (and, passed on, the child that reaps it).
  void End() {
    if (child_ <= 0) return;
    Kill();
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = holder_ = -1;
  }

 private:
  pid_t child_ = -1;   // the child of this process
  pid_t holder_ = -1;  // the process that holds the lock: the child, or the one it was passed on to
  pid_t taker_ = -1;   // the process that took it
  bool holds_ = false;
  mutable bool killed_ = false;  // Kill sent its signal
};
