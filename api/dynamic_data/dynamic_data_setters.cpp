// The typed setters of DynamicData: one primitive member, an array or a sequence of primitives,
// written into the sample's bytes through a stream writer that makes the member's slot (appended,
// resized, or selected in a union); and the three setters of the sample's buffer. A write that
// sets an optional member is recorded in the sample's optional member tree; a tree that cannot
// record it makes the set fail with OUT_OF_RESOURCES although the value is written, since the
// member would otherwise read as unset.
#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_access.h"
#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_search.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "api/seq/primitive_sequences.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_log.h"

namespace {

using namespace dds_dynamic_data_access;

// A sample without a type has no member to write.
bool untyped(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const char *method) {
  // A missing type is the only case caught here. A name or id that the type lacks is found later
  // by the stream writer and logged by writerResult with the same message.
  if (self->_type != nullptr) {
    return false;
  }
  // A member addressed by id alone comes with a null name, so a placeholder is logged in its
  // place.
  DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, member_name != nullptr ? member_name : "<no name>",
               static_cast<int>(member_id));
  return true;
}

// The CDR write of a value of width bytes at the (aligned, checked) cursor.
void writeValue(QEXCdrStream *cdr, const void *value, int32_t width, DDS_TCKind kind) {
  // The width is sizeof(T) in setValue. The default branch writes 16 bytes whatever the width is,
  // so a value type of any further size needs a case of its own before it can be used.
  switch (width) {
    case 1:
      QEXCdrStream_serialize1ByteFast(cdr, value);
      break;
    case 2:
      QEXCdrStream_serialize2ByteFast(cdr, value);
      break;
    case 4:
      QEXCdrStream_serialize4ByteFast(cdr, value);
      break;
    case 8:
      // Doubles and 64-bit integers share the width 8, so here the kind has to tell them apart;
      // the other widths ignore it.
      if (kind == DDS_TK_DOUBLE) {
        QEXCdrStream_serializeDoubleFast(cdr, value);
      } else {
        QEXCdrStream_serialize8ByteFast(cdr, value);
      }
      break;
    default:
      QEXCdrStream_serialize16ByteFast(cdr, value);
      break;
  }
}

// A writer's result as the setter reports it.
DDS_ReturnCode_t writerResult(DDS_ReturnCode_t rc, DDS_DynamicDataStream *stream, const char *member_name,
                              DDS_Long member_id, bool bufferFullMessage, const char *method) {
  // The code passes through unchanged in each branch; what differs is the message. The stream's
  // search is handed to fieldName beside the caller's name, because the caller may have named the
  // member by id alone.
  switch (rc) {
    case DDS_RETCODE_OK:
      return rc;
    case DDS_RETCODE_ERROR:
      DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, fieldName(member_name, &stream->search),
                   static_cast<int>(member_id));
      return rc;
    case DDS_RETCODE_ILLEGAL_OPERATION:
      // The member exists but cannot take a value of the requested kind, so it is logged as a
      // mismatch and not as a missing field.
      DDSLog_error(SUB, method, &TYPE_MISMATCH_sd, fieldName(member_name, &stream->search),
                   static_cast<int>(member_id));
      return rc;
    case DDS_RETCODE_OUT_OF_RESOURCES:
      // setValue passes false and setArray passes !java, so this message comes from the array and
      // sequence setters outside the _java forms. The caller gets OUT_OF_RESOURCES whether or not
      // it is logged.
      if (bufferFullMessage) {
        DDSLog_error(SUB, method, &BUFFER_FULL_sd, fieldName(member_name, &stream->search),
                     static_cast<int>(member_id));
      }
      return rc;
    default:
      return rc;
  }
}

