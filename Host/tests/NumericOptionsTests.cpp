// Every command reads its numbers the same strict way: a bad value is refused, with the option's
// name and what it accepts, before the command touches anything. (`call` leaves the meaning of a
// whole number to the library; its cases are with its other tests.)
#include <gmock/gmock.h>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

struct Command {
  std::string name;
  std::vector<std::string> args;  // everything the command needs but the --set
};

void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }

class ZhostNumbers : public ZhostTest, public testing::WithParamInterface<Command> {
 protected:
  Outcome RunWith(const std::string& set) {
    std::vector<std::string> args{GetParam().name};
    for (const std::string& a : GetParam().args)  // "@" stands for the test's site folder
      args.push_back(a.rfind('@', 0) == 0 ? (Dir() / "site").string() + a.substr(1) : a);
    args.insert(args.end(), {"--set", set});
    return Run(args);
  }
};

TEST_P(ZhostNumbers, RefuseWhatTheOptionDoesNotTake) {
  Register();
  std::filesystem::create_directories(Dir() / "site");
  WriteFile(Dir() / "site" / "page.html", "a\r\n");
  const std::string prefix = "zhost " + GetParam().name + ": '";
  struct Bad {
    std::string set;
    std::string err;
  };
  const Bad cases[] = {
      {"Language=fr", "fr' is not a value of Language. Language: 1 (French) or 2 (English)\n"},
      {"Language=3", "3' is not a value of Language. Language: 1 (French) or 2 (English)\n"},
      {"Language=1.0", "1.0' is not a value of Language. Language: 1 (French) or 2 (English)\n"},
      {"Language=1x", "1x' is not a value of Language. Language: 1 (French) or 2 (English)\n"},
      {"SaveFormat=unix",
       "unix' is not a value of SaveFormat. SaveFormat: 1 (DOS, CR LF), 2 (Unix, LF) or 3 (Mac, CR)\n"},
  };
  for (const Bad& bad : cases) {
    Outcome r = RunWith(bad.set);
    EXPECT_EQ(r.exitCode, 2) << bad.set << "\n" << r;
    EXPECT_THAT(r.err, testing::StartsWith(prefix + bad.err)) << bad.set;  // tree adds its usage
    EXPECT_EQ(r.out, "") << bad.set;
  }
  EXPECT_EQ(Entries(Dir() / "site"), std::vector<std::string>{"page.html"});
  EXPECT_EQ(ReadFile(Dir() / "site" / "page.html"), "a\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ZhostNumbers,
    testing::Values(Command{"tree", {}}, Command{"convert", {"@", "--to", "unix"}},
                    Command{"ftp-get", {"--host", "127.0.0.1:1", "--user", "u", "--download", "@", "--path", "a.txt"}},
                    Command{"site", {"--host", "127.0.0.1:1", "--user", "u", "--base", "@"}},
                    Command{"robots", {"--base", "@"}},
                    Command{"channel", {"--base", "@", "--root", "www.example.org", "--out", "@/news.cdf"}}),
    [](const testing::TestParamInfo<Command>& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

}  // namespace
}  // namespace zhost::test
