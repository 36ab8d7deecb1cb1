// Conversion of any type code into a tree of records in which every aggregation and enum carries its
// member index. Everything is read through the public queries, so the source's form does not matter,
// and nothing but built-in records is shared with the source.
#include <climits>

#include "api/base/api_log.h"
#include "api/typecode/typecode_factory.h"
#include "api/typecode/typecode_factory_log.h"
#include "api/typecode/typecode_index.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t TC = DDS_SUBMODULE_MASK_TYPECODE;
constexpr const char *METHOD = "DDS_TypeCodeFactory_clone_tc_optimizedI";

void setCode(DDS_ExceptionCode_t *ex, DDS_ExceptionCode_t code) {
  if (ex != nullptr) {
    *ex = code;
  }
}

// Reads through ex without a null test. The entry function guarantees this by giving the converter
// a local code when its caller passed none.
bool failed(const DDS_ExceptionCode_t *ex) { return *ex != DDS_EXCEPTION_NONE; }

// The result is false in every case, so a caller can log, set the code and fail in a single return
// or at the end of a condition.
bool outOfResources(const char *what, DDS_ExceptionCode_t *ex) {
  DDSLog_error(TC, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, what);
  setCode(ex, DDS_EXCEPTION_NO_MEMORY);
  return false;
}

// A count read from the source that sizes an array: a serialized source must be able to hold that
// many elements of their least size, else the source is a bad type code.
bool countFits(const DDS_TypeCode *in, uint64_t count, uint64_t leastEncoding, DDS_ExceptionCode_t *ex) {
  if (!DDS_TypeCode_count_fits_sourceI(in, count, leastEncoding)) {
    setCode(ex, DDS_EXCEPTION_BAD_TYPECODE);
    return false;
  }
  return true;
}

// Copies one type tree by mutual recursion: convert builds a record, copyMembers and copyMember
// fill its members, and nested calls convert again for each type referred to. All levels share one
// exception code, and each step stops at the first failure.
class Converter {
 public:
  Converter(DDS_TypeCodeFactory *factory, DDS_ExceptionCode_t *ex) : factory_(factory), ex_(ex) {}

  // Returns a new record that the caller has to release, or a built-in one; null means failure,
  // with the code in *ex_.
  DDS_TypeCode *convert(const DDS_TypeCode *in, int32_t depth);

 private:
  // A nested type: a built-in record by reference, anything else converted one level deeper.
  bool nested(const DDS_TypeCode *in, int32_t depth, DDS_TypeCode **out);
  bool copyMembers(const DDS_TypeCode *in, DDS_TCKind kind, int32_t depth, DDS_TypeCode *out);
  bool copyMember(const DDS_TypeCode *in, DDS_TCKind kind, DDS_UnsignedLong i, int32_t depth,
                  DDS_TypeCodeMember *member);
  bool copyDimensions(const DDS_TypeCode *in, DDS_TypeCode *out);

  DDS_TypeCodeFactory *factory_;
  DDS_ExceptionCode_t *ex_;
  // Set by the depth check and not reset, so a converter serves a single conversion.
  bool tooDeep_ = false;
};

bool Converter::nested(const DDS_TypeCode *in, int32_t depth, DDS_TypeCode **out) {
  // Built-in records are shared between trees, so neither a copy nor a deeper level is needed. The
  // cast only allows the pointer to be stored in the record's non-const field.
  if (DDS_TypeCodeFactory_is_builtin_tcI(factory_, in)) {
    *out = const_cast<DDS_TypeCode *>(in);
    return true;
  }
  *out = convert(in, depth + 1);
  if (*out == nullptr) {
    // A nesting refusal is reported once, where it happened, not by every level above it.
    if (!tooDeep_) {
      DDSLog_error(TC, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "cloning type code");
    }
    return false;
  }
  return true;
}

