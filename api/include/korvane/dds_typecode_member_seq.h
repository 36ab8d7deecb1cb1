// The member lists the type-code factory builds constructed types from: enumerators, struct
// members, union members with their case labels and value-type members, each in a sequence of its
// own. The sequences own their element buffers but never a member's name or type code: those are
// borrowed from whoever filled the member, and every copy of an element refers to the same name
// and type code. The factory duplicates the names and clones the types it keeps, so a list may be
// released as soon as the create call has returned.
//
// A union member's labels are a sequence inside the element that owns its storage; copying a
// union member (assignment, copy construction, every sequence copy) copies the name and type
// pointers and gives the copy labels of its own.
#pragma once

#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// One enumerator: its name and its value.
struct DDS_EnumMember {
  char *name;
  DDS_Long ordinal;
};

// One struct member. bits is -1 for no bitfield; id 0x7FFFFFFF asks for the next free id.
struct DDS_StructMember {
  char *name;
  DDS_TypeCode *type;
  DDS_Boolean is_pointer;
  DDS_Short bits;
  DDS_Boolean is_key;
  DDS_Long id;
  DDS_Boolean is_optional;
};

// One value-type member: a struct member with a visibility.
struct DDS_ValueMember {
  char *name;
  DDS_TypeCode *type;
  DDS_Boolean is_pointer;
  DDS_Short bits;
  DDS_Boolean is_key;
  DDS_Short visibility;
  DDS_Long id;
  DDS_Boolean is_optional;
};

// One union member and the labels that select it. The copy members are the implicit ones: the
// name and type are borrowed, the labels are copied deeply by their own sequence.
struct DDS_UnionMember {
  char *name;
  DDS_Boolean is_pointer;
  DDS_LongSeq labels;
  DDS_TypeCode *type;
};

// No name, ordinal 0. Both return true.
DDS_Boolean DDS_EnumMember_initialize(DDS_EnumMember *self);
DDS_Boolean DDS_EnumMember_finalize(DDS_EnumMember *self);
// No name and type, not a pointer, bits -1, not a key, id 0x7FFFFFFF, not optional.
DDS_Boolean DDS_StructMember_initialize(DDS_StructMember *self);
DDS_Boolean DDS_StructMember_finalize(DDS_StructMember *self);
// As a struct member, with visibility 1 (public).
DDS_Boolean DDS_ValueMember_initialize(DDS_ValueMember *self);
DDS_Boolean DDS_ValueMember_finalize(DDS_ValueMember *self);
// Initialize: no name and type, not a pointer, labels an empty owning sequence (maximum 0).
// Finalize: the same, releasing the labels' storage (maximum 0; a loaned label buffer is logged
// and left to its lender).
DDS_Boolean DDS_UnionMember_initialize(DDS_UnionMember *self);
DDS_Boolean DDS_UnionMember_finalize(DDS_UnionMember *self);

// Whole-value copies of an element (the labels of a union member copied deeply); false when the
// labels cannot be copied.
DDS_Boolean DDS_EnumMember_copyI(DDS_EnumMember *dst, const DDS_EnumMember *src);
DDS_Boolean DDS_StructMember_copyI(DDS_StructMember *dst, const DDS_StructMember *src);
DDS_Boolean DDS_ValueMember_copyI(DDS_ValueMember *dst, const DDS_ValueMember *src);
DDS_Boolean DDS_UnionMember_copyI(DDS_UnionMember *dst, const DDS_UnionMember *src);

struct DDS_EnumMemberSeq;
struct DDS_StructMemberSeq;
struct DDS_UnionMemberSeq;
struct DDS_ValueMemberSeq;
DDS_SEQUENCE_DECLARE(DDS_EnumMemberSeq, DDSHookedElement<DDS_EnumMember, &DDS_EnumMember_initialize,
                                                         &DDS_EnumMember_copyI, &DDS_EnumMember_finalize>);
DDS_SEQUENCE_DECLARE(DDS_StructMemberSeq,
                     DDSHookedElement<DDS_StructMember, &DDS_StructMember_initialize, &DDS_StructMember_copyI,
                                      &DDS_StructMember_finalize>);
DDS_SEQUENCE_DECLARE(DDS_UnionMemberSeq, DDSHookedElement<DDS_UnionMember, &DDS_UnionMember_initialize,
                                                          &DDS_UnionMember_copyI, &DDS_UnionMember_finalize>);
DDS_SEQUENCE_DECLARE(DDS_ValueMemberSeq, DDSHookedElement<DDS_ValueMember, &DDS_ValueMember_initialize,
                                                          &DDS_ValueMember_copyI, &DDS_ValueMember_finalize>);
