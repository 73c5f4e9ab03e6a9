/*
 * Tests for folder listing and for choosing files to convert, run against a temporary tree from
 * the TempTree fixture. ListFolders and ListFileNames are checked for order, links and missing
 * folders. ListFilesToConvert is checked for which files it lists, and ScanCounts for which it
 * skips with a reason, including open errors injected through hooks::SetOpenFault and files
 * swapped just before they are read. Folders beyond the path limit, or reached with no descriptor
 * left, are tried in forked children. The small helpers ContentTypeOfPath, IsConvertibleType and
 * WithSlash are checked last.
 */
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <climits>
#include <cstring>
#include <functional>
#include <map>

#include "FolderScan.h"
#include "TempTree.h"

using namespace zelmar::converter;

namespace {

// Gives the TempTree fixture (root_, Path, Write, MakeDeepTree) its own suite name for these
// tests.
class ConverterScan : public TempTree {};

TEST_F(ConverterScan, FoldersInOrderWithoutLinks) {
  for (const char* d : {"b", "a/z", "a/c/deep", "B"}) std::filesystem::create_directories(root_ / d);
  std::filesystem::create_directory_symlink(root_ / "a", root_ / "link");
  std::string r = root_.string();
  // The order is byte-wise and depth-first: "B" (0x42) comes before "a" (0x61), and each folder
  // comes right before its own sub-folders. "link" is missing because the symbolic link to "a" is
  // not followed.
  std::vector<std::string> expected = {r, r + "/B", r + "/a", r + "/a/c", r + "/a/c/deep", r + "/a/z", r + "/b"};
  EXPECT_EQ(ListFolders(r), expected);
  // A root given with its separator gives the same sub-folder paths.
  auto withSlash = ListFolders(r + "/");
  EXPECT_EQ(withSlash.size(), expected.size());
  // Index 1 is the first sub-folder, with one separator between root and name, not two.
  EXPECT_EQ(withSlash[1], r + "/B");
}

TEST_F(ConverterScan, UnreadableFolderHasNoChildren) {
  // A missing folder still lists itself as the one entry, with nothing under it.
  EXPECT_EQ(ListFolders(Path("missing")).size(), 1u);
  int error = 0;
  // The failure is reported only through the errno out-parameter; the returned list is just empty.
  EXPECT_TRUE(ListFileNames(Path("missing"), &error).empty());
  EXPECT_EQ(error, ENOENT);
}

TEST_F(ConverterScan, ChoosesTextFilesByTypeAndFormat) {
  // The three files of the classic case, plus the kinds the scan must leave out.
  Write("a.html", "<p>\r\n</p>\r\n");
  Write("b.txt", "plain\nunix\n");
  Write("c.gif", "GIF89a\r\n");
  Write("d.js", "no line end");
  Write("e.txt", "");
  Write("f.txt", std::string("bin\r\n\0", 6));
  Write("g.vbs",
        "\xFF\xFE"
        "a\r\n");
  Write("h.css", "body {}\r\n");
  Write("sub/i.html", "x\r\n");
  std::filesystem::create_symlink(root_ / "a.html", root_ / "j.html");
  // A pipe and a socket named like text: never opened (a pipe would block the scan), but named.
  ASSERT_EQ(::mkfifo(Path("k.txt").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the terminating NUL that strcpy writes, hence the strict less-than.
  ASSERT_LT(Path("l.html").size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, Path("l.html").c_str());
  // bind creates the socket file l.html in the folder; it stays there after close, so the second
  // scan below meets it too.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::map<std::string, int> asked;
  // Wraps ContentTypeOfPath to count how often each path is asked about; the result is left
  // unchanged.
  ContentTypeFn type = [&](const std::string& path) {
    ++asked[path];
    return ContentTypeOfPath(path);
  };
  FileConverter files(false);
  ScanCounts counts;
  auto listed = ListFilesToConvert(root_.string(), LineEnd::Unix, type, files, &counts);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].path, Path("a.html"));
  EXPECT_EQ(listed[0].format, LineEnd::Dos);
  EXPECT_EQ(listed[1].path, Path("d.js"));   // no line end is DOS
  EXPECT_EQ(listed[2].path, Path("e.txt"));  // so is an empty file
  // The two are f.txt (a NUL byte) and g.vbs (a UTF-16 mark). c.gif and h.css are neither counted
  // here nor added to skipped.
  EXPECT_EQ(counts.notText, 2);
  EXPECT_EQ(counts.unreadable, 0);
  ::close(sock);
  // Every file of the folder asked once, the link, pipe and socket too (to note them); the
  // sub-folder never.
  EXPECT_EQ(asked.size(), 11u);
  for (const auto& [path, n] : asked) EXPECT_EQ(n, 1) << path;
  // What was left out, and why, in name order; none of it counts as a file not converted.
  const std::pair<std::string, std::string> skipped[] = {{"f.txt", "not text"},
                                                         {"g.vbs", "not text"},
                                                         {"j.html", "symbolic link"},
                                                         {"k.txt", "not a regular file"},
                                                         {"l.html", "not a regular file"}};
  ASSERT_EQ(counts.skipped.size(), std::size(skipped));
  for (std::size_t i = 0; i < std::size(skipped); ++i) {
    EXPECT_EQ(counts.skipped[i].path, Path(skipped[i].first));
    EXPECT_EQ(counts.skipped[i].Text(), skipped[i].second) << skipped[i].first;
    EXPECT_FALSE(counts.skipped[i].unreadable) << skipped[i].first;
  }
  // Index 3 is k.txt, the pipe; Text takes a language, and English is what the other calls get.
  EXPECT_EQ(counts.skipped[3].Text(TextLanguage::French), "pas un fichier ordinaire");

  // The counts argument may be left out. Towards DOS, only b.txt (Unix) is listed; a.html, d.js
  // and e.txt are already taken as DOS.
  auto toDos = ListFilesToConvert(root_.string(), LineEnd::Dos, type, files);
  ASSERT_EQ(toDos.size(), 1u);
  EXPECT_EQ(toDos[0].path, Path("b.txt"));
  EXPECT_EQ(toDos[0].format, LineEnd::Unix);
}

TEST_F(ConverterScan, ANulByteFarBehindTheFirstLineEndsKeepsTheFileOffTheList) {
  // The NUL lies about 600 KiB in, so the check must look past the first line ends and far into
  // the file. plain.txt is the same text without the NUL and is still listed.
  Write("late-nul.txt", "a\r\nb\n" + std::string(600 * 1024, 'x') + std::string(1, '\0') + "\r\n");
  Write("plain.txt", "a\r\nb\n" + std::string(600 * 1024, 'x') + "\r\n");
  FileConverter files(false);
  ScanCounts counts;
  auto listed = ListFilesToConvert(root_.string(), LineEnd::Unix, ContentTypeOfPath, files, &counts);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].path, Path("plain.txt"));
  EXPECT_EQ(counts.notText, 1);
}

