#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>

#include "Files/AtomicFile.h"
#include "Files/OpenBeneath.h"
#include "FileRewrite.h"
#include "FolderScan.h"
#include "OtherPrograms.h"
#include "TempTree.h"

using namespace zelmar::converter;
using namespace converter_tests;

namespace {

class ConverterFile : public TempTree {
 protected:
  void TearDown() override {
    hooks::SetWriteFault({});
    hooks::SetBeforeRename({});
    hooks::SetLeasesRefused(false);
    zfiles::hooks::SetBeforeReplace({});
    zfiles::hooks::SetExchangeRefused(false);
    zfiles::hooks::SetAfterExchange({});
    TempTree::TearDown();
  }
  // Sets the modification time far in the past, so that a rewrite would show.
  void Age(const std::string& path) {
    timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  FileConverter files{false};
};

TEST_F(ConverterFile, RewritesAndKeepsThePermissionBits) {
  std::string p = Write("page.html", "<p>\r\nhello\r\n");
  ASSERT_EQ(::chmod(p.c_str(), 0754), 0);
  ino_t before = Stat(p).st_ino;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  FileOutcome r = files.Convert(p, LineEnd::Unix, [&](std::uint64_t d, std::uint64_t t) {
    progress.push_back({d, t});
  });
  EXPECT_EQ(r.outcome, Outcome::Converted);
  EXPECT_EQ(r.formatBefore, LineEnd::Dos);
  EXPECT_EQ(Read(p), "<p>\nhello\n");
  EXPECT_EQ(Stat(p).st_mode & 07777, 0754u);
  EXPECT_NE(Stat(p).st_ino, before);  // a new file took the old one's place
  EXPECT_EQ(EntryCount(), 1);         // no temporary file left behind
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), (std::pair<std::uint64_t, std::uint64_t>{12, 12}));
}

TEST_F(ConverterFile, FilesThatNeedNoChangeAreNotWritten) {
  struct {
    const char* name;
    std::string bytes;
    LineEnd target;
    Outcome outcome;
  } cases[] = {
      {"already Unix", "a\nb\n", LineEnd::Unix, Outcome::Unchanged},
      {"already DOS", "a\r\nb\r\n", LineEnd::Dos, Outcome::Unchanged},
      {"already Mac", "a\rb\r", LineEnd::Mac, Outcome::Unchanged},
      {"empty", "", LineEnd::Unix, Outcome::Unchanged},
      {"no line end", "abc", LineEnd::Mac, Outcome::Unchanged},
      {"NUL byte", std::string("a\r\n\0b\r\n", 7), LineEnd::Unix, Outcome::NotText},
      {"UTF-16 text",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0",
                   8),
       LineEnd::Unix, Outcome::NotText},
      // Larger than one read piece: the answer is only known at the end of the file.
      {"large, already Unix", std::string(1 << 20, 'x') + "\n", LineEnd::Unix, Outcome::Unchanged},
      {"large, no line end", std::string(1 << 20, 'x'), LineEnd::Dos, Outcome::Unchanged},
      {"large, NUL far in", std::string(1 << 20, '\n') + std::string(1, '\0'), LineEnd::Dos, Outcome::NotText},
  };
  for (const auto& c : cases) {
    std::string p = Write("f.txt", c.bytes);
    Age(p);
    struct stat before = Stat(p);
    FileOutcome r = files.Convert(p, c.target);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(Read(p), c.bytes) << c.name;
    struct stat after = Stat(p);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.name;
    EXPECT_EQ(EntryCount(), 1) << c.name;
  }
}

