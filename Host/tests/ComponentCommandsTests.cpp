// zhost register, unregister, classes, members and call, run as a user runs them.
#include <gmock/gmock.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "LockHolder.h"
#include "ZhostRunner.h"

namespace zhost::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const char* const kProgIds[] = {"ZelmarHtmlCtls.EditActions", "ZelmarLocalizer.Varnel3x",
                                "ZelmarFiles.Converter",      "ZelmarVeskFTP.SingleClient",
                                "ZelmarVeskFTP.SiteManager",  "ZelmarServices.CommonServices"};

TEST_F(ZhostTest, RegisterFillsTheRegistryFileAndClassesListsIt) {
  EXPECT_EQ(Run({"classes"}).out, "");  // nothing registered yet
  Outcome r = Run({"register"});
  ASSERT_EQ(r.exitCode, 0) << r;
  for (const char* library :
       {"libEditActions.so", "libVarnel3x.so", "libZRFilesConverter.so", "libZRVeskFtp.so", "libZelmarServices.so"})
    EXPECT_THAT(r.out, HasSubstr(std::string("registered ") + library + "\n"));
  EXPECT_THAT(r.out, EndsWith("registry: " + RegistryFile().string() + "\n"));
  EXPECT_TRUE(std::filesystem::is_regular_file(RegistryFile()));

  Outcome classes = Run({"classes"});
  ASSERT_EQ(classes.exitCode, 0) << classes;
  for (const char* progId : kProgIds) {
    // ProgID, class id in braces, library path: one line each.
    EXPECT_THAT(classes.out,
                testing::ContainsRegex(std::string("(^|\n)") + progId + "\t\\{[-0-9A-F]+\\}\t/[^\t\n]+\\.so\n"))
        << progId;
  }
  // A second register keeps one line per class.
  ASSERT_EQ(Run({"register"}).exitCode, 0);
  EXPECT_EQ(Run({"classes"}).out, classes.out);
}

TEST_F(ZhostTest, UnregisterTakesEveryClassOut) {
  Register();
  Outcome r = Run({"unregister"});
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_THAT(r.out, HasSubstr("unregistered libZRFilesConverter.so\n"));
  EXPECT_EQ(Run({"classes"}).out, "");
  Outcome gone = Run({"members", "ZelmarFiles.Converter"});
  EXPECT_EQ(gone.exitCode, 1) << gone;
  EXPECT_THAT(gone.err, HasSubstr("Class not registered"));
}

// Unregistering names only what it took out, and creates no registry where there was none (nor
// the folder it would be in).
TEST_F(ZhostTest, UnregisterSaysWhatWasNotRegistered) {
  Outcome none = Run({"unregister"});
  EXPECT_EQ(none.exitCode, 0) << none;
  EXPECT_EQ(none.out, "no registry file " + RegistryFile().string() + ": nothing to unregister\n");
  EXPECT_FALSE(std::filesystem::exists(RegistryFile()));
  const std::filesystem::path config = Dir() / "config";
  std::filesystem::create_directory(config);
  Program().UnsetEnv("ZELMAR_REGISTRY");
  Program().SetEnv("XDG_CONFIG_HOME", config.string());
  Outcome noFolder = Run({"unregister"});
  EXPECT_EQ(noFolder.exitCode, 0) << noFolder;
  EXPECT_EQ(noFolder.out,
            "no registry file " + (config / "zelmar" / "registry.tsv").string() + ": nothing to unregister\n");
  EXPECT_FALSE(std::filesystem::exists(config / "zelmar"));
  Program().SetEnv("ZELMAR_REGISTRY", RegistryFile().string());
  Register();
  ASSERT_EQ(Run({"unregister"}).exitCode, 0);
  Outcome again = Run({"unregister"});
  EXPECT_EQ(again.exitCode, 0) << again;
  EXPECT_THAT(again.out, HasSubstr("not registered libZRFilesConverter.so\n"));
  EXPECT_THAT(again.out, Not(HasSubstr("\nunregistered ")));
  EXPECT_THAT(again.out, Not(StartsWith("unregistered ")));
}

