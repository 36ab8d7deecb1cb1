/*
 * Provides the initialize, finalize and copy operations of the type-code member records, next to
 * the sequence definitions that hold those records. Enum, struct and value members own nothing
 * here, so finalizing one just resets it and copying assigns the whole record. A union member also
 * carries a label sequence, which is set up, emptied and copied through the sequence's own
 * operations.
 */
#include "api/seq/typecode_member_seq.h"

DDS_SEQUENCE_DEFINE(DDS_EnumMemberSeq);
DDS_SEQUENCE_DEFINE(DDS_StructMemberSeq);
DDS_SEQUENCE_DEFINE(DDS_UnionMemberSeq);
DDS_SEQUENCE_DEFINE(DDS_ValueMemberSeq);

DDS_Boolean DDS_EnumMember_initialize(DDS_EnumMember *self) {
  self->name = nullptr;
  self->ordinal = 0;
  return DDS_BOOLEAN_TRUE;
}

// The name is dropped, not freed: whoever allocated the string still has to release it. The member
// ends up in its freshly initialized state.
DDS_Boolean DDS_EnumMember_finalize(DDS_EnumMember *self) { return DDS_EnumMember_initialize(self); }

DDS_Boolean DDS_StructMember_initialize(DDS_StructMember *self) {
  self->name = nullptr;
  self->type = nullptr;
  self->is_pointer = DDS_BOOLEAN_FALSE;
  self->bits = -1;
  self->is_key = DDS_BOOLEAN_FALSE;
  self->id = 0x7FFFFFFF;
  self->is_optional = DDS_BOOLEAN_FALSE;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_StructMember_finalize(DDS_StructMember *self) { return DDS_StructMember_initialize(self); }

DDS_Boolean DDS_ValueMember_initialize(DDS_ValueMember *self) {
  self->name = nullptr;
  self->type = nullptr;
  self->is_pointer = DDS_BOOLEAN_FALSE;
  self->bits = -1;
  self->is_key = DDS_BOOLEAN_FALSE;
  self->visibility = 1;
  self->id = 0x7FFFFFFF;
  self->is_optional = DDS_BOOLEAN_FALSE;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_ValueMember_finalize(DDS_ValueMember *self) { return DDS_ValueMember_initialize(self); }

DDS_Boolean DDS_UnionMember_initialize(DDS_UnionMember *self) {
  self->name = nullptr;
  self->is_pointer = DDS_BOOLEAN_FALSE;
  self->type = nullptr;
  (void)DDS_LongSeq_initialize(&self->labels);
  (void)DDS_LongSeq_set_maximum(&self->labels, 0);
  return DDS_BOOLEAN_TRUE;
}

// Does not reuse the initializer, unlike the other members: the label sequence must have its
// maximum set to 0 while it still knows its buffer, not be initialized over it.
DDS_Boolean DDS_UnionMember_finalize(DDS_UnionMember *self) {
  self->name = nullptr;
  self->is_pointer = DDS_BOOLEAN_FALSE;
  self->type = nullptr;
  (void)DDS_LongSeq_set_maximum(&self->labels, 0);
  return DDS_BOOLEAN_TRUE;
}

// Copies the name pointer, not the string, so both members refer to the same text afterwards.
DDS_Boolean DDS_EnumMember_copyI(DDS_EnumMember *dst, const DDS_EnumMember *src) {
  *dst = *src;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_StructMember_copyI(DDS_StructMember *dst, const DDS_StructMember *src) {
  *dst = *src;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_ValueMember_copyI(DDS_ValueMember *dst, const DDS_ValueMember *src) {
  *dst = *src;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_UnionMember_copyI(DDS_UnionMember *dst, const DDS_UnionMember *src) {
  if (dst == src) return DDS_BOOLEAN_TRUE;
  // The labels first, so that a failed copy leaves the rest of the destination as it was.
  if (DDS_LongSeq_copy(&dst->labels, &src->labels) == nullptr) return DDS_BOOLEAN_FALSE;
  // Name and type are shared with the source, so they must outlive both members; the labels alone
  // are duplicated.
  dst->name = src->name;
  dst->is_pointer = src->is_pointer;
  dst->type = src->type;
  return DDS_BOOLEAN_TRUE;
}
