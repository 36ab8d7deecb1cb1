// Default values of members written into serialized bytes, and the filling of samples with them:
// the defaults that must precede a member written out of order, default sparse records, and the
// completion of a sample with every member it lacks. Each filling operation computes the room for
// all its defaults first, grows the buffer once and writes them in one pass.
#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/dds_dynamic_data_utility.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_index.h"
#include "korvane/dds_typecode_size.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
// A record's length field holds 16 bits. Lengths are rounded up to a multiple of 4 before the
// check, so the largest that passes is 65532.
constexpr int64_t kMaxRecord = 65535;

// Spells out the negation of the test in preconditionFailed; the two have to change together.
const char *const kFivePrecondition =
    "stream == (0) || stream->_buffer == (0) || stream->_cache == (0) || stream->_data == (0) || "
    "stream->search.curr_type == (0)";

// True tells the caller to give up. The stream pointer is tested first, so a null stream is never
// read through.
bool preconditionFailed(const DDS_DynamicDataStream *stream, const char *method) {
  if (stream != nullptr && stream->_buffer != nullptr && stream->_cache != nullptr && stream->_data != nullptr &&
      stream->search.curr_type != nullptr) {
    return false;
  }
  DDSLog_error(SUB, method, &QEX_LOG_PRECONDITION_s, kFivePrecondition);
  QEXLog_onPreconditionFailed();
  return true;
}

constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

// Rounds up to a multiple of 4: 5 gives (5 + 3) / 4 * 4 = 8, while 0 and 8 stay as they are. The
// 64-bit type leaves room for sums past the 32-bit range, which ensureRoom refuses later.
int64_t align4(int64_t size) { return (size + 3) / 4 * 4; }

