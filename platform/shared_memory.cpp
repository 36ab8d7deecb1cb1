#include "platform/shared_memory.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <linux/futex.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/os_error.h"

#define QEX_SHMEM_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 0xD, NUMBER), FORMAT}
QEX_SHMEM_MESSAGE(QEXOsapiSharedMemory_LOG_KEY_IN_USE_X, 0x000,
                  "key %#X in use; you need to manually remove the shmem segment\n");
QEX_SHMEM_MESSAGE(QEXOsapiSharedMemory_LOG_CREATED_KEY_X, 0x001, "created key %#X\n");
QEX_SHMEM_MESSAGE(QEXOsapiSharedMemory_LOG_ATTACHED_KEY_X, 0x002, "attached key %#X\n");
QEX_SHMEM_MESSAGE(QEXOsapiSharedMemory_LOG_NO_KEY_X, 0x003, "key %#X does not exist\n");
QEX_SHMEM_MESSAGE(QEXOsapiSharedMemory_LOG_DETACHED_KEY_X, 0x004, "detached key %#X\n");
QEX_SHMEM_MESSAGE(QEXOsapiSharedMemory_LOG_DELETED_KEY_X, 0x005, "deleted key %#X\n");
QEX_SHMEM_MESSAGE(QEXOsapiSharedMemory_LOG_BAD_SEGMENT_XX, 0x006, "key %#X: invalid segment of %#X bytes\n");

// The shared state of a semaphore or mutex; ready is written last by the creator, so that a
// process attaching at the same time waits for a usable object.
//
// A semaphore is its count word alone, changed atomically, with waiters sleeping on it as a futex:
// a process killed while it waits leaves nothing behind that another process must wait for (a
// process-shared condition variable does: its signal then waits for the dead waiter forever). A
// give wakes every waiter, so that a process killed between being woken and taking the count
// cannot swallow the wake-up of a living one; waiters therefore sleep without a time limit. The
// mutex kind is the robust mutex.
struct QEXOsapiSharedMemorySemMutexState {
  uint32_t ready;
  int32_t kind;
  int32_t count;     // semaphores: the futex word
  uint32_t waiters;  // semaphores: processes (perhaps dead ones) between deciding to wait and waking
  pthread_mutex_t mutex;
};

namespace {

constexpr uint32_t kSub = QEXOsapiLog_SUBMODULE_SHARED_MEMORY;
constexpr size_t kHeaderSize = sizeof(QEXOsapiSharedMemorySegmentHeader);
constexpr uint32_t kReady = 0x51534D31u;  // "QSM1"
constexpr int32_t kCountMax = 0x7FFFFFFF;
// How long an attach waits for a creator that is still setting an object up.
constexpr int kReadyWaitMilliseconds = 2000;

static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
static_assert(std::atomic_ref<int32_t>::is_always_lock_free);

uint32_t loadShared(const uint32_t *word) {
  return std::atomic_ref<uint32_t>(*const_cast<uint32_t *>(word)).load(std::memory_order_acquire);
}
void storeShared(uint32_t *word, uint32_t value) {
  std::atomic_ref<uint32_t>(*word).store(value, std::memory_order_release);
}

void setStatus(int32_t *status, int32_t value) {
  if (status != nullptr) {
    *status = value;
  }
}

void logOs(const char *method, const char *call, int error) {
  QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, kSub, method, call, error);
}

void logKey(const char *method, uint32_t level, const QEXLogMessage *message, int32_t key) {
  QEXLog_emit(QEXOsapiLog_g_module, kSub, level, method, message, static_cast<unsigned>(key));
}

bool precondition(const char *method, bool bad) {
  if (bad) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
  }
  return bad;
}

void sleepMilliseconds(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// Objects that another user made (or took) are refused: this process would otherwise exchange its
// traffic through memory that user controls.
bool ownedByThisUser(int fd, const char *method, int32_t key) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    logOs(method, "fstat", errno);
    return false;
  }
  if (st.st_uid != geteuid()) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                "shared object of another user");
    logKey(method, QEXLog_LEVEL_ERROR, &QEXOsapiSharedMemory_LOG_KEY_IN_USE_X, key);
    return false;
  }
  return true;
}