TEST_F(ConverterScan, UnreadableFilesAndFoldersAreCountedWithTheirReason) {
  std::string locked = Write("locked.txt", "a\r\n");
  Write("open.txt", "b\r\n");
  // The hook makes opening exactly this path fail with EACCES. It is cleared with an empty
  // function right after the scan so that later opens are not affected.
  hooks::SetOpenFault([&](const std::string& p) { return p == locked ? EACCES : 0; });
  FileConverter files(false);
  ScanCounts counts;
  auto listed = ListFilesToConvert(root_.string(), LineEnd::Unix, ContentTypeOfPath, files, &counts);
  hooks::SetOpenFault({});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(counts.unreadable, 1);
  ASSERT_EQ(counts.skipped.size(), 1u);
  EXPECT_EQ(counts.skipped[0].path, locked);
  EXPECT_EQ(counts.skipped[0].Text(), "permission denied");
  EXPECT_FALSE(counts.skipped[0].folder);
  // A folder that cannot be read is counted as a folder, not as a file.
  ListFilesToConvert(Path("gone"), LineEnd::Unix, ContentTypeOfPath, files, &counts);
  EXPECT_EQ(counts.unreadable, 1);
  EXPECT_EQ(counts.unreadableFolders, 1);
  EXPECT_EQ(counts.skipped.back().path, Path("gone") + "/");
  EXPECT_EQ(counts.skipped.back().Text(), "no longer there");
  EXPECT_TRUE(counts.skipped.back().folder);
}

