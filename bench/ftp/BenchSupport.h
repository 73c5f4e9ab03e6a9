// What the FTP timing programs share: the local server they run against and shell commands.
#pragma once

#include <cstdlib>
#include <iostream>
#include <string>

#include "Ftp/tests/FtpServerFixture.h"

namespace zftp::bench {

// Starts `server` (the stock one); false with the reason printed when it cannot run, and then
// `exitCode` is what the program should end with (0 when pyftpdlib is missing: nothing to time).
inline bool StartServer(test::FtpServer& server, int& exitCode) {
  exitCode = 0;
  if (!test::FtpServer::Available()) {
    std::cout << "skipped: /usr/bin/python3 cannot import pyftpdlib\n";
    return false;
  }
  std::string error;
  if (server.Start({}, &error)) return true;
  std::cerr << error << "\n";
  exitCode = 1;
  return false;
}

// Runs a shell command; a failure ends the program.
inline void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::cerr << "command failed: " << command << "\n";
    std::exit(1);
  }
}

}  // namespace zftp::bench
