// Reading, checking and rewriting one file. A rewrite goes to a temporary file in the same folder,
// which is flushed and then renamed over the original with the original's permission bits: a
// failure at any step leaves the original as it was. Symbolic links are never opened.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "LineEnds.h"

namespace zconv {

struct FileProbe {
  int error = 0;  // errno of a failed open or read; 0 when the file was read
  LineEndInfo info;
  std::uint64_t size = 0;
};

enum class Outcome {
  Converted,  // rewritten with the target's line ends
  Unchanged,  // already at the target, no line end to change, or empty: not written
  NotText,    // holds a NUL byte or a wide byte-order mark: not written
  Failed,     // could not be read or written (error says why); the original is intact
};

struct FileOutcome {
  Outcome outcome = Outcome::Failed;
  int error = 0;
  std::int32_t formatBefore = kDos;
};

class FileConverter {
 public:
  // (input bytes done, input bytes in all), called as the output is written and once at the end.
  using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

  // The temporary file is complete and closed before the rename; `durable` also pushes its data
  // to the disk first (slower by far on a real disk).
  explicit FileConverter(bool durable = false);
  ~FileConverter();
  FileConverter(const FileConverter&) = delete;
  FileConverter& operator=(const FileConverter&) = delete;

  // Reads the file in pieces and reports its line ends and its size. Stops at the first NUL byte,
  // and as soon as both CR and LF have been seen (a NUL further on is then left to Convert).
  FileProbe Probe(const std::string& path);

  // Reads the file once, in pieces, converting as it goes into the temporary file, and detects
  // its format again on the way: only a text that needs a change for `target` replaces the
  // original. A read-only file (no write permission bit, or not writable by this process) that
  // needs a change fails with EACCES and is left alone.
  FileOutcome Convert(const std::string& path, std::int32_t target, const Progress& progress = {});

 private:
  static constexpr std::size_t kPiece = 1 << 18;
  // Fills the buffer from the file; *size < kPiece only at the end of the file.
  bool ReadPiece(int fd, std::size_t* size, int* error);

  bool durable_;
  std::unique_ptr<char[]> data_;  // one piece of input, sized once
  uid_t euid_;                    // this process's owner and group, asked once
  gid_t egid_;
};

// Short text for an errno value, for messages.
std::string ErrorText(int error);

namespace hooks {
// Called before every write into a temporary file with the original's path and the offset of the
// write; a non-zero answer is taken as that write's errno. An empty function removes the hook.
void SetWriteFault(std::function<int(const std::string& path, std::uint64_t offset)> hook);
}  // namespace hooks

}  // namespace zconv
