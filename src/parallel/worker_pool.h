// WorkerPool: a fixed set of threads that run submitted tasks, oldest first. The checker's
// tasks are few and coarse (a chunk of the data file, a share of the directory), so one
// queue under one lock costs nothing measurable beside them.
//
// Tasks given to Submit must not throw. The workers take no asynchronous signals: those go
// to the other threads. The destructor runs every task still queued, then joins the threads.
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
  // Starts threads workers, or as many as the system gives.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(threads_.size()); }
  void Submit(std::function<void()> task);
  // Runs the task before every task waiting: for work that others wait for.
  void SubmitFirst(std::function<void()> task);

  // Runs body(i) for every i in [0, count), on the workers and the calling thread, and
  // returns when all have run. If a body throws, the first exception is thrown here then.
  void ParallelFor(size_t count, const std::function<void(size_t)>& body);

  // Whether the calling thread is a worker of some pool.
  static bool OnWorkerThread();

 private:
  void Work(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::jthread> threads_;  // last member: joined before the queue goes
};

}  // namespace zorcheck

#endif  // ZORCHECK_PARALLEL_WORKER_POOL_H_
