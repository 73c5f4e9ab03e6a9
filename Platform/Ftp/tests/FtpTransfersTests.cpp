// Transfers that end short, local files that changed while they were sent or are no plain files,
// and content that text mode must move byte for byte.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FtpTestUtil.h"

namespace zftp::test {
namespace {

namespace fs = std::filesystem;

class FtpTransfers : public FtpServerTest {
 protected:
  fs::path Local(const std::string& name) const { return server.LocalDir() / name; }
  std::string Error(const std::function<void()>& action, std::int32_t number) {
    return ExpectError(action, number, server.Settings().password);
  }
  EzFtp ftp;
};

std::string TextLines(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "<p>A line of a page that is long enough to matter.</p>\n";
  text.resize(size);
  return text;
}

TEST_F(FtpTransfers, AnUploadOfAFileThatShrinksOrGrowsMeanwhileFails) {
  struct Case {
    const char* what;
    bool binary;
    bool grow;
  };
  Connect(ftp, server);
  const std::size_t size = 3 * 1024 * 1024;
  for (const Case& c : {Case{"ASCII, shrinks", false, false}, Case{"ASCII, grows", false, true},
                        Case{"binary, shrinks", true, false}, Case{"binary, grows", true, true}}) {
    SCOPED_TRACE(c.what);
    if (!ftp.Connected()) Connect(ftp, server);
    const fs::path local = Local("page.htm");
    WriteFile(local, TextLines(size));
    ftp.SetBinaryTransfer(c.binary);
    ftp.SetLocalFile(U(local.string()));
    ftp.SetRemoteFile(u"page.htm");
    bool changed = false;
    ftp.TransferProgress = [&](std::int64_t, std::int64_t) {
      if (changed) return;
      changed = true;
      if (c.grow)
        std::ofstream(local, std::ios::app) << TextLines(100000);
      else
        fs::resize_file(local, 100000);
    };
    const std::string text = Error([&] { ftp.UploadFile(); }, kErrLocalFile);
    EXPECT_NE(text.find("while it was sent"), std::string::npos) << text;
    EXPECT_NE(text.find("The remote file may be incomplete."), std::string::npos) << text;
    ftp.TransferProgress = nullptr;
  }
  // A file that stays as it is goes whole, in both modes.
  for (bool binary : {false, true}) {
    if (!ftp.Connected()) Connect(ftp, server);
    WriteFile(Local("page.htm"), TextLines(size));
    ftp.SetBinaryTransfer(binary);
    ftp.UploadFile();
    EXPECT_EQ(fs::file_size(server.Root() / "page.htm"), size);
  }
}

// A local entry that is no plain file is named as what it is, without waiting for a writer, both
// as the file to upload and as the file a download would replace (which stays as it was).
TEST_F(FtpTransfers, ALocalEntryThatIsNoPlainFileIsNamedAsWhatItIs) {
  Connect(ftp, server);
  WriteFile(server.Root() / "page.htm", "<p>remote</p>");
  const fs::path pipe = Local("pipe.htm");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path socketPath = Local("socket.htm");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const fs::path device = Local("device.htm");  // a link to a device: the device is what is named
  fs::create_symlink("/dev/null", device);
  fs::create_directories(Local("folder.htm"));
  struct Case {
    fs::path path;
    const char* kind;
  };
  for (const Case& c : {Case{pipe, "a named pipe"}, Case{socketPath, "a socket"}, Case{device, "a device"},
                        Case{Local("folder.htm"), "a folder"}}) {
    SCOPED_TRACE(c.kind);
    const std::string said = "The local file \"" + c.path.string() + "\" is " + c.kind + ", not a plain file.";
    ftp.SetLocalFile(U(c.path.string()));
    ftp.SetRemoteFile(u"up.htm");
    EXPECT_EQ(Error([&] { ftp.UploadFile(); }, kErrLocalFile), said);
    ftp.SetRemoteFile(u"page.htm");
    EXPECT_EQ(Error([&] { ftp.DownloadFile(); }, kErrLocalFile), said);
  }
  ::close(sock);
  EXPECT_FALSE(fs::exists(server.Root() / "up.htm"));
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_socket(socketPath));
  EXPECT_TRUE(fs::is_symlink(device));
  EXPECT_TRUE(ftp.Connected());
}

TEST_F(FtpTransfers, TextModeMovesContentThatIsNotTextByteForByteBothWays) {
  std::string noisy = Bytes(20000, 5);  // random bytes, no NUL, CR LF pairs among them
  for (char& ch : noisy)
    if (ch == '\0') ch = '\r';
  for (std::size_t i = 0; i + 1 < noisy.size(); i += 97) noisy.replace(i, 2, "\r\n");
  // UTF-16 without a mark; U+0A0D is CR LF in its bytes.
  const std::string utf16 = "\x1f\x04\x40\x04\x0d\x0a\x0a\x04\x32\x04\x35\x04";
  const std::string lateBinary = TextLines(200000) + "\r\n" + std::string("\0\x01\r\n", 4) + TextLines(1000);
  struct Case {
    const char* what;
    std::string content;
  };
  Connect(ftp, server);
  ftp.SetBinaryTransfer(false);
  int n = 0;
  for (const Case& c : {Case{"random bytes", noisy}, Case{"UTF-16 without a mark", utf16},
                        Case{"text, then a NUL after the first piece", lateBinary}}) {
    SCOPED_TRACE(c.what);
    const std::string name = "f" + std::to_string(++n) + ".txt";
    WriteFile(Local(name), c.content);
    ftp.SetLocalFile(U(Local(name).string()));
    ftp.SetRemoteFile(U(name));
    ftp.UploadFile();
    EXPECT_TRUE(ReadFile(server.Root() / name) == c.content);
    WriteFile(server.Root() / ("down-" + name), c.content);
    ftp.SetRemoteFile(U("down-" + name));
    ftp.SetLocalFile(U(Local("down-" + name).string()));
    ftp.DownloadFile();
    EXPECT_TRUE(ReadFile(Local("down-" + name)) == c.content);
  }
}

class FtpShortTransfers : public ScriptedFtpTest {};

TEST_F(FtpShortTransfers, ADownloadShorterThanTheListedSizeFailsAndLeavesNothing) {
  Start("halfsize");  // no SIZE; RETR sends half the file and calls it complete
  WriteFile(server.Root() / "page.htm", TextLines(100000));
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    ftp.SetBinaryTransfer(binary);
    ftp.SetRemoteFile(u"page.htm");
    ftp.SetLocalFile(U((server.LocalDir() / "page.htm").string()));
    EXPECT_EQ(List(ftp).at("page.htm").length, 100000);
    const std::string text = Error([&] { ftp.DownloadFile(); }, kErrTransferFailed);
    EXPECT_NE(text.find("50000 of the 100000 bytes"), std::string::npos) << text;
    EXPECT_EQ(Entries(server.LocalDir()), std::vector<std::string>{});
    EXPECT_TRUE(ftp.Connected());
  }
}

