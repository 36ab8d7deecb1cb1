// The sample printer: walks a DynamicData sample's stored bytes with a read-only stream cursor and
// writes each member through the print format's callbacks, into a file or a caller's buffer
// (korvane/dds_dynamic_data_formatter.h).
//
// Stored bytes may come from a peer. Before anything of a collection is walked, its stored length
// is checked against the type's bound and against the bytes that remain; a string must hold its
// terminator within its bound. Malformed bytes stop the print with an error.
#include "api/dynamic_data/dynamic_data_print.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_compare.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_search.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "api/dynamic_data/print_format.h"
#include "korvane/cdr/stream.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_formatter.h"
#include "korvane/dds_dynamic_data_utility.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_index.h"
#include "korvane/dds_xml_helper.h"
#include "korvane/xml/save_context.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;

// Yields true when the typecode call just made has failed, so callers write `tcFailed(...) || next
// step` and the next step runs only on a result they can use.
constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

QEXCdrStream *cdrOf(DDS_DynamicDataStream *stream) { return &stream->_cdr_stream; }

// Lets print_container end its loop once the stored bytes are used up. A stream without a buffer
// counts as having none, and the null test comes first so that the remainder is not asked of it.
bool bytesRemain(DDS_DynamicDataStream *stream) {
  QEXCdrStream *cdr = cdrOf(stream);
  return QEXCdrStream_getBuffer(cdr) != nullptr && QEXCdrStream_getRemainder(cdr) > 0;
}

// The kind is stored before the exception is looked at, so *kind means something only when this
// returns true.
bool kindOf(const DDS_TypeCode *type, DDS_TCKind *kind, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *kind = DDS_TypeCode_kind(type, &ex);
  return !tcFailed(method, ex, "kind");
}

// type with its aliases resolved, and its kind.
bool resolved(const DDS_TypeCode **type, DDS_TCKind *kind, const char *method) {
  // The type pointer is both input and output. On false it may already have been replaced, even by
  // null, so callers must drop both outputs and not fall back to the type they passed in.
  if (*type == nullptr || !kindOf(*type, kind, method)) {
    return false;
  }
  if (*kind == DDS_TK_ALIAS) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    *type = DDS_TypeCode_resolve_alias(*type, &ex);
    // The kind is read a second time because the first reading was that of the alias itself.
    // Without it callers would see DDS_TK_ALIAS next to a resolved type.
    if (tcFailed(method, ex, "resolve_alias") || *type == nullptr || !kindOf(*type, kind, method)) {
      return false;
    }
  }
  return true;
}

// These are the kinds whose members carry their own required flag. isRequired asks the typecode
// about the flag for these kinds and takes the rest as required.
bool isAggregation(DDS_TCKind kind) {
  return kind == DDS_TK_STRUCT || kind == DDS_TK_UNION || kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE;
}

bool isCollection(DDS_TCKind kind) { return kind == DDS_TK_ARRAY || kind == DDS_TK_SEQUENCE; }