// The size of type's default value placed at offset.
int64_t defaultSize(const DDS_TypeCode *type, int64_t offset) {
  // A missing type adds no bytes, so the sizing loops can pass on a looked-up type unchecked; the
  // write itself then fails on it.
  if (type == nullptr) {
    return 0;
  }
  // The offset counts because CDR padding depends on where a value starts: a long placed at offset
  // 5 begins at 8 and adds 7 bytes, not 4.
  return DDS_TypeCode_get_type_serialized_min_size(type, DDS_BOOLEAN_FALSE, 0, static_cast<DDS_UnsignedLong>(offset),
                                                   DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
}

// Padding written here is zeroed too: these bytes may go out as a serialized sample.
bool alignZeroing(QEXCdrStream *target, int alignment) { return QEXCdrStream_align_ex(target, alignment, 1) != 0; }

// Pads to the alignment, checks the room, then clears n bytes and steps over them. With alignment
// 4 and n 4 at offset 5, it pads to 8, clears 8 to 11 and ends at 12. A failed room check can
// leave the padding already written.
bool writeZeros(QEXCdrStream *target, int alignment, int32_t n) {
  if ((alignment > 1 && !alignZeroing(target, alignment)) || !QEXCdrStream_checkSize(target, n)) {
    return false;
  }
  memset(QEXCdrStream_getCurrentPosition(target), 0, static_cast<size_t>(n));
  return QEXCdrStream_incrementCurrentPosition(target, n) != 0;
}

// The fast serializer reports nothing back here, so the alignment and the room for 4 bytes must be
// settled before it runs.
bool write4(QEXCdrStream *target, DDS_UnsignedLong value) {
  if (!alignZeroing(target, 4) || !QEXCdrStream_checkSize(target, 4)) {
    return false;
  }
  QEXCdrStream_serialize4ByteFast(target, &value);
  return true;
}


// Sizes arrive as 64-bit sums, so a long run of defaults cannot wrap around before this test. The
// upper bound is INT32_MAX because cursor offsets are signed 32-bit values.
bool ensureRoom(DDS_DynamicDataStream *stream, int64_t size) {
  return size >= 0 && size <= INT32_MAX &&
         DDS_DynamicDataBuffer_ensure_size(stream->_buffer, static_cast<DDS_UnsignedLong>(size));
}

// Makes the bytes up to the cursor part of the sample. The cursor must be over the whole storage,
// as DDS_DynamicDataStream_point_at_endI leaves it; over a single section its offset would not
// count from the first data byte.
void setDataSizeToPosition(DDS_DynamicDataStream *stream) {
  DDS_DynamicDataBuffer_set_data_size(stream->_buffer, QEXCdrStream_getCurrentPositionOffset(&stream->_cdr_stream));
}

// Called once for each member written. The cache's count ends the loop in
// DDS_DynamicDataStream_append_default_members, and the buffer's count tells the stream writers
// which sparse defaults are still missing.
void countOne(DDS_DynamicDataStream *stream) {
  stream->_cache->count += 1;
  stream->_buffer->_member_count += 1;
}

// The stored member count, counted now when the cache does not know it.
DDS_Long storedCount(DDS_DynamicDataStream *stream) {
  // A negative count means not yet known.
  if (stream->_cache->count < 0) {
    // Counting walks the sample, so it runs on a copy and leaves the caller's cursor and search
    // where they are.
    DDS_DynamicDataStream counter = *stream;
    const DDS_UnsignedLong count = DDS_DynamicDataStream_count_members(&counter);
    // Clamped, because a count wrapped to a negative number would read as unknown again.
    stream->_cache->count = count > INT32_MAX ? INT32_MAX : static_cast<DDS_Long>(count);
  }
  return stream->_cache->count;
}

// A sparse record for the search's current member, its default written and its value padded to
// the record's length. False when the record would exceed the longest one.
bool writeDefaultRecord(DDS_DynamicDataStream *stream, const char *tooLong, const char *method) {
  QEXCdrStream *cdr = &stream->_cdr_stream;
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream->search);
  // Sized at offset 0 since the value is aligned from its own first byte. An empty string takes 4
  // + 1 = 5 bytes and so gets a record length of 8.
  const int64_t size = align4(defaultSize(type, 0));
  const DDS_Long id = DDS_DynamicDataSearch_get_member_id(&stream->search);
  if (size > kMaxRecord) {
    DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, tooLong);
    return false;
  }
  // The id has to fit the header's 16 bits and stay below 0xFFFF.
  if (type == nullptr || id <= 0 || id >= 0xFFFF ||
      !QEXCdrStream_write_param_header(cdr, static_cast<DDS_UnsignedShort>(id), static_cast<DDS_UnsignedShort>(size))) {
    return false;
  }
  // Alignment restarts at the value, which matches the size worked out for offset 0 above.
  QEXCdrStream_resetAlignment(cdr);
  const int32_t value = QEXCdrStream_getCurrentPositionOffset(cdr);
  if (!DDS_DynamicDataStream_zero_current_member(stream)) {
    return false;
  }
  stream->_member_size = static_cast<DDS_UnsignedLong>(size);
  // Steps to the end the header promises, not to where the default stopped: an empty string ends 5
  // bytes into the value, the record 8 bytes into it. The next record would otherwise start too
  // early.
  return QEXCdrStream_setCurrentPositionOffset(cdr, value + static_cast<int32_t>(size)) != 0;
}

// The union member for discriminator 0 (the member labelled 0, else the default member, else the
// first) and the discriminator value that selects it.
bool selectZeroUnionMember(DDS_DynamicDataSearch *search, DDS_Long *discriminator, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *type = search->curr_type;
  // A negative index means that no member carries the label 0.
  DDS_Long index = DDS_TypeCode_find_member_by_label(type, 0, &ex);
  if (tcFailed(method, ex, "find_member_by_label")) {
    return false;
  }
  if (index >= 0) {
    *discriminator = 0;
    // Union members are looked up by discriminator value, so 0 serves as the id; the index found
    // above is the fallback.
    return DDS_DynamicDataSearch_find_in_type(search, nullptr, 0) || DDS_DynamicDataSearch_reset_index(search, index);
  }
  index = DDS_TypeCode_default_index(type, &ex);
  if (tcFailed(method, ex, "default_index")) {
    return false;
  }
  if (index >= 0) {
    // The id of the selected default member is then used as the discriminator value.
    if (!DDS_DynamicDataSearch_select_union_default(search)) {
      return false;
    }
    *discriminator = DDS_DynamicDataSearch_get_member_id(search);
    return true;
  }
  *discriminator = DDS_TypeCode_member_label(type, 0, 0, &ex);
  if (tcFailed(method, ex, "member_label")) {
    return false;
  }
  // With labels 3 and 7 and no default member, the first label gives discriminator 3, and 3 is
  // also the id looked up here.
  return DDS_DynamicDataSearch_find_in_type(search, nullptr, *discriminator);
}

}  // namespace