// An upload's progress counts what the server has taken, not what was handed to the system (its
// socket buffers hold far more than a slow server takes at once), and gives the whole file only
// once the server has confirmed it, in both modes.
TEST_F(FtpShortTransfers, AnUploadCountsWhatTheServerTookAndIsWholeOnlyOnceConfirmed) {
  Start("slowstor");  // the server reads 4 KiB every 0.05 seconds
  if (IsSkipped()) return;
  struct Case {
    const char* what;
    bool binary;
    std::string content;
  };
  // What the count may be ahead of the server's file: the server's socket and file buffers, and
  // the last bytes in the client's socket, which end the transfer without waiting.
  constexpr std::int64_t kBuffered = 128 * 1024;
  for (const Case& c : {Case{"binary", true, Bytes(300000, 9)}, Case{"text", false, TextLines(300000)}}) {
    SCOPED_TRACE(c.what);
    if (!ftp.Connected()) Connect(ftp, server);
    ftp.SetResponseTimeoutSeconds(60);  // the server's reply waits for it to read the whole file
    const fs::path stored = server.Root() / "up.bin";
    const fs::path local = server.LocalDir() / "up.bin";
    fs::remove(stored);
    WriteFile(local, c.content);
    std::int64_t ahead = 0, between = 0, storedWhenWhole = -1, last = -1;
    ftp.TransferProgress = [&](std::int64_t bytes, std::int64_t total) {
      std::error_code error;
      const auto size = fs::file_size(stored, error);
      const std::int64_t onServer = error ? 0 : static_cast<std::int64_t>(size);
      ahead = std::max(ahead, bytes - onServer);
      if (bytes > 0 && bytes < total) ++between;
      if (bytes == total && storedWhenWhole < 0) storedWhenWhole = onServer;
      last = bytes;
    };
    ftp.SetBinaryTransfer(c.binary);
    ftp.SetLocalFile(U(local.string()));
    ftp.SetRemoteFile(u"up.bin");
    ftp.UploadFile();
    ftp.TransferProgress = nullptr;
    EXPECT_EQ(ReadFile(stored), c.content);
    EXPECT_EQ(storedWhenWhole, static_cast<std::int64_t>(c.content.size()));
    EXPECT_EQ(last, static_cast<std::int64_t>(c.content.size()));
    EXPECT_LE(ahead, kBuffered);
    EXPECT_GT(between, 0);
  }
}

