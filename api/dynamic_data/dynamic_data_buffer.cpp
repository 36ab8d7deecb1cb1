/*
 * Keeps the storage behind a dynamic data value: a byte block, the offset at which its data
 * starts, and a format record of the sections that fill it. The block is either owned, and can
 * then grow on the heap, or borrowed, and then keeps its size. Three quantities differ: _size
 * counts the whole block, the capacity leaves out the leading alignment bytes, and the data size
 * is the end of the last section. Callers fix the alignment and secure room first, since copy and
 * copy_from do not allocate. The stream functions then lay a CDR stream over one section of the
 * bytes.
 */
#include "api/dynamic_data/dynamic_data_buffer.h"

#include <cstdint>
#include <cstring>

#include "api/dynamic_data/dynamic_data_log.h"
#include "containers/worker.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;

// The largest storage block: streams over it count bytes in signed 32 bits.
constexpr uint64_t kMaxBlockSize = INT32_MAX;

// Finds the section whose end is the data size. A section_count outside 1 to the maximum falls
// back to section 0, so the index stays inside the array even when the format is damaged.
DDS_DynamicDataFormatSection &lastSection(DDS_DynamicDataFormat &format) {
  DDS_Long last = format.section_count - 1;
  if (last < 0 || last >= DDS_DYNAMIC_DATA_FORMAT_MAX_SECTIONS) {
    last = 0;
  }
  return format.sections[last];
}

const DDS_DynamicDataFormatSection &lastSection(const DDS_DynamicDataFormat &format) {
  // The cast picks the non-const overload; without it this function would call itself forever.
  // Nothing is written, and the result is const again on return.
  return lastSection(const_cast<DDS_DynamicDataFormat &>(format));
}

// Usable capacity: the block less the initial-alignment bytes (0 when the alignment does not
// leave any).
DDS_UnsignedLong capacityOf(const DDS_DynamicDataBuffer *self) {
  // The test comes before the subtraction because the values are unsigned: a block of 64 with
  // alignment 4 gives 60, while a block of 3 with alignment 4 gives 0 instead of wrapping to
  // almost 2^32.
  const DDS_UnsignedLong alignment = static_cast<DDS_UnsignedLong>(self->_initial_alignment);
  return self->_size > alignment ? self->_size - alignment : 0;
}

// Grows owned storage (or makes the first block) to newSize bytes; the bytes beyond the old size
// are zeroed. A failed reallocation keeps the old storage and its contents.
bool DDS_DynamicDataBuffer_reallocateI(DDS_DynamicDataBuffer *self, uint64_t newSize) {
  // newSize counts the whole block, alignment bytes included, so callers add the alignment before
  // they call.
  if (newSize > kMaxBlockSize) {
    return false;
  }
  // The first block takes this path whatever the data size says, because there are no old bytes to
  // keep. ensure_deserialization_size relies on that when it frees a block and then asks for a
  // smaller one.
  if (self->_buffer == nullptr) {
    void *block = nullptr;
    if (QEXOsapiHeap_allocateBufferAligned(&block, static_cast<size_t>(newSize), 8, "unsigned char") == nullptr) {
      return false;
    }
    self->_buffer = static_cast<char *>(block);
    self->_size = static_cast<DDS_UnsignedLong>(newSize);
    self->_owned = DDS_BOOLEAN_TRUE;
    return true;
  }
  // Only growth: the data (and the alignment bytes before it) must still fit.
  const uint64_t dataEnd = static_cast<uint64_t>(DDS_DynamicDataBuffer_get_data_size(self)) +
                           static_cast<DDS_UnsignedLong>(self->_initial_alignment);
  // With 40 data bytes after 4 alignment bytes, any newSize below 44 would cut data off and is
  // refused. Borrowed memory is refused as well, since it did not come from this buffer's heap
  // calls.
  if (newSize < dataEnd || !self->_owned) {
    return false;
  }
  // The heap call works on a local pointer, and _buffer changes only after success, which is how
  // the old block survives a failure.
  void *block = self->_buffer;
  if (QEXOsapiHeap_reallocateBufferAligned(&block, static_cast<size_t>(newSize), 8, "unsigned char ") == nullptr) {
    return false;
  }
  char *bytes = static_cast<char *>(block);
  // This must run while _size still holds the old length, as that marks where the new bytes begin.
  // Growing from 64 to 100 clears bytes 64 to 99.
  if (newSize > self->_size) {
    memset(bytes + self->_size, 0, static_cast<size_t>(newSize - self->_size));
  }
  self->_buffer = bytes;
  self->_size = static_cast<DDS_UnsignedLong>(newSize);
  return true;
}

}  // namespace

