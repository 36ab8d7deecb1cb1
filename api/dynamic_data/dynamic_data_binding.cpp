// Complex members: a member of a sample bound into a second sample (a view reading and writing the
// parent's bytes in place), copied out into one or copied in from one; and the completion of a
// sample with the default values of the members it does not store yet.
#include <cstdint>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/dds_log.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x4;

constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

const QEXLogMessage NAMED_BOUND_TO_MEMBER_sd = {QEXLog_makeId(M, G, 0x200),
                                                "invalid operation, %s bound to member id %d\n"};
const QEXLogMessage NOT_BOUND_TO_ss = {QEXLog_makeId(M, G, 0x201), "invalid operation, %s is not bound to %s\n"};
const QEXLogMessage INTERNAL_ERROR_ds = {QEXLog_makeId(M, G, 0x202), "internal error %d trying to %s\n"};
const QEXLogMessage TYPE_MISMATCH_sd = {QEXLog_makeId(M, G, 0x203), "type mismatch for field %s (id=%d)\n"};

// Shared guard of the calls that change a sample. While a member is bound, a view points straight
// into this sample's storage, so a write that moved bytes would leave the view pointing at the
// wrong place. True means the call must stop, with the error already logged.
bool refusedAsLocked(const DDS_DynamicData *self, const char *method) {
  if (!self->_is_bound) {
    return false;
  }
  DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_BOUND_TO_MEMBER_d, static_cast<int>(self->_bound_member_id));
  return true;
}

// Same test for a sample passed as an argument, so the message has to say which parameter is
// locked; name is that parameter's name.
bool refusedAsLockedNamed(const DDS_DynamicData *sample, const char *name, const char *method) {
  if (!sample->_is_bound) {
    return false;
  }
  DDSLog_error(SUB, method, &NAMED_BOUND_TO_MEMBER_sd, name, static_cast<int>(sample->_bound_member_id));
  return true;
}

// Picks the text a message shows: the caller's name first, then the name of the member the search
// stands on. A member_index of -1 means the search holds no member, so it is not asked for a name.
const char *nameForMessage(const char *member_name, DDS_DynamicDataSearch *search) {
  if (member_name != nullptr) {
    return member_name;
  }
  const char *found = search->member_index != -1 ? DDS_DynamicDataSearch_get_member_name(search) : nullptr;
  return found != nullptr ? found : "<no name>";
}

void errorNotFound(const char *method, const char *member_name, DDS_DynamicDataSearch *search, DDS_Long id) {
  DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, nameForMessage(member_name, search),
               static_cast<int>(id));
}

// Counts from the start of the buffer's storage, the same origin as the buffer's data size, so the
// two can be compared directly. This differs from alignmentAtPosition, which counts from the
// alignment origin.
int64_t dataOffset(const DDS_DynamicDataStream *stream) {
  return stream->_cdr_stream._currentPosition - DDS_DynamicDataBuffer_get_storage(stream->_buffer);
}

// Offset of the position from the stream's alignment origin, modulo 8.
DDS_UnsignedShort alignmentAtPosition(const QEXCdrStream *cdr) {
  const int64_t offset = (cdr->_currentPosition - cdr->_buffer) - cdr->_relativeOffset;
  // The remainder of a negative number is negative in C++, so 8 is added and the remainder taken
  // again. An offset of 13 gives 5; an offset of -3 gives -3, then 5. The result stays within 0 to
  // 7.
  return static_cast<DDS_UnsignedShort>(((offset % 8) + 8) % 8);
}

bool hasSparseSection(const DDS_DynamicDataBuffer *buffer) {
  const DDS_DynamicDataFormat &format = buffer->_format;
  // Both limits apply: section_count says how many sections are in use, and the constant keeps the
  // index inside the array should the count be larger.
  for (DDS_Long i = 0; i < format.section_count && i < DDS_DYNAMIC_DATA_FORMAT_MAX_SECTIONS; ++i) {
    if (format.sections[i].kind == DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE) {
      return true;
    }
  }
  return false;
}