// Writes the default of the search's current member at target's position. Arrays, structs and
// values go through DDS_DynamicDataStream_zero_member_subtype, which calls back here for each
// inner member; a union calls itself directly. The search in stream supplies the types while
// target receives the bytes, so the two may belong to different streams. Nothing is grown here:
// too little room gives false, possibly with part of the value written.
DDS_Boolean DDS_DynamicDataStream_zero_member(QEXCdrStream *target, DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_zero_member";
  DDSLog_precondition(SUB, METHOD_NAME, target == (0) || stream == (0), return DDS_BOOLEAN_FALSE);
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream->search);
  if (type == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (tcFailed(METHOD_NAME, ex, "kind")) {
    return DDS_BOOLEAN_FALSE;
  }
  bool ok = false;
  switch (kind) {
    case DDS_TK_BOOLEAN:
    case DDS_TK_CHAR:
    case DDS_TK_OCTET:
      ok = writeZeros(target, 1, 1);
      break;
    case DDS_TK_SHORT:
    case DDS_TK_USHORT:
      ok = writeZeros(target, 2, 2);
      break;
    case DDS_TK_LONG:
    case DDS_TK_ULONG:
    case DDS_TK_FLOAT:
    case DDS_TK_WCHAR:
      ok = writeZeros(target, 4, 4);
      break;
    case DDS_TK_LONGLONG:
    case DDS_TK_ULONGLONG:
    case DDS_TK_DOUBLE:
      ok = writeZeros(target, 8, 8);
      break;
    case DDS_TK_LONGDOUBLE:
      // Sixteen bytes, yet aligned to 8, the largest alignment used here.
      ok = writeZeros(target, 8, 16);
      break;
    case DDS_TK_ENUM: {
      // An enum defaults to its first enumerator, which need not be 0: if that one has the ordinal
      // 5, 5 is written.
      const DDS_Long first = DDS_TypeCode_member_ordinal(type, 0, &ex);
      if (tcFailed(METHOD_NAME, ex, "ordinal")) {
        return DDS_BOOLEAN_FALSE;
      }
      ok = write4(target, static_cast<DDS_UnsignedLong>(first));
      break;
    }
    case DDS_TK_STRING:
      // An empty string still has its terminator, and the length word counts it: 1, then one zero
      // byte, 5 bytes in all.
      ok = write4(target, 1) && writeZeros(target, 1, 1);
      break;
    case DDS_TK_WSTRING:
      // The wide terminator takes 4 bytes, so the length word 1 is followed by four zero bytes.
      ok = write4(target, 1) && writeZeros(target, 1, 4);
      break;
    case DDS_TK_SEQUENCE:
      // An empty sequence is its length word alone; no padding for elements follows.
      ok = write4(target, 0);
      break;
    case DDS_TK_ARRAY: {
      const DDS_UnsignedLong count = DDS_TypeCode_element_count(type, &ex);
      if (tcFailed(METHOD_NAME, ex, "element_count")) {
        return DDS_BOOLEAN_FALSE;
      }
      // An empty array must not reach the call, where a count of 0 means every member there is.
      ok = count == 0 || DDS_DynamicDataStream_zero_member_subtype(target, stream, count);
      break;
    }
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
      ok = DDS_DynamicDataStream_zero_member_subtype(target, stream, 0);
      break;
    case DDS_TK_UNION: {
      const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(type, &ex);
      if (tcFailed(METHOD_NAME, ex, "discriminator_type")) {
        return DDS_BOOLEAN_FALSE;
      }
      const DDS_Long discriminator = DDS_TypeCode_select_default_discriminator(type, &ex);
      if (tcFailed(METHOD_NAME, ex, "select default discriminator")) {
        return DDS_BOOLEAN_FALSE;
      }
      if (!DDS_DynamicDataUtility_serialize_discriminator(target, discriminatorType, discriminator)) {
        return DDS_BOOLEAN_FALSE;
      }
      DDS_DynamicDataStreamState state{};
      // The search descends into the union's type to find the inner member. From here on the
      // result is collected in ok instead of returned, so that the state is popped on failure too.
      DDS_DynamicDataStream_push_state(stream, &state);
      // When no member answers to the discriminator, the union's default member is taken.
      ok = (DDS_DynamicDataSearch_find_in_type(&stream->search, nullptr, discriminator) ||
            DDS_DynamicDataSearch_select_union_default(&stream->search)) &&
           DDS_DynamicDataStream_zero_member(target, stream);
      DDS_DynamicDataStream_pop_state(stream, &state);
      break;
    }
    case DDS_TK_SPARSE: {
      DDS_UnsignedShort end = DDS_DYNAMIC_DATA_SPARSE_END_ID;
      // An empty sparse value consists of the end id alone: 2 bytes, aligned to 4.
      ok = alignZeroing(target, 4) && QEXCdrStream_checkSize(target, 2);
      if (ok) {
        QEXCdrStream_serialize2ByteFast(target, &end);
      }
      break;
    }
    default:
      // A kind without a default fails the whole fill, since a silent gap would shift the members
      // behind it.
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s, "unexpected kind");
      return DDS_BOOLEAN_FALSE;
  }
  return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Descends into the current member's type and writes its members in order. A count of 0 runs until
