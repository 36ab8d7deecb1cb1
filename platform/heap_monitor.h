// Heap monitoring: per-block records (size, sequence number, time, allocation form, type, pool
// information, topic and activity), usage statistics, per-thread heap contexts and a snapshot file.
//
// Monitoring is off at start and only a direct call of QEXOsapiHeap_enableMonitoring, made before
// anything is allocated, turns it on; nothing in the middleware makes that call. While it is off
// the heap pays one flag test per allocation and one record test per release. The bookkeeping
// uses the system allocator directly, so it never recurses into the heap or its statistics.
#pragma once

#include <cstdint>

#include "platform/heap.h"
#include "platform/log.h"
#include "platform/ntp_time.h"

// A thread's heap context: five words that label the thread's allocations. The pool fields are
// set by the buffer pools while they grow; the topic and the activity by the code that owns the
// allocation.
struct QEXOsapiHeapContext {
  int pool_alloc;         // 1 while a buffer pool allocates its buffers
  int pool_buffer_count;
  int pool_buffer_size;
  const char *topic_name;
  const char *activity;
};

// The statistics of the monitored blocks.
struct QEXOsapiHeapStat {
  int64_t currentUsage;
  int64_t highWatermark;
  int64_t lowWatermark;
  int64_t allocCount;
  int64_t freeCount;
  int64_t nextBlockId;
};

// A text shared by the records that name the same topic or activity.
struct QEXOsapiHeapSharedText {
  QEXOsapiHeapSharedText *prev;
  QEXOsapiHeapSharedText *next;
  int64_t referenceCount;
  char *text;
};

// The record of a monitored block.
struct QEXOsapiHeapMonitorRecord {
  QEXOsapiHeapMonitorRecord *prev;
  QEXOsapiHeapMonitorRecord *next;
  uint64_t blockSize;
  uint64_t blockId;
  QEXNtpTime timestamp;  // wall-clock time of the allocation
  const char *formName;
  const char *typeName;
  QEXOsapiHeapSharedText *topic;     // or null
  QEXOsapiHeapSharedText *activity;  // or null
  QEXOsapiHeapContext context;       // the thread's context, its topic and activity cleared
};

// The activity function: names what the allocating thread is doing (or null).
typedef const char *(*QEXOsapiHeapGetActivityFunction)();

// Monitoring messages (OS layer, heap group).
extern const QEXLogMessage QEXOsapiHeap_LOG_MONITORING_s;  // "%s"

int QEXOsapiHeap_enableMonitoring();
void QEXOsapiHeap_disableMonitoring();
int QEXOsapiHeap_pauseMonitoring();
int QEXOsapiHeap_resumeMonitoring();
void QEXOsapiHeap_registerGetActivityFcn(QEXOsapiHeapGetActivityFunction function);
int QEXOsapiHeap_snapshot(const char *path, int blockList);
void QEXOsapiHeap_statGet(QEXOsapiHeapStat *stat);
void QEXOsapiHeap_statReset();
int QEXOsapiHeap_blockInfoGet(void *pointer, uint64_t *blockId, uint64_t *blockSize);

// The calling thread's context, made on first use; null while monitoring is off.
QEXOsapiHeapContext *QEXOsapiHeap_getContext();
void QEXOsapiHeap_initializeContext(QEXOsapiHeapContext *context);
void QEXOsapiHeap_resetContext(QEXOsapiHeapContext *context);
void QEXOsapiHeap_copyContext(QEXOsapiHeapContext *destination, const QEXOsapiHeapContext *source);
// Frees the calling thread's context (when a thread leaves the middleware).
void QEXOsapiHeap_deleteThreadContext();

// The heap's hand-over points (called by the allocator and the release routine only).
// A new block of size bytes: its record, or null when the block is not monitored.
QEXOsapiHeapMonitorRecord *QEXOsapiHeap_monitorAllocation(size_t size, const char *formName, const char *typeName);
// A monitored block is released (or reallocated): its record is destroyed.
void QEXOsapiHeap_monitorRelease(QEXOsapiHeapMonitorRecord *record);

// Steps of monitoring, called with the monitoring mutex held.
// Counts a new block and makes its record (appended to the record list), or null.
QEXOsapiHeapMonitorRecord *QEXOsapiHeapMonitorRecord_create(size_t size, const char *formName, const char *typeName);
// The shared entry of text, with one more reference; null for a null text or when no memory is left.
QEXOsapiHeapSharedText *QEXOsapiHeap_internText(const char *text);
// Creates the thread-specific keys of the heap contexts; 1 or 0.
int QEXOsapiHeap_initializeTss();
