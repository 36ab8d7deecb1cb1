// The records of the stack-managed thread factory and its operations the middleware calls: the
// factory's DDS_ThreadFactory view points at the create and delete operations below.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "korvane/dds_stack_managed_thread_factory.h"
#include "platform/thread.h"

struct ZOVA_StackManagedThread {
  REDAInlineListNode _node;  // its link in the factory's thread list (first, so node and record share an address)
  QEXOsapiThread *_osThread;
  char *_name;
  unsigned char *_stack;  // lowest address first
  uint32_t _stackSize;    // after the allocator had its say
  void *_userObject;      // the object interface's wrapper of the thread, null until set
};

struct ZOVA_StackManagedThreadFactory {
  DDS_ThreadFactory _threadFactory;  // factory data = the record itself
  REDAInlineList _threadList;        // threads created and not deleted, in creation order
  void *_allocatorData;
  ZOVA_ThreadStackAllocator_CreateStackFunction _createStack;
};

// Zeroes and fills a record; with an allocator that lacks a create-stack operation, logs the bad
// parameter, finalizes the record and gives false.
bool ZOVA_StackManagedThreadFactory_initialize(ZOVA_StackManagedThreadFactory *self,
                                               const ZOVA_ThreadStackAllocator *allocator);
// Releases nothing of its own; the threads in the list are not touched.
void ZOVA_StackManagedThreadFactory_finalize(ZOVA_StackManagedThreadFactory *self);

// The two operations of the DDS_ThreadFactory view; factory_data is the factory record. The
// caller keeps create and delete of one factory apart (the participant factory does).
void *ZOVA_StackManagedThreadFactory_createThread(void *factory_data, const char *thread_name,
                                                  const DDS_ThreadSettings_t *settings,
                                                  DDS_ThreadFactory_OnSpawnedMethod routine, void *routine_param);
// Unlists the thread, waits for its end and releases it; the stack stays with the allocator.
void ZOVA_StackManagedThreadFactory_deleteThread(void *factory_data, void *thread);

// A thread on the stack (every byte of which is marked first), started with the OS layer; null on
// failure, with whatever was made released.
ZOVA_StackManagedThread *ZOVA_StackManagedThread_new(const char *name, int32_t priority, int32_t options,
                                                     unsigned char *stack, uint32_t stackSize,
                                                     const QEXOsapiCpuBitmap *cpuBitmap,
                                                     QEXOsapiThreadOnSpawnedMethod entry, void *parameter);
bool ZOVA_StackManagedThread_initialize(ZOVA_StackManagedThread *self, const char *name, int32_t priority,
                                        int32_t options, unsigned char *stack, uint32_t stackSize,
                                        const QEXOsapiCpuBitmap *cpuBitmap, QEXOsapiThreadOnSpawnedMethod entry,
                                        void *parameter);
// Waits for the thread (unless it is the calling one), releases it and the name, frees the record.
void ZOVA_StackManagedThread_delete(ZOVA_StackManagedThread *self);

void ZOVA_StackManagedThread_setUserObjectI(ZOVA_StackManagedThread *self, void *userObject);
void *ZOVA_StackManagedThread_getUserObjectI(const ZOVA_StackManagedThread *self);