// While a transfer waits on the server (one that takes or sends its bytes slowly), the progress
// handler keeps being raised (a download's counts unchanged between the pieces that arrive, an
// upload's moving on as the server takes what was handed over long before), and an abort asked for
// then stops the transfer.
TEST_F(FtpShortTransfers, AWaitingTransferKeepsRaisingProgressAndCanBeStopped) {
  struct Case {
    const char* mode;
    bool upload;
  };
  for (const Case& c : {Case{"slowstor", true}, Case{"slowretr", false}}) {
    SCOPED_TRACE(c.mode);
    server.Stop();
    Start(c.mode);
    if (IsSkipped()) return;
    const std::string content = Bytes(8 << 20, 4);
    WriteFile(c.upload ? server.LocalDir() / "big.bin" : server.Root() / "big.bin", content);
    if (!c.upload) List(ftp);
    ftp.SetBinaryTransfer(true);
    ftp.SetRemoteFile(u"big.bin");
    ftp.SetLocalFile(U((server.LocalDir() / (c.upload ? "big.bin" : "down.bin")).string()));
    std::vector<std::pair<std::int64_t, std::int64_t>> events;
    int repeats = 0;
    ftp.TransferProgress = [&](std::int64_t bytes, std::int64_t total) {
      if (!events.empty()) {
        EXPECT_GE(bytes, events.back().first);
        if (events.back() == std::make_pair(bytes, total)) ++repeats;
      }
      events.emplace_back(bytes, total);
      EXPECT_EQ(total, static_cast<std::int64_t>(content.size()));
      EXPECT_LT(bytes, total);
      if (events.size() == 20) ftp.SetAbortTransfer(true);
    };
    const std::string text = Error([&] { c.upload ? ftp.UploadFile() : ftp.DownloadFile(); }, kErrTransferAborted);
    EXPECT_EQ(events.size(), 20u);
    if (!c.upload) {
      EXPECT_GT(repeats, 0);
    }
    EXPECT_NE(text.find("big.bin"), std::string::npos) << text;
    if (c.upload) {
      EXPECT_NE(text.find("may be incomplete"), std::string::npos) << text;
    }
    EXPECT_FALSE(fs::exists(server.LocalDir() / "down.bin"));
  }
}

}  // namespace
}  // namespace zftp::test