// Whether the member the search stands on is required (array and sequence elements always are).
bool isRequired(DDS_DynamicDataStream *stream, bool *required, const char *method) {
  // The member index is passed together with the type that declares the member, when the search
  // has recorded one. Otherwise the type being searched is used.
  const DDS_TypeCode *declaring =
      stream->search.declaring_type != nullptr ? stream->search.declaring_type : stream->search.curr_type;
  DDS_TCKind kind = DDS_TK_NULL;
  if (!resolved(&declaring, &kind, method)) {
    return false;
  }
  if (!isAggregation(kind)) {
    *required = true;
    return true;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // A false return from this function means that the typecode lookup failed, not that the member
  // is optional. The answer itself goes out through *required.
  const DDS_Boolean is_required =
      DDS_TypeCode_is_member_required(declaring, static_cast<DDS_UnsignedLong>(stream->search.member_index), &ex);
  if (tcFailed(method, ex, "is_member_required")) {
    return false;
  }
  *required = is_required != 0;
  return true;
}

// Finds the child node with the given id. The loop relies on siblings being linked in ascending
// member_id order: with ids 2, 5 and 9, a search for 7 stops at 9 and gives null. A null parent
// also gives null, so a subtree without nodes can be walked with the same calls.
DDS_DynamicDataOptionalNode *childFor(DDS_DynamicDataOptionalNode *parent, DDS_Long id) {
  if (parent == nullptr) {
    return nullptr;
  }
  for (DDS_DynamicDataOptionalNode *node = parent->child; node != nullptr && node->member_id <= id;
       node = node->next) {
    if (node->member_id == id) {
      return node;
    }
  }
  return nullptr;
}

// Whether a member is printed as present, and its node.
bool presence(DDS_DynamicDataStream *stream, DDS_DynamicDataOptionalNode *parent, DDS_TCKind containerKind,
              DDS_UnsignedLong position, bool unionRule, bool *present, DDS_DynamicDataOptionalNode **node,
              const char *method) {
  // Elements are numbered from 1 in the node tree while position counts from 0, so the element at
  // position 0 looks for node id 1. Members of other containers use the id the search reports.
  const DDS_Long id = isCollection(containerKind) ? static_cast<DDS_Long>(position + 1)
                                                  : DDS_DynamicDataSearch_get_member_id(&stream->search);
  *node = childFor(parent, id);
  // A member counts as present in three cases: it is required, it is the first one walked in a
  // union and the caller set unionRule, or it has a node that is not temporary. An optional struct
  // member with no node is therefore absent, yet its node pointer and stored bytes are still
  // handled by the caller.
  bool required = true;
  if (!isRequired(stream, &required, method)) {
    return false;
  }
  *present = required || (unionRule && containerKind == DDS_TK_UNION) || (*node != nullptr && !(*node)->is_tmp);
  return true;
}

using Width = DDS_DynamicDataPrimitiveLayout;
// A size of 0 marks a kind without a fixed width, such as a string. writeValue then skips its size
// check up front, and the string branches check their own bytes.
constexpr auto &fixedWidth = DDS_DynamicDataStream_primitive_layoutI;

// Alignment comes before the size check because the padding uses up bytes too. From offset 5 the
// cursor moves to 8, and four bytes must remain from there. When the check fails the cursor may
// already have moved, so a caller cannot retry from the old position.
bool readWord(QEXCdrStream *cdr, DDS_UnsignedLong *value) {
  if (!QEXCdrStream_align(cdr, 4) || !QEXCdrStream_checkSize(cdr, 4)) {
    return false;
  }
  QEXCdrStream_deserialize4ByteFast(cdr, value);
  return true;
}

// A string's (wide string's) stored length L, terminator included, checked: 1 <= L <= bound + 1,
// the L characters present and the last one 0. The position is left at the first character.
bool stringLength(QEXCdrStream *cdr, DDS_UnsignedLong bound, int32_t width, DDS_UnsignedLong *length,
                  const char *method) {
  if (!readWord(cdr, length)) {
    return false;
  }
  // The product is taken in 64 bits because the length is not yet trusted. A stored length of
  // 0x40000001 with width 4 gives 0x100000004, which would shrink to 4 in 32 bits and pass the
  // check against the remaining bytes.
  const uint64_t bytes = static_cast<uint64_t>(*length) * static_cast<uint64_t>(width);
  // The bound is widened before 1 is added for the terminator. A bound of 0xFFFFFFFF would
  // otherwise wrap to 0 and refuse all strings.
  bool valid = *length >= 1 && static_cast<uint64_t>(*length) <= static_cast<uint64_t>(bound) + 1 &&
               bytes <= static_cast<uint64_t>(QEXCdrStream_getRemainder(cdr));
  if (valid) {
    // This address is worked out only after the length passed: a length of at least 1 keeps the
    // subtraction from going below zero. For a wide string of length 3, bytes is 12 and the last
    // character starts at offset 8.
    const char *last = QEXCdrStream_getCurrentPosition(cdr) + (bytes - static_cast<uint64_t>(width));
    // Each byte of the last character must be 0, so the test gives the same answer in either byte
    // order and needs no aligned read.
    for (int32_t i = 0; i < width; ++i) {
      valid = valid && last[i] == 0;
    }
  }
  if (!valid) {
    DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, width == 1 ? "string" : "wstring");
  }
  return valid;
}

