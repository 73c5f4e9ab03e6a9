// zhost --gui at a real screen of the test's own: the person types into the windows' fields, and
// among the letters Alt chords that are no access key of the window (the French and the English
// captions have different ones), or pastes a long text again and again into a field of one line:
// what is written, or sent to the server, is what the fields show.
#include <gmock/gmock.h>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// Alt chords that are no access key of any window below, in either language.
const std::vector<std::string> kChords = {"alt+z", "alt+q", "alt+shift+x", "alt+k"};

// The keys `typed`, then the chords.
std::vector<std::string> WithChords(std::vector<std::string> typed) {
  typed.insert(typed.end(), kChords.begin(), kChords.end());
  return typed;
}

// What `text` holds between `open` and `close`, its line ends as LF ("" when it holds no such part).
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t from = text.find(open);
  const std::size_t to = from == std::string::npos ? from : text.find(close, from + open.size());
  if (to == std::string::npos) return "";
  std::string part = text.substr(from + open.size(), to - from - open.size());
  std::erase(part, '\r');
  return part;
}

const std::string kWindow = ZhostScreenTest::kWindowStep;

// The channel dialog in one language: the keys of its access keys.
struct ChannelDialog {
  std::vector<std::string> args;  // "@" stands for the site folder
  std::string abstract;           // the access key of the abstract's field
  std::string create;             // of Create
  std::string saveTitle;          // the save dialog's title
};

void PrintTo(const ChannelDialog& c, std::ostream* os) { *os << c.saveTitle; }

class ZhostScreenChannelFields : public ZhostScreenTest, public testing::WithParamInterface<ChannelDialog> {
 protected:
  // Runs the dialog with `keys` typed in it (Alt+T brings the focus to the title in both languages),
  // Create then pressed, `name` typed in the save dialog (a name that keeps to "chan"), and the
  // message that says the file was written closed; the channel file's text.
  std::string Written(const std::vector<std::string>& keys, const std::vector<std::string>& name) {
    Register();
    const fs::path site = Dir() / "site";
    WriteFile(site / "index.htm", "<p>\r\n");
    std::vector<std::string> args;
    for (std::string a : GetParam().args) {
      if (a == "@") a = site.string();
      args.push_back(a);
    }
    std::vector<std::string> all = keys;
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{GetParam().create, kWindow + GetParam().saveTitle},
          name,
          {"Return", kWindow + "Zelmar Vesk.Channel-IE Wizard", "Return"}})
      all.insert(all.end(), more.begin(), more.end());
    Outcome r = RunAtTheScreen(args, "Zelmar Vesk.Channel-IE Wizard", all);
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(Entries(site), (std::vector<std::string>{"chan.cdf", "index.htm"})) << r;
    return ReadFile(site / "chan.cdf");
  }
};

// The title (a field of one line), the abstract (of many) and the save dialog's file name: the
// chords typed among the letters type nothing, as Ctrl's do.
TEST_P(ZhostScreenChannelFields, AltChordsThatAreNoAccessKeyTypeNothing) {
  std::vector<std::string> keys = WithChords({"alt+t", "n", "e", "w", "s"});
  for (const std::vector<std::string>& more :
       {WithChords({GetParam().abstract, "b"}), WithChords({"Return", "c"}), {"alt+w", "alt+y"}})
    keys.insert(keys.end(), more.begin(), more.end());
  const std::string file = Written(keys, WithChords({"c", "h", "a", "n"}));
  EXPECT_EQ(Between(file, "<TITLE>", "</TITLE>"), "news") << file;
  EXPECT_EQ(Between(file, "<ABSTRACT>", "</ABSTRACT>"), "b\nc") << file;
}

// The same dialog, in one language only.
class ZhostScreenChannelTitle : public ZhostScreenChannelFields {};

