// The storage of a DynamicData sample: one block of bytes that holds the sample's serialized
// members, the format that says where its compact and sparse sections lie, and the sample's
// settings (growth and serialization).
//
// A buffer either owns heap storage (aligned-buffer blocks of kind "XURE"), which it grows on
// demand and frees, or is bound to memory somebody else owns (a member region of a parent sample,
// or memory an application handed in), which it never grows or frees. The first data byte lies
// _initial_alignment bytes into the block, and CDR alignment of the data counts from the block's
// start, so a bound member keeps the alignment it has inside its parent.
//
// Sizes: the block is at most INT32_MAX bytes (CDR streams are 32-bit signed); a growth that
// would need more fails. The usable capacity and the data size never exceed the block's size
// less the initial alignment.
//
// The records (korvane/dds_dynamic_data.h) are embedded in the public sample record; the
// operations here are internal. A buffer is never copied as a value (that would share its storage).
#pragma once

#include <type_traits>

#include "korvane/cdr/stream.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

void DDS_DynamicDataFormat_initI(DDS_DynamicDataFormat *self, DDS_Long encapsulation_kind);

// property may be null: the growth settings are then all 0.
void DDS_DynamicDataBuffer_init(DDS_DynamicDataBuffer *self, const DDS_DynamicDataProperty_t *property);
void DDS_DynamicDataBuffer_finalize(DDS_DynamicDataBuffer *self);
void DDS_DynamicDataBuffer_free_buffer(DDS_DynamicDataBuffer *self);

// Storage from outside. bind_buffer: the region at memory (buffer_size bytes, all of it data)
// whose first byte counts as initial_alignment (below 8) past an aligned origin; never owned.
DDS_Boolean DDS_DynamicDataBuffer_bind_buffer(DDS_DynamicDataBuffer *self, char *memory, DDS_Long buffer_size,
                                              DDS_UnsignedShort initial_alignment, DDS_Long section_kind,
                                              DDS_Long encapsulation_kind);
void DDS_DynamicDataBuffer_unbind_buffer(DDS_DynamicDataBuffer *self);
// memory becomes the storage block itself (owned memory must come from the aligned-buffer
// allocator). A size not above the initial alignment is refused. With locked the whole usable
// region counts as data; without, the data size becomes 0.
DDS_Boolean DDS_DynamicDataBuffer_set_buffer(DDS_DynamicDataBuffer *self, char *memory, DDS_Long buffer_size,
                                             DDS_Boolean owned, DDS_Boolean locked);
void DDS_DynamicDataBuffer_replace_owned_buffer(DDS_DynamicDataBuffer *self, char *block, DDS_UnsignedLong size,
                                                DDS_Long section_kind, DDS_Long encapsulation_kind);
// Replaces bound memory by an owned copy of its usable capacity.
DDS_Boolean DDS_DynamicDataBuffer_clone_buffer(DDS_DynamicDataBuffer *self);
// The source's data bytes, format and member count; the caller ensured the capacity.
void DDS_DynamicDataBuffer_copy(DDS_DynamicDataBuffer *self, const DDS_DynamicDataBuffer *src);
// length bytes to the first data byte (after the initial alignment becomes alignment); the format
// is initialized with the kinds; the data size is left 0.
void DDS_DynamicDataBuffer_copy_from(DDS_DynamicDataBuffer *self, const char *storage, DDS_UnsignedLong length,
                                     DDS_Long alignment, DDS_Long section_kind, DDS_Long encapsulation_kind);

// Growth by the settings: true when size data bytes fit (after growing owned storage).
DDS_Boolean DDS_DynamicDataBuffer_ensure_size(DDS_DynamicDataBuffer *self, DDS_UnsignedLong size);
DDS_Boolean DDS_DynamicDataBuffer_increase_size(DDS_DynamicDataBuffer *self, DDS_UnsignedLong extra);
// Sizing before a received sample is deserialized into the buffer (owned storage or none).
DDS_Boolean DDS_DynamicDataBuffer_ensure_deserialization_size(DDS_DynamicDataBuffer *self, DDS_Long alignment,
                                                              DDS_UnsignedLong needed);

char *DDS_DynamicDataBuffer_get_buffer_start(const DDS_DynamicDataBuffer *self);
char *DDS_DynamicDataBuffer_get_storage(const DDS_DynamicDataBuffer *self);
DDS_UnsignedLong DDS_DynamicDataBuffer_get_size(const DDS_DynamicDataBuffer *self);
DDS_UnsignedLong DDS_DynamicDataBuffer_get_data_size(const DDS_DynamicDataBuffer *self);
void DDS_DynamicDataBuffer_set_data_size(DDS_DynamicDataBuffer *self, DDS_Long size);
DDS_Boolean DDS_DynamicDataBuffer_has_storage(const DDS_DynamicDataBuffer *self);
DDS_Boolean DDS_DynamicDataBuffer_has_data(const DDS_DynamicDataBuffer *self);
DDS_Boolean DDS_DynamicDataBuffer_is_owned(const DDS_DynamicDataBuffer *self);
DDS_Long DDS_DynamicDataBuffer_get_encapsulation_kind(const DDS_DynamicDataBuffer *self);
void DDS_DynamicDataBuffer_set_encapsulation_kindI(DDS_DynamicDataBuffer *self, DDS_Long kind);
DDS_Long DDS_DynamicDataBuffer_get_initial_alignment(const DDS_DynamicDataBuffer *self);
void DDS_DynamicDataBuffer_set_initial_alignmentI(DDS_DynamicDataBuffer *self, DDS_Long alignment);
void DDS_DynamicDataBuffer_reset_initial_alignmentI(DDS_DynamicDataBuffer *self, DDS_Long alignment);

// One empty section of no kind, the encapsulation kind kept, member count 0; storage untouched.
void DDS_DynamicDataBuffer_reset(DDS_DynamicDataBuffer *self);
// Section 0 sparse for a sparse type (aliases followed), compact otherwise.
void DDS_DynamicDataBuffer_set_format_default(DDS_DynamicDataBuffer *self, const DDS_TypeCode *type);
// The index of the sparse section that takes member_id (appended after the compact section when
// there is none), or -1 when the format has no room for one.
DDS_Long DDS_DynamicDataBuffer_assert_sparse_section(DDS_DynamicDataBuffer *self, DDS_UnsignedShort member_id);

// Points cdr_stream at a section's bytes, with the alignment origin initial-alignment bytes
// before the storage; the stream's byte order is left to its owner.
void DDS_DynamicDataBuffer_use_section_for_stream(const DDS_DynamicDataBuffer *self, DDS_Long section,
                                                  QEXCdrStream *cdr_stream);
DDS_Long DDS_DynamicDataBuffer_use_compact_section_for_stream(const DDS_DynamicDataBuffer *self,
                                                              QEXCdrStream *cdr_stream);
DDS_Long DDS_DynamicDataBuffer_use_sparse_section_for_stream(const DDS_DynamicDataBuffer *self,
                                                             QEXCdrStream *cdr_stream);
