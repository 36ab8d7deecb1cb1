// The filter sample layout: the in-memory form in which the SQL filter reads sample values, at
// byte offsets computed from the type code. Three descriptions of one type are built per compiled
// filter: the dynamic type tree (the type code's structure with alignments), the union map (the
// sorted label tables of every union of the type) and the plug-in tree (sizes, member offsets, the
// per-kind deserialize and storage operations, union defaults).
//
// The layout is the 64-bit one of the type plug-ins' samples: strings, wide strings and pointer
// members are 8-byte pointers, a sequence is the sequence template's header (its buffer and length
// at their offsetof), a long double 16 bytes. The alignment table's defaults are 1, 2, 4, 4, 8, 8,
// 1, 8.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/buffer_manager.h"
#include "cdr/sequence_header.h"
#include "cdr/stream.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// The alignment table: one-byte kinds, two-byte kinds, four-byte integer kinds, float, double,
// 64-bit integers, long double, pointers.
struct DDS_SqlTypeSupportAlignmentQos {
  DDS_UnsignedShort one_byte;
  DDS_UnsignedShort two_byte;
  DDS_UnsignedShort four_byte;
  DDS_UnsignedShort float_;
  DDS_UnsignedShort double_;
  DDS_UnsignedShort eight_byte;
  DDS_UnsignedShort long_double;
  DDS_UnsignedShort pointer;
};

inline constexpr DDS_SqlTypeSupportAlignmentQos DDS_SQL_TYPE_SUPPORT_ALIGNMENT_DEFAULT = {1, 2, 4, 4, 8, 8, 1, 8};

// Inline sizes of the pointer-held kinds.
inline constexpr uint32_t DDS_SQL_LAYOUT_POINTER_SIZE = sizeof(void *);
inline constexpr uint32_t DDS_SQL_LAYOUT_SEQUENCE_SIZE = sizeof(QEXCdrSequenceHeader);
inline constexpr uint32_t DDS_SQL_LAYOUT_SEQUENCE_BUFFER_OFFSET = offsetof(QEXCdrSequenceHeader, _contiguous_buffer);
inline constexpr uint32_t DDS_SQL_LAYOUT_SEQUENCE_MAXIMUM_OFFSET = offsetof(QEXCdrSequenceHeader, _maximum);
inline constexpr uint32_t DDS_SQL_LAYOUT_SEQUENCE_LENGTH_OFFSET = offsetof(QEXCdrSequenceHeader, _length);
inline constexpr uint32_t DDS_SQL_LAYOUT_LONG_DOUBLE_SIZE = 16;
// Every size and heap maximum is capped here.
inline constexpr uint32_t DDS_SQL_LAYOUT_SIZE_MAX = 0x7FFFFBFF;

// One label of a union: a label table's entry 0 holds the number of labels in `label`; the labels
// follow, sorted by signed value ascending, each with the index of its member in the type code.
struct DDS_SqlTypeSupport_DynamicTypeLabel {
  DDS_Long label;
  DDS_UnsignedLong member_index;
};

// Owns the label tables of all unions of one type.
struct DDS_SqlTypeSupportGlobalUnionMap {
  DDS_UnsignedLong slot_count;
  DDS_UnsignedLong table_count;
  DDS_SqlTypeSupport_DynamicTypeLabel **tables;
};

struct DDS_SqlTypeSupport_DynamicTypeMember;

struct DDS_SqlTypeSupport_DynamicType {
  DDS_UnsignedLong alignment;  // 0 for an aggregate without members or base
  DDS_Boolean is_pointer;      // alias: a pointer alias; array: pointer elements
  const DDS_TypeCode *type_code;
  DDS_SqlTypeSupport_DynamicType *contained;  // element, alias base, union discriminator
  DDS_SqlTypeSupport_DynamicType *parent;     // base of a value or sparse type
  DDS_UnsignedLong member_count;
  DDS_SqlTypeSupport_DynamicTypeLabel *labels;  // unions: the table in the union map
  DDS_SqlTypeSupport_DynamicTypeMember **members;
};

struct DDS_SqlTypeSupport_DynamicTypeMember {
  DDS_SqlTypeSupport_DynamicType *type;
  DDS_Boolean is_pointer;
  DDS_Boolean is_optional;
  DDS_UnsignedLong alignment;
  const DDS_TypeCode *type_code;
  DDS_Long id;
};

struct DDS_SqlTypePlugin;

// Reads one value from the stream into buffer + offset, or into the storage the pointer stored
// there points to when isPointer is set.
typedef DDS_Boolean (*DDS_SqlTypePlugin_DeserializeFunction)(const DDS_SqlTypePlugin *plugin, QEXCdrStream *stream,
                                                              char *buffer, size_t offset, DDS_Boolean isPointer);
// Gives the value at buffer + offset the separately stored memory it needs, from the plug-in's
// buffer manager.
typedef DDS_Boolean (*DDS_SqlTypePlugin_GetBufferFunction)(const DDS_SqlTypePlugin *plugin, char *buffer,
                                                            size_t offset, DDS_Boolean isPointer);

