// Every refusal keeps the server's reason, a refused command leaves later replies matched to their
// requests, and names no server can take are refused before anything is sent.
#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Ftp/FtpSession.h"
#include "FtpTestUtil.h"

namespace zftp::test {
namespace {

namespace fs = std::filesystem;

class FtpRefusal : public ScriptedFtpTest {
 protected:
  // Starts the server in `mode` on an empty root.
  void StartEmpty(const char* mode) {
    server.Stop();
    for (const auto& entry : fs::directory_iterator(server.Root())) fs::remove_all(entry.path());
    Start(mode);
  }
};

// "421" at the greeting or after the user name: the server's words, not a time limit.
TEST_F(FtpRefusal, AServerThatRefusesTheConnectionIsQuoted) {
  struct Case {
    const char* mode;
    const char* reply;
  };
  for (const Case& c : {Case{"busy421", "421 Too many users, try again later."},
                        Case{"user421", "421 Too many connections from your address."}}) {
    SCOPED_TRACE(c.mode);
    server.Stop();
    Start(c.mode, FtpServer::Options().password, false);
    if (IsSkipped()) return;
    SetServer(ftp, server);
    ftp.SetConnectTimeoutSeconds(30);
    ftp.SetResponseTimeoutSeconds(30);
    const std::string text = Error([&] { ftp.OpenConnection(); }, kErrConnectFailed);
    EXPECT_EQ(text, "The server \"" + server.HostPort() + "\" refused the connection: " + c.reply);
    EXPECT_FALSE(ftp.Connected());
  }
}

// A folder that cannot be opened, for whatever reason the server gives (or does not give).
TEST_F(FtpRefusal, AFolderThatCannotBeOpenedSaysWhy) {
  struct Case {
    const char* mode;
    std::int32_t number;
    const char* says;
  };
  for (const Case& c : {Case{"cwd421", kErrConnectionLost, "421 Too many open folders, closing control connection."},
                        Case{"cwdstall", kErrConnectionLost, "the server did not answer within 2 seconds"},
                        Case{"cwdendless", kErrConnectionLost, "the server did not answer within 2 seconds"},
                        Case{"stock", kErrRemoteNotFound, "550 No such file or directory."}}) {
    SCOPED_TRACE(c.mode);
    StartEmpty(c.mode);
    if (IsSkipped()) return;
    if (std::string(c.mode) != "stock") fs::create_directories(server.Root() / "trap");
    ftp.SetResponseTimeoutSeconds(2);
    const std::string text = Error([&] { ftp.SetRemoteDirectory(u"trap"); }, c.number);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_NE(text.find("\"/trap\""), std::string::npos) << text;
    EXPECT_EQ(ftp.RemoteDirectory(), u"/");
  }
}

// A "421" that refuses a store before any byte went says nothing of an incomplete file, and the
// file on the server is untouched; a close met once the transfer is open does say it.
TEST_F(FtpRefusal, AStoreRefusedBeforeAnyByteLeavesTheRemoteFileAndSaysSo) {
  Start("stor421");
  WriteFile(server.Root() / "page.html", "<p>kept</p>");
  WriteFile(server.LocalDir() / "page.html", "<p>new</p>");
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    if (!ftp.Connected()) Connect(ftp, server);
    ftp.SetBinaryTransfer(binary);
    ftp.SetLocalFile(U((server.LocalDir() / "page.html").string()));
    ftp.SetRemoteFile(u"page.html");
    const std::string text = Error([&] { ftp.UploadFile(); }, kErrConnectionLost);
    EXPECT_NE(text.find("421 Service not available, closing control connection."), std::string::npos) << text;
    EXPECT_EQ(text.find("incomplete"), std::string::npos) << text;
    EXPECT_EQ(ReadFile(server.Root() / "page.html"), "<p>kept</p>");
  }
}

// A server that ends the session in the middle of a store ("421", both connections closed) is
// quoted, although the client meets the closed data connection first; the remote file may then be
// incomplete.
TEST_F(FtpRefusal, AStoreCutByTheServerGivesItsReason) {
  Start("quota421");
  WriteFile(server.LocalDir() / "big.bin", Bytes(4 << 20, 7));
  ftp.SetBinaryTransfer(true);
  ftp.SetLocalFile(U((server.LocalDir() / "big.bin").string()));
  ftp.SetRemoteFile(u"big.bin");
  const std::string text = Error([&] { ftp.UploadFile(); }, kErrConnectionLost);
  EXPECT_NE(text.find("): 421 Disk quota exceeded, closing control connection. The remote file may be incomplete."),
            std::string::npos)
      << text;
  EXPECT_FALSE(ftp.Connected());
}

// A server that closes the connection after a refusal the client went past (EPSV refused, PASV
// sent next) closed it: the refusal is not the reason, and the reason comes in the language asked.
TEST_F(FtpRefusal, AConnectionClosedWithoutAReplyIsSaidClosedByTheServer) {
  Start("epsvdrop");
  for (std::int32_t language : {2, 1}) {
    SCOPED_TRACE(language);
    if (!ftp.Connected()) Connect(ftp, server);
    ftp.SetMessageLanguage(language);
    const std::string text = Error([&] { ftp.ListRemoteDirectory(u"*.*"); }, kErrConnectionLost);
    EXPECT_EQ(text, language == 1
                        ? "La connexion au serveur a été perdue (Le listage de \"/\") : le serveur a fermé la "
                          "connexion"
                        : "The connection to the server was lost (Listing \"/\"): the server closed the "
                          "connection");
    EXPECT_FALSE(ftp.Connected());
  }
}

// A server that answers a store as complete before the bytes are in, then gives its real verdict:
// the verdict is the upload's outcome, and later requests get their own replies.
TEST_F(FtpRefusal, AStoreAnsweredCompleteTooEarlyTakesTheServersLaterVerdict) {
  Start("early226");
  WriteFile(server.LocalDir() / "up.bin", Bytes(200000, 3));
  ftp.SetBinaryTransfer(true);
  ftp.SetLocalFile(U((server.LocalDir() / "up.bin").string()));
  ftp.SetRemoteFile(u"up.bin");
  const std::string text = Error([&] { ftp.UploadFile(); }, kErrRemoteRefused);
  // The server's reply has no full stop of its own: one goes before the note.
  EXPECT_EQ(text,
            "Uploading to \"/up.bin\" failed: 452 Disk full, file not stored. The remote file may be incomplete.");
  EXPECT_TRUE(ftp.Connected());
  ftp.MakeRemoteDirectory(u"made");
  EXPECT_TRUE(fs::is_directory(server.Root() / "made"));
  EXPECT_EQ(List(ftp).count("made"), 1u);
}

// A store the server confirmed is whole, although the connection then closes before the NOOP after
// it is answered; the next request opens a new connection.
TEST_F(FtpRefusal, AStoreConfirmedBeforeTheConnectionClosesIsComplete) {
  Start("noopdrop");
  const std::string bytes = Bytes(200000, 5);
  WriteFile(server.LocalDir() / "up.bin", bytes);
  ftp.SetBinaryTransfer(true);
  ftp.SetLocalFile(U((server.LocalDir() / "up.bin").string()));
  for (const char16_t* name : {u"one.bin", u"two.bin"}) {
    ftp.SetRemoteFile(name);
    ftp.UploadFile();
  }
  EXPECT_EQ(ReadFile(server.Root() / "one.bin"), bytes);
  EXPECT_EQ(ReadFile(server.Root() / "two.bin"), bytes);
  EXPECT_TRUE(ftp.Connected());
  EXPECT_EQ(List(ftp).size(), 2u);
}

// A server that takes longer than the low-speed time to confirm a stored file (it checks the file
// first) has not stalled a transfer: the wait for its reply has the reply limit, and the upload is
// complete, as is one whose data flowed at once after a slow opening.
TEST_F(FtpRefusal, AStoreConfirmedLaterThanTheLowSpeedTimeIsComplete) {
  Start("slow226", FtpServer::Options().password, true, 3.0);
  ftp.SetLowSpeedLimit(1024);
  ftp.SetLowSpeedTimeSeconds(1);
  const std::string bytes = Bytes(200000, 7);
  WriteFile(server.LocalDir() / "up.bin", bytes);
  ftp.SetBinaryTransfer(true);
  ftp.SetLocalFile(U((server.LocalDir() / "up.bin").string()));
  ftp.SetRemoteFile(u"up.bin");
  ftp.UploadFile();
  EXPECT_EQ(ReadFile(server.Root() / "up.bin"), bytes);
  EXPECT_TRUE(ftp.Connected());
}

// A listing ended with a reply of another kind than the end of a transfer: that reply is the reason.
TEST_F(FtpRefusal, AListingEndedWithAWrongReplyQuotesIt) {
  Start("list213");
  const std::string text = Error([&] { ftp.ListRemoteDirectory(u"*.*"); }, kErrTransferFailed);
  EXPECT_EQ(text, "Listing \"/\" failed: the server answered \"213 Listing done.\"");
}

// A command answered twice at once ("500 Command too long.", then a reply to the rest of the
// line), or a second reply that comes later: every later request still gets its own reply.
TEST_F(FtpRefusal, RepliesNobodyAskedForNeverAnswerALaterRequest) {
  for (const char* mode : {"twice", "late"}) {
    SCOPED_TRACE(mode);
    StartEmpty(mode);
    if (IsSkipped()) return;
    const std::string name = std::string(mode) == "twice" ? "twice" : "late";
    const std::string text = Error([&] { ftp.MakeRemoteDirectory(U(name)); }, kErrRemoteRefused);
    EXPECT_NE(text.find(std::string(mode) == "twice" ? "500 Command too long." : "550 Cannot create the folder."),
              std::string::npos)
        << text;
    // The late one arrives while nothing is asked.
    if (std::string(mode) == "late") std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ftp.MakeRemoteDirectory(u"made");
    EXPECT_TRUE(fs::is_directory(server.Root() / "made"));
    WriteFile(server.LocalDir() / "up.txt", "up\n");
    ftp.SetLocalFile(U((server.LocalDir() / "up.txt").string()));
    ftp.SetRemoteFile(u"up.txt");
    ftp.UploadFile();
    EXPECT_EQ(ReadFile(server.Root() / "up.txt"), "up\n");
    EXPECT_EQ(List(ftp).size(), 2u);
    ftp.SetRemoteDirectory(u"made");
    EXPECT_EQ(ftp.RemoteDirectory(), u"/made");
    EXPECT_TRUE(ftp.Connected());
  }
}

// A reply of the wrong kind in the middle of a request fails it and says so, with the server's
// reply when it is one that refuses nothing; the connection, out of step, is left, and the session
// goes on: the next request opens a new one.
TEST_F(FtpRefusal, AReplyOfTheWrongKindFailsTheRequestAndLeavesTheConnection) {
  struct Case {
    const char* mode;
    const char* said;
  };
  for (const Case& c : {Case{"badpasv", "the server's replies no longer match the requests"},
                        Case{"type150",
                             "the server's replies no longer match the requests (the server answered "
                             "\"150 Here comes nothing.\")"}}) {
    SCOPED_TRACE(c.mode);
    server.Stop();
    Start(c.mode);
    const std::string text = Error([&] { ftp.ListRemoteDirectory(u"*.*"); }, kErrTransferFailed);
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    EXPECT_TRUE(ftp.Connected());
    ftp.SetRemoteDirectory(u"/");
    EXPECT_EQ(ftp.RemoteDirectory(), u"/");
  }
}

// What a stock server does with a command too long for it: "500 Command too long.", then a reply
// for each further piece of the line. Sent straight through the session (the control refuses such
// names before sending), it is refused, and the session keeps in step.
TEST_F(FtpRefusal, ACommandTooLongForTheServerLeavesTheSessionInStep) {
  Start("stock");
  Session session;
  session.server = paths::ParseHost(U(server.HostPort()));
  session.user = server.Settings().user;
  session.password = server.Settings().password;
  session.limits.responseTimeout = 5;
  session.Connect();
  session.StartOperation();
  const std::string text = ExpectError([&] { session.RunCommand("/", "MKD " + std::string(10000, 'x'), "Creating"); },
                                       kErrRemoteRefused, "");
  EXPECT_NE(text.find("500 Command too long."), std::string::npos) << text;
  for (const char* name : {"one", "two", "three"}) {
    session.StartOperation();
    session.RunCommand("/", std::string("MKD ") + name, "Creating");
    EXPECT_TRUE(fs::is_directory(server.Root() / name)) << name;
  }
}

// Names and paths no server takes are refused before anything is sent, each with its length, and
// the session goes on.
TEST_F(FtpRefusal, NamesTooLongForAServerAreRefusedBeforeSending) {
  Start("stock");
  const std::u16string longName(10000, u'n');
  std::u16string longPath;
  for (int i = 0; i < 6; ++i) longPath += u"/" + std::u16string(200, static_cast<char16_t>(u'a' + i));
  WriteFile(server.LocalDir() / "f.txt", "f\n");
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* says;
  };
  const Case cases[] = {
      {"new folder", [&] { ftp.MakeRemoteDirectory(longName); }, "The remote folder name \"nnnn"},
      {"delete", [&] { ftp.DeleteRemoteFile(longName); }, "The remote file name \"nnnn"},
      {"remove folder", [&] { ftp.RemoveRemoteDirectory(longName); }, "The remote folder \"nnnn"},
      {"change folder", [&] { ftp.SetRemoteDirectory(longName); }, "The remote folder \"nnnn"},
      {"upload",
       [&] {
         ftp.SetLocalFile(U((server.LocalDir() / "f.txt").string()));
         ftp.SetRemoteFile(longName);
         ftp.UploadFile();
       },
       "The remote file name \"nnnn"},
      {"long path", [&] { ftp.SetRemoteDirectory(longPath); }, "The remote path \"/aaaa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = Error(c.act, kErrInvalidArgument);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_NE(
        text.find(std::string(c.what) == std::string("long path") ? "1206 bytes, where a server takes at most 1024"
                                                                  : "10000 bytes, where a server takes at most 255"),
        std::string::npos)
        << text;
    EXPECT_LT(text.size(), 300u) << text;
  }
  EXPECT_TRUE(Entries(server.Root()).empty());
  EXPECT_EQ(server.Log().find("Command too long"), std::string::npos);
  // A name of the longest length a server takes goes.
  const std::u16string longest(255, u'm');
  ftp.MakeRemoteDirectory(longest);
  EXPECT_EQ(List(ftp).count(N(longest)), 1u);
}

