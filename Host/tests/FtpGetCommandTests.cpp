// zhost ftp-get against a real FTP server on 127.0.0.1 (the FTP tests' pyftpdlib fixture).
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ZhostFtpGet : public ZhostFtpTest {
 protected:
  void SetUp() override {
    ZhostFtpTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    download = Dir() / "download";
    fs::create_directories(download);
  }

  Outcome Get(const std::string& remotePath, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"ftp-get",    "--host",          server.HostPort(), "--user",  server.Settings().user,
                                  "--download", download.string(), "--path",          remotePath};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }

  fs::path download;
};

TEST_F(ZhostFtpGet, DownloadsThePathAndPrintsTheLocalFile) {
  const std::string gif("GIF89a\r\n\0\x01\r", 11);
  WriteFile(server.Root() / "site" / "img" / "logo.gif", gif);
  Outcome r = Get("/site/img/logo.gif");
  ASSERT_EQ(r.exitCode, 0) << r;
  ASSERT_FALSE(Lines(r.out).empty()) << r;
  EXPECT_EQ(Lines(r.out).back(), (download / "logo.gif").string());
  EXPECT_EQ(ReadFile(download / "logo.gif"), gif);  // not a text file: its bytes are kept
  EXPECT_EQ(Entries(download), std::vector<std::string>{"logo.gif"});
}

TEST_F(ZhostFtpGet, TextFilesComeWithTheirLineEndsTranslated) {
  WriteFile(server.Root() / "docs" / "readme.txt", "one\r\ntwo\r\n");
  Outcome r = Get("docs/readme.txt", {"--set", "Language=1"});
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(Lines(r.out).back(), (download / "readme.txt").string());
  EXPECT_EQ(ReadFile(download / "readme.txt"), "one\ntwo\n");
}

TEST_F(ZhostFtpGet, ReplaceAnswersTheOverwriteQuestionAndOutputKeepsItsOrder) {
  WriteFile(server.Root() / "site" / "page.html", "<p>new</p>\n");
  WriteFile(download / "page.html", "old");
  Outcome keep = Get("site/page.html");
  EXPECT_EQ(keep.exitCode, 1) << keep;
  EXPECT_EQ(ReadFile(download / "page.html"), "old");
  EXPECT_THAT(keep.err,
              HasSubstr("zhost ftp-get: the file is already in the download folder; --replace replaces it\n"));
  Outcome replace = Get("site/page.html", {"--replace"});
  ASSERT_EQ(replace.exitCode, 0) << replace;
  EXPECT_EQ(ReadFile(download / "page.html"), "<p>new</p>\n");
  // Log lines, messages and the result on standard output, in order; no literal "\r\n".
  const std::vector<std::string> lines = Lines(replace.out);
  ASSERT_GE(lines.size(), 3u) << replace;
  EXPECT_EQ(lines.back(), (download / "page.html").string());
  EXPECT_THAT(lines[lines.size() - 2], HasSubstr("[message]"));
  EXPECT_EQ(replace.out.find("\\r\\n"), std::string::npos) << replace.out;
  EXPECT_EQ(Entries(download), std::vector<std::string>{"page.html"});
}