// Creates the named object exclusively, with the protection of created objects. -1 with errno
// EEXIST when it exists.
int createObject(const char *name, const char *method) {
  QEXOsapiSharedMemorySecurity security;
  QEXOsapiSharedMemory_setSecurity(&security);
  int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, security.mode);
  if (fd < 0) {
    return -1;
  }
  // The creation mode passes through the process's umask; set it as it must be.
  if (fchmod(fd, security.mode) != 0) {
    int error = errno;
    logOs(method, "fchmod", error);
    close(fd);
    shm_unlink(name);
    errno = error;
    return -1;
  }
  return fd;
}

// Creates the named object exclusively at its size. The descriptor, or -1 with the status
// ALREADY_EXISTS (the object exists) or OS_ERROR; a failure leaves no object behind.
int createSizedObject(const char *name, size_t size, int32_t *status, const char *method) {
  int fd = createObject(name, method);
  if (fd < 0) {
    if (errno == EEXIST) {
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_ALREADY_EXISTS);
    } else {
      logOs(method, "shm_open", errno);
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
    }
    return -1;
  }
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    logOs(method, "ftruncate", errno);
    close(fd);
    shm_unlink(name);
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
    return -1;
  }
  return fd;
}

// --- Segments ---

void clearSegment(QEXOsapiSharedMemorySegment *segment) {
  segment->fileDescriptor = -1;
  segment->header = nullptr;
  segment->address = nullptr;
  segment->mappedSize = 0;
  segment->ownerFileDescriptor = -1;
  segment->created = 0;
}

void unmapSegment(QEXOsapiSharedMemorySegment *segment) {
  if (segment->header != nullptr) {
    munmap(segment->header, segment->mappedSize);
  }
  if (segment->fileDescriptor >= 0) {
    close(segment->fileDescriptor);
  }
  segment->fileDescriptor = -1;
  segment->header = nullptr;
  segment->address = nullptr;
  segment->mappedSize = 0;
}

// Creates the segment object and writes its header. status CREATED, ALREADY_EXISTS (the object
// exists; errno EEXIST) or OS_ERROR.
bool createSegment(QEXOsapiSharedMemorySegment *segment, int32_t *status, int32_t key, uint32_t size,
                   const char *method) {
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_segmentName(name, sizeof name, key);
  size_t total = static_cast<size_t>(size) + kHeaderSize;
  int fd = createSizedObject(name, total, status, method);
  if (fd < 0) {
    return false;
  }
  void *map = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    logOs(method, "mmap", errno);
    close(fd);
    shm_unlink(name);
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
    return false;
  }
  auto *header = static_cast<QEXOsapiSharedMemorySegmentHeader *>(map);
  storeShared(&header->size, size);
  storeShared(&header->owner, 0);
  storeShared(&header->key, static_cast<uint32_t>(key));
  storeShared(&header->totalSize, static_cast<uint32_t>(total));
  segment->fileDescriptor = fd;
  segment->header = header;
  segment->address = static_cast<char *>(map) + kHeaderSize;
  segment->mappedSize = total;
  segment->created = 1;
  setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_CREATED);
  return true;
}

