/*
 * Keeps one record per monitored heap block and the totals drawn from them, in one global state
 * behind a recursive mutex. An allocation goes through QEXOsapiHeap_monitorAllocation, which adds
 * the size, takes over the thread's context labels and appends the record; the block header keeps
 * the pointer, and QEXOsapiHeap_monitorRelease later subtracts the size and frees the record.
 * Topic and activity strings are interned, so that many records share one counted copy. Enable
 * must come before the first allocation, and disable after the last monitored release. An atomic
 * flag lets several entry points leave without locking.
 */
#include "platform/heap_monitor.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_utility.h"
#include "platform/process.h"
#include "platform/time_utility.h"
#include "platform/utility_conversion.h"

const QEXLogMessage QEXOsapiHeap_LOG_MONITORING_s = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 2, 0x007), "%s\n"};

namespace {

constexpr uint32_t kSub = QEXOsapiLog_SUBMODULE_HEAP;

// The thread-specific marker that says the thread's context exists.
constexpr int32_t kContextMarker = 12345;

// A thread's context with its place in the context list.
struct ContextEntry {
  QEXOsapiHeapContext context;  // first: the context's address is the entry's
  // Both links are kept so that unlinkContext can take an entry out without walking the list; the
  // first entry has a null prev.
  ContextEntry *prev;
  ContextEntry *next;
};

// The monitoring state. Everything below the flag is guarded by the mutex; the mutex is
// recursive because the activity function, called under it, may allocate.
struct MonitorState {
  pthread_mutex_t mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
  // Says the same as QEXOsapiHeap_g_monitoringEnabled but is read and written under the mutex. The
  // atomic flag is a quick early test that may be out of date by the time the lock is held, so
  // this field decides.
  bool enabled = false;
  // Stops new records only. Blocks already recorded are still counted out by
  // QEXOsapiHeap_monitorRelease.
  bool paused = false;
  // Falls below 0 only after QEXOsapiHeap_statReset: with 100 bytes live, a reset sets the usage
  // to 0, and releasing those bytes takes both the usage and this mark to -100. The signed type
  // leaves room for that.
  int64_t lowWatermark = 0;
  int64_t highWatermark = 0;
  int64_t currentUsage = 0;
  int64_t allocCount = 0;
  int64_t freeCount = 0;
  // The number for the next record: 1 after enable, 0 while monitoring is off. A statistics reset
  // leaves it alone, so numbers do not repeat until monitoring is disabled.
  int64_t nextBlockId = 0;
  // Both ends of the record list are null when no monitored block is alive, which is what disable
  // tests.
  QEXOsapiHeapMonitorRecord *oldestRecord = nullptr;
  QEXOsapiHeapMonitorRecord *newestRecord = nullptr;
  ContextEntry *contexts = nullptr;
  QEXOsapiHeapSharedText *texts = nullptr;  // most recently used first
  QEXOsapiHeapGetActivityFunction activityFunction = nullptr;
  pthread_key_t contextKey{};
  pthread_key_t markerKey{};
  bool keysCreated = false;
};

MonitorState g_monitor;

// Takes the mutex; a failure is reported and the caller skips its step.
bool lock(const char *method) {
  if (pthread_mutex_lock(&g_monitor.mutex) != 0) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return false;
  }
  return true;
}

void unlock(const char *method) {
  if (pthread_mutex_unlock(&g_monitor.mutex) != 0) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
}

void notEnabled(const char *method) {
  QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEXOsapiHeap_LOG_MONITORING_s,
              "heap monitoring not enabled");
}

// Call it after currentUsage has changed. A usage of 300 with marks 0 and 250 moves the high mark
// to 300 and leaves the low one.
void noteUsage() {
  if (g_monitor.currentUsage < g_monitor.lowWatermark) {
    g_monitor.lowWatermark = g_monitor.currentUsage;
  }
  if (g_monitor.currentUsage > g_monitor.highWatermark) {
    g_monitor.highWatermark = g_monitor.currentUsage;
  }
}

}  // namespace

