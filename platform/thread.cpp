/*
 * Starts POSIX threads on Linux through a two-step handshake. The creator builds a start record,
 * calls pthread_create, stores the handle, names the thread and gives the start semaphore; the new
 * thread then applies its nice value, publishes its kernel id, gives the started semaphore and
 * runs the entry function. Two references keep the start record alive, one for the thread and one
 * for the creator's thread record, and the last to let go frees it. Joinable threads add an exit
 * semaphore around the entry function. Thread records hold no lock, so join, finalize and id
 * queries on one record must not overlap.
 */
#include "platform/thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/heap.h"
#include "platform/os_error.h"
#include "platform/string_utility.h"
#include "platform/time_utility.h"

// The letters that end a message's name follow its format arguments: sXsl is %s, %#X, %s, %ld.
// NUMBER must differ for each message of group 6. The header's extern declarations give these
// constants external linkage, which a const at namespace scope would not have by itself.
#define QEX_THREAD_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 6, NUMBER), FORMAT}
QEX_THREAD_MESSAGE(QEXOsapiThread_LOG_START_FAILURE_sXsl, 0x000, "OS %s() failure, error %#X: %s, thread stack size %ld\n");
QEX_THREAD_MESSAGE(QEXOsapiThread_LOG_PRIORITY_FAILURE_sXsd, 0x001,
                   "OS %s() failure, error %#X: %s, thread priority %d\n");
QEX_THREAD_MESSAGE(QEXOsapiThread_LOG_TERMINATE_UNSUPPORTED, 0x002, "!terminate thread: not supported on this platform\n");

namespace {

#define THREAD_LOG(LEVEL, METHOD, ...) \
  QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_THREAD, LEVEL, METHOD, __VA_ARGS__)
// COND is the state that must not hold, such as key == nullptr, and ACTION is the statement that
// leaves the method when it does.
#define THREAD_PRECONDITION(METHOD, COND, ACTION) \
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_THREAD, METHOD, COND, ACTION)

// Linux keeps 16 bytes for a thread name with its terminating null, so buffers for a name are one
// character longer than this.
constexpr size_t kOsNameLength = 15;

// A raise of priority that the process may not make is reported once per process.
std::atomic<bool> g_priorityRefusalLogged{false};

// Keys are process-wide and need no factory state, so one static placeholder serves every caller
// and is never freed.
QEXOsapiThreadTssFactory g_tssFactory = {0};

// The nice value of each OS priority step.
int niceOf(int32_t osPriority) {
  // Nice values run against priority: -20 is the most favoured and 19 the least. NORMAL and any
  // value without a case give 0.
  switch (osPriority) {
    case QEX_OSAPI_THREAD_PRIORITY_TIME_CRITICAL:
      return -20;
    case QEX_OSAPI_THREAD_PRIORITY_HIGHEST:
      return -10;
    case QEX_OSAPI_THREAD_PRIORITY_ABOVE_NORMAL:
      return -5;
    case QEX_OSAPI_THREAD_PRIORITY_BELOW_NORMAL:
      return 5;
    case QEX_OSAPI_THREAD_PRIORITY_LOWEST:
      return 10;
    case QEX_OSAPI_THREAD_PRIORITY_IDLE:
      return 19;
    default:
      return 0;
  }
}

// The OS priority step nearest a nice value.
int32_t osPriorityOfNice(int nice) {
  // The limits lie halfway between the values of niceOf, so each of those maps back to its own
  // step. For example -8 is 2 from -10 and 3 from -5, hence HIGHEST; -15 is as far from -20 as
  // from -10 and goes to TIME_CRITICAL.
  if (nice <= -15) {
    return QEX_OSAPI_THREAD_PRIORITY_TIME_CRITICAL;
  }
  if (nice <= -8) {
    return QEX_OSAPI_THREAD_PRIORITY_HIGHEST;
  }
  if (nice <= -3) {
    return QEX_OSAPI_THREAD_PRIORITY_ABOVE_NORMAL;
  }
  if (nice <= 2) {
    return QEX_OSAPI_THREAD_PRIORITY_NORMAL;
  }
  if (nice <= 7) {
    return QEX_OSAPI_THREAD_PRIORITY_BELOW_NORMAL;
  }
  if (nice <= 14) {
    return QEX_OSAPI_THREAD_PRIORITY_LOWEST;
  }
  return QEX_OSAPI_THREAD_PRIORITY_IDLE;
}

