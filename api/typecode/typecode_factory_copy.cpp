// The type-code factory's copies and releases: clone (both forms), copy into a record, member
// copies, move, finalize and delete.
//
// Whole-type copies recurse along the nesting of the type and stop at the nesting limit of the
// core (a type code nested deeper, or one that contains itself, cannot be copied). Releasing
// never recurses: nested type codes wait on a work list, so a type code of any depth is freed
// with every block released once, whoever made it (the factory, the indexed conversion or the
// core's TypeObject conversion, whose records share these heap forms).
#include <cstring>

#include "api/base/api_log.h"
#include "api/typecode/typecode_factory.h"
#include "api/typecode/typecode_factory_internal.h"
#include "api/typecode/typecode_factory_log.h"
#include "korvane/dds_typecode_index.h"
#include "cdr/stream.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace {

// Copies, moves and frees type codes, which exist either as a heap record with owned pointers or
// as a serialized stream in one block; the first word tells which. The public entry points check
// their arguments, cloneNoMem picks the form, copyRecord and copyMember fill records, and nested
// types go through DDSTypeCodeFactory_storeTypeI with the current depth. A copy starts as a
// bitwise assignment whose owned pointers are cleared at once, so a failure can be undone with the
// ordinary finalizers. Releasing puts owned type codes on a ReleaseList, which drain empties.
// Errors travel through ex, which may be null except in the member copy.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TYPECODE;

// Lets the functions here accept a null ex, so they report through this helper instead of writing
// to the pointer directly.
void setEx(DDS_ExceptionCode_t *ex, DDS_ExceptionCode_t code) {
  if (ex != nullptr) *ex = code;
}

bool isBuiltin(const DDS_TypeCode *tc) {
  return DDS_TypeCodeFactory_is_builtin_tcI(DDSTypeCodeFactory_instanceI(), tc) != DDS_BOOLEAN_FALSE;
}

}  // namespace

// The mask tests the top bit of both the lowest and the highest byte of the first word, so the
// answer does not depend on byte order: 0x80000000 read with its bytes swapped is 0x00000080, and
// both match. The word is read with memcpy because a serialized type code is a run of bytes, not a
// DDS_TypeCode object. The pointer must not be null.
bool DDSTypeCodeFactory_isSerializedI(const DDS_TypeCode *tc) {
  uint32_t word = 0;
  std::memcpy(&word, tc, sizeof(word));
  return (word & 0x80000080u) != 0;
}

// ---------------------------------------------------------------------------------------------
// Release
// ---------------------------------------------------------------------------------------------
namespace {

// The type codes still to be freed. Starts in place and grows on the heap.
class ReleaseList {
 public:
  ReleaseList() = default;
  // Not copyable, because items_ may point into this object's own local_ array, and two lists
  // sharing a grown array would both free it.
  ReleaseList(const ReleaseList &) = delete;
  ReleaseList &operator=(const ReleaseList &) = delete;
  ~ReleaseList() {
    if (items_ != local_) QEXOsapiHeap_freeArray(items_);
  }

  // Queues an owned nested type code; built-in records and null are skipped.
  void push(DDS_TypeCode *tc) {
    // Filtering here means that callers can hand over any nested pointer without testing it first.
    // Built-in records are shared and were not allocated for the type being released, so they must
    // never reach the free calls in drain.
    if (tc == nullptr || isBuiltin(tc)) return;
    if (count_ == capacity_ && !grow()) {
      // Out of memory while releasing: this subtree stays allocated rather than freed unsafely.
      DDSLog_error(SUB, "DDS_TypeCodeFactory_delete_tc", &DDS_LOG_OUT_OF_RESOURCES_s, "releasing nested type code");
      return;
    }
    items_[count_++] = tc;
  }
  DDS_TypeCode *pop() { return count_ == 0 ? nullptr : items_[--count_]; }

