// The complex-member writers: a struct, union, value, sparse, sequence or array member made to
// exist in a sample's bytes with room for a nested sample's value, or (without a source) placed
// for a member view, the cursor left at the nested value.
#include <cstdint>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/dds_dynamic_data_utility.h"
#include "korvane/dds_log.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
// Record lengths pass through DDS_UnsignedShort casts below, so a larger size has to be refused
// first: 65540 would wrap to 4.
constexpr int64_t kMaxRecord = 65535;

constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

// Rounds up to a multiple of 4: 5 gives 8/4*4 = 8, 8 gives 11/4*4 = 8, and 0 stays 0.
int64_t align4(int64_t size) { return (size + 3) / 4 * 4; }

bool hasSparseSection(const DDS_DynamicDataBuffer *buffer) {
  const DDS_DynamicDataFormat &format = buffer->_format;
  // The second bound keeps the index under the format's section limit even when section_count is
  // larger.
  for (DDS_Long i = 0; i < format.section_count && i < DDS_DYNAMIC_DATA_FORMAT_MAX_SECTIONS; ++i) {
    if (format.sections[i].kind == DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE) {
      return true;
    }
  }
  return false;
}

// The cursor over the data (length: the data size), at offset.
void pointAtData(DDS_DynamicDataStream *stream, int32_t offset) {
  QEXCdrStream *cdr = &stream->_cdr_stream;
  QEXCdrStream_set(cdr, DDS_DynamicDataBuffer_get_storage(stream->_buffer),
                   static_cast<int32_t>(DDS_DynamicDataBuffer_get_data_size(stream->_buffer)));
  // The alignment origin lies the initial alignment before the first byte: with 4, byte 0 is
  // aligned as if it stood at offset 4.
  cdr->_relativeOffset = -static_cast<int64_t>(DDS_DynamicDataBuffer_get_initial_alignment(stream->_buffer));
  QEXCdrStream_setCurrentPositionOffset(cdr, offset);
}

// An offset survives a reallocation where a pointer does not, so callers take it before any call
// that may move the storage and reposition with it afterwards.
int64_t dataOffset(const DDS_DynamicDataStream *stream) {
  return stream->_cdr_stream._currentPosition - DDS_DynamicDataBuffer_get_storage(stream->_buffer);
}

// A member view's lent storage becomes its own before it changes.
bool cloneLentStorage(DDS_DynamicDataStream *stream) {
  if (DDS_DynamicDataBuffer_is_owned(stream->_buffer) || stream->_data->_bound_to == nullptr) {
    return true;
  }
  // Taken before the clone, while the position still points into the storage that get_storage
  // returns.
  const int64_t offset = dataOffset(stream);
  if (!DDS_DynamicDataBuffer_clone_buffer(stream->_buffer) || !DDS_DynamicDataBuffer_ensure_size(stream->_buffer, 1)) {
    return false;
  }
  pointAtData(stream, static_cast<int32_t>(offset));
  return true;
}

