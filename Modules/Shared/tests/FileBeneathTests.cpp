#include "Shared/FileBeneath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Com/BStr.h"
#include "Files/OpenBeneath.h"

using zelmar::shared::FileBeneath;
namespace stdfs = std::filesystem;

namespace {

// What a path below the folder opens as: regular files, also through a link that stays inside;
// nothing that leads out, however; no pipe, device or folder, and no wait on a pipe.
TEST(FileBeneathTest, OpensOnlyRegularFilesOfTheFolder) {
  char pattern[] = "/tmp/zshared-beneath-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const stdfs::path top = pattern;
  const stdfs::path site = top / "site";
  stdfs::create_directories(site / "sub");
  std::ofstream(site / "sub" / "page.html") << "<p>";
  std::ofstream(top / "secret.txt") << "secret";
  stdfs::create_symlink("page.html", site / "sub" / "same.html");
  stdfs::create_symlink("../sub/page.html", site / "sub" / "up-and-in.html");
  stdfs::create_symlink("../../secret.txt", site / "sub" / "out.txt");
  stdfs::create_symlink(top / "secret.txt", site / "sub" / "abs-out.txt");
  stdfs::create_symlink(top, site / "toplink");
  stdfs::create_symlink("none.txt", site / "sub" / "dangling.txt");
  ASSERT_EQ(::mkfifo((site / "sub" / "pipe").c_str(), 0600), 0);
  using P = FileBeneath::Problem;
  struct Case {
    std::string path;  // below the site folder
    P problem;
    P withoutOpenat2;  // on a kernel without openat2, where no link is followed
  };
  const Case cases[] = {
      {"sub/page.html", P::None, P::None},
      {"sub/same.html", P::None, P::Outside},
      {"sub/up-and-in.html", P::None, P::Outside},
      {"sub/out.txt", P::Outside, P::Outside},
      {"sub/abs-out.txt", P::Outside, P::Outside},
      {"toplink/secret.txt", P::Outside, P::Outside},
      {"sub/../../secret.txt", P::Outside, P::Outside},
      {"sub/dangling.txt", P::Missing, P::Outside},
      {"sub/gone.txt", P::Missing, P::Missing},
      {"sub/pipe", P::NotRegular, P::NotRegular},
      {"sub", P::NotRegular, P::NotRegular},
  };
  for (bool openat2 : {true, false}) {
    zfiles::hooks::SetOpenat2Refused(!openat2);
    for (const Case& c : cases) {
      SCOPED_TRACE((openat2 ? "" : "without openat2: ") + c.path);
      const P expected = openat2 ? c.problem : c.withoutOpenat2;
      const FileBeneath f(zcom::Utf8ToUtf16(site.string()), zcom::Utf8ToUtf16((site / c.path).string()));
      EXPECT_EQ(f.Why(), expected);
      EXPECT_EQ(f.IsOpen(), expected == P::None);
      if (f.IsOpen()) {
        std::string text;
        std::getline(std::ifstream(zcom::Utf16ToUtf8(f.ProcPath())), text);
        EXPECT_EQ(text, "<p>");
      }
    }
  }
  zfiles::hooks::SetOpenat2Refused(false);
  // Doubled separators after the folder stay below it; the folder itself is no file.
  const std::u16string folder = zcom::Utf8ToUtf16(site.string());
  EXPECT_TRUE(FileBeneath(folder + u"/", folder + u"//sub/page.html").IsOpen());
  EXPECT_EQ(FileBeneath(folder, folder + u"/").Why(), P::NotRegular);
  // A path that does not begin with the folder is outside it.
  EXPECT_EQ(FileBeneath(zcom::Utf8ToUtf16(site.string()), zcom::Utf8ToUtf16((top / "secret.txt").string())).Why(),
            P::Outside);
  stdfs::remove_all(top);
}

}  // namespace
