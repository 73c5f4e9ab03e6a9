// zhost convert on a small site folder: what it rewrites, what it leaves, and what it refuses.
#include <gmock/gmock.h>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Fixture for convert tests: each test registers the components and builds a fresh site folder
// under Dir() holding one file per case that convert must rewrite or leave.
class ZhostConvert : public ZhostTest {
 protected:
  void SetUp() override {
    Register();
    site = Dir() / "site";
    WriteFile(site / "page.html", "one\r\ntwo\r\n");
    WriteFile(site / "sub" / "notes.txt", "a\rb\r");  // Mac line ends
    WriteFile(site / "already.js", "ok\n");           // already Unix
    WriteFile(site / "style.css", "x\r\n");           // not a type the converter rewrites
    // The explicit length of 10 keeps the NUL and the final CR, since a char* constructor would
    // stop at the NUL after "GIF89a\r\n".
    WriteFile(site / "logo.gif", std::string("GIF89a\r\n\0\r", 10));
    // Seven bytes, a CR LF pair on each side of a NUL; the tests expect convert to leave this file
    // unchanged.
    WriteFile(site / "binary.txt", std::string("a\r\n\0b\r\n", 7));  // text by name, not by content
    // The target is relative, so it resolves to site/page.html; the tests check the link is
    // neither followed nor replaced.
    fs::create_symlink("page.html", site / "link.html");
  }
  // Every file's bytes, by path under the site.
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> out;
    // is_regular_file follows links, so without the is_symlink check link.html would appear a
    // second time with page.html's bytes.
    for (const auto& e : fs::recursive_directory_iterator(site))
      if (e.is_regular_file() && !e.is_symlink()) out[fs::relative(e.path(), site).string()] = ReadFile(e.path());
    return out;
  }

  fs::path site;
};

TEST_F(ZhostConvert, RewritesTheTextFilesThatDifferAndLeavesTheRest) {
  Outcome r = Run({"convert", site.string(), "--to", "unix"});
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_THAT(r.out, HasSubstr("[frmConvert]\n"));
  EXPECT_THAT(r.out, HasSubstr("  target: Unix\n"));
  EXPECT_THAT(r.out, HasSubstr("  " + (site / "page.html").string() + "\t"));
  EXPECT_THAT(r.out, HasSubstr("  " + (site / "sub" / "notes.txt").string() + "\t"));
  // None of these paths may appear in the listing, which names only the rewritten files.
  for (const char* left : {"already.js", "style.css", "logo.gif", "binary.txt", "link.html"})
    EXPECT_THAT(r.out, Not(HasSubstr((site / left).string()))) << left;
  EXPECT_THAT(r.out, HasSubstr("[frmMessage2]\n  End of Convertion.\n"));

  // Keys are paths relative to the site, e.g. "sub/notes.txt"; only page.html and notes.txt
  // change.
  std::map<std::string, std::string> expected{{"page.html", "one\ntwo\n"},
                                              {"sub/notes.txt", "a\nb\n"},
                                              {"already.js", "ok\n"},
                                              {"style.css", "x\r\n"},
                                              {"logo.gif", std::string("GIF89a\r\n\0\r", 10)},
                                              {"binary.txt", std::string("a\r\n\0b\r\n", 7)}};
  EXPECT_EQ(Contents(), expected);
  EXPECT_TRUE(fs::is_symlink(site / "link.html"));
  EXPECT_EQ(fs::read_symlink(site / "link.html"), "page.html");

  // Nothing is left to convert the second time.
  Outcome again = Run({"convert", site.string(), "--to", "unix"});
  EXPECT_EQ(again.exitCode, 0) << again;
  // After the first run every text file already has Unix line ends, so convert reports nothing to
  // do and the contents stay as expected.
  EXPECT_THAT(again.out, HasSubstr("No Files To Convert."));
  EXPECT_EQ(Contents(), expected);
}

TEST_F(ZhostConvert, SpeaksFrenchWithLanguageOne) {
  Outcome r = Run({"convert", site.string(), "--to", "dos", "--set", "Language=1"});
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_THAT(r.out, HasSubstr("  target: Dos\n"));
  EXPECT_THAT(r.out, HasSubstr("Convertion des Fichiers Terminée."));
  // With dos as the target, the LF file gains CRs and the Mac file's lone CRs become CR LF.
  EXPECT_EQ(ReadFile(site / "already.js"), "ok\r\n");
  EXPECT_EQ(ReadFile(site / "sub" / "notes.txt"), "a\r\nb\r\n");
}

struct RefusedCase {
  std::vector<std::string> args;  // after the folder
  std::string err;
};

// GoogleTest calls this to name a parameter in test output, so a failing case shows its arguments.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class ZhostConvertRefuses : public ZhostConvert, public testing::WithParamInterface<RefusedCase> {};

TEST_P(ZhostConvertRefuses, BadArgumentsBeforeTouchingAFile) {
  // A snapshot is taken before the run, so any rewrite shows up as a difference after a refused
  // run.
  const auto before = Contents();
  std::vector<std::string> args{"convert", site.string()};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  Outcome r = Run(args);
  EXPECT_EQ(r.exitCode, 2) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(Contents(), before);
}

// Only the missing --to and the unexpected argument cases print this usage line after the message.
const std::string kUsage = "usage: zhost convert FOLDER --to dos|unix|mac [--set Language=N] [--verbose] [--gui]\n";

// --to is matched in lower case only, and here Language accepts only 1 or 2, unlike the whole
// numbers that call accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZhostConvertRefuses,
    testing::Values(
        RefusedCase{{"--to", "DOS"}, "zhost convert: 'DOS' is not a value of --to. --to: dos, unix or mac\n"},
        RefusedCase{{"--to", "2"}, "zhost convert: '2' is not a value of --to. --to: dos, unix or mac\n"},
        RefusedCase{{}, "zhost convert: --to is missing\n" + kUsage},
        RefusedCase{{"--to", "unix", "--set", "Language=fr"},
                    "zhost convert: 'fr' is not a value of Language. Language: 1 (French) or 2 (English)\n"},
        RefusedCase{{"--to", "unix", "--set", "Language=2.0"},
                    "zhost convert: '2.0' is not a value of Language. Language: 1 (French) or 2 (English)\n"},
        RefusedCase{{"--to", "unix", "--set", "=1"}, "zhost convert: --set needs NAME=VALUE, not '=1'\n"},
        RefusedCase{{"--to", "unix", "other-folder"}, "zhost convert: unexpected argument 'other-folder'\n" + kUsage}));

}  // namespace
}  // namespace zhost::test