 private:
  // Doubles the capacity, for example from 32 to 64 and then to 128. Both failure returns come
  // before any field is changed, so the list keeps its queued entries and remains usable when
  // growing fails.
  bool grow() {
    size_t capacity = 0;
    if (!QEXOsapiHeap_multiplySize(capacity_, 2, &capacity)) return false;
    DDS_TypeCode **items = nullptr;
    if (QEXOsapiHeap_allocateArray(&items, capacity, "DDS_TypeCode *") == nullptr) return false;
    std::memcpy(items, items_, count_ * sizeof(DDS_TypeCode *));
    // The first growth leaves local_, which is part of the object and must not be freed; later
    // growths free the previous heap array.
    if (items_ != local_) QEXOsapiHeap_freeArray(items_);
    items_ = items;
    capacity_ = capacity;
    return true;
  }

  static constexpr size_t LOCAL = 32;
  DDS_TypeCode *local_[LOCAL] = {};
  DDS_TypeCode **items_ = local_;
  size_t count_ = 0;
  size_t capacity_ = LOCAL;
};

// Releases what a member record owns, queueing its types: the member's type, then each
// representation's type that is neither the member's type nor an earlier representation's.
void releaseMember(DDS_TypeCodeMember *m, ReleaseList *list) {
  DDS_String_free(m->_name);
  m->_name = nullptr;
  if (m->_representations != nullptr) {
    for (uint32_t r = 0; r < m->_representationCount; ++r) {
      DDS_TypeCode *type = m->_representations[r]._typeCode;
      // The member's own type is queued once, after this loop, so a representation holding the
      // same pointer is skipped. This needs m->_typeCode to stay set until the loop has ended;
      // clearing it earlier would queue the shared type from here and break the comparison.
      bool seen = type == m->_typeCode;
      for (uint32_t e = 0; e < r && !seen; ++e) seen = m->_representations[e]._typeCode == type;
      if (!seen) list->push(type);
      m->_representations[r]._typeCode = nullptr;
    }
    QEXOsapiHeap_freeArray(m->_representations);
    m->_representations = nullptr;
  }
  list->push(m->_typeCode);
  m->_typeCode = nullptr;
  QEXOsapiHeap_freeArray(m->_labels);
  m->_labels = nullptr;
}

// Releases what a record owns (not the record), queueing nested type codes.
void releaseRecord(DDS_TypeCode *tc, ReleaseList *list) {
  DDS_String_free(tc->_name);
  tc->_name = nullptr;
  list->push(tc->_typeCode);
  tc->_typeCode = nullptr;
  QEXOsapiHeap_freeArray(tc->_dimensions);
  tc->_dimensions = nullptr;
  if (tc->_members != nullptr) {
    for (uint32_t i = 0; i < tc->_memberCount; ++i) releaseMember(&tc->_members[i], list);
    QEXOsapiHeap_freeArray(tc->_members);
    tc->_members = nullptr;
  }
  // The index is deleted only when the kind word also says that the record is indexed. Without
  // that flag the pointer is merely dropped, since it cannot be taken for a DDS_TypeCodeIndex.
  uint8_t indexed = 0;
  if (tc->_index != nullptr && QEXCdrTypeCode_is_indexed(tc, &indexed) && indexed) {
    DDS_TypeCodeIndex_delete(static_cast<DDS_TypeCodeIndex *>(tc->_index));
  }
  tc->_index = nullptr;
}

// Frees every queued type code with what it owns.
void drain(ReleaseList *list) {
  // Releasing a record may queue more entries, so the loop runs until nothing is left. For a
  // struct with a member whose type is a sequence of a built-in type, the struct is popped first
  // and queues the sequence; the sequence is popped next, and its built-in element type is refused
  // by push.
  for (DDS_TypeCode *tc = list->pop(); tc != nullptr; tc = list->pop()) {
    // The form must be known before any field is touched, because the bytes of a stream are not
    // pointers. It also selects the matching free call: a stream was allocated as an array, a
    // record as a structure.
    if (DDSTypeCodeFactory_isSerializedI(tc)) {
      QEXOsapiHeap_freeArray(tc);
      continue;
    }
    releaseRecord(tc, list);
    QEXOsapiHeap_freeStructure(tc);
  }
}

}  // namespace

