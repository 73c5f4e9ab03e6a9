// Test helper: zhost held at one of its system calls, so that another program acts at one chosen
// moment of a conversion, whatever the load of the machine. strace runs zhost (Slowed, with the
// options Held gives): it delays the call, before it is made or after, or makes zhost stop itself
// as the call returns. While zhost is there, HeldCall::Hold stops strace itself, so that zhost
// stays there until Release, for as long as the test takes. A delay, far longer than the test's
// own wait for zhost to come there on a busy machine, is the one cost of the moment.
#pragma once
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace converter_tests {

// strace's options for holding zhost at the `when`-th call `call` (its name, as strace says it):
// before it is made (`before`), after (`after`), or both.
inline std::string Held(const std::string& call, bool before, bool after, int when = 1) {
  // strace cannot both delay a call and send a signal at it.
  const std::string delay = "3000000";
  return call + (before ? ":delay_enter=" + delay : "") +
         (after ? before ? ":delay_exit=" + delay : ":signal=STOP" : "") + ":when=" + std::to_string(when);
}

// Waits until the file system's clock has moved past the change time of `path`, making and removing
// the file `probe` to read it. Right after a swap, a file renamed over one of its names in the same
// tick of that clock cannot be told from one renamed over it just before the swap: a program that
// comes after the swap comes after that tick.
inline void PastTheTickOf(const std::string& path, const std::string& probe) {
  struct stat of {
  }, now{};
  ::lstat(path.c_str(), &of);
  for (;;) {
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    const bool past = ::lstat(probe.c_str(), &now) == 0 &&
                      (now.st_ctim.tv_sec != of.st_ctim.tv_sec ? now.st_ctim.tv_sec > of.st_ctim.tv_sec
                                                               : now.st_ctim.tv_nsec > of.st_ctim.tv_nsec);
    ::unlink(probe.c_str());
    if (past || fd < 0) return;
    ::usleep(1000);
  }
}

class HeldCall {
 public:
  // `tracer`: where the run that follows keeps the process that runs zhost (strace): -1 before it
  // starts (set so here), 0 once it has ended. `call`: the system call's number (SYS_renameat2...).
  HeldCall(std::atomic<pid_t>& tracer, long call) : tracer_(tracer), call_(call) { tracer_.store(-1); }
  ~HeldCall() { Release(); }
  HeldCall(const HeldCall&) = delete;
  HeldCall& operator=(const HeldCall&) = delete;

  // Waits until zhost is stopped at the call, before it is made (`before`) or after, and holds it
  // there. `made` tells whether the call is made (the names swapped...). False when zhost ended
  // without coming there.
  bool Hold(bool before, const std::function<bool()>& made) {
    const Urgent urgent;
    for (;;) {
      const pid_t tracer = tracer_.load();
      if (tracer == 0) return false;
      const pid_t zhost = tracer > 0 ? ChildOf(tracer) : -1;
      if (zhost > 0 && InCall(zhost) && made() != before) {
        ::kill(tracer, SIGSTOP);
        while (State(tracer) != 'T' && tracer_.load() == tracer) ::usleep(1000);
        // Unless a delay ended in the meantime, zhost stays there until strace goes on (and, where
        // it stopped itself, until it is told to go on).
        if (InCall(zhost) && made() != before) {
          stopped_[0] = tracer;
          stopped_[1] = before ? -1 : zhost;
          return true;
        }
        ::kill(tracer, SIGCONT);
      }
      ::usleep(1000);
    }
  }

  void Release() {
    for (pid_t& pid : stopped_) {
      if (pid > 0) ::kill(pid, SIGCONT);
      pid = -1;
    }
  }

 private:
  // While it lives, the thread that makes it runs before every ordinary process (where it may: as
  // root), so that no busy program keeps it from seeing zhost come to the call within the delay.
  class Urgent {
   public:
    Urgent() : set_(pthread_getschedparam(pthread_self(), &policy_, &old_) == 0) {
      const sched_param urgent{sched_get_priority_min(SCHED_FIFO)};
      set_ = set_ && pthread_setschedparam(pthread_self(), SCHED_FIFO, &urgent) == 0;
    }
    ~Urgent() {
      if (set_) pthread_setschedparam(pthread_self(), policy_, &old_);
    }
    Urgent(const Urgent&) = delete;
    Urgent& operator=(const Urgent&) = delete;

   private:
    int policy_ = SCHED_OTHER;
    sched_param old_{};
    bool set_;
  };

  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // A process's state letter ('t': stopped by its tracer, 'T': stopped), 0 once it is gone.
  static char State(pid_t pid) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
  }
  static pid_t ChildOf(pid_t pid) {
    std::istringstream children(ReadAll("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    pid_t child = -1;
    children >> child;
    return child;
  }
  // Whether a thread of `pid` is stopped by its tracer in the call.
  bool InCall(pid_t pid) const {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    std::istringstream syscall(ReadAll(task + "/syscall"));
    long nr = -1;
    return State(pid) == 't' && (syscall >> nr) && nr == call_;
  }

  std::atomic<pid_t>& tracer_;
  const long call_;
  pid_t stopped_[2] = {-1, -1};  // the processes Release lets go on
};

}  // namespace converter_tests
