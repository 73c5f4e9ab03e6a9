// An upload is complete only when the server holds what was sent (its SIZE reply, else its
// listing, says so; in text mode, at least the text with each line end as one byte); and a
// transfer ends, named as too slow, when over every span of one to two low-speed times back it
// moved fewer bytes than the low-speed limit asks for, however the bytes come in bursts, while
// one taken in bursts further apart than the low-speed time, above the limit, goes on.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "FtpTestUtil.h"

namespace zftp::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class FtpStoredSize : public ScriptedFtpTest {
 protected:
  // The server again in `mode` (`bytes`: what it keeps of a store, or how it paces; `reply`: the
  // mode's reply), connected.
  void Restart(const char* mode, std::int64_t bytes = 0, const std::string& reply = "") {
    server.Stop();
    FtpServer::Options options;
    options.scriptedMode = mode;
    options.bytes = bytes;
    options.reply = reply;
    StartWith(options, false);
    if (IsSkipped()) return;
    SetServer(ftp, server);
    ftp.SetConnectTimeoutSeconds(3);
    ftp.SetResponseTimeoutSeconds(5);
    ftp.OpenConnection();
  }
  // Uploads `bytes` as "up.bin"; the failure's text, or "" when it was complete.
  std::string Upload(const std::string& bytes, bool binary) {
    WriteFile(server.LocalDir() / "up.bin", bytes);
    ftp.SetBinaryTransfer(binary);
    ftp.SetLocalFile(U((server.LocalDir() / "up.bin").string()));
    ftp.SetRemoteFile(u"up.bin");
    try {
      ftp.UploadFile();
    } catch (const zcom::ComError& error) {
      EXPECT_EQ(error.Number(), kErrTransferFailed) << error.what();
      return error.what();
    }
    return {};
  }
};

// A server that keeps half of the file and confirms the store: the upload fails with both counts,
// whether the server's SIZE or its listing tells, in both languages; the next request still works.
TEST_F(FtpStoredSize, AnUploadTheServerDidNotKeepWholeFails) {
  for (const std::size_t size : {10000, 300000, 3000000}) {
    for (const char* mode : {"halfstore", "halfstore-nosize"}) {
      SCOPED_TRACE(std::string(mode) + ", " + std::to_string(size));
      Restart(mode, static_cast<std::int64_t>(size / 2));
      if (IsSkipped()) return;
      const std::string half = std::to_string(size / 2), whole = std::to_string(size);
      EXPECT_EQ(Upload(Bytes(size, 4), true), "Uploading to \"/up.bin\" failed: the server holds only " + half +
                                                  " bytes of the file, while " + whole + " were sent.");
      ftp.SetMessageLanguage(1);
      EXPECT_EQ(Upload(Bytes(size, 4), true), "L'envoi vers \"/up.bin\" a échoué : le serveur ne détient que " + half +
                                                  " octets du fichier, alors que " + whole + " ont été envoyés.");
      ftp.SetMessageLanguage(2);
      EXPECT_EQ(List(ftp).at("up.bin").length, static_cast<std::int64_t>(size / 2));
    }
  }
}

// Whatever refusal answers SIZE after a store (one that says the file is missing included), the
// listing says what the server holds: a file kept short fails with both counts.
TEST_F(FtpStoredSize, AnyRefusalOfSizeLeadsToTheListing) {
  for (const char* refusal : {"550 SIZE not allowed for this file.", "500 Unknown command.",
                              "502 SIZE not implemented.", "450 File busy, try later."}) {
    SCOPED_TRACE(refusal);
    Restart("halfstore-refused", 150000, refusal);
    if (IsSkipped()) return;
    EXPECT_EQ(
        Upload(Bytes(300000, 4), true),
        "Uploading to \"/up.bin\" failed: the server holds only 150000 bytes of the file, while 300000 were sent.");
    EXPECT_EQ(List(ftp).at("up.bin").length, 150000);
  }
}

// A SIZE after a store that is never answered, or that the server answers by closing the
// connection, says nothing of the file either: the listing, read on a new connection, does, and a
// file kept short fails with both counts. The session goes on.
TEST_F(FtpStoredSize, ASizeLeftUnansweredLeadsToTheListing) {
  for (const char* mode : {"halfstore-sizesilent", "halfstore-sizeclose"}) {
    SCOPED_TRACE(mode);
    Restart(mode, 150000);
    if (IsSkipped()) return;
    ftp.SetResponseTimeoutSeconds(2);
    EXPECT_EQ(
        Upload(Bytes(300000, 4), true),
        "Uploading to \"/up.bin\" failed: the server holds only 150000 bytes of the file, while 300000 were sent.");
    EXPECT_TRUE(ftp.Connected());
    EXPECT_EQ(List(ftp).at("up.bin").length, 150000);
  }
}

// A server that answers each SIZE twice, the second reply a moment later: whether it comes before
// the next request or is taken for the answer to one of its steps, the connection is not used
// again, and every upload and the requests after them go on, on new connections.
TEST_F(FtpStoredSize, ASecondSizeReplyNeverFailsTheNextRequest) {
  Restart("sizetwice");
  if (IsSkipped()) return;
  const std::string bytes = Bytes(300000, 7);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Upload(bytes, true), "");
    EXPECT_EQ(ReadFile(server.Root() / "up.bin"), bytes);
  }
  try {
    ftp.SetRemoteDirectory(u"/");
    EXPECT_EQ(List(ftp).at("up.bin").length, 300000);
  } catch (const zcom::ComError& error) {
    ADD_FAILURE() << error.what();
  }
}