// A file listed as a plain file and replaced before the scan reads it is named with what stands
// there now, not with a bare system error ("Invalid argument", "Too many levels of symbolic links").
TEST_F(ConverterScan, AFileReplacedBeforeItIsReadIsNamedWithWhatReplacedIt) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> replace;
    const char* reason;
  };
  const std::string outside = Write("other/target.txt", "o\r\n");
  // The hook runs when the scan opens the file: it deletes the regular file it listed and puts a
  // pipe, folder or link in its place, so the open meets something else.
  const Case cases[] = {
      {"pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "not a regular file"},
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "not a regular file"},
      {"link", [&](const std::string& p) { std::filesystem::create_symlink(outside, p); },
       "outside the folder or through a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = Write("swapped.txt", "a\r\n");
    hooks::SetOpenFault([&](const std::string& p) {
      if (p == path) {
        std::filesystem::remove(p);
        c.replace(p);
      }
      return 0;
    });
    FileConverter files(false);
    ScanCounts counts;
    auto listed = ListFilesToConvert(root_.string(), LineEnd::Unix, ContentTypeOfPath, files, &counts);
    hooks::SetOpenFault({});
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(counts.unreadable, 1);
    ASSERT_EQ(counts.skipped.size(), 1u);
    EXPECT_EQ(counts.skipped[0].Text(), c.reason);
    std::filesystem::remove(path);
  }
}

TEST_F(ConverterScan, AFolderOutOfReachIsCountedAsAFolderWithWhyItCouldNotBeRead) {
  Write("top/a.txt", "a\r\n");
  // Twenty levels of long names are created; tooDeep grows one name at a time and stops at the
  // first path that reaches PATH_MAX.
  std::vector<std::string> names = MakeDeepTree("top", 20, "b.txt", "b\r\n");
  std::string tooDeep = Path("top");
  for (const auto& name : names)
    if ((tooDeep += "/" + name).size() >= PATH_MAX) break;
  struct Case {
    const char* name;
    std::string folder;
    bool withoutDescriptors;
    std::string reason;
  } cases[] = {
      {"beyond the path limit", tooDeep, false, "path too long"},
      {"no descriptor left", Path("top"), true, "too many open files"},
  };
  for (const auto& c : cases) {
    // In a child process, whose descriptors may run out without harm.
    pid_t pid = ::fork();
    if (pid == 0) {
      FileConverter files(false);
      if (c.withoutDescriptors) {
        // The limit of 64 descriptors is lowered, then dup is called until it fails, so the scan
        // cannot open even the top folder.
        rlimit few{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &few);
        while (::dup(0) >= 0) {
        }
      }
      ScanCounts counts;
      auto listed = ListFilesToConvert(c.folder, LineEnd::Unix, ContentTypeOfPath, files, &counts);
      // unreadable must stay 0, since the failure belongs to a folder, not a file. The path must
      // carry one trailing separator.
      const bool ok = listed.empty() && counts.unreadable == 0 && counts.unreadableFolders == 1 &&
                      counts.skipped.size() == 1 && counts.skipped[0].folder &&
                      counts.skipped[0].path == c.folder + "/" && counts.skipped[0].Text() == c.reason;
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
  }
}

TEST_F(ConverterScan, TheContentTypesAreZRRfcs) {
  // The type comes from the last name's extension, case-insensitively ("B.TXT"). An extension on a
  // parent folder ("/a.txt/b") does not count, and a backslash is an ordinary character, not a
  // separator.
  EXPECT_EQ(ContentTypeOfPath("/a/b.htx"), "text/html");
  EXPECT_EQ(ContentTypeOfPath("/a/B.TXT"), "text/plain");
  EXPECT_EQ(ContentTypeOfPath("/a.txt/b"), "application/octet-stream");
  EXPECT_EQ(ContentTypeOfPath("/a/x.txt\\y"), "application/octet-stream") << "a backslash is part of the name";
}

TEST_F(ConverterScan, ConvertibleTypes) {
  // The match is exact and case-sensitive: "TEXT/HTML" and "text/html " with a trailing space
  // fail, and so do text/css and text/asp.
  for (const char* t : {"application/x-cdf", "text/html", "application/x-perl", "text/plain", "text/tcl",
                        "text/javascript", "text/vbscript"})
    EXPECT_TRUE(IsConvertibleType(t)) << t;
  for (const char* t : {"", "text/css", "text/asp", "image/gif", "TEXT/HTML", "text/html "})
    EXPECT_FALSE(IsConvertibleType(t)) << t;
}

TEST_F(ConverterScan, WithSlash) {
  EXPECT_EQ(WithSlash("a"), "a/");
  EXPECT_EQ(WithSlash("a/"), "a/");
  // Any run of trailing separators becomes one; "/" stays "/".
  EXPECT_EQ(WithSlash("a//"), "a/");
  EXPECT_EQ(WithSlash("/"), "/");
}

}  // namespace
