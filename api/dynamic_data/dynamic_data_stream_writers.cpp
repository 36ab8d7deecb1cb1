// The stream writers: room for one member's value in a sample's bytes, the cursor left at it.
#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/dds_dynamic_data_utility.h"
#include "korvane/dds_log.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
// The limit of a record's 16-bit length field. Rounded lengths are compared with it, so 65533
// already fails, as it becomes 65536.
constexpr int64_t kMaxRecord = 65535;

constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

// Gives record lengths their multiple of 4: 13 becomes 16, 16 stays.
int64_t align4(int64_t size) { return (size + 3) / 4 * 4; }

// True once the sample's format has a sparse section. From then on assertMember appends new
// members as records even if the type itself is not sparse.
bool hasSparseSection(const DDS_DynamicDataBuffer *buffer) {
  const DDS_DynamicDataFormat &format = buffer->_format;
  for (DDS_Long i = 0; i < format.section_count && i < DDS_DYNAMIC_DATA_FORMAT_MAX_SECTIONS; ++i) {
    if (format.sections[i].kind == DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE) {
      return true;
    }
  }
  return false;
}

// The cursor over the data (length: the data size), at offset.
void pointAtData(DDS_DynamicDataStream *stream, int32_t offset) {
  // The stream ends at the data size here, not at the storage's end as in
  // DDS_DynamicDataStream_point_at_endI. DDS_DynamicDataStream_insert_spaceI depends on this to
  // move just the bytes that belong to the sample.
  QEXCdrStream *cdr = &stream->_cdr_stream;
  QEXCdrStream_set(cdr, DDS_DynamicDataBuffer_get_storage(stream->_buffer),
                   static_cast<int32_t>(DDS_DynamicDataBuffer_get_data_size(stream->_buffer)));
  // The same origin as in DDS_DynamicDataStream_point_at_endI, so both cursors pad a value alike.
  cdr->_relativeOffset = -static_cast<int64_t>(DDS_DynamicDataBuffer_get_initial_alignment(stream->_buffer));
  QEXCdrStream_setCurrentPositionOffset(cdr, offset);
}


// Offset of the position from the first data byte, whatever section the cursor is over.
int64_t dataOffset(const DDS_DynamicDataStream *stream) {
  // Valid only while the cursor points into the buffer's present storage, so it must be taken
  // before a call that may replace that storage.
  return stream->_cdr_stream._currentPosition - DDS_DynamicDataBuffer_get_storage(stream->_buffer);
}

// True tells the writer to stop. A writer needs a stream that may be changed and whose
// member_index is still 0.
bool writerPreconditionFailed(const DDS_DynamicDataStream *stream, const char *method) {
  DDSLog_precondition(SUB, method, stream == (0) || stream->_is_const || stream->member_index != 0, return true);
  return false;
}

// The result 0 marks a kind without a fixed size; assertPrimitive and assertCollection answer it
// with DDS_RETCODE_ILLEGAL_OPERATION. Wide characters and enums take 4 bytes.
int32_t primitiveSize(DDS_TCKind kind) {
  switch (kind) {
    case DDS_TK_CHAR:
    case DDS_TK_OCTET:
    case DDS_TK_BOOLEAN:
      return 1;
    case DDS_TK_SHORT:
    case DDS_TK_USHORT:
      return 2;
    case DDS_TK_WCHAR:
    case DDS_TK_LONG:
    case DDS_TK_ULONG:
    case DDS_TK_FLOAT:
    case DDS_TK_ENUM:
      return 4;
    case DDS_TK_LONGLONG:
    case DDS_TK_ULONGLONG:
    case DDS_TK_DOUBLE:
      return 8;
    case DDS_TK_LONGDOUBLE:
      return 16;
    default:
      return 0;
  }
}

// The signed or unsigned partner of a kind of one width (the kind itself for the others).
DDS_TCKind partnerOf(DDS_TCKind kind) {
  switch (kind) {
    case DDS_TK_SHORT:
      return DDS_TK_USHORT;
    case DDS_TK_USHORT:
      return DDS_TK_SHORT;
    case DDS_TK_LONG:
      return DDS_TK_ULONG;
    case DDS_TK_ULONG:
      return DDS_TK_LONG;
    case DDS_TK_LONGLONG:
      return DDS_TK_ULONGLONG;
    case DDS_TK_ULONGLONG:
      return DDS_TK_LONGLONG;
    default:
      return kind;
  }
}

// An enum member is stored in 4 bytes and so takes a long or an unsigned long. With java set, the
// other signedness is accepted too, as Java has no unsigned counterpart for these integers: a
// short may go into an unsigned short member.
bool primitiveMatches(DDS_TCKind memberKind, DDS_TCKind kind, bool java) {
  if (memberKind == kind || (memberKind == DDS_TK_ENUM && (kind == DDS_TK_LONG || kind == DDS_TK_ULONG))) {
    return true;
  }
  return java && memberKind == partnerOf(kind);
}

