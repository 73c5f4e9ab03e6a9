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

class FtpHostile : public ScriptedFtpTest {};

// A Unix "ls -l" line with the size and name filled in; UnixLine overwrites its first character
// with the entry type.
const char* const kUnixLine = "-rw-r--r--    1 owner    group         %s Jan 01 12:00 %s\r\n";

std::string UnixLine(const std::string& size, const std::string& name, char type = '-') {
  // snprintf cuts anything past 511 bytes. A name of 100000 characters therefore also loses the
  // trailing CR LF.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, kUnixLine, size.c_str(), name.c_str());
  std::string line = buffer;
  line[0] = type;
  return line;
}

// The scripted server answers every LIST with the contents of listingFile, which each case
// rewrites.
TEST_F(FtpHostile, ListingsWithTraversalNamesLinksAndDosLinesAreFiltered) {
  Start("listing");
  struct Case {
    const char* what;
    std::string listing;
    std::map<std::string, Listed> expected;
  };
  // ".", "..", "../etc/passwd" and "a/b" must be dropped. The link is listed under the part before
  // " -> " as a plain file. A size beyond 32 bits and doubled blanks inside a name are kept.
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
  // Cases: lines that are no listing, garbage after a good line, a name too long for the line
  // buffer, a size of 26 digits that no int64 holds, a line of 300000 bytes, and a line with
  // embedded NULs built with an explicit length of 40.
  const std::vector<std::string> listings = {
      "this is not a listing\r\nnor is this\r\n", UnixLine("10", "ok.txt") + "garbage line\r\n",
      UnixLine("10", std::string(100000, 'n')),   UnixLine("99999999999999999999999999", "big"),
      std::string(300000, 'x') + "\r\n",          std::string("-rw-r--r--\0\0\0 1 a b 1 Jan 01 12:00 nul\r\n", 40),
  };
  for (const std::string& listing : listings) {
    SCOPED_TRACE(listing.substr(0, 60));
    WriteFile(listingFile, listing);
    std::size_t delivered = 0;
    // Whatever gets delivered must still be a file or folder with no slash in its name.
    ftp.NextDirectoryEntry = [&](const std::u16string& name, std::int32_t attributes, std::int64_t) {
      ++delivered;
      EXPECT_TRUE(attributes == kAttrNormal || attributes == kAttrDirectory);
      EXPECT_EQ(name.find(u'/'), std::u16string::npos);
    };
    // Either outcome is accepted: failing, or delivering a few entries. A failure must not drop
    // the connection, and its text must stay short.
    try {
      ftp.ListRemoteDirectory(u"*.*");
    } catch (const zcom::ComError& error) {
      EXPECT_NE(error.Number(), kErrConnectionLost) << error.what();
      EXPECT_LT(std::string(error.what()).size(), 1000u);
    }
    // At most 2 entries, since only the second listing holds a readable line.
    EXPECT_LE(delivered, 2u);
    // A good listing right afterwards shows that the failure left the control connection usable.
    WriteFile(listingFile, UnixLine("1", "fine.txt"));
    EXPECT_EQ(List(ftp).size(), 1u);  // the object still works, on the same session
  }
}

TEST_F(FtpHostile, ServerThatStopsMidTransferGivesConnectionLostAndNoFile) {
  Start("stall");
  WriteFile(server.Root() / "big.bin", Bytes(1000000, 9));
  const fs::path local = server.LocalDir() / "big.bin";
  // The existing local copy must still be intact after the failed download.
  WriteFile(local, "older copy");
  // Short response and low-speed limits make the stall end well within the 30 s bound checked
  // below.
  ftp.SetResponseTimeoutSeconds(2);
  ftp.SetLowSpeedTimeSeconds(2);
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
  // Progress between 0 and the total shows the stall came after the transfer had started.
  EXPECT_GT(seen, 0);
  EXPECT_LT(seen, 1000000);
  EXPECT_FALSE(ftp.Connected());
  // Only the older copy is left, so the partial download is not kept under any name.
  EXPECT_EQ(Entries(server.LocalDir()), std::vector<std::string>{"big.bin"});
  EXPECT_EQ(ReadFile(local), "older copy");
}

