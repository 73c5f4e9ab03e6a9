// The temporaries of AtomicFile: their names, their lock, and the removal of those a killed
// process left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/AtomicFile.h"

using zfiles::AtomicFile;
namespace stdfs = std::filesystem;

namespace {

class AtomicFileTemporaries : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (stdfs::temp_directory_path() / "zatomic-XXXXXX").string();
    path_ = ::mkdtemp(t.data());
    dir_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_, 0);
  }
  void TearDown() override {
    zfiles::hooks::SetBeforeReplace({});
    zfiles::hooks::SetAfterExchange({});
    zfiles::hooks::SetUnnamedRefused(false);
    zfiles::hooks::SetExchangeRefused(false);
    ::close(dir_);
    std::error_code ec;
    stdfs::remove_all(path_, ec);
  }
  // Makes a plain file `name` holding "x"; gives a descriptor of it, or closes it (-1).
  int Make(const std::string& name, bool keepOpen = false) {
    int fd = ::openat(dir_, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    if (keepOpen) return fd;
    ::close(fd);
    return -1;
  }
  bool Exists(const std::string& name) const {
    struct stat st {};
    return ::fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }
  int Entries() const {
    int n = 0;
    for ([[maybe_unused]] auto& e : stdfs::directory_iterator(path_)) ++n;
    return n;
  }

  std::string path_;
  int dir_ = -1;
};

TEST_F(AtomicFileTemporaries, OnlyTheirOwnPatternIsATemporaryName) {
  struct {
    const char* name;
    bool temporary;
  } cases[] = {
      {".page.htm.a1B2c3d4.zelmar-tmp", true},
      {".x.00000000.zelmar-tmp", true},
      {"..zzzzzzzz.zelmar-tmp", false},  // no name before the eight characters
      {"page.htm.a1B2c3d4.zelmar-tmp", false},
      {".page.htm.a1B2c3d.zelmar-tmp", false},
      {".page.htm.a1B2c3.zelmar-tmp", false},
      {".page.htm.a1-2c3d4.zelmar-tmp", false},
      {".page.htm.a1B2c3d4.zelmar-tmp~", false},
      {".page.htm.mogz2X", false},  // the pattern of other tools' temporaries
      {".page.htm.swp", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AtomicFile::IsTemporaryName(c.name), c.temporary) << c.name;
}

// Makes a temporary for `target` in a child process that dies once the temporary has its name,
// before the rename, as a killed run would; gives the temporary's name.
std::string LeftBehind(int dir, const std::string& target, bool named = false) {
  int pipeFds[2];
  EXPECT_EQ(::pipe(pipeFds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    zfiles::hooks::SetUnnamedRefused(named);
    zfiles::hooks::SetBeforeReplace([&](int, const std::string& temp) {
      (void)!::write(pipeFds[1], temp.data(), temp.size());
      ::_exit(0);  // no destructor runs: the lock dies with the process, the name stays
    });
    AtomicFile out;
    if (out.Open(dir, target, 0644) == 0 && ::write(out.Fd(), "new", 3) == 3) out.Commit();
    ::_exit(1);
  }
  ::close(pipeFds[1]);
  char buf[512];
  ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
  ::close(pipeFds[0]);
  ::waitpid(pid, nullptr, 0);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

TEST_F(AtomicFileTemporaries, RemoveLeftoverTakesOnlyUnlockedTemporariesOfItsOwn) {
  Make("page.htm");
  const std::string left = LeftBehind(dir_, "page.htm");
  ASSERT_TRUE(AtomicFile::IsTemporaryName(left)) << left;
  // A temporary of a maker still alive: made here, named, still locked.
  const std::string held = LeftBehind(dir_, "page.htm");
  ASSERT_FALSE(held.empty());
  int holder = ::openat(dir_, held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  // Files that merely have the pattern's names: a user's own file, and other kinds of file.
  const std::string own = ".notes.txt.a1B2c3d4.zelmar-tmp";
  Make(own);
  ASSERT_EQ(::mkdirat(dir_, ".dir.mnopqrst.zelmar-tmp", 0755), 0);
  ASSERT_EQ(::symlinkat("page.htm", dir_, ".link.stuvwxyz.zelmar-tmp"), 0);
  ASSERT_EQ(::mkfifoat(dir_, ".pipe.yzABCDEF.zelmar-tmp", 0644), 0);

  EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, own), EINVAL) << "a user's file named like a temporary";
  EXPECT_TRUE(Exists(own));
  EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, held), EBUSY);
  EXPECT_TRUE(Exists(held));
  // The leftover with a second name is no longer one of ours alone.
  ASSERT_EQ(::linkat(dir_, left.c_str(), dir_, ("." + left).c_str(), 0), 0);
  EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, left), EINVAL);
  ASSERT_EQ(::unlinkat(dir_, ("." + left).c_str(), 0), 0);
  EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, left), 0);
  EXPECT_FALSE(Exists(left));
  EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, "page.htm"), EINVAL);
  EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, ".dir.mnopqrst.zelmar-tmp"), EINVAL);
  EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, ".link.stuvwxyz.zelmar-tmp"), EINVAL);
  EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, ".pipe.yzABCDEF.zelmar-tmp"), EINVAL);  // and nobody blocks on it
  EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, ".gone.EFGHIJKL.zelmar-tmp"), ENOENT);
  EXPECT_EQ(Entries(), 6);

  ::close(holder);  // its maker gone, it is a leftover like any other
  EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, held), 0);
  EXPECT_FALSE(Exists(held));
  // A copy of a leftover is another file: not ours, whatever its name.
  const std::string again = LeftBehind(dir_, "page.htm");
  ASSERT_EQ(::renameat(dir_, again.c_str(), dir_, "saved"), 0);
  Make(again);
  EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, again), EINVAL);
  EXPECT_TRUE(Exists(again));
}

