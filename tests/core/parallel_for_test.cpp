// The loops of zfw::ParallelFor share the threads of one pool: every index
// is visited once whatever the thread count, grain and nesting, loops run
// at once from several callers, a failing chunk's exception reaches its
// caller and leaves the pool working, and a forked child, which has none of
// the pool's threads, runs its loops alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/framework/parallel_for.h"

namespace {

class ThreadCount {
 public:
  explicit ThreadCount(const char* threads) { setenv("ZARVO_THREADS", threads, 1); }
  ~ThreadCount() { unsetenv("ZARVO_THREADS"); }
};

// How often each index of [0, count) was visited by one loop.
std::vector<int> Visits(size_t count, size_t grain) {
  std::vector<std::atomic<int>> visits(count);
  zfw::ParallelFor(count, grain, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) visits[i].fetch_add(1, std::memory_order_relaxed);
  });
  return {visits.begin(), visits.end()};
}

bool EachOnce(const std::vector<int>& visits) {
  for (const int v : visits)
    if (v != 1) return false;
  return true;
}

}  // namespace

TEST(ParallelFor, VisitsEachIndexOnceLoopAfterLoop) {
  struct Case {
    const char* threads;
    size_t count, grain;
  };
  const Case cases[] = {{"1", 1000, 7}, {"3", 1000, 7},     {"8", 0, 4},    {"8", 1, 1},
                        {"8", 1001, 1}, {"8", 100'000, 64}, {"16", 5000, 3}};
  for (const Case& c : cases) {
    const ThreadCount threads(c.threads);
    for (int round = 0; round < 20; ++round)
      ASSERT_TRUE(EachOnce(Visits(c.count, c.grain)))
          << c.threads << " threads, " << c.count << " indices, grain " << c.grain << ", round " << round;
  }
}

TEST(ParallelFor, LoopsInsideLoopsAndFromSeveralCallersAllFinish) {
  const ThreadCount threads("4");
  std::atomic<size_t> inner{0};
  zfw::ParallelFor(64, 1, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      zfw::ParallelFor(100, 10, [&](size_t b, size_t e) { inner.fetch_add(e - b); });
  });
  EXPECT_EQ(inner.load(), 6400u);

  std::vector<std::thread> callers;
  std::atomic<int> good{0};
  for (int c = 0; c < 6; ++c)
    callers.emplace_back([&] {
      for (int round = 0; round < 30; ++round) good += EachOnce(Visits(3000, 16)) ? 1 : 0;
    });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(good.load(), 180);
}

TEST(ParallelFor, AFailingChunkReachesItsCallerAndThePoolWorksOn) {
  const ThreadCount threads("8");
  for (int round = 0; round < 10; ++round) {
    EXPECT_THROW(zfw::ParallelFor(10'000, 10,
                                  [](size_t begin, size_t) {
                                    if (begin == 5000) throw std::runtime_error("chunk 500");
                                  }),
                 std::runtime_error);
    ASSERT_TRUE(EachOnce(Visits(10'000, 10)));
  }
}

TEST(ParallelFor, AForkedChildRunsItsLoopsAlone) {
  const ThreadCount threads("8");
  ASSERT_TRUE(EachOnce(Visits(10'000, 10)));  // the pool has its threads
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // _exit: under the address checker a forked child of a process with
  // threads may hang in the leak check that exit runs.
  if (pid == 0) _exit(EachOnce(Visits(10'000, 10)) && EachOnce(Visits(100, 1)) ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ResizeFaultedOnThreads, KeepsTheElementsAndConstructsTheNewOnesAsResize) {
  struct Slot {
    std::vector<int> values;
    int mark = 7;
    bool operator==(const Slot&) const = default;
  };
  struct Case {
    const char* threads;
    size_t from, reserved, to;
  };
  // Growing past the capacity and within it, by less than a page and by
  // many, shrinking, and staying.
  const Case cases[] = {{"4", 0, 0, 0},
                        {"4", 0, 0, 1},
                        {"4", 3, 0, 200'000},
                        {"1", 3, 0, 200'000},
                        {"4", 10, 50'000, 40'000},
                        {"4", 200'000, 0, 10},
                        {"8", 1000, 0, 1000}};
  for (const Case& c : cases) {
    const ThreadCount threads(c.threads);
    std::vector<Slot> resized, faulted;
    resized.reserve(c.reserved);
    faulted.reserve(c.reserved);
    for (size_t i = 0; i < c.from; ++i) {
      resized.push_back({{static_cast<int>(i)}, static_cast<int>(i)});
      faulted.push_back(resized.back());
    }
    resized.resize(c.to);
    zfw::ResizeFaultedOnThreads(faulted, c.to);
    EXPECT_TRUE(faulted == resized) << c.threads << " threads, " << c.from << " to " << c.to;
  }
}
