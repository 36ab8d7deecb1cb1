#include "api/seq/type_object_seq.h"

DDS_SEQUENCE_DEFINE(DDS_MemberSeq);
DDS_SEQUENCE_DEFINE(DDS_TypeLibraryElementSeq);
DDS_SEQUENCE_DEFINE(DDS_TypeObjectUnionMemberSeq);

namespace {

constexpr QEXCdrTypeObjectTypeKind kLastPrimitiveKind = 13;

}  // namespace

DDS_Long DDS_TypeId_compareI(const DDS_TypeId *left, const DDS_TypeId *right) {
  if (left->_d != right->_d) {
    return static_cast<DDS_Long>(left->_d) - static_cast<DDS_Long>(right->_d);
  }
  if (left->_d >= 0 && left->_d <= kLastPrimitiveKind) {
    return static_cast<DDS_Long>(left->_u.primitive_type_id) - static_cast<DDS_Long>(right->_u.primitive_type_id);
  }
  // Two 64-bit ids differ by more than 32 bits can hold: only their order is returned.
  const uint64_t l = left->_u.constructed_type_id;
  const uint64_t r = right->_u.constructed_type_id;
  return l == r ? 0 : (l < r ? -1 : 1);
}
