// The sequence families of the TypeObject records.
#include "types/type_object_sequence.h"

#include "types/type_object.h"

namespace qex_cdr_type_object_sequence {

bool checkInvariants(const QEXCdrSequenceHeader *h, const char *method) {
  const char *broken = nullptr;
  if (h->_sequence_init != QEX_CDR_SEQUENCE_MAGIC_NUMBER) {
    broken = "invariant: uninitialized";
  } else if (h->_contiguous_buffer != nullptr && h->_discontiguous_buffer != nullptr) {
    broken = "invariant: both buffers are non-NULL";
  } else if (h->_length > h->_maximum) {
    broken = "invariant: length > maximum";
  } else if (h->_owned && h->_discontiguous_buffer != nullptr) {
    broken = "invariant: sequence owns memory but has discontiguous buffer";
  } else if (h->_maximum > 0 && h->_contiguous_buffer == nullptr && h->_discontiguous_buffer == nullptr) {
    broken = "invariant: maximum > 0 but buffer is NULL";
  }
  if (broken == nullptr) {
    return true;
  }
  QEXLog_emit(QEXCdrLog_g_module, QEXCdrLog_SUBMODULE_TYPE_OBJECT, QEXLog_LEVEL_ERROR, method,
              &QEX_LOG_ASSERT_FAILURE_s, broken);
  return false;
}

}  // namespace qex_cdr_type_object_sequence

QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectAliasTypeSeq, QEXCdrTypeObjectAliasType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectAnnotationMemberSeq, QEXCdrTypeObjectAnnotationMember);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectAnnotationMemberValueSeq, QEXCdrTypeObjectAnnotationMemberValue);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectAnnotationTypeSeq, QEXCdrTypeObjectAnnotationType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectAnnotationUsageMemberSeq, QEXCdrTypeObjectAnnotationUsageMember);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectAnnotationUsageSeq, QEXCdrTypeObjectAnnotationUsage);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectArrayTypeSeq, QEXCdrTypeObjectArrayType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectBitSeq, QEXCdrTypeObjectBit);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectBitSetTypeSeq, QEXCdrTypeObjectBitSetType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectBoundSeq, QEXCdrTypeObjectBound);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectCollectionTypeSeq, QEXCdrTypeObjectCollectionType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectEnumeratedConstantSeq, QEXCdrTypeObjectEnumeratedConstant);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectEnumerationTypeSeq, QEXCdrTypeObjectEnumerationType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectLongSeq, QEXCdrTypeObjectLong);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectMapTypeSeq, QEXCdrTypeObjectMapType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectMemberFlagSeq, QEXCdrTypeObjectMemberFlag);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectMemberIdSeq, QEXCdrTypeObjectMemberId);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectMemberPropertySeq, QEXCdrTypeObjectMemberProperty);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectMemberSeq, QEXCdrTypeObjectMember);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectModuleSeq, QEXCdrTypeObjectModule);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectObjectNameSeq, QEXCdrTypeObjectObjectName);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectPrimitiveTypeIdSeq, QEXCdrTypeObjectPrimitiveTypeId);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectSeq, QEXCdrTypeObject);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectSequenceTypeSeq, QEXCdrTypeObjectSequenceType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectStringTypeSeq, QEXCdrTypeObjectStringType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectStructureTypeSeq, QEXCdrTypeObjectStructureType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeFlagSeq, QEXCdrTypeObjectTypeFlag);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeIdSeq, QEXCdrTypeObjectTypeId);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeKindSeq, QEXCdrTypeObjectTypeKind);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeLibraryElementKindSeq, QEXCdrTypeObjectTypeLibraryElementKind);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeLibraryElementSeq, QEXCdrTypeObjectTypeLibraryElement);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeLibrarySeq, QEXCdrTypeObjectTypeLibrary);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypePropertySeq, QEXCdrTypeObjectTypeProperty);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeSeq, QEXCdrTypeObjectType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectUnionMemberSeq, QEXCdrTypeObjectUnionMember);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectUnionTypeSeq, QEXCdrTypeObjectUnionType);
