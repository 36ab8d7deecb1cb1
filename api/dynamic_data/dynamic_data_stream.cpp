/*
 * Moves a cursor through a sample's serialized bytes in step with a search over its type, so that
 * a member's bytes and its type are found together. After setup, callers walk the members, go to
 * one by name or id, or enter a nested value between a push and its pop. Members lie packed in
 * type order (compact) or in records with id and size (sparse); kind, sections and dirty bit
 * decide which way a move goes. Offsets and counts are kept in the sample's cache, which its
 * streams share. The size functions reuse the same walk.
 */
#include "api/dynamic_data/dynamic_data_stream.h"

#include <cstdint>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "korvane/dds_dynamic_data_utility.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_index.h"
#include "korvane/dds_typecode_size.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
// Compared below with the ids the search gives, to recognise that it has no usable id for the
// current position.
constexpr DDS_Long NO_ID = 0x7FFFFFFF;

// Type code calls report failure through ex and not through their result, so this test usually
// stands between such a call and the first use of what it returned.
constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

QEXCdrStream *cdrOf(DDS_DynamicDataStream *stream) { return &stream->_cdr_stream; }

// A cursor exactly at the end counts as having no bytes. The goto functions use this as their last
// test, so a member that would begin at the end of the data is reported as not stored.
bool bytesRemain(const DDS_DynamicDataStream *stream) { return QEXCdrStream_getRemainder(&stream->_cdr_stream) > 0; }

bool hasSparseSection(const DDS_DynamicDataBuffer *buffer) {
  const DDS_DynamicDataFormat &format = buffer->_format;
  // The loop is also limited by the maximum number of sections, so a larger section_count cannot
  // lead it past the array.
  for (DDS_Long i = 0; i < format.section_count && i < DDS_DYNAMIC_DATA_FORMAT_MAX_SECTIONS; ++i) {
    if (format.sections[i].kind == DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE) {
      return true;
    }
  }
  return false;
}

// push_state sets this bit and it stays set while the cursor is inside a nested value. The
// sections of the sample's buffer describe its outermost members, so the moves below ignore them
// while the bit is on.
bool isDirty(const DDS_DynamicDataStream *stream) { return QEXCdrStream_isDirty(&stream->_cdr_stream) != 0; }

// Asks the whole buffer, not the current window or the bytes after the cursor; inside a nested
// value it still speaks of the sample.
bool hasData(const DDS_DynamicDataStream *stream) { return DDS_DynamicDataBuffer_get_data_size(stream->_buffer) > 0; }

// Checks alignment and room before the unchecked read; out is left alone when either fails.
bool readUnsignedShort(QEXCdrStream *cdr, DDS_UnsignedShort *out) {
  if (!QEXCdrStream_align(cdr, 2) || !QEXCdrStream_checkSize(cdr, 2)) {
    return false;
  }
  QEXCdrStream_deserialize2ByteFast(cdr, out);
  return true;
}

// The next sparse record from the position, free records passed: its member becomes current with
// the alignment restarting at its value.
bool readSparseRecord(DDS_DynamicDataStream *stream) {
  QEXCdrStream *cdr = cdrOf(stream);
  for (;;) {
    // Records start on multiples of 4. A value of 6 bytes is followed by 2 bytes of padding, which
    // this skips before the next header is read.
    if (!QEXCdrStream_align(cdr, 4)) {
      return false;
    }
    DDS_UnsignedShort id = 0;
    DDS_UnsignedShort size = 0;
    // A header is a 2-byte id and a 2-byte size, but the end marker is an id alone. The order of
    // the tests keeps the size from being read after it.
    if (!readUnsignedShort(cdr, &id) || id == DDS_DYNAMIC_DATA_SPARSE_END_ID || !readUnsignedShort(cdr, &size)) {
      return false;
    }
    // Kept for DDS_DynamicDataStream_next_member, which steps over the value by this size without
    // knowing its type.
    stream->_member_size = size;
    if (id == DDS_DYNAMIC_DATA_SPARSE_FREE_ID) {
      if (!QEXCdrStream_incrementCurrentPosition(cdr, static_cast<int32_t>(size))) {
        return false;
      }
      continue;
    }
    QEXCdrStream_resetAlignment(cdr);
    // An id that the type does not have gives false just as the end marker does, so a walk stops
    // at such a record.
    return DDS_DynamicDataSearch_find_in_type(&stream->search, nullptr, id) != 0;
  }
}

// The member the discriminator at the position selects becomes current.
bool selectUnionMember(DDS_DynamicDataStream *stream, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(stream->search.curr_type, &ex);
  if (tcFailed(method, ex, "discriminator_type")) {
    return false;
  }
  DDS_Long discriminator = 0;
  // Reading the discriminator also moves the cursor past it, which leaves the stream in front of
  // the value of the selected member.
  if (!DDS_DynamicDataUtility_deserialize_discriminator(cdrOf(stream), discriminatorType, &discriminator)) {
    return false;
  }
  // Labels are the member ids of a union. With labels 1 and 2 and a default member, a stored 2 is
  // found here, while a stored 7 is not and goes on to the default.
  if (DDS_DynamicDataSearch_find_in_type(&stream->search, nullptr, discriminator)) {
    return true;
  }
  // A value no label carries selects the default member, if there is one.
  const DDS_Long labelled = DDS_TypeCode_find_member_by_label(stream->search.curr_type, discriminator, &ex);
  // If a label does carry the value although the search refused it, the default member must not be
  // taken in its place.
  if (tcFailed(method, ex, "default_index") || labelled >= 0) {
    return false;
  }
  return DDS_DynamicDataSearch_select_union_default(&stream->search) != 0;
}

// Whether the union member the search selected (by name, or by id) is the one the discriminator
// at the position stores.
bool unionMemberStored(DDS_DynamicDataStream *stream, DDS_Long selectedBy, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *type = stream->search.curr_type;
  const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(type, &ex);
  if (tcFailed(method, ex, "discriminator_type")) {
    return false;
  }
  DDS_Long discriminator = 0;
  if (!DDS_DynamicDataUtility_deserialize_discriminator(cdrOf(stream), discriminatorType, &discriminator)) {
    return false;
  }
  bool stored = false;
  // A member asked for by id needs exactly that label stored; one asked for by name accepts any of
  // its labels. For a member with labels 1 and 2 and a stored 2, the name succeeds and id 1 does
  // not.
  if (selectedBy != 0) {
    stored = discriminator == selectedBy;
  } else {
    // A legal label becomes the representation index of the search that is asked, so a copy is
    // asked and the stream's own search stays as it was.
    DDS_DynamicDataSearch probe = stream->search;
    stored = DDS_DynamicDataSearch_is_legal_member_id(&probe, discriminator) != 0;
  }
  if (!stored) {
    const DDS_Long defaultIndex = DDS_TypeCode_default_index(type, &ex);
    if (tcFailed(method, ex, "default_index")) {
      return false;
    }
    // The default member is known by one discriminator value but may be stored under any value
    // without a label, so a plain comparison is not enough for it.
    if (defaultIndex >= 0 && defaultIndex == stream->search.member_index) {
      const DDS_Long labelled = DDS_TypeCode_find_member_by_label(type, discriminator, &ex);
      if (tcFailed(method, ex, "default_index")) {
        return false;
      }
      stored = labelled < 0;
    }
  }
  // A matching discriminator with nothing behind it does not count as a stored member.
  return stored && bytesRemain(stream);
}

