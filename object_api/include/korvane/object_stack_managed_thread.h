// A ready-made thread factory whose threads each run on a stack of their own, marked before the
// thread starts, so that the most stack every thread used can be read back; and the threads it
// made.
//
// Where the platform cannot run a thread on a given stack (Linux among them) the factory has no
// function-interface factory behind it: create_thread gives null, get_thread_count 0,
// get_thread_at null, and delete_thread and print_threads_stack_summary do nothing. A participant
// given such a factory cannot make its threads and is not created.
//
// Ownership: the application owns the factory and must keep it alive while any participant made
// with it exists; every thread it made must have gone back through delete_thread before it is
// destroyed. The threads (ZOVAStackManagedThread) belong to the factory: delete_thread waits for
// the thread's end and deletes it. Any application thread factory's delete_thread must likewise
// join its thread before it returns (DDSThreadFactory).
#pragma once

#include <cstdint>

#include "korvane/dds_types.h"
#include "korvane/object_thread_factory.h"

class ZOVAStackManagedThreadFactory_impl;

class ZOVAStackManagedThread {
 public:
  ZOVAStackManagedThread(const ZOVAStackManagedThread &) = delete;
  ZOVAStackManagedThread &operator=(const ZOVAStackManagedThread &) = delete;

  // The thread's name (owned by the thread).
  virtual const char *get_name() = 0;
  // The size of the thread's stack in bytes.
  virtual uint32_t get_stack_size() = 0;
  // The most stack the thread has used so far, in bytes (0 while untouched).
  virtual uint32_t get_stack_usage_max() = 0;
  virtual ~ZOVAStackManagedThread() = default;

 protected:
  ZOVAStackManagedThread() = default;
};

class ZOVAStackManagedThreadFactory : public DDSThreadFactory {
 public:
  ZOVAStackManagedThreadFactory();
  ~ZOVAStackManagedThreadFactory() override;
  ZOVAStackManagedThreadFactory(const ZOVAStackManagedThreadFactory &) = delete;
  ZOVAStackManagedThreadFactory &operator=(const ZOVAStackManagedThreadFactory &) = delete;

  // A ZOVAStackManagedThread running routine(routine_param) on a stack of the settings' size
  // (65536 bytes for -1), or null.
  void *create_thread(const char *thread_name, const DDS_ThreadSettings_t &settings,
                      DDS_ThreadFactory_OnSpawnedMethod routine, void *routine_param) override;
  // Waits for the end of a thread create_thread returned, then deletes it; null does nothing.
  void delete_thread(void *thread) override;
  // The threads made and not yet deleted.
  DDS_Long get_thread_count();
  // The index-th of them in creation order; null for an index outside 0 to count - 1.
  ZOVAStackManagedThread *get_thread_at(DDS_Long index);
  // Prints every thread's name, stack size and stack usage on the standard output.
  void print_threads_stack_summary();

 private:
  ZOVAStackManagedThreadFactory_impl *impl_;
};
