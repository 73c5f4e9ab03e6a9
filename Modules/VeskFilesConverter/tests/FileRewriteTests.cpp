#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "FileRewrite.h"
#include "TempTree.h"

using namespace zconv;

namespace {

class ConverterFile : public TempTree {
 protected:
  void TearDown() override {
    hooks::SetWriteFault({});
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
  FileOutcome r = files.Convert(p, kUnix, [&](std::uint64_t d, std::uint64_t t) { progress.push_back({d, t}); });
  EXPECT_EQ(r.outcome, Outcome::Converted);
  EXPECT_EQ(r.formatBefore, kDos);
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
    std::int32_t target;
    Outcome outcome;
  } cases[] = {
      {"already Unix", "a\nb\n", kUnix, Outcome::Unchanged},
      {"already DOS", "a\r\nb\r\n", kDos, Outcome::Unchanged},
      {"already Mac", "a\rb\r", kMac, Outcome::Unchanged},
      {"empty", "", kUnix, Outcome::Unchanged},
      {"no line end", "abc", kMac, Outcome::Unchanged},
      {"target 0", "a\r\nb\nc\r", 0, Outcome::Unchanged},
      {"target 4", "a\r\nb\nc\r", 4, Outcome::Unchanged},
      {"NUL byte", std::string("a\r\n\0b\r\n", 7), kUnix, Outcome::NotText},
      {"UTF-16 text", std::string("\xFF\xFE" "a\0\r\0\n\0", 8), kUnix, Outcome::NotText},
      // Larger than one read piece: the answer is only known at the end of the file.
      {"large, already Unix", std::string(1 << 20, 'x') + "\n", kUnix, Outcome::Unchanged},
      {"large, no line end", std::string(1 << 20, 'x'), kDos, Outcome::Unchanged},
      {"large, NUL far in", std::string(1 << 20, '\n') + std::string(1, '\0'), kDos, Outcome::NotText},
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
  FileOutcome r = files.Convert(p, kUnix);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_EQ(r.error, EACCES);
  EXPECT_EQ(Read(p), "a\r\nb\r\n");
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(ConverterFile, LargeReadOnlyFileAtTheTargetIsUnchanged) {
  std::string text = std::string(1 << 20, 'x') + "\n";
  std::string p = Write("ro.txt", text);
  ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
  EXPECT_EQ(files.Convert(p, kUnix).outcome, Outcome::Unchanged);
  FileOutcome r = files.Convert(p, kDos);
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
  FileOutcome r = files.Convert(p, kUnix);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_EQ(r.error, ENOSPC);
  EXPECT_GT(failedAt, 0u);
  EXPECT_EQ(Read(p), text);
  EXPECT_EQ(EntryCount(), 1);
  hooks::SetWriteFault({});
  EXPECT_EQ(files.Convert(p, kUnix).outcome, Outcome::Converted);
  EXPECT_EQ(Read(p).find('\r'), std::string::npos);
}

TEST_F(ConverterFile, SymbolicLinksAreNotFollowed) {
  std::string target = Write("real.txt", "a\r\nb\r\n");
  std::string link = Path("link.txt");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(files.Convert(link, kUnix).outcome, Outcome::Failed);
  EXPECT_NE(files.Probe(link).error, 0);
  EXPECT_EQ(Read(target), "a\r\nb\r\n");
  EXPECT_TRUE(S_ISLNK(Stat(link).st_mode));
}

TEST_F(ConverterFile, MissingFileAndFolderFail) {
  EXPECT_EQ(files.Convert(Path("gone.txt"), kUnix).outcome, Outcome::Failed);
  EXPECT_EQ(files.Probe(Path("gone.txt")).error, ENOENT);
  std::filesystem::create_directory(root_ / "dir.txt");
  FileOutcome r = files.Convert(Path("dir.txt"), kUnix);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_EQ(r.error, EISDIR);
}

TEST_F(ConverterFile, ProbeReadsInPieces) {
  // The CR sits in a later piece than the LF; the NUL of the second file far behind the start.
  std::string text(3u << 20, 'x');
  text[10] = '\n';
  text[(2u << 20) + 5] = '\r';
  FileProbe p = files.Probe(Write("a.txt", text));
  EXPECT_EQ(p.error, 0);
  EXPECT_EQ(p.size, text.size());
  EXPECT_EQ(p.info.Format(), kDos);
  text[(2u << 20) + 7] = '\0';
  EXPECT_FALSE(files.Probe(Write("b.txt", text)).info.isText);
}

TEST_F(ConverterFile, DurableRewrite) {
  FileConverter durable(true);
  std::string p = Write("d.txt", "x\ny\n");
  EXPECT_EQ(durable.Convert(p, kMac).outcome, Outcome::Converted);
  EXPECT_EQ(Read(p), "x\ry\r");
}

}  // namespace