// Compares by content, not by pointer, so equal strings from different buffers share one entry.
// Each reference handed out is given back through releaseText.
QEXOsapiHeapSharedText *QEXOsapiHeap_internText(const char *text) {
  if (text == nullptr) {
    return nullptr;
  }
  QEXOsapiHeapSharedText *t = g_monitor.texts;
  for (; t != nullptr; t = t->next) {
    if (std::strcmp(t->text, text) == 0) {
      break;
    }
  }
  if (t != nullptr) {
    ++t->referenceCount;
    // With the list A, B, C a hit on C gives C, A, B, so names in steady use are found early in
    // the linear search. As the entry is not the first, the old head exists and is a different
    // entry.
    if (t->prev != nullptr) {  // move to the front
      t->prev->next = t->next;
      if (t->next != nullptr) {
        t->next->prev = t->prev;
      }
      t->prev = nullptr;
      t->next = g_monitor.texts;
      g_monitor.texts->prev = t;
      g_monitor.texts = t;
    }
    return t;
  }
  t = static_cast<QEXOsapiHeapSharedText *>(std::malloc(sizeof(QEXOsapiHeapSharedText)));
  if (t == nullptr) {
    return nullptr;
  }
  // The entry owns a copy, since the caller's string may change or go away while records still
  // refer to the entry.
  t->text = strdup(text);
  if (t->text == nullptr) {
    std::free(t);
    return nullptr;
  }
  t->referenceCount = 1;
  t->prev = nullptr;
  t->next = g_monitor.texts;
  if (g_monitor.texts != nullptr) {
    g_monitor.texts->prev = t;
  }
  g_monitor.texts = t;
  return t;
}

namespace {

// Drops one reference and removes the entry with the last one. Null is accepted because a record
// may have no topic or activity. The mutex must be held, as it is the only guard of the list and
// the counts.
void releaseText(QEXOsapiHeapSharedText *t) {
  if (t == nullptr || --t->referenceCount > 0) {
    return;
  }
  if (t->prev != nullptr) {
    t->prev->next = t->next;
  } else {
    g_monitor.texts = t->next;
  }
  if (t->next != nullptr) {
    t->next->prev = t->prev;
  }
  std::free(t->text);
  std::free(t);
}

// The calling thread's context when it has one; never makes one.
QEXOsapiHeapContext *existingContext() {
  // The keys mean nothing before QEXOsapiHeap_initializeTss has made them, so keysCreated is
  // tested first.
  if (!g_monitor.keysCreated || pthread_getspecific(g_monitor.markerKey) == nullptr) {
    return nullptr;
  }
  return static_cast<QEXOsapiHeapContext *>(pthread_getspecific(g_monitor.contextKey));
}

// Only takes the entry out of the list; the caller frees it.
void unlinkContext(ContextEntry *e) {
  if (e->prev != nullptr) {
    e->prev->next = e->next;
  } else {
    g_monitor.contexts = e->next;
  }
  if (e->next != nullptr) {
    e->next->prev = e->prev;
  }
}

// Frees everything enable made; called with the mutex held and no record alive.
void tearDown() {
  QEXOsapiHeap_g_monitoringEnabled.store(false, std::memory_order_release);
  g_monitor.enabled = false;
  // Contexts of threads that did not call QEXOsapiHeap_deleteThreadContext are still listed here.
  // The keys have no destructor, so thread exit has not freed them.
  while (g_monitor.contexts != nullptr) {
    ContextEntry *e = g_monitor.contexts;
    g_monitor.contexts = e->next;
    std::free(e);
  }
  while (g_monitor.texts != nullptr) {
    QEXOsapiHeapSharedText *t = g_monitor.texts;
    g_monitor.texts = t->next;
    std::free(t->text);
    std::free(t);
  }
  if (g_monitor.keysCreated) {
    // POSIX gives a new key a null value in every thread, so after a later enable no thread finds
    // a context freed above.
    pthread_key_delete(g_monitor.contextKey);
    pthread_key_delete(g_monitor.markerKey);
    g_monitor.keysCreated = false;
  }
  g_monitor.paused = false;
  g_monitor.activityFunction = nullptr;
  g_monitor.lowWatermark = g_monitor.highWatermark = g_monitor.currentUsage = 0;
  g_monitor.allocCount = g_monitor.freeCount = g_monitor.nextBlockId = 0;
}

}  // namespace

// Makes both keys or neither: when the second fails, the first is deleted and keysCreated stays
// false, so a later enable can try again.
int QEXOsapiHeap_initializeTss() {
  static const char *const METHOD_NAME = "QEXOsapiHeap_initializeTss";
  if (pthread_key_create(&g_monitor.contextKey, nullptr) != 0) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "Heap TSS context key");
    return 0;
  }
  if (pthread_key_create(&g_monitor.markerKey, nullptr) != 0) {
    pthread_key_delete(g_monitor.contextKey);
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "Heap TSS context set key");
    return 0;
  }
  g_monitor.keysCreated = true;
  return 1;
}

