// Test helpers of the production line's programs: output captured through a temporary stream,
// and argument vectors built from texts.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace apps_test {

// A temporary file standing for the standard output.
class CapturedOutput {
 public:
  CapturedOutput() : file_(std::tmpfile()) {}
  CapturedOutput(const CapturedOutput &) = delete;
  CapturedOutput &operator=(const CapturedOutput &) = delete;
  ~CapturedOutput() {
    if (file_ != nullptr) {
      std::fclose(file_);
    }
  }

  std::FILE *file() const { return file_; }

  std::string text() const {
    std::string result;
    if (file_ == nullptr) {
      return result;
    }
    std::fflush(file_);
    std::rewind(file_);
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
      result.append(buffer, n);
    }
    return result;
  }

 private:
  std::FILE *file_;
};

// argv of a program named "program" followed by the arguments.
class Arguments {
 public:
  explicit Arguments(std::vector<std::string> arguments) : texts_(std::move(arguments)) {
    texts_.insert(texts_.begin(), "program");
    for (const std::string &text : texts_) {
      pointers_.push_back(text.c_str());
    }
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(texts_.size()); }
  const char *const *argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<const char *> pointers_;
};

// The arguments as a test's trace names a case of them: each in brackets, "[--num-lots][3]".
inline std::string ArgumentsTrace(const std::vector<std::string> &arguments) {
  std::string trace;
  for (const std::string &a : arguments) {
    trace += "[" + a + "]";
  }
  return trace;
}

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file name for a death test's child to write its output into (the same in the child, which may
// be a new run of the test program).
inline std::string ChildOutputPath(const char *name) {
  return std::string(::testing::TempDir()) + "/korvane_apps_" + name + ".out";
}

}  // namespace apps_test
