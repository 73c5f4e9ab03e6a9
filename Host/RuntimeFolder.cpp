#include "RuntimeFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

namespace zhost {

namespace {
std::string g_runtimeDir;

// What the signal handler reads: the folder's path, which it must not allocate to get, once made.
char g_signalledDir[PATH_MAX];
volatile std::sig_atomic_t g_signalledDirMade = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kEndingSignals)];
bool g_handling = false;

// Removes what `name` names in the folder `at` (a folder with everything in it), with the
// system's calls alone: it runs in a signal handler.
void RemoveTree(int at, const char* name) {
  if (::unlinkat(at, name, 0) == 0 || errno != EISDIR) return;
  const int folder = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    alignas(dirent64) char buffer[4096];
    for (long n; (n = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0;)
      for (long offset = 0; offset < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
        offset += entry->d_reclen;
        const char* child = entry->d_name;
        if (std::strcmp(child, ".") != 0 && std::strcmp(child, "..") != 0) RemoveTree(folder, child);
      }
    ::close(folder);
  }
  ::unlinkat(at, name, AT_REMOVEDIR);
}

// The signal ends the process as it would have, once the folder is gone.
void RemoveRuntimeDirAndEnd(int signal) {
  if (g_signalledDirMade) RemoveTree(AT_FDCWD, g_signalledDir);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Handles the signals that end a run, but one the process was started ignoring (nohup).
void HandleEndingSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveRuntimeDirAndEnd;
  ::sigemptyset(&action.sa_mask);
  for (const int signal : kEndingSignals) ::sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &g_previous[i]);
    if (g_previous[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &action, nullptr);
  }
  g_handling = true;
}

void RestoreEndingSignals() {
  if (!g_handling) return;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
  g_handling = false;
}
}  // namespace

void ProvideRuntimeDir() {
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return;
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "zhost-runtime-XXXXXX").string();
  if (ec || pattern.size() >= sizeof g_signalledDir) return;  // Qt then says it has none, as before
  // The handler is in place before the folder is made, and the signals wait while it is made and
  // the handler told of it.
  std::memcpy(g_signalledDir, pattern.c_str(), pattern.size() + 1);
  HandleEndingSignals();
  sigset_t ending, before;
  ::sigemptyset(&ending);
  for (const int signal : kEndingSignals) ::sigaddset(&ending, signal);
  ::pthread_sigmask(SIG_BLOCK, &ending, &before);
  const bool made = ::mkdtemp(g_signalledDir) != nullptr;
  g_signalledDirMade = made ? 1 : 0;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!made) return RestoreEndingSignals();
  g_runtimeDir = g_signalledDir;
  ::setenv("XDG_RUNTIME_DIR", g_runtimeDir.c_str(), 1);
}

void RemoveRuntimeDir() {
  if (g_runtimeDir.empty()) return;
  RestoreEndingSignals();
  g_signalledDirMade = 0;
  std::error_code ec;
  std::filesystem::remove_all(g_runtimeDir, ec);
  ::unsetenv("XDG_RUNTIME_DIR");
  g_runtimeDir.clear();
}

}  // namespace zhost
