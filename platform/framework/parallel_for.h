// Runs a loop body over chunks of an index range on several threads. The
// body gets [begin, end) and must not touch what another chunk touches; an
// exception from any chunk stops the others from starting new chunks and is
// rethrown once all have ended. A body that writes only the slots of its own
// indices gives the same result on any number of threads. The threads that
// help the caller wait between loops in a pool of this library's own, so
// that a calculation of a dozen loops does not start and end a dozen sets
// of threads.
#pragma once

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/framework/process_owned.h"

namespace zfw {

// The cores this process may run on (a process pinned to one core runs its
// loops on one thread).
inline size_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int allowed = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  return allowed > 0 ? static_cast<size_t>(allowed) : std::thread::hardware_concurrency();
}

// The most threads a loop may use: ZARVO_THREADS when it is a whole number
// from 1 (serial) to 256, else the usable cores, at most 8.
inline size_t ThreadLimit() {
  if (const char* text = std::getenv("ZARVO_THREADS")) {
    size_t n = 0;
    const char* end = text + std::strlen(text);
    if (auto [last, error] = std::from_chars(text, end, n);
        error == std::errc() && last == end && n >= 1 && n <= 256)
      return n;
  }
  return std::clamp<size_t>(UsableCores(), 1, 8);
}

// At most ThreadLimit() threads; fewer when the range is short (grain: the
// smallest chunk worth a thread).
inline size_t WorkerCount(size_t count, size_t grain) {
  return std::clamp<size_t>(count / std::max<size_t>(grain, 1), 1, ThreadLimit());
}

// Threads that help the callers of ParallelFor, started as the loops ask
// for them and kept until the library is unloaded. A caller posts its loop
// with the number of helpers it wants, works on it itself, and at the end
// takes back the places no helper has taken: it waits only for helpers
// already at work. A loop run inside a loop's body therefore never waits
// for a thread that is busy with the outer loop.
class HelperPool {
 public:
  // A loop posted to the pool: run(context) for each helper that joins.
  struct Loop {
    void (*run)(void*);
    void* context;
    size_t places;  // helpers still wanted
    size_t working = 0;
  };

  // The pool, made on first use. It ends with the library, its threads
  // joined; a child process forked from the pool's has none of its threads,
  // and its lock and waits may have been held at the fork: there it is left
  // to the system.
  static HelperPool& Instance() { return ProcessOwned<HelperPool>(); }

  ~HelperPool() {
    {
      std::lock_guard<std::mutex> lock(guard_);
      stopping_ = true;
    }
    posted_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Posts loop, runs own() (which must not throw) on this thread, then
  // withdraws loop once every helper that joined it has returned. In a
  // forked child own() does all the work.
  template <class Own>
  void Run(Loop& loop, Own&& own) {
    if (getpid() != owner_) {
      own();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(guard_);
      loops_.push_back(&loop);
      Grow(busy_ + loop.places);
    }
    posted_.notify_all();
    own();
    std::unique_lock<std::mutex> lock(guard_);
    loop.places = 0;
    loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
    finished_.wait(lock, [&] { return loop.working == 0; });
  }

 private:
  friend HelperPool& ProcessOwned<HelperPool>();
  HelperPool() = default;

  // At least wanted threads, as far as the system gives them.
  void Grow(size_t wanted) {
    try {
      while (threads_.size() < wanted) threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      // No more threads to be had: the ones there are do the work.
    }
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(guard_);
    for (;;) {
      Loop* loop = nullptr;
      posted_.wait(lock, [&] { return stopping_ || (loop = Wanting()) != nullptr; });
      if (!loop) return;
      --loop->places;
      ++loop->working;
      ++busy_;
      lock.unlock();
      loop->run(loop->context);
      lock.lock();
      --busy_;
      if (--loop->working == 0) finished_.notify_all();
    }
  }

  Loop* Wanting() const {
    for (Loop* loop : loops_)
      if (loop->places > 0) return loop;
    return nullptr;
  }

  std::mutex guard_;
  std::condition_variable posted_, finished_;
  std::vector<Loop*> loops_;
  std::vector<std::thread> threads_;
  const pid_t owner_ = getpid();
  size_t busy_ = 0;
  bool stopping_ = false;
};

// Chunks of grain indices go to whichever thread is free, so that uneven
// work evens out.
template <class Body>
void ParallelFor(size_t count, size_t grain, Body&& body) {
  grain = std::max<size_t>(grain, 1);
  const size_t workers = WorkerCount(count, grain);
  if (workers == 1) {
    body(size_t{0}, count);
    return;
  }
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex guard;
  auto run = [&] {
    try {
      for (size_t begin; (begin = next.fetch_add(grain)) < count;)
        body(begin, std::min(count, begin + grain));
    } catch (...) {
      std::lock_guard<std::mutex> lock(guard);
      if (!failure) failure = std::current_exception();
      next = count;
    }
  };
  HelperPool::Loop loop{[](void* context) { (*static_cast<decltype(run)*>(context))(); }, &run, workers - 1};
  HelperPool::Instance().Run(loop, run);
  if (failure) std::rethrow_exception(failure);
}

// Resizes v to count elements, the pages of its new memory first written on
// threads: a vector grown by megabytes at once otherwise has the kernel
// fault in and clear its pages one by one on the calling thread, for longer
// than the elements take to write. The new elements are then constructed
// as by resize, into memory already there.
template <class T, class Allocator>
void ResizeFaultedOnThreads(std::vector<T, Allocator>& v, size_t count) {
  constexpr size_t kPageBytes = 4096, kPagesPerChunk = 64;
  if (count <= v.size()) {
    v.resize(count);
    return;
  }
  v.reserve(count);
  // The new elements' bytes, allocated and not yet holding objects.
  char* const memory = reinterpret_cast<char*>(v.data() + v.size());
  const size_t bytes = (count - v.size()) * sizeof(T);
  ParallelFor((bytes + kPageBytes - 1) / kPageBytes, kPagesPerChunk, [&](size_t begin, size_t end) {
    for (size_t page = begin; page < end; ++page)
      *static_cast<volatile char*>(memory + std::min(bytes - 1, page * kPageBytes)) = 0;
  });
  v.resize(count);
}

}  // namespace zfw
