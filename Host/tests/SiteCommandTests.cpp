// zhost site (and what it shares with ftp-get) against a real FTP server on 127.0.0.1 (the FTP
// tests' pyftpdlib fixture): where uploads land, names matched exactly, server names and settings
// read the same way as ftp-get reads them.
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ZhostSite : public ZhostFtpTest {
 protected:
  void SetUp() override {
    ZhostFtpTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    site = Dir() / "site";
    fs::create_directories(site);
  }

  // zhost site on the test's site folder, with `more` after the connection's options.
  Outcome Site(std::vector<std::string> more, const std::string& host = "") {
    std::vector<std::string> args{
        "site",   "--host",     host.empty() ? server.HostPort() : host, "--user", server.Settings().user,
        "--base", site.string()};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }

  fs::path site;
};

TEST_F(ZhostSite, UploadsLandInTheFolderThatCdOpened) {
  WriteFile(site / "index.htm", "<p>\n");
  WriteFile(site / "img" / "a.gif", "GIF89a");
  fs::create_directories(server.Root() / "www" / "sub");
  Outcome r = Site({"--cd", "www/sub", "--upload", "index.htm", "--upload", "img/a.gif"});
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(Entries(server.Root() / "www" / "sub"), (std::vector<std::string>{"a.gif", "index.htm"}));
  EXPECT_EQ(Entries(server.Root() / "www"), std::vector<std::string>{"sub"});
  // A folder given as a file to upload is named as the folder it is; nothing is sent.
  Outcome folder = Site({"--cd", "www", "--upload", "img"});
  EXPECT_EQ(folder.exitCode, 1) << folder;
  EXPECT_THAT(folder.err, HasSubstr("zhost site: 'img' is a folder in the site folder, not a file\n"));
  EXPECT_EQ(Entries(server.Root() / "www"), std::vector<std::string>{"sub"});
  // Without --cd they land in the login folder.
  WriteFile(site / "top.txt", "t\n");
  ASSERT_EQ(Site({"--upload", "top.txt"}).exitCode, 0);
  EXPECT_TRUE(fs::is_regular_file(server.Root() / "top.txt"));
}

// --rmdir: the log names the folder as the server knows it (one "/" between the names, under a
// login folder that is "/"); in the login folder, which cannot be removed, the step is refused
// naming the window's own menu command, in the window's language, once; a missing site folder is
// named once too.
TEST_F(ZhostSite, RemovingAFolderIsLoggedAndRefusedInTheWindowsWords) {
  fs::create_directories(server.Root() / "pub" / "sub");
  Outcome removed = Site({"--cd", "pub/sub", "--rmdir"});
  ASSERT_EQ(removed.exitCode, 0) << removed;
  EXPECT_THAT(Lines(removed.out), ::testing::Contains("Removing folder /pub/sub")) << removed;
  EXPECT_FALSE(fs::exists(server.Root() / "pub" / "sub"));
  struct Case {
    std::string language;
    std::string err;
  };
  for (const Case& c : {Case{"1", "'Supprimer le dossier...'"}, Case{"2", "'Delete Directory...'"}}) {
    Outcome login = Site({"--rmdir", "--set", "Language=" + c.language});
    EXPECT_EQ(login.exitCode, 1) << login;
    EXPECT_EQ(login.err, "zhost site: --rmdir: " + c.err +
                             " cannot be chosen in the login folder (--cd names the folder to remove)\n"
                             "zhost site: a step ended in an error; the rest is not done\n");
  }
  EXPECT_TRUE(fs::exists(server.Root() / "pub"));
  Outcome missing = Run({"site", "--host", server.HostPort(), "--user", server.Settings().user, "--base",
                         (Dir() / "nowhere").string(), "--set", "Language=1"});
  EXPECT_EQ(missing.exitCode, 1) << missing;
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "zhost site: " + (Dir() / "nowhere").string() + ": no such folder\n");
}

