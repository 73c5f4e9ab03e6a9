#include "RegistryLock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "Files/Descriptor.h"
#include "Registry.h"

namespace zcom::registry {

namespace {
using Clock = std::chrono::steady_clock;

// A change is said to wait once it has waited this long (a holder lets the lock go within
// milliseconds, from its read of the file to its rename), and gives up after the limit.
constexpr auto kNoticeAfter = std::chrono::seconds(2);
constexpr auto kWaitLimit = std::chrono::seconds(60);
constexpr auto kLongestPause = std::chrono::milliseconds(20);

std::mutex g_mutex;
std::function<void(const std::string&)> g_notice;
// The lock file and the holder that a change of this process gave up on last: a later change that
// finds the same process still holding it gives up at once, rather than wait the limit again (a
// library registers its classes one change at a time).
std::string g_gaveUpOn;

// The process that holds a lock on the open file `fd`, as /proc/locks tells it; 0 when it cannot
// be told (no /proc, or a holder outside this process's view).
pid_t HolderOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    // "1: FLOCK  ADVISORY  WRITE 2743 fe:00:10952731 0 EOF"; a waiter's line has "->" after the number.
    std::istringstream fields(line);
    std::string number, kind, mode, access, file;
    long pid = 0;
    if (!(fields >> number >> kind >> mode >> access >> pid >> file) || kind != "FLOCK") continue;
    unsigned deviceMajor = 0, deviceMinor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &deviceMajor, &deviceMinor, &inode) == 3 && inode == st.st_ino &&
        deviceMajor == major(st.st_dev) && deviceMinor == minor(st.st_dev))
      return static_cast<pid_t>(pid);
  }
  return 0;
}

// "process 1234 (zhost), which is stopped", or "another process" when it cannot be told. /proc/locks
// names the process that took the lock: one that has ended since is not the holder (a process it
// started holds the lock now), and its number may be another program's by then.
std::string Described(pid_t pid) {
  if (pid <= 0) return "another process";
  const std::string proc = "/proc/" + std::to_string(pid), number = std::to_string(pid);
  std::string text = "process " + number, name, stat;
  // The state follows the name in parentheses, which may itself hold a ')'.
  char state = 0;
  if (std::ifstream in(proc + "/stat"); std::getline(in, stat)) {
    const std::size_t end = stat.rfind(')');
    if (end != std::string::npos && end + 2 < stat.size()) state = stat[end + 2];
  }
  if (state == 0 || state == 'Z' || state == 'X')
    return "another process (process " + number + ", which took it, has ended)";
  if (std::ifstream comm(proc + "/comm"); std::getline(comm, name) && !name.empty()) text += " (" + name + ")";
  if (state == 'T' || state == 't') text += ", which is stopped";
  return text;
}

void Tell(const std::string& text) {
  std::function<void(const std::string&)> notice;
  {
    std::lock_guard lock(g_mutex);
    notice = g_notice;
  }
  if (notice) notice(text);
}

}  // namespace

void SetWaitNotice(std::function<void(const std::string&)> notice) {
  std::lock_guard lock(g_mutex);
  g_notice = std::move(notice);
}

namespace detail {

HRESULT WaitForLock(int fd, const std::string& lockPath, std::string* why) {
  const std::string lockFile = "the registry's lock file " + lockPath;
  const std::string limit = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kWaitLimit).count());
  const auto start = Clock::now();
  bool first = true, told = false;
  for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, kLongestPause)) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::lock_guard lock(g_mutex);
      g_gaveUpOn.clear();
      return S_OK;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return *why = "cannot lock " + lockFile + ": " + zfiles::ErrorText(errno), E_ACCESSDENIED;
    // The holder is looked for when it is to be named, or matched with the one given up on.
    const bool timedOut = Clock::now() - start >= kWaitLimit;
    const bool tell = !told && Clock::now() - start >= kNoticeAfter;
    if (first || timedOut || tell) {
      const pid_t pid = HolderOf(fd);
      const std::string holder = Described(pid), key = lockPath + '\n' + holder;
      bool gaveUpBefore = false;
      {
        std::lock_guard lock(g_mutex);
        gaveUpBefore = first && pid > 0 && g_gaveUpOn == key;
        if (timedOut && pid > 0) g_gaveUpOn = key;
      }
      if (gaveUpBefore)
        return *why = lockFile + " is still held by " + holder + "; this program gave up waiting for it after " +
                      limit + " s, nothing was changed",
               E_ACCESSDENIED;
      if (timedOut)
        return *why = lockFile + " is held by " + holder + "; gave up waiting for it after " + limit +
                      " s, nothing was changed",
               E_ACCESSDENIED;
      if (tell) {
        told = true;
        Tell("waiting for " + lockFile + ", held by " + holder);
      }
    }
    first = false;
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace detail
}  // namespace zcom::registry