// What a writer asks of the member and reserves for its value.
struct WriterSpec {
  // For a collection this is the kind of its elements.
  DDS_TCKind kind;
  bool java;
  bool string;                 // a string writer: kind string or wide string
  DDS_UnsignedLong length;     // characters of the string
  // Includes the frame: the length word and terminator of a string, or the length word and any
  // padding ahead of a sequence's elements.
  int64_t size;                // bytes reserved for the value
  int32_t alignment;           // of the value
  int collection = 0;          // 1: an array, 2: a sequence of count elements of kind
  DDS_UnsignedLong count = 0;
};

// A long double has 16 bytes but aligns to 8; the other kinds align to their own size.
int32_t elementAlignment(DDS_TCKind kind) {
  const int32_t size = primitiveSize(kind);
  return size > 8 ? 8 : size;
}

// Whether the member type takes the value; false with *rc set otherwise.
bool typeMatches(const WriterSpec &spec, const DDS_TypeCode *type, DDS_ReturnCode_t *rc, const char *method) {
  // The caller's rc is written on a mismatch only, so it must be read only after a false result.
  if (type == nullptr) {
    *rc = DDS_RETCODE_ILLEGAL_OPERATION;
    return false;
  }
  // A collection is compared by element kind and count; the string bound below does not concern
  // it.
  if (spec.collection != 0) {
    const bool matches = spec.java ? DDS_DynamicDataSearch_match_array_or_seq_kind_javaI(type, spec.kind, spec.count)
                                   : DDS_DynamicDataSearch_match_array_or_seq_kindI(type, spec.kind, spec.count);
    if (!matches) {
      *rc = DDS_RETCODE_ILLEGAL_OPERATION;
    }
    return matches;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind memberKind = DDS_TypeCode_kind(type, &ex);
  if (tcFailed(method, ex, "kind")) {
    *rc = DDS_RETCODE_ERROR;
    return false;
  }
  if (!spec.string) {
    if (!primitiveMatches(memberKind, spec.kind, spec.java)) {
      *rc = DDS_RETCODE_ILLEGAL_OPERATION;
      return false;
    }
    return true;
  }
  // Strings get none of the leniency of primitives: a string and a wide string do not stand in for
  // each other.
  if (memberKind != spec.kind) {
    *rc = DDS_RETCODE_ILLEGAL_OPERATION;
    return false;
  }
  const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
  if (tcFailed(method, ex, "length")) {
    *rc = DDS_RETCODE_ERROR;
    return false;
  }
  // Both numbers leave out the terminator: a bound of 10 takes 10 characters and refuses 11.
  if (bound < spec.length) {
    *rc = DDS_RETCODE_ILLEGAL_OPERATION;
    return false;
  }
  return true;
}

// A member view's lent storage becomes its own before it changes.
bool cloneLentStorage(DDS_DynamicDataStream *stream) {
  // Storage that is owned, or whose sample is not bound to another, can be changed as it is.
  if (DDS_DynamicDataBuffer_is_owned(stream->_buffer) || stream->_data->_bound_to == nullptr) {
    return true;
  }
  // The offset is taken while the cursor still points into the old storage. After the clone,
  // pointAtData puts the cursor at the same offset in the new one.
  const int64_t offset = dataOffset(stream);
  if (!DDS_DynamicDataBuffer_clone_buffer(stream->_buffer) || !DDS_DynamicDataBuffer_ensure_size(stream->_buffer, 1)) {
    return false;
  }
  pointAtData(stream, static_cast<int32_t>(offset));
  return true;
}

DDS_Long selectedId(DDS_DynamicDataStream *stream) { return DDS_DynamicDataSearch_get_member_id(&stream->search); }

// A stored string takes a new size: in place when equal, grown in place in a union or a sparse
// record, else moved to the sparse section.
DDS_ReturnCode_t resizeStored(DDS_DynamicDataStream *stream, const WriterSpec &spec, const char *method) {
  // A _member_size of 0 means that the stored length is not known yet and has to be read from the
  // value's own length word, or taken from the spec for an array. The branches below must use the
  // same formulas as the writers that fill in spec.size, or equal sizes would not be recognised.
  QEXCdrStream *cdr = &stream->_cdr_stream;
  if (stream->_member_size == 0 && spec.collection == 1) {
    stream->_member_size = static_cast<DDS_UnsignedLong>(spec.size);  // an array keeps its size
  } else if (stream->_member_size == 0 && spec.collection == 2) {
    // Three longs give 3 * 4 + 4 = 16 bytes. Three doubles give 3 * 8 + 8 = 32, because the length
    // word is padded to 8 ahead of them.
    const int64_t stored = QEXCdrStream_peekUnsignedLong(cdr);
    const int32_t alignment = elementAlignment(spec.kind);
    stream->_member_size =
        static_cast<DDS_UnsignedLong>(stored * primitiveSize(spec.kind) + (alignment > 4 ? alignment : 4));
  } else if (stream->_member_size == 0) {
    // The stored length counts the terminator: three characters are stored as 4, which gives 4 + 4
    // = 8 bytes, or 4 * 4 + 4 = 20 for a wide string.
    const DDS_UnsignedLong stored = QEXCdrStream_peekUnsignedLong(cdr);
    stream->_member_size = static_cast<DDS_UnsignedLong>((spec.kind == DDS_TK_STRING ? 1 : 4) * int64_t{stored} + 4);
  } else if (!QEXCdrStream_align(cdr, 4)) {
    return DDS_RETCODE_ERROR;
  }
  // With the same size the new value simply goes over the old one.
  if (static_cast<int64_t>(stream->_member_size) == spec.size) {
    return DDS_RETCODE_OK;
  }
  // Tested ahead of both ways of growing, so the limit also holds for a union member that could
  // have grown in place.
  if (spec.size > kMaxRecord) {
    DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "sparsely stored member exceeds 65535 bytes");
    return DDS_RETCODE_ERROR;
  }
  if (!cloneLentStorage(stream)) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // Succeeds for a sparse type or a union when the value can be kept or grown where it is. For any
  // other kind it declines, and the member goes to the sparse section below.
  if (DDS_DynamicDataStream_resize_memberI(stream, static_cast<DDS_UnsignedLong>(spec.size))) {
    return DDS_RETCODE_OK;
  }
  const DDS_Long id = selectedId(stream);
  // Id and size are both known to fit 16 bits at this point, so the casts lose nothing.
  if (id > 0 && id < 0xFFFF &&
      DDS_DynamicDataStream_assert_sparse_member(stream, static_cast<DDS_UnsignedShort>(id),
                                                 static_cast<DDS_UnsignedShort>(spec.size))) {
    if (spec.collection != 0) {
      QEXCdrStream_resetAlignment(cdr);
    }
    return DDS_RETCODE_OK;
  }
  return DDS_RETCODE_OUT_OF_RESOURCES;
}