// Names the thread of handle, its name cut to what the OS keeps.
void setOsName(pthread_t handle, const char *name) {
  char cut[kOsNameLength + 1];
  QEXOsapiUtility_strcpy(cut, kOsNameLength, name);  // null when cut: the cut text is what we want
  // The call fails with ERANGE for a name longer than 15 characters and would leave the old name
  // in place, which is why the name is cut first.
  pthread_setname_np(handle, cut);
}

// The milliseconds of a duration as the semaphore take computes them.
uint64_t millisecondsOf(const QEXNtpTime &t) { return QEXNtpTime_toMilliseconds(t); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start records and priorities

bool QEXOsapiThread_mapPriority(int32_t requested, int32_t *osPriority) {
  // The outer values share a step: 3 and 15 both give TIME_CRITICAL, -3 and -15 both give IDLE. A
  // value outside the table, such as 7, returns false and leaves *osPriority as it was.
  switch (requested) {
    case 15:
    case 3:
      *osPriority = QEX_OSAPI_THREAD_PRIORITY_TIME_CRITICAL;
      return true;
    case 2:
      *osPriority = QEX_OSAPI_THREAD_PRIORITY_HIGHEST;
      return true;
    case 1:
      *osPriority = QEX_OSAPI_THREAD_PRIORITY_ABOVE_NORMAL;
      return true;
    case 0:
      *osPriority = QEX_OSAPI_THREAD_PRIORITY_NORMAL;
      return true;
    case -1:
      *osPriority = QEX_OSAPI_THREAD_PRIORITY_BELOW_NORMAL;
      return true;
    case -2:
      *osPriority = QEX_OSAPI_THREAD_PRIORITY_LOWEST;
      return true;
    case -3:
    case -15:
      *osPriority = QEX_OSAPI_THREAD_PRIORITY_IDLE;
      return true;
    default:
      return false;
  }
}

// Works on the calling thread only, so a new thread has to call it for itself. Linux keeps a nice
// value per thread, and PRIO_PROCESS with a kernel thread id changes just that thread.
bool QEXOsapiThreadChild_setPriority(int32_t priority) {
  const char *const METHOD_NAME = "QEXOsapiThreadChild_setPriority";
  int32_t osPriority = 0;
  // The mapping runs inside the check and fills osPriority, so this condition must be evaluated in
  // every build: if it were skipped, osPriority would stay 0 and the request would count as
  // NORMAL.
  THREAD_PRECONDITION(METHOD_NAME, !QEXOsapiThread_mapPriority(priority, &osPriority), return false);
  // A new Linux thread inherits its creator's nice value, so a NORMAL thread started from one at
  // nice 5 runs at 5, not at 0.
  if (osPriority == QEX_OSAPI_THREAD_PRIORITY_NORMAL) {
    return true;  // the thread keeps the priority it started with
  }
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceOf(osPriority)) == 0) {
    return true;
  }
  // Saved at once, because the logging calls below may change errno.
  int err = errno;
  bool refusal = err == EPERM || err == EACCES;
  // The flag is touched only for a refusal, thanks to the short circuit: other errors are logged
  // each time and do not use up the single report.
  if (!refusal || !g_priorityRefusalLogged.exchange(true)) {
    if (QEXLog_gate(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_THREAD, QEXLog_LEVEL_ERROR)) {
      char text[QEXOsapiUtility_ERROR_STRING_SIZE];
      QEXLog_printFunctionMessage(METHOD_NAME, &QEXOsapiThread_LOG_PRIORITY_FAILURE_sXsd, "setpriority",
                                  static_cast<unsigned>(err), QEXOsapiUtility_getErrorString(text, sizeof text, err),
                                  osPriority);
    }
  }
  return false;
}

