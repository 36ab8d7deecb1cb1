// Type codes of the type representation: the member records of the static form, every accessor over
// both forms, equality, the writer and reader of the serialized form, copies of stream-form type
// codes, the destroyer of static ones, the whole-type tests, IDL printing and default samples.
//
// A type code reaches these functions through one pointer that either addresses a static record
// (generated code, the type-code factory) or the serialized bytes themselves (the stream form, told
// apart by the marker in its first word). Accessors never build a record from a stream: they read
// the answer out of the bytes, bounded by the type code's own total length.
//
// A serialized type code that comes from a peer is checked once, on receipt, against the length of
// the parameter that carried it (QEXCdrTypeCode_validateStream): every nested type code, member,
// representation and string must end inside its parent, every nested type code must carry the stream
// marker (bytes of a peer are never read as a static record), and nesting is limited in depth. Only
// a checked type code is handed to the accessors.
//
// Results: integer booleans (1 success, 0 failure) with answers in out-arguments, or pointers that
// are null on failure. Booleans are octets (0 or 1).
#pragma once

#include <cstdint>

#include "cdr/type_code.h"
#include "containers/buffer_pool.h"
#include "korvane/types/type_code.h"

// ---------------------------------------------------------------------------------------------
// Constant type codes: the null kind and the primitives; shared, never freed.
// ---------------------------------------------------------------------------------------------
extern QEXCdrTypeCode QEX_CDR_NULL_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_BOOLEAN_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_OCTET_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_SHORT_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_USHORT_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_LONG_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_ULONG_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_LONGLONG_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_ULONGLONG_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_FLOAT_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_DOUBLE_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_LONGDOUBLE_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_CHAR_TYPE_CODE;
extern QEXCdrTypeCode QEX_CDR_WCHAR_TYPE_CODE;

// Deepest nesting of type codes that a peer's type code may have, and that the whole-type walks of
// static type codes follow before they give up (a self-containing record would never end).
constexpr int32_t QEX_CDR_TYPE_CODE_MAX_DEPTH = 100;

// Kind classes.
int QEXCdrTypeCode_isPrimitive(const QEXCdrTypeCode *self);  // kind null or primitive
int QEXCdrTypeCodeUtils_isAggregationKind(QEXCdrTCKind kind);  // struct, union, value, sparse
int QEXCdrTypeCodeUtils_isPrimitiveKind(QEXCdrTCKind kind);    // 1-9, 17-20

// ---------------------------------------------------------------------------------------------
// Accessors (both forms)
// ---------------------------------------------------------------------------------------------
int QEXCdrTypeCode_getKindAndModifiers(const QEXCdrTypeCode *self, uint32_t *kind, uint8_t stripModifiers);
int QEXCdrTypeCode_get_extensibility_kind(const QEXCdrTypeCode *self, QEXCdrExtensibilityKind *extKind);
int QEXCdrTypeCode_get_member_count(const QEXCdrTypeCode *self, uint32_t *count);
const QEXCdrTypeCodeMember *QEXCdrTypeCode_get_member(const QEXCdrTypeCode *self, int32_t index);
const char *QEXCdrTypeCode_get_member_name(const QEXCdrTypeCode *self, int32_t memberIndex);
const QEXCdrTypeCode *QEXCdrTypeCode_get_member_type(const QEXCdrTypeCode *self, int32_t memberIndex);
int QEXCdrTypeCode_get_member_flags(const QEXCdrTypeCode *self, int32_t memberIndex, uint8_t *memberFlags);
int QEXCdrTypeCode_is_member_key(const QEXCdrTypeCode *self, int32_t memberIndex, uint8_t *isKey);
int QEXCdrTypeCode_is_member_required(const QEXCdrTypeCode *self, int32_t memberIndex, uint8_t *isRequired);
int QEXCdrTypeCode_is_member_pointer(const QEXCdrTypeCode *self, int32_t memberIndex, uint8_t *isPointer);
int QEXCdrTypeCode_is_member_bitfield(const QEXCdrTypeCode *self, int32_t memberIndex, uint8_t *isBitField);
int QEXCdrTypeCode_get_member_bitfield_bits(const QEXCdrTypeCode *self, int32_t memberIndex, int16_t *bits);
int QEXCdrTypeCode_get_member_visibility(const QEXCdrTypeCode *self, int32_t memberIndex, int16_t *visibility);
int QEXCdrTypeCode_get_member_label_count(const QEXCdrTypeCode *self, int32_t memberIndex, uint32_t *labelCount);
int QEXCdrTypeCode_get_member_label(const QEXCdrTypeCode *self, int32_t memberIndex, int32_t labelIndex,
                                    int32_t *label);