// Opens and maps an existing segment after checking its header against the object's size.
// status ATTACHED, DOES_NOT_EXIST (no object, or one whose creator has not finished) or OS_ERROR
// (*invalid tells a segment whose header does not fit its size).
bool attachSegment(QEXOsapiSharedMemorySegment *segment, int32_t *status, int32_t key, const char *method,
                   bool *invalid) {
  *invalid = false;
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_segmentName(name, sizeof name, key);
  int fd = shm_open(name, O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == ENOENT) {
      logKey(method, QEXLog_LEVEL_STATUS_ALL, &QEXOsapiSharedMemory_LOG_NO_KEY_X, key);
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_DOES_NOT_EXIST);
    } else {
      logOs(method, "shm_open", errno);
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
    }
    return false;
  }
  struct stat st;
  if (!ownedByThisUser(fd, method, key) || fstat(fd, &st) != 0) {
    close(fd);
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
    return false;
  }
  if (st.st_size < static_cast<off_t>(kHeaderSize)) {
    // Its creator has not sized it yet (or died before it could).
    close(fd);
    logKey(method, QEXLog_LEVEL_STATUS_ALL, &QEXOsapiSharedMemory_LOG_NO_KEY_X, key);
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_DOES_NOT_EXIST);
    return false;
  }
  size_t mapped = static_cast<size_t>(st.st_size);
  void *map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    logOs(method, "mmap", errno);
    close(fd);
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
    return false;
  }
  auto *header = static_cast<QEXOsapiSharedMemorySegmentHeader *>(map);
  uint32_t total = loadShared(&header->totalSize);
  if (total == 0) {
    munmap(map, mapped);
    close(fd);
    logKey(method, QEXLog_LEVEL_STATUS_ALL, &QEXOsapiSharedMemory_LOG_NO_KEY_X, key);
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_DOES_NOT_EXIST);
    return false;
  }
  uint32_t size = loadShared(&header->size);
  if (static_cast<size_t>(total) != mapped || static_cast<uint64_t>(size) + kHeaderSize != total ||
      loadShared(&header->key) != static_cast<uint32_t>(key)) {
    munmap(map, mapped);
    close(fd);
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEXOsapiSharedMemory_LOG_BAD_SEGMENT_XX,
                static_cast<unsigned>(key), static_cast<unsigned>(mapped));
    *invalid = true;
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
    return false;
  }
  segment->fileDescriptor = fd;
  segment->header = header;
  segment->address = static_cast<char *>(map) + kHeaderSize;
  segment->mappedSize = mapped;
  segment->created = 0;
  setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_ATTACHED);
  return true;
}

// Becomes the owner of the key: the ownership object locked exclusively. Returns the locked
// descriptor, or -1 with the status ALREADY_EXISTS (the owner lives) or OS_ERROR.
int takeOwnership(int32_t key, int32_t *status, const char *method) {
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_segmentIdName(name, sizeof name, key);
  QEXOsapiSharedMemorySecurity security;
  QEXOsapiSharedMemory_setSecurity(&security);
  // A deleting owner removes the name before it lets the lock go; a lock won on an object whose
  // name has gone (or names another object by now) is no ownership, and the attempt is repeated.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = shm_open(name, O_RDWR | O_CREAT | O_CLOEXEC, security.mode);
    if (fd < 0) {
      logOs(method, "shm_open", errno);
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
      return -1;
    }
    if (!ownedByThisUser(fd, method, key)) {
      close(fd);
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
      return -1;
    }
    (void)fchmod(fd, security.mode);
    int r;
    do {
      r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      int error = errno;
      close(fd);
      if (error == EWOULDBLOCK) {
        setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_ALREADY_EXISTS);
      } else {
        logOs(method, "flock", error);
        setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
      }
      return -1;
    }
    int check = shm_open(name, O_RDWR | O_CLOEXEC, 0);
    struct stat locked;
    struct stat named;
    bool same = check >= 0 && fstat(fd, &locked) == 0 && fstat(check, &named) == 0 &&
                locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
    if (check >= 0) {
      close(check);
    }
    if (same) {
      return fd;
    }
    close(fd);
  }
  QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
              "ownership object keeps changing");
  setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
  return -1;
}

// --- Semaphores and mutexes ---

struct KindNames {
  const char *create;
  const char *attach;
  const char *give;
  const char *take;
  const char *detach;
  const char *remove;
};
constexpr KindNames kKindNames[] = {
    {"QEXOsapiSharedMemorySemaphore_create", "QEXOsapiSharedMemorySemaphore_attach",
     "QEXOsapiSharedMemorySemaphore_give", "QEXOsapiSharedMemorySemaphore_take",
     "QEXOsapiSharedMemorySemaphore_detach", "QEXOsapiSharedMemorySemaphore_delete"},
    {"QEXOsapiSharedMemoryBinarySemaphore_create", "QEXOsapiSharedMemoryBinarySemaphore_attach",
     "QEXOsapiSharedMemoryBinarySemaphore_ive", "QEXOsapiSharedMemoryBinarySemaphore_take",
     "QEXOsapiSharedMemoryBinarySemaphore_detach", "QEXOsapiSharedMemoryBinarySemaphore_delete"},
    {"QEXOsapiSharedMemoryMutex_create", "QEXOsapiSharedMemoryMutex_attach", "QEXOsapiSharedMemoryMutex_unlock",
     "QEXOsapiSharedMemoryMutex_lock", "QEXOsapiSharedMemoryMutex_detach", "QEXOsapiSharedMemoryMutex_delete"},
};