// The classes of a library registered from another copy of it (another build folder, an installed
// tree) are taken out by unregistering the built one, which says so.
TEST_F(ZhostTest, UnregisterNamesALibraryWhoseClassesAnotherCopyRegistered) {
  Register();
  std::string elsewhere;
  for (const std::string& line : Lines(ReadFile(RegistryFile()))) {
    const std::size_t name = line.rfind('/');
    ASSERT_NE(name, std::string::npos) << line;
    elsewhere += line.substr(0, line.rfind('\t') + 1) + "/opt/zelmar/lib" + line.substr(name) + "\n";
  }
  WriteFile(RegistryFile(), elsewhere);
  ::chmod(RegistryFile().c_str(), 0600);
  Outcome r = Run({"unregister"});
  EXPECT_EQ(r.exitCode, 0) << r;
  EXPECT_THAT(r.out, HasSubstr("unregistered libZRFilesConverter.so\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("not registered"))) << r;
  EXPECT_EQ(ReadFile(RegistryFile()), "");
}

// A change waiting for the registry's lock, held by a zhost that is stopped (Ctrl+Z), says what it
// waits for; it goes on once that process has ended (here the test ends it on reading that).
TEST_F(ZhostTest, AChangeWaitingForAStoppedHolderOfTheLockSaysSo) {
  Register();
  const std::string lock = RegistryFile().string() + ".lock";
  LockHolder holder(lock, LockHolder::State::Stopped);
  ASSERT_TRUE(holder.Holds()) << "the holder did not take the lock and stop";
  const std::string waiting = "zhost unregister: waiting for the registry's lock file " + lock + ", held by process " +
                              std::to_string(holder.Pid()) + " (zhost_tests), which is stopped\n";
  Outcome r = Run({"unregister"}, [&](const std::string& err) {
    if (err.find("waiting for the registry's lock file") != std::string::npos) holder.Kill();
  });
  EXPECT_EQ(r.exitCode, 0) << r;
  EXPECT_THAT(r.err, HasSubstr(waiting)) << r;
  EXPECT_THAT(r.out, HasSubstr("unregistered libZRFilesConverter.so\n")) << r;
}

TEST_F(ZhostTest, ClassesWithoutARegistrySaysThereIsNone) {
  Outcome r = Run({"classes"});
  EXPECT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zhost classes: there is no registry yet (no file " + RegistryFile().string() +
                       "); run 'zhost register'\n");
  EXPECT_FALSE(std::filesystem::exists(RegistryFile()));
}

// A registry in a folder that others may write is refused by every command that reads it, with the
// reason, rather than sending the user to `register`, which refuses it too.
TEST_F(ZhostTest, ARefusedRegistryIsNamedWithItsReason) {
  const std::filesystem::path open = Dir() / "open";
  std::filesystem::create_directories(open);
  std::filesystem::permissions(open, std::filesystem::perms::all);
  Program().SetEnv("ZELMAR_REGISTRY", (open / "registry.tsv").string());
  for (const char* command : {"classes", "register", "unregister"}) {
    Outcome r = Run({command});
    EXPECT_EQ(r.exitCode, 1) << command << r;
    EXPECT_THAT(r.err, StartsWith(std::string("zhost ") + command + ": the registry folder " + open.string()))
        << command << r;
    EXPECT_THAT(r.err, Not(HasSubstr("run 'zhost register'"))) << command;
  }
  EXPECT_FALSE(std::filesystem::exists(open / "registry.tsv"));
}

// Every command that creates a class says the same when the class is not registered.
TEST_F(ZhostTest, AClassThatIsNotRegisteredGivesTheRegisterHint) {
  const std::string dir = Dir().string();
  Program().SetEnv("ZHOST_FTP_PASSWORD", "pw");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"members", "ZelmarFiles.Converter"}, "ZelmarFiles.Converter"},
      {{"call", "ZelmarLocalizer.Varnel3x", "ID_MNU_FILE"}, "ZelmarLocalizer.Varnel3x"},
      {{"tree"}, "ZelmarLocalizer.Varnel3x"},
      {{"convert", dir, "--to", "unix"}, "ZelmarFiles.Converter"},
      {{"ftp-get", "--host", "127.0.0.1:1", "--user", "u", "--download", dir, "--path", "a.txt"},
       "ZelmarVeskFTP.SingleClient"},
      {{"site", "--host", "127.0.0.1:1", "--user", "u", "--base", dir}, "ZelmarVeskFTP.SiteManager"},
      {{"robots", "--base", dir}, "ZelmarVeskRobot.Spider"},
      {{"channel", "--base", dir, "--root", "www.example.org", "--out", dir + "/c.cdf"}, "ZelmarCdf.ActiveChannel"},
  };
  for (const auto& [args, progId] : cases) {
    Outcome r = Run(args);
    EXPECT_EQ(r.exitCode, 1) << args[0] << r;
    EXPECT_EQ(r.err, "zhost " + args[0] + ": cannot create " + progId +
                         " (status 0x80040154: Class not registered); run 'zhost register'\n")
        << args[0];
  }
}

