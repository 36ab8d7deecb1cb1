/*
 * Hands out aligned pieces of a memory block by moving a position forward, and takes them all back
 * at once by returning to the start. The dynamic manager owns up to two blocks, an initial and a
 * reallocated one, and points its embedded plain manager at one of them at a time. Callers
 * initialize it, call ensureCapacity before a batch of getBuffer calls, and finalize it at the
 * end. Pointing the embedded manager elsewhere frees nothing, but it restarts at the beginning of
 * the block, so pieces handed out earlier must no longer be in use. Nothing here takes a lock.
 */
#include "containers/buffer_manager.h"

#include <cstring>

#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_BUFFER_MANAGER;

// A block of length bytes aligned to 8, or null for length 0 (and on failure).
bool allocateBlock(char **out, int32_t length) {
  *out = nullptr;
  // Length 0 succeeds with a null block, so callers must judge failure by the return value and not
  // by the pointer.
  if (length == 0) {
    return true;
  }
  void *block = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(&block, static_cast<size_t>(length), 8, "REDABufferManager memory") ==
      nullptr) {
    return false;
  }
  *out = static_cast<char *>(block);
  return true;
}

// Clearing the pointer and length makes a second call harmless, so the delete functions can be
// called whether or not the block exists.
void freeBuffer(REDABuffer *b) {
  if (b->pointer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(b->pointer);
  }
  b->pointer = nullptr;
  b->length = 0;
}

// The embedded manager only borrows the block. Its position and its count of failed requests start
// over, and a buffer without memory leaves it empty.
void useBuffer(REDADynamicBufferManager *self, const REDABuffer *b) {
  REDABufferManager_init(&self->_bufferManager, b->pointer, b->length);
}

// Leaves the manager empty when it works on the buffer about to be freed.
void forgetIfCurrent(REDADynamicBufferManager *self, const REDABuffer *b) {
  if (b->pointer != nullptr && self->_bufferManager._buffer == b->pointer) {
    REDABufferManager_init(&self->_bufferManager, nullptr, 0);
  }
}

}  // namespace

// Neither frees nor zeroes anything. A block the manager already owns has to be deleted first, or
// its pointer is lost.
int REDABufferManager_init(REDABufferManager *me, char *buffer, int32_t length) {
  const char *const METHOD_NAME = "REDABufferManager_init";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, me == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, length < 0, return 0);
  // A null buffer forces the length to 0, so a length above 0 implies that there is memory.
  me->_length = buffer != nullptr ? length : 0;
  me->_buffer = buffer;
  me->_current = buffer;
  me->_failedRequestCount = 0;
  return 1;
}

int REDABufferManager_createBuffer(REDABufferManager *me, int32_t length) {
  const char *const METHOD_NAME = "REDABufferManager_createBuffer";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, me == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, length < 0, return 0);
  char *block = nullptr;
  // On failure the manager keeps its earlier state, since init runs only once the block exists.
  if (!allocateBlock(&block, length)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "buffer");
    return 0;
  }
  return REDABufferManager_init(me, block, length);
}

// Only for memory made by createBuffer: the block goes back to the aligned heap, which is wrong
// for a buffer that a caller passed to init.
void REDABufferManager_deleteBuffer(REDABufferManager *me) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDABufferManager_deleteBuffer", me == ((void *)0), return);
  if (me->_buffer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(me->_buffer);
  }
  REDABufferManager_init(me, nullptr, 0);
}