TEST_F(ZhostSite, NamesAreMatchedExactlyNotRegardlessOfCase) {
  // Two names that differ only by case, on the server and in the site folder: each command acts on
  // the one it names.
  WriteFile(server.Root() / "Index.htm", "upper");
  WriteFile(server.Root() / "index.htm", "lower");
  Outcome del = Site({"--delete", "index.htm"});
  ASSERT_EQ(del.exitCode, 0) << del;
  EXPECT_EQ(Entries(server.Root()), std::vector<std::string>{"Index.htm"});

  WriteFile(site / "README.txt", "upper\n");
  WriteFile(site / "readme.txt", "lower\n");
  fs::create_directories(server.Root() / "up");
  Outcome up = Site({"--cd", "up", "--upload", "readme.txt"});
  ASSERT_EQ(up.exitCode, 0) << up;
  EXPECT_EQ(Entries(server.Root() / "up"), std::vector<std::string>{"readme.txt"});
  EXPECT_EQ(ReadFile(server.Root() / "up" / "readme.txt"), "lower\n");

  // A name that is there only in another case is not there.
  Outcome missing = Site({"--delete", "INDEX.HTM"});
  EXPECT_EQ(missing.exitCode, 1) << missing;
  EXPECT_THAT(missing.err, HasSubstr("zhost site: no file 'INDEX.HTM' on the server\n"));
  EXPECT_EQ(Entries(server.Root()), (std::vector<std::string>{"Index.htm", "up"}));
}

// A text file goes in ASCII mode: LF and CR LF both go out as CR LF (this server stores LF), and a
// lone CR goes as it is.
TEST_F(ZhostSite, AnAsciiUploadLeavesALoneCrAsItIs) {
  WriteFile(site / "t.txt", std::string("a\rb\r\nc\n"));
  Outcome r = Site({"--upload", "t.txt"});
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(ReadFile(server.Root() / "t.txt"), "a\rb\nc\n");
}

TEST_F(ZhostSite, ManyFilesOfOneFolderGoAsOneSelection) {
  std::vector<std::string> args{"--cd", "many"};
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) {
    names.push_back("page " + std::to_string(100 + i) + ".htm");  // names with a blank, as a log line has
    WriteFile(site / "pages" / names.back(), "<p>" + std::to_string(i) + "</p>\n");
    args.insert(args.end(), {"--upload", "pages/" + names.back()});
  }
  fs::create_directories(server.Root() / "many");
  Outcome r = Site(args);
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(Entries(server.Root() / "many"), names);
}

TEST_F(ZhostSite, WhatTheCommandLineCannotMeanIsRefusedBeforeConnecting) {
  WriteFile(site / "a.txt", "a\n");
  fs::create_directories(server.Root() / "one");
  fs::create_directories(server.Root() / "two");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--cd", "one", "--cd", "two", "--upload", "a.txt"},
       "zhost site: --cd is given twice; the steps act in the one remote folder it opens\n"},
      {{"--upload", (site / "a.txt").string()},
       "zhost site: --upload " + (site / "a.txt").string() + ": paths are relative to the site folder (--base)\n"},
      // A step without a name has nothing to act on.
      {{"--cd", "one", "--mkdir", ""}, "zhost site: --mkdir needs a name, not ''\n"},
      {{"--cd", "one", "--delete", "/"}, "zhost site: --delete needs a name, not '/'\n"},
      {{"--cd", "one", "--upload", ""}, "zhost site: --upload needs a name, not ''\n"},
  };
  for (const Case& c : cases) {
    Outcome r = Site(c.args);
    EXPECT_EQ(r.exitCode, 2) << r;
    EXPECT_THAT(r.err, testing::StartsWith(c.err));
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Entries(server.Root() / "one"), std::vector<std::string>{});
  EXPECT_EQ(Entries(server.Root() / "two"), std::vector<std::string>{});
  // --delete takes files; a folder of that name is named as one, and stays.
  Outcome folder = Site({"--delete", "one"});
  EXPECT_EQ(folder.exitCode, 1) << folder;
  EXPECT_THAT(folder.err, HasSubstr("zhost site: 'one' is a folder on the server (--rmdir removes the folder that "
                                    "--cd opens)\n"));
  EXPECT_TRUE(fs::is_directory(server.Root() / "one"));
}