bool validKind(int32_t kind) { return kind >= 0 && kind <= QEX_OSAPI_SHARED_MEMORY_MUTEX; }

const KindNames &namesOf(int32_t kind) {
  static const KindNames unknown = {"QEXOsapiSharedMemorySemMutex_create", "QEXOsapiSharedMemorySemMutex_attach",
                                    "QEXOsapiSharedMemorySemMutex_give", "QEXOsapiSharedMemorySemMutex_take",
                                    "QEXOsapiSharedMemorySemMutex_detach", "QEXOsapiSharedMemorySemMutex_delete"};
  return validKind(kind) ? kKindNames[kind] : unknown;
}

// Locks the state's mutex; a mutex whose holder died is made consistent and counts as locked.
int lockRobust(pthread_mutex_t *mutex) {
  int r = pthread_mutex_lock(mutex);
  if (r == EOWNERDEAD) {
    r = pthread_mutex_consistent(mutex);
  }
  return r;
}

bool initializeState(QEXOsapiSharedMemorySemMutexState *state, int32_t kind, const char *method) {
  pthread_mutexattr_t ma;
  pthread_mutexattr_init(&ma);
  pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST);
  if (kind == QEX_OSAPI_SHARED_MEMORY_MUTEX) {
    pthread_mutexattr_settype(&ma, PTHREAD_MUTEX_RECURSIVE);
  }
  int r = pthread_mutex_init(&state->mutex, &ma);
  pthread_mutexattr_destroy(&ma);
  if (r != 0) {
    logOs(method, "pthread_mutex_init", r);
    return false;
  }
  state->kind = kind;
  state->count = 0;
  state->waiters = 0;
  storeShared(&state->ready, kReady);
  return true;
}

// Opens (create false) or creates the object. status as the public operations give it.
bool openSemMutex(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status, int32_t key, int32_t kind, bool create) {
  const char *method = create ? namesOf(kind).create : namesOf(kind).attach;
  if (precondition(method, semMutex == nullptr || !validKind(kind))) {
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_INVALID);
    return false;
  }
  semMutex->handle = nullptr;
  semMutex->key = 0;
  semMutex->kind = 0;
  semMutex->created = 0;
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_semMutexName(name, sizeof name, kind, key);
  constexpr size_t size = sizeof(QEXOsapiSharedMemorySemMutexState);
  int fd;
  if (create) {
    fd = createSizedObject(name, size, status, method);
    if (fd < 0) {
      return false;
    }
  } else {
    fd = shm_open(name, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
      if (errno == ENOENT) {
        setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_DOES_NOT_EXIST);
      } else {
        logOs(method, "shm_open", errno);
        setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
      }
      return false;
    }
    if (!ownedByThisUser(fd, method, key)) {
      close(fd);
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
      return false;
    }
    // The creator sizes the object right after making it: wait for that rather than map beyond
    // its end.
    struct stat st;
    int waited = 0;
    while (fstat(fd, &st) == 0 && st.st_size < static_cast<off_t>(size) && waited < kReadyWaitMilliseconds) {
      sleepMilliseconds(1);
      ++waited;
    }
    if (st.st_size < static_cast<off_t>(size)) {
      close(fd);
      QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                  "shared object not initialized");
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
      return false;
    }
  }
  void *map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  int mapError = errno;
  close(fd);  // the mapping keeps the object
  if (map == MAP_FAILED) {
    logOs(method, "mmap", mapError);
    if (create) {
      shm_unlink(name);
    }
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
    return false;
  }
  auto *state = static_cast<QEXOsapiSharedMemorySemMutexState *>(map);
  if (create) {
    if (!initializeState(state, kind, method)) {
      munmap(map, size);
      shm_unlink(name);
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
      return false;
    }
  } else {
    int waited = 0;
    while (loadShared(&state->ready) != kReady && waited < kReadyWaitMilliseconds) {
      sleepMilliseconds(1);
      ++waited;
    }
    if (loadShared(&state->ready) != kReady || state->kind != kind) {
      munmap(map, size);
      QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                  "shared object not initialized");
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
      return false;
    }
  }
  semMutex->handle = state;
  semMutex->key = key;
  semMutex->kind = kind;
  semMutex->created = create ? 1 : 0;
  logKey(method, QEXLog_LEVEL_STATUS_LOCAL,
         create ? &QEXOsapiSharedMemory_LOG_CREATED_KEY_X : &QEXOsapiSharedMemory_LOG_ATTACHED_KEY_X, key);
  setStatus(status, create ? QEX_OSAPI_SHARED_MEMORY_STATUS_CREATED : QEX_OSAPI_SHARED_MEMORY_STATUS_ATTACHED);
  return true;
}

