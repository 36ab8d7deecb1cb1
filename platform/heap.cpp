/*
 * Places a header directly in front of the memory handed out and uses it later to find the
 * system's address and to check that the matching form is used. The allocation and release forms
 * at the end are thin wrappers that pass a name and a kind to one allocator and one release
 * routine. The allocator checks the request, sizes it for header and alignment, asks the system,
 * then places and fills the header. The expected alignment, the block count and the monitoring
 * switch are atomics shared by all threads, while the failure countdown belongs to each thread.
 * The pointer handed out is not the system's, so it must never go to std::free.
 */
#include "platform/heap.h"

#include "platform/heap_monitor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::atomic<int64_t> QEXOsapiHeap_g_outstandingAllocations{0};
thread_local int64_t QEXOsapiHeap_g_failureCountdown = -1;

// Every negative value is folded to -1 because the allocator recognises only -1 as off; a stored
// -5 would keep counting down.
void QEXOsapiHeap_setFailureCountdown(int64_t allocations) {
  QEXOsapiHeap_g_failureCountdown = allocations < 0 ? -1 : allocations;
}
int64_t QEXOsapiHeap_getFailureCountdown() { return QEXOsapiHeap_g_failureCountdown; }
// Consulted when a block is allocated or reallocated. Release looks at the block's own record
// instead, so blocks recorded before monitoring is switched off still leave the statistics.
std::atomic<bool> QEXOsapiHeap_g_monitoringEnabled{false};

// The extern declarations in the header give these const objects external linkage; without them
// each would be private to this file.
#define QEX_HEAP_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 2, NUMBER), FORMAT}
QEX_HEAP_MESSAGE(QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, 0x000, "no space on heap for structure of size %d bytes\n");
QEX_HEAP_MESSAGE(QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, 0x001,
                 "no space on heap for array with %d elements of size %d bytes\n");
QEX_HEAP_MESSAGE(QEXOsapiHeap_LOG_NO_SPACE_STRING_d, 0x002, "no space on heap for string of %d characters\n");
QEX_HEAP_MESSAGE(QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd, 0x003,
                 "no space on heap for structure of size %d bytes aligned at %d bytes\n");
QEX_HEAP_MESSAGE(QEXOsapiHeap_LOG_INCONSISTENT_FREE_Xss, 0x004,
                 "inconsistent free/alloc: block id %#X being freed with \"%s\" and was allocated with \"%s\"\n");
QEX_HEAP_MESSAGE(QEXOsapiHeap_LOG_INCONSISTENT_REALLOC_Xss, 0x005,
                 "inconsistent realloc/alloc: block id %#X being realloced with \"%s\" and was allocated with \"%s\"\n");
QEX_HEAP_MESSAGE(QEXOsapiHeap_LOG_SYSTEM_ALIGNMENT_dd, 0x006,
                 "system alignment does not match expected value of %d, changing expected alignment to %d\n");

namespace {

// Alignment the system allocator is expected to guarantee: 8 at first, halved each time an
// allocation comes back less aligned.
std::atomic<size_t> g_expectedSystemAlignment{8};

constexpr size_t kHeaderSize = sizeof(QEXOsapiHeapBlockHeader);

unsigned blockId(const void *realPointer) {
  // The block id printed by the inconsistency messages: the low word of the system address.
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(realPointer));
}

// The header ends exactly where the user memory begins, so plain subtraction finds it, however
// much padding lies before it.
QEXOsapiHeapBlockHeader *headerOf(void *pointer) {
  return reinterpret_cast<QEXOsapiHeapBlockHeader *>(static_cast<char *>(pointer) - kHeaderSize);
}

// The size to ask of the system for size bytes with a header at this alignment; false on overflow.
bool systemSize(size_t size, size_t alignment, size_t systemAlignment, size_t *out) {
  // On a 64-bit build the header takes 24 bytes. For alignment 64 and a system alignment of 8, pad
  // is 64 - 24 = 40 and extra is 64 - 8 = 56, so a request for 100 bytes becomes 220. For
  // alignment 8 both are 0 and only the header is added.
  size_t pad = ((kHeaderSize + alignment - 1) / alignment) * alignment - kHeaderSize;
  size_t extra = 0;
  if (alignment > systemAlignment) {
    extra = (alignment % systemAlignment == 0) ? alignment - systemAlignment : alignment - 1;
  }
  size_t overhead = kHeaderSize + pad + extra;
  // Comparing against the remaining room avoids computing a sum that could already have wrapped.
  if (size > SIZE_MAX - overhead) {
    return false;
  }
  *out = size + overhead;
  return true;
}

// Skips the header, then rounds up; the mask works only for powers of two. With a 24-byte header
// and alignment 64, a system address of 0x1008 gives 0x1020, rounded up to 0x1040.
char *userPointer(void *real, size_t alignment) {
  uintptr_t first = reinterpret_cast<uintptr_t>(real) + kHeaderSize;
  uintptr_t aligned = (first + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
  return reinterpret_cast<char *>(aligned);
}

}  // namespace

