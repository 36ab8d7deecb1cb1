// Reserialization: one member's value copied between a DynamicData sample's bytes (its own byte
// order and layout, walked with the stream cursor) and a plain CDR stream (standard CDR in that
// stream's byte order), value by value so that every primitive changes byte order on the way.
//
// What a sample holds may come from a peer: stored lengths are checked against the type's bounds
// and against the bytes left before anything is copied, and a string must carry its terminator.
#include <cstdint>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_search.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/cdr/stream.h"
#include "korvane/dds_dynamic_data_utility.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_index.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;

// Yields true when ex holds a failure. Where a call succeeded but returned a null type, it is
// called with DDS_EXCEPTION_BAD_TYPECODE and its result is ignored, since the caller returns false
// anyway.
constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

// The cursor embedded in the sample's stream, not a copy: moving it moves the walk itself, which
// the member walks below rely on.
QEXCdrStream *cdrOf(DDS_DynamicDataStream *stream) { return &stream->_cdr_stream; }

using Layout = DDS_DynamicDataPrimitiveLayout;
// Size and alignment of a kind's value. A size of 0 means the kind is not a primitive, and the two
// member functions then go on to their switch.
constexpr auto &primitiveLayout = DDS_DynamicDataStream_primitive_layoutI;

// A bound as the CDR collection operations take it, within 32 bits (an unbounded one is INT32_MAX
// or above); plus_one for strings, whose maximum counts the terminator.
uint32_t maximumOf(DDS_UnsignedLong bound, bool plus_one) {
  // The sum is made in 64 bits because a bound of 0xFFFFFFFF plus one would wrap to 0 in 32 bits,
  // and copyString would then refuse any string. Here it is clamped to 0xFFFFFFFF; a string bound
  // of 10 gives 11.
  const uint64_t maximum = static_cast<uint64_t>(bound) + (plus_one ? 1 : 0);
  return maximum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(maximum);
}

// *kind is assigned even when the lookup fails, so callers must test the result before using it.
bool kindOf(const DDS_TypeCode *type, DDS_TCKind *kind, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *kind = DDS_TypeCode_kind(type, &ex);
  return !tcFailed(method, ex, "kind");
}

// The element type of a sequence or array, aliases resolved, and its kind.
bool elementOf(const DDS_TypeCode *type, const DDS_TypeCode **element, DDS_TCKind *kind, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *content = DDS_TypeCode_content_type(type, &ex);
  if (tcFailed(method, ex, "content_type")) {
    return false;
  }
  // A lookup without an exception can still give no type; it is handled as a bad type code, so
  // that callers never receive a null element on success.
  if (content == nullptr) {
    tcFailed(method, DDS_EXCEPTION_BAD_TYPECODE, "content_type");
    return false;
  }
  if (!kindOf(content, kind, method)) {
    return false;
  }
  // The kind must be that of the resolved type: callers use it to choose between the bulk copy and
  // the element walk, and a sequence of an alias of a primitive has to take the bulk copy.
  if (*kind == DDS_TK_ALIAS) {
    content = DDS_TypeCode_resolve_alias(content, &ex);
    if (tcFailed(method, ex, "content_type")) {
      return false;
    }
    if (content == nullptr) {
      tcFailed(method, DDS_EXCEPTION_BAD_TYPECODE, "content_type");
      return false;
    }
    if (!kindOf(content, kind, method)) {
      return false;
    }
  }
  *element = content;
  // *element is set on this path alone; after a failure the caller's pointer keeps its old value.
  return true;
}

// A length word is 4 bytes on a 4-byte boundary. Padding is passed first and the room tested after
// it, because the read that follows relies on both; *length is left alone on failure.
bool readLength(QEXCdrStream *cdr, DDS_UnsignedLong *length) {
  if (!QEXCdrStream_align(cdr, 4) || !QEXCdrStream_checkSize(cdr, 4)) {
    return false;
  }
  QEXCdrStream_deserialize4ByteFast(cdr, length);
  return true;
}

// The writing counterpart of readLength: the same alignment and room test, applied to the
// destination before the word goes out.
bool writeLength(QEXCdrStream *cdr, DDS_UnsignedLong length) {
  if (!QEXCdrStream_align(cdr, 4) || !QEXCdrStream_checkSize(cdr, 4)) {
    return false;
  }
  QEXCdrStream_serialize4ByteFast(cdr, &length);
  return true;
}

