// A thread factory of the application for the tests: it runs every thread asked of it on a
// std::thread and joins each on its deletion, counting both and keeping the names asked for.
// With refuse set it makes none (null); with throws set the creation throws.
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "korvane/object_thread_factory.h"

namespace korvane::test {

class CountingThreadFactory : public DDSThreadFactory {
 public:
  void *create_thread(const char *name, const DDS_ThreadSettings_t &, DDS_ThreadFactory_OnSpawnedMethod routine,
                      void *param) override {
    if (throws) throw std::runtime_error("no threads today");
    std::lock_guard<std::mutex> lock(mutex);
    if (refuse) return nullptr;
    names.emplace_back(name != nullptr ? name : "");
    ++created;
    return new std::thread([routine, param] { routine(param); });
  }
  void delete_thread(void *thread) override {
    auto *t = static_cast<std::thread *>(thread);
    t->join();
    delete t;
    std::lock_guard<std::mutex> lock(mutex);
    ++joined;
  }
  std::mutex mutex;
  std::vector<std::string> names;
  int created = 0;
  int joined = 0;
  bool refuse = false;
  bool throws = false;
};

}  // namespace korvane::test
