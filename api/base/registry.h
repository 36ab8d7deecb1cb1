// The registry's record layout, for the participant factory and tests.
#pragma once

#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "korvane/dds_registry.h"
#include "platform/semaphore.h"

// One pool buffer: the header below, then the name's characters and terminator.
struct DDS_RegistryRecord {
  REDAInlineListNode node;
  char *name;  // right after the header, in the same buffer
  void *value;
  int32_t referenceCount;
  DDS_RegistryFinalizeValueFunction finalizeFnc;
  void *finalizeParam;
};

struct DDS_Registry {
  REDAInlineList *_recordList;
  DDS_RegistryConfig _config;
  REDAFastBufferPool *_recordPool;
  QEXOsapiSemaphore *_mutex;
};

// The use count of the record under name, -1 when there is none (no lock: for tests).
int32_t DDS_Registry_getReferenceCountI(const DDS_Registry *self, const char *name);
