// Shared memory: named memory segments and named semaphores and mutexes that processes of this host
// find by a 32-bit key. The shared-memory transport builds its receive queues from them: per receive
// port one segment, one semaphore that wakes the receiver and one mutex that writers hold while
// they write.
//
// Every object is a POSIX shared-memory object that only the user who created it may open (mode
// 0600). A segment has an owner, the process that receives on it: the owner holds an exclusive
// lock on the segment's ownership object, which the system releases when the owner dies, so that
// the next process to create or attach the segment can take it over while writers still hold it.
// Semaphores and mutexes are small shared objects: a semaphore is a count on which waiters sleep
// as on a futex, a mutex is a robust process-shared mutex; a process that dies while holding or
// waiting for one does not block the others.
//
// Every operation returns 1 on success and 0 on failure and writes a status code when given a
// status pointer. A name stays until the object's owner deletes it; detaching never removes it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/log.h"
#include "platform/ntp_time.h"

// Submodule bit of the shared-memory functions in the OS layer's mask pair.
constexpr uint32_t QEXOsapiLog_SUBMODULE_SHARED_MEMORY = 0x40;

// Status codes.
enum : int32_t {
  QEX_OSAPI_SHARED_MEMORY_STATUS_INVALID = 0x02028001,        // bad arguments, or a give that failed
  QEX_OSAPI_SHARED_MEMORY_STATUS_ALREADY_EXISTS = 0x02028002, // exists (a segment: and its owner lives)
  QEX_OSAPI_SHARED_MEMORY_STATUS_DOES_NOT_EXIST = 0x02028003,
  QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR = 0x02028004,
  QEX_OSAPI_SHARED_MEMORY_STATUS_CREATED = 0x02028006,
  QEX_OSAPI_SHARED_MEMORY_STATUS_ATTACHED = 0x02028007,
  QEX_OSAPI_SHARED_MEMORY_STATUS_TIMEOUT = 0x02028008,         // a timed take whose time passed first
  QEX_OSAPI_SHARED_MEMORY_STATUS_OK = 0x02028009,             // give or take done
};

// Kinds of semaphore or mutex.
enum : int32_t {
  QEX_OSAPI_SHARED_MEMORY_SEMAPHORE = 0,         // counting, 0 to 0x7FFFFFFF, created at 0
  QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE = 1,  // counting up to 1, created at 0
  QEX_OSAPI_SHARED_MEMORY_MUTEX = 2,             // recursive mutex, created free
};

// The header at the start of every segment, written by its creator; the user data follows it.
struct QEXOsapiSharedMemorySegmentHeader {
  uint32_t size;       // the user bytes requested
  uint32_t owner;      // the owner's ownership descriptor, meaningful only in the owner (informational)
  uint32_t key;
  uint32_t totalSize;  // size + 16; written last, so 0 means the creator has not finished
};
static_assert(sizeof(QEXOsapiSharedMemorySegmentHeader) == 16);

// A process's handle of a segment.
struct QEXOsapiSharedMemorySegment {
  int fileDescriptor;                         // the segment object, -1 when none
  QEXOsapiSharedMemorySegmentHeader *header;  // the mapping, null when not mapped
  void *address;                              // the user data: header + 16
  size_t mappedSize;                          // the bytes mapped
  int ownerFileDescriptor;                    // the locked ownership object, -1 when not the owner
  int created;                                // 1 when this handle created the segment
};

// The shared state of a semaphore or mutex (its layout is private to this file's implementation).
struct QEXOsapiSharedMemorySemMutexState;

// A process's handle of a semaphore or mutex.
struct QEXOsapiSharedMemorySemMutex {
  QEXOsapiSharedMemorySemMutexState *handle;  // the mapped object, null when none
  int32_t key;
  int32_t kind;
  int created;  // 1 when this handle created the object
};

// The protection of created objects.
struct QEXOsapiSharedMemorySecurity {
  mode_t mode;
};

