// zhost help, and what it says about commands it does not know.
#include <gmock/gmock.h>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

using ::testing::HasSubstr;

TEST_F(ZhostTest, HelpListsEveryCommand) {
  Outcome r = Run({"help"});
  ASSERT_EQ(r.exitCode, 0) << r;
  for (const char* command : {"register", "unregister", "classes", "members", "call", "tree", "convert", "ftp-get"})
    EXPECT_THAT(r.out, HasSubstr("\n  " + std::string(command) + " ")) << command;
  EXPECT_EQ(Run({"--help"}).out, r.out);
}

TEST_F(ZhostTest, NoCommandShowsTheListAndFails) {
  Outcome r = Run({});
  EXPECT_EQ(r.exitCode, 2) << r;
  EXPECT_THAT(r.out, HasSubstr("usage: zhost COMMAND"));
}

TEST_F(ZhostTest, UnknownCommandIsRefused) {
  Outcome r = Run({"frobnicate"});
  EXPECT_EQ(r.exitCode, 2) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zhost: unknown command 'frobnicate' (try 'zhost help')\n");
}

}  // namespace
}  // namespace zhost::test
