// zorcheck whose memory runs out in the network outputs, for whole-run tests of the stop that
// follows: the program itself, with the allocation functions replaced so that, from a moment
// the platform sees, every allocation on some threads fails as an exhausted heap's would
// (the new-handler runs, then std::bad_alloc).
//   zorcheck_out_of_memory WHEN WHERE [ARGUMENT]...
// WHEN: "outputs", from when the error file is closed (with a data file of format errors, at
// the end of the first pass: the summary and the outputs follow), or "file", from when an
// output file has been created. WHERE: "main", on the
// thread that runs the program, or "others", on every other thread (the workers). The
// arguments are zorcheck's.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/run_check.h"
#include "platform/posix_platform.h"

namespace {

std::atomic<bool> g_failing{false};
bool g_on_main = true;  // which threads fail: the main one, or the others
std::thread::id g_main;

bool Fails() {
  return g_failing.load(std::memory_order_relaxed) &&
         (std::this_thread::get_id() == g_main) == g_on_main;
}

void* Allocate(std::size_t size, std::size_t alignment) {
  for (;;) {
    if (!Fails()) {
      const std::size_t n = size == 0 ? 1 : size;
      void* p = alignment == 0
                    ? std::malloc(n)
                    : std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment);
      if (p != nullptr) return p;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

class FailingPlatform : public zorcheck::PosixPlatform {
 public:
  explicit FailingPlatform(bool from_file) : from_file_(from_file) {}

  void CloseErrorFile() override {
    PosixPlatform::CloseErrorFile();
    if (!from_file_) g_failing = true;
  }
  zorcheck::Output& CreateOutputFile(zorcheck::TextView name) override {
    zorcheck::Output& out = PosixPlatform::CreateOutputFile(name);
    if (from_file_) g_failing = true;
    return out;
  }

 private:
  bool from_file_;
};

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size, 0);
}
void* operator new[](std::size_t size) {
  return Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

int main(int argc, char** argv) {
  if (argc < 3) return 120;
  g_main = std::this_thread::get_id();
  g_on_main = std::string_view(argv[2]) == "main";
  FailingPlatform platform(std::string_view(argv[1]) == "file");
  platform.InstallHandlers();
  std::vector<zorcheck::TextView> arguments(argv + 3, argv + argc);
  return zorcheck::RunCommandLine(arguments, platform);
}