// After nested bytes were written through the cursor: the data ends at least where it stands (on
// a multiple of 4 when the sample has a sparse section).
void extendDataSize(DDS_DynamicDataStream *stream) {
  int64_t end = dataOffset(stream);
  // The size is raised here but not lowered: a member written in the middle of the sample ends
  // before the data does, and the bytes after it still belong to the sample.
  if (end <= static_cast<int64_t>(DDS_DynamicDataBuffer_get_data_size(stream->_buffer))) {
    return;
  }
  if (hasSparseSection(stream->_buffer)) {
    // Rounds up to a multiple of 4: an end of 13 becomes 16 and an end of 16 stays 16. The padding
    // may reach past the storage that is left after the initial alignment bytes, so the end is
    // then cut back to that capacity.
    end = (end + 3) / 4 * 4;
    const int64_t capacity = static_cast<int64_t>(DDS_DynamicDataBuffer_get_size(stream->_buffer)) -
                             DDS_DynamicDataBuffer_get_initial_alignment(stream->_buffer);
    if (end > capacity) {
      end = capacity;
    }
  }
  DDS_DynamicDataBuffer_set_data_size(stream->_buffer, static_cast<DDS_Long>(end));
}

// The bytes of the member under the cursor (the kind of its type known): *size from the position,
// a sequence's start moved past its length word to its first element (*length: the stored
// length), a sparse value's end marker left out. False with the error logged.
DDS_ReturnCode_t measureMember(DDS_DynamicDataStream *stream, DDS_TCKind kind, const char *member_name,
                               int64_t *size, DDS_UnsignedLong *length, const char *method) {
  QEXCdrStream *cdr = &stream->_cdr_stream;
  *size = 0;
  *length = 0;
  // A cursor at or past the end of the data means the member has no stored bytes. That is reported
  // as success with size and length 0, which the callers take as an empty value, not as an error.
  const bool atData = dataOffset(stream) < static_cast<int64_t>(DDS_DynamicDataBuffer_get_data_size(stream->_buffer)) &&
                      QEXCdrStream_getRemainder(cdr) > 0;
  if (!atData) {
    return DDS_RETCODE_OK;
  }
  *size = DDS_DynamicDataStream_get_current_member_size_as_compact_type(stream);
  // Moves the cursor from the length word to the first element and takes the distance off the
  // size. With 8-byte elements, two of them, starting on an 8-byte boundary: 4 bytes of length, 4
  // of padding and 16 of elements make 24. The cursor passes 8 bytes, so 16 remain.
  if (kind == DDS_TK_SEQUENCE && *size > 0) {
    char *start = QEXCdrStream_getCurrentPosition(cdr);
    if (!QEXCdrStream_align(cdr, 4) || !QEXCdrStream_checkSize(cdr, 4)) {
      DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "access sequence length");
      errorNotFound(method, member_name, &stream->search, DDS_DynamicDataSearch_get_member_id(&stream->search));
      return DDS_RETCODE_ERROR;
    }
    QEXCdrStream_deserialize4ByteFast(cdr, length);
    // An empty sequence has no first element to align to. With just its 4-byte length word stored,
    // 4 minus 4 leaves a size of 0, and the binding then treats it like a member without bytes.
    if (*length > 0) {
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const DDS_TypeCode *element =
          DDS_TypeCode_content_type(DDS_DynamicDataSearch_get_member_type(&stream->search), &ex);
      if (tcFailed(method, ex, "content_type") || element == nullptr) {
        return DDS_RETCODE_ERROR;
      }
      const DDS_Long alignment = DDS_TypeCode_get_alignment(element);
      if (alignment > 1 && !QEXCdrStream_align(cdr, alignment)) {
        DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "access sequence member");
        return DDS_RETCODE_ERROR;
      }
    }
    const int64_t passed = QEXCdrStream_getCurrentPosition(cdr) - start;
    // The length word and padding cannot be longer than the member itself. Without this check the
    // subtraction below would give a negative size.
    if (passed > *size) {
      DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "access sequence content");
      return DDS_RETCODE_ERROR;
    }
    *size -= passed;
  } else if (kind == DDS_TK_SPARSE && *size >= 2) {
    *size -= 2;
  }
  return DDS_RETCODE_OK;
}

