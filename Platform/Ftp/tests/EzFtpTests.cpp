// EzFtp against a real FTP server (pyftpdlib on 127.0.0.1).
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "FtpTestUtil.h"

namespace zftp::test {
namespace {

namespace fs = std::filesystem;

// Fixture for every test here except the last: `server` comes from FtpServerTest, and one EzFtp
// object serves all the steps of a test, so state set in one step (remote folder, binary flag,
// handlers) carries into the next.
class FtpClient : public FtpServerTest {
 protected:
  // Read from the server's settings on each call; the wrong-password test builds its bad password
  // by prefixing this one.
  const std::string& Password() const { return server.Settings().password; }
  // Wraps ExpectError with the server's password so callers give only the action and the expected
  // error number; the text ExpectError returns is passed back for tests that search the message.
  std::string Error(const std::function<void()>& action, std::int32_t number) {
    return ExpectError(action, number, Password());
  }
  // Paths in the client-side folder; tests compare its Entries with an exact list, so any extra
  // file a transfer leaves there fails them.
  fs::path Local(const std::string& name) const { return server.LocalDir() / name; }
  EzFtp ftp;
};

// Closing is checked three ways: before any connection, twice in a row, and as making later calls
// fail with kErrConnectionLost.
TEST_F(FtpClient, ConnectReportsTheLoginFolderAndCloseIsIdempotent) {
  ftp.CloseConnection();  // nothing open: no effect, no error
  EXPECT_FALSE(ftp.Connected());
  Connect(ftp, server);
  EXPECT_TRUE(ftp.Connected());
  EXPECT_EQ(ftp.RemoteHost(), U(server.HostPort()));
  EXPECT_EQ(ftp.RemoteDirectory(), u"/");
  ftp.CloseConnection();
  ftp.CloseConnection();
  EXPECT_FALSE(ftp.Connected());
  // After an explicit close a listing gives kErrConnectionLost, the same number a dropped
  // connection gives in the later tests.
  Error([&] { ftp.ListRemoteDirectory(u"*.*"); }, kErrConnectionLost);
  // Reconnecting starts again in the login folder.
  fs::create_directories(server.Root() / "sub");
  // Connecting again on an open object after moving into "sub" must report "/", so the remote
  // folder is not carried over from the earlier session.
  Connect(ftp, server);
  ftp.SetRemoteDirectory(u"sub");
  Connect(ftp, server);
  EXPECT_EQ(ftp.RemoteDirectory(), u"/");
}

// Wrong password first, then a stopped server; the second attempt must give kErrConnectFailed
// within the 3-second connect timeout and leave the object disconnected.
TEST_F(FtpClient, WrongPasswordAndUnreachableServer) {
  ftp.SetRemoteHost(U(server.HostPort()));
  ftp.SetUserName(U(server.Settings().user));
  ftp.SetUserPassword(U("not-" + Password()));
  const std::string text = ExpectError([&] { ftp.OpenConnection(); }, kErrLoginFailed, "not-" + Password());
  // The wrong password ends with the right one, so finding no copy of the right one also shows the
  // wrong one is absent from the message.
  EXPECT_EQ(text.find(Password()), std::string::npos);
  EXPECT_FALSE(ftp.Connected());

  ftp.SetUserPassword(U(Password()));
  server.Stop();
  ftp.SetConnectTimeoutSeconds(3);
  Error([&] { ftp.OpenConnection(); }, kErrConnectFailed);
  EXPECT_FALSE(ftp.Connected());
  // Closing after a failed connect must not throw.
  ftp.CloseConnection();
}

// The server is stopped before the loop, so each bad host must be refused by its own checks:
// kErrInvalidArgument here proves no connection was tried.
TEST_F(FtpClient, BadHostNamesAndCredentialsAreRefusedBeforeConnecting) {
  // The server is stopped: an attempt to connect would give kErrConnectFailed instead.
  const std::string port = std::to_string(server.Port());
  server.Stop();
  // Cases: empty, port 0, port 65536 (above the 16-bit range), a service name, an empty port, a
  // path, a user part, an open bracket, a CR LF with a command after it, a blank and a URL scheme.
  for (const std::string& host : std::vector<std::string>{
           "", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:http", "127.0.0.1:", "127.0.0.1/x", "me@127.0.0.1", "[::1",
           "127.0.0.1:" + port + "\r\nUSER x", "local host", "ftp://127.0.0.1"}) {
    SCOPED_TRACE(host);
    ftp.SetRemoteHost(U(host));
    Error([&] { ftp.OpenConnection(); }, kErrInvalidArgument);
  }
  // A well-formed host and port reads back unchanged even though nothing listens there: setting it
  // does not contact the server.
  ftp.SetRemoteHost(U("127.0.0.1:" + port));
  EXPECT_EQ(ftp.RemoteHost(), U("127.0.0.1:" + port));
  // The NUL case is built with an explicit length of 3; from the bare literal the string would end
  // at the NUL.
  for (const std::u16string& bad :
       std::vector<std::u16string>{std::u16string(u"a\rb"), std::u16string(u"a\nb"), std::u16string(u"a\0b", 3)}) {
    ftp.SetUserName(bad);
    ftp.SetUserPassword(u"pw");
    Error([&] { ftp.OpenConnection(); }, kErrInvalidArgument);
    // The user name is made valid again so the next refusal can come only from the password.
    ftp.SetUserName(u"user");
    ftp.SetUserPassword(bad);
    Error([&] { ftp.OpenConnection(); }, kErrInvalidArgument);
  }
  // Longer than the transfer library sends in one command (counted in UTF-8 bytes): said to be too
  // long, not taken for a lack of memory; a password is not shown.
  const std::u16string longName(kMaxLoginBytes + 1, u'u');
  // Each é is two UTF-8 bytes, so this is at least kMaxLoginBytes + 1 bytes while being about half
  // that many UTF-16 units; a length check counted in units would let it through.
  const std::u16string longAccents(kMaxLoginBytes / 2 + 1, u'\u00e9');
  for (const std::u16string& tooLong : {longName, longAccents}) {
    ftp.SetUserName(tooLong);
    ftp.SetUserPassword(u"pw");
    EXPECT_NE(Error([&] { ftp.OpenConnection(); }, kErrInvalidArgument).find("too long"), std::string::npos);
    ftp.SetUserName(u"user");
    ftp.SetUserPassword(tooLong);
    // Here the long password itself, in UTF-8, goes to ExpectError where Error would pass the
    // server's password.
    const std::string said =
        ExpectError([&] { ftp.OpenConnection(); }, kErrInvalidArgument, zcom::Utf16ToUtf8(tooLong));
    // The message must say that it is the password that is too long.
    EXPECT_NE(said.find("password is too long"), std::string::npos) << said;
  }
}

// Five files (one hidden, one empty, one of 70000 bytes, above the 65535 a 16-bit size could hold)
// and three folders, with blanks, dots and accents in their names.
TEST_F(FtpClient, ListsFoldersAndFilesWithBlanksAndAccents) {
  WriteFile(server.Root() / "plain.txt", "0123456789");
  WriteFile(server.Root() / "with blank.txt", "abc");
  WriteFile(server.Root() / "accentué été.html", std::string(70000, 'x'));
  WriteFile(server.Root() / ".hidden", "h");
  WriteFile(server.Root() / "empty", "");
  fs::create_directories(server.Root() / "sub");
  fs::create_directories(server.Root() / "folder.with.dots");
  fs::create_directories(server.Root() / "Ordner mit Lücke");
  Connect(ftp, server);

  const auto all = List(ftp);
  // 5 files + 3 folders = 8: the hidden file is listed and "." and ".." are not.
  EXPECT_EQ(all.size(), 8u);
  EXPECT_EQ(all.at("plain.txt"), (Listed{kAttrNormal, 10}));
  EXPECT_EQ(all.at("with blank.txt"), (Listed{kAttrNormal, 3}));
  EXPECT_EQ(all.at("accentué été.html"), (Listed{kAttrNormal, 70000}));
  EXPECT_EQ(all.at("empty"), (Listed{kAttrNormal, 0}));
  EXPECT_EQ(all.at("sub").attributes, kAttrDirectory);
  EXPECT_EQ(all.at("folder.with.dots").attributes, kAttrDirectory);
  EXPECT_EQ(all.at("Ordner mit Lücke").attributes, kAttrDirectory);
  EXPECT_EQ(all.count("."), 0u);
  EXPECT_EQ(all.count(".."), 0u);

  // A mask and the names it must give, in the order the test collects them.
  struct MaskCase {
    std::u16string mask;
    std::vector<std::string> names;
  };
  // "*.TXT" matching lowercase ".txt" shows matching ignores case; "su*.*" matching "sub" shows
  // "*.*" needs no dot; "nothing*" must give an empty list, not an error.
  for (const MaskCase& c : std::vector<MaskCase>{{u"*",
                                                  {".hidden", "Ordner mit Lücke", "accentué été.html", "empty",
                                                   "folder.with.dots", "plain.txt", "sub", "with blank.txt"}},
                                                 {u"*.TXT", {"plain.txt", "with blank.txt"}},
                                                 {u"?ub", {"sub"}},
                                                 {u"su*.*", {"sub"}},
                                                 {u"*.html", {"accentué été.html"}},
                                                 {u"nothing*", {}}}) {
    std::vector<std::string> names;
    // List returns a std::map, so names come in byte order: ".hidden" and "Ordner…" sort before
    // lowercase letters in the expected vectors.
    for (const auto& [name, listed] : List(ftp, c.mask)) names.push_back(name);
    EXPECT_EQ(names, c.names) << N(c.mask);
  }
}

// Relative names are appended to the current folder and RemoteDirectory reports the absolute path,
// including blanks and accents.
TEST_F(FtpClient, ChangesDirectoryAndRefusesMissingFolders) {
  fs::create_directories(server.Root() / "pub" / "deep dir é");
  WriteFile(server.Root() / "pub" / "deep dir é" / "inner.txt", "inner");
  Connect(ftp, server);

  ftp.SetRemoteDirectory(u"pub");
  EXPECT_EQ(ftp.RemoteDirectory(), u"/pub");
  ftp.SetRemoteDirectory(u"deep dir é");
  EXPECT_EQ(ftp.RemoteDirectory(), u"/pub/deep dir é");
  auto listed = List(ftp);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed.begin()->first, "inner.txt");

  // The path of a node under a root shown as "/" arrives with two slashes.
  ftp.SetRemoteDirectory(u"//pub");
  EXPECT_EQ(ftp.RemoteDirectory(), u"/pub");
  // A missing folder and a file path both give kErrRemoteNotFound, and neither failure moves the
  // current folder.
  Error([&] { ftp.SetRemoteDirectory(u"/missing"); }, kErrRemoteNotFound);
  EXPECT_EQ(ftp.RemoteDirectory(), u"/pub");
  Error([&] { ftp.SetRemoteDirectory(u"deep dir é/inner.txt"); }, kErrRemoteNotFound);
  EXPECT_EQ(ftp.RemoteDirectory(), u"/pub");
  // ".." from "/pub" climbs to the root.
  ftp.SetRemoteDirectory(u"..");
  EXPECT_EQ(ftp.RemoteDirectory(), u"/");
  EXPECT_EQ(List(ftp).count("pub"), 1u);
  // An empty folder lists nothing and is no error.
  fs::create_directories(server.Root() / "void");
  // An absolute path works from any current folder.
  ftp.SetRemoteDirectory(u"/void");
  EXPECT_TRUE(List(ftp).empty());
}

// The tail holds CR LF, a lone LF, a lone CR and a NUL, so any line-end conversion or cut at a NUL
// in binary mode changes the copy.
TEST_F(FtpClient, DownloadsByteExactAndInAsciiMode) {
  const std::string binary = Bytes(300000, 1) + "\r\n\n\r\0end";
  WriteFile(server.Root() / "data.bin", binary);
  WriteFile(server.Root() / "dir x" / "text é.txt", "line one\nline two\n\nlast");
  Connect(ftp, server);

  ftp.SetBinaryTransfer(true);
  ftp.SetRemoteFile(u"data.bin");
  ftp.SetLocalFile(U(Local("copy.bin").string()));
  ftp.DownloadFile();
  EXPECT_TRUE(ReadFile(Local("copy.bin")) == binary);

  // A text-mode download of a file with LF line ends only must arrive unchanged.
  ftp.SetRemoteDirectory(u"dir x");
  ftp.SetBinaryTransfer(false);
  ftp.SetRemoteFile(u"text é.txt");
  ftp.SetLocalFile(U(Local("text é.txt").string()));
  ftp.DownloadFile();
  EXPECT_EQ(ReadFile(Local("text é.txt")), "line one\nline two\n\nlast");
  // Exactly the two downloaded names: the downloads leave no other file behind.
  EXPECT_EQ(Entries(server.LocalDir()), (std::vector<std::string>{"copy.bin", "text é.txt"}));
}

// A missing remote file and a remote folder both give kErrRemoteNotFound and must leave "keep.txt"
// untouched with no extra file beside it.
TEST_F(FtpClient, FailedDownloadKeepsTheExistingLocalFile) {
  fs::create_directories(server.Root() / "folder");
  Connect(ftp, server);
  WriteFile(Local("keep.txt"), "precious");
  ftp.SetLocalFile(U(Local("keep.txt").string()));
  for (const std::u16string& remote : std::vector<std::u16string>{u"missing.bin", u"folder"}) {
    ftp.SetRemoteFile(remote);
    Error([&] { ftp.DownloadFile(); }, kErrRemoteNotFound);
    EXPECT_EQ(ReadFile(Local("keep.txt")), "precious");
    EXPECT_EQ(Entries(server.LocalDir()), std::vector<std::string>{"keep.txt"});
  }
  // Target folder missing, target is a folder, no names set.
  WriteFile(server.Root() / "a.txt", "a");
  ftp.SetRemoteFile(u"a.txt");
  // A local path under a folder that does not exist, and a local path that is a folder, give
  // kErrLocalFile; an empty local or remote name gives kErrInvalidArgument.
  ftp.SetLocalFile(U((server.LocalDir() / "no such dir" / "a.txt").string()));
  Error([&] { ftp.DownloadFile(); }, kErrLocalFile);
  ftp.SetLocalFile(U(server.LocalDir().string()));
  Error([&] { ftp.DownloadFile(); }, kErrLocalFile);
  ftp.SetLocalFile(u"");
  Error([&] { ftp.DownloadFile(); }, kErrInvalidArgument);
  ftp.SetLocalFile(U(Local("a.txt").string()));
  ftp.SetRemoteFile(u"");
  Error([&] { ftp.DownloadFile(); }, kErrInvalidArgument);
  // None of the failed attempts created a file, not even "a.txt".
  EXPECT_EQ(Entries(server.LocalDir()), std::vector<std::string>{"keep.txt"});
  // The connection is still good.
  EXPECT_EQ(List(ftp).size(), 2u);
}

TEST_F(FtpClient, UploadsByteExactReplacesAndLeavesNoTemporaryFile) {
  const std::string binary = Bytes(200000, 2) + "\r\n\n";
  WriteFile(Local("up.bin"), binary);
  // The remote copy already exists, so the upload has to replace it.
  WriteFile(server.Root() / "up.bin", "old content");
  fs::create_directories(server.Root() / "in box");
  Connect(ftp, server);

  ftp.SetBinaryTransfer(true);
  ftp.SetLocalFile(U(Local("up.bin").string()));
  ftp.SetRemoteFile(u"up.bin");
  ftp.UploadFile();
  EXPECT_TRUE(ReadFile(server.Root() / "up.bin") == binary);

  // ASCII: the server stores its own line ends (LF here); the scripted server checks the bytes sent.
  WriteFile(Local("note é.txt"), "one\ntwo\r\nthree");
  ftp.SetRemoteDirectory(u"in box");
  ftp.SetBinaryTransfer(false);
  ftp.SetLocalFile(U(Local("note é.txt").string()));
  ftp.SetRemoteFile(u"note é.txt");
  ftp.UploadFile();
  // "\r\n" became "\n" on the server while the bare "\n" stayed: "one\ntwo\r\nthree" is stored as
  // "one\ntwo\nthree".
  EXPECT_EQ(ReadFile(server.Root() / "in box" / "note é.txt"), "one\ntwo\nthree");
  // Exactly these names, so the uploads left no other file on the server.
  EXPECT_EQ(Entries(server.Root()), (std::vector<std::string>{"in box", "up.bin"}));
  EXPECT_EQ(Entries(server.Root() / "in box"), std::vector<std::string>{"note é.txt"});

  // A missing local file and a local folder both give kErrLocalFile.
  ftp.SetLocalFile(U(Local("absent.txt").string()));
  Error([&] { ftp.UploadFile(); }, kErrLocalFile);
  ftp.SetLocalFile(U(server.LocalDir().string()));
  Error([&] { ftp.UploadFile(); }, kErrLocalFile);
  // Uploading into a folder that is not there.
  ftp.SetLocalFile(U(Local("up.bin").string()));
  // An absolute remote path into a missing folder gives kErrRemoteNotFound, and nothing appears in
  // "in box".
  ftp.SetRemoteFile(u"/nowhere/up.bin");
  Error([&] { ftp.UploadFile(); }, kErrRemoteNotFound);
  EXPECT_EQ(Entries(server.Root() / "in box"), std::vector<std::string>{"note é.txt"});
}

// Refusals by the server here give kErrRemoteRefused: making an existing folder, deleting a file
// already gone and removing a folder that is not empty.
TEST_F(FtpClient, DeletesFilesAndMakesAndRemovesFolders) {
  WriteFile(server.Root() / "gone.txt", "x");
  WriteFile(server.Root() / "a" / "keep.txt", "x");
  Connect(ftp, server);

  ftp.MakeRemoteDirectory(u"new dir é");
  EXPECT_TRUE(fs::is_directory(server.Root() / "new dir é"));
  Error([&] { ftp.MakeRemoteDirectory(u"new dir é"); }, kErrRemoteRefused);
  ftp.DeleteRemoteFile(u"gone.txt");
  EXPECT_FALSE(fs::exists(server.Root() / "gone.txt"));
  Error([&] { ftp.DeleteRemoteFile(u"gone.txt"); }, kErrRemoteRefused);
  Error([&] { ftp.RemoveRemoteDirectory(u"/a"); }, kErrRemoteRefused);  // not empty
  EXPECT_TRUE(fs::exists(server.Root() / "a" / "keep.txt"));

  // Inside a folder, the names are taken there.
  ftp.SetRemoteDirectory(u"a");
  ftp.MakeRemoteDirectory(u"child");
  EXPECT_TRUE(fs::is_directory(server.Root() / "a" / "child"));
  ftp.DeleteRemoteFile(u"keep.txt");
  EXPECT_FALSE(fs::exists(server.Root() / "a" / "keep.txt"));
  ftp.SetRemoteDirectory(u"child");
  // Removing the current folder by the path the object reports moves it to the parent.
  ftp.RemoveRemoteDirectory(ftp.RemoteDirectory());
  EXPECT_FALSE(fs::exists(server.Root() / "a" / "child"));
  // The remove succeeds and the reported folder becomes the parent "/a".
  EXPECT_EQ(ftp.RemoteDirectory(), u"/a");
  ftp.RemoveRemoteDirectory(u"/new dir é");
  EXPECT_FALSE(fs::exists(server.Root() / "new dir é"));
  // Removing the root and an empty file name are refused as kErrInvalidArgument.
  Error([&] { ftp.RemoveRemoteDirectory(u"/"); }, kErrInvalidArgument);
  Error([&] { ftp.DeleteRemoteFile(u""); }, kErrInvalidArgument);
  // "/a" is now empty: its file was deleted and its child removed.
  EXPECT_TRUE(List(ftp).empty());
}

// Each name holds a second command after a line break or a NUL; every call that takes a name must
// refuse it with kErrInvalidArgument.
TEST_F(FtpClient, LineBreaksAndNulAreRefusedBeforeAnythingIsSent) {
  WriteFile(server.Root() / "x", "x");
  fs::create_directories(server.Root() / "d");
  Connect(ftp, server);
  // Built with an explicit length of 8 so the NUL and the text after it stay in the string.
  const std::u16string nul(u"x\0DELE x", 8);
  for (const std::u16string& bad :
       std::vector<std::u16string>{std::u16string(u"x\r\nDELE x"), std::u16string(u"x\nDELE x"), nul}) {
    Error([&] { ftp.DeleteRemoteFile(bad); }, kErrInvalidArgument);
    Error([&] { ftp.MakeRemoteDirectory(bad); }, kErrInvalidArgument);
    Error([&] { ftp.RemoveRemoteDirectory(bad); }, kErrInvalidArgument);
    Error([&] { ftp.SetRemoteDirectory(bad); }, kErrInvalidArgument);
    Error([&] { ftp.ListRemoteDirectory(bad); }, kErrInvalidArgument);
    ftp.SetRemoteFile(bad);
    ftp.SetLocalFile(U(Local("x").string()));
    Error([&] { ftp.DownloadFile(); }, kErrInvalidArgument);
    ftp.SetRemoteFile(u"x");
    // The bad text appended to the local path is refused as well.
    ftp.SetLocalFile(U(Local("x").string()) + bad);
    Error([&] { ftp.DownloadFile(); }, kErrInvalidArgument);
  }
  // "x" still exists and the folder has not moved, so none of the injected commands reached the
  // server.
  EXPECT_EQ(Entries(server.Root()), (std::vector<std::string>{"d", "x"}));
  EXPECT_EQ(ftp.RemoteDirectory(), u"/");
  EXPECT_EQ(List(ftp).size(), 2u);
}

TEST_F(FtpClient, ProgressEventsOnLargeFiles) {
  // 6 * 1024 * 1024 + 123 = 6291579 bytes, so the last report must give this exact count, not a
  // round block size.
  const std::int64_t size = 6 * 1024 * 1024 + 123;
  WriteFile(server.Root() / "big.bin", Bytes(static_cast<std::size_t>(size), 3));
  WriteFile(Local("big-up.bin"), Bytes(static_cast<std::size_t>(size), 4));
  Connect(ftp, server);
  std::vector<std::pair<std::int64_t, std::int64_t>> events;
  // A report of unchanged counts (or of none yet) is a tick while the transfer waits, on a busy
  // machine: left out.
  ftp.TransferProgress = [&](std::int64_t bytes, std::int64_t total) {
    // Kept only when the count is above zero and differs from the previous report.
    if (bytes > 0 && (events.empty() || events.back() != std::make_pair(bytes, total)))
      events.emplace_back(bytes, total);
  };
  // At least three reports, each with the full size as total, counts rising strictly, and the last
  // one equal to the size.
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    ASSERT_GE(events.size(), 3u);
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].second, size);
      EXPECT_GT(events[i].first, 0);
      if (i) {
        EXPECT_GT(events[i].first, events[i - 1].first);
      }
    }
    EXPECT_EQ(events.back().first, size);
  };
  ftp.SetBinaryTransfer(true);
  ftp.SetRemoteFile(u"big.bin");
  ftp.SetLocalFile(U(Local("big.bin").string()));
  ftp.DownloadFile();
  check("download");
  events.clear();
  ftp.SetRemoteFile(u"big-up.bin");
  ftp.SetLocalFile(U(Local("big-up.bin").string()));
  ftp.UploadFile();
  check("upload");
  // The uploaded file on the server has exactly the local size.
  EXPECT_EQ(fs::file_size(server.Root() / "big-up.bin"), static_cast<std::uintmax_t>(size));
  // ASCII download: the size is not known until the end.
  events.clear();
  ftp.SetBinaryTransfer(false);
  WriteFile(server.Root() / "text.txt", std::string(500000, 'a'));
  ftp.SetRemoteFile(u"text.txt");
  ftp.SetLocalFile(U(Local("text.txt").string()));
  ftp.DownloadFile();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), std::make_pair(std::int64_t{500000}, std::int64_t{500000}));
}

