// The example host's channel command: the library reached through the registry, the dialogs
// worked by zhost's built-in user.
#include "ChannelTestSupport.h"
#include "RegistryEnvironment.h"
#include "RunCommand.h"

using namespace zelmar::channel::testing;

namespace {

// Registered as a global test environment, so it is set up once before any test in this binary and
// torn down after all of them.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment("zcdf-host", {}));

class ChannelHost : public ChannelTest {
 protected:
  // Runs zhost with the arguments; its exit status, its standard output in *out.
  int Zhost(const std::string& args, std::string* out) {
    // Standard error is discarded, so out holds only standard output, which the tests compare
    // exactly.
    return RunCommand(std::string(ZHOST_BIN) + " " + args + " 2>/dev/null", out);
  }
  // The site path is wrapped in single quotes for the shell, so a path with spaces reaches zhost
  // as one argument.
  std::string Site() const { return "'" + site_.string() + "'"; }
};

// The single line zhost prints when the channel file is written.
const char* const kWritten = "[message] Zelmar Vesk.Channel-IE Wizard: The channel file has been written.\n";

// Registers the library, then drives the whole dialog from the command line. The default format
// gives CR LF line ends, and BASE is the web root followed by the output file name.
TEST_F(ChannelHost, TheWorkedExampleThroughTheHost) {
  Put("index.htm");
  std::string out;
  ASSERT_EQ(Zhost("register", &out), 0);
  std::string file = (site_ / "news.cdf").string();
  EXPECT_EQ(Zhost("channel --base " + Site() + " --root R --out '" + file +
                      "' --pick cmdChannel=index.htm --control CTitle=News --control 'CAbstract=Daily news'"
                      " --control chkSchedule=1 --control 'chkSchedDay(1)=1'"
                      " --item --item-control CItem=http://R/today.htm --item-control CTitle=Today"
                      " --item-control CUsage=Channel",
                  &out),
            0);
  EXPECT_EQ(out, kWritten);
  EXPECT_EQ(Read(file),
            "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\r\n\r\n"
            "<CHANNEL HREF=\"http://R/index.htm\" BASE=\"http://R/news.cdf\">\r\n"
            "  <TITLE>News</TITLE>\r\n  <ABSTRACT>Daily news</ABSTRACT>\r\n"
            "  <SCHEDULE>\r\n    <INTERVALTIME DAY=\"1\"/>\r\n  </SCHEDULE>\r\n\r\n"
            "  <ITEM HREF=\"http://R/today.htm\">\r\n    <TITLE>Today</TITLE>\r\n"
            "    <USAGE VALUE=\"Channel\"></USAGE>\r\n  </ITEM>\r\n</CHANNEL>");
}

// The pickers need these files to exist. Because the file is written into news, BASE ends in
// news/c.cdf. SaveFormat=2 and Language=1 give LF line ends and the French message. The usage
// "Canal" is written as VALUE="Channel", and the second item, with only an address, gives an empty
// ITEM.
TEST_F(ChannelHost, PicksLoginItemsFrenchAndUnixLineEnds) {
  Put("images/logo.gif");
  Put("images/site.ico");
  Put("news/today.htm");
  std::string out;
  ASSERT_EQ(Zhost("register", &out), 0);
  std::string file = (site_ / "news" / "c.cdf").string();
  EXPECT_EQ(Zhost("channel --base " + Site() + " --root www.example.org --out '" + file +
                      "' --pick cmdLogo=images/logo.gif --pick cmdIcon=images/site.ico"
                      " --control CDomain=corp --control CMethod=NTLM --control CUser=ann --control CPassword=pw"
                      " --control chkSchedule=1 --control CDays=30"
                      " --item --item-pick cmdItem=news/today.htm --item-control CUsage=Canal"
                      " --item-control chkSchedule=1 --item-control CDays=7"
                      " --item --item-control CItem=http://x/ --set SaveFormat=2 --set Language=1",
                  &out),
            0);
  EXPECT_EQ(out, "[message] Zelmar Vesk.Channel-IE Wizard: Le fichier du canal a été créé.\n");
  EXPECT_EQ(Read(file),
            "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\n\n"
            "<CHANNEL HREF=\"http://www.example.org\" BASE=\"http://www.example.org/news/c.cdf\">\n"
            "  <LOGO HREF=\"http://www.example.org/images/logo.gif\" STYLE=\"IMAGE\"/>\n"
            "  <LOGO HREF=\"http://www.example.org/images/site.ico\" STYLE=\"ICON\"/>\n"
            "  <SCHEDULE>\n    <INTERVALTIME DAY=\"30\"/>\n  </SCHEDULE>\n"
            "  <LOGIN DOMAIN=\"corp\" METHOD=\"NTLM\" USER=\"ann\" PASS=\"pw\"/>\n\n"
            "  <ITEM HREF=\"http://www.example.org/news/today.htm\">\n"
            "    <USAGE VALUE=\"Channel\"></USAGE>\n"
            "    <SCHEDULE>\n      <INTERVALTIME DAY=\"7\"/>\n    </SCHEDULE>\n  </ITEM>\n\n"
            "  <ITEM HREF=\"http://x/\">\n  </ITEM>\n</CHANNEL>");
}

TEST_F(ChannelHost, FailuresAndBadArguments) {
  Put("index.htm");
  std::string out;
  ASSERT_EQ(Zhost("register", &out), 0);
  // A channel file outside the site folder: the write-error message, nothing written.
  std::string outside = (root_ / "outside.cdf").string();
  // A run that fails to write exits with status 1 and prints only the write-error message.
  EXPECT_EQ(Zhost("channel --base " + Site() + " --root R --out '" + outside + "'", &out), 1);
  EXPECT_EQ(out, "[message] Zelmar Vesk.Channel-IE Wizard: The channel file could not be written.\n");
  EXPECT_FALSE(std::filesystem::exists(outside));
  // A control the dialog does not have, a file the picker does not list, a locked field.
  std::string file = (site_ / "c.cdf").string();
  // Each of these runs exits with 1, prints nothing, and leaves no file.
  for (const char* bad : {" --control Nothing=1", " --pick cmdChannel=missing.htm", " --control CChannel=typed"}) {
    EXPECT_EQ(Zhost("channel --base " + Site() + " --root R --out '" + file + "'" + bad, &out), 1) << bad;
    EXPECT_EQ(out, "") << bad;
    EXPECT_FALSE(std::filesystem::exists(file)) << bad;
  }
  // A missing site folder: MakeChannel refuses at once.
  EXPECT_EQ(Zhost("channel --base '" + (root_ / "none").string() + "' --root R --out '" + file + "'", &out), 1);
  // Malformed command lines exit with status 2, which sets them apart from status 1 for a failed
  // run.
  for (const char* usage :
       {"channel --root R --out x", "channel --base b --root R --out x --item-control CItem=a",
        "channel --base b --root R --out x --set FontName=Arial", "channel --base b --root R --out"})
    EXPECT_EQ(Zhost(usage, &out), 2) << usage;
}

}  // namespace