// Records an offset in the cache: only below its length, only the next one in turn.
void recordOffset(DDS_DynamicDataCache *cache, DDS_UnsignedLong index, int32_t offset) {
  // Because entries are added strictly in turn, all offsets below offset_count are valid, with no
  // gaps. Walking again over known members changes nothing, and members beyond the cache's length
  // are passed without being recorded.
  if (cache->offsets != nullptr && index < cache->length && index == cache->offset_count) {
    cache->offsets[index] = offset;
    cache->offset_count = index + 1;
  }
}

// Size and alignment of one element when the search is over a sequence or array whose elements
// are fixed-size primitives (or enumerations); false for any other elements.
bool fixedElementLayout(DDS_DynamicDataStream *stream, int32_t *size, int32_t *alignment) {
  const DDS_TCKind kind = DDS_DynamicDataSearch_get_kind(&stream->search);
  if (kind != DDS_TK_SEQUENCE && kind != DDS_TK_ARRAY) {
    return false;
  }
  // The search resolves aliases, so a sequence of an alias of long is recognised as fixed-size
  // too.
  const DDS_TypeCode *element = DDS_DynamicDataSearch_get_member_type(&stream->search);
  if (element == nullptr) {
    return false;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_DynamicDataPrimitiveLayout layout = DDS_DynamicDataStream_primitive_layoutI(DDS_TypeCode_kind(element, &ex));
  // Size 0 is how the layout function answers for strings, structures and other kinds whose size
  // depends on the stored bytes.
  if (layout.size == 0) {
    return false;
  }
  *size = layout.size;
  *alignment = layout.alignment;
  // The failure of the kind call is tested last, after the outputs are set, so callers may use
  // them only when the result is true.
  return ex == DDS_EXCEPTION_NONE;
}

// Element target (0-based) of fixed-size elements, by arithmetic: the first at the start of the
// data, element i > 0 where element i - 1 ends (the aligned start plus i elements), as the walk
// would leave the cursor. False when the elements before it are not all in the data.
bool gotoFixedElement(DDS_DynamicDataStream *stream, DDS_UnsignedLong target, int32_t size, int32_t alignment) {
  QEXCdrStream *cdr = cdrOf(stream);
  // Offset 0 is the start of the window that the stream was given, which is why goto_member
  // selects the compact section before coming here.
  if (!QEXCdrStream_setCurrentPositionOffset(cdr, 0)) {
    return false;
  }
  // The first element is left at the unaligned start, the same place the walk would leave it, and
  // whoever reads it aligns. For 8-byte elements whose data starts at offset 4 from the origin,
  // element 2 is reached after 4 bytes of padding and 16 of elements.
  if (target > 0) {
    // Multiplied in 64 bits: 0x20000000 elements of 8 bytes would come out as 0 in 32 bits and
    // pass the size check. After that check the product is known to fit the narrower type.
    const uint64_t skipped = uint64_t{target} * static_cast<uint64_t>(size);
    if (!QEXCdrStream_align(cdr, alignment) || !QEXCdrStream_checkSize64(cdr, skipped)) {
      return false;
    }
    QEXCdrStream_skipNByteFast(cdr, static_cast<uint32_t>(skipped));
  }
  stream->member_index = target;
  return bytesRemain(stream);
}

// The compact walk to member id (1-based position or element number), through the cache; elements
// of fixed size are reached directly.
bool gotoCompactMember(DDS_DynamicDataStream *stream, DDS_Long id) {
  // Ids count from 1. Zero or a negative id would turn into a huge position once 1 is subtracted
  // in unsigned arithmetic.
  if (id <= 0) {
    return false;
  }
  // The search found id in the sample's type: a struct, value type or array has that member; only
  // a sequence's elements depend on what is stored.
  const DDS_TCKind kind = DDS_DynamicDataSearch_get_kind(&stream->search);
  const bool withinType = stream->search.curr_type == stream->_data->_type &&
                          (kind == DDS_TK_STRUCT || kind == DDS_TK_VALUE || kind == DDS_TK_ARRAY);
  if (!withinType && static_cast<DDS_UnsignedLong>(id) > DDS_DynamicData_get_member_count(stream->_data)) {
    return false;
  }
  const DDS_UnsignedLong target = static_cast<DDS_UnsignedLong>(id) - 1;
  int32_t elementSize = 0;
  int32_t elementAlignment = 1;
  // Taken before the cache is touched, so sequences and arrays of fixed-size elements leave no
  // offsets in it.
  if (fixedElementLayout(stream, &elementSize, &elementAlignment)) {
    return gotoFixedElement(stream, target, elementSize, elementAlignment);
  }
  // The search already stands on the requested member. The walk moves it, so each exit from here
  // on puts this copy back.
  const DDS_DynamicDataSearch saved = stream->search;
  DDS_DynamicDataCache *cache = stream->_cache;
  QEXCdrStream *cdr = cdrOf(stream);
  if (cache->offset_count == 0) {
    // Assumes the cursor is at the start of the compact data; for kinds other than a union this
    // call sets the search and the member index but does not move the cursor.
    if (!DDS_DynamicDataStream_first_compact_memberI(stream)) {
      stream->search = saved;
      return false;
    }
    recordOffset(cache, 0, QEXCdrStream_getCurrentPositionOffset(cdr));
  }
  // The count is still 0 when the cache can hold no offsets; the walk then starts from the first
  // member, reached just above.
  if (cache->offset_count > 0) {
    // Starts from the nearest known member at or before the target. With offsets for members 0 to
    // 2, target 1 is a plain jump, while target 5 jumps to 2 and walks three members.
    const DDS_UnsignedLong from = target < cache->offset_count ? target : cache->offset_count - 1;
    // The search is put on the member walked from only when a walk follows (it is restored at the
    // end either way).
    if (!QEXCdrStream_setCurrentPositionOffset(cdr, cache->offsets[from]) ||
        (from < target &&
         !DDS_DynamicDataSearch_find_in_type(&stream->search, nullptr, static_cast<DDS_Long>(from + 1)))) {
      stream->search = saved;
      return false;
    }
    stream->member_index = from;
  }
  while (stream->member_index < target) {
    if (!DDS_DynamicDataStream_next_compact_memberI(stream)) {
      stream->search = saved;
      return false;
    }
    // The offset is where the previous member ends, before any padding for this one. Jumping to it
    // later gives the same state as walking there.
    recordOffset(cache, stream->member_index, QEXCdrStream_getCurrentPositionOffset(cdr));
  }
  stream->search = saved;
  return bytesRemain(stream);
}


}  // namespace

