// Threads: starting them (name, priority, stack size, entry function), a joinable form whose end
// can be awaited, the priority mappings, the calling thread's identity, sleeping, and
// thread-specific storage.
//
// Priorities are those of the thread settings (-3 low ... 3 high, or the extremes -15 and 15) and
// map onto the thread's nice value; a raise the process may not make is logged once and the
// thread runs on at its current priority.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include "platform/log.h"
#include "platform/ntp_time.h"
#include "platform/semaphore.h"

// Submodule bits of threads and the thread factory in the OS layer's mask pair.
constexpr uint32_t QEXOsapiLog_SUBMODULE_THREAD = 0x10;
constexpr uint32_t QEXOsapiLog_SUBMODULE_THREAD_FACTORY = 0x80;

// Thread messages (OS layer, group 6).
extern const QEXLogMessage QEXOsapiThread_LOG_START_FAILURE_sXsl;     // "OS %s() failure, error %#X: %s, thread stack size %ld"
extern const QEXLogMessage QEXOsapiThread_LOG_PRIORITY_FAILURE_sXsd;  // "OS %s() failure, error %#X: %s, thread priority %d"
extern const QEXLogMessage QEXOsapiThread_LOG_TERMINATE_UNSUPPORTED;  // "!terminate thread: not supported on this platform"

// Priorities the OS layer sets, and the requested priorities that lead to them.
enum : int32_t {
  QEX_OSAPI_THREAD_PRIORITY_TIME_CRITICAL = 15,
  QEX_OSAPI_THREAD_PRIORITY_HIGHEST = 2,
  QEX_OSAPI_THREAD_PRIORITY_ABOVE_NORMAL = 1,
  QEX_OSAPI_THREAD_PRIORITY_NORMAL = 0,
  QEX_OSAPI_THREAD_PRIORITY_BELOW_NORMAL = -1,
  QEX_OSAPI_THREAD_PRIORITY_LOWEST = -2,
  QEX_OSAPI_THREAD_PRIORITY_IDLE = -15,
};

// The entry function of a thread: its result is discarded.
typedef void *(*QEXOsapiThreadOnSpawnedMethod)(void *param);

// The CPU set given at thread creation: 1024 bits (CPU n is bit n % 32 of word n / 32).
struct QEXOsapiCpuBitmap {
  uint32_t bits[32];
  int32_t rotationKind;  // 0 no rotation, 1 round-robin
  int32_t count;         // CPUs in the set
  int32_t cursor;
};

struct QEXOsapiThreadChild;

struct QEXOsapiThread {
  pthread_t handle;
  pid_t tid;       // the kernel's id of the calling thread's record; 0 for a started one (see start)
  bool joinable;   // started here and neither joined nor detached yet
  // The start record of a thread started here, until the record is joined or finalized: the
  // started thread's kernel id is there once it has taken up its priority.
  QEXOsapiThreadChild *start;
};

// The start record handed to a new thread. The creator names the thread, stores the handle and
// returns without waiting for it; the record is released by the last of the thread (once it has
// its priority) and the creator's thread record (at its join or finalize).
struct QEXOsapiThreadChild {
  QEXOsapiSemaphore *startSemaphore;    // binary, created taken: given once the handle is stored
  QEXOsapiSemaphore *startedSemaphore;  // binary, created taken: given by the thread with its id
  int32_t options;
  int32_t priority;
  QEXOsapiThreadOnSpawnedMethod entry;
  void *parameter;
  pid_t tid;                        // the thread's kernel id, written before it gives started
  std::atomic<int32_t> references;  // the thread's and the creator's record's
  char name[16];                    // the thread's name as the OS keeps it (15 characters)
};

struct QEXOsapiJoinableThread {
  QEXOsapiThread thread;
  QEXOsapiSemaphore *exitSemaphore;  // binary, created taken; given when the entry function returned
  QEXOsapiThreadOnSpawnedMethod entry;
  void *parameter;
};

// Thread-specific storage.
typedef uint32_t QEXOsapiThreadTssKey;
struct QEXOsapiThreadTssFactory {
  int32_t unused;
};

// Start records.
QEXOsapiThreadChild *QEXOsapiThreadChild_new(const char *name, int32_t priority, int32_t options,
                                             QEXOsapiThreadOnSpawnedMethod entry, void *parameter);
void QEXOsapiThreadChild_delete(QEXOsapiThreadChild *me);
void *QEXOsapiThreadChild_onSpawned(void *child);
// Applies a requested priority to the calling thread; false when it is outside the table or the
// OS refused it.
bool QEXOsapiThreadChild_setPriority(int32_t priority);

