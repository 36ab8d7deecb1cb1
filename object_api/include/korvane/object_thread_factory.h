// An application's own thread factory: given to the participant factory (set_thread_factory), it
// makes every middleware thread of the participants created afterwards.
//
// Ownership: the application owns the factory and must keep it alive while any participant made
// with it exists. delete_thread must wait for the thread's end (join it) before it returns: no
// middleware thread may outlive the participant that made it.
#pragma once

#include "korvane/dds_thread_factory.h"
#include "korvane/dds_thread_settings.h"

class DDSThreadFactory {
 public:
  // Makes and starts a thread that runs routine(routine_param); a handle that the middleware only
  // gives back to delete_thread, or null when no thread was made.
  virtual void *create_thread(const char *thread_name, const DDS_ThreadSettings_t &settings,
                              DDS_ThreadFactory_OnSpawnedMethod routine, void *routine_param) = 0;
  // Waits for the end of a thread this factory made, then releases it.
  virtual void delete_thread(void *thread) = 0;
  virtual ~DDSThreadFactory() = default;
};
