// A platform whose files live in memory, for run tests: files maps names (as formed) to
// contents; the screen and the error file are strings.
#ifndef ZORCHECK_PLATFORM_FAKE_PLATFORM_H_
#define ZORCHECK_PLATFORM_FAKE_PLATFORM_H_

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/string_sink.h"
#include "platform/platform.h"

namespace zorcheck {

// The threads of this process now.
inline int ProcessThreads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return 0;
}

class FakePlatform : public Platform {
 public:
  FakePlatform()
      : error_output_(&error_sink_),
        output_output_(&output_sink_),
        diagnostic_output_(&diagnostic_sink_),
        screen_(&screen_sink_, false, nullptr) {}

  bool IsFile(TextView name) override { return files.count(std::string(name)) > 0; }
  int OpenInput(TextView name) override {
    auto it = files.find(std::string(name));
    if (it == files.end()) return 2;
    input_ = it->second;
    input_path_ = it->first;
    read_pos_ = 0;
    return 0;
  }
  size_t Read(char* buffer, size_t size) override {
    int error = 0;
    size_t n = ReadAhead(buffer, size, error);
    if (error != 0) StopAtRead(error);
    return n;
  }
  size_t ReadAhead(char* buffer, size_t size, int& error) override {
    if (count_threads) threads_reading = std::max(threads_reading, ProcessThreads());
    if (read_pos_ >= fail_reads_at) {
      error = 162;
      return 0;
    }
    size_t n = std::min({size, read_size, input_.size() - read_pos_, fail_reads_at - read_pos_});
    std::memcpy(buffer, input_.data() + read_pos_, n);
    read_pos_ += n;
    return n;
  }
  uint64_t InputSize() override { return input_.size(); }
  size_t ReadSize() override { return read_size; }
  // A run-time error stop: what was handed over is flushed, then Stopped is thrown.
  [[noreturn]] void StopAtRead(int error) override {
    error_output_.Flush();
    screen_.Flush();
    diagnostic_output_.Flush();
    throw Stopped{error};
  }
  void CloseInput() override {}
  bool IsInputFile(TextView name) override { return links_to_input.count(std::string(name)) > 0; }
  TextView InputPath() override { return input_path_; }
  void CreateErrorFile(TextView name) override {
    error_name_ = name;
    error_sink_.text.clear();
    ++error_file_creations;
  }
  void CloseErrorFile() override {
    error_output_.Flush();
    files[std::string(error_name_)] = error_sink_.text;
  }
  Output& ErrorOutput() override { return error_output_; }
  bool IsErrorFile(TextView name, TextView error_name) override { return name == error_name; }
  bool RegularFileStart(TextView name, size_t size, std::string& start) override {
    auto it = files.find(std::string(name));
    if (it == files.end()) return false;
    start = it->second.substr(0, size);
    return true;
  }
  // The file appears in files when it is committed.
  Output& CreateOutputFile(TextView name) override {
    output_name_ = name;
    output_sink_.text.clear();
    return output_output_;
  }
  void CommitOutputFile() override {
    output_output_.Flush();
    files[output_name_] = output_sink_.text;
  }
  Screen& ScreenOutput() override { return screen_; }
  Output& DiagnosticOutput() override { return diagnostic_output_; }
  // Records where the run would see a Ctrl-C: the error files made so far and the screen.
  void PollInterrupt() override { polls.push_back({error_file_creations, ScreenText()}); }
  int UsableCores() override { return cores; }

  struct Stopped {
    int number;
  };
  // The error file as written so far, with what was handed to it.
  std::string ErrorText() {
    error_output_.Flush();
    return error_sink_.text;
  }

  std::string ScreenText() {
    screen_.Flush();
    return screen_sink_.text;
  }

  // What was written to standard error so far.
  std::string DiagnosticText() {
    diagnostic_output_.Flush();
    return diagnostic_sink_.text;
  }

  std::map<std::string, std::string> files;
  std::map<std::string, bool> links_to_input;  // names that are the data file under another name
  size_t read_size = 1 << 20;                  // bytes per read, to cut lines across reads
  size_t fail_reads_at = std::string::npos;    // reads from this offset on fail (error 162)
  int cores = 1;
  // With count_threads, the most threads the process had at a read of the data file, and at a
  // write to an output file (an output is written while the workers making it run).
  bool count_threads = false;
  int threads_reading = 0;
  int threads_writing = 0;
  int error_file_creations = 0;
  struct Poll {
    int error_file_creations;
    std::string screen;
  };
  std::vector<Poll> polls;

 private:
  std::string input_;
  std::string input_path_;
  size_t read_pos_ = 0;
  std::string error_name_;
  StringSink error_sink_;
  StringSink screen_sink_;
  Output error_output_;
  std::string output_name_;
  struct OutputSink : StringSink {
    explicit OutputSink(FakePlatform* p) : platform(p) {}
    void Write(const char* data, size_t size) override {
      if (platform->count_threads) {
        platform->threads_writing = std::max(platform->threads_writing, ProcessThreads());
      }
      StringSink::Write(data, size);
    }
    FakePlatform* platform;
  };
  OutputSink output_sink_{this};
  Output output_output_;
  StringSink diagnostic_sink_;
  Output diagnostic_output_;
  Screen screen_;
};

}  // namespace zorcheck

#endif  // ZORCHECK_PLATFORM_FAKE_PLATFORM_H_