int QEXOsapiHeap_enableMonitoring() {
  static const char *const METHOD_NAME = "QEXOsapiHeap_enableMonitoring";
  if (!lock(METHOD_NAME)) {
    return 0;
  }
  int ok = 0;
  // This test comes before the check of enabled, so with blocks outstanding even a repeated enable
  // returns 0. With none outstanding a repeated enable returns 1 and changes nothing.
  if (QEXOsapiHeap_g_outstandingAllocations.load(std::memory_order_acquire) != 0) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapiHeap_LOG_MONITORING_s,
                "enableMonitoring must be called before the middleware allocates any memory");
  } else if (g_monitor.enabled) {
    ok = 1;
  } else if (QEXOsapiHeap_initializeTss()) {
    g_monitor.nextBlockId = 1;
    g_monitor.enabled = true;
    // Stored last and with release order, so that a thread which loads true with acquire order
    // also sees the keys made above.
    QEXOsapiHeap_g_monitoringEnabled.store(true, std::memory_order_release);
    ok = 1;
  }
  unlock(METHOD_NAME);
  return ok;
}

void QEXOsapiHeap_disableMonitoring() {
  static const char *const METHOD_NAME = "QEXOsapiHeap_disableMonitoring";
  if (!lock(METHOD_NAME)) {
    return;
  }
  if (g_monitor.enabled) {
    // A live record is still pointed to by its block's header and will come back through
    // QEXOsapiHeap_monitorRelease. Refusing leaves monitoring on, so the caller can free the
    // blocks and try again. Blocks allocated during a pause have no record and do not stand in the
    // way.
    if (g_monitor.oldestRecord != nullptr) {
      QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapiHeap_LOG_MONITORING_s,
                  "disableMonitoring must be called after all the memory has been freed");
    } else {
      tearDown();
    }
  }
  unlock(METHOD_NAME);
}

// Repeating a pause or a resume is harmless and returns 1 again; with monitoring off the result is
// 0.
static int setPaused(const char *method, bool paused) {
  if (!lock(method)) {
    return 0;
  }
  int ok = 0;
  if (!g_monitor.enabled) {
    notEnabled(method);
  } else {
    g_monitor.paused = paused;
    ok = 1;
  }
  unlock(method);
  return ok;
}

int QEXOsapiHeap_pauseMonitoring() { return setPaused("QEXOsapiHeap_pauseMonitoring", true); }
int QEXOsapiHeap_resumeMonitoring() { return setPaused("QEXOsapiHeap_resumeMonitoring", false); }

// Must follow enable, since the function is refused before it and tearDown clears it. Passing null
// ends the calls.
void QEXOsapiHeap_registerGetActivityFcn(QEXOsapiHeapGetActivityFunction function) {
  static const char *const METHOD_NAME = "QEXOsapiHeap_registerGetActivityFcn";
  if (!lock(METHOD_NAME)) {
    return;
  }
  if (!g_monitor.enabled) {
    notEnabled(METHOD_NAME);
  } else {
    g_monitor.activityFunction = function;
  }
  unlock(METHOD_NAME);
}

void QEXOsapiHeap_statGet(QEXOsapiHeapStat *stat) {
  static const char *const METHOD_NAME = "QEXOsapiHeap_statGet";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, stat == nullptr, return);
  // With monitoring off only nextBlockId is written and the other fields keep the caller's values.
  // A running monitor has at least 1 there, so 0 tells the caller to ignore the rest.
  if (!QEXOsapiHeap_g_monitoringEnabled.load(std::memory_order_acquire)) {
    stat->nextBlockId = 0;
    return;
  }
  if (!lock(METHOD_NAME)) {
    return;
  }
  if (!g_monitor.enabled) {
    stat->nextBlockId = 0;
  } else {
    stat->currentUsage = g_monitor.currentUsage;
    stat->highWatermark = g_monitor.highWatermark;
    stat->lowWatermark = g_monitor.lowWatermark;
    stat->allocCount = g_monitor.allocCount;
    stat->freeCount = g_monitor.freeCount;
    stat->nextBlockId = g_monitor.nextBlockId;
  }
  unlock(METHOD_NAME);
}