// Rounds the position up to the alignment and moves it past the piece. For a block at address 4096
// with the position at 4101, a request of 8 bytes aligned to 8 gives (4101 + 7) & ~7 = 4104, so
// the piece starts at offset 8 and the position becomes 4112.
char *REDABufferManager_getBuffer(REDABufferManager *me, int32_t size, int32_t alignment) {
  const char *const METHOD_NAME = "REDABufferManager_getBuffer";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, me == ((void *)0), return nullptr);
  // Tested before everything else, so an empty request is never counted as failed, even on a
  // manager without memory, where the result is null.
  if (size == 0) {
    return me->_current;
  }
  // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 12 & 11 is 8 and is
  // refused. The rounding mask below relies on this.
  if (size < 0 || alignment <= 0 || (alignment & (alignment - 1)) != 0 || me->_buffer == nullptr) {
    ++me->_failedRequestCount;
    return nullptr;
  }
  // Offsets from the start of the memory, so that nothing points outside it.
  const uintptr_t base = reinterpret_cast<uintptr_t>(me->_buffer);
  const uintptr_t current = reinterpret_cast<uintptr_t>(me->_current);
  const uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
  const uintptr_t aligned = (current + mask) & ~mask;
  const uintptr_t end = base + static_cast<uintptr_t>(me->_length);
  // The first test catches an address that wrapped while rounding up. The second must precede the
  // subtraction, which would otherwise wrap to a huge remainder. A piece that ends exactly at the
  // end of the block fits. A refused request leaves the position alone, so a smaller one may still
  // succeed.
  if (aligned < current || aligned > end || static_cast<uintptr_t>(size) > end - aligned) {
    ++me->_failedRequestCount;
    return nullptr;
  }
  char *start = me->_buffer + (aligned - base);
  me->_current = start + size;
  return start;
}

int32_t REDABufferManager_getFailedRequestCount(const REDABufferManager *me) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDABufferManager_getFailedRequestCount", me == ((void *)0),
                      return 0);
  return me->_failedRequestCount;
}

void REDABufferManager_reset(REDABufferManager *me) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDABufferManager_reset", me == ((void *)0), return);
  // Passes the manager's own block and length back to init, which rewinds the position and clears
  // the failure count. The zeroing that follows covers the whole block, so its cost grows with the
  // capacity and not with the bytes used.
  REDABufferManager_init(me, me->_buffer, me->_length);
  if (me->_buffer != nullptr && me->_length > 0) {
    std::memset(me->_buffer, 0, static_cast<size_t>(me->_length));
  }
}

int REDADynamicBufferManager_initialize(REDADynamicBufferManager *self,
                                        const REDADynamicBufferManagerProperty *property) {
  const char *const METHOD_NAME = "REDADynamicBufferManager_initialize";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, self == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, property == ((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, property->initialSize < 0, return 0);
  // Overwrites any earlier state without freeing it, so a manager that is already in use must be
  // finalized first.
  std::memset(self, 0, sizeof *self);
  self->_property = *property;
  char *block = nullptr;
  if (!allocateBlock(&block, property->initialSize)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "buffer");
    return 0;
  }
  self->_initialBuffer.pointer = block;
  self->_initialBuffer.length = block != nullptr ? property->initialSize : 0;
  useBuffer(self, &self->_initialBuffer);
  return 1;
}

// Picks the initial block if it is large enough, then the reallocated one, and allocates only as a
// last resort. With initialSize 1024 and trimToSize 1, a request for 4096 allocates, a following
// 3000 reuses that block, and a following 500 frees it and returns to the initial block. The size
// is compared with the whole block and not with its free rest.
int REDADynamicBufferManager_ensureCapacity(REDADynamicBufferManager *self, int32_t size) {
  const char *const METHOD_NAME = "REDADynamicBufferManager_ensureCapacity";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, self == ((void *)0), return 0);
  if (self->_initialBuffer.length >= size) {
    REDADynamicBufferManager_trim(self);
  } else if (self->_reallocatedBuffer.length >= size) {
    REDADynamicBufferManager_useReallocatedBuffer(self);
  } else if (!REDADynamicBufferManager_reallocate(self, size)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "reallocate");
    return 0;
  }
  return self->_bufferManager._length >= size ? 1 : 0;
}