void DDS_TypeCodeFactory_finalize_tcI(DDS_TypeCodeFactory *, DDS_TypeCode *tc, DDS_ExceptionCode_t *ex) {
  setEx(ex, DDS_EXCEPTION_NONE);
  if (tc == nullptr) {
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return;
  }
  // Neither form has anything to release here: a stream owns no separate blocks, and clearing a
  // built-in record would change it for everyone who uses it. ex stays at DDS_EXCEPTION_NONE in
  // both cases.
  if (DDSTypeCodeFactory_isSerializedI(tc) || isBuiltin(tc)) return;
  ReleaseList list;
  releaseRecord(tc, &list);
  // The arrays are gone but the record lives on, so the counts must go to zero to agree with the
  // null pointers. This has to follow releaseRecord, which reads _memberCount to walk the members.
  tc->_memberCount = 0;
  tc->_dimensionCount = 0;
  drain(&list);
}

// Runs a complete release of its own, so the member's nested types have been freed when it
// returns. copyMember relies on this to undo a partly built member.
void DDS_TypeCodeMember_finalizeI(DDS_TypeCodeFactory *, DDS_TypeCodeMember *member) {
  static const char *const METHOD = "DDS_TypeCodeMember_finalizeI";
  DDSLog_precondition(SUB, METHOD, member == ((void *)0), return);
  ReleaseList list;
  releaseMember(member, &list);
  drain(&list);
}

void DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_delete_tc";
  setEx(ex, DDS_EXCEPTION_NONE);
  if (self == nullptr || tc == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, self == nullptr ? "self" : "tc");
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return;
  }
  ReleaseList list;
  // Putting the root itself on the list lets drain treat it like a nested type, including the
  // choice between the stream and the record form.
  list.push(tc);  // a built-in record is not queued: it is never freed
  drain(&list);
}

// ---------------------------------------------------------------------------------------------
// Move
// ---------------------------------------------------------------------------------------------
DDS_TypeCode *DDS_TypeCodeFactory_move_tc(DDS_TypeCodeFactory *self, DDS_TypeCode *source) {
  static const char *const METHOD = "DDS_TypeCodeFactory_move_tc";
  if (self == nullptr || source == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, self == nullptr ? "self" : "source");
    return nullptr;
  }
  // Only a record that the caller owns can give its contents away.
  DDSLog_precondition(SUB, METHOD, DDSTypeCodeFactory_isSerializedI(source), return nullptr);
  // A built-in record is refused because the move ends by resetting its source, which would alter
  // a shared record.
  DDSLog_precondition(SUB, METHOD, DDS_TypeCodeFactory_is_builtin_tcI(self, source), return nullptr);
  DDS_TypeCode *moved = nullptr;
  if (QEXOsapiHeap_allocateStructure(&moved, "DDS_TypeCode") == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "allocate typecode");
    return nullptr;
  }
  *moved = *source;  // the index goes along with the members it indexes
  // After the assignment both records hold the same pointers. Resetting the source without
  // releasing anything leaves the new record as the sole owner, so the source can still be
  // finalized or deleted by its caller. If the allocation above fails, this point is not reached
  // and the source keeps its contents.
  DDS_TypeCodeFactory_initialize_tcI(self, source, DDS_TK_LONG, DDS_BOOLEAN_FALSE);
  return moved;
}