// Live records stay in the list. Releasing a block recorded before the reset still raises
// freeCount, which can then exceed allocCount.
void QEXOsapiHeap_statReset() {
  static const char *const METHOD_NAME = "QEXOsapiHeap_statReset";
  if (!QEXOsapiHeap_g_monitoringEnabled.load(std::memory_order_acquire) || !lock(METHOD_NAME)) {
    return;
  }
  if (g_monitor.enabled) {
    g_monitor.currentUsage = 0;
    g_monitor.freeCount = 0;
    g_monitor.lowWatermark = 0;
    g_monitor.highWatermark = 0;
    g_monitor.allocCount = 0;
  }
  unlock(METHOD_NAME);
}

// The header is read before the mutex is taken, so the block must stay allocated during the call.
// The outputs are written only when the result is 1; a block without a record gives 0 and no
// message.
int QEXOsapiHeap_blockInfoGet(void *pointer, uint64_t *blockId, uint64_t *blockSize) {
  static const char *const METHOD_NAME = "QEXOsapiHeap_blockInfoGet";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME,
                            pointer == nullptr || blockId == nullptr || blockSize == nullptr, return 0);
  if (!QEXOsapiHeap_g_monitoringEnabled.load(std::memory_order_acquire)) {
    notEnabled(METHOD_NAME);
    return 0;
  }
  const QEXOsapiHeapBlockHeader *h = QEXOsapiHeap_getBlockHeader(pointer);
  // A kind outside this list is taken as a pointer that is not a heap block, and it is refused
  // before monitorRecord is followed.
  switch (h->blockKind) {
    case QEXOsapiHeap_KIND_STRUCTURE:
    case QEXOsapiHeap_KIND_STRING:
    case QEXOsapiHeap_KIND_ARRAY:
    case QEXOsapiHeap_KIND_BUFFER:
    case QEXOsapiHeap_KIND_BUFFER_ALIGNED:
    case QEXOsapiHeap_KIND_MALLOC:
      break;
    default:
      QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_INVALID_s, "address");
      return 0;
  }
  if (!lock(METHOD_NAME)) {
    return 0;
  }
  int found = 0;
  if (h->monitorRecord != nullptr) {
    *blockId = h->monitorRecord->blockId;
    *blockSize = h->monitorRecord->blockSize;
    found = 1;
  }
  unlock(METHOD_NAME);
  return found;
}

// The first use in a thread makes a zeroed entry, stores it under the thread's keys and links it
// into the shared list. Only the linking needs the mutex, since thread-specific values belong to
// the calling thread. Later calls return at the marker test. A failure leaves the thread without a
// context, so its next call starts afresh.
QEXOsapiHeapContext *QEXOsapiHeap_getContext() {
  static const char *const METHOD_NAME = "QEXOsapiHeap_getContext";
  // The keys exist while the flag is on: enable creates them before it sets the flag.
  if (!QEXOsapiHeap_g_monitoringEnabled.load(std::memory_order_acquire)) {
    return nullptr;
  }
  if (pthread_getspecific(g_monitor.markerKey) != nullptr) {
    return static_cast<QEXOsapiHeapContext *>(pthread_getspecific(g_monitor.contextKey));
  }
  ContextEntry *e = static_cast<ContextEntry *>(std::calloc(1, sizeof(ContextEntry)));
  if (e == nullptr) {
    return nullptr;
  }
  if (pthread_setspecific(g_monitor.contextKey, e) != 0 ||
      pthread_setspecific(g_monitor.markerKey, QEXOsapiUtility_intToPointer(kContextMarker)) != 0) {
    // The marker is not set on either way into this branch, so only the context key needs
    // clearing.
    pthread_setspecific(g_monitor.contextKey, nullptr);
    std::free(e);
    return nullptr;
  }
  if (!lock(METHOD_NAME)) {
    // Both values are taken back before the entry is freed; otherwise the next call would find the
    // marker and return freed memory.
    pthread_setspecific(g_monitor.contextKey, nullptr);
    pthread_setspecific(g_monitor.markerKey, nullptr);
    std::free(e);
    return nullptr;
  }
  e->next = g_monitor.contexts;
  if (g_monitor.contexts != nullptr) {
    g_monitor.contexts->prev = e;
  }
  g_monitor.contexts = e;
  unlock(METHOD_NAME);
  return &e->context;
}

