// A download is complete only when exactly the file's size arrived: the size the folder listing
// showed, whatever the server says of it otherwise (a SIZE reply that is smaller, negative or a
// refusal, a smaller size announced when the transfer opens); without a listing, the server's SIZE
// reply; without either, a bound. More or fewer bytes fail with both numbers and keep the local file.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FtpTestUtil.h"

namespace zftp::test {
namespace {

namespace fs = std::filesystem;

class FtpDownloadSize : public ScriptedFtpTest {
 protected:
  static constexpr std::size_t kSize = 100000;
  void SetUp() override { content = Bytes(kSize, 11); }
  // Downloads big.bin over an existing local copy; the error text, or "" when it arrived.
  std::string Download(bool listFirst) {
    WriteFile(server.Root() / "big.bin", content);
    WriteFile(Local(), "older copy");
    if (listFirst) {
      EXPECT_EQ(List(ftp).at("big.bin").length, static_cast<std::int64_t>(kSize));
    }
    ftp.SetBinaryTransfer(true);
    ftp.SetRemoteFile(u"big.bin");
    ftp.SetLocalFile(U(Local().string()));
    try {
      ftp.DownloadFile();
    } catch (const zcom::ComError& error) {
      EXPECT_EQ(error.Number(), kErrTransferFailed) << error.what();
      EXPECT_EQ(ReadFile(Local()), "older copy");
      EXPECT_EQ(Entries(server.LocalDir()), std::vector<std::string>{"big.bin"});
      return error.what();
    }
    return "";
  }
  fs::path Local() const { return server.LocalDir() / "big.bin"; }
  std::string content;
};

// Whatever SIZE says, or the reply that opens the transfer announces, the listed file comes whole;
// the progress counts out of the listed size.
TEST_F(FtpDownloadSize, AListedFileComesWholeWhateverTheServerSaysOfItsSize) {
  for (const char* mode : {"smallsize", "negsize", "size550", "announce"}) {
    SCOPED_TRACE(mode);
    server.Stop();
    Start(mode);
    if (IsSkipped()) return;
    std::int64_t lastTotal = -1;
    ftp.TransferProgress = [&](std::int64_t, std::int64_t total) { lastTotal = total; };
    EXPECT_EQ(Download(true), "");
    EXPECT_TRUE(ReadFile(Local()) == content);
    EXPECT_EQ(lastTotal, static_cast<std::int64_t>(kSize));
    // In text mode too (the file is not text: it keeps its bytes).
    ftp.SetBinaryTransfer(false);
    fs::remove(Local());
    ftp.DownloadFile();
    EXPECT_TRUE(ReadFile(Local()) == content);
  }
}

// Without a listing, the server's SIZE reply is the measure when it gives one that is a size;
// a refusal, or a size that is none, leaves the bound, and the file comes whole.
TEST_F(FtpDownloadSize, WithoutAListingTheSizeReplyIsTheMeasure) {
  struct Case {
    const char* mode;
    const char* error;  // "" when the file arrives whole
  };
  for (const Case& c : {Case{"smallsize", "the server sent more than the 50000 bytes its SIZE reply gave (at least"},
                        Case{"negsize", ""}, Case{"size550", ""}, Case{"announce", ""}, Case{"stock", ""}}) {
    SCOPED_TRACE(c.mode);
    server.Stop();
    Start(c.mode);
    if (IsSkipped()) return;
    const std::string text = Download(false);
    if (*c.error) {
      EXPECT_NE(text.find(c.error), std::string::npos) << text;
      EXPECT_NE(text.find("\"/big.bin\""), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, "");
      EXPECT_TRUE(ReadFile(Local()) == content);
    }
  }
}

// More bytes than the listing gave, fewer, or bytes without end: the download fails with both
// numbers, stops at the first byte too many, and the session goes on.
TEST_F(FtpDownloadSize, MoreOrFewerBytesThanListedFailAndNameBothNumbers) {
  struct Case {
    const char* mode;
    bool listFirst;
    std::int64_t bound;
    const char* error;
  };
  for (const Case& c : {
           Case{"longretr", true, 0, "the server sent more than the 100000 bytes the folder listing gave (at least 1"},
           Case{"halfsize", true, 0, "only 50000 of the 100000 bytes the folder listing gave arrived"},
           Case{"endlessretr", true, 0, "the server sent more than the 100000 bytes the folder listing gave"},
           Case{"endlessretr", false, 1 << 20,
                "the server gave no size for the file and sent more than the limit of "
                "1048576 bytes."},
       }) {
    SCOPED_TRACE(std::string(c.mode) + (c.listFirst ? ", listed" : ", not listed"));
    server.Stop();
    Start(c.mode);
    if (IsSkipped()) return;
    if (c.bound) ftp.SetMaxUnsizedDownloadBytes(c.bound);
    const std::string text = Download(c.listFirst);
    EXPECT_NE(text.find(c.error), std::string::npos) << text;
    EXPECT_TRUE(ftp.Connected());
    EXPECT_EQ(List(ftp).count("big.bin"), 1u);
  }
  EXPECT_EQ(EzFtp().MaxUnsizedDownloadBytes(), std::int64_t{4} << 30);
}

// A replaced file keeps its permission bits, as a copy over it would; a new file gets the mask's.
TEST_F(FtpDownloadSize, AReplacedFileKeepsItsPermissionBits) {
  Start("stock");
  if (IsSkipped()) return;
  WriteFile(server.Root() / "page.html", "<p>new</p>\n");
  WriteFile(server.Root() / "run.cgi", "#!/bin/sh\n");
  struct Case {
    const char* remote;
    const char* local;
    int mode;  // of the existing local file; 0: none
  };
  const mode_t mask = ::umask(022);
  ::umask(mask);
  for (const Case& c :
       {Case{"page.html", "kept.html", 0640}, Case{"run.cgi", "run.cgi", 0750}, Case{"page.html", "new.html", 0}}) {
    SCOPED_TRACE(c.local);
    const fs::path local = server.LocalDir() / c.local;
    if (c.mode) {
      WriteFile(local, "old");
      ASSERT_EQ(::chmod(local.c_str(), static_cast<mode_t>(c.mode)), 0);
    }
    ftp.SetRemoteFile(U(c.remote));
    ftp.SetLocalFile(U(local.string()));
    ftp.DownloadFile();
    struct stat info {};
    ASSERT_EQ(::stat(local.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode ? static_cast<mode_t>(c.mode) : (0666 & ~mask));
    EXPECT_NE(ReadFile(local), "old");
  }
}

}  // namespace
}  // namespace zftp::test
