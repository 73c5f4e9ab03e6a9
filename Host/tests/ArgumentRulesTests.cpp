// The rules every zhost command shares when it reads its arguments, checked command by command: an
// option without its value, arguments a command does not take, a --set of a property the class
// does not have, a server name with a folder after it.
#include <gmock/gmock.h>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Refused {
  std::vector<std::string> args;
  std::string firstLine;  // of standard error
};

class ZhostArguments : public ZhostTest {
 protected:
  ZhostArguments() : site(Dir() / "site") { WriteFile(site / "index.htm", "<p>x</p>\n"); }
  void SetUp() override {
    Register();
    Program().SetEnv("ZHOST_FTP_PASSWORD", "pw");
  }
  // Each case exits 2, says its first line and touches nothing in the site folder.
  void ExpectRefused(const std::vector<Refused>& cases) {
    for (const Refused& c : cases) {
      Outcome r = Run(c.args);
      EXPECT_EQ(r.exitCode, 2) << c.args[0] << r;
      EXPECT_THAT(r.err, StartsWith(c.firstLine + "\n")) << c.args[0] << r;
      EXPECT_EQ(Entries(site), std::vector<std::string>{"index.htm"}) << c.args[0];
    }
  }
  const fs::path site;
};

// An option given last, without its value, is named as such in every command, not taken for an
// argument the command does not know.
TEST_F(ZhostArguments, AnOptionWithoutItsValueIsNamed) {
  const std::string s = site.string();
  ExpectRefused({
      {{"tree", "--set"}, "zhost tree: --set needs a value"},
      {{"tree", "--without-image"}, "zhost tree: --without-image needs a value"},
      {{"convert", s, "--to"}, "zhost convert: --to needs a value"},
      {{"convert", s, "--to", "unix", "--set"}, "zhost convert: --set needs a value"},
      {{"robots", "--base"}, "zhost robots: --base needs a value"},
      {{"robots", "--base", s, "--disallow"}, "zhost robots: --disallow needs a value"},
      {{"channel", "--base", s, "--root", "www.example.org", "--out", s + "/c.cdf", "--control"},
       "zhost channel: --control needs a value"},
      {{"site", "--host", "127.0.0.1:1", "--user", "u", "--base", s, "--cd"}, "zhost site: --cd needs a value"},
      {{"ftp-get", "--host"}, "zhost ftp-get: --host needs a value"},
      {{"call", "ZelmarLocalizer.Varnel3x", "ID_MNU_FILE", "--set"}, "zhost call: --set needs a value"},
      // A flag and an unknown option stay what they are.
      {{"tree", "--deep"}, "zhost tree: unexpected argument '--deep'"},
      {{"site", "--host", "127.0.0.1:1", "--user", "u", "--base", s, "--rmdirs"},
       "zhost site: unexpected argument '--rmdirs'"},
  });
}