void QEXOsapiHeap_deleteThreadContext() {
  static const char *const METHOD_NAME = "QEXOsapiHeap_deleteThreadContext";
  if (!QEXOsapiHeap_g_monitoringEnabled.load(std::memory_order_acquire) || !lock(METHOD_NAME)) {
    return;
  }
  QEXOsapiHeapContext *c = existingContext();
  if (c != nullptr) {
    ContextEntry *e = reinterpret_cast<ContextEntry *>(c);
    unlinkContext(e);
    std::free(e);
  }
  // Cleared so that the next QEXOsapiHeap_getContext on this thread makes a new context instead of
  // returning the freed one.
  if (g_monitor.keysCreated) {
    pthread_setspecific(g_monitor.contextKey, nullptr);
    pthread_setspecific(g_monitor.markerKey, nullptr);
  }
  unlock(METHOD_NAME);
}

// The old content is neither read nor freed, so raw memory will do.
void QEXOsapiHeap_initializeContext(QEXOsapiHeapContext *context) {
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, "QEXOsapiHeap_initializeContext", context == nullptr, return);
  *context = QEXOsapiHeapContext{};
}

void QEXOsapiHeap_resetContext(QEXOsapiHeapContext *context) {
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, "QEXOsapiHeap_resetContext", context == nullptr, return);
  *context = QEXOsapiHeapContext{};
}

// Copies the topic and activity pointers, not the strings, so both contexts depend on the same
// strings staying valid.
void QEXOsapiHeap_copyContext(QEXOsapiHeapContext *destination, const QEXOsapiHeapContext *source) {
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, "QEXOsapiHeap_copyContext",
                            destination == nullptr || source == nullptr, return);
  *destination = *source;
}

// formName and typeName are kept as plain pointers and read again by the snapshot, so they must
// stay valid as long as the record lives.
QEXOsapiHeapMonitorRecord *QEXOsapiHeapMonitorRecord_create(size_t size, const char *formName, const char *typeName) {
  // A block whose record cannot be made stays unmonitored and out of the statistics, so that its
  // release later matches.
  QEXOsapiHeapMonitorRecord *r =
      static_cast<QEXOsapiHeapMonitorRecord *>(std::calloc(1, sizeof(QEXOsapiHeapMonitorRecord)));
  if (r == nullptr) {
    return nullptr;
  }
  g_monitor.currentUsage += static_cast<int64_t>(size);
  ++g_monitor.allocCount;
  noteUsage();

  r->blockSize = size;
  r->blockId = static_cast<uint64_t>(g_monitor.nextBlockId++);
  QEXOsapiUtility_getTimeAdv(&r->timestamp, false);
  r->formName = formName;
  r->typeName = typeName;
  const char *activity = nullptr;
  // Looks up the context without making one, so an allocation on a thread that set no labels adds
  // nothing to the context list.
  if (const QEXOsapiHeapContext *c = existingContext()) {
    r->context = *c;
    r->context.topic_name = nullptr;
    r->context.activity = nullptr;
    r->topic = QEXOsapiHeap_internText(c->topic_name);
    activity = c->activity;
  }
  // The context's own activity wins; the registered function is asked only when there is none, on
  // the allocating thread.
  if (activity == nullptr && g_monitor.activityFunction != nullptr) {
    activity = g_monitor.activityFunction();
  }
  r->activity = QEXOsapiHeap_internText(activity);

  r->prev = g_monitor.newestRecord;
  if (g_monitor.newestRecord != nullptr) {
    g_monitor.newestRecord->next = r;
  } else {
    g_monitor.oldestRecord = r;
  }
  g_monitor.newestRecord = r;
  return r;
}

QEXOsapiHeapMonitorRecord *QEXOsapiHeap_monitorAllocation(size_t size, const char *formName, const char *typeName) {
  static const char *const METHOD_NAME = "QEXOsapiHeap_monitorAllocation";
  if (!lock(METHOD_NAME)) {
    return nullptr;
  }
  QEXOsapiHeapMonitorRecord *r = nullptr;
  if (g_monitor.enabled && !g_monitor.paused) {
    r = QEXOsapiHeapMonitorRecord_create(size, formName, typeName);
  }
  unlock(METHOD_NAME);
  return r;
}