// The member type takes the source's value: the types are equal (for a sparse type, one of the
// member's representations is the source's type, which becomes current). ILLEGAL_OPERATION when
// not, ERROR when the comparison failed.
DDS_ReturnCode_t matchSource(DDS_DynamicDataStream *stream, const DDS_TypeCode *sourceType, bool sparseType,
                             const char *method) {
  // The choice changes the search itself: on success the matching representation stays current for
  // the steps that follow.
  if (sparseType) {
    return DDS_DynamicDataSearch_choose_representation_of_typeI(&stream->search, sourceType) != nullptr
               ? DDS_RETCODE_OK
               : DDS_RETCODE_ILLEGAL_OPERATION;
  }
  const DDS_TypeCode *memberType = DDS_DynamicDataSearch_get_member_type(&stream->search);
  if (memberType == nullptr) {
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_Boolean equal = DDS_TypeCode_equal(sourceType, memberType, &ex);
  // Checked before equal is used, so a comparison that failed is reported as ERROR and not as a
  // type mismatch.
  if (tcFailed(method, ex, "equal")) {
    return DDS_RETCODE_ERROR;
  }
  return equal ? DDS_RETCODE_OK : DDS_RETCODE_ILLEGAL_OPERATION;
}

// The stored member takes size bytes: in place when equal, grown in place in a union or a sparse
// record, else moved to the sparse section (sparseSize: its size there, from alignment 0).
DDS_ReturnCode_t resizeStored(DDS_DynamicDataStream *stream, const DDS_TypeCode *sourceType, int64_t size,
                              int64_t sparseSize, const char *method) {
  QEXCdrStream *cdr = &stream->_cdr_stream;
  // Zero means not measured yet. The cursor is aligned first so that measuring starts at the value
  // itself, and a copy of the CDR stream does the measuring so that the cursor stays there.
  if (stream->_member_size == 0) {
    if (!DDS_DynamicDataStream_align(stream)) {
      return DDS_RETCODE_ERROR;
    }
    QEXCdrStream measure = *cdr;
    stream->_member_size = DDS_DynamicDataUtility_check_size_compact_type(&measure, sourceType);
  }
  if (static_cast<int64_t>(stream->_member_size) == size) {
    return DDS_RETCODE_OK;
  }
  // Both sizes are tested before any byte changes, because the fallback below narrows sparseSize
  // to an unsigned short.
  if (size > kMaxRecord || sparseSize > kMaxRecord) {
    DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "sparsely stored member exceeds 65535 bytes");
    return DDS_RETCODE_ERROR;
  }
  if (!cloneLentStorage(stream)) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // In-place growth is tried first. A stored value of 12 bytes that must become 20 moves to a
  // sparse record only if this call declines.
  if (DDS_DynamicDataStream_resize_memberI(stream, static_cast<DDS_UnsignedLong>(size))) {
    return DDS_RETCODE_OK;
  }
  const DDS_Long id = DDS_DynamicDataSearch_get_member_id(&stream->search);
  // The id must fit the record header's unsigned short, and 0xFFFF itself is excluded; an id
  // outside 1 to 65534 ends in OUT_OF_RESOURCES.
  if (id > 0 && id < 0xFFFF &&
      DDS_DynamicDataStream_assert_sparse_member(stream, static_cast<DDS_UnsignedShort>(id),
                                                 static_cast<DDS_UnsignedShort>(sparseSize))) {
    // A sparse record's value is aligned from its own start, which is how sparseSize was measured.
    QEXCdrStream_resetAlignment(cdr);
    return DDS_RETCODE_OK;
  }
  return DDS_RETCODE_OUT_OF_RESOURCES;
}

// Not stored, without a source (a member view is placed): the members before it filled in (or a
// union emptied), nothing grown; the cursor at the end of the data, ready for the member's value.
DDS_ReturnCode_t placeAbsent(DDS_DynamicDataStream *stream, const char *name, DDS_Long id, DDS_Long memberId,
                             bool sparseType, bool isUnion, bool sparse) {
  DDS_DynamicDataBuffer *buffer = stream->_buffer;
  // A union holds one member at a time, so dropping all the data removes the old discriminator and
  // member together.
  if (isUnion && !sparse) {
    DDS_DynamicDataBuffer_set_data_size(buffer, 0);
    stream->_cache->count = 0;
  } else if (!sparseType && !sparse && stream->_cache->count + 1 < memberId) {
    // With 2 members stored and memberId 5, 3 < 5 holds and members 3 and 4 are filled; with
    // memberId 3 nothing is missing. The filler is a copy of the cursor that shares the buffer and
    // cache, so the sample grows while this cursor's own position goes stale until point_at_endI
    // resets it.
    DDS_DynamicDataStream filler = *stream;
    const DDS_ReturnCode_t rc = DDS_DynamicDataStream_zero_members_upto(&filler, memberId);
    if (rc != DDS_RETCODE_OK) {
      return rc;
    }
    if (!DDS_DynamicDataSearch_find_in_type(&stream->search, name, id)) {
      return DDS_RETCODE_ERROR;
    }
  }
  DDS_DynamicDataStream_point_at_endI(stream);
  stream->_member_size = 0;
  QEXCdrStream *cdr = &stream->_cdr_stream;
  if (sparseType || sparse) {
    QEXCdrStream_resetAlignment(cdr);
    return DDS_RETCODE_OK;
  }
  return DDS_DynamicDataStream_align(stream) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
}

}  // namespace

