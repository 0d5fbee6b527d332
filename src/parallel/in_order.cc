#include "parallel/in_order.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

namespace zorcheck {

void MakeInOrder(WorkerPool& pool, size_t count, size_t window,
                 const std::function<void(size_t, std::string&)>& make,
                 const std::function<void(size_t, const std::string&)>& use) {
  if (pool.Threads() == 0) {
    std::string text;
    for (size_t k = 0; k < count; ++k) {
      text.clear();
      make(k, text);
      use(k, text);
    }
    return;
  }
  window = std::max<size_t>(window, 1);
  // Piece k is made in buffer k % window, which is kept for the pieces after it.
  struct PieceBuffer {
    std::string text;
    bool ready = false;
    std::exception_ptr failure;
  };
  std::vector<PieceBuffer> buffers(std::min(window, count));
  std::mutex mutex;
  std::condition_variable changed;
  size_t running = 0;  // pieces submitted and not yet made
  const auto start = [&](size_t k) {
    {
      std::lock_guard lock(mutex);
      ++running;
    }
    const auto made = [&, k] {
      PieceBuffer& buffer = buffers[k % buffers.size()];
      std::exception_ptr failure;
      try {
        make(k, buffer.text);
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard lock(mutex);
      buffer.failure = failure;
      buffer.ready = true;
      --running;
      changed.notify_all();
    };
    try {
      pool.Submit(made);
    } catch (...) {
      // Not submitted (memory exhausted): nothing runs, nothing is waited for.
      std::lock_guard lock(mutex);
      --running;
      throw;
    }
  };
  // The workers read the buffers and this frame: whatever ends the loop, they are waited for.
  struct WaitForRunning {
    std::mutex& mutex;
    std::condition_variable& changed;
    size_t& running;
    ~WaitForRunning() {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return running == 0; });
    }
  } wait_for_running{mutex, changed, running};

  for (size_t k = 0; k < buffers.size(); ++k) start(k);
  for (size_t k = 0; k < count; ++k) {
    PieceBuffer& buffer = buffers[k % buffers.size()];
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return buffer.ready; });
      buffer.ready = false;
    }
    if (buffer.failure) std::rethrow_exception(buffer.failure);
    use(k, buffer.text);
    if (k + buffers.size() < count) {
      buffer.text.clear();
      start(k + buffers.size());
    }
  }
}

}  // namespace zorcheck
