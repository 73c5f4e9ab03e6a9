// zhost convert as a user meets it: the built program on small fixtures, its output and exit code.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Files/AtomicFile.h"
#include "HeldCall.h"
#include "OtherPrograms.h"
#include "TempTree.h"
#include "ZhostRun.h"

namespace {

using converter_tests::HostRun;
using converter_tests::RunProgram;
using converter_tests::Slowed;
using converter_tests::StraceWorks;
using ZhostConvert = converter_tests::ZhostFolder;

TEST_F(ZhostConvert, FilesOnAFuseMountAreConvertedAndNamedAsConvertedWithoutProtection) {
  // A FUSE mount of the folder: a program that writes through the folder behind the mount goes
  // unseen by any lease taken through it. The files are converted; the run says which ones were
  // converted without that protection, and the end message counts them, in the run's language.
  std::filesystem::create_directories(root_ / "mnt");
  const std::string site = Path("site"), mnt = Path("mnt");
  std::string a = Write("site/a.txt", "one\r\n");
  std::string b = Write("site/sub/b.htm", "two\r\n");
  if (RunProgram({"bindfs", "--version"}) == 127) GTEST_SKIP() << "bindfs is not installed";
  // Where the machine lets no FUSE file system be mounted (no /dev/fuse, or no right to mount, as in
  // many containers), the test cannot be made: the reason is bindfs's own.
  const std::string why = Path("bindfs.err");
  if (RunProgram({"bindfs", site, mnt}, "", why) != 0) {
    std::string reason = Read(why);
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    GTEST_SKIP() << "FUSE mounts are not allowed here: " << reason;
  }
  std::filesystem::remove(why);
  struct Unmount {
    std::string at;
    ~Unmount() { RunProgram({"fusermount", "-u", at}); }
  } unmount{mnt};
  struct {
    const char* language;
    const char* to;
    std::string end, reason;
    std::string a, b;
  } cases[] = {
      {"2", "unix", "End of Convertion. 2 Files Converted Without Protection Against Other Programs.",
       "converted without protection against other programs (FUSE, network or unknown file system): what another "
       "program wrote to it meanwhile may be lost",
       "one\n", "two\n"},
      {"1", "mac",
       "Convertion des Fichiers Terminée. 2 Fichiers Convertis Sans Protection Contre les Autres Programmes.",
       "converti sans protection contre les autres programmes (système de fichiers FUSE, réseau ou inconnu) : ce "
       "qu'un autre programme y écrivait au même moment a pu être perdu",
       "one\r", "two\r"},
  };
  for (const auto& c : cases) {
    HostRun r = Zhost({"convert", mnt, "--to", c.to, "--set", std::string("Language=") + c.language});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(c.end + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("unprotected: " + mnt + "/a.txt: " + c.reason + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("unprotected: " + mnt + "/sub/b.htm: " + c.reason + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(Read(a), c.a);
    EXPECT_EQ(Read(b), c.b);
    EXPECT_EQ(EntryCount("site"), 2) << "no temporary left";
  }
  // The same files where they are, on this file system, need no such word.
  HostRun r = Zhost({"convert", site, "--to", "dos"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("unprotected:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("End of Convertion.\n"), std::string::npos) << r.out;
}

TEST_F(ZhostConvert, ProgramsAppendingToAFileLoseNoLineWhicheverStepOfItsReplacementIsSlowed) {
  // Three programs append a line to app.log every few milliseconds, opening and closing it each
  // time, while zhost converts it with one kind of system call slowed (strace): the lease and its
  // renewals (fcntl), the flags (ioctl), the temporary's lock (flock), its name (linkat), the
  // checks (newfstatat), the swap and the swap back (renameat2), the removal (unlinkat), the
  // writes. Every line any of them wrote must be in the file, or in the converted copy kept beside
  // it, which the run then names; nothing else may be left.
  if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  // The call, how long each is slowed (µs), how many runs: the swap most, where a program held by
  // the lease on the original and another that found the copy by its name meet.
  const struct {
    const char* call;
    int us, runs;
  } slowed[] = {{"fcntl", 30000, 2},     {"ioctl", 30000, 2},     {"flock", 30000, 2},    {"linkat", 30000, 2},
                {"newfstatat", 3000, 2}, {"renameat2", 30000, 8}, {"unlinkat", 30000, 2}, {"write", 30000, 2}};
  for (const auto& [call, us, runs] : slowed) {
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE(std::string(call) + ", run " + std::to_string(run));
      const std::string log = Write("site/app.log", "old\r\n");
      converter_tests::LineWriter writers[] = {converter_tests::LineWriter("a"), converter_tests::LineWriter("b"),
                                               converter_tests::LineWriter("c")};
      for (int i = 0; i < 3; ++i) writers[i].Start(log, false, 3000 + 1000 * i);
      HostRun r = Zhost({"convert", Path("site"), "--to", "unix"}, 0,
                        Slowed(call, std::string(call) + ":delay_exit=" + std::to_string(us)));
      ::usleep(20000);
      std::string all;
      int written[3];
      for (int i = 0; i < 3; ++i) written[i] = writers[i].Stop();
      for (const auto& e : std::filesystem::directory_iterator(root_ / "site")) all += Read(e.path().string()) + "\n";
      for (int i = 0; i < 3; ++i)
        for (int n = 1; n <= written[i]; ++n) {
          const std::string line = writers[i].Tag() + " " + std::to_string(n);
          EXPECT_TRUE(all.find(line + "\r") != std::string::npos || all.find(line + "\n") != std::string::npos)
              << line << " lost; " << r.out;
        }
      const std::string kept = log + ".converted";
      const bool copyKept = std::filesystem::exists(kept);
      EXPECT_EQ(r.out.find("kept as " + kept + "\n") != std::string::npos, copyKept) << r.out;
      EXPECT_EQ(r.status, r.out.find("not converted: ") != std::string::npos ? 1 : 0) << r.out << r.err;
      EXPECT_EQ(EntryCount("site"), copyKept ? 2 : 1) << "no temporary left";
      std::filesystem::remove(kept);
    }
  }
}

TEST_F(ZhostConvert, ACopyKeptBesideAFileIsNamedAsTheFileIs) {
  // A file whose name is not UTF-8 and holds a TAB and a backslash is converted; zhost is held
  // right after the swap (strace), and meanwhile a program opens it to append a line (it reaches
  // the converted copy, whose lease holds it in its open) and the original, under the temporary's
  // name, is chmod'ed: the original is put back and the copy, which the program wrote to, kept.
  // The run names the copy as it names every path.
  if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  const std::string name = "odd\xFF\tna\\me.log";
  const std::string log = Write("site/" + name, "old\r\n");
  const ino_t original = Stat(log).st_ino;
  converter_tests::OtherProgram program;
  converter_tests::HeldCall swap(running_, SYS_renameat2);
  std::thread meanwhile([&] {
    // Once the names are swapped: the original under the temporary's name, the copy under the file's.
    std::string temp;
    EXPECT_TRUE(swap.Hold(false, [&] {
      for (const auto& e : std::filesystem::directory_iterator(root_ / "site"))
        if (zfiles::AtomicFile::IsTemporaryName(e.path().filename().string()) && Stat(e.path()).st_ino == original)
          temp = e.path().string();
      return !temp.empty();
    })) << "zhost never swapped the names";
    converter_tests::PastTheTickOf(log, Path("tick"));
    program.Start(log, [](const std::string& path) { std::ofstream(path, std::ios::app) << "more\r\n"; });
    ::chmod(temp.c_str(), 0640);
    swap.Release();
  });
  HostRun r = Zhost({"convert", Path("site"), "--to", "unix", "--set", "Language=1"}, 0,
                    Slowed("renameat2", converter_tests::Held("renameat2", false, true)));
  meanwhile.join();
  program.Wait();
  const std::string shown = Path("site") + "/odd\\xFF\\tna\\\\me.log";
  EXPECT_NE(r.out.find("not converted: " + shown +
                       ": modifié pendant la conversion, et un autre programme a aussi écrit dans la copie "
                       "convertie, gardée sous le nom " +
                       shown + ".converted\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(Read(log), "old\r\n");
  EXPECT_EQ(Read(log + ".converted"), "old\nmore\r\n");
  EXPECT_EQ(EntryCount("site"), 2) << "nothing else left";
}

TEST_F(ZhostConvert, AMissingFolderOrAFileIsRefusedInOneLine) {
  std::string file = Write("site/a.txt", "x\r\n");
  struct Case {
    std::string folder, message;
  } cases[] = {
      {Path("missing"), "zhost convert: " + Path("missing") + ": no such folder\n"},
      {file, "zhost convert: " + file + " is not a folder\n"},
  };
  for (const auto& c : cases) {
    HostRun r = Zhost({"convert", c.folder, "--to", "unix"});
    EXPECT_EQ(r.status, 1) << c.folder;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Read(file), "x\r\n");
}

TEST_F(ZhostConvert, ConvertsAndExitsZero) {
  std::string a = Write("site/a.txt", "one\r\n");
  Write("site/bin.txt", std::string("b\0\r\n", 4));
  std::filesystem::create_symlink(root_ / "site" / "a.txt", root_ / "site" / "link.txt");
  HostRun r = Zhost({"convert", Path("site"), "--to", "unix"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("End of Convertion.\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("skipped:"), std::string::npos) << "skips are listed only with --verbose";
  EXPECT_EQ(Read(a), "one\n");

  r = Zhost({"convert", Path("site"), "--to", "dos", "--verbose"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("skipped: " + Path("site/bin.txt") + ": not text\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("skipped: " + Path("site/link.txt") + ": symbolic link\n"), std::string::npos) << r.out;

  // A pipe named like text is named too, never opened (the run would wait on it for ever).
  ASSERT_EQ(::mkfifo(Path("site/feed.txt").c_str(), 0644), 0);
  r = Zhost({"convert", Path("site"), "--to", "unix", "--verbose"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("skipped: " + Path("site/feed.txt") + ": not a regular file\n"), std::string::npos) << r.out;
}

TEST_F(ZhostConvert, AFileAnotherProgramWritesIsNotConvertedAndNamedInTheRunsLanguage) {
  std::string log = Write("site/app.log", "one\r\n");
  std::string page = Write("site/page.htm", "two\r\n");
  struct {
    const char* language;
    std::string end, reason;
  } cases[] = {
      {"2", "End of Convertion. 1 File Could Not Be Converted.", "in use by another program"},
      {"1", "Convertion des Fichiers Terminée. 1 Fichier n'a pu être Converti.", "utilisé par un autre programme"},
  };
  for (const auto& c : cases) {
    converter_tests::Writer logger;
    ASSERT_TRUE(logger.Open(log, O_WRONLY | O_APPEND, false));
    HostRun r = Zhost({"convert", Path("site"), "--to", c.language[0] == '1' ? "mac" : "unix", "--set",
                       std::string("Language=") + c.language});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.end + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not converted: " + log + ": " + c.reason + "\n"), std::string::npos) << r.out;
    logger.Write("later\r\n");
  }
  EXPECT_EQ(Read(log), "one\r\nlater\r\nlater\r\n") << "every line the program wrote is in its file";
  EXPECT_EQ(Read(page), "two\r");
  EXPECT_EQ(EntryCount("site"), 2);
}

TEST_F(ZhostConvert, ALeftoverOfAnInterruptedRunIsRemovedAndNamedAFileNamedLikeOneIsNot) {
  std::string page = Write("site/page.htm", "one\r\n");
  const std::string mine = Write("site/.notes.txt.a1B2c3d4.zelmar-tmp", "my own words\r\n");
  // A run killed between naming its temporary and the rename.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    zfiles::hooks::SetBeforeReplace([&](int, const std::string& temp) {
      (void)!::write(ready[1], temp.data(), temp.size());
      ::_exit(0);
    });
    zfiles::AtomicFile out;
    if (out.Open(AT_FDCWD, page, 0644) == 0 && ::write(out.Fd(), "one\n", 4) == 4) out.Commit();
    ::_exit(1);
  }
  char buf[512];
  ssize_t n = ::read(ready[0], buf, sizeof buf);
  ::waitpid(pid, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_GT(n, 0);
  const std::string leftover = Path("site/" + std::string(buf, static_cast<std::size_t>(n)));
  HostRun r = Zhost({"convert", Path("site"), "--to", "unix"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("removed: " + leftover + ": temporary copy left by an interrupted conversion, removed\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("removed: " + mine), std::string::npos) << r.out;
  EXPECT_EQ(Read(mine), "my own words\r\n");
  EXPECT_EQ(Read(page), "one\n");
  EXPECT_EQ(EntryCount("site"), 2);
}

TEST_F(ZhostConvert, AFileOfAnInterruptedRunThatTheScanKeepsIsNamedWithWhy) {
  // Runs killed in a replacement: one after the swap, whose original, under the temporary's name,
  // a program then wrote a line to (its open had been held by the lease); one that had given its
  // copy a second name. A later run keeps both files and names each, and why, in its language.
  struct {
    const char* name;
    bool swapped;  // killed after the swap; otherwise after the copy's second name
    const char* language;
    std::string why;
  } cases[] = {
      {"f.txt", true, "2",
       "file left by an interrupted conversion, kept: another program wrote to it since, and what it wrote may be in "
       "no other file"},
      {"g.txt", false, "1",
       "copie convertie laissée par une conversion interrompue, gardée : elle porte aussi un autre nom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Write(std::string("site/") + c.name, "one\r\n");
    if (::fork() == 0) {
      zfiles::AtomicFile out;
      if (out.Open(AT_FDCWD, file, 0644) != 0 || ::write(out.Fd(), "one\n", 4) != 4 || out.Name() != 0) ::_exit(1);
      if (c.swapped ? out.Exchange() != 0 : out.LinkAs(std::string(c.name) + ".converted") != 0) ::_exit(1);
      ::raise(SIGKILL);
    }
    ::wait(nullptr);
    const std::string hidden = HiddenIn("site");
    ASSERT_FALSE(hidden.empty());
    const std::string temp = Path("site/" + hidden);
    if (c.swapped) std::ofstream(temp, std::ios::app) << "logger\r\n";
    const std::string before = Read(temp);
    HostRun r = Zhost({"convert", Path("site"), "--to", "unix", "--set", std::string("Language=") + c.language});
    EXPECT_NE(r.out.find("kept: " + temp + ": " + c.why + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(Read(temp), before) << "kept whole";
    for (const auto& e : std::vector<std::filesystem::path>(std::filesystem::directory_iterator(root_ / "site"), {}))
      std::filesystem::remove(e);
  }
}

TEST_F(ZhostConvert, UnderAFileSizeLimitTheFileFailsAloneWithItsReason) {
  std::string small = Write("site/a.txt", "one\n");
  std::string text;
  while (text.size() < (1u << 20)) text += "line\n";
  std::string big = Write("site/big.txt", text);
  HostRun r = Zhost({"convert", Path("site"), "--to", "dos"}, 256 * 1024);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("End of Convertion. 1 File Could Not Be Converted.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not converted: " + big + ": file too large\n"), std::string::npos) << r.out;
  EXPECT_EQ(Read(small), "one\r\n");
  EXPECT_EQ(Read(big), text);
  EXPECT_EQ(EntryCount("site"), 2) << "no temporary left behind";
}

TEST_F(ZhostConvert, ANameHoldingLineBreaksTabsOrBidiMarksNeitherHidesAFailureNorShowsRaw) {
  // A name may hold any byte but "/": here one that reads like further result lines, a backslash
  // and a right-to-left isolate (U+2067), on a read-only file that cannot be converted.
  const std::string name = "evil\nfailed\t0\nx\\y\xE2\x81\xA7.txt";
  std::string locked = Write("site/" + name, "a\r\n");
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  std::string ok = Write("site/ok.txt", "b\r\n");
  HostRun r = Zhost({"convert", Path("site"), "--to", "unix"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const std::string shown = Path("site") + "/evil\\nfailed\\t0\\nx\\\\y\\u2067.txt";
  EXPECT_NE(r.out.find("not converted: " + shown + ": read-only file\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\xE2\x81\xA7"), std::string::npos) << "the isolate is printed as an escape";
  EXPECT_EQ(Read(locked), "a\r\n");
  EXPECT_EQ(Read(ok), "b\n");
}

TEST_F(ZhostConvert, AFolderThatCannotBeReadIsNamedAndFailsTheRun) {
  std::string a = Write("site/a.txt", "one\r\n");
  MakeDeepTree("site/deep", 20, "b.txt", "two\r\n");
  HostRun r = Zhost({"convert", Path("site"), "--to", "unix"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("End of Convertion. 1 Folder Could Not Be Read.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not read: " + Path("site/deep") + "/"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": path too long\n"), std::string::npos) << r.out;
  EXPECT_EQ(Read(a), "one\n");
}

}  // namespace