// A buffer is told how its bytes are laid out: a sparse member needs the sparse section kind, and
// the other kinds are read as one compact section.
DDS_Long sectionKindFor(DDS_TCKind kind) {
  return kind == DDS_TK_SPARSE ? DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE : DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT;
}

// Ownership of the tree follows _bound_to: a free sample owns its tree and deletes it, while a
// view merely borrows its parent's and drops the pointers. _bound_to must therefore still describe
// the tree held now when this is called.
void deleteOwnTree(DDS_DynamicData *sample) {
  if (sample->_optional_tree != nullptr && sample->_bound_to == nullptr) {
    DDS_DynamicDataOptionalMemberTree_delete(sample->_optional_tree);
  }
  sample->_optional_tree = nullptr;
  sample->_optional_node = nullptr;
}

// The view's node in the parent's tree: found, or made set (optional members) and temporary; a
// sequence's earlier elements are made present.
DDS_ReturnCode_t shareTree(DDS_DynamicData *self, DDS_DynamicData *value_out, DDS_Long memberId, const char *method) {
  // The view's former tree is released before the parent's is borrowed. This works because
  // bind_complex_member sets _bound_to after this call; were it set earlier, the old tree would be
  // taken for a borrowed one and leaked.
  deleteOwnTree(value_out);
  DDS_DynamicDataOptionalMemberTree *tree = self->_optional_tree;
  DDS_DynamicDataOptionalNode *parent = self->_optional_node;
  // Without a tree in the parent there is nothing to share, and the view is left without one too.
  if (tree == nullptr || parent == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDS_DynamicDataOptionalNode *node = DDS_DynamicDataOptionalMemberTree_getNode(tree, parent, memberId);
  if (node == nullptr) {
    DDS_Long required = 0;
    if (DDS_DynamicData_is_member_required(self, &required, nullptr, memberId) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "error checking is member required");
      return DDS_RETCODE_ERROR;
    }
    // The node starts out temporary. If it still is when the view is unbound,
    // unbind_complex_member deletes it, so binding an optional member and leaving it alone does
    // not make it set.
    node = DDS_DynamicDataOptionalMemberTree_assertChild(tree, parent, nullptr, memberId,
                                                         required ? DDS_BOOLEAN_FALSE : DDS_BOOLEAN_TRUE,
                                                         DDS_BOOLEAN_TRUE);
    if (node == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "optionalMemberTree");
      return DDS_RETCODE_ERROR;
    }
  }
  // Element ids start at 1, and a sequence cannot have an element 4 without elements 1 to 3.
  // Binding element 4 therefore asserts 1, 2 and 3, each with the node made before it as the hint,
  // and marks them set and not temporary so they outlast the unbinding.
  if (DDS_DynamicData_get_type_kind(self) == DDS_TK_SEQUENCE && memberId > 1) {
    DDS_DynamicDataOptionalNode *hint = parent;
    for (DDS_Long element = 1; element < memberId; ++element) {
      DDS_DynamicDataOptionalNode *made =
          DDS_DynamicDataOptionalMemberTree_assertChild(tree, parent, hint, element, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE);
      if (made == nullptr) {
        DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "optionalMemberTree");
        return DDS_RETCODE_ERROR;
      }
      made->is_set = DDS_BOOLEAN_TRUE;
      made->is_tmp = DDS_BOOLEAN_FALSE;
      hint = made;
    }
    DDS_DynamicDataOptionalMemberTree_updateTmpFlags(self, DDS_BOOLEAN_TRUE);
  }
  value_out->_optional_tree = tree;
  value_out->_optional_node = node;
  return DDS_RETCODE_OK;
}

}  // namespace

