// The two bridges between the application's DDS_ThreadFactory and the OS layer's thread factory:
// the adapter hands a DDS_ThreadFactory to the core as a QEXOsapiThreadFactory, and the default
// DDS_ThreadFactory makes its threads with the OS layer's default factory. Neither chooses a
// thread's name, priority, options, stack size or processors: those pass through unchanged.
#pragma once

#include "korvane/dds_thread_factory.h"
#include "platform/thread_factory.h"

struct DDS_ThreadFactoryAdapter {
  QEXOsapiThreadFactory *osapiFactory;  // its operations are the adapter's, its user object the adapter
  void *factory_data;                   // copied from the adapted factory
  DDS_ThreadFactory_CreateThreadFunction create_thread;
  DDS_ThreadFactory_DeleteThreadFunction delete_thread;
};

// A new adapter over a copy of the factory's three members, or null (logged).
DDS_ThreadFactoryAdapter *DDS_ThreadFactoryAdapter_fromThreadFactory(const DDS_ThreadFactory *adaptedFactory);
bool DDS_ThreadFactoryAdapter_initialize(DDS_ThreadFactoryAdapter *self, const DDS_ThreadFactory *adaptedFactory);
QEXOsapiThreadFactory *DDS_ThreadFactoryAdapter_asOsapiFactory(DDS_ThreadFactoryAdapter *self);
void DDS_ThreadFactoryAdapter_finalize(DDS_ThreadFactoryAdapter *self);
void DDS_ThreadFactoryAdapter_delete(DDS_ThreadFactoryAdapter *self);

// The OS-layer operations of the adapter's osapiFactory.
void *DDS_ThreadFactoryAdapter_createThread(QEXOsapiThreadFactory *factory, const char *name, int32_t priority,
                                            int32_t options, int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                                            QEXOsapiThreadOnSpawnedMethod entry, void *parameter);
void DDS_ThreadFactoryAdapter_deleteThread(QEXOsapiThreadFactory *factory, void *thread);

// The default DDS_ThreadFactory: factory_data is an OS default thread factory it owns.
DDS_ThreadFactory *DDS_ThreadFactoryAdapter_createDefaultFactory();
void DDS_ThreadFactoryAdapter_deleteDefaultFactory(DDS_ThreadFactory *defaultFactory);
void *DDS_ThreadFactoryDefault_createThread(void *factory_data, const char *thread_name,
                                            const DDS_ThreadSettings_t *settings,
                                            DDS_ThreadFactory_OnSpawnedMethod routine, void *routine_param);
void DDS_ThreadFactoryDefault_deleteThread(void *factory_data, void *thread);