// The stream borrows the sample's buffer and cache by pointer, so it must not outlive the sample,
// and what it records in the cache is seen by later streams on the same sample.
void DDS_DynamicDataStream_setup(DDS_DynamicDataStream *stream, DDS_DynamicData *sample, DDS_Boolean is_const) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_setup";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || sample == (0), return);
  // Clears whatever an earlier use left behind, so a stream object can be set up again for another
  // sample.
  stream->search = DDS_DynamicDataSearch();
  stream->search.curr_type = sample->_type;
  stream->_is_const = is_const;
  stream->member_index = 0;
  stream->_member_size = 0;
  stream->_data = sample;
  stream->_buffer = &sample->_buffer;
  stream->_cache = &sample->_cache;
  QEXCdrStream *cdr = cdrOf(stream);
  QEXCdrStream_init(cdr);
  QEXCdrStream_setEndian(cdr, DDS_DynamicData_get_buffer_little_endianI(sample) ? QEX_CDR_LITTLE_ENDIAN
                                                                                : QEX_CDR_BIG_ENDIAN);
  // The window covers the data size, so reads stop at the end of the stored data.
  QEXCdrStream_set(cdr, DDS_DynamicDataBuffer_get_storage(&sample->_buffer),
                   static_cast<int32_t>(DDS_DynamicDataBuffer_get_data_size(&sample->_buffer)));
  // The origin lies this many bytes before the buffer. With an initial alignment of 4, offset 0 of
  // the buffer counts as 4, so an 8-byte value is preceded by 4 bytes of padding.
  cdr->_relativeOffset = -static_cast<int64_t>(DDS_DynamicDataBuffer_get_initial_alignment(&sample->_buffer));
  QEXCdrStream_setDirtyBit(cdr, 0);
}