// Text mode: a server that stores LF line ends holds less than was sent, honestly; one that keeps
// less than the text with one byte per line end does not.
TEST_F(FtpStoredSize, AnHonestTextUploadNeverFailsAndAShortOneDoes) {
  Restart("stock");
  if (IsSkipped()) return;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += i % 2 ? "line of text\r\n" : "another line\n";
  EXPECT_EQ(Upload(text, false), "");
  std::string stored = text;
  for (std::size_t at = 0; (at = stored.find("\r\n", at)) != std::string::npos;) stored.erase(at, 1);
  EXPECT_EQ(ReadFile(server.Root() / "up.bin"), stored);
  for (const char* mode : {"halfstore", "halfstore-nosize"}) {
    SCOPED_TRACE(mode);
    Restart(mode, 20000);
    const std::string said = Upload(text, false);
    EXPECT_EQ(said, "Uploading to \"/up.bin\" failed: the server holds only 20000 bytes of the file, while " +
                        std::to_string(text.size()) + " were sent in text mode (it would keep at least " +
                        std::to_string(stored.size()) + " with its own line ends).");
  }
}

// A server that takes, or sends, a gulp of 2 KiB every 2.2 seconds: about 930 bytes a second, well
// below a limit of 1,536, with some one-second samples above it. Slower than the limit over every
// span of 3 to 6 seconds back (the spans reach back past a gulp, or past the few KiB the server's
// system took at once, but none of those is big enough for them), the transfer ends within a few
// seconds of the low-speed time, named as too slow (never as a server that did not answer), long
// before the file is through (about a minute).
TEST_F(FtpStoredSize, ATransferSlowerThanTheLimitOverItsWindowEndsNamedAsSlow) {
  for (const bool upload : {true, false}) {
    SCOPED_TRACE(upload ? "upload" : "download");
    Restart(upload ? "gulpstor" : "gulpretr");
    if (IsSkipped()) return;
    ftp.SetLowSpeedLimit(1536);
    ftp.SetLowSpeedTimeSeconds(3);
    ftp.SetResponseTimeoutSeconds(30);  // an upload's last 64 KiB wait for the reply meanwhile
    ftp.SetBinaryTransfer(true);
    const std::string bytes = Bytes(60000, 6);
    const auto start = Clock::now();
    std::string text;
    if (upload) {
      WriteFile(server.LocalDir() / "up.bin", bytes);
      ftp.SetLocalFile(U((server.LocalDir() / "up.bin").string()));
      ftp.SetRemoteFile(u"up.bin");
      text = Error([&] { ftp.UploadFile(); }, kErrConnectionLost);
    } else {
      WriteFile(server.Root() / "down.bin", bytes);
      ftp.SetLocalFile(U((server.LocalDir() / "down.bin").string()));
      ftp.SetRemoteFile(u"down.bin");
      text = Error([&] { ftp.DownloadFile(); }, kErrConnectionLost);
    }
    const double seconds = SecondsSince(start);
    EXPECT_NE(text.find("the transfer was too slow: fewer than 4608 bytes moved in 3 seconds (at least 1536 bytes "
                        "per second are needed)"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("did not answer"), std::string::npos) << text;
    EXPECT_GE(seconds, 2.5);
    EXPECT_LT(seconds, 20);
  }
}

// A server that takes an upload in bursts of 16 KiB, one every 7 seconds, its system taking only a
// few KiB ahead of it: about 2,300 bytes a second, above the limit of 1,024, but the count stands
// still for longer than the low-speed time of 6 seconds between bursts. Every span of 12 seconds
// back holds a burst (even one a few seconds late), more than 12 x 1,024 bytes: the upload goes on
// and is whole (three pauses, about 21 seconds).
TEST_F(FtpStoredSize, AnUploadTakenInBurstsFurtherApartThanTheLowSpeedTimeIsWhole) {
  Restart("burststor");
  if (IsSkipped()) return;
  ftp.SetLowSpeedLimit(1024);
  ftp.SetLowSpeedTimeSeconds(6);
  ftp.SetResponseTimeoutSeconds(30);  // the last bytes may wait in the server's system for a burst
  const std::string bytes = Bytes(60000, 7);
  EXPECT_EQ(Upload(bytes, true), "");
  EXPECT_TRUE(ReadFile(server.Root() / "up.bin") == bytes);
}

// A server that reads an upload steadily at about 10 KB a second, ten times the limit, its system
// taking only a few KiB ahead of it, while the client's socket buffers hold tens of KiB of the
// file: the end is told to the server only once what is left there leaves within the reply limit
// at the limit's pace, and the store's reply comes in time. The upload is whole (about 10
// seconds), never ended as one the server did not answer.
TEST_F(FtpStoredSize, AnUploadReadSteadilyAboveTheLimitIsNeverCutByTheReplyLimit) {
  Restart("steadystor");
  if (IsSkipped()) return;
  ftp.SetLowSpeedLimit(1024);
  ftp.SetLowSpeedTimeSeconds(3);
  ftp.SetResponseTimeoutSeconds(5);
  const std::string bytes = Bytes(100000, 8);
  EXPECT_EQ(Upload(bytes, true), "");
  EXPECT_TRUE(ReadFile(server.Root() / "up.bin") == bytes);
}

}  // namespace
}  // namespace zftp::test
