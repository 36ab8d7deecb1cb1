// The annotation records: annotation member values, annotation usages and their members, and
// annotation types with their members.
#include <cstring>

#include "cdr/type_string.h"
#include "platform/heap.h"
#include "types/type_object_value.h"

namespace {

// The copy below treats this kind apart, because its arm is a pointer to a buffer and must be
// copied by content rather than by address.
constexpr QEXCdrTypeObjectTypeKind kStringKind = 19;

// The characters of a wide string before its terminator, looked at no further than one past the
// longest string a value holds.
uint32_t boundedWstringLength(const QEXCdrWchar *s) {
  uint32_t n = 0;
  // The index is tested first, so s[n] is read at most at n equal to the maximum. With a maximum
  // of 3, three characters and a terminator give 3, while four characters in a row give 4, which
  // the copy refuses as too long.
  while (n <= QEX_CDR_TYPE_OBJECT_NAME_MAX_LENGTH && s[n] != 0) {
    ++n;
  }
  return n;
}

}  // namespace

QEXCdrTypeObjectTypeKind QEXCdrTypeObjectAnnotationMemberValue_getDefaultDiscriminator() {
  // The smallest case label: 1 to 14, then 19.
  static const QEXCdrTypeObjectTypeKind labels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 19};
  // For this table the answer is 1, the kind that initialize_ex gives to a fresh value. The table
  // lists the same kinds as the switch in the copy, so a new arm has to be added to both.
  QEXCdrTypeObjectTypeKind smallest = labels[0];
  for (QEXCdrTypeObjectTypeKind label : labels) {
    if (label < smallest) {
      smallest = label;
    }
  }
  return smallest;
}

// With allocateMemory the buffer pointer is overwritten without freeing what it held, so the value
// must not own a buffer yet. Without it, string_value must already be null or point to a buffer,
// because an existing buffer is kept and emptied by a terminator at its start.
bool QEXCdrTypeObjectAnnotationMemberValue_initialize_ex(QEXCdrTypeObjectAnnotationMemberValue *value, bool,
                                                        bool allocateMemory) {
  value->_d = QEXCdrTypeObjectAnnotationMemberValue_getDefaultDiscriminator();
  value->_u.float_128_value = {};  // the largest arm: the whole shared storage
  if (allocateMemory) {
    value->_u.string_value = QEXCdrType_allocateWstring(QEX_CDR_TYPE_OBJECT_NAME_MAX_LENGTH);
    return value->_u.string_value != nullptr;
  }
  if (value->_u.string_value != nullptr) {
    value->_u.string_value[0] = 0;
  }
  return true;
}

void QEXCdrTypeObjectAnnotationMemberValue_finalize_ex(QEXCdrTypeObjectAnnotationMemberValue *value,
                                                      bool deletePointers) {
  QEXCdrTypeObjectTypeKind_finalize_ex(&value->_d, deletePointers);
  // The string buffer is the value's whatever its arm.
  QEXCdrType_freeWstring(value->_u.string_value);
  // Nulled so that a later finalize, or an initialize_ex without allocateMemory, does not use the
  // freed address.
  value->_u.string_value = nullptr;
}

// The kind is copied before the arm, so a false return from the string case leaves dst with the
// new kind and its former string. Treat dst as unusable after a failure.
bool QEXCdrTypeObjectAnnotationMemberValue_copy(QEXCdrTypeObjectAnnotationMemberValue *dst,
                                               const QEXCdrTypeObjectAnnotationMemberValue *src) {
  if (dst == nullptr || src == nullptr || !QEXCdrTypeObjectTypeKind_copy(&dst->_d, &src->_d)) {
    return false;
  }
  // Kinds are grouped by the width of their storage: one byte, two, four, eight or sixteen.
  // Copying through a single arm of that width carries the bits over without converting them.
  switch (src->_d) {
    case 1:
    case 2:
    case 12:
      dst->_u.byte_value = src->_u.byte_value;
      break;
    case 3:
    case 4:
      dst->_u.uint_16_value = src->_u.uint_16_value;
      break;
    case 5:
    case 6:
    case 9:
    case 13:
    case 14:
      dst->_u.uint_32_value = src->_u.uint_32_value;
      break;
    case 7:
    case 8:
    case 10:
      dst->_u.uint_64_value = src->_u.uint_64_value;
      break;
    case 11:
      dst->_u.float_128_value = src->_u.float_128_value;
      break;
    case kStringKind: {
      if (src->_u.string_value == nullptr) {
        return false;
      }
      uint32_t length = boundedWstringLength(src->_u.string_value);
      // Nothing is allocated here, so the destination must bring its own buffer, as initialize_ex
      // with allocateMemory provides. An overlong source is refused, not cut short.
      if (length > QEX_CDR_TYPE_OBJECT_NAME_MAX_LENGTH || dst->_u.string_value == nullptr) {
        return false;
      }
      // The added one takes the terminator along: five characters copy six units. memmove also
      // allows dst and src to share one buffer.
      memmove(dst->_u.string_value, src->_u.string_value, (static_cast<size_t>(length) + 1) * sizeof(QEXCdrWchar));
      break;
    }
    default:
      break;
  }
  return true;
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectAnnotationMemberValue, QEXCdrTypeObjectAnnotationMemberValue);

bool QEXCdrTypeObjectAnnotationUsageMember_initialize_ex(QEXCdrTypeObjectAnnotationUsageMember *value,
                                                        bool allocatePointers, bool allocateMemory) {
  // The value is set up only after the identifier succeeded, and a failure undoes nothing here.
  return QEXCdrTypeObjectMemberId_initialize_ex(&value->member_id, allocatePointers, allocateMemory) &&
         QEXCdrTypeObjectAnnotationMemberValue_initialize_ex(&value->value, allocatePointers, allocateMemory);
}