// Puts the format back to a single empty section without a kind. Since the data size is that
// section's end, this also sets the data size to 0, so a caller that wants another size must set
// it afterwards.
void DDS_DynamicDataFormat_initI(DDS_DynamicDataFormat *self, DDS_Long encapsulation_kind) {
  const char *const METHOD_NAME = "DDS_DynamicDataFormat_initI";
  // The condition describes the violation, not the requirement; the last argument is what runs
  // when it holds.
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return);
  self->encapsulation_kind = encapsulation_kind == DDS_DYNAMIC_DATA_ENCAPSULATION_KIND_DEFAULT
                                 ? DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND
                                 : encapsulation_kind;
  self->section_count = 1;
  for (DDS_DynamicDataFormatSection &section : self->sections) {
    section.kind = DDS_DYNAMIC_DATA_SECTION_KIND_NONE;
    section.end = 0;
    section.min_member_id = 0;
    section.max_member_id = 0;
  }
}

// Allocates nothing. A null _buffer with _owned true is the empty state, and it is what lets a
// later ensure_size create the first block. Must run before the other functions, as they read
// these fields, and on raw memory free_buffer would release a garbage pointer.
void DDS_DynamicDataBuffer_init(DDS_DynamicDataBuffer *self, const DDS_DynamicDataProperty_t *property) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_init";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return);
  self->_buffer = nullptr;
  self->_size = 0;
  self->_initial_alignment = 0;
  self->_owned = DDS_BOOLEAN_TRUE;
  self->_locked = DDS_BOOLEAN_FALSE;
  self->_member_count = 0;
  DDS_DynamicDataFormat_initI(&self->_format, DDS_DYNAMIC_DATA_ENCAPSULATION_KIND_DEFAULT);
  if (property != nullptr) {
    // With the zeros of the other branch there is no starting size and no maximum, and ensure_size
    // grows by doubling.
    self->_property.data = *property;
  } else {
    self->_property.data.initial_count = 0;
    self->_property.data.max_count = 0;
    self->_property.data.incremental_count = 0;
    self->_property.data.reserved_flag = DDS_BOOLEAN_FALSE;
    self->_property.data.reserved_value = 0;
  }
  self->_property.serialization = DDS_DynamicDataSerializationProperty_t();
}

void DDS_DynamicDataBuffer_finalize(DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_finalize";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return);
  DDS_DynamicDataBuffer_free_buffer(self);
}

// Returns the buffer to the empty state. Borrowed memory is just forgotten, not released. The
// format and alignment stay as they were, so the recorded data size may still be above 0 with no
// block behind it; callers that reuse the buffer set the size themselves.
void DDS_DynamicDataBuffer_free_buffer(DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_free_buffer";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return);
  if (self->_owned && self->_buffer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(self->_buffer);
  }
  self->_buffer = nullptr;
  self->_size = 0;
  self->_owned = DDS_BOOLEAN_TRUE;
}