// ---------------------------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------------------------
namespace {

// The owned fields of a member copied bit for bit are not the copy's: clear them.
void clearMemberOwnership(DDS_TypeCodeMember *m) {
  m->_name = nullptr;
  m->_typeCode = nullptr;
  m->_labels = nullptr;
  m->_representations = nullptr;
}

// Overwrites result without releasing what it held, so result must own nothing on entry. It must
// also be a different record from source, because clearing the copied pointers would otherwise
// wipe the source's. Unlike most functions here it writes to ex directly, so ex must not be null.
bool copyMember(DDS_TypeCodeMember *result, const DDS_TypeCodeMember *source, int32_t depth, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeMember_copyI";
  *ex = DDS_EXCEPTION_NONE;
  *result = *source;
  // Has to come before the first possible failure: fail finalizes result, and with the source's
  // pointers still in place it would free the source's name, types and arrays.
  clearMemberOwnership(result);
  auto fail = [&]() {
    DDS_TypeCodeMember_finalizeI(DDSTypeCodeFactory_instanceI(), result);
    return false;
  };
  if (source->_name != nullptr) {
    result->_name = DDS_String_dup(source->_name);
    if (result->_name == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating member name");
      *ex = DDS_EXCEPTION_NO_MEMORY;
      return fail();
    }
  }
  // The depth is passed on unchanged because copyRecord has already added one for the member. A
  // member's type therefore sits at the same level as a content or element type: both are at depth
  // 1 below a root at depth 0.
  if (!DDSTypeCodeFactory_storeTypeI(source->_typeCode, true, &result->_typeCode, depth, METHOD, "cloning type code",
                                     ex)) {
    return fail();
  }
  if (source->_labels != nullptr && source->_labelCount > 0) {
    if (QEXOsapiHeap_allocateArray(&result->_labels, source->_labelCount, "QEXCdrLong") == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating member labels");
      *ex = DDS_EXCEPTION_NO_MEMORY;
      return fail();
    }
    std::memcpy(result->_labels, source->_labels, source->_labelCount * sizeof(int32_t));
  }
  if (source->_representations != nullptr && source->_representationCount > 0) {
    const uint32_t count = source->_representationCount;
    if (QEXOsapiHeap_allocateArray(&result->_representations, count, "DDS_TypeCode_Representation") == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating representations");
      *ex = DDS_EXCEPTION_NO_MEMORY;
      return fail();
    }
    // Every entry gets a null type before the first type is cloned. If a later clone fails, the
    // finalizer walks the full _representationCount, and it must find null rather than unset
    // pointers in the entries not yet reached.
    for (uint32_t r = 0; r < count; ++r) {
      const QEXCdrTypeCodeRepresentation &from = source->_representations[r];
      QEXCdrTypeCodeRepresentation &to = result->_representations[r];
      to._id = from._id;
      to._isPointer = from._isPointer;
      to._bits = from._bits;
      to._typeCode = nullptr;
    }
    // A type the source shares between the member and its representations stays shared.
    for (uint32_t r = 0; r < count; ++r) {
      const DDS_TypeCode *type = source->_representations[r]._typeCode;
      DDS_TypeCode *shared = nullptr;
      bool found = false;
      // Sharing is detected on the source's pointers and then applied with the matching pointers
      // of the result. With a member type X and representations X and Y, the first representation
      // receives the X copy already stored in the member, and only Y is cloned.
      if (type != nullptr && type == source->_typeCode) {
        shared = result->_typeCode;
        found = true;
      }
      for (uint32_t e = 0; e < r && !found; ++e) {
        if (source->_representations[e]._typeCode == type) {
          shared = result->_representations[e]._typeCode;
          found = true;
        }
      }
      if (found) {
        result->_representations[r]._typeCode = shared;
      } else if (!DDSTypeCodeFactory_storeTypeI(type, true, &result->_representations[r]._typeCode, depth, METHOD,
                                                "cloning type code", ex)) {
        return fail();
      }
    }
  }
  return true;
}

// Fills an existing record and overwrites its fields without releasing them, so result must own
// nothing beforehand and must not be tc_in itself. The caller keeps the record on failure and has
// to free it if it was allocated for the copy.
bool copyRecord(DDS_TypeCode *result, const DDS_TypeCode *tc_in, int32_t depth, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_copy_tcI";
  if (DDSTypeCodeFactory_isSerializedI(tc_in)) {
    // The bytes of a serialized type code are no record: clone it as a stream instead.
    DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "bad type code");
    setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
    return false;
  }
  *result = *tc_in;
  // From here result owns nothing, which is why the kind and extensibility errors below can return
  // without finalizing. The index is not copied: it belongs to the source and its members.
  // _memberCount starts at zero and grows only with finished members.
  result->_index = nullptr;
  result->_name = nullptr;
  result->_typeCode = nullptr;
  result->_dimensions = nullptr;
  result->_members = nullptr;
  result->_memberCount = 0;
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(tc_in, &code);
  if (code != DDS_EXCEPTION_NONE) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_GET_s, "typecode kind");
    setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
    return false;
  }
  // Replaces the whole word with the plain kind, so the source's indexed flag does not come along
  // and the copy agrees with its null _index. The extensibility is then read from the source and
  // set again, which must happen after this assignment.
  result->_kind = static_cast<uint32_t>(kind);
  if (kind == DDS_TK_STRUCT || kind == DDS_TK_UNION || kind == DDS_TK_ENUM || kind == DDS_TK_VALUE) {
    const DDS_ExtensibilityKind ext = DDS_TypeCode_extensibility_kind(tc_in, &code);
    if (code == DDS_EXCEPTION_NONE) DDS_TypeCode_set_extensibility_kindI(result, ext);
    if (code != DDS_EXCEPTION_NONE) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_GET_s, "typecode extensibility kind");
      setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
      return false;
    }
  }
  auto fail = [&]() {
    // Passes a null ex on purpose: finalizing starts by setting DDS_EXCEPTION_NONE, which would
    // erase the error that the caller is about to receive.
    DDS_TypeCodeFactory_finalize_tcI(DDSTypeCodeFactory_instanceI(), result, nullptr);
    return false;
  };
  if (tc_in->_name != nullptr) {
    result->_name = DDS_String_dup(tc_in->_name);
    if (result->_name == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating name");
      setEx(ex, DDS_EXCEPTION_NO_MEMORY);
      return fail();
    }
  }
  // One level is added for the nested type. The limit itself is tested in cloneNoMem.
  if (!DDSTypeCodeFactory_storeTypeI(tc_in->_typeCode, true, &result->_typeCode, depth + 1, METHOD,
                                     "cloning type code", ex)) {
    return fail();
  }
  if (tc_in->_dimensions != nullptr && tc_in->_dimensionCount > 0) {
    if (QEXOsapiHeap_allocateArray(&result->_dimensions, tc_in->_dimensionCount, "QEXCdrUnsignedLong") == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating dimensions");
      setEx(ex, DDS_EXCEPTION_NO_MEMORY);
      return fail();
    }
    std::memcpy(result->_dimensions, tc_in->_dimensions, tc_in->_dimensionCount * sizeof(uint32_t));
  }
  if (tc_in->_members != nullptr && tc_in->_memberCount > 0) {
    if (QEXOsapiHeap_allocateArray(&result->_members, tc_in->_memberCount, "DDS_TypeCode_Member") == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating members");
      setEx(ex, DDS_EXCEPTION_NO_MEMORY);
      return fail();
    }
    for (uint32_t i = 0; i < tc_in->_memberCount; ++i) {
      // copyMember needs a real exception variable, while ex may be null here, so a local one is
      // used and handed on only on failure.
      DDS_ExceptionCode_t memberCode = DDS_EXCEPTION_NONE;
      if (!copyMember(&result->_members[i], &tc_in->_members[i], depth + 1, &memberCode)) {
        setEx(ex, memberCode);
        return fail();
      }
      // Counts a member only once it is complete, so the finalizer never walks entries that were
      // not filled. If member 2 of 5 fails, the count is 2: members 0 and 1 are released by fail,
      // member 2 was already emptied by copyMember, and 3 and 4 are not read.
      result->_memberCount = i + 1;
    }
  }
  return true;
}

