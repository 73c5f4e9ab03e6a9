// A build made under a umask of 002 by a user whose group holds that user alone (a user private
// group, as most systems give each user): its files and folders are writable by that group, which
// adds nobody who may change them, so the registry takes them as the user's own.
#include <gmock/gmock.h>

#include <string>

#include "FileGroups.h"
#include "RunCommand.h"
#include "ZhostRunner.h"

namespace zhost::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The build installed into the test's folder, then every file and folder there (the registry's
// folder included) made writable by the group: zhost registers the installed libraries, and calls
// them through a registry file and lock file that the group may write too.
TEST_F(ZhostTest, AGroupWritableInstallOfTheUsersPrivateGroupRegistersAndRuns) {
  if (!zcom_tests::OwnPrivateGroup()) GTEST_SKIP() << zcom_tests::kNoPrivateGroup;
  const fs::path prefix = Dir() / "prefix";
  std::string out;
  ASSERT_EQ(RunCommand("umask 002 && '" CMAKE_PROGRAM "' --install '" ZELMAR_BUILD_DIR "' --prefix '" +
                           prefix.string() + "' 2>&1 && chmod -R g+w '" + Dir().string() + "' 2>&1",
                       &out),
            0)
      << out;
  fs::path components;
  for (const auto& e : fs::recursive_directory_iterator(prefix))
    if (e.path().filename() == "libZelmarServices.so") components = e.path().parent_path();
  ASSERT_FALSE(components.empty()) << "no component library was installed under " << prefix;
  Program().SetEnv("ZHOST_LIB_DIR", components.string());
  Outcome r = Run({"register"});
  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_THAT(ReadFile(RegistryFile()), HasSubstr("\t" + (components / "libVarnel3x.so").string() + "\n"));
  for (const fs::path& p : {RegistryFile(), fs::path(RegistryFile().string() + ".lock")})
    fs::permissions(p, fs::perms::group_read | fs::perms::group_write, fs::perm_options::add);
  Outcome call = Run({"call", "ZelmarLocalizer.Varnel3x", "ID_MNU_FILE"});
  EXPECT_EQ(call.exitCode, 0) << call;
  EXPECT_EQ(call.out, "&File\n") << call;
  EXPECT_NE(fs::status(components / "libVarnel3x.so").permissions() & fs::perms::group_write, fs::perms::none);
}

}  // namespace
}  // namespace zhost::test