// Reserves the bytes for one member and leaves the cursor at them; the value itself is the
// caller's to write. A stored member is reused or resized. A new one becomes a record in a sparse
// type or a sample with a sparse section, replaces the content of a union, or goes in line at the
// end once the members before it have defaults. Data size and counts are raised at the end, except
// where a free record is reused and the data does not grow.
DDS_ReturnCode_t assertMember(DDS_DynamicDataStream *stream, const char *name, DDS_Long id, const WriterSpec &spec,
                              const char *method) {
  QEXCdrStream *cdr = &stream->_cdr_stream;
  DDS_DynamicDataCache *cache = stream->_cache;
  DDS_DynamicDataBuffer *buffer = stream->_buffer;
  if (DDS_DynamicDataBuffer_get_data_size(buffer) == 0) {
    // One byte is asked for so that there is storage for the cursor to point into.
    if (!DDS_DynamicDataBuffer_ensure_size(buffer, 1)) {
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    pointAtData(stream, 0);
    cache->count = 0;
  } else if (cache->count < 0) {
    // A copy does the counting, and the cursor then goes back to the start for the lookup.
    DDS_DynamicDataStream counter = *stream;
    const DDS_UnsignedLong counted = DDS_DynamicDataStream_count_members(&counter);
    // Clamped because a negative count would mean unknown.
    cache->count = counted > INT32_MAX ? INT32_MAX : static_cast<DDS_Long>(counted);
    pointAtData(stream, 0);
  }
  // Read before the lookups move the search; it decides the layout for a new member below.
  const DDS_TCKind walkedKind = DDS_DynamicDataSearch_get_kind(&stream->search);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  if (DDS_DynamicDataStream_goto_member(stream, name, id)) {
    const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream->search);
    if (!spec.string && spec.collection == 0) {
      // A record may be longer than its value, as an octet sits in a 4-byte record, but a shorter
      // one cannot hold it. A size of 0 means that none was recorded.
      if (stream->_member_size != 0 && static_cast<int64_t>(stream->_member_size) < spec.size) {
        DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "unexpected size");
        return DDS_RETCODE_ERROR;
      }
      // A primitive's size is fixed, so a matching type is all that is needed to write over the
      // stored value.
      return typeMatches(spec, type, &rc, method) ? DDS_RETCODE_OK : rc;
    }
    if (!typeMatches(spec, type, &rc, method)) {
      return rc;
    }
    return resizeStored(stream, spec, method);
  }
  // The member is not stored, so only the type can tell whether the name or id exists.
  if (!DDS_DynamicDataSearch_find_in_type(&stream->search, name, id)) {
    return DDS_RETCODE_ERROR;
  }
  const DDS_TypeCode *type = nullptr;
  // In a sparse type, a primitive or collection asks for a representation that suits the kind
  // being written; strings, and members of other types, use the member's own type. A null result
  // is turned down by typeMatches.
  if (walkedKind == DDS_TK_SPARSE && spec.collection != 0) {
    type = DDS_DynamicDataSearch_choose_representation_of_array_or_seq_kindI(&stream->search, spec.kind, spec.count);
  } else if (walkedKind == DDS_TK_SPARSE && !spec.string) {
    type = spec.java ? DDS_DynamicDataSearch_choose_representation_of_kind_javaI(&stream->search, spec.kind)
                     : DDS_DynamicDataSearch_choose_representation_of_kindI(&stream->search, spec.kind);
  } else {
    type = DDS_DynamicDataSearch_get_member_type(&stream->search);
  }
  if (!typeMatches(spec, type, &rc, method)) {
    return rc;
  }
  // From here on the sample's bytes change, so lent storage has to be replaced first.
  if (!cloneLentStorage(stream)) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // The caller may have given a name, so the id is read from the search.
  const DDS_Long memberId = selectedId(stream);
  const bool sparseType = walkedKind == DDS_TK_SPARSE;
  const bool isUnion = walkedKind == DDS_TK_UNION;
  const bool sparse = hasSparseSection(buffer);
  if (sparseType) {
    const DDS_UnsignedLong dataSize = DDS_DynamicDataBuffer_get_data_size(buffer);
    // Cuts a tail of at most 4 bytes behind the last append offset, so that the new record starts
    // there. With offset 20, a data size of 24 goes back to 20, while 28 stays.
    if (cache->append_offset > 0 && cache->append_offset < dataSize && cache->append_offset + 4 >= dataSize) {
      DDS_DynamicDataBuffer_set_data_size(buffer, static_cast<DDS_Long>(cache->append_offset));
    }
  }
  // The header holds id and length in 16 bits each, so both are checked before one is written.
  if ((sparseType || sparse) && (memberId <= 0 || memberId >= 0xFFFF || align4(spec.size) > kMaxRecord)) {
    DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "sparsely stored member exceeds 65535 bytes");
    return DDS_RETCODE_ERROR;
  }
  if (sparseType) {
    const int64_t size4 = align4(spec.size);
    DDS_DynamicDataBuffer_use_sparse_section_for_stream(buffer, cdr);
    // A free stretch inside the existing records is used first. The data does not grow then, which
    // is why this path returns without touching the data size.
    if (DDS_DynamicDataUtility_goto_free_sparse_spaceI(cdr, static_cast<DDS_UnsignedShort>(size4))) {
      if (!QEXCdrStream_write_param_header(cdr, static_cast<DDS_UnsignedShort>(memberId),
                                           static_cast<DDS_UnsignedShort>(size4))) {
        return DDS_RETCODE_ERROR;
      }
      QEXCdrStream_resetAlignment(cdr);
      stream->_member_size = static_cast<DDS_UnsignedLong>(size4);
      cache->count += 1;
      return DDS_RETCODE_OK;
    }
  } else if (isUnion && !sparse) {
    DDS_DynamicDataBuffer_set_data_size(buffer, 0);  // the old discriminator and member go
  } else if (!sparse && cache->count + 1 < memberId) {
    // In-line members are found by their order, so there can be no gap: with 2 stored and 5 to be
    // written, 3 and 4 get defaults first. The copy keeps this stream's search in place but shares
    // its cache and buffer, so the counts advance for both.
    DDS_DynamicDataStream filler = *stream;
    rc = DDS_DynamicDataStream_zero_members_upto(&filler, memberId);
    if (rc != DDS_RETCODE_OK) {
      return rc;
    }
    if (!DDS_DynamicDataSearch_find_in_type(&stream->search, name, id)) {
      return DDS_RETCODE_ERROR;
    }
  }
  // The 4 covers a record header or a discriminator, the 8 the padding, which is at most 7 bytes
  // for an alignment of 8.
  const int64_t extra = spec.size + (sparseType || isUnion || sparse ? 4 : 0) + 8;
  if (!DDS_DynamicDataBuffer_increase_size(buffer, static_cast<DDS_UnsignedLong>(extra))) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // Follows the growth, because the cursor takes over the storage and its size.
  DDS_DynamicDataStream_point_at_endI(stream);
  stream->_member_size = static_cast<DDS_UnsignedLong>(spec.size);
  if (sparseType || sparse) {
    // Fills the gap with default records: with a member count of 2 and id 5, records for 3 and 4
    // come first.
    if (!sparseType && buffer->_member_count < memberId - 1) {
      DDS_DynamicDataStream filler = *stream;
      rc = DDS_DynamicDataStream_sparse_section_zero_upto(&filler, buffer->_member_count + 1, memberId - 1);
      if (rc != DDS_RETCODE_OK) {
        DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "default values to sparse section");
        return rc;
      }
      if (!DDS_DynamicDataSearch_find_in_type(&stream->search, name, id)) {
        return DDS_RETCODE_ERROR;
      }
      // The defaults may have used up the room reserved above, so it is reserved again and the
      // cursor moved to the new end.
      if (!DDS_DynamicDataBuffer_increase_size(buffer, static_cast<DDS_UnsignedLong>(extra))) {
        return DDS_RETCODE_OUT_OF_RESOURCES;
      }
      DDS_DynamicDataStream_point_at_endI(stream);
    }
    if (!sparseType) {
      DDS_DynamicDataBuffer_assert_sparse_section(buffer, static_cast<DDS_UnsignedShort>(memberId));
    }
    const int64_t size4 = align4(spec.size);
    if (!QEXCdrStream_write_param_header(cdr, static_cast<DDS_UnsignedShort>(memberId),
                                         static_cast<DDS_UnsignedShort>(size4))) {
      return DDS_RETCODE_ERROR;
    }
    // The value is aligned from its own first byte, not from the start of the sample.
    QEXCdrStream_resetAlignment(cdr);
    stream->_member_size = static_cast<DDS_UnsignedLong>(size4);
  } else if (isUnion) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(stream->search.curr_type, &ex);
    if (tcFailed(method, ex, "discriminator_type")) {
      return DDS_RETCODE_ERROR;
    }
    // The discriminator belongs at the very start, whatever was stored before. The count drops to
    // 0 so that the increment at the end makes it 1.
    QEXCdrStream_setCurrentPositionOffset(cdr, 0);
    cache->count = 0;
    // The member's id serves as the discriminator value, and the padding for the member comes
    // after it.
    if (!DDS_DynamicDataUtility_serialize_discriminator(cdr, discriminatorType, memberId) ||
        !QEXCdrStream_align(cdr, spec.alignment)) {
      return DDS_RETCODE_ERROR;
    }
  } else if (!QEXCdrStream_align(cdr, spec.alignment)) {
    return DDS_RETCODE_ERROR;
  }
  // The cursor is at the value's first byte, past header and padding: a long appended to 5 bytes
  // of data starts at 8 and ends at 12.
  const int64_t end = dataOffset(stream) + static_cast<int64_t>(stream->_member_size);
  if (end > static_cast<int64_t>(DDS_DynamicDataBuffer_get_size(buffer))) {
    // Growing may replace the storage, so the position is kept as an offset and set again
    // afterwards. The data size is still the old one, so the append offset noted by
    // DDS_DynamicDataStream_point_at_endI does not move.
    const int64_t position = dataOffset(stream);
    if (end > INT32_MAX || !DDS_DynamicDataBuffer_ensure_size(buffer, static_cast<DDS_UnsignedLong>(end))) {
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    DDS_DynamicDataStream_point_at_endI(stream);
    QEXCdrStream_setCurrentPositionOffset(cdr, static_cast<int32_t>(position));
  }
  // Size and counts change last, so a failure in the steps just above does not leave this member
  // half counted.
  DDS_DynamicDataBuffer_set_data_size(buffer, static_cast<DDS_Long>(end));
  cache->count += 1;
  buffer->_member_count += 1;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t assertPrimitive(DDS_DynamicDataStream *stream, const char *name, DDS_Long id, DDS_TCKind kind,
                                 bool java, const char *method) {
  WriterSpec spec{kind, java, false, 0, primitiveSize(kind), 0};
  // A primitive aligns to its own size, except the long double with 16 bytes at alignment 8.
  spec.alignment = kind == DDS_TK_LONGDOUBLE ? 8 : static_cast<int32_t>(spec.size);
  if (writerPreconditionFailed(stream, method)) {
    return DDS_RETCODE_ERROR;
  }
  // Strings, structs and other kinds without a fixed size have no place here.
  if (spec.size == 0) {
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  return assertMember(stream, name, id, spec, method);
}

}  // namespace

// On success the cursor stands at the value, which the caller then writes. The kind has to equal
// the member's, apart from integers of 4 bytes for an enum.
DDS_ReturnCode_t DDS_DynamicDataStream_assert_primitive_member(DDS_DynamicDataStream *stream, const char *member_name,
                                                               DDS_Long member_id, DDS_TCKind kind) {
  return assertPrimitive(stream, member_name, member_id, kind, false, "DDS_DynamicDataStream_assert_primitive_member");
}

// Also accepts the integer kind of the same width and opposite signedness.
DDS_ReturnCode_t DDS_DynamicDataStream_assert_primitive_member_java(DDS_DynamicDataStream *stream,
                                                                    const char *member_name, DDS_Long member_id,
                                                                    DDS_TCKind kind) {
  return assertPrimitive(stream, member_name, member_id, kind, true,
                         "DDS_DynamicDataStream_assert_primitive_member_java");
}

// Here length is the number of characters without the terminator. Only the room is reserved: the
// length word is left to the caller, unlike in the collection writers.
DDS_ReturnCode_t DDS_DynamicDataStream_assert_string_member(DDS_DynamicDataStream *stream, const char *member_name,
                                                            DDS_Long member_id, DDS_TCKind kind,
                                                            DDS_UnsignedLong length) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_assert_string_member";
  if (writerPreconditionFailed(stream, METHOD_NAME)) {
    return DDS_RETCODE_ERROR;
  }
  if (kind != DDS_TK_STRING && kind != DDS_TK_WSTRING) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "bad type kind");
    return DDS_RETCODE_ERROR;
  }
  const int64_t width = kind == DDS_TK_STRING ? 1 : 4;
  // Terminator and length word are added: 3 characters need 1 * 4 + 4 = 8 bytes, or 4 * 4 + 4 = 20
  // when wide. In 64 bits, even the largest length cannot wrap.
  const int64_t size = width * (static_cast<int64_t>(length) + 1) + 4;
  if (size > INT32_MAX) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  const WriterSpec spec{kind, false, true, length, size, 4};
  return assertMember(stream, member_name, member_id, spec, METHOD_NAME);
}