// Both semaphores start taken, so each side blocks until the other has done its part. The record
// returned already counts two holders, so a caller whose thread never starts must delete it
// outright.
QEXOsapiThreadChild *QEXOsapiThreadChild_new(const char *name, int32_t priority, int32_t options,
                                             QEXOsapiThreadOnSpawnedMethod entry, void *parameter) {
  const char *const METHOD_NAME = "QEXOsapiThreadChild_new";
  QEXOsapiThreadChild *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct QEXOsapiThreadChild") == nullptr) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MALLOC_FAILURE_l,
               static_cast<unsigned long>(sizeof(QEXOsapiThreadChild)));
    return nullptr;
  }
  QEXOsapiSemaphoreProperty taken = {0, 0};
  me->startSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, &taken);
  me->startedSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, &taken);
  if (me->startSemaphore == nullptr || me->startedSemaphore == nullptr) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "semaphore");
    // The other fields are not set yet; the delete uses only the two semaphores.
    QEXOsapiThreadChild_delete(me);
    return nullptr;
  }
  me->options = options;
  me->priority = priority;
  me->entry = entry;
  me->parameter = parameter;
  me->tid = 0;
  // Relaxed order is enough: no other thread knows the record until pthread_create hands it over,
  // and that call makes earlier writes visible to the new thread.
  me->references.store(2, std::memory_order_relaxed);
  QEXOsapiUtility_strcpy(me->name, kOsNameLength, name != nullptr ? name : "");
  return me;
}

