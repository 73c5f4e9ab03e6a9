// A reply that comes out of turn during a transfer (every class of reply, one of several lines, and
// a line without a code, at every point of a download and of an upload in binary and in text mode)
// never hangs the client nor shifts the replies of the session: the transfer ends within its
// limits, complete when the server's final reply is a success and all the bytes moved (a
// preliminary reply or a greeting again, alone or in the same write as the next reply, changes
// nothing), else failed with the reply quoted; and the session goes on: the next commands (a change
// of folder, a listing) work, on a new connection after a failure.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FtpTestUtil.h"

namespace zftp::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum class Outcome {
  Complete,  // the transfer is whole
  Quoted,    // the transfer failed, quoting the reply
  // Either, as the moment decides: a success that may be the store's own ("226") taken for its end
  // while the server still reads the bytes. Complete is then whole, and a failure quotes the reply
  // or gives both counts.
  Either
};

struct Stray {
  const char* reply;   // as the server sends it, lines separated by "\n"
  const char* quoted;  // what a failure quotes of it
};

const Stray kReplies[] = {
    {"110 MARK still receiving", "110 MARK still receiving"},
    {"220 Service ready again", "220 Service ready again"},
    {"garbage", "garbage"},
    {"200 Stray success", "200 Stray success"},
    {"213 4096", "213 4096"},
    {"211-Stray status\n211 End of stray status", "211 End of stray status"},
    {"226 Stray transfer complete", "226 Stray transfer complete"},
    {"331 Stray need password", "331 Stray need password"},
    {"350 Stray pending", "350 Stray pending"},
    {"450 Stray refusal", "450 Stray refusal"},
    {"550 Stray failure", "550 Stray failure"},
};
constexpr int kClasses = sizeof kReplies / sizeof kReplies[0];

struct Point {
  const char* at;
  // What each reply of kReplies leads to there.
  Outcome upload[kClasses];
  Outcome download[kClasses];
};

constexpr Outcome C = Outcome::Complete, Q = Outcome::Quoted, E = Outcome::Either;

// A preliminary reply, a greeting again and a line without a code are no failure anywhere. Before
// the reply that opens the transfer, any other reply is taken for the answer to the transfer's
// command. After it, a success that is not a transfer's end ("200", "213", one of several lines)
// ends no upload: the store's own final reply decides; a download takes it for its end, of the
// wrong kind. A "226" there is a download's end (its bytes are all in by then) and, for an upload,
// may be taken for the store's end while the server still reads the bytes: the size the server
// then gives decides. After the final reply, a refusal is the late verdict on a store (see the
// store's NOOP), and nothing else changes the result.
const Point kPoints[] = {
    {"open-before", {C, C, C, Q, Q, Q, Q, Q, Q, Q, Q}, {C, C, C, Q, Q, Q, Q, Q, Q, Q, Q}},
    {"open-joined", {C, C, C, Q, Q, Q, Q, Q, Q, Q, Q}, {C, C, C, Q, Q, Q, Q, Q, Q, Q, Q}},
    {"open-after", {C, C, C, C, C, C, E, Q, Q, Q, Q}, {C, C, C, Q, Q, Q, C, Q, Q, Q, Q}},
    {"mid-data", {C, C, C, C, C, C, E, Q, Q, Q, Q}, {C, C, C, Q, Q, Q, C, Q, Q, Q, Q}},
    {"final-before", {C, C, C, C, C, C, C, Q, Q, Q, Q}, {C, C, C, Q, Q, Q, C, Q, Q, Q, Q}},
    {"final-after", {C, C, C, C, C, C, C, C, C, Q, Q}, {C, C, C, C, C, C, C, C, C, C, C}},
};

enum class Transfer { BinaryUpload, TextUpload, Download };

// How many times `word` occurs in `text`.
std::size_t Occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = text.find(word, at)) != std::string::npos; at += word.size()) ++count;
  return count;
}

// Uploads the local file `local` to `remote` in binary or text mode; the failure's text, or "" when
// the upload was complete.
std::string UploadOrWhy(EzFtp& ftp, const fs::path& local, const std::string& remote, bool binaryMode) {
  ftp.SetBinaryTransfer(binaryMode);
  ftp.SetLocalFile(U(local.string()));
  ftp.SetRemoteFile(U(remote));
  try {
    ftp.UploadFile();
  } catch (const zcom::ComError& error) {
    return error.what();
  }
  return {};
}