// One primitive value: both streams aligned and checked, then converted to the destination's
// byte order.
bool copyPrimitive(QEXCdrStream *destination, QEXCdrStream *source, Layout layout) {
  // Each stream is aligned on its own, as the same value can lie at different offsets in the two:
  // an 8-byte value may need 4 bytes of padding in one and none in the other. Both must have room
  // before a byte is copied.
  if (!QEXCdrStream_align(source, layout.alignment) || !QEXCdrStream_checkSize(source, layout.size) ||
      !QEXCdrStream_align(destination, layout.alignment) || !QEXCdrStream_checkSize(destination, layout.size)) {
    return false;
  }
  switch (layout.size) {
    case 1:
      QEXCdrStream_serialize1ByteFromStreamFast(destination, source);
      break;
    case 2:
      QEXCdrStream_serialize2ByteFromStreamFast(destination, source);
      break;
    case 4:
      QEXCdrStream_serialize4ByteFromStreamFast(destination, source);
      break;
    case 8:
      QEXCdrStream_serialize8ByteFromStreamFast(destination, source);
      break;
    // Takes whatever size is not 1, 2, 4 or 8 as 16 bytes. Callers pass layouts with a size above
    // 0, so a new primitive size would need its own case here.
    default:
      QEXCdrStream_serialize16ByteFromStreamFast(destination, source);
      break;
  }
  return true;
}

// One string or wide string: its length L (terminator included) must satisfy 1 <= L <= maximum,
// its L characters must be there and the last one must be 0.
bool copyString(QEXCdrStream *destination, QEXCdrStream *source, uint32_t maximum, bool wide) {
  DDS_UnsignedLong length = 0;
  // Refusing length 0 also protects the subtraction below, where bytes minus width would otherwise
  // wrap around.
  if (!readLength(source, &length) || length == 0 || length > maximum) {
    return false;
  }
  // A wide character takes 4 bytes in both streams, so length counts characters and not bytes.
  const int32_t width = wide ? 4 : 1;
  // The product needs 64 bits: a wide length of 0x40000001 makes 0x100000004 bytes, which in 32
  // bits would shrink to 4 and pass the test against the remaining bytes.
  const uint64_t bytes = static_cast<uint64_t>(length) * static_cast<uint64_t>(width);
  if (bytes > static_cast<uint64_t>(QEXCdrStream_getRemainder(source))) {
    return false;
  }
  // Start of the last character: a wide string of length 3 has 12 bytes, and its terminator is
  // bytes 8 to 11. Each of its bytes must be 0, which makes the test independent of the source's
  // byte order.
  const char *last = QEXCdrStream_getCurrentPosition(source) + (bytes - static_cast<uint64_t>(width));
  for (int32_t i = 0; i < width; ++i) {
    if (last[i] != 0) {
      return false;
    }
  }
  // The destination is first touched here, after the checks, so a malformed string leaves no
  // length word behind. The element type passed on makes wide characters change byte order as
  // 4-byte units.
  return writeLength(destination, length) &&
         QEXCdrStream_serializePrimitiveArrayFromStream(destination, source, length,
                                                        wide ? QEX_CDR_WCHAR_TYPE : QEX_CDR_CHAR_TYPE) != 0;
}

bool stringBound(const DDS_TypeCode *type, uint32_t *maximum, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // The type's bound leaves the terminator out while the stored length counts it, hence the true
  // passed to maximumOf.
  const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
  if (tcFailed(method, ex, "length")) {
    return false;
  }
  *maximum = maximumOf(bound, true);
  return true;
}

// A sequence's length word read from source (at most the bound) and written to destination.
bool copySequenceLength(QEXCdrStream *destination, QEXCdrStream *source, const DDS_TypeCode *type,
                        DDS_UnsignedLong *length, const char *method) {
  // The length is written as soon as it passes the bound, ahead of the elements. A caller then has
  // to deliver exactly that many elements or fail as a whole.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
  if (tcFailed(method, ex, "length")) {
    return false;
  }
  // A stored length above the bound is malformed data, like an over-long string.
  return readLength(source, length) && *length <= bound && writeLength(destination, *length);
}

