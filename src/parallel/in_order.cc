#include "parallel/in_order.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

namespace zorcheck {

void MakeInOrder(WorkerPool& pool, size_t count, size_t window, size_t makers,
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
  // The makers wait for room, this thread for pieces made (and for the makers to end): each
  // is woken only by what it waits for.
  std::condition_variable room, made;
  size_t next = 0;       // the first piece not yet begun
  size_t used = 0;       // pieces used
  bool stopped = false;  // no more pieces are begun
  size_t running = 0;    // makers submitted and not yet ended
  // A maker makes the next piece while its buffer is free, and waits while none is.
  const auto maker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      room.wait(lock, [&] { return stopped || next == count || next < used + buffers.size(); });
      if (stopped || next == count) break;
      const size_t k = next++;
      PieceBuffer& buffer = buffers[k % buffers.size()];
      lock.unlock();
      std::exception_ptr failure;
      try {
        make(k, buffer.text);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      buffer.failure = failure;
      buffer.ready = true;
      if (failure) stopped = true;
      made.notify_one();
    }
    --running;
    made.notify_one();
  };
  // The makers read the buffers and this frame: whatever ends the loop, they are stopped and
  // waited for.
  struct StopMakers {
    std::mutex& mutex;
    std::condition_variable& room;
    std::condition_variable& made;
    bool& stopped;
    size_t& running;
    ~StopMakers() {
      std::unique_lock lock(mutex);
      stopped = true;
      room.notify_all();
      made.wait(lock, [&] { return running == 0; });
    }
  } stop_makers{mutex, room, made, stopped, running};

  if (!buffers.empty()) {
    // Ahead of the tasks waiting, which may take long; if they cannot be handed over (memory
    // exhausted), none is, and the failure is thrown from here.
    const size_t wanted = std::clamp<size_t>(makers, 1, buffers.size());
    std::vector<std::function<void()>> tasks(wanted, maker);
    {
      std::lock_guard lock(mutex);
      running = wanted;
    }
    try {
      pool.SubmitFirst(std::move(tasks));
    } catch (...) {
      std::lock_guard lock(mutex);
      running = 0;
      throw;
    }
  }
  for (size_t k = 0; k < count; ++k) {
    PieceBuffer& buffer = buffers[k % buffers.size()];
    {
      std::unique_lock lock(mutex);
      made.wait(lock, [&] { return buffer.ready; });
      buffer.ready = false;
    }
    if (buffer.failure) std::rethrow_exception(buffer.failure);
    use(k, buffer.text);
    buffer.text.clear();
    {
      std::lock_guard lock(mutex);
      used = k + 1;
    }
    room.notify_one();  // a buffer is free
  }
}

}  // namespace zorcheck