// Borrows a region that already holds data, for example one inside a parent's storage. Here memory
// points at the data itself, unlike set_buffer, where it points at the block start. The region
// must outlive the binding, because no bytes are copied.
DDS_Boolean DDS_DynamicDataBuffer_bind_buffer(DDS_DynamicDataBuffer *self, char *memory, DDS_Long buffer_size,
                                              DDS_UnsignedShort initial_alignment, DDS_Long section_kind,
                                              DDS_Long encapsulation_kind) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_bind_buffer";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || buffer_size < 0, return DDS_BOOLEAN_FALSE);
  if (memory == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  // The block start lies initial_alignment bytes before the region, inside the parent's storage:
  // an alignment is an offset modulo 8.
  DDSLog_precondition(SUB, METHOD_NAME, initial_alignment > 7, return DDS_BOOLEAN_FALSE);
  DDS_DynamicDataBuffer_free_buffer(self);
  // For a region of 20 bytes at alignment 4, _buffer becomes memory - 4 and _size 24, so
  // get_storage gives back memory and the capacity is 20.
  self->_initial_alignment = initial_alignment;
  self->_buffer = memory - initial_alignment;
  self->_size = static_cast<DDS_UnsignedLong>(buffer_size) + initial_alignment;
  self->_owned = DDS_BOOLEAN_FALSE;
  DDS_DynamicDataFormat_initI(&self->_format, encapsulation_kind);
  self->_format.sections[0].kind = section_kind;
  // Must follow the format initialization, which sets the end to 0. The whole region counts as
  // data.
  DDS_DynamicDataBuffer_set_data_size(self, buffer_size);
  return DDS_BOOLEAN_TRUE;
}

void DDS_DynamicDataBuffer_unbind_buffer(DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_unbind_buffer";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return);
  // An owned block is left alone: dropping its pointer here would leak it.
  if (self->_owned) {
    return;
  }
  self->_buffer = nullptr;
  self->_size = 0;
  self->_owned = DDS_BOOLEAN_TRUE;
  DDS_DynamicDataBuffer_set_data_size(self, 0);
}

// Installs a block whose first _initial_alignment bytes are skipped, so the alignment must be set
// beforehand. If owned is true, the block is later released with QEXOsapiHeap_freeBufferAligned
// and must come from the matching allocator. Section kinds and encapsulation are not touched.
DDS_Boolean DDS_DynamicDataBuffer_set_buffer(DDS_DynamicDataBuffer *self, char *memory, DDS_Long buffer_size,
                                             DDS_Boolean owned, DDS_Boolean locked) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_set_buffer";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || buffer_size < 0, return DDS_BOOLEAN_FALSE);
  self->_locked = locked;
  if (memory == nullptr) {
    if (buffer_size != 0) {
      return DDS_BOOLEAN_FALSE;
    }
    // Null memory with size 0 detaches a borrowed block. Owned storage and its data size stay in
    // place, and the call still succeeds.
    if (!self->_owned) {
      self->_buffer = nullptr;
      self->_size = 0;
      self->_owned = DDS_BOOLEAN_TRUE;
      DDS_DynamicDataBuffer_set_data_size(self, 0);
    }
    return DDS_BOOLEAN_TRUE;
  }
  // The data starts _initial_alignment bytes into the memory: a block that does not reach past
  // them holds no room at all.
  if (buffer_size <= 0 || static_cast<DDS_UnsignedLong>(buffer_size) <=
                              static_cast<DDS_UnsignedLong>(self->_initial_alignment)) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_DynamicDataBuffer_free_buffer(self);
  self->_buffer = memory;
  self->_size = static_cast<DDS_UnsignedLong>(buffer_size);
  self->_owned = owned ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  // A locked block counts as full and an unlocked one as empty room: 64 bytes at alignment 4 give
  // a data size of 60 or 0. The new _size must be in place first, since capacityOf reads it.
  DDS_DynamicDataBuffer_set_data_size(self, locked ? static_cast<DDS_Long>(capacityOf(self)) : 0);
  return DDS_BOOLEAN_TRUE;
}