namespace {

// Gives up one holder's reference to a start record: the last one releases it.
void releaseStart(QEXOsapiThreadChild *start) {
  // fetch_sub returns the count before the subtraction: the first holder sees 2 and leaves, the
  // last sees 1 and frees. The acquire-release order makes the first holder's accesses complete
  // before the record is freed.
  if (start != nullptr && start->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    QEXOsapiThreadChild_delete(start);
  }
}

// The kernel id of a thread started here: waits until the thread has it (it takes it up before
// its entry function runs), and leaves the started semaphore given for the next asker.
pid_t startedThreadId(QEXOsapiThreadChild *start) {
  if (QEXOsapiSemaphore_take(start->startedSemaphore, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, "QEXOsapiThread_getThreadId", &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return 0;
  }
  // Read only between the take and the give: the thread writes tid before its own give, so a
  // successful take guarantees that the value is there.
  const pid_t tid = start->tid;
  QEXOsapiSemaphore_give(start->startedSemaphore);
  return tid;
}

}  // namespace

// Ignores the reference count. It is for a record no thread has received, or for the last holder
// by way of releaseStart.
void QEXOsapiThreadChild_delete(QEXOsapiThreadChild *me) {
  if (me == nullptr) {
    return;
  }
  QEXOsapiSemaphore_delete(me->startSemaphore);
  QEXOsapiSemaphore_delete(me->startedSemaphore);
  QEXOsapiHeap_freeStructure(me);
}

// Start routine of every thread created here. It waits for the creator, sets up the thread,
// publishes the kernel id, lets go of the start record and only then enters the caller's function,
// whose result is dropped.
void *QEXOsapiThreadChild_onSpawned(void *param) {
  const char *const METHOD_NAME = "QEXOsapiThreadChild_onSpawned";
  QEXOsapiThreadChild *child = static_cast<QEXOsapiThreadChild *>(param);
  // The creator has stored the handle once it gives the start semaphore: the entry function never
  // runs before that.
  if (QEXOsapiSemaphore_take(child->startSemaphore, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return nullptr;
  }
  QEXOsapiUtility_seedRandom();
  // The result is not used: a thread whose priority is refused or outside the table still runs, at
  // the nice value it inherited.
  QEXOsapiThreadChild_setPriority(child->priority);
  // Copied out because the record may be freed by releaseStart below, if the creator's thread
  // record has already been finalized.
  QEXOsapiThreadOnSpawnedMethod entry = child->entry;
  void *parameter = child->parameter;
  // Must come before the give, which tells askers that the id can be read, and after setPriority,
  // so that whoever learns the id also finds the priority settled.
  child->tid = gettid();
  if (QEXOsapiSemaphore_give(child->startedSemaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
  }
  // Released before the entry function, so that a long-running thread does not keep the record
  // alive by itself.
  releaseStart(child);
  if (entry != nullptr) {
    entry(parameter);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Threads

QEXOsapiThread *QEXOsapiThread_allocate() {
  QEXOsapiThread *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct QEXOsapiThread") == nullptr) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, "QEXOsapiThread_allocate", &QEX_LOG_MALLOC_FAILURE_l,
               static_cast<unsigned long>(sizeof(QEXOsapiThread)));
    return nullptr;
  }
  return me;
}

// Returns once the thread is created, named and released to run, without waiting for it to begin.
// The order is fixed: create, store the handle, name, give the start semaphore. On failure the
// record holds no handle to join and no start record.
bool QEXOsapiThread_initializeWithStack(QEXOsapiThread *me, const char *name, int32_t priority, int32_t options,
                                        void * /*stack*/, int32_t stackSize, const QEXOsapiCpuBitmap * /*cpuBitmap*/,
                                        QEXOsapiThreadOnSpawnedMethod entry, void *parameter) {
  const char *const METHOD_NAME = "QEXOsapiThread_initializeWithStack";
  THREAD_PRECONDITION(METHOD_NAME, me == nullptr || name == nullptr, return false);
  // Set before anything can fail, so that finalizing a record whose start failed has nothing to
  // detach or release.
  me->joinable = false;
  me->tid = 0;
  me->start = nullptr;
  QEXOsapiThreadChild *child = QEXOsapiThreadChild_new(name, priority, options, entry, parameter);
  if (child == nullptr) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "child");
    return false;
  }

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stackSize > 0) {
    size_t size = static_cast<size_t>(stackSize);
    // pthread_attr_setstacksize refuses sizes below PTHREAD_STACK_MIN with EINVAL, and the request
    // would then fall back to the default size.
    if (size < static_cast<size_t>(PTHREAD_STACK_MIN)) {
      size = static_cast<size_t>(PTHREAD_STACK_MIN);
    }
    pthread_attr_setstacksize(&attr, size);
  }
  pthread_t handle;
  // pthread_create returns its error code and does not report it through errno, so rc is what gets
  // logged.
  int rc = pthread_create(&handle, &attr, QEXOsapiThreadChild_onSpawned, child);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    if (QEXLog_gate(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_THREAD, QEXLog_LEVEL_ERROR)) {
      char text[QEXOsapiUtility_ERROR_STRING_SIZE];
      QEXLog_printFunctionMessage(METHOD_NAME, &QEXOsapiThread_LOG_START_FAILURE_sXsl, "pthread_create",
                                  static_cast<unsigned>(rc), QEXOsapiUtility_getErrorString(text, sizeof text, rc),
                                  static_cast<long>(stackSize));
    }
    // No thread exists to drop its reference; a single releaseStart would take the count from 2 to
    // 1 and free nothing.
    QEXOsapiThreadChild_delete(child);
    return false;
  }
  me->handle = handle;
  me->joinable = true;
  // Named here, before it runs its entry function, so that the name is the OS's once this
  // returns; the thread takes up its priority itself, and nobody waits for that.
  setOsName(handle, child->name);
  if (QEXOsapiSemaphore_give(child->startSemaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    // The thread cannot be released: it has not touched the record and waits for ever. Nothing
    // safe can be done with it but leave it parked, with its start record.
    THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    pthread_detach(handle);
    me->joinable = false;
    return false;
  }
  // From here on the record owns the creator's reference, which join or finalize gives back. The
  // thread may already be running, or even have ended, without harm, since that reference keeps
  // the start record alive.
  me->start = child;
  return true;
}

bool QEXOsapiThread_initialize(QEXOsapiThread *me, const char *name, int32_t priority, int32_t options,
                               int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                               QEXOsapiThreadOnSpawnedMethod entry, void *parameter) {
  return QEXOsapiThread_initializeWithStack(me, name, priority, options, nullptr, stackSize, cpuBitmap, entry,
                                            parameter);
}

