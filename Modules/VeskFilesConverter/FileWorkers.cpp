/*
 * Runs one piece of work per index on a few threads, each owning its own FileConverter, while the
 * calling thread gets done(i) in index order. Run publishes the work, the count and fresh ready
 * and errors slots under the one mutex, then wakes the workers. Each worker claims the next index,
 * runs it unlocked, and records its completion and any exception. Threads start lazily in Start
 * and are joined by the destructor.
 */
#include "FileWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zconv {

struct FileWorkers::Shared {
  std::mutex m;
  std::condition_variable wake;      // work to take, or stop
  std::condition_variable finished;  // one more index done
  std::vector<std::thread> threads;
  bool stop = false;
  const Work* work = nullptr;
  std::size_t count = 0;
  std::size_t next = 0;  // first index not taken yet
  unsigned busy = 0;     // indices taken and not finished
  std::vector<char> ready;
  std::vector<std::exception_ptr> errors;
};

FileWorkers::FileWorkers(unsigned threads, bool durable) : durable_(durable), own_(durable) {
  if (threads == 0) {
    unsigned cpus = std::thread::hardware_concurrency();
    // For example, 8 processors give 4 threads; 1 processor, or an unknown count of 0, gives none,
    // so all work runs on the caller.
    threads = cpus <= 1 ? 0 : std::min(cpus, 4u);
  }
  threads_ = threads;
}

FileWorkers::~FileWorkers() {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->m);
    shared_->stop = true;
  }
  shared_->wake.notify_all();
  for (auto& t : shared_->threads) t.join();
}

void FileWorkers::Start() {
  shared_ = std::make_unique<Shared>();
  try {
    for (unsigned i = 0; i < threads_; ++i) shared_->threads.emplace_back(&FileWorkers::Loop, shared_.get(), durable_);
  } catch (const std::system_error&) {
    // Fewer threads than asked: the ones started do the work (none: the calling thread does).
  }
}

void FileWorkers::Loop(Shared* s, bool durable) {
  FileConverter files(durable);
  std::unique_lock lock(s->m);
  for (;;) {
    // Needing `work` set keeps idle workers asleep between runs.
    s->wake.wait(lock, [s] { return s->stop || (s->work && s->next < s->count); });
    if (s->stop) return;
    std::size_t i = s->next++;
    ++s->busy;
    const Work& work = *s->work;
    lock.unlock();
    std::exception_ptr error;
    try {
      work(i, files);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    // Recorded under the lock before notifying, so Run never sees ready without its error.
    s->ready[i] = 1;
    s->errors[i] = error;
    --s->busy;
    s->finished.notify_all();
  }
}

void FileWorkers::Run(std::size_t count, const Work& work, const Done& done) {
  if (count > 1 && threads_ > 0 && !shared_) Start();
  if (count <= 1 || !shared_ || shared_->threads.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i, own_);
      done(i);
    }
    return;
  }
  Shared& s = *shared_;
  std::unique_lock lock(s.m);
  s.work = &work;
  s.count = count;
  s.next = 0;
  s.ready.assign(count, 0);
  s.errors.assign(count, nullptr);
  s.wake.notify_all();
  // Whatever happens, no worker is left holding `work` once Run returns.
  auto settle = [&] {
    // Claiming ends once next equals count; waiting for busy to reach 0 lets in-flight work, which
    // still references `work`, finish.
    s.next = s.count;
    s.finished.wait(lock, [&] { return s.busy == 0; });
    s.work = nullptr;
    s.count = s.next = 0;
  };
  try {
    for (std::size_t i = 0; i < count; ++i) {
      // Waiting index by index keeps done in order, even when a later index finishes first.
      s.finished.wait(lock, [&] { return s.ready[i] != 0; });
      if (s.errors[i]) std::rethrow_exception(s.errors[i]);
      lock.unlock();
      done(i);
      lock.lock();
    }
  } catch (...) {
    if (!lock.owns_lock()) lock.lock();
    settle();
    throw;
  }
  settle();
}

}  // namespace zconv