// Every command that works on a local folder names it the same way when it is missing.
TEST_F(ZhostTest, AMissingFolderIsNamedTheSameByEveryCommand) {
  Register();
  Program().SetEnv("ZHOST_FTP_PASSWORD", "pw");
  const std::string missing = (Dir() / "nowhere").string();
  const std::vector<std::vector<std::string>> commands = {
      {"convert", missing, "--to", "unix"},
      {"channel", "--base", missing, "--root", "R", "--out", missing + "/c.cdf"},
      {"robots", "--base", missing, "--disallow", "a/"},
      {"site", "--host", "127.0.0.1:1", "--user", "u", "--base", missing, "--upload", "a.htm"},
      {"ftp-get", "--host", "127.0.0.1:1", "--user", "u", "--download", missing, "--path", "a.htm"},
  };
  for (const auto& args : commands) {
    Outcome r = Run(args);
    EXPECT_EQ(r.exitCode, 1) << args[0] << r;
    EXPECT_THAT(r.err, HasSubstr("zhost " + args[0] + ": " + missing + ": no such folder\n")) << args[0] << r;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ZhostTest, RegisterWithoutLibrariesFails) {
  std::filesystem::create_directories(Dir() / "empty");
  Program().SetEnv("ZHOST_LIB_DIR", (Dir() / "empty").string());
  Outcome r = Run({"register"});
  EXPECT_EQ(r.exitCode, 1) << r;
  EXPECT_EQ(r.err, "zhost register: no component library found in " + (Dir() / "empty").string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(RegistryFile()));
}

// `register` looks at each "*.so" name of the library folder before it loads anything: a file that
// is no component library is named and passed over without its code running (the planted library
// marks its loading), and a name that is not a regular file (a named pipe, which opening for
// reading would wait on for ever, or a folder) is never opened and ends the command at once,
// naming it, before anything is registered.
TEST_F(ZhostTest, RegisterLooksAtEachNameBeforeLoadingIt) {
  namespace fs = std::filesystem;
  const fs::path lib = Dir() / "lib", marker = Dir() / "planted-code-ran";
  fs::create_directories(lib);
  fs::create_symlink(EDITACTIONS_LIB, lib / "libEditActions.so");
  fs::copy_file(PLANTED_LIB, lib / "libplanted.so");
  WriteFile(lib / "notes.so", "not a library\n");
  Program().SetEnv("ZHOST_LIB_DIR", lib.string());
  Program().SetEnv("PLANTED_MARKER", marker.string());
  for (const char* command : {"register", "unregister"}) {
    SCOPED_TRACE(command);
    Outcome r = Run({command});
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_THAT(r.out, HasSubstr("registered libEditActions.so\n")) << r;
    const std::string prefix = std::string("zhost ") + command + ": " + lib.string();
    EXPECT_THAT(r.err, HasSubstr(prefix + "/libplanted.so is not a component library (it has no DllRegisterServer); "
                                          "passed over\n"))
        << r;
    EXPECT_THAT(r.err, HasSubstr(prefix + "/notes.so is not a shared library; passed over\n")) << r;
    EXPECT_FALSE(fs::exists(marker)) << "the planted library ran";
  }
  ASSERT_EQ(::mkfifo((lib / "aa.so").c_str(), 0600), 0);
  fs::create_directory(lib / "bb.so");
  const std::string before = ReadFile(RegistryFile());
  // Neither is ever opened (opening a pipe wakes its writer; opening a device may act on it).
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, lib.c_str(), IN_OPEN), 0);
  Outcome r = Run({"register"});
  alignas(inotify_event) char events[65536];
  std::set<std::string> opened;
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
    for (char* at = events; at < events + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
      if (reinterpret_cast<inotify_event*>(at)->len) opened.insert(reinterpret_cast<inotify_event*>(at)->name);
  ::close(watch);
  EXPECT_EQ(opened.count("aa.so"), 0u);
  EXPECT_EQ(opened.count("bb.so"), 0u);
  EXPECT_EQ(r.exitCode, 1) << r;
  EXPECT_THAT(r.err, HasSubstr("zhost register: " + (lib / "aa.so").string() + " is not a regular file\n")) << r;
  EXPECT_THAT(r.err, HasSubstr("zhost register: " + (lib / "bb.so").string() + " is not a regular file\n")) << r;
  EXPECT_THAT(r.err, EndsWith("zhost register: nothing was registered\n")) << r;
  EXPECT_EQ(r.out, "") << r;
  EXPECT_EQ(ReadFile(RegistryFile()), before);
}