// The connection drops in the middle of a multi-file upload: the file that failed is named, not the
// one that arrived before it.
TEST_F(ZhostSite, ADropInAnUploadNamesTheFileThatFailed) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(site / name, std::string(name) + "\n");
  Restart("dropsecond");
  // Given in another order than the window sends them (its list's): a, b, c.
  Outcome r = Site({"--upload", "c.txt", "--upload", "a.txt", "--upload", "b.txt"});
  EXPECT_EQ(r.exitCode, 1) << r;
  EXPECT_THAT(r.err, HasSubstr("zhost site: 'b.txt' was not uploaded\n"));
  EXPECT_THAT(r.err, testing::Not(HasSubstr("'a.txt'")));
  EXPECT_THAT(r.out, HasSubstr("421 Service not available, closing control connection.\n"));
  EXPECT_THAT(r.out, testing::Not(HasSubstr("incomplete")));
  EXPECT_EQ(Entries(server.Root()), std::vector<std::string>{"a.txt"});
}

// A store the server answers without taking the bytes ends with its reply, in the window's language
// around the server's words: a reply of the wrong kind at once (the store's own answer, and the
// store, may still come), a refusal in the middle of the file when it comes, whatever is still in
// the socket buffers.
TEST_F(ZhostSite, AStoreTheServerDoesNotTakeEndsWithItsReply) {
  WriteFile(site / "up.bin", std::string(300000, 'u'));
  struct Case {
    const char* mode;
    const char* reply;
    std::int64_t bytes;
    const char* language;
    const char* said;
  };
  const Case cases[] = {
      {"storreply", "331 Need account for storing files.", 0, "2",
       " failed: the server's replies no longer match the requests (the server answered \"331 Need account for "
       "storing files.\"). The remote file may be incomplete.\n"},
      {"storreply", "331 Need account for storing files.", 0, "1",
       " a échoué : les réponses du serveur ne correspondent plus aux demandes (le serveur a répondu \"331 Need "
       "account for storing files.\"). Le fichier distant est peut-être incomplet.\n"},
      {"storcut", "", 5000, "2",
       "): 421 Disk quota exceeded, closing control connection. The remote file may be incomplete.\n"},
      {"storcut", "", 5000, "1",
       ") : 421 Disk quota exceeded, closing control connection. Le fichier distant est peut-être incomplet.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.language);
    Restart(c.mode, c.reply, c.bytes);
    Outcome r = Site({"--upload", "up.bin", "--set", std::string("Language=") + c.language});
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_THAT(r.out, HasSubstr(c.said)) << r;
    EXPECT_THAT(r.err, HasSubstr("zhost site: 'up.bin' was not uploaded\n"));
  }
}

// A preliminary reply at any point of an upload (alone, or in the same packet as the reply after
// it) is no failure and leaves the site manager's next steps matched to their replies; an upload the server kept only
// half of fails with both counts, in the run's language.
TEST_F(ZhostSite, AReplyOutOfTurnOrAFileKeptShortIsNeverTakenForAnotherAnswer) {
  const std::string bytes(300000, 'u');
  WriteFile(site / "up.bin", bytes);
  struct Case {
    const char* mode;
    const char* at;
    const char* language;
    int exitCode;
    const char* said;
  };
  const Case cases[] = {
      {"interject", "mid-data", "2", 0, "up.bin Upload complete.\n"},
      {"interject", "open-before", "2", 0, "up.bin Upload complete.\n"},
      {"interject", "open-joined", "1", 0, "up.bin Envoi terminé.\n"},
      {"interject", "final-before", "2", 0, "up.bin Upload complete.\n"},
      {"halfstore", "", "2", 1,
       "Uploading to \"/up.bin\" failed: the server holds only 150000 bytes of the file, while 300000 were sent.\n"},
      {"halfstore-nosize", "", "1", 1,
       "L'envoi vers \"/up.bin\" a échoué : le serveur ne détient que 150000 octets du fichier, alors que 300000 ont "
       "été envoyés.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.at + " " + c.language);
    Restart(c.mode, "110 MARK still receiving", 150000, c.at);
    fs::remove_all(server.Root() / "after");
    fs::remove(server.Root() / "up.bin");
    const auto start = std::chrono::steady_clock::now();
    Outcome r = Site({"--upload", "up.bin", "--mkdir", "after", "--set", std::string("Language=") + c.language});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(r.exitCode, c.exitCode) << r;
    EXPECT_THAT(r.out, HasSubstr(c.said)) << r;
    if (c.exitCode == 0) {
      EXPECT_EQ(ReadFile(server.Root() / "up.bin"), bytes);
      EXPECT_TRUE(fs::is_directory(server.Root() / "after")) << r;
    } else {
      EXPECT_THAT(r.err, HasSubstr("zhost site: 'up.bin' was not uploaded\n"));
    }
  }
}

// A reply that comes before or with the one that opens an upload (or with the answer to "TYPE I",
// just before the store's command goes, which fixes the moment), in binary or in text mode: a
// preliminary one is no failure, and the later steps are done (the next file of the upload, which
// the server answers in turn, a folder made); one of another kind fails that upload with the reply
// quoted, the connection not lost.
TEST_F(ZhostSite, AReplyOutOfTurnAtTheOpeningOfAnUploadLeavesTheSessionGoingOn) {
  const std::string bytes(300000, 'u');
  std::string text;
  while (text.size() < 300000) text += "a line of the site's text\n";
  WriteFile(site / "up.bin", bytes);
  WriteFile(site / "up.txt", text);
  WriteFile(site / "zz-calm.bin", "the next file\n");
  struct Case {
    const char* at;
    const char* reply;
    bool complete;
  };
  const Case cases[] = {
      {"open-before", "110 MARK still receiving", true},   {"open-joined", "110 MARK still receiving", true},
      {"binary-joined", "110 MARK still receiving", true}, {"binary-joined", "220 Service ready again", true},
      {"open-before", "200 Stray success", false},         {"open-joined", "226 Stray transfer complete", false},
      {"open-before", "331 Stray need password", false},
  };
  for (const Case& c : cases) {
    for (const char* file : {"up.bin", "up.txt"}) {
      // With the answer to "TYPE I": a binary upload's (a text upload and a listing ask "TYPE A").
      if (std::string(c.at) == "binary-joined" && std::string(file) == "up.txt") continue;
      SCOPED_TRACE(std::string(c.at) + ", " + c.reply + ", " + file);
      Restart("interject", c.reply, 0, c.at);
      fs::remove_all(server.Root() / "after");
      fs::remove(server.Root() / file);
      fs::remove(server.Root() / "zz-calm.bin");
      Outcome r = Site({"--upload", file, "--upload", "zz-calm.bin", "--mkdir", "after"});
      if (c.complete) {
        EXPECT_EQ(r.exitCode, 0) << r;
        EXPECT_EQ(ReadFile(server.Root() / "zz-calm.bin"), "the next file\n") << r;
        EXPECT_EQ(ReadFile(server.Root() / file), std::string(file) == "up.bin" ? bytes : text);
        EXPECT_TRUE(fs::is_directory(server.Root() / "after")) << r;
        continue;
      }
      EXPECT_EQ(r.exitCode, 1) << r;
      // The upload failed; the connection was not lost.
      EXPECT_THAT(r.out, HasSubstr("Uploading to \"/" + std::string(file) +
                                   "\" failed: the server's replies no longer match the requests (the server "
                                   "answered \"" +
                                   std::string(c.reply) + "\")"));
      EXPECT_THAT(r.out, testing::Not(HasSubstr("was lost"))) << r;
      EXPECT_THAT(r.err, HasSubstr("zhost site: '" + std::string(file) + "' was not uploaded\n"));
    }
  }
}

// A server that lists no name beginning with "." (as some do by default): a file whose store it
// confirmed, whole, is uploaded though its listing does not show it; that is noted, and the later
// steps are done.
TEST_F(ZhostSite, AConfirmedUploadThatTheListingHidesIsNoFailure) {
  WriteFile(site / ".htaccess", "Options -Indexes\n");
  WriteFile(site / "index.html", "<p>\n");
  Restart("hidedots");
  Outcome r = Site({"--upload", ".htaccess", "--upload", "index.html", "--mkdir", "newdir"});
  EXPECT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(ReadFile(server.Root() / ".htaccess"), "Options -Indexes\n");
  EXPECT_EQ(ReadFile(server.Root() / "index.html"), "<p>\n");
  EXPECT_TRUE(fs::is_directory(server.Root() / "newdir")) << r;
  EXPECT_THAT(
      r.err,
      HasSubstr("zhost site: note: '.htaccess' was sent, but the server's listing of the folder does not show it\n"));
  EXPECT_THAT(r.err, testing::Not(HasSubstr("the rest is not done"))) << r;
}

// A file is sent only when the window says it completed: a name that begins the window's other
// lines about it (its "Uploading NAME", the failure that names the upload) is no such word, in
// either language, and its refused store fails the run.
TEST_F(ZhostSite, AFileNamedLikeTheLogsOwnWordsIsSentOnlyWhenItsUploadCompletes) {
  struct Case {
    const char* name;
    const char* language;
  };
  const Case cases[] = {{"Uploading", "2"}, {"Envoi", "1"}, {"L'envoi", "1"}};
  Restart("storreply", "553 Not taken.");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.language);
    fs::remove_all(server.Root() / "after");
    WriteFile(site / c.name, "u\n");
    Outcome r = Site({"--upload", c.name, "--mkdir", "after", "--set", std::string("Language=") + c.language});
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_THAT(r.out, HasSubstr("553 Not taken.")) << r;
    EXPECT_THAT(r.err, HasSubstr("zhost site: '" + std::string(c.name) + "' was not uploaded\n")) << r;
    EXPECT_FALSE(fs::exists(server.Root() / "after")) << r;
  }
}

