// Type codes as the CDR layer sees them: the static record that generated code and the type-code
// factory fill, or the serialized form itself (the stream form, told apart by the marker bit in its
// first word). The kind and the name are read here from either form; the full set of accessors
// lives with the type representation.
#pragma once

#include <cstdint>

#include "korvane/cdr/stream.h"

enum QEXCdrTCKind : uint32_t {
  QEX_CDR_TK_NULL = 0,
  QEX_CDR_TK_SHORT = 1,
  QEX_CDR_TK_LONG = 2,
  QEX_CDR_TK_USHORT = 3,
  QEX_CDR_TK_ULONG = 4,
  QEX_CDR_TK_FLOAT = 5,
  QEX_CDR_TK_DOUBLE = 6,
  QEX_CDR_TK_BOOLEAN = 7,
  QEX_CDR_TK_CHAR = 8,
  QEX_CDR_TK_OCTET = 9,
  QEX_CDR_TK_STRUCT = 10,
  QEX_CDR_TK_UNION = 11,
  QEX_CDR_TK_ENUM = 12,
  QEX_CDR_TK_STRING = 13,
  QEX_CDR_TK_SEQUENCE = 14,
  QEX_CDR_TK_ARRAY = 15,
  QEX_CDR_TK_ALIAS = 16,
  QEX_CDR_TK_LONGLONG = 17,
  QEX_CDR_TK_ULONGLONG = 18,
  QEX_CDR_TK_LONGDOUBLE = 19,
  QEX_CDR_TK_WCHAR = 20,
  QEX_CDR_TK_WSTRING = 21,
  QEX_CDR_TK_VALUE = 22,
  QEX_CDR_TK_SPARSE = 23,
  QEX_CDR_TK_RAW_BYTES = 126,
  QEX_CDR_TK_RAW_BYTES_KEYED = 127,
};

constexpr uint32_t QEX_CDR_TYPE_CODE_INDEXED = 0x8000;
constexpr uint32_t QEX_CDR_TYPE_CODE_FINAL = 0x4000;
constexpr uint32_t QEX_CDR_TYPE_CODE_MUTABLE = 0x2000;
constexpr uint32_t QEX_CDR_TYPE_CODE_MODIFIER_MASK = 0xff00;
constexpr uint32_t QEX_CDR_TYPE_CODE_STREAM_MARKER = 0x80000000u;

struct QEXCdrTypeCodeMember;

// The static form.
struct QEXCdrTypeCode {
  uint32_t _kind;                      // kind word: the kind and modifier bits; bits 7 and 31 clear
  uint8_t _isPointer;                  // an alias for a pointer to its content type
  int32_t _defaultIndex;               // a union's default member, else -1
  char *_name;                         // scoped name of named kinds, else null
  QEXCdrTypeCode *_typeCode;           // element, aliased, discriminator or base type
  uint32_t _length;                    // bound, or the single dimension of an array
  uint32_t _dimensionCount;
  uint32_t *_dimensions;               // all dimensions when there are more than one
  uint32_t _memberCount;
  QEXCdrTypeCodeMember *_members;
  int16_t _typeModifier;
  void *_index;                        // present only with the indexed bit
};

// 1 with the kind (modifier bits cleared), 0 on failure.
int QEXCdrTypeCode_get_kind(const QEXCdrTypeCode *self, QEXCdrTCKind *kind);
// The fully qualified name of a named kind, or null; for the stream form it points into its bytes.
const char *QEXCdrTypeCode_get_name(const QEXCdrTypeCode *self);

// Readers of the stream form, bounded by the type code's own total length.
int32_t QEXCdrTypeCode_initStreamReader(const QEXCdrTypeCode *self, QEXCdrStream *stream);
const char *QEXCdrTypeCode_skipStreamString(QEXCdrStream *stream);
