// Runs a loop body over chunks of an index range on several threads. The
// body gets [begin, end) and must not touch what another chunk touches; an
// exception from any chunk stops the others from starting new chunks and is
// rethrown once all have ended.
#pragma once

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace display {

// The cores this process may run on (a process pinned to one core runs on
// one thread), at most eight.
inline size_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int allowed = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  const size_t cores = allowed > 0 ? static_cast<size_t>(allowed) : std::thread::hardware_concurrency();
  return std::clamp<size_t>(cores, 1, 8);
}

// At most UsableCores() threads; fewer when the range is short (grain: the
// smallest chunk worth a thread).
inline size_t WorkerCount(size_t count, size_t grain) {
  const size_t cores = UsableCores();
  return std::clamp<size_t>(count / std::max<size_t>(grain, 1), 1, cores);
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
      for (size_t begin; (begin = next.fetch_add(grain)) < count;) body(begin, std::min(count, begin + grain));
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

}  // namespace display