// the members end; otherwise exactly count are written, the first ahead of the loop. A type
// without a first member writes nothing and succeeds.
DDS_Boolean DDS_DynamicDataStream_zero_member_subtype(QEXCdrStream *target, DDS_DynamicDataStream *stream,
                                                      DDS_UnsignedLong count) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_zero_member_subtype";
  DDSLog_precondition(SUB, METHOD_NAME, target == (0) || stream == (0), return DDS_BOOLEAN_FALSE);
  DDS_DynamicDataStreamState state{};
  DDS_DynamicDataStream_push_state(stream, &state);
  bool ok = true;
  if (DDS_DynamicDataSearch_first_member(&stream->search)) {
    stream->member_index = 0;
    ok = DDS_DynamicDataStream_zero_member(target, stream);
    DDS_UnsignedLong written = 1;
    while (ok && (count == 0 || written < count)) {
      stream->member_index += 1;
      if (!DDS_DynamicDataSearch_next_member(&stream->search)) {
        // Running out of members is the normal end for a struct, but a failure for an array that
        // has not reached its count.
        ok = count == 0;
        break;
      }
      ok = DDS_DynamicDataStream_zero_member(target, stream);
      ++written;
    }
  }
  // Reached on success and failure alike, so the caller's search is back on the outer member.
  DDS_DynamicDataStream_pop_state(stream, &state);
  return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Writes at the stream's own cursor, which must already stand at the place for the value with
// enough room behind it.
DDS_Boolean DDS_DynamicDataStream_zero_current_member(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_zero_current_member";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  return DDS_DynamicDataStream_zero_member(&stream->_cdr_stream, stream);
}

