// Runs a function on a thread of its own with a small stack (256 KiB), so that a test shows that
// deep nesting is refused or handled without deep recursion. Returns pthread_create's result; the
// thread has been joined when it is 0.
#pragma once

#include <pthread.h>

namespace korvane::test {

inline int runOnSmallStack(void *(*function)(void *), void *argument) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t t;
  const int created = pthread_create(&t, &attr, function, argument);
  if (created == 0) {
    pthread_join(t, nullptr);
  }
  pthread_attr_destroy(&attr);
  return created;
}

}  // namespace korvane::test