bool Converter::copyDimensions(const DDS_TypeCode *in, DDS_TypeCode *out) {
  DDS_UnsignedLong dimensions = DDS_TypeCode_array_dimension_count(in, ex_);
  if (failed(ex_) || !countFits(in, dimensions, 4, ex_)) {
    return false;
  }
  // A single dimension is kept in _length alone, without an array. Two or more go into
  // _dimensions.
  if (dimensions < 2) {
    out->_length = DDS_TypeCode_array_dimension(in, 0, ex_);
    out->_dimensionCount = 1;
    return !failed(ex_);
  }
  if (QEXOsapiHeap_allocateArray(&out->_dimensions, dimensions, "DDS_UnsignedLong") == nullptr) {
    return outOfResources("allocating dimensions array", ex_);
  }
  // Set as soon as the array exists, so that the count and the array agree if reading a dimension
  // fails.
  out->_dimensionCount = dimensions;
  for (DDS_UnsignedLong i = 0; i < dimensions; ++i) {
    out->_dimensions[i] = DDS_TypeCode_array_dimension(in, i, ex_);
    if (failed(ex_)) {
      return false;
    }
  }
  // The first dimension is repeated here: for dimensions 3 and 4, _dimensions holds 3, 4,
  // _dimensionCount is 2 and _length is 3.
  out->_length = out->_dimensions[0];
  return true;
}

bool Converter::copyMember(const DDS_TypeCode *in, DDS_TCKind kind, DDS_UnsignedLong i, int32_t depth,
                           DDS_TypeCodeMember *member) {
  DDS_TypeCodeFactory_initialize_memberI(factory_, member);
  const char *name = DDS_TypeCode_member_name(in, i, ex_);
  if (failed(ex_)) {
    return false;
  }
  if (name == nullptr) {
    DDSLog_error(TC, METHOD, &DDS_LOG_BAD_PARAMETER_s, "members");
    setCode(ex_, DDS_EXCEPTION_BAD_PARAMETER);
    return false;
  }
  // The name is duplicated so that the new tree does not depend on the source's lifetime.
  member->_name = DDS_String_dup(name);
  if (member->_name == nullptr) {
    return outOfResources("allocating member name", ex_);
  }
  // An enum member is complete with its name and ordinal; flags, labels and representations are
  // not read for it.
  if (kind == DDS_TK_ENUM) {
    member->_ordinal = DDS_TypeCode_member_ordinal(in, i, ex_);
    return !failed(ex_);
  }
  if (kind == DDS_TK_UNION) {
    DDS_UnsignedLong labels = DDS_TypeCode_member_label_count(in, i, ex_);
    if (failed(ex_) || !countFits(in, labels, 4, ex_)) {
      return false;
    }
    // _labelCount tells a reader where the labels are: up to one in _label, two or more in the
    // _labels array.
    if (labels < 2) {
      // The inline label is read only when there is one.
      member->_label = labels == 0 ? 0 : DDS_TypeCode_member_label(in, i, 0, ex_);
      if (failed(ex_)) {
        return false;
      }
    } else {
      if (QEXOsapiHeap_allocateArray(&member->_labels, labels, "QEXCdrLong") == nullptr) {
        return outOfResources("allocating member labels", ex_);
      }
      for (DDS_UnsignedLong j = 0; j < labels; ++j) {
        member->_labels[j] = DDS_TypeCode_member_label(in, i, j, ex_);
        if (failed(ex_)) {
          return false;
        }
      }
    }
    member->_labelCount = labels;
  } else {
    member->_flags = DDS_TypeCode_get_member_flags(in, i, ex_);
    if (failed(ex_)) {
      return false;
    }
    if (kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE) {
      member->_visibility = DDS_TypeCode_member_visibility(in, i, ex_);
      if (failed(ex_)) {
        return false;
      }
    }
  }

  DDS_UnsignedShort reps = DDS_TypeCode_member_representation_count(in, i, ex_);
  if (failed(ex_)) {
    return false;
  }
  // A count of zero is handled as one, so the member's id and type are still read and stored in
  // the member itself.
  if (reps == 0) {
    reps = 1;
  }
  if (reps > 1) {
    // Each representation of a serialized member takes at least its length word.
    if (!countFits(in, reps, 2, ex_)) {
      return false;
    }
    if (QEXOsapiHeap_allocateArray(&member->_representations, reps, "DDS_TypeCode_Representation") == nullptr) {
      return outOfResources("allocating representations", ex_);
    }
    // -1 means "not a bit field". Giving it to every entry first keeps the entries not reached
    // after a failure from looking like bit fields.
    for (DDS_UnsignedShort j = 0; j < reps; ++j) {
      member->_representations[j]._bits = -1;
    }
  }
  // Set before any type is converted, so a member given up half way already states how many
  // entries its array has.
  member->_representationCount = reps;
  for (DDS_UnsignedShort j = 0; j < reps; ++j) {
    DDS_Long id = DDS_TypeCode_member_representation_id(in, i, j, ex_);
    if (failed(ex_)) {
      return false;
    }
    DDS_Boolean isPointer = DDS_TypeCode_is_member_representation_pointer(in, i, j, ex_);
    if (failed(ex_)) {
      return false;
    }
    DDS_Short bits = -1;
    // The bit-field queries are skipped for a union, whose members keep -1.
    if (kind != DDS_TK_UNION) {
      DDS_Boolean isBitfield = DDS_TypeCode_is_member_representation_bitfield(in, i, j, ex_);
      if (failed(ex_)) {
        return false;
      }
      if (isBitfield) {
        bits = DDS_TypeCode_member_representation_bitfield_bits(in, i, j, ex_);
        if (failed(ex_)) {
          return false;
        }
      }
    }
    const DDS_TypeCode *type = DDS_TypeCode_member_representation_type(in, i, j, ex_);
    if (failed(ex_)) {
      return false;
    }
    DDS_TypeCode *converted = nullptr;
    if (!nested(type, depth, &converted)) {
      // The depth check has already logged the refusal, so the levels above stay silent.
      if (!tooDeep_) {
        DDSLog_error(TC, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "cloning member type code");
      }
      return false;
    }
    // A single representation lives in the member's own fields. Several live in the array, with
    // the first one repeated in the member.
    if (reps == 1) {
      member->_id = id;
      member->_isPointer = isPointer;
      member->_bits = bits;
      member->_typeCode = converted;
    } else {
      QEXCdrTypeCodeRepresentation *rep = &member->_representations[j];
      rep->_id = id;
      rep->_isPointer = isPointer;
      rep->_bits = bits;
      rep->_typeCode = converted;
      // Both places then point at the same converted type. Code that changes or releases one of
      // them must treat the two as a single reference.
      if (j == 0) {
        // Representation 0 is also the member's own.
        member->_id = id;
        member->_isPointer = isPointer;
        member->_bits = bits;
        member->_typeCode = converted;
      }
    }
  }
  return true;
}

