// EzFtp against the scripted server: odd listings, stalls, idle closes, long replies, raw line ends.
#include <chrono>
#include <cstdio>
#include <map>
#include <filesystem>
#include <thread>
#include <vector>

#include "FtpTestUtil.h"

namespace zftp::test {
namespace {

namespace fs = std::filesystem;

class FtpHostile : public ::testing::Test {
 protected:
  void Start(const std::string& mode) {
    if (!FtpServer::Available()) GTEST_SKIP() << "/usr/bin/python3 cannot import pyftpdlib (install python3-pyftpdlib)";
    FtpServer::Options options;
    options.scriptedMode = mode;
    options.listingFile = (server.LocalDir().parent_path() / "listing.txt").string();
    listingFile = options.listingFile;
    std::string error;
    ASSERT_TRUE(server.Start(options, &error)) << error;
    Connect(ftp, server);
  }
  std::string Error(const std::function<void()>& action, std::int32_t number) {
    return ExpectError(action, number, server.Settings().password);
  }

  FtpServer server;
  fs::path listingFile;
  EzFtp ftp;
};

const char* const kUnixLine = "-rw-r--r--    1 owner    group         %s Jan 01 12:00 %s\r\n";

std::string UnixLine(const std::string& size, const std::string& name, char type = '-') {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, kUnixLine, size.c_str(), name.c_str());
  std::string line = buffer;
  line[0] = type;
  return line;
}

TEST_F(FtpHostile, ListingsWithTraversalNamesLinksAndDosLinesAreFiltered) {
  Start("listing");
  struct Case {
    const char* what;
    std::string listing;
    std::map<std::string, Listed> expected;
  };
  const std::vector<Case> cases = {
      {"unix lines with hostile names",
       UnixLine("10", "ok.txt") + UnixLine("4096", "folder", 'd') + UnixLine("4096", ".", 'd') +
           UnixLine("4096", "..", 'd') + UnixLine("5", "../etc/passwd") + UnixLine("5", "a/b") +
           UnixLine("7", "link -> /etc/passwd", 'l') + UnixLine("3", "name with  blanks") +
           UnixLine("9000000000", "huge.iso"),
       {{"ok.txt", {kAttrNormal, 10}},
        {"folder", {kAttrDirectory, 4096}},
        {"link", {kAttrNormal, 7}},
        {"name with  blanks", {kAttrNormal, 3}},
        {"huge.iso", {kAttrNormal, 9000000000}}}},
      {"DOS lines",
       "01-02-20  10:00AM       <DIR>          My Folder\r\n"
       "01-02-20  10:01PM                 1234 file one.txt\r\n",
       {{"My Folder", {kAttrDirectory, 0}}, {"file one.txt", {kAttrNormal, 1234}}}},
      {"nothing at all", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(listingFile, c.listing);
    std::map<std::string, Listed> listed = List(ftp);
    // The DOS length of a folder is whatever the listing parser leaves; only the kind matters.
    if (listed.count("My Folder")) listed["My Folder"].length = 0;
    EXPECT_EQ(listed, c.expected);
  }
}

TEST_F(FtpHostile, UnreadableListingsFailCleanlyAndTheSessionGoesOn) {
  Start("listing");
  const std::vector<std::string> listings = {
      "this is not a listing\r\nnor is this\r\n",
      UnixLine("10", "ok.txt") + "garbage line\r\n",
      UnixLine("10", std::string(100000, 'n')),
      UnixLine("99999999999999999999999999", "big"),
      std::string(300000, 'x') + "\r\n",
      std::string("-rw-r--r--\0\0\0 1 a b 1 Jan 01 12:00 nul\r\n", 40),
  };
  for (const std::string& listing : listings) {
    SCOPED_TRACE(listing.substr(0, 60));
    WriteFile(listingFile, listing);
    std::size_t delivered = 0;
    ftp.NextDirectoryEntry = [&](const std::u16string& name, std::int32_t attributes, std::int64_t) {
      ++delivered;
      EXPECT_TRUE(attributes == kAttrNormal || attributes == kAttrDirectory);
      EXPECT_EQ(name.find(u'/'), std::u16string::npos);
    };
    try {
      ftp.ListRemoteDirectory(u"*.*");
    } catch (const zcom::ComError& error) {
      EXPECT_NE(error.Number(), kErrConnectionLost) << error.what();
      EXPECT_LT(std::string(error.what()).size(), 1000u);
    }
    EXPECT_LE(delivered, 2u);
    WriteFile(listingFile, UnixLine("1", "fine.txt"));
    EXPECT_EQ(List(ftp).size(), 1u);  // the object still works, on the same session
  }
}

TEST_F(FtpHostile, ServerThatStopsMidTransferGivesConnectionLostAndNoFile) {
  Start("stall");
  WriteFile(server.Root() / "big.bin", Bytes(1000000, 9));
  const fs::path local = server.LocalDir() / "big.bin";
  WriteFile(local, "older copy");
  ftp.SetResponseTimeoutSeconds(2);
  ftp.SetBinaryTransfer(true);
  ftp.SetRemoteFile(u"big.bin");
  ftp.SetLocalFile(U(local.string()));
  std::int64_t seen = 0;
  ftp.TransferProgress = [&](std::int64_t bytes, std::int64_t total) {
    seen = bytes;
    EXPECT_EQ(total, 1000000);
  };
  const auto start = std::chrono::steady_clock::now();
  Error([&] { ftp.DownloadFile(); }, kErrConnectionLost);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_GT(seen, 0);
  EXPECT_LT(seen, 1000000);
  EXPECT_FALSE(ftp.Connected());
  EXPECT_EQ(Entries(server.LocalDir()), std::vector<std::string>{"big.bin"});
  EXPECT_EQ(ReadFile(local), "older copy");
}

TEST_F(FtpHostile, IdleCloseWith421IsAConnectionLoss) {
  Start("idle");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  Error([&] { ftp.ListRemoteDirectory(u"*.*"); }, kErrConnectionLost);
  EXPECT_FALSE(ftp.Connected());
  // Reconnecting works.
  Connect(ftp, server);
  EXPECT_TRUE(List(ftp).empty());
}

TEST_F(FtpHostile, VeryLongRepliesGiveABoundedErrorText) {
  Start("longreply");
  const std::string text = [&] {
    try {
      ftp.SetRemoteDirectory(u"anything");
    } catch (const zcom::ComError& error) {
      return std::string(error.what());
    }
    ADD_FAILURE() << "no error";
    return std::string();
  }();
  EXPECT_LT(text.size(), 1000u);
  EXPECT_EQ(ftp.RemoteDirectory(), u"/");
}

TEST_F(FtpHostile, AsciiTransfersPutCrLfOnTheWireAndTakeItOff) {
  Start("rawtype");  // acknowledges TYPE A but stores and sends bytes unchanged
  const fs::path local = server.LocalDir() / "lines.txt";
  WriteFile(local, "one\ntwo\r\nthree\n\nlone\rcr");
  ftp.SetBinaryTransfer(false);
  ftp.SetLocalFile(U(local.string()));
  ftp.SetRemoteFile(u"lines.txt");
  ftp.UploadFile();
  EXPECT_EQ(ReadFile(server.Root() / "lines.txt"), "one\r\ntwo\r\nthree\r\n\r\nlone\rcr");

  WriteFile(server.Root() / "dos.txt", "a\r\nb\r\n\r\nc");
  ftp.SetRemoteFile(u"dos.txt");
  ftp.SetLocalFile(U((server.LocalDir() / "dos.txt").string()));
  ftp.DownloadFile();
  EXPECT_EQ(ReadFile(server.LocalDir() / "dos.txt"), "a\nb\n\nc");
}

}  // namespace
}  // namespace zftp::test