TEST_F(ZhostTest, MembersInInterfaceOrder) {
  Register();
  Outcome r = Run({"members", "ZelmarFiles.Converter"});
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(r.out,
            "FontName\tget\t()\tString\n"
            "FontName\tput\t(New_FontName As String)\tVoid\n"
            "Language\tget\t()\tLanguageConstants\n"
            "Language\tput\t(New_Language As LanguageConstants)\tVoid\n"
            "VerifyFormat\tmethod\t(Folder As String, PlatForm As PlatformConstants)\tVoid\n"
            "LastResult\tget\t()\tString\n");
  Outcome unknown = Run({"members", "Nope.Class"});
  EXPECT_EQ(unknown.exitCode, 1) << unknown;
  EXPECT_EQ(
      unknown.err,
      "zhost members: cannot create Nope.Class (status 0x80040154: Class not registered); run 'zhost register'\n");
  EXPECT_EQ(Run({"members"}).exitCode, 2);
}

// The members whose values are numbers of an enumeration are shown with its name.
TEST_F(ZhostTest, MembersTypedByTheirEnumerations) {
  Register();
  const std::pair<const char*, std::vector<std::string>> classes[] = {
      {"ZelmarCdf.ActiveChannel",
       {"Language\tget\t()\tLanguageConstants\n", "Language\tput\t(New_Language As LanguageConstants)\tVoid\n",
        "SaveFormat\tget\t()\tSaveFormatConstants\n",
        "SaveFormat\tput\t(New_SaveFormat As SaveFormatConstants)\tVoid\n"}},
      {"ZelmarVeskRobot.Spider",
       {"Language\tget\t()\tLanguageConstants\n", "Language\tput\t(New_Language As LanguageConstants)\tVoid\n",
        "SaveFormat\tget\t()\tSaveFormatConstants\n",
        "SaveFormat\tput\t(New_SaveFormat As SaveFormatConstants)\tVoid\n"}},
      {"ZelmarVeskFTP.SiteManager",
       {"Language\tget\t()\tLanguageConstants\n", "Language\tput\t(New_Language As LanguageConstants)\tVoid\n"}},
  };
  for (const auto& [progId, lines] : classes) {
    Outcome r = Run({"members", progId});
    ASSERT_EQ(r.exitCode, 0) << r;
    for (const std::string& line : lines) EXPECT_THAT(r.out, HasSubstr(line)) << progId;
    EXPECT_THAT(r.out, Not(HasSubstr("Language As Long"))) << progId;
    EXPECT_THAT(r.out, Not(HasSubstr("SaveFormat As Long"))) << progId;
  }
}

struct CallCase {
  std::vector<std::string> args;
  int exitCode;
  std::string out;
  std::string err;  // the whole of standard error
};