// The download is stopped from inside its own progress handler; the earlier local copy must
// survive and no other file may appear.
TEST_F(FtpClient, AbortAndHandlerExceptionsLeaveNothingAndKeepTheObjectUsable) {
  WriteFile(server.Root() / "big.bin", Bytes(8 * 1024 * 1024, 5));
  WriteFile(Local("big.bin"), "older copy");
  WriteFile(Local("up.bin"), Bytes(8 * 1024 * 1024, 6));
  Connect(ftp, server);
  ftp.SetBinaryTransfer(true);
  ftp.SetRemoteFile(u"big.bin");
  ftp.SetLocalFile(U(Local("big.bin").string()));

  int calls = 0;
  ftp.TransferProgress = [&](std::int64_t, std::int64_t) {
    // The abort is asked for on the handler's second call, after the transfer has started.
    if (++calls == 2) ftp.SetAbortTransfer(true);
  };
  Error([&] { ftp.DownloadFile(); }, kErrTransferAborted);
  EXPECT_TRUE(ReadFile(Local("big.bin")) == "older copy");
  EXPECT_EQ(Entries(server.LocalDir()), (std::vector<std::string>{"big.bin", "up.bin"}));
  EXPECT_TRUE(ftp.Connected());
  // Still connected afterwards, and a listing works.
  EXPECT_EQ(List(ftp).size(), 1u);  // reconnects quietly after its own abort

  // A handler's own exception type comes out of DownloadFile, not a ComError, and the local copy
  // is still the old one.
  ftp.TransferProgress = [&](std::int64_t, std::int64_t) { throw std::runtime_error("handler failed"); };
  EXPECT_THROW(ftp.DownloadFile(), std::runtime_error);
  EXPECT_TRUE(ReadFile(Local("big.bin")) == "older copy");
  ftp.SetRemoteFile(u"up.bin");
  ftp.SetLocalFile(U(Local("up.bin").string()));
  EXPECT_THROW(ftp.UploadFile(), std::runtime_error);
  // Uploads store straight under the name: what arrived before the stop stays, never more.
  if (fs::exists(server.Root() / "up.bin")) {
    // Whatever part of the upload arrived is below the 8 MiB source size; it is removed so the
    // later listing sees only "big.bin".
    EXPECT_LT(fs::file_size(server.Root() / "up.bin"), 8u * 1024 * 1024);
    fs::remove(server.Root() / "up.bin");
  }

  // A throwing entry handler also ends the listing with its own exception.
  ftp.NextDirectoryEntry = [&](const std::u16string&, std::int32_t, std::int64_t) {
    throw std::runtime_error("entry handler failed");
  };
  EXPECT_THROW(ftp.ListRemoteDirectory(u"*.*"), std::runtime_error);

  // Still usable: a full download with handlers that behave.
  ftp.TransferProgress = nullptr;
  ftp.SetRemoteFile(u"big.bin");
  ftp.SetLocalFile(U(Local("big.bin").string()));
  ftp.DownloadFile();
  // A full download after those failures matches the server's bytes.
  EXPECT_TRUE(ReadFile(Local("big.bin")) == ReadFile(server.Root() / "big.bin"));
  EXPECT_EQ(List(ftp).size(), 1u);
}