// The copy of a serialized type code of L bytes in a new heap array.
DDS_TypeCode *copyStream(const DDS_TypeCode *tc_in, int32_t length, const char *method, DDS_ExceptionCode_t *ex) {
  DDS_TypeCode *copy = nullptr;
  if (length <= 0xFFFF) {
    copy = QEXCdrTypeCode_create_stream(static_cast<uint16_t>(length));
    if (copy == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating type code");
      setEx(ex, DDS_EXCEPTION_NO_MEMORY);
      return nullptr;
    }
    if (!QEXCdrTypeCode_copy_stream(copy, tc_in)) {
      DDSLog_error(SUB, method, &DDS_LOG_TYPECODE_FAILED_s, "copying stream");
      setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
      QEXOsapiHeap_freeArray(copy);
      return nullptr;
    }
    return copy;
  }
  // Longer than the stream helpers' 16-bit length (a body of up to 65535 bytes and its header).
  char *bytes = nullptr;
  // The cast used above would lose the upper bits here, turning 65536 into 0, so the bytes are
  // allocated and copied directly with the full length.
  if (QEXOsapiHeap_allocateArray(&bytes, static_cast<size_t>(length), "char") == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating type code");
    setEx(ex, DDS_EXCEPTION_NO_MEMORY);
    return nullptr;
  }
  std::memcpy(bytes, tc_in, static_cast<size_t>(length));
  return reinterpret_cast<DDS_TypeCode *>(bytes);
}