// The OS priority a requested priority leads to, false for a value outside the table.
bool QEXOsapiThread_mapPriority(int32_t requested, int32_t *osPriority);

QEXOsapiThread *QEXOsapiThread_allocate();
QEXOsapiThread *QEXOsapiThread_newWithStack(const char *name, int32_t priority, int32_t options, void *stack,
                                            int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                                            QEXOsapiThreadOnSpawnedMethod entry, void *parameter);
QEXOsapiThread *QEXOsapiThread_new(const char *name, int32_t priority, int32_t options, int32_t stackSize,
                                   const QEXOsapiCpuBitmap *cpuBitmap, QEXOsapiThreadOnSpawnedMethod entry,
                                   void *parameter);
bool QEXOsapiThread_initialize(QEXOsapiThread *me, const char *name, int32_t priority, int32_t options,
                               int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                               QEXOsapiThreadOnSpawnedMethod entry, void *parameter);
// The caller-provided stack and the CPU set are not used on this platform. A negative or zero
// stack size means the platform's default; a positive one is raised to the platform's minimum.
bool QEXOsapiThread_initializeWithStack(QEXOsapiThread *me, const char *name, int32_t priority, int32_t options,
                                        void *stack, int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                                        QEXOsapiThreadOnSpawnedMethod entry, void *parameter);
bool QEXOsapiThread_isStackManagementSupported();
void QEXOsapiThread_finalize(QEXOsapiThread *me);
// Releases the record without waiting for the thread (which then releases its own resources
// when it ends).
void QEXOsapiThread_delete(QEXOsapiThread *thread);
// Waits for the thread's end. Refused (false) for the calling thread itself and for a thread that
// was already joined or released.
bool QEXOsapiThread_join(QEXOsapiThread *thread);

QEXOsapiThread *QEXOsapiThread_getCurrentThread();
uint64_t QEXOsapiThread_getCurrentThreadId();
// The kernel id of the thread of a record (null: the calling thread); for a thread started here,
// once the thread has begun (0 when that cannot be learnt, logged).
pid_t QEXOsapiThread_getThreadId(const QEXOsapiThread *thread);
// The OS priority (the table's steps) of the thread, or of the calling thread for null.
int32_t QEXOsapiThread_getPriority(const QEXOsapiThread *thread);
// There is no safe forced end of a thread here: always false.
bool QEXOsapiThread_terminateThread(QEXOsapiThread *thread);
// Names the calling thread (cut to the 15 characters the OS keeps).
void QEXOsapiThread_setName(const char *name);
// Sleeps the calling thread: null or infinite seconds without end, 0 yields, anything else at
// least 10 ms.
bool QEXOsapiThread_sleep(const QEXNtpTime *duration);

bool QEXOsapiThread_getNativePriorityFromNormal(int32_t *out, int32_t normal, int32_t minimum, int32_t maximum);
bool QEXOsapiThread_getNormalPriorityFromNative(int32_t *out, int32_t native, int32_t minimum, int32_t maximum);
bool QEXOsapiCpuBitmap_equals(const QEXOsapiCpuBitmap *a, const QEXOsapiCpuBitmap *b);

// Joinable threads.
QEXOsapiJoinableThread *QEXOsapiJoinableThread_new(const char *name, int32_t priority, int32_t options,
                                                   int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                                                   QEXOsapiThreadOnSpawnedMethod entry, void *parameter);
bool QEXOsapiJoinableThread_initialize(QEXOsapiJoinableThread *me, const char *name, int32_t priority,
                                       int32_t options, int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                                       QEXOsapiThreadOnSpawnedMethod entry, void *parameter);
void *QEXOsapiJoinableThread_spawnMethodWithTermination(void *me);
// Returns once the thread's entry function has returned and the thread has ended.
void QEXOsapiJoinableThread_finalize(QEXOsapiJoinableThread *me);
void QEXOsapiJoinableThread_delete(QEXOsapiJoinableThread *me);

// Thread-specific storage.
QEXOsapiThreadTssFactory *QEXOsapiThread_getTssFactory();
void QEXOsapiThread_deleteTssFactory(QEXOsapiThreadTssFactory *factory);
bool QEXOsapiThread_createKey(QEXOsapiThreadTssKey *key, QEXOsapiThreadTssFactory *factory);
void QEXOsapiThread_deleteKey(QEXOsapiThreadTssFactory *factory, QEXOsapiThreadTssKey key);
// The calling thread's value (null until set); errno survives the read.
void *QEXOsapiThread_getTssValue(QEXOsapiThreadTssKey key);
bool QEXOsapiThread_setTssValue(QEXOsapiThreadTssKey key, void *value);
