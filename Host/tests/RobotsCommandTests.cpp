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

// `robots --root` and `channel --root` take the same forms of a web root and refuse the same.
TEST_F(ZhostRobots, ChannelAndRobotsTakeTheSameWebRoots) {
  auto channel = [&](const std::string& root) {
    return Run({"channel", "--base", site.string(), "--root", root, "--out", (site / "c.cdf").string()});
  };
  for (const std::string root :
       {"www.example.org", "www.example.org/", "http://www.example.org", "https://www.example.org/site/",
        "HTTP://www.example.org:8080/", "http://[::1]:8080/site/"}) {
    Outcome r = Robots({"--root", root, "--disallow", "docs/"});
    EXPECT_EQ(r.exitCode, 0) << root << r;
    EXPECT_THAT(ReadFile(site / "robots.txt"), HasSubstr("# Site: ")) << root;
    Outcome c = channel(root);
    EXPECT_EQ(c.exitCode, 0) << root << c;
  }
  fs::remove(site / "robots.txt");
  fs::remove(site / "c.cdf");
  for (const std::string root :
       {"", "ftp://www.example.org", "http://", "http:///path", "www.example .org", "www.example.org\t", "/site/",
        "http:/www.example.org", "mailto:me@example.org", "www.example.org:/"}) {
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
