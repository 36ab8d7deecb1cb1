// A temporary directory for the logger's files, removed with everything in it at the end of its
// scope.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class LoggerTempDir {
 public:
  LoggerTempDir() {
    char pattern[] = "/tmp/korvane_logger_XXXXXX";
    char *made = mkdtemp(pattern);
    EXPECT_NE(nullptr, made);
    path_ = made != nullptr ? made : "/tmp";
  }
  ~LoggerTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  LoggerTempDir(const LoggerTempDir &) = delete;
  LoggerTempDir &operator=(const LoggerTempDir &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};
