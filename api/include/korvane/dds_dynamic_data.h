// A DynamicData sample: one value of a type known only at run time, described by a type code and
// held serialized, as CDR, in a buffer embedded in the sample. Typed reads and writes work on those
// bytes in place.
//
// The records here are laid out for embedding (in applications' records, arrays and sequences);
// applications set a sample up with DDS_DynamicData_new or DDS_DynamicData_initialize and touch
// its fields only through the operations. A sample is used by one thread at a time, together with
// every sample bound to it.
#pragma once

#include <type_traits>

#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// Byte order of a sample's serialized data (the buffer's encapsulation kind).
inline constexpr DDS_Long DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND = 0;
inline constexpr DDS_Long DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND = 1;
// Stored as little endian.
inline constexpr DDS_Long DDS_DYNAMIC_DATA_ENCAPSULATION_KIND_DEFAULT = 0x7FFFFFFF;

// The kind of a format section.
inline constexpr DDS_Long DDS_DYNAMIC_DATA_SECTION_KIND_NONE = 0;     // no content yet
inline constexpr DDS_Long DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE = 1;   // headed records
inline constexpr DDS_Long DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT = 2;  // plain CDR in member order

inline constexpr DDS_Long DDS_DYNAMIC_DATA_FORMAT_MAX_SECTIONS = 2;

struct DDS_DynamicDataFormatSection {
  DDS_Long kind;
  // Offset from the first data byte at which the section's bytes end. Section 0 starts at 0;
  // section 1 at section 0's end rounded up to a multiple of 4.
  DDS_UnsignedLong end;
  // Lowest member id placed in a sparse section.
  DDS_Long min_member_id;
  // Compact section: the number of its members (elements for a sample of a sequence or array
  // type); sparse section: the highest member id placed in it.
  DDS_Long max_member_id;
};

// Where the compact and sparse sections lie. Invariants: at most one sparse section; with two
// sections, section 0 is compact (or empty) and section 1 sparse, starting on a multiple of 4.
struct DDS_DynamicDataFormat {
  DDS_Long encapsulation_kind;
  DDS_Long section_count;  // 1 or 2; the data size is the end of the last one in use
  DDS_DynamicDataFormatSection sections[DDS_DYNAMIC_DATA_FORMAT_MAX_SECTIONS];
};

// The storage of a sample: one block holding the serialized members, the format saying where the
// compact and sparse sections lie, and the sample's settings. It owns heap storage, which it grows
// and frees, or is bound to memory it does not own (a parent sample's region, memory handed in),
// which it never grows or frees. The first data byte lies _initial_alignment bytes into the block.
struct DDS_DynamicDataBuffer {
  char *_buffer = nullptr;            // start of the storage block; null without storage
  DDS_UnsignedLong _size = 0;         // bytes of the block, the initial-alignment bytes included
  DDS_Long _initial_alignment = 0;    // first data byte's offset into the block (0 to 7 in use)
  DDS_Boolean _owned = DDS_BOOLEAN_TRUE;    // false only while bound to memory the buffer does not own
  DDS_Boolean _locked = DDS_BOOLEAN_FALSE;  // set with handed-in memory that holds serialized data
  DDS_DynamicDataFormat _format{};
  // The sample's property copy: growth settings (data) and serialization settings.
  DDS_DynamicDataTypeProperty_t _property;
  // Leading members of the sample's type present in compact form (kept by the sample).
  DDS_Long _member_count = 0;

  DDS_DynamicDataBuffer() = default;
  DDS_DynamicDataBuffer(const DDS_DynamicDataBuffer &) = delete;
  DDS_DynamicDataBuffer &operator=(const DDS_DynamicDataBuffer &) = delete;
};

// The position cache: what walks over the sample's bytes learnt, so that later accesses need not
// walk again. At most DDS_DYNAMIC_DATA_CACHE_MAX_LENGTH offsets are kept (members or elements past
// them are reached by walking on from the last one recorded).
struct DDS_DynamicDataCache {
  // Members (for a sequence: elements) stored; -1: not counted yet.
  DDS_Long count = 0;
  // Offset in the data where a sparse record was last found or will be appended.
  DDS_UnsignedLong append_offset = 0;
  // Offsets recorded in offsets (of the members with ids 1 to offset_count).
  DDS_UnsignedLong offset_count = 0;
  // Entries offsets holds.
  DDS_UnsignedLong length = 0;
  // Offset of each compact member met so far, by member id - 1; null when none are kept.
  DDS_Long *offsets = nullptr;
};

inline constexpr DDS_UnsignedLong DDS_DYNAMIC_DATA_CACHE_MAX_LENGTH = 1024;

struct DDS_DynamicDataOptionalMemberTree;
struct DDS_DynamicDataOptionalNode;

