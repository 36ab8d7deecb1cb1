// A thread of the applications: a body taking one untyped argument, started on request. The
// thread is joined when its AppThread is deleted, so it never outlives its owner; an owner that
// keeps the thread for the life of the process simply never deletes it.
#pragma once

#include <cstdint>
#include <thread>

class AppThread {
 public:
  using Function = void (*)(void *);

  AppThread(Function function, void *argument);
  AppThread(const AppThread &) = delete;
  AppThread &operator=(const AppThread &) = delete;
  // Waits for a started body to return.
  ~AppThread();

  // Starts the body with the default stack size and stores the thread's handle. A thread that
  // is already started is left as it is. A failure to start throws std::system_error.
  void Start();

  std::uintptr_t GetHandle() const { return handle; }

 private:
  std::uintptr_t handle = 0;
  Function function;
  void *argument;
  std::thread thread;
};