// The title doubled 13 times by Ctrl+A, Ctrl+C, End, Ctrl+V: 65,536 characters, past the 32,767
// that the window system's field holds by itself, written whole.
TEST_P(ZhostScreenChannelTitle, ALongPastedTitleIsWrittenAsTheFieldShowsIt) {
  std::vector<std::string> keys = {"alt+t", "a", "b", "c", "d", "e", "f", "g", "h"};
  for (int round = 0; round < 13; ++round)
    for (const char* key : {"ctrl+a", "ctrl+c", "End", "ctrl+v"}) keys.push_back(key);
  const std::string file = Written(keys, {"c", "h", "a", "n"});
  std::string expected;
  for (int i = 0; i < 8192; ++i) expected += "abcdefgh";
  const std::string title = Between(file, "<TITLE>", "</TITLE>");
  EXPECT_EQ(title.size(), expected.size());
  EXPECT_TRUE(title == expected);
}

const ChannelDialog kEnglishChannelDialog{
    {"channel", "--base", "@", "--root", "www.example.org", "--gui"}, "alt+a", "alt+e", "Save the Channel As"};

INSTANTIATE_TEST_SUITE_P(English, ZhostScreenChannelTitle, testing::Values(kEnglishChannelDialog));

INSTANTIATE_TEST_SUITE_P(BothLanguages, ZhostScreenChannelFields,
                         testing::Values(kEnglishChannelDialog,
                                         ChannelDialog{{"channel", "--base", "@", "--root", "www.example.org", "--set",
                                                        "Language=1", "--gui"},
                                                       "alt+r",
                                                       "alt+c",
                                                       "Enregistrer le canal sous"}),
                         [](const testing::TestParamInfo<ChannelDialog>& info) {
                           return info.index == 0 ? "English" : "French";
                         });

// The connect dialog in one language.
struct ConnectDialog {
  std::vector<std::string> args;  // "@" stands for the site folder, "HOST" for the server
  std::string title;
  std::string opened;  // the window that opens once connected
};

void PrintTo(const ConnectDialog& c, std::ostream* os) { *os << c.title; }

class ZhostScreenConnectFields : public ZhostScreenWithServer<ConnectDialog> {
 protected:
  ZhostScreenConnectFields() : ZhostScreenWithServer("") {}
};

// The host, the user ID and the password, each with the chords typed after its text: they type
// nothing, so the window that opens logs in to the server as the tester. (A host
// "127.0.0.1:PORTzq" used to be found nowhere, and a user ID "testerx" refused by the server.)
TEST_P(ZhostScreenConnectFields, AltChordsThatAreNoAccessKeyTypeNothing) {
  Register();
  const fs::path site = Dir() / "site";
  WriteFile(site / "index.htm", "<p>\r\n");
  std::vector<std::string> keys;
  for (const std::vector<std::string>& more : {WithChords({"End"}),
                                               WithChords({"Tab", "End"}),
                                               WithChords({"Tab", "End"}),
                                               {"Return", kWindow + GetParam().opened}})
    keys.insert(keys.end(), more.begin(), more.end());
  keys.push_back("Escape");
  Outcome r = RunAtTheScreen(Args(GetParam().args, site), GetParam().title, keys);
  EXPECT_EQ(r.err, "zhost ftp-get: the FTP window was closed without a download; nothing was downloaded\n") << r;
  EXPECT_THAT(server.Log(), HasSubstr("USER 'tester' logged in"));
  EXPECT_THAT(server.Log(), Not(HasSubstr("failed login")));
}

INSTANTIATE_TEST_SUITE_P(
    BothLanguages, ZhostScreenConnectFields,
    testing::Values(ConnectDialog{{"ftp-get", "--host", "HOST", "--user", "tester", "--download", "@", "--gui"},
                                  "FTP Connection",
                                  "Open a Remote File"},
                    ConnectDialog{{"ftp-get", "--host", "HOST", "--user", "tester", "--download", "@", "--set",
                                   "Language=1", "--gui"},
                                  "Connexion FTP",
                                  "Ouvrir un fichier distant"}),
    [](const testing::TestParamInfo<ConnectDialog>& info) { return info.index == 0 ? "English" : "French"; });

}  // namespace
}  // namespace zhost::test