DDS_Boolean DDS_DynamicDataStream_first_compact_memberI(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_first_compact_memberI";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  // Which member a union holds is known from its stored discriminator alone, so the type's first
  // member would be the wrong answer.
  if (DDS_DynamicDataSearch_get_kind(&stream->search) == DDS_TK_UNION) {
    return DDS_DynamicDataStream_first_member(stream);
  }
  stream->member_index = 0;
  if (!hasData(stream)) {
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_DynamicDataSearch_first_member(&stream->search);
}

DDS_Boolean DDS_DynamicDataStream_next_compact_memberI(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_next_compact_memberI";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream->search);
  // The bytes are skipped while the search still stands on the current member, because its type
  // says how far to go. If this fails, neither the search nor the index has moved.
  if (type == nullptr || !DDS_DynamicDataUtility_skip_compact_type(cdrOf(stream), type)) {
    return DDS_BOOLEAN_FALSE;
  }
  stream->member_index += 1;
  // A union holds one member, so there is no next one, although the cursor has been moved behind
  // its value.
  if (DDS_DynamicDataSearch_get_kind(&stream->search) == DDS_TK_UNION) {
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_DynamicDataSearch_next_member(&stream->search);
}

DDS_Boolean DDS_DynamicDataStream_first_member(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_first_member";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  switch (DDS_DynamicDataSearch_get_kind(&stream->search)) {
    case DDS_TK_UNION:
      stream->member_index = 0;
      return selectUnionMember(stream, METHOD_NAME) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    case DDS_TK_SPARSE:
      stream->member_index = 0;
      return readSparseRecord(stream) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    default:
      stream->member_index = 0;
      // Without data, without a sparse section or inside a nested value, the first member follows
      // from the type and the cursor stays put. Otherwise member 1 may lie in either section, and
      // goto_member has to look for it by id.
      if (!hasData(stream) || !hasSparseSection(stream->_buffer) || isDirty(stream)) {
        return DDS_DynamicDataSearch_first_member(&stream->search);
      }
      return DDS_DynamicDataStream_goto_member(stream, nullptr, 1);
  }
}

DDS_Boolean DDS_DynamicDataStream_next_member(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_next_member";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  QEXCdrStream *cdr = cdrOf(stream);
  if (DDS_DynamicDataSearch_get_kind(&stream->search) == DDS_TK_SPARSE) {
    // Needs the cursor at the start of the record's value, since the whole stored size is added. A
    // caller that has already consumed the value uses next_member_no_advance.
    if (!QEXCdrStream_incrementCurrentPosition(cdr, static_cast<int32_t>(stream->_member_size))) {
      return DDS_BOOLEAN_FALSE;
    }
  } else if ((!hasSparseSection(stream->_buffer) || isDirty(stream)) && bytesRemain(stream)) {
    // This branch is for layouts where the next member follows in the bytes. With a sparse section
    // at the outermost level nothing is skipped, because the next member is looked up by id.
    const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream->search);
    if (type == nullptr || !DDS_DynamicDataUtility_skip_compact_type(cdr, type)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_DynamicDataStream_next_member_no_advance(stream);
}

// For callers whose cursor has already passed the current value, as sizeMember leaves it.
DDS_Boolean DDS_DynamicDataStream_next_member_no_advance(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_next_member_no_advance";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  // Counted up before it is known whether another member follows, so after a false result the
  // index is one past the last member reached.
  stream->member_index += 1;
  switch (DDS_DynamicDataSearch_get_kind(&stream->search)) {
    case DDS_TK_UNION:
      return DDS_BOOLEAN_FALSE;
    case DDS_TK_SPARSE:
      return readSparseRecord(stream) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    default:
      if (!hasSparseSection(stream->_buffer) || isDirty(stream)) {
        return DDS_DynamicDataSearch_next_member(&stream->search);
      }
      // Keeps the id computed below, which is one more than the index, within the signed 32-bit
      // range.
      if (stream->member_index >= static_cast<DDS_UnsignedLong>(INT32_MAX)) {
        return DDS_BOOLEAN_FALSE;
      }
      // The index counts from 0 and ids from 1: moving on from the first member makes the index 1
      // and asks for id 2.
      return DDS_DynamicDataStream_goto_member(stream, nullptr, static_cast<DDS_Long>(stream->member_index + 1));
  }
}

DDS_Boolean DDS_DynamicDataStream_goto_member(DDS_DynamicDataStream *stream, const char *member_name,
                                              DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_goto_member";
  DDSLog_precondition(SUB, METHOD_NAME,
                      stream == (0) || stream->_buffer == (0) || stream->_cache == (0) || stream->_data == (0) ||
                          stream->search.curr_type == (0),
                      return DDS_BOOLEAN_FALSE);
  QEXCdrStream *cdr = cdrOf(stream);
  // Without bytes no member is stored, even if the type declares it. Use of this function is thus
  // a question about the data and not about the type.
  if (QEXCdrStream_getBuffer(cdr) == nullptr || QEXCdrStream_getBufferLength(cdr) <= 0) {
    return DDS_BOOLEAN_FALSE;
  }
  const DDS_TCKind kind = DDS_DynamicDataSearch_get_kind(&stream->search);
  bool positionedById = false;
  // In a sparse type an id names one representation, so its record is sought directly. Going by
  // name alone leaves the representation open and is handled at the end.
  if (kind == DDS_TK_SPARSE && member_id != 0) {
    // Sparse headers hold the id in 2 bytes, so an id outside that range cannot be in any record.
    if (member_id < 0 || member_id > 0xFFFF ||
        !DDS_DynamicDataStream_goto_sparse_member_idI(stream, static_cast<DDS_UnsignedShort>(member_id))) {
      return DDS_BOOLEAN_FALSE;
    }
    QEXCdrStream_resetAlignment(cdr);
    positionedById = true;
  }
  // Runs after the positioning by id too: it makes the member current and checks a name that was
  // given along with the id.
  if (!DDS_DynamicDataSearch_find_in_type(&stream->search, member_name, member_id)) {
    return DDS_BOOLEAN_FALSE;
  }
  switch (kind) {
    case DDS_TK_NULL:
      return DDS_BOOLEAN_FALSE;
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY: {
      const DDS_Long id = DDS_DynamicDataSearch_get_member_id(&stream->search);
      // The sparse section is searched before the compact one, so a member present in both is read
      // from its sparse record. An id too large for a record goes straight to the compact section.
      if (hasSparseSection(stream->_buffer) && id > 0 && id <= 0xFFFF) {
        DDS_DynamicDataBuffer_use_sparse_section_for_stream(stream->_buffer, cdr);
        if (DDS_DynamicDataStream_goto_sparse_member_idI(stream, static_cast<DDS_UnsignedShort>(id))) {
          QEXCdrStream_resetAlignment(cdr);
          return DDS_BOOLEAN_TRUE;
        }
      }
      // The attempt above may have left the stream on the sparse section, so the window has to be
      // switched before the compact walk.
      if (DDS_DynamicDataBuffer_use_compact_section_for_stream(stream->_buffer, cdr) < 0) {
        return DDS_BOOLEAN_FALSE;
      }
      return gotoCompactMember(stream, id) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    case DDS_TK_UNION:
      // Needs the cursor at the discriminator. The caller's id is passed on, so 0 here means the
      // member was chosen by name and any of its labels will do.
      return unionMemberStored(stream, member_id, METHOD_NAME) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    case DDS_TK_SPARSE:
      if (!positionedById) {
        return DDS_DynamicDataStream_goto_sparse_memberI(stream);
      }
      return DDS_BOOLEAN_TRUE;
    default:
      return DDS_BOOLEAN_TRUE;
  }
}

DDS_Boolean DDS_DynamicDataStream_goto_sparse_member_idI(DDS_DynamicDataStream *stream, DDS_UnsignedShort member_id) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_goto_sparse_member_idI";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  DDS_UnsignedShort length = 0;
  // The cached offset goes in as the starting value and the result is stored back even when the
  // member is not found.
  DDS_UnsignedLong headerOffset = stream->_cache->append_offset;
  const DDS_Boolean found =
      DDS_DynamicDataUtility_goto_sparse_member_id(cdrOf(stream), member_id, &length, &headerOffset);
  stream->_cache->append_offset = headerOffset;
  // The size changes on success alone; after a miss it still belongs to the member that was
  // current before.
  if (found) {
    stream->_member_size = length;
  }
  return found;
}

DDS_Boolean DDS_DynamicDataStream_goto_sparse_memberI(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_goto_sparse_memberI";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  QEXCdrStream *cdr = cdrOf(stream);
  if (!bytesRemain(stream)) {
    return DDS_BOOLEAN_FALSE;
  }
  // Each representation is looked for from here, since a failed search leaves the cursor
  // elsewhere.
  const int32_t start = QEXCdrStream_getCurrentPositionOffset(cdr);
  // Tries the current representation first. If a member has representations 10 and 11 and just 11
  // is stored, the first round misses and rewinds, the second succeeds and the search stays on 11.
  // An id outside the 2-byte range is passed over without ending the loop.
  do {
    const DDS_Long id = DDS_DynamicDataSearch_get_member_id(&stream->search);
    if (id == NO_ID) {
      return DDS_BOOLEAN_FALSE;
    }
    if (id > 0 && id <= 0xFFFF &&
        DDS_DynamicDataStream_goto_sparse_member_idI(stream, static_cast<DDS_UnsignedShort>(id))) {
      QEXCdrStream_resetAlignment(cdr);
      return DDS_BOOLEAN_TRUE;
    }
    QEXCdrStream_setCurrentPositionOffset(cdr, start);
  } while (DDS_DynamicDataSearch_next_representation(&stream->search));
  // With no representation stored, the search returns to the first one and the cursor is back
  // where it began.
  DDS_DynamicDataSearch_first_representation(&stream->search);
  return DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DynamicDataStream_goto_sparse_member_index(DDS_DynamicDataStream *stream, DDS_UnsignedLong index) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_goto_sparse_member_index";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  QEXCdrStream *cdr = cdrOf(stream);
  if (!bytesRemain(stream)) {
    return DDS_BOOLEAN_FALSE;
  }
  stream->member_index = 0;
  if (!QEXCdrStream_align(cdr, 4)) {
    return DDS_BOOLEAN_FALSE;
  }
  while (stream->member_index < index) {
    DDS_UnsignedShort id = 0;
    DDS_UnsignedShort size = 0;
    if (!readUnsignedShort(cdr, &id) || id == DDS_DYNAMIC_DATA_SPARSE_END_ID || !readUnsignedShort(cdr, &size) ||
        !QEXCdrStream_incrementCurrentPosition(cdr, static_cast<int32_t>(size))) {
      return DDS_BOOLEAN_FALSE;
    }
    stream->member_index += 1;
  }
  // The cursor now stands on the header of the record, not on its value, and the search has not
  // been moved.
  return bytesRemain(stream);
}

DDS_Boolean DDS_DynamicDataStream_member_exists(DDS_DynamicDataStream *stream, const char *member_name,
                                                DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_member_exists";
  // The question is answered from the start of the data, so a stream that has already walked to a
  // later member is refused.
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || stream->member_index != 0, return DDS_BOOLEAN_FALSE);
  switch (DDS_DynamicDataSearch_get_kind(&stream->search)) {
    // For these kinds presence depends on the stored bytes. The others go to the type alone, so a
    // structure's member exists here as soon as the type declares it, whatever the data holds.
    case DDS_TK_UNION:
    case DDS_TK_SEQUENCE:
    case DDS_TK_SPARSE:
      return DDS_DynamicDataStream_goto_member(stream, member_name, member_id);
    default:
      return DDS_DynamicDataSearch_find_in_type(&stream->search, member_name, member_id);
  }
}

DDS_Boolean DDS_DynamicDataStream_is_storage_optimizedI(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_is_storage_optimizedI";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  if (!hasData(stream)) {
    return DDS_BOOLEAN_TRUE;
  }
  const DDS_DynamicDataFormat &format = stream->_buffer->_format;
  if (DDS_DynamicDataSearch_get_kind(&stream->search) != DDS_TK_SPARSE) {
    // Outside sparse types, optimized means that the whole sample is one compact section.
    return format.sections[0].kind == DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT && format.section_count == 1
               ? DDS_BOOLEAN_TRUE
               : DDS_BOOLEAN_FALSE;
  }
  // The records are scanned through a copy, so the caller's cursor keeps its position.
  QEXCdrStream records = stream->_cdr_stream;
  if (DDS_DynamicDataBuffer_use_sparse_section_for_stream(stream->_buffer, &records) < 0) {
    return DDS_BOOLEAN_TRUE;
  }
  for (;;) {
    DDS_UnsignedShort id = 0;
    DDS_UnsignedShort size = 0;
    if (!QEXCdrStream_align(&records, 4) || !readUnsignedShort(&records, &id) ||
        id == DDS_DYNAMIC_DATA_SPARSE_END_ID || !readUnsignedShort(&records, &size)) {
      return DDS_BOOLEAN_TRUE;
    }
    // A free record is a hole left among the records. Reaching the end marker, or bytes that
    // cannot be read, without meeting one counts as optimized.
    if (id == DDS_DYNAMIC_DATA_SPARSE_FREE_ID) {
      return DDS_BOOLEAN_FALSE;
    }
    if (!QEXCdrStream_incrementCurrentPosition(&records, static_cast<int32_t>(size))) {
      return DDS_BOOLEAN_TRUE;
    }
  }
}

