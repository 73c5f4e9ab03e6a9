// zhost: an example host that loads the component libraries through the registry and calls them.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Command.h"
#include "Gui.h"

// What the libraries under zhost keep until the process ends, which leak checks of sanitizer
// builds leave out: libcurl the listing entries it skips (see the FTP client's tests); on a real
// display (--gui) the window system's libraries their caches and their D-Bus connection. Weak: a
// definition of a program that links zhost's code takes over; visible, so that the sanitizer
// runtime finds it although the build hides symbols by default.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libcurl.so\nleak:libdbus-1.so\nleak:libfontconfig.so\nleak:libQt6Core.so\nleak:libQt6Gui.so\n"
         "leak:libQt6Widgets.so\nleak:libQt6XcbQpa.so\nleak:libxcb\nleak:libX11.so\nleak:libglib-2.0.so\n";
}

// ... and says nothing of them: zhost's standard error is its user's.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_options() {
  return "print_suppressions=0";
}

int main(int argc, char** argv) {
  // Under a file-size limit a write then fails with EFBIG, which the libraries report, instead of
  // the signal ending the process half-way through a file. (Libraries never change signals.)
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  auto& commands = zhost::Commands();
  if (args.empty() || args[0] == "--help" || args[0] == "help") {
    if (args.size() > 1) return zhost::RefuseExtra("help", args[1], "no argument");
    if (args.empty()) std::fprintf(stderr, "zhost: COMMAND is missing\n");
    // The descriptions start in one column; a usage too long for it has its description below.
    constexpr int kColumn = 40;
    std::printf("usage: zhost COMMAND [ARGS]\n\ncommands:\n");
    for (const auto& [name, info] : commands) {
      if (info.usage.size() + 3 <= kColumn)
        std::printf("  %-*s %s\n", kColumn - 3, info.usage.c_str(), info.summary.c_str());
      else
        std::printf("  %s\n%*s%s\n", info.usage.c_str(), kColumn, "", info.summary.c_str());
    }
    return args.empty() ? 2 : 0;
  }
  auto it = commands.find(args[0]);
  if (it == commands.end()) {
    std::fprintf(stderr, "zhost: unknown command '%s' (try 'zhost help')\n", zhost::Escape(args[0]).c_str());
    return 2;
  }
  args.erase(args.begin());
  std::size_t before = args.size();
  std::erase(args, std::string("--gui"));
  if (args.size() != before) {
    if (!it->second.windows) {
      std::fprintf(stderr, "zhost: '%s' shows no windows; --gui does not apply\n", it->first.c_str());
      return 2;
    }
    if (!zhost::StartGui()) return 2;
  }
  const int status = it->second.run(args);
  zhost::EndGui();
  return status;
}