TEST_F(FtpHostile, IdleCloseWith421IsAConnectionLoss) {
  Start("idle");
  // The pause outlasts the idle mode's wait, so the server has already closed the session with 421
  // when the next command is sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  // The reason the server gave as it closed is the reason given.
  const std::string text = Error([&] { ftp.ListRemoteDirectory(u"*.*"); }, kErrConnectionLost);
  // The error quotes the server's own reply code after ": ".
  EXPECT_NE(text.find(": 421 "), std::string::npos) << text;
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
  // The long reply is cut to under 1000 characters in the error text.
  EXPECT_LT(text.size(), 1000u);
  // The change failed, so the client still reports the folder it started in.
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
  // A bare LF gains a CR, an existing CR LF is not doubled, and a lone CR passes unchanged.
  EXPECT_EQ(ReadFile(server.Root() / "lines.txt"), "one\r\ntwo\r\nthree\r\n\r\nlone\rcr");

  // The server sends these bytes as they are, so the client alone turns each CR LF into LF.
  WriteFile(server.Root() / "dos.txt", "a\r\nb\r\n\r\nc");
  ftp.SetRemoteFile(u"dos.txt");
  ftp.SetLocalFile(U((server.LocalDir() / "dos.txt").string()));
  ftp.DownloadFile();
  EXPECT_EQ(ReadFile(server.LocalDir() / "dos.txt"), "a\nb\n\nc");
}