// An array's size comes from its type alone; neither stream holds a length word for it.
bool elementCount(const DDS_TypeCode *type, DDS_UnsignedLong *count, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *count = DDS_TypeCode_element_count(type, &ex);
  return !tcFailed(method, ex, "element_count");
}

// The discriminator at source copied to destination; source's position is left where it was.
bool copyDiscriminator(QEXCdrStream *destination, const QEXCdrStream *source, const DDS_TypeCode *unionType,
                       DDS_Long *value, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(unionType, &ex);
  if (tcFailed(method, ex, "discriminator_type")) {
    return false;
  }
  // Reading through a copy of the cursor keeps source on the discriminator. Both union cases
  // depend on this, as each of them reads it a second time to move past it.
  QEXCdrStream peek = *source;
  return DDS_DynamicDataUtility_deserialize_discriminator(&peek, discriminatorType, value) &&
         DDS_DynamicDataUtility_serialize_discriminator(destination, discriminatorType, *value);
}

// Whether a union's discriminator value selects a member (a label, else the default member).
bool selectsMember(const DDS_TypeCode *unionType, DDS_Long value, bool *selects, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // A negative index without an exception is a valid answer, not a failure: such a union consists
  // of its discriminator alone. The function's own result reports whether the lookup worked, and
  // *selects carries the answer.
  const DDS_Long index = DDS_TypeCode_find_member_by_discriminator(unionType, value, &ex);
  if (tcFailed(method, ex, "find_member_by_discriminator")) {
    return false;
  }
  *selects = index >= 0;
  return true;
}

// Skips the current member's stored value in a walk limited to key members.
bool skipStoredValue(DDS_DynamicDataStream *stream) {
  // The kind here is that of the container being walked. A sparse container's record states its
  // size, so the value is jumped over whole; elsewhere no size is stored, and the member's type
  // has to be walked to find where the value ends.
  if (DDS_DynamicDataSearch_get_kind(&stream->search) == DDS_TK_SPARSE) {
    return QEXCdrStream_incrementCurrentPosition(cdrOf(stream), static_cast<int32_t>(stream->_member_size)) != 0;
  }
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream->search);
  return type != nullptr && DDS_DynamicDataUtility_skip_compact_type(cdrOf(stream), type);
}

// A record of a sparse value written to the plain stream: header (the id and the value's size,
// padded to 4), value, padding. The header's size is written once the value is.
bool copySparseRecord(QEXCdrStream *destination, DDS_DynamicDataStream *source, DDS_Boolean key_only) {
  const DDS_Long id = DDS_DynamicDataSearch_get_member_id(&source->search);
  // The id goes into a 16-bit field, so values outside 1 to 0xFFFF are refused before the
  // narrowing cast. The size is written as 0 for now.
  if (id <= 0 || id > 0xFFFF || !QEXCdrStream_write_param_header(destination, static_cast<DDS_UnsignedShort>(id), 0)) {
    return false;
  }
  // The size takes the last two bytes of the header just written. Its address has to be taken now,
  // while the position still stands directly behind the header.
  char *sizeField = QEXCdrStream_getCurrentPosition(destination) - 2;
  // Within a record, alignment counts from the start of the value. The previous origin is kept so
  // that it can be put back for the next record.
  const QEXCdrStreamOrigin origin = QEXCdrStream_resetAlignment(destination);
  // The stored record may be longer than its value: the next record starts after all of it.
  QEXCdrStream *stored = cdrOf(source);
  char *valueStart = QEXCdrStream_getCurrentPosition(stored);
  const DDS_UnsignedLong recordSize = source->_member_size;
  char *valueOut = QEXCdrStream_getCurrentPosition(destination);
  // The member is copied by the general function, which may itself walk a nested type. The padding
  // is added before the alignment is restored, so it is still counted from the value's start.
  if (!DDS_DynamicDataStream_reserialize_from_member(destination, source, key_only) ||
      !QEXCdrStream_align(destination, 4)) {
    return false;
  }
  // Padding is included: a 5-byte value is recorded as 8.
  const int64_t written = QEXCdrStream_getCurrentPosition(destination) - valueOut;
  // Tested on the 64-bit difference, before the cast below cuts it to 16 bits.
  if (written > static_cast<int64_t>(DDS_DYNAMIC_DATA_SPARSE_MAX_CONTENT)) {
    return false;
  }
  // Without this the next record's header would be aligned relative to this record's value.
  QEXCdrStream_restoreAlignment(destination, origin);
  const uint16_t size = static_cast<uint16_t>(written);
  // The size in the destination's byte order.
  if (QEXCdrStream_getEndian(destination) == QEX_CDR_BIG_ENDIAN) {
    sizeField[0] = static_cast<char>(size >> 8);
    sizeField[1] = static_cast<char>(size & 0xFF);
  } else {
    sizeField[0] = static_cast<char>(size & 0xFF);
    sizeField[1] = static_cast<char>(size >> 8);
  }
  // A record of 12 bytes whose value used 5 leaves the source at valueStart + 12. When the
  // recorded size is 0, the source stays where copying the value left it.
  if (recordSize > 0) {
    return QEXCdrStream_setCurrentPosition(stored, valueStart + recordSize) != nullptr;
  }
  return true;
}

}  // namespace