// A command line that misses something, or gives it empty, twice or as something it cannot mean,
// is refused with what is missing or wrong first, then the usage line, in every command (the
// password is there, so only the command line is judged).
TEST_F(ZhostArguments, EveryRefusalNamesWhatIsMissingOrWrongBeforeTheUsage) {
  const std::string s = site.string();
  const std::vector<Refused> cases{
      {{"members"}, "zhost members: PROGID is missing"},
      {{"call"}, "zhost call: PROGID and MEMBER are missing"},
      {{"call", "ZelmarLocalizer.Varnel3x", "--set", "Language=1"}, "zhost call: MEMBER is missing"},
      {{"convert", s}, "zhost convert: --to is missing"},
      {{"convert", "--to", "unix"}, "zhost convert: FOLDER is missing"},
      {{"convert", "", "--to", "unix"}, "zhost convert: FOLDER is empty"},
      {{"tree", "--without-image", ""}, "zhost tree: --without-image needs KEY, not ''"},
      {{"convert", s, "--to", "unix", "--to", "dos"}, "zhost convert: --to is given twice ('unix', then 'dos')"},
      {{"ftp-get", "--host", "127.0.0.1:1", "--user", "u", "--download", s}, "zhost ftp-get: --path is missing"},
      {{"ftp-get", "--host", "127.0.0.1:1", "--user", "u", "--download", s, "--path", ""},
       "zhost ftp-get: --path needs REMOTE/PATH, not ''"},
      {{"ftp-get", "--host", "127.0.0.1:1", "--user", "u", "--download", s, "--path", "/"},
       "zhost ftp-get: --path needs REMOTE/PATH, the file on the server, not '/'"},
      {{"ftp-get", "--host", "", "--user", "u", "--download", s, "--path", "a.htm"},
       "zhost ftp-get: --host needs HOST[:PORT], not ''"},
      {{"ftp-get", "--path", "a.htm"}, "zhost ftp-get: --host, --user and --download are missing"},
      {{"site", "--host", "127.0.0.1:1"}, "zhost site: --user and --base are missing"},
      {{"site", "--host", "127.0.0.1:1", "--user", "", "--base", s}, "zhost site: --user needs USER, not ''"},
      {{"site", "--host", "127.0.0.1:1", "--user", "u", "--base", s, "--base", s},
       "zhost site: --base is given twice ('" + s + "', then '" + s + "')"},
      {{"site", "--host", "127.0.0.1:1", "--user", "u", "--base", s, "--mkdir", "a/b"},
       "zhost site: --mkdir takes the name of a folder to make in the remote folder that --cd opens, not 'a/b'"},
      {{"site", "--host", "127.0.0.1:1", "--user", "u", "--base", s, "--delete", ".."},
       "zhost site: --delete takes the name of a file in the remote folder that --cd opens, not '..'"},
      {{"robots"}, "zhost robots: --base is missing"},
      {{"robots", "--base", s, "--disallow", ""}, "zhost robots: --disallow needs RELPATH, not ''"},
      {{"robots", "--base", s, "--disallow", "//"},
       "zhost robots: --disallow needs RELPATH, a page or folder below FOLDER, not '//'"},
      {{"channel", "--base", s}, "zhost channel: --root and --out are missing"},
      {{"channel", "--base", s, "--root", "R", "--out", s + "/c.cdf", "--control", "CTitle"},
       "zhost channel: --control needs NAME=VALUE, not 'CTitle'"},
      {{"channel", "--base", s, "--root", "R", "--out", s + "/c.cdf", "--item-pick", "cmdItem=index.htm"},
       "zhost channel: --item-pick comes after --item"},
      {{"channel", "--base", s, "--root", "R", "--out", s + "/c.cdf", "--pick", "cmdLogo="},
       "zhost channel: --pick needs BUTTON=RELPATH, not 'cmdLogo='"},
      {{"channel", "--base", s, "--root", "R", "--out", s + "/c.cdf", "--item", "--item-pick", "cmdItem=/"},
       "zhost channel: --item-pick needs BUTTON=RELPATH, not 'cmdItem=/'"},
      {{"channel", "--base", s, "--root", "R", "--out", s + "/c.cdf", "--item", "--item-pick", "cmdItem"},
       "zhost channel: --item-pick needs BUTTON=RELPATH, not 'cmdItem'"},
  };
  ExpectRefused(cases);
  for (const Refused& c : cases) {
    const std::string second = Lines(Run(c.args).err).at(1);
    EXPECT_EQ(second.rfind("usage: zhost " + c.args[0] + " ", 0), 0u) << c.firstLine << "\n" << second;
  }
  // No command at all: said before the list of commands.
  Outcome none = Run({});
  EXPECT_EQ(none.exitCode, 2) << none;
  EXPECT_EQ(none.err, "zhost: COMMAND is missing\n");
}

// A --set of a property that the command puts from an option of its own (or from the password's
// variable) would be overwritten: it is refused, naming where that value is given.
TEST_F(ZhostArguments, ASetOfWhatAnOptionGivesIsRefused) {
  const std::string s = site.string();
  const std::vector<std::string> get{"ftp-get", "--host", "127.0.0.1:1", "--user", "u", "--download", s, "--path", "a"};
  const std::vector<std::string> put{"site", "--host", "127.0.0.1:1", "--user", "u", "--base", s};
  auto with = [](std::vector<std::string> args, const std::string& set) {
    args.insert(args.end(), {"--set", set});
    return args;
  };
  ExpectRefused({
      {with({"robots", "--base", s}, "BasePath=/tmp"), "zhost robots: BasePath is given by --base, not by --set"},
      {with({"robots", "--base", s}, "httproot=x"), "zhost robots: HTTPRoot is given by --root, not by --set"},
      {with(get, "DownloadPath=/tmp"), "zhost ftp-get: DownloadPath is given by --download, not by --set"},
      {with(get, "FTPRoot=other:21"), "zhost ftp-get: FTPRoot is given by --host, not by --set"},
      {with(get, "FTPPassword=x"), "zhost ftp-get: FTPPassword is given by ZHOST_FTP_PASSWORD, not by --set"},
      {with(put, "FTPLogin=other"), "zhost site: FTPLogin is given by --user, not by --set"},
      {with(put, "BasePath=/tmp"), "zhost site: BasePath is given by --base, not by --set"},
  });
}