QEXOsapiThread *QEXOsapiThread_newWithStack(const char *name, int32_t priority, int32_t options, void *stack,
                                            int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                                            QEXOsapiThreadOnSpawnedMethod entry, void *parameter) {
  const char *const METHOD_NAME = "QEXOsapiThread_newWithStack";
  QEXOsapiThread *me = QEXOsapiThread_allocate();
  if (me == nullptr) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "");
    return nullptr;
  }
  if (!QEXOsapiThread_initializeWithStack(me, name, priority, options, stack, stackSize, cpuBitmap, entry,
                                          parameter)) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "initialize");
    // Only the structure is left to free: a failed initialize leaves nothing in the record to
    // finalize.
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  return me;
}

QEXOsapiThread *QEXOsapiThread_new(const char *name, int32_t priority, int32_t options, int32_t stackSize,
                                   const QEXOsapiCpuBitmap *cpuBitmap, QEXOsapiThreadOnSpawnedMethod entry,
                                   void *parameter) {
  return QEXOsapiThread_newWithStack(name, priority, options, nullptr, stackSize, cpuBitmap, entry, parameter);
}

// Agrees with initializeWithStack, which takes a caller's stack but does not use it.
bool QEXOsapiThread_isStackManagementSupported() { return false; }

// Never waits. A second call finds joinable false and start null and changes nothing, and the same
// holds after a successful join.
void QEXOsapiThread_finalize(QEXOsapiThread *me) {
  if (me == nullptr) {
    return;
  }
  if (me->joinable) {
    // Nobody will wait for this thread: it releases its resources itself when it ends.
    pthread_detach(me->handle);
    me->joinable = false;
  }
  releaseStart(me->start);
  me->start = nullptr;
}

void QEXOsapiThread_delete(QEXOsapiThread *thread) {
  if (thread == nullptr) {
    return;
  }
  QEXOsapiThread_finalize(thread);
  QEXOsapiHeap_freeStructure(thread);
}

// A thread can be joined once: success clears joinable, so later calls return false. If
// pthread_join fails, joinable and start stay set, and finalize can still detach the thread and
// release the start record.
bool QEXOsapiThread_join(QEXOsapiThread *thread) {
  const char *const METHOD_NAME = "QEXOsapiThread_join";
  THREAD_PRECONDITION(METHOD_NAME, thread == nullptr, return false);
  // A thread that joined itself would be waiting for its own end.
  if (!thread->joinable || pthread_equal(thread->handle, pthread_self())) {
    return false;
  }
  int rc = pthread_join(thread->handle, nullptr);
  if (rc != 0) {
    QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_THREAD, METHOD_NAME, "pthread_join", rc);
    return false;
  }
  thread->joinable = false;
  // The thread has ended and released its share of the start record: the record goes now, so that
  // a thread record that is joined and never finalized holds nothing.
  releaseStart(thread->start);
  thread->start = nullptr;
  return true;
}

// The caller owns the record returned and frees it with QEXOsapiThread_delete. With joinable
// false, a join on it is refused and a finalize detaches nothing.
QEXOsapiThread *QEXOsapiThread_getCurrentThread() {
  QEXOsapiThread *me = QEXOsapiThread_allocate();
  if (me == nullptr) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, "QEXOsapiThread_getCurrentThread", &QEX_LOG_GET_FAILURE_s, "current thread");
    return nullptr;
  }
  me->handle = pthread_self();
  me->tid = gettid();
  me->joinable = false;  // a record of the calling thread owns nothing
  me->start = nullptr;
  return me;
}

uint64_t QEXOsapiThread_getCurrentThreadId() { return static_cast<uint64_t>(gettid()); }

// May block for a thread started here, until that thread has taken up its priority. Once such a
// thread has been joined, its record has no start record and a tid of 0, so the result is 0.
pid_t QEXOsapiThread_getThreadId(const QEXOsapiThread *thread) {
  if (thread == nullptr) {
    return gettid();
  }
  return thread->start != nullptr ? startedThreadId(thread->start) : thread->tid;
}