struct DDS_SqlTypePluginMember {
  DDS_Long id;
  DDS_SqlTypePlugin *type_plugin;
  DDS_UnsignedLong offset;  // from the end of the aggregate's base part
  DDS_Boolean is_pointer;
  DDS_Boolean is_optional;
  // Union members: label_count labels; one is held in `label` (labels null), more in `labels`.
  DDS_Long label;
  DDS_UnsignedLong label_count;
  DDS_Long *labels;
  DDS_UnsignedShort sparse_id;
};

struct DDS_SqlTypePlugin {
  DDS_SqlTypePlugin_DeserializeFunction deserialize;
  DDS_SqlTypePlugin_GetBufferFunction get_buffer;
  DDS_UnsignedLong size;
  // Aggregates: member count; string, wide string, sequence: the bound; enumeration: the first
  // enumerator's ordinal.
  DDS_UnsignedLong count_or_bound;
  // Array: element count; sequence, array, alias, union: the element, base or discriminator plug-in.
  DDS_UnsignedLong element_count;
  DDS_SqlTypePlugin *contained_plugin;
  // Unions: the default member and the member a new sample holds, as positions in `member`
  // (-1: none); the discriminator value a new sample holds.
  DDS_Long default_index;
  DDS_LongLong default_discriminator;
  DDS_Long initial_member;
  DDS_SqlTypePlugin *parent_plugin;
  DDS_Boolean is_pointer;
  DDS_TCKind kind;
  DDS_ExtensibilityKind extensibility;
  REDADynamicBufferManager *buffer_manager;
  DDS_SqlTypePluginMember **member;
  // The root of a program's tree only: the plug-in that deserializes a sample (the root itself, or
  // the user type as the first member of FilterSample).
  DDS_SqlTypePlugin *sample_plugin;
};

// The dynamic type tree of an aggregate type code; null on failure (logged).
DDS_SqlTypeSupport_DynamicType *DDS_SqlTypeSupport_create_dynamic_type(const DDS_TypeCode *type_code,
                                                                        const DDS_SqlTypeSupportAlignmentQos *align_qos,
                                                                        DDS_SqlTypeSupportGlobalUnionMap *union_map);
void DDS_SqlTypeSupport_delete_dynamic_type(DDS_SqlTypeSupport_DynamicType *type);

DDS_SqlTypeSupportGlobalUnionMap *DDS_SqlTypeSupportGlobalUnionMap_new();
// A new table of 1 + label_count entries owned by the map, entry 0 holding label_count; null when
// memory runs out.
DDS_SqlTypeSupport_DynamicTypeLabel *DDS_SqlTypeSupportGlobalUnionMap_add(DDS_SqlTypeSupportGlobalUnionMap *map,
                                                                           DDS_UnsignedLong label_count);
void DDS_SqlTypeSupportGlobalUnionMap_delete(DDS_SqlTypeSupportGlobalUnionMap *map);

// The plug-in tree laid out from offset 0; null on failure (logged).
DDS_SqlTypePlugin *DDS_SqlTypeSupport_create_dynamic_plugin(DDS_SqlTypeSupport_DynamicType *type,
                                                            REDADynamicBufferManager *buffer_manager);
void DDS_SqlTypeSupport_delete_dynamic_plugin(DDS_SqlTypePlugin *plugin);

// The layout size of a value of the type the plug-in describes, stored in place or (isPointer)
// through a pointer cell.
inline size_t DDS_SqlTypePlugin_inline_size(const DDS_SqlTypePlugin *plugin, DDS_Boolean isPointer) {
  return isPointer ? DDS_SQL_LAYOUT_POINTER_SIZE : plugin->size;
}

// The largest separately stored content one value can need, capped at DDS_SQL_LAYOUT_SIZE_MAX.
DDS_UnsignedLong DDS_SqlTypeSupport_DynamicType_calculate_heap_max_size(const DDS_SqlTypePlugin *plugin,
                                                                        DDS_Boolean isPointer);
// Writes the default value at buffer + offset (or where the pointer stored there points).
DDS_Boolean DDS_SqlTypeSupport_initialize_sample(const DDS_SqlTypePlugin *plugin, char *buffer, size_t offset,
                                                 DDS_Boolean isPointer);

// Adds to *size the layout size of member (when given) or of the node; 0 on success, 1 on failure.
int DDS_TypeCode_get_member_size_internal(const DDS_SqlTypeSupport_DynamicType *type,
                                          const DDS_SqlTypeSupport_DynamicTypeMember *member, size_t *size);
int DDS_TypeCode_get_member_size(const DDS_SqlTypeSupport_DynamicType *type,
                                 const DDS_SqlTypeSupport_DynamicTypeMember *member, size_t *size);
int DDS_TypeCode_get_type_size(const DDS_SqlTypeSupport_DynamicType *type, size_t *size);