bool Converter::copyMembers(const DDS_TypeCode *in, DDS_TCKind kind, int32_t depth, DDS_TypeCode *out) {
  DDS_UnsignedLong count = DDS_TypeCode_member_count(in, ex_);
  if (failed(ex_) || !countFits(in, count, DDS_TYPECODE_LEAST_MEMBER_ENCODING, ex_)) {
    return false;
  }
  // The size check does not limit a record-form source, so this bound is needed before positions
  // are handled as DDS_Long.
  if (count > INT32_MAX) {
    setCode(ex_, DDS_EXCEPTION_BAD_TYPECODE);
    return false;
  }
  // Without members _members is left as it was created and no empty array is requested.
  if (count == 0) {
    return true;
  }
  if (QEXOsapiHeap_allocateArray(&out->_members, count, "DDS_TypeCode_Member") == nullptr) {
    return outOfResources("allocating members", ex_);
  }
  // Every record is reset before any is filled, so that a failure part-way frees only what exists.
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    DDS_TypeCodeFactory_initialize_memberI(factory_, &out->_members[i]);
  }
  // The count is published only after every record is reset, since deleting a failed result relies
  // on it to find the members.
  out->_memberCount = count;
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    if (!copyMember(in, kind, i, depth, &out->_members[i])) {
      return false;
    }
  }
  return true;
}

