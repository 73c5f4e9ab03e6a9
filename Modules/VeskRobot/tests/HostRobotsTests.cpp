// The example host's robots command on a scratch site: the file it writes, what it prints, and its
// exit status.
#include "RobotTestSupport.h"

using namespace robot_test;

namespace {

class HostRobots : public SiteFolder {
 protected:
  // Runs zhost with the arguments; returns its exit status, its standard output in *out.
  static int Zhost(const std::string& args, std::string* out) {
    return RunCommand(std::string(ZHOST_BIN) + " " + args + " 2>/dev/null", out);
  }
};

TEST_F(HostRobots, WritesTheChosenPathsAndReportsTheOutcome) {
  Folder("private");
  Write("docs/guide.htm");
  Write("docs/notes.txt");
  Write("index.htm");
  std::string out;
  ASSERT_EQ(Zhost("register", &out), 0);
  const std::string base = "robots --base '" + Site() + "/'";
  EXPECT_EQ(Zhost(base + " --root http://www.site.test/ --disallow private/ --disallow docs/guide.htm"
                         " --disallow /index.htm --set SaveFormat=2",
                  &out),
            0);
  EXPECT_EQ(out, "[message] Zelmar Vesk.Robot Engine Wizard: The robots.txt file has been written.\n");
  EXPECT_EQ(Robots(),
            "User-agent: *\n# File created by Zelmar Vesk.Robot Engine Wizard\n# Site: http://www.site.test/\n#\n"
            "Disallow : /private/\nDisallow : /docs/guide.htm\nDisallow : /index.htm");
  EXPECT_EQ(ParserComplaints({"/private/a.htm", "/docs/guide.htm", "/index.htm"}, {"/docs/notes.txt", "/docs/", "/"}),
            "");

  // A path that is not in the site, a page that is not HTML, or nothing to disallow: the wizard is
  // cancelled and the file stays as it was.
  const std::string before = Robots();
  EXPECT_EQ(Zhost(base + " --disallow missing/", &out), 1);
  EXPECT_EQ(Zhost(base + " --disallow docs/notes.txt", &out), 1);
  EXPECT_EQ(Zhost(base + " --disallow docs/guide.htm --disallow docs/guide.htm", &out), 1);
  EXPECT_EQ(Zhost(base, &out), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Robots(), before);

  // A site folder that does not exist is named once, before the wizard, with its path: the library
  // shows no message of its own, whatever the language.
  EXPECT_EQ(
      RunCommand(std::string(ZHOST_BIN) + " robots --base '" + Site() + "/nowhere' --disallow a/ --set Language=1 2>&1",
                 &out),
      1);
  EXPECT_EQ(out, "zhost robots: " + Site() + "/nowhere: no such folder\n");

  EXPECT_EQ(Zhost("robots --disallow a/", &out), 2);
  EXPECT_EQ(Zhost(base + " --disallow /", &out), 2);
  EXPECT_EQ(Zhost(base + " --set SaveFormat", &out), 2);
}

TEST_F(HostRobots, RunsOfPathsInOneFolderAndHostileNames) {
  for (const char* page : {"docs/a*b.htm", "docs/c$d.htm", "docs/e?f.htm", "docs/g#h.htm", "x y/'q'.htm", "x y/%41.htm",
                           "x y/inner/p.htm"})
    Write(page);
  std::string out;
  ASSERT_EQ(Zhost("register", &out), 0);
  // Pages of one folder one after the other, then that folder itself (the selected page must not
  // be taken for it), then another folder's pages and a sub-folder.
  ASSERT_EQ(Zhost("robots --base '" + Site() +
                      "' --root https://www.site.test/ --set SaveFormat=3"
                      " --disallow 'docs/a*b.htm' --disallow 'docs/c$d.htm' --disallow 'docs/e?f.htm'"
                      " --disallow 'docs/g#h.htm' --disallow docs/ --disallow \"x y/'q'.htm\""
                      " --disallow 'x y/%41.htm' --disallow 'x y/inner/'",
                  &out),
            0)
      << out;
  EXPECT_EQ(Robots(),
            "User-agent: *\r# File created by Zelmar Vesk.Robot Engine Wizard\r# Site: https://www.site.test/\r#\r"
            "Disallow : /docs/a%2Ab.htm\rDisallow : /docs/c%24d.htm\rDisallow : /docs/e%3Ff.htm\r"
            "Disallow : /docs/g%23h.htm\rDisallow : /docs/\rDisallow : /x%20y/'q'.htm\rDisallow : /x%20y/%2541.htm\r"
            "Disallow : /x%20y/inner/");
  EXPECT_EQ(ParserComplaints({"/docs/a*b.htm", "/docs/a%2Ab.htm", "/docs/c$d.htm", "/docs/e%3Ff.htm", "/docs/g%23h.htm",
                              "/x%20y/'q'.htm", "/x%20y/%2541.htm", "/x%20y/inner/p.htm"},
                             {"/docs", "/x%20y/q.htm", "/x%20y/A.htm", "/x%20y/%41.htm", "/x%20y/inner"}),
            "");
}

TEST_F(HostRobots, NamesThatAreNotUtf8AndARelativeSiteFolder) {
  Write("\xE9t\xE9.htm");
  Folder(
      "\xFF"
      "dir");
  std::string out;
  ASSERT_EQ(Zhost("register", &out), 0);
  // The site folder named from the current folder; the names given as the bytes they are on disk.
  ASSERT_EQ(Zhost("robots --base \"$(realpath --relative-to=. '" + Site() +
                      "')\" --disallow \"$(printf '\\351t\\351.htm')\" --disallow \"$(printf '\\377dir/')\"",
                  &out),
            0);
  EXPECT_EQ(Robots(),
            "User-agent: *\r\n# File created by Zelmar Vesk.Robot Engine Wizard\r\n#\r\n"
            "Disallow : /%E9t%E9.htm\r\nDisallow : /%FFdir/");
}

}  // namespace