// The sample. While one of its members is bound into another sample (_is_bound) it is locked:
// every operation that would change it or hand its bytes on is refused; reading stays allowed.
struct DDS_DynamicData {
  // The type of the value; null while no type is bound.
  DDS_TypeCode *_type = nullptr;
  // _type is a clone the sample made and deletes.
  DDS_Boolean _owns_type = DDS_BOOLEAN_FALSE;
  DDS_Boolean _is_bound = DDS_BOOLEAN_FALSE;
  // The member bound into another sample while _is_bound is set.
  DDS_Long _bound_member_id = 0;
  // For a view of another sample's member: that sample.
  DDS_DynamicData *_bound_to = nullptr;
  DDS_DynamicDataBuffer _buffer;
  DDS_DynamicDataCache _cache;
  // The set optional members; null when the type has none. Shared with the member views.
  DDS_DynamicDataOptionalMemberTree *_optional_tree = nullptr;
  // The tree's node standing for this sample (the root, or the bound member's node for a view).
  DDS_DynamicDataOptionalNode *_optional_node = nullptr;
};

static_assert(std::is_standard_layout_v<DDS_DynamicDataBuffer> && std::is_standard_layout_v<DDS_DynamicData>,
              "the sample is embedded in applications' records");

// A sample set up with the type (referenced, may be null) and the property; null on failure.
DDS_DynamicData *DDS_DynamicData_new(const DDS_TypeCode *type, const DDS_DynamicDataProperty_t *property);
// Finalizes and frees a sample made by DDS_DynamicData_new; a locked sample is left as it is.
void DDS_DynamicData_delete(DDS_DynamicData *self);
// Sets up a record (referencing the type, which may be null); false on failure, and the sample is
// then not valid. initialize_ex with clone makes the sample keep its own copy of the type.
DDS_Boolean DDS_DynamicData_initialize(DDS_DynamicData *self, const DDS_TypeCode *type,
                                       const DDS_DynamicDataProperty_t *property);
DDS_Boolean DDS_DynamicData_initialize_ex(DDS_DynamicData *self, const DDS_TypeCode *type,
                                          const DDS_DynamicDataProperty_t *property, DDS_Boolean clone);
// Whether the sample's last initialization succeeded.
DDS_Boolean DDS_DynamicData_is_valid(const DDS_DynamicData *self);
// Without a type, with DDS_DYNAMIC_DATA_DEFAULT_PROPERTY.
DDS_Boolean DDS_DynamicData_initialize_default(DDS_DynamicData *self);
// Releases what the sample holds; the record may be initialized again. A locked sample is left as
// it is.
void DDS_DynamicData_finalize(DDS_DynamicData *self);

// Binding a type drops the value held (and an owned type); unbinding leaves the sample untyped.
DDS_ReturnCode_t DDS_DynamicData_bind_type(DDS_DynamicData *self, const DDS_TypeCode *type);
DDS_ReturnCode_t DDS_DynamicData_unbind_type(DDS_DynamicData *self);
// The bound type, null for none and for a raw-bytes type.
const DDS_TypeCode *DDS_DynamicData_get_type(const DDS_DynamicData *self);
DDS_TCKind DDS_DynamicData_get_type_kind(const DDS_DynamicData *self);

// Grows owned storage to hold required_size data bytes.
DDS_ReturnCode_t DDS_DynamicData_ensure_buffer_size(DDS_DynamicData *self, DDS_Long required_size);
// An estimate of the storage a value of the type needs: the largest serialized size plus a tenth.
DDS_ReturnCode_t DDS_DynamicData_get_estimated_max_buffer_size(const DDS_DynamicData *self, DDS_Long *size);
// The storage block and (in *size) the data size.
char *DDS_DynamicData_get_storage_buffer(const DDS_DynamicData *self, DDS_Long *size);
// Hands memory to the sample: owned memory must come from the aligned-buffer allocator; locked
// memory already holds serialized data of the given size. The members held before are dropped.
DDS_ReturnCode_t DDS_DynamicData_set_buffer_ex(DDS_DynamicData *self, char *storage, DDS_Long size,
                                               DDS_Boolean owned, DDS_Boolean locked);
DDS_ReturnCode_t DDS_DynamicData_set_and_lock_buffer(DDS_DynamicData *self, char *storage, DDS_Long size);
DDS_Boolean DDS_DynamicData_is_lock(const DDS_DynamicData *self);
// Empties the sample; the storage stays for reuse.
DDS_ReturnCode_t DDS_DynamicData_clear_all_members(DDS_DynamicData *self);
// The encapsulation kind of the sample's data (DDS_DYNAMIC_DATA_CDR_BE/LE_ENCAPSULATION_KIND).
DDS_Long DDS_DynamicData_get_encapsulation_kind(const DDS_DynamicData *self);
// Whether the data is in the host's (little-endian) byte order.
DDS_Boolean DDS_DynamicData_is_native_format(const DDS_DynamicData *self);
DDS_Boolean DDS_DynamicData_is_zero_copy_supported(const DDS_DynamicData *self);

// The number of members of the sample: a struct or value type's declared members, an array's
// elements; for a union, sequence or sparse type the members its buffer holds.
DDS_UnsignedLong DDS_DynamicData_get_member_count(DDS_DynamicData *self);
// The id of the member named member_name; NO_DATA when the type has no such member.
DDS_ReturnCode_t DDS_DynamicData_get_member_id(DDS_DynamicData *self, DDS_Long *member_id, const char *member_name);