// With --gui the person at the screen does what the built-in user would: the options that tell the
// built-in user what to do are refused, not left unused, before a window opens.
TEST_F(ZhostArguments, WithGuiWhatTheBuiltInUserWouldDoIsRefused) {
  Program().SetEnv("QT_QPA_PLATFORM", "offscreen");
  const std::string s = site.string();
  const std::string lead = ": with --gui the person at the screen does the work; leave out ";
  ExpectRefused({
      {{"robots", "--base", s, "--disallow", "index.htm", "--gui"}, "zhost robots" + lead + "--disallow"},
      {{"channel", "--base", s, "--root", "R", "--out", s + "/c.cdf", "--gui"},
       "zhost channel" + lead + "--out, --control, --pick and --item"},
      {{"channel", "--base", s, "--root", "R", "--control", "CTitle=x", "--gui"},
       "zhost channel" + lead + "--out, --control, --pick and --item"},
      {{"ftp-get", "--host", "127.0.0.1:1", "--user", "u", "--download", s, "--path", "a.htm", "--gui"},
       "zhost ftp-get" + lead + "--path and --replace"},
      {{"ftp-get", "--host", "127.0.0.1:1", "--user", "u", "--download", s, "--replace", "--gui"},
       "zhost ftp-get" + lead + "--path and --replace"},
      {{"site", "--host", "127.0.0.1:1", "--user", "u", "--base", s, "--cd", "pub", "--gui"},
       "zhost site" + lead + "--cd, --upload, --mkdir, --delete and --rmdir"},
  });
}

// What was typed comes back in a refusal escaped, whichever refusal it is: a control character
// (an escape that would drive the terminal) is written as \uXXXX, never as itself.
TEST_F(ZhostArguments, WhatWasTypedComesBackEscaped) {
  const std::string esc = "\x1b[2J";
  const std::vector<std::vector<std::string>> cases{
      {esc},
      {"members", "No" + esc},
      {"call", "No" + esc, "M"},
      {"call", "ZelmarLocalizer.Varnel3x", "No" + esc},
      {"call", "ZelmarLocalizer.Varnel3x", "GetDllLanguageName", esc},
      {"call", "ZelmarLocalizer.Varnel3x", "ID_MNU_FILE", "--do", esc},
      {"tree", "--set", "Language=" + esc},
      {"tree", "--set", esc},
      {"convert", site.string(), "--to", esc},
  };
  for (const std::vector<std::string>& args : cases) {
    Outcome r = Run(args);
    EXPECT_NE(r.exitCode, 0) << args[0] << r;
    EXPECT_THAT(r.err, HasSubstr("\\u001B[2J")) << args[0] << r;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << args[0] << r;
  }
}

// The first character of `text` that a terminal would act on or show as nothing, as "U+XXXX" (or
// "byte XX" for one that is not UTF-8); "" when there is none. LF ends lines and is the only one
// taken.
std::string RawCharacter(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t length = b < 0x80                ? 1
                               : b >= 0xC2 && b < 0xE0 ? 2
                               : b >= 0xE0 && b < 0xF0 ? 3
                               : b >= 0xF0 && b < 0xF5 ? 4
                                                       : 0;
    char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    char said[16];
    if (!whole || (length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      std::snprintf(said, sizeof said, "byte %02X", b);
      return said;
    }
    const bool invisible = (c < 0x20 && c != U'\n') || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
                           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
    if (invisible) {
      std::snprintf(said, sizeof said, "U+%04X", static_cast<unsigned>(c));
      return said;
    }
    i += length;
  }
  return "";
}

