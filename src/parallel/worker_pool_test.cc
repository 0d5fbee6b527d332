#include "parallel/worker_pool.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <latch>
#include <new>
#include <thread>
#include <vector>

namespace {

// Allocations this thread may still make before each one fails as an exhausted heap's would;
// negative for no limit. Only the tests below set it, each on its own thread.
thread_local int t_allocations_left = -1;

}  // namespace

void* operator new(std::size_t size) {
  if (t_allocations_left == 0) throw std::bad_alloc();
  if (t_allocations_left > 0) --t_allocations_left;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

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

// Many tiny tasks, each handed over while the workers sleep, run or go to sleep: from this
// thread one at a time, in batches put first, and from the workers, with a wait for all of them
// every few rounds. A wake-up lost hangs here.
TEST(WorkerPool, RunsManyTinyTasksHandedOverEveryWay) {
  struct Case {
    int threads;
    int rounds;
    size_t batch;    // tasks a round puts first at once
    int wait_every;  // rounds between waits for every task so far
  } cases[] = {
      {1, 3000, 1, 1}, {1, 2000, 8, 7}, {3, 3000, 2, 1},
      {3, 2000, 8, 5}, {8, 3000, 3, 1}, {8, 2000, 16, 9},
  };
  for (const Case& c : cases) {
    std::atomic<int64_t> ran{0};
    int64_t submitted = 0;
    {
      WorkerPool pool(c.threads);
      const auto task = [&ran] { ran.fetch_add(1); };
      // A task that hands on another from its worker.
      const auto hands_on = [&ran, &pool, task] {
        pool.Submit(task);
        ran.fetch_add(1);
      };
      for (int r = 0; r < c.rounds; ++r) {
        pool.Submit(r % 3 == 0 ? std::function<void()>(hands_on) : task);
        submitted += r % 3 == 0 ? 2 : 1;
        pool.SubmitFirst(std::vector<std::function<void()>>(c.batch, task));
        submitted += static_cast<int64_t>(c.batch);
        if (r % c.wait_every == 0) {
          while (ran.load() != submitted) std::this_thread::yield();
        }
      }
    }
    EXPECT_EQ(ran.load(), submitted) << c.threads << " workers, batches of " << c.batch;
  }
}

// Memory exhausted at any allocation of a hand-over: SubmitFirst queues all or none, and
// ParallelFor runs every index once or none and returns, throwing.
TEST(WorkerPool, AFailingHandOverQueuesAllOrNoneAndReturns) {
  for (int threads : {1, 3, 8}) {
    WorkerPool pool(threads);
    for (int allowed = 0; allowed < 12; ++allowed) {
      std::atomic<int> ran{0};
      std::vector<std::function<void()>> batch(100, [&ran] { ran.fetch_add(1); });
      bool threw = false;
      t_allocations_left = allowed;
      try {
        pool.SubmitFirst(std::move(batch));
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      t_allocations_left = -1;
      if (threw) {
        // What was queued before this task has been taken once it runs.
        std::latch taken(1);
        pool.Submit([&] { taken.count_down(); });
        taken.wait();
        EXPECT_EQ(ran.load(), 0) << threads << " workers, " << allowed;
      } else {
        while (ran.load() != 100) std::this_thread::yield();
      }

      std::vector<std::atomic<int>> runs(50);
      threw = false;
      t_allocations_left = allowed;
      try {
        pool.ParallelFor(runs.size(), [&](size_t i) { ++runs[i]; });
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      t_allocations_left = -1;
      int total = 0;
      for (const std::atomic<int>& n : runs) {
        EXPECT_LE(n.load(), 1);
        total += n.load();
      }
      EXPECT_TRUE(total == 0 || total == 50) << threads << " workers, " << allowed;
      if (total == 0) {
        EXPECT_TRUE(threw);
      }
    }
  }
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