// During a transfer other calls made from the handler are refused with kErrBusy while the download
// still completes; a CloseConnection from the handler ends it instead.
TEST_F(FtpClient, CallsFromProgressHandlersAreRefusedOrCloseTheConnection) {
  WriteFile(server.Root() / "big.bin", Bytes(4 * 1024 * 1024, 7));
  Connect(ftp, server);
  ftp.SetBinaryTransfer(true);
  ftp.SetRemoteFile(u"big.bin");
  ftp.SetLocalFile(U(Local("big.bin").string()));
  int busyErrors = 0;
  ftp.TransferProgress = [&](std::int64_t, std::int64_t) {
    try {
      ftp.ListRemoteDirectory(u"*.*");
    } catch (const zcom::ComError& error) {
      // Only kErrBusy is counted; any other ComError is caught and ignored.
      if (error.Number() == kErrBusy) ++busyErrors;
    }
  };
  ftp.DownloadFile();
  EXPECT_GT(busyErrors, 0);
  EXPECT_TRUE(ReadFile(Local("big.bin")) == ReadFile(server.Root() / "big.bin"));

  // Removed first, so the empty folder afterwards proves the stopped download left nothing.
  fs::remove(Local("big.bin"));
  ftp.TransferProgress = [&](std::int64_t, std::int64_t) { ftp.CloseConnection(); };
  // Closing from the handler surfaces as kErrTransferAborted, and the object is disconnected.
  Error([&] { ftp.DownloadFile(); }, kErrTransferAborted);
  EXPECT_FALSE(ftp.Connected());
  EXPECT_TRUE(Entries(server.LocalDir()).empty());
}