// Every value zhost echoes, in every kind of line that echoes one (a refusal of its own, the
// reason a library or the registry gives, a path, a dialog's complaint), comes back through its one
// escape: control characters, bidirectional overrides and zero widths as \uXXXX (CR as \r), bytes
// that are not UTF-8 (an encoded lone surrogate too) as \xHH. Nothing of them reaches the
// terminal as itself.
TEST_F(ZhostArguments, EveryEchoedValueGoesThroughTheOneEscape) {
  const std::string s = site.string();
  struct Hostile {
    std::string text;
    std::string shown;
  };
  // A server name holding a line break is refused without being named again.
  const Hostile hostile[] = {
      {"\x1b[31m\x07\xE2\x80\x8B\xE2\x80\xAE", "\\u001B[31m\\u0007\\u200B\\u202E"},
      {"a\rb", "a\\rb"},
      {"\xFF\xED\xA0\x80", "\\xFF\\xED\\xA0\\x80"},
  };
  const std::vector<std::vector<std::string>> cases{
      {"X"},
      {"register", "X"},
      {"members", "NoX"},
      {"call", "NoX", "M"},
      {"tree", "--set", "NoX=1"},
      {"tree", "--without-image", "X"},
      {"convert", (Dir() / "noX").string(), "--to", "unix"},
      {"convert", s, "--to", "X"},
      {"robots", "--base", (Dir() / "noX").string()},
      {"robots", "--base", s, "--base", "X"},
      {"channel", "--base", s, "--root", "R", "--out", s + "/X/"},
      {"channel", "--base", s, "--root", "R", "--out", s + "/c.cdf", "--control", "NoX=1"},
      {"channel", "--base", s, "--root", "R", "--out", s + "/c.cdf", "--control", "CTitle=X"},
      {"site", "--host", "hX", "--user", "u", "--base", s},
      {"site", "--host", "127.0.0.1:1", "--user", "u", "--base", s, "--mkdir", "a/X"},
      {"site", "--host", "127.0.0.1:1", "--user", "u", "--base", s, "--upload", "/X"},
      {"ftp-get", "--host", "hX", "--user", "u", "--download", s, "--path", "a.htm"},
      {"ftp-get", "--host", "127.0.0.1:1", "--user", "u", "--download", (Dir() / "noX").string(), "--path", "a"},
  };
  for (const Hostile& h : hostile)
    for (std::vector<std::string> args : cases) {
      for (std::string& a : args)
        if (const std::size_t x = a.find('X'); x != std::string::npos) a.replace(x, 1, h.text);
      Outcome r = Run(args);
      const std::string where = args[0] + " " + (args.size() > 1 ? args[1] : "");
      EXPECT_NE(r.exitCode, 0) << where << r;
      EXPECT_EQ(RawCharacter(r.out + r.err), "") << where << r;
      const bool unnamed = h.text == "a\rb" && args.size() > 1 && args[1] == "--host";
      if (!unnamed) {
        EXPECT_THAT(r.out + r.err, HasSubstr(h.shown)) << where << r;
      }
    }
  EXPECT_EQ(Entries(site), std::vector<std::string>{"index.htm"});
}

