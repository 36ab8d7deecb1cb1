// The implementations behind the stack-managed thread factory and its threads: the factory's
// function-interface factory, and one wrapper per thread, bound as the thread's user object.
#pragma once

#include "korvane/object_stack_managed_thread.h"

struct ZOVA_StackManagedThread;
struct ZOVA_StackManagedThreadFactory;

class ZOVAStackManagedThreadFactory_impl {
 public:
  // Makes the function-interface factory with the default (heap) stack allocator; null where
  // the platform cannot run threads on given stacks, or on failure (the function interface has
  // logged).
  ZOVAStackManagedThreadFactory_impl();
  ~ZOVAStackManagedThreadFactory_impl();
  ZOVAStackManagedThreadFactory_impl(const ZOVAStackManagedThreadFactory_impl &) = delete;
  ZOVAStackManagedThreadFactory_impl &operator=(const ZOVAStackManagedThreadFactory_impl &) = delete;

  ZOVA_StackManagedThreadFactory *get_c_factoryI() const { return factory_; }

 private:
  ZOVA_StackManagedThreadFactory *factory_;
};

class ZOVAStackManagedThread_impl : public ZOVAStackManagedThread {
 public:
  // Binds the wrapper to thread as the thread's user object.
  explicit ZOVAStackManagedThread_impl(ZOVA_StackManagedThread *thread);
  // Leaves the function-interface thread alone.
  ~ZOVAStackManagedThread_impl() override { thread_ = nullptr; }

  const char *get_name() override;
  uint32_t get_stack_size() override;
  uint32_t get_stack_usage_max() override;

  ZOVA_StackManagedThread *get_c_threadI() const { return thread_; }
  // The wrapper bound to thread; null for null or a thread without one.
  static ZOVAStackManagedThread_impl *get_wrapperI(ZOVA_StackManagedThread *thread);

 private:
  ZOVA_StackManagedThread *thread_;
};
