#include "parallel/worker_pool.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>

namespace zorcheck {
namespace {

thread_local bool t_worker = false;

// While it lives, the calling thread takes no asynchronous signals, so that the threads it
// starts take none: threads start with the signal mask of the thread that makes them.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

WorkerPool::WorkerPool(int threads) {
  const SignalsBlocked blocked;
  try {
    for (int i = 0; i < threads; ++i) {
      threads_.emplace_back([this] {
        t_worker = true;
        Work();
      });
    }
  } catch (const std::system_error&) {
    // The system gives no more threads (a limit on them or on memory): the pool has fewer.
  }
}

bool WorkerPool::OnWorkerThread() {
  return t_worker;
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  threads_.clear();  // joins; each worker empties the queue before it ends
}

void WorkerPool::Wake(size_t queued, int sleeping) {
  if (queued >= static_cast<size_t>(sleeping)) {
    if (sleeping > 0) ready_.notify_all();
    return;
  }
  for (size_t i = 0; i < queued; ++i) ready_.notify_one();
}

void WorkerPool::Submit(std::function<void()> task) {
  int sleeping;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    sleeping = sleeping_;
  }
  Wake(1, sleeping);
}

void WorkerPool::SubmitFirst(std::vector<std::function<void()>> tasks) {
  int sleeping;
  {
    std::lock_guard lock(mutex_);
    size_t queued = 0;
    try {
      for (auto t = tasks.rbegin(); t != tasks.rend(); ++t, ++queued) {
        tasks_.push_front(std::move(*t));
      }
    } catch (...) {
      for (; queued > 0; --queued) tasks_.pop_front();
      throw;
    }
    sleeping = sleeping_;
  }
  Wake(tasks.size(), sleeping);
}

void WorkerPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (tasks_.empty()) {
      if (stopping_) return;  // stopped with nothing left to run
      ++sleeping_;
      ready_.wait(lock);
      --sleeping_;
      continue;
    }
    {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }  // ended, and what it held let go, outside the lock
    lock.lock();
  }
}

void WorkerPool::ParallelFor(size_t count, const std::function<void(size_t)>& body) {
  if (count == 0) return;
  // Indexes are handed out one at a time, so that uneven shares even out.
  struct Shared {
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::mutex mutex;
    std::exception_ptr failure;
  };
  auto shared = std::make_shared<Shared>();
  auto run = [shared, count, &body] {
    size_t finished = 0;
    for (size_t i; (i = shared->next.fetch_add(1)) < count;) {
      try {
        body(i);
      } catch (...) {
        std::lock_guard lock(shared->mutex);
        if (!shared->failure) shared->failure = std::current_exception();
      }
      ++finished;
    }
    if (shared->done.fetch_add(finished) + finished == count) {
      shared->done.notify_all();
    }
  };
  size_t helpers = std::min(count - 1, threads_.size());
  // The helpers submitted read body: whatever happens, this thread runs what they leave and
  // waits for them before it returns or throws. A helper that cannot be submitted (memory
  // exhausted) leaves its share to this thread, and its failure is thrown last.
  std::exception_ptr not_submitted;
  try {
    for (size_t i = 0; i < helpers; ++i) Submit(run);
  } catch (...) {
    not_submitted = std::current_exception();
  }
  run();
  for (size_t d = shared->done.load(); d != count; d = shared->done.load()) {
    shared->done.wait(d);
  }
  std::lock_guard lock(shared->mutex);
  if (shared->failure) std::rethrow_exception(shared->failure);
  if (not_submitted) std::rethrow_exception(not_submitted);
}

}  // namespace zorcheck