class FtpStrayReply : public ScriptedFtpTest {
 protected:
  // Starts the server in the "interject" mode (`bytes` and `delaySeconds` as the mode takes them)
  // with "down.bin" on it and the local "up.bin" and "up.txt" (text) of 300,000 bytes each, and
  // connects with limits well above what any case may take. False when the test is skipped.
  bool Begin(std::int64_t bytes = 0, double delaySeconds = 0) {
    FtpServer::Options options;
    options.scriptedMode = "interject";
    options.bytes = bytes;
    options.delaySeconds = delaySeconds;
    StartWith(options, false);
    if (IsSkipped() || HasFatalFailure()) return false;
    while (text.size() < 300000)
      text += "a line of text for an upload in text mode " + std::to_string(text.size()) + "\n";
    WriteFile(server.Root() / "down.bin", binary);
    WriteFile(server.LocalDir() / "up.bin", binary);
    WriteFile(server.LocalDir() / "up.txt", text);
    SetServer(ftp, server);
    ftp.SetConnectTimeoutSeconds(5);
    ftp.SetResponseTimeoutSeconds(5);
    ftp.SetLowSpeedTimeSeconds(5);
    ftp.OpenConnection();
    return true;
  }
  // Uploads "up.bin" or "up.txt" to the root folder; the failure's text, or "" when it was complete.
  std::string Upload(bool binaryMode) {
    const std::string name = binaryMode ? "up.bin" : "up.txt";
    fs::remove(server.Root() / name);
    return UploadOrWhy(ftp, server.LocalDir() / name, "/" + name, binaryMode);
  }

  const std::string binary = Bytes(300000, 5);
  std::string text;

  // How many times a user has logged in to the server so far.
  std::size_t Logins() const { return Occurrences(server.Log(), "logged in"); }
};

TEST_F(FtpStrayReply, AReplyOutOfTurnNeverHangsNorShiftsTheSession) {
  if (!Begin()) return;
  for (const Point& point : kPoints) {
    for (int kind = 0; kind < kClasses; ++kind) {
      for (const Transfer transfer : {Transfer::BinaryUpload, Transfer::TextUpload, Transfer::Download}) {
        const Stray& stray = kReplies[kind];
        const bool upload = transfer != Transfer::Download;
        SCOPED_TRACE(std::string(transfer == Transfer::BinaryUpload ? "binary upload, "
                                 : transfer == Transfer::TextUpload ? "text upload, "
                                                                    : "download, ") +
                     point.at + ", " + stray.reply);
        // The server reads where and what for each transfer.
        WriteFile(listingFile, std::string(point.at) + "\n" + stray.reply);
        const std::string name = transfer == Transfer::TextUpload ? "up.txt" : "up.bin";
        fs::remove(server.LocalDir() / "down.bin");
        const Outcome expected = upload ? point.upload[kind] : point.download[kind];
        std::string failure;
        const auto start = Clock::now();
        ASSERT_TRUE(ftp.Connected());
        if (upload) {
          failure = Upload(transfer == Transfer::BinaryUpload);
        } else {
          try {
            ftp.SetBinaryTransfer(true);
            ftp.SetLocalFile(U((server.LocalDir() / "down.bin").string()));
            ftp.SetRemoteFile(u"/down.bin");
            ftp.DownloadFile();
          } catch (const zcom::ComError& error) {
            failure = error.what();
          }
        }
        EXPECT_LT(SecondsSince(start), 3);
        const std::string& whole = transfer == Transfer::TextUpload ? text : binary;
        if (failure.empty()) {
          EXPECT_NE(expected, Outcome::Quoted) << "complete";
          // Complete means whole.
          EXPECT_EQ(ReadFile(upload ? server.Root() / name : server.LocalDir() / "down.bin"), whole);
        } else {
          EXPECT_NE(expected, Outcome::Complete) << failure;
          const bool quoted = failure.find(stray.quoted) != std::string::npos;
          const bool counted =
              expected == Outcome::Either && failure.find("the server holds only ") != std::string::npos &&
              failure.find(", while " + std::to_string(whole.size()) + " were sent") != std::string::npos;
          EXPECT_TRUE(quoted || counted) << failure;
          if (!upload) {
            EXPECT_FALSE(fs::exists(server.LocalDir() / "down.bin"));
          }
        }
        // The session goes on: its next replies answer its next requests, on a new connection after a
        // failure.
        const std::size_t logins = Logins();
        const auto next = Clock::now();
        EXPECT_TRUE(ftp.Connected());
        try {
          ftp.SetRemoteDirectory(u"/");
          EXPECT_EQ(ftp.RemoteDirectory(), u"/");
          const auto entries = List(ftp);
          EXPECT_EQ(entries.count("down.bin"), 1U);
        } catch (const zcom::ComError& error) {
          ADD_FAILURE() << "the next command failed: " << error.what();
          if (!ftp.Connected()) ftp.OpenConnection();
        }
        if (!failure.empty()) {
          EXPECT_GT(Logins(), logins) << "the next command went out on the connection of the failed transfer";
        }
        EXPECT_LT(SecondsSince(next), 3);
      }
    }
  }
}

