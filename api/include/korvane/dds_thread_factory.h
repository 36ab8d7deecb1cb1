// The application's thread factory: two operations and their user parameter, through which the
// middleware makes every thread of the participants created after the factory is installed.
#pragma once

#include "korvane/dds_thread_settings.h"

// The routine a new thread runs, with its parameter.
typedef void *(*DDS_ThreadFactory_OnSpawnedMethod)(void *thread_param);
// Makes and starts a thread named thread_name with the settings; the handle, or null on failure.
typedef void *(*DDS_ThreadFactory_CreateThreadFunction)(void *factory_data, const char *thread_name,
                                                        const DDS_ThreadSettings_t *settings,
                                                        DDS_ThreadFactory_OnSpawnedMethod routine,
                                                        void *routine_param);
// Waits for the thread's end and releases the handle.
typedef void (*DDS_ThreadFactory_DeleteThreadFunction)(void *factory_data, void *thread);

struct DDS_ThreadFactory {
  void *factory_data;
  DDS_ThreadFactory_CreateThreadFunction create_thread;
  DDS_ThreadFactory_DeleteThreadFunction delete_thread;
};
