// The member records of a type code's static form, with their accessors, and the extensibility kinds.
#pragma once

#include <cstdint>

#include "korvane/cdr/type_code.h"

// ---------------------------------------------------------------------------------------------
// Members of the static form
// ---------------------------------------------------------------------------------------------
constexpr uint8_t QEX_CDR_TYPE_CODE_KEY_MEMBER = 0x01;
constexpr uint8_t QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER = 0x02;
constexpr uint8_t QEX_CDR_TYPE_CODE_NONKEY_MEMBER = 0x00;  // optional

constexpr int16_t QEX_CDR_PRIVATE_MEMBER = 0;
constexpr int16_t QEX_CDR_PUBLIC_MEMBER = 1;

constexpr int16_t QEX_CDR_VM_NONE = 0;
constexpr int16_t QEX_CDR_VM_CUSTOM = 1;
constexpr int16_t QEX_CDR_VM_ABSTRACT = 2;
constexpr int16_t QEX_CDR_VM_TRUNCATABLE = 3;

constexpr int16_t QEX_CDR_NOT_BITFIELD = -1;

// One representation of a member (sparse types hold several).
struct QEXCdrTypeCodeRepresentation {
  int32_t _id;
  uint8_t _isPointer;
  int16_t _bits;              // -1: no bitfield
  QEXCdrTypeCode *_typeCode;
};

// One member of a struct, value, union, enum or sparse type; the first representation is inline.
struct QEXCdrTypeCodeMember {
  char *_name;
  int32_t _id;
  uint8_t _isPointer;
  int16_t _bits;              // -1: no bitfield
  QEXCdrTypeCode *_typeCode;
  int32_t _ordinal;           // enumerators
  uint32_t _labelCount;
  int32_t _label;             // the label when there is exactly one
  int32_t *_labels;           // the labels when there are two or more; owned
  uint8_t _flags;             // 0x1 key, 0x2 required (not key), 0 optional
  int16_t _visibility;        // 0 private, 1 public
  uint16_t _representationCount;
  QEXCdrTypeCodeRepresentation *_representations;  // null when only the inline one exists
};

// The two flag tests, shared by both forms.
inline int QEXCdrTypeCodeMember_flagsAreKey(uint8_t flags) { return (flags & 0x01) != 0; }
inline int QEXCdrTypeCodeMember_flagsAreRequired(uint8_t flags) { return (flags & 0x03) != 0; }

const char *QEXCdrTypeCodeMember_get_name(const QEXCdrTypeCodeMember *self);
QEXCdrTypeCode *QEXCdrTypeCodeMember_get_type(const QEXCdrTypeCodeMember *self);
int QEXCdrTypeCodeMember_get_id(const QEXCdrTypeCodeMember *self, uint16_t representationIndex, int32_t *idOut);
int QEXCdrTypeCodeMember_get_flags(const QEXCdrTypeCodeMember *self, uint8_t *memberFlagsOut);
int QEXCdrTypeCodeMember_is_key(const QEXCdrTypeCodeMember *self, uint8_t *isKeyOut);
int QEXCdrTypeCodeMember_is_required(const QEXCdrTypeCodeMember *self, uint8_t *isRequiredOut);
int QEXCdrTypeCodeMember_is_pointer(const QEXCdrTypeCodeMember *self, uint8_t *isPointerOut);
int QEXCdrTypeCodeMember_is_bitfield(const QEXCdrTypeCodeMember *self, uint8_t *isBitFieldOut);
int QEXCdrTypeCodeMember_get_bitfield_bits(const QEXCdrTypeCodeMember *self, int16_t *bitsOut);
int QEXCdrTypeCodeMember_get_ordinal(const QEXCdrTypeCodeMember *self, int32_t *ordinalOut);
int QEXCdrTypeCodeMember_get_visibility(const QEXCdrTypeCodeMember *self, int16_t *visibilityOut);
int QEXCdrTypeCodeMember_get_label_count(const QEXCdrTypeCodeMember *self, uint32_t *labelCountOut);
int QEXCdrTypeCodeMember_get_label(const QEXCdrTypeCodeMember *self, int32_t *labelOut, uint32_t labelIndex);
// Stores count labels: one inline, two or more in the member's own heap array (copied when copy is
// set, else the caller's heap array is taken over). A replaced array is freed.
int QEXCdrTypeCodeMember_set_labels(QEXCdrTypeCodeMember *self, const int32_t *labels, uint32_t count,
                                    uint8_t copy);

// Extensibility kinds.
enum QEXCdrExtensibilityKind : int32_t {
  FINAL_EXTENSIBILITY = 0,
  EXTENSIBLE_EXTENSIBILITY = 1,
  MUTABLE_EXTENSIBILITY = 2,
};
