// WorkerPool: a fixed set of threads that run submitted tasks, oldest first. The checker's
// tasks are few and coarse (a chunk of the data file, a share of the directory), so one
// queue under one lock costs nothing measurable beside them, as long as a task is handed over
// without a system call where none is needed: a worker is woken only when one sleeps, and
// tasks that come together are queued under one lock.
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
  // Runs the tasks, in their order, before every task waiting: for work that others wait
  // for. If it throws (memory exhausted), none of them is queued.
  void SubmitFirst(std::vector<std::function<void()>> tasks);

  // Runs body(i) for every i in [0, count), on the workers and the calling thread, and
  // returns when all have run. If a body throws, the first exception is thrown here then.
  void ParallelFor(size_t count, const std::function<void(size_t)>& body);

  // Whether the calling thread is a worker of some pool.
  static bool OnWorkerThread();

 private:
  void Work();
  // Wakes as many sleeping workers as there are tasks queued, given how many slept when they
  // were queued; called without the lock.
  void Wake(size_t queued, int sleeping);

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  int sleeping_ = 0;                   // workers waiting for ready_
  bool stopping_ = false;              // once set, a worker ends when the queue is empty
  std::vector<std::jthread> threads_;  // last member: joined before the queue goes
};

}  // namespace zorcheck

#endif  // ZORCHECK_PARALLEL_WORKER_POOL_H_