// A name with a control character other than a line break (a tab, an escape) is refused before
// anything is sent, in words a person understands, for every command; the session goes on.
TEST_F(FtpRefusal, NamesWithAControlCharacterAreRefusedBeforeSending) {
  Start("stock");
  WriteFile(server.LocalDir() / "f.txt", "f\n");
  struct Case {
    const char* what;
    std::function<void(const std::u16string&)> act;
    const char* says;
  };
  const Case cases[] = {
      {"new folder", [&](const std::u16string& n) { ftp.MakeRemoteDirectory(n); }, "The remote folder name \""},
      {"delete", [&](const std::u16string& n) { ftp.DeleteRemoteFile(n); }, "The remote file name \""},
      {"remove folder", [&](const std::u16string& n) { ftp.RemoveRemoteDirectory(n); }, "The remote folder \""},
      {"change folder", [&](const std::u16string& n) { ftp.SetRemoteDirectory(n); }, "The remote folder \""},
      {"download",
       [&](const std::u16string& n) {
         ftp.SetLocalFile(U((server.LocalDir() / "down.txt").string()));
         ftp.SetRemoteFile(n);
         ftp.DownloadFile();
       },
       "The remote file name \""},
      {"upload",
       [&](const std::u16string& n) {
         ftp.SetLocalFile(U((server.LocalDir() / "f.txt").string()));
         ftp.SetRemoteFile(n);
         ftp.UploadFile();
       },
       "The remote file name \""},
  };
  for (const Case& c : cases) {
    for (const std::u16string name : {u"tab\there.txt", u"esc\x1b.txt", u"dir/bell\a"}) {
      SCOPED_TRACE(std::string(c.what) + " " + N(name));
      const std::string text = Error([&] { c.act(name); }, kErrInvalidArgument);
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
      EXPECT_NE(text.find("contains a control character"), std::string::npos) << text;
    }
  }
  EXPECT_TRUE(Entries(server.Root()).empty());
  ftp.SetRemoteFile(u"f.txt");
  ftp.SetLocalFile(U((server.LocalDir() / "f.txt").string()));
  ftp.UploadFile();
  EXPECT_EQ(Entries(server.Root()), std::vector<std::string>{"f.txt"});
}

