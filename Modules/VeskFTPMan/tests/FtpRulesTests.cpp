#include <gtest/gtest.h>

#include "Com/BStr.h"
#include "FtpRules.h"

using namespace zelmar::ftp;

namespace {

struct TextCase {
  std::u16string in;
  std::u16string out;
};

TEST(FtpRules, FtpRootNormalisation) {
  const TextCase cases[] = {
      {u"", u""},
      {u"   ", u""},
      {u"ftp://host.example/", u"host.example"},
      {u"FTP://Host.Example/", u"Host.Example"},
      {u"fTp://host", u"host"},
      {u"host//", u"host/"},              // one trailing "/" only
      {u"ftp:///", u""},                  // the scheme and a single "/"
      {u"ftp://", u"ftp:/"},              // the scheme alone is not stripped
      {u" ftp://host/", u" ftp://host"},  // a leading blank defeats the scheme rule
      {u"ftp://host/ ", u"host/ "},       // a trailing blank defeats the "/" rule
      {u"host/path/", u"host/path"},      // no path is split off
      {u"ftp://ftp://x", u"ftp://x"},     // one scheme only
      {u"host:2121", u"host:2121"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseFtpRoot(c.in), c.out) << std::string(c.in.begin(), c.in.end());
}

TEST(FtpRules, ConnectEnablingRule) {
  struct Case {
    std::u16string host, user, password;
    bool enabled;
  };
  const Case cases[] = {
      {u"h", u"u", u"p", true}, {u"", u"u", u"p", false}, {u"h", u"", u"p", false},
      {u"h", u"u", u"", false}, {u"", u"", u"", false},   {u" ", u" ", u" ", true},  // a blank counts
  };
  for (const auto& c : cases) EXPECT_EQ(ConnectEnabled(c.host, c.user, c.password), c.enabled);
}

TEST(FtpRules, SaveFileArgumentRule) {
  using O = std::optional<std::u16string>;
  struct Case {
    O host, user, password;
    std::u16string root, login, pw;
    bool proceeds;
    std::u16string expectHost, expectUser, expectPassword;
  };
  const Case cases[] = {
      // No arguments: both stored properties needed.
      {{}, {}, {}, u"r", u"l", u"p", true, u"r", u"l", u"p"},
      {{}, {}, {}, u"r", u"", u"p", false},
      {{}, {}, {}, u"", u"l", u"p", false},
      // A host but no user: still both stored properties needed, although a host was passed.
      {u"h", {}, {}, u"", u"l", u"", false},
      {u"h", {}, {}, u"r", u"l", u"p", true, u"h", u"l", u"p"},
      // Both given: stored properties not looked at; empty arguments taken as they are.
      {u"", u"", {}, u"", u"", u"", true, u"", u"", u""},
      {u"ftp://h/", u"u", u"x", u"", u"", u"p", true, u"ftp://h/", u"u", u"x"},
      // Password argument alone does not lift the rule.
      {{}, {}, u"x", u"r", u"l", u"p", true, u"r", u"l", u"x"},
  };
  for (const auto& c : cases) {
    auto t = ResolveSaveTarget(c.host, c.user, c.password, c.root, c.login, c.pw);
    ASSERT_EQ(t.has_value(), c.proceeds);
    if (t) {
      EXPECT_EQ(t->host, c.expectHost);
      EXPECT_EQ(t->user, c.expectUser);
      EXPECT_EQ(t->password, c.expectPassword);
    }
  }
}

TEST(FtpRules, EntryClassification) {
  struct Case {
    std::int32_t attributes;
    bool skip;
    EntryKind kind;
  };
  const Case cases[] = {
      {16, false, EntryKind::Folder}, {0, false, EntryKind::Folder},        {128, false, EntryKind::File},
      {32, false, EntryKind::None},   {16 | 128, false, EntryKind::Folder}, {16 | 128, true, EntryKind::File},
      {16, true, EntryKind::None},    {0, true, EntryKind::None},           {128 | 32, true, EntryKind::File},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyEntry(c.attributes, c.skip), c.kind) << c.attributes << " " << c.skip;
}

TEST(FtpRules, RemotePaths) {
  EXPECT_EQ(RootText(u"h", u"/home/user"), u"h/home/user");
  EXPECT_EQ(RootText(u"h", u""), u"h");
  struct Case {
    std::u16string fullPath;
    std::size_t hostLength;
    std::u16string path;
  };
  const Case cases[] = {
      {u"h/home/user/site", 1, u"/home/user/site"},  // root "h/home/user", folder "site"
      {u"h/pub", 1, u"/pub"},                        // empty start directory
      {u"h", 1, u"/"},                               // the root of an empty start directory
      {u"h//pub", 1, u"//pub"},                      // start directory "/": two slashes kept
      {u"h/", 1, u"/"},
      {u"127.0.0.1:2121/a b/c", 14, u"/a b/c"},
  };
  for (const auto& c : cases) EXPECT_EQ(RemotePathOfNode(c.fullPath, c.hostLength), c.path);
}

// Without an absolute start directory the paths stay relative to the login folder, and reach it
// from wherever the control stands.
TEST(FtpRules, PathsOfALoginFolderWithoutAbsoluteName) {
  struct Case {
    std::u16string fullPath, rootText, path;
  };
  const Case cases[] = {
      {u"h/old", u"h", u"old"},  // not "/old"
      {u"h", u"h", u""},         // the login folder itself
      {u"h/a b/c", u"h", u"a b/c"},
      {u"h/home/u/old", u"h/home/u", u"/home/u/old"},  // an absolute start directory keeps the rule above
      {u"h//old", u"h/", u"//old"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RemotePathOfNode(c.fullPath, 1, c.rootText), c.path) << zcom::Utf16ToUtf8(c.fullPath);
  const std::u16string_view table[][3] = {
      {u"old", u"", u"old"},    {u"new", u"old", u"../new"}, {u"x", u"a/b", u"../../x"},     {u"", u"a/b", u""},
      {u"/abs", u"a", u"/abs"}, {u"x", u"/home", u"x"},      {u"x", u"./a//b/", u"../../x"},
  };
  for (const auto& row : table)
    EXPECT_EQ(PathFromCurrent(row[0], row[1]), row[2]) << zcom::Utf16ToUtf8(std::u16string(row[1]));
}

TEST(FtpRules, ProposedDownloadNameNeverLeavesTheFolder) {
  const TextCase cases[] = {
      {u"report.txt", u"report.txt"},
      {u"../../evil", u"evil"},
      {u"..\\..\\evil.exe", u"evil.exe"},
      {u"/etc/passwd", u"passwd"},
      {u"..", u""},
      {u".", u""},
      {u"", u""},
      {u"dir/", u""},
      {u"a\nb\tc", u"abc"},
      {u"\x01..", u""},
      {u"...", u"..."},  // a name like another here
      {u" . ", u" . "},
      {u"a..b", u"a..b"},
      {u"été 2024.html", u"été 2024.html"},
      {u"next\u0085line.txt", u"nextline.txt"},
      {u"rlo\u202etxt.exe", u"rlotxt.exe"},
      {u"\u2066iso\u2069\u200f.txt", u"iso.txt"},
      {u"zero\u200Bwidth\uFEFF.txt", u"zerowidth.txt"},
      {u"line\u2028end\u00AD.txt", u"lineend.txt"},
      {u"\U0001F600 \u00A0\u3000.txt", u"\U0001F600 \u00A0\u3000.txt"},  // blanks are seen
      {u"\u200B..", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProposedDownloadName(c.in), c.out);
}

TEST(FtpRules, TransferModeByContentType) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"text/html", true},
      {u"text/plain", true},
      {u"text/css", true},
      {u"application/x-perl", true},
      {u"application/x-cdf", true},
      {u"x-text/odd", true},  // "text/" anywhere
      {u"image/gif", false},
      {u"image/jpeg", false},
      {u"application/zip", false},
      {u"application/octet-stream", false},
      {u"", false},
      {u"TEXT/HTML", false},  // case counts
      {u"Text/plain", false},
      {u"application/x-perl5", false},  // exact types only
  };
  for (const auto& [type, ascii] : cases) EXPECT_EQ(IsAsciiContentType(type), ascii) << zcom::Utf16ToUtf8(type);
}

// Both windows' IsASCIIFile: the name's content type decides.
TEST(FtpRules, TransferModeByFileName) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"page.html", true},       {u"PAGE.HTM", true},      {u"style.css", true},
      {u"notes.txt", true},       {u"run.pl", true},        {u"feed.cdf", true},
      {u"/site/a b/x.asp", true}, {u"logo.gif", false},     {u"photo.jpg", false},
      {u"archive.zip", false},    {u"noext", false},        {u"", false},
      {u"html", false},           {u"page.html.gz", false}, {u"dir.txt/photo.jpg", false},
  };
  for (const auto& [name, ascii] : cases) EXPECT_EQ(IsAsciiFile(name), ascii) << zcom::Utf16ToUtf8(name);
}

TEST(FtpRules, FileIcons) {
  EXPECT_EQ(FileIconKey(u"text/html", u".html"), u"HtmlFile");
  EXPECT_EQ(FileIconKey(u"application/x-perl", u".pl"), u"HtmlFile");
  EXPECT_EQ(FileIconKey(u"text/plain", u".htx"), u"HtmlFile");
  EXPECT_EQ(FileIconKey(u"text/plain", u".HTX"), u"TextFile");
  EXPECT_EQ(FileIconKey(u"text/plain", u".txt"), u"TextFile");
  EXPECT_EQ(FileIconKey(u"image/gif", u".gif"), u"OtherFile");
  EXPECT_EQ(FileIconKey(u"", u""), u"OtherFile");
  EXPECT_EQ(FileIconKey(u"Text/Html", u".html"), u"OtherFile");
}

}  // namespace