int32_t QEXOsapiThread_getPriority(const QEXOsapiThread *thread) {
  pid_t tid = QEXOsapiThread_getThreadId(thread);
  if (tid == 0) {
    return QEX_OSAPI_THREAD_PRIORITY_NORMAL;
  }
  // -1 is also a valid nice value, so getpriority signals failure only through errno, which must
  // be cleared first. A real -1 falls in the NORMAL step.
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (nice == -1 && errno != 0) {
    QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_THREAD, "QEXOsapiThread_getPriority",
                                 "getpriority", errno);
    return QEX_OSAPI_THREAD_PRIORITY_NORMAL;
  }
  return osPriorityOfNice(nice);
}

bool QEXOsapiThread_terminateThread(QEXOsapiThread *thread) {
  if (thread == nullptr) {
    return false;
  }
  // Cancelling a thread at an arbitrary point would leave its locks held and its memory behind.
  THREAD_LOG(QEXLog_LEVEL_WARNING, "QEXOsapiThread_terminateThread", &QEXOsapiThread_LOG_TERMINATE_UNSUPPORTED);
  return false;
}

void QEXOsapiThread_setName(const char *name) {
  if (name != nullptr) {
    setOsName(pthread_self(), name);
  }
}

bool QEXOsapiThread_sleep(const QEXNtpTime *duration) {
  const char *const METHOD_NAME = "QEXOsapiThread_sleep";
  // An infinite duration never returns. pause comes back after each handled signal, hence the
  // loop.
  if (QEXNtpTime_isInfinite(duration)) {
    for (;;) {
      pause();
    }
  }
  // A negative duration counts as 0 and so only yields the processor.
  uint64_t ms = duration->sec < 0 ? 0 : millisecondsOf(*duration);
  // For example 3 ms becomes 10 ms, while 11 ms stays as it is.
  if (ms > 0 && ms <= 10) {
    ms = 10;  // the shortest sleep
  }
  if (QEXLog_gate(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_THREAD, QEXLog_LEVEL_STATUS_ALL)) {
    // Capped because the format prints an int; the sleep itself uses the full value.
    QEXLog_printf("%s: Sleep(%d ms)\n", METHOD_NAME, static_cast<int>(ms > INT_MAX ? INT_MAX : ms));
  }
  if (ms == 0) {
    sched_yield();
    return true;
  }
  // Splits milliseconds into seconds and nanoseconds: 1500 ms gives 1 s and 500000000 ns. The
  // remainder is at most 999 ms, which keeps the nanoseconds below the limit of one second.
  struct timespec remaining = {static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
  // When a signal interrupts it, nanosleep writes the time left into its second argument, so the
  // next round sleeps only the rest and not the full time again.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
  return true;
}

// Scales a value of the range minimum to maximum onto the seven steps -3 to 3, rounding to the
// nearest. With the range 0 to 10, 3 gives scaled 18, step 1 and remainder 8, rounded up to step
// 2, which is -1; 5 gives step 3, which is 0.
bool QEXOsapiThread_getNativePriorityFromNormal(int32_t *out, int32_t normal, int32_t minimum, int32_t maximum) {
  THREAD_PRECONDITION("QEXOsapiThread_getNativePriorityFromNormal", out == nullptr, return false);
  if (minimum > maximum) {
    return false;
  }
  // A range of one value has no scale, and range would be a zero divisor below. The output is set
  // to 0, yet the result is false.
  if (minimum == maximum) {
    *out = 0;
    return false;
  }
  if (normal < minimum || normal > maximum) {
    return false;
  }
  // Computed in 64 bits, since the span of two int32 values, and six times it, can exceed 32 bits.
  int64_t range = static_cast<int64_t>(maximum) - minimum;
  int64_t scaled = (static_cast<int64_t>(normal) - minimum) * 6;
  int64_t step = scaled / range;
  // A remainder of half the range or more rounds up. At normal equal to maximum the step is
  // exactly 6 with no remainder, so the index stays within the table.
  if (2 * (scaled % range) >= range) {
    ++step;
  }
  static constexpr int32_t kNative[7] = {-3, -2, -1, 0, 1, 2, 3};
  *out = kNative[step];
  return true;
}

// The way back from the seven steps to a caller's range. With the range 0 to 10, native -2 is step
// 1: p is 10, 10 / 6 is 1 with remainder 4, so the result is 2. Native 1 is step 4: 40 / 6 is 6
// with remainder 4, giving 7.
bool QEXOsapiThread_getNormalPriorityFromNative(int32_t *out, int32_t native, int32_t minimum, int32_t maximum) {
  THREAD_PRECONDITION("QEXOsapiThread_getNormalPriorityFromNative", out == nullptr, return false);
  if (minimum >= maximum) {
    if (minimum == maximum) {
      *out = minimum;
    }
    return false;
  }
  int64_t step;
  switch (native) {
    case -15:
    case -3:
      step = 0;
      break;
    case -2:
      step = 1;
      break;
    case -1:
      step = 2;
      break;
    case 1:
      step = 4;
      break;
    case 2:
      step = 5;
      break;
    case 3:
    case 15:
      step = 6;
      break;
    // 0 and any value outside the table go to the middle of the range.
    default:
      step = 3;
      break;
  }
  int64_t p = (static_cast<int64_t>(maximum) - minimum) * step;
  // Rounds to the nearest sixth, with a remainder of 3, exactly half, going up: range 0 to 3 with
  // native -2 has p 3 and gives 1.
  int64_t value = minimum + p / 6 + (p % 6 > 2 ? 1 : 0);
  *out = static_cast<int32_t>(value);
  return true;
}

// Two nulls are equal, a null and a set are not. The cursor is not compared, so sets that differ
// only in it count as equal.
bool QEXOsapiCpuBitmap_equals(const QEXOsapiCpuBitmap *a, const QEXOsapiCpuBitmap *b) {
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  if (a->count != b->count) {
    return false;
  }
  if (std::memcmp(a->bits, b->bits, sizeof a->bits) != 0) {
    return false;
  }
  return a->rotationKind == b->rotationKind;
}

// ---------------------------------------------------------------------------------------------
// Joinable threads

void *QEXOsapiJoinableThread_spawnMethodWithTermination(void *param) {
  QEXOsapiJoinableThread *me = static_cast<QEXOsapiJoinableThread *>(param);
  void *result = nullptr;
  if (me->entry != nullptr) {
    result = me->entry(me->parameter);
  }
  if (QEXOsapiSemaphore_give(me->exitSemaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, "QEXOsapiJoinableThread_spawnMethodWithTermination", &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
  return result;
}

bool QEXOsapiJoinableThread_initialize(QEXOsapiJoinableThread *me, const char *name, int32_t priority,
                                       int32_t options, int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                                       QEXOsapiThreadOnSpawnedMethod entry, void *parameter) {
  const char *const METHOD_NAME = "QEXOsapiJoinableThread_initialize";
  THREAD_PRECONDITION(METHOD_NAME, me == nullptr, return false);
  // Leaves the inner thread record with joinable false and start null, so that a failure before
  // the thread starts leaves nothing to join.
  std::memset(me, 0, sizeof *me);
  QEXOsapiSemaphoreProperty taken = {0, 0};
  me->exitSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, &taken);
  if (me->exitSemaphore == nullptr) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "exit semaphore");
    return false;
  }
  // Must be set before the thread is started: the wrapper can read entry, parameter and
  // exitSemaphore before this method returns.
  me->entry = entry;
  me->parameter = parameter;
  if (!QEXOsapiThread_initialize(&me->thread, name, priority, options, stackSize, cpuBitmap,
                                 QEXOsapiJoinableThread_spawnMethodWithTermination, me)) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "init _thread");
    QEXOsapiSemaphore_delete(me->exitSemaphore);
    me->exitSemaphore = nullptr;
    return false;
  }
  return true;
}

