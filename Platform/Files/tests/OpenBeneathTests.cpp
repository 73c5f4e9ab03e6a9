// Opening below a folder: what each way of resolving (the kernel's openat2, and the walk of a kernel
// without it or of a sandbox that refuses it) opens and refuses, for each choice about symbolic
// links.
#include "Files/OpenBeneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <seccomp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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

struct Case {
  const char* path;
  int flags;
  Links links;
  int byOpenat2;      // 0: opens `opens`; else the errno
  int byWalk;         // the same on a kernel without openat2
  const char* opens;  // below the folder
};
const Case kCases[] = {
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

// Each case whose answer differs from what openat2 (or, with `walk`, the walk) answers, told as a
// line of text.
std::string Mismatches(int folder, const stdfs::path& site, bool walk) {
  std::string out;
  for (const Case& c : kCases) {
    errno = 0;
    const int fd = fs::OpenBeneath(folder, c.path, c.flags, c.links);
    const int error = errno;
    const int expected = walk ? c.byWalk : c.byOpenat2;
    struct stat opened {
    }, wanted{};
    const bool right = expected != 0
                           ? fd < 0 && error == expected
                           : fd >= 0 && ::fstat(fd, &opened) == 0 && ::stat((site / c.opens).c_str(), &wanted) == 0 &&
                                 opened.st_ino == wanted.st_ino && opened.st_dev == wanted.st_dev;
    if (!right)
      out += std::string(c.path) + ": answered " + (fd >= 0 ? "a descriptor" : std::strerror(error)) + ", expected " +
             (expected ? std::strerror(expected) : c.opens) + "\n";
    if (fd >= 0) ::close(fd);
  }
  return out;
}

TEST_F(OpenBeneath, EachWayOpensWhatLiesInsideAndRefusesEveryWayOut) {
  const bool openat2 = KernelHasOpenat2();
  for (bool walk : {false, true}) {
    if (!walk && !openat2) continue;
    fs::hooks::SetOpenat2Refused(walk);
    EXPECT_EQ(Mismatches(folder_, site_, walk), "") << (walk ? "walk" : "openat2");
  }
}

// A sandbox whose seccomp rules refuse openat2, with either answer, in a child process: every
// open goes through the walk, and answers as the walk does.
TEST_F(OpenBeneath, WhereTheSystemRefusesOpenat2ThePathIsWalked) {
  for (int refusal : {ENOSYS, EPERM}) {
    SCOPED_TRACE(std::strerror(refusal));
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      std::string report;
      scmp_filter_ctx sandbox = ::seccomp_init(SCMP_ACT_ALLOW);
      if (!sandbox || ::seccomp_rule_add(sandbox, SCMP_ACT_ERRNO(refusal), SCMP_SYS(openat2), 0) != 0 ||
          ::seccomp_load(sandbox) != 0)
        report = "the seccomp rule could not be installed\n";
      else
        report = Mismatches(folder_, site_, true);
      const bool written = ::write(pipeFds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
      ::_exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(report, "");
  }
}

}  // namespace
