// Test helper: runs a program through the shell and collects what it prints.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

// Runs `command` with /bin/sh; returns its exit status (-1 when it could not be started or did
// not exit normally) and its standard output in *out.
inline int RunCommand(const std::string& command, std::string* out) {
  out->clear();
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out->append(buf, n);
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