// A folder that --cd cannot open is named with the server's reason (a connection lost on the way
// included), and no step acts in the folder opened before it; a folder whose listing the server
// refuses, or whose listing lost the connection, is named so, not taken for one where the file
// named is missing.
TEST_F(ZhostSite, AFolderThatCannotBeOpenedOrListedIsNamedAndNothingActsElsewhere) {
  WriteFile(site / "index.htm", "<p>\n");
  fs::create_directories(server.Root() / "trap");
  for (const auto& [mode, said] : std::vector<std::pair<std::string, std::string>>{
           {"cwd550",
            "the folder 'trap' on the server cannot be opened: The remote folder \"/trap\" does not exist or "
            "cannot be opened: 550 Permission denied.\n"},
           {"cwd421",
            "the folder 'trap' on the server cannot be opened: The connection to the server was lost "
            "(Changing to the remote folder \"/trap\"): 421 Too many open folders, closing control "
            "connection.\n"},
           {"listtrap421",
            "the folder 'trap' on the server cannot be listed: The connection to the server was lost "
            "(Listing \"/trap\"): 421 Service closing: no listing today.\n"}}) {
    SCOPED_TRACE(mode);
    Restart(mode);
    Outcome refused = Site({"--cd", "trap", "--upload", "index.htm"});
    EXPECT_EQ(refused.exitCode, 1) << refused;
    EXPECT_THAT(refused.err, HasSubstr("zhost site: " + said));
    EXPECT_EQ(Entries(server.Root()), std::vector<std::string>{"trap"});
    EXPECT_TRUE(Entries(server.Root() / "trap").empty());
  }

  WriteFile(server.Root() / "d" / "f.bin", "f");
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  // The server refuses the listing, with whatever reply.
  for (const char* reply : {"550 Cannot list this folder.", "450 LIST temporarily unavailable"}) {
    Restart("list550", reply);
    fs::remove(server.Root() / "nolist");
    fs::remove(server.Root() / "d" / "index.htm");
    WriteFile(server.Root() / "d" / "nolist", "");
    for (const Case& c : {Case{{"--cd", "d", "--delete", "f.bin"}, "the folder 'd'"},
                          Case{{"--cd", "d", "--upload", "index.htm"}, "'index.htm' was sent, but the folder 'd'"},
                          Case{{"--cd", "d/e"}, "the folder 'd'"}}) {
      SCOPED_TRACE(std::string(reply) + ": " + c.args.back());
      Outcome r = Site(c.args);
      EXPECT_EQ(r.exitCode, 1) << r;
      EXPECT_THAT(r.err, HasSubstr(std::string("zhost site: ") + c.said + " on the server cannot be listed: "));
      EXPECT_THAT(r.err, HasSubstr(std::string(reply) + "\n"));
      EXPECT_THAT(r.err, testing::Not(HasSubstr("no f")));
      EXPECT_THAT(r.err, testing::Not(HasSubstr("does not show it")));
    }
    EXPECT_TRUE(fs::exists(server.Root() / "d" / "f.bin"));
    EXPECT_TRUE(fs::exists(server.Root() / "d" / "index.htm"));
    WriteFile(server.Root() / "nolist", "");
    Outcome root = Site({"--delete", "f.bin"});
    EXPECT_EQ(root.exitCode, 1) << root;
    EXPECT_THAT(root.err, HasSubstr("zhost site: the login folder on the server cannot be listed: "));
  }
  // The connection lost in the login folder's listing: the login folder is named too.
  Restart("droplist");
  Outcome lost = Site({"--delete", "f.bin"});
  EXPECT_EQ(lost.exitCode, 1) << lost;
  EXPECT_THAT(lost.err, HasSubstr("zhost site: the login folder on the server cannot be listed: "));
  EXPECT_THAT(lost.err, HasSubstr("421 Service closing: no listing today.\n"));
}