DDS_UnsignedLong DDS_DynamicDataStream_count_members(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_count_members";
  DDSLog_precondition(SUB, METHOD_NAME,
                      stream == (0) || stream->_buffer == (0) || stream->_cache == (0) || stream->_data == (0) ||
                          stream->search.curr_type == (0),
                      return 0);
  // A negative cached count means not counted yet. Below this point the stream's own cursor is
  // used for counting and does not return to where it was.
  if (stream->_cache->count >= 0) {
    return static_cast<DDS_UnsignedLong>(stream->_cache->count);
  }
  QEXCdrStream *cdr = cdrOf(stream);
  DDS_DynamicDataFormat &format = stream->_buffer->_format;
  if (format.sections[0].kind != DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT) {
    if (DDS_DynamicDataBuffer_use_sparse_section_for_stream(stream->_buffer, cdr) < 0) {
      return 0;
    }
    return DDS_DynamicDataUtility_count_sparse_membersI(cdr);
  }
  DDS_DynamicDataBuffer_use_compact_section_for_stream(stream->_buffer, cdr);
  DDS_UnsignedLong count = DDS_DynamicDataUtility_count_compact_members(cdr, stream->search.curr_type);
  // Compact members are numbered from 1 without gaps, so their count is also their highest id; it
  // is limited to what the signed field can hold.
  format.sections[0].max_member_id = static_cast<DDS_Long>(count > INT32_MAX ? INT32_MAX : count);
  const DDS_Long sparse = DDS_DynamicDataBuffer_use_sparse_section_for_stream(stream->_buffer, cdr);
  // Index 0 is the compact section at this point, so a sparse section can only have a positive
  // index; a negative result means there is none.
  if (sparse > 0) {
    const DDS_UnsignedShort highest = DDS_DynamicDataStream_max_sparse_member_idI(cdr);
    format.sections[sparse].max_member_id = highest;
    // The result is the highest member number, not the number of stored members: with 3 compact
    // members and sparse records for ids 2 and 6 it is 6.
    if (highest > count) {
      count = highest;
    }
  }
  return count;
}

DDS_UnsignedLong DDS_DynamicDataStream_get_current_member_size(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_get_current_member_size";
  DDSLog_precondition(SUB, METHOD_NAME,
                      stream == (0) || stream->_buffer == (0) || stream->_cache == (0) || stream->_data == (0) ||
                          stream->search.curr_type == (0),
                      return 0);
  // Zero stands for not known. A sparse member has its size from the record header, so its value
  // is not measured.
  if (stream->_member_size != 0) {
    return stream->_member_size;
  }
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream->search);
  if (type == nullptr) {
    return 0;
  }
  // Measured from the cursor, which must be at the member's value; the result is kept for the next
  // request.
  stream->_member_size = DDS_DynamicDataUtility_check_size_compact_type(cdrOf(stream), type);
  return stream->_member_size;
}

DDS_UnsignedLong DDS_DynamicDataStream_get_current_member_size_as_compact_type(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_get_current_member_size_as_compact_type";
  DDSLog_precondition(SUB, METHOD_NAME,
                      stream == (0) || stream->_buffer == (0) || stream->_cache == (0) || stream->_data == (0) ||
                          stream->search.curr_type == (0),
                      return 0);
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream->search);
  // Measured on each call and kept apart from _member_size, which for a sparse member is the size
  // its record header states.
  return type == nullptr ? 0 : DDS_DynamicDataUtility_check_size_compact_type(cdrOf(stream), type);
}

DDS_Boolean DDS_DynamicDataStream_align(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_align";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream->search);
  const DDS_Long alignment = type != nullptr ? DDS_TypeCode_get_alignment(type) : 0;
  // With no member type, or none that asks for alignment, the cursor stays and the call still
  // succeeds.
  if (alignment <= 0) {
    return DDS_BOOLEAN_TRUE;
  }
  return QEXCdrStream_align(cdrOf(stream), alignment) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Narrows the stream to the value under the cursor, which must be at the current member. The
// cursor position is not part of the saved state, and this matters for pop_state.
void DDS_DynamicDataStream_push_state(DDS_DynamicDataStream *stream, DDS_DynamicDataStreamState *state) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_push_state";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || state == (0), return);
  QEXCdrStream *cdr = cdrOf(stream);
  state->length = cdr->_bufferLength;
  state->buffer = cdr->_buffer;
  state->relative_offset = cdr->_relativeOffset;
  state->dirty = cdr->_dirty;
  state->member_index = stream->member_index;
  state->member_size = stream->_member_size;
  // The window starts at the value; the alignment origin stays where it was, so the value's
  // members align as they do in the whole sample.
  char *position = cdr->_currentPosition;
  // With the cursor 12 bytes into a 40-byte window and an origin of -4, the new window has 28
  // bytes and an origin of -16, so its first byte still counts as offset 16.
  const int64_t skipped = position != nullptr && cdr->_buffer != nullptr ? position - cdr->_buffer : 0;
  cdr->_buffer = position;
  cdr->_bufferLength = static_cast<int32_t>(cdr->_bufferLength - skipped);
  cdr->_relativeOffset = state->relative_offset - skipped;
  // From here until the matching pop, moves follow the type order in the bytes and leave the
  // sample's sections alone.
  QEXCdrStream_setDirtyBit(cdr, 1);
  // Done after the bytes, and it needs the search to be still on the member whose type is entered.
  DDS_DynamicDataSearch_push_state(&stream->search, &state->search);
}

void DDS_DynamicDataStream_pop_state(DDS_DynamicDataStream *stream, const DDS_DynamicDataStreamState *state) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_pop_state";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || state == (0), return);
  DDS_DynamicDataSearch_pop_state(&stream->search, &state->search);
  stream->member_index = state->member_index;
  stream->_member_size = state->member_size;
  QEXCdrStream *cdr = cdrOf(stream);
  // Window and origin return but the cursor stays where the nested walk left it. The size
  // functions depend on that: after the pop they carry on behind the nested value.
  cdr->_bufferLength = state->length;
  cdr->_buffer = state->buffer;
  cdr->_relativeOffset = state->relative_offset;
  // Cleared only by the outermost pop. At two levels deep the saved bit is already set, so the
  // inner pop leaves it on.
  if (state->dirty == 0) {
    QEXCdrStream_setDirtyBit(cdr, 0);
  }
}

void DDS_DynamicDataStream_reset_state(QEXCdrStream *cdr_stream, const DDS_DynamicDataStreamState *state) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_reset_state";
  DDSLog_precondition(SUB, METHOD_NAME, cdr_stream == (0) || state == (0), return);
  // The same arithmetic as in push_state, done again because reading sparse records restarts the
  // alignment and so moves the origin. The state must be the one saved when this window was
  // entered.
  const int64_t skipped =
      cdr_stream->_buffer != nullptr && state->buffer != nullptr ? cdr_stream->_buffer - state->buffer : 0;
  cdr_stream->_currentPosition = cdr_stream->_buffer;
  cdr_stream->_relativeOffset = state->relative_offset - skipped;
}