// Takes ownership of block, which must come from the allocator that free_buffer matches. The
// alignment is kept, and size must include those leading bytes. A null block leaves the buffer
// empty, whatever size says.
void DDS_DynamicDataBuffer_replace_owned_buffer(DDS_DynamicDataBuffer *self, char *block, DDS_UnsignedLong size,
                                                DDS_Long section_kind, DDS_Long encapsulation_kind) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_replace_owned_buffer";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return);
  DDS_DynamicDataBuffer_free_buffer(self);
  self->_buffer = block;
  self->_size = block != nullptr ? size : 0;
  self->_owned = DDS_BOOLEAN_TRUE;
  // This leaves the data size at 0, so the caller records how many bytes of the block are in use.
  DDS_DynamicDataFormat_initI(&self->_format, encapsulation_kind);
  self->_format.sections[0].kind = section_kind;
}

// Turns borrowed storage into an owned copy, so that the buffer can grow and no longer depends on
// the lender. The format is not touched, so sections and data size still describe the copied
// bytes.
DDS_Boolean DDS_DynamicDataBuffer_clone_buffer(DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_clone_buffer";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_BOOLEAN_FALSE);
  if (self->_owned) {
    // Owned storage (or none) is the buffer's own already.
    return DDS_BOOLEAN_TRUE;
  }
  // Both values are read before the fields are cleared, since afterwards the borrowed block can no
  // longer be reached through self.
  const char *memory = DDS_DynamicDataBuffer_get_storage(self);
  const DDS_UnsignedLong n = capacityOf(self);
  self->_buffer = nullptr;
  self->_size = 0;
  // ensure_size refuses to allocate while the buffer counts as borrowed, so it must look empty and
  // owned by now. The request is the capacity; ensure_size adds the alignment bytes itself.
  self->_owned = DDS_BOOLEAN_TRUE;
  if (!DDS_DynamicDataBuffer_ensure_size(self, n)) {
    return DDS_BOOLEAN_FALSE;
  }
  // With n at 0 and no alignment, ensure_size succeeds without making a block, so there may be no
  // destination to copy to.
  if (n > 0 && memory != nullptr) {
    memcpy(DDS_DynamicDataBuffer_get_storage(self), memory, n);
  }
  return DDS_BOOLEAN_TRUE;
}

// Copies the data bytes and takes over the source's format and member count, but not its
// alignment: the bytes land at self's own data start. Copying a buffer onto itself does nothing.
void DDS_DynamicDataBuffer_copy(DDS_DynamicDataBuffer *self, const DDS_DynamicDataBuffer *src) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_copy";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || src == (0), return);
  if (self == src) {
    return;
  }
  const DDS_UnsignedLong src_size = DDS_DynamicDataBuffer_get_data_size(src);
  const char *src_buffer = src_size > 0 ? DDS_DynamicDataBuffer_get_storage(src) : nullptr;
  if (src_buffer != nullptr) {
    char *self_buffer = DDS_DynamicDataBuffer_get_storage(self);
    DDSLog_precondition(SUB, METHOD_NAME, self_buffer == (0) && src_buffer != (0), return);
    // The caller ensures the room; a copy past the block is refused, never made.
    const DDS_UnsignedLong self_size = capacityOf(self);
    DDSLog_precondition(SUB, METHOD_NAME, src_size > self_size, return);
    // memmove because the two ranges may overlap, as when one buffer is bound to a region inside
    // the other's block.
    memmove(self_buffer, src_buffer, src_size);
  }
  // Reached only when no room was lacking, so after a refused copy the format still describes the
  // old bytes. With an empty source this is the whole copy.
  self->_format = src->_format;
  self->_member_count = src->_member_count;
}