int QEXCdrTypeCode_get_member_ordinal(const QEXCdrTypeCode *self, int32_t memberIndex, int32_t *ordinal);
int QEXCdrTypeCode_get_representation_count(const QEXCdrTypeCode *self, int32_t memberIndex,
                                            uint16_t *representationCount);
int QEXCdrTypeCode_get_representation_id(const QEXCdrTypeCode *self, int32_t memberIndex, int32_t repIndex,
                                         int32_t *fieldId);
const QEXCdrTypeCode *QEXCdrTypeCode_get_representation_type(const QEXCdrTypeCode *self, int32_t memberIndex,
                                                             int32_t repIndex);
int QEXCdrTypeCode_get_representation_bitfield_bits(const QEXCdrTypeCode *self, int32_t memberIndex,
                                                    int32_t repIndex, int16_t *bits);
int QEXCdrTypeCode_is_representation_pointer(const QEXCdrTypeCode *self, int32_t memberIndex, int32_t repIndex,
                                             uint8_t *isPointer);
int QEXCdrTypeCode_is_representation_bitfield(const QEXCdrTypeCode *self, int32_t memberIndex, int32_t repIndex,
                                              uint8_t *isBitField);
int QEXCdrTypeCode_get_length(const QEXCdrTypeCode *self, uint32_t *length);
int QEXCdrTypeCode_get_array_dimension_count(const QEXCdrTypeCode *self, uint32_t *dimensionCount);
int QEXCdrTypeCode_get_array_dimension(const QEXCdrTypeCode *self, int32_t index, uint32_t *dimension);
const QEXCdrTypeCode *QEXCdrTypeCode_get_content_type(const QEXCdrTypeCode *self);
const QEXCdrTypeCode *QEXCdrTypeCode_get_concrete_base_type(const QEXCdrTypeCode *self);
int QEXCdrTypeCode_get_type_modifier(const QEXCdrTypeCode *self, int16_t *modifier);
int QEXCdrTypeCode_get_default_index(const QEXCdrTypeCode *self, int32_t *index);
const QEXCdrTypeCode *QEXCdrTypeCode_get_discriminator_label(const QEXCdrTypeCode *self);
int QEXCdrTypeCode_is_alias_pointer(const QEXCdrTypeCode *self, uint8_t *isPointer);
int QEXCdrTypeCode_is_indexed(const QEXCdrTypeCode *self, uint8_t *isIndexed);
int QEXCdrTypeCode_is_keyed(const QEXCdrTypeCode *self, uint8_t *isKeyed);

// Readers of the stream form (besides the two of the CDR layer). The stream comes from
// QEXCdrTypeCode_initStreamReader; every read stays inside the type code, and a member's or
// representation's reads inside its own length.
int QEXCdrTypeCode_skipStreamTypeCode(QEXCdrStream *stream);
int QEXCdrTypeCode_gotoStreamMember(QEXCdrStream *stream, int32_t memberIndex);
int QEXCdrTypeCode_gotoStreamRepresentation(QEXCdrStream *stream, int32_t memberIndex, int32_t repIndex);

// Checks a serialized type code received in a parameter of length bytes, its whole tree once: 1 when
// it is sound and accessors may read it; its total length (6 + body length) in *typeCodeLength when
// that is not null. Refusals are not logged (the caller logs the dropped parameter).
int QEXCdrTypeCode_validateStream(const void *buffer, uint32_t length, uint32_t *typeCodeLength);

// ---------------------------------------------------------------------------------------------
// Whole type codes
// ---------------------------------------------------------------------------------------------
int QEXCdrTypeCode_equal(const QEXCdrTypeCode *self, const QEXCdrTypeCode *typeCode, uint8_t *equal);
int QEXCdrTypeCode_equalRepresentation(const QEXCdrTypeCode *self, const QEXCdrTypeCode *typeCode,
                                       int32_t memberIndex, int32_t repIndex, uint8_t *equal);
