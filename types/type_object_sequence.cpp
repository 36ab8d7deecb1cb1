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

QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectAliasTypeSeq, QEXCdrTypeObjectAliasType, QEXCdrTypeObjectAliasType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectAnnotationMemberSeq, QEXCdrTypeObjectAnnotationMember,
                                    QEXCdrTypeObjectAnnotationMember);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectAnnotationMemberValueSeq, QEXCdrTypeObjectAnnotationMemberValue,
                                    QEXCdrTypeObjectAnnotationMemberValue);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectAnnotationTypeSeq, QEXCdrTypeObjectAnnotationType,
                                    QEXCdrTypeObjectAnnotationType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectAnnotationUsageMemberSeq, QEXCdrTypeObjectAnnotationUsageMember,
                                    QEXCdrTypeObjectAnnotationUsageMember);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectAnnotationUsageSeq, QEXCdrTypeObjectAnnotationUsage,
                                    QEXCdrTypeObjectAnnotationUsage);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectArrayTypeSeq, QEXCdrTypeObjectArrayType, QEXCdrTypeObjectArrayType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectBitSeq, QEXCdrTypeObjectBit, QEXCdrTypeObjectBit);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectBitSetTypeSeq, QEXCdrTypeObjectBitSetType, QEXCdrTypeObjectBitSetType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectBoundSeq, QEXCdrTypeObjectBound, QEXCdrTypeObjectBound);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectCollectionTypeSeq, QEXCdrTypeObjectCollectionType,
                                    QEXCdrTypeObjectCollectionType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectEnumeratedConstantSeq, QEXCdrTypeObjectEnumeratedConstant,
                                    QEXCdrTypeObjectEnumeratedConstant);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectEnumerationTypeSeq, QEXCdrTypeObjectEnumerationType,
                                    QEXCdrTypeObjectEnumerationType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectLongSeq, QEXCdrTypeObjectLong, QEXCdrTypeObjectLong);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectMapTypeSeq, QEXCdrTypeObjectMapType, QEXCdrTypeObjectMapType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectMemberFlagSeq, QEXCdrTypeObjectMemberFlag, QEXCdrTypeObjectMemberFlag);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectMemberIdSeq, QEXCdrTypeObjectMemberId, QEXCdrTypeObjectMemberId);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectMemberPropertySeq, QEXCdrTypeObjectMemberProperty,
                                    QEXCdrTypeObjectMemberProperty);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectMemberSeq, QEXCdrTypeObjectMember, QEXCdrTypeObjectMember);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectModuleSeq, QEXCdrTypeObjectModule, QEXCdrTypeObjectModule);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectObjectNameSeq, QEXCdrTypeObjectObjectName, QEXCdrTypeObjectObjectName);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectPrimitiveTypeIdSeq, QEXCdrTypeObjectPrimitiveTypeId,
                                    QEXCdrTypeObjectPrimitiveTypeId);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectSeq, QEXCdrTypeObject, QEXCdrTypeObject);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectSequenceTypeSeq, QEXCdrTypeObjectSequenceType,
                                    QEXCdrTypeObjectSequenceType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectStringTypeSeq, QEXCdrTypeObjectStringType, QEXCdrTypeObjectStringType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectStructureTypeSeq, QEXCdrTypeObjectStructureType,
                                    QEXCdrTypeObjectStructureType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeFlagSeq, QEXCdrTypeObjectTypeFlag, QEXCdrTypeObjectTypeFlag);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeIdSeq, QEXCdrTypeObjectTypeId, QEXCdrTypeObjectTypeId);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeKindSeq, QEXCdrTypeObjectTypeKind, QEXCdrTypeObjectTypeKind);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeLibraryElementKindSeq, QEXCdrTypeObjectTypeLibraryElementKind,
                                    QEXCdrTypeObjectTypeLibraryElementKind);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeLibraryElementSeq, QEXCdrTypeObjectTypeLibraryElement,
                                    QEXCdrTypeObjectTypeLibraryElement);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeLibrarySeq, QEXCdrTypeObjectTypeLibrary,
                                    QEXCdrTypeObjectTypeLibrary);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypePropertySeq, QEXCdrTypeObjectTypeProperty,
                                    QEXCdrTypeObjectTypeProperty);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectTypeSeq, QEXCdrTypeObjectType, QEXCdrTypeObjectType);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectUnionMemberSeq, QEXCdrTypeObjectUnionMember,
                                    QEXCdrTypeObjectUnionMember);
QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(QEXCdrTypeObjectUnionTypeSeq, QEXCdrTypeObjectUnionType, QEXCdrTypeObjectUnionType);
