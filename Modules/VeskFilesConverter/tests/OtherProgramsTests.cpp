// The converter among other programs and users: a program that writes the file, a user outside
// the file's group, a process that cannot take a lease, folders marked append-only or immutable,
// and files that merely look like the converter's temporaries.
#include <linux/fs.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <iostream>

#include "Files/AtomicFile.h"
#include "FileRewrite.h"
#include "FolderScan.h"
#include "OtherPrograms.h"
#include "TempTree.h"

using namespace zelmar::converter;
using namespace converter_tests;

namespace {

class ConverterAmongOthers : public TempTree {
 protected:
  void TearDown() override {
    hooks::SetWriteFault({});
    hooks::SetFileSystemType(0);
    hooks::SetLeasesRefused(false);
    zfiles::hooks::SetBeforeReplace({});
    TempTree::TearDown();
  }
  FileConverter files{false};
};

TEST_F(ConverterAmongOthers, AFileAnotherProgramKeepsOpenForWritingIsLeftAsItIs) {
  // A logger that keeps its file open and writes after the conversion would write into the old
  // file, which the rename takes off its name: every later line would be lost.
  struct {
    const char* name;
    int how;
    bool map;
    std::string later, expected;
  } cases[] = {
      {"open for appending", O_WRONLY | O_APPEND, false, "later\r\n", "a\r\nb\r\nlater\r\n"},
      {"open for reading and writing", O_RDWR, false, "A", "A\r\nb\r\n"},
      {"mapped for writing, its descriptor closed", O_RDWR, true, "A", "A\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = Write("app.log", "a\r\nb\r\n");
    const ino_t inode = Stat(p).st_ino;
    Writer writer;
    ASSERT_TRUE(writer.Open(p, c.how, c.map));
    EXPECT_EQ(files.Probe(p).error, 0) << "it is listed: reading it is no harm";
    FileOutcome r = files.Convert(p, LineEnd::Unix);
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(r.reason, Reason::InUse);
    EXPECT_EQ(ReasonText(r.reason, r.error), "in use by another program");
    EXPECT_EQ(ReasonText(r.reason, r.error, TextLanguage::French), "utilisé par un autre programme");
    EXPECT_EQ(Stat(p).st_ino, inode);
    EXPECT_EQ(EntryCount(), 1) << "no temporary";
    writer.Write(c.later);
    EXPECT_EQ(Read(p), c.expected) << "the program's later write is in the file";
    // Once it has let go, the file converts.
    EXPECT_EQ(files.Convert(p, LineEnd::Unix).outcome, Outcome::Converted);
  }
}

TEST_F(ConverterAmongOthers, AProgramThatOpensALargeFileForWritingMidwayStopsItsConversionAtOnce) {
  std::string text;
  while (text.size() < (3u << 20)) text += "some line of text\r\n";
  std::string p = Write("big.log", text);
  OtherProgram other;
  bool started = false;
  hooks::SetWriteFault([&](const std::string& path, std::uint64_t offset) {
    // Once some output is written: the program opens the file and is held there.
    if (path == p && offset > 0 && !started) {
      started = true;
      other.Start(p, [](const std::string& q) { std::ofstream(q, std::ios::app) << "more\r\n"; });
    }
    return 0;
  });
  FileOutcome r = files.Convert(p, LineEnd::Unix);
  hooks::SetWriteFault({});
  other.Wait();
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_TRUE(started);
  EXPECT_EQ(r.reason, Reason::InUse);
  EXPECT_EQ(Read(p), text + "more\r\n") << "its write went to the file, after the conversion let go";
  EXPECT_EQ(EntryCount(), 1);
}

std::atomic<int> gSignalsSeen{0};
void CountSignal(int) { ++gSignalsSeen; }

TEST_F(ConverterAmongOthers, ALeaseBreakSendsTheHostNoSignalEvenOneItHandlesOrBlocks) {
  // The kernel signals a lease's owner when a program opens the file for writing. A host may
  // handle SIGURG or SIGIO for sockets of its own, or block them to take them with sigwait: it
  // must see none of the converter's, whenever the program comes (while the file is read, or in
  // the instant of the rename, after the lease was asked for again).
  std::string text;
  while (text.size() < (3u << 20)) text += "some line of text\r\n";  // many pieces
  enum class When { WhileRead, AtTheRename };
  enum class Host { Handles, Blocks };
  for (When when : {When::WhileRead, When::AtTheRename}) {
    for (Host host : {Host::Handles, Host::Blocks}) {
      SCOPED_TRACE(std::string(when == When::WhileRead ? "while read" : "at the rename") +
                   (host == Host::Handles ? ", handled" : ", blocked"));
      std::string p = Write("app.log", text);
      struct sigaction count {
      }, oldUrg{}, oldIo{};
      count.sa_handler = CountSignal;
      sigset_t both, oldMask;
      sigemptyset(&both);
      sigaddset(&both, SIGURG);
      sigaddset(&both, SIGIO);
      if (host == Host::Handles) {
        ASSERT_EQ(::sigaction(SIGURG, &count, &oldUrg), 0);
        ASSERT_EQ(::sigaction(SIGIO, &count, &oldIo), 0);
      } else {
        ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &both, &oldMask), 0);
      }
      gSignalsSeen = 0;
      OtherProgram other;
      bool started = false;
      auto start = [&] {
        if (started) return;
        started = true;
        other.Start(p, [](const std::string& q) { std::ofstream(q, std::ios::app) << "more\r\n"; });
      };
      if (when == When::WhileRead)
        hooks::SetWriteFault([&](const std::string&, std::uint64_t) {
          start();
          return 0;
        });
      else
        zfiles::hooks::SetBeforeReplace([&](int, const std::string&) { start(); });
      FileOutcome r = files.Convert(p, LineEnd::Unix);
      hooks::SetWriteFault({});
      zfiles::hooks::SetBeforeReplace({});
      other.Wait();
      EXPECT_TRUE(started);
      EXPECT_EQ(r.outcome, Outcome::Failed);
      EXPECT_TRUE(Read(p) == text + "more\r\n") << "the program's line is in the file, the file as it was";
      sigset_t pending;
      sigemptyset(&pending);
      ::sigpending(&pending);
      EXPECT_EQ(gSignalsSeen.load(), 0);
      EXPECT_FALSE(sigismember(&pending, SIGURG));
      EXPECT_FALSE(sigismember(&pending, SIGIO));
      if (host == Host::Handles) {
        ::sigaction(SIGURG, &oldUrg, nullptr);
        ::sigaction(SIGIO, &oldIo, nullptr);
      } else {
        timespec none{};
        while (::sigtimedwait(&both, nullptr, &none) > 0) {
        }
        ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
      }
      ::unlink(p.c_str());
    }
  }
}

