// The member records of static type codes and their accessors.
#include <cstring>

#include "platform/heap.h"
#include "types/type_code.h"

#define QEXCDR_MEMBER_PRECONDITION(METHOD, COND, ACTION) \
  QEXCdr_preconditionIn(QEXCdrLog_SUBMODULE_TYPECODE, METHOD, COND, ACTION)

const char *QEXCdrTypeCodeMember_get_name(const QEXCdrTypeCodeMember *self) {
  QEXCDR_MEMBER_PRECONDITION("QEXCdrTypeCodeMember_get_name", self == ((void *)0), return nullptr);
  return self->_name;
}

QEXCdrTypeCode *QEXCdrTypeCodeMember_get_type(const QEXCdrTypeCodeMember *self) {
  QEXCDR_MEMBER_PRECONDITION("QEXCdrTypeCodeMember_get_type", self == ((void *)0), return nullptr);
  return self->_typeCode;
}

int QEXCdrTypeCodeMember_get_id(const QEXCdrTypeCodeMember *self, uint16_t representationIndex, int32_t *idOut) {
  static const char *const METHOD = "QEXCdrTypeCodeMember_get_id";
  QEXCDR_MEMBER_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEXCDR_MEMBER_PRECONDITION(METHOD, idOut == ((void *)0), return 0);
  if (self->_representations != nullptr) {
    *idOut = self->_representations[representationIndex]._id;
    return 1;
  }
  if (representationIndex != 0) {
    return 0;
  }
  *idOut = self->_id;
  return 1;
}

int QEXCdrTypeCodeMember_get_flags(const QEXCdrTypeCodeMember *self, uint8_t *memberFlagsOut) {
  static const char *const METHOD = "QEXCdrTypeCodeMember_get_flags";
  QEXCDR_MEMBER_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEXCDR_MEMBER_PRECONDITION(METHOD, memberFlagsOut == ((void *)0), return 0);
  *memberFlagsOut = self->_flags;
  return 1;
}

int QEXCdrTypeCodeMember_is_key(const QEXCdrTypeCodeMember *self, uint8_t *isKeyOut) {
  static const char *const METHOD = "QEXCdrTypeCodeMember_is_key";
  QEXCDR_MEMBER_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEXCDR_MEMBER_PRECONDITION(METHOD, isKeyOut == ((void *)0), return 0);
  uint8_t flags = 0;
  if (!QEXCdrTypeCodeMember_get_flags(self, &flags)) {
    return 0;
  }
  *isKeyOut = static_cast<uint8_t>(QEXCdrTypeCodeMember_flagsAreKey(flags));
  return 1;
}

int QEXCdrTypeCodeMember_is_required(const QEXCdrTypeCodeMember *self, uint8_t *isRequiredOut) {
  static const char *const METHOD = "QEXCdrTypeCodeMember_is_required";
  QEXCDR_MEMBER_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEXCDR_MEMBER_PRECONDITION(METHOD, isRequiredOut == ((void *)0), return 0);
  uint8_t flags = 0;
  if (!QEXCdrTypeCodeMember_get_flags(self, &flags)) {
    return 0;
  }
  *isRequiredOut = static_cast<uint8_t>(QEXCdrTypeCodeMember_flagsAreRequired(flags));
  return 1;
}

int QEXCdrTypeCodeMember_is_pointer(const QEXCdrTypeCodeMember *self, uint8_t *isPointerOut) {
  static const char *const METHOD = "QEXCdrTypeCodeMember_is_pointer";
  QEXCDR_MEMBER_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEXCDR_MEMBER_PRECONDITION(METHOD, isPointerOut == ((void *)0), return 0);
  *isPointerOut = self->_isPointer;
  return 1;
}

