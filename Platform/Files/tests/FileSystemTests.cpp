/*
 * Tests the file layer against a real temporary folder: folder listing, attributes, byte-exact
 * names, and how a file is replaced. The rich text box's SaveFile stands in for callers. Each test
 * builds its own TempDir, writes and reads raw bytes with Read and Write, and then checks the
 * result with stat or lstat. Some tests change the process umask, the write-failure hook or the
 * folder's bits, and each one sets them back before it ends.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Files/AtomicFile.h"
#include "Files/FileSystem.h"
#include "Controls/RichTextBox.h"

namespace fs = zfiles;
// The rich text box saves through the file writer: its saves are tried here.
using zcontrols::RichTextBox;
using zcontrols::rtfText;
using zcontrols::TextEncoding;
namespace stdfs = std::filesystem;

namespace {

// A uniquely named folder under the system temp directory, removed with everything in it when it
// goes out of scope.
class TempDir {
 public:
  TempDir() {
    std::string t = (stdfs::temp_directory_path() / "zcontrols-XXXXXX").string();
    path_ = ::mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    // Owner rights are added back first, because a test may leave the folder at 0555, and
    // remove_all could then not delete what it holds.
    stdfs::permissions(path_, stdfs::perms::owner_all, stdfs::perm_options::add, ec);
    stdfs::remove_all(path_, ec);
  }
  // Joins with "/" only and never normalises, so a backslash stays part of the name.
  std::string operator/(const std::string& n) const { return path_ + "/" + n; }
  std::u16string U() const { return zcom::Utf8ToUtf16(path_); }
  const std::string& Str() const { return path_; }

 private:
  std::string path_;
};

std::string Read(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Write(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

TEST(FileSystemTest, FolderEntriesComeSortedWithDotEntriesFirstAndLinkedFoldersLeftOut) {
  TempDir d;
  stdfs::create_directory(d / "b");
  stdfs::create_directory(d / "a");
  stdfs::create_directory(d / ".hidden");
  Write(d / "file.txt", "12345");
  // A link back to the folder itself; the listing leaves it out, so it cannot lead a recursive
  // walk into a loop.
  stdfs::create_directory_symlink(d.Str(), d / "loop");
  std::vector<fs::FindData> entries;
  ASSERT_TRUE(fs::ListFolder(d.U() + u"/", &entries));
  std::vector<std::u16string> names;
  for (auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u".", u"..", u".hidden", u"a", u"b", u"file.txt"}));
  // A dot name is hidden, so ".hidden" carries both the folder and hidden bits.
  EXPECT_EQ(entries[2].attributes, fs::kAttrDirectory | fs::kAttrHidden);
  EXPECT_EQ(entries[3].attributes, fs::kAttrDirectory);
  EXPECT_EQ(entries[5].attributes, fs::kAttrArchive);
  EXPECT_EQ(entries[5].size, 5u);
  EXPECT_GT(entries[5].creationTime, fs::FileTimeFromUnix(0));

  // A folder that does not exist gives false and also empties the vector that the earlier call
  // filled.
  EXPECT_FALSE(fs::ListFolder(zcom::Utf8ToUtf16(d / "missing"), &entries));
  EXPECT_TRUE(entries.empty());
}

TEST(FileSystemTest, BackslashIsANameCharacterAndNamesKeepTheirBytes) {
  TempDir d;
  stdfs::create_directory(d / "sub");
  Write(d / "sub\\x.txt", "12");  // a file named "sub\x.txt" beside the folder "sub"
  Write(d / "caf\xE9.txt", "123");
  Write(d / "caf\xEF\xBF\xBD.txt", "1234");
  std::vector<fs::FindData> entries;
  ASSERT_TRUE(fs::ListFolder(d.U(), &entries));
  std::vector<std::u16string> names;
  for (auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names,
            (std::vector<std::u16string>{u".", u"..", u"caf\xDCE9.txt", u"caf\uFFFD.txt", u"sub", u"sub\\x.txt"}));
  EXPECT_EQ(entries[2].size, 3u);
  EXPECT_EQ(entries[3].size, 4u);
  EXPECT_EQ(entries[5].size, 2u);
  // NativePath turns U+DCE9 back into the single byte, so a listed name reaches the same file
  // again.
  EXPECT_EQ(fs::NativePath(d.U() + u"/" + entries[2].name), d / "caf\xE9.txt");
  EXPECT_EQ(fs::GetFileAttributes(d.U() + u"/sub\\x.txt"), fs::kAttrArchive);
  // Backslash is not a separator, so this asks for one entry named "<folder>\sub" beside the temp
  // folder, and nothing has that name.
  EXPECT_EQ(fs::GetFileAttributes(d.U() + u"\\sub"), fs::kAttrInvalid) << "no folder is named like that";
  ASSERT_TRUE(fs::ListFolder(d.U() + u"/sub", &entries));
  EXPECT_EQ(entries.size(), 2u) << "the folder holds nothing; the file beside it is not in it";
}

TEST(FileSystemTest, AttributesByPath) {
  TempDir d;
  Write(d / "ro.txt", "x");
  ::chmod((d / "ro.txt").c_str(), 0444);
  stdfs::create_symlink(d / "nowhere", d / "dangling");
  EXPECT_EQ(fs::GetFileAttributes(zcom::Utf8ToUtf16(d / "ro.txt")), fs::kAttrArchive | fs::kAttrReadOnly);
  // The link is followed, and a link that leads nowhere has no attributes.
  EXPECT_EQ(fs::GetFileAttributes(zcom::Utf8ToUtf16(d / "dangling")), fs::kAttrInvalid);
  EXPECT_EQ(fs::GetFileAttributes(d.U()), fs::kAttrDirectory);
}

TEST(FileSystemTest, SaveFileWritesTheTextVerbatimAndKeepsThePermissionBits) {
  TempDir d;
  std::string target = d / "page.htm";
  Write(target, "old");
  ::chmod(target.c_str(), 0640);
  RichTextBox box(u"TextToSave");
  box.SetText(u"a\r\nb\nc\r\xE9");
  box.SaveFile(zcom::Utf8ToUtf16(target), rtfText, TextEncoding::Latin1);
  // With Latin1 the line breaks are kept as they were, and é is written as one byte.
  EXPECT_EQ(Read(target), std::string("a\r\nb\nc\r\xE9"));
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The file is replaced, but its 0640 bits carry over to the new file.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  box.SaveFile(zcom::Utf8ToUtf16(target));
  // The default encoding writes é as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(Read(target), "a\r\nb\nc\r\xC3\xA9");
}

TEST(FileSystemTest, SaveFileOverALinkReplacesItWithoutTakingTheTargetsBits) {
  TempDir d;
  std::string victim = d / "victim.txt";
  Write(victim, "keep");
  ::chmod(victim.c_str(), 0666);
  std::string link = d / "robots.txt";
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  mode_t mask = ::umask(022);
  RichTextBox box(u"TextToSave");
  box.SetText(u"new");
  box.SaveFile(zcom::Utf8ToUtf16(link));
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  // lstat shows that the link itself became a regular file. Its bits come from umask 022 (0666 &
  // ~022 = 0644), not from the 0666 target it used to point to.
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(Read(link), "new");
  EXPECT_EQ(Read(victim), "keep");
}

TEST(FileSystemTest, AFailureMidWriteLeavesTheOldFileIntactAndNoTemporaryBehind) {
  TempDir d;
  std::string target = d / "robots.txt";
  Write(target, "the good file");
  RichTextBox box(u"TextToSave");
  box.SetText(std::u16string(200000, u'x'));
  // The hook makes writes fail once 70000 bytes have gone out, partway through the
  // 200000-character text; -1 turns it off again.
  fs::testing::FailWritesAfter(70000);
  try {
    box.SaveFile(zcom::Utf8ToUtf16(target));
    ADD_FAILURE() << "no error";
  } catch (const zcom::ComError& e) {
    EXPECT_EQ(e.Number(), 75);
  }
  fs::testing::FailWritesAfter(-1);
  EXPECT_EQ(Read(target), "the good file");
  int count = 0;
  for (auto& e : stdfs::directory_iterator(d.Str())) {
    (void)e;
    ++count;
  }
  // Only the original file is left, so the temporary file was removed after the failure.
  EXPECT_EQ(count, 1);

  // A folder that cannot be written: the same error, nothing created.
  ::chmod(d.Str().c_str(), 0555);
  // Root ignores folder permissions, so this check runs only for other users.
  if (::geteuid() != 0) {
    EXPECT_THROW(box.SaveFile(zcom::Utf8ToUtf16(target)), zcom::ComError);
    EXPECT_EQ(Read(target), "the good file");
  }
}

}  // namespace

TEST(FileSystemTest, NewFilesTakeTheProcessMask) {
  TempDir d;
  const mode_t saved = ::umask(022);
  int n = 0;
  for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{0}}) {
    ::umask(mask);
    // For example, mask 027 gives 0666 & ~027 = 0640.
    EXPECT_EQ(fs::NewFileMode(), 0666 & ~mask) << std::oct << mask;
    const std::string path = d / ("new" + std::to_string(++n) + ".txt");
    fs::ReplaceFileContents(zcom::Utf8ToUtf16(path), "x");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << std::oct << mask;
    // umask returns the previous mask, which shows the save left the process mask as it found it.
    EXPECT_EQ(::umask(mask), mask);  // left as it was
  }
  ::umask(saved);
}

TEST(FileSystemTest, AFileWhoseBitsTheSystemWouldDropKeepsItsOldContents) {
  // For a user outside a file's group the kernel clears the set-group-ID bit, without an error,
  // when the bits are set: such a file is not replaced. (A set-group-ID folder gives the new file
  // the file's group, so no change of group is needed first.)
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to a second user and a group";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kUsers = 100;
  for (bool inGroup : {true, false}) {
    SCOPED_TRACE(inGroup ? "in the file's group" : "outside the file's group");
    TempDir d;
    const std::string target = d / "tool.pl";
    Write(target, "old");
    ASSERT_EQ(::chown(d.Str().c_str(), kNobody, kUsers), 0);
    ASSERT_EQ(::chmod(d.Str().c_str(), 02775), 0);
    ASSERT_EQ(::chown(target.c_str(), kNobody, kUsers), 0);
    ASSERT_EQ(::chmod(target.c_str(), 02755), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      const gid_t groups[] = {kUsers};
      // The child drops to the second user, keeping the group only when inGroup is set. Exit 10
      // means the drop failed, 1 means the write succeeded, 2 means error 75 and 3 means any other
      // error; _exit skips the child's copy of the test framework's cleanup.
      if (::setgroups(inGroup ? 1 : 0, groups) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(10);
      try {
        fs::ReplaceFileContents(zcom::Utf8ToUtf16(target), "new");
        ::_exit(1);
      } catch (const zcom::ComError& e) {
        ::_exit(e.Number() == 75 ? 2 : 3);
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), inGroup ? 1 : 2);
    EXPECT_EQ(Read(target), inGroup ? "new" : "old");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // In both cases the file keeps 02755: either the replacement kept the set-group-ID bit or the
    // old file stayed in place.
    EXPECT_EQ(st.st_mode & 07777, 02755u);
    int count = 0;
    for ([[maybe_unused]] auto& e : stdfs::directory_iterator(d.Str())) ++count;
    EXPECT_EQ(count, 1);
  }
}
