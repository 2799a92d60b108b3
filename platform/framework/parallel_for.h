// Runs a loop body over chunks of an index range on several threads. The
// body gets [begin, end) and must not touch what another chunk touches; an
// exception from any chunk stops the others from starting new chunks and is
// rethrown once all have ended. A body that writes only the slots of its own
// indices gives the same result on any number of threads.
#pragma once

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  try {
    for (size_t w = 1; w < workers; ++w) threads.emplace_back(run);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there are do the work.
  }
  run();
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zfw