void DDS_DynamicDataStream_reset_position(DDS_DynamicDataStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_reset_position";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return);
  QEXCdrStream *cdr = cdrOf(stream);
  cdr->_currentPosition = cdr->_buffer;
  // This is the origin of the outermost level; inside a pushed value reset_state is the
  // counterpart. The search is not moved, so a walk goes on with first_member.
  cdr->_relativeOffset = -static_cast<int64_t>(DDS_DynamicDataBuffer_get_initial_alignment(stream->_buffer));
  stream->member_index = 0;
}

DDS_UnsignedLong DDS_DynamicData_get_member_count(DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_member_count";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return 0);
  if (self->_type == nullptr) {
    return 0;
  }
  // The type's kind decides; the bytes are walked only for a count not known yet.
  DDS_DynamicDataSearch search;
  // get_kind replaces an alias with the type behind it, so curr_type is read again from the search
  // below instead of using the sample's type.
  search.curr_type = self->_type;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  switch (DDS_DynamicDataSearch_get_kind(&search)) {
    // Structures, value types and arrays count what the type declares, inherited members included,
    // whether or not the bytes are there.
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE: {
      const DDS_UnsignedLong count = DDS_TypeCode_total_member_count(search.curr_type, &ex);
      return tcFailed(METHOD_NAME, ex, "total_member_count") ? 0 : count;
    }
    case DDS_TK_ARRAY: {
      const DDS_UnsignedLong count = DDS_TypeCode_element_count(search.curr_type, &ex);
      return tcFailed(METHOD_NAME, ex, "element_count") ? 0 : count;
    }
    default:
      if (self->_cache.count > 0) {
        return static_cast<DDS_UnsignedLong>(self->_cache.count);
      }
      if (DDS_DynamicDataBuffer_get_data_size(&self->_buffer) == 0) {
        return 0;
      }
      {
        // A stream of its own keeps the counting from disturbing a cursor that a caller may have
        // on the same sample.
        DDS_DynamicDataStream stream;
        DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_TRUE);
        const DDS_UnsignedLong count = DDS_DynamicDataStream_count_members(&stream);
        // A result of 0 or one too large for the signed field is not cached, so it is computed
        // again on the next request.
        if (count > 0 && count <= static_cast<DDS_UnsignedLong>(INT32_MAX)) {
          self->_cache.count = static_cast<DDS_Long>(count);
        }
        return count;
      }
  }
}

// ---------------------------------------------------------------------------------------------
// Serialized sizes
// ---------------------------------------------------------------------------------------------