TEST_F(ConverterFile, ReadOnlyFileFailsAndStaysIntact) {
  std::string p = Write("ro.txt", "a\r\nb\r\n");
  ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
  FileOutcome r = files.Convert(p, LineEnd::Unix);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_EQ(r.error, EACCES);
  EXPECT_EQ(Read(p), "a\r\nb\r\n");
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(ConverterFile, LargeReadOnlyFileAtTheTargetIsUnchanged) {
  std::string text = std::string(1 << 20, 'x') + "\n";
  std::string p = Write("ro.txt", text);
  ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
  EXPECT_EQ(files.Convert(p, LineEnd::Unix).outcome, Outcome::Unchanged);
  FileOutcome r = files.Convert(p, LineEnd::Dos);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_EQ(r.error, EACCES);
  EXPECT_EQ(Read(p), text);
}

TEST_F(ConverterFile, FailureMidWriteLeavesTheOriginal) {
  // Larger than one output piece, so that the fault strikes after some bytes were written.
  std::string text;
  while (text.size() < (3u << 20)) text += "some line of text\r\n";
  std::string p = Write("big.txt", text);
  std::uint64_t failedAt = 0;
  hooks::SetWriteFault([&](const std::string& path, std::uint64_t offset) {
    if (path != p || offset == 0) return 0;
    failedAt = offset;
    return ENOSPC;
  });
  FileOutcome r = files.Convert(p, LineEnd::Unix);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_EQ(r.error, ENOSPC);
  EXPECT_GT(failedAt, 0u);
  EXPECT_EQ(Read(p), text);
  EXPECT_EQ(EntryCount(), 1);
  hooks::SetWriteFault({});
  EXPECT_EQ(files.Convert(p, LineEnd::Unix).outcome, Outcome::Converted);
  EXPECT_EQ(Read(p).find('\r'), std::string::npos);
}

TEST_F(ConverterFile, SymbolicLinksAreNotFollowed) {
  std::string target = Write("real.txt", "a\r\nb\r\n");
  std::string link = Path("link.txt");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(files.Convert(link, LineEnd::Unix).outcome, Outcome::Failed);
  EXPECT_NE(files.Probe(link).error, 0);
  EXPECT_EQ(Read(target), "a\r\nb\r\n");
  EXPECT_TRUE(S_ISLNK(Stat(link).st_mode));
}

TEST_F(ConverterFile, MissingFileAndFolderFail) {
  EXPECT_EQ(files.Convert(Path("gone.txt"), LineEnd::Unix).outcome, Outcome::Failed);
  EXPECT_EQ(files.Probe(Path("gone.txt")).error, ENOENT);
  std::filesystem::create_directory(root_ / "dir.txt");
  FileOutcome r = files.Convert(Path("dir.txt"), LineEnd::Unix);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_EQ(r.error, EISDIR);
  // A pipe put where a file was listed is named for what it is, and nobody blocks on it.
  ASSERT_EQ(::mkfifo((root_ / "pipe.txt").c_str(), 0600), 0);
  r = files.Convert(Path("pipe.txt"), LineEnd::Unix);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_EQ(r.reason, Reason::NotRegularFile);
  EXPECT_EQ(ReasonText(r.reason, r.error), "not a regular file");
  EXPECT_TRUE(S_ISFIFO(Stat(root_ / "pipe.txt").st_mode));
}

TEST_F(ConverterFile, ProbeReadsInPieces) {
  // The CR sits in a later piece than the LF; the NUL of the second file far behind the start.
  std::string text(3u << 20, 'x');
  text[10] = '\n';
  text[(2u << 20) + 5] = '\r';
  FileProbe p = files.Probe(Write("a.txt", text));
  EXPECT_EQ(p.error, 0);
  EXPECT_EQ(p.size, text.size());
  EXPECT_EQ(p.info.Format(), LineEnd::Dos);
  text[(2u << 20) + 7] = '\0';
  EXPECT_FALSE(files.Probe(Write("b.txt", text)).info.isText);
}

TEST_F(ConverterFile, DurableRewrite) {
  FileConverter durable(true);
  std::string p = Write("d.txt", "x\ny\n");
  EXPECT_EQ(durable.Convert(p, LineEnd::Mac).outcome, Outcome::Converted);
  EXPECT_EQ(Read(p), "x\ry\r");
}

TEST_F(ConverterFile, AFileReplacedOrWrittenToDuringTheConversionKeepsTheNewerContents) {
  // Another program changes the file while it is converted. Under a lease, one that opens it for
  // writing is seen by that alone (it waits for the lease, which is let go at once); without a
  // lease (a file system without them), by the change it leaves.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> meanwhile;
    std::string expected;
    bool opensForWriting;
    int entries = 1;
  } cases[] = {
      {"replaced by mv",
       [&](const std::string& p) {
         Write("new.txt", "newer\r\n");
         ASSERT_EQ(::rename(Path("new.txt").c_str(), p.c_str()), 0);
       },
       "newer\r\n", false},
      {"appended to", [&](const std::string& p) { std::ofstream(p, std::ios::app) << "more\r\n"; },
       "a\r\nb\r\nmore\r\n", true},
      {"rewritten in place, same size",
       [&](const std::string& p) {
         timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
         std::ofstream(p, std::ios::in | std::ios::out) << "A";
         ::utimensat(AT_FDCWD, p.c_str(), later, 0);
       },
       "A\r\nb\r\n", true},
      {"rewritten in place, same size, its time put back",
       [&](const std::string& p) {
         const struct stat before = Stat(p);
         std::ofstream(p, std::ios::in | std::ios::out) << "A";
         timespec back[2] = {before.st_atim, before.st_mtim};
         ::utimensat(AT_FDCWD, p.c_str(), back, 0);
       },
       "A\r\nb\r\n", true},
      {"made private", [&](const std::string& p) { ::chmod(p.c_str(), 0600); }, "a\r\nb\r\n", false},
      {"linked to a second name", [&](const std::string& p) { ::link(p.c_str(), Path("second.txt").c_str()); },
       "a\r\nb\r\n", false, 2},
  };
  for (bool leases : {true, false}) {
    hooks::SetLeasesRefused(!leases);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (leases ? ", leased" : ", without a lease"));
      std::string p = Write("big.txt", "a\r\nb\r\n");
      OtherProgram other;
      hooks::SetBeforeRename([&](const std::string& path) {
        if (path == p) other.Start(p, c.meanwhile);
      });
      FileOutcome r = files.Convert(p, LineEnd::Unix);
      hooks::SetBeforeRename({});
      other.Wait();
      const bool seenAsWriter = leases && c.opensForWriting;
      EXPECT_EQ(r.outcome, Outcome::Failed);
      EXPECT_EQ(r.reason, seenAsWriter ? Reason::InUse : Reason::Changed);
      EXPECT_EQ(ReasonText(r.reason, r.error),
                seenAsWriter ? "in use by another program" : "changed during conversion");
      EXPECT_EQ(Read(p), c.expected);
      EXPECT_EQ(EntryCount(), c.entries);
      ::unlink(Path("second.txt").c_str());
    }
  }
}

