// zhost robots beside zhost channel: the reasons a path is refused, and the web roots both take.
#include <gmock/gmock.h>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A site of one page at the top and a folder holding a page and a text file.
class ZhostRobots : public ZhostTest {
 protected:
  ZhostRobots() : site(Dir() / "site") {
    for (const char* file : {"index.htm", "docs/page.htm", "docs/notes.txt"}) WriteFile(site / file, "x");
  }
  void SetUp() override { Register(); }
  Outcome Robots(std::vector<std::string> more) {
    std::vector<std::string> args{"robots", "--base", site.string()};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
  const fs::path site;
};

// Each refused path is named with its own reason; the wizard is cancelled and nothing is written.
TEST_F(ZhostRobots, ARefusedPathIsNamedWithItsReason) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--disallow", "docs/", "--disallow", "docs/page.htm"},
       "zhost robots: a page inside the folder docs/, which is already listed: docs/page.htm\n"},
      {{"--disallow", "docs/", "--disallow", "docs/"}, "zhost robots: already listed: docs/\n"},
      {{"--disallow", "index.htm", "--disallow", "index.htm"}, "zhost robots: already listed: index.htm\n"},
      {{"--disallow", "docs/notes.txt"},
       "zhost robots: not an HTML page (only HTML pages can be listed one by one): docs/notes.txt\n"},
      {{"--disallow", "missing/"}, "zhost robots: no such folder in the site: missing/\n"},
      {{"--disallow", "docs/missing.htm"}, "zhost robots: no such file in the site: docs/missing.htm\n"},
      // A folder written like a page is named as the folder it is.
      {{"--disallow", "docs"},
       "zhost robots: a folder, not a page (a folder is named with a \"/\" at the end): docs\n"},
  };
  for (const Case& c : cases) {
    Outcome r = Robots(c.args);
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(site / "robots.txt"));
  }
  // The other order is no conflict: the page, then its folder.
  Outcome r = Robots({"--disallow", "docs/page.htm", "--disallow", "docs/"});
  EXPECT_EQ(r.exitCode, 0) << r;
}

// A robots.txt that cannot be replaced (a folder of that name): the library's message with the
// system's reason, on standard error too, and exit 1.
TEST_F(ZhostRobots, AFailedWriteNamesItsReason) {
  fs::create_directories(site / "robots.txt");
  Outcome r = Robots({"--disallow", "docs/"});
  EXPECT_EQ(r.exitCode, 1) << r;
  const std::string reason =
      "The robots.txt file could not be written. Path/File access error: " + (site / "robots.txt").string() +
      ": Is a directory";
  EXPECT_EQ(r.out, "[message] Zelmar Vesk.Robot Engine Wizard: " + reason + "\n");
  EXPECT_EQ(r.err, "zhost robots: " + reason + "\n");
  EXPECT_TRUE(fs::is_directory(site / "robots.txt"));
}

// `robots --root` and `channel --root` take the same forms of a web root and refuse the same.
TEST_F(ZhostRobots, ChannelAndRobotsTakeTheSameWebRoots) {
  auto channel = [&](const std::string& root) {
    return Run({"channel", "--base", site.string(), "--root", root, "--out", (site / "c.cdf").string()});
  };
  for (const std::string root :
       {"www.example.org", "www.example.org/", "http://www.example.org", "https://www.example.org/site/",
        "HTTP://www.example.org:8080/", "http://[::1]:8080/", "http://[::1]:8080/site/", "www.café.test/é/",
        "www.example.org/a%20b;c=d/~e/", "www.example.org/\U0001F600/", "www.example.org:1", "www.example.org:65535/",
        "http://[::1]:443"}) {
    Outcome r = Robots({"--root", root, "--disallow", "docs/"});
    EXPECT_EQ(r.exitCode, 0) << root << r;
    EXPECT_THAT(ReadFile(site / "robots.txt"), HasSubstr("# Site: ")) << root;
    Outcome c = channel(root);
    EXPECT_EQ(c.exitCode, 0) << root << c;
  }
  fs::remove(site / "robots.txt");
  fs::remove(site / "c.cdf");
  // Besides an empty root, another scheme, no server name, blanks and controls: a query or a
  // fragment (which would take in every address built on the root), a scheme written twice or
  // half, a port that is not a number, a user name, what an address cannot carry as it is, a lone
  // "%", line separators, C1 controls and invisible characters beyond the first 65,536 (a language
  // tag), and bytes that are not UTF-8.
  for (const std::string root :
       {"", "ftp://www.example.org", "http://", "http:///path", "www.example .org", "www.example.org\t", "/site/",
        "www.example.org/#top", "www.example.org/?q=1", "http://http://www.example.org", "http:/www.example.org",
        "javascript:alert(1)", "www.example.org:abc", "www.example.org:", "user:pw@www.example.org",
        "www.example.org\\", "www.example.org/\"<>", "www.example.org/%zz/", "www.example.org/100%",
        "www.example.org/\u2028", "www.example.org/\u0085", "www.example.org/\u00A0", "www.example.org/a\U000E0001b",
        "www.\xff.org", "mailto:me@example.org", "www.example.org:/",
        // A port is 1 to 65535 in plain digits.
        "www.example.org:0", "www.example.org:080", "www.example.org:00080/", "www.example.org:65536",
        "www.example.org:99999", "http://[::1]:0/", "www.example.org:123456", "www.example.org:+80", "[::1"}) {
    Outcome r = Robots({"--root", root, "--disallow", "docs/"});
    Outcome c = channel(root);
    EXPECT_EQ(r.exitCode, 2) << root << r;
    EXPECT_EQ(c.exitCode, 2) << root << c;
    ASSERT_THAT(r.err, testing::StartsWith("zhost robots: '")) << root;
    ASSERT_THAT(c.err, testing::StartsWith("zhost channel: '")) << root;
    EXPECT_EQ(r.err.substr(std::string("zhost robots: ").size()), c.err.substr(std::string("zhost channel: ").size()));
  }
  EXPECT_FALSE(fs::exists(site / "robots.txt"));
  EXPECT_FALSE(fs::exists(site / "c.cdf"));
}

}  // namespace
}  // namespace zhost::test
