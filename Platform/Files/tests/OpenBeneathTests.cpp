// Opening below a folder: what each way of resolving (the kernel's openat2, and the walk of a kernel
// without it) opens and refuses, for each choice about symbolic links.
#include "Files/OpenBeneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = zfiles;
namespace stdfs = std::filesystem;
using fs::Links;

bool KernelHasOpenat2() {
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
  if (fd >= 0) ::close(static_cast<int>(fd));
  return fd >= 0 || errno != ENOSYS;
}

// top/secret.txt beside the folder top/site, which holds a file, a sub-folder and links that stay
// inside, lead out or lead nowhere.
class OpenBeneath : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zfiles-beneath-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    top_ = pattern;
    site_ = top_ / "site";
    stdfs::create_directories(site_ / "sub");
    std::ofstream(site_ / "sub" / "page.html") << "<p>";
    std::ofstream(site_ / "file.txt") << "x";
    std::ofstream(top_ / "secret.txt") << "secret";
    stdfs::create_symlink("page.html", site_ / "sub" / "same.html");
    stdfs::create_symlink("../../secret.txt", site_ / "sub" / "out.txt");
    stdfs::create_symlink(top_ / "secret.txt", site_ / "sub" / "abs-out.txt");
    stdfs::create_symlink("none.txt", site_ / "sub" / "dangling.txt");
    stdfs::create_directory_symlink("sub", site_ / "sublink");
    stdfs::create_directory_symlink(top_, site_ / "toplink");
    folder_ = ::open(site_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder_, 0);
  }
  void TearDown() override {
    fs::hooks::SetOpenat2Refused(false);
    if (folder_ >= 0) ::close(folder_);
    std::error_code ec;
    stdfs::remove_all(top_, ec);
  }

  stdfs::path top_, site_;
  int folder_ = -1;
};

constexpr int kFile = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

TEST_F(OpenBeneath, EachWayOpensWhatLiesInsideAndRefusesEveryWayOut) {
  struct Case {
    const char* path;
    int flags;
    Links links;
    int byOpenat2;      // 0: opens `opens`; else the errno
    int byWalk;         // the same on a kernel without openat2
    const char* opens;  // below the folder
  };
  const Case cases[] = {
      {"sub/page.html", kFile, Links::StayInside, 0, 0, "sub/page.html"},
      {"sub//./page.html", kFile, Links::StayInside, 0, 0, "sub/page.html"},
      {"", kFolder, Links::StayInside, 0, 0, "."},
      {".", kFolder, Links::Refused, 0, 0, "."},
      {"sub/", kFolder, Links::Refused, 0, 0, "sub"},
      // Links and ".." that stay inside: followed by the kernel where links may stay inside; the
      // walk takes no link and no "..".
      {"sub/same.html", kFile, Links::StayInside, 0, EXDEV, "sub/page.html"},
      {"sublink/page.html", kFile, Links::StayInside, 0, EXDEV, "sub/page.html"},
      {"sub/../file.txt", kFile, Links::StayInside, 0, EXDEV, "file.txt"},
      {"sub/same.html", kFile, Links::Refused, ELOOP, ELOOP},
      {"sublink/page.html", kFile, Links::Refused, ELOOP, ELOOP},
      {"sublink", kFolder, Links::Refused, ELOOP, ELOOP},
      // Every way out.
      {"sub/out.txt", kFile, Links::StayInside, EXDEV, EXDEV},
      {"sub/abs-out.txt", kFile, Links::StayInside, EXDEV, EXDEV},
      {"toplink/secret.txt", kFile, Links::StayInside, EXDEV, EXDEV},
      {"../secret.txt", kFile, Links::StayInside, EXDEV, EXDEV},
      {"sub/../../secret.txt", kFile, Links::StayInside, EXDEV, EXDEV},
      {"/etc/passwd", kFile, Links::StayInside, EXDEV, EXDEV},
      {"toplink", kFolder, Links::Refused, ELOOP, ELOOP},
      {"sub/../..", kFolder, Links::Refused, EXDEV, EXDEV},
      // The open's own errors.
      {"sub/gone.txt", kFile, Links::StayInside, ENOENT, ENOENT},
      {"sub/dangling.txt", kFile, Links::StayInside, ENOENT, EXDEV},
      {"file.txt", kFolder, Links::Refused, ENOTDIR, ENOTDIR},
      {"file.txt/x", kFile, Links::StayInside, ENOTDIR, ENOTDIR},
      {"file.txt/x", kFile, Links::Refused, ENOTDIR, ENOTDIR},
  };
  const bool openat2 = KernelHasOpenat2();
  for (bool walk : {false, true}) {
    if (!walk && !openat2) continue;
    fs::hooks::SetOpenat2Refused(walk);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(walk ? "walk: " : "openat2: ") + c.path);
      errno = 0;
      const int fd = fs::OpenBeneath(folder_, c.path, c.flags, c.links);
      const int error = errno;
      const int expected = walk ? c.byWalk : c.byOpenat2;
      if (expected != 0) {
        EXPECT_LT(fd, 0);
        EXPECT_EQ(error, expected) << std::strerror(error);
      } else {
        ASSERT_GE(fd, 0) << std::strerror(error);
        struct stat opened {
        }, wanted{};
        ASSERT_EQ(::fstat(fd, &opened), 0);
        ASSERT_EQ(::stat((site_ / c.opens).c_str(), &wanted), 0);
        EXPECT_EQ(opened.st_ino, wanted.st_ino);
        EXPECT_EQ(opened.st_dev, wanted.st_dev);
      }
      if (fd >= 0) ::close(fd);
    }
  }
}

}  // namespace