// A success that ends no store ("200", "213", one of several lines) comes once the server has read
// 250,000 bytes of an upload of 300,000 (the rest waits in the systems' buffers: the client has
// sent it all), and the server reads the rest a second later: the upload waits for the store's own
// final reply and is complete, whole, in binary and in text mode; it is never taken for a short one.
TEST_F(FtpStrayReply, ASuccessThatEndsNoStoreNeverEndsAnUploadEarly) {
  if (!Begin(250000, 1)) return;
  for (const char* reply : {"200 Stray success", "213 4096", "211-Stray status\n211 End of stray status"}) {
    for (const bool binaryMode : {true, false}) {
      SCOPED_TRACE(std::string(binaryMode ? "binary, " : "text, ") + reply);
      WriteFile(listingFile, std::string("mid-data\n") + reply);
      EXPECT_EQ(Upload(binaryMode), "");
      EXPECT_EQ(ReadFile(server.Root() / (binaryMode ? "up.bin" : "up.txt")), binaryMode ? binary : text);
    }
  }
}

// A reply that comes with the answer to TYPE, just before the store's command goes: the client
// has it before the store's own answer, whatever the timing, and takes it for that answer. A
// preliminary reply or a greeting again is no failure: the upload is complete and whole; another
// reply fails it, quoted. Either way the session goes on, and its next command works.
TEST_F(FtpStrayReply, AReplyReadBeforeTheStoresAnswerIsTakenAsOneOutOfTurn) {
  if (!Begin()) return;
  fs::create_directories(server.Root() / "sub");
  struct Case {
    const char* reply;
    bool complete;
  };
  for (const Case& c :
       {Case{"110 MARK injected", true}, Case{"220 Service ready again", true}, Case{"200 Stray success", false},
        Case{"226 Stray transfer complete", false}, Case{"331 Stray need password", false}}) {
    for (const bool binaryMode : {true, false}) {
      SCOPED_TRACE(std::string(binaryMode ? "binary, " : "text, ") + c.reply);
      WriteFile(listingFile, std::string("type-joined\n") + c.reply);
      const std::string failure = Upload(binaryMode);
      if (c.complete) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(ReadFile(server.Root() / (binaryMode ? "up.bin" : "up.txt")), binaryMode ? binary : text);
      } else {
        EXPECT_NE(failure.find("the server's replies no longer match the requests (the server answered \"" +
                               std::string(c.reply) + "\")"),
                  std::string::npos)
            << failure;
      }
      // Changes of folder, which leave the transfer type as it is: the next upload sends its own.
      EXPECT_TRUE(ftp.Connected());
      try {
        ftp.SetRemoteDirectory(u"/sub");
        ftp.SetRemoteDirectory(u"/");
        EXPECT_EQ(ftp.RemoteDirectory(), u"/");
      } catch (const zcom::ComError& error) {
        ADD_FAILURE() << "the next command failed: " << error.what();
      }
    }
  }
}

// A store answered with a reply out of turn that opens no transfer, the store's own answer ("150")
// coming a moment later: the server goes on with the store itself, on the connection while the
// client keeps it open, else once the client is done (the store then meets its data connection
// closed and leaves the file empty, as a server that goes on with a command it took in does). The
// server keeps running after the client ends. Whatever the client did meanwhile, the file the
// server holds once that store has ended is whole, or the upload failed quoting the reply and
// saying that the remote file may be incomplete: never complete with fewer bytes.
TEST(FtpStoreOutOfTurn, AStoreIsNeverSentAgainWhileTheFirstMayStillGoOn) {
  if (!FtpServer::Available()) GTEST_SKIP() << "/usr/bin/python3 cannot import pyftpdlib (install python3-pyftpdlib)";
  const Stray replies[] = {
      {"200 Stray success", "200 Stray success"},
      {"226 Stray transfer complete", "226 Stray transfer complete"},
      {"331 Stray need password", "331 Stray need password"},
      {"213 4096", "213 4096"},
      {"250 Stray action done", "250 Stray action done"},
      {"211-Stray status\n211 End of stray status", "211 End of stray status"},
  };
  const std::string binary = Bytes(300000, 11);
  std::string text;
  while (text.size() < 300000) text += "a line of a text sent once " + std::to_string(text.size()) + "\n";
  int round = 0;
  for (const Stray& stray : replies) {
    for (const bool binaryMode : {true, false}) {
      SCOPED_TRACE(std::string(binaryMode ? "binary, " : "text, ") + stray.reply);
      // A server of its own for each case: the first store of each name is answered out of turn.
      FtpServer server;
      FtpServer::Options options;
      options.scriptedMode = "lateopen";
      options.reply = stray.reply;
      const fs::path release = server.LocalDir().parent_path() / "release.txt";
      options.listingFile = release.string();
      std::string error;
      ASSERT_TRUE(server.Start(options, &error)) << error;
      const std::string name = "f" + std::to_string(round++) + (binaryMode ? ".bin" : ".txt");
      const std::string& whole = binaryMode ? binary : text;
      WriteFile(server.LocalDir() / name, whole);
      std::string failure;
      {
        EzFtp ftp;
        Connect(ftp, server);
        failure = UploadOrWhy(ftp, server.LocalDir() / name, "/" + name, binaryMode);
      }
      // The client is done: the server may go on with the store, and its end is awaited.
      WriteFile(release, name + "\n");
      const std::string ended = "store of " + name + " ended";
      const auto start = Clock::now();
      while (server.Log().find(ended) == std::string::npos && SecondsSince(start) < 60)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_NE(server.Log().find(ended), std::string::npos) << "the server's store never ended\n" << server.Log();
      if (failure.empty()) {
        const std::string stored = ReadFile(server.Root() / name);
        EXPECT_TRUE(stored == whole) << "complete, and the server holds " << stored.size() << " bytes of "
                                     << whole.size();
      } else {
        EXPECT_NE(failure.find(stray.quoted), std::string::npos) << failure;
        EXPECT_NE(failure.find("The remote file may be incomplete."), std::string::npos) << failure;
      }
    }
  }
}