// Works in three stages: measure the source, look for the member among the stored ones, and, if it
// is absent, make room at the end or in free sparse space. Type checks come before the stored data
// is changed, so a mismatch leaves the member's bytes as they were. The value itself is not
// written here; the caller does that from the cursor's final position.
DDS_ReturnCode_t DDS_DynamicDataStream_assert_complex_member(DDS_DynamicDataStream *stream, const char *member_name,
                                                             DDS_Long member_id, DDS_DynamicDataStream *source) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_assert_complex_member";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || stream->_is_const || stream->member_index != 0,
                      return DDS_RETCODE_ERROR);
  QEXCdrStream *cdr = &stream->_cdr_stream;
  DDS_DynamicDataCache *cache = stream->_cache;
  DDS_DynamicDataBuffer *buffer = stream->_buffer;
  const DDS_TypeCode *sourceType = nullptr;
  int64_t size = 0;
  int64_t sparseSize = 0;
  if (source != nullptr) {
    sourceType = source->search.curr_type;
    if (sourceType == nullptr) {
      return DDS_RETCODE_ILLEGAL_OPERATION;
    }
    const DDS_Long kind = DDS_DynamicDataBuffer_get_encapsulation_kind(buffer);
    // Measuring walks the cursor, so each pass runs on a fresh copy of source. Two sizes are
    // needed because padding depends on the starting alignment: size starts from the source
    // buffer's initial alignment, sparseSize from 0 as in a sparse record.
    DDS_DynamicDataStream measure = *source;
    size = DDS_DynamicDataStream_get_serialized_size_with_align(
        &measure, kind == DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND ? kind : DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
        DDS_BOOLEAN_TRUE, -1, DDS_BOOLEAN_FALSE);
    measure = *source;
    sparseSize = DDS_DynamicDataStream_get_serialized_size_with_align(
        &measure, kind == DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND ? kind : DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
        DDS_BOOLEAN_TRUE, 0, DDS_BOOLEAN_FALSE);
  }
  // With no data there is nothing to count; one byte of capacity is ensured so that the cursor has
  // storage to point at.
  if (DDS_DynamicDataBuffer_get_data_size(buffer) == 0) {
    if (!DDS_DynamicDataBuffer_ensure_size(buffer, 1)) {
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    pointAtData(stream, 0);
    cache->count = 0;
  } else if (cache->count < 0) {
    // A negative count means unknown. The walk runs on a copy, and the cursor is then put back at
    // the start for the search.
    DDS_DynamicDataStream counter = *stream;
    const DDS_UnsignedLong counted = DDS_DynamicDataStream_count_members(&counter);
    // Clamped because the cache field is signed and a wrapped, negative value would read as
    // unknown again.
    cache->count = counted > INT32_MAX ? INT32_MAX : static_cast<DDS_Long>(counted);
    pointAtData(stream, 0);
  }
  const DDS_TCKind walkedKind = DDS_DynamicDataSearch_get_kind(&stream->search);
  // sparseType describes the type being walked, sparse the layout of this buffer. A type that is
  // not sparse can still have members in a sparse section, so the two are tested separately.
  const bool sparseType = walkedKind == DDS_TK_SPARSE;
  const bool isUnion = walkedKind == DDS_TK_UNION;
  const bool sparse = hasSparseSection(buffer);
  // The member is already stored: without a source the cursor is only placed at its value,
  // otherwise the types must match before the slot is resized.
  if (DDS_DynamicDataStream_goto_member(stream, member_name, member_id)) {
    if (source == nullptr) {
      if (sparseType) {
        QEXCdrStream_resetAlignment(cdr);
        return DDS_RETCODE_OK;
      }
      return DDS_DynamicDataStream_align(stream) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
    }
    const DDS_ReturnCode_t rc = matchSource(stream, sourceType, sparseType, METHOD_NAME);
    if (rc != DDS_RETCODE_OK) {
      return rc;
    }
    return resizeStored(stream, sourceType, size, sparseSize, METHOD_NAME);
  }
  // The member is not stored, so it is looked up in the type alone; this supplies the id and type
  // used from here on.
  if (!DDS_DynamicDataSearch_find_in_type(&stream->search, member_name, member_id)) {
    return DDS_RETCODE_ERROR;  // 1: not found
  }
  if (source != nullptr) {
    const DDS_ReturnCode_t rc = matchSource(stream, sourceType, sparseType, METHOD_NAME);
    if (rc != DDS_RETCODE_OK) {
      return rc;
    }
  }
  // Must precede the steps below, which trim, empty or extend the data, including those in
  // placeAbsent.
  if (!cloneLentStorage(stream)) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  const DDS_Long memberId = DDS_DynamicDataSearch_get_member_id(&stream->search);
  if (sparseType) {
    const DDS_UnsignedLong dataSize = DDS_DynamicDataBuffer_get_data_size(buffer);
    // When at most 4 bytes follow the append offset, the data is cut back to it so that a new
    // record starts there. With offset 40, a data size of 44 becomes 40, while 48 stays as it is.
    if (cache->append_offset > 0 && cache->append_offset < dataSize && cache->append_offset + 4 >= dataSize) {
      DDS_DynamicDataBuffer_set_data_size(buffer, static_cast<DDS_Long>(cache->append_offset));
    }
  }
  if (source == nullptr) {
    return placeAbsent(stream, member_name, member_id, memberId, sparseType, isUnion, sparse);
  }
  if (sparseType || sparse) {
    // Records are padded to 4 bytes, so the largest sparseSize accepted is 65532; 65533 already
    // rounds up to 65536 and is refused.
    size = align4(sparseSize);
    if (size > kMaxRecord || memberId <= 0 || memberId >= 0xFFFF) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "sparsely stored member exceeds 65535 bytes");
      return DDS_RETCODE_ERROR;
    }
  }
  if (sparseType) {
    DDS_DynamicDataBuffer_use_sparse_section_for_stream(buffer, cdr);
    // Free space inside the section is reused first, and the buffer then needs no growth. If none
    // fits, control falls through to the append path, which repositions the cursor.
    if (DDS_DynamicDataUtility_goto_free_sparse_spaceI(cdr, static_cast<DDS_UnsignedShort>(size))) {
      if (!QEXCdrStream_write_param_header(cdr, static_cast<DDS_UnsignedShort>(memberId),
                                           static_cast<DDS_UnsignedShort>(size))) {
        return DDS_RETCODE_ERROR;
      }
      QEXCdrStream_resetAlignment(cdr);
      stream->_member_size = static_cast<DDS_UnsignedLong>(size);
      cache->count += 1;
      return DDS_RETCODE_OK;
    }
  } else if (isUnion && !sparse) {
    DDS_DynamicDataBuffer_set_data_size(buffer, 0);  // the old discriminator and member go
  } else if (!sparse && cache->count + 1 < memberId) {
    // Compact members are stored in order, so the ones missing before this one get defaults first;
    // the member is then looked up again.
    DDS_DynamicDataStream filler = *stream;
    const DDS_ReturnCode_t rc = DDS_DynamicDataStream_zero_members_upto(&filler, memberId);
    if (rc != DDS_RETCODE_OK) {
      return rc;
    }
    if (!DDS_DynamicDataSearch_find_in_type(&stream->search, member_name, member_id)) {
      return DDS_RETCODE_ERROR;
    }
  }
  // Room for the value, its frame and its alignment.
  const int64_t extra = size + (sparseType || isUnion || sparse ? 4 : 0) + 8 + 8;
  // A value of 20 bytes asks for 36 in compact form, or 40 with the 4 bytes for a record header or
  // discriminator. The sum is 64-bit, so it can be checked before it is narrowed.
  if (extra > INT32_MAX || !DDS_DynamicDataBuffer_increase_size(buffer, static_cast<DDS_UnsignedLong>(extra))) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // Growing may have moved the storage, so the cursor is rebuilt from the buffer before anything
  // is written.
  DDS_DynamicDataStream_point_at_endI(stream);
  stream->_member_size = static_cast<DDS_UnsignedLong>(size);
  if (sparseType || sparse) {
    // Lower ids get default records first: with a member count of 2 and memberId 6, ids 3 to 5 are
    // added; with memberId 3, 2 < 2 fails and nothing is.
    if (!sparseType && buffer->_member_count < memberId - 1) {
      DDS_DynamicDataStream filler = *stream;
      const DDS_ReturnCode_t rc =
          DDS_DynamicDataStream_sparse_section_zero_upto(&filler, buffer->_member_count + 1, memberId - 1);
      if (rc != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "default values to sparse section");
        return rc;
      }
      if (!DDS_DynamicDataSearch_find_in_type(&stream->search, member_name, member_id)) {
        return DDS_RETCODE_ERROR;
      }
      // The default records may have used up the room reserved above, so it is requested again and
      // the cursor moved past them.
      if (!DDS_DynamicDataBuffer_increase_size(buffer, static_cast<DDS_UnsignedLong>(extra))) {
        return DDS_RETCODE_OUT_OF_RESOURCES;
      }
      DDS_DynamicDataStream_point_at_endI(stream);
    }
    if (!sparseType) {
      DDS_DynamicDataBuffer_assert_sparse_section(buffer, static_cast<DDS_UnsignedShort>(memberId));
    }
    if (!QEXCdrStream_write_param_header(cdr, static_cast<DDS_UnsignedShort>(memberId),
                                         static_cast<DDS_UnsignedShort>(size))) {
      return DDS_RETCODE_ERROR;
    }
    // Follows the header, so that the value's alignment counts from the first byte after it.
    QEXCdrStream_resetAlignment(cdr);
  } else if (isUnion) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(stream->search.curr_type, &ex);
    if (tcFailed(METHOD_NAME, ex, "discriminator_type")) {
      return DDS_RETCODE_ERROR;
    }
    // The union is rebuilt from its first byte: the discriminator that selects memberId, then
    // padding, then the value. The count restarts at 0 and ends at 1.
    QEXCdrStream_setCurrentPositionOffset(cdr, 0);
    cache->count = 0;
    if (!DDS_DynamicDataUtility_serialize_discriminator(cdr, discriminatorType, memberId) ||
        !DDS_DynamicDataStream_align(stream)) {
      return DDS_RETCODE_ERROR;
    }
  } else if (!DDS_DynamicDataStream_align(stream)) {
    return DDS_RETCODE_ERROR;
  }
  // Alignment may have moved the position, so the fit is checked again: a value of 20 bytes at
  // offset 44 needs a capacity of 64.
  const int64_t end = dataOffset(stream) + static_cast<int64_t>(stream->_member_size);
  if (end > static_cast<int64_t>(DDS_DynamicDataBuffer_get_size(buffer))) {
    // Kept as an offset because ensure_size may move the storage; point_at_endI then covers the
    // new capacity, and the position is restored within it.
    const int64_t position = dataOffset(stream);
    if (end > INT32_MAX || !DDS_DynamicDataBuffer_ensure_size(buffer, static_cast<DDS_UnsignedLong>(end))) {
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    DDS_DynamicDataStream_point_at_endI(stream);
    QEXCdrStream_setCurrentPositionOffset(cdr, static_cast<int32_t>(position));
  }
  // The data size is the caller's, once the nested bytes are written.
  cache->count += 1;
  // Only appended members reach this line; a record placed in reused free space raises the cache's
  // count alone.
  buffer->_member_count += 1;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DynamicDataStream_position_complex_member(DDS_DynamicDataStream *stream,
                                                               const char *member_name, DDS_Long member_id) {
  // The null source skips measuring and type matching: a stored member is positioned as it is, and
  // an absent one goes through placeAbsent.
  return DDS_DynamicDataStream_assert_complex_member(stream, member_name, member_id, nullptr);
}