// Writes defaults for the members between the stored ones and member_id, which itself is sized but
// not written: with 2 members stored and member_id 5, it writes 3 and 4 and makes room for 3, 4
// and 5. This relies on the stored members being 1 to present without a gap.
DDS_ReturnCode_t DDS_DynamicDataStream_zero_members_upto(DDS_DynamicDataStream *stream, DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_zero_members_upto";
  if (preconditionFailed(stream, METHOD_NAME)) {
    return DDS_RETCODE_ERROR;
  }
  const DDS_Long present = storedCount(stream);
  if (member_id <= present) {
    return DDS_RETCODE_OK;
  }
  // The room: the defaults of the missing members and the member about to be written.
  int64_t size = DDS_DynamicDataBuffer_get_data_size(stream->_buffer);
  if (!DDS_DynamicDataSearch_find_in_type(&stream->search, nullptr, present + 1)) {
    return DDS_RETCODE_ERROR;
  }
  // The running size doubles as the offset of the next default, so the padding between members is
  // counted.
  for (DDS_Long id = present + 1;; ++id) {
    size += defaultSize(DDS_DynamicDataSearch_get_member_type(&stream->search), size);
    if (id == member_id) {
      break;
    }
    if (!DDS_DynamicDataSearch_next_member(&stream->search)) {
      return DDS_RETCODE_ERROR;
    }
  }
  if (!ensureRoom(stream, size)) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // Has to follow ensureRoom, because the cursor takes over the storage and its size as they are
  // now.
  DDS_DynamicDataStream_point_at_endI(stream);
  // Sizing left the search on member_id; writing starts again at the first missing member.
  if (!DDS_DynamicDataSearch_find_in_type(&stream->search, nullptr, present + 1)) {
    return DDS_RETCODE_ERROR;
  }
  // Ids start at 1 and member_index at 0, so with 2 members stored, index 2 belongs to id 3.
  stream->member_index = static_cast<DDS_UnsignedLong>(present);
  for (DDS_Long id = present + 1; id < member_id; ++id) {
    if (!DDS_DynamicDataStream_zero_current_member(stream)) {
      setDataSizeToPosition(stream);
      return DDS_RETCODE_ERROR;
    }
    // Count and data size advance after each member, so a later failure leaves them in step with
    // the defaults already written.
    countOne(stream);
    setDataSizeToPosition(stream);
    stream->member_index += 1;
    if (!DDS_DynamicDataSearch_next_member(&stream->search)) {
      return DDS_RETCODE_ERROR;
    }
  }
  setDataSizeToPosition(stream);
  return DDS_RETCODE_OK;
}

// Appends default records for first_id to last_id, both included, unlike
// DDS_DynamicDataStream_zero_members_upto, which stops short of its last id.
DDS_ReturnCode_t DDS_DynamicDataStream_sparse_section_zero_upto(DDS_DynamicDataStream *stream, DDS_Long first_id,
                                                                DDS_Long last_id) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_sparse_section_zero_upto";
  if (preconditionFailed(stream, METHOD_NAME)) {
    return DDS_RETCODE_ERROR;
  }
  // An empty range is no error; there is simply nothing to fill.
  if (first_id <= 0 || last_id < first_id) {
    return DDS_RETCODE_OK;
  }
  int64_t size = DDS_DynamicDataBuffer_get_data_size(stream->_buffer);
  if (!DDS_DynamicDataSearch_find_in_type(&stream->search, nullptr, first_id)) {
    return DDS_RETCODE_ERROR;
  }
  for (DDS_Long id = first_id;; ++id) {
    // A record starts on a multiple of 4 and has a 4-byte header. From a data size of 10, a long
    // leads to 12 + 4 + 4 = 20.
    size = align4(size) + align4(defaultSize(DDS_DynamicDataSearch_get_member_type(&stream->search), 0)) + 4;
    if (id == last_id) {
      break;
    }
    if (!DDS_DynamicDataSearch_next_member(&stream->search)) {
      return DDS_RETCODE_ERROR;
    }
  }
  if (!ensureRoom(stream, size)) {
    return DDS_RETCODE_ERROR;
  }
  DDS_DynamicDataStream_point_at_endI(stream);
  if (!DDS_DynamicDataSearch_find_in_type(&stream->search, nullptr, first_id)) {
    return DDS_RETCODE_ERROR;
  }
  stream->member_index = static_cast<DDS_UnsignedLong>(first_id - 1);
  for (DDS_Long id = first_id; id <= last_id; ++id) {
    if (!writeDefaultRecord(stream, "sparsely stored member exceeds 65535 bytes", METHOD_NAME)) {
      return DDS_RETCODE_ERROR;
    }
    countOne(stream);
    setDataSizeToPosition(stream);
    // There is no step after the last id, which may be the type's last member and have no
    // successor.
    if (id < last_id && !DDS_DynamicDataSearch_next_member(&stream->search)) {
      return DDS_RETCODE_ERROR;
    }
  }
  return DDS_RETCODE_OK;
}