// 6 + body length for the stream form; -1 for a static type code.
int32_t QEXCdrTypeCode_length(const QEXCdrTypeCode *self);
int QEXCdrTypeCode_initialize_stream(QEXCdrTypeCode *typeCode, uint16_t length);
QEXCdrTypeCode *QEXCdrTypeCode_create_stream(uint16_t length);
int QEXCdrTypeCode_copy_stream(QEXCdrTypeCode *dst, const QEXCdrTypeCode *src);
// Takes the serialized type code at the stream's position (bounded by the stream's window, the
// parameter that carries it) into a buffer of the pool, after checking its whole tree.
int QEXCdrTypeCode_deserializeTypeCode(void *context, QEXCdrTypeCode **typeCode, QEXCdrStream *stream,
                                       REDAFastBufferPool *pool);
// Writes the type code in the serialized form; the argument list of a type plug-in's serializer.
// maxSize points to the largest number of bytes (unsigned 32 bits) the type code may take, padding
// before it included.
int QEXCdrTypeCode_serializeTypeCode(void *endpointData, const QEXCdrTypeCode *typeCode, QEXCdrStream *stream,
                                     int serializeEncapsulation, QEXEncapsulationId encapsulationId,
                                     int serializeSample, void *maxSize);
// The serialized sizes the writer writes: 1 with the size of a static type code's body, a member's
// body or a representation's body from the absolute stream offset just after its length field; 0
// when the type code cannot be written (a part above 65535 bytes, a missing type, a failing query).
int QEXCdrTypeCode_getSerializedBodySize(const QEXCdrTypeCode *self, uint32_t offset, uint32_t *size);
int QEXCdrTypeCode_getMemberSerializedSize(const QEXCdrTypeCode *self, int32_t memberIndex, uint32_t offset,
                                           uint32_t *size);
int QEXCdrTypeCode_getRepresentationSerializedSize(const QEXCdrTypeCode *self, int32_t memberIndex,
                                                   int32_t repIndex, uint32_t offset, uint32_t *size);
int QEXCdrTypeCode_serializeMember(void *endpointData, const QEXCdrTypeCode *self, int32_t memberIndex,
                                   QEXCdrStream *stream, int serializeEncapsulation,
                                   QEXEncapsulationId encapsulationId, int serializeSample, void *maxSize);
int QEXCdrTypeCode_serializeRepresentation(void *endpointData, const QEXCdrTypeCode *self, int32_t memberIndex,
                                           int32_t repIndex, QEXCdrStream *stream, int serializeEncapsulation,
                                           QEXEncapsulationId encapsulationId, int serializeSample,
                                           void *maxSize);
void QEXCdrTypeCode_destroyTypeCode(QEXCdrTypeCode *self);
int QEXCdrTypeCode_is_serializable(const QEXCdrTypeCode *self, uint8_t *serializable);
int QEXCdrTypeCodeUtils_type_uses_inheritance(const QEXCdrTypeCode *tc, uint8_t *answer);

// ---------------------------------------------------------------------------------------------
// IDL printing (to QEXLog_printf)
// ---------------------------------------------------------------------------------------------
int QEXCdrTypeCode_print_IDL(const QEXCdrTypeCode *self, int indent);
int QEXCdrTypeCode_printTypeName(const QEXCdrTypeCode *self);
const char *QEXCdrTypeCode_extensibilityKindToString(QEXCdrExtensibilityKind kind);

// ---------------------------------------------------------------------------------------------
// Default samples
// ---------------------------------------------------------------------------------------------
int QEXCdrTypeCode_initSerializedSample(const QEXCdrTypeCode *typeCode, uint8_t considerMemberHeader,
                                        uint32_t *cdrSize, QEXCdrStream *stream);
int QEXCdrTypeCode_initPrimitiveSampleToDefault(const QEXCdrTypeCode *typeCode, uint32_t *cdrSize,
                                                QEXCdrStream *stream);
int QEXCdrTypeCode_initPrimitiveSampleToValue(QEXCdrTCKind kind, uint32_t *cdrSize, QEXCdrStream *stream,
                                              int64_t value);
int QEXCdrTypeCode_selectDefaultDiscriminator(const QEXCdrTypeCode *typeCode, const QEXCdrTypeCode **memberType,
                                              int32_t *discValue, int32_t *memberId);
int QEXCdrTypeCode_needsExtendedMemberHeader(QEXCdrTCKind kind, int32_t memberId);
