// Test fixture: a scratch folder of its own, removed afterwards, with small file helpers.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() / ("zconv-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    // Folder by folder through descriptors: a tree deeper than any path may be goes too.
    RemoveBelow(AT_FDCWD, root_.string());
  }

  // Makes `levels` nested folders with names of 250 bytes below `rel` (a tree deeper than a path
  // may be long from about 17 on) and a file `file` holding `bytes` in the deepest; gives the
  // folders' names, from the top.
  std::vector<std::string> MakeDeepTree(const std::string& rel, int levels, const std::string& file,
                                        const std::string& bytes) {
    std::filesystem::create_directories(root_ / rel);
    std::vector<std::string> names;
    int fd = ::open((root_ / rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels && fd >= 0; ++i) {
      names.push_back(std::string(1, static_cast<char>('a' + i % 26)) + std::string(249, 'd'));
      int next = ::mkdirat(fd, names.back().c_str(), 0755) == 0
                     ? ::openat(fd, names.back().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                     : -1;
      ::close(fd);
      fd = next;
    }
    EXPECT_GE(fd, 0) << "cannot make the deep tree";
    if (fd < 0) return names;
    int out = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_EQ(::write(out, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(out);
    ::close(fd);
    return names;
  }
  // Reads the file `file` below the folders `names` of `rel` (as MakeDeepTree made them).
  std::string ReadDeep(const std::string& rel, const std::vector<std::string>& names, const std::string& file) const {
    int fd = ::open((root_ / rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const auto& name : names) {
      int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    int in = ::openat(fd, file.c_str(), O_RDONLY | O_CLOEXEC);
    ::close(fd);
    std::string bytes;
    char buf[4096];
    for (ssize_t n; in >= 0 && (n = ::read(in, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
    if (in >= 0) ::close(in);
    return bytes;
  }

  std::string Path(const std::string& rel) const { return (root_ / rel).string(); }
  std::string Write(const std::string& rel, const std::string& bytes) {
    auto p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static struct stat Stat(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
  }
  // Names in a folder, hidden ones included (temporary files start with a dot).
  int EntryCount(const std::string& rel = "") const {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(root_ / rel)) ++n;
    return n;
  }

  std::filesystem::path root_;

 private:
  // Removes `name` in the folder `dirFd`, with everything below it.
  static void RemoveBelow(int dirFd, const std::string& name) {
    int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      DIR* dir = ::fdopendir(fd);
      std::vector<std::string> entries;
      while (const dirent* e = dir ? ::readdir(dir) : nullptr)
        if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") entries.push_back(e->d_name);
      for (const auto& entry : entries) RemoveBelow(::dirfd(dir), entry);
      dir ? ::closedir(dir) : ::close(fd);
    }
    if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) ::unlinkat(dirFd, name.c_str(), 0);
  }
};