// Shared-memory messages (OS layer, shared-memory group).
extern const QEXLogMessage QEXOsapiSharedMemory_LOG_KEY_IN_USE_X;      // "key %#X in use; you need to ..."
extern const QEXLogMessage QEXOsapiSharedMemory_LOG_CREATED_KEY_X;     // "created key %#X\n"
extern const QEXLogMessage QEXOsapiSharedMemory_LOG_ATTACHED_KEY_X;    // "attached key %#X\n"
extern const QEXLogMessage QEXOsapiSharedMemory_LOG_NO_KEY_X;          // "key %#X does not exist\n"
extern const QEXLogMessage QEXOsapiSharedMemory_LOG_DETACHED_KEY_X;    // "detached key %#X\n"
extern const QEXLogMessage QEXOsapiSharedMemory_LOG_DELETED_KEY_X;     // "deleted key %#X\n"
extern const QEXLogMessage QEXOsapiSharedMemory_LOG_BAD_SEGMENT_XX;    // "key %#X: invalid segment of %#X bytes\n"

// Fills the protection of created objects: read and write for their owner's user only.
int QEXOsapiSharedMemory_setSecurity(QEXOsapiSharedMemorySecurity *attributes);

// Makes the caller the owner of the segment of that key: creates it (status CREATED) with size user
// bytes, or takes over one whose owner is gone (status ATTACHED, the contents untouched). While
// another owner lives the status is ALREADY_EXISTS and the result 0. processId is not kept.
int QEXOsapiSharedMemorySegment_createOrAttach(QEXOsapiSharedMemorySegment *segment, int32_t *status, int32_t key,
                                               uint32_t size, uint64_t processId);
// Opens an existing segment without taking ownership (status ATTACHED or DOES_NOT_EXIST).
int QEXOsapiSharedMemorySegment_attach(QEXOsapiSharedMemorySegment *segment, int32_t *status, int32_t key);
// Unmaps the segment and closes this process's handle.
int QEXOsapiSharedMemorySegment_detach(QEXOsapiSharedMemorySegment *segment);
// The owner's detach: also gives up ownership and removes the segment's names.
int QEXOsapiSharedMemorySegment_delete(QEXOsapiSharedMemorySegment *segment);
// Creates a segment without ownership (owner word 0); fails with ALREADY_EXISTS when one exists.
int QEXOsapiSharedMemorySegment_create(QEXOsapiSharedMemorySegment *segment, int32_t *status, int32_t key,
                                       uint32_t size, uint64_t processId);

// Semaphores and mutexes. The kind given to give, take, detach and delete must be the kind the
// handle was created or attached with.
int QEXOsapiSharedMemorySemMutex_create(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status, int32_t key,
                                        int32_t kind);
int QEXOsapiSharedMemorySemMutex_attach(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status, int32_t key,
                                        int32_t kind);
int QEXOsapiSharedMemorySemMutex_createOrAttach(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status,
                                                int32_t key, int32_t kind);
// Releases one count (a binary semaphore stays at 1) or the mutex.
int QEXOsapiSharedMemorySemMutex_give(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status, int32_t kind);
// Waits without limit for one count or for the mutex; a mutex left by a dead owner is taken normally.
// Only a give wakes a waiting semaphore take: it sleeps without a time limit.
int QEXOsapiSharedMemorySemMutex_take(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status, int32_t kind);
// A semaphore take that waits at most the time-out (null or infinite seconds: without limit); 0
// with status TIMEOUT when it passed first. The mutex kind takes no time-out.
int QEXOsapiSharedMemorySemMutex_takeWithTimeout(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status,
                                                 int32_t kind, const QEXNtpTime *timeout);
// Closes this process's handle.
int QEXOsapiSharedMemorySemMutex_detach(QEXOsapiSharedMemorySemMutex *semMutex, int32_t kind);
// Closes this process's handle; the creator's delete also removes the object's name.
int QEXOsapiSharedMemorySemMutex_delete(QEXOsapiSharedMemorySemMutex *semMutex, int32_t kind);

// The names of the objects of a key, as shm_open takes them: "/QEXOsapiSharedMemorySegment_%x",
// "/QEXOsapiSharedMemorySegmentID_%x" and "/QEXOsapiSharedMemorySemMutex%d-%x". size must be at
// least QEXOsapiSharedMemory_NAME_SIZE.
constexpr int QEXOsapiSharedMemory_NAME_SIZE = 64;
void QEXOsapiSharedMemory_segmentName(char *name, int size, int32_t key);
void QEXOsapiSharedMemory_segmentIdName(char *name, int size, int32_t key);
void QEXOsapiSharedMemory_semMutexName(char *name, int size, int32_t kind, int32_t key);
