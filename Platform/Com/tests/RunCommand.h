// Tests that run a program (the example host) read its output and exit status through this.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

// Runs the shell command line; its standard output goes to *out. The exit status, or -1 when the
// program did not exit normally.
inline int RunCommand(const std::string& commandLine, std::string* out) {
  out->clear();
  FILE* p = ::popen(commandLine.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out->append(buf, n);
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