// Fills the buffer from raw bytes. Storage points at the first data byte, without leading
// alignment bytes.
void DDS_DynamicDataBuffer_copy_from(DDS_DynamicDataBuffer *self, const char *storage, DDS_UnsignedLong length,
                                     DDS_Long alignment, DDS_Long section_kind, DDS_Long encapsulation_kind) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_copy_from";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return);
  // Set before anything else because both capacityOf and get_storage depend on it: the same block
  // has less room at a larger alignment.
  self->_initial_alignment = alignment;
  if (storage != nullptr && length != 0) {
    const char *src_storage = storage;
    char *self_buffer = self->_buffer;
    DDSLog_precondition(SUB, METHOD_NAME, self_buffer == (0) && src_storage != (0), return);
    // The caller ensures the room; a copy past the block is refused, never made.
    const DDS_UnsignedLong self_size = capacityOf(self);
    DDSLog_precondition(SUB, METHOD_NAME, length > self_size, return);
    memmove(DDS_DynamicDataBuffer_get_storage(self), src_storage, length);
  }
  // The data size is 0 after this and does not take on length; the caller sets it with
  // set_data_size.
  DDS_DynamicDataFormat_initI(&self->_format, encapsulation_kind);
  self->_format.sections[0].kind = section_kind;
}

// Makes the capacity at least size bytes, allocating or growing as needed. The data size does not
// change. Pointers from get_storage, and streams built on them, must be fetched again after a call
// that grew the block, since it may have moved.
DDS_Boolean DDS_DynamicDataBuffer_ensure_size(DDS_DynamicDataBuffer *self, DDS_UnsignedLong size) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_ensure_size";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_BOOLEAN_FALSE);
  // All in 64 bits: a request near 2^32 must neither wrap nor loop.
  const uint64_t needed = static_cast<uint64_t>(size) + static_cast<DDS_UnsignedLong>(self->_initial_alignment);
  // Borrowed memory passes here too if it is already large enough; it is refused only when it
  // would have to grow.
  if (needed <= self->_size) {
    return DDS_BOOLEAN_TRUE;
  }
  if (!self->_owned) {
    return DDS_BOOLEAN_FALSE;
  }
  if (needed > kMaxBlockSize) {
    return DDS_BOOLEAN_FALSE;
  }
  const DDS_DynamicDataProperty_t &growth = self->_property.data;
  // The maximum is compared with the request including its alignment bytes. Zero or less means no
  // maximum.
  if (growth.max_count > 0 && needed > static_cast<uint64_t>(growth.max_count)) {
    return DDS_BOOLEAN_FALSE;
  }
  uint64_t newSize = self->_size;
  if (growth.initial_count > 0 && newSize < static_cast<uint64_t>(growth.initial_count)) {
    newSize = static_cast<uint64_t>(growth.initial_count);
  }
  // Starting at 100 with a step of 50, a need of 230 goes 100, 150, 200, 250. With doubling from
  // nothing, a need of 5 goes 2, 4, 8. Zero is replaced by 1 before doubling because 0 * 2 would
  // never advance.
  while (newSize < needed) {
    if (growth.incremental_count <= 0) {
      // 0 doubles; a negative step (a property that never passed validation) doubles too
      // rather than never reaching the size.
      newSize = (newSize == 0 ? 1 : newSize) * 2;
    } else {
      newSize += static_cast<uint64_t>(growth.incremental_count);
    }
  }
  // The last step may pass the largest block; needed itself does not.
  if (newSize > kMaxBlockSize) {
    newSize = kMaxBlockSize;
  }
  return DDS_DynamicDataBuffer_reallocateI(self, newSize) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Makes room for extra bytes beyond the data, not beyond the capacity: 40 data bytes plus 24 ask
// for 64, which changes nothing if the capacity is already 100.
DDS_Boolean DDS_DynamicDataBuffer_increase_size(DDS_DynamicDataBuffer *self, DDS_UnsignedLong extra) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_increase_size";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_BOOLEAN_FALSE);
  const uint64_t wanted = static_cast<uint64_t>(DDS_DynamicDataBuffer_get_data_size(self)) + extra;
  // ensure_size takes 32 bits; without this check the cast below would turn a huge request into a
  // small one that succeeds.
  if (wanted > UINT32_MAX) {
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_DynamicDataBuffer_ensure_size(self, static_cast<DDS_UnsignedLong>(wanted));
}