// Builds one record in dependency order: own properties, inner type, lengths, members, checks and
// finally the index. After the record is created, a failing step clears ok, which skips the later
// ones and leads to a single cleanup.
DDS_TypeCode *Converter::convert(const DDS_TypeCode *in, int32_t depth) {
  // Tested before anything is read from the type, which also ends the recursion for a source that
  // contains itself. A depth equal to the limit is still accepted.
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) {
    DDSLog_error(TC, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "typecode nesting depth");
    setCode(ex_, DDS_EXCEPTION_BAD_TYPECODE);
    tooDeep_ = true;
    return nullptr;
  }
  DDS_TCKind kind = DDS_TypeCode_kind(in, ex_);
  if (failed(ex_)) {
    return nullptr;
  }
  // A kind that has a built-in record needs no copy, so nothing is allocated and the caller gets
  // the shared record.
  DDS_TypeCode *primitive = DDS_TypeCodeFactory_get_primitive_tc(factory_, kind);
  if (primitive != nullptr) {
    return primitive;
  }
  const bool indexed = kind == DDS_TK_STRUCT || kind == DDS_TK_UNION || kind == DDS_TK_ENUM ||
                       kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE;
  // Kinds that cannot be copied are refused before the record is allocated, so this exit has
  // nothing to release.
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_UNION:
    case DDS_TK_ENUM:
    case DDS_TK_VALUE:
    case DDS_TK_SPARSE:
    case DDS_TK_STRING:
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY:
    case DDS_TK_ALIAS:
    case DDS_TK_WSTRING:
    case DDS_TK_RAW_BYTES:
    case DDS_TK_RAW_BYTES_KEYED:
      break;
    default:
      setCode(ex_, DDS_EXCEPTION_BAD_KIND);
      return nullptr;
  }
  DDS_TypeCode *out = DDS_TypeCode_create_typecodeI(kind, indexed ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
  if (out == nullptr) {
    outOfResources("allocating type code", ex_);
    return nullptr;
  }
  bool ok = true;
  DDS_ExtensibilityKind extensibility = DDS_TypeCode_extensibility_kind(in, ex_);
  if (failed(ex_)) {
    DDSLog_error(TC, METHOD, &DDS_LOG_TYPECODE_GET_s, "typecode extensibility kind");
    // Replaces the query's own code, so an unreadable extensibility is reported as a bad type
    // code.
    setCode(ex_, DDS_EXCEPTION_BAD_TYPECODE);
    ok = false;
  } else if (kind == DDS_TK_STRUCT || kind == DDS_TK_UNION || kind == DDS_TK_ENUM || kind == DDS_TK_VALUE) {
    // The other kinds' extensibility follows from their kind.
    DDS_TypeCode_set_extensibility_kindI(out, extensibility);
  }
  if (ok && kind == DDS_TK_ALIAS) {
    out->_isPointer = DDS_TypeCode_is_alias_pointer(in, ex_);
    ok = !failed(ex_);
  }
  if (ok && kind == DDS_TK_UNION) {
    // Only copied at this point. Its range can be checked once the members are in place and
    // _memberCount is known.
    out->_defaultIndex = DDS_TypeCode_default_index(in, ex_);
    ok = !failed(ex_);
  }
  // A null name is not an error and leaves the record unnamed; only a failed query or a failed
  // duplication stops the conversion.
  if (ok && (indexed || kind == DDS_TK_ALIAS)) {
    const char *name = DDS_TypeCode_name(in, ex_);
    ok = !failed(ex_);
    if (ok && name != nullptr) {
      out->_name = DDS_String_dup(name);
      ok = out->_name != nullptr || outOfResources("allocating name", ex_);
    }
  }
  if (ok) {
    const DDS_TypeCode *inner = nullptr;
    bool hasInner = true;
    switch (kind) {
      case DDS_TK_SEQUENCE:
      case DDS_TK_ARRAY:
      case DDS_TK_ALIAS:
        inner = DDS_TypeCode_content_type(in, ex_);
        break;
      case DDS_TK_UNION:
        inner = DDS_TypeCode_discriminator_type(in, ex_);
        break;
      case DDS_TK_VALUE:
      case DDS_TK_SPARSE:
        inner = DDS_TypeCode_concrete_base_type(in, ex_);
        // A value or sparse type without a base refers to the built-in null type, so the test for
        // a missing inner type below does not refuse it.
        if (!failed(ex_) && inner == nullptr) {
          inner = DDS_TypeCodeFactory_get_primitive_tc(factory_, DDS_TK_NULL);
        }
        break;
      default:
        hasInner = false;
        break;
    }
    ok = !failed(ex_);
    if (ok && hasInner) {
      if (inner == nullptr) {
        setCode(ex_, DDS_EXCEPTION_BAD_TYPECODE);
        ok = false;
      } else {
        // The depth is passed on unchanged because nested adds the one level itself.
        ok = nested(inner, depth, &out->_typeCode);
      }
    }
  }
  if (ok) {
    switch (kind) {
      case DDS_TK_STRING:
      case DDS_TK_WSTRING:
      case DDS_TK_SEQUENCE:
      case DDS_TK_RAW_BYTES:
      case DDS_TK_RAW_BYTES_KEYED:
        out->_length = DDS_TypeCode_length(in, ex_);
        ok = !failed(ex_);
        break;
      case DDS_TK_ARRAY:
        ok = copyDimensions(in, out);
        break;
      default:
        break;
    }
  }
  if (ok && indexed) {
    ok = copyMembers(in, kind, depth, out);
  }
  // With 3 members the default indexes 0 to 2 pass and 3 is refused; -1, no default member, skips
  // the check.
  if (ok && kind == DDS_TK_UNION && out->_defaultIndex != -1 &&
      (out->_defaultIndex < -1 || static_cast<DDS_UnsignedLong>(out->_defaultIndex) >= out->_memberCount)) {
    // A default member that does not exist would be used as a member index.
    DDSLog_error(TC, METHOD, &DDS_LOG_BAD_PARAMETER_s, "default_index");
    setCode(ex_, DDS_EXCEPTION_BAD_TYPECODE);
    ok = false;
  }
  if (ok && (kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE)) {
    out->_typeModifier = DDS_TypeCode_type_modifier(in, ex_);
    ok = !failed(ex_);
  }
  // The one exit for failures after the record exists. Deleting it also gives up what has been
  // attached to it so far.
  if (!ok) {
    DDS_TypeCodeFactory_delete_tc(factory_, out, nullptr);
    return nullptr;
  }
  if (indexed) {
    // This comes last because the index is built by querying the finished record, including its
    // members, default index and extensibility. It reads from out, not in, so the borrowed names
    // belong to the new tree.
    out->_index = DDS_TypeCodeIndex_new(out);
    if (out->_index == nullptr) {
      // Still usable: the lookups search it member by member.
      DDSLog_error(TC, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "typecode index");
    }
  }
  return out;
}

}  // namespace

DDS_IndexedTypeCode *DDS_TypeCodeFactory_clone_tc_optimizedI(DDS_TypeCodeFactory *self, const DDS_TypeCode *tc_in,
                                                             DDS_ExceptionCode_t *ex) {
  // Stands in for a null ex, because the conversion reads the code after each query to decide
  // whether to go on.
  DDS_ExceptionCode_t local = DDS_EXCEPTION_NONE;
  DDS_ExceptionCode_t *code = ex != nullptr ? ex : &local;
  *code = DDS_EXCEPTION_NONE;
  DDSLog_checkParameter(TC, METHOD, self == nullptr, "self", { *code = DDS_EXCEPTION_BAD_PARAMETER; return nullptr; });
  DDSLog_checkParameter(TC, METHOD, tc_in == nullptr, "tc_in", { *code = DDS_EXCEPTION_BAD_PARAMETER; return nullptr; });
  // A new converter for each call starts with tooDeep_ false, so an earlier refusal cannot
  // suppress this call's messages.
  Converter converter(self, code);
  // The root counts as depth 0, its member types as 1, the members of those as 2.
  return converter.convert(tc_in, 0);
}