namespace {

// Reserves count elements of a fixed-size kind and leaves the cursor at the first one. For a
// sequence it also writes the length word, so only the elements remain for the caller.
DDS_ReturnCode_t assertCollection(DDS_DynamicDataStream *stream, const char *name, DDS_Long id, DDS_TCKind kind,
                                  DDS_UnsignedLong count, bool java, const char *method) {
  if (writerPreconditionFailed(stream, method)) {
    return DDS_RETCODE_ERROR;
  }
  const int32_t elementSize = primitiveSize(kind);
  if (elementSize == 0) {
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  const int32_t alignment = elementAlignment(kind);
  // Whether the member is a sequence decides the frame: the type tells once the member is found.
  DDS_DynamicDataStream probe = *stream;
  // Looked up on a copy, because assertMember needs the stream's own search unmoved. A member that
  // is not found is framed as an array here, and assertMember then reports the failure.
  bool sequence = false;
  if (DDS_DynamicDataSearch_find_in_type(&probe.search, name, id)) {
    const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&probe.search);
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    sequence = type != nullptr && DDS_TypeCode_kind(type, &ex) == DDS_TK_SEQUENCE && ex == DDS_EXCEPTION_NONE;
  }
  const int64_t elements = static_cast<int64_t>(count) * elementSize;
  // Three doubles take 24 bytes in an array and 24 + 8 = 32 in a sequence, where the length word
  // is padded to 8. Three octets in a sequence take 3 + 4 = 7.
  const int64_t size = elements + (sequence ? (alignment > 4 ? alignment : 4) : 0);
  if (size > INT32_MAX) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // A sequence starts with its length word, hence the alignment of 4; its elements are aligned
  // separately after that word.
  WriterSpec spec{kind, java, false, 0, size, sequence ? 4 : alignment};
  spec.collection = sequence ? 2 : 1;
  spec.count = count;
  const DDS_ReturnCode_t rc = assertMember(stream, name, id, spec, method);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  if (!sequence) {
    // A stored array may be reached with the cursor still ahead of its padding; this puts it on
    // the first element.
    return QEXCdrStream_align(&stream->_cdr_stream, alignment) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
  // The sequence's length word, then the elements' alignment.
  QEXCdrStream *cdr = &stream->_cdr_stream;
  // The fast write below checks nothing here, so the room is tested first.
  if (!QEXCdrStream_align(cdr, 4) || !QEXCdrStream_checkSize(cdr, 4)) {
    return DDS_RETCODE_ERROR;
  }
  DDS_UnsignedLong length = count;
  QEXCdrStream_serialize4ByteFast(cdr, &length);
  // For doubles, the cursor moves from 4 bytes into the value to 8, where the first element goes.
  return QEXCdrStream_align(cdr, alignment) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
}

}  // namespace

// The member may be an array or a sequence; its type decides which layout is used.
DDS_ReturnCode_t DDS_DynamicDataStream_assert_array_or_seq_member(DDS_DynamicDataStream *stream,
                                                                  const char *member_name, DDS_Long member_id,
                                                                  DDS_TCKind element_kind, DDS_UnsignedLong count) {
  return assertCollection(stream, member_name, member_id, element_kind, count, false,
                          "DDS_DynamicDataStream_assert_array_or_seq_member");
}

// The element kind may differ from the member's in signedness, as with the primitive writer for
// Java.
DDS_ReturnCode_t DDS_DynamicDataStream_assert_array_or_seq_member_java(DDS_DynamicDataStream *stream,
                                                                       const char *member_name, DDS_Long member_id,
                                                                       DDS_TCKind element_kind,
                                                                       DDS_UnsignedLong count) {
  return assertCollection(stream, member_name, member_id, element_kind, count, true,
                          "DDS_DynamicDataStream_assert_array_or_seq_member_java");
}

// Opens a gap of count bytes at the cursor by moving the rest of the stream back. The stream must
// end at the data's end, and the storage must have count more bytes behind it, which is not
// checked here. The gap keeps its old bytes.
DDS_Boolean DDS_DynamicDataStream_insert_spaceI(QEXCdrStream *cdr_stream, DDS_UnsignedShort count) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_insert_spaceI";
  DDSLog_precondition(SUB, METHOD_NAME, cdr_stream == (0), return DDS_BOOLEAN_FALSE);
  const int32_t remainder = QEXCdrStream_getRemainder(cdr_stream);
  if (remainder > 0) {
    char *position = QEXCdrStream_getCurrentPosition(cdr_stream);
    // The two ranges can overlap, which memmove allows and memcpy does not.
    memmove(position + count, position, static_cast<size_t>(remainder));
  }
  QEXCdrStream_setBufferLength(cdr_stream, QEXCdrStream_getBufferLength(cdr_stream) + count);
  return DDS_BOOLEAN_TRUE;
}