// Reads the file `name` of the folder `dir`.
std::string ReadAt(int dir, const std::string& name) {
  int fd = ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
  char buf[64];
  ssize_t n = fd >= 0 ? ::read(fd, buf, sizeof buf) : -1;
  if (fd >= 0) ::close(fd);
  return n >= 0 ? std::string(buf, static_cast<std::size_t>(n)) : "(none)";
}

TEST_F(AtomicFileTemporaries, AnExchangeIsKeptOrPutBackWholeAndItsLeftoverIsKnownForOurs) {
  enum class End { Keep, PutBack, Discard };
  for (End end : {End::Keep, End::PutBack, End::Discard}) {
    SCOPED_TRACE(end == End::Keep ? "kept" : end == End::PutBack ? "put back" : "discarded");
    Make("page.htm");
    struct stat original {
    }, replaced{};
    ASSERT_EQ(::fstatat(dir_, "page.htm", &original, 0), 0);
    {
      AtomicFile out;
      ASSERT_EQ(out.Open(dir_, "page.htm", 0644), 0);
      ASSERT_EQ(::write(out.Fd(), "new", 3), 3);
      ASSERT_EQ(out.Name(), 0);
      ASSERT_EQ(out.Exchange(), 0);
      EXPECT_EQ(ReadAt(dir_, "page.htm"), "new");
      ASSERT_EQ(out.ReplacedStatus(&replaced), 0);
      EXPECT_EQ(replaced.st_ino, original.st_ino) << "the original, whole, under the temporary's name";
      EXPECT_EQ(Entries(), 2);
      if (end == End::Keep) {
        EXPECT_EQ(out.Keep(), 0);
      } else if (end == End::PutBack) {
        EXPECT_EQ(out.PutBack(), 0);
      }
    }
    struct stat after {};
    ASSERT_EQ(::fstatat(dir_, "page.htm", &after, 0), 0);
    EXPECT_EQ(ReadAt(dir_, "page.htm"), end == End::Keep ? "new" : "x");
    EXPECT_EQ(after.st_ino == original.st_ino, end != End::Keep);
    EXPECT_EQ(Entries(), 1);
    ::unlinkat(dir_, "page.htm", 0);
  }
  // Nothing to exchange with: nothing is done, and nothing made is left.
  {
    AtomicFile out;
    ASSERT_EQ(out.Open(dir_, "gone.htm", 0644), 0);
    ASSERT_EQ(out.Name(), 0);
    EXPECT_EQ(out.Exchange(), ENOENT);
  }
  EXPECT_EQ(Entries(), 0);
  // Where names cannot be swapped, a rename still can.
  zfiles::hooks::SetExchangeRefused(true);
  Make("page.htm");
  {
    AtomicFile out;
    ASSERT_EQ(out.Open(dir_, "page.htm", 0644), 0);
    ASSERT_EQ(::write(out.Fd(), "new", 3), 3);
    ASSERT_EQ(out.Name(), 0);
    EXPECT_EQ(out.Exchange(), EINVAL);
    EXPECT_EQ(out.Replace(), 0);
  }
  zfiles::hooks::SetExchangeRefused(false);
  EXPECT_EQ(ReadAt(dir_, "page.htm"), "new");
  EXPECT_EQ(Entries(), 1);

  // Killed right after the exchange: the original stays under the temporary's name, which was
  // drawn from the inode of the file now at the target's name. Nobody takes it while that file's
  // maker lives; once it is gone, it is a leftover, unless that file is no longer the one at the
  // target's name (then it may be anybody's). A folder another program renamed over the target in
  // the instant before the exchange, which the exchange moved under the hidden name, is named
  // (MovedBySwap), never removed.
  for (int kase : {0, 1, 2}) {
    const bool moved = kase == 1, folder = kase == 2;
    SCOPED_TRACE(folder  ? "a folder renamed over the target before the exchange"
                 : moved ? "the new file renamed away since"
                         : "the new file in its place");
    const std::string before = ReadAt(dir_, "page.htm");
    int pipeFds[2], go[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      zfiles::hooks::SetAfterExchange([&](int, const std::string& temp) {
        (void)!::write(pipeFds[1], temp.data(), temp.size());
        char c;
        (void)!::read(go[0], &c, 1);
        ::_exit(0);  // no destructor runs
      });
      if (folder) {
        zfiles::hooks::SetBeforeReplace([&](int, const std::string&) {
          (void)::renameat(dir_, "page.htm", dir_, "aside.htm");
          (void)::mkdirat(dir_, "page.htm", 0755);
        });
      }
      AtomicFile out;
      if (out.Open(dir_, "page.htm", 0644) == 0 && ::write(out.Fd(), "newer", 5) == 5 && out.Name() == 0)
        out.Exchange();
      ::_exit(1);
    }
    char buf[512];
    ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    ASSERT_GT(n, 0);
    const std::string left(buf, static_cast<std::size_t>(n));
    if (!folder) {
      EXPECT_EQ(ReadAt(dir_, left), before);
    }
    EXPECT_EQ(ReadAt(dir_, "page.htm"), "newer");
    EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, left), EBUSY) << "its maker is still at work";
    (void)!::write(go[1], "x", 1);
    ::waitpid(pid, nullptr, 0);
    for (int fd : {pipeFds[0], pipeFds[1], go[0], go[1]}) ::close(fd);
    if (folder) {
      AtomicFile::LeftoverKept why = AtomicFile::LeftoverKept::None;
      EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, left, &why), EINVAL);
      EXPECT_EQ(why, AtomicFile::LeftoverKept::MovedBySwap);
      struct stat st {};
      EXPECT_TRUE(::fstatat(dir_, left.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode));
      EXPECT_EQ(Entries(), 3);
      ::unlinkat(dir_, left.c_str(), AT_REMOVEDIR);
      ::renameat(dir_, "aside.htm", dir_, "page.htm");
    } else if (moved) {
      ASSERT_EQ(::renameat(dir_, "page.htm", dir_, "kept.htm"), 0);
      Make("page.htm");
      EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, left), EINVAL);
      EXPECT_EQ(Entries(), 3);
      ::unlinkat(dir_, left.c_str(), 0);
      ::unlinkat(dir_, "kept.htm", 0);
    } else {
      EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, left), 0);
      EXPECT_EQ(ReadAt(dir_, "page.htm"), "newer");
      EXPECT_EQ(Entries(), 1);
    }
  }
}