void QEXCdrTypeObjectAnnotationUsageMember_finalize_ex(QEXCdrTypeObjectAnnotationUsageMember *value,
                                                      bool deletePointers) {
  QEXCdrTypeObjectMemberId_finalize_ex(&value->member_id, deletePointers);
  QEXCdrTypeObjectAnnotationMemberValue_finalize_ex(&value->value, deletePointers);
}

bool QEXCdrTypeObjectAnnotationUsageMember_copy(QEXCdrTypeObjectAnnotationUsageMember *dst,
                                               const QEXCdrTypeObjectAnnotationUsageMember *src) {
  // Fields of both records are addressed without a null test, so neither pointer may be null.
  return QEXCdrTypeObjectMemberId_copy(&dst->member_id, &src->member_id) &&
         QEXCdrTypeObjectAnnotationMemberValue_copy(&dst->value, &src->value);
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectAnnotationUsageMember, QEXCdrTypeObjectAnnotationUsageMember);

bool QEXCdrTypeObjectAnnotationUsage_initialize_ex(QEXCdrTypeObjectAnnotationUsage *value, bool allocatePointers,
                                                  bool allocateMemory) {
  return QEXCdrTypeObjectTypeId_initialize_ex(&value->type_id, allocatePointers, allocateMemory) &&
         QEX_CDR_TYPE_OBJECT_INITIALIZE_LIST(QEXCdrTypeObjectAnnotationUsageMemberSeq, &value->member,
                                             allocatePointers, allocateMemory);
}

void QEXCdrTypeObjectAnnotationUsage_finalize_ex(QEXCdrTypeObjectAnnotationUsage *value, bool deletePointers) {
  QEXCdrTypeObjectTypeId_finalize_ex(&value->type_id, deletePointers);
  (void)QEXCdrTypeObjectAnnotationUsageMemberSeq_finalize(&value->member);
}

bool QEXCdrTypeObjectAnnotationUsage_copy(QEXCdrTypeObjectAnnotationUsage *dst,
                                         const QEXCdrTypeObjectAnnotationUsage *src) {
  return QEXCdrTypeObjectTypeId_copy(&dst->type_id, &src->type_id) &&
         QEXCdrTypeObjectAnnotationUsageMemberSeq_copy_no_alloc(&dst->member, &src->member);
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectAnnotationUsage, QEXCdrTypeObjectAnnotationUsage);

bool QEXCdrTypeObjectAnnotationMember_initialize_ex(QEXCdrTypeObjectAnnotationMember *value, bool allocatePointers,
                                                   bool allocateMemory) {
  // The record goes as it stands to the Member functions, which handle the part it shares with an
  // ordinary member; default_value is then handled on its own. Finalize and copy split the work in
  // the same way, so a new field needs a step in all three.
  return QEXCdrTypeObjectMember_initialize_ex(value, allocatePointers, allocateMemory) &&
         QEXCdrTypeObjectAnnotationMemberValue_initialize_ex(&value->default_value, allocatePointers,
                                                             allocateMemory);
}

void QEXCdrTypeObjectAnnotationMember_finalize_ex(QEXCdrTypeObjectAnnotationMember *value, bool deletePointers) {
  QEXCdrTypeObjectMember_finalize_ex(value, deletePointers);
  QEXCdrTypeObjectAnnotationMemberValue_finalize_ex(&value->default_value, deletePointers);
}

bool QEXCdrTypeObjectAnnotationMember_copy(QEXCdrTypeObjectAnnotationMember *dst,
                                          const QEXCdrTypeObjectAnnotationMember *src) {
  return QEXCdrTypeObjectMember_copy(dst, src) &&
         QEXCdrTypeObjectAnnotationMemberValue_copy(&dst->default_value, &src->default_value);
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectAnnotationMember, QEXCdrTypeObjectAnnotationMember);

bool QEXCdrTypeObjectAnnotationType_initialize_ex(QEXCdrTypeObjectAnnotationType *value, bool allocatePointers,
                                                 bool allocateMemory) {
  return QEXCdrTypeObjectType_initialize_ex(value, allocatePointers, allocateMemory) &&
         QEXCdrTypeObjectTypeId_initialize_ex(&value->base_type, allocatePointers, allocateMemory) &&
         QEX_CDR_TYPE_OBJECT_INITIALIZE_LIST(QEXCdrTypeObjectAnnotationMemberSeq, &value->member, allocatePointers,
                                             allocateMemory);
}

void QEXCdrTypeObjectAnnotationType_finalize_ex(QEXCdrTypeObjectAnnotationType *value, bool deletePointers) {
  QEXCdrTypeObjectType_finalize_ex(value, deletePointers);
  QEXCdrTypeObjectTypeId_finalize_ex(&value->base_type, deletePointers);
  (void)QEXCdrTypeObjectAnnotationMemberSeq_finalize(&value->member);
}

bool QEXCdrTypeObjectAnnotationType_copy(QEXCdrTypeObjectAnnotationType *dst,
                                        const QEXCdrTypeObjectAnnotationType *src) {
  // Shared type part, base type and member list are copied in turn, and the first failure ends the
  // chain with dst partly updated.
  return QEXCdrTypeObjectType_copy(dst, src) && QEXCdrTypeObjectTypeId_copy(&dst->base_type, &src->base_type) &&
         QEXCdrTypeObjectAnnotationMemberSeq_copy_no_alloc(&dst->member, &src->member);
}

QEX_CDR_TYPE_OBJECT_SHORT_FORMS(QEXCdrTypeObjectAnnotationType, QEXCdrTypeObjectAnnotationType);