namespace {

constexpr int64_t kMaxSize = INT32_MAX;

int64_t alignUp(int64_t size, int64_t alignment) {
  // Rounds up to the next multiple: 5 to 4 gives 8 and 8 stays 8. An alignment of 0 is returned
  // early and so never divides.
  return alignment <= 1 ? size : (size + alignment - 1) / alignment * alignment;
}

// Aligns the stored bytes and moves past n of them.
bool skipAligned(QEXCdrStream *cdr, int32_t alignment, int64_t n) {
  // The remainder is taken after the padding has been skipped, and n is compared with it before
  // being cut to 32 bits.
  if ((alignment > 1 && !QEXCdrStream_align(cdr, alignment)) || n < 0 || n > QEXCdrStream_getRemainder(cdr)) {
    return false;
  }
  return QEXCdrStream_incrementCurrentPosition(cdr, static_cast<int32_t>(n)) != 0;
}

// The stored 4-byte length of a string, wide string or sequence; false when it cannot be read.
bool readLength(QEXCdrStream *cdr, DDS_UnsignedLong *length) {
  if (!QEXCdrStream_align(cdr, 4) || !QEXCdrStream_checkSize(cdr, 4)) {
    return false;
  }
  QEXCdrStream_deserialize4ByteFast(cdr, length);
  return true;
}

// The bound goes out through a parameter so that a failed lookup is not mistaken for a bound of 0.
bool boundOf(const DDS_TypeCode *type, uint64_t *bound, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *bound = DDS_TypeCode_length(type, &ex);
  return !tcFailed(method, ex, "length");
}

// Running sizes are kept in 64 bits and tested here, so a sum that leaves the 32-bit range is
// noticed instead of wrapping.
bool fits(int64_t size) { return size >= 0 && size <= kMaxSize; }

// Declared early because sizeMember and sizeSubtype call each other, one round for each level of
// nesting in the type.
bool sizeMember(DDS_DynamicDataStream *stream, int64_t *size, bool pl, const char *method);

// The members or elements of the current member's type inside a pushed state.
bool sizeSubtype(DDS_DynamicDataStream *stream, DDS_UnsignedLong count, int64_t *size, bool pl, const char *method) {
  // A count of 0 means as many members as are there; any other count is a demand that must be met.
  DDS_DynamicDataStreamState state{};
  DDS_DynamicDataStream_push_state(stream, &state);
  bool ok = true;
  DDS_UnsignedLong sized = 0;
  if (DDS_DynamicDataStream_first_member(stream)) {
    ok = sizeMember(stream, size, pl, method);
    sized = 1;
    while (ok && (count == 0 || sized < count)) {
      // Running out of members is the normal end for count 0 and a failure otherwise: with count 3
      // and data for two elements, the loop stops at sized 2 with false. No skip is needed, as
      // sizeMember has already passed the member's bytes.
      if (!bytesRemain(stream) || !DDS_DynamicDataStream_next_member_no_advance(stream)) {
        ok = count == 0;
        break;
      }
      ok = sizeMember(stream, size, pl, method);
      ++sized;
    }
  } else {
    ok = count == 0;
  }
  // Reached on failure too, so pushes and pops stay paired.
  DDS_DynamicDataStream_pop_state(stream, &state);
  return ok;
}

// Moves two positions together: size, the offset in the form being measured, and the cursor in the
// stored bytes. They are aligned separately, because padding may differ between the two. After a
// false result neither is meaningful.
bool sizeMember(DDS_DynamicDataStream *stream, int64_t *size, bool pl, const char *method) {
  QEXCdrStream *cdr = cdrOf(stream);
  DDS_DynamicDataSearch &search = stream->search;
  const DDS_TCKind walkedKind = DDS_DynamicDataSearch_get_kind(&search);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_ExtensibilityKind walkedExtensibility = DDS_TypeCode_extensibility_kind(search.curr_type, &ex);
  if (tcFailed(method, ex, "extensibility kind")) {
    return false;
  }
  // A sparse member is sized from its record alone: a 6-byte value is padded to 8 and, with 4
  // bytes for the header, adds 12. The cursor is moved by the bare 6, as the next record read does
  // its own alignment.
  if (walkedKind == DDS_TK_SPARSE) {
    *size = alignUp(*size + stream->_member_size, 4) + 4;
    return fits(*size) && skipAligned(cdr, 1, stream->_member_size);
  }
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&search);
  if (type == nullptr || !bytesRemain(stream)) {
    return false;
  }
  DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (tcFailed(method, ex, "kind")) {
    return false;
  }
  // A parameter header in front of the member, and the member's own size counted from 0.
  bool headed = false;
  if (pl) {
    const bool aggregate = walkedKind == DDS_TK_STRUCT || walkedKind == DDS_TK_VALUE;
    // In parameter list form each member of a mutable type gets a header; in other structures and
    // value types just the members that are not required do.
    if (walkedExtensibility == DDS_MUTABLE_EXTENSIBILITY && (walkedKind == DDS_TK_UNION || aggregate)) {
      headed = true;
    } else if (aggregate) {
      // member_index counts within the type that declares the member, so for an inherited member
      // the question has to go to that base and not to the derived type.
      const DDS_TypeCode *declaring = search.declaring_type != nullptr ? search.declaring_type : search.curr_type;
      const DDS_Boolean required =
          DDS_TypeCode_is_member_required(declaring, static_cast<DDS_UnsignedLong>(search.member_index), &ex);
      if (tcFailed(method, ex, "is_member_required")) {
        return false;
      }
      headed = !required;
    }
  }
  // Holds the offset in front of the member while a headed member is measured from 0, which makes
  // its alignment start after the header. A double at offset 6 with a short header gives 8 + 4 =
  // 12 before it and 20 in all; without a header it would end at 16.
  int64_t outer = *size;
  if (headed) {
    const DDS_Long id = DDS_DynamicDataSearch_get_member_mutable_id(&search);
    if (id == NO_ID) {
      return false;
    }
    outer = alignUp(outer, 4) + (DDS_TypeCode_member_needs_extended_headerI(kind, id) ? 12 : 4);
    *size = 0;
  }
  const DDS_DynamicDataPrimitiveLayout primitive = DDS_DynamicDataStream_primitive_layoutI(kind);
  bool ok = true;
  if (primitive.size > 0) {
    *size = alignUp(*size, primitive.alignment) + primitive.size;
    ok = skipAligned(cdr, primitive.alignment, primitive.size);
  } else {
    switch (kind) {
      case DDS_TK_STRING:
      case DDS_TK_WSTRING: {
        uint64_t bound = 0;
        DDS_UnsignedLong length = 0;
        if (!boundOf(type, &bound, method) || !readLength(cdr, &length)) {
          return false;
        }
        // The stored length includes the terminating zero, and a wide character takes 4 bytes. A
        // three-letter string at offset 5 is padded to 8, then adds 4 for the length and 4 for the
        // characters, ending at 16.
        const int64_t width = kind == DDS_TK_STRING ? 1 : 4;
        // Characters and the terminating zero: at most the bound plus one, and within the data.
        if (length > bound + 1) {
          return false;
        }
        *size = alignUp(*size, 4) + 4 + width * static_cast<int64_t>(length);
        ok = skipAligned(cdr, 1, width * static_cast<int64_t>(length));
        break;
      }
      case DDS_TK_SEQUENCE:
      case DDS_TK_ARRAY: {
        const DDS_TypeCode *content = DDS_TypeCode_content_type(type, &ex);
        if (tcFailed(method, ex, "content_type") || content == nullptr) {
          return false;
        }
        DDS_TCKind elementKind = DDS_TypeCode_kind(content, &ex);
        if (tcFailed(method, ex, "kind")) {
          return false;
        }
        // The element kind chooses between arithmetic and a walk, so an alias has to be resolved
        // or a sequence of aliased longs would not be recognised as fixed-size.
        if (elementKind == DDS_TK_ALIAS) {
          const DDS_TypeCode *element = DDS_TypeCode_resolve_alias(content, &ex);
          if (tcFailed(method, ex, "content_type") || element == nullptr) {
            return false;
          }
          elementKind = DDS_TypeCode_kind(element, &ex);
          if (tcFailed(method, ex, "kind")) {
            return false;
          }
        }
        uint64_t elements = 0;
        if (kind == DDS_TK_SEQUENCE) {
          uint64_t bound = 0;
          DDS_UnsignedLong length = 0;
          if (!boundOf(type, &bound, method) || !readLength(cdr, &length) || length > bound) {
            return false;  // a stored count above the bound is malformed
          }
          *size = alignUp(*size, 4) + 4;
          elements = length;
        } else {
          // An array stores no length in front of its elements; the count comes from the type.
          elements = DDS_TypeCode_element_count(type, &ex);
          if (tcFailed(method, ex, "element_count")) {
            return false;
          }
        }
        const DDS_DynamicDataPrimitiveLayout layout = DDS_DynamicDataStream_primitive_layoutI(elementKind);
        if (layout.size > 0) {
          const uint64_t bytes = elements * static_cast<uint64_t>(layout.size);
          // Compared before the cast to a signed number and before the cursor is moved.
          if (bytes > static_cast<uint64_t>(kMaxSize)) {
            return false;
          }
          // With no elements there is no padding either: an empty sequence of doubles ends right
          // after its length.
          if (elements > 0) {
            *size = alignUp(*size, layout.alignment) + static_cast<int64_t>(bytes);
            ok = skipAligned(cdr, layout.alignment, static_cast<int64_t>(bytes));
          }
        } else if (elements > 0) {
          // Reached with at least one element. A count of 0 would mean all that follows to
          // sizeSubtype, and an empty sequence would then swallow the members behind it.
          ok = sizeSubtype(stream, static_cast<DDS_UnsignedLong>(elements), size, pl, method);
        }
        break;
      }
      case DDS_TK_STRUCT:
      case DDS_TK_VALUE: {
        ok = sizeSubtype(stream, 0, size, pl, method);
        const DDS_ExtensibilityKind extensibility = DDS_TypeCode_extensibility_kind(type, &ex);
        if (tcFailed(method, ex, "extensibility kind")) {
          return false;
        }
        // A mutable type in parameter list form is closed by 4 more bytes on a multiple of 4.
        if (ok && pl && extensibility == DDS_MUTABLE_EXTENSIBILITY) {
          *size = alignUp(*size, 4) + 4;
        }
        break;
      }
      case DDS_TK_UNION: {
        if (headed) {
          *size = alignUp(*size, 4) + 4;
        }
        const DDS_TypeCode *discriminator = DDS_TypeCode_discriminator_type(type, &ex);
        if (tcFailed(method, ex, "discriminator_type")) {
          return false;
        }
        *size += DDS_TypeCode_get_type_serialized_max_size(discriminator, DDS_BOOLEAN_FALSE, 0,
                                                           static_cast<DDS_UnsignedLong>(*size));
        // The stored discriminator selects the member sized.
        DDS_DynamicDataStreamState state{};
        // The window starts at the stored discriminator, so it must be pushed before the member is
        // selected; the discriminator's own size has been added above from its type.
        DDS_DynamicDataStream_push_state(stream, &state);
        ok = DDS_DynamicDataStream_first_member(stream) && sizeMember(stream, size, pl, method);
        DDS_DynamicDataStream_pop_state(stream, &state);
        const DDS_ExtensibilityKind extensibility = DDS_TypeCode_extensibility_kind(type, &ex);
        if (tcFailed(method, ex, "extensibility kind")) {
          return false;
        }
        if (ok && pl && extensibility == DDS_MUTABLE_EXTENSIBILITY) {
          *size = alignUp(*size, 4) + 4;
        }
        break;
      }
      case DDS_TK_SPARSE:
        *size = alignUp(*size, 4);
        ok = sizeSubtype(stream, 0, size, pl, method) && DDS_DynamicDataStream_skip_sparse_typeI(cdr);
        *size += 2;
        break;
      default:
        DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s, "unexpected kind");
        return false;
    }
  }
  // The header and everything before it come back in here, so the range check below covers the
  // full offset.
  if (headed) {
    *size += outer;
  }
  return ok && fits(*size);
}

}  // namespace