// Whatever has the file's name in the download folder keeps it without --replace: a file, a
// symbolic link whether it leads somewhere or nowhere, a pipe, a folder. With --replace a file or a
// link is replaced by the file (a link's target is left as it was); a pipe or a folder stays.
TEST_F(ZhostFtpGet, ANameTakenInTheDownloadFolderIsReplacedOnlyWithReplace) {
  WriteFile(server.Root() / "site" / "page.html", "<p>new</p>\n");
  const fs::path elsewhere = Dir() / "elsewhere.html";
  WriteFile(elsewhere, "elsewhere");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool replaceable;  // else named as what it is and left alone, --replace or not
  };
  const std::vector<Case> cases{
      {"a file", [](const fs::path& p) { WriteFile(p, "old"); }, true},
      {"a symbolic link to a file", [&](const fs::path& p) { fs::create_symlink(elsewhere, p); }, true},
      {"a symbolic link that leads nowhere", [](const fs::path& p) { fs::create_symlink("missing.html", p); }, true},
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
  };
  const fs::path local = download / "page.html";
  const auto kept = [&](fs::file_type type, const fs::path& target) {
    ASSERT_EQ(fs::symlink_status(local).type(), type);
    if (type == fs::file_type::symlink) {
      EXPECT_EQ(fs::read_symlink(local), target);
    }
    if (type == fs::file_type::regular) {
      EXPECT_EQ(ReadFile(local), "old");
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(download);
    fs::create_directories(download);
    c.make(local);
    const fs::file_type type = fs::symlink_status(local).type();
    const fs::path target = type == fs::file_type::symlink ? fs::read_symlink(local) : fs::path();
    Outcome keep = Get("site/page.html");
    EXPECT_EQ(keep.exitCode, 1) << keep;
    kept(type, target);
    Outcome replace = Get("site/page.html", {"--replace"});
    if (c.replaceable) {
      EXPECT_EQ(replace.exitCode, 0) << replace;
      EXPECT_EQ(fs::symlink_status(local).type(), fs::file_type::regular);
      EXPECT_EQ(ReadFile(local), "<p>new</p>\n");
    } else {
      EXPECT_EQ(replace.exitCode, 1) << replace;
      kept(type, target);
    }
    EXPECT_EQ(Entries(download), std::vector<std::string>{"page.html"});
    EXPECT_EQ(ReadFile(elsewhere), "elsewhere");
  }
}

TEST_F(ZhostFtpGet, NothingDownloadedIsAFailure) {
  WriteFile(server.Root() / "site" / "page.html", "<html></html>\r\n");
  Outcome missing = Get("site/missing.html");
  EXPECT_EQ(missing.exitCode, 1) << missing;
  EXPECT_THAT(missing.err, HasSubstr("no file 'missing.html' on the server"));
  Outcome folder = Get("nowhere/page.html");
  EXPECT_EQ(folder.exitCode, 1) << folder;
  EXPECT_THAT(folder.err, HasSubstr("no folder 'nowhere' on the server"));
  // A folder given as the file is named as the folder it is.
  Outcome notFile = Get("site");
  EXPECT_EQ(notFile.exitCode, 1) << notFile;
  EXPECT_THAT(notFile.err, HasSubstr("zhost ftp-get: 'site' is a folder on the server, not a file\n"));
  EXPECT_THAT(notFile.err, testing::Not(HasSubstr("--replace")));

  Program().SetEnv("ZHOST_FTP_PASSWORD", "not-the-password");
  Outcome password = Get("site/page.html");
  EXPECT_EQ(password.exitCode, 1) << password;
  EXPECT_TRUE(Entries(download).empty());
}

// The connection is lost in the window's first listing, before the window shows (the server closes
// it, or answers the listing with a reply of the wrong kind): the output still says why before the
// message, although the window empties its log, and the login folder is named as one that cannot be
// listed.
TEST_F(ZhostFtpGet, AConnectionLostInTheFirstListingSaysWhy) {
  struct Case {
    const char* mode;
    const char* reply;
    const char* said;
  };
  for (const Case& c : {Case{"droplist", "", "421 Service closing: no listing today."},
                        Case{"list550", "226 Nothing to list.", "(the server answered \"226 Nothing to list.\")"}}) {
    SCOPED_TRACE(c.mode);
    Restart(c.mode, c.reply);
    WriteFile(server.Root() / "nolist", "");
    Outcome r = Get("site/page.html");
    EXPECT_EQ(r.exitCode, 1) << r;
    const std::size_t reason = r.out.find(c.said);
    EXPECT_NE(reason, std::string::npos) << r;
    EXPECT_LT(reason, r.out.find("[message]")) << r;
    EXPECT_EQ(r.out.find(server.Settings().password), std::string::npos) << r;
    EXPECT_THAT(r.err, HasSubstr("zhost ftp-get: the login folder on the server cannot be listed: "));
    EXPECT_THAT(r.err, HasSubstr(std::string(c.said) + "\n"));
    EXPECT_TRUE(Entries(download).empty());
  }
}

