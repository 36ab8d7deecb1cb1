#include "object_api/domain/thread_factory_forwarding.h"

#include "api/base/api_log.h"
#include "korvane/dds_log.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
}

void DDSForwardingThreadFactory_initializeI(DDS_ThreadFactory *record, DDSThreadFactory *factory) {
  if (record == nullptr) {
    return;
  }
  *record = DDS_ThreadFactory{};
  if (factory == nullptr) {
    return;
  }
  record->factory_data = factory;
  record->create_thread = &DDSForwardingThreadFactory_create_threadI;
  record->delete_thread = &DDSForwardingThreadFactory_delete_threadI;
}

// What the application's factory throws stays here: no thread was made.
void *DDSForwardingThreadFactory_create_threadI(void *factory_data, const char *thread_name,
                                                const DDS_ThreadSettings_t *settings,
                                                DDS_ThreadFactory_OnSpawnedMethod routine, void *routine_param) {
  auto *factory = static_cast<DDSThreadFactory *>(factory_data);
  if (factory == nullptr || settings == nullptr) {
    return nullptr;
  }
  try {
    return factory->create_thread(thread_name, *settings, routine, routine_param);
  } catch (...) {
    DDSLog_error(SUB, "DDSForwardingThreadFactory_create_threadI", &DDS_LOG_ANY_s,
                 "exception thrown by a thread factory");
    return nullptr;
  }
}

void DDSForwardingThreadFactory_delete_threadI(void *factory_data, void *thread) {
  auto *factory = static_cast<DDSThreadFactory *>(factory_data);
  if (factory == nullptr) {
    return;
  }
  try {
    factory->delete_thread(thread);
  } catch (...) {
    DDSLog_error(SUB, "DDSForwardingThreadFactory_delete_threadI", &DDS_LOG_ANY_s,
                 "exception thrown by a thread factory");
  }
}