DDS_Boolean DDS_DynamicDataStream_get_size_member(DDS_DynamicDataStream *stream, DDS_Long *size,
                                                  DDS_Boolean parameter_list) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_get_size_member";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || size == (0), return DDS_BOOLEAN_FALSE);
  // Works on a copy, so the caller's running size is unchanged when false is returned.
  int64_t running = *size;
  if (!sizeMember(stream, &running, parameter_list != 0, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  *size = static_cast<DDS_Long>(running);
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_DynamicDataStream_get_size_subtype(DDS_DynamicDataStream *stream, DDS_UnsignedLong count,
                                                   DDS_Long *size, DDS_Boolean parameter_list) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_get_size_subtype";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || size == (0), return DDS_BOOLEAN_FALSE);
  int64_t running = *size;
  // The range is tested again because sizeSubtype leaves that to sizeMember, which does not run at
  // all for a value without members.
  if (!sizeSubtype(stream, count, &running, parameter_list != 0, METHOD_NAME) || !fits(running)) {
    return DDS_BOOLEAN_FALSE;
  }
  *size = static_cast<DDS_Long>(running);
  return DDS_BOOLEAN_TRUE;
}

DDS_UnsignedLong DDS_DynamicDataStream_get_serialized_size_with_align(DDS_DynamicDataStream *stream,
                                                                      DDS_Long encapsulation_kind,
                                                                      DDS_Boolean include_framing,
                                                                      DDS_Long initial_align,
                                                                      DDS_Boolean parameter_list) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_get_serialized_size_with_align";
  DDSLog_precondition(SUB, METHOD_NAME,
                      stream == (0) || initial_align < -1 ||
                          (encapsulation_kind != DDS_DYNAMIC_DATA_ENCAPSULATION_KIND_DEFAULT &&
                           encapsulation_kind != DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND &&
                           encapsulation_kind != DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND),
                      return 0);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *type = stream->search.curr_type;
  if (type == nullptr) {
    return 0;
  }
  const DDS_ExtensibilityKind extensibility = DDS_TypeCode_extensibility_kind(type, &ex);
  if (tcFailed(METHOD_NAME, ex, "extensibility kind")) {
    return 0;
  }
  const DDS_TCKind kind = DDS_DynamicDataSearch_get_kind(&stream->search);
  const bool pl = parameter_list != 0;
  const bool isMutable = extensibility == DDS_MUTABLE_EXTENSIBILITY;
  int64_t size = 0;
  int64_t start = 0;
  // The stored bytes already have the form asked for, so their size is the answer without a walk.
  // A sequence adds 4 for its length, which the buffer does not contain. Start stays 0 on this
  // path.
  if (DDS_DynamicDataStream_is_storage_optimizedI(stream) && initial_align == -1 && !pl) {
    size = DDS_DynamicDataBuffer_get_data_size(stream->_buffer) + (kind == DDS_TK_SEQUENCE ? 4 : 0);
  } else {
    // Passing -1 means the buffer's own initial alignment; modulo 8 is enough because no primitive
    // aligns to more. Start is taken off at the end: a structure with one double and an initial
    // alignment of 4 runs from 4 to 16 and has size 12.
    start = initial_align == -1
                ? DDS_DynamicDataBuffer_get_initial_alignment(stream->_buffer) % 8 + (kind == DDS_TK_SEQUENCE ? 4 : 0)
                : initial_align;
    size = start;
    if (include_framing) {
      if (kind == DDS_TK_UNION) {
        if (pl && isMutable) {
          size = alignUp(size, 4) + 4;
        }
        const DDS_TypeCode *discriminator = DDS_TypeCode_discriminator_type(type, &ex);
        if (tcFailed(METHOD_NAME, ex, "discriminator_type")) {
          return 0;
        }
        size += DDS_TypeCode_get_type_serialized_max_size(discriminator, DDS_BOOLEAN_FALSE, 0,
                                                          isMutable ? 0 : static_cast<DDS_UnsignedLong>(size));
      } else if (kind == DDS_TK_SEQUENCE) {
        size = alignUp(size, 4) + 4;
      }
    }
    int64_t setAside = 0;
    if (pl && (kind == DDS_TK_STRUCT || kind == DDS_TK_VALUE || kind == DDS_TK_UNION)) {
      uint32_t running = static_cast<uint32_t>(size);
      if (!QEXCdrTypeCode_initSerializedSample(type, 1, &running, nullptr)) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_ANY_s, "error getting sample size");
        return 0;
      }
      // Keeps just the growth, since the running value was started at the current size to get the
      // padding right.
      setAside = static_cast<int64_t>(running) - size;
    }
    // The caller may have moved the cursor, and the walk measures from wherever it stands.
    DDS_DynamicDataStream_reset_position(stream);
    if (DDS_DynamicDataStream_first_member(stream)) {
      do {
        if (!sizeMember(stream, &size, pl, METHOD_NAME)) {
          DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "get_size_member");
          return 0;
        }
      } while ((hasSparseSection(stream->_buffer) || bytesRemain(stream)) &&
               DDS_DynamicDataStream_next_member_no_advance(stream));
    } else if (kind != DDS_TK_SPARSE && kind != DDS_TK_SEQUENCE) {
      // A sparse value or a sequence may be empty, so having no first member is accepted for those
      // two and reported for the other kinds.
      DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "init stream");
      return 0;
    }
    if (pl && (kind == DDS_TK_STRUCT || kind == DDS_TK_VALUE)) {
      size += setAside;
    }
  }
  if (include_framing) {
    // Two bytes for the id that ends the records of a sparse value, added whether the size came
    // from the buffer or from the walk.
    if (kind == DDS_TK_SPARSE) {
      size += 2;
    }
    if (pl && isMutable) {
      size = alignUp(size, 4) + 4;
    }
  }
  size -= start;
  // Zero is also the answer for a failure, so callers cannot tell an error from an empty result by
  // the number alone.
  return size >= 0 && size <= kMaxSize ? static_cast<DDS_UnsignedLong>(size) : 0;
}

// Gives size and alignment in bytes for the kinds whose size does not depend on the data. Size and
// element arithmetic in this code rest on these pairs, so they must match what the setters write.
DDS_DynamicDataPrimitiveLayout DDS_DynamicDataStream_primitive_layoutI(DDS_TCKind kind) {
  switch (kind) {
    case DDS_TK_CHAR:
    case DDS_TK_OCTET:
    case DDS_TK_BOOLEAN:
      return {1, 1};
    case DDS_TK_SHORT:
    case DDS_TK_USHORT:
      return {2, 2};
    case DDS_TK_WCHAR:
    case DDS_TK_LONG:
    case DDS_TK_ULONG:
    case DDS_TK_FLOAT:
    case DDS_TK_ENUM:
      return {4, 4};
    case DDS_TK_LONGLONG:
    case DDS_TK_ULONGLONG:
    case DDS_TK_DOUBLE:
      return {8, 8};
    case DDS_TK_LONGDOUBLE:
      // The one kind whose alignment is smaller than its size; the value setters apply the same
      // limit of 8.
      return {16, 8};
    default:
      // Size 0 tells callers to walk the bytes. Aliases end up here too, so a kind must be
      // resolved before it is asked about.
      return {0, 0};
  }
}