// Sets one primitive in a fixed order: checks, path handling, the writer that makes the slot and
// leaves the cursor there, the bytes, then the optional member tree. T decides how many bytes are
// written while kind decides which member type is accepted, so the two must agree, as DDS_Short
// does with DDS_TK_SHORT.
template <typename T>
DDS_ReturnCode_t setValue(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, T value,
                          DDS_TCKind kind, bool java, const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // A locked sample is refused before the stream is set up, so nothing in it has changed when
  // PRECONDITION_NOT_MET comes back.
  if (refusedAsLocked(self, method)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // A name that is a path is handed over whole, with the kind inside the operation and the value
  // as a pointer to this function's parameter, valid for the duration of the call. The member id
  // is not passed on. The _java forms skip this branch, so their name goes to the writer as it
  // stands.
  if (!java && isPath(member_name)) {
    const void *in[1] = {&value};
    const DDS_DynamicDataOperation op{DDS_DYNAMIC_DATA_OPERATION_SET, static_cast<DDS_Long>(kind)};
    return DDS_DynamicData_autoBindAndExecuteOperation(self, nullptr, nullptr, in, member_name, op);
  }
  if (untyped(self, member_name, member_id, method)) {
    return DDS_RETCODE_ERROR;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_FALSE);
  // The writer has to run before any byte is written: it finds the member, checks the kind, makes
  // the slot and moves the stream's cursor to it. The _java variant is a separate entry point with
  // the same arguments.
  const DDS_ReturnCode_t rc =
      java ? DDS_DynamicDataStream_assert_primitive_member_java(&stream, member_name, member_id, kind)
           : DDS_DynamicDataStream_assert_primitive_member(&stream, member_name, member_id, kind);
  if (rc != DDS_RETCODE_OK) {
    return writerResult(rc, &stream, member_name, member_id, false, method);
  }
  constexpr int32_t WIDTH = static_cast<int32_t>(sizeof(T));
  // Alignment equals the width up to 8 and stays at 8 beyond it: a 2-byte short aligns to 2, a
  // 16-byte long double to 8. This agrees with DDS_DynamicDataStream_primitive_layoutI, which the
  // readers use.
  const int ALIGNMENT = WIDTH > 8 ? 8 : WIDTH;
  QEXCdrStream *cdr = &stream._cdr_stream;
  // The Fast writes rely on a cursor that is already aligned and has room. Alignment comes first
  // because its padding uses up some of the bytes that the size check then measures.
  if (!QEXCdrStream_align(cdr, ALIGNMENT) || !QEXCdrStream_checkSize(cdr, WIDTH)) {
    return DDS_RETCODE_ERROR;
  }
  writeValue(cdr, &value, WIDTH, kind);
  // The tree is updated after the write, so a failed write leaves no record of a member that has
  // no value.
  if (self->_optional_tree != nullptr) {
    DDS_DynamicDataOptionalNode *node = nullptr;
    if (DDS_DynamicData_set_member_in_optional_tree(self, nullptr, &node, member_name, member_id,
                                                    DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
      // The value is written, but an optional member the tree does not record reads as unset.
      DDSLog_error(SUB, method, &TREE_ERROR);
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
  }
  return DDS_RETCODE_OK;
}

// Common body of the array and sequence setters. is_sequence does not reach the writer, which sees
// just kind and length; it matters for the optional member tree, where a sequence also gets a node
// for each element.
DDS_ReturnCode_t setArray(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                          DDS_UnsignedLong length, const void *array, DDS_Boolean is_sequence, DDS_TCKind kind,
                          bool java, const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsLocked(self, method)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // Together with the next check this ties pointer and length to each other: null with 0 and
  // non-null with 3 pass, null with 3 is reported as a bad array, non-null with 0 as a bad length.
  DDSLog_checkParameter(SUB, method, array == nullptr && length > 0, "array", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, length == 0 && array != nullptr, "length", return DDS_RETCODE_BAD_PARAMETER);
  if (untyped(self, member_name, member_id, method)) {
    return DDS_RETCODE_ERROR;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_FALSE);
  // The writer is called for length 0 as well, since the member has to be brought to the requested
  // length even when no element follows.
  const DDS_ReturnCode_t rc =
      java ? DDS_DynamicDataStream_assert_array_or_seq_member_java(&stream, member_name, member_id, kind, length)
           : DDS_DynamicDataStream_assert_array_or_seq_member(&stream, member_name, member_id, kind, length);
  if (rc != DDS_RETCODE_OK) {
    return writerResult(rc, &stream, member_name, member_id, !java, method);
  }
  // The pointer is null here, by the checks above, and the writer has done all that an empty value
  // needs.
  if (length == 0) {
    return DDS_RETCODE_OK;
  }
  // The CDR stream knows primitives by their own index, so the type code kind is translated first.
  // The length counts elements, not bytes.
  const auto index = static_cast<QEXCdrPrimitiveType>(DDS_TCKind_to_primitive_index(kind));
  if (!QEXCdrStream_serializePrimitiveArray(&stream._cdr_stream, array, length, index)) {
    return DDS_RETCODE_ERROR;
  }
  DDS_DynamicDataOptionalMemberTree *tree = self->_optional_tree;
  if (tree == nullptr || self->_optional_node == nullptr) {
    return DDS_RETCODE_OK;
  }
  // Starts as null so that the test below can tell whether the call supplied a node to hang the
  // elements on.
  DDS_DynamicDataOptionalNode *node = nullptr;
  if (DDS_DynamicData_set_member_in_optional_tree(self, nullptr, &node, member_name, member_id, is_sequence) !=
      DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &TREE_ERROR);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // Element nodes are numbered from 1, like the element ids of the search. Each new child is
  // passed as the predecessor of the next: for length 3 the calls use node, child 1 and child 2 as
  // previous while adding elements 1, 2 and 3.
  if (is_sequence && node != nullptr) {
    DDS_DynamicDataOptionalNode *previous = node;
    for (DDS_UnsignedLong element = 1; element <= length; ++element) {
      previous = DDS_DynamicDataOptionalMemberTree_assertChild(tree, node, previous, static_cast<DDS_Long>(element),
                                                               DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE);
      if (previous == nullptr) {
        DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "optionalMemberTree");
        return DDS_RETCODE_ERROR;
      }
    }
  }
  return DDS_RETCODE_OK;
}

// Each sequence type has its own accessor functions, so they come in as pointers and one template
// serves all of them. Seq and E are deduced from those arguments.
template <typename Seq, typename E>
DDS_ReturnCode_t setSequence(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const Seq *value,
                             DDS_TCKind kind, bool java, const char *method, E *(*contiguous)(Seq *),
                             DDS_Long (*getLength)(Seq *)) {
  // setArray tests self again, but testing it here first means a null sample is reported ahead of
  // a null sequence.
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, value == nullptr, "value", return DDS_RETCODE_BAD_PARAMETER);
  // The sequence operations take no const sequence; they only read it here.
  Seq *seq = const_cast<Seq *>(value);
  // The length is signed. A negative one is turned into 0 below, because the cast alone would make
  // 4294967295 out of -1.
  const DDS_Long length = getLength(seq);
  // setArray reads the elements through one pointer, so they must lie next to each other, hence
  // the contiguous buffer. The sequence flag asks for the element nodes.
  return setArray(self, member_name, member_id, length > 0 ? static_cast<DDS_UnsignedLong>(length) : 0,
                  contiguous(seq), DDS_BOOLEAN_TRUE, kind, java, method);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------------
#define DD_VALUE_SETTER(NAME, TYPE, KIND, JAVA)                                                           \
  DDS_ReturnCode_t NAME(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, TYPE value) { \
    return setValue(self, member_name, member_id, value, KIND, JAVA, #NAME);                             \
  }

// The macro passes its own name as the method, so a log entry shows the public setter that was
// called. The _java forms exist for the three signed integer types and differ from their namesakes
// in the last argument alone, which turns off path handling and picks the writer's _java entry.
DD_VALUE_SETTER(DDS_DynamicData_set_boolean, DDS_Boolean, DDS_TK_BOOLEAN, false)
DD_VALUE_SETTER(DDS_DynamicData_set_char, DDS_Char, DDS_TK_CHAR, false)
DD_VALUE_SETTER(DDS_DynamicData_set_octet, DDS_Octet, DDS_TK_OCTET, false)
DD_VALUE_SETTER(DDS_DynamicData_set_short, DDS_Short, DDS_TK_SHORT, false)
DD_VALUE_SETTER(DDS_DynamicData_set_ushort, DDS_UnsignedShort, DDS_TK_USHORT, false)
DD_VALUE_SETTER(DDS_DynamicData_set_long, DDS_Long, DDS_TK_LONG, false)
DD_VALUE_SETTER(DDS_DynamicData_set_ulong, DDS_UnsignedLong, DDS_TK_ULONG, false)
DD_VALUE_SETTER(DDS_DynamicData_set_longlong, DDS_LongLong, DDS_TK_LONGLONG, false)
DD_VALUE_SETTER(DDS_DynamicData_set_ulonglong, DDS_UnsignedLongLong, DDS_TK_ULONGLONG, false)
DD_VALUE_SETTER(DDS_DynamicData_set_float, DDS_Float, DDS_TK_FLOAT, false)
DD_VALUE_SETTER(DDS_DynamicData_set_double, DDS_Double, DDS_TK_DOUBLE, false)
DD_VALUE_SETTER(DDS_DynamicData_set_longdouble, DDS_LongDouble, DDS_TK_LONGDOUBLE, false)
DD_VALUE_SETTER(DDS_DynamicData_set_wchar, DDS_Wchar, DDS_TK_WCHAR, false)
DD_VALUE_SETTER(DDS_DynamicData_set_short_java, DDS_Short, DDS_TK_SHORT, true)
DD_VALUE_SETTER(DDS_DynamicData_set_long_java, DDS_Long, DDS_TK_LONG, true)
DD_VALUE_SETTER(DDS_DynamicData_set_longlong_java, DDS_LongLong, DDS_TK_LONGLONG, true)

#undef DD_VALUE_SETTER

// ---------------------------------------------------------------------------------------------
// Arrays and sequences
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t DDS_DynamicData_set_primitive_arrayI(DDS_DynamicData *self, const char *member_name,
                                                      DDS_Long member_id, DDS_UnsignedLong length, const void *array,
                                                      DDS_Boolean is_sequence, DDS_TCKind kind,
                                                      const char *function_name) {
  // The caller supplies the name to log under and says whether the elements belong to an array or
  // a sequence; java is fixed to false.
  return setArray(self, member_name, member_id, length, array, is_sequence, kind, false, function_name);
}

// The same entry with java set: the writer's _java variant is used, and running out of space is
// returned without the message of writerResult.
DDS_ReturnCode_t DDS_DynamicData_set_primitive_array_javaI(DDS_DynamicData *self, const char *member_name,
                                                           DDS_Long member_id, DDS_UnsignedLong length,
                                                           const void *array, DDS_Boolean is_sequence,
                                                           DDS_TCKind kind, const char *function_name) {
  return setArray(self, member_name, member_id, length, array, is_sequence, kind, true, function_name);
}

// These setters pass false for is_sequence, so an optional array member is recorded as one node
// with no element nodes below it.
#define DD_ARRAY_SETTER(NAME, TYPE, KIND, JAVA)                                                          \
  DDS_ReturnCode_t NAME(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,              \
                        DDS_UnsignedLong length, const TYPE *array) {                                    \
    return setArray(self, member_name, member_id, length, array, DDS_BOOLEAN_FALSE, KIND, JAVA, #NAME);   \
  }

// The typed pointer becomes a void pointer inside setArray, after which the kind alone says how
// wide an element is. TYPE and KIND in a line must therefore describe the same element.
DD_ARRAY_SETTER(DDS_DynamicData_set_boolean_array, DDS_Boolean, DDS_TK_BOOLEAN, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_char_array, DDS_Char, DDS_TK_CHAR, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_octet_array, DDS_Octet, DDS_TK_OCTET, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_short_array, DDS_Short, DDS_TK_SHORT, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_ushort_array, DDS_UnsignedShort, DDS_TK_USHORT, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_long_array, DDS_Long, DDS_TK_LONG, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_ulong_array, DDS_UnsignedLong, DDS_TK_ULONG, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_longlong_array, DDS_LongLong, DDS_TK_LONGLONG, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_ulonglong_array, DDS_UnsignedLongLong, DDS_TK_ULONGLONG, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_float_array, DDS_Float, DDS_TK_FLOAT, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_double_array, DDS_Double, DDS_TK_DOUBLE, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_longdouble_array, DDS_LongDouble, DDS_TK_LONGDOUBLE, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_wchar_array, DDS_Wchar, DDS_TK_WCHAR, false)
DD_ARRAY_SETTER(DDS_DynamicData_set_short_array_java, DDS_Short, DDS_TK_SHORT, true)
DD_ARRAY_SETTER(DDS_DynamicData_set_long_array_java, DDS_Long, DDS_TK_LONG, true)
DD_ARRAY_SETTER(DDS_DynamicData_set_longlong_array_java, DDS_LongLong, DDS_TK_LONGLONG, true)

#undef DD_ARRAY_SETTER

#define DD_SEQUENCE_SETTER(NAME, SEQ, KIND, JAVA)                                                           \
  DDS_ReturnCode_t NAME(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const SEQ *value) { \
    return setSequence(self, member_name, member_id, value, KIND, JAVA, #NAME, &SEQ##_get_contiguous_bufferI,  \
                       &SEQ##_get_length);                                                                  \
  }

DD_SEQUENCE_SETTER(DDS_DynamicData_set_boolean_seq, DDS_BooleanSeq, DDS_TK_BOOLEAN, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_char_seq, DDS_CharSeq, DDS_TK_CHAR, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_octet_seq, DDS_OctetSeq, DDS_TK_OCTET, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_short_seq, DDS_ShortSeq, DDS_TK_SHORT, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_ushort_seq, DDS_UnsignedShortSeq, DDS_TK_USHORT, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_long_seq, DDS_LongSeq, DDS_TK_LONG, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_ulong_seq, DDS_UnsignedLongSeq, DDS_TK_ULONG, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_longlong_seq, DDS_LongLongSeq, DDS_TK_LONGLONG, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_ulonglong_seq, DDS_UnsignedLongLongSeq, DDS_TK_ULONGLONG, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_float_seq, DDS_FloatSeq, DDS_TK_FLOAT, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_double_seq, DDS_DoubleSeq, DDS_TK_DOUBLE, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_longdouble_seq, DDS_LongDoubleSeq, DDS_TK_LONGDOUBLE, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_wchar_seq, DDS_WcharSeq, DDS_TK_WCHAR, false)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_short_seq_java, DDS_ShortSeq, DDS_TK_SHORT, true)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_long_seq_java, DDS_LongSeq, DDS_TK_LONG, true)
DD_SEQUENCE_SETTER(DDS_DynamicData_set_longlong_seq_java, DDS_LongLongSeq, DDS_TK_LONGLONG, true)

#undef DD_SEQUENCE_SETTER

// ---------------------------------------------------------------------------------------------
// The buffer
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t DDS_DynamicData_set_buffer(DDS_DynamicData *self, char *storage, DDS_Long size) {
  // Short form of DDS_DynamicData_set_buffer_ex with both of its flags off; its return code is
  // passed back unchanged.
  return DDS_DynamicData_set_buffer_ex(self, storage, size, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE);
}

// Returns nothing and logs nothing, so a null sample is ignored in silence, unlike in the value
// setters above.
void DDS_DynamicData_set_encapsulation_kind(DDS_DynamicData *self, DDS_Long encapsulation_kind) {
  if (self != nullptr) {
    DDS_DynamicDataBuffer_set_encapsulation_kindI(&self->_buffer, encapsulation_kind);
  }
}

// A stream set up later takes this value, negated, as its alignment origin. With 4, the first byte
// of the buffer counts as offset 4: aligned for a long, but 4 bytes short of the place for a
// double.
void DDS_DynamicData_set_initial_alignment(DDS_DynamicData *self, DDS_UnsignedShort alignment) {
  if (self != nullptr) {
    DDS_DynamicDataBuffer_set_initial_alignmentI(&self->_buffer, alignment);
  }
}
