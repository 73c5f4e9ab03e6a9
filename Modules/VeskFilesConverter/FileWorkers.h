// A few threads, each with a FileConverter of its own, for reading or rewriting many files at once.
// The work for each file runs on a worker; what follows from it runs on the calling thread, in the
// files' order.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>

#include "FileRewrite.h"

namespace zconv {

class FileWorkers {
 public:
  using Work = std::function<void(std::size_t index, FileConverter& files)>;
  using Done = std::function<void(std::size_t index)>;

  // `threads` 0: a few, by the number of processors (none on a single processor). The threads
  // start with the first Run that has more than one file.
  explicit FileWorkers(unsigned threads = 0, bool durable = false);
  ~FileWorkers();
  FileWorkers(const FileWorkers&) = delete;
  FileWorkers& operator=(const FileWorkers&) = delete;

  // Runs work(i) for every i below count, and done(i) on the calling thread for i = 0, 1, 2 ...
  // each once work(i) has finished. With one file, or no worker threads, everything runs on the
  // calling thread with Files(). An exception from work(i) or done(i) stops what has not started,
  // waits for what has, and is rethrown.
  void Run(std::size_t count, const Work& work, const Done& done);

  // The calling thread's own converter.
  FileConverter& Files() { return own_; }

 private:
  struct Shared;
  void Start();
  static void Loop(Shared* s, bool durable);

  unsigned threads_;
  bool durable_;
  FileConverter own_;
  std::unique_ptr<Shared> shared_;
};

}  // namespace zconv
