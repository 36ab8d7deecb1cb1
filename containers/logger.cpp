/*
 * Formats log lines and hands them to output devices, held either by one global logger or by a
 * logger per worker. The output functions take the calling thread's guard, find the worker's
 * logger or fall back on the global one, build the line in a message record and walk the device
 * list under the shared slot lock. Errors and warnings from logOutput also go into the worker's
 * ring, which getLastErrorMessages reads back. The state in g ties this together: preinit makes
 * the pools and the global logger, init adds the thread key and the per-worker objects, and
 * finalize destroys the loggers while their pools still exist.
 */
#include "containers/logger.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "containers/buffer_pool.h"
#include "platform/heap.h"
#include "platform/utility_conversion.h"

// NUMBER goes into the id, so two messages must not share one. The arguments that follow a message
// in ADVLOG_EMIT have to match FORMAT in count, order and type: the invalid-slot message takes two
// ints, the other three take one string.
#define ADVLOG_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_ADVLOG, 2, NUMBER), FORMAT}
ADVLOG_MESSAGE(ADVLOG_LOGGER_LOG_INVALID_PARAMETER_s, 0x000, "Invalid paramater %s\n");
ADVLOG_MESSAGE(ADVLOG_LOGGER_LOG_GET_FAILURE_s, 0x001, "Failed to get %s\n");
ADVLOG_MESSAGE(ADVLOG_LOGGER_LOG_OPEN_FILE_FAILURE_s, 0x002, "Failed to open file \"%s\"\n");
ADVLOG_MESSAGE(ADVLOG_LOGGER_LOG_INVALID_SLOT_dd, 0x003, "Invalid slot: %d. Should be 0 <= slot <= %d\n");