TEST_F(ConverterAmongOthers, WhereNoLeaseCanBeHadTheConversionGoesOnWithItsOtherChecks) {
  // A privileged process without CAP_LEASE (root in a container, say) converting another user's
  // file: the kernel refuses the lease; the file is converted as where leases do not exist.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a second user's file and a capability to drop";
  std::string p = Write("theirs.txt", "a\r\nb\r\n");
  ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
  int status = InChild([&] {
    if (!DropCapability(CAP_LEASE)) return 10;
    FileConverter mine(false);
    FileOutcome r = mine.Convert(p, LineEnd::Unix);
    return r.outcome == Outcome::Converted ? 0 : 20 + static_cast<int>(r.reason);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read(p), "a\nb\n");
  EXPECT_EQ(Stat(p).st_uid, kNobody);
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(ConverterAmongOthers, AFileConvertedWhereALeaseCannotSeeEveryProgramSaysSo) {
  // On a FUSE or network file system a program may write through the folder behind the mount or
  // from another machine, which no lease here sees; on a type the converter does not know, it
  // cannot tell. The file is converted, and the outcome says that no lease vouched for it.
  struct {
    const char* name;
    long type;  // 0: this file system's own
    bool leases;
    Guard guard;
  } cases[] = {
      {"here", 0, true, Guard::Lease},
      {"ext4", 0xEF53, true, Guard::Lease},
      {"tmpfs", 0x01021994, true, Guard::Lease},
      {"xfs", 0x58465342, true, Guard::Lease},
      {"btrfs", 0x9123683E, true, Guard::Lease},
      {"FUSE", 0x65735546, true, Guard::BlindLease},
      {"NFS", 0x6969, true, Guard::BlindLease},
      {"SMB", 0xFE534D42, true, Guard::BlindLease},
      {"overlay", 0x794c7630, true, Guard::BlindLease},
      {"unknown", 0x12345678, true, Guard::BlindLease},
      {"no leases", 0, false, Guard::NoLease},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hooks::SetFileSystemType(c.type);
    hooks::SetLeasesRefused(!c.leases);
    std::string p = Write("page.htm", "a\r\nb\r\n");
    FileConverter mine(false);
    const FileOutcome r = mine.Convert(p, LineEnd::Unix);
    hooks::SetFileSystemType(0);
    hooks::SetLeasesRefused(false);
    EXPECT_EQ(r.outcome, Outcome::Converted);
    EXPECT_EQ(r.guard, c.guard);
    EXPECT_EQ(Read(p), "a\nb\n");
  }
}

TEST_F(ConverterAmongOthers, APermissionBitTheSystemWouldDropLeavesTheFileAsItIs) {
  // In a set-group-ID folder a user's new file takes the folder's group, here the file's own: no
  // change of group is needed, but for a user outside that group the kernel clears the file's
  // set-group-ID bit, without an error, when the bits are set.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to a second user and a group";
  constexpr gid_t kUsers = 100;
  struct {
    const char* name;
    std::vector<gid_t> groups;
    Outcome outcome;
    Reason reason;
  } cases[] = {
      {"its owner in the file's group", {kUsers}, Outcome::Converted, Reason::None},
      {"its owner outside the file's group", {}, Outcome::Failed, Reason::ModeNotKept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = Path("shared");
    std::string p = Write("shared/tool.pl", "a\r\nb\r\n");
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kUsers), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
    ASSERT_EQ(::chown(p.c_str(), kNobody, kUsers), 0);
    ASSERT_EQ(::chmod(p.c_str(), 02755), 0);
    int status = AsNobody(
        [&] {
          FileConverter mine(false);
          FileOutcome r = mine.Convert(p, LineEnd::Unix);
          return r.outcome == c.outcome && r.reason == c.reason ? 0 : 20 + static_cast<int>(r.reason);
        },
        c.groups);
    EXPECT_EQ(status, 0);
    const struct stat after = Stat(p);
    EXPECT_EQ(after.st_mode & 07777, 02755u);
    EXPECT_EQ(after.st_gid, kUsers);
    EXPECT_EQ(Read(p), c.outcome == Outcome::Converted ? "a\nb\n" : "a\r\nb\r\n");
    EXPECT_EQ(EntryCount("shared"), 1) << "no temporary";
    std::filesystem::remove_all(folder);
  }
  EXPECT_EQ(ReasonText(Reason::ModeNotKept, EPERM), "permission bits cannot be kept");
}

TEST_F(ConverterAmongOthers, NothingIsMadeInAFolderMarkedAppendOnlyOrImmutable) {
  // A temporary named in an append-only folder could never be removed again: each run would leave
  // one more. The folder is looked at before anything is made; the file is named with why.
  const std::string probe = Write("probe", "");
  if (FlagsOf(probe) < 0) GTEST_SKIP() << "no inode flags on this file system";
  struct {
    const char* name;
    int flag;
    Reason reason;
    const char* text;
  } cases[] = {
      {"append-only", FS_APPEND_FL, Reason::FolderAppendOnly, "append-only folder"},
      {"immutable", FS_IMMUTABLE_FL, Reason::FolderImmutable, "immutable folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = Path("fixed");
    std::string p = Write("fixed/page.htm", "a\r\nb\r\n");
    if (!SetFlags(folder, FlagsOf(folder) | c.flag)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": this process cannot mark a folder so\n";
      std::filesystem::remove_all(folder);
      continue;
    }
    for (int run = 0; run < 2; ++run) {
      FileConverter mine(false);
      ASSERT_EQ(mine.SetRoot(root_.string()), 0);
      ScanCounts counts;
      auto listed = ListFilesToConvert(folder, LineEnd::Unix, ContentTypeOfPath, mine, &counts);
      ASSERT_EQ(listed.size(), 1u);
      FileOutcome r = mine.Convert(p, LineEnd::Unix, {}, nullptr);
      EXPECT_EQ(r.outcome, Outcome::Failed);
      EXPECT_EQ(r.reason, c.reason);
      EXPECT_EQ(ReasonText(r.reason, r.error), c.text);
      EXPECT_EQ(EntryCount("fixed"), 1) << "run " << run << " left something";
      EXPECT_EQ(Read(p), "a\r\nb\r\n");
    }
    SetFlags(folder, FlagsOf(folder) & ~c.flag);
    std::filesystem::remove_all(folder);
  }
}

TEST_F(ConverterAmongOthers, ImmutableAppendOnlyAndReadOnlyFilesAreNamedForWhatTheyAre) {
  struct {
    const char* name;
    int flag;
    mode_t mode;
    Reason reason;
    const char* english;
    const char* french;
  } cases[] = {
      {"read-only", 0, 0444, Reason::ReadOnly, "read-only file", "fichier en lecture seule"},
      {"immutable", FS_IMMUTABLE_FL, 0644, Reason::Immutable, "immutable file", "fichier immuable"},
      {"append-only", FS_APPEND_FL, 0644, Reason::AppendOnly, "append-only file", "fichier en ajout seul"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = Write("page.htm", "a\r\nb\r\n");
    ASSERT_EQ(::chmod(p.c_str(), c.mode), 0);
    if (c.flag && !SetFlags(p, FlagsOf(p) | c.flag)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": this process cannot mark a file so\n";
      ::unlink(p.c_str());
      continue;
    }
    FileOutcome r = files.Convert(p, LineEnd::Unix);
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(ReasonText(r.reason, r.error), c.english);
    EXPECT_EQ(ReasonText(r.reason, r.error, TextLanguage::French), c.french);
    EXPECT_EQ(EntryCount(), 1);
    if (c.flag) SetFlags(p, FlagsOf(p) & ~c.flag);
    EXPECT_EQ(Read(p), "a\r\nb\r\n");
    ::unlink(p.c_str());
  }
}

TEST_F(ConverterAmongOthers, AFileInAFolderItsOwnerMayNotWriteInIsNamedForThat) {
  // Its own file, writable, but no new file can be made beside it: the reason is the folder, not
  // a permission of the file.
  const std::string folder = Path("locked");
  std::string p = Write("locked/page.htm", "a\r\nb\r\n");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  auto convert = [&] {
    FileConverter mine(false);
    FileOutcome r = mine.Convert(p, LineEnd::Unix);
    return r.outcome == Outcome::Failed && r.reason == Reason::FolderNotWritable ? 0 : 20 + static_cast<int>(r.reason);
  };
  EXPECT_EQ(root ? AsNobody(convert) : convert(), 0);
  EXPECT_EQ(Read(p), "a\r\nb\r\n");
  EXPECT_EQ(EntryCount("locked"), 1);
  EXPECT_EQ(ReasonText(Reason::FolderNotWritable, EACCES), "folder not writable");
  EXPECT_EQ(ReasonText(Reason::FolderNotWritable, EACCES, TextLanguage::French), "dossier non accessible en écriture");
  ::chmod(folder.c_str(), 0755);
}

TEST_F(ConverterAmongOthers, TheSweepRemovesOnlyTheConvertersOwnLeftoversAndNamesEach) {
  using zfiles::AtomicFile;
  // A run killed between naming its temporary and the rename leaves a complete copy behind.
  std::string p = Write("page.htm", "a\r\nb\r\n");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    zfiles::hooks::SetBeforeReplace([&](int, const std::string& temp) {
      (void)!::write(ready[1], temp.data(), temp.size());
      ::_exit(0);  // the lock dies with the process; the name stays
    });
    FileConverter mine(false);
    mine.Convert(p, LineEnd::Unix);
    ::_exit(1);
  }
  char buf[512];
  ssize_t n = ::read(ready[0], buf, sizeof buf);
  ::waitpid(pid, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_GT(n, 0);
  const std::string leftover(buf, static_cast<std::size_t>(n));
  // The user's own files that merely look like temporaries, text among them.
  const std::string mine[] = {".notes.txt.a1B2c3d4.zelmar-tmp", ".page.htm.zzzzzzzz.zelmar-tmp"};
  for (const auto& name : mine) Write(name, "my own words\r\n");
  Write("saved.htm.Abcdefgh.zelmar-tmp", "kept\r\n");
  for (int run = 0; run < 2; ++run) {
    ScanCounts counts;
    auto listed = ListFilesToConvert(root_.string(), LineEnd::Unix, ContentTypeOfPath, files, &counts);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, p);
    if (run == 0) {
      ASSERT_EQ(counts.removed.size(), 1u);
      EXPECT_EQ(counts.removed[0], Path(leftover));
    } else {
      EXPECT_TRUE(counts.removed.empty());
    }
    for (const auto& name : mine) EXPECT_EQ(Read(Path(name)), "my own words\r\n") << name;
    EXPECT_EQ(EntryCount(), 4);
  }
  EXPECT_EQ(LeftoverRemovedText(), "temporary copy left by an interrupted conversion, removed");
}

}  // namespace