// The largest count of a semaphore kind.
int32_t countMaximum(int32_t kind) { return kind == QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE ? 1 : kCountMax; }

bool checkSemMutex(const QEXOsapiSharedMemorySemMutex *semMutex, int32_t kind, const char *method) {
  return !precondition(method, semMutex == nullptr || kind != semMutex->kind || semMutex->handle == nullptr);
}

// The monotonic time a time-out ends at; false for a wait without limit (null or infinite).
bool deadlineOf(const QEXNtpTime *timeout, timespec *deadline) {
  if (QEXNtpTime_isInfinite(timeout)) {
    return false;
  }
  clock_gettime(CLOCK_MONOTONIC, deadline);
  const uint64_t nanoseconds = (static_cast<uint64_t>(timeout->frac) * 1000000000u + 0xFFFFFFFFu) >> 32;
  deadline->tv_sec += timeout->sec + static_cast<time_t>((deadline->tv_nsec + nanoseconds) / 1000000000u);
  deadline->tv_nsec = static_cast<long>((deadline->tv_nsec + nanoseconds) % 1000000000u);
  return true;
}

// Sleeps while the count word still holds expected, until a give wakes it (or a signal, after
// which the caller looks again), or until the deadline when there is one. False once the
// deadline has passed.
bool waitOnCount(int32_t *count, int32_t expected, const timespec *deadline) {
  if (deadline == nullptr) {
    syscall(SYS_futex, count, FUTEX_WAIT, expected, nullptr, nullptr, 0);
    return true;
  }
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  timespec left{deadline->tv_sec - now.tv_sec, deadline->tv_nsec - now.tv_nsec};
  if (left.tv_nsec < 0) {
    left.tv_nsec += 1000000000L;
    --left.tv_sec;
  }
  if (left.tv_sec < 0) {
    return false;
  }
  syscall(SYS_futex, count, FUTEX_WAIT, expected, &left, nullptr, 0);
  return true;
}

void wakeAllWaiters(int32_t *count) { syscall(SYS_futex, count, FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0); }

}  // namespace

void QEXOsapiSharedMemory_segmentName(char *name, int size, int32_t key) {
  // The names of the objects of a key hold no inner "/", which shm_open refuses: "_" stands in for
  // the separator of "/QEXOsapiSharedMemorySegment/%x".
  QEXLog_snprintf(name, size, "/QEXOsapiSharedMemorySegment_%x", static_cast<unsigned>(key));
}

void QEXOsapiSharedMemory_segmentIdName(char *name, int size, int32_t key) {
  QEXLog_snprintf(name, size, "/QEXOsapiSharedMemorySegmentID_%x", static_cast<unsigned>(key));
}

void QEXOsapiSharedMemory_semMutexName(char *name, int size, int32_t kind, int32_t key) {
  QEXLog_snprintf(name, size, "/QEXOsapiSharedMemorySemMutex%d-%x", kind, static_cast<unsigned>(key));
}

int QEXOsapiSharedMemory_setSecurity(QEXOsapiSharedMemorySecurity *attributes) {
  if (precondition("QEXOsapiSharedMemory_setSecurity", attributes == nullptr)) {
    return 0;
  }
  attributes->mode = S_IRUSR | S_IWUSR;
  return 1;
}

namespace {

// The checks that creating a segment starts with; clears the handle.
bool startCreation(QEXOsapiSharedMemorySegment *segment, int32_t *status, uint32_t size, const char *method) {
  if (precondition(method, segment == nullptr || size > UINT32_MAX - kHeaderSize)) {
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_INVALID);
    return false;
  }
  clearSegment(segment);
  return true;
}

}  // namespace

