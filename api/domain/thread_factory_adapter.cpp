#include "api/domain/thread_factory_adapter.h"

#include <new>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/qos/thread_settings_conversions.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

DDS_ThreadFactoryAdapter *adapterOf(QEXOsapiThreadFactory *factory) {
  return factory == nullptr ? nullptr
                            : static_cast<DDS_ThreadFactoryAdapter *>(QEXOsapiThreadFactory_getUserObject(factory));
}
}  // namespace

bool DDS_ThreadFactoryAdapter_initialize(DDS_ThreadFactoryAdapter *self, const DDS_ThreadFactory *adaptedFactory) {
  static const char *const METHOD = "DDS_ThreadFactoryAdapter_initialize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, adaptedFactory == ((void *)0), return false);
  self->osapiFactory = nullptr;
  self->factory_data = nullptr;
  self->create_thread = nullptr;
  self->delete_thread = nullptr;
  self->osapiFactory = QEXOsapiThreadFactory_new(&DDS_ThreadFactoryAdapter_createThread,
                                                 &DDS_ThreadFactoryAdapter_deleteThread, self);
  if (self->osapiFactory == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "QEXOsapiThreadFactory");
    DDS_ThreadFactoryAdapter_finalize(self);
    return false;
  }
  self->factory_data = adaptedFactory->factory_data;
  self->create_thread = adaptedFactory->create_thread;
  self->delete_thread = adaptedFactory->delete_thread;
  return true;
}

DDS_ThreadFactoryAdapter *DDS_ThreadFactoryAdapter_fromThreadFactory(const DDS_ThreadFactory *adaptedFactory) {
  static const char *const METHOD = "DDS_ThreadFactoryAdapter_fromThreadFactory";
  DDSLog_precondition(SUB, METHOD, adaptedFactory == ((void *)0), return nullptr);
  DDS_ThreadFactoryAdapter *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_ThreadFactoryAdapter", DDSLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  new (self) DDS_ThreadFactoryAdapter();
  if (!DDS_ThreadFactoryAdapter_initialize(self, adaptedFactory)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "DDS_ThreadFactoryAdapter object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

QEXOsapiThreadFactory *DDS_ThreadFactoryAdapter_asOsapiFactory(DDS_ThreadFactoryAdapter *self) {
  static const char *const METHOD = "DDS_ThreadFactoryAdapter_asOsapiFactory";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  return self->osapiFactory;
}

void DDS_ThreadFactoryAdapter_finalize(DDS_ThreadFactoryAdapter *self) {
  if (self == nullptr) {
    return;
  }
  QEXOsapiThreadFactory_delete(self->osapiFactory);
  self->osapiFactory = nullptr;
}

void DDS_ThreadFactoryAdapter_delete(DDS_ThreadFactoryAdapter *self) {
  if (self == nullptr) {
    return;
  }
  DDS_ThreadFactoryAdapter_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

void *DDS_ThreadFactoryAdapter_createThread(QEXOsapiThreadFactory *factory, const char *name, int32_t priority,
                                            int32_t options, int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                                            QEXOsapiThreadOnSpawnedMethod entry, void *parameter) {
  static const char *const METHOD = "DDS_ThreadFactoryAdapter_createThread";
  DDS_ThreadFactoryAdapter *self = adapterOf(factory);
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, self->create_thread == ((void *)0), return nullptr);
  DDS_ThreadSettings_t settings;  // initialized by its constructor, finalized by its destructor
  settings.priority = priority;
  settings.mask = options;
  settings.stack_size = stackSize;
  if (cpuBitmap != nullptr &&
      DDS_ThreadSettings_CpuListFromBitmap(cpuBitmap, &settings.cpu_list, &settings.cpu_rotation) !=
          DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "convert CPU list from CPU bit map");
    return nullptr;
  }
  return self->create_thread(self->factory_data, name, &settings, entry, parameter);
}

void DDS_ThreadFactoryAdapter_deleteThread(QEXOsapiThreadFactory *factory, void *thread) {
  static const char *const METHOD = "DDS_ThreadFactoryAdapter_deleteThread";
  DDS_ThreadFactoryAdapter *self = adapterOf(factory);
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, self->delete_thread == ((void *)0), return);
  self->delete_thread(self->factory_data, thread);
}

DDS_ThreadFactory *DDS_ThreadFactoryAdapter_createDefaultFactory() {
  static const char *const METHOD = "DDS_ThreadFactoryAdapter_createDefaultFactory";
  DDS_ThreadFactory *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_ThreadFactory", DDSLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  new (self) DDS_ThreadFactory();
  self->create_thread = &DDS_ThreadFactoryDefault_createThread;
  self->delete_thread = &DDS_ThreadFactoryDefault_deleteThread;
  self->factory_data = QEXOsapiThreadFactory_newDefault();
  if (self->factory_data == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "default thread factory");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

void DDS_ThreadFactoryAdapter_deleteDefaultFactory(DDS_ThreadFactory *defaultFactory) {
  static const char *const METHOD = "DDS_ThreadFactoryAdapter_deleteDefaultFactory";
  DDSLog_precondition(SUB, METHOD, defaultFactory == ((void *)0), return);
  if (defaultFactory->factory_data != nullptr) {
    QEXOsapiThreadFactory_delete(static_cast<QEXOsapiThreadFactory *>(defaultFactory->factory_data));
    defaultFactory->factory_data = nullptr;
  }
  QEXOsapiHeap_freeStructure(defaultFactory);
}

void *DDS_ThreadFactoryDefault_createThread(void *factory_data, const char *thread_name,
                                            const DDS_ThreadSettings_t *settings,
                                            DDS_ThreadFactory_OnSpawnedMethod routine, void *routine_param) {
  static const char *const METHOD = "DDS_ThreadFactoryDefault_createThread";
  DDSLog_checkParameter(SUB, METHOD, factory_data == nullptr, "factory_data", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, settings == nullptr, "settings", return nullptr);
  QEXOsapiCpuBitmap bitmap{};
  if (DDS_ThreadSettings_CpuListToBitmap(&bitmap, &settings->cpu_list, settings->cpu_rotation) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "DDS_ThreadSettings_CpuListToBitmap");
    return nullptr;
  }
  return QEXOsapiThreadFactory_createThread(static_cast<QEXOsapiThreadFactory *>(factory_data), thread_name,
                                            settings->priority, settings->mask, settings->stack_size, &bitmap,
                                            routine, routine_param);
}

void DDS_ThreadFactoryDefault_deleteThread(void *factory_data, void *thread) {
  static const char *const METHOD = "DDS_ThreadFactoryDefault_deleteThread";
  DDSLog_checkParameter(SUB, METHOD, factory_data == nullptr, "factory_data", return);
  QEXOsapiThreadFactory_destroyThread(static_cast<QEXOsapiThreadFactory *>(factory_data), thread);
}