// A value whose text goes on (a name, a server, a login, a property's value, a field's text) is
// read as UTF-8: bytes that are not UTF-8 are refused with the value, in every option and argument
// of every command, before a library runs (no file written, nothing converted); so is a control
// character or a line separator in a field's text (TAB, CR and LF aside), before the dialog shows.
// Names of files and folders keep their bytes (the commands' own tests give such names).
TEST_F(ZhostArguments, ValuesThatAreNotUtf8OrFieldsWithControlsAreRefusedAtTheirCheck) {
  const std::string s = site.string(), out = s + "/c.cdf";
  const std::string bad =
      "a\xFF\xFE"
      "b";
  const std::vector<std::string> channel{"channel", "--base", s, "--root", "R", "--out", out};
  const std::vector<std::string> get{"ftp-get", "--host", "127.0.0.1:1", "--user", "u", "--download", s, "--path", "a"};
  const std::vector<std::string> put{"site", "--host", "127.0.0.1:1", "--user", "u", "--base", s};
  auto with = [](std::vector<std::string> args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
  };
  struct Case {
    std::vector<std::string> args;
    std::string said;  // after "zhost COMMAND: "
  };
  const std::string notUtf8 = "'a\\xFF\\xFEb' is not UTF-8: ";
  const std::vector<Case> cases{
      {with(channel, {"--control", "CTitle=" + bad}),
       "'CTitle=a\\xFF\\xFEb' is not UTF-8: --control takes NAME=VALUE as UTF-8 text"},
      {with(channel, {"--item", "--item-control", "CItem=" + bad}),
       "'CItem=a\\xFF\\xFEb' is not UTF-8: --item-control takes NAME=VALUE as UTF-8 text"},
      {with(channel, {"--control", bad + "=x"}), "'a\\xFF\\xFEb=x' is not UTF-8: --control takes NAME as UTF-8 text"},
      {with(channel, {"--pick", bad + "=index.htm"}),
       "'a\\xFF\\xFEb=index.htm' is not UTF-8: --pick takes BUTTON as UTF-8 text"},
      {with(channel, {"--set", "Language=" + bad}),
       "'Language=a\\xFF\\xFEb' is not UTF-8: --set takes SaveFormat=N as UTF-8 text"},
      {{"channel", "--base", s, "--root", bad, "--out", out}, notUtf8 + "--root takes WEBROOT as UTF-8 text"},
      {{"robots", "--base", s, "--root", bad}, notUtf8 + "--root takes WEBROOT as UTF-8 text"},
      {{"convert", s, "--to", "dos", "--set", "FontName=" + bad},
       "'FontName=a\\xFF\\xFEb' is not UTF-8: --set takes Language=N as UTF-8 text"},
      {{"convert", s, "--to", bad}, notUtf8 + "--to takes dos|unix|mac as UTF-8 text"},
      {{"tree", "--without-image", bad}, notUtf8 + "--without-image takes KEY as UTF-8 text"},
      {{"members", bad}, notUtf8 + "members takes PROGID as UTF-8 text"},
      {{"call", bad, "M"}, notUtf8 + "call takes PROGID as UTF-8 text"},
      {{"call", "ZelmarLocalizer.Varnel3x", bad}, notUtf8 + "call takes MEMBER as UTF-8 text"},
      {{"call", "ZelmarLocalizer.Varnel3x", "GetDllLanguageName", bad}, notUtf8 + "call takes ARG as UTF-8 text"},
      {{"call", "ZelmarLocalizer.Varnel3x", "ID_MNU_FILE", "--do", "SetLanguage=" + bad},
       "'SetLanguage=a\\xFF\\xFEb' is not UTF-8: --do takes METHOD=ARG as UTF-8 text"},
      {with(put, {"--set", "Language=" + bad}),
       "'Language=a\\xFF\\xFEb' is not UTF-8: --set takes Language=N as UTF-8 text"},
      {{"site", "--host", bad, "--user", "u", "--base", s}, notUtf8 + "--host takes HOST[:PORT] as UTF-8 text"},
      {{"site", "--host", "127.0.0.1:1", "--user", bad, "--base", s}, notUtf8 + "--user takes USER as UTF-8 text"},
      {{"ftp-get", "--host", "127.0.0.1:1", "--user", bad, "--download", s, "--path", "a"},
       notUtf8 + "--user takes USER as UTF-8 text"},
      {with(get, {"--set", "Language=" + bad}),
       "'Language=a\\xFF\\xFEb' is not UTF-8: --set takes Language=N as UTF-8 text"},
      // A field's text: controls (DEL and C1 too) and line separators.
      {with(channel, {"--control",
                      "CTitle=a\x1b"
                      "b"}),
       "'CTitle=a\\u001Bb' holds \\u001B, which no field takes"},
      {with(channel, {"--control",
                      "CTitle=a\x7f"
                      "b"}),
       "'CTitle=a\\u007Fb' holds \\u007F, which no field takes"},
      {with(channel, {"--control",
                      "CAbstract=a\xC2\x85"
                      "b"}),
       "'CAbstract=a\\u0085b' holds \\u0085, which no field takes"},
      {with(channel, {"--item", "--item-control",
                      "CTitle=a\xE2\x80\xA8"
                      "b"}),
       "'CTitle=a\\u2028b' holds \\u2028, which no field takes"},
  };
  for (const Case& c : cases) {
    const std::string before = ReadFile(site / "index.htm");
    Outcome r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.said << r;
    EXPECT_THAT(r.err, StartsWith("zhost " + c.args[0] + ": " + c.said)) << r;
    EXPECT_EQ(r.out, "") << "no window was shown: " << c.said << r;
    EXPECT_EQ(Entries(site), std::vector<std::string>{"index.htm"}) << c.said;
    EXPECT_EQ(ReadFile(site / "index.htm"), before) << c.said;
  }
}