int QEXOsapiSharedMemorySegment_create(QEXOsapiSharedMemorySegment *segment, int32_t *status, int32_t key,
                                       uint32_t size, uint64_t /*processId*/) {
  static const char *const METHOD_NAME = "QEXOsapiSharedMemorySegment_create";
  int32_t localStatus = 0;
  int32_t *s = status != nullptr ? status : &localStatus;
  if (!startCreation(segment, s, size, METHOD_NAME)) {
    return 0;
  }
  if (!createSegment(segment, s, key, size, METHOD_NAME)) {
    if (*s == QEX_OSAPI_SHARED_MEMORY_STATUS_ALREADY_EXISTS) {
      logKey(METHOD_NAME, QEXLog_LEVEL_STATUS_LOCAL, &QEXOsapiSharedMemory_LOG_KEY_IN_USE_X, key);
    }
    return 0;
  }
  logKey(METHOD_NAME, QEXLog_LEVEL_STATUS_LOCAL, &QEXOsapiSharedMemory_LOG_CREATED_KEY_X, key);
  return 1;
}

int QEXOsapiSharedMemorySegment_createOrAttach(QEXOsapiSharedMemorySegment *segment, int32_t *status, int32_t key,
                                               uint32_t size, uint64_t /*processId*/) {
  static const char *const METHOD_NAME = "QEXOsapiSharedMemorySegment_createOrAttach";
  int32_t localStatus = 0;
  int32_t *s = status != nullptr ? status : &localStatus;
  if (!startCreation(segment, s, size, METHOD_NAME)) {
    return 0;
  }
  // Ownership first: while the owner lives nobody else touches the segment, and a creator is
  // never taken for a dead owner.
  int owner = takeOwnership(key, s, METHOD_NAME);
  if (owner < 0) {
    if (*s == QEX_OSAPI_SHARED_MEMORY_STATUS_ALREADY_EXISTS) {
      logKey(METHOD_NAME, QEXLog_LEVEL_STATUS_LOCAL, &QEXOsapiSharedMemory_LOG_KEY_IN_USE_X, key);
    }
    return 0;
  }
  bool ok = false;
  bool created = false;
  for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
    if (createSegment(segment, s, key, size, METHOD_NAME)) {
      ok = true;
      created = true;
      break;
    }
    if (*s != QEX_OSAPI_SHARED_MEMORY_STATUS_ALREADY_EXISTS) {
      break;
    }
    // The segment exists and its owner is gone: take it over with its contents.
    bool invalid = false;
    if (attachSegment(segment, s, key, METHOD_NAME, &invalid)) {
      ok = true;
      break;
    }
    if (*s != QEX_OSAPI_SHARED_MEMORY_STATUS_DOES_NOT_EXIST && !invalid) {
      break;
    }
    // What is left is the object of an owner that died before finishing it, or that does not
    // hold a segment: nobody can use it, so it is made anew.
    char name[QEXOsapiSharedMemory_NAME_SIZE];
    QEXOsapiSharedMemory_segmentName(name, sizeof name, key);
    shm_unlink(name);
  }
  if (!ok) {
    close(owner);
    return 0;
  }
  segment->ownerFileDescriptor = owner;
  storeShared(&segment->header->owner, static_cast<uint32_t>(owner));
  logKey(METHOD_NAME, QEXLog_LEVEL_STATUS_LOCAL,
         created ? &QEXOsapiSharedMemory_LOG_CREATED_KEY_X : &QEXOsapiSharedMemory_LOG_ATTACHED_KEY_X, key);
  *s = created ? QEX_OSAPI_SHARED_MEMORY_STATUS_CREATED : QEX_OSAPI_SHARED_MEMORY_STATUS_ATTACHED;
  return 1;
}

int QEXOsapiSharedMemorySegment_attach(QEXOsapiSharedMemorySegment *segment, int32_t *status, int32_t key) {
  static const char *const METHOD_NAME = "QEXOsapiSharedMemorySegment_attach";
  if (precondition(METHOD_NAME, segment == nullptr)) {
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_INVALID);
    return 0;
  }
  clearSegment(segment);
  bool invalid = false;
  if (!attachSegment(segment, status, key, METHOD_NAME, &invalid)) {
    return 0;
  }
  logKey(METHOD_NAME, QEXLog_LEVEL_STATUS_LOCAL, &QEXOsapiSharedMemory_LOG_ATTACHED_KEY_X, key);
  return 1;
}