// Lets the stream append what the type requires and the sample does not store yet, by one of two
// routes chosen from the type's kind. key_only matters for sparse types alone; the other route
// ignores it. A sample with a bound member is refused, because appending changes its bytes.
DDS_Boolean DDS_DynamicData_add_required_membersI(DDS_DynamicData *self, DDS_Boolean key_only) {
  const char *const METHOD_NAME = "DDS_DynamicData_add_required_membersI";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  if (refusedAsLocked(self, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  if (self->_type == nullptr) {
    return DDS_BOOLEAN_TRUE;  // nothing is required of an untyped sample
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_FALSE);
  if (DDS_DynamicDataSearch_get_kind(&stream.search) == DDS_TK_SPARSE) {
    if (!DDS_DynamicDataStream_append_required_sparse_members(&stream, key_only)) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "append required sparse members");
      return DDS_BOOLEAN_FALSE;
    }
  } else if (!DDS_DynamicDataStream_append_default_members(&stream)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "append default members");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// Positions a stream on the member, gives value_out the member's type, measures the stored bytes,
// locks self and points value_out's buffer at those bytes. Sharing the optional member tree and
// setting _bound_to come last. From then on self refuses writes and a second binding until
// unbind_complex_member is called with the same pair. Both samples must outlive the binding, as
// each relies on the other's state.
DDS_ReturnCode_t DDS_DynamicData_bind_complex_member(DDS_DynamicData *self, DDS_DynamicData *value_out,
                                                     const char *member_name, DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicData_bind_complex_member";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_DynamicData_refuse_serialized_formI(self, METHOD_NAME)) return DDS_RETCODE_PRECONDITION_NOT_MET;
  if (refusedAsLocked(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDSLog_checkParameter(SUB, METHOD_NAME, value_out == nullptr, "value_out", return DDS_RETCODE_BAD_PARAMETER);
  // value_out must be free in three ways: no member of its own bound, not already a view of some
  // sample, and not self. Otherwise replacing its type, buffer and tree would cut off a binding
  // still in use.
  if (refusedAsLockedNamed(value_out, "value_out", METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (value_out->_bound_to != nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_ALREADY_BOUND_s, "value_out");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (value_out == self) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_ALREADY_BOUND_s, "value_out");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (self->_type == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_INITIALIZED);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_FALSE);
  // A negative count means the members have not been counted yet. The walk runs on a copy of the
  // stream, so the original keeps its starting position for the search that follows.
  if (self->_cache.count < 0 && DDS_DynamicDataBuffer_get_data_size(&self->_buffer) > 0) {
    // Counted first, so that a change of the count tells that positioning added the member.
    DDS_DynamicDataStream counter = stream;
    const DDS_UnsignedLong counted = DDS_DynamicDataStream_count_members(&counter);
    self->_cache.count = counted > INT32_MAX ? INT32_MAX : static_cast<DDS_Long>(counted);
  }
  const DDS_Long countBefore = self->_cache.count;
  // DDS_RETCODE_ERROR is reported here as a field that was not found; other failure codes are
  // passed to the caller as they are.
  DDS_ReturnCode_t rc = DDS_DynamicDataStream_position_complex_member(&stream, member_name, member_id);
  if (rc == DDS_RETCODE_ERROR) {
    errorNotFound(METHOD_NAME, member_name, &stream.search, member_id);
    return DDS_RETCODE_ERROR;
  }
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  const DDS_TypeCode *memberType = DDS_DynamicDataSearch_get_member_type(&stream.search);
  if (memberType == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  rc = DDS_DynamicData_bind_typeI(value_out, memberType, DDS_BOOLEAN_FALSE);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(memberType, &ex);
  if (tcFailed(METHOD_NAME, ex, "kind")) {
    return DDS_RETCODE_ERROR;
  }
  int64_t size = 0;
  DDS_UnsignedLong length = 0;
  rc = measureMember(&stream, kind, member_name, &size, &length, METHOD_NAME);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  const DDS_Long memberId = DDS_DynamicDataSearch_get_member_id(&stream.search);
  // The parent is locked from here on. Every failure below has to leave through fail, which lifts
  // the lock again; otherwise self would refuse writes with no view that could be unbound.
  self->_is_bound = DDS_BOOLEAN_TRUE;
  self->_bound_member_id = memberId;
  auto fail = [self](DDS_ReturnCode_t code) {
    self->_is_bound = DDS_BOOLEAN_FALSE;
    self->_bound_member_id = 0;
    return code;
  };
  DDS_Long memberCount = 0;
  // An unchanged count means the member was there before, so its content counts as present: a
  // struct or value type with 3 members in total gets 3, other kinds get 1. If positioning changed
  // the count, the member is new and the view starts with 0.
  if (self->_cache.count == countBefore) {
    memberCount = 1;
    if (kind == DDS_TK_STRUCT || kind == DDS_TK_VALUE) {
      const DDS_UnsignedLong total = DDS_TypeCode_total_member_count(memberType, &ex);
      if (tcFailed(METHOD_NAME, ex, "member_count")) {
        return fail(DDS_RETCODE_ERROR);
      }
      memberCount = static_cast<DDS_Long>(total);
    }
  }
  // A member with bytes is viewed in place; one without (not stored yet, or an empty sequence)
  // gets an empty buffer of the view's own, written back when the view is unbound.
  if (size > 0 && QEXCdrStream_getBuffer(&stream._cdr_stream) != nullptr) {
    // The view's buffer takes its size as a 32-bit number, so a larger one is refused. The
    // alignment passed along makes the view pad its values as the parent did: a member at offset
    // 12 from the origin passes 4, telling the view that the next 8-byte boundary lies 4 bytes in.
    if (size > INT32_MAX ||
        !DDS_DynamicDataBuffer_bind_buffer(&value_out->_buffer, QEXCdrStream_getCurrentPosition(&stream._cdr_stream),
                                           static_cast<DDS_Long>(size), alignmentAtPosition(&stream._cdr_stream),
                                           sectionKindFor(kind), DDS_DynamicData_get_encapsulation_kind(self))) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "bind buffer");
      return fail(DDS_RETCODE_ERROR);
    }
  } else {
    // The view must write in the parent's encapsulation even though it has no bytes yet, because
    // its content is later copied into the parent.
    DDS_DynamicDataBuffer_set_encapsulation_kindI(&value_out->_buffer, DDS_DynamicData_get_encapsulation_kind(self));
  }
  value_out->_buffer._member_count = memberCount;
  rc = shareTree(self, value_out, memberId, METHOD_NAME);
  if (rc != DDS_RETCODE_OK) {
    // The buffer may already point into the parent, so it is detached before the lock is lifted.
    DDS_DynamicDataBuffer_unbind_buffer(&value_out->_buffer);
    return fail(rc);
  }
  // From this assignment on value_out counts as a view: deleteOwnTree will leave the shared tree
  // alone, and unbind_complex_member will accept the pair.
  value_out->_bound_to = self;
  DDS_DynamicDataCache_invalidate(&value_out->_cache);
  // The element count is known from the stored length word, so it goes into the fresh cache
  // directly, cut to the largest value the signed field can hold.
  if (kind == DDS_TK_SEQUENCE) {
    value_out->_cache.count = static_cast<DDS_Long>(length > INT32_MAX ? INT32_MAX : length);
  }
  return DDS_RETCODE_OK;
}

// Ends a binding in one of two ways. A view still on the parent's bytes is just detached, since
// its writes are already in place. A view with storage of its own is completed and copied back
// into the member. After that the view's buffer, tree pointers and link are cleared and the parent
// is unlocked. The view keeps its type and can be bound again.
DDS_ReturnCode_t DDS_DynamicData_unbind_complex_member(DDS_DynamicData *self, DDS_DynamicData *value) {
  const char *const METHOD_NAME = "DDS_DynamicData_unbind_complex_member";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, value == nullptr, "value", return DDS_RETCODE_BAD_PARAMETER);
  if (!self->_is_bound) {
    DDSLog_error(SUB, METHOD_NAME, &NOT_BOUND_TO_ss, "self", "a member");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // self is locked, but by a different view. Unlocking it here would leave that other view
  // pointing into storage that may move.
  if (value->_bound_to != self) {
    DDSLog_error(SUB, METHOD_NAME, &NOT_BOUND_TO_ss, "self", "value");
    return DDS_RETCODE_ERROR;
  }
  // A view with a bound member of its own is unbound from the inside out: its own view still
  // points into the storage this binding shares.
  if (refusedAsLocked(value, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (DDS_DynamicDataBuffer_is_owned(&value->_buffer) && DDS_DynamicDataBuffer_has_data(&value->_buffer)) {
    // The view outgrew its region (or had none): its value goes back into the member's slot.
    // The view is completed as a free sample would be, then written into the member's slot; on a
    // failure the binding stays and the unbinding may be tried again.
    if (!DDS_DynamicData_add_required_membersI(value, DDS_BOOLEAN_FALSE)) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "add required members");
      return DDS_RETCODE_ERROR;
    }
    DDS_DynamicDataStream target;
    DDS_DynamicDataStream_setup(&target, self, DDS_BOOLEAN_FALSE);
    DDS_DynamicDataStream source;
    DDS_DynamicDataStream_setup(&source, value, DDS_BOOLEAN_TRUE);
    // The member is found by the id saved when it was bound, so no name is needed. The steps build
    // on each other: this call makes the slot and leaves the cursor in it,
    // DDS_DynamicData_to_stream writes the value there, and extendDataSize then lets the data size
    // cover it.
    DDS_ReturnCode_t rc = DDS_DynamicDataStream_assert_complex_member(&target, nullptr, self->_bound_member_id, &source);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD_NAME, &INTERNAL_ERROR_ds, static_cast<int>(rc), "assert complex member");
      return rc;
    }
    rc = DDS_DynamicData_to_stream(value, &target._cdr_stream);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD_NAME, &INTERNAL_ERROR_ds, static_cast<int>(rc), "to stream");
      return rc;
    }
    extendDataSize(&target);
    // The view owned this storage, so it is freed. The other branch detaches instead, because
    // there the bytes belong to the parent.
    DDS_DynamicDataBuffer_free_buffer(&value->_buffer);
    // The members after the slot may have moved.
    self->_cache.offset_count = 0;
    self->_cache.append_offset = 0;
  } else {
    DDS_DynamicDataBuffer_unbind_buffer(&value->_buffer);
  }
  DDS_DynamicDataBuffer_reset(&value->_buffer);
  // The reset also concerns the buffer's format, so the default format of the type the view still
  // has is set again.
  if (value->_type != nullptr) {
    DDS_DynamicDataBuffer_set_format_default(&value->_buffer, value->_type);
  }
  if (value->_optional_tree != nullptr && value->_optional_node != nullptr && value->_optional_node->is_tmp &&
      self->_optional_node != nullptr) {
    // Bound, never set: the optional member goes back to unset.
    DDS_DynamicDataOptionalMemberTree_deleteNode(value->_optional_tree, self->_optional_node, value->_optional_node);
  }
  // The pointers are cleared without deleting the tree, which belongs to the parent. This has to
  // come before _bound_to is cleared, or the view would look like the owner of the parent's tree.
  value->_optional_tree = nullptr;
  value->_optional_node = nullptr;
  value->_bound_to = nullptr;
  DDS_DynamicDataCache_invalidate(&value->_cache);
  // The lock goes last, once nothing in the view refers to the parent any more. The error returns
  // above skip this and leave both samples bound.
  self->_is_bound = DDS_BOOLEAN_FALSE;
  self->_bound_member_id = 0;
  return DDS_RETCODE_OK;
}