TEST_F(FtpClient, LostConnectionGivesErrorAndLeavesNothingBehind) {
  WriteFile(server.Root() / "big.bin", Bytes(16 * 1024 * 1024, 8));
  WriteFile(Local("big.bin"), "older copy");
  Connect(ftp, server);
  ftp.SetBinaryTransfer(true);
  ftp.SetRemoteFile(u"big.bin");
  ftp.SetLocalFile(U(Local("big.bin").string()));
  // The server is killed on the first progress report, so the connection drops mid-transfer.
  ftp.TransferProgress = [&](std::int64_t, std::int64_t) { server.Kill(); };
  Error([&] { ftp.DownloadFile(); }, kErrConnectionLost);
  EXPECT_FALSE(ftp.Connected());
  EXPECT_EQ(Entries(server.LocalDir()), std::vector<std::string>{"big.bin"});
  EXPECT_TRUE(ReadFile(Local("big.bin")) == "older copy");
  // Closing after a lost connection must not throw.
  ftp.CloseConnection();
}

// A frozen server must fail with kErrConnectionLost, after the 1-second response timeout, well
// inside the 20-second bound checked after the call.
TEST_F(FtpClient, ServerGoneWhileIdleOrFrozenGivesConnectionLost) {
  Connect(ftp, server);
  EXPECT_TRUE(List(ftp).empty());
  server.Freeze();
  ftp.SetResponseTimeoutSeconds(1);
  const auto start = std::chrono::steady_clock::now();
  Error([&] { ftp.MakeRemoteDirectory(u"d"); }, kErrConnectionLost);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Thawed so the reconnect that follows can proceed.
  server.Thaw();

  // A server stopped while the client is idle: the next call gives kErrConnectionLost and the
  // object reports itself disconnected.
  Connect(ftp, server);
  server.Stop();
  Error([&] { ftp.ListRemoteDirectory(u"*.*"); }, kErrConnectionLost);
  EXPECT_FALSE(ftp.Connected());
  ftp.CloseConnection();
}