// The connect dialog's two fields, the user name (--user) and the password (ZHOST_FTP_PASSWORD),
// hold one line of UTF-8 text that the FTP client can send: a control character, a line separator
// or a byte that is not UTF-8 is refused at the value's check, exit 2, before the dialog runs
// (nothing is logged, so nothing was sent), and the password never shows in its refusal. A server
// name holds no character nobody sees, as a web root does not; the FTP client's own refusal of a
// server name is followed by what --host takes.
TEST_F(ZhostArguments, TheConnectionsValuesAreJudgedBeforeTheDialogRuns) {
  const std::string s = site.string();
  struct Case {
    std::string host, user, password;
    std::string said;  // the line on standard error, after "zhost COMMAND: "
  };
  const std::string takes =
      ", which a field of one line does not take: --user takes USER without control "
      "characters or line separators";
  const std::string server = ", which no server name holds: --host takes HOST[:PORT] or ftp://HOST[:PORT]";
  const std::string secret = "s3cr3t";
  const std::string notUtf8 =
      "ZHOST_FTP_PASSWORD is not UTF-8: the password is taken as UTF-8 text (the value is not shown)";
  const std::string control =
      "ZHOST_FTP_PASSWORD holds a control character or a line separator, which the password "
      "field does not take (the value is not shown)";
  const std::vector<Case> cases{
      {"127.0.0.1:1", "u\x1b[31m\xE2\x80\xAE", "pw", "'u\\u001B[31m\\u202E' holds \\u001B" + takes},
      {"127.0.0.1:1", "a\nb", "pw", "'a\\nb' holds \\n" + takes},
      {"127.0.0.1:1", "a\rb", "pw", "'a\\rb' holds \\r" + takes},
      {"127.0.0.1:1", "a\tb", "pw", "'a\\tb' holds \\t" + takes},
      {"127.0.0.1:1",
       "a\xC2\x85"
       "b",
       "pw", "'a\\u0085b' holds \\u0085" + takes},
      {"127.0.0.1:1",
       "a\xE2\x80\xA8"
       "b",
       "pw", "'a\\u2028b' holds \\u2028" + takes},
      {"127.0.0.1:1", std::string(100000, 'A'), "pw",
       "'AAAAAAAAAAAAAAAAAAAA...' is 100000 bytes long: --user takes USER of 65528 bytes at most (the longest the "
       "FTP client sends in one command)"},
      {"127.0.0.1:1", "u", secret + "\xff\xfe", notUtf8},
      {"127.0.0.1:1", "u", secret + "\x1b[31m\xff\n", notUtf8},
      {"127.0.0.1:1", "u", secret + "\n", control},
      {"127.0.0.1:1", "u", secret + "\x1b[31m", control},
      {"127.0.0.1:1", "u", secret + "\xE2\x80\xA8", control},
      {"127.0.0.1:1", "u", secret + std::string(70000, 'p'),
       "ZHOST_FTP_PASSWORD is 70006 bytes long: the password is 65528 bytes at most (the longest the FTP client "
       "sends in one command)"},
      {"h\xC2\x85", "u", "pw", "'h\\u0085' holds \\u0085" + server},
      {"h\xC2\x9B"
       "31m",
       "u", "pw", "'h\\u009B31m' holds \\u009B" + server},
      {"h\xE2\x80\x8B", "u", "pw", "'h\\u200B' holds \\u200B" + server},
      {"ftp://h\xE2\x80\xAE"
       "gro.elpmaxe",
       "u", "pw", "'ftp://h\\u202Egro.elpmaxe' holds \\u202E" + server},
      {"h\xE2\x80\xA8", "u", "pw", "'h\\u2028' holds \\u2028" + server},
      {"\xEF\xBB\xBFh", "u", "pw", "'\\uFEFFh' holds \\uFEFF" + server},
      {"h\xF3\xA0\x80\x81", "u", "pw", "'h\\uDB40\\uDC01' holds \\uDB40\\uDC01" + server},
      {"h\x1b]0;title\x07", "u", "pw", "'h\\u001B]0;title\\u0007' holds \\u001B" + server},
      {"a b", "u", "pw", "The server name \"a b\" is not valid. --host takes HOST[:PORT] or ftp://HOST[:PORT]"},
  };
  for (const Case& c : cases) {
    Program().SetEnv("ZHOST_FTP_PASSWORD", c.password);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ftp-get", "--host", c.host, "--user", c.user, "--download", s, "--path", "a"},
          std::vector<std::string>{"site", "--host", c.host, "--user", c.user, "--base", s, "--upload", "index.htm"}}) {
      Outcome r = Run(args);
      EXPECT_EQ(r.exitCode, 2) << c.said << r;
      EXPECT_EQ(r.err, "zhost " + args[0] + ": " + c.said + "\n") << r;
      EXPECT_EQ(r.out, "") << "the dialog did not run: " << c.said << r;
      EXPECT_EQ((r.out + r.err).find(secret), std::string::npos) << r;
    }
  }
  // The longest user name and password the FTP client sends go to the connection.
  Program().SetEnv("ZHOST_FTP_PASSWORD", std::string(65528, 'p'));
  Outcome longest =
      Run({"ftp-get", "--host", "127.0.0.1:1", "--user", std::string(65528, 'u'), "--download", s, "--path", "a"});
  EXPECT_EQ(longest.exitCode, 1) << longest;
  EXPECT_THAT(longest.out, HasSubstr("Connecting to 127.0.0.1:1")) << longest;
  EXPECT_EQ(Entries(site), std::vector<std::string>{"index.htm"});
}

