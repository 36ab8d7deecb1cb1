// Asynchronous wait sets over counting conditions whose handlers run test code, and the latches
// that let a test make two handlers wait for each other. Waits for something to happen poll
// with a generous time-out; nothing is timed.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/base/counting_condition.h"
#include "api/pubsub/async_waitset.h"
#include "korvane/dds_async_waitset.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_string.h"

namespace korvane::test {

// A one-shot gate: wait() blocks until open().
class Latch {
 public:
  void open() {
    std::lock_guard<std::mutex> g(m_);
    open_ = true;
    cv_.notify_all();
  }
  // False when it did not open within the time-out.
  bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> g(m_);
    return cv_.wait_for(g, timeout, [this] { return open_; });
  }
  bool isOpen() {
    std::lock_guard<std::mutex> g(m_);
    return open_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Polls pred until it holds or the time-out passes; gives the last value.
template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A counting condition whose handler calls a test function on whatever thread dispatches it.
struct HandledCondition {
  DDS_CountingCondition *counting = nullptr;
  std::function<void(DDS_Condition *)> onTriggered;

  HandledCondition() {
    counting = DDS_CountingCondition_new();
    EXPECT_NE(counting, nullptr);
    const DDS_ConditionHandler handler{this, &HandledCondition::dispatch};
    EXPECT_EQ(DDS_RETCODE_OK, DDS_Condition_set_handler(condition(), &handler));
  }
  ~HandledCondition() { EXPECT_EQ(DDS_RETCODE_OK, DDS_CountingCondition_delete(counting)); }
  HandledCondition(const HandledCondition &) = delete;
  HandledCondition &operator=(const HandledCondition &) = delete;

  DDS_Condition *condition() { return DDS_CountingCondition_as_condition(counting); }
  void trigger(DDS_Long n = 1) { EXPECT_EQ(DDS_RETCODE_OK, DDS_CountingCondition_increment(counting, n)); }
  // Clears the trigger: the count back to 0.
  void reset() {
    EXPECT_EQ(DDS_RETCODE_OK, DDS_CountingCondition_decrement(counting, DDS_CountingCondition_get_count(counting)));
  }

  static void dispatch(void *data, DDS_Condition *condition) {
    auto *self = static_cast<HandledCondition *>(data);
    if (self->onTriggered) self->onTriggered(condition);
  }
};

// The settings of a pool of `threads` with the given prefix and level.
inline void poolProperty(DDS_AsyncWaitSetProperty_t *property, DDS_Long threads, const char *prefix = nullptr,
                         DDS_Long level = 1) {
  property->thread_pool_size = threads;
  property->level = level;
  DDS_String_replace(&property->thread_name_prefix, prefix);
}

// The names of the process's threads, as /proc/self/task/*/comm gives them.
inline std::vector<std::string> threadNames() {
  std::vector<std::string> names;
  DIR *d = opendir("/proc/self/task");
  if (d == nullptr) return names;
  while (dirent *e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/task/") + e->d_name + "/comm";
    if (FILE *f = std::fopen(path.c_str(), "re")) {
      char line[64] = {};
      if (std::fgets(line, sizeof line, f) != nullptr) {
        std::string name(line);
        while (!name.empty() && name.back() == '\n') name.pop_back();
        names.push_back(name);
      }
      std::fclose(f);
    }
  }
  closedir(d);
  return names;
}

}  // namespace korvane::test