// Copies the value of the member the source stands on and leaves the source behind it. Primitives
// and strings are copied directly; containers go through the subtype walk, which calls back here
// for each member it copies, so the recursion is as deep as the value's nesting. After a false
// result the destination may hold part of the value and must not be used.
DDS_Boolean DDS_DynamicDataStream_reserialize_from_member(QEXCdrStream *destination, DDS_DynamicDataStream *source,
                                                          DDS_Boolean key_only) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_reserialize_from_member";
  {
    const void *stream = destination;
    const void *from_stream = source;
    DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || from_stream == (0), return DDS_BOOLEAN_FALSE);
  }
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&source->search);
  if (type == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_TCKind kind = DDS_TK_NULL;
  if (!kindOf(type, &kind, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  QEXCdrStream *stored = cdrOf(source);
  const Layout primitive = primitiveLayout(kind);
  if (primitive.size > 0) {
    return copyPrimitive(destination, stored, primitive) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
      // A count of 0 lets the walk run until the type has no further members.
      return DDS_DynamicDataStream_reserialize_from_member_subtype(destination, source, 0, key_only);
    case DDS_TK_SPARSE: {
      if (!DDS_DynamicDataStream_reserialize_from_member_subtype(destination, source, 0, key_only)) {
        return DDS_BOOLEAN_FALSE;
      }
      // The walk ended on the stored list's end marker and passed it.
      const DDS_UnsignedShort end = DDS_DYNAMIC_DATA_SPARSE_END_ID;
      // The walk writes records but no end marker, so it is added here, as a bare 2-byte id. A
      // sparse value without members therefore consists of this marker alone.
      if (!QEXCdrStream_align(destination, 2) || !QEXCdrStream_checkSize(destination, 2)) {
        return DDS_BOOLEAN_FALSE;
      }
      QEXCdrStream_serialize2ByteFast(destination, &end);
      return DDS_BOOLEAN_TRUE;
    }
    case DDS_TK_UNION: {
      DDS_Long discriminator = 0;
      bool selects = false;
      // The discriminator is written before its member is looked up, and the stored one is still
      // unread afterwards. Both branches below start from that position.
      if (!copyDiscriminator(destination, stored, type, &discriminator, METHOD_NAME) ||
          !selectsMember(type, discriminator, &selects, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      DDS_DynamicDataStreamState state{};
      // Enters the union so that its own members can be selected. From here on results are
      // gathered in ok rather than returned, since the state has to be popped on failure too.
      DDS_DynamicDataStream_push_state(source, &state);
      bool ok = false;
      if (!selects) {
        // No member for the value: the union ends after its discriminator.
        DDS_Long ignored = 0;
        DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
        const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(type, &ex);
        // The stored discriminator still has to be read, though its value is not needed: otherwise
        // the next member would be read from the discriminator's bytes.
        ok = !tcFailed(METHOD_NAME, ex, "discriminator_type") &&
             DDS_DynamicDataUtility_deserialize_discriminator(stored, discriminatorType, &ignored);
      } else {
        // first_member reads the discriminator again and selects its member.
        ok = DDS_DynamicDataStream_first_member(source) &&
             DDS_DynamicDataStream_reserialize_from_member(destination, source, key_only);
      }
      DDS_DynamicDataStream_pop_state(source, &state);
      return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    case DDS_TK_STRING:
    case DDS_TK_WSTRING: {
      uint32_t maximum = 0;
      // The maximum counts the terminator, as copyString expects.
      return stringBound(type, &maximum, METHOD_NAME) &&
                     copyString(destination, stored, maximum, kind == DDS_TK_WSTRING)
                 ? DDS_BOOLEAN_TRUE
                 : DDS_BOOLEAN_FALSE;
    }
    case DDS_TK_SEQUENCE: {
      const DDS_TypeCode *element = nullptr;
      DDS_TCKind elementKind = DDS_TK_NULL;
      if (!elementOf(type, &element, &elementKind, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      // Primitive elements are copied in one call that handles the length word as well, so
      // copySequenceLength must not run on this path. The bound is passed along as the maximum.
      if (DDS_TCKind_is_primitive(elementKind)) {
        DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
        const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
        if (tcFailed(METHOD_NAME, ex, "length")) {
          return DDS_BOOLEAN_FALSE;
        }
        const auto index = static_cast<QEXCdrPrimitiveType>(DDS_TCKind_to_primitive_index(elementKind));
        return QEXCdrStream_serializePrimitiveSequenceFromStream(destination, stored, nullptr, maximumOf(bound, false),
                                                                 index) != 0
                   ? DDS_BOOLEAN_TRUE
                   : DDS_BOOLEAN_FALSE;
      }
      // Other elements can vary in size and have to be walked one by one, after the length word.
      DDS_UnsignedLong length = 0;
      if (!copySequenceLength(destination, stored, type, &length, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      // An empty sequence must end here: the walk takes a count of 0 as no limit, not as no
      // elements.
      return length == 0 ? DDS_BOOLEAN_TRUE
                         : DDS_DynamicDataStream_reserialize_from_member_subtype(destination, source, length, key_only);
    }
    case DDS_TK_ARRAY: {
      const DDS_TypeCode *element = nullptr;
      DDS_TCKind elementKind = DDS_TK_NULL;
      DDS_UnsignedLong count = 0;
      // The count comes from the type, so elements follow directly without a length word in either
      // stream.
      if (!elementOf(type, &element, &elementKind, METHOD_NAME) || !elementCount(type, &count, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      if (DDS_TCKind_is_primitive(elementKind)) {
        const auto index = static_cast<QEXCdrPrimitiveType>(DDS_TCKind_to_primitive_index(elementKind));
        return QEXCdrStream_serializePrimitiveArrayFromStream(destination, stored, count, index) != 0
                   ? DDS_BOOLEAN_TRUE
                   : DDS_BOOLEAN_FALSE;
      }
      // As with sequences, a count of 0 must not reach the walk, where it would lift the limit.
      return count == 0 ? DDS_BOOLEAN_TRUE
                        : DDS_DynamicDataStream_reserialize_from_member_subtype(destination, source, count, key_only);
    }
    default:
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s, "unexpected kind");
      return DDS_BOOLEAN_FALSE;
  }
}

// Walks the members or elements of the value the source stands on. With count 0 it runs to the
// end, and an empty container succeeds; with any other count exactly that many must be found, so a
// count of 3 with 2 stored elements gives false.
DDS_Boolean DDS_DynamicDataStream_reserialize_from_member_subtype(QEXCdrStream *destination,
                                                                  DDS_DynamicDataStream *source,
                                                                  DDS_UnsignedLong count, DDS_Boolean key_only) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_reserialize_from_member_subtype";
  {
    const void *stream = destination;
    const void *from_stream = source;
    DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || from_stream == (0), return DDS_BOOLEAN_FALSE);
  }
  DDS_DynamicDataStreamState state{};
  // Enters the value and saves the enclosing position. The single exit at the bottom pairs this
  // with the pop, which is why the loop breaks and does not return.
  DDS_DynamicDataStream_push_state(source, &state);
  const bool sparse = DDS_DynamicDataSearch_get_kind(&source->search) == DDS_TK_SPARSE;
  bool ok = true;
  // Having no first member is right for an open-ended walk but a failure when elements were
  // announced.
  if (!DDS_DynamicDataStream_first_member(source)) {
    ok = count == 0;
  } else {
    DDS_UnsignedLong handled = 0;
    for (;;) {
      // The key test comes before the sparse one, so a non-key member of a sparse value leaves no
      // record in the destination. Its stored bytes still have to be passed to reach the next
      // member.
      if (key_only && !DDS_DynamicDataSearch_is_member_key(&source->search)) {
        ok = skipStoredValue(source);
      } else if (sparse) {
        ok = copySparseRecord(destination, source, key_only);
      } else {
        ok = DDS_DynamicDataStream_reserialize_from_member(destination, source, key_only) != 0;
      }
      // Skipped members count as well, as count is a number of stored elements and not of written
      // ones.
      ++handled;
      // Leaving before the step to the next member keeps the walk from looking for an element
      // beyond the last one.
      if (!ok || (count != 0 && handled >= count)) {
        break;
      }
      // The copy or skip above has already moved past the value, so this step must not advance
      // over it again.
      if (!DDS_DynamicDataStream_next_member_no_advance(source)) {
        ok = count == 0;
        break;
      }
    }
  }
  DDS_DynamicDataStream_pop_state(source, &state);
  return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// The opposite direction: reads one value from the plain stream into the member the sample's
// stream stands on. The types again come from the sample, and the writing goes through its
// embedded cursor. Room in the sample is tested, not made, by copyPrimitive and writeLength. After
// a false result the member may be partly written.
DDS_Boolean DDS_DynamicDataStream_reserialize_to_member(DDS_DynamicDataStream *destination, QEXCdrStream *source,
                                                        DDS_Boolean key_only) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_reserialize_to_member";
  {
    const void *stream = destination;
    const void *from_stream = source;
    DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || from_stream == (0), return DDS_BOOLEAN_FALSE);
  }
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&destination->search);
  if (type == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_TCKind kind = DDS_TK_NULL;
  if (!kindOf(type, &kind, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  QEXCdrStream *sample = cdrOf(destination);
  const Layout primitive = primitiveLayout(kind);
  if (primitive.size > 0) {
    return copyPrimitive(sample, source, primitive) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
      return DDS_DynamicDataStream_reserialize_to_member_subtype(destination, source, 0, key_only);
    case DDS_TK_SPARSE:
      // A sample's sparse value is made of records a plain stream does not carry.
      return DDS_BOOLEAN_FALSE;
    case DDS_TK_UNION: {
      DDS_Long discriminator = 0;
      bool selects = false;
      DDS_DynamicDataStreamState state{};
      // Entered before the discriminator is written, and left through the one pop below whether or
      // not the copy succeeds.
      DDS_DynamicDataStream_push_state(destination, &state);
      bool ok = copyDiscriminator(sample, source, type, &discriminator, METHOD_NAME) &&
                selectsMember(type, discriminator, &selects, METHOD_NAME);
      if (ok) {
        DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
        const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(type, &ex);
        DDS_Long ignored = 0;
        // copyDiscriminator left the source in front of the discriminator, so it is read once more
        // to reach the member's value. The source is a plain stream, with no first_member to do
        // this.
        ok = !tcFailed(METHOD_NAME, ex, "discriminator_type") &&
             DDS_DynamicDataUtility_deserialize_discriminator(source, discriminatorType, &ignored);
      }
      if (ok && selects) {
        // The member is chosen from the value just read instead of from the sample's bytes. With
        // labels 1 and 2 and a default member, a value of 7 fails the first lookup and takes the
        // default; a value that selects nothing never gets here.
        ok = (DDS_DynamicDataSearch_find_in_type(&destination->search, nullptr, discriminator) ||
              DDS_DynamicDataSearch_select_union_default(&destination->search)) &&
             DDS_DynamicDataStream_reserialize_to_member(destination, source, key_only);
      }
      DDS_DynamicDataStream_pop_state(destination, &state);
      return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    case DDS_TK_STRING:
    case DDS_TK_WSTRING: {
      uint32_t maximum = 0;
      // The same checks as in the other direction: the bound, the remaining bytes and the
      // terminator are tested before the sample is changed.
      return stringBound(type, &maximum, METHOD_NAME) && copyString(sample, source, maximum, kind == DDS_TK_WSTRING)
                 ? DDS_BOOLEAN_TRUE
                 : DDS_BOOLEAN_FALSE;
    }
    case DDS_TK_SEQUENCE: {
      const DDS_TypeCode *element = nullptr;
      DDS_TCKind elementKind = DDS_TK_NULL;
      if (!elementOf(type, &element, &elementKind, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      // One call moves the length word and the elements, with the sample as the destination.
      if (DDS_TCKind_is_primitive(elementKind)) {
        DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
        const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
        if (tcFailed(METHOD_NAME, ex, "length")) {
          return DDS_BOOLEAN_FALSE;
        }
        const auto index = static_cast<QEXCdrPrimitiveType>(DDS_TCKind_to_primitive_index(elementKind));
        return QEXCdrStream_serializePrimitiveSequenceFromStream(sample, source, nullptr, maximumOf(bound, false),
                                                                 index) != 0
                   ? DDS_BOOLEAN_TRUE
                   : DDS_BOOLEAN_FALSE;
      }
      DDS_UnsignedLong length = 0;
      // The length is checked against the type's bound before it enters the sample.
      if (!copySequenceLength(sample, source, type, &length, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      // Returning for 0 is necessary here too, because the walk would read it as no limit.
      return length == 0 ? DDS_BOOLEAN_TRUE
                         : DDS_DynamicDataStream_reserialize_to_member_subtype(destination, source, length, key_only);
    }
    case DDS_TK_ARRAY: {
      const DDS_TypeCode *element = nullptr;
      DDS_TCKind elementKind = DDS_TK_NULL;
      DDS_UnsignedLong count = 0;
      if (!elementOf(type, &element, &elementKind, METHOD_NAME) || !elementCount(type, &count, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      if (DDS_TCKind_is_primitive(elementKind)) {
        const auto index = static_cast<QEXCdrPrimitiveType>(DDS_TCKind_to_primitive_index(elementKind));
        return QEXCdrStream_serializePrimitiveArrayFromStream(sample, source, count, index) != 0 ? DDS_BOOLEAN_TRUE
                                                                                                : DDS_BOOLEAN_FALSE;
      }
      // An array without elements is complete at once; passing 0 on would start an unlimited walk.
      return count == 0 ? DDS_BOOLEAN_TRUE
                        : DDS_DynamicDataStream_reserialize_to_member_subtype(destination, source, count, key_only);
    }
    default:
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s, "unexpected kind");
      return DDS_BOOLEAN_FALSE;
  }
}

// Fills the members or elements of the sample's current value from the plain stream, with the same
// meaning of count as in the other direction. It steps with the search functions, which move
// through the type, because the members have yet to be written; the sample's cursor moves on as
// values are stored.
DDS_Boolean DDS_DynamicDataStream_reserialize_to_member_subtype(DDS_DynamicDataStream *destination,
                                                                QEXCdrStream *source, DDS_UnsignedLong count,
                                                                DDS_Boolean key_only) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_reserialize_to_member_subtype";
  {
    const void *stream = destination;
    const void *from_stream = source;
    DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || from_stream == (0), return DDS_BOOLEAN_FALSE);
  }
  DDS_DynamicDataStreamState state{};
  DDS_DynamicDataStream_push_state(destination, &state);
  bool ok = true;
  if (!DDS_DynamicDataSearch_first_member(&destination->search)) {
    ok = count == 0;
  } else {
    const bool sparse = DDS_DynamicDataSearch_get_kind(&destination->search) == DDS_TK_SPARSE;
    DDS_UnsignedLong handled = 0;
    for (;;) {
      // A key-only source carries no bytes for a non-key member, so nothing is read from it. The
      // member is zeroed in the sample instead, which keeps the layout complete and leaves no
      // earlier content in it.
      if (key_only && !DDS_DynamicDataSearch_is_member_key(&destination->search)) {
        ok = DDS_DynamicDataStream_zero_current_member(destination) != 0;
      } else if (sparse) {
        // Fails for the same reason as the sparse case above: the plain stream has no records to
        // fill these from.
        ok = false;
      } else {
        ok = DDS_DynamicDataStream_reserialize_to_member(destination, source, key_only) != 0;
      }
      ++handled;
      if (!ok || (count != 0 && handled >= count)) {
        break;
      }
      // Running out of members ends an open-ended walk normally, but is a failure when count asked
      // for more.
      if (!DDS_DynamicDataSearch_next_member(&destination->search)) {
        ok = count == 0;
        break;
      }
    }
  }
  // Reached from each way out of the loop, so the caller's stream is back on the enclosing member
  // even after a failure.
  DDS_DynamicDataStream_pop_state(destination, &state);
  return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}