// Has three results: a new heap copy in the source's form when allocate is true, otherwise a
// stream copied into the caller's buffer, or a record serialized into it. With allocate, *tc_out
// is written only on success and size is not used. Success is not signalled: ex is left as it was,
// so callers set it to DDS_EXCEPTION_NONE first.
void cloneNoMem(const DDS_TypeCode *tc_in, bool allocate, DDS_TypeCode **tc_out, DDS_UnsignedLong size,
                int32_t depth, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_clone_tc_no_mem";
  // Ends the recursion for a type that contains itself, since each nested level arrives with a
  // larger depth. A depth equal to the limit is still accepted.
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "typecode error");
    setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
    return;
  }
  const bool serialized = DDSTypeCodeFactory_isSerializedI(tc_in);
  const int32_t length = serialized ? QEXCdrTypeCode_length(tc_in) : -1;
  if (allocate) {
    if (tc_out == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "tc_out");
      setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
      return;
    }
    if (!serialized) {
      DDS_TypeCode *record = DDS_TypeCode_create_typecodeI(DDS_TK_NULL, DDS_BOOLEAN_FALSE);
      if (record == nullptr) {
        setEx(ex, DDS_EXCEPTION_NO_MEMORY);
        return;
      }
      if (!copyRecord(record, tc_in, depth, ex)) {
        QEXOsapiHeap_freeStructure(record);  // the copy left it owning nothing
        return;
      }
      *tc_out = record;
      return;
    }
    // Besides streams too short to be valid, this stops zero and negative lengths before
    // copyStream casts them to unsigned types.
    if (length <= 5) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "bad type code");
      setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
      return;
    }
    DDS_TypeCode *copy = copyStream(tc_in, length, METHOD, ex);
    if (copy != nullptr) *tc_out = copy;
    return;
  }
  // Into the caller's buffer of size bytes.
  if (tc_out == nullptr || *tc_out == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, tc_out == nullptr ? "tc_out" : "*tc_out");
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return;
  }
  if (serialized) {
    if (length <= 5) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "bad type code");
      setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
      return;
    }
    // The stream must fit the caller's buffer and also the 16-bit length of the stream helpers. A
    // stream of 70000 bytes is therefore refused even when the buffer holds 100000, although the
    // allocating path can copy it.
    if (static_cast<uint32_t>(length) > size || length > 0xFFFF) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "type code");
      setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
      return;
    }
    if (!QEXCdrTypeCode_initialize_stream(*tc_out, static_cast<uint16_t>(length))) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "type code");
      setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
      return;
    }
    if (!QEXCdrTypeCode_copy_stream(*tc_out, tc_in)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "copying stream");
      setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
    }
    return;
  }
  // A record: its serialized form, written by the core's writer.
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  // The stream takes a signed 32-bit length, so larger sizes are capped: 3000000000 becomes
  // 2147483647 instead of a negative number. maxSize keeps the uncapped value.
  QEXCdrStream_set(&stream, reinterpret_cast<char *>(*tc_out), static_cast<int32_t>(size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size));
  uint32_t maxSize = size;
  if (!QEXCdrTypeCode_serializeTypeCode(nullptr, tc_in, &stream, 0, QEXCdrStream_getNativeEncapsulationId(), 1,
                                        &maxSize)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SERIALIZATION_ERROR_s, "type code");
    setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
  }
}

}  // namespace

