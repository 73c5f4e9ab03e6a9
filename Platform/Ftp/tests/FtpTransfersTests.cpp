// Transfers that end short, local files that changed while they were sent or are no plain files,
// and content that text mode must move byte for byte.
#include <sys/stat.h>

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

TEST_F(FtpTransfers, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
  Connect(ftp, server);
  const fs::path pipe = Local("pipe.htm");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ftp.SetLocalFile(U(pipe.string()));
  ftp.SetRemoteFile(u"pipe.htm");
  const std::string text = Error([&] { ftp.UploadFile(); }, kErrLocalFile);
  EXPECT_NE(text.find("is not a plain file"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(server.Root() / "pipe.htm"));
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

}  // namespace
}  // namespace zftp::test
