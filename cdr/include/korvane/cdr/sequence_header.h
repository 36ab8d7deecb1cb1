// The header record that every generated sequence begins with: the TypeObject sequences of the
// type layer, the function interface's sequences and the presentation layer's sequence helpers all
// read and write this one layout, so a sequence of any element type can be handed to code that
// knows only the header. The element buffers are untyped here; each family casts them to its own
// element type.
#pragma once

#include <cstddef>
#include <cstdint>

// The marker of an initialized sequence; any other value marks raw storage.
inline constexpr int32_t QEX_CDR_SEQUENCE_MAGIC_NUMBER = 0x7344;
// The absolute maximum that initialization sets.
inline constexpr int32_t QEX_CDR_SEQUENCE_ABSOLUTE_MAXIMUM = 0x7FFFFFFF;

// The element allocation flags, in this order: allocate pointers, allocate optional members,
// allocate memory.
struct QEXCdrSequenceAllocationParams {
  bool allocate_pointers;
  bool allocate_optional_members;
  bool allocate_memory;
};

// The element release flags, in this order: delete pointers, delete optional members.
struct QEXCdrSequenceDeallocationParams {
  bool delete_pointers;
  bool delete_optional_members;
};

struct QEXCdrSequenceHeader {
  bool _owned;                        // true while the sequence owns its buffer (or has none)
  void *_contiguous_buffer;           // `_maximum` elements one after another, or null
  void **_discontiguous_buffer;       // `_maximum` pointers to elements elsewhere (only loaned), or null
  uint32_t _maximum;                  // element slots in the buffer
  uint32_t _length;                   // elements in use, never above the maximum
  int32_t _sequence_init;             // QEX_CDR_SEQUENCE_MAGIC_NUMBER once initialized
  void *_read_token1;                 // opaque words kept for a reader's loan
  void *_read_token2;
  QEXCdrSequenceAllocationParams _elementAllocParams;
  QEXCdrSequenceDeallocationParams _elementDeallocParams;
  int32_t _absolute_maximum;
};

// The layout the families rely on (checked here once so that every family that begins with the
// header can say `static_assert(offsetof(Family, _owned) == 0)` and trust the rest).
static_assert(offsetof(QEXCdrSequenceHeader, _owned) == 0);
static_assert(offsetof(QEXCdrSequenceHeader, _contiguous_buffer) == sizeof(void *));
static_assert(offsetof(QEXCdrSequenceHeader, _maximum) == 3 * sizeof(void *));
static_assert(offsetof(QEXCdrSequenceHeader, _length) == 3 * sizeof(void *) + 4);
static_assert(offsetof(QEXCdrSequenceHeader, _sequence_init) == 3 * sizeof(void *) + 8);

// The empty owning state: no buffers, maximum and length 0, the marker, both read tokens 0, the
// pointer flags of both element records set and the absolute maximum. The other element flags keep
// what they held: each family sets them as it needs.
void QEXCdrSequenceHeader_reset(QEXCdrSequenceHeader *h);

// The first rule of a sound header that h breaks, as the text the families log, or null when it
// breaks none: the marker is there; not both buffers; the length within the maximum; no
// discontiguous buffer while owning; a buffer for a maximum above 0; and, with
// withAbsoluteMaximum, the maximum within the absolute maximum (compared as unsigned).
const char *QEXCdrSequenceHeader_brokenInvariant(const QEXCdrSequenceHeader *h, bool withAbsoluteMaximum);