int REDADynamicBufferManager_reallocate(REDADynamicBufferManager *self, int32_t newLength) {
  const char *const METHOD_NAME = "REDADynamicBufferManager_reallocate";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, self == ((void *)0), return 0);
  // The condition given here is the violation: newLength has to be greater than initialSize.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, newLength <= self->_property.initialSize, return 0);
  // The old block is freed before the new one is allocated, so both never exist together, and its
  // contents are not carried over. If the allocation then fails, a manager that worked on a freed
  // block stays empty.
  REDADynamicBufferManager_deleteReallocatedBuffer(self);
  // Without trimToSize the initial block is given up for good. Its length becomes 0, so
  // ensureCapacity goes on to the reallocated block for later requests above 0.
  if (!self->_property.trimToSize) {
    REDADynamicBufferManager_deleteInitialBuffer(self);
  }
  char *block = nullptr;
  if (!allocateBlock(&block, newLength)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "buffer");
    return 0;
  }
  self->_reallocatedBuffer.pointer = block;
  self->_reallocatedBuffer.length = newLength;
  useBuffer(self, &self->_reallocatedBuffer);
  return 1;
}

char *REDADynamicBufferManager_getBuffer(REDADynamicBufferManager *self, int32_t size, int32_t alignment) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDADynamicBufferManager_getBuffer", self == ((void *)0),
                      return nullptr);
  return REDABufferManager_getBuffer(&self->_bufferManager, size, alignment);
}

// The full length of the block in use, not the bytes still free in it.
int32_t REDADynamicBufferManager_getCapacity(const REDADynamicBufferManager *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDADynamicBufferManager_getCapacity", self == ((void *)0),
                      return 0);
  return self->_bufferManager._length;
}

void REDADynamicBufferManager_reset(REDADynamicBufferManager *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDADynamicBufferManager_reset", self == ((void *)0), return);
  REDABufferManager_reset(&self->_bufferManager);
}

void REDADynamicBufferManager_trim(REDADynamicBufferManager *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDADynamicBufferManager_trim", self == ((void *)0), return);
  // Without trimToSize nothing changes, not even the current position.
  if (!self->_property.trimToSize) {
    return;
  }
  REDADynamicBufferManager_deleteReallocatedBuffer(self);
  useBuffer(self, &self->_initialBuffer);
}

void REDADynamicBufferManager_useInitialBuffer(REDADynamicBufferManager *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDADynamicBufferManager_useInitialBuffer", self == ((void *)0),
                      return);
  useBuffer(self, &self->_initialBuffer);
}

// If there is no reallocated block, this leaves the manager empty.
void REDADynamicBufferManager_useReallocatedBuffer(REDADynamicBufferManager *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDADynamicBufferManager_useReallocatedBuffer", self == ((void *)0),
                      return);
  useBuffer(self, &self->_reallocatedBuffer);
}

void REDADynamicBufferManager_deleteInitialBuffer(REDADynamicBufferManager *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDADynamicBufferManager_deleteInitialBuffer", self == ((void *)0),
                      return);
  // Has to come before freeBuffer, which clears the pointer that this comparison needs.
  forgetIfCurrent(self, &self->_initialBuffer);
  freeBuffer(&self->_initialBuffer);
}

void REDADynamicBufferManager_deleteReallocatedBuffer(REDADynamicBufferManager *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDADynamicBufferManager_deleteReallocatedBuffer",
                      self == ((void *)0), return);
  forgetIfCurrent(self, &self->_reallocatedBuffer);
  freeBuffer(&self->_reallocatedBuffer);
}

// Frees both blocks and clears their records, so a second call finds nothing to free.
void REDADynamicBufferManager_finalize(REDADynamicBufferManager *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDADynamicBufferManager_finalize", self == ((void *)0), return);
  REDADynamicBufferManager_deleteReallocatedBuffer(self);
  REDADynamicBufferManager_deleteInitialBuffer(self);
  REDABufferManager_init(&self->_bufferManager, nullptr, 0);
}