TEST_F(ConverterFile, AHardLinkedFileIsLeftWhole) {
  std::string p = Write("a.txt", "a\r\nb\r\n");
  ASSERT_EQ(::link(p.c_str(), Path("b.txt").c_str()), 0);
  FileOutcome r = files.Convert(p, LineEnd::Unix);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_EQ(r.reason, Reason::HardLinks);
  EXPECT_EQ(Read(p), "a\r\nb\r\n");
  EXPECT_EQ(Stat(p).st_ino, Stat(Path("b.txt")).st_ino);
}

TEST_F(ConverterFile, AFileWhoseOwnerCannotBeKeptIsLeftAlone) {
  // Another user's file in a folder this process may write to: replacing it would make it ours.
  std::string p = Write("theirs.txt", "a\r\nb\r\n");
  ASSERT_EQ(::chmod(root_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
  const bool root = ::geteuid() == 0;
  if (!root) GTEST_SKIP() << "needs a second user: run as root to check it";
  int status = InChild([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 10;
    FileConverter mine(false);
    FileOutcome r = mine.Convert(p, LineEnd::Unix);
    return r.outcome == Outcome::Failed && r.reason == Reason::OwnerNotKept ? 0 : 20 + static_cast<int>(r.reason);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read(p), "a\r\nb\r\n");
  EXPECT_EQ(Stat(p).st_uid, 0u);
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(ConverterFile, SetIdBitsSurviveARewriteByTheirUnprivilegedOwner) {
  // The kernel drops set-user-ID and set-group-ID bits when a process without the privilege to keep
  // them writes; the owner converting his own file must still get them back.
  std::string p = Write("tool.sh", "a\r\nb\r\n");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(root_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(p.c_str(), 06755), 0);
  int status = InChild([&] {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
    FileConverter mine(false);
    return mine.Convert(p, LineEnd::Unix).outcome == Outcome::Converted ? 0 : 11;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read(p), "a\nb\n");
  EXPECT_EQ(Stat(p).st_mode & 07777, 06755u);
}

// A POSIX access list in its extended-attribute form: the owner rw, `user` rw, the owning group r,
// mask rw, others r (as "setfacl -m u:USER:rw" on a file of mode 0644 makes it).
std::string AccessList(std::uint32_t user) {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const Entry entries[] = {{1, 6, ~0u}, {2, 6, user}, {4, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
  std::string v(4, '\0');
  v[0] = 2;  // version 2, little-endian like every field
  for (const Entry& e : entries) {
    char b[8];
    for (int i = 0; i < 2; ++i)
      b[i] = static_cast<char>(e.tag >> (8 * i)), b[2 + i] = static_cast<char>(e.perm >> (8 * i));
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>(e.id >> (8 * i));
    v.append(b, 8);
  }
  return v;
}

std::string Attribute(const std::string& path, const char* name) {
  char buf[256];
  ssize_t n = ::lgetxattr(path.c_str(), name, buf, sizeof buf);
  return n < 0 ? "(none)" : std::string(buf, static_cast<std::size_t>(n));
}

TEST_F(ConverterFile, ExtendedAttributesAndTheAccessListAreKept) {
  std::string p = Write("shared.txt", "a\r\nb\r\n");
  const std::string acl = AccessList(65534);
  if (::setxattr(p.c_str(), "user.note", "keep me", 7, 0) != 0 ||
      ::setxattr(p.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "no extended attributes or access lists here: " << std::strerror(errno);
  ASSERT_EQ(Stat(p).st_mode & 0777, 0664u);  // the group bits show the list's mask
  // A file without a list in a folder whose default list a new file would inherit.
  std::string plain = Write("inherit/plain.txt", "c\r\n");
  ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);  // whatever the umask
  ASSERT_EQ(::setxattr(Path("inherit").c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);

  EXPECT_EQ(files.Convert(p, LineEnd::Unix).outcome, Outcome::Converted);
  EXPECT_EQ(Read(p), "a\nb\n");
  EXPECT_EQ(Attribute(p, "user.note"), "keep me");
  EXPECT_EQ(Attribute(p, "system.posix_acl_access"), acl) << "the owning group must not gain the mask's rights";
  EXPECT_EQ(Stat(p).st_mode & 0777, 0664u);

  EXPECT_EQ(files.Convert(plain, LineEnd::Unix).outcome, Outcome::Converted);
  EXPECT_EQ(Read(plain), "c\n");
  EXPECT_EQ(Attribute(plain, "system.posix_acl_access"), "(none)") << "no list the original did not have";
  EXPECT_EQ(Stat(plain).st_mode & 0777, 0644u);
}

TEST_F(ConverterFile, AFileWhoseCapabilitiesCannotBeKeptIsLeftAlone) {
  // File capabilities need a privilege to set: their owner without it cannot keep them on a new file.
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user: run as root to check it";
  std::string p = Write("tool", "a\r\nb\r\n");
  ASSERT_EQ(::chown(root_.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
  const char caps[20] = {0, 0, 0, 2, 0, 4};  // revision 2, permitted: bind to low ports
  if (::setxattr(p.c_str(), "security.capability", caps, sizeof caps, 0) != 0)
    GTEST_SKIP() << "no file capabilities here: " << std::strerror(errno);
  int status = InChild([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 10;
    FileConverter mine(false);
    FileOutcome r = mine.Convert(p, LineEnd::Unix);
    return r.outcome == Outcome::Failed && r.reason == Reason::AttributesNotKept ? 0 : 20 + static_cast<int>(r.reason);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read(p), "a\r\nb\r\n");
  EXPECT_EQ(Attribute(p, "security.capability"), std::string(caps, sizeof caps));
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(ConverterFile, AFileSizeLimitFailsTheFileWithoutATemporary) {
  std::string text;
  while (text.size() < (1u << 20)) text += "line\n";
  std::string p = Write("big.txt", text);
  int status = InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);  // as zhost does; the library itself never touches signals
    rlimit limit{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    FileConverter mine(false);
    FileOutcome r = mine.Convert(p, LineEnd::Dos);
    return r.outcome == Outcome::Failed && r.error == EFBIG && ReasonText(r.reason, r.error) == "file too large" ? 0
                                                                                                                 : 11;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read(p), text);
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(ConverterFile, AProcessKilledMidFileLeavesNoTemporary) {
  std::string text;
  while (text.size() < (4u << 20)) text += "some line of text\n";
  std::string p = Write("big.txt", text);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    hooks::SetWriteFault([&](const std::string&, std::uint64_t offset) {
      if (offset > 0) {
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        ::pause();  // mid-file, with output already written
      }
      return 0;
    });
    FileConverter mine(false);
    mine.Convert(p, LineEnd::Dos);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Read(p), text);
  EXPECT_EQ(EntryCount(), 1) << "no stray temporary beside the file";
}

TEST_F(ConverterFile, NothingOutsideTheRootIsReachedNotEvenThroughALinkedFolder) {
  std::string victim = Write("victim/secret.txt", "keep\r\n");
  std::string inside = Write("site/a.txt", "x\r\n");
  std::filesystem::create_directory_symlink(root_ / "victim", root_ / "site" / "lnk");
  std::filesystem::create_directories(root_ / "site" / "real");
  FileConverter confined(false);
  ASSERT_EQ(confined.SetRoot(Path("site")), 0);
  struct Case {
    std::string path;
    Reason reason;
  } cases[] = {
      {Path("site/lnk/secret.txt"), Reason::OutsideFolder},
      {Path("site/../victim/secret.txt"), Reason::OutsideFolder},
      {Path("site/real/../../victim/secret.txt"), Reason::OutsideFolder},
      {victim, Reason::OutsideFolder},
  };
  // The same on a kernel without openat2, where the folders are walked one at a time.
  for (bool walk : {false, true}) {
    zfiles::hooks::SetOpenat2Refused(walk);
    FileConverter each(false);
    ASSERT_EQ(each.SetRoot(Path("site")), 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(walk ? "without openat2" : "openat2");
      FileOutcome r = each.Convert(c.path, LineEnd::Unix);
      EXPECT_EQ(r.outcome, Outcome::Failed) << c.path;
      EXPECT_EQ(r.reason, c.reason) << c.path;
      EXPECT_NE(each.Probe(c.path).error, 0) << c.path;
    }
  }
  zfiles::hooks::SetOpenat2Refused(false);
  EXPECT_EQ(Read(victim), "keep\r\n");
  EXPECT_EQ(confined.Convert(Path("site//a.txt"), LineEnd::Unix).outcome, Outcome::Converted);
  EXPECT_EQ(Read(inside), "x\n");
}

TEST_F(ConverterFile, TemporariesAreUnnamedUntilTheRename) {
  std::string p = Write("a.txt", "a\r\nb\r\n");
  int seen = -1;
  hooks::SetBeforeRename([&](const std::string&) { seen = EntryCount(); });
  EXPECT_EQ(files.Convert(p, LineEnd::Unix).outcome, Outcome::Converted);
  EXPECT_EQ(seen, 1) << "the temporary has no name while the file is written";
}

TEST_F(ConverterFile, InASetGroupIdFolderTheFileKeepsItsOwnGroup) {
  // A new file in such a folder takes the folder's group, whoever makes it: converting a private
  // file must not hand it to that group, even when the file's group is the user's own.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the files to a second user";
  constexpr gid_t kUsers = 100, kStaff = 50;
  struct {
    const char* name;
    gid_t fileGroup, folderGroup;
    Outcome outcome;
    Reason reason;
  } cases[] = {
      {"the owner's own group", kNobody, kUsers, Outcome::Converted, Reason::None},
      {"a group the owner is not in", kUsers, kStaff, Outcome::Failed, Reason::OwnerNotKept},
  };
  for (const auto& c : cases) {
    const std::string folder = Path("shared");
    std::string p = Write("shared/page.htm", "a\r\nb\r\n");
    ASSERT_EQ(::chown(folder.c_str(), kNobody, c.folderGroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02777), 0);
    ASSERT_EQ(::chown(p.c_str(), kNobody, c.fileGroup), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    int status = AsNobody([&] {
      FileConverter mine(false);
      FileOutcome r = mine.Convert(p, LineEnd::Unix);
      return r.outcome == c.outcome && r.reason == c.reason ? 0 : 20 + static_cast<int>(r.reason);
    });
    EXPECT_EQ(status, 0) << c.name;
    const struct stat after = Stat(p);
    EXPECT_EQ(after.st_uid, kNobody) << c.name;
    EXPECT_EQ(after.st_gid, c.fileGroup) << c.name;
    EXPECT_EQ(after.st_mode & 07777, 0640u) << c.name;
    EXPECT_EQ(Read(p), c.outcome == Outcome::Converted ? "a\nb\n" : "a\r\nb\r\n") << c.name;
    EXPECT_EQ(EntryCount("shared"), 1) << c.name;
    if (c.reason == Reason::OwnerNotKept) {
      EXPECT_EQ(ReasonText(c.reason, EPERM), "owner or group cannot be kept");
    }
    std::filesystem::remove_all(folder);
  }
}

TEST_F(ConverterFile, InodeFlagsAreKeptOrTheFileIsLeftAlone) {
  const std::string probe = Write("probe", "");
  if (FlagsOf(probe) < 0 || !SetFlags(probe, FlagsOf(probe) | FS_NODUMP_FL))
    GTEST_SKIP() << "no inode flags on this file system";
  constexpr int kNone = 0;
  struct {
    const char* name;
    int fileFlags, folderFlags;
    bool asNobody;
    Outcome outcome;
    Reason reason;
    int error;
  } cases[] = {
      {"no dump, no access time", FS_NODUMP_FL | FS_NOATIME_FL, kNone, false, Outcome::Converted, Reason::None, 0},
      {"the same, converted by their unprivileged owner", FS_NODUMP_FL | FS_NOATIME_FL, kNone, true, Outcome::Converted,
       Reason::None, 0},
      {"none, in a folder that gives new files no access time", kNone, FS_NOATIME_FL, false, Outcome::Converted,
       Reason::None, 0},
      {"immutable", FS_IMMUTABLE_FL, kNone, false, Outcome::Failed, Reason::Immutable, EPERM},
      {"append-only", FS_APPEND_FL, kNone, false, Outcome::Failed, Reason::AppendOnly, EPERM},
      {"data journalling, which needs a privilege", FS_JOURNAL_DATA_FL, kNone, true, Outcome::Failed,
       Reason::FlagsNotKept, EPERM},
  };
  const int kept = FS_NODUMP_FL | FS_NOATIME_FL | FS_JOURNAL_DATA_FL | FS_IMMUTABLE_FL | FS_APPEND_FL;
  for (const auto& c : cases) {
    const std::string folder = Path("flags");
    std::string p = Write("flags/page.htm", "a\r\nb\r\n");
    if (c.asNobody && ::geteuid() == 0) {
      ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
    }
    if (!SetFlags(folder, FlagsOf(folder) | c.folderFlags) || !SetFlags(p, FlagsOf(p) | c.fileFlags)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": this process cannot set those flags\n";
      SetFlags(p, FlagsOf(p) & ~kept);
      std::filesystem::remove_all(folder);
      continue;
    }
    auto convert = [&] {
      FileConverter mine(false);
      FileOutcome r = mine.Convert(p, LineEnd::Unix);
      return r.outcome == c.outcome && r.reason == c.reason && r.error == c.error ? 0 : 20 + static_cast<int>(r.reason);
    };
    EXPECT_EQ(c.asNobody && ::geteuid() == 0 ? AsNobody(convert) : convert(), 0) << c.name;
    EXPECT_EQ(FlagsOf(p) & kept, c.fileFlags) << c.name;
    EXPECT_EQ(Read(p), c.outcome == Outcome::Converted ? "a\nb\n" : "a\r\nb\r\n") << c.name;
    SetFlags(p, FlagsOf(p) & ~kept);
    EXPECT_EQ(EntryCount("flags"), 1) << c.name;
    std::filesystem::remove_all(folder);
  }
}

TEST_F(ConverterFile, ARunKilledAroundTheReplacementLeavesAFileThatTheNextScanRemoves) {
  // Killed once the temporary has its name and before the replacement: a complete converted copy
  // is left. Killed right after the names were swapped: the converted file stands, the original is
  // left under the temporary's name. Either is removed by the next run's scan, never while its
  // maker lives.
  using zfiles::AtomicFile;
  enum class When { BeforeTheReplacement, AfterTheExchange };
  for (When when : {When::BeforeTheReplacement, When::AfterTheExchange}) {
    SCOPED_TRACE(when == When::BeforeTheReplacement ? "before the replacement" : "after the exchange");
    std::string p = Write("page.htm", "a\r\nb\r\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      auto stop = [&](int, const std::string&) {
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        ::pause();
      };
      if (when == When::BeforeTheReplacement)
        zfiles::hooks::SetBeforeReplace(stop);
      else
        zfiles::hooks::SetAfterExchange(stop);
      FileConverter mine(false);
      mine.Convert(p, LineEnd::Unix);
      ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    std::string temp;
    for (auto& e : std::filesystem::directory_iterator(root_))
      if (e.path().filename() != "page.htm") temp = e.path().filename();
    EXPECT_TRUE(AtomicFile::IsTemporaryName(temp)) << temp;

    // While its maker lives, nobody takes it for a leftover, not even a whole scan.
    FileConverter files(false);
    const int dir = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(AtomicFile::RemoveLeftover(dir, temp), EBUSY);
    ListFilesToConvert(root_.string(), LineEnd::Unix, ContentTypeOfPath, files);
    EXPECT_EQ(EntryCount(), 2);

    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    const bool before = when == When::BeforeTheReplacement;
    EXPECT_EQ(Read(p), before ? "a\r\nb\r\n" : "a\nb\n");
    EXPECT_EQ(Read(Path(temp)), before ? "a\nb\n" : "a\r\nb\r\n") << "whole";

    // The next run's scan removes it and names it, and lists the file as before.
    ScanCounts counts;
    auto listed = ListFilesToConvert(root_.string(), LineEnd::Unix, ContentTypeOfPath, files, &counts);
    ASSERT_EQ(listed.size(), before ? 1u : 0u);
    ASSERT_EQ(counts.removed.size(), 1u);
    EXPECT_EQ(counts.removed[0], Path(temp));
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_EQ(AtomicFile::RemoveLeftover(dir, temp), ENOENT);
    ::close(dir);
    if (before) {
      EXPECT_EQ(files.Convert(p, LineEnd::Unix).outcome, Outcome::Converted);
    }
    EXPECT_EQ(Read(p), "a\nb\n");
    EXPECT_EQ(EntryCount(), 1);
    ::unlink(p.c_str());
  }
}

TEST_F(ConverterFile, AChangeInTheInstantOfTheReplacementIsKeptOrAtLeastReported) {
  // Another program changes the original in the instant between the same-file check and the
  // replacement. The original, still named (under the temporary's name where the file system swaps
  // names, renamed aside where it cannot), is looked at once more and put back: the change is kept,
  // the file left as it was. Under a lease, a program that opens the file for writing then is seen
  // by that; without one, by the change it leaves.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> meanwhile;
    bool opensForWriting;
    std::string kept;  // the file after a put-back
    int entries = 1;
  } cases[] = {
      {"appended to", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more\r\n"; }, true,
       "a\r\nb\r\nmore\r\n"},
      {"rewritten in place, same size",
       [](const std::string& p) { std::ofstream(p, std::ios::in | std::ios::out) << "A"; }, true, "A\r\nb\r\n"},
      {"emptied", [](const std::string& p) { ::truncate(p.c_str(), 0); }, true, ""},
      {"made private", [](const std::string& p) { ::chmod(p.c_str(), 0600); }, false, "a\r\nb\r\n"},
      {"linked to a second name", [&](const std::string& p) { ::link(p.c_str(), Path("second.htm").c_str()); }, false,
       "a\r\nb\r\n", 2},
      // An editor's save, a rotated log: the new file comes by a rename, and stays.
      {"replaced by another file",
       [&](const std::string& p) {
         std::ofstream(Path("saved.htm"), std::ios::binary) << "saved\r\n";
         ::rename(Path("saved.htm").c_str(), p.c_str());
       },
       false, "saved\r\n"},
  };
  for (bool swap : {true, false}) {
    zfiles::hooks::SetExchangeRefused(!swap);
    for (bool leases : {true, false}) {
      hooks::SetLeasesRefused(!leases);
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (leases ? ", leased" : ", without a lease") +
                     (swap ? ", names swapped" : ", renamed over"));
        std::string p = Write("page.htm", "a\r\nb\r\n");
        Age(p);  // any write now gives it another modification time, however coarse the clock
        OtherProgram other;
        zfiles::hooks::SetBeforeReplace([&](int, const std::string&) { other.Start(p, c.meanwhile); });
        FileOutcome r = files.Convert(p, LineEnd::Unix);
        zfiles::hooks::SetBeforeReplace({});
        other.Wait();
        const bool seenAsWriter = leases && c.opensForWriting;
        EXPECT_EQ(r.outcome, Outcome::Failed);
        EXPECT_EQ(r.reason, seenAsWriter ? Reason::InUse : Reason::Changed);
        EXPECT_EQ(Read(p), c.kept) << "the change is kept";
        EXPECT_EQ(EntryCount(), c.entries) << "nothing of the conversion is left";
        ::unlink(Path("second.htm").c_str());
      }
    }
  }
  zfiles::hooks::SetExchangeRefused(false);
  hooks::SetLeasesRefused(false);
  // Moved aside and a folder put in its place: the rename is refused, and the run says why.
  {
    std::string p = Write("page.htm", "a\r\nb\r\n");
    zfiles::hooks::SetBeforeReplace([&](int, const std::string&) {
      ::rename(p.c_str(), Path("aside.htm").c_str());
      ::mkdir(p.c_str(), 0755);
    });
    FileOutcome r = files.Convert(p, LineEnd::Unix);
    zfiles::hooks::SetBeforeReplace({});
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(ReasonText(r.reason, r.error), "changed during conversion");
    EXPECT_EQ(Read(Path("aside.htm")), "a\r\nb\r\n");
    EXPECT_EQ(EntryCount(), 2) << "the folder and the file moved aside, no temporary";
    ::rmdir(p.c_str());
    ::unlink(Path("aside.htm").c_str());
  }
  // Nothing meanwhile: converted.
  std::string p = Write("page.htm", "a\r\nb\r\n");
  zfiles::hooks::SetBeforeReplace([](int, const std::string&) {});
  EXPECT_EQ(files.Convert(p, LineEnd::Unix).outcome, Outcome::Converted);
}

}  // namespace

namespace {

// What the scan would keep of a file: its probe, as the list holds it until the conversion.
KnownFile Known(FileConverter& files, const std::string& path) {
  FileProbe p = files.Probe(path);
  return {p.status, p.info};
}

// Rewrites a file in place with bytes of the same length and gives it back its modification
// time: to every look-up it is still the file the scan read, only the bytes differ (as after a
// write within the file system's clock tick).
void RewriteUnseen(const std::string& path, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_EQ(static_cast<std::size_t>(before.st_size), bytes.size());
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}

TEST_F(ConverterFile, WhatTheScanLearntServesOnlyWhileTheFileIsTheOneItRead) {
  const std::string big(300000, 'x');  // over one piece
  struct Case {
    const char* name;
    std::string listed;  // the bytes the scan read
    std::function<void(const std::string&)> meanwhile;
    LineEnd target;
    Outcome outcome;
    std::string after;  // empty: as the file was just before the conversion
  } cases[] = {
      {"unchanged since the scan", "a\r\nb\r\n", {}, LineEnd::Unix, Outcome::Converted, "a\nb\n"},
      {"now at the target (another size)", "a\r\nb\r\n",
       [](const std::string& p) { std::ofstream(p, std::ios::binary) << "a\nb\n"; }, LineEnd::Unix, Outcome::Unchanged,
       ""},
      {"now at the target, looking the same", "a\r\nb\r\n",
       [](const std::string& p) { RewriteUnseen(p, "a\n\nb\n\n"); }, LineEnd::Unix, Outcome::Unchanged, ""},
      {"now Mac (another size)", "a\r\nb\r\n",
       [](const std::string& p) { std::ofstream(p, std::ios::binary) << "a\rb\rc\r"; }, LineEnd::Unix,
       Outcome::Converted, "a\nb\nc\n"},
      {"now holding a NUL (another size)", "a\r\nb\r\n",
       [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string("a\r\n\0\r\n", 5); }, LineEnd::Unix,
       Outcome::NotText, ""},
      {"a NUL after the first piece, looking the same", big + "\r\n" + big + "\r\n",
       [&](const std::string& p) { RewriteUnseen(p, big + "\r\n" + big.substr(1) + std::string(1, '\0') + "\r\n"); },
       LineEnd::Unix, Outcome::NotText, ""},
      {"a wide byte-order mark, looking the same", "ab\r\n",
       [](const std::string& p) { RewriteUnseen(p, "\xFF\xFE\r\n"); }, LineEnd::Unix, Outcome::NotText, ""},
  };
  for (const auto& c : cases) {
    std::string p = Write("f.txt", c.listed);
    Age(p);
    KnownFile known = Known(files, p);
    ASSERT_TRUE(known.info.NeedsChange(c.target)) << c.name;
    if (c.meanwhile) c.meanwhile(p);
    const std::string before = Read(p);
    const ino_t inode = Stat(p).st_ino;
    FileOutcome r = files.Convert(p, c.target, {}, &known);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(Read(p), c.after.empty() ? before : c.after) << c.name;
    if (c.outcome != Outcome::Converted) {
      EXPECT_EQ(Stat(p).st_ino, inode) << c.name << ": never rewritten";
    }
    EXPECT_EQ(EntryCount(), 1) << c.name;
  }
}

TEST_F(ConverterFile, WhatTheScanSawOfAFilesStatusIsTakenOnlyWhileItHolds) {
  // The conversion of a listed file takes the status the scan saw on trust (it does not look at
  // the file's status again before it reads) and checks it right before the replacement: a file
  // whose bits, owner, links or size changed since, or that was replaced, is judged afresh, with
  // what it is now.
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> atListing, meanwhile;
    Outcome outcome;
    Reason reason = Reason::None;
    std::string after;  // empty: as the file was just before the conversion
    mode_t mode = 0644;
    uid_t owner = 0;
  } cases[] = {
      {"unchanged", {}, {}, Outcome::Converted, Reason::None, "a\nb\n"},
      {"made private",
       {},
       [](const std::string& p) { ::chmod(p.c_str(), 0600); },
       Outcome::Converted,
       Reason::None,
       "a\nb\n",
       0600},
      {"made read-only",
       {},
       [](const std::string& p) { ::chmod(p.c_str(), 0444); },
       Outcome::Failed,
       Reason::ReadOnly,
       "",
       0444},
      {"read-only when listed, writable now", [](const std::string& p) { ::chmod(p.c_str(), 0444); },
       [](const std::string& p) { ::chmod(p.c_str(), 0644); }, Outcome::Converted, Reason::None, "a\nb\n"},
      {"linked to a second name",
       {},
       [](const std::string& p) { ::link(p.c_str(), (p + ".second").c_str()); },
       Outcome::Failed,
       Reason::HardLinks},
      {"grown",
       {},
       [](const std::string& p) { std::ofstream(p, std::ios::app) << "c\r\n"; },
       Outcome::Converted,
       Reason::None,
       "a\nb\nc\n"},
      {"replaced by a file of the same size",
       {},
       [](const std::string& p) {
         std::ofstream(p + ".new", std::ios::binary) << "x\r\ny\r\n";
         ::chmod((p + ".new").c_str(), 0644);  // the mode of the file it replaces, whatever the umask
         ::rename((p + ".new").c_str(), p.c_str());
       },
       Outcome::Converted,
       Reason::None,
       "x\ny\n"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  if (root) {
    all.push_back({"given to another owner",
                   {},
                   [](const std::string& p) { ::chown(p.c_str(), kNobody, kNobody); },
                   Outcome::Converted,
                   Reason::None,
                   "a\nb\n",
                   0644,
                   kNobody});
  }
  for (const auto& c : all) {
    SCOPED_TRACE(c.name);
    std::string p = Write("f.txt", "a\r\nb\r\n");
    ::chmod(p.c_str(), 0644);
    Age(p);
    if (c.atListing) c.atListing(p);
    KnownFile known = Known(files, p);
    if (c.meanwhile) c.meanwhile(p);
    const std::string before = Read(p);
    FileOutcome r = files.Convert(p, LineEnd::Unix, {}, &known);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.reason, c.reason) << ReasonText(r.reason, r.error);
    EXPECT_EQ(Read(p), c.after.empty() ? before : c.after);
    const struct stat after = Stat(p);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, c.owner);
    ::unlink((p + ".second").c_str());
    EXPECT_EQ(EntryCount(), 1) << "nothing of the conversion is left";
    ::unlink(p.c_str());
  }
}

TEST_F(ConverterFile, ACrLfSplitBetweenTwoPiecesStaysOneLineEnd) {
  // The CR ends the first 256 KB piece and its LF starts the second; lone ends sit beside them
  // (a mix, which counts as DOS: converted towards Unix and Mac).
  std::string text(1u << 18, 'x');
  text[(1u << 18) - 1] = '\r';
  text += "\nmid\rend\n";
  for (LineEnd target : {LineEnd::Unix, LineEnd::Mac}) {
    for (bool withKnowledge : {false, true}) {
      std::string p = Write("split.txt", text);
      KnownFile known = Known(files, p);
      FileOutcome r = files.Convert(p, target, {}, withKnowledge ? &known : nullptr);
      EXPECT_EQ(r.outcome, Outcome::Converted) << static_cast<int>(target);
      const std::string out = Read(p), end = target == LineEnd::Mac ? "\r" : "\n";
      EXPECT_EQ(out.size(), (1u << 18) - 1 + 3 * end.size() + 6) << static_cast<int>(target) << " " << withKnowledge;
      EXPECT_EQ(out.substr((1u << 18) - 1), end + "mid" + end + "end" + end)
          << static_cast<int>(target) << " " << withKnowledge;
    }
  }
}

TEST_F(ConverterFile, ALongFileNeedingNoChangeIsNeverCopied) {
  // Listed as DOS for want of any line end, or with its first line end pieces away: nothing is
  // written until a change shows, so a full disk fails only a file that needs one.
  const std::size_t piece = 1u << 18;
  std::string noEnd(3 * piece + 10, 'x');
  std::string lateEnd = noEnd;
  lateEnd.replace(2 * piece + 5, 2, "\r\n");
  lateEnd.back() = '\r';
  int writes = 0;
  hooks::SetWriteFault([&](const std::string&, std::uint64_t) { return ++writes, ENOSPC; });
  for (LineEnd target : {LineEnd::Unix, LineEnd::Mac}) {
    for (bool withKnowledge : {false, true}) {
      std::string p = Write("one-line.html", noEnd);
      KnownFile known = Known(files, p);
      writes = 0;
      FileOutcome r = files.Convert(p, target, {}, withKnowledge ? &known : nullptr);
      EXPECT_EQ(r.outcome, Outcome::Unchanged)
          << static_cast<int>(target) << " " << withKnowledge << " " << ReasonText(r.reason, r.error);
      EXPECT_EQ(writes, 0);
      EXPECT_EQ(Read(p), noEnd);
    }
  }
  hooks::SetWriteFault({});
  std::string lateLf = noEnd;
  lateLf[2 * piece + 5] = '\n';
  for (auto [target, text] :
       {std::pair{LineEnd::Unix, lateEnd}, std::pair{LineEnd::Mac, lateEnd}, std::pair{LineEnd::Dos, lateLf}}) {
    std::string p = Write("late.txt", text);
    EXPECT_EQ(files.Convert(p, target).outcome, Outcome::Converted) << static_cast<int>(target);
    EXPECT_EQ(Read(p), ConvertLineEnds(text, target)) << static_cast<int>(target);
    EXPECT_EQ(EntryCount(), 2);
  }
}

}  // namespace
