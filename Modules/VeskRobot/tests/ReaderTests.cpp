// Every character a page or folder name may hold, chosen in the wizard and written in each line-end
// format, then read back by two robots readers written elsewhere (Python's and Protego): each chosen
// path is refused, whichever way a robot spells its address, and its neighbours are allowed.
#include <cctype>
#include <cstdio>

#include "Com/BStr.h"
#include "Shared/ModConvert.h"
#include "WizardTestSupport.h"

using namespace robot_test;

namespace {

// The characters tried in names: every printable ASCII one a name can hold (not "/"), TAB and DEL,
// and a few beyond ASCII: accented, Japanese, outside the BMP, no-break blank, and the next-line,
// line and paragraph separators.
std::vector<std::string> NameCharacters() {
  std::vector<std::string> out;
  for (char c = 0x20; c < 0x7F; ++c)
    if (c != '/') out.emplace_back(1, c);
  for (const char* c : {"\t", "\x7F", "é", "ツ", "😀", "\u00A0", "\u0085", "\u2028", "\u2029"}) out.emplace_back(c);
  return out;
}

// A URL path as a robot may ask for it: its bytes percent-encoded but for those in `keep`.
std::string Encoded(const std::string& path, const std::string& keep) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : path) {
    if (std::isalnum(b) || keep.find(static_cast<char>(b)) != std::string::npos) {
      out += static_cast<char>(b);
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}
// Only the unreserved characters and "/" as they are.
std::string FullyEncoded(const std::string& path) { return Encoded(path, "/-._~"); }
// As a link would carry it: what a path segment may hold stays as it is ("*" and "$" too).
std::string AsLinked(const std::string& path) { return Encoded(path, "/-._~!$&'()*+,;=:@"); }

std::string Hex(const std::string& c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(zcom::Utf8ToUtf16(c)[0]));
  return buf;
}

class RobotReaders : public WizardTest {};

TEST_F(RobotReaders, EachChosenNameIsRefusedAndItsNeighboursAllowedInEveryFormat) {
  struct Chosen {
    std::string c, page, folder;  // the page "n<hex><c>z.htm" and the folder "d<hex><c>z/"
  };
  std::vector<Chosen> chosen;
  std::vector<std::string> rels, refused, allowed;
  for (const std::string& c : NameCharacters()) {
    const std::string h = Hex(c), other = c == "-" ? "_" : "-";
    Chosen n{c, "n" + h + c + "z.htm", "d" + h + c + "z/"};
    Write(n.page);
    Write(n.folder + "in.htm");
    rels.push_back(n.page);
    rels.push_back(n.folder);
    // A character that a link carries as it is is asked for that way; every other character, "*"
    // and "$" too, either way. (A reserved character and its percent-encoded form are different
    // addresses: Protego, like the RFC, keeps ";" and "%3B" apart.)
    const bool reserved = c.size() == 1 && std::string("!&'()+,;=:@").find(c[0]) != std::string::npos;
    for (const std::string& path : {"/" + n.page, "/" + n.folder, "/" + n.folder + "in.htm"}) {
      refused.push_back(AsLinked(path));
      if (!reserved) refused.push_back(FullyEncoded(path));
    }
    // A name that differs only in that character, one without it (but for TAB, which Python's
    // reader drops from every address it reads, so that it cannot tell "a\tb" from "ab"), and
    // longer and shorter names with the same start.
    std::vector<std::string> neighbours{"n" + h + other + "z.htm", "n" + h + "yy.htm", "n" + h + ".htm",
                                        "d" + h + other + "z/in.htm", "d" + h + "/in.htm"};
    if (c != "\t") {
      neighbours.push_back("n" + h + "z.htm");
      neighbours.push_back("d" + h + "z/");
    }
    for (const std::string& name : neighbours) allowed.push_back(FullyEncoded("/" + name));
    chosen.push_back(n);
  }
  allowed.push_back("/");
  allowed.push_back("/robots.txt");

  for (std::int32_t format : {zelmar::shared::sfDos, zelmar::shared::sfUnix, zelmar::shared::sfMac}) {
    spider_->put_SaveFormat(format);
    ASSERT_TRUE(Make(DisallowThenMake(rels))) << format;
    const std::string text = Robots();
    // One Disallow line per chosen path, in printable ASCII, with no character a reader takes
    // for a pattern or a comment.
    std::size_t lines = 0;
    for (std::size_t at = text.find("Disallow : "); at != std::string::npos; at = text.find("Disallow : ", at + 1)) {
      ++lines;
      const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
      const std::string path = text.substr(at + 11, end - at - 11);
      EXPECT_EQ(path.find_first_of("*$#? \t"), std::string::npos) << path;
      for (unsigned char b : path) EXPECT_TRUE(b > 0x20 && b < 0x7F) << path;
    }
    EXPECT_EQ(lines, rels.size()) << format;
    EXPECT_EQ(ParserComplaints(refused, allowed), "") << format;
  }
  // RFC 9309's own examples of characters matched as they are.
  std::string dos = Robots();
  EXPECT_NE(dos.find("Disallow : /n2A%2Az.htm"), std::string::npos);
  EXPECT_NE(dos.find("Disallow : /n24%24z.htm"), std::string::npos);
  EXPECT_NE(dos.find("Disallow : /n30C4%E3%83%84z.htm"), std::string::npos);
}

TEST_F(RobotReaders, TheSiteCommentStaysOneLineAndTheRootIsWrittenAsGiven) {
  Folder("p");
  struct Case {
    std::u16string root;
    std::string line;  // the comment line as written
  };
  const Case cases[] = {
      {u"http://www.site.test/", "# Site: http://www.site.test/"},
      {u"https://www.site.test/shop/", "# Site: https://www.site.test/shop/"},
      {u"www.site.test", "# Site: www.site.test"},
      {u"http://a.test/\u2028Disallow: /", "# Site: http://a.test/%E2%80%A8Disallow: /"},
      {u"http://a.test/\u2029Disallow: /", "# Site: http://a.test/%E2%80%A9Disallow: /"},
      {u"http://a.test/\u0085Disallow: /", "# Site: http://a.test/%C2%85Disallow: /"},
      {u"http://a.test/\x0b\x0c\x1c\x1d\x1e\rDisallow: /", "# Site: http://a.test/%0B%0C%1C%1D%1E%0DDisallow: /"},
  };
  const std::int32_t formats[] = {zelmar::shared::sfDos, zelmar::shared::sfUnix, zelmar::shared::sfMac};
  int n = 0;
  for (const Case& c : cases) {
    spider_->put_SaveFormat(formats[n++ % 3]);  // each format in turn
    zcom::BStr root(c.root);
    spider_->put_HTTPRoot(root.Get());
    ASSERT_TRUE(Make(DisallowThenMake({"p/"})));
    EXPECT_NE(Robots().find(c.line), std::string::npos) << c.line;
    EXPECT_EQ(ParserComplaints({"/p/", "/p/x.htm"}, {"/", "/q.htm", "/Disallow"}), "") << c.line;
  }
}

}  // namespace