// The product is built in a local, so *out stays untouched when it does not fit in size_t.
bool QEXOsapiHeap_multiplySize(size_t count, size_t size, size_t *out) {
  size_t r = 0;
  if (__builtin_mul_overflow(count, size, &r)) {
    return false;
  }
  *out = r;
  return true;
}

// Names the allocating form for a kind, not the exact function called: blocks from
// QEXOsapiHeap_calloc carry the malloc kind and are reported as QEXOsapiHeap_malloc.
const char *QEXOsapiHeap_getAllocationMethodName(uint32_t kind) {
  switch (kind) {
    case QEXOsapiHeap_KIND_STRUCTURE:
      return "QEXOsapiHeap_allocateStructure";
    case QEXOsapiHeap_KIND_STRING:
      return "QEXOsapiHeap_allocateString";
    case QEXOsapiHeap_KIND_ARRAY:
      return "QEXOsapiHeap_allocateArray";
    case QEXOsapiHeap_KIND_BUFFER:
      return "QEXOsapiHeap_allocateBuffer";
    case QEXOsapiHeap_KIND_BUFFER_ALIGNED:
      return "QEXOsapiHeap_allocateBufferAligned";
    case QEXOsapiHeap_KIND_MALLOC:
      return "QEXOsapiHeap_malloc";
    case QEXOsapiHeap_KIND_RELEASED:
      return "QEXOsapiHeap_freeXXX";
    default:
      return "QEXOsapiHeap_unknownFunction";
  }
}

QEXOsapiHeapBlockHeader *QEXOsapiHeap_getBlockHeader(void *pointer) {
  return pointer == nullptr ? nullptr : headerOf(pointer);
}