// Prepares room for an incoming sample of needed bytes. Unlike ensure_size it ignores the growth
// property and allocates the exact size. The old contents may be dropped, so it belongs before the
// bytes are written.
DDS_Boolean DDS_DynamicDataBuffer_ensure_deserialization_size(DDS_DynamicDataBuffer *self, DDS_Long alignment,
                                                              DDS_UnsignedLong needed) {
  if (self == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  // Reduces the alignment to an offset from 0 to 7, so 12 becomes 4. It comes before get_size
  // because the capacity depends on it.
  self->_initial_alignment = alignment & 7;
  const DDS_UnsignedLong capacity = DDS_DynamicDataBuffer_get_size(self);
  const uint64_t initialAlignment = static_cast<uint64_t>(self->_initial_alignment);
  const DDS_UnsignedLong minimum = self->_property.serialization.min_size_serialized;
  // Trimming applies only when the block exceeds both limits. With capacity 1000, minimum 64,
  // needed 100 and alignment 4, the new block has 104 bytes. With minimum 512 it has 516, and the
  // next small sample leaves it alone because 512 is not above the minimum.
  if (self->_property.serialization.trim_to_size && capacity > minimum && capacity > needed) {
    if (!self->_owned) {
      return DDS_BOOLEAN_FALSE;
    }
    // Freeing first makes reallocateI allocate a fresh block. With the old one in place, its check
    // against the recorded data size could refuse the smaller size.
    DDS_DynamicDataBuffer_free_buffer(self);
    const uint64_t size = static_cast<uint64_t>(needed > minimum ? needed : minimum) + initialAlignment;
    if (!DDS_DynamicDataBuffer_reallocateI(self, size)) {
      return DDS_BOOLEAN_FALSE;
    }
  } else if (needed > capacity) {
    // Memory the buffer does not own is never resized.
    if (!self->_owned) {
      return DDS_BOOLEAN_FALSE;
    }
    if (!DDS_DynamicDataBuffer_reallocateI(self, static_cast<uint64_t>(needed) + initialAlignment)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Gives the start of the block, alignment bytes included; get_storage gives the first data byte.
// Handing the latter to a heap free would be wrong whenever the alignment is not 0.
char *DDS_DynamicDataBuffer_get_buffer_start(const DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_get_buffer_start";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return nullptr);
  return self->_buffer;
}

char *DDS_DynamicDataBuffer_get_storage(const DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_get_storage";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return nullptr);
  return self->_buffer == nullptr ? nullptr : self->_buffer + self->_initial_alignment;
}

// Reports capacity, not bytes in use; get_data_size reports those.
DDS_UnsignedLong DDS_DynamicDataBuffer_get_size(const DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_get_size";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return 0);
  return capacityOf(self);
}

// Section ends are offsets from the data start, not lengths, so the last one already covers
// earlier sections and the padding between them.
DDS_UnsignedLong DDS_DynamicDataBuffer_get_data_size(const DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_get_data_size";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return 0);
  return lastSection(self->_format).end;
}

// Moves the end of the last section only; earlier sections keep theirs. It does not check the
// capacity, so room must be secured separately.
void DDS_DynamicDataBuffer_set_data_size(DDS_DynamicDataBuffer *self, DDS_Long size) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_set_data_size";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || size < 0, return);
  lastSection(self->_format).end = static_cast<DDS_UnsignedLong>(size);
}

DDS_Boolean DDS_DynamicDataBuffer_has_storage(const DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_has_storage";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_BOOLEAN_FALSE);
  return self->_buffer != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Both tests are needed, since free_buffer drops the block without resetting the recorded size.
DDS_Boolean DDS_DynamicDataBuffer_has_data(const DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_has_data";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_BOOLEAN_FALSE);
  return self->_buffer != nullptr && lastSection(self->_format).end > 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DynamicDataBuffer_is_owned(const DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_is_owned";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_BOOLEAN_FALSE);
  return self->_owned ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Long DDS_DynamicDataBuffer_get_encapsulation_kind(const DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_get_encapsulation_kind";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND);
  return self->_format.encapsulation_kind;
}

// Allowed only while there is no block, because bytes already stored would not be converted. The
// default kind is stored as given here; it is DDS_DynamicDataFormat_initI that maps it to
// little-endian CDR.
void DDS_DynamicDataBuffer_set_encapsulation_kindI(DDS_DynamicDataBuffer *self, DDS_Long kind) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_set_encapsulation_kindI";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || self->_buffer != (0), return);
  self->_format.encapsulation_kind = kind;
}

DDS_Long DDS_DynamicDataBuffer_get_initial_alignment(const DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_get_initial_alignment";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return -1);
  return self->_initial_alignment;
}

// Refused once a block exists, because the data start would move while the bytes stayed where they
// are. The mask keeps the low 16 bits.
void DDS_DynamicDataBuffer_set_initial_alignmentI(DDS_DynamicDataBuffer *self, DDS_Long alignment) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_set_initial_alignmentI";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || self->_buffer != (0), return);
  self->_initial_alignment = alignment & 0xFFFF;
}

// Does the same with a block in place. The data start and the capacity shift at once but no bytes
// are moved, so pointers from get_storage must be fetched again.
void DDS_DynamicDataBuffer_reset_initial_alignmentI(DDS_DynamicDataBuffer *self, DDS_Long alignment) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_reset_initial_alignmentI";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return);
  self->_initial_alignment = alignment & 0xFFFF;
}

// Empties the buffer but keeps its block for reuse. The encapsulation kind is passed back in so
// that it survives; section 0 loses its kind and needs set_format_default or a similar call before
// a compact stream can be had.
void DDS_DynamicDataBuffer_reset(DDS_DynamicDataBuffer *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_reset";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return);
  DDS_DynamicDataFormat_initI(&self->_format, self->_format.encapsulation_kind);
  self->_member_count = 0;
}

// Picks the kind of section 0 from the type, looking through aliases to the type they name. On any
// type code error the section keeps the kind it had.
void DDS_DynamicDataBuffer_set_format_default(DDS_DynamicDataBuffer *self, const DDS_TypeCode *type) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_set_format_default";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || type == (0), return);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_TYPECODE_ERROR_ds, static_cast<int>(ex), "kind");
    return;
  }
  // An alias chain is no longer than a type code is deep.
  for (int32_t depth = 0; kind == DDS_TK_ALIAS; ++depth) {
    type = depth < QEX_CDR_TYPE_CODE_MAX_DEPTH ? DDS_TypeCode_content_type(type, &ex) : nullptr;
    if (depth >= QEX_CDR_TYPE_CODE_MAX_DEPTH) {
      ex = DDS_EXCEPTION_BAD_TYPECODE;
    }
    // A null content type without an exception counts as an error too, since the next call would
    // otherwise be made on null.
    if (ex != DDS_EXCEPTION_NONE || type == nullptr) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_TYPECODE_ERROR_ds,
                   static_cast<int>(ex != DDS_EXCEPTION_NONE ? ex : DDS_EXCEPTION_BAD_TYPECODE), "content_type");
      return;
    }
    kind = DDS_TypeCode_kind(type, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_TYPECODE_ERROR_ds, static_cast<int>(ex), "kind");
      return;
    }
  }
  self->_format.sections[0].kind =
      kind == DDS_TK_SPARSE ? DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE : DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT;
}