// Looks at neither paused nor enabled: a record exists only for a block that was counted in, so it
// has to be counted out. The record must not be null.
void QEXOsapiHeap_monitorRelease(QEXOsapiHeapMonitorRecord *record) {
  static const char *const METHOD_NAME = "QEXOsapiHeap_monitorRelease";
  if (!lock(METHOD_NAME)) {
    return;  // the record stays in the list: disable will refuse, nothing dangles
  }
  ++g_monitor.freeCount;
  g_monitor.currentUsage -= static_cast<int64_t>(record->blockSize);
  if (g_monitor.currentUsage < g_monitor.lowWatermark) {
    g_monitor.lowWatermark = g_monitor.currentUsage;
  }
  // A missing neighbour means the record is at that end of the list, so the end pointer moves
  // instead. Removing the only record sets both ends to null.
  if (record->prev != nullptr) {
    record->prev->next = record->next;
  } else {
    g_monitor.oldestRecord = record->next;
  }
  if (record->next != nullptr) {
    record->next->prev = record->prev;
  } else {
    g_monitor.newestRecord = record->prev;
  }
  releaseText(record->topic);
  releaseText(record->activity);
  std::free(record);
  unlock(METHOD_NAME);
}

// The file is opened and the process memory is read before the mutex is taken, so other threads'
// allocations wait only while the text is written.
int QEXOsapiHeap_snapshot(const char *path, int blockList) {
  static const char *const METHOD_NAME = "QEXOsapiHeap_snapshot";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, path == nullptr, return 0);
  if (!QEXOsapiHeap_g_monitoringEnabled.load(std::memory_order_acquire)) {
    notEnabled(METHOD_NAME);
    return 0;
  }
  FILE *file = QEXOsapiUtility_openFile(path, "wb");
  if (file == nullptr) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapiHeap_LOG_MONITORING_s,
                "error opening snapshot file");
    return 0;
  }
  QEXOsapiMemoryInfo memory{};
  // A failed query does not end the snapshot: it is logged and the two memory lines show 0.
  if (!QEXOsapiProcess_getMemoryInfo(&memory)) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_GET_FAILURE_s,
                "process memory info");
    memory = QEXOsapiMemoryInfo{};
  }
  bool written = true;
  if (lock(METHOD_NAME)) {
    // The chain stops at the first failed write, and its result also decides whether the rows are
    // begun.
    written = std::fprintf(file, "Process virtual memory: %llu\n", static_cast<unsigned long long>(memory.virtualMemory)) >= 0 &&
              std::fprintf(file, "Process physical memory: %llu\n",
                           static_cast<unsigned long long>(memory.physicalMemory)) >= 0 &&
              std::fprintf(file, "Current heap usage: %lld\n", static_cast<long long>(g_monitor.currentUsage)) >= 0 &&
              std::fprintf(file, "High watermark: %lld\n", static_cast<long long>(g_monitor.highWatermark)) >= 0 &&
              std::fprintf(file, "Alloc count: %lld\n", static_cast<long long>(g_monitor.allocCount)) >= 0 &&
              std::fprintf(file, "Free count: %lld\n", static_cast<long long>(g_monitor.freeCount)) >= 0;
    if (written && blockList) {
      written = std::fputs("block_id, timestamp, block_size, pool_alloc, pool_buffer_size, pool_buffer_count, "
                           "topic_name, activity, alloc_method_name, type_name\n",
                           file) >= 0;
      // The mutex is held for the whole walk because a release on another thread would free
      // records under the loop. Block 7 of 64 bytes with no labels or names, made at second 1000,
      // gives the row 7, 1000, 64, MALLOC, 0, 0, n/a, n/a, unknown, unknown.
      for (const QEXOsapiHeapMonitorRecord *r = g_monitor.oldestRecord; written && r != nullptr; r = r->next) {
        written = std::fprintf(file, "%llu, %d, %llu, %s, %d, %d, %s, %s, %s, %s\n",
                               static_cast<unsigned long long>(r->blockId), r->timestamp.sec,
                               static_cast<unsigned long long>(r->blockSize),
                               r->context.pool_alloc ? "POOL" : "MALLOC", r->context.pool_buffer_size,
                               r->context.pool_buffer_count, r->topic != nullptr ? r->topic->text : "n/a",
                               r->activity != nullptr ? r->activity->text : "n/a",
                               r->formName != nullptr ? r->formName : "unknown",
                               r->typeName != nullptr ? r->typeName : "unknown") >= 0;
      }
    }
    unlock(METHOD_NAME);
  }
  // The close is the first operand so that it also runs after a failed write. Its own result
  // counts because buffered output may fail only when it is flushed.
  if (!QEXOsapiUtility_closeFile(file) || !written) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapiHeap_LOG_MONITORING_s,
                "error closing snapshot file");
    return 0;
  }
  return 1;
}