// Works out per kind how many members the sample should have, sizes the missing ones, grows the
// buffer and writes them. A sample with nothing to add returns true unchanged.
DDS_Boolean DDS_DynamicDataStream_append_default_members(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_append_default_members";
  if (preconditionFailed(stream, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_DynamicDataSearch &search = stream->search;
  // One sparse section in the format is enough for the missing members to go in as records instead
  // of in line.
  const bool sparse = [&] {
    const DDS_DynamicDataFormat &format = stream->_buffer->_format;
    for (DDS_Long i = 0; i < format.section_count && i < DDS_DYNAMIC_DATA_FORMAT_MAX_SECTIONS; ++i) {
      if (format.sections[i].kind == DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE) return true;
    }
    return false;
  }();
  int64_t size = DDS_DynamicDataBuffer_get_data_size(stream->_buffer);
  const DDS_TCKind kind = DDS_DynamicDataSearch_get_kind(&search);
  const DDS_Long present = storedCount(stream);
  int64_t target = 0;
  DDS_Long discriminator = 0;
  const DDS_TypeCode *discriminatorType = nullptr;
  auto grow = [&](const DDS_TypeCode *type) {
    // Records are sized from their own start plus a header, in-line values from the running
    // offset, just as they are written below.
    size = sparse ? align4(size) + align4(defaultSize(type, 0)) + 4 : size + defaultSize(type, size);
  };
  switch (kind) {
    case DDS_TK_UNION: {
      // A union holds one member, so a stored one makes it complete.
      if (present > 0) {
        return DDS_BOOLEAN_TRUE;
      }
      discriminatorType = DDS_TypeCode_discriminator_type(search.curr_type, &ex);
      if (tcFailed(METHOD_NAME, ex, "discriminator_type")) {
        return DDS_BOOLEAN_FALSE;
      }
      if (!selectZeroUnionMember(&search, &discriminator, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      // The member's size is taken behind the discriminator so that padding between them counts: a
      // 4-byte discriminator and a double need 4 + 4 + 8 = 16 bytes.
      const int64_t discriminatorSize = defaultSize(discriminatorType, 0);
      size = discriminatorSize + defaultSize(DDS_DynamicDataSearch_get_member_type(&search), discriminatorSize);
      target = 1;
      break;
    }
    case DDS_TK_ARRAY: {
      const DDS_UnsignedLong count = DDS_TypeCode_element_count(search.curr_type, &ex);
      if (tcFailed(METHOD_NAME, ex, "element_count")) {
        return DDS_BOOLEAN_FALSE;
      }
      if (static_cast<int64_t>(count) <= present) {
        return DDS_BOOLEAN_TRUE;
      }
      const DDS_TypeCode *element = DDS_TypeCode_content_type(search.curr_type, &ex);
      if (tcFailed(METHOD_NAME, ex, "content_type") || element == nullptr) {
        return DDS_BOOLEAN_FALSE;
      }
      for (int64_t i = present; i < static_cast<int64_t>(count); ++i) {
        grow(element);
      }
      target = count;
      // Array elements are looked up by ids from 1, so this is the first missing one.
      if (!DDS_DynamicDataSearch_find_in_type(&search, nullptr, present + 1)) {
        return DDS_BOOLEAN_FALSE;
      }
      break;
    }
    case DDS_TK_SEQUENCE:
    case DDS_TK_RAW_BYTES:
    case DDS_TK_RAW_BYTES_KEYED:
      // A sample of these kinds is complete at its present length.
      return DDS_BOOLEAN_TRUE;
    default: {
      if (!DDS_DynamicDataSearch_find_in_type(&search, nullptr, present + 1)) {
        // No member follows the stored ones, so nothing is missing.
        return DDS_BOOLEAN_TRUE;
      }
      // Sizing walks a copy, which leaves the stream's search on the first missing member, where
      // writing begins.
      DDS_DynamicDataSearch walk = search;
      target = present;
      do {
        grow(DDS_DynamicDataSearch_get_member_type(&walk));
        ++target;
      } while (DDS_DynamicDataSearch_next_member(&walk));
      break;
    }
  }
  if (!ensureRoom(stream, size)) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_DynamicDataStream_point_at_endI(stream);
  QEXCdrStream *cdr = &stream->_cdr_stream;
  // The discriminator goes in once, ahead of the loop that writes the member it selects.
  if (kind == DDS_TK_UNION && !DDS_DynamicDataUtility_serialize_discriminator(cdr, discriminatorType, discriminator)) {
    return DDS_BOOLEAN_FALSE;
  }
  stream->member_index = static_cast<DDS_UnsignedLong>(present);
  // countOne moves this loop on. For a union it runs once, from 0 to 1.
  while (stream->_cache->count < target) {
    if (sparse) {
      if (!writeDefaultRecord(stream, "sparsely stored member exceeds 65535 bytes", METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
    } else if (!DDS_DynamicDataStream_zero_current_member(stream)) {
      return DDS_BOOLEAN_FALSE;
    }
    countOne(stream);
    setDataSizeToPosition(stream);
    stream->member_index += 1;
    if (stream->_cache->count < target && !DDS_DynamicDataSearch_next_member(&search)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  setDataSizeToPosition(stream);
  return DDS_BOOLEAN_TRUE;
}

// Looks up each required member, or each key member when key_only is set, and appends a default
// record for those the sample lacks. The type is walked on a copy because the lookups move the
// stream's own search.
DDS_Boolean DDS_DynamicDataStream_append_required_sparse_members(DDS_DynamicDataStream *stream,
                                                                 DDS_Boolean key_only) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_append_required_sparse_members";
  if (preconditionFailed(stream, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_DynamicDataSearch walk = stream->search;
  for (bool more = DDS_DynamicDataSearch_first_member(&walk); more; more = DDS_DynamicDataSearch_next_member(&walk)) {
    const bool required =
        key_only ? DDS_DynamicDataSearch_is_member_key(&walk) : DDS_DynamicDataSearch_is_member_required(&walk);
    if (!required) {
      continue;
    }
    const DDS_Long id = DDS_DynamicDataSearch_get_member_id(&walk);
    // From the start of the records: a fresh cursor over the sample.
    DDS_DynamicDataStream_setup(stream, stream->_data, stream->_is_const);
    if (DDS_DynamicDataStream_goto_member(stream, nullptr, id)) {
      continue;
    }
    // DDS_DynamicDataStream_assert_default_sparse_member works on the search's current member, so
    // the search must be put there after the failed lookup.
    if (!DDS_DynamicDataSearch_find_in_type(&stream->search, nullptr, id)) {
      continue;
    }
    if (!DDS_DynamicDataStream_assert_default_sparse_member(stream)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Appends a default record for the search's current member at the end of the data. It does not
// look for an existing record; the caller has to have done so.
DDS_Boolean DDS_DynamicDataStream_assert_default_sparse_member(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_assert_default_sparse_member";
  if (preconditionFailed(stream, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  const int64_t size = align4(defaultSize(DDS_DynamicDataSearch_get_member_type(&stream->search), 0));
  if (size > kMaxRecord) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "sparse member exceeds 65535 bytes");
    return DDS_BOOLEAN_FALSE;
  }
  // Room for the record after the data rounded up to 4.
  const DDS_UnsignedLong dataSize = DDS_DynamicDataBuffer_get_data_size(stream->_buffer);
  // The added bytes, not a total: with a data size of 10 and a long it is 2 of padding, 4 of value
  // and 4 of header, 10 in all.
  const int64_t needed = align4(static_cast<int64_t>(dataSize)) - dataSize + size + 4;
  if (!DDS_DynamicDataBuffer_increase_size(stream->_buffer, static_cast<DDS_UnsignedLong>(needed))) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_DynamicDataStream_point_at_endI(stream);
  if (!writeDefaultRecord(stream, "sparse member exceeds 65535 bytes", METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  setDataSizeToPosition(stream);
  stream->_cache->count += 1;
  return DDS_BOOLEAN_TRUE;
}