void *QEXOsapiHeap_reallocateMemoryInternal(void **pointer, size_t size, int alignment, int reallocate,
                                            int header, const char *formName, uint32_t kind,
                                            const char *typeName) {
  if (pointer == nullptr) {
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_HEAP, QEXLog_LEVEL_ERROR, formName,
                &QEX_LOG_ANY_ss, "", "NULL pointer passed as output parameter.");
    return nullptr;
  }
  // A reallocation of a null *pointer leaves old null as well, and from here on runs as a fresh
  // allocation: zeroed and counted.
  void *old = reallocate ? *pointer : nullptr;
  // The flag matters only for this check; the block gets its header whatever the caller passes.
  if (alignment != -1 && !header) {
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_HEAP, QEXLog_LEVEL_ERROR, formName,
                &QEX_LOG_ANY_ss, "", "Invalid memory request: aligned allocation also requires a header.");
    return nullptr;
  }
  // Requests of 8 or less, -1 included, get 8. Larger ones must have a single bit set: 48 & 47 is
  // 32 and is refused, 64 & 63 is 0 and passes.
  size_t align = 8;
  if (alignment > 8) {
    if ((alignment & (alignment - 1)) != 0) {
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_HEAP, QEXLog_LEVEL_ERROR, formName,
                  &QEX_LOG_ANY_ss, "", "Invalid memory request: alignment is not a power of two.");
      return nullptr;
    }
    align = static_cast<size_t>(alignment);
  }

  // With a countdown of 2, two calls pass and leave 1 and then 0; the third finds 0 and fails.
  // Reallocations count too, but requests refused by the argument checks above do not.
  if (QEXOsapiHeap_g_failureCountdown != -1 && QEXOsapiHeap_g_failureCountdown-- == 0) {
    // The injected failure of a test: this thread's allocation fails as an exhausted heap's would.
    QEXOsapiHeap_g_failureCountdown = -1;
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_HEAP, QEXLog_LEVEL_WARNING, formName,
                &QEX_LOG_MALLOC_FAILURE_l, static_cast<unsigned long>(size));
    return nullptr;
  }

  QEXOsapiHeapBlockHeader *oldHeader = nullptr;
  size_t oldOffset = 0;
  if (old != nullptr) {
    oldHeader = headerOf(old);
    // Tested before the monitoring record is released, so a refused block stays exactly as it was.
    if (oldHeader->blockKind != kind) {
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_HEAP, QEXLog_LEVEL_ERROR, formName,
                  &QEXOsapiHeap_LOG_INCONSISTENT_REALLOC_Xss, blockId(oldHeader->realPointer), formName,
                  QEXOsapiHeap_getAllocationMethodName(oldHeader->blockKind));
      return nullptr;
    }
    // std::realloc keeps bytes at the same distance from the start of the block, so this offset
    // locates the old header and content after a move.
    oldOffset = static_cast<size_t>(static_cast<char *>(old) - static_cast<char *>(oldHeader->realPointer));
    if (oldHeader->monitorRecord != nullptr) {
      // The old block leaves the statistics before it moves; if the reallocation fails it stays
      // valid but unmonitored.
      QEXOsapiHeap_monitorRelease(oldHeader->monitorRecord);
      oldHeader->monitorRecord = nullptr;
    }
  }

  void *real = nullptr;
  // Each round sizes the request for the alignment currently expected and then tests the address
  // received. A less aligned address halves the expectation and repeats the request, because the
  // spare room was computed for the larger value. The expectation can only be 8, 4, 2 or 1.
  for (;;) {
    size_t sysAlign = g_expectedSystemAlignment.load(std::memory_order_relaxed);
    size_t total = 0;
    if (!systemSize(size, align, sysAlign, &total)) {
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_HEAP, QEXLog_LEVEL_WARNING, formName,
                  &QEX_LOG_MALLOC_FAILURE_l, static_cast<unsigned long>(size));
      return nullptr;
    }
    if (old == nullptr) {
      real = std::calloc(1, total);
    } else {
      real = std::realloc(oldHeader->realPointer, total);
      if (real != nullptr) {
        // The block now lives at real; a retry reallocates it from there.
        oldHeader = reinterpret_cast<QEXOsapiHeapBlockHeader *>(static_cast<char *>(real) + oldOffset -
                                                                kHeaderSize);
        oldHeader->realPointer = real;
        old = static_cast<char *>(real) + oldOffset;
      }
    }
    if (real == nullptr) {
      // Copied first, since the logging that follows could overwrite errno.
      int err = errno;
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_HEAP, QEXLog_LEVEL_WARNING, formName,
                  &QEX_LOG_MALLOC_FAILURE_l, static_cast<unsigned long>(size));
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_HEAP, QEXLog_LEVEL_WARNING, formName,
                  &QEX_LOG_ERRNO_d, err);
      return nullptr;
    }
    if (reinterpret_cast<uintptr_t>(real) % sysAlign == 0 || sysAlign <= 1) {
      break;
    }
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_HEAP, QEXLog_LEVEL_WARNING, formName,
                &QEXOsapiHeap_LOG_SYSTEM_ALIGNMENT_dd, static_cast<int>(sysAlign), static_cast<int>(sysAlign / 2));
    g_expectedSystemAlignment.store(sysAlign / 2, std::memory_order_relaxed);
    // A fresh block holds nothing yet and is simply returned before the retry. A reallocated one
    // carries the caller's content, so it is kept and the next round reallocates it.
    if (oldHeader == nullptr) {
      std::free(real);
      real = nullptr;
    }
  }

  char *user = userPointer(real, align);
  size_t offset = static_cast<size_t>(user - static_cast<char *>(real));
  // Happens when the new address sits differently relative to the alignment. With a 24-byte header
  // and alignment 64, a block at 0x1008 has offset 56; moved to 0x1030 it needs offset 80, so
  // header and content shift up by 24 bytes. The two ranges can overlap, hence memmove.
  if (old != nullptr && offset != oldOffset) {
    // The header and the content sit at another distance from the new system address.
    std::memmove(user - kHeaderSize, static_cast<char *>(real) + oldOffset - kHeaderSize, size + kHeaderSize);
  }
  // Filled in for reallocated blocks too, as both the system address and the header's position may
  // have changed.
  QEXOsapiHeapBlockHeader *h = headerOf(user);
  h->blockKind = kind;
  h->realPointer = real;
  h->monitorRecord = nullptr;
  if (QEXOsapiHeap_g_monitoringEnabled.load(std::memory_order_acquire)) {
    // The monitor is given the size the caller asked for, without header and padding.
    h->monitorRecord = QEXOsapiHeap_monitorAllocation(size, formName, typeName);
  }

  *pointer = user;
  // A reallocated block was counted when it was first allocated, and its release subtracts only
  // one.
  if (old == nullptr) {
    QEXOsapiHeap_g_outstandingAllocations.fetch_add(1, std::memory_order_relaxed);
  }
  return user;
}

// The bytes in front of pointer are read as a header unconditionally, so it must be the exact
// address the heap handed out.
void QEXOsapiHeap_freeMemoryInternal(void *pointer, int /*header*/, const char *formName, uint32_t kind) {
  if (pointer == nullptr) {
    return;
  }
  QEXOsapiHeapBlockHeader *h = headerOf(pointer);
  if (h->blockKind != kind) {
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_HEAP, QEXLog_LEVEL_ERROR, formName,
                &QEXOsapiHeap_LOG_INCONSISTENT_FREE_Xss, blockId(h->realPointer), formName,
                QEXOsapiHeap_getAllocationMethodName(h->blockKind));
    return;
  }
  if (h->monitorRecord != nullptr) {
    QEXOsapiHeap_monitorRelease(h->monitorRecord);
    h->monitorRecord = nullptr;
  }
  // The header lies inside the block being returned, so the mark and the copy of the system
  // address must come before std::free.
  h->blockKind = QEXOsapiHeap_KIND_RELEASED;
  void *real = h->realPointer;
  std::free(real);
  QEXOsapiHeap_g_outstandingAllocations.fetch_sub(1, std::memory_order_relaxed);
}