// The object goes out of scope while connected; the server must still take a fresh connection
// afterwards.
TEST_F(FtpClient, DestroyingAConnectedObjectClosesQuietly) {
  {
    EzFtp other;
    Connect(other, server);
    EXPECT_TRUE(other.Connected());
  }
  Connect(ftp, server);
  EXPECT_TRUE(List(ftp).empty());
}

TEST_F(FtpClient, PropertiesReadBackAsSet) {
  // Defaults: text mode and a mode flag of 0; the flag takes -1 and reads it back.
  EXPECT_FALSE(ftp.BinaryTransfer());
  EXPECT_EQ(ftp.ModeFlag(), 0);
  ftp.SetModeFlag(-1);
  EXPECT_EQ(ftp.ModeFlag(), -1);
  ftp.SetRemoteHost(u"example.invalid:2121");
  EXPECT_EQ(ftp.RemoteHost(), u"example.invalid:2121");
  // While offline the folder is not checked on the server, but doubled slashes collapse and the
  // trailing slash is dropped.
  ftp.SetRemoteDirectory(u"/not/checked//while/offline/");
  EXPECT_EQ(ftp.RemoteDirectory(), u"/not/checked/while/offline");
  ftp.SetConnectTimeoutSeconds(0);
  // A timeout of 0 reads back as 1.
  EXPECT_EQ(ftp.ConnectTimeoutSeconds(), 1);
}

