// The process-local lock of the applications: re-entry by the thread that holds it succeeds.
#pragma once

#include <mutex>

class AppMutex {
 public:
  AppMutex() = default;
  AppMutex(const AppMutex &) = delete;
  AppMutex &operator=(const AppMutex &) = delete;
  ~AppMutex() = default;

  void Lock();
  void Unlock();

 private:
  std::recursive_mutex criticalSection;
};
