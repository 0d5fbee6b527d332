/*
 * Exercises the pool with real threads: running the queue empty on destruction, the number of
 * workers, ParallelFor and the signal mask. Latches and atomic waits force the interleavings that
 * matter, so a pool with too few workers would hang here and not just fail a check. What the tasks
 * refer to is declared before the pool, because the pool's destructor still runs tasks and joins
 * the workers.
 */
#include "parallel/worker_pool.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <new>
#include <thread>
#include <vector>

namespace zorcheck {
namespace {

TEST(WorkerPool, RunsEverySubmittedTaskBeforeItEnds) {
  std::atomic<int> sum{0};
  {
    WorkerPool pool(3);
    for (int i = 1; i <= 1000; ++i) pool.Submit([&sum, i] { sum += i; });
  }
  // The sum of 1 to 1000, 1000 * 1001 / 2, read after the inner scope has ended the pool.
  EXPECT_EQ(sum.load(), 500500);
}

// As many workers as asked, each taking a task while the others still hold theirs.
TEST(WorkerPool, StartsTheThreadsAskedFor) {
  for (int threads : {0, 1, 4}) {
    // One more than the workers, for the calling thread. Nobody passes until all have arrived, so
    // no worker can take two of the tasks; with 0 workers the calling thread passes at once.
    std::latch all_running(threads + 1);
    {
      WorkerPool pool(threads);
      EXPECT_EQ(pool.Threads(), threads);
      for (int i = 0; i < threads; ++i) pool.Submit([&] { all_running.arrive_and_wait(); });
      all_running.arrive_and_wait();
    }
  }
}

TEST(WorkerPool, ParallelForRunsEachIndexOnce) {
  for (int threads : {0, 1, 4}) {
    WorkerPool pool(threads);
    // 0 returns at once, 1 runs on the calling thread without a helper, and 1000 is far more than
    // there are threads.
    for (size_t count : {0, 1, 2, 7, 1000}) {
      std::vector<std::atomic<int>> runs(count);
      pool.ParallelFor(count, [&](size_t i) { ++runs[i]; });
      for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << threads << " " << i;
    }
  }
}

// The calling thread takes one index and a worker the other; the worker ends last.
TEST(WorkerPool, ParallelForWaitsForAWorkerThatEndsLast) {
  WorkerPool pool(1);
  std::latch both_started(2);
  std::atomic<bool> worker_done{false};
  pool.ParallelFor(2, [&](size_t) {
    // Neither body gets past this until both have begun, so the two indexes must be on different
    // threads.
    both_started.arrive_and_wait();
    if (WorkerPool::OnWorkerThread()) {
      // Gives the calling thread time to finish its own index and reach the wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      worker_done = true;
    }
  });
  EXPECT_TRUE(worker_done);
}

TEST(WorkerPool, ParallelForHandsOnTheFirstFailureAfterAllHaveRun) {
  WorkerPool pool(3);
  std::atomic<int> runs{0};
  EXPECT_THROW(pool.ParallelFor(100,
                                [&](size_t i) {
                                  ++runs;
                                  // Ten of the indexes throw, 3, 13 and so on up to 93; the others
                                  // still have to run.
                                  if (i % 10 == 3) throw std::bad_alloc();
                                }),
               std::bad_alloc);
  EXPECT_EQ(runs.load(), 100);
}

TEST(WorkerPool, WorkersAreKnownAndTakeNoSignals) {
  EXPECT_FALSE(WorkerPool::OnWorkerThread());
  std::atomic<bool> on_worker{false}, blocked{false}, done{false};
  WorkerPool pool(1);
  pool.Submit([&] {
    on_worker = WorkerPool::OnWorkerThread();
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    blocked = sigismember(&mask, SIGINT) == 1;
    // Set after the two results, so that they are there once the wait below returns.
    done = true;
    done.notify_one();
  });
  done.wait(false);
  EXPECT_TRUE(on_worker);
  EXPECT_TRUE(blocked);
  // The thread that made the pool still takes them.
  sigset_t mask;
  // With no new set given, this only reads the mask, whatever the first argument.
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGINT), 0);
}

}  // namespace
}  // namespace zorcheck