// A name that is not UTF-8 (Latin-1 bytes) is found by the bytes given on the command line: a file
// of the site folder goes to the server under its own bytes, and a name on the server, which the
// window reads as Latin-1, is deleted.
TEST_F(ZhostSite, NamesThatAreNotUtf8AreFoundByTheirBytes) {
  Restart("bytes");
  const std::string latin1 = "caf\xe9.htm";
  WriteFile(site / latin1, "<p>caf\xe9</p>\n");
  Outcome up = Site({"--upload", latin1});
  ASSERT_EQ(up.exitCode, 0) << up;
  EXPECT_EQ(Entries(server.Root()), std::vector<std::string>{latin1});
  Outcome del = Site({"--delete", latin1});
  ASSERT_EQ(del.exitCode, 0) << del;
  EXPECT_TRUE(Entries(server.Root()).empty());
}

// A name on the server that is not UTF-8 is given to the window by its bytes, so one name shows one
// way in the run, a byte that is not UTF-8 as \xHH: the folder made has the bytes given, and the
// log's line, the FTP client's reason and zhost's own line name it alike.
TEST_F(ZhostSite, ANameThatIsNotUtf8ShowsOneWayInTheRun) {
  Restart("bytes");
  const std::string raw = "raw\xff\xfe";
  for (int run = 0; run < 2; ++run) {
    Outcome r = Site({"--mkdir", raw});
    EXPECT_EQ(r.exitCode, run) << r;
    EXPECT_THAT(r.out, HasSubstr("Creating folder /raw\\xFF\\xFE\n")) << r;
    if (run == 1) {
      EXPECT_THAT(r.out, HasSubstr("\"/raw\\xFF\\xFE\" failed: 550 ")) << r;
      EXPECT_THAT(r.err, HasSubstr("zhost site: the folder 'raw\\xFF\\xFE' was not made\n")) << r;
    }
    for (const std::string other : {"\xC3\xBF", "\xEF\xBF\xBD"})  // read as Latin-1, or replaced
      EXPECT_EQ((r.out + r.err).find(other), std::string::npos) << r;
    EXPECT_EQ(Entries(server.Root()), std::vector<std::string>{raw});
  }
  // An upload the server refuses names the remote file by its bytes too.
  Restart("storreply", "553 Not taken.");
  WriteFile(site / "u\xff.txt", "u\n");
  Outcome up = Site({"--upload", "u\xff.txt"});
  EXPECT_EQ(up.exitCode, 1) << up;
  EXPECT_THAT(up.out, HasSubstr("Uploading u\\xFF.txt\n")) << up;
  EXPECT_THAT(up.out, HasSubstr("\"/u\\xFF.txt\" failed")) << up;
  EXPECT_EQ((up.out + up.err).find("\xEF\xBF\xBD"), std::string::npos) << up;
}

