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
  // Piece k is made in slot k % window; its buffer is kept for the pieces after it.
  struct Slot {
    std::string text;
    bool ready = false;
    std::exception_ptr failure;
  };
  std::vector<Slot> slots(std::min(window, count));
  std::mutex mutex;
  std::condition_variable changed;
  size_t running = 0;  // pieces submitted and not yet made
  const auto start = [&](size_t k) {
    {
      std::lock_guard lock(mutex);
      ++running;
    }
    pool.Submit([&, k] {
      Slot& slot = slots[k % slots.size()];
      std::exception_ptr failure;
      try {
        make(k, slot.text);
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard lock(mutex);
      slot.failure = failure;
      slot.ready = true;
      --running;
      changed.notify_all();
    });
  };
  // The workers read the slots and this frame: whatever ends the loop, they are waited for.
  struct WaitForRunning {
    std::mutex& mutex;
    std::condition_variable& changed;
    size_t& running;
    ~WaitForRunning() {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return running == 0; });
    }
  } wait_for_running{mutex, changed, running};

  for (size_t k = 0; k < slots.size(); ++k) start(k);
  for (size_t k = 0; k < count; ++k) {
    Slot& slot = slots[k % slots.size()];
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return slot.ready; });
      slot.ready = false;
    }
    if (slot.failure) std::rethrow_exception(slot.failure);
    use(k, slot.text);
    if (k + slots.size() < count) {
      slot.text.clear();
      start(k + slots.size());
    }
  }
}

}  // namespace zorcheck