// The result goes through a local, so *out changes only on success, and out may be null when the
// return value is enough.
void *QEXOsapiHeap_allocateBufferNotAligned(void **out, size_t size, const char *typeName) {
  void *p = nullptr;
  void *r = QEXOsapiHeap_reallocateMemoryInternal(&p, size, -1, 0, 0, "QEXOsapiHeap_allocateBuffer",
                                                  QEXOsapiHeap_KIND_BUFFER, typeName);
  if (r != nullptr && out != nullptr) {
    *out = r;
  }
  return r;
}

void *QEXOsapiHeap_allocateBufferAligned(void **out, size_t size, int alignment, const char *typeName) {
  void *p = nullptr;
  void *r = QEXOsapiHeap_reallocateMemoryInternal(&p, size, alignment, 0, 1, "QEXOsapiHeap_allocateBufferAligned",
                                                  QEXOsapiHeap_KIND_BUFFER_ALIGNED, typeName);
  if (r != nullptr && out != nullptr) {
    *out = r;
  }
  return r;
}

// A null *inOut yields a fresh block. The name passed is that of the allocating form, so messages
// about this call show QEXOsapiHeap_allocateBufferAligned.
void *QEXOsapiHeap_reallocateBufferAligned(void **inOut, size_t size, int alignment, const char *typeName) {
  if (inOut == nullptr) {
    return nullptr;
  }
  void *p = *inOut;
  void *r = QEXOsapiHeap_reallocateMemoryInternal(&p, size, alignment, 1, 1, "QEXOsapiHeap_allocateBufferAligned",
                                                  QEXOsapiHeap_KIND_BUFFER_ALIGNED, typeName);
  if (r != nullptr) {
    *inOut = r;
  }
  return r;
}

void *QEXOsapiHeap_malloc(size_t size) {
  void *p = nullptr;
  return QEXOsapiHeap_reallocateMemoryInternal(&p, size, -1, 0, 0, "QEXOsapiHeap_malloc",
                                               QEXOsapiHeap_KIND_MALLOC, "unsigned char");
}

// Needs no clearing of its own, because fresh blocks come zeroed from std::calloc. An overflowing
// product returns null before the allocator is reached, so nothing is logged and the failure
// countdown does not move.
void *QEXOsapiHeap_calloc(size_t count, size_t size) {
  size_t bytes = 0;
  if (!QEXOsapiHeap_multiplySize(count, size, &bytes)) {
    return nullptr;
  }
  void *p = nullptr;
  return QEXOsapiHeap_reallocateMemoryInternal(&p, bytes, -1, 0, 0, "QEXOsapiHeap_malloc",
                                               QEXOsapiHeap_KIND_MALLOC, "unsigned char");
}

// Each release form accepts the one kind it passes. An array given to this one, for instance, is
// logged with both form names and stays allocated.
void QEXOsapiHeap_freeStructure(void *pointer) {
  QEXOsapiHeap_freeMemoryInternal(pointer, 0, "QEXOsapiHeap_freeStructure", QEXOsapiHeap_KIND_STRUCTURE);
}
void QEXOsapiHeap_freeString(char *pointer) {
  QEXOsapiHeap_freeMemoryInternal(pointer, 0, "QEXOsapiHeap_freeString", QEXOsapiHeap_KIND_STRING);
}
void QEXOsapiHeap_freeArray(void *pointer) {
  QEXOsapiHeap_freeMemoryInternal(pointer, 0, "QEXOsapiHeap_freeArray", QEXOsapiHeap_KIND_ARRAY);
}
void QEXOsapiHeap_freeBufferNotAligned(void *pointer) {
  QEXOsapiHeap_freeMemoryInternal(pointer, 0, "QEXOsapiHeap_freeBufferNotAligned", QEXOsapiHeap_KIND_BUFFER);
}
void QEXOsapiHeap_freeBufferAligned(void *pointer) {
  QEXOsapiHeap_freeMemoryInternal(pointer, 1, "QEXOsapiHeap_freeBufferAligned", QEXOsapiHeap_KIND_BUFFER_ALIGNED);
}
// Takes the blocks of both QEXOsapiHeap_malloc and QEXOsapiHeap_calloc, which share a kind.
void QEXOsapiHeap_free(void *pointer) {
  QEXOsapiHeap_freeMemoryInternal(pointer, 0, "QEXOsapiHeap_free", QEXOsapiHeap_KIND_MALLOC);
}