// Reads one value of a simple kind and moves the cursor past it whether or not write is set. That
// is what lets an absent member be passed over silently while the members after it are still found
// at their right place. Text goes to dst only when write is true.
bool writeValue(QEXCdrStream *cdr, QEXXMLSaveContext *dst, const DDS_TypeCode *type, DDS_TCKind kind, bool write,
                const DDS_PrintFormat *f, const char *method) {
  const Width width = fixedWidth(kind);
  if (width.size > 0) {
    // This one check covers all the fixed-width branches below, which then read without checking
    // again. A new fixed-width kind needs an entry in the layout function as well as a case here.
    if (!QEXCdrStream_align(cdr, width.alignment) || !QEXCdrStream_checkSize(cdr, width.size)) {
      return false;
    }
  }
  switch (kind) {
    case DDS_TK_SHORT: {
      DDS_Short v = 0;
      QEXCdrStream_deserialize2ByteFast(cdr, &v);
      if (write) DDS_XMLHelper_save_freeform(dst, "%d", static_cast<int>(v));
      return true;
    }
    case DDS_TK_USHORT: {
      DDS_UnsignedShort v = 0;
      QEXCdrStream_deserialize2ByteFast(cdr, &v);
      if (write) DDS_XMLHelper_save_freeform(dst, "%u", static_cast<unsigned>(v));
      return true;
    }
    case DDS_TK_LONG: {
      DDS_Long v = 0;
      QEXCdrStream_deserialize4ByteFast(cdr, &v);
      if (write) DDS_XMLHelper_save_freeform(dst, "%d", static_cast<int>(v));
      return true;
    }
    case DDS_TK_ULONG: {
      DDS_UnsignedLong v = 0;
      QEXCdrStream_deserialize4ByteFast(cdr, &v);
      if (write) DDS_XMLHelper_save_freeform(dst, "%u", static_cast<unsigned>(v));
      return true;
    }
    case DDS_TK_LONGLONG: {
      DDS_LongLong v = 0;
      QEXCdrStream_deserialize8ByteFast(cdr, &v);
      if (write) DDS_XMLHelper_save_freeform(dst, "%lld", static_cast<long long>(v));
      return true;
    }
    case DDS_TK_ULONGLONG: {
      DDS_UnsignedLongLong v = 0;
      QEXCdrStream_deserialize8ByteFast(cdr, &v);
      if (write) DDS_XMLHelper_save_freeform(dst, "%llu", static_cast<unsigned long long>(v));
      return true;
    }
    case DDS_TK_OCTET: {
      DDS_Octet v = 0;
      QEXCdrStream_deserialize1ByteFast(cdr, &v);
      if (write) DDS_XMLHelper_save_freeform(dst, "%d", static_cast<int>(v));
      return true;
    }
    // The byte is read as an octet and compared with 0, so a stored 2 prints as true just as a
    // stored 1 does.
    case DDS_TK_BOOLEAN: {
      DDS_Octet v = 0;
      QEXCdrStream_deserialize1ByteFast(cdr, &v);
      if (write) DDS_XMLHelper_save_freeform(dst, "%s", v != 0 ? "true" : "false");
      return true;
    }
    case DDS_TK_FLOAT: {
      DDS_Float v = 0;
      QEXCdrStream_deserialize4ByteFast(cdr, &v);
      if (write) DDS_PrintFormat_print_floatI(f, dst, v);
      return true;
    }
    case DDS_TK_DOUBLE: {
      DDS_Double v = 0;
      QEXCdrStream_deserialize8ByteFast(cdr, &v);
      if (write) DDS_PrintFormat_print_doubleI(f, dst, v);
      return true;
    }
    // The value is not converted to a number. Its 16 bytes are written as two hexadecimal digits
    // each, giving 32 digits between the format's prefix and suffix.
    case DDS_TK_LONGDOUBLE: {
      unsigned char v[16] = {};
      QEXCdrStream_deserialize16ByteFast(cdr, v);
      if (write) {
        DDS_XMLHelper_save_freeform(dst, "%s", f->long_double_prefix);
        for (unsigned char byte : v) {
          DDS_XMLHelper_save_freeform(dst, "%.2x", static_cast<unsigned>(byte));
        }
        DDS_XMLHelper_save_freeform(dst, "%s", f->long_double_suffix);
      }
      return true;
    }
    case DDS_TK_CHAR: {
      DDS_Char v = 0;
      QEXCdrStream_deserialize1ByteFast(cdr, &v);
      if (write) {
        // A zero character prints as the prefix and suffix with nothing between them, and it is
        // not handed to the escaping callback.
        if (v == 0) {
          DDS_XMLHelper_save_freeform(dst, "%s%s", f->char_prefix, f->char_suffix);
        } else {
          DDS_XMLHelper_save_freeform(dst, "%s", f->char_prefix);
          f->print_escaped_char(f, dst, v);
          DDS_XMLHelper_save_freeform(dst, "%s", f->char_suffix);
        }
      }
      return true;
    }
    case DDS_TK_WCHAR: {
      DDS_Wchar v = 0;
      QEXCdrStream_deserialize4ByteFast(cdr, &v);
      if (write) {
        DDS_XMLHelper_save_freeform(dst, "%s", f->char_prefix);
        f->print_escaped_wchar(f, dst, v);
        DDS_XMLHelper_save_freeform(dst, "%s", f->char_suffix);
      }
      return true;
    }
    case DDS_TK_ENUM: {
      DDS_Long ordinal = 0;
      QEXCdrStream_deserialize4ByteFast(cdr, &ordinal);
      // The ordinal has been consumed by now, so an absent enum leaves before the typecode lookups
      // and cannot fail because of them.
      if (!write) {
        return true;
      }
      if (!f->print_enumerator_names) {
        DDS_XMLHelper_save_freeform(dst, "%d", static_cast<int>(ordinal));
        return true;
      }
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const DDS_Long index = DDS_TypeCode_find_member_by_label(type, ordinal, &ex);
      if (tcFailed(method, ex, "find_member_by_label")) {
        return false;
      }
      // An ordinal that matches no label is not an error here. It prints as its plain number,
      // without the enumerator prefix and suffix, just as it would with names switched off.
      if (index < 0) {
        DDS_XMLHelper_save_freeform(dst, "%d", static_cast<int>(ordinal));
        return true;
      }
      const char *name = DDS_TypeCode_member_name(type, static_cast<DDS_UnsignedLong>(index), &ex);
      if (tcFailed(method, ex, "member_name") || name == nullptr) {
        return false;
      }
      DDS_XMLHelper_save_freeform(dst, "%s%s%s", f->enumerator_prefix, name, f->enumerator_suffix);
      return true;
    }
    case DDS_TK_STRING: {
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
      DDS_UnsignedLong length = 0;
      if (tcFailed(method, ex, "length") || !stringLength(cdr, bound, 1, &length, method)) {
        return false;
      }
      // The text is handed to the callback straight from the stream's buffer, without a copy. That
      // works because stringLength has already found the terminator inside the buffer. The pointer
      // is used before the cursor moves on.
      const char *text = QEXCdrStream_getCurrentPosition(cdr);
      if (write) {
        DDS_XMLHelper_save_freeform(dst, "%s", f->string_prefix);
        f->print_escaped_string(f, dst, text);
        DDS_XMLHelper_save_freeform(dst, "%s", f->string_suffix);
      }
      // The stored length includes the terminator, so this skip lands right behind it. The cursor
      // thus moves by the stored length, whatever the print callback did with the text.
      QEXCdrStream_skipNByteFast(cdr, length);
      return true;
    }
    case DDS_TK_WSTRING: {
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
      DDS_UnsignedLong length = 0;
      if (tcFailed(method, ex, "length") || !stringLength(cdr, bound, 4, &length, method)) {
        return false;
      }
      if (!write) {
        // The multiplication cannot wrap, since stringLength has compared the same product, taken
        // in 64 bits, with the bytes that remain.
        QEXCdrStream_skipNByteFast(cdr, length * 4);
        return true;
      }
      // The characters in the host's order (the stored ones need not be aligned nor in it).
      std::vector<DDS_Wchar> text(length);
      // No size check is needed for each character because stringLength has already found all of
      // them present. That also limits the size of the vector above to what the buffer really
      // holds.
      for (DDS_UnsignedLong i = 0; i < length; ++i) {
        QEXCdrStream_deserialize4ByteFast(cdr, &text[i]);
      }
      DDS_XMLHelper_save_freeform(dst, "%s", f->string_prefix);
      // The callback gets the count without the terminator: a stored length of 3 means two
      // characters to print. A length of at least 1 is assured, so the subtraction does not wrap.
      f->print_escaped_wstring(f, dst, text.data(), length - 1);
      DDS_XMLHelper_save_freeform(dst, "%s", f->string_suffix);
      return true;
    }
    // Complex and collection kinds have no single value to write and end here as failures.
    // print_member handles them before it would come to this.
    default:
      return false;
  }
}

