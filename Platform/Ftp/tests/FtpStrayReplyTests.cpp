// A reply that comes out of turn during a transfer (every class of reply, and a line without a
// code, at every point of a download or an upload) never hangs the client nor shifts the replies
// of the session: the transfer ends within its limits, complete when the server's final reply is a
// success and all the bytes moved (a preliminary reply or a greeting again, alone or in the same
// write as the next reply, changes nothing), else failed with the reply quoted; and the next commands on the
// same session (a change of folder, a listing) work, or fail at once when the connection is gone.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "FtpTestUtil.h"

namespace zftp::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum class Outcome {
  Complete,  // the transfer is whole
  Quoted     // the transfer failed, quoting the reply
};

// The classes of reply: 1xx, 2xx, a greeting again, 3xx, 4xx, 5xx, a line without a code.
constexpr int kClasses = 7;

struct Point {
  const char* at;
  // What each class of reply leads to there.
  Outcome upload[kClasses];
  Outcome download[kClasses];
};

constexpr Outcome C = Outcome::Complete, Q = Outcome::Quoted;

const char* const kReplies[kClasses] = {"110 MARK still receiving",
                                        "200 Stray success",
                                        "220 Service ready again",
                                        "350 Stray pending",
                                        "450 Stray refusal",
                                        "550 Stray failure",
                                        "garbage"};

// A preliminary reply, at any point and whether it comes alone or with the reply after it, is no
// failure: the final reply decides. So is a greeting sent again on the same connection. Before the
// reply that opens the transfer, any other reply is taken for the answer to the transfer's command:
// only a line without a code leaves the transfer as it is. After it, and in the middle of the data,
// a success taken for the final reply of a store that the server took whole leaves it complete (the
// size it then holds is checked); a download's ends it. After the final reply, a refusal is the late
// verdict on a store (see the store's NOOP), and nothing else changes the result.
const Point kPoints[] = {
    {"open-before", {C, Q, C, Q, Q, Q, C}, {C, Q, C, Q, Q, Q, C}},
    {"open-joined", {C, Q, C, Q, Q, Q, C}, {C, Q, C, Q, Q, Q, C}},
    {"open-after", {C, C, C, Q, Q, Q, C}, {C, Q, C, Q, Q, Q, C}},
    {"mid-data", {C, C, C, Q, Q, Q, C}, {C, Q, C, Q, Q, Q, C}},
    {"final-before", {C, C, C, Q, Q, Q, C}, {C, Q, C, Q, Q, Q, C}},
    {"final-after", {C, C, C, C, Q, Q, C}, {C, C, C, C, C, C, C}},
};

class FtpStrayReply : public ScriptedFtpTest {};

TEST_F(FtpStrayReply, AReplyOutOfTurnNeverHangsNorShiftsTheSession) {
  FtpServer::Options options;
  options.scriptedMode = "interject";
  StartWith(options, false);
  if (IsSkipped()) return;
  const std::string bytes = Bytes(300000, 5);
  WriteFile(server.Root() / "down.bin", bytes);
  WriteFile(server.LocalDir() / "up.bin", bytes);
  SetServer(ftp, server);
  // Limits well above what any case may take: a case that waits for one fails.
  ftp.SetConnectTimeoutSeconds(5);
  ftp.SetResponseTimeoutSeconds(5);
  ftp.SetLowSpeedTimeSeconds(5);
  ftp.SetBinaryTransfer(true);
  for (const Point& point : kPoints) {
    for (int kind = 0; kind < kClasses; ++kind) {
      for (const bool upload : {true, false}) {
        const std::string reply = kReplies[kind];
        SCOPED_TRACE(std::string(upload ? "upload, " : "download, ") + point.at + ", " + reply);
        // The server reads where and what for each transfer.
        WriteFile(listingFile, std::string(point.at) + "\n" + reply);
        if (!ftp.Connected()) ftp.OpenConnection();
        fs::remove(server.Root() / "up.bin");
        fs::remove(server.LocalDir() / "down.bin");
        const Outcome expected = upload ? point.upload[kind] : point.download[kind];
        std::string failure;
        const auto start = Clock::now();
        try {
          if (upload) {
            ftp.SetLocalFile(U((server.LocalDir() / "up.bin").string()));
            ftp.SetRemoteFile(u"/up.bin");
            ftp.UploadFile();
          } else {
            ftp.SetLocalFile(U((server.LocalDir() / "down.bin").string()));
            ftp.SetRemoteFile(u"/down.bin");
            ftp.DownloadFile();
          }
        } catch (const zcom::ComError& error) {
          failure = error.what();
        }
        EXPECT_LT(SecondsSince(start), 3);
        if (failure.empty()) {
          EXPECT_EQ(expected, Outcome::Complete) << "complete";
          // Complete means whole.
          EXPECT_EQ(ReadFile(upload ? server.Root() / "up.bin" : server.LocalDir() / "down.bin"), bytes);
        } else {
          EXPECT_EQ(expected, Outcome::Quoted) << failure;
          EXPECT_NE(failure.find(reply), std::string::npos) << failure;
          if (!upload) {
            EXPECT_FALSE(fs::exists(server.LocalDir() / "down.bin"));
          }
        }
        // The session goes on: its next replies answer its next requests.
        const auto next = Clock::now();
        if (ftp.Connected()) {
          try {
            ftp.SetRemoteDirectory(u"/");
            EXPECT_EQ(ftp.RemoteDirectory(), u"/");
            const auto entries = List(ftp);
            EXPECT_EQ(entries.count("down.bin"), 1U);
          } catch (const zcom::ComError& error) {
            ADD_FAILURE() << "the next command failed: " << error.what();
          }
        } else {
          Error([&] { List(ftp); }, kErrConnectionLost);
        }
        EXPECT_LT(SecondsSince(next), 3);
      }
    }
  }
}

}  // namespace
}  // namespace zftp::test