// In text mode only CR LF becomes LF; a lone CR stays, and files with a byte-order mark or a NUL
// keep every byte both ways.
TEST_F(FtpClient, TextModeConvertsOnlyTextContentAndKeepsLoneCr) {
  struct Case {
    const char* what;
    std::string server;
    std::string local;  // after a text-mode download
  };
  // Built with explicit lengths because the bytes include NULs.
  const std::string utf16 = std::string("\xff\xfe", 2) + std::string("a\0\r\0\n\0", 6);
  const std::vector<Case> cases = {
      {"CR LF and a lone CR", "one\r\ntwo\rthree\r\n", "one\ntwo\rthree\n"},
      {"UTF-16 with its mark", utf16, utf16},
      {"a NUL byte", std::string("a\r\n\0b\r\n", 7), std::string("a\r\n\0b\r\n", 7)},
      {"no CR at all", "plain\n", "plain\n"},
  };
  Connect(ftp, server);
  ftp.SetBinaryTransfer(false);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "t" + std::to_string(++n) + ".txt";
    WriteFile(server.Root() / name, c.server);
    ftp.SetRemoteFile(U(name));
    ftp.SetLocalFile(U(Local(name).string()));
    std::int64_t lastTotal = -1;
    ftp.TransferProgress = [&](std::int64_t, std::int64_t total) { lastTotal = total; };
    ftp.DownloadFile();
    EXPECT_TRUE(ReadFile(Local(name)) == c.local);
    EXPECT_EQ(lastTotal, static_cast<std::int64_t>(c.server.size()));  // the size is known in text mode too
    // Uploading the server's bytes back in text mode: text goes in ASCII mode (the server stores
    // its own line ends, LF here), anything else byte for byte.
    WriteFile(Local("up-" + name), c.server);
    ftp.SetLocalFile(U(Local("up-" + name).string()));
    ftp.SetRemoteFile(U("up-" + name));
    ftp.UploadFile();
    // Stored bytes must equal the converted local form, or the case is one whose bytes stay
    // unchanged; the check below then requires those cases to match the server bytes exactly.
    EXPECT_TRUE(ReadFile(server.Root() / ("up-" + name)) == c.local || c.local == c.server);
    if (c.local == c.server) {
      EXPECT_TRUE(ReadFile(server.Root() / ("up-" + name)) == c.server);
    }
  }
  // Each case leaves two local files, the download and the upload source: 4 cases give 8, and any
  // extra is an unexpected leftover.
  EXPECT_EQ(Entries(server.LocalDir()).size(), 2 * cases.size());  // no temporary left
}

