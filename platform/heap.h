// The heap: every allocation of the middleware goes through one allocator and one release routine,
// with a form per kind of memory. Each form passes its name, a 4-character block kind and the name
// of the allocated type. Fresh blocks are zeroed; what a reallocation adds is not.
//
// Every block carries a header in front of the memory handed out (kind, the system's address, the
// monitoring record), so that a block released or reallocated with another form than the one that
// allocated it is reported and kept instead of corrupting the allocator.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/log.h"

struct QEXOsapiHeapMonitorRecord;

// Block kinds: four characters, the first in the most significant byte.
constexpr uint32_t QEXOsapiHeap_makeKind(char a, char b, char c, char d) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(d));
}
enum : uint32_t {
  QEXOsapiHeap_KIND_STRUCTURE = QEXOsapiHeap_makeKind('X', 'U', 'R', 'A'),
  QEXOsapiHeap_KIND_STRING = QEXOsapiHeap_makeKind('X', 'U', 'R', 'B'),
  QEXOsapiHeap_KIND_ARRAY = QEXOsapiHeap_makeKind('X', 'U', 'R', 'C'),
  QEXOsapiHeap_KIND_BUFFER = QEXOsapiHeap_makeKind('X', 'U', 'R', 'D'),
  QEXOsapiHeap_KIND_BUFFER_ALIGNED = QEXOsapiHeap_makeKind('X', 'U', 'R', 'E'),
  QEXOsapiHeap_KIND_MALLOC = QEXOsapiHeap_makeKind('X', 'U', 'R', 'F'),
  QEXOsapiHeap_KIND_RELEASED = 0x7B9B9B9Bu,
};

// The header in front of every block.
struct QEXOsapiHeapBlockHeader {
  uint32_t blockKind;                         // the kind of the allocation form; released marks it free
  void *realPointer;                          // what the system allocator returned
  QEXOsapiHeapMonitorRecord *monitorRecord;   // null when the block is not monitored
};

// Heap messages (OS layer, heap group), also reported by callers after a failed allocation.
extern const QEXLogMessage QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d;       // 0x02022000
extern const QEXLogMessage QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd;          // 0x02022001
extern const QEXLogMessage QEXOsapiHeap_LOG_NO_SPACE_STRING_d;          // 0x02022002
extern const QEXLogMessage QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd;        // 0x02022003
extern const QEXLogMessage QEXOsapiHeap_LOG_INCONSISTENT_FREE_Xss;      // 0x02022004
extern const QEXLogMessage QEXOsapiHeap_LOG_INCONSISTENT_REALLOC_Xss;   // 0x02022005
extern const QEXLogMessage QEXOsapiHeap_LOG_SYSTEM_ALIGNMENT_dd;        // 0x02022006

// Submodule bit of the heap in the OS layer's mask pair.
constexpr uint32_t QEXOsapiLog_SUBMODULE_HEAP = 0x2;

// Process-wide heap state.
extern std::atomic<int64_t> QEXOsapiHeap_g_outstandingAllocations;  // fresh allocations - releases
extern std::atomic<bool> QEXOsapiHeap_g_monitoringEnabled;

// A test's failure injection, inert unless set: after allocations more allocations on the calling
// thread, its next allocation fails (once), as on an exhausted heap. -1 turns it off.
extern thread_local int64_t QEXOsapiHeap_g_failureCountdown;
void QEXOsapiHeap_setFailureCountdown(int64_t allocations);
// The calling thread's allocations still to come before the failure; -1 once it has failed, or
// when none was set. (Read through here: the thread-local itself is not reliably reachable from
// other libraries in every build.)
int64_t QEXOsapiHeap_getFailureCountdown();

// The one allocation entry: fills *pointer (a fresh block, or the reallocated *pointer when
// reallocate is set) with size bytes aligned at alignment (-1 for the default, else a power of
// two, which also needs header set). Returns the block, or null with *pointer unchanged.
void *QEXOsapiHeap_reallocateMemoryInternal(void **pointer, size_t size, int alignment, int reallocate,
                                            int header, const char *formName, uint32_t kind,
                                            const char *typeName);
// The one release routine: a block of another kind is reported and kept; null does nothing.
void QEXOsapiHeap_freeMemoryInternal(void *pointer, int header, const char *formName, uint32_t kind);
// The name under which a block kind is reported.
const char *QEXOsapiHeap_getAllocationMethodName(uint32_t kind);
// The header of a block handed out by the heap (the block must come from it).
QEXOsapiHeapBlockHeader *QEXOsapiHeap_getBlockHeader(void *pointer);