// Makes sure the last section is sparse and that its id range includes member_id, then returns
// that section's index, or -1 if no section can be added. Calling it again for an id already in
// range changes nothing.
DDS_Long DDS_DynamicDataBuffer_assert_sparse_section(DDS_DynamicDataBuffer *self, DDS_UnsignedShort member_id) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_assert_sparse_section";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return -1);
  DDS_DynamicDataFormat &format = self->_format;
  const DDS_Long id = member_id;
  DDS_DynamicDataFormatSection *section = &lastSection(format);
  if (section->kind == DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE) {
    if (id < section->min_member_id) {
      section->min_member_id = id;
    }
  } else {
    if (format.section_count >= DDS_DYNAMIC_DATA_FORMAT_MAX_SECTIONS) {
      return -1;
    }
    // The new section starts out empty, its end being the previous end rounded up to 4. After a
    // compact section ending at 10 it ends at 12, which also makes the data size 12. It inherits
    // the previous maximum id: with 5 there and id 3, the range is 3 to 5.
    const DDS_DynamicDataFormatSection &previous = *section;
    DDS_DynamicDataFormatSection &added = format.sections[format.section_count];
    added.kind = DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE;
    added.min_member_id = id;
    added.max_member_id = previous.max_member_id;
    added.end = static_cast<DDS_UnsignedLong>(REDA_alignSize(previous.end, 4));
    format.section_count += 1;
    section = &added;
  }
  // Shared by both paths: it widens an existing section's range or raises the maximum a new one
  // inherited.
  if (id > section->max_member_id) {
    section->max_member_id = id;
  }
  return format.section_count - 1;
}

