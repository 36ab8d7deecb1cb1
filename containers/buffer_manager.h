// Buffer managers: a bump allocator over one memory block. Aligned sub-buffers are taken in order
// and all released at once by re-initialising. The dynamic buffer manager adds a second, larger
// block for requests that the first can't hold.
#pragma once

#include <cstdint>

#include "containers/buffer.h"
#include "platform/log.h"

// Submodule bit of the buffer managers in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_BUFFER_MANAGER = 0x1;

struct REDABufferManager {
  int32_t _length;   // bytes of the memory
  char *_buffer;     // start of the memory, or null
  char *_current;    // first free byte
  int32_t _failedRequestCount;  // requests refused since the last init
};

struct REDADynamicBufferManagerProperty {
  int32_t initialSize;
  int trimToSize;  // 1: the initial buffer is kept and returned to when it is large enough
};

struct REDADynamicBufferManager {
  REDABufferManager _bufferManager;  // works on the current buffer
  REDADynamicBufferManagerProperty _property;
  REDABuffer _initialBuffer;
  REDABuffer _reallocatedBuffer;  // 0 and null when there is none
};

int REDABufferManager_init(REDABufferManager *me, char *buffer, int32_t length);
// Makes a block of length bytes aligned to 8 (none for 0) and inits the manager on it.
int REDABufferManager_createBuffer(REDABufferManager *me, int32_t length);
void REDABufferManager_deleteBuffer(REDABufferManager *me);
// A sub-buffer of size bytes at the next multiple of alignment (a positive power of two), or null
// (counted as a failed request) when it does not fit. Size 0 returns the current position as it is.
char *REDABufferManager_getBuffer(REDABufferManager *me, int32_t size, int32_t alignment);
int32_t REDABufferManager_getFailedRequestCount(const REDABufferManager *me);
// Inits the manager on its own memory again and zeroes all of it.
void REDABufferManager_reset(REDABufferManager *me);

int REDADynamicBufferManager_initialize(REDADynamicBufferManager *self,
                                        const REDADynamicBufferManagerProperty *property);
int REDADynamicBufferManager_ensureCapacity(REDADynamicBufferManager *self, int32_t size);
int REDADynamicBufferManager_reallocate(REDADynamicBufferManager *self, int32_t newLength);
char *REDADynamicBufferManager_getBuffer(REDADynamicBufferManager *self, int32_t size, int32_t alignment);
int32_t REDADynamicBufferManager_getCapacity(const REDADynamicBufferManager *self);
void REDADynamicBufferManager_reset(REDADynamicBufferManager *self);
void REDADynamicBufferManager_trim(REDADynamicBufferManager *self);
void REDADynamicBufferManager_useInitialBuffer(REDADynamicBufferManager *self);
void REDADynamicBufferManager_useReallocatedBuffer(REDADynamicBufferManager *self);
// A manager working on the deleted buffer is left empty.
void REDADynamicBufferManager_deleteInitialBuffer(REDADynamicBufferManager *self);
void REDADynamicBufferManager_deleteReallocatedBuffer(REDADynamicBufferManager *self);
void REDADynamicBufferManager_finalize(REDADynamicBufferManager *self);