// Enlarges the current member where it is. The cursor must be at the value's start and
// _member_size must hold the stored size: going from 8 to 13 bytes rounds to 16 and inserts 8. A
// size that already fits changes nothing and returns true, so the member may stay longer than
// asked for.
DDS_Boolean DDS_DynamicDataStream_resize_memberI(DDS_DynamicDataStream *stream, DDS_UnsignedLong new_size) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_resize_memberI";
  DDSLog_precondition(SUB, METHOD_NAME,
                      stream == (0) || stream->_buffer == (0) || stream->_cache == (0) || stream->_data == (0) ||
                          stream->search.curr_type == (0),
                      return DDS_BOOLEAN_FALSE);
  const DDS_TCKind kind = DDS_DynamicDataSearch_get_kind(&stream->search);
  // For other kinds false is no final failure: resizeStored then turns to the sparse section.
  if (kind != DDS_TK_SPARSE && kind != DDS_TK_UNION) {
    return DDS_BOOLEAN_FALSE;
  }
  const int64_t rounded = align4(new_size);
  if (rounded <= static_cast<int64_t>(stream->_member_size)) {
    return DDS_BOOLEAN_TRUE;
  }
  if (kind == DDS_TK_SPARSE && rounded > kMaxRecord) {
    return DDS_BOOLEAN_FALSE;
  }
  const int64_t grow = rounded - static_cast<int64_t>(stream->_member_size);
  // DDS_DynamicDataStream_insert_spaceI takes the number of bytes in 16 bits.
  if (grow > 0xFFFF) {
    return DDS_BOOLEAN_FALSE;
  }
  // Offset and data size are noted before the growth, which may replace the storage under the
  // cursor.
  const int64_t offset = dataOffset(stream);
  const DDS_UnsignedLong dataSize = DDS_DynamicDataBuffer_get_data_size(stream->_buffer);
  if (!DDS_DynamicDataBuffer_increase_size(stream->_buffer, static_cast<DDS_UnsignedLong>(grow))) {
    return DDS_BOOLEAN_FALSE;
  }
  pointAtData(stream, static_cast<int32_t>(offset));
  QEXCdrStream *cdr = &stream->_cdr_stream;
  // The stream over the data, the value's start at the position: what follows it moves on.
  DDS_DynamicDataStream_insert_spaceI(cdr, static_cast<DDS_UnsignedShort>(grow));
  // The data size is set only after the bytes have moved, since pointAtData used the old one as
  // the stream's length.
  DDS_DynamicDataBuffer_set_data_size(stream->_buffer, static_cast<DDS_Long>(dataSize + grow));
  // The record's header must state the new length, or a walk over the records would take the
  // inserted bytes for the next header.
  if (kind == DDS_TK_SPARSE &&
      !QEXCdrStream_reset_sparse_member_size(cdr, static_cast<DDS_UnsignedShort>(rounded))) {
    return DDS_BOOLEAN_FALSE;
  }
  stream->_member_size = static_cast<DDS_UnsignedLong>(rounded);
  return DDS_BOOLEAN_TRUE;
}