namespace {

constexpr uint32_t SUB = ADVLOGLog_SUBMODULE_LOGGER;
// Prefix and text together come to at most 255 + 768 = 1023 characters plus the terminator, so a
// message's text buffer must hold 1024. A 40-character prefix leaves 215, and the text may then
// take 215 + 768 = 983.
constexpr int kPrefixBudget = 255;
constexpr int kTextExtra = 768;  // the text may take what the prefix left plus this
// The mark must differ from what a null pointer converts to, because leaveGuard clears the
// thread's value with null.
constexpr int32_t kGuardValue = 22;

#define ADVLOG_EMIT(LEVEL, METHOD, ...) QEXLog_emit(ADVLOGLog_g_module, SUB, LEVEL, METHOD, __VA_ARGS__)
// COND is written as the failing case, not as the condition that should hold; ACTION is how the
// calling method then leaves.
#define ADVLOG_PRECONDITION(METHOD, COND, ACTION) \
  QEXLog_preconditionNoText(ADVLOGLog_g_module, SUB, METHOD, COND, ACTION)

// The process-wide state. The words that the output path reads on every thread are atomic: init
// publishes the worker factory last, and whoever sees it sees the rest.
struct AdvlogState {
  // Null until init has succeeded and again after finalize. currentWorker and workerObject test it
  // first, so in both phases they yield null and output can't reach a per-worker logger.
  std::atomic<REDAWorkerFactory *> workerFactory{nullptr};
  // A plain struct, so readers must load workerFactory with acquire before touching it; init fills
  // it in before publishing the factory.
  ADVLOGLoggerThreadCallbacks callbacks{};
  REDAObjectPerWorker *loggerObject = nullptr;
  // Made by preinit, not init, so devices can be put on the global logger before there is a worker
  // factory or a thread key.
  std::atomic<ADVLOGLoggerDeviceMgr *> globalLogger{nullptr};
  QEXOsapiThreadTssFactory *tssFactory = nullptr;
  // Says whether key may be used. A value of key alone can't tell, since it starts at 0 and is put
  // back to 0.
  std::atomic<bool> keyValid{false};
  QEXOsapiThreadTssKey key = 0;
  REDAFastBufferPool *devicePool = nullptr;
  // Non-null also serves as the mark that preinit has been done.
  std::atomic<REDAFastBufferPool *> loggerPool{nullptr};
  std::atomic<uint32_t> globalPrintMask{QEXLog_PRINT_FORMAT_CONTEXT};
  REDAObjectPerWorker *ringObject = nullptr;
  REDAFastBufferPool *ringPool = nullptr;
  std::atomic<QEXClock *> clock{nullptr};
  std::atomic<QEXLogOutputFunction> consoleWriter{nullptr};
};
AdvlogState g;

// Slot changes take it exclusively; every walk of a logger's devices takes it shared. Writers are
// preferred, so a steady flow of lines cannot hold a change off for ever.
pthread_rwlock_t g_slotLock = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;

// The re-entry guard: set while the logger writes; a message emitted meanwhile (by a device, the
// heap, the pools) is dropped. Without the key (before init) there is no guard, and nothing is
// logged through the advanced logger either.
// True when the guard was taken (false: re-entered).
bool enterGuard() {
  // The acquire pairs with the release store in init, so a thread that sees the flag set also sees
  // the key written before it.
  if (!g.keyValid.load(std::memory_order_acquire)) {
    return false;
  }
  // The mark is kept per thread, so it only refuses a second entry on the same thread; other
  // threads can be writing at the same time.
  if (QEXOsapiUtility_pointerToInt(QEXOsapiThread_getTssValue(g.key)) == kGuardValue) {
    return false;
  }
  QEXOsapiThread_setTssValue(g.key, QEXOsapiUtility_intToPointer(kGuardValue));
  return true;
}

// Each successful enterGuard needs exactly one call on the same thread. A path that returns
// without it would leave the mark in place, and that thread's later messages would be dropped.
void leaveGuard() { QEXOsapiThread_setTssValue(g.key, nullptr); }

// Guards a slot change: the guard (when there is a key) keeps messages logged meanwhile out of the
// locked device lists, and a change asked for from inside a device write is refused.
class SlotChange {
 public:
  SlotChange() {
    // Without a key the output functions refuse to write, so a change may go ahead with no guard
    // to take.
    if (!g.keyValid.load(std::memory_order_acquire)) {
      ok_ = true;
      return;
    }
    // A device write runs with the slot lock held shared. If the same thread then asked for it
    // exclusively, it would wait for itself, so callers must test ok() before taking the lock.
    ok_ = enterGuard();
    guarded_ = ok_;
  }
  ~SlotChange() {
    // Only the object that took the guard clears it. A refused nested change must leave the outer
    // holder's mark alone.
    if (guarded_) {
      leaveGuard();
    }
  }
  // A copy would clear the guard a second time, perhaps while a later holder on this thread relies
  // on it.
  SlotChange(const SlotChange &) = delete;
  SlotChange &operator=(const SlotChange &) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  bool guarded_ = false;
};

// Tells whether a device came from g.devicePool. A caller's own device must carry some other kind,
// or releaseDevice would hand the pool memory that it did not give out.
bool isBuiltinKind(int32_t kind) {
  return kind == ADVLOG_LOGGER_DEVICE_KIND_MEMORY || kind == ADVLOG_LOGGER_DEVICE_KIND_FILE ||
         kind == ADVLOG_LOGGER_DEVICE_KIND_STDIO;
}

// A device that left its slot: closed, and given back to the pool when built-in. The kind is read
// before the close, since a caller's device may free itself there.
void releaseDevice(ADVLOGLoggerDevice *device) {
  // Null comes from setDevice when the slot was unused and nothing was replaced.
  if (device == nullptr) {
    return;
  }
  const bool builtin = isBuiltinKind(device->_kind);
  if (device->_close != nullptr) {
    device->_close(device, 0);
  }
  if (builtin && g.devicePool != nullptr) {
    REDAFastBufferPool_returnBuffer(g.devicePool, device);
  }
}

REDAWorker *currentWorker() {
  // The factory is loaded before the callbacks are read: that order makes the plain callbacks
  // struct visible to this thread.
  if (g.workerFactory.load(std::memory_order_acquire) == nullptr || g.callbacks.getWorker == nullptr) {
    return nullptr;
  }
  return g.callbacks.getWorker(&g.callbacks);
}

// The worker's instance of a per-worker object, made on first use when create is set; null
// without a worker or before the logger is set up, and for a worker of another factory (a thread
// that named its own worker for logging): the logger's objects have their slots in the workers of
// its own factory only, and another factory's worker holds other objects at those indexes, if it
// has that many.
template <typename T>
T *workerObject(REDAWorker *worker, REDAObjectPerWorker *object, bool create) {
  if (worker == nullptr || object == nullptr || worker->_manager != g.workerFactory.load(std::memory_order_acquire)) {
    return nullptr;
  }
  return static_cast<T *>(create ? REDAWorker_assertObject(worker, object) : REDAWorker_getObject(worker, object));
}

ADVLOGLoggerDeviceMgr *assertLogger(REDAWorker *worker) {
  return workerObject<ADVLOGLoggerDeviceMgr>(worker, g.loggerObject, true);
}

ADVLOGLoggerDeviceMgr *existingLogger(REDAWorker *worker) {
  return workerObject<ADVLOGLoggerDeviceMgr>(worker, g.loggerObject, false);
}

ADVLOGLoggerMessageQueue *assertRing(REDAWorker *worker) {
  return workerObject<ADVLOGLoggerMessageQueue>(worker, g.ringObject, true);
}

ADVLOGLoggerMessageQueue *existingRing(REDAWorker *worker) {
  return workerObject<ADVLOGLoggerMessageQueue>(worker, g.ringObject, false);
}

void emptyMessage(ADVLOGMessageInfo *info) {
  // Only the first character is cleared; the rest of the buffer keeps old bytes, so readers must
  // stop at the terminator.
  info->_text[0] = '\0';
  info->_level = ADVLOG_MESSAGE_LEVEL_UNKNOWN;
}

uint32_t effectivePrintMask(const ADVLOGLoggerDeviceMgr *logger) {
  // ADVLOG_PRINT_MASK_GLOBAL is a marker and not a set of bits: a logger holding it follows later
  // changes of the global mask, while one with its own mask ignores them.
  if (logger != nullptr && logger->_printMask != ADVLOG_PRINT_MASK_GLOBAL) {
    return logger->_printMask;
  }
  return g.globalPrintMask.load(std::memory_order_relaxed);
}

// Appends up to n characters of s within *budget; returns the characters appended.
int appendBounded(char *out, int *pos, int *budget, const char *s, int n) {
  // Text past the budget is cut without notice. With 10 characters and a budget of 4, four are
  // copied and the budget drops to 0, after which further pieces add nothing. The terminator is
  // written each time and isn't counted in the budget, so the buffer needs one byte more.
  const int take = std::max(0, std::min(n, *budget));
  std::memcpy(out + *pos, s, static_cast<size_t>(take));
  *pos += take;
  *budget -= take;
  out[*pos] = '\0';
  return take;
}

void appendText(char *out, int *pos, int *budget, const char *s) {
  appendBounded(out, pos, budget, s, static_cast<int>(std::strlen(s)));
}

// The prefix pieces of bits 0x100, 0x200 and 0x400 (and 0x800 when lineBreak).
void formatPrefix(char *out, int *pos, int *budget, uint32_t mask, ADVLOGContextStack *stack, REDAWorker *worker,
                  bool lineBreak) {
  // A missing clock, or one whose getTime fails, puts a fixed text in the stamp's place, so the
  // line is still written.
  if ((mask & QEXLog_PRINT_FORMAT_TIMESTAMP) != 0) {
    QEXClock *clock = g.clock.load(std::memory_order_acquire);
    QEXNtpTime now;
    if (clock != nullptr && clock->getTime(clock, &now)) {
      char stamp[40];
      ADVLOGLogger_formatTimeStamp(stamp, sizeof stamp, now);
      appendText(out, pos, budget, stamp);
    } else {
      appendText(out, pos, budget, "<CLOCK NOT AVAIL>");
    }
    appendText(out, pos, budget, " ");
  }
  if ((mask & QEXLog_PRINT_FORMAT_THREAD) != 0) {
    appendText(out, pos, budget, worker != nullptr && worker->_name != nullptr ? worker->_name : "<THREAD?>");
    appendText(out, pos, budget, " ");
  }
  // More than 2 characters must be left, so that both brackets and at least one character of
  // context fit.
  if ((mask & QEXLog_PRINT_FORMAT_CONTEXT) != 0 && stack != nullptr && stack->_depth > 0 && *budget > 2) {
    appendText(out, pos, budget, "[");
    char context[ADVLOG_CONTEXT_TEXT_SIZE];
    // The context gets what the prefix leaves, less the closing bracket.
    const int space = std::min(*budget - 1, ADVLOG_CONTEXT_TEXT_SIZE - 1) + 1;
    // toString counts the terminator in space. With 254 characters left after the opening bracket,
    // one is kept for the closing one, so the context may take 253 and space is 254, unless the
    // local buffer is smaller.
    ADVLOGContextStack_toString(stack, context, space);
    appendText(out, pos, budget, context);
    appendText(out, pos, budget, "]");
  }
  // formatMessage asks for this break; the time-suffix form passes false and stays on one line.
  if (lineBreak && (mask & QEXLog_PRINT_FORMAT_LINEBREAK) != 0) {
    appendText(out, pos, budget, "\n  ");
  }
}

// These four functions fit new and delete to the signatures the worker factory calls. They ignore
// their parameters because the pools are reached through g, which is why the pools must outlive
// the per-worker objects.
void *createLogger(void * /*param*/, REDAWorker * /*worker*/) { return ADVLOGLoggerDeviceMgr_new(); }
void destroyLogger(void *object, void * /*param*/, REDAWorker * /*worker*/) {
  ADVLOGLoggerDeviceMgr_delete(static_cast<ADVLOGLoggerDeviceMgr *>(object));
}
void *createRing(void * /*param*/, REDAWorker * /*worker*/) { return ADVLOGLoggerMessageQueue_new(); }
void destroyRing(void *object, void * /*param*/, REDAWorker * /*worker*/) {
  ADVLOGLoggerMessageQueue_delete(static_cast<ADVLOGLoggerMessageQueue *>(object));
}

REDAFastBufferPool *newPool(int32_t size, int32_t alignment) {
  REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  property.growth = {4, -1, 4};
  // Loggers and rings are made on whichever thread first needs them for a worker, so several
  // threads may draw from one pool at once.
  property.multiThreadedAccess = 1;
  return REDAFastBufferPool_new(size, alignment, &property);
}

// Reserves n bytes of a built-in device's capacity; false when the line does not fit whole.
bool reserve(ADVLOGLoggerDevice *device, int32_t n, int32_t *offset) {
  // Several threads can write to one device under the shared lock, so the byte count is advanced
  // by compare-and-swap. A failed exchange reloads current, and the capacity test is then made
  // again.
  std::atomic_ref<int32_t> written(device->_written);
  int32_t current = written.load(std::memory_order_relaxed);
  do {
    // The sum is taken in 64 bits so that it can't overflow. With capacity 100 and 90 written, a
    // 12-character line gives 102 and is refused with the count unchanged, so a later line of 8
    // still fits and brings it to 98.
    if (current < 0 || static_cast<int64_t>(current) + n > device->_capacity) {
      return false;
    }
  } while (!written.compare_exchange_weak(current, current + n, std::memory_order_relaxed));
  *offset = current;
  return true;
}

// The logger a device or mask operation addresses, after the common checks.
ADVLOGLoggerDeviceMgr *targetLogger(const char *methodName, REDAWorker *worker, int perThread, int level) {
  // Only the value 1 selects the worker's logger, which is made if it doesn't exist yet; any other
  // value means the global one.
  ADVLOGLoggerDeviceMgr *logger =
      perThread == 1 ? assertLogger(worker) : g.globalLogger.load(std::memory_order_acquire);
  if (logger == nullptr) {
    ADVLOG_EMIT(level, methodName, &ADVLOG_LOGGER_LOG_GET_FAILURE_s, "logger");
  }
  return logger;
}

// The checks before a built-in device is made: a worker for a per-thread logger, a global logger
// (preinit done) and, for the file and memory devices, a target (targetText names it in the
// warning) and a capacity. False after the warning.
bool checkBuiltinDevice(const char *methodName, REDAWorker *worker, int perThread, const void *target,
                        const char *targetText, uint32_t capacity) {
  ADVLOG_PRECONDITION(methodName, worker == nullptr && perThread == 1, return false);
  // Preinit makes the device pool before it publishes the global logger, so passing this test also
  // means that setBuiltinDevice has a pool to draw from.
  if (g.globalLogger.load(std::memory_order_acquire) == nullptr) {
    ADVLOG_EMIT(QEXLog_LEVEL_WARNING, methodName, &QEX_LOG_ANY_FAILURE_s, "ADVLOG logger not initialized");
    return false;
  }
  if (targetText == nullptr) {
    return true;  // standard output: no target, no capacity
  }
  if (target == nullptr) {
    ADVLOG_EMIT(QEXLog_LEVEL_WARNING, methodName, &ADVLOG_LOGGER_LOG_INVALID_PARAMETER_s, targetText);
    return false;
  }
  if (capacity == 0) {
    ADVLOG_EMIT(QEXLog_LEVEL_WARNING, methodName, &ADVLOG_LOGGER_LOG_INVALID_PARAMETER_s, "maxCapacity <= 0");
    return false;
  }
  return true;
}

// A device's capacity counts in signed 32 bits; a larger one is as good as unlimited.
int32_t capacityOf(uint32_t capacity) { return static_cast<int32_t>(std::min<uint32_t>(capacity, INT32_MAX)); }

// The built-in devices' common set-up: a device of the pool in its fixed slot.
int setBuiltinDevice(const char *methodName, int32_t kind, void *target, int32_t capacity, int32_t slot,
                     ADVLOGLoggerDeviceWriteFunction write, ADVLOGLoggerDeviceCloseFunction close, REDAWorker *worker,
                     int perThread) {
  // The device is filled in completely before ADVLOGLogger_setDevice links it, since other threads
  // may write to it from that moment.
  auto *device = static_cast<ADVLOGLoggerDevice *>(REDAFastBufferPool_getBuffer(g.devicePool));
  if (device == nullptr) {
    ADVLOG_EMIT(QEXLog_LEVEL_WARNING, methodName, &ADVLOG_LOGGER_LOG_GET_FAILURE_s, "built-in device");
    return 0;
  }
  device->_kind = kind;
  device->_write = write;
  device->_close = close;
  device->_target = target;
  device->_capacity = capacity;
  device->_written = 0;
  // On failure no slot holds the device, so it goes straight back to the pool without its close
  // function being called. On success the slot owns it until it is replaced or removed.
  if (!ADVLOGLogger_setDevice(slot, device, worker, perThread)) {
    REDAFastBufferPool_returnBuffer(g.devicePool, device);
    return 0;
  }
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

int ADVLOGLogger_preinit() {
  const char *const METHOD_NAME = "ADVLOGLogger_preinit";
  // A second call fails and leaves the existing pools and global logger as they are.
  if (g.loggerPool.load(std::memory_order_acquire) != nullptr) {
    ADVLOG_EMIT(QEXLog_LEVEL_WARNING, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "preinit already called; failing");
    return 0;
  }
  REDAFastBufferPool *loggerPool =
      newPool(static_cast<int32_t>(sizeof(ADVLOGLoggerDeviceMgr)), static_cast<int32_t>(alignof(ADVLOGLoggerDeviceMgr)));
  g.ringPool = newPool(static_cast<int32_t>(sizeof(ADVLOGLoggerMessageQueue)),
                       static_cast<int32_t>(alignof(ADVLOGLoggerMessageQueue)));
  g.devicePool =
      newPool(static_cast<int32_t>(sizeof(ADVLOGLoggerDevice)), static_cast<int32_t>(alignof(ADVLOGLoggerDevice)));
  auto deletePools = [&] {
    REDAFastBufferPool_delete(loggerPool);
    REDAFastBufferPool_delete(g.ringPool);
    REDAFastBufferPool_delete(g.devicePool);
    g.ringPool = nullptr;
    g.devicePool = nullptr;
  };
  if (loggerPool == nullptr || g.ringPool == nullptr || g.devicePool == nullptr) {
    deletePools();
    return 0;
  }
  // The pool has to be published before the global logger is made, because
  // ADVLOGLoggerDeviceMgr_new takes its buffer from g.loggerPool.
  g.loggerPool.store(loggerPool, std::memory_order_release);
  ADVLOGLoggerDeviceMgr *global = ADVLOGLoggerDeviceMgr_new();
  if (global == nullptr) {
    // Unpublished before it is deleted, so that ADVLOGLoggerDeviceMgr_new finds null instead of a
    // deleted pool, and a later preinit can start again.
    g.loggerPool.store(nullptr, std::memory_order_release);
    deletePools();
    return 0;
  }
  g.globalLogger.store(global, std::memory_order_release);
  return 1;
}

int ADVLOGLogger_init(REDAWorkerFactory *workerFactory, const ADVLOGLoggerThreadCallbacks *callbacks,
                      QEXClock *clock, QEXOsapiThreadTssFactory *tssFactory) {
  const char *const METHOD_NAME = "ADVLOGLogger_init";
  ADVLOG_PRECONDITION(METHOD_NAME,
                      workerFactory == nullptr || callbacks == nullptr || callbacks->param == nullptr ||
                          callbacks->getWorker == nullptr,
                      return 0);
  REDAWorkerFactory *previous = g.workerFactory.load(std::memory_order_acquire);
  if (previous != nullptr) {
    ADVLOG_EMIT(QEXLog_LEVEL_WARNING, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "warning: was init already called?");
    if (previous != workerFactory) {
      // The per-worker objects belong to the first factory; another one can't be served.
      return 0;
    }
    // Same factory: keep the registration, its loggers and the key; take the new callbacks and clock.
    g.callbacks = *callbacks;
    g.clock.store(clock, std::memory_order_release);
    g.tssFactory = tssFactory;
    return 1;
  }
  // A separate preinit call is optional; it is needed only when devices are to be set on the
  // global logger before init.
  if (g.loggerPool.load(std::memory_order_acquire) == nullptr && !ADVLOGLogger_preinit()) {
    return 0;
  }
  g.callbacks = *callbacks;
  g.tssFactory = tssFactory;
  g.clock.store(clock, std::memory_order_release);
  if (!QEXOsapiThread_createKey(&g.key, tssFactory)) {
    ADVLOG_EMIT(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "blocking key");
    return 0;
  }
  // Set only once the key exists. From here on enterGuard can succeed, though currentWorker still
  // gives null until the factory is published.
  g.keyValid.store(true, std::memory_order_release);
  g.loggerObject = REDAWorkerFactory_createObjectPerWorker(workerFactory, "ADVLOGLoggerDeviceMgr", createLogger,
                                                           nullptr, destroyLogger, nullptr);
  if (g.loggerObject == nullptr) {
    return 0;
  }
  g.ringObject = REDAWorkerFactory_createObjectPerWorker(workerFactory, "ADVLOGLoggerMessageQueue", createRing,
                                                         nullptr, destroyRing, nullptr);
  if (g.ringObject == nullptr) {
    return 0;
  }
  // Both per-worker objects are in place by now, so a thread that gets a worker through
  // currentWorker can also get its logger and ring.
  g.workerFactory.store(workerFactory, std::memory_order_release);
  return 1;
}

int ADVLOGLogger_finalize(REDAWorkerFactory *workerFactory) {
  const char *const METHOD_NAME = "ADVLOGLogger_finalize";
  ADVLOG_PRECONDITION(METHOD_NAME, workerFactory == nullptr, return 0);
  REDAWorkerFactory *factory = g.workerFactory.load(std::memory_order_acquire);
  ADVLOG_PRECONDITION(METHOD_NAME, factory == nullptr, return 0);
  ADVLOG_PRECONDITION(METHOD_NAME, g.loggerPool.load(std::memory_order_acquire) == nullptr, return 0);

  // The exchange takes the global logger out of reach first, so new output no longer finds it.
  // Deleting it closes its devices and returns them and the logger to their pools, so this must
  // come before the pools are deleted.
  ADVLOGLoggerDeviceMgr *global = g.globalLogger.exchange(nullptr, std::memory_order_acq_rel);
  ADVLOGLoggerDeviceMgr_delete(global);

  // Destroying the per-worker objects needs a calling worker: the calling thread's, or one made
  // for the purpose.
  REDAWorker *worker = currentWorker();
  REDAWorker *ownWorker = nullptr;
  if (worker == nullptr) {
    ownWorker = REDAWorkerFactory_createWorker(factory, "ADVLOGLogger_finalize");
    worker = ownWorker;
  }
  if (worker != nullptr) {
    // This runs destroyLogger and destroyRing, which return buffers to the pools. The callbacks
    // and the factory must also still be set up to this point, since currentWorker above depends
    // on them.
    REDAWorkerFactory_destroyObjectPerWorker(factory, g.loggerObject, worker);
    REDAWorkerFactory_destroyObjectPerWorker(factory, g.ringObject, worker);
  }
  if (ownWorker != nullptr) {
    REDAWorkerFactory_destroyWorker(factory, ownWorker);
  }
  g.loggerObject = nullptr;
  g.ringObject = nullptr;
  g.workerFactory.store(nullptr, std::memory_order_release);

  // By now the loggers and rings have been given back. The key is deleted after that as well,
  // because removing a device goes through SlotChange, which uses it.
  REDAFastBufferPool_delete(g.devicePool);
  REDAFastBufferPool_delete(g.loggerPool.exchange(nullptr, std::memory_order_acq_rel));
  REDAFastBufferPool_delete(g.ringPool);
  g.devicePool = nullptr;
  g.ringPool = nullptr;
  if (g.keyValid.exchange(false, std::memory_order_acq_rel)) {
    QEXOsapiThread_deleteKey(g.tssFactory, g.key);
  }
  g.clock.store(nullptr, std::memory_order_release);
  g.callbacks = ADVLOGLoggerThreadCallbacks{};
  g.tssFactory = nullptr;
  g.key = 0;
  return 1;
}

// The outputs in place when the logger installed its own, put back when it uninstalls them: an
// output function the application chose before stays its choice.
namespace {
struct SavedOutputs {
  bool installed = false;
  QEXLogOutputFunction log = nullptr;
  QEXLogOutputFunction print = nullptr;
  QEXLogMessageLevelHook hook = nullptr;
};
SavedOutputs g_savedOutputs;
std::mutex g_savedOutputsMutex;
}  // namespace

int ADVLOGLogger_installOutputFunctions() {
  std::lock_guard<std::mutex> lock(g_savedOutputsMutex);
  // After a first install the current functions are the logger's own. Saving them again would make
  // uninstall put the logger back in place of the application's choice.
  if (!g_savedOutputs.installed) {
    // A second install keeps what the first one saved.
    g_savedOutputs.log = QEXLog_getOutputFunction();
    g_savedOutputs.print = QEXLog_getPrintFunction();
    g_savedOutputs.hook = QEXLog_levelHook.load(std::memory_order_acquire);
    g_savedOutputs.installed = true;
  }
  QEXLog_setOutputFunction(ADVLOGLogger_logOutput);
  QEXLog_setPrintFunction(ADVLOGLogger_printOutput);
  QEXLog_setMessageLevelHook(ADVLOGLogger_setMessageLevel);
  return 1;
}

int ADVLOGLogger_uninstallOutputFunctions() {
  std::lock_guard<std::mutex> lock(g_savedOutputsMutex);
  const SavedOutputs saved = g_savedOutputs;
  // Clearing the record makes the next install save afresh whatever is in place by then.
  g_savedOutputs = SavedOutputs{};
  QEXLog_setMessageLevelHook(saved.hook);
  QEXLog_setOutputFunction(saved.log);
  QEXLog_setPrintFunction(saved.print);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Threads

int ADVLOGLogger_initializeThread(REDAWorker *worker) {
  // The result is 0 if init hasn't been done or if the callbacks offer no thread initializer,
  // which is optional, unlike getWorker.
  if (g.workerFactory.load(std::memory_order_acquire) == nullptr || g.callbacks.initializeThread == nullptr) {
    return 0;
  }
  g.callbacks.initializeThread(&g.callbacks, worker);
  return 1;
}

REDAWorker *ADVLOGLogger_getCurrentWorker() { return currentWorker(); }

// ---------------------------------------------------------------------------------------------
// Output path

void ADVLOGLogger_setMessageLevel(int level) {
  if (!enterGuard()) {
    return;
  }
  ADVLOGLoggerDeviceMgr *logger = assertLogger(currentWorker());
  if (logger != nullptr) {
    // The level waits in the worker's record until the next output call on that worker, which
    // passes it to the devices and resets it. A thread without a worker has nowhere to keep it, so
    // its lines go out with the unknown level.
    logger->_messageInfo._level = level;
  }
  leaveGuard();
}

int ADVLOGLogger_logOutput(const char *text) {
  if (!enterGuard()) {
    return 0;
  }
  REDAWorker *worker = currentWorker();
  ADVLOGLoggerDeviceMgr *logger = nullptr;
  ADVLOGLoggerMessageQueue *ring = nullptr;
  if (worker != nullptr) {
    // Both are made on first use, here under the guard, so a message emitted while they are being
    // made is dropped instead of recursing.
    logger = assertLogger(worker);
    ring = assertRing(worker);
  }
  ADVLOGMessageInfo local;
  ADVLOGMessageInfo *record;
  // The worker's record is reused because it already carries the level from setMessageLevel. The
  // fallback uses a record on the stack, since many threads share the global logger and would
  // overwrite each other's text in its own record.
  if (logger != nullptr) {
    record = &logger->_messageInfo;
  } else {
    logger = g.globalLogger.load(std::memory_order_acquire);
    record = &local;
    emptyMessage(&local);
  }
  if (logger == nullptr) {
    leaveGuard();
    return 0;
  }
  // The global logger's context stack is never pushed; only a worker's logger shows contexts.
  ADVLOGContextStack *stack = record != &local ? &logger->_contextStack : nullptr;
  ADVLOGLogger_formatMessage(record, text != nullptr ? text : "", effectivePrintMask(logger), stack, worker);
  ADVLOGLoggerDeviceMgr_write(logger, worker, record);
  if (ring != nullptr && (record->_level == QEXLog_LEVEL_ERROR || record->_level == QEXLog_LEVEL_WARNING)) {
    // With a capacity of 4, a start of 1 and a full ring, start moves to 2 and the new line goes
    // to (2 + 4 - 1) % 4 = 1, the place of the oldest one. While the ring isn't full, start stays
    // and count grows, so the same formula gives the first free place.
    if (ring->_count == ring->_capacity) {
      ring->_start = (ring->_start + 1) % ring->_capacity;
    } else {
      ++ring->_count;
    }
    ADVLOGMessageInfo *slot = &ring->_messageInfoQueue[(ring->_start + ring->_count - 1) % ring->_capacity];
    std::memcpy(slot->_text, record->_text, sizeof slot->_text);
    slot->_level = record->_level;
  }
  // Without this reset, a later line that arrives without a level would be taken for another error
  // or warning and be stored in the ring.
  record->_level = ADVLOG_MESSAGE_LEVEL_UNKNOWN;
  leaveGuard();
  return 1;
}

int ADVLOGLogger_printOutput(const char *text) {
  if (!enterGuard()) {
    return 0;
  }
  REDAWorker *worker = currentWorker();
  // Looks up the logger without making one: a worker that has none prints through the global
  // logger.
  ADVLOGLoggerDeviceMgr *logger = existingLogger(worker);
  ADVLOGMessageInfo local;
  ADVLOGMessageInfo *record = &local;
  if (logger != nullptr) {
    record = &logger->_messageInfo;
  } else {
    logger = g.globalLogger.load(std::memory_order_acquire);
    emptyMessage(&local);
  }
  if (logger != nullptr) {
    // The text goes out with no prefix, whatever the print mask says, and it isn't copied to the
    // ring. Passing it as an argument to "%s" keeps any percent signs in it from being read as
    // conversions.
    std::snprintf(record->_text, sizeof record->_text, "%s", text != nullptr ? text : "");
    ADVLOGLoggerDeviceMgr_write(logger, worker, record);
    record->_level = ADVLOG_MESSAGE_LEVEL_UNKNOWN;
  }
  leaveGuard();
  return logger != nullptr ? 1 : 0;
}

int ADVLOGLogger_logWithTimeSuffix(REDAWorker *worker, const char *text) {
  if (!enterGuard()) {
    return 0;
  }
  if (worker == nullptr) {
    worker = currentWorker();
  }
  ADVLOGLoggerDeviceMgr *logger = existingLogger(worker);
  ADVLOGMessageInfo local;
  emptyMessage(&local);
  ADVLOGMessageInfo *record = &local;
  ADVLOGContextStack *stack = nullptr;
  if (logger != nullptr) {
    record = &logger->_messageInfo;
    stack = &logger->_contextStack;
  } else {
    logger = g.globalLogger.load(std::memory_order_acquire);
  }
  if (logger != nullptr) {
    // The prefix follows the logger's mask, but the line isn't put in the ring, even at error
    // level. A worker without a logger gets no context text, because stack is then null.
    ADVLOGLogger_formatMessageWithTimeSuffix(record, text != nullptr ? text : "", effectivePrintMask(logger), stack,
                                             worker);
    ADVLOGLoggerDeviceMgr_write(logger, worker, record);
    record->_level = ADVLOG_MESSAGE_LEVEL_UNKNOWN;
  }
  leaveGuard();
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Formatting

int ADVLOGLogger_formatTimeStamp(char *out, int32_t size, const QEXNtpTime &time) {
  const uint32_t f = time.frac;
  // Turns a fraction in units of 1/2^32 second into rounded microseconds without a division. The
  // shifts leave f * 0.95367431640625, which is f * 1000000 / 2^20, and the final shift by 12
  // completes the division; 2048 is half a unit for rounding. For f = 0x80000000 the difference is
  // 2048000000, which gives 500000.
  uint32_t micro = (f - (f >> 5) - (f >> 7) - (f >> 8) - (f >> 9) - (f >> 10) - (f >> 12) - (f >> 13) - (f >> 14) +
                    2048u) >>
                   12;
  uint32_t sec = static_cast<uint32_t>(time.sec);
  // Rounding can reach a full second: f = 0xFFFFFFFF gives 1000000, which becomes one more second
  // and 0 microseconds. The carry is left out at QEX_NTP_TIME_SEC_MAX, so the seconds stay at that
  // value.
  if (micro >= 1000000u && time.sec != QEX_NTP_TIME_SEC_MAX) {
    micro -= 1000000u;
    ++sec;
  }
  return std::snprintf(out, static_cast<size_t>(size), "[%10.10u.%6.6u]", sec, micro);
}

void ADVLOGLogger_formatMessage(ADVLOGMessageInfo *out, const char *text, uint32_t printMask,
                                ADVLOGContextStack *stack, REDAWorker *worker) {
  int pos = 0;
  int budget = kPrefixBudget;
  out->_text[0] = '\0';
  formatPrefix(out->_text, &pos, &budget, printMask, stack, worker, true);
  // What the prefix didn't use is added to the text's share, so the total limit is the same for
  // short and long prefixes.
  int textBudget = budget + kTextExtra;
  appendText(out->_text, &pos, &textBudget, text);
}

void ADVLOGLogger_formatMessageWithTimeSuffix(ADVLOGMessageInfo *out, const char *text, uint32_t printMask,
                                              ADVLOGContextStack *stack, REDAWorker *worker) {
  int pos = 0;
  int budget = kPrefixBudget;
  out->_text[0] = '\0';
  formatPrefix(out->_text, &pos, &budget, printMask, stack, worker, false);
  // Here the text gets only the rest of the prefix budget: after a 40-character prefix at most 215
  // characters. Keeping pos at 255 or below leaves room for the suffix and its line end even when
  // the text was cut.
  appendText(out->_text, &pos, &budget, text);
  char stamp[40] = "<CLOCK NOT AVAIL>";
  QEXClock *clock = g.clock.load(std::memory_order_acquire);
  QEXNtpTime now;
  if (clock != nullptr && clock->getTime(clock, &now)) {
    ADVLOGLogger_formatTimeStamp(stamp, sizeof stamp, now);
  }
  // What the prefix budget left plus the text's share holds the suffix.
  int suffixBudget = ADVLOG_MESSAGE_TEXT_SIZE - 1 - pos;
  appendText(out->_text, &pos, &suffixBudget, ": at ");
  appendText(out->_text, &pos, &suffixBudget, stamp);
  appendText(out->_text, &pos, &suffixBudget, "\n");
}

// Renders the contexts from outermost to innermost, joined by '|', into a text kept in the stack,
// then copies it to out. Finished entries remember where their text ends, so a later line formats
// only the contexts entered since. Name and value are thus read at the first rendering, and later
// changes to the named string don't show.
void ADVLOGContextStack_toString(ADVLOGContextStack *stack, char *out, int32_t space) {
  if (out == nullptr || space <= 0) {
    return;
  }
  out[0] = '\0';
  if (stack == nullptr) {
    return;
  }
  char *const begin = stack->_text;
  char *const limit = begin + ADVLOG_CONTEXT_TEXT_SIZE - 1;  // the terminator's place
  char *end = begin;
  int32_t i = 0;
  // Rendered entries form an unbroken run from the bottom, because enter pushes with a null end
  // and leave takes from the top. The last end found is where new text continues, overwriting what
  // left contexts had put there.
  while (i < stack->_depth && stack->_entries[i]._textEnd != nullptr) {
    end = stack->_entries[i]._textEnd;
    ++i;
  }
  for (; i < stack->_depth && end < limit; ++i) {
    ADVLOGContextStackEntry *entry = &stack->_entries[i];
    if (i > 0) {
      *end++ = '|';
      // The separator took the last free place. The entry is marked as rendered with no text of
      // its own, and deeper entries are left out.
      if (end >= limit) {
        entry->_textEnd = end;
        break;
      }
    }
    char scratch[ADVLOG_CONTEXT_TEXT_SIZE];
    scratch[0] = '\0';
    const char *format = entry->_template != nullptr && entry->_template->format != nullptr
                             ? entry->_template->format
                             : "";
    // The first conversion decides the order of the two arguments.
    const char *p = std::strchr(format, '%');
    char conversion = '\0';
    if (p != nullptr) {
      ++p;
      // Only digits are skipped, so a template may have nothing but a width between its first '%'
      // and the conversion letter. "%5d of %s" yields 'd' and passes the value first; "%s %d"
      // yields 's' and passes the name first. With no conversion at all the arguments are simply
      // unused.
      while (*p >= '0' && *p <= '9') {
        ++p;
      }
      conversion = *p;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    if (conversion == 's' || conversion == 'S') {
      std::snprintf(scratch, sizeof scratch, format, static_cast<const char *>(entry->_name), entry->_value);
    } else if (conversion == 'p') {
      std::snprintf(scratch, sizeof scratch, format, entry->_name, entry->_value);
    } else {
      std::snprintf(scratch, sizeof scratch, format, entry->_value, static_cast<const char *>(entry->_name));
    }
#pragma GCC diagnostic pop
    const size_t room = static_cast<size_t>(limit - end);
    // Text beyond the stack's buffer is cut here, which keeps end at or below limit, where the
    // terminator goes.
    const size_t n = std::min(std::strlen(scratch), room);
    std::memcpy(end, scratch, n);
    end += n;
    entry->_textEnd = end;
  }
  *end = '\0';
  const size_t length = static_cast<size_t>(end - begin);
  const size_t capacity = static_cast<size_t>(space);
  if (length + 1 <= capacity) {
    std::memcpy(out, begin, length + 1);
    return;
  }
  // Too long: ".." and the tail, so that the innermost contexts stay visible.
  if (capacity < 3) {
    // Space for one byte gives an empty string, and space for two gives a single dot.
    std::memcpy(out, "..", capacity - 1);
    out[capacity - 1] = '\0';
    return;
  }
  // Two places go to the dots and one to the terminator. With a space of 10 and 20 characters of
  // context, the last 7 are kept. The tail is shorter than the whole text in this branch, so end -
  // tail stays inside the buffer.
  const size_t tail = capacity - 3;
  out[0] = '.';
  out[1] = '.';
  std::memcpy(out + 2, end - tail, tail);
  out[capacity - 1] = '\0';
}

ADVLOGContextStackEntry *ADVLOGContextStack_find(ADVLOGContextStack *stack, const QEXLogMessage *contextTemplate,
                                                 int fromTop) {
  if (stack == nullptr || contextTemplate == nullptr) {
    return nullptr;
  }
  // Entries are compared by message id, not by address, so two template objects with the same id
  // match. If a context was entered more than once, fromTop selects the innermost one instead of
  // the outermost.
  for (int32_t k = 0; k < stack->_depth; ++k) {
    ADVLOGContextStackEntry *entry = &stack->_entries[fromTop ? stack->_depth - 1 - k : k];
    if (entry->_template != nullptr && entry->_template->id == contextTemplate->id) {
      return entry;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Contexts

REDAWorker *ADVLOGContext_enter(REDAWorker *worker, const QEXLogMessage *contextTemplate, int32_t value,
                                const void *name) {
  // Pushes a context on the worker's stack and returns the worker for the matching leave. Null
  // means nothing was pushed, and leave must then be skipped: given null it looks up the current
  // worker and may pop an outer context. No lock is taken, so only one thread at a time may use a
  // worker's stack.
  if (g.workerFactory.load(std::memory_order_acquire) == nullptr) {
    return nullptr;
  }
  if (worker == nullptr) {
    worker = currentWorker();
  }
  ADVLOGLoggerDeviceMgr *logger = assertLogger(worker);
  if (logger == nullptr) {
    return nullptr;
  }
  ADVLOGContextStack *stack = &logger->_contextStack;
  if (stack->_depth >= stack->_capacity) {
    return nullptr;
  }
  ADVLOGContextStackEntry *entry = &stack->_entries[stack->_depth++];
  entry->_template = contextTemplate;
  entry->_value = value;
  // Only the pointer is kept. The name is read when a line first shows the context, so it must
  // stay valid while the context is on the stack.
  entry->_name = name;
  // The place may still hold the end of an earlier context's text; null makes toString render this
  // one anew.
  entry->_textEnd = nullptr;
  return worker;
}

int ADVLOGContext_leave(REDAWorker *worker, const QEXLogMessage *contextTemplate) {
  if (g.workerFactory.load(std::memory_order_acquire) == nullptr) {
    return 0;
  }
  if (worker == nullptr) {
    worker = currentWorker();
  }
  ADVLOGLoggerDeviceMgr *logger = existingLogger(worker);
  if (logger == nullptr || logger->_contextStack._depth == 0) {
    return 0;
  }
  ADVLOGContextStack *stack = &logger->_contextStack;
  const ADVLOGContextStackEntry *top = &stack->_entries[stack->_depth - 1];
  // Contexts must be left in reverse order. After entering A and then B, leaving A returns 0 and
  // changes nothing until B has been left. A null template pops the top entry whatever it is.
  if (contextTemplate != nullptr &&
      (top->_template == nullptr || top->_template->id != contextTemplate->id)) {
    return 0;
  }
  --stack->_depth;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Devices and masks

int ADVLOGLogger_setDevice(int32_t slot, ADVLOGLoggerDevice *device, REDAWorker *worker, int perThread) {
  const char *const METHOD_NAME = "ADVLOGLogger_setDevice";
  ADVLOG_PRECONDITION(METHOD_NAME, worker == nullptr && perThread == 1, return 0);
  // The global logger needs only preinit, while a per-thread one also needs the factory that init
  // publishes.
  if (g.globalLogger.load(std::memory_order_acquire) == nullptr ||
      (perThread == 1 && g.workerFactory.load(std::memory_order_acquire) == nullptr)) {
    ADVLOG_EMIT(QEXLog_LEVEL_WARNING, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "ADVLOG logger not fully initialized");
    return 0;
  }
  if (slot < 0 || slot > ADVLOG_LOGGER_SLOT_MAX) {
    ADVLOG_EMIT(QEXLog_LEVEL_WARNING, METHOD_NAME, &ADVLOG_LOGGER_LOG_INVALID_SLOT_dd, slot, ADVLOG_LOGGER_SLOT_MAX);
    return 0;
  }
  ADVLOGLoggerDeviceMgr *logger = targetLogger(METHOD_NAME, worker, perThread, QEXLog_LEVEL_ERROR);
  if (logger == nullptr) {
    return 0;
  }
  // A null device empties the slot; that returns 0 if the slot wasn't in use.
  return device != nullptr ? ADVLOGLoggerDeviceMgr_setDevice(logger, slot, device)
                           : ADVLOGLoggerDeviceMgr_removeDevice(logger, slot);
}

int ADVLOGLogger_setDeviceBuiltinFile(FILE *file, uint32_t capacity, REDAWorker *worker, int perThread) {
  const char *const METHOD_NAME = "ADVLOGLogger_setDeviceBuiltinFile";
  if (!checkBuiltinDevice(METHOD_NAME, worker, perThread, file, "file == NULL", capacity)) {
    return 0;
  }
  // The slot is fixed, so a second file device replaces the first on the same logger and starts
  // with a fresh byte count.
  return setBuiltinDevice(METHOD_NAME, ADVLOG_LOGGER_DEVICE_KIND_FILE, file, capacityOf(capacity),
                          ADVLOG_LOGGER_SLOT_FILE, ADVLOGLoggerDeviceBuiltin_fileWrite,
                          ADVLOGLoggerDeviceBuiltin_fileClose, worker, perThread);
}

int ADVLOGLogger_setDeviceBuiltinMemory(char *buffer, uint32_t capacity, REDAWorker *worker, int perThread) {
  const char *const METHOD_NAME = "ADVLOGLogger_setDeviceBuiltinMemory";
  if (!checkBuiltinDevice(METHOD_NAME, worker, perThread, buffer, "buffer == NULL", capacity)) {
    return 0;
  }
  // The buffer stays the caller's and must live until the device has been replaced or removed,
  // since writers copy straight into it.
  return setBuiltinDevice(METHOD_NAME, ADVLOG_LOGGER_DEVICE_KIND_MEMORY, buffer, capacityOf(capacity),
                          ADVLOG_LOGGER_SLOT_MEMORY, ADVLOGLoggerDeviceBuiltin_memoryWrite,
                          ADVLOGLoggerDeviceBuiltin_memoryClose, worker, perThread);
}

int ADVLOGLogger_setDeviceBuiltinStdio(REDAWorker *worker, int perThread) {
  const char *const METHOD_NAME = "ADVLOGLogger_setDeviceBuiltinStdio";
  if (!checkBuiltinDevice(METHOD_NAME, worker, perThread, nullptr, nullptr, 0)) {
    return 0;
  }
  // Takes the default output function instead of the one now installed, which may be
  // ADVLOGLogger_logOutput itself; calling that from a device write would be refused by the guard
  // and the line lost.
  g.consoleWriter.store(QEXLog_getDefaultOutputFunction(), std::memory_order_release);
  return setBuiltinDevice(METHOD_NAME, ADVLOG_LOGGER_DEVICE_KIND_STDIO, nullptr, -1, ADVLOG_LOGGER_SLOT_STDIO,
                          ADVLOGLoggerDeviceBuiltin_stdioWrite, ADVLOGLoggerDeviceBuiltin_stdioClose, worker,
                          perThread);
}

int ADVLOGLogger_setPrintMask(uint32_t mask, REDAWorker *worker, int perThread) {
  const char *const METHOD_NAME = "ADVLOGLogger_setPrintMask";
  ADVLOG_PRECONDITION(METHOD_NAME, worker == nullptr && perThread == 1, return 0);
  if (perThread != 1) {
    g.globalPrintMask.store(mask, std::memory_order_relaxed);
    return 1;
  }
  ADVLOGLoggerDeviceMgr *logger = targetLogger(METHOD_NAME, worker, perThread, QEXLog_LEVEL_ERROR);
  if (logger == nullptr) {
    return 0;
  }
  // Setting ADVLOG_PRINT_MASK_GLOBAL here makes the worker follow the global mask again.
  logger->_printMask = mask;
  return 1;
}

uint32_t ADVLOGLogger_getPrintMask(REDAWorker *worker, int perThread) {
  ADVLOG_PRECONDITION("ADVLOGLogger_getPrintMask", worker == nullptr && perThread == 1, return 0);
  if (perThread == 1) {
    const ADVLOGLoggerDeviceMgr *logger = existingLogger(worker);
    if (logger != nullptr) {
      // This is the stored mask, so it can be the marker ADVLOG_PRINT_MASK_GLOBAL;
      // effectivePrintMask is what resolves that. A worker without a logger gets the global mask.
      return logger->_printMask;
    }
  }
  return g.globalPrintMask.load(std::memory_order_relaxed);
}

int ADVLOGLogger_setThreadLogAlsoToGlobal(REDAWorker *worker, int flag) {
  const char *const METHOD_NAME = "ADVLOGLogger_setThreadLogAlsoToGlobal";
  ADVLOG_PRECONDITION(METHOD_NAME, worker == nullptr, return 0);
  // No logger is made here, so the call fails for a worker that has none yet.
  ADVLOGLoggerDeviceMgr *logger = existingLogger(worker);
  if (logger == nullptr) {
    ADVLOG_EMIT(QEXLog_LEVEL_WARNING, METHOD_NAME, &ADVLOG_LOGGER_LOG_GET_FAILURE_s, "logger");
    return 0;
  }
  SlotChange change;
  if (!change.ok()) {
    return 0;
  }
  // Writers follow _alsoLogTo under the shared lock, so it may change only while none of them is
  // walking the chain.
  pthread_rwlock_wrlock(&g_slotLock);
  logger->_alsoLogTo = flag != 0 ? g.globalLogger.load(std::memory_order_acquire) : nullptr;
  pthread_rwlock_unlock(&g_slotLock);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Last messages

void ADVLOGLogger_getLastErrorMessages(REDAWorker *worker, char *buffer, int32_t *size) {
  // With a null buffer the call only measures, and *size may hold anything on entry. With a
  // buffer, *size is its capacity and must be at least 1, which the terminator written next relies
  // on.
  ADVLOG_PRECONDITION("ADVLOGLogger_getLastErrorMessages", size == nullptr || (buffer != nullptr && *size <= 0),
                      return);
  if (buffer != nullptr) {
    buffer[0] = '\0';
  }
  // Starts at 1 for the terminator, so both the fit test and the size reported include it.
  int64_t length = 1;
  if (worker == nullptr) {
    worker = currentWorker();
  }
  const ADVLOGLoggerMessageQueue *ring = existingRing(worker);
  if (ring == nullptr) {
    return;
  }
  bool full = false;
  char *end = buffer;
  auto piece = [&](const char *text, int64_t n) {
    if (buffer != nullptr) {
      // A piece goes in whole or not at all, and the first that doesn't fit ends the output, so a
      // later, shorter one can't slip in after a gap.
      if (full || length + n > *size) {
        full = true;
        return;
      }
      std::memcpy(end, text, static_cast<size_t>(n));
      end += n;
      *end = '\0';
    }
    length += n;
  };
  piece("\n", 1);
  static const char kSpaces[ADVLOG_MESSAGE_QUEUE_CAPACITY + 1] = "          ";
  for (int32_t i = 0; i < ring->_count && !full; ++i) {
    // Each message is indented one space more than the one before, oldest first. For two
    // 3-character messages the size is 1 for the terminator, 1 for the line feed, then 1 + 3 and 2
    // + 3, which makes 11.
    piece(kSpaces, std::min<int64_t>(i + 1, ADVLOG_MESSAGE_QUEUE_CAPACITY));
    const ADVLOGMessageInfo *message = &ring->_messageInfoQueue[(ring->_start + i) % ring->_capacity];
    piece(message->_text, static_cast<int64_t>(strnlen(message->_text, sizeof message->_text)));
  }
  *size = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
}

void ADVLOGLogger_clearLastErrorMessages(REDAWorker *worker) {
  if (worker == nullptr) {
    worker = currentWorker();
  }
  ADVLOGLoggerMessageQueue *ring = existingRing(worker);
  if (ring != nullptr) {
    // The stored texts remain, but count 0 puts them out of reach. Neither this nor the reading
    // method takes a lock, so the worker must not be logging at the same time.
    ring->_count = 0;
    ring->_start = 0;
  }
}

void ADVLOGLogger_deleteThreadLogger(REDAWorker *worker) {
  // A worker of another factory may hold an unrelated object at this logger's index, so it is left
  // alone. The worker's ring isn't touched, and its last messages stay readable.
  if (worker == nullptr || g.loggerObject == nullptr ||
      worker->_manager != g.workerFactory.load(std::memory_order_acquire)) {
    return;
  }
  REDAWorker_destroyObject(worker, g.loggerObject, worker);
}

// ---------------------------------------------------------------------------------------------
// Loggers

ADVLOGLoggerDeviceMgr *ADVLOGLoggerDeviceMgr_new() {
  REDAFastBufferPool *pool = g.loggerPool.load(std::memory_order_acquire);
  if (pool == nullptr) {
    return nullptr;
  }
  auto *me = static_cast<ADVLOGLoggerDeviceMgr *>(REDAFastBufferPool_getBuffer(pool));
  if (me == nullptr) {
    return nullptr;
  }
  // A failed init leaves nothing that needs ADVLOGLoggerDeviceMgr_delete, so the buffer alone goes
  // back.
  if (!ADVLOGLoggerDeviceMgr_init(me)) {
    REDAFastBufferPool_returnBuffer(pool, me);
    return nullptr;
  }
  return me;
}

int ADVLOGLoggerDeviceMgr_init(ADVLOGLoggerDeviceMgr *me) {
  const char *const METHOD_NAME = "ADVLOGLoggerDeviceMgr_init";
  REDAInlineList_init(&me->_deviceList);
  for (int32_t k = 0; k < ADVLOG_LOGGER_SLOT_COUNT; ++k) {
    REDAInlineListNode_init(&me->_slots[k]._node);
    // A negative number marks an unused slot, which is not in the device list. A used one holds
    // its own index, and set and remove change the number and the list together.
    me->_slots[k]._number = -1;
    me->_slots[k]._device = nullptr;
  }
  me->_alsoLogTo = nullptr;
  me->_contextStack._entries = nullptr;
  if (QEXOsapiHeap_allocateArray(&me->_contextStack._entries, ADVLOG_CONTEXT_STACK_CAPACITY,
                                 "struct ADVLOGContextStackEntry") == nullptr) {
    ADVLOG_EMIT(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "_contextStack");
    return 0;
  }
  me->_contextStack._capacity = ADVLOG_CONTEXT_STACK_CAPACITY;
  me->_contextStack._depth = 0;
  me->_contextStack._text[0] = '\0';
  emptyMessage(&me->_messageInfo);
  me->_printMask = ADVLOG_PRINT_MASK_GLOBAL;
  return 1;
}

void ADVLOGLoggerDeviceMgr_delete(ADVLOGLoggerDeviceMgr *me) {
  if (me == nullptr) {
    return;
  }
  // Devices go first, so that each is closed and the built-in ones get back to their pool before
  // the slots that refer to them are given up.
  for (int32_t k = 0; k < ADVLOG_LOGGER_SLOT_COUNT; ++k) {
    if (me->_slots[k]._number >= 0) {
      ADVLOGLoggerDeviceMgr_removeDevice(me, k);
    }
  }
  QEXOsapiHeap_freeArray(me->_contextStack._entries);
  me->_contextStack._entries = nullptr;
  REDAFastBufferPool *pool = g.loggerPool.load(std::memory_order_acquire);
  if (pool != nullptr) {
    REDAFastBufferPool_returnBuffer(pool, me);
  }
}

int ADVLOGLoggerDeviceMgr_setDevice(ADVLOGLoggerDeviceMgr *me, int32_t slot, ADVLOGLoggerDevice *device) {
  if (me == nullptr || device == nullptr || slot < 0 || slot >= ADVLOG_LOGGER_SLOT_COUNT) {
    return 0;
  }
  SlotChange change;
  if (!change.ok()) {
    return 0;
  }
  ADVLOGLoggerSlot *s = &me->_slots[slot];
  ADVLOGLoggerDevice *replaced = nullptr;
  pthread_rwlock_wrlock(&g_slotLock);
  // A used slot keeps its node in the list and only changes its device, so the order of output
  // stays the same.
  if (s->_number >= 0) {
    replaced = s->_device;
    s->_device = device;
  } else {
    // After the used slot with the greatest lower number, or at the front.
    ADVLOGLoggerSlot *before = nullptr;
    // Keeps the list in slot order, which is the order in which devices receive a line. With slots
    // 0 and 4 in use, adding slot 2 passes over the unused 1, finds 0 and links after it, giving
    // 0, 2, 4.
    for (int32_t k = slot - 1; k >= 0 && before == nullptr; --k) {
      if (me->_slots[k]._number >= 0) {
        before = &me->_slots[k];
      }
    }
    s->_number = slot;
    s->_device = device;
    if (before != nullptr) {
      REDAInlineList_addNodeAfterEA(&me->_deviceList, &before->_node, &s->_node);
    } else {
      REDAInlineList_addNodeToFrontEA(&me->_deviceList, &s->_node);
    }
  }
  pthread_rwlock_unlock(&g_slotLock);
  // Closed once no writer can reach it any more.
  if (replaced != device) {
    releaseDevice(replaced);
  }
  return 1;
}

int ADVLOGLoggerDeviceMgr_removeDevice(ADVLOGLoggerDeviceMgr *me, int32_t slot) {
  if (me == nullptr || slot < 0 || slot >= ADVLOG_LOGGER_SLOT_COUNT || me->_slots[slot]._number < 0) {
    return 0;
  }
  SlotChange change;
  if (!change.ok()) {
    return 0;
  }
  ADVLOGLoggerSlot *s = &me->_slots[slot];
  pthread_rwlock_wrlock(&g_slotLock);
  ADVLOGLoggerDevice *device = s->_device;
  REDAInlineList_removeNodeEA(&me->_deviceList, &s->_node);
  s->_number = -1;
  s->_device = nullptr;
  pthread_rwlock_unlock(&g_slotLock);
  // Closing after the unlock keeps a slow close from holding up writers. None can still be using
  // the device, because the exclusive lock was granted only once the walks under way had ended.
  releaseDevice(device);
  return 1;
}

void ADVLOGLoggerDeviceMgr_write(ADVLOGLoggerDeviceMgr *me, REDAWorker *worker, const ADVLOGMessageInfo *message) {
  // The lock is held through the device calls, so a device can't be closed during its own write.
  // Being shared, it lets several threads call the same device at once, and a device's write
  // function has to cope with that.
  pthread_rwlock_rdlock(&g_slotLock);
  // A logger with neither devices nor a link hands the line to the global one. With devices and no
  // link, only its own devices get the line; with the link set, the global devices get it as well.
  if (me == nullptr || (me->_deviceList._size == 0 && me->_alsoLogTo == nullptr)) {
    me = g.globalLogger.load(std::memory_order_acquire);
  }
  // The chain is at most a worker's logger and the global one; the bound only guards a loop.
  for (int hops = 0; me != nullptr && hops < 2; me = me->_alsoLogTo, ++hops) {
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_deviceList); n != nullptr; n = n->next) {
      // The cast from node to slot holds only while _node is the first member of ADVLOGLoggerSlot.
      ADVLOGLoggerDevice *device = reinterpret_cast<ADVLOGLoggerSlot *>(n)->_device;
      if (device != nullptr && device->_write != nullptr) {
        device->_write(device, worker, message);
      }
    }
  }
  pthread_rwlock_unlock(&g_slotLock);
}

// ---------------------------------------------------------------------------------------------
// Rings

ADVLOGLoggerMessageQueue *ADVLOGLoggerMessageQueue_new() {
  if (g.ringPool == nullptr) {
    return nullptr;
  }
  auto *me = static_cast<ADVLOGLoggerMessageQueue *>(REDAFastBufferPool_getBuffer(g.ringPool));
  if (me == nullptr) {
    return nullptr;
  }
  // The queue's messages are a separate heap array, so a ring buffer is usable only after init has
  // succeeded; otherwise it goes back to the pool at once.
  if (!ADVLOGLoggerMessageQueue_init(me)) {
    REDAFastBufferPool_returnBuffer(g.ringPool, me);
    return nullptr;
  }
  return me;
}

int ADVLOGLoggerMessageQueue_init(ADVLOGLoggerMessageQueue *me) {
  me->_capacity = ADVLOG_MESSAGE_QUEUE_CAPACITY;
  me->_count = 0;
  me->_start = 0;
  me->_messageInfoQueue = nullptr;
  if (QEXOsapiHeap_allocateArray(&me->_messageInfoQueue, ADVLOG_MESSAGE_QUEUE_CAPACITY, "struct ADVLOGMessageInfo") ==
      nullptr) {
    ADVLOG_EMIT(QEXLog_LEVEL_ERROR, "ADVLOGLoggerMessageQueue_init", &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd,
                ADVLOG_MESSAGE_QUEUE_CAPACITY, static_cast<int>(sizeof(ADVLOGMessageInfo)));
    return 0;
  }
  for (int32_t i = 0; i < ADVLOG_MESSAGE_QUEUE_CAPACITY; ++i) {
    emptyMessage(&me->_messageInfoQueue[i]);
  }
  return 1;
}

void ADVLOGLoggerMessageQueue_delete(ADVLOGLoggerMessageQueue *me) {
  if (me == nullptr) {
    return;
  }
  // The array is freed before the ring goes back, since the pool may then hand the same buffer to
  // another thread.
  QEXOsapiHeap_freeArray(me->_messageInfoQueue);
  me->_messageInfoQueue = nullptr;
  if (g.ringPool != nullptr) {
    REDAFastBufferPool_returnBuffer(g.ringPool, me);
  }
}

// ---------------------------------------------------------------------------------------------
// Built-in devices

void ADVLOGLoggerDeviceBuiltin_fileWrite(ADVLOGLoggerDevice *device, REDAWorker * /*worker*/,
                                         const ADVLOGMessageInfo *message) {
  // The length is bounded by the buffer's size, so even a text that fills it without a terminator
  // isn't read past its end.
  const int32_t n = static_cast<int32_t>(strnlen(message->_text, sizeof message->_text));
  int32_t offset = 0;
  if (n == 0 || !reserve(device, n, &offset)) {
    return;  // the line would go past the capacity: dropped whole
  }
  // Bytes were reserved before the write, so the count stands for what was accepted, whatever
  // fwrite manages to write.
  std::fwrite(message->_text, 1, static_cast<size_t>(n), static_cast<FILE *>(device->_target));
}

void ADVLOGLoggerDeviceBuiltin_memoryWrite(ADVLOGLoggerDevice *device, REDAWorker * /*worker*/,
                                           const ADVLOGMessageInfo *message) {
  // The bytes are placed one line after another with no terminator, so whoever reads the buffer
  // has to know where the text ends.
  const int32_t n = static_cast<int32_t>(strnlen(message->_text, sizeof message->_text));
  int32_t offset = 0;
  if (n == 0 || !reserve(device, n, &offset)) {
    return;
  }
  // Every writer has its own reserved range, so concurrent lines never overlap or split.
  std::memcpy(static_cast<char *>(device->_target) + offset, message->_text, static_cast<size_t>(n));
}

void ADVLOGLoggerDeviceBuiltin_stdioWrite(ADVLOGLoggerDevice * /*device*/, REDAWorker * /*worker*/,
                                          const ADVLOGMessageInfo *message) {
  // Set when a stdio device was last installed; the default function stands in if nothing was
  // stored.
  QEXLogOutputFunction writer = g.consoleWriter.load(std::memory_order_acquire);
  if (writer == nullptr) {
    writer = QEXLog_getDefaultOutputFunction();
  }
  writer(message->_text);
}

// Closing does nothing in the three built-in kinds, because the file, the buffer and standard
// output belong to the caller or the process; releaseDevice returns the device itself to the pool.
void ADVLOGLoggerDeviceBuiltin_fileClose(ADVLOGLoggerDevice * /*device*/, int32_t /*unused*/) {}
void ADVLOGLoggerDeviceBuiltin_memoryClose(ADVLOGLoggerDevice * /*device*/, int32_t /*unused*/) {}
void ADVLOGLoggerDeviceBuiltin_stdioClose(ADVLOGLoggerDevice * /*device*/, int32_t /*unused*/) {}
