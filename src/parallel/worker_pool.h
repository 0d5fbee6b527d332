// WorkerPool: a fixed set of threads that run submitted tasks, oldest first. The checker's
// tasks are few and coarse (a chunk of the data file, a share of the directory), so one
// queue under one lock costs nothing measurable beside them.
//
// Tasks must not throw. The destructor runs every task still queued, then joins the threads.
#ifndef ZORCHECK_PARALLEL_WORKER_POOL_H_
#define ZORCHECK_PARALLEL_WORKER_POOL_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zorcheck {

class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(threads_.size()); }
  void Submit(std::function<void()> task);

  // Runs body(i) for every i in [0, count), on the workers and the calling thread, and
  // returns when all have run.
  void ParallelFor(size_t count, const std::function<void(size_t)>& body);

 private:
  void Work(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::jthread> threads_;  // last member: joined before the queue goes
};

}  // namespace zorcheck

#endif  // ZORCHECK_PARALLEL_WORKER_POOL_H_