TEST_F(FtpHostile, EndlessAndHugeListingsStopAtTheLimitsAndTheSessionGoesOn) {
  Start("endless");
  // The endless mode never ends its listing, so only a limit can stop the read.
  ftp.SetMaxListingEntries(5000);
  const auto start = std::chrono::steady_clock::now();
  std::size_t delivered = 0;
  ftp.NextDirectoryEntry = [&](const std::u16string&, std::int32_t, std::int64_t) { ++delivered; };
  const std::string text = Error([&] { ftp.ListRemoteDirectory(u"*.*"); }, kErrBadListing);
  EXPECT_NE(text.find("limit of 5000 entries"), std::string::npos) << text;
  // No entry reaches the handler once the limit is hit, not even the first 5000.
  EXPECT_EQ(delivered, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // The bytes limit, on the same endless listing; then the object still answers.
  ftp.SetMaxListingEntries(1000000);
  // The entry limit is raised out of reach, so only the byte limit can end this second listing.
  ftp.SetMaxListingBytes(100000);
  Error([&] { ftp.ListRemoteDirectory(u"*.*"); }, kErrBadListing);
  ftp.NextDirectoryEntry = nullptr;
  // A limit may close the session, so the session is reopened before the check that the object
  // still works.
  if (!ftp.Connected()) Connect(ftp, server);
  ftp.SetRemoteDirectory(u"/");
  EXPECT_EQ(ftp.RemoteDirectory(), u"/");
}

TEST_F(FtpHostile, TricklingTransfersEndAtTheLowSpeedAndTotalTimeLimits) {
  Start("trickle");
  WriteFile(server.Root() / "slow.bin", Bytes(100000, 3));
  const fs::path local = server.LocalDir() / "slow.bin";
  struct Case {
    const char* what;
    int lowSpeedTime;
    int totalTime;
    const char* says;
  };
  // Each case leaves the other limit and the response timeout at 600 s, so only the limit under
  // test can end the trickle. Under 1024 bytes per second for 2 s ends the first case; 3 s in
  // total ends the second.
  for (const Case& c :
       {Case{"low speed", 2, 600, "bytes per second"}, Case{"total time", 600, 3, "longer than the limit"}}) {
    SCOPED_TRACE(c.what);
    if (!ftp.Connected()) Connect(ftp, server);
    ftp.SetLowSpeedLimit(1024);
    ftp.SetLowSpeedTimeSeconds(c.lowSpeedTime);
    ftp.SetTotalTimeoutSeconds(c.totalTime);
    ftp.SetResponseTimeoutSeconds(600);
    ftp.SetBinaryTransfer(true);
    ftp.SetRemoteFile(u"slow.bin");
    ftp.SetLocalFile(U(local.string()));
    const auto start = std::chrono::steady_clock::now();
    const std::string text = Error([&] { ftp.DownloadFile(); }, kErrConnectionLost);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Neither the target nor any temporary file is left behind.
    EXPECT_FALSE(fs::exists(local));
    EXPECT_EQ(Entries(server.LocalDir()), std::vector<std::string>{});
  }
  // Fresh objects, so these are the constructor's defaults and not the values set above.
  EXPECT_EQ(EzFtp().LowSpeedLimit(), 1024);  // the defaults
  EXPECT_EQ(EzFtp().LowSpeedTimeSeconds(), 60);
}

TEST_F(FtpHostile, HostileNamesAreLeftOutOneByOneAndBlanksAndLatin1NamesKept) {
  Start("listing");
  // The lines hold a CR, an escape sequence, the C1 control U+0085 in UTF-8, a BEL, a tab, two
  // leading blanks, and café in both Latin-1 and UTF-8. A "total" line closes the listing.
  WriteFile(listingFile, UnixLine("1", "ok.txt") + UnixLine("2", "lone\rcr.txt") + UnixLine("3", "esc\x1b[31m.txt") +
                             UnixLine("4", "c1\xc2\x85.txt") + UnixLine("5", "bell\x07") +
                             UnixLine("6", "  two blanks.txt") + UnixLine("7", "caf\xe9.txt") +
                             UnixLine("8", "caf\xc3\xa9.txt") + UnixLine("9", "tab\there.txt") + "total 12\r\n");
  // The names with control characters are dropped one by one without losing their neighbours.
  // Leading blanks are kept, and the "total" line gives no entry.
  std::map<std::string, Listed> listed = List(ftp);
  // The listing comes in ASCII mode, where the lone CR arrives as a line end: "lone" reads as an
  // entry of its own and the unreadable rest of the line is skipped alone.
  const std::map<std::string, Listed> expected = {
      {"ok.txt", {kAttrNormal, 1}},
      {"lone", {kAttrNormal, 2}},
      {"  two blanks.txt", {kAttrNormal, 6}},
      {N(u"caf\u00e9.txt"), {kAttrNormal, 8}},                          // the UTF-8 name keeps the plain reading
      {N(zcom::Utf8ToUtf16Lossless("caf\xe9.txt")), {kAttrNormal, 7}},  // its Latin-1 twin stays apart
  };
  EXPECT_EQ(listed, expected);
  // Alone, with no UTF-8 twin beside it, the Latin-1 name is shown in the plain way as U+00E9.
  WriteFile(listingFile, UnixLine("7", "caf\xe9.txt"));
  EXPECT_EQ(List(ftp), (std::map<std::string, Listed>{{N(u"caf\u00e9.txt"), {kAttrNormal, 7}}}));
}

TEST_F(FtpHostile, NamesThatAreNotUtf8AreShownAsLatin1AndReachedByTheirBytes) {
  Start("bytes");
  // In bytes mode the server keeps names as raw bytes, here a folder and a file whose names are
  // not valid UTF-8.
  WriteFile(server.Root() / "lat\xe9" / "inner\xe0.txt", "latin");
  WriteFile(server.Root() / " lead.txt", "blank");
  std::map<std::string, Listed> top = List(ftp);
  ASSERT_EQ(top.count(N(u"lat\u00e9")), 1u);
  EXPECT_EQ(top[N(u"lat\u00e9")].attributes, kAttrDirectory);
  ASSERT_EQ(top.count(" lead.txt"), 1u);
  // The name shown as U+00E9 has to be sent back as the single byte 0xe9 for the server to find
  // the folder.
  ftp.SetRemoteDirectory(u"lat\u00e9");
  EXPECT_EQ(ftp.RemoteDirectory(), u"/lat\u00e9");
  EXPECT_EQ(List(ftp).count(N(u"inner\u00e0.txt")), 1u);
  ftp.SetBinaryTransfer(true);
  ftp.SetRemoteFile(u"inner\u00e0.txt");
  ftp.SetLocalFile(U((server.LocalDir() / "inner.txt").string()));
  ftp.DownloadFile();
  EXPECT_EQ(ReadFile(server.LocalDir() / "inner.txt"), "latin");
  ftp.SetRemoteDirectory(u"/");
  // The leading blank is part of the name sent to the server, not trimmed away.
  ftp.SetRemoteFile(u" lead.txt");
  ftp.SetLocalFile(U((server.LocalDir() / "lead.txt").string()));
  ftp.DownloadFile();
  EXPECT_EQ(ReadFile(server.LocalDir() / "lead.txt"), "blank");
}

TEST_F(FtpHostile, AnEchoedPasswordIsMaskedBeforeTheReplyIsCleanedOrCut) {
  struct Case {
    const char* what;
    std::string password;
  };
  for (const Case& c :
       {Case{"tab", "pa\tss-word"}, Case{"long", std::string(320, 'k') + "Z"}, Case{"one letter", "e"}}) {
    SCOPED_TRACE(c.what);
    server.Stop();
    Start("echo", c.password);
    if (IsSkipped()) return;
    // An empty password is passed, so ExpectError skips its own password check. The one-letter
    // password "e" would match almost any text.
    const std::string text = ExpectError([&] { ftp.SetRemoteDirectory(u"/there"); }, kErrRemoteNotFound, "");
    if (c.password.size() >= 4) {
      EXPECT_EQ(text.find(c.password), std::string::npos) << text;
      // The tab case also must not show its text with the tab cleaned to a blank. The long case
      // must not show its first 40 characters, as a cut reply would.
      const std::string cleaned = c.password.find('\t') != std::string::npos ? "pa ss-word" : c.password.substr(0, 40);
      EXPECT_EQ(text.find(cleaned), std::string::npos) << text;
    } else {
      // Only the whole word is masked (tested with the masking rule itself): the text reads as written.
      EXPECT_NE(text.find("The remote folder \"/there\" does not exist or cannot be opened: 550 yyy"),
                std::string::npos)
          << text;
      EXPECT_EQ(text.find("***"), std::string::npos) << text;
    }
  }
}

// The server names no absolute login folder (no PWD, or a relative answer): after the client has
// changed folder, paths built from the login folder still reach the login folder's entries, never
// those of the same name elsewhere.
TEST_F(FtpHostile, WithoutAnAbsoluteLoginFolderItsPathsStayRightAfterAChangeOfFolder) {
  for (const char* mode : {"nopwd", "relpwd"}) {
    SCOPED_TRACE(mode);
    server.Stop();
    // connect is false so the folder tree exists before the login. The checks below show the login
    // folder is Root()/home.
    Start(mode, FtpServer::Options().password, false);
    if (IsSkipped()) return;
    const fs::path home = server.Root() / "home";
    fs::create_directories(server.Root() / "old");
    fs::create_directories(home / "old");
    fs::create_directories(home / "sub" / "home");
    WriteFile(server.Root() / "p.txt", "top\n");
    WriteFile(home / "p.txt", "home\n");
    WriteFile(home / "sub" / "s.txt", "s\n");
    Connect(ftp, server);
    EXPECT_EQ(List(ftp).count("p.txt"), 1u);
    ftp.SetRemoteDirectory(u"sub");
    EXPECT_EQ(List(ftp).count("s.txt"), 1u);
    // From "sub", these ".." paths must reach home/old and home/p.txt, not the entries of the same
    // name under Root().
    ftp.RemoveRemoteDirectory(u"../old");
    ftp.DeleteRemoteFile(u"../p.txt");
    // An empty path returns to the login folder, whose listing holds "sub".
    ftp.SetRemoteDirectory(u"");
    EXPECT_EQ(List(ftp).count("sub"), 1u);
    EXPECT_FALSE(fs::exists(home / "old"));
    EXPECT_FALSE(fs::exists(home / "p.txt"));
    EXPECT_TRUE(fs::is_directory(server.Root() / "old"));
    EXPECT_TRUE(fs::exists(server.Root() / "p.txt"));
    // home/sub/home survives, so no path was resolved by joining "home" onto the current folder.
    EXPECT_TRUE(fs::is_directory(home / "sub" / "home"));
    ftp.CloseConnection();
  }
}

}  // namespace
}  // namespace zftp::test
