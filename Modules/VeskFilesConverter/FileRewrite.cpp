#include "FileRewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace zconv {

namespace {

std::mutex& FaultMutex() {
  static std::mutex m;
  return m;
}
std::function<int(const std::string&, std::uint64_t)>& FaultHook() {
  static std::function<int(const std::string&, std::uint64_t)> hook;
  return hook;
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

int OpenForReading(const std::string& path, struct stat* st, int* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (::fstat(fd, st) != 0) {
    *error = errno;
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st->st_mode)) {
    *error = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return -1;
  }
  return fd;
}

// Writes the converted output into the temporary file.
class FileSink : public OutputSink {
 public:
  FileSink(int fd, const std::string& original, std::uint64_t total, const FileConverter::Progress& progress)
      : fd_(fd), original_(original), total_(total), progress_(progress) {
    std::lock_guard lock(FaultMutex());
    hook_ = FaultHook();
  }
  bool Put(const char* data, std::size_t size, std::size_t inputDone) override {
    while (size > 0) {
      if (hook_) {
        if (int e = hook_(original_, offset_)) {
          error_ = e;
          return false;
        }
      }
      ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      if (n == 0) {
        error_ = EIO;
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
      offset_ += static_cast<std::uint64_t>(n);
    }
    if (progress_) progress_(inputDone, total_);
    return true;
  }
  int Error() const { return error_; }

 private:
  int fd_;
  const std::string& original_;
  std::uint64_t total_;
  const FileConverter::Progress& progress_;
  std::function<int(const std::string&, std::uint64_t)> hook_;
  std::uint64_t offset_ = 0;
  int error_ = 0;
};

std::string TempTemplate(const std::string& path) {
  auto slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.size() > 200) base = "zconv";
  return dir + "." + base + ".XXXXXX";
}

}  // namespace

FileConverter::FileConverter(bool durable)
    : durable_(durable), data_(new char[kPiece]), euid_(::geteuid()), egid_(::getegid()) {}
FileConverter::~FileConverter() = default;

bool FileConverter::ReadPiece(int fd, std::size_t* size, int* error) {
  std::size_t used = 0;
  while (used < kPiece) {
    ssize_t n = ::read(fd, data_.get() + used, kPiece - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  *size = used;
  return true;
}

FileProbe FileConverter::Probe(const std::string& path) {
  FileProbe r;
  struct stat st {};
  Fd fd(OpenForReading(path, &st, &r.error));
  if (fd.fd < 0) return r;
  r.size = static_cast<std::uint64_t>(st.st_size);
  LineEndScanner scan;
  for (;;) {
    std::size_t n = 0;
    if (!ReadPiece(fd.fd, &n, &r.error)) return r;
    scan.Feed(std::string_view(data_.get(), n));
    // The whole file is read even once CR and LF are both seen: a NUL byte anywhere means it is
    // not text and must not be listed.
    if (n < kPiece || scan.Settled()) break;
  }
  r.info = scan.Info();
  return r;
}

FileOutcome FileConverter::Convert(const std::string& path, std::int32_t target, const Progress& progress) {
  FileOutcome r;
  if (!IsPlatform(target)) {
    r.outcome = Outcome::Unchanged;
    return r;
  }
  struct stat st {};
  Fd in(OpenForReading(path, &st, &r.error));
  if (in.fd < 0) return r;
  LineEndScanner scan;
  std::size_t n = 0;
  if (!ReadPiece(in.fd, &n, &r.error)) return r;
  scan.Feed(std::string_view(data_.get(), n));
  bool whole = n < kPiece;  // the whole file is in the buffer
  auto settle = [&](Outcome ifChange) {
    r.formatBefore = scan.Info().Format();
    r.outcome = !scan.Info().isText ? Outcome::NotText : scan.Info().NeedsChange(target) ? ifChange : Outcome::Unchanged;
    return r;
  };
  if (whole && (!scan.Info().isText || !scan.Info().NeedsChange(target))) return settle(Outcome::Unchanged);

  // A file marked read-only stays as it is, even for a user allowed to replace it.
  bool readOnly = (st.st_mode & 0222) == 0;
  if (readOnly || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    int error = readOnly ? EACCES : errno;
    while (!whole && !scan.Settled()) {
      if (!ReadPiece(in.fd, &n, &r.error)) return r;
      scan.Feed(std::string_view(data_.get(), n));
      whole = n < kPiece;
    }
    r.error = error;
    return settle(Outcome::Failed);
  }

  std::string tmpName = TempTemplate(path);
  std::vector<char> name(tmpName.begin(), tmpName.end());
  name.push_back('\0');
  int tfd = ::mkostemp(name.data(), O_CLOEXEC);
  if (tfd < 0) {
    r.error = errno;
    return r;
  }
  Fd out(tfd);
  auto drop = [&]() {
    if (out.fd >= 0) ::close(out.Release());
    ::unlink(name.data());
  };
  auto fail = [&](int error) {
    drop();
    r.error = error;
    r.outcome = Outcome::Failed;
    return r;
  };
  if (::fchmod(out.fd, st.st_mode & 07777) != 0) return fail(errno);
  if (st.st_uid != euid_ || st.st_gid != egid_) {
    // Keep the owner and group where allowed; the permission bits are what must not change.
    if (::fchown(out.fd, st.st_uid, st.st_gid) == 0) ::fchmod(out.fd, st.st_mode & 07777);
  }
  FileSink sink(out.fd, path, static_cast<std::uint64_t>(st.st_size), progress);
  LineEndConverter convert(target, sink);
  for (;;) {
    if (!convert.Feed(std::string_view(data_.get(), n))) return fail(sink.Error() ? sink.Error() : EIO);
    if (whole) break;
    if (!ReadPiece(in.fd, &n, &r.error)) return fail(r.error);
    scan.Feed(std::string_view(data_.get(), n));
    if (scan.Settled()) break;
    whole = n < kPiece;
  }
  // The file may have changed since it was listed: only a real change replaces it.
  if (!scan.Info().isText || !scan.Info().NeedsChange(target)) {
    drop();
    return settle(Outcome::Unchanged);
  }
  if (!convert.Finish()) return fail(sink.Error() ? sink.Error() : EIO);
  if (durable_ && ::fdatasync(out.fd) != 0) return fail(errno);
  if (::close(out.Release()) != 0) return fail(errno);
  if (::rename(name.data(), path.c_str()) != 0) return fail(errno);
  r.formatBefore = scan.Info().Format();
  r.outcome = Outcome::Converted;
  return r;
}

std::string ErrorText(int error) { return std::strerror(error); }

namespace hooks {
void SetWriteFault(std::function<int(const std::string& path, std::uint64_t offset)> hook) {
  std::lock_guard lock(FaultMutex());
  FaultHook() = std::move(hook);
}
}  // namespace hooks

}  // namespace zconv
