// A thread factory whose threads run on stacks an allocator gives, filled with a marker byte
// before each thread starts so that the deepest point each thread reached can be read back.
// Running a thread on a caller's stack needs the OS layer's support; where the platform lacks it,
// ZOVA_StackManagedThreadFactory_new refuses to make a factory.
#pragma once

#include <cstdint>

#include "korvane/dds_thread_factory.h"
#include "korvane/dds_types.h"

extern "C" {

// Gives a stack of *stack_size bytes (lowest address first), which it may change; null when none.
typedef void *(*ZOVA_ThreadStackAllocator_CreateStackFunction)(void *allocator_data, uint32_t *stack_size);

// The application's stack allocator: its data and its create-stack operation.
struct ZOVA_ThreadStackAllocator {
  void *allocator_data;
  ZOVA_ThreadStackAllocator_CreateStackFunction create_stack;
};

// The byte every stack holds before its thread starts (':').
inline constexpr unsigned char ZOVA_STACK_MANAGED_THREAD_STACK_MARKER = 0x3A;
// The stack size used when the thread settings ask for the default (-1).
inline constexpr uint32_t ZOVA_STACK_MANAGED_THREAD_DEFAULT_STACK_SIZE = 65536;

// One thread made by the factory, and the factory (records of the middleware).
struct ZOVA_StackManagedThread;
struct ZOVA_StackManagedThreadFactory;

// A new factory over the allocator (null: stacks from the heap); null where the platform cannot run
// threads on given stacks, or on failure.
ZOVA_StackManagedThreadFactory *ZOVA_StackManagedThreadFactory_new(const ZOVA_ThreadStackAllocator *allocator);
// Finalizes and frees the record; the threads still in its list are left alone.
void ZOVA_StackManagedThreadFactory_delete(ZOVA_StackManagedThreadFactory *self);
// The factory as a DDS_ThreadFactory, for DDS_DomainParticipantFactory_set_thread_factory.
DDS_ThreadFactory *ZOVA_StackManagedThreadFactory_as_thread_factory(ZOVA_StackManagedThreadFactory *self);

DDS_Long ZOVA_StackManagedThreadFactory_get_thread_count(const ZOVA_StackManagedThreadFactory *self);
// The thread at the index, in creation order; null for an index outside the list.
ZOVA_StackManagedThread *ZOVA_StackManagedThreadFactory_get_thread_at(const ZOVA_StackManagedThreadFactory *self,
                                                                      DDS_Long index);
// Prints each listed thread's name, stack size and stack usage on the standard output.
void ZOVA_StackManagedThreadFactory_print_threads_stack_summary(const ZOVA_StackManagedThreadFactory *self);

const char *ZOVA_StackManagedThread_get_name(const ZOVA_StackManagedThread *self);
// 0xFFFFFFFF for a null thread.
uint32_t ZOVA_StackManagedThread_get_stack_size(const ZOVA_StackManagedThread *self);
// The greatest depth the thread's stack ever reached (0 while every byte holds the marker);
// 0xFFFFFFFF for a null thread.
uint32_t ZOVA_StackManagedThread_get_stack_usage_max(const ZOVA_StackManagedThread *self);

// The default create-stack operation: a heap buffer of exactly *stack_size bytes.
void *ZOVA_HeapBasedStackAllocator_createHeapBasedStack(void *allocator_data, uint32_t *stack_size);

}  // extern "C"