// A server that refuses the connection ("421" at the greeting or after the user name) is quoted, in
// the window's language around its own words.
TEST_F(ZhostFtpGet, AServerThatRefusesTheConnectionIsQuoted) {
  struct Case {
    const char* mode;
    const char* language;
    const char* said;  // after the server's name
  };
  const Case cases[] = {
      {"busy421", "2", " refused the connection: 421 Too many users, try again later."},
      {"user421", "2", " refused the connection: 421 Too many connections from your address."},
      {"busy421", "1", " a refusé la connexion : 421 Too many users, try again later."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.language);
    Restart(c.mode);
    Outcome r = Get("f.txt", {"--set", std::string("Language=") + c.language});
    EXPECT_EQ(r.exitCode, 1) << r;
    const std::string name = "\"" + server.HostPort() + "\"";
    EXPECT_THAT(r.out,
                HasSubstr(std::string(*c.language == '1' ? "  Le serveur " : "  The server ") + name + c.said + "\n"))
        << r;
    EXPECT_THAT(r.out, testing::Not(HasSubstr("within"))) << r;
  }
}

// A folder on the way that the server does not let the window open is named with the reason, not
// taken for a missing file; one the window opened, whose listing then lost the connection, is named
// as one that cannot be listed.
TEST_F(ZhostFtpGet, AFolderThatCannotBeOpenedIsNamedWithTheReason) {
  struct Case {
    const char* mode;
    const char* said;
  };
  for (const Case& c : {Case{"cwd421",
                             "zhost ftp-get: the folder 'trap' on the server cannot be opened: The connection to the "
                             "server was lost (Changing to the remote folder \"/trap\"): 421 Too many open folders, "
                             "closing control connection.\n"},
                        Case{"listtrap421",
                             "zhost ftp-get: the folder 'trap' on the server cannot be listed: The connection to the "
                             "server was lost (Listing \"/trap\"): 421 Service closing: no listing today.\n"}}) {
    SCOPED_TRACE(c.mode);
    WriteFile(server.Root() / "trap" / "f.bin", "f");
    Restart(c.mode);
    Outcome r = Get("trap/f.bin");
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_THAT(r.err, HasSubstr(c.said));
    EXPECT_THAT(r.err, testing::Not(HasSubstr("no file")));
    EXPECT_THAT(r.out, testing::Not(HasSubstr("no open connection")));
    EXPECT_TRUE(Entries(download).empty());
  }
}

// A folder on the way whose listing the server refuses (it lets the window change into it), with
// whatever reply, is named with the reason, the login folder included: what it holds is not
// listed, so nothing is said to be missing.
TEST_F(ZhostFtpGet, AFolderThatCannotBeListedIsNamedWithTheReason) {
  struct Case {
    const char* path;
    const char* unlisted;  // the folder that holds "nolist", below the root ("" for the root)
    const char* said;
  };
  for (const char* reply : {"550 Cannot list this folder.", "450 LIST temporarily unavailable"}) {
    Restart("list550", reply);
    for (const Case& c : {Case{"f.bin", "", "the login folder"}, Case{"sub/f.bin", "", "the login folder"},
                          Case{"d/f.bin", "d", "the folder 'd'"}, Case{"d/e/f.bin", "d", "the folder 'd'"}}) {
      SCOPED_TRACE(std::string(reply) + ": " + c.path);
      fs::remove_all(server.Root() / "nolist");
      fs::remove_all(server.Root() / "d" / "nolist");
      WriteFile(server.Root() / "f.bin", "f");
      WriteFile(server.Root() / "d" / "f.bin", "f");
      WriteFile(server.Root() / c.unlisted / "nolist", "");
      Outcome r = Get(c.path);
      EXPECT_EQ(r.exitCode, 1) << r;
      EXPECT_THAT(r.err, HasSubstr(std::string("zhost ftp-get: ") + c.said + " on the server cannot be listed: "));
      EXPECT_THAT(r.err, HasSubstr(std::string(reply) + "\n"));
      EXPECT_THAT(r.err, testing::Not(HasSubstr("no f")));
      EXPECT_TRUE(Entries(download).empty());
    }
  }
}

