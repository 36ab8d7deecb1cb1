// The function interface's thread-factory record over an application's DDSThreadFactory.
#pragma once

#include "korvane/dds_thread_factory.h"
#include "korvane/object_thread_factory.h"

// record's factory data is factory, its operations the two forwarders below. A null factory
// gives a record of null words.
void DDSForwardingThreadFactory_initializeI(DDS_ThreadFactory *record, DDSThreadFactory *factory);
void *DDSForwardingThreadFactory_create_threadI(void *factory_data, const char *thread_name,
                                                const DDS_ThreadSettings_t *settings,
                                                DDS_ThreadFactory_OnSpawnedMethod routine, void *routine_param);
void DDSForwardingThreadFactory_delete_threadI(void *factory_data, void *thread);
