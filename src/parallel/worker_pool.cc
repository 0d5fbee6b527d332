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
      threads_.emplace_back([this](std::stop_token stop) {
        t_worker = true;
        Work(stop);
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
  for (std::jthread& t : threads_) t.request_stop();
  ready_.notify_all();
  threads_.clear();  // joins; each worker empties the queue before it ends
}

void WorkerPool::Submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void WorkerPool::SubmitFirst(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_front(std::move(task));
  }
  ready_.notify_one();
}

void WorkerPool::Work(std::stop_token stop) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, stop, [this] { return !tasks_.empty(); });
      if (tasks_.empty()) return;  // stopped with nothing left to run
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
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