// A server's reply is printed as every text is, through the one escape: the client has already
// made its control characters blanks, and what else it holds that hides itself (a right-to-left
// override) comes back escaped, in the log line and in the reason alike.
TEST_F(ZhostFtpGet, AServersReplyComesBackEscaped) {
  Restart("list550", "550 \x1b]0;title\x07 \xE2\x80\xAE.");
  WriteFile(server.Root() / "nolist", "");
  Outcome r = Get("f.bin");
  EXPECT_EQ(r.exitCode, 1) << r;
  const std::string shown = "550  ]0;title  \\u202E.";
  EXPECT_THAT(r.out, HasSubstr(shown)) << r;
  EXPECT_THAT(r.err, HasSubstr("cannot be listed: Listing \"/\" failed: " + shown + "\n")) << r;
  for (const std::string raw : {"\x1b", "\x07", "\xE2\x80\xAE"})
    EXPECT_EQ((r.out + r.err).find(raw), std::string::npos) << r;
}

// A remote path given in bytes that are not UTF-8 names the folder and file the window shows for
// those bytes (read as Latin-1).
TEST_F(ZhostFtpGet, APathThatIsNotUtf8NamesWhatTheWindowShows) {
  Restart("bytes");
  WriteFile(server.Root() / "d\xe9" / "caf\xe9.txt", "f\n");
  Outcome r = Get("d\xe9/caf\xe9.txt");
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(ReadFile(download / "caf\xc3\xa9.txt"), "f\n");
}

// A download folder whose name is not UTF-8 is named by its bytes in the FTP client's reason, as
// zhost names it, never with a replacement character.
TEST_F(ZhostFtpGet, ADownloadFolderThatIsNotUtf8IsNamedByItsBytes) {
  WriteFile(server.Root() / "good.txt", "g\n");
  download = Dir() / "dl\xff";
  fs::create_directories(download / "good.txt");
  Outcome r = Get("good.txt", {"--replace"});
  EXPECT_EQ(r.exitCode, 1) << r;
  EXPECT_THAT(r.out, HasSubstr("The local file \"" + Dir().string() + "/dl\\xFF/good.txt\" is a folder")) << r;
  EXPECT_EQ((r.out + r.err).find("\xEF\xBF\xBD"), std::string::npos) << r;
}

// A name made of dots is a file name like another: the file comes under it.
TEST_F(ZhostFtpGet, ANameOfDotsIsDownloadedUnderItsOwnName) {
  WriteFile(server.Root() / "d" / "...", "dots\n");
  Outcome r = Get("d/...");
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(ReadFile(download / "..."), "dots\n");
}

TEST_F(ZhostFtpGet, RefusesBadArgumentsBeforeConnecting) {
  WriteFile(server.Root() / "page.html", "x\r\n");
  Outcome language = Get("page.html", {"--set", "Language=en"});
  EXPECT_EQ(language.exitCode, 2) << language;
  EXPECT_EQ(language.err, "zhost ftp-get: 'en' is not a value of Language. Language: 1 (French) or 2 (English)\n");
  for (const std::string host : {"localhost:99999", "localhost:", "[::1", "a b"}) {
    Outcome bad = Run({"ftp-get", "--host", host, "--user", "u", "--download", download.string(), "--path", "p"});
    EXPECT_EQ(bad.exitCode, 2) << host << bad;
    EXPECT_THAT(bad.err, HasSubstr("zhost ftp-get: The ")) << host;
  }
  Outcome usage = Run({"ftp-get", "--host", server.HostPort(), "--user", "u"});
  EXPECT_EQ(usage.exitCode, 2) << usage;
  EXPECT_THAT(usage.err, HasSubstr("usage: zhost ftp-get"));
  EXPECT_TRUE(Entries(download).empty());
}

// A preliminary reply at any point of a download (alone, or in the same packet as the reply after
// it) is no failure: the file arrives whole.
TEST_F(ZhostFtpGet, APreliminaryReplyInTheMiddleOfADownloadIsNoFailure) {
  for (const char* at : {"mid-data", "open-before", "open-joined", "final-before"}) {
    SCOPED_TRACE(at);
    Restart("interject", "110 MARK still sending", 0, at);
    fs::remove(download / "big.bin");
    const std::string bytes(300000, 'd');
    WriteFile(server.Root() / "big.bin", bytes);
    Outcome r = Get("/big.bin");
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(Lines(r.out).back(), (download / "big.bin").string());
    EXPECT_EQ(ReadFile(download / "big.bin"), bytes);
  }
}

}  // namespace
}  // namespace zhost::test