QEXOsapiJoinableThread *QEXOsapiJoinableThread_new(const char *name, int32_t priority, int32_t options,
                                                   int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                                                   QEXOsapiThreadOnSpawnedMethod entry, void *parameter) {
  const char *const METHOD_NAME = "QEXOsapiJoinableThread_new";
  QEXOsapiJoinableThread *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct QEXOsapiJoinableThread") == nullptr) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MALLOC_FAILURE_l,
               static_cast<unsigned long>(sizeof(QEXOsapiJoinableThread)));
    return nullptr;
  }
  if (!QEXOsapiJoinableThread_initialize(me, name, priority, options, stackSize, cpuBitmap, entry, parameter)) {
    THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "init failure");
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  return me;
}

// Must be called from another thread. Inside the entry function it would wait for a semaphore that
// is given only after that function returns.
void QEXOsapiJoinableThread_finalize(QEXOsapiJoinableThread *me) {
  const char *const METHOD_NAME = "QEXOsapiJoinableThread_finalize";
  THREAD_PRECONDITION(METHOD_NAME, me == nullptr, return);
  if (me->exitSemaphore != nullptr) {
    QEXNtpTime infinite = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
    if (QEXOsapiSemaphore_take(me->exitSemaphore, &infinite) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      THREAD_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    }
  }
  // The thread may still be on its way out after giving the exit semaphore: wait for its end, so
  // that nothing of it outlives its owner.
  QEXOsapiThread_join(&me->thread);
  // After a successful join this finds nothing left to do; if the join failed, it detaches the
  // thread and releases its start record.
  QEXOsapiThread_finalize(&me->thread);
  // Deleted only after the join, because the thread may still be inside its give when the take
  // above returns.
  QEXOsapiSemaphore_delete(me->exitSemaphore);
  me->exitSemaphore = nullptr;
}

