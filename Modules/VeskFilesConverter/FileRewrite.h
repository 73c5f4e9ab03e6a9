// Reading, checking and rewriting one file. A rewrite goes to a temporary file in the same folder,
// which is flushed and then renamed over the original with the original's permission bits: a
// failure at any step leaves the original as it was. Symbolic links are never opened.
#pragma once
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

  // `durable`: also push the temporary file's data to the disk before the rename.
  explicit FileConverter(bool durable = true);
  ~FileConverter();
  FileConverter(const FileConverter&) = delete;
  FileConverter& operator=(const FileConverter&) = delete;

  // Reads the file in pieces and reports its line ends (stops at the first NUL byte).
  FileProbe Probe(const std::string& path);

  // Reads the file once, detects its format again and, when it needs it, rewrites it for
  // `target`. A read-only file (no write permission bit, or not writable by this process) fails
  // with EACCES and is left alone.
  FileOutcome Convert(const std::string& path, std::int32_t target, const Progress& progress = {});

 private:
  bool ReadAll(int fd, std::uint64_t sizeHint, std::size_t* size, int* error);

  bool durable_;
  std::unique_ptr<char[]> data_;  // whole-file buffer, grown to the largest file seen
  std::size_t capacity_ = 0;
};

// Short text for an errno value, for messages.
std::string ErrorText(int error);

namespace hooks {
// Called before every write into a temporary file with the original's path and the offset of the
// write; a non-zero answer is taken as that write's errno. An empty function removes the hook.
void SetWriteFault(std::function<int(const std::string& path, std::uint64_t offset)> hook);
}  // namespace hooks

}  // namespace zconv