// A connection lost in a step that changes the server (the server closes it, with its reason) ends
// the run with the reason printed, whatever the window emptied meanwhile.
TEST_F(ZhostSite, AConnectionLostInAStepEndsTheRunWithItsReason) {
  fs::create_directories(server.Root() / "d");
  WriteFile(server.Root() / "d" / "f.txt", "f\n");
  struct Case {
    const char* mode;
    std::vector<std::string> args;
  };
  for (const Case& c : {Case{"mkd421", {"--cd", "d", "--mkdir", "new"}}, Case{"mkd421", {"--mkdir", "new"}}}) {
    SCOPED_TRACE(c.args.size());
    Restart(c.mode);
    Outcome r = Site(c.args);
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_THAT(r.out, HasSubstr("421 No more folders today, closing control connection.\n"));
    EXPECT_THAT(r.err, HasSubstr("zhost site: a step ended in an error; the rest is not done\n"));
  }
  EXPECT_EQ(Entries(server.Root()), std::vector<std::string>{"d"});
}

// What the site folder holds under a name that is no file is named as what it is.
TEST_F(ZhostSite, EntriesThatAreNoFilesAreNamedAsWhatTheyAre) {
  fs::create_directories(site / "x");
  ASSERT_EQ(::mkfifo((site / "x" / "pipe.htm").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (site / "x" / "sock.htm").c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    const char* name;
    const char* kind;
  };
  std::vector<Case> cases = {{"pipe.htm", "a named pipe"}, {"sock.htm", "a socket"}};
  // A device only where this user may make one.
  if (::mknod((site / "x" / "dev.htm").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
    cases.push_back({"dev.htm", "a device"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = Site({"--upload", std::string("x/") + c.name});
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_THAT(r.err, HasSubstr("zhost site: '" + std::string(c.name) + "' is " + c.kind +
                                 " in the site folder, not a file\n"));
  }
  ::close(sock);
  EXPECT_TRUE(Entries(server.Root()).empty());
}

// A folder that the server refuses to make (one of that name is there already, a file has its name)
// is a step that ended in an error, not a folder made: the steps after it are not done.
TEST_F(ZhostSite, AFolderTheServerDoesNotMakeIsAFailedStep) {
  fs::create_directories(server.Root() / "pub" / "sub");
  WriteFile(server.Root() / "pub" / "taken", "t\n");
  WriteFile(site / "index.htm", "<p>\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  for (const Case& c :
       {Case{{"--cd", "pub", "--mkdir", "sub", "--upload", "index.htm"}, "zhost site: the folder 'sub' was not made\n"},
        Case{{"--mkdir", "pub", "--upload", "index.htm"}, "zhost site: the folder 'pub' was not made\n"},
        Case{{"--cd", "pub", "--mkdir", "taken", "--upload", "index.htm"},
             "zhost site: the folder 'taken' was not made\n"}}) {
    SCOPED_TRACE(c.args[1]);
    Outcome r = Site(c.args);
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_THAT(r.out, HasSubstr("failed: 550 ")) << r;
    EXPECT_EQ(r.err, c.err + "zhost site: a step ended in an error; the rest is not done\n");
  }
  EXPECT_EQ(Entries(server.Root()), std::vector<std::string>{"pub"});
  EXPECT_EQ(Entries(server.Root() / "pub"), (std::vector<std::string>{"sub", "taken"}));
}

// Without an absolute login folder the log names a new folder where it is made: in the login
// folder, not at the top of the server.
TEST_F(ZhostSite, WithoutAnAbsoluteLoginFolderTheLogNamesTheFolderWhereItIsMade) {
  fs::create_directories(server.Root() / "home");
  Restart("relpwd");
  Outcome r = Site({"--mkdir", "newd"});
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_THAT(r.out, HasSubstr("Creating folder newd\n"));
  EXPECT_THAT(r.out, testing::Not(HasSubstr("/newd")));
  EXPECT_TRUE(fs::is_directory(server.Root() / "home" / "newd"));
  EXPECT_FALSE(fs::exists(server.Root() / "newd"));
}

// ftp-get and site read a server name and the password the same way.
TEST_F(ZhostSite, ServerNamesAndThePasswordAsFtpGetReadsThem) {
  WriteFile(server.Root() / "docs" / "r.txt", "r\n");
  WriteFile(site / "s.txt", "s\n");
  fs::create_directories(Dir() / "download");
  auto ftpGet = [&](const std::string& host) {
    return Run({"ftp-get", "--host", host, "--user", server.Settings().user, "--download",
                (Dir() / "download").string(), "--path", "docs/r.txt", "--replace"});
  };
  for (const std::string& host : {"ftp://" + server.HostPort(), "FTP://" + server.HostPort() + "/"}) {
    Outcome get = ftpGet(host);
    EXPECT_EQ(get.exitCode, 0) << host << get;
    Outcome put = Site({"--upload", "s.txt"}, host);
    EXPECT_EQ(put.exitCode, 0) << host << put;
  }
  EXPECT_EQ(ReadFile(server.Root() / "s.txt"), "s\n");
  // Another scheme, or no name: both refuse it in the same words, before connecting.
  for (const std::string& host : {"http://" + server.HostPort(), std::string("ftp://")}) {
    Outcome get = ftpGet(host);
    Outcome put = Site({"--upload", "s.txt"}, host);
    EXPECT_EQ(get.exitCode, 2) << host << get;
    EXPECT_EQ(put.exitCode, 2) << host << put;
    ASSERT_THAT(get.err, testing::StartsWith("zhost ftp-get: "));
    ASSERT_THAT(put.err, testing::StartsWith("zhost site: "));
    EXPECT_EQ(get.err.substr(std::string("zhost ftp-get: ").size()),
              put.err.substr(std::string("zhost site: ").size()));
  }
  // No password set: a usage error that says so, from both.
  Program().UnsetEnv("ZHOST_FTP_PASSWORD");
  Outcome get = ftpGet(server.HostPort());
  Outcome put = Site({"--upload", "s.txt"});
  for (const Outcome* r : {&get, &put}) {
    EXPECT_EQ(r->exitCode, 2) << *r;
    EXPECT_THAT(r->err, HasSubstr(": ZHOST_FTP_PASSWORD is not set: ")) << *r;
    EXPECT_EQ(r->out, "") << *r;
  }
}

}  // namespace
}  // namespace zhost::test
