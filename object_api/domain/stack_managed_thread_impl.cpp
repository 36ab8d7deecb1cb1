#include "object_api/domain/stack_managed_thread_impl.h"

#include <new>

#include "api/domain/stack_managed_thread_factory.h"
#include "korvane/dds_stack_managed_thread_factory.h"

// ---------------------------------------------------------------------------------------------
// ZOVAStackManagedThread_impl

ZOVAStackManagedThread_impl::ZOVAStackManagedThread_impl(ZOVA_StackManagedThread *thread) : thread_(thread) {
  if (thread_ != nullptr) {
    ZOVA_StackManagedThread_setUserObjectI(thread_, this);
  }
}

ZOVAStackManagedThread_impl *ZOVAStackManagedThread_impl::get_wrapperI(ZOVA_StackManagedThread *thread) {
  return thread != nullptr ? static_cast<ZOVAStackManagedThread_impl *>(ZOVA_StackManagedThread_getUserObjectI(thread))
                           : nullptr;
}

const char *ZOVAStackManagedThread_impl::get_name() { return ZOVA_StackManagedThread_get_name(thread_); }
uint32_t ZOVAStackManagedThread_impl::get_stack_size() { return ZOVA_StackManagedThread_get_stack_size(thread_); }
uint32_t ZOVAStackManagedThread_impl::get_stack_usage_max() {
  return ZOVA_StackManagedThread_get_stack_usage_max(thread_);
}

// ---------------------------------------------------------------------------------------------
// ZOVAStackManagedThreadFactory_impl

ZOVAStackManagedThreadFactory_impl::ZOVAStackManagedThreadFactory_impl()
    : factory_(ZOVA_StackManagedThreadFactory_new(nullptr)) {}

ZOVAStackManagedThreadFactory_impl::~ZOVAStackManagedThreadFactory_impl() {
  if (factory_ != nullptr) {
    ZOVA_StackManagedThreadFactory_delete(factory_);
  }
  factory_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// ZOVAStackManagedThreadFactory

ZOVAStackManagedThreadFactory::ZOVAStackManagedThreadFactory()
    : impl_(new (std::nothrow) ZOVAStackManagedThreadFactory_impl()) {}

ZOVAStackManagedThreadFactory::~ZOVAStackManagedThreadFactory() {
  delete impl_;
  impl_ = nullptr;
}

namespace {

ZOVA_StackManagedThreadFactory *cFactoryOf(const ZOVAStackManagedThreadFactory_impl *impl) {
  return impl != nullptr ? impl->get_c_factoryI() : nullptr;
}

}  // namespace

void *ZOVAStackManagedThreadFactory::create_thread(const char *thread_name, const DDS_ThreadSettings_t &settings,
                                                   DDS_ThreadFactory_OnSpawnedMethod routine, void *routine_param) {
  ZOVA_StackManagedThreadFactory *factory = cFactoryOf(impl_);
  if (factory == nullptr) {
    return nullptr;
  }
  DDS_ThreadFactory *record = ZOVA_StackManagedThreadFactory_as_thread_factory(factory);
  if (record == nullptr) {
    return nullptr;
  }
  auto *thread = static_cast<ZOVA_StackManagedThread *>(
      record->create_thread(record->factory_data, thread_name, &settings, routine, routine_param));
  if (thread == nullptr) {
    return nullptr;  // no wrapper is bound to a thread that is not there
  }
  auto *wrapper = new (std::nothrow) ZOVAStackManagedThread_impl(thread);
  if (wrapper == nullptr) {
    // Without its wrapper the middleware could never give the thread back: end it now.
    record->delete_thread(record->factory_data, thread);
    return nullptr;
  }
  return wrapper;
}

void ZOVAStackManagedThreadFactory::delete_thread(void *thread) {
  ZOVA_StackManagedThreadFactory *factory = cFactoryOf(impl_);
  if (factory == nullptr || thread == nullptr) {
    return;
  }
  DDS_ThreadFactory *record = ZOVA_StackManagedThreadFactory_as_thread_factory(factory);
  if (record == nullptr) {
    return;
  }
  auto *wrapper = static_cast<ZOVAStackManagedThread_impl *>(thread);
  record->delete_thread(record->factory_data, wrapper->get_c_threadI());
  delete wrapper;
}

DDS_Long ZOVAStackManagedThreadFactory::get_thread_count() {
  ZOVA_StackManagedThreadFactory *factory = cFactoryOf(impl_);
  return factory != nullptr ? ZOVA_StackManagedThreadFactory_get_thread_count(factory) : 0;
}

ZOVAStackManagedThread *ZOVAStackManagedThreadFactory::get_thread_at(DDS_Long index) {
  ZOVA_StackManagedThreadFactory *factory = cFactoryOf(impl_);
  if (factory == nullptr) {
    return nullptr;
  }
  return ZOVAStackManagedThread_impl::get_wrapperI(ZOVA_StackManagedThreadFactory_get_thread_at(factory, index));
}

void ZOVAStackManagedThreadFactory::print_threads_stack_summary() {
  ZOVA_StackManagedThreadFactory *factory = cFactoryOf(impl_);
  if (factory != nullptr) {
    ZOVA_StackManagedThreadFactory_print_threads_stack_summary(factory);
  }
}