// A web root's server name is one the domain name system can hold: 253 characters at most, 63
// between two dots; a path after it is not bounded.
TEST_F(ZhostArguments, AWebRootsServerNameIsBoundedAsTheDomainNameSystemBoundsIt) {
  const std::string s = site.string();
  const std::string reason =
      " is not a web root. --root: a server name with or without a path, alone or after http:// or https:// "
      "(www.example.org, http://www.example.org/), a port from 1 to 65535 after the name (www.example.org:8080); a "
      "name of 253 characters at most, 63 between dots";
  const std::string tooLong = "www." + std::string(100000, 'A') + ".org";
  const std::string label64 = "www." + std::string(64, 'a') + ".org";
  std::string name254;
  while (name254.size() < 254) name254 += std::string(std::min<std::size_t>(63, 254 - name254.size()), 'b') + ".";
  name254.resize(254);
  for (const std::string& root : {tooLong, label64, name254, "https://" + label64 + "/p"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"channel", "--base", s, "--root", root, "--out", s + "/c.cdf"},
          std::vector<std::string>{"robots", "--base", s, "--root", root}}) {
      Outcome r = Run(args);
      EXPECT_EQ(r.exitCode, 2) << root.size() << r;
      EXPECT_THAT(r.err, StartsWith("zhost " + args[0] + ": '")) << r;
      EXPECT_THAT(r.err, HasSubstr("'" + reason + "\n")) << r;
      EXPECT_EQ(Entries(site), std::vector<std::string>{"index.htm"});
    }
  }
  // At the bounds, and with a long path, the root is taken.
  std::string name253 = name254.substr(0, 252) + "c";
  const std::string label63 = "www." + std::string(63, 'a') + ".org/" + std::string(5000, 'p');
  for (const std::string& root : {name253, label63}) {
    Outcome r = Run({"robots", "--base", s, "--root", root});
    EXPECT_NE(r.exitCode, 2) << r;
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("is not a web root"))) << r;
  }
}

// A character beyond the first 65,536 is judged as the one character it is: one nobody sees (a
// language tag, U+E0001; U+E0080, whose second unit looks like a byte that is not UTF-8) comes back
// as the escapes of its two units, in a name as in a path, and a visible one (U+1F600) as itself.
TEST_F(ZhostArguments, CharactersBeyondTheFirst65536AreJudgedWhole) {
  const std::string tag = "\xF3\xA0\x80\x81", tag80 = "\xF3\xA0\x82\x80", smile = "\xF0\x9F\x98\x80";
  const struct {
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
      {{"members", "No" + tag + "X" + smile}, "No\\uDB40\\uDC01X" + smile},
      {{"convert", (Dir() / ("a" + tag80 + "b" + smile + "\xFF")).string(), "--to", "unix"},
       "a\\uDB40\\uDC80b" + smile + "\\xFF"},
  };
  for (const auto& c : cases) {
    Outcome r = Run(c.args);
    EXPECT_NE(r.exitCode, 0) << c.args[0] << r;
    EXPECT_THAT(r.err, HasSubstr(c.shown)) << c.args[0] << r;
    EXPECT_EQ(r.err.find(tag), std::string::npos) << c.args[0] << r;
    EXPECT_EQ(r.err.find(tag80), std::string::npos) << c.args[0] << r;
  }
}