int QEXCdrTypeCodeMember_is_bitfield(const QEXCdrTypeCodeMember *self, uint8_t *isBitFieldOut) {
  static const char *const METHOD = "QEXCdrTypeCodeMember_is_bitfield";
  QEXCDR_MEMBER_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEXCDR_MEMBER_PRECONDITION(METHOD, isBitFieldOut == ((void *)0), return 0);
  *isBitFieldOut = self->_bits >= 0 ? 1 : 0;
  return 1;
}

int QEXCdrTypeCodeMember_get_bitfield_bits(const QEXCdrTypeCodeMember *self, int16_t *bitsOut) {
  static const char *const METHOD = "QEXCdrTypeCodeMember_get_bitfield_bits";
  QEXCDR_MEMBER_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEXCDR_MEMBER_PRECONDITION(METHOD, bitsOut == ((void *)0), return 0);
  *bitsOut = self->_bits;
  return 1;
}

int QEXCdrTypeCodeMember_get_ordinal(const QEXCdrTypeCodeMember *self, int32_t *ordinalOut) {
  static const char *const METHOD = "QEXCdrTypeCodeMember_get_ordinal";
  QEXCDR_MEMBER_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEXCDR_MEMBER_PRECONDITION(METHOD, ordinalOut == ((void *)0), return 0);
  *ordinalOut = self->_ordinal;
  return 1;
}

int QEXCdrTypeCodeMember_get_visibility(const QEXCdrTypeCodeMember *self, int16_t *visibilityOut) {
  static const char *const METHOD = "QEXCdrTypeCodeMember_get_visibility";
  QEXCDR_MEMBER_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEXCDR_MEMBER_PRECONDITION(METHOD, visibilityOut == ((void *)0), return 0);
  *visibilityOut = self->_visibility;
  return 1;
}

int QEXCdrTypeCodeMember_get_label_count(const QEXCdrTypeCodeMember *self, uint32_t *labelCountOut) {
  static const char *const METHOD = "QEXCdrTypeCodeMember_get_label_count";
  QEXCDR_MEMBER_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEXCDR_MEMBER_PRECONDITION(METHOD, labelCountOut == ((void *)0), return 0);
  *labelCountOut = self->_labelCount;
  return 1;
}

int QEXCdrTypeCodeMember_get_label(const QEXCdrTypeCodeMember *self, int32_t *labelOut, uint32_t labelIndex) {
  static const char *const METHOD = "QEXCdrTypeCodeMember_get_label";
  QEXCDR_MEMBER_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEXCDR_MEMBER_PRECONDITION(METHOD, labelOut == ((void *)0), return 0);
  if (self->_labelCount == 1) {
    *labelOut = self->_label;
    return 1;
  }
  if (self->_labels == nullptr) {
    return 0;
  }
  *labelOut = self->_labels[labelIndex];
  return 1;
}

int QEXCdrTypeCodeMember_set_labels(QEXCdrTypeCodeMember *self, const int32_t *labels, uint32_t count,
                                    uint8_t copy) {
  static const char *const METHOD = "QEXCdrTypeCodeMember_set_labels";
  QEXCDR_MEMBER_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEXCDR_MEMBER_PRECONDITION(METHOD, labels == ((void *)0), return 0);
  if (count < 2) {
    if (count == 1) {
      self->_label = labels[0];
    }
    QEXOsapiHeap_freeArray(self->_labels);
    self->_labels = nullptr;
  } else if (copy) {
    int32_t *array = self->_labels;
    if (array == nullptr ? QEXOsapiHeap_allocateArray(&array, count, "QEXCdrLong") == nullptr
                         : QEXOsapiHeap_reallocateArray(&array, count, "QEXCdrLong") == nullptr) {
      return 0;  // the member keeps its previous labels
    }
    memcpy(array, labels, count * sizeof(int32_t));
    self->_labels = array;
  } else {
    if (self->_labels != labels) {
      QEXOsapiHeap_freeArray(self->_labels);
    }
    self->_labels = const_cast<int32_t *>(labels);
  }
  self->_labelCount = count;
  return 1;
}