// For records from QEXOsapiJoinableThread_new, whose structure is on the heap. It blocks as long
// as finalize does, until the thread has ended.
void QEXOsapiJoinableThread_delete(QEXOsapiJoinableThread *me) {
  THREAD_PRECONDITION("QEXOsapiJoinableThread_delete", me == nullptr, return);
  QEXOsapiJoinableThread_finalize(me);
  QEXOsapiHeap_freeStructure(me);
}

// ---------------------------------------------------------------------------------------------
// Thread-specific storage

QEXOsapiThreadTssFactory *QEXOsapiThread_getTssFactory() { return &g_tssFactory; }

// Does nothing, since the factory is a static object shared by all callers.
void QEXOsapiThread_deleteTssFactory(QEXOsapiThreadTssFactory * /*factory*/) {}

bool QEXOsapiThread_createKey(QEXOsapiThreadTssKey *key, QEXOsapiThreadTssFactory * /*factory*/) {
  const char *const METHOD_NAME = "QEXOsapiThread_createKey";
  THREAD_PRECONDITION(METHOD_NAME, key == nullptr, return false);
  pthread_key_t k;
  // No destructor is registered, so a value still set when a thread ends is not freed by the key;
  // whoever stored it has to release it.
  int rc = pthread_key_create(&k, nullptr);
  if (rc != 0) {
    QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_THREAD, METHOD_NAME,
                                 "pthread_key_create", rc);
    return false;
  }
  *key = static_cast<QEXOsapiThreadTssKey>(k);
  return true;
}

// pthread_key_delete frees no stored values, so they must be released before the key is deleted.
void QEXOsapiThread_deleteKey(QEXOsapiThreadTssFactory * /*factory*/, QEXOsapiThreadTssKey key) {
  pthread_key_delete(static_cast<pthread_key_t>(key));
}

// A null result does not tell a value never set in this thread from a stored null.
void *QEXOsapiThread_getTssValue(QEXOsapiThreadTssKey key) {
  int saved = errno;
  void *value = pthread_getspecific(static_cast<pthread_key_t>(key));
  errno = saved;
  return value;
}

// Sets the value for the calling thread only. A failure, such as lack of memory, is reported by
// the result alone and is not logged.
bool QEXOsapiThread_setTssValue(QEXOsapiThreadTssKey key, void *value) {
  return pthread_setspecific(static_cast<pthread_key_t>(key), value) == 0;
}