// A listing the server does not open, whatever its reply, is no listing: never an empty folder,
// always the server's reply as the reason, and the session goes on.
TEST_F(FtpRefusal, AListingTheServerDoesNotOpenFailsWithItsReply) {
  struct Case {
    const char* reply;
    std::int32_t number;
    const char* says;
  };
  const Case cases[] = {
      {"450 LIST temporarily unavailable", kErrTransferFailed,
       "Listing \"/d\" failed: 450 LIST temporarily unavailable"},
      {"550 Cannot list this folder.", kErrTransferFailed, "Listing \"/d\" failed: 550 Cannot list this folder."},
      {"425 Cannot open data connection.", kErrTransferFailed,
       "Listing \"/d\" failed: 425 Cannot open data connection."},
      {"226 Nothing to list.", kErrTransferFailed,
       "the server's replies no longer match the requests (the server answered \"226 Nothing to list.\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    server.Stop();
    FtpServer::Options options;
    options.scriptedMode = "list550";
    options.reply = c.reply;
    StartWith(options);
    if (IsSkipped()) return;
    WriteFile(server.Root() / "d" / "nolist", "");
    WriteFile(server.Root() / "d" / "f.bin", "f");
    ftp.SetRemoteDirectory(u"d");
    std::size_t delivered = 0;
    ftp.NextDirectoryEntry = [&](const std::u16string&, std::int32_t, std::int64_t) { ++delivered; };
    const std::string text = Error([&] { ftp.ListRemoteDirectory(u"*.*"); }, c.number);
    ftp.NextDirectoryEntry = nullptr;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(delivered, 0u);
    if (!ftp.Connected()) Connect(ftp, server);
    ftp.SetRemoteDirectory(u"/");
    EXPECT_EQ(List(ftp).count("d"), 1u);
  }
}

// The transfer library's own failures come in the language asked for, in the client's words (the
// system's reason of a connection too); only the server's replies stay as they were written.
TEST_F(FtpRefusal, TheTransferLibrarysFailuresComeInTheLanguageAskedFor) {
  struct Case {
    const char* what;
    const char* mode;
    std::function<void()> act;
    std::int32_t number;
    const char* french;
    const char* english;
  };
  const Case cases[] = {
      {"no address for the data connection", "badpasv", [&] { ftp.ListRemoteDirectory(u"*.*"); }, kErrTransferFailed,
       "la réponse du serveur à la demande de mode passif ne donne aucune adresse pour la connexion de données : le "
       "serveur a répondu \"2",
       "the server's reply to the passive-mode request gives no address for the data connection: the server "
       "answered \"2"},
      {"passive mode refused", "nopasv", [&] { ftp.ListRemoteDirectory(u"*.*"); }, kErrConnectionLost,
       "(Le listage de \"/\") : le serveur a refusé d'ouvrir une connexion de données en mode passif : 425 Cannot "
       "open passive connection.",
       "(Listing \"/\"): the server refused to open a data connection in passive mode: 425 Cannot open passive "
       "connection."},
      {"the data connection reset", "storreset",
       [&] {
         WriteFile(server.LocalDir() / "big.bin", Bytes(16 << 20, 1));
         ftp.SetBinaryTransfer(true);
         ftp.SetLocalFile(U((server.LocalDir() / "big.bin").string()));
         ftp.SetRemoteFile(u"big.bin");
         ftp.UploadFile();
       },
       // The reset, or the closed connection a later send meets.
       kErrConnectionLost, "l'envoi au serveur a échoué (le serveur a", "sending to the server failed (the server "},
      {"no server on the port", "stock",
       [&] {
         ftp.SetRemoteHost(u"127.0.0.1:1");
         ftp.OpenConnection();
       },
       kErrConnectFailed, "la connexion au serveur n'a pas pu être établie (aucun serveur ne répond sur ce port)",
       "the connection to the server could not be made (no server answers on that port)"},
  };
  for (const Case& c : cases) {
    for (std::int32_t language : {1, 2}) {
      SCOPED_TRACE(std::string(c.what) + (language == 1 ? " in French" : " in English"));
      server.Stop();
      Start(c.mode);
      if (IsSkipped()) return;
      ftp.SetMessageLanguage(language);
      const std::string text = Error(c.act, c.number);
      EXPECT_NE(text.find(language == 1 ? c.french : c.english), std::string::npos) << text;
      for (int code = CURLE_OK + 1; code < CURL_LAST; ++code)
        EXPECT_EQ(text.find(curl_easy_strerror(static_cast<CURLcode>(code))), std::string::npos) << text;
      for (const char* english : {"failure", "Failed", "Bad ", "response", "peer"})
        EXPECT_EQ(text.find(english), std::string::npos) << text;
    }
  }
}

// The control's own texts in French; what the server said stays as it was written.
TEST_F(FtpRefusal, MessagesComeInTheLanguageAskedForAndTheServerIsQuotedAsIs) {
  Start("stock");
  ftp.SetMessageLanguage(1);
  EXPECT_EQ(ftp.MessageLanguage(), 1);
  std::string text = Error([&] { ftp.SetRemoteDirectory(u"/nowhere"); }, kErrRemoteNotFound);
  EXPECT_EQ(text,
            "Le dossier distant \"/nowhere\" n'existe pas ou ne peut pas être ouvert : 550 No such file or "
            "directory.");
  text = Error([&] { ftp.MakeRemoteDirectory(std::u16string(300, u'x')); }, kErrInvalidArgument);
  EXPECT_NE(text.find("est trop long : 300 octets"), std::string::npos) << text;
  ftp.SetMessageLanguage(2);
  text = Error([&] { ftp.DeleteRemoteFile(u"absent.txt"); }, kErrRemoteRefused);
  EXPECT_EQ(text.find("Deleting the remote file \"/absent.txt\" failed: 550 "), 0u) << text;
  EXPECT_EQ(ftp.MessageLanguage(), 2);
  ftp.SetMessageLanguage(7);
  EXPECT_EQ(ftp.MessageLanguage(), 2);
}

}  // namespace
}  // namespace zftp::test