TEST_F(AtomicFileTemporaries, ATemporaryIsHeldFromItsNamingToTheRename) {
  Make("page.htm");
  std::string seen;
  int removal = 0;
  zfiles::hooks::SetBeforeReplace([&](int dirFd, const std::string& temp) {
    seen = temp;
    removal = AtomicFile::RemoveLeftover(dirFd, temp);
  });
  AtomicFile out;
  ASSERT_EQ(out.Open(dir_, "page.htm", 0640), 0);
  EXPECT_TRUE(out.Unnamed());
  ASSERT_EQ(::write(out.Fd(), "new", 3), 3);
  EXPECT_EQ(out.Commit(), 0);
  EXPECT_TRUE(AtomicFile::IsTemporaryName(seen)) << seen;
  EXPECT_EQ(removal, EBUSY);
  EXPECT_FALSE(Exists(seen));
  EXPECT_EQ(Entries(), 1);
  struct stat st {};
  ASSERT_EQ(::fstatat(dir_, "page.htm", &st, 0), 0);
  EXPECT_EQ(st.st_size, 3);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(AtomicFileTemporaries, WhereUnnamedFilesAreRefusedTheNamedTemporaryIsHeldTooAndItsLeftoverRemoved) {
  zfiles::hooks::SetUnnamedRefused(true);
  Make("page.htm");
  {
    AtomicFile out;
    ASSERT_EQ(out.Open(dir_, "page.htm", 0644), 0);
    EXPECT_FALSE(out.Unnamed());
    EXPECT_EQ(Entries(), 2);
    std::string temp;
    for (auto& e : stdfs::directory_iterator(path_))
      if (e.path().filename() != "page.htm") temp = e.path().filename();
    EXPECT_TRUE(AtomicFile::IsTemporaryName(temp)) << temp;
    EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, temp), EBUSY) << "held while it is written";
    ASSERT_EQ(::write(out.Fd(), "new", 3), 3);
    EXPECT_EQ(out.Commit(), 0);
    EXPECT_EQ(Entries(), 1);
  }
  // A process killed while writing it leaves it; a later removal takes it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    AtomicFile out;
    char c = out.Open(dir_, "page.htm", 0644) == 0 ? 1 : 0;
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_EQ(Entries(), 2);
  for (auto& e : stdfs::directory_iterator(path_)) {
    if (e.path().filename() != "page.htm") {
      EXPECT_EQ(AtomicFile::RemoveLeftover(dir_, e.path().filename()), 0);
    }
  }
  EXPECT_EQ(Entries(), 1);
}