// Copies the member into value_out, which stays independent of self afterwards. self is not
// changed, so a bound member in it is no obstacle. An unset optional member or an unknown field
// gives DDS_RETCODE_NO_DATA, while a required member that is not stored succeeds with a typed
// value_out that has no bytes. Type and tree are set up before the bytes, so an error late in the
// call can leave value_out changed.
DDS_ReturnCode_t DDS_DynamicData_get_complex_member(DDS_DynamicData *self, DDS_DynamicData *value_out,
                                                    const char *member_name, DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_complex_member";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_DynamicData_refuse_serialized_formI(self, METHOD_NAME)) return DDS_RETCODE_PRECONDITION_NOT_MET;
  DDSLog_checkParameter(SUB, METHOD_NAME, value_out == nullptr, "value_out", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsLockedNamed(value_out, "value_out", METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // A view shares its parent's tree and storage: a copy cannot replace them.
  if (value_out->_bound_to != nullptr || value_out == self) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_ALREADY_BOUND_s, "value_out");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (self->_type == nullptr) {
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd,
                   member_name != nullptr ? member_name : "<no name>", static_cast<int>(member_id));
    return DDS_RETCODE_NO_DATA;
  }
  // The tree knows which optional members are set, so an unset one is answered before the stored
  // bytes are searched.
  if (self->_optional_tree != nullptr && self->_optional_node != nullptr &&
      !DDS_DynamicData_member_exists(self, member_name, member_id)) {
    return DDS_RETCODE_NO_DATA;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_TRUE);
  bool defaults = false;
  if (!DDS_DynamicDataStream_goto_member(&stream, member_name, member_id)) {
    // Not stored is not the same as not there. The member is looked up in the type instead, and if
    // it is required its absence stands for default values; otherwise there is no data to return.
    if (!DDS_DynamicDataSearch_find_in_type(&stream.search, member_name, member_id) ||
        !DDS_DynamicDataSearch_is_member_required(&stream.search)) {
      DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd,
                     nameForMessage(member_name, &stream.search), static_cast<int>(member_id));
      return DDS_RETCODE_NO_DATA;
    }
    defaults = true;
  }
  const DDS_TypeCode *memberType = DDS_DynamicDataSearch_get_member_type(&stream.search);
  if (memberType == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(memberType, &ex);
  if (tcFailed(METHOD_NAME, ex, "DDS_TypeCode_kind")) {
    return DDS_RETCODE_ERROR;
  }
  // An id of 0 means the caller asked by name, so the id comes from the search. The tree lookup
  // below works by id alone.
  const DDS_Long memberId = member_id != 0 ? member_id : DDS_DynamicDataSearch_get_member_id(&stream.search);
  DDS_ReturnCode_t rc = DDS_DynamicData_bind_typeI(value_out, memberType, DDS_BOOLEAN_FALSE);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  if (self->_optional_tree != nullptr && self->_optional_node != nullptr) {
    DDS_DynamicDataOptionalNode *node =
        DDS_DynamicDataOptionalMemberTree_getNode(self->_optional_tree, self->_optional_node, memberId);
    bool made = true;
    // A tree value_out already has is emptied and used again; otherwise a new one is made with the
    // same properties as self's. The member's node is then copied into its root. When the member
    // has no node there is nothing to copy, and the tree stays empty.
    if (value_out->_optional_tree != nullptr && value_out->_optional_node != nullptr) {
      DDS_DynamicDataOptionalMemberTree_removeNodeChildren(value_out->_optional_tree, value_out->_optional_node);
    } else {
      deleteOwnTree(value_out);
      value_out->_optional_tree = DDS_DynamicDataOptionalMemberTree_new(&self->_optional_tree->property);
      made = value_out->_optional_tree != nullptr;
      if (made) {
        value_out->_optional_node = DDS_DynamicDataOptionalMemberTree_getRoot(value_out->_optional_tree);
      }
    }
    if (made && node != nullptr) {
      made = DDS_DynamicDataOptionalMemberTree_copy(self->_optional_tree, value_out->_optional_tree, node,
                                                    value_out->_optional_node);
    }
    if (!made) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "optionalMemberTree");
      deleteOwnTree(value_out);
      return DDS_RETCODE_ERROR;
    }
  } else {
    // Without optional members in the sample's type its members have none either: a tree left
    // from value_out's earlier type would describe nothing of the new one.
    deleteOwnTree(value_out);
  }
  // The type and tree are ready and there are no stored bytes to copy, so the steps that read the
  // stream are skipped.
  if (defaults) {
    return DDS_RETCODE_OK;
  }
  if (!DDS_DynamicDataStream_align(&stream)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "access member");
    errorNotFound(METHOD_NAME, member_name, &stream.search, memberId);
    return DDS_RETCODE_ERROR;
  }
  int64_t size = 0;
  DDS_UnsignedLong length = 0;
  rc = measureMember(&stream, kind, member_name, &size, &length, METHOD_NAME);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  if (size > 0) {
    if (size > INT32_MAX) {
      return DDS_RETCODE_ERROR;
    }
    rc = DDS_DynamicData_initialize_from_bufferI(value_out, QEXCdrStream_getCurrentPosition(&stream._cdr_stream),
                                                 static_cast<DDS_Long>(size),
                                                 alignmentAtPosition(&stream._cdr_stream),
                                                 DDS_DynamicData_get_encapsulation_kind(self), sectionKindFor(kind));
    if (rc != DDS_RETCODE_OK) {
      return rc;
    }
  }
  if (kind == DDS_TK_SEQUENCE) {
    const DDS_Long count = static_cast<DDS_Long>(length > INT32_MAX ? INT32_MAX : length);
    // The elements are numbered from 1, so the stored length is also the highest member id: a
    // length of 5 gives a cached count of 5 and a max_member_id of 5.
    value_out->_buffer._member_count = 0;
    value_out->_cache.count = count;
    value_out->_buffer._format.sections[0].max_member_id = count;
  } else if (kind == DDS_TK_STRUCT || kind == DDS_TK_VALUE) {
    const DDS_UnsignedLong total = DDS_TypeCode_total_member_count(memberType, &ex);
    if (tcFailed(METHOD_NAME, ex, "member_count")) {
      return DDS_RETCODE_ERROR;
    }
    value_out->_buffer._member_count = static_cast<DDS_Long>(total);
  }
  return DDS_RETCODE_OK;
}

