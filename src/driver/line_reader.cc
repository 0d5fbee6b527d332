#include "driver/line_reader.h"

#include <cstring>

namespace zorcheck {

constexpr char kCtrlZ = 26;

LineReader::LineReader(InputSource& source, size_t buffer_size)
    : source_(source),
      buffer_(new char[buffer_size > 0 ? buffer_size : 1]),
      buffer_size_(buffer_size > 0 ? buffer_size : 1) {}

bool LineReader::Fill() {
  if (pos_ < end_) return true;
  if (end_of_file_) return false;
  size_t n = source_.Read(buffer_.get(), buffer_size_);
  if (n == 0) {
    end_of_file_ = true;
    return false;
  }
  pos_ = 0;
  end_ = n;
  return true;
}

bool LineReader::AtEnd() {
  if (stopped_) return true;
  if (!Fill()) return true;
  if (buffer_[pos_] == kCtrlZ) stopped_ = true;
  return stopped_;
}

TextView LineReader::ReadLine() {
  length_ = 0;
  while (!stopped_ && Fill()) {
    const char* p = buffer_.get() + pos_;
    size_t available = end_ - pos_;
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', available));
    size_t segment = cr ? static_cast<size_t>(cr - p) : available;
    const char* ctrl_z = static_cast<const char*>(std::memchr(p, kCtrlZ, segment));
    if (ctrl_z) {
      segment = static_cast<size_t>(ctrl_z - p);
      stopped_ = true;
      cr = nullptr;
    }
    size_t room = static_cast<size_t>(kMaxTextLength - length_);
    size_t take = segment < room ? segment : room;
    std::memcpy(line_ + length_, p, take);
    length_ += static_cast<int>(take);
    pos_ += segment;
    if (cr) {
      ++pos_;
      if (Fill() && buffer_[pos_] == '\n') ++pos_;
      break;
    }
  }
  return TextView(line_, length_);
}

}  // namespace zorcheck