TEST_F(AtomicFileTemporaries, ANameAnotherProgramTookIsNeverRemovedNorSwappedAway) {
  // Another program renames its own file ("theirs") over a name, or moves the target away, at a
  // step of a replacement: its file stays where it put it, and the replaced file ("x") is never
  // lost.
  enum class Act { OverTarget, TargetMoved, OverTemporary };
  struct Case {
    const char* what;
    bool swap;  // names swapped; otherwise renamed aside
    Act act;
    int swapBack;                                           // SwapBack's answer
    std::vector<std::pair<std::string, std::string>> left;  // name, contents
  } cases[] = {
      {"a file renamed over the target after the swap",
       true,
       Act::OverTarget,
       EEXIST,
       {{"page.htm", "theirs"}, {"page.htm.original", "x"}}},
      {"the target moved away after the swap",
       true,
       Act::TargetMoved,
       ENOENT,
       {{"moved.htm", "new"}, {"page.htm.original", "x"}}},
      {"a file renamed over the temporary's name after the swap",
       true,
       Act::OverTemporary,
       ESTALE,
       {{"page.htm", "new"}, {"", "theirs"}}},
      {"a file renamed over the target after it was renamed aside",
       false,
       Act::OverTarget,
       EEXIST,
       {{"page.htm", "theirs"}, {"page.htm.original", "x"}}},
      {"the target moved away after it was renamed aside",
       false,
       Act::TargetMoved,
       ENOENT,
       {{"moved.htm", "new"}, {"page.htm.original", "x"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zfiles::hooks::SetExchangeRefused(!c.swap);
    const int original = Make("page.htm", true);
    {
      AtomicFile out;
      ASSERT_EQ(out.Open(dir_, "page.htm", 0644), 0);
      ASSERT_EQ(::write(out.Fd(), "new", 3), 3);
      ASSERT_EQ(out.Name(), 0);
      std::string temp;
      for (auto& e : stdfs::directory_iterator(path_))
        if (AtomicFile::IsTemporaryName(e.path().filename().string())) temp = e.path().filename();
      ASSERT_EQ(c.swap ? out.Exchange(original) : out.ReplaceAside(original), 0);
      if (c.act != Act::TargetMoved) std::ofstream(path_ + "/theirs", std::ios::binary) << "theirs";
      if (c.act == Act::OverTarget) ::renameat(dir_, "theirs", dir_, "page.htm");
      if (c.act == Act::TargetMoved) ::renameat(dir_, "page.htm", dir_, "moved.htm");
      if (c.act == Act::OverTemporary) ::renameat(dir_, "theirs", dir_, temp.c_str());
      EXPECT_EQ(out.SwapBack(), c.swapBack);
      if (!out.ReplacedName().empty()) {
        EXPECT_EQ(out.KeepReplacedAs("page.htm.original"), 0);
      }
    }
    ::close(original);
    std::string names;
    for (auto& e : stdfs::directory_iterator(path_)) names += e.path().filename().string() + " ";
    EXPECT_EQ(Entries(), static_cast<int>(c.left.size())) << names;
    for (const auto& [name, bytes] : c.left) {
      if (name.empty()) {
        // Under a hidden name: found by its contents.
        bool found = false;
        for (auto& e : stdfs::directory_iterator(path_)) found |= ReadAt(dir_, e.path().filename()) == bytes;
        EXPECT_TRUE(found) << bytes;
      } else {
        EXPECT_EQ(ReadAt(dir_, name), bytes) << name;
      }
    }
    for (auto& e : std::vector<stdfs::path>(stdfs::directory_iterator(path_), {})) stdfs::remove(e);
  }
  zfiles::hooks::SetExchangeRefused(false);
}

}  // namespace

namespace {

// Until Commit only the temporary's owner may open it: another user who opened a named temporary
// (or an unnamed one given group rights by its folder) could keep the descriptor and read or write
// the new contents. A named temporary is made 0600; an unnamed one no other user can reach at all
// (its only way in is this process's descriptor table), so it may have its bits from the start
// when they hold no set-ID bit. The bits asked for come with Commit, set-ID bits included.
TEST_F(AtomicFileTemporaries, OnlyItsOwnerMayOpenATemporaryUntilCommit) {
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(path_.c_str(), 0755), 0);  // the folder itself is open to every user
  for (bool refused : {false, true}) {
    for (mode_t mode : {mode_t{0664}, mode_t{0644}, mode_t{02755}, mode_t{0444}}) {
      SCOPED_TRACE(std::string(refused ? "named" : "unnamed") + " temporary, mode " + std::to_string(mode));
      zfiles::hooks::SetUnnamedRefused(refused);
      AtomicFile out;
      ASSERT_EQ(out.Open(dir_, "page.htm", mode), 0);
      EXPECT_EQ(out.Unnamed(), !refused);
      std::string way = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(out.Fd());
      struct stat st {};
      for (auto& e : stdfs::directory_iterator(path_)) {
        if (e.path().filename() == "page.htm") continue;  // the last round's
        way = e.path();
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << e.path() << " is named while it is written";
      }
      ASSERT_EQ(::write(out.Fd(), "new", 3), 3);
      if (root) {
        pid_t pid = ::fork();
        if (pid == 0) {
          if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
          for (int how : {O_RDONLY, O_WRONLY})
            if (::open(way.c_str(), how | O_CLOEXEC) >= 0) ::_exit(20 + how);
          ::_exit(0);
        }
        int status = -1;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(status, 0) << "another user opened " << way;
      }
      ASSERT_EQ(out.Commit(), 0);
      ASSERT_EQ(::fstatat(dir_, "page.htm", &st, 0), 0);
      EXPECT_EQ(st.st_mode & 07777, mode);
      EXPECT_EQ(Entries(), 1);
    }
  }
}

}  // namespace

namespace {

// A temporary named in an append-only folder could never be removed again (nor renamed over the
// target), and an immutable folder takes nothing: Open makes nothing there.
TEST_F(AtomicFileTemporaries, NothingIsMadeInAFolderMarkedAppendOnlyOrImmutable) {
  for (int flag : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
    for (bool refused : {false, true}) {
      SCOPED_TRACE(std::string(flag == FS_APPEND_FL ? "append-only" : "immutable") +
                   (refused ? ", named temporary" : ", unnamed temporary"));
      zfiles::hooks::SetUnnamedRefused(refused);
      Make("page.htm");
      int flags = 0;
      if (::ioctl(dir_, FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no inode flags here";
      flags |= flag;
      if (::ioctl(dir_, FS_IOC_SETFLAGS, &flags) != 0) GTEST_SKIP() << "this process cannot mark a folder so here";
      AtomicFile out;
      EXPECT_EQ(out.Open(dir_, "page.htm", 0644), EPERM);
      EXPECT_EQ(out.Fd(), -1);
      EXPECT_EQ(zfiles::FolderFacts::Of(dir_).Fixed(), true);
      flags &= ~flag;
      ASSERT_EQ(::ioctl(dir_, FS_IOC_SETFLAGS, &flags), 0);
      EXPECT_EQ(Entries(), 1);
    }
  }
}

}  // namespace
