// A DynamicData sample: one value of a type known only at run time, described by a type code and
// held serialized, as CDR, in a buffer embedded in the sample. Typed reads and writes work on those
// bytes in place.
//
// The records here are laid out for embedding (in applications' records, arrays and sequences);
// applications set a sample up with DDS_DynamicData_new or DDS_DynamicData_initialize and touch
// its fields only through the operations. A sample is used by one thread at a time, together with
// every sample bound to it.
#pragma once

#include <cstdio>
#include <type_traits>

#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_print_format.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct QEXCdrStream;
struct DDS_BooleanSeq;
struct DDS_CharSeq;
struct DDS_OctetSeq;
struct DDS_ShortSeq;
struct DDS_UnsignedShortSeq;
struct DDS_LongSeq;
struct DDS_UnsignedLongSeq;
struct DDS_LongLongSeq;
struct DDS_UnsignedLongLongSeq;
struct DDS_FloatSeq;
struct DDS_DoubleSeq;
struct DDS_LongDoubleSeq;
struct DDS_WcharSeq;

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
struct DDS_DynamicDataMemberInfo;
struct DDS_DynamicDataInfo;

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

  // A sample of type (referenced, may be null) with the property: DDS_DynamicData_initialize,
  // whose result DDS_DynamicData_is_valid tells. There is no default constructor.
  DDS_DynamicData(const DDS_TypeCode *type, const DDS_DynamicDataProperty_t &property);
  // Of the source's type and property, then DDS_DynamicData_copy: an independent copy.
  DDS_DynamicData(const DDS_DynamicData &src);
  // DDS_DynamicData_copy; its result is dropped.
  DDS_DynamicData &operator=(const DDS_DynamicData &src);
  // DDS_DynamicData_finalize.
  ~DDS_DynamicData();

  // Every member below forwards to the operation DDS_DynamicData_<member name>, this sample first
  // and the arguments after it unchanged, and returns its result unchanged.
  DDS_ReturnCode_t bind_complex_member(DDS_DynamicData *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t bind_type(const DDS_TypeCode *type);
  DDS_ReturnCode_t clear_all_members();
  DDS_ReturnCode_t clear_member(const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t clear_nonkey_members();
  DDS_ReturnCode_t clear_optional_member(const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t compact();
  DDS_ReturnCode_t copy(const DDS_DynamicData *src);
  DDS_ReturnCode_t ensure_buffer_size(DDS_Long required_size);
  DDS_Boolean equal(DDS_DynamicData *other);
  DDS_ReturnCode_t from_cdr_buffer(const char *buffer, DDS_UnsignedLong length);
  DDS_ReturnCode_t from_key_stream(QEXCdrStream *stream);
  DDS_ReturnCode_t from_stream(QEXCdrStream *stream);
  DDS_ReturnCode_t get_boolean(DDS_Boolean *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_boolean_array(DDS_Boolean *array, DDS_UnsignedLong *length, const char *member_name,
                                     DDS_Long member_id);
  DDS_ReturnCode_t get_boolean_seq(DDS_BooleanSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_char(DDS_Char *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_char_array(DDS_Char *array, DDS_UnsignedLong *length, const char *member_name,
                                  DDS_Long member_id);
  DDS_ReturnCode_t get_char_seq(DDS_CharSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_double(DDS_Double *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_double_array(DDS_Double *array, DDS_UnsignedLong *length, const char *member_name,
                                    DDS_Long member_id);
  DDS_ReturnCode_t get_double_seq(DDS_DoubleSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_float(DDS_Float *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_float_array(DDS_Float *array, DDS_UnsignedLong *length, const char *member_name,
                                   DDS_Long member_id);
  DDS_ReturnCode_t get_float_seq(DDS_FloatSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_long(DDS_Long *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_long_array(DDS_Long *array, DDS_UnsignedLong *length, const char *member_name,
                                  DDS_Long member_id);
  DDS_ReturnCode_t get_long_seq(DDS_LongSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_longdouble(DDS_LongDouble *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_longdouble_array(DDS_LongDouble *array, DDS_UnsignedLong *length, const char *member_name,
                                        DDS_Long member_id);
  DDS_ReturnCode_t get_longdouble_seq(DDS_LongDoubleSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_longlong(DDS_LongLong *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_longlong_array(DDS_LongLong *array, DDS_UnsignedLong *length, const char *member_name,
                                      DDS_Long member_id);
  DDS_ReturnCode_t get_longlong_seq(DDS_LongLongSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_octet(DDS_Octet *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_octet_array(DDS_Octet *array, DDS_UnsignedLong *length, const char *member_name,
                                   DDS_Long member_id);
  DDS_ReturnCode_t get_octet_seq(DDS_OctetSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_short(DDS_Short *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_short_array(DDS_Short *array, DDS_UnsignedLong *length, const char *member_name,
                                   DDS_Long member_id);
  DDS_ReturnCode_t get_short_seq(DDS_ShortSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_ulong(DDS_UnsignedLong *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_ulong_array(DDS_UnsignedLong *array, DDS_UnsignedLong *length, const char *member_name,
                                   DDS_Long member_id);
  DDS_ReturnCode_t get_ulong_seq(DDS_UnsignedLongSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_ulonglong(DDS_UnsignedLongLong *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_ulonglong_array(DDS_UnsignedLongLong *array, DDS_UnsignedLong *length, const char *member_name,
                                       DDS_Long member_id);
  DDS_ReturnCode_t get_ulonglong_seq(DDS_UnsignedLongLongSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_ushort(DDS_UnsignedShort *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_ushort_array(DDS_UnsignedShort *array, DDS_UnsignedLong *length, const char *member_name,
                                    DDS_Long member_id);
  DDS_ReturnCode_t get_ushort_seq(DDS_UnsignedShortSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_wchar(DDS_Wchar *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_wchar_array(DDS_Wchar *array, DDS_UnsignedLong *length, const char *member_name,
                                   DDS_Long member_id);
  DDS_ReturnCode_t get_wchar_seq(DDS_WcharSeq *seq, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t set_boolean(const char *member_name, DDS_Long member_id, DDS_Boolean value);
  DDS_ReturnCode_t set_boolean_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                     const DDS_Boolean *array);
  DDS_ReturnCode_t set_boolean_seq(const char *member_name, DDS_Long member_id, const DDS_BooleanSeq *value);
  DDS_ReturnCode_t set_char(const char *member_name, DDS_Long member_id, DDS_Char value);
  DDS_ReturnCode_t set_char_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                  const DDS_Char *array);
  DDS_ReturnCode_t set_char_seq(const char *member_name, DDS_Long member_id, const DDS_CharSeq *value);
  DDS_ReturnCode_t set_double(const char *member_name, DDS_Long member_id, DDS_Double value);
  DDS_ReturnCode_t set_double_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                    const DDS_Double *array);
  DDS_ReturnCode_t set_double_seq(const char *member_name, DDS_Long member_id, const DDS_DoubleSeq *value);
  DDS_ReturnCode_t set_float(const char *member_name, DDS_Long member_id, DDS_Float value);
  DDS_ReturnCode_t set_float_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                   const DDS_Float *array);
  DDS_ReturnCode_t set_float_seq(const char *member_name, DDS_Long member_id, const DDS_FloatSeq *value);
  DDS_ReturnCode_t set_long(const char *member_name, DDS_Long member_id, DDS_Long value);
  DDS_ReturnCode_t set_long_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                  const DDS_Long *array);
  DDS_ReturnCode_t set_long_seq(const char *member_name, DDS_Long member_id, const DDS_LongSeq *value);
  DDS_ReturnCode_t set_longdouble(const char *member_name, DDS_Long member_id, DDS_LongDouble value);
  DDS_ReturnCode_t set_longdouble_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                        const DDS_LongDouble *array);
  DDS_ReturnCode_t set_longdouble_seq(const char *member_name, DDS_Long member_id, const DDS_LongDoubleSeq *value);
  DDS_ReturnCode_t set_longlong(const char *member_name, DDS_Long member_id, DDS_LongLong value);
  DDS_ReturnCode_t set_longlong_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                      const DDS_LongLong *array);
  DDS_ReturnCode_t set_longlong_seq(const char *member_name, DDS_Long member_id, const DDS_LongLongSeq *value);
  DDS_ReturnCode_t set_octet(const char *member_name, DDS_Long member_id, DDS_Octet value);
  DDS_ReturnCode_t set_octet_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                   const DDS_Octet *array);
  DDS_ReturnCode_t set_octet_seq(const char *member_name, DDS_Long member_id, const DDS_OctetSeq *value);
  DDS_ReturnCode_t set_short(const char *member_name, DDS_Long member_id, DDS_Short value);
  DDS_ReturnCode_t set_short_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                   const DDS_Short *array);
  DDS_ReturnCode_t set_short_seq(const char *member_name, DDS_Long member_id, const DDS_ShortSeq *value);
  DDS_ReturnCode_t set_ulong(const char *member_name, DDS_Long member_id, DDS_UnsignedLong value);
  DDS_ReturnCode_t set_ulong_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                   const DDS_UnsignedLong *array);
  DDS_ReturnCode_t set_ulong_seq(const char *member_name, DDS_Long member_id, const DDS_UnsignedLongSeq *value);
  DDS_ReturnCode_t set_ulonglong(const char *member_name, DDS_Long member_id, DDS_UnsignedLongLong value);
  DDS_ReturnCode_t set_ulonglong_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                       const DDS_UnsignedLongLong *array);
  DDS_ReturnCode_t set_ulonglong_seq(const char *member_name, DDS_Long member_id, const DDS_UnsignedLongLongSeq *value);
  DDS_ReturnCode_t set_ushort(const char *member_name, DDS_Long member_id, DDS_UnsignedShort value);
  DDS_ReturnCode_t set_ushort_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                    const DDS_UnsignedShort *array);
  DDS_ReturnCode_t set_ushort_seq(const char *member_name, DDS_Long member_id, const DDS_UnsignedShortSeq *value);
  DDS_ReturnCode_t set_wchar(const char *member_name, DDS_Long member_id, DDS_Wchar value);
  DDS_ReturnCode_t set_wchar_array(const char *member_name, DDS_Long member_id, DDS_UnsignedLong length,
                                   const DDS_Wchar *array);
  DDS_ReturnCode_t set_wchar_seq(const char *member_name, DDS_Long member_id, const DDS_WcharSeq *value);
  DDS_ReturnCode_t get_complex_member(DDS_DynamicData *value_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_estimated_max_buffer_size(DDS_Long *size) const;
  void get_info(DDS_DynamicDataInfo *info_out);
  DDS_UnsignedLong get_member_count();
  DDS_ReturnCode_t get_member_info(DDS_DynamicDataMemberInfo *info, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_member_info_by_index(DDS_DynamicDataMemberInfo *info, DDS_UnsignedLong index);
  DDS_UnsignedLong get_member_representation_count(const char *member_name);
  DDS_ReturnCode_t get_member_representation_info(DDS_DynamicDataMemberInfo *info, const char *member_name,
                                                  DDS_UnsignedLong representation_index);
  DDS_ReturnCode_t get_member_type(const DDS_TypeCode **type_out, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t get_serialized_member(char **bytes, DDS_UnsignedLong *size, const char *member_name,
                                         DDS_Long member_id);
  DDS_UnsignedLong get_serialized_sample_size(DDS_Long encapsulation_kind);
  DDS_ReturnCode_t get_string(char **value, DDS_UnsignedLong *size, const char *member_name, DDS_Long member_id);
  const DDS_TypeCode *get_type() const;
  DDS_TCKind get_type_kind() const;
  DDS_ReturnCode_t get_wstring(DDS_Wchar **value, DDS_UnsignedLong *size, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t is_member_key(DDS_Boolean *is_key_out, const char *member_name, DDS_Long member_id);
  DDS_Boolean is_native_format() const;
  DDS_Boolean is_valid() const;
  DDS_Boolean is_zero_copy_supported() const;
  DDS_ReturnCode_t loan_serialized_bufferI(char **value, DDS_Long *size);
  DDS_ReturnCode_t loan_stringI(char **value, DDS_UnsignedLong *length, const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t loan_wstringI(DDS_Wchar **value, DDS_UnsignedLong *length, const char *member_name,
                                 DDS_Long member_id);
  DDS_Boolean member_exists(const char *member_name, DDS_Long member_id);
  DDS_Boolean member_exists_in_type(const char *member_name, DDS_Long member_id);
  DDS_ReturnCode_t print(FILE *fp, DDS_Long indent);
  DDS_ReturnCode_t set_buffer(char *storage, DDS_Long size);
  DDS_ReturnCode_t set_complex_member(const char *member_name, DDS_Long member_id, DDS_DynamicData *value);
  DDS_ReturnCode_t set_string(const char *member_name, DDS_Long member_id, const char *value);
  DDS_ReturnCode_t set_wstring(const char *member_name, DDS_Long member_id, const DDS_Wchar *value);
  DDS_ReturnCode_t to_cdr_buffer(char *buffer, DDS_UnsignedLong *length);
  DDS_ReturnCode_t to_key_stream(QEXCdrStream *stream);
  DDS_ReturnCode_t to_stream(QEXCdrStream *stream);
  DDS_ReturnCode_t to_string(char *str, DDS_UnsignedLong *str_size, const DDS_PrintFormatProperty *property);
  DDS_ReturnCode_t unbind_complex_member(DDS_DynamicData *value);
  DDS_ReturnCode_t unbind_type();
  // DDS_DynamicData_equal with the other sample.
  bool operator==(DDS_DynamicData &other);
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

// What a member is, as DDS_DynamicData_get_member_info describes it.
struct DDS_DynamicDataMemberInfo {
  DDS_Long member_id = 0;
  // The name as the type holds it (valid while the type lives).
  const char *member_name = nullptr;
  // Whether the sample holds the member (a required member counts as held).
  DDS_Boolean member_exists = DDS_BOOLEAN_FALSE;
  // The kind of the member's type, aliases resolved.
  DDS_TCKind member_kind = DDS_TK_NULL;
  DDS_UnsignedLong representation_count = 0;
  // An array member's element count, a sequence member's stored length; 0 otherwise.
  DDS_UnsignedLong element_count = 0;
  // An array or sequence member's element kind, aliases resolved; DDS_TK_NULL otherwise.
  DDS_TCKind element_kind = DDS_TK_NULL;
};

// What a sample holds, as DDS_DynamicData_get_info describes it.
struct DDS_DynamicDataInfo {
  DDS_Long member_count = 0;
  DDS_Long stored_size = 0;
  DDS_Long encapsulation_kind = 0;
  DDS_Boolean storage_optimized = DDS_BOOLEAN_FALSE;
};

// Complex members. bind_complex_member makes value_out a view of the member, reading and writing
// this sample's bytes in place; the sample refuses changes until the view is unbound, which also
// writes back what the view changed. get_complex_member copies the member out into value_out;
// set_complex_member copies value (completed with its required members) into the member.
DDS_ReturnCode_t DDS_DynamicData_bind_complex_member(DDS_DynamicData *self, DDS_DynamicData *value_out,
                                                     const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_unbind_complex_member(DDS_DynamicData *self, DDS_DynamicData *value);
DDS_ReturnCode_t DDS_DynamicData_get_complex_member(DDS_DynamicData *self, DDS_DynamicData *value_out,
                                                    const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_set_complex_member(DDS_DynamicData *self, const char *member_name,
                                                    DDS_Long member_id, DDS_DynamicData *value);

// Member information. The member-info and key queries take a member path as member_name.
DDS_ReturnCode_t DDS_DynamicData_get_member_info(DDS_DynamicData *self, DDS_DynamicDataMemberInfo *info,
                                                 const char *member_name, DDS_Long member_id);
// By 0-based position among the members the sample holds.
DDS_ReturnCode_t DDS_DynamicData_get_member_info_by_index(DDS_DynamicData *self, DDS_DynamicDataMemberInfo *info,
                                                          DDS_UnsignedLong index);
DDS_UnsignedLong DDS_DynamicData_get_member_representation_count(DDS_DynamicData *self, const char *member_name);
// Only representation 0 exists; any other index is BAD_PARAMETER.
DDS_ReturnCode_t DDS_DynamicData_get_member_representation_info(DDS_DynamicData *self,
                                                                DDS_DynamicDataMemberInfo *info,
                                                                const char *member_name,
                                                                DDS_UnsignedLong representation_index);
// The member's type as its parent type holds it.
DDS_ReturnCode_t DDS_DynamicData_get_member_type(DDS_DynamicData *self, const DDS_TypeCode **type_out,
                                                 const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_is_member_key(DDS_DynamicData *self, DDS_Boolean *is_key_out,
                                               const char *member_name, DDS_Long member_id);
// Whether the sample holds the member; member_exists_in_type whether its type has it.
DDS_Boolean DDS_DynamicData_member_exists(DDS_DynamicData *self, const char *member_name, DDS_Long member_id);
DDS_Boolean DDS_DynamicData_member_exists_in_type(DDS_DynamicData *self, const char *member_name, DDS_Long member_id);
void DDS_DynamicData_get_info(DDS_DynamicData *self, DDS_DynamicDataInfo *info_out);
DDS_Long DDS_DynamicData_get_reserved(const DDS_DynamicData *self);
// The bytes the sample takes as plain CDR (or parameter-list CDR) in the encapsulation kind, as
// DDS_DynamicData_to_stream writes them: its framing (a sequence's length word, a union's
// discriminator, the end of a mutable or sparse value) included, the 4-byte encapsulation header
// that precedes a serialized sample not; 0 on failure.
DDS_UnsignedLong DDS_DynamicData_get_serialized_size(DDS_DynamicData *self, DDS_Long encapsulation_kind,
                                                     DDS_Boolean parameter_list_mode);
DDS_UnsignedLong DDS_DynamicData_get_serialized_sample_size(DDS_DynamicData *self, DDS_Long encapsulation_kind);
// Where the member's stored bytes lie in the sample's storage, and how many they are (size may be
// null).
DDS_ReturnCode_t DDS_DynamicData_get_serialized_member(DDS_DynamicData *self, char **bytes, DDS_UnsignedLong *size,
                                                       const char *member_name, DDS_Long member_id);

// Typed reads of one member, named by member_name, by member_id or by both (id 0: none; in a
// sequence or array the id is the 1-based element index). The value getters take a member path
// ("pos.x", "pts[2]", "u#") as member_name. Integer members of a narrower kind are widened by
// the stored kind's signedness; NO_DATA for a member the sample does not hold and its type does not
// require, ILLEGAL_OPERATION for a member of another kind. On failure the output is left as it was.
DDS_ReturnCode_t DDS_DynamicData_get_boolean(DDS_DynamicData *self, DDS_Boolean *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_char(DDS_DynamicData *self, DDS_Char *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_octet(DDS_DynamicData *self, DDS_Octet *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_short(DDS_DynamicData *self, DDS_Short *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_ushort(DDS_DynamicData *self, DDS_UnsignedShort *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_long(DDS_DynamicData *self, DDS_Long *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_ulong(DDS_DynamicData *self, DDS_UnsignedLong *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_longlong(DDS_DynamicData *self, DDS_LongLong *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_ulonglong(DDS_DynamicData *self, DDS_UnsignedLongLong *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_float(DDS_DynamicData *self, DDS_Float *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_double(DDS_DynamicData *self, DDS_Double *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_longdouble(DDS_DynamicData *self, DDS_LongDouble *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_wchar(DDS_DynamicData *self, DDS_Wchar *value_out, const char *member_name, DDS_Long member_id);
// The signed forms also take the unsigned kind of the same width, its bits unchanged.
DDS_ReturnCode_t DDS_DynamicData_get_short_java(DDS_DynamicData *self, DDS_Short *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_long_java(DDS_DynamicData *self, DDS_Long *value_out, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_longlong_java(DDS_DynamicData *self, DDS_LongLong *value_out, const char *member_name, DDS_Long member_id);
// An array or sequence member into caller storage: *length is the capacity of array on entry and
// the member's element count on return; a null array asks for the count only.
DDS_ReturnCode_t DDS_DynamicData_get_boolean_array(DDS_DynamicData *self, DDS_Boolean *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_char_array(DDS_DynamicData *self, DDS_Char *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_octet_array(DDS_DynamicData *self, DDS_Octet *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_short_array(DDS_DynamicData *self, DDS_Short *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_ushort_array(DDS_DynamicData *self, DDS_UnsignedShort *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_long_array(DDS_DynamicData *self, DDS_Long *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_ulong_array(DDS_DynamicData *self, DDS_UnsignedLong *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_longlong_array(DDS_DynamicData *self, DDS_LongLong *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_ulonglong_array(DDS_DynamicData *self, DDS_UnsignedLongLong *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_float_array(DDS_DynamicData *self, DDS_Float *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_double_array(DDS_DynamicData *self, DDS_Double *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_longdouble_array(DDS_DynamicData *self, DDS_LongDouble *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_wchar_array(DDS_DynamicData *self, DDS_Wchar *array, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_short_array_java(DDS_DynamicData *self, DDS_Short *array,
                                                   DDS_UnsignedLong *length, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_long_array_java(DDS_DynamicData *self, DDS_Long *array,
                                                   DDS_UnsignedLong *length, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_longlong_array_java(DDS_DynamicData *self, DDS_LongLong *array,
                                                   DDS_UnsignedLong *length, const char *member_name, DDS_Long member_id);
// An array or sequence member into a sequence, grown as needed (a loan must be long enough).
DDS_ReturnCode_t DDS_DynamicData_get_boolean_seq(DDS_DynamicData *self, DDS_BooleanSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_char_seq(DDS_DynamicData *self, DDS_CharSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_octet_seq(DDS_DynamicData *self, DDS_OctetSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_short_seq(DDS_DynamicData *self, DDS_ShortSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_ushort_seq(DDS_DynamicData *self, DDS_UnsignedShortSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_long_seq(DDS_DynamicData *self, DDS_LongSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_ulong_seq(DDS_DynamicData *self, DDS_UnsignedLongSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_longlong_seq(DDS_DynamicData *self, DDS_LongLongSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_ulonglong_seq(DDS_DynamicData *self, DDS_UnsignedLongLongSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_float_seq(DDS_DynamicData *self, DDS_FloatSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_double_seq(DDS_DynamicData *self, DDS_DoubleSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_longdouble_seq(DDS_DynamicData *self, DDS_LongDoubleSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_wchar_seq(DDS_DynamicData *self, DDS_WcharSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_short_seq_java(DDS_DynamicData *self, DDS_ShortSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_long_seq_java(DDS_DynamicData *self, DDS_LongSeq *seq, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_longlong_seq_java(DDS_DynamicData *self, DDS_LongLongSeq *seq, const char *member_name, DDS_Long member_id);

// Typed writes of one member (paths as for the getters, in the value setters only). The member's
// kind must be the setter's (an enum member also takes long and ulong); a union member other than
// the selected one replaces it; an optional member becomes set. A sample with a member bound
// elsewhere refuses every write (PRECONDITION_NOT_MET).
DDS_ReturnCode_t DDS_DynamicData_set_boolean(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_Boolean value);
DDS_ReturnCode_t DDS_DynamicData_set_char(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_Char value);
DDS_ReturnCode_t DDS_DynamicData_set_octet(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_Octet value);
DDS_ReturnCode_t DDS_DynamicData_set_short(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_Short value);
DDS_ReturnCode_t DDS_DynamicData_set_ushort(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_UnsignedShort value);
DDS_ReturnCode_t DDS_DynamicData_set_long(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_Long value);
DDS_ReturnCode_t DDS_DynamicData_set_ulong(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_UnsignedLong value);
DDS_ReturnCode_t DDS_DynamicData_set_longlong(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_LongLong value);
DDS_ReturnCode_t DDS_DynamicData_set_ulonglong(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_UnsignedLongLong value);
DDS_ReturnCode_t DDS_DynamicData_set_float(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_Float value);
DDS_ReturnCode_t DDS_DynamicData_set_double(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_Double value);
DDS_ReturnCode_t DDS_DynamicData_set_longdouble(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_LongDouble value);
DDS_ReturnCode_t DDS_DynamicData_set_wchar(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_Wchar value);
DDS_ReturnCode_t DDS_DynamicData_set_short_java(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_Short value);
DDS_ReturnCode_t DDS_DynamicData_set_long_java(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_Long value);
DDS_ReturnCode_t DDS_DynamicData_set_longlong_java(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, DDS_LongLong value);
// An array member takes exactly its element count, a sequence member up to its bound.
DDS_ReturnCode_t DDS_DynamicData_set_boolean_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_Boolean *array);
DDS_ReturnCode_t DDS_DynamicData_set_char_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_Char *array);
DDS_ReturnCode_t DDS_DynamicData_set_octet_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_Octet *array);
DDS_ReturnCode_t DDS_DynamicData_set_short_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_Short *array);
DDS_ReturnCode_t DDS_DynamicData_set_ushort_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_UnsignedShort *array);
DDS_ReturnCode_t DDS_DynamicData_set_long_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_Long *array);
DDS_ReturnCode_t DDS_DynamicData_set_ulong_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_UnsignedLong *array);
DDS_ReturnCode_t DDS_DynamicData_set_longlong_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_LongLong *array);
DDS_ReturnCode_t DDS_DynamicData_set_ulonglong_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_UnsignedLongLong *array);
DDS_ReturnCode_t DDS_DynamicData_set_float_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_Float *array);
DDS_ReturnCode_t DDS_DynamicData_set_double_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_Double *array);
DDS_ReturnCode_t DDS_DynamicData_set_longdouble_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_LongDouble *array);
DDS_ReturnCode_t DDS_DynamicData_set_wchar_array(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                              DDS_UnsignedLong length, const DDS_Wchar *array);
DDS_ReturnCode_t DDS_DynamicData_set_short_array_java(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                                   DDS_UnsignedLong length, const DDS_Short *array);
DDS_ReturnCode_t DDS_DynamicData_set_long_array_java(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                                   DDS_UnsignedLong length, const DDS_Long *array);
DDS_ReturnCode_t DDS_DynamicData_set_longlong_array_java(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                                   DDS_UnsignedLong length, const DDS_LongLong *array);
DDS_ReturnCode_t DDS_DynamicData_set_boolean_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_BooleanSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_char_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_CharSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_octet_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_OctetSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_short_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_ShortSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_ushort_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_UnsignedShortSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_long_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_LongSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_ulong_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_UnsignedLongSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_longlong_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_LongLongSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_ulonglong_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_UnsignedLongLongSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_float_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_FloatSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_double_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_DoubleSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_longdouble_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_LongDoubleSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_wchar_seq(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_WcharSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_short_seq_java(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_ShortSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_long_seq_java(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_LongSeq *value);
DDS_ReturnCode_t DDS_DynamicData_set_longlong_seq_java(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const DDS_LongLongSeq *value);

// String members. size counts bytes (wide: characters), terminator included. get_string with a
// null *value allocates the string (the caller frees it with DDS_String_free); otherwise *size
// must give the capacity of *value, and on return gives the length needed.
DDS_ReturnCode_t DDS_DynamicData_set_string(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                            const char *value);
DDS_ReturnCode_t DDS_DynamicData_set_wstring(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                             const DDS_Wchar *value);
DDS_ReturnCode_t DDS_DynamicData_get_string(DDS_DynamicData *self, char **value, DDS_UnsignedLong *size,
                                            const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_get_wstring(DDS_DynamicData *self, DDS_Wchar **value, DDS_UnsignedLong *size,
                                             const char *member_name, DDS_Long member_id);

// Lend the sample's own bytes: the data (NO_DATA and null without data), a string or wide-string
// member's characters (length, which may be null, receives the stored length, terminator included;
// wide: in characters). Valid until the sample next changes.
DDS_ReturnCode_t DDS_DynamicData_loan_serialized_bufferI(DDS_DynamicData *self, char **value, DDS_Long *size);
DDS_ReturnCode_t DDS_DynamicData_loan_stringI(DDS_DynamicData *self, char **value, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_loan_wstringI(DDS_DynamicData *self, DDS_Wchar **value, DDS_UnsignedLong *length,
                                               const char *member_name, DDS_Long member_id);

// The storage without ownership, empty (set_buffer_ex with neither owned nor locked).
DDS_ReturnCode_t DDS_DynamicData_set_buffer(DDS_DynamicData *self, char *storage, DDS_Long size);
void DDS_DynamicData_set_encapsulation_kind(DDS_DynamicData *self, DDS_Long encapsulation_kind);
void DDS_DynamicData_set_initial_alignment(DDS_DynamicData *self, DDS_UnsignedShort alignment);

// Whole samples. copy makes self an equal copy of src, type included (a clone where either owns
// one); a bound destination buffer never grows ("destination buffer too small").
DDS_ReturnCode_t DDS_DynamicData_copy(DDS_DynamicData *self, const DDS_DynamicData *src);
// Unsets an optional member (a path may name it).
DDS_ReturnCode_t DDS_DynamicData_clear_optional_member(DDS_DynamicData *self, const char *member_name,
                                                       DDS_Long member_id);
// Rewrites the sample as plain CDR in its own byte order, every required member stored.
DDS_ReturnCode_t DDS_DynamicData_compact(DDS_DynamicData *self);
// Plain CDR through a stream positioned after the encapsulation header, whose encapsulation kind
// (0 big endian, 1 little endian) gives the byte order. from_stream checks what it reads and
// leaves the sample usable on malformed input. The key forms carry the key members only.
DDS_ReturnCode_t DDS_DynamicData_to_stream(DDS_DynamicData *self, QEXCdrStream *stream);
DDS_ReturnCode_t DDS_DynamicData_from_stream(DDS_DynamicData *self, QEXCdrStream *stream);
DDS_ReturnCode_t DDS_DynamicData_to_key_stream(DDS_DynamicData *self, QEXCdrStream *stream);
DDS_ReturnCode_t DDS_DynamicData_from_key_stream(DDS_DynamicData *self, QEXCdrStream *stream);
// A byte buffer that starts with the 4-byte encapsulation header (plain or parameter-list CDR, either
// byte order). A payload that is cut short, has an unknown encapsulation or counts beyond its bounds
// or its bytes is refused (ERROR, logged) and the sample keeps its value.
DDS_ReturnCode_t DDS_DynamicData_from_cdr_buffer(DDS_DynamicData *self, const char *buffer, DDS_UnsignedLong length);
// The header (the sample's byte order) and the sample into buffer; *length: the buffer's size on
// entry, the bytes written on return. A null buffer asks for the size into *length.
DDS_ReturnCode_t DDS_DynamicData_to_cdr_buffer(DDS_DynamicData *self, char *buffer, DDS_UnsignedLong *length);

// Whether the samples have equal types and hold equal values: members are matched by id (a sparse
// value's records in any storage order), values compared bytewise in each sample's byte order (a
// NaN equals the same NaN, 0.0 differs from -0.0), a member one sample does not store equals the
// other's default value, an optional member set in one sample only differs. Malformed stored bytes
// compare unequal. Samples of different types: false, with a warning.
DDS_Boolean DDS_DynamicData_equal(DDS_DynamicData *self, DDS_DynamicData *other);
// Sparse samples only (else UNSUPPORTED): removes one member (NO_DATA when it is not stored), or
// every member that is not a key. The freed space stays until DDS_DynamicData_compact.
DDS_ReturnCode_t DDS_DynamicData_clear_member(DDS_DynamicData *self, const char *member_name, DDS_Long member_id);
DDS_ReturnCode_t DDS_DynamicData_clear_nonkey_members(DDS_DynamicData *self);
// The sample as text, in the default print format, to a file (members at level indent).
DDS_ReturnCode_t DDS_DynamicData_print(DDS_DynamicData *self, FILE *fp, DDS_Long indent);
// The sample as text into str (may be null) in the form property describes; *str_size follows the
// size protocol of korvane/dds_dynamic_data_formatter.h.
DDS_ReturnCode_t DDS_DynamicData_to_string(DDS_DynamicData *self, char *str, DDS_UnsignedLong *str_size,
                                           const DDS_PrintFormatProperty *property);

inline DDS_DynamicData::DDS_DynamicData(const DDS_TypeCode *type, const DDS_DynamicDataProperty_t &property) {
  DDS_DynamicData_initialize(this, type, &property);
}

inline DDS_DynamicData::DDS_DynamicData(const DDS_DynamicData &src)
    : DDS_DynamicData(src._type, src._buffer._property.data) {
  DDS_DynamicData_copy(this, &src);
}

inline DDS_DynamicData &DDS_DynamicData::operator=(const DDS_DynamicData &src) {
  DDS_DynamicData_copy(this, &src);
  return *this;
}

inline DDS_DynamicData::~DDS_DynamicData() { DDS_DynamicData_finalize(this); }

inline bool DDS_DynamicData::operator==(DDS_DynamicData &other) { return DDS_DynamicData_equal(this, &other) != 0; }
inline DDS_ReturnCode_t DDS_DynamicData::clear_member(const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_clear_member(this, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::clear_nonkey_members() { return DDS_DynamicData_clear_nonkey_members(this); }
inline DDS_Boolean DDS_DynamicData::equal(DDS_DynamicData *other) { return DDS_DynamicData_equal(this, other); }
inline DDS_ReturnCode_t DDS_DynamicData::print(FILE *fp, DDS_Long indent) {
  return DDS_DynamicData_print(this, fp, indent);
}
inline DDS_ReturnCode_t DDS_DynamicData::to_string(char *str, DDS_UnsignedLong *str_size,
                                                   const DDS_PrintFormatProperty *property) {
  return DDS_DynamicData_to_string(this, str, str_size, property);
}

// The forwarding members.
inline DDS_ReturnCode_t DDS_DynamicData::bind_complex_member(DDS_DynamicData *value_out, const char *member_name,
                                                             DDS_Long member_id) {
  return DDS_DynamicData_bind_complex_member(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::bind_type(const DDS_TypeCode *type) {
  return DDS_DynamicData_bind_type(this, type);
}
inline DDS_ReturnCode_t DDS_DynamicData::clear_all_members() { return DDS_DynamicData_clear_all_members(this); }
inline DDS_ReturnCode_t DDS_DynamicData::clear_optional_member(const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_clear_optional_member(this, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::compact() { return DDS_DynamicData_compact(this); }
inline DDS_ReturnCode_t DDS_DynamicData::copy(const DDS_DynamicData *src) { return DDS_DynamicData_copy(this, src); }
inline DDS_ReturnCode_t DDS_DynamicData::ensure_buffer_size(DDS_Long required_size) {
  return DDS_DynamicData_ensure_buffer_size(this, required_size);
}
inline DDS_ReturnCode_t DDS_DynamicData::from_cdr_buffer(const char *buffer, DDS_UnsignedLong length) {
  return DDS_DynamicData_from_cdr_buffer(this, buffer, length);
}
inline DDS_ReturnCode_t DDS_DynamicData::from_key_stream(QEXCdrStream *stream) {
  return DDS_DynamicData_from_key_stream(this, stream);
}
inline DDS_ReturnCode_t DDS_DynamicData::from_stream(QEXCdrStream *stream) {
  return DDS_DynamicData_from_stream(this, stream);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_boolean(DDS_Boolean *value_out, const char *member_name,
                                                     DDS_Long member_id) {
  return DDS_DynamicData_get_boolean(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_boolean_array(DDS_Boolean *array, DDS_UnsignedLong *length,
                                                           const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_boolean_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_boolean_seq(DDS_BooleanSeq *seq, const char *member_name,
                                                         DDS_Long member_id) {
  return DDS_DynamicData_get_boolean_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_char(DDS_Char *value_out, const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_char(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_char_array(DDS_Char *array, DDS_UnsignedLong *length,
                                                        const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_char_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_char_seq(DDS_CharSeq *seq, const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_char_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_double(DDS_Double *value_out, const char *member_name,
                                                    DDS_Long member_id) {
  return DDS_DynamicData_get_double(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_double_array(DDS_Double *array, DDS_UnsignedLong *length,
                                                          const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_double_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_double_seq(DDS_DoubleSeq *seq, const char *member_name,
                                                        DDS_Long member_id) {
  return DDS_DynamicData_get_double_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_float(DDS_Float *value_out, const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_float(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_float_array(DDS_Float *array, DDS_UnsignedLong *length,
                                                         const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_float_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_float_seq(DDS_FloatSeq *seq, const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_float_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_long(DDS_Long *value_out, const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_long(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_long_array(DDS_Long *array, DDS_UnsignedLong *length,
                                                        const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_long_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_long_seq(DDS_LongSeq *seq, const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_long_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_longdouble(DDS_LongDouble *value_out, const char *member_name,
                                                        DDS_Long member_id) {
  return DDS_DynamicData_get_longdouble(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_longdouble_array(DDS_LongDouble *array, DDS_UnsignedLong *length,
                                                              const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_longdouble_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_longdouble_seq(DDS_LongDoubleSeq *seq, const char *member_name,
                                                            DDS_Long member_id) {
  return DDS_DynamicData_get_longdouble_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_longlong(DDS_LongLong *value_out, const char *member_name,
                                                      DDS_Long member_id) {
  return DDS_DynamicData_get_longlong(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_longlong_array(DDS_LongLong *array, DDS_UnsignedLong *length,
                                                            const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_longlong_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_longlong_seq(DDS_LongLongSeq *seq, const char *member_name,
                                                          DDS_Long member_id) {
  return DDS_DynamicData_get_longlong_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_octet(DDS_Octet *value_out, const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_octet(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_octet_array(DDS_Octet *array, DDS_UnsignedLong *length,
                                                         const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_octet_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_octet_seq(DDS_OctetSeq *seq, const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_octet_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_short(DDS_Short *value_out, const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_short(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_short_array(DDS_Short *array, DDS_UnsignedLong *length,
                                                         const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_short_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_short_seq(DDS_ShortSeq *seq, const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_short_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_ulong(DDS_UnsignedLong *value_out, const char *member_name,
                                                   DDS_Long member_id) {
  return DDS_DynamicData_get_ulong(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_ulong_array(DDS_UnsignedLong *array, DDS_UnsignedLong *length,
                                                         const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_ulong_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_ulong_seq(DDS_UnsignedLongSeq *seq, const char *member_name,
                                                       DDS_Long member_id) {
  return DDS_DynamicData_get_ulong_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_ulonglong(DDS_UnsignedLongLong *value_out, const char *member_name,
                                                       DDS_Long member_id) {
  return DDS_DynamicData_get_ulonglong(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_ulonglong_array(DDS_UnsignedLongLong *array, DDS_UnsignedLong *length,
                                                             const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_ulonglong_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_ulonglong_seq(DDS_UnsignedLongLongSeq *seq, const char *member_name,
                                                           DDS_Long member_id) {
  return DDS_DynamicData_get_ulonglong_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_ushort(DDS_UnsignedShort *value_out, const char *member_name,
                                                    DDS_Long member_id) {
  return DDS_DynamicData_get_ushort(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_ushort_array(DDS_UnsignedShort *array, DDS_UnsignedLong *length,
                                                          const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_ushort_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_ushort_seq(DDS_UnsignedShortSeq *seq, const char *member_name,
                                                        DDS_Long member_id) {
  return DDS_DynamicData_get_ushort_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_wchar(DDS_Wchar *value_out, const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_wchar(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_wchar_array(DDS_Wchar *array, DDS_UnsignedLong *length,
                                                         const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_wchar_array(this, array, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_wchar_seq(DDS_WcharSeq *seq, const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_wchar_seq(this, seq, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_boolean(const char *member_name, DDS_Long member_id, DDS_Boolean value) {
  return DDS_DynamicData_set_boolean(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_boolean_array(const char *member_name, DDS_Long member_id,
                                                           DDS_UnsignedLong length, const DDS_Boolean *array) {
  return DDS_DynamicData_set_boolean_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_boolean_seq(const char *member_name, DDS_Long member_id,
                                                         const DDS_BooleanSeq *value) {
  return DDS_DynamicData_set_boolean_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_char(const char *member_name, DDS_Long member_id, DDS_Char value) {
  return DDS_DynamicData_set_char(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_char_array(const char *member_name, DDS_Long member_id,
                                                        DDS_UnsignedLong length, const DDS_Char *array) {
  return DDS_DynamicData_set_char_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_char_seq(const char *member_name, DDS_Long member_id,
                                                      const DDS_CharSeq *value) {
  return DDS_DynamicData_set_char_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_double(const char *member_name, DDS_Long member_id, DDS_Double value) {
  return DDS_DynamicData_set_double(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_double_array(const char *member_name, DDS_Long member_id,
                                                          DDS_UnsignedLong length, const DDS_Double *array) {
  return DDS_DynamicData_set_double_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_double_seq(const char *member_name, DDS_Long member_id,
                                                        const DDS_DoubleSeq *value) {
  return DDS_DynamicData_set_double_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_float(const char *member_name, DDS_Long member_id, DDS_Float value) {
  return DDS_DynamicData_set_float(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_float_array(const char *member_name, DDS_Long member_id,
                                                         DDS_UnsignedLong length, const DDS_Float *array) {
  return DDS_DynamicData_set_float_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_float_seq(const char *member_name, DDS_Long member_id,
                                                       const DDS_FloatSeq *value) {
  return DDS_DynamicData_set_float_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_long(const char *member_name, DDS_Long member_id, DDS_Long value) {
  return DDS_DynamicData_set_long(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_long_array(const char *member_name, DDS_Long member_id,
                                                        DDS_UnsignedLong length, const DDS_Long *array) {
  return DDS_DynamicData_set_long_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_long_seq(const char *member_name, DDS_Long member_id,
                                                      const DDS_LongSeq *value) {
  return DDS_DynamicData_set_long_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_longdouble(const char *member_name, DDS_Long member_id,
                                                        DDS_LongDouble value) {
  return DDS_DynamicData_set_longdouble(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_longdouble_array(const char *member_name, DDS_Long member_id,
                                                              DDS_UnsignedLong length, const DDS_LongDouble *array) {
  return DDS_DynamicData_set_longdouble_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_longdouble_seq(const char *member_name, DDS_Long member_id,
                                                            const DDS_LongDoubleSeq *value) {
  return DDS_DynamicData_set_longdouble_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_longlong(const char *member_name, DDS_Long member_id, DDS_LongLong value) {
  return DDS_DynamicData_set_longlong(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_longlong_array(const char *member_name, DDS_Long member_id,
                                                            DDS_UnsignedLong length, const DDS_LongLong *array) {
  return DDS_DynamicData_set_longlong_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_longlong_seq(const char *member_name, DDS_Long member_id,
                                                          const DDS_LongLongSeq *value) {
  return DDS_DynamicData_set_longlong_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_octet(const char *member_name, DDS_Long member_id, DDS_Octet value) {
  return DDS_DynamicData_set_octet(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_octet_array(const char *member_name, DDS_Long member_id,
                                                         DDS_UnsignedLong length, const DDS_Octet *array) {
  return DDS_DynamicData_set_octet_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_octet_seq(const char *member_name, DDS_Long member_id,
                                                       const DDS_OctetSeq *value) {
  return DDS_DynamicData_set_octet_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_short(const char *member_name, DDS_Long member_id, DDS_Short value) {
  return DDS_DynamicData_set_short(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_short_array(const char *member_name, DDS_Long member_id,
                                                         DDS_UnsignedLong length, const DDS_Short *array) {
  return DDS_DynamicData_set_short_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_short_seq(const char *member_name, DDS_Long member_id,
                                                       const DDS_ShortSeq *value) {
  return DDS_DynamicData_set_short_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_ulong(const char *member_name, DDS_Long member_id,
                                                   DDS_UnsignedLong value) {
  return DDS_DynamicData_set_ulong(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_ulong_array(const char *member_name, DDS_Long member_id,
                                                         DDS_UnsignedLong length, const DDS_UnsignedLong *array) {
  return DDS_DynamicData_set_ulong_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_ulong_seq(const char *member_name, DDS_Long member_id,
                                                       const DDS_UnsignedLongSeq *value) {
  return DDS_DynamicData_set_ulong_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_ulonglong(const char *member_name, DDS_Long member_id,
                                                       DDS_UnsignedLongLong value) {
  return DDS_DynamicData_set_ulonglong(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_ulonglong_array(const char *member_name, DDS_Long member_id,
                                                             DDS_UnsignedLong length,
                                                             const DDS_UnsignedLongLong *array) {
  return DDS_DynamicData_set_ulonglong_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_ulonglong_seq(const char *member_name, DDS_Long member_id,
                                                           const DDS_UnsignedLongLongSeq *value) {
  return DDS_DynamicData_set_ulonglong_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_ushort(const char *member_name, DDS_Long member_id,
                                                    DDS_UnsignedShort value) {
  return DDS_DynamicData_set_ushort(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_ushort_array(const char *member_name, DDS_Long member_id,
                                                          DDS_UnsignedLong length, const DDS_UnsignedShort *array) {
  return DDS_DynamicData_set_ushort_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_ushort_seq(const char *member_name, DDS_Long member_id,
                                                        const DDS_UnsignedShortSeq *value) {
  return DDS_DynamicData_set_ushort_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_wchar(const char *member_name, DDS_Long member_id, DDS_Wchar value) {
  return DDS_DynamicData_set_wchar(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_wchar_array(const char *member_name, DDS_Long member_id,
                                                         DDS_UnsignedLong length, const DDS_Wchar *array) {
  return DDS_DynamicData_set_wchar_array(this, member_name, member_id, length, array);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_wchar_seq(const char *member_name, DDS_Long member_id,
                                                       const DDS_WcharSeq *value) {
  return DDS_DynamicData_set_wchar_seq(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_complex_member(DDS_DynamicData *value_out, const char *member_name,
                                                            DDS_Long member_id) {
  return DDS_DynamicData_get_complex_member(this, value_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_estimated_max_buffer_size(DDS_Long *size) const {
  return DDS_DynamicData_get_estimated_max_buffer_size(this, size);
}
inline void DDS_DynamicData::get_info(DDS_DynamicDataInfo *info_out) { DDS_DynamicData_get_info(this, info_out); }
inline DDS_UnsignedLong DDS_DynamicData::get_member_count() { return DDS_DynamicData_get_member_count(this); }
inline DDS_ReturnCode_t DDS_DynamicData::get_member_info(DDS_DynamicDataMemberInfo *info, const char *member_name,
                                                         DDS_Long member_id) {
  return DDS_DynamicData_get_member_info(this, info, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_member_info_by_index(DDS_DynamicDataMemberInfo *info,
                                                                  DDS_UnsignedLong index) {
  return DDS_DynamicData_get_member_info_by_index(this, info, index);
}
inline DDS_UnsignedLong DDS_DynamicData::get_member_representation_count(const char *member_name) {
  return DDS_DynamicData_get_member_representation_count(this, member_name);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_member_representation_info(DDS_DynamicDataMemberInfo *info,
                                                                        const char *member_name,
                                                                        DDS_UnsignedLong representation_index) {
  return DDS_DynamicData_get_member_representation_info(this, info, member_name, representation_index);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_member_type(const DDS_TypeCode **type_out, const char *member_name,
                                                         DDS_Long member_id) {
  return DDS_DynamicData_get_member_type(this, type_out, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_serialized_member(char **bytes, DDS_UnsignedLong *size,
                                                               const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_get_serialized_member(this, bytes, size, member_name, member_id);
}
inline DDS_UnsignedLong DDS_DynamicData::get_serialized_sample_size(DDS_Long encapsulation_kind) {
  return DDS_DynamicData_get_serialized_sample_size(this, encapsulation_kind);
}
inline DDS_ReturnCode_t DDS_DynamicData::get_string(char **value, DDS_UnsignedLong *size, const char *member_name,
                                                    DDS_Long member_id) {
  return DDS_DynamicData_get_string(this, value, size, member_name, member_id);
}
inline const DDS_TypeCode *DDS_DynamicData::get_type() const { return DDS_DynamicData_get_type(this); }
inline DDS_TCKind DDS_DynamicData::get_type_kind() const { return DDS_DynamicData_get_type_kind(this); }
inline DDS_ReturnCode_t DDS_DynamicData::get_wstring(DDS_Wchar **value, DDS_UnsignedLong *size, const char *member_name,
                                                     DDS_Long member_id) {
  return DDS_DynamicData_get_wstring(this, value, size, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::is_member_key(DDS_Boolean *is_key_out, const char *member_name,
                                                       DDS_Long member_id) {
  return DDS_DynamicData_is_member_key(this, is_key_out, member_name, member_id);
}
inline DDS_Boolean DDS_DynamicData::is_native_format() const { return DDS_DynamicData_is_native_format(this); }
inline DDS_Boolean DDS_DynamicData::is_valid() const { return DDS_DynamicData_is_valid(this); }
inline DDS_Boolean DDS_DynamicData::is_zero_copy_supported() const {
  return DDS_DynamicData_is_zero_copy_supported(this);
}
inline DDS_ReturnCode_t DDS_DynamicData::loan_serialized_bufferI(char **value, DDS_Long *size) {
  return DDS_DynamicData_loan_serialized_bufferI(this, value, size);
}
inline DDS_ReturnCode_t DDS_DynamicData::loan_stringI(char **value, DDS_UnsignedLong *length, const char *member_name,
                                                      DDS_Long member_id) {
  return DDS_DynamicData_loan_stringI(this, value, length, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::loan_wstringI(DDS_Wchar **value, DDS_UnsignedLong *length,
                                                       const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_loan_wstringI(this, value, length, member_name, member_id);
}
inline DDS_Boolean DDS_DynamicData::member_exists(const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_member_exists(this, member_name, member_id);
}
inline DDS_Boolean DDS_DynamicData::member_exists_in_type(const char *member_name, DDS_Long member_id) {
  return DDS_DynamicData_member_exists_in_type(this, member_name, member_id);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_buffer(char *storage, DDS_Long size) {
  return DDS_DynamicData_set_buffer(this, storage, size);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_complex_member(const char *member_name, DDS_Long member_id,
                                                            DDS_DynamicData *value) {
  return DDS_DynamicData_set_complex_member(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_string(const char *member_name, DDS_Long member_id, const char *value) {
  return DDS_DynamicData_set_string(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::set_wstring(const char *member_name, DDS_Long member_id,
                                                     const DDS_Wchar *value) {
  return DDS_DynamicData_set_wstring(this, member_name, member_id, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::to_cdr_buffer(char *buffer, DDS_UnsignedLong *length) {
  return DDS_DynamicData_to_cdr_buffer(this, buffer, length);
}
inline DDS_ReturnCode_t DDS_DynamicData::to_key_stream(QEXCdrStream *stream) {
  return DDS_DynamicData_to_key_stream(this, stream);
}
inline DDS_ReturnCode_t DDS_DynamicData::to_stream(QEXCdrStream *stream) {
  return DDS_DynamicData_to_stream(this, stream);
}
inline DDS_ReturnCode_t DDS_DynamicData::unbind_complex_member(DDS_DynamicData *value) {
  return DDS_DynamicData_unbind_complex_member(this, value);
}
inline DDS_ReturnCode_t DDS_DynamicData::unbind_type() { return DDS_DynamicData_unbind_type(this); }