// Size arithmetic that fails instead of wrapping: *out = count * size.
bool QEXOsapiHeap_multiplySize(size_t count, size_t size, size_t *out);

// The allocation forms. Each stores the block in *out (unchanged on failure) and returns it.
template <typename T>
inline T *QEXOsapiHeap_allocateStructure(T **out, const char *typeName = "struct") {
  void *p = nullptr;
  void *r = QEXOsapiHeap_reallocateMemoryInternal(&p, sizeof(T), -1, 0, 0, "QEXOsapiHeap_allocateStructure",
                                                  QEXOsapiHeap_KIND_STRUCTURE, typeName);
  if (r != nullptr) {
    *out = static_cast<T *>(r);
  }
  return static_cast<T *>(r);
}

// allocateStructure for callers that report a failure themselves: null after logging "no space for
// a structure of <size> bytes" under the caller's module, submodule and method.
template <typename T>
inline T *QEXOsapiHeap_allocateStructureOrLog(T **out, const char *typeName, QEXLogModule &module, uint32_t submodule,
                                              const char *method) {
  T *r = QEXOsapiHeap_allocateStructure(out, typeName);
  if (r == nullptr) {
    QEXLog_emit(module, submodule, QEXLog_LEVEL_ERROR, method, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d,
                static_cast<int>(sizeof(T)));
  }
  return r;
}

// A string of length characters and its terminator.
inline char *QEXOsapiHeap_allocateString(char **out, size_t length) {
  void *p = nullptr;
  if (length == SIZE_MAX) {
    return nullptr;
  }
  void *r = QEXOsapiHeap_reallocateMemoryInternal(&p, length + 1, -1, 0, 0, "QEXOsapiHeap_allocateString",
                                                  QEXOsapiHeap_KIND_STRING, "char");
  if (r != nullptr) {
    *out = static_cast<char *>(r);
  }
  return static_cast<char *>(r);
}

inline char *QEXOsapiHeap_reallocateString(char **inOut, size_t length) {
  void *p = *inOut;
  if (length == SIZE_MAX) {
    return nullptr;
  }
  void *r = QEXOsapiHeap_reallocateMemoryInternal(&p, length + 1, -1, 1, 0, "QEXOsapiHeap_allocateString",
                                                  QEXOsapiHeap_KIND_STRING, "char");
  if (r != nullptr) {
    *inOut = static_cast<char *>(r);
  }
  return static_cast<char *>(r);
}

template <typename T>
inline T *QEXOsapiHeap_allocateArray(T **out, size_t count, const char *typeName = "array") {
  size_t bytes = 0;
  if (!QEXOsapiHeap_multiplySize(count, sizeof(T), &bytes)) {
    return nullptr;
  }
  void *p = nullptr;
  void *r = QEXOsapiHeap_reallocateMemoryInternal(&p, bytes, -1, 0, 0, "QEXOsapiHeap_allocateArray",
                                                  QEXOsapiHeap_KIND_ARRAY, typeName);
  if (r != nullptr) {
    *out = static_cast<T *>(r);
  }
  return static_cast<T *>(r);
}

template <typename T>
inline T *QEXOsapiHeap_reallocateArray(T **inOut, size_t count, const char *typeName = "array") {
  size_t bytes = 0;
  if (!QEXOsapiHeap_multiplySize(count, sizeof(T), &bytes)) {
    return nullptr;
  }
  void *p = *inOut;
  void *r = QEXOsapiHeap_reallocateMemoryInternal(&p, bytes, -1, 1, 0, "QEXOsapiHeap_allocateArray",
                                                  QEXOsapiHeap_KIND_ARRAY, typeName);
  if (r != nullptr) {
    *inOut = static_cast<T *>(r);
  }
  return static_cast<T *>(r);
}

void *QEXOsapiHeap_allocateBufferNotAligned(void **out, size_t size, const char *typeName = "unsigned char");
void *QEXOsapiHeap_allocateBufferAligned(void **out, size_t size, int alignment,
                                         const char *typeName = "unsigned char");
void *QEXOsapiHeap_reallocateBufferAligned(void **inOut, size_t size, int alignment,
                                           const char *typeName = "unsigned char");
void *QEXOsapiHeap_malloc(size_t size);
void *QEXOsapiHeap_calloc(size_t count, size_t size);

// The release forms.
void QEXOsapiHeap_freeStructure(void *pointer);
void QEXOsapiHeap_freeString(char *pointer);
void QEXOsapiHeap_freeArray(void *pointer);
void QEXOsapiHeap_freeBufferNotAligned(void *pointer);
void QEXOsapiHeap_freeBufferAligned(void *pointer);
void QEXOsapiHeap_free(void *pointer);