int QEXOsapiSharedMemorySegment_detach(QEXOsapiSharedMemorySegment *segment) {
  static const char *const METHOD_NAME = "QEXOsapiSharedMemorySegment_detach";
  if (precondition(METHOD_NAME, segment == nullptr)) {
    return 0;
  }
  if (segment->header == nullptr) {
    return 0;
  }
  int32_t key = static_cast<int32_t>(loadShared(&segment->header->key));
  unmapSegment(segment);
  // A detached owner no longer receives: its ownership ends as it would with the process.
  if (segment->ownerFileDescriptor >= 0) {
    close(segment->ownerFileDescriptor);
    segment->ownerFileDescriptor = -1;
  }
  logKey(METHOD_NAME, QEXLog_LEVEL_STATUS_LOCAL, &QEXOsapiSharedMemory_LOG_DETACHED_KEY_X, key);
  return 1;
}

int QEXOsapiSharedMemorySegment_delete(QEXOsapiSharedMemorySegment *segment) {
  static const char *const METHOD_NAME = "QEXOsapiSharedMemorySegment_delete";
  if (precondition(METHOD_NAME, segment == nullptr)) {
    return 0;
  }
  if (segment->fileDescriptor < 0 || segment->header == nullptr) {
    return 0;
  }
  int32_t key = static_cast<int32_t>(loadShared(&segment->header->key));
  bool owner = segment->ownerFileDescriptor >= 0;
  if (owner) {
    storeShared(&segment->header->owner, 0);
  }
  unmapSegment(segment);
  if (owner || segment->created) {
    char name[QEXOsapiSharedMemory_NAME_SIZE];
    QEXOsapiSharedMemory_segmentName(name, sizeof name, key);
    shm_unlink(name);
  }
  if (owner) {
    // The names go before the lock: a newcomer that wins the lock finds no stale object.
    char name[QEXOsapiSharedMemory_NAME_SIZE];
    QEXOsapiSharedMemory_segmentIdName(name, sizeof name, key);
    shm_unlink(name);
    close(segment->ownerFileDescriptor);
    segment->ownerFileDescriptor = -1;
  }
  segment->created = 0;
  logKey(METHOD_NAME, QEXLog_LEVEL_STATUS_LOCAL, &QEXOsapiSharedMemory_LOG_DELETED_KEY_X, key);
  return 1;
}

int QEXOsapiSharedMemorySemMutex_create(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status, int32_t key,
                                        int32_t kind) {
  return openSemMutex(semMutex, status, key, kind, true) ? 1 : 0;
}

int QEXOsapiSharedMemorySemMutex_attach(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status, int32_t key,
                                        int32_t kind) {
  return openSemMutex(semMutex, status, key, kind, false) ? 1 : 0;
}

int QEXOsapiSharedMemorySemMutex_createOrAttach(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status,
                                                int32_t key, int32_t kind) {
  int32_t localStatus = 0;
  int32_t *s = status != nullptr ? status : &localStatus;
  if (openSemMutex(semMutex, s, key, kind, true)) {
    return 1;
  }
  if (*s != QEX_OSAPI_SHARED_MEMORY_STATUS_ALREADY_EXISTS) {
    return 0;
  }
  return openSemMutex(semMutex, s, key, kind, false) ? 1 : 0;
}

int QEXOsapiSharedMemorySemMutex_give(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status, int32_t kind) {
  if (!checkSemMutex(semMutex, kind, namesOf(kind).give)) {
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_INVALID);
    return 0;
  }
  QEXOsapiSharedMemorySemMutexState *state = semMutex->handle;
  if (kind == QEX_OSAPI_SHARED_MEMORY_MUTEX) {
    if (pthread_mutex_unlock(&state->mutex) != 0) {
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_INVALID);
      return 0;
    }
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OK);
    return 1;
  }
  int32_t maximum = countMaximum(kind);
  std::atomic_ref<int32_t> count(state->count);
  int32_t current = count.load(std::memory_order_seq_cst);
  for (;;) {
    // A count out of range can only come from corruption: it becomes the maximum.
    int32_t next = current < 0 || current > maximum ? maximum : current < maximum ? current + 1 : maximum;
    if (next == current || count.compare_exchange_weak(current, next, std::memory_order_seq_cst)) {
      break;
    }
  }
  if (std::atomic_ref<uint32_t>(state->waiters).load(std::memory_order_seq_cst) != 0) {
    wakeAllWaiters(&state->count);
  }
  setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OK);
  return 1;
}