void PrintTo(const CallCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class ZhostCall : public ZhostTest, public testing::WithParamInterface<CallCase> {};

TEST_P(ZhostCall, PrintsTheResultOrSaysWhatIsWrong) {
  Register();
  const CallCase& c = GetParam();
  std::vector<std::string> args{"call"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  Outcome r = Run(args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r;
  EXPECT_EQ(r.out, c.out) << r;
  EXPECT_EQ(r.err, c.err) << r;
}

INSTANTIATE_TEST_SUITE_P(
    Results, ZhostCall,
    testing::Values(
        CallCase{{"ZelmarLocalizer.Varnel3x", "GetDllLanguageName", "1"}, 0, "Français / French\n", ""},
        CallCase{{"ZelmarLocalizer.Varnel3x", "ID_MNU_FILE", "--set", "Language=1"}, 0, "&Fichier\n", ""},
        CallCase{{"ZelmarLocalizer.Varnel3x", "ID_MNU_FILE", "--set", "language=2"}, 0, "&File\n", ""},
        CallCase{{"ZelmarLocalizer.Varnel3x", "VarnelVersion", "--set", "DllVersion=-7"}, 0, "\n", ""},
        CallCase{{"ZelmarHtmlCtls.EditActions", "GetCmdString", "--set", "Language=1", "--do", "SetCommandValue=133"},
                 0,
                 "Objet\n",
                 ""},
        // CR, LF, TAB and backslash are written as escapes, so that a result stays on one line.
        CallCase{{"ZelmarLocalizer.Varnel3x", "TXT_CMT_HEADING"},
                 0,
                 "<!-- The following HTML tag is the document heading. -->\\r\\n\n",
                 ""},
        CallCase{{"ZelmarServices.CommonServices", "QuoteValue", "a\\b\tc"}, 0, "\"a\\\\b\\tc\"\n", ""},
        // So is every character nobody sees: a bidirectional override, a zero width space, a line
        // separator, the byte-order mark.
        CallCase{{"ZelmarServices.CommonServices", "QuoteValue", "a\u202Eb\u200Bc\u2028d\uFEFF"},
                 0,
                 "\"a\\u202Eb\\u200Bc\\u2028d\\uFEFF\"\n",
                 ""},
        // A message box that only informs is printed and answered.
        CallCase{{"ZelmarVeskFTP.SingleClient", "DownloadPath", "--set", "DownloadPath=/no/such/folder"},
                 0,
                 "\n",
                 "[message] Zelmar Vesk.FTP Manager: The folder cannot be found.\n"},
        CallCase{{"ZelmarLocalizer.Varnel3x", "NoSuchMember"},
                 1,
                 "",
                 "zhost call: NoSuchMember: status 0x80020006: Unknown name\n"},
        CallCase{{"No.Such.Class", "Member"},
                 1,
                 "",
                 "zhost call: cannot create No.Such.Class (status 0x80040154: Class not registered); run 'zhost "
                 "register'\n"},
        CallCase{{"ZelmarLocalizer.Varnel3x"},
                 2,
                 "",
                 "zhost call: MEMBER is missing\n"
                 "usage: zhost call PROGID MEMBER [ARG...] [--set PROP=VALUE]... [--do METHOD=ARG]... [--gui]\n"}));

// A property that the type description gives as a number or an enumeration takes any whole number,
// and the library decides what it means: Language 0, 3 or -1 is English (and, for the two commands
// of EditActions that follow the other rule, French).
CallCase LanguageFile(const std::string& value, const std::string& text) {
  return {{"ZelmarLocalizer.Varnel3x", "ID_MNU_FILE", "--set", "Language=" + value}, 0, text + "\n", ""};
}

INSTANTIATE_TEST_SUITE_P(AnyWholeNumber, ZhostCall,
                         testing::Values(LanguageFile("0", "&File"), LanguageFile("3", "&File"),
                                         LanguageFile("-1", "&File"), LanguageFile("1", "&Fichier"),
                                         CallCase{{"ZelmarHtmlCtls.EditActions", "GetCmdString", "--set", "Language=3",
                                                   "--do", "SetCommandValue=133"},
                                                  0,
                                                  "Objet\n",
                                                  ""},
                                         CallCase{{"ZelmarHtmlCtls.EditActions", "GetCmdString", "--set", "Language=0",
                                                   "--do", "SetCommandValue=1"},
                                                  0,
                                                  "Cut\n",
                                                  ""}));

// Numbers are read strictly: what is not a whole number is refused before anything runs.
CallCase RefusedLanguage(const std::string& value) {
  return {{"ZelmarLocalizer.Varnel3x", "ID_MNU_FILE", "--set", "Language=" + value},
          2,
          "",
          "zhost call: '" + value +
              "' is not a value of Language. Language: a whole number from -2147483648 to 2147483647\n"};
}

INSTANTIATE_TEST_SUITE_P(
    RefusedValues, ZhostCall,
    testing::Values(
        RefusedLanguage("fr"), RefusedLanguage("1.0"), RefusedLanguage(""), RefusedLanguage("+1"),
        RefusedLanguage(" 1"), RefusedLanguage("1x"), RefusedLanguage("0x1"), RefusedLanguage("4294967297"),
        CallCase{{"ZelmarLocalizer.Varnel3x", "VarnelVersion", "--set", "DllVersion=one"},
                 2,
                 "",
                 "zhost call: 'one' is not a value of DllVersion. DllVersion: a whole number from -2147483648 to "
                 "2147483647\n"},
        CallCase{{"ZelmarLocalizer.Varnel3x", "ID_MNU_FILE", "--set", "Language"},
                 2,
                 "",
                 "zhost call: --set needs NAME=VALUE, not 'Language'\n"},
        CallCase{{"ZelmarLocalizer.Varnel3x", "ID_MNU_FILE", "--do"},
                 2,
                 "",
                 "zhost call: --do needs a value\n"
                 "usage: zhost call PROGID MEMBER [ARG...] [--set PROP=VALUE]... [--do METHOD=ARG]... [--gui]\n"}));

// Every value of a call is judged by what its parameter takes, as --set's are: the argument of a
// --do and the arguments of the member (a number, an enumeration), and how many the member takes;
// a property that can only be read takes no --set.
INSTANTIATE_TEST_SUITE_P(
    RefusedArguments, ZhostCall,
    testing::Values(
        CallCase{{"ZelmarHtmlCtls.EditActions", "GetCmdString", "--do", "SetCommandValue=cut"},
                 2,
                 "",
                 "zhost call: 'cut' is not a value of CmdValue. CmdValue: a whole number from -2147483648 to "
                 "2147483647\n"},
        CallCase{{"ZelmarLocalizer.Varnel3x", "GetDllLanguageName", "fr"},
                 2,
                 "",
                 "zhost call: 'fr' is not a value of intNum. intNum: a whole number from -2147483648 to 2147483647\n"},
        CallCase{{"ZelmarLocalizer.Varnel3x", "GetDllLanguageName", "1", "2"},
                 2,
                 "",
                 "zhost call: GetDllLanguageName takes 1 argument, not 2: GetDllLanguageName (intNum As "
                 "LanguageConstants)\nusage: zhost call PROGID MEMBER [ARG...] [--set PROP=VALUE]... [--do "
                 "METHOD=ARG]... [--gui]\n"},
        CallCase{{"ZelmarLocalizer.Varnel3x", "GetDllLanguageName"},
                 2,
                 "",
                 "zhost call: GetDllLanguageName takes 1 argument, not 0: GetDllLanguageName (intNum As "
                 "LanguageConstants)\nusage: zhost call PROGID MEMBER [ARG...] [--set PROP=VALUE]... [--do "
                 "METHOD=ARG]... [--gui]\n"},
        CallCase{{"ZelmarFiles.Converter", "LastResult", "--set", "LastResult=x"},
                 2,
                 "",
                 "zhost call: LastResult can only be read: --set cannot change it\n"},
        CallCase{{"ZelmarLocalizer.Varnel3x", "GetDllLanguageName", "1"},
                 0,
                 "Fran\xC3\xA7"
                 "ais / French\n",
                 ""}));

// Members that show windows are named with the command that drives them, not called.
CallCase ShowsWindows(std::vector<std::string> args, const std::string& name, const std::string& then) {
  return {std::move(args), 2, "",
          "zhost call: " + name + " shows windows, which 'zhost call' cannot answer; " + then + "\n"};
}

INSTANTIATE_TEST_SUITE_P(
    WindowMembers, ZhostCall,
    testing::Values(ShowsWindows({"ZelmarFiles.Converter", "VerifyFormat", "/tmp", "2"},
                                 "ZelmarFiles.Converter.VerifyFormat", "use 'zhost convert'"),
                    ShowsWindows({"zelmarveskftp.singleclient", "openfilefromftp"},
                                 "ZelmarVeskFTP.SingleClient.OpenFileFromFTP", "use 'zhost ftp-get'"),
                    ShowsWindows({"ZelmarVeskFTP.SingleClient", "SaveFileOnFTP", "/tmp/x.txt"},
                                 "ZelmarVeskFTP.SingleClient.SaveFileOnFTP", "no zhost command drives it"),
                    ShowsWindows({"ZelmarVeskFTP.SiteManager", "ConnectToFTP"},
                                 "ZelmarVeskFTP.SiteManager.ConnectToFTP", "use 'zhost site'"),
                    ShowsWindows({"ZelmarCdf.ActiveChannel", "MakeChannel", "/tmp", "www.example.org"},
                                 "ZelmarCdf.ActiveChannel.MakeChannel", "use 'zhost channel'"),
                    ShowsWindows({"ZelmarVeskRobot.Spider", "MakeRobotFile"}, "ZelmarVeskRobot.Spider.MakeRobotFile",
                                 "use 'zhost robots'"),
                    // Reached through --do, the window is seen when the member asks for it.
                    CallCase{
                        {"ZelmarVeskFTP.SingleClient", "FTPRoot", "--set", "FTPRoot=127.0.0.1", "--set", "FTPLogin=me",
                         "--do", "SaveFileOnFTP=/etc/hostname"},
                        1,
                        "",
                        "zhost call: ZelmarVeskFTP.SingleClient.SaveFileOnFTP shows windows, which 'zhost call' cannot "
                        "answer (it asked for a window frmFtpConnect); no zhost command drives it\n"}));

}  // namespace
}  // namespace zhost::test