// A link to a folder lists as a folder and can be entered; links to a file and to nothing list as
// plain files.
TEST_F(FtpClient, LinksToFoldersOpenAsFoldersAndUploadsStoreInPlace) {
  WriteFile(server.Root() / "real" / "inside.txt", "in");
  WriteFile(server.Root() / "target.txt", "old target");
  WriteFile(server.Root() / "script.cgi", "#!/bin/sh\n");
  fs::permissions(server.Root() / "script.cgi", fs::perms(0755));
  fs::create_directory_symlink("real", server.Root() / "lnkdir");
  fs::create_symlink("target.txt", server.Root() / "lnkfile");
  fs::create_symlink("/nonexistent-zelmar", server.Root() / "dangling");
  Connect(ftp, server);
  std::map<std::string, Listed> listed = List(ftp);
  EXPECT_EQ(listed["lnkdir"].attributes, kAttrDirectory);
  EXPECT_EQ(listed["lnkfile"].attributes, kAttrNormal);
  EXPECT_EQ(listed["dangling"].attributes, kAttrNormal);
  ftp.SetRemoteDirectory(u"lnkdir");
  EXPECT_EQ(List(ftp).count("inside.txt"), 1u);
  ftp.SetRemoteDirectory(u"/");

  ftp.SetBinaryTransfer(true);
  WriteFile(Local("new.txt"), "new content");
  ftp.SetLocalFile(U(Local("new.txt").string()));
  // Uploads go over the file link and over a 0755 script.
  for (const char* name : {"lnkfile", "script.cgi"}) {
    ftp.SetRemoteFile(U(name));
    ftp.UploadFile();
  }
  // The link itself remains and its target gets the new content.
  EXPECT_TRUE(fs::is_symlink(server.Root() / "lnkfile"));  // the link stays, its target is written
  EXPECT_EQ(ReadFile(server.Root() / "target.txt"), "new content");
  // The script keeps its 0755 bits after being replaced.
  EXPECT_EQ(fs::status(server.Root() / "script.cgi").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(ReadFile(server.Root() / "script.cgi"), "new content");
  // No name on the server may contain ".part".
  for (const std::string& name : Entries(server.Root())) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

// Builds its own server in the scripted "storeonly" mode and is skipped when pyftpdlib is not
// installed.
TEST(FtpStoreOnly, AnAccountThatMayStoreButNotRenameUploads) {
  if (!FtpServer::Available()) GTEST_SKIP() << "pyftpdlib missing";
  FtpServer server;
  FtpServer::Options options;
  options.scriptedMode = "storeonly";
  std::string error;
  ASSERT_TRUE(server.Start(options, &error)) << error;
  EzFtp ftp;
  Connect(ftp, server);
  WriteFile(server.LocalDir() / "page.html", "<p>stored</p>");
  WriteFile(server.Root() / "old.html", "old");
  ftp.SetBinaryTransfer(true);
  ftp.SetLocalFile(U((server.LocalDir() / "page.html").string()));
  // A new name and an existing one must both end up holding the uploaded bytes.
  for (const char* name : {"page.html", "old.html"}) {
    ftp.SetRemoteFile(U(name));
    ftp.UploadFile();
    EXPECT_EQ(ReadFile(server.Root() / name), "<p>stored</p>");
  }
  // Only the two pages remain on the server.
  EXPECT_EQ(Entries(server.Root()), (std::vector<std::string>{"old.html", "page.html"}));
}

}  // namespace
}  // namespace zftp::test
