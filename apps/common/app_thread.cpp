/*
 * Starts one std::thread on request and joins it on destruction; joinable() tells whether there is
 * one to wait for.
 */
#include "apps/common/app_thread.h"

AppThread::AppThread(Function function, void *argument) : function(function), argument(argument) {}

AppThread::~AppThread() {
  if (thread.joinable()) {
    thread.join();
  }
}

void AppThread::Start() {
  if (thread.joinable()) {
    return;
  }
  thread = std::thread(function, argument);
  handle = static_cast<std::uintptr_t>(thread.native_handle());
}