// Gives member_id a record of the rounded size and leaves the cursor at its value. It tries the
// member's present record first, then free space in the section, and last the end of the data. The
// member counts are not changed here.
DDS_Boolean DDS_DynamicDataStream_assert_sparse_member(DDS_DynamicDataStream *stream, DDS_UnsignedShort member_id,
                                                       DDS_UnsignedShort size) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_assert_sparse_member";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  DDS_DynamicDataBuffer *buffer = stream->_buffer;
  if (DDS_DynamicDataBuffer_assert_sparse_section(buffer, member_id) < 0) {
    return DDS_BOOLEAN_FALSE;
  }
  const int64_t size4 = align4(size);
  // Sizes from 65533 up round to 65536, which the 16-bit length cannot hold.
  if (size4 > kMaxRecord) {
    return DDS_BOOLEAN_FALSE;
  }
  QEXCdrStream *cdr = &stream->_cdr_stream;
  DDS_DynamicDataBuffer_use_sparse_section_for_stream(buffer, cdr);
  DDS_UnsignedShort stored = 0;
  if (DDS_DynamicDataUtility_goto_sparse_member_id(cdr, member_id, &stored, nullptr)) {
    // A larger record is cut down and the rest split off as empty space: a stored 16 with 8 needed
    // leaves 8 bytes, so the records still follow one another without a gap.
    if (stored >= size4) {
      stream->_member_size = static_cast<DDS_UnsignedLong>(size4);
      if (stored == size4) {
        QEXCdrStream_resetAlignment(cdr);
        return DDS_BOOLEAN_TRUE;
      }
      if (!QEXCdrStream_reset_sparse_member_size(cdr, static_cast<DDS_UnsignedShort>(size4))) {
        return DDS_BOOLEAN_FALSE;
      }
      QEXCdrStream_resetAlignment(cdr);
      return DDS_DynamicDataUtility_split_sparse_empty_spaceI(cdr, static_cast<DDS_UnsignedShort>(size4),
                                                              static_cast<DDS_UnsignedShort>(stored - size4));
    }
    // The present record is too short. It is removed before another is made, so the id does not
    // occur twice.
    if (!DDS_DynamicDataUtility_remove_current_sparse_member(cdr)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  // The lookup moved the cursor, so the search for free space starts over from the section's
  // beginning.
  DDS_DynamicDataBuffer_use_sparse_section_for_stream(buffer, cdr);
  if (DDS_DynamicDataUtility_goto_free_sparse_spaceI(cdr, static_cast<DDS_UnsignedShort>(size4))) {
    stream->_member_size = static_cast<DDS_UnsignedLong>(size4);
    if (!QEXCdrStream_write_param_header(cdr, member_id, static_cast<DDS_UnsignedShort>(size4))) {
      return DDS_BOOLEAN_FALSE;
    }
    QEXCdrStream_resetAlignment(cdr);
    return DDS_BOOLEAN_TRUE;
  }
  // Room for the value, a 4-byte header and up to 3 bytes of padding ahead of it.
  if (!DDS_DynamicDataBuffer_increase_size(buffer, static_cast<DDS_UnsignedLong>(size4 + 4 + 3))) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_DynamicDataStream_point_at_endI(stream);
  if (!QEXCdrStream_write_param_header(cdr, member_id, static_cast<DDS_UnsignedShort>(size4))) {
    return DDS_BOOLEAN_FALSE;
  }
  QEXCdrStream_resetAlignment(cdr);
  stream->_member_size = static_cast<DDS_UnsignedLong>(size4);
  // The cursor is at the value's first byte, so adding the rounded size gives the record's end.
  DDS_DynamicDataBuffer_set_data_size(buffer, static_cast<DDS_Long>(dataOffset(stream) + size4));
  return DDS_BOOLEAN_TRUE;
}

// Removes the sparse record the cursor stands on and lowers the cached count; the count is left
// alone when the removal fails.
DDS_ReturnCode_t DDS_DynamicDataStream_remove_current_member(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_remove_current_member";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || stream->_cache == (0), return DDS_RETCODE_ERROR);
  if (!DDS_DynamicDataUtility_remove_current_sparse_member(&stream->_cdr_stream)) {
    return DDS_RETCODE_ERROR;
  }
  stream->_cache->count -= 1;
  return DDS_RETCODE_OK;
}

// Puts the cursor at the end of the data with the whole storage as its length, so that new bytes
// can be written behind the data. It has to be called again after the buffer grows, since the
// cursor keeps the storage and size it was given.
void DDS_DynamicDataStream_point_at_endI(DDS_DynamicDataStream *stream) {
  QEXCdrStream *cdr = &stream->_cdr_stream;
  const DDS_UnsignedLong dataSize = DDS_DynamicDataBuffer_get_data_size(stream->_buffer);
  QEXCdrStream_set(cdr, DDS_DynamicDataBuffer_get_storage(stream->_buffer),
                   static_cast<int32_t>(DDS_DynamicDataBuffer_get_size(stream->_buffer)));
  cdr->_relativeOffset = -static_cast<int64_t>(DDS_DynamicDataBuffer_get_initial_alignment(stream->_buffer));
  QEXCdrStream_setCurrentPositionOffset(cdr, static_cast<int32_t>(dataSize));
  QEXCdrStream_setDirtyBit(cdr, 0);
  // Remembered so that assertMember can later cut a short tail behind this point and append there.
  stream->_cache->append_offset = dataSize;
}