// Points the stream at the bytes of one section. Nothing is copied, so the stream is valid only as
// long as the block stays in place.
void DDS_DynamicDataBuffer_use_section_for_stream(const DDS_DynamicDataBuffer *self, DDS_Long section,
                                                  QEXCdrStream *cdr_stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_use_section_for_stream";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || cdr_stream == (0) || (section < 0 || section >= 2), return);
  char *storage = DDS_DynamicDataBuffer_get_storage(self);
  if (storage == nullptr) {
    QEXCdrStream_set(cdr_stream, nullptr, 0);
    QEXCdrStream_setDirtyBit(cdr_stream, 0);
    return;
  }
  // Section 1 begins at the end of section 0 rounded up to 4, as assert_sparse_section laid it
  // out: with ends 10 and 40 it covers bytes 12 to 39. The 64-bit cast keeps rounding near 2^32
  // from wrapping to 0.
  const uint64_t start =
      section == 0 ? 0 : REDA_alignSize(static_cast<uint64_t>(self->_format.sections[section - 1].end), 4);
  uint64_t end = self->_format.sections[section].end;
  // The stream never covers bytes past the block, whatever the format says.
  const uint64_t capacity = capacityOf(self);
  if (end > capacity) {
    end = capacity;
  }
  // Start can pass end once end was cut to the capacity: with ends 10 and 12 and a capacity of 10,
  // start is 12 and end 10. Begin then becomes 10 and the length 0, not negative.
  const uint64_t begin = start < end ? start : end;
  QEXCdrStream_set(cdr_stream, storage + begin, static_cast<int32_t>(end - begin));
  QEXCdrStream_resetAlignmentWithOffset(cdr_stream, self->_initial_alignment);
  QEXCdrStream_setDirtyBit(cdr_stream, 0);
}

// Looks at section 0 alone, since assert_sparse_section adds only sparse sections behind it.
// Returns the section index, or -1 with the stream untouched.
DDS_Long DDS_DynamicDataBuffer_use_compact_section_for_stream(const DDS_DynamicDataBuffer *self,
                                                              QEXCdrStream *cdr_stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_use_compact_section_for_stream";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || cdr_stream == (0), return -1);
  if (self->_format.sections[0].kind != DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT) {
    return -1;
  }
  DDS_DynamicDataBuffer_use_section_for_stream(self, 0, cdr_stream);
  return 0;
}

DDS_Long DDS_DynamicDataBuffer_use_sparse_section_for_stream(const DDS_DynamicDataBuffer *self,
                                                             QEXCdrStream *cdr_stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataBuffer_use_sparse_section_for_stream";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || cdr_stream == (0), return -1);
  // The sparse section may be the first, for a sparse type, or follow a compact one, so its index
  // is searched for and returned. The second bound keeps a damaged section_count from running past
  // the array.
  for (DDS_Long i = 0; i < self->_format.section_count && i < DDS_DYNAMIC_DATA_FORMAT_MAX_SECTIONS; ++i) {
    if (self->_format.sections[i].kind == DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE) {
      DDS_DynamicDataBuffer_use_section_for_stream(self, i, cdr_stream);
      return i;
    }
  }
  return -1;
}
