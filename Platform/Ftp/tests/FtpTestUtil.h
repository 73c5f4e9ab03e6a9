// Helpers shared by the client tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Ftp/EzFtp.h"
#include "FtpServerFixture.h"

namespace zftp::test {

inline std::u16string U(const std::string& text) { return zcom::Utf8ToUtf16(text); }
inline std::string N(const std::u16string& text) { return zcom::Utf16ToUtf8(text); }

// How long it has been since `start`, in seconds.
inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Listed {
  std::int32_t attributes;
  std::int64_t length;
  bool operator==(const Listed&) const = default;
};

// Runs `action`, expects a ComError with `number`, and checks that its text never shows the
// password. Returns the description.
inline std::string ExpectError(const std::function<void()>& action, std::int32_t number, const std::string& password) {
  try {
    action();
  } catch (const zcom::ComError& error) {
    EXPECT_EQ(error.Number(), number) << error.what();
    EXPECT_FALSE(std::string(error.what()).empty());
    if (!password.empty()) {
      EXPECT_EQ(std::string(error.what()).find(password), std::string::npos) << error.what();
    }
    return error.what();
  }
  ADD_FAILURE() << "no error raised, expected " << number;
  return {};
}

// An EzFtp set for `server` (its name, user and password), not connected.
inline void SetServer(EzFtp& ftp, const FtpServer& server) {
  ftp.SetRemoteHost(U(server.HostPort()));
  ftp.SetUserName(U(server.Settings().user));
  ftp.SetUserPassword(U(server.Settings().password));
}

// An EzFtp connected to `server`, with short timeouts so that no test can hang.
inline void Connect(EzFtp& ftp, const FtpServer& server) {
  SetServer(ftp, server);
  ftp.SetConnectTimeoutSeconds(5);
  ftp.SetResponseTimeoutSeconds(5);
  ftp.OpenConnection();
}

inline std::map<std::string, Listed> List(EzFtp& ftp, const std::u16string& mask = u"*.*") {
  std::map<std::string, Listed> entries;
  ftp.NextDirectoryEntry = [&](const std::u16string& name, std::int32_t attributes, std::int64_t length) {
    EXPECT_TRUE(entries.emplace(N(name), Listed{attributes, length}).second) << "listed twice: " << N(name);
  };
  ftp.ListRemoteDirectory(mask);
  ftp.NextDirectoryEntry = nullptr;
  return entries;
}

inline std::string Bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Fixture for tests against the scripted server: Start(mode) starts it and connects `ftp`, or skips
// the test when pyftpdlib is missing. In the "listing" modes every LIST answers with `listingFile`.
class ScriptedFtpTest : public ::testing::Test {
 protected:
  void Start(const std::string& mode, const std::string& password = FtpServer::Options().password, bool connect = true,
             double delaySeconds = 0) {
    FtpServer::Options options;
    options.scriptedMode = mode;
    options.password = password;
    options.delaySeconds = delaySeconds;
    StartWith(options, connect);
  }
  // The same with every option of the server given.
  void StartWith(FtpServer::Options options, bool connect = true) {
    if (!FtpServer::Available()) GTEST_SKIP() << "/usr/bin/python3 cannot import pyftpdlib (install python3-pyftpdlib)";
    options.listingFile = (server.LocalDir().parent_path() / "listing.txt").string();
    listingFile = options.listingFile;
    std::string error;
    ASSERT_TRUE(server.Start(options, &error)) << error;
    if (connect) Connect(ftp, server);
  }
  std::string Error(const std::function<void()>& action, std::int32_t number) {
    return ExpectError(action, number, server.Settings().password);
  }

  FtpServer server;
  std::filesystem::path listingFile;
  EzFtp ftp;
};

}  // namespace zftp::test