int QEXOsapiSharedMemorySemMutex_take(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status, int32_t kind) {
  return QEXOsapiSharedMemorySemMutex_takeWithTimeout(semMutex, status, kind, nullptr);
}

int QEXOsapiSharedMemorySemMutex_takeWithTimeout(QEXOsapiSharedMemorySemMutex *semMutex, int32_t *status,
                                                 int32_t kind, const QEXNtpTime *timeout) {
  const char *method = namesOf(kind).take;
  if (!checkSemMutex(semMutex, kind, method) ||
      precondition(method, !QEXNtpTime_isInfinite(timeout) &&
                               (timeout->sec < 0 || kind == QEX_OSAPI_SHARED_MEMORY_MUTEX))) {
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_INVALID);
    return 0;
  }
  QEXOsapiSharedMemorySemMutexState *state = semMutex->handle;
  if (kind == QEX_OSAPI_SHARED_MEMORY_MUTEX) {
    int r = lockRobust(&state->mutex);
    if (r != 0) {
      logOs(method, "pthread_mutex_lock", r);
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OS_ERROR);
      return 0;
    }
    setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OK);
    return 1;
  }
  int32_t maximum = countMaximum(kind);
  std::atomic_ref<int32_t> count(state->count);
  std::atomic_ref<uint32_t> waiters(state->waiters);
  timespec deadline{};
  const bool limited = deadlineOf(timeout, &deadline);
  int32_t current = count.load(std::memory_order_seq_cst);
  for (;;) {
    if (current > 0) {
      int32_t next = (current > maximum ? maximum : current) - 1;
      if (count.compare_exchange_weak(current, next, std::memory_order_seq_cst)) {
        break;
      }
      continue;
    }
    waiters.fetch_add(1, std::memory_order_seq_cst);
    const bool inTime = waitOnCount(&state->count, current, limited ? &deadline : nullptr);
    waiters.fetch_sub(1, std::memory_order_seq_cst);
    current = count.load(std::memory_order_seq_cst);
    if (!inTime && current <= 0) {
      setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_TIMEOUT);
      return 0;
    }
  }
  setStatus(status, QEX_OSAPI_SHARED_MEMORY_STATUS_OK);
  return 1;
}

namespace {

int closeSemMutex(QEXOsapiSharedMemorySemMutex *semMutex, int32_t kind, bool remove) {
  const char *method = remove ? namesOf(kind).remove : namesOf(kind).detach;
  if (!checkSemMutex(semMutex, kind, method)) {
    return 0;
  }
  if (munmap(semMutex->handle, sizeof(QEXOsapiSharedMemorySemMutexState)) != 0) {
    logOs(method, "munmap", errno);
    return 0;
  }
  if (remove && semMutex->created) {
    char name[QEXOsapiSharedMemory_NAME_SIZE];
    QEXOsapiSharedMemory_semMutexName(name, sizeof name, kind, semMutex->key);
    shm_unlink(name);
  }
  logKey(method, QEXLog_LEVEL_STATUS_LOCAL,
         remove ? &QEXOsapiSharedMemory_LOG_DELETED_KEY_X : &QEXOsapiSharedMemory_LOG_DETACHED_KEY_X, semMutex->key);
  semMutex->handle = nullptr;
  semMutex->created = 0;
  return 1;
}

}  // namespace

int QEXOsapiSharedMemorySemMutex_detach(QEXOsapiSharedMemorySemMutex *semMutex, int32_t kind) {
  return closeSemMutex(semMutex, kind, false);
}

int QEXOsapiSharedMemorySemMutex_delete(QEXOsapiSharedMemorySemMutex *semMutex, int32_t kind) {
  return closeSemMutex(semMutex, kind, true);
}