// The commands that take no argument refuse one, as `members` refuses a second, saying what they take.
TEST_F(ZhostArguments, CommandsWithoutArgumentsRefuseOne) {
  const std::string registry = ReadFile(RegistryFile());
  ExpectRefused({
      {{"register", "now"}, "zhost register: unexpected argument 'now' (register takes no argument)"},
      {{"unregister", "ZelmarFiles.Converter"},
       "zhost unregister: unexpected argument 'ZelmarFiles.Converter' (unregister takes no argument)"},
      {{"classes", "ZelmarFiles.Converter"},
       "zhost classes: unexpected argument 'ZelmarFiles.Converter' (classes takes no argument)"},
      {{"members", "ZelmarFiles.Converter", "extra"},
       "zhost members: unexpected argument 'extra' (members takes one PROGID)"},
      {{"help", "extra"}, "zhost help: unexpected argument 'extra' (help takes no argument)"},
      {{"--help", "\x1b[31m\xff"}, "zhost help: unexpected argument '\\u001B[31m\\xFF' (help takes no argument)"},
  });
  EXPECT_EQ(ReadFile(RegistryFile()), registry);
}

// A --set of a property that the command's class does not have is a refused argument (exit 2) in
// every command that creates a class, named the same way; only `call`, which runs its steps in
// order, reports it as a failed step.
TEST_F(ZhostArguments, ASetOfAnUnknownPropertyIsRefusedTheSameWay) {
  const std::string s = site.string();
  auto unknown = [](const std::string& command) {
    return "zhost " + command + ": cannot set NoSuchProperty (status 0x80020006: Unknown name)";
  };
  const std::vector<std::string> set{"--set", "NoSuchProperty=1"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), set.begin(), set.end());
    return args;
  };
  ExpectRefused({
      {with({"tree"}), unknown("tree")},
      {with({"convert", s, "--to", "unix"}), unknown("convert")},
      {with({"robots", "--base", s, "--disallow", "index.htm"}), unknown("robots")},
  });
  Outcome tree = Run(with({"tree"}));
  EXPECT_EQ(tree.out, "");  // nothing was filled
  Outcome call = Run(with({"call", "ZelmarLocalizer.Varnel3x", "ID_MNU_FILE"}));
  EXPECT_EQ(call.exitCode, 1) << call;
  EXPECT_EQ(call.err, "zhost call: --set NoSuchProperty: status 0x80020006: Unknown name\n");
  // A refused value is said once, without the usage after it, by `tree` as by the others.
  Outcome language = Run({"tree", "--set", "Language=3"});
  EXPECT_EQ(language.exitCode, 2) << language;
  EXPECT_EQ(language.err, "zhost tree: '3' is not a value of Language. Language: 1 (French) or 2 (English)\n");
}

// Property names take any letter case in --set, in `channel` as in the other commands.
TEST_F(ZhostArguments, ChannelTakesSetNamesInAnyCase) {
  Outcome r = Run({"channel", "--base", site.string(), "--root", "www.example.org", "--out", (site / "c.cdf").string(),
                   "--set", "language=1", "--set", "SAVEFORMAT=2"});
  EXPECT_EQ(r.exitCode, 0) << r;
  EXPECT_TRUE(fs::exists(site / "c.cdf"));
  Outcome other = Run({"channel", "--base", site.string(), "--root", "www.example.org", "--out",
                       (site / "c.cdf").string(), "--set", "FontName=Arial"});
  EXPECT_EQ(other.exitCode, 2) << other;
  EXPECT_EQ(other.err, "zhost channel: --set takes SaveFormat=N or Language=N\n");
}

// A folder after the server name is named as what it is, by both FTP commands, before connecting.
TEST_F(ZhostArguments, AServerNameWithAFolderIsRefused) {
  const std::string s = site.string();
  for (const std::string host : {"ftp://127.0.0.1:2121/pub", "127.0.0.1:2121/pub/", "ftp://127.0.0.1/pub"}) {
    const std::string said = "'" + host + "' names a folder (";
    Outcome get = Run({"ftp-get", "--host", host, "--user", "u", "--download", s, "--path", "a.htm"});
    Outcome put = Run({"site", "--host", host, "--user", "u", "--base", s});
    EXPECT_EQ(get.exitCode, 2) << host << get;
    EXPECT_EQ(put.exitCode, 2) << host << put;
    EXPECT_THAT(get.err, StartsWith("zhost ftp-get: " + said)) << host << get;
    EXPECT_THAT(put.err, StartsWith("zhost site: " + said)) << host << put;
    EXPECT_THAT(get.err, HasSubstr(") after the server: give the server alone")) << get;
  }
  EXPECT_EQ(Entries(site), std::vector<std::string>{"index.htm"});
}

}  // namespace
}  // namespace zhost::test