// Copies value into the member in a fixed order: value is completed, the member's slot is made in
// self, the bytes are written at the cursor, the data size is extended, and last the optional
// member tree is brought into line. value is not const because the completion may add default
// members to it, which the caller will see.
DDS_ReturnCode_t DDS_DynamicData_set_complex_member(DDS_DynamicData *self, const char *member_name,
                                                    DDS_Long member_id, DDS_DynamicData *value) {
  const char *const METHOD_NAME = "DDS_DynamicData_set_complex_member";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsLocked(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDSLog_checkParameter(SUB, METHOD_NAME, value == nullptr, "value", return DDS_RETCODE_BAD_PARAMETER);
  // The completion below writes to value, so a value with a bound member of its own cannot be used
  // until that member is unbound.
  if (refusedAsLockedNamed(value, "value", METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (self->_type == nullptr || value->_type == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_INITIALIZED);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // value is read while self's bytes change: it must not be a view into them.
  if (value == self || value->_bound_to == self) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_ALREADY_BOUND_s, "value");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (!DDS_DynamicData_add_required_membersI(value, DDS_BOOLEAN_FALSE)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "add required members");
    return DDS_RETCODE_ERROR;
  }
  DDS_DynamicDataStream target;
  DDS_DynamicDataStream_setup(&target, self, DDS_BOOLEAN_FALSE);
  DDS_DynamicDataStream source;
  DDS_DynamicDataStream_setup(&source, value, DDS_BOOLEAN_TRUE);
  DDS_ReturnCode_t rc = DDS_DynamicDataStream_assert_complex_member(&target, member_name, member_id, &source);
  // The two codes tell the caller apart what went wrong: DDS_RETCODE_ERROR is logged as a field
  // not found, DDS_RETCODE_ILLEGAL_OPERATION as a member whose type does not match value's.
  if (rc == DDS_RETCODE_ERROR) {
    errorNotFound(METHOD_NAME, member_name, &target.search, member_id);
    return DDS_RETCODE_ERROR;
  }
  if (rc == DDS_RETCODE_ILLEGAL_OPERATION) {
    DDSLog_error(SUB, METHOD_NAME, &TYPE_MISMATCH_sd, nameForMessage(member_name, &target.search),
                 static_cast<int>(member_id));
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  rc = DDS_DynamicData_to_stream(value, &target._cdr_stream);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  extendDataSize(&target);
  if (self->_optional_tree != nullptr) {
    // value's tree is handed over only when it has both a tree and a node; otherwise a null
    // pointer is passed, and the member is recorded in self's tree without a source to copy nested
    // optional members from.
    const bool copyTree = value->_optional_tree != nullptr && value->_optional_node != nullptr;
    rc = DDS_DynamicData_set_member_in_optional_tree(self, copyTree ? value : nullptr, nullptr, member_name,
                                                     member_id, DDS_BOOLEAN_FALSE);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "error setting the optionalMemberTree");
      return rc;
    }
  }
  return DDS_RETCODE_OK;
}