// Judges the outcome by a local code, so it works the same when ex is null. A null result always
// comes with an error: if no copy was produced and no code was set, DDS_EXCEPTION_BAD_TYPECODE is
// reported.
DDS_TypeCode *DDSTypeCodeFactory_cloneI(const DDS_TypeCode *tc, int32_t depth, DDS_ExceptionCode_t *ex) {
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  DDS_TypeCode *copy = nullptr;
  cloneNoMem(tc, true, &copy, 0, depth, &code);
  setEx(ex, code);
  if (code == DDS_EXCEPTION_NONE && copy != nullptr) return copy;
  if (copy != nullptr) DDS_TypeCodeFactory_delete_tc(DDSTypeCodeFactory_instanceI(), copy, nullptr);
  if (code == DDS_EXCEPTION_NONE) setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
  return nullptr;
}

DDS_TypeCode *DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory *self, const DDS_TypeCode *tc, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_clone_tc";
  setEx(ex, DDS_EXCEPTION_NONE);
  if (self == nullptr || tc == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, self == nullptr ? "self" : "tc");
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return nullptr;
  }
  DDS_TypeCode *copy = DDSTypeCodeFactory_cloneI(tc, 0, ex);
  if (copy == nullptr) DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "clone typecode (%p)");
  return copy;
}

// Returns nothing, so ex is the only direct report of a failure. When allocate is true, a failed
// call leaves *tc_out as the caller set it.
void DDS_TypeCodeFactory_clone_tc_no_mem(DDS_TypeCodeFactory *self, const DDS_TypeCode *tc_in, DDS_Boolean allocate,
                                         DDS_TypeCode **tc_out, DDS_UnsignedLong size, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_clone_tc_no_mem";
  setEx(ex, DDS_EXCEPTION_NONE);
  if (self == nullptr || tc_in == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, self == nullptr ? "self" : "tc_in");
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return;
  }
  cloneNoMem(tc_in, allocate != 0, tc_out, size, 0, ex);
}

// Copies into a record supplied by the caller and accepts only the record form; a serialized tc_in
// ends in DDS_EXCEPTION_BAD_TYPECODE with result untouched.
DDS_Boolean DDS_TypeCodeFactory_copy_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *result, const DDS_TypeCode *tc_in,
                                         DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_copy_tcI";
  setEx(ex, DDS_EXCEPTION_NONE);
  const char *bad = self == nullptr ? "self" : result == nullptr ? "result" : tc_in == nullptr ? "tc_in" : nullptr;
  if (bad != nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, bad);
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return DDS_BOOLEAN_FALSE;
  }
  return copyRecord(result, tc_in, 0, ex) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TypeCodeMember_copyI(DDS_TypeCodeFactory *self, DDS_TypeCodeMember *result,
                                     const DDS_TypeCodeMember *source, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeMember_copyI";
  // Set in advance so that the precondition returns below already carry the right code; copyMember
  // resets it to DDS_EXCEPTION_NONE when it starts. A null ex is itself refused, because
  // copyMember writes through it.
  if (ex != nullptr) *ex = DDS_EXCEPTION_BAD_PARAMETER;
  DDSLog_precondition(SUB, METHOD, result == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, source == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, ex == ((void *)0), return DDS_BOOLEAN_FALSE);
  (void)self;
  return copyMember(result, source, 0, ex) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}