// The bytes one element of a collection takes at least (complex elements: one).
uint64_t leastElementSize(const DDS_TypeCode *collection, const char *method) {
  // Gives a lower limit that print_member multiplies by a sequence's stored length. For 1000
  // elements of a four-byte kind, at least 4000 bytes must remain. If the element type cannot be
  // read the answer is 1, the weakest limit, and the walk itself meets the error.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *element = DDS_TypeCode_content_type(collection, &ex);
  DDS_TCKind kind = DDS_TK_NULL;
  if (tcFailed(method, ex, "content_type") || !resolved(&element, &kind, method)) {
    return 1;
  }
  const Width width = fixedWidth(kind);
  if (width.size > 0) {
    return static_cast<uint64_t>(width.size);
  }
  // A string starts with its four-byte length word, so 4 is a sure minimum. Padding between
  // elements is not counted either; the limit may be too low but must not be too high, or
  // well-formed data would be refused.
  return kind == DDS_TK_STRING || kind == DDS_TK_WSTRING ? 4 : 1;
}

}  // namespace

// Here present decides whether the value's text is written, and print whether an absent value gets
// the format's unset text. With both false the value is read past without a trace, which is how
// members inside an absent container are handled.
DDS_Boolean DDS_DynamicDataStream_print_primitive_member(QEXCdrStream *cdr_stream, QEXXMLSaveContext *dst,
                                                         const DDS_TypeCode *member_type, DDS_Boolean present,
                                                         DDS_Boolean print, const DDS_PrintFormat *printFormat) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_print_primitive_member";
  DDSLog_precondition(SUB, METHOD_NAME, cdr_stream == (0) || dst == (0) || member_type == (0),
                      return DDS_BOOLEAN_FALSE);
  DDS_TCKind kind = DDS_TK_NULL;
  // The kind is read without following aliases, and an alias would fail in writeValue. Callers
  // must pass a resolved type, as print_container does for a discriminator.
  if (!kindOf(member_type, &kind, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  const bool write = present != 0;
  if (!writeValue(cdr_stream, dst, member_type, kind, write, printFormat, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  if (!present && print) {
    DDS_XMLHelper_save_freeform(dst, "%s", printFormat->unset_member_text);
  }
  return DDS_BOOLEAN_TRUE;
}

// Prints the member or element the stream's search stands on. It picks a pair of start and end
// callbacks by kind and presence, writes the value between them, and calls print_container for
// nested types, which calls back here for each of their members.
DDS_Boolean DDS_DynamicDataStream_print_member(DDS_DynamicDataStream *stream, DDS_DynamicDataOptionalNode *node,
                                               QEXXMLSaveContext *dst, DDS_Long level, DDS_Boolean present,
                                               DDS_Boolean print, const DDS_PrintFormat *printFormat) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_print_member";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || dst == (0), return DDS_BOOLEAN_FALSE);
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream->search);
  DDS_TCKind kind = DDS_TK_NULL;
  if (type == nullptr || !kindOf(type, &kind, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  const DDS_PrintFormat *f = printFormat;
  const bool element = isCollection(DDS_DynamicDataSearch_get_kind(&stream->search));
  const char *name = element ? nullptr : DDS_DynamicDataSearch_get_member_name(&stream->search);
  if (!element && name == nullptr) {
    name = "";
  }
  // Taken once, so that the start and end callbacks get the same index although a nested value is
  // walked on the same stream between them.
  const DDS_UnsignedLong index = stream->member_index;
  // Elements sit one level below the collection's own line. Collections therefore pass their level
  // on unchanged, while aggregations pass level + 1. An array at level 1 prints its elements at
  // level 2, and the members of a struct element come out at level 3.
  if (element) {
    level += 1;
  }
  // The unset pair is the default and stays in use for absent members and elements alike. The
  // element callbacks may remain null here because start and end use them only for a present
  // element, and the present branch below sets them for all kinds.
  DDS_PrintFormat_MemberFunction memberStart = f->print_unset_member_start;
  DDS_PrintFormat_MemberFunction memberEnd = f->print_unset_member_end;
  DDS_PrintFormat_ElementFunction elementStart = nullptr;
  DDS_PrintFormat_ElementFunction elementEnd = nullptr;
  const bool simple = DDS_TCKind_is_primitive(kind) || kind == DDS_TK_ENUM || kind == DDS_TK_STRING ||
                      kind == DDS_TK_WSTRING;
  if (present) {
    if (simple) {
      memberStart = f->print_primitive_member_start;
      memberEnd = f->print_primitive_member_end;
      elementStart = f->print_primitive_element_start;
      elementEnd = f->print_primitive_element_end;
    } else if (isCollection(kind)) {
      memberStart = f->print_collection_member_start;
      memberEnd = f->print_collection_member_end;
      elementStart = f->print_collection_element_start;
      elementEnd = f->print_collection_element_end;
    } else {
      memberStart = f->print_complex_member_start;
      memberEnd = f->print_complex_member_end;
      elementStart = f->print_complex_element_start;
      elementEnd = f->print_complex_element_end;
    }
  }
  auto start = [&]() {
    if (!print) return;
    if (element && present) {
      elementStart(f, dst, index, level);
    } else {
      memberStart(f, dst, name != nullptr ? name : "", level);
    }
  };
  auto end = [&]() {
    if (!print) return;
    if (element && present) {
      elementEnd(f, dst, index, level);
    } else {
      memberEnd(f, dst, name != nullptr ? name : "", level);
    }
  };
  auto unsetText = [&]() {
    if (print && !present) {
      DDS_XMLHelper_save_freeform(dst, "%s", f->unset_member_text);
    }
  };
  QEXCdrStream *cdr = cdrOf(stream);
  if (simple) {
    start();
    const bool ok = DDS_DynamicDataStream_print_primitive_member(cdr, dst, type, present, print, f) != 0;
    // The end callback runs even when the value could not be read, so the opening text is still
    // matched by closing text before the failure is returned.
    end();
    return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_UNION:
    case DDS_TK_VALUE:
    case DDS_TK_SPARSE: {
      // Only a struct passes a fixed count. The other kinds pass 0, which makes print_container go
      // on until the stream has no further member, because how many are stored is not known from
      // the type here.
      DDS_UnsignedLong count = 0;
      if (kind == DDS_TK_STRUCT) {
        DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
        count = DDS_TypeCode_member_count(type, &ex);
        if (tcFailed(METHOD_NAME, ex, "member_count")) {
          return DDS_BOOLEAN_FALSE;
        }
      }
      start();
      unsetText();
      // The nested walk uses the same stream, so the state of the outer walk is set aside first
      // and put back afterwards, whether or not the nested print succeeded.
      DDS_DynamicDataStreamState state{};
      DDS_DynamicDataStream_push_state(stream, &state);
      // This member's present is passed as the container's print. An absent struct is thus still
      // walked to its end to consume its bytes, but nothing inside it is written.
      const bool ok = DDS_DynamicDataStream_print_container(stream, node, dst, level + 1, count, present, f) != 0;
      DDS_DynamicDataStream_pop_state(stream, &state);
      end();
      return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    case DDS_TK_SEQUENCE: {
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
      if (tcFailed(METHOD_NAME, ex, "length")) {
        return DDS_BOOLEAN_FALSE;
      }
      DDS_UnsignedLong length = 0;
      // The length is read and checked before the start callback runs, so a malformed sequence
      // leaves no opening text of its own behind.
      if (!readWord(cdr, &length)) {
        return DDS_BOOLEAN_FALSE;
      }
      // A length above the bound, or beyond what the bytes left can hold, is malformed data.
      if (length > bound || static_cast<uint64_t>(length) * leastElementSize(type, METHOD_NAME) >
                                static_cast<uint64_t>(QEXCdrStream_getRemainder(cdr))) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DESERIALIZATION_ERROR_s, "sequence length");
        return DDS_BOOLEAN_FALSE;
      }
      start();
      unsetText();
      bool ok = true;
      // An empty sequence must not be passed on: print_container reads a count of 0 as "go on
      // until the members run out" and would take the bytes of the next member for elements.
      if (length != 0) {
        DDS_DynamicDataStreamState state{};
        DDS_DynamicDataStream_push_state(stream, &state);
        ok = DDS_DynamicDataStream_print_container(stream, node, dst, level, length, present, f) != 0;
        DDS_DynamicDataStream_pop_state(stream, &state);
      }
      end();
      return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    case DDS_TK_ARRAY: {
      start();
      unsetText();
      DDS_DynamicDataStreamState state{};
      DDS_DynamicDataStream_push_state(stream, &state);
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      // An array stores no length of its own, so the count comes from the type. The state has
      // already been pushed, hence the pop on the failure path just below.
      const DDS_UnsignedLong count = DDS_TypeCode_element_count(type, &ex);
      if (tcFailed(METHOD_NAME, ex, "element_count")) {
        DDS_DynamicDataStream_pop_state(stream, &state);
        return DDS_BOOLEAN_FALSE;
      }
      const bool ok = DDS_DynamicDataStream_print_container(stream, node, dst, level, count, present, f) != 0;
      DDS_DynamicDataStream_pop_state(stream, &state);
      end();
      return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    default:
      DDS_XMLHelper_save_freeform(dst, "UNKNOWN type!!!\n");
      return DDS_BOOLEAN_FALSE;
  }
}

namespace {

// Prints the member the stream stands on; in a sparse value the walk then goes on after the whole
// record, which may be longer than the value.
bool printOne(DDS_DynamicDataStream *stream, DDS_DynamicDataOptionalNode *node, QEXXMLSaveContext *dst,
              DDS_Long level, bool present, bool print, const DDS_PrintFormat *f, bool sparse) {
  QEXCdrStream *cdr = cdrOf(stream);
  // Both values are taken before printing because a nested walk moves the cursor and may change
  // the stream's member size.
  char *valueStart = QEXCdrStream_getCurrentPosition(cdr);
  const DDS_UnsignedLong recordSize = stream->_member_size;
  if (!DDS_DynamicDataStream_print_member(stream, node, dst, level, present ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE,
                                          print ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, f)) {
    return false;
  }
  // With a value of 4 bytes in a record of 12, the cursor stands at start + 4 after printing and
  // is moved to start + 12, where the next record begins. A record size of 0 leaves the cursor
  // where the value ended.
  if (sparse && recordSize > 0) {
    return QEXCdrStream_setCurrentPosition(cdr, valueStart + recordSize) != nullptr;
  }
  return true;
}

}  // namespace

// Walks the members of the container the stream has entered. A count above 0 is the number of
// members expected; 0 means as many as the stream finds. node is the container's own entry in the
// optional-member tree and may be null. With print false the walk still consumes the bytes but
// writes nothing.
DDS_Boolean DDS_DynamicDataStream_print_container(DDS_DynamicDataStream *stream, DDS_DynamicDataOptionalNode *node,
                                                  QEXXMLSaveContext *dst, DDS_Long level, DDS_UnsignedLong count,
                                                  DDS_Boolean print, const DDS_PrintFormat *printFormat) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_print_container";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || dst == (0), return DDS_BOOLEAN_FALSE);
  // Checked on each nested call too, before any of the format's callbacks are used in this
  // function.
  DDSLog_precondition(SUB, METHOD_NAME, DDS_PrintFormat_is_valid(printFormat) == ((DDS_Boolean)0),
                      return DDS_BOOLEAN_FALSE);
  const DDS_PrintFormat *f = printFormat;
  // No first member is a normal end for a container of unknown count, such as an empty sparse
  // value, but an error when the caller expected a given number.
  if (!DDS_DynamicDataStream_first_member(stream)) {
    return count == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  const DDS_TCKind containerKind = DDS_DynamicDataSearch_get_kind(&stream->search);
  const bool sparse = containerKind == DDS_TK_SPARSE;
  if (f->print_discriminator && containerKind == DDS_TK_UNION) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(stream->search.curr_type, &ex);
    DDS_TCKind discriminatorKind = DDS_TK_NULL;
    if (tcFailed(METHOD_NAME, ex, "discriminator_type") ||
        !resolved(&discriminatorType, &discriminatorKind, METHOD_NAME)) {
      return DDS_BOOLEAN_FALSE;
    }
    if (print) {
      f->print_discriminator_start(f, dst, level);
    }
    // first_member left the stream on the selected member, right after the discriminator.
    QEXCdrStream *cdr = cdrOf(stream);
    // The cursor is set back by the discriminator's size so that it can be read again. For a
    // four-byte discriminator it goes from offset 4 to 0, and reading it brings it back to 4,
    // where the selected member is expected.
    const int32_t size = fixedWidth(discriminatorKind).size;
    if (QEXCdrStream_setCurrentPosition(cdr, QEXCdrStream_getCurrentPosition(cdr) - size) == nullptr ||
        !DDS_DynamicDataStream_print_primitive_member(cdr, dst, discriminatorType, print, DDS_BOOLEAN_FALSE, f)) {
      return DDS_BOOLEAN_FALSE;
    }
    if (print) {
      f->print_discriminator_end(f, dst, level);
    }
    // With a printed discriminator the selected member is placed one level deeper, inside what the
    // discriminator's callbacks opened.
    level += 1;
  }
  bool present = false;
  DDS_DynamicDataOptionalNode *memberNode = nullptr;
  // The union rule is set for this first member only: it is the one the discriminator selected, so
  // it prints as present even without a node.
  if (print && !presence(stream, node, containerKind, 0, true, &present, &memberNode, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  // In a silent walk presence does not matter and stays false, but the node is still looked up so
  // that deeper levels get the right subtree.
  if (!print) {
    memberNode = childFor(node, isCollection(containerKind) ? 1 : DDS_DynamicDataSearch_get_member_id(&stream->search));
  }
  if (!printOne(stream, memberNode, dst, level, present, print != 0, f, sparse)) {
    return DDS_BOOLEAN_FALSE;
  }
  // Remembers whether a present member has been written. A separator goes in front of a present
  // member only after an earlier present one: present, absent, present gives a single separator
  // before the third, and a leading absent member causes none.
  bool printedAny = present;
  // The first member was handled above, so the loop starts at 1; a count of 3 runs it for 1 and 2.
  // With a count of 0 it ends through one of the returns inside.
  for (DDS_UnsignedLong i = 1; count == 0 || i < count; ++i) {
    // Finding no further member is the regular end for a count of 0. For a fixed count it means
    // that the container holds fewer members than expected, and the print fails.
    if (!DDS_DynamicDataStream_next_member_no_advance(stream)) {
      return count == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    // When the bytes are used up the walk ends as a success, even if i is still below count.
    if (!bytesRemain(stream)) {
      return DDS_BOOLEAN_TRUE;
    }
    present = false;
    if (print) {
      if (!presence(stream, node, containerKind, i, false, &present, &memberNode, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
    } else {
      memberNode = childFor(node, isCollection(containerKind) ? static_cast<DDS_Long>(i + 1)
                                                              : DDS_DynamicDataSearch_get_member_id(&stream->search));
    }
    if (printedAny && present) {
      DDS_XMLHelper_save_freeform(dst, "%s", f->member_separator);
    }
    if (!printOne(stream, memberNode, dst, level, present, print != 0, f, sparse)) {
      return DDS_BOOLEAN_FALSE;
    }
    printedAny = printedAny || present;
  }
  return DDS_BOOLEAN_TRUE;
}

// ---------------------------------------------------------------------------------------------
// The formatter
// ---------------------------------------------------------------------------------------------

namespace {

constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x4;
// Shared by the two kinds of output failure below, a file that refused the text and a string too
// long to count; the argument tells them apart.
const QEXLogMessage LOG_PRINT_FAILURE_s = {QEXLog_makeId(M, G, 0x2E2), "!%s\n"};

}  // namespace

DDS_ReturnCode_t DDS_DynamicDataFormatter_print_w_params(DDS_DynamicData *self, QEXXMLSaveContext *dst,
                                                         const DDS_PrintFormat *print_format) {
  const char *const METHOD_NAME = "DDS_DynamicDataFormatter_print_w_params";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, dst == nullptr, "dst", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, !DDS_PrintFormat_is_valid(print_format), "print_format",
                        return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_DynamicData_refusedAsSerializedI(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (self->_type == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_INITIALIZED);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  const DDS_UnsignedLong count = DDS_DynamicData_get_member_count(self);
  if (!DDS_DynamicData_add_required_membersI(self, DDS_BOOLEAN_FALSE)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "add required members");
    return DDS_RETCODE_ERROR;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // Sequence and array types have no name: their samples print with an empty one.
  const DDS_TCKind typeKind = DDS_TypeCode_kind(self->_type, &ex);
  if (tcFailed(METHOD_NAME, ex, "DDS_TypeCode_kind")) {
    return DDS_RETCODE_ERROR;
  }
  const char *typeName = nullptr;
  // The name is asked for only where the kind has one, because a failed lookup would end the whole
  // print. A null name is later replaced by an empty one, so the callbacks get a real string.
  if (typeKind != DDS_TK_SEQUENCE && typeKind != DDS_TK_ARRAY) {
    typeName = DDS_TypeCode_name(self->_type, &ex);
    if (tcFailed(METHOD_NAME, ex, "DDS_TypeCode_name")) {
      return DDS_RETCODE_ERROR;
    }
  }
  if (typeName == nullptr) {
    typeName = "";
  }
  const DDS_PrintFormat *f = print_format;
  if (f->print_sample_bounds) {
    f->print_sample_start(f, dst, typeName, f->sample_indent);
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_TRUE);
  // The bounds use sample_indent and the members member_indent, so the two can be set apart. If
  // the walk fails, the end callback is skipped and the text written so far stays in dst.
  if (!DDS_DynamicDataStream_print_container(&stream, self->_optional_node, dst, f->member_indent, count,
                                             DDS_BOOLEAN_TRUE, f)) {
    return DDS_RETCODE_ERROR;
  }
  if (f->print_sample_bounds) {
    f->print_sample_end(f, dst, typeName, f->sample_indent);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DynamicDataFormatter_print_w_format(DDS_DynamicData *self, FILE *fp, DDS_Long indent,
                                                         DDS_PrintFormatKind formatKind) {
  const char *const METHOD_NAME = "DDS_DynamicDataFormatter_print_w_format";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD_NAME, fp == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_PrintFormat format;
  DDS_ReturnCode_t rc = DDS_PrintFormat_initialize(&format, formatKind);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_INITIALIZE_FAILURE_s, "printFormat");
  } else {
    // The caller's indent replaces the member indent only; the indent of the sample bounds stays
    // as the format kind set it up.
    format.member_indent = indent;
    QEXXMLSaveContext dst{};
    dst.outputFile = fp;
    rc = DDS_DynamicDataFormatter_print_w_params(self, &dst, &format);
    // A write the file refused, now or when its buffer is handed on, is a failed print.
    const bool flushed = std::fflush(fp) == 0;
    // An error from the print itself is kept as it is. Only a print that otherwise succeeded is
    // turned into DDS_RETCODE_ERROR when a write or the flush failed.
    if (rc == DDS_RETCODE_OK && (dst.failed != 0 || !flushed)) {
      DDSLog_error(SUB, METHOD_NAME, &LOG_PRINT_FAILURE_s, "Output failure");
      rc = DDS_RETCODE_ERROR;
    }
  }
  DDS_PrintFormat_finalize(&format, formatKind);
  return rc;
}

// On entry *size is the capacity of str. When that is too small it becomes the size needed,
// terminator included, so a caller can ask with a null str, allocate, and call again. When it is
// large enough *size is left alone and does not report the text's length.
DDS_ReturnCode_t DDS_DynamicDataFormatter_to_string_w_format(DDS_DynamicData *self, char *str,
                                                             DDS_UnsignedLong *size,
                                                             const DDS_PrintFormat *printFormat) {
  const char *const METHOD_NAME = "DDS_DynamicDataFormatter_to_string_w_format";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, size == nullptr, "size", return DDS_RETCODE_BAD_PARAMETER);
  QEXXMLSaveContext dst{};
  dst.outputBuffer = str;
  dst.bufferSize = *size;
  if (str != nullptr && *size > 0) {
    // A text cut before its first piece is still a terminated (empty) text.
    str[0] = '\0';
  }
  const DDS_ReturnCode_t rc = DDS_DynamicDataFormatter_print_w_params(self, &dst, printFormat);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  if (dst.failed == 0) {
    // The length is that of the whole text, not of the part that fitted. It is widened before 1 is
    // added for the terminator, so the largest length cannot wrap to 0.
    const uint64_t needed = static_cast<uint64_t>(dst.length) + 1;
    if (static_cast<uint64_t>(*size) < needed) {
      *size = static_cast<DDS_UnsignedLong>(needed);
      // A text of 10 characters needs 11. With *size at 5, *size becomes 11 and the result is
      // OUT_OF_RESOURCES for a real buffer, but OK for a null one, since that call was a question
      // about the size.
      return str != nullptr ? DDS_RETCODE_OUT_OF_RESOURCES : DDS_RETCODE_OK;
    }
    return DDS_RETCODE_OK;
  }
  // The length holds a marker here instead of a real count, so no needed size can be given and
  // *size is set to its maximum. Other failures leave *size as it was and return a plain error.
  if (dst.length == QEXXMLSaveContext_LENGTH_OVERFLOW) {
    DDSLog_error(SUB, METHOD_NAME, &LOG_PRINT_FAILURE_s, "The output string length is greater than UINT_MAX");
    *size = 0xFFFFFFFFu;
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  return DDS_RETCODE_ERROR;
}

// Builds a format of the given kind for this one call, with the caller's indent for the members,
// and follows the same size rules as DDS_DynamicDataFormatter_to_string_w_format.
DDS_ReturnCode_t DDS_DynamicDataFormatter_to_string_w_format_kind(DDS_DynamicData *self, char *str,
                                                                  DDS_UnsignedLong *size, DDS_Long indent,
                                                                  DDS_PrintFormatKind formatKind) {
  const char *const METHOD_NAME = "DDS_DynamicDataFormatter_to_string_w_format_kind";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, size == nullptr, "size", return DDS_RETCODE_BAD_PARAMETER);
  DDS_PrintFormat format;
  DDS_ReturnCode_t rc = DDS_PrintFormat_initialize(&format, formatKind);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_INITIALIZE_FAILURE_s, "printFormat");
  } else {
    format.member_indent = indent;
    rc = DDS_DynamicDataFormatter_to_string_w_format(self, str, size, &format);
  }
  // Released only after the string has been built, because the print uses the format to its last
  // callback. The same kind must be given as at initialization.
  DDS_PrintFormat_finalize(&format, formatKind);
  return rc;
}

DDS_ReturnCode_t DDS_DynamicDataFormatter_print(DDS_DynamicData *self, FILE *fp, DDS_Long indent) {
  return DDS_DynamicDataFormatter_print_w_format(self, fp, indent, DDS_PRINT_FORMAT_DEFAULT);
}
DDS_ReturnCode_t DDS_DynamicDataFormatter_print_xml(DDS_DynamicData *self, FILE *fp, DDS_Long indent) {
  return DDS_DynamicDataFormatter_print_w_format(self, fp, indent, DDS_PRINT_FORMAT_XML);
}
DDS_ReturnCode_t DDS_DynamicDataFormatter_print_json(DDS_DynamicData *self, FILE *fp, DDS_Long indent) {
  return DDS_DynamicDataFormatter_print_w_format(self, fp, indent, DDS_PRINT_FORMAT_JSON);
}
DDS_ReturnCode_t DDS_DynamicDataFormatter_to_string(DDS_DynamicData *self, char *str, DDS_UnsignedLong *size,
                                                    DDS_Long indent) {
  return DDS_DynamicDataFormatter_to_string_w_format_kind(self, str, size, indent, DDS_PRINT_FORMAT_DEFAULT);
}
DDS_ReturnCode_t DDS_DynamicDataFormatter_to_xml(DDS_DynamicData *self, char *str, DDS_UnsignedLong *size,
                                                 DDS_Long indent) {
  return DDS_DynamicDataFormatter_to_string_w_format_kind(self, str, size, indent, DDS_PRINT_FORMAT_XML);
}
DDS_ReturnCode_t DDS_DynamicDataFormatter_to_json(DDS_DynamicData *self, char *str, DDS_UnsignedLong *size,
                                                  DDS_Long indent) {
  return DDS_DynamicDataFormatter_to_string_w_format_kind(self, str, size, indent, DDS_PRINT_FORMAT_JSON);
}

// ---------------------------------------------------------------------------------------------
// The sample's own print operations
// ---------------------------------------------------------------------------------------------

DDS_ReturnCode_t DDS_DynamicData_print(DDS_DynamicData *self, FILE *fp, DDS_Long indent) {
  return DDS_DynamicDataFormatter_print(self, fp, indent);
}

// Takes its whole layout, the indents included, from the property, so there is no indent argument
// as in the functions above. If the property cannot be converted, that return code is passed on
// and neither str nor *str_size has been touched.
DDS_ReturnCode_t DDS_DynamicData_to_string(DDS_DynamicData *self, char *str, DDS_UnsignedLong *str_size,
                                           const DDS_PrintFormatProperty *property) {
  const char *const METHOD_NAME = "DDS_DynamicData_to_string";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, str_size == nullptr, "str_size", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, property == nullptr, "property", return DDS_RETCODE_BAD_PARAMETER);
  DDS_PrintFormat format;
  const DDS_ReturnCode_t rc = DDS_PrintFormatProperty_to_print_format(property, &format);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  return DDS_DynamicDataFormatter_to_string_w_format(self, str, str_size, &format);
}