// A file sent in text mode whose later part is not text goes again in binary, over what the first
// store wrote. The server writes what a store took only as that store ends, a moment after the
// upload's end (or, once the client has closed the connection, after the client is done), and keeps
// running after the client ends: the file it holds once every store it began has ended is whole.
TEST(FtpStoreOutOfTurn, AFileSentAgainInBinaryIsNeverWrittenOverByTheFirstStore) {
  if (!FtpServer::Available()) GTEST_SKIP() << "/usr/bin/python3 cannot import pyftpdlib (install python3-pyftpdlib)";
  FtpServer server;
  FtpServer::Options options;
  options.scriptedMode = "heldstore";
  const fs::path release = server.LocalDir().parent_path() / "release.txt";
  options.listingFile = release.string();
  std::string error;
  ASSERT_TRUE(server.Start(options, &error)) << error;
  std::string content;
  while (content.size() < 200000)
    content += "a line of text before a part that is not " + std::to_string(content.size()) + "\n";
  content += std::string("\0\x01\r\n", 4) + "the rest\n";
  WriteFile(server.LocalDir() / "late.txt", content);
  std::string failure;
  {
    EzFtp ftp;
    Connect(ftp, server);
    failure = UploadOrWhy(ftp, server.LocalDir() / "late.txt", "/late.txt", false);
  }
  WriteFile(release, "late.txt\n");
  const auto start = Clock::now();
  const auto ended = [&] {
    const std::string log = server.Log();
    const std::size_t began = Occurrences(log, "store of late.txt began");
    return began > 0 && Occurrences(log, "store of late.txt ended") == began;
  };
  while (!ended() && SecondsSince(start) < 60) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(ended()) << server.Log();
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(ReadFile(server.Root() / "late.txt") == content);
}

class FtpKeptConnection : public ScriptedFtpTest {
 protected:
  // How many commands the server has had so far.
  std::size_t Commands() const { return Occurrences(server.Log(), "command "); }
};

// On a kept connection every request asks the server something before it reads a reply: a change
// to the folder the connection is already in (after a change to it, a download from it, a listing
// of it) asks at least NOOP. A reply that the server sends out of turn meanwhile is then read as
// the answer to a question, never with what the last request's reading left behind (which could
// keep the client reading without end).
TEST_F(FtpKeptConnection, EveryRequestAsksTheServerSomething) {
  FtpServer::Options options;
  options.scriptedMode = "commands";
  StartWith(options, false);
  if (IsSkipped() || HasFatalFailure()) return;
  fs::create_directories(server.Root() / "sub");
  WriteFile(server.Root() / "sub" / "f.bin", Bytes(1000, 3));
  SetServer(ftp, server);
  ftp.OpenConnection();
  const auto toSub = [this] { ftp.SetRemoteDirectory(u"/sub"); };
  const auto download = [this] {
    ftp.SetBinaryTransfer(true);
    ftp.SetLocalFile(U((server.LocalDir() / "f.bin").string()));
    ftp.SetRemoteFile(u"/sub/f.bin");
    ftp.DownloadFile();
  };
  const auto list = [this] { EXPECT_EQ(List(ftp).count("f.bin"), 1U); };
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"change to the folder", toSub},
      {"change to it again", toSub},
      {"download from it", download},
      {"change to it after the download", toSub},
      {"list it", list},
      {"change to it after the listing", toSub},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    const std::size_t before = Commands();
    ASSERT_NO_THROW(step());
    EXPECT_GT(Commands(), before);
    EXPECT_EQ(ftp.RemoteDirectory(), u"/sub");
  }
}

}  // namespace
}  // namespace zftp::test
