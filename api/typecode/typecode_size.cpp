// Serialized sizes and alignment of a type, measured over the core's accessors (both forms of a
// type code).
//
// Every size walk keeps its running offset in 64 bits and clamps it far above the largest size a
// result can report, so neither a large bound nor a long product of dimensions can wrap; the final
// result is capped at DDS_TYPECODE_SERIALIZED_SIZE_MAX. Arrays and sequences are never walked
// element by element: the size of an element depends only on its offset modulo 8 (no alignment
// exceeds 8, and parameter headers restart the count), so the walk follows the offsets until one
// repeats modulo 8 and multiplies the cycle out. A size already worked out for a type code at an
// offset modulo 8 is remembered for the rest of the walk, so shared or deeply nested element types
// are measured once, and nesting deeper than QEX_CDR_TYPE_CODE_MAX_DEPTH ends the walk.
#include "api/typecode/typecode_size.h"

#include <cstdint>
#include <map>
#include <tuple>

#include "api/base/api_log.h"
#include "containers/worker.h"
#include "korvane/dds_typecode_index.h"
#include "types/type_code.h"

// The number is the exception code and the text names the read or the check that failed.
const QEXLogMessage DDS_LOG_TYPECODE_ERROR_ds = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x20, 0x00),
                                                 "typecode error %d on %s\n"};

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TYPECODE;
constexpr DDS_ExceptionCode_t kBadTypeCode = DDS_EXCEPTION_BAD_TYPECODE;
constexpr DDS_ExceptionCode_t kBounds = DDS_EXCEPTION_BOUNDS;
// Offsets are clamped here: far above any size that is reported, far below what 64 bits hold.
constexpr uint64_t kClamp = 1ULL << 44;

uint64_t clamp(uint64_t v) { return v > kClamp ? kClamp : v; }
// The clamp is applied after the rounding, so an offset that already sits at kClamp stays there.
uint64_t align(uint64_t a, uint64_t n) { return clamp(REDA_alignSize(a, n)); }
// Two operands of at most 2^44 add up to at most 2^45, so the sum cannot wrap before it is
// clamped. Operands taken from a type code directly are 32-bit bounds, or small multiples of them,
// and stay far below the limit.
uint64_t add(uint64_t a, uint64_t b) { return clamp(a + b); }  // both operands at most kClamp
// Zero is handled first, both to avoid the division by zero below and to let an empty dimension
// win over a product that was clamped before it. The division tests the product without forming
// it: for 2^40 times 2^10, kClamp / b is 2^34, so the result is kClamp.
uint64_t mul(uint64_t a, uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kClamp / b ? kClamp : a * b;
}
// The cap also makes the narrowing cast exact, because a larger value never reaches it.
DDS_UnsignedLong report(uint64_t size) {
  return size > DDS_TYPECODE_SERIALIZED_SIZE_MAX ? DDS_TYPECODE_SERIALIZED_SIZE_MAX
                                                 : static_cast<DDS_UnsignedLong>(size);
}

// Alignment and size of the primitive kinds (enum included); false for every other kind.
bool primitiveLayout(QEXCdrTCKind kind, uint64_t *alignment, uint64_t *size) {
  // Size and alignment are separate results because they differ for the long double: 16 bytes at
  // an alignment of 8. No alignment here exceeds 8, and the measuring by offset modulo 8 relies on
  // that. A new kind with a larger alignment would break both the remembered sizes and the cycle
  // search in elements().
  switch (kind) {
    case QEX_CDR_TK_CHAR:
    case QEX_CDR_TK_OCTET:
    case QEX_CDR_TK_BOOLEAN:
      *alignment = *size = 1;
      return true;
    case QEX_CDR_TK_SHORT:
    case QEX_CDR_TK_USHORT:
      *alignment = *size = 2;
      return true;
    case QEX_CDR_TK_WCHAR:
    case QEX_CDR_TK_LONG:
    case QEX_CDR_TK_ULONG:
    case QEX_CDR_TK_FLOAT:
    case QEX_CDR_TK_ENUM:
      *alignment = *size = 4;
      return true;
    case QEX_CDR_TK_LONGLONG:
    case QEX_CDR_TK_ULONGLONG:
    case QEX_CDR_TK_DOUBLE:
      *alignment = *size = 8;
      return true;
    case QEX_CDR_TK_LONGDOUBLE:
      *alignment = 8;
      *size = 16;
      return true;
    default:
      return false;
  }
}

bool isPrimitiveKind(QEXCdrTCKind kind) {
  uint64_t a = 0, s = 0;
  return primitiveLayout(kind, &a, &s);
}

// A primitive of the kind added at *a (aligned); false, *a unchanged, for any other kind.
bool addPrimitive(QEXCdrTCKind kind, uint64_t *a) {
  uint64_t alignment = 0, size = 0;
  // Callers use the false result as a test for "not primitive" and then go on with the offset as
  // it was.
  if (!primitiveLayout(kind, &alignment, &size)) return false;
  *a = add(align(*a, alignment), size);
  return true;
}

// What a size walk measures.
enum class Measure { Max, Min, Key };

// One size walk: the operation's log name, the flags of the minimum, the sizes remembered.
class SizeWalk {
 public:
  // The flags affect only the minimum. They stay fixed for the life of the object, so one object
  // must serve one operation with one set of flags.
  SizeWalk(const char *method, bool unionDefault, bool noHeaders)
      : method_(method), unionDefault_(unionDefault), noHeaders_(noHeaders) {}

  // Adds to *a the bytes the type takes from offset *a. False (logged) on failure.
  bool measure(Measure what, const QEXCdrTypeCode *tc, uint64_t *a, int depth) {
    // The depth limit also ends a type code that contains itself, which would otherwise recurse
    // without end. The outermost call starts at 0 and each nested type or alias step adds one.
    if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) return fail(kBadTypeCode, "nesting depth");
    // The measure is part of the key because a key walk also takes maximum sizes of the same
    // types. The type is identified by its address, so the type code must not change during the
    // walk. The flags are left out, as they cannot change within one walk.
    const auto key = std::make_tuple(static_cast<int>(what), static_cast<const void *>(tc), static_cast<int>(*a % 8));
    const auto found = remembered_.find(key);
    if (found != remembered_.end()) {
      *a = add(*a, found->second);
      return true;
    }
    // The entry offset is kept because the size to remember is the growth from here, not the final
    // offset.
    const uint64_t start = *a;
    bool ok = false;
    switch (what) {
      case Measure::Max:
        ok = max(tc, a, depth);
        break;
      case Measure::Min:
        ok = min(tc, a, depth);
        break;
      case Measure::Key:
        ok = keyMax(tc, a, depth);
        break;
    }
    if (!ok) return false;
    // A walk that reached the clamp was cut short, so its growth is smaller than the real size and
    // would be wrong at a lower offset. Such a result is not remembered.
    if (*a < kClamp) remembered_.emplace(key, *a - start);
    return true;
  }

  bool fail(DDS_ExceptionCode_t code, const char *what) {
    // Only the first failure is logged. The callers further up just pass the false on, so one bad
    // type code gives one message per walk.
    if (!failed_) {
      failed_ = true;
      DDSLog_error(SUB, method_, &DDS_LOG_TYPECODE_ERROR_ds, static_cast<int>(code), what);
    }
    return false;
  }

  // The kind after stepping through aliases (counted as nesting); *tc becomes the named type.
  bool resolve(const QEXCdrTypeCode **tc, QEXCdrTCKind *kind, int *depth) {
    if (!QEXCdrTypeCode_get_kind(*tc, kind)) return fail(kBadTypeCode, "kind");
    while (*kind == QEX_CDR_TK_ALIAS) {
      // The depth is the caller's own counter, passed by pointer, so the alias steps count against
      // whatever is nested below as well. A ring of aliases ends here too.
      if (++*depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) return fail(kBadTypeCode, "nesting depth");
      const QEXCdrTypeCode *named = QEXCdrTypeCode_get_content_type(*tc);
      if (named == nullptr) return fail(kBadTypeCode, "content_type");
      *tc = named;
      if (!QEXCdrTypeCode_get_kind(*tc, kind)) return fail(kBadTypeCode, "kind");
    }
    return true;
  }

  // The answer is written only after a successful read, so a caller must not use it when this
  // returns false.
  bool isMutable(const QEXCdrTypeCode *tc, bool *answer) {
    QEXCdrExtensibilityKind ext = EXTENSIBLE_EXTENSIBILITY;
    if (!QEXCdrTypeCode_get_extensibility_kind(tc, &ext)) return fail(kBadTypeCode, "extensibility kind");
    *answer = ext == MUTABLE_EXTENSIBILITY;
    return true;
  }

  bool memberCount(const QEXCdrTypeCode *tc, int32_t *count) {
    uint32_t n = 0;
    if (!QEXCdrTypeCode_get_member_count(tc, &n)) return fail(kBadTypeCode, "member_count");
    // The accessors take signed indexes.
    if (n > static_cast<uint32_t>(INT32_MAX)) return fail(kBadTypeCode, "member_count");
    *count = static_cast<int32_t>(n);
    return true;
  }

  bool memberType(const QEXCdrTypeCode *tc, int32_t i, const QEXCdrTypeCode **type) {
    *type = QEXCdrTypeCode_get_member_type(tc, i);
    // When the pointer is not null the right side is not evaluated, so fail, and with it the log,
    // runs only for a missing type.
    return *type != nullptr || fail(kBadTypeCode, "member_type");
  }

  bool isRequired(const QEXCdrTypeCode *tc, int32_t i, bool *required) {
    uint8_t r = 0;
    if (!QEXCdrTypeCode_is_member_required(tc, i, &r)) return fail(kBadTypeCode, "is_member_required");
    *required = r != 0;
    return true;
  }

  // The base of a value or sparse type, or null when it has none.
  bool base(const QEXCdrTypeCode *tc, const QEXCdrTypeCode **baseType) {
    const QEXCdrTypeCode *b = QEXCdrTypeCode_get_concrete_base_type(tc);
    // The two cases differ: a null pointer is a failed read, while a base of the null kind means
    // that there is no base and is a success with *baseType null.
    if (b == nullptr) return fail(kBadTypeCode, "concrete_base_type");
    QEXCdrTCKind kind = QEX_CDR_TK_NULL;
    if (!QEXCdrTypeCode_get_kind(b, &kind)) return fail(kBadTypeCode, "kind");
    *baseType = kind == QEX_CDR_TK_NULL ? nullptr : b;
    return true;
  }

  // The base of a value or sparse type measured first, where it has one.
  bool baseFirst(Measure what, const QEXCdrTypeCode *tc, uint64_t *a, int depth) {
    const QEXCdrTypeCode *b = nullptr;
    if (!base(tc, &b)) return false;
    // Without a base nothing is added and the walk goes on. With one, the offset moves on before
    // the type's own members are measured, which affects their padding.
    return b == nullptr || measure(what, b, a, depth + 1);
  }

  bool unexpectedType() {
    // Setting failed_ silences a later fail(), so the message logged here is not followed by a
    // second one.
    failed_ = true;
    DDSLog_error(SUB, method_, &DDS_LOG_BAD_PARAMETER_s, "unexpected type");
    return false;
  }

  // Whether a parameter header in front of member i needs the extended form.
  bool extendedHeader(const QEXCdrTypeCode *tc, int32_t i, const QEXCdrTypeCode *type, int depth, bool *extended) {
    QEXCdrTCKind kind = QEX_CDR_TK_NULL;
    // Both type and depth are copies of the arguments, so stepping through aliases here changes
    // neither the caller's member type nor its depth. The header form is judged by the resolved
    // kind and the id of representation 0.
    if (!resolve(&type, &kind, &depth)) return false;
    int32_t id = 0;
    if (!QEXCdrTypeCode_get_representation_id(tc, i, 0, &id)) return fail(kBadTypeCode, "member_id");
    *extended = QEXCdrTypeCode_needsExtendedMemberHeader(kind, id) != 0;
    return true;
  }

 private:
  bool max(const QEXCdrTypeCode *tc, uint64_t *a, int depth);
  bool min(const QEXCdrTypeCode *tc, uint64_t *a, int depth);
  bool keyMax(const QEXCdrTypeCode *tc, uint64_t *a, int depth);
  bool collection(Measure what, const QEXCdrTypeCode *tc, QEXCdrTCKind kind, uint64_t *a, int depth);
  bool elements(Measure what, const QEXCdrTypeCode *element, uint64_t count, uint64_t *a, int depth);
  bool unionMax(const QEXCdrTypeCode *tc, uint64_t *a, int depth);
  bool unionMin(const QEXCdrTypeCode *tc, uint64_t *a, int depth);
  bool structMax(const QEXCdrTypeCode *tc, uint64_t *a, int depth);
  bool structMin(const QEXCdrTypeCode *tc, uint64_t *a, int depth);
  bool sparse(Measure what, const QEXCdrTypeCode *tc, uint64_t *a, int depth);
  // The size of type measured from 0 (after a parameter header) or from *a.
  bool from(Measure what, bool fromZero, const QEXCdrTypeCode *type, uint64_t *a, uint64_t *size, int depth) {
    // The running offset *a is read but not moved; the caller adds the size itself, which lets a
    // union compare several members from one start. The size includes leading padding: a double
    // measured from offset 4 gives 12 (4 of padding and 8), measured from 0 it gives 8.
    uint64_t o = fromZero ? 0 : *a;
    const uint64_t s = o;
    if (!measure(what, type, &o, depth)) return false;
    *size = o - s;
    return true;
  }

  const char *method_;
  bool unionDefault_;
  bool noHeaders_;
  bool failed_ = false;
  // Holds the growth in bytes, not an end offset, so an entry made at offset 5 serves offset 13 as
  // well: both leave 5 modulo 8.
  std::map<std::tuple<int, const void *, int>, uint64_t> remembered_;
};

// The number of elements of an array (the product of its dimensions, clamped) or the bound of a
// sequence.
bool elementCount(SizeWalk *w, const QEXCdrTypeCode *tc, QEXCdrTCKind kind, uint64_t *count) {
  // For a sequence the bound stands in for the element count, which suits the maximum. The minimum
  // of a sequence is settled in collection() before this is called.
  if (kind == QEX_CDR_TK_SEQUENCE) {
    uint32_t bound = 0;
    if (!QEXCdrTypeCode_get_length(tc, &bound)) return w->fail(kBadTypeCode, "length");
    *count = bound;
    return true;
  }
  uint32_t dimensions = 0;
  if (!QEXCdrTypeCode_get_array_dimension_count(tc, &dimensions) ||
      dimensions > static_cast<uint32_t>(INT32_MAX)) {
    return w->fail(kBadTypeCode, "element_count");
  }
  // Dimensions of 0 give a count of 0 even after a clamped product, since mul tests for zero
  // first. An array that reports no dimensions counts as one element.
  uint64_t n = 1;
  for (uint32_t d = 0; d < dimensions; ++d) {
    uint32_t dimension = 0;
    if (!QEXCdrTypeCode_get_array_dimension(tc, static_cast<int32_t>(d), &dimension)) {
      return w->fail(kBadTypeCode, "element_count");
    }
    n = mul(n, dimension);
  }
  *count = n;
  return true;
}

bool SizeWalk::collection(Measure what, const QEXCdrTypeCode *tc, QEXCdrTCKind kind, uint64_t *a, int depth) {
  // The smallest sequence is its 4-byte length alone. The return comes before the content type is
  // read, so the element plays no part in this minimum.
  if (what == Measure::Min && kind == QEX_CDR_TK_SEQUENCE) {
    *a = add(align(*a, 4), 4);  // the empty sequence
    return true;
  }
  const QEXCdrTypeCode *element = QEXCdrTypeCode_get_content_type(tc);
  if (element == nullptr) return fail(kBadTypeCode, "content_type");
  uint64_t n = 0;
  if (!elementCount(this, tc, kind, &n)) return false;
  // The element's own kind: an alias element is measured as a type of its own.
  QEXCdrTCKind elementKind = QEX_CDR_TK_NULL;
  // An alias of a primitive therefore does not take the short way below: it goes through
  // elements(), where measure() resolves it.
  if (!QEXCdrTypeCode_get_kind(element, &elementKind)) return fail(kBadTypeCode, "kind");
  uint64_t e = 0, s = 0;
  // Equal primitives leave no gaps after the first, so one alignment and one product are enough. A
  // sequence of at most 3 doubles at offset 0 takes 4 for the length, pads to 8 and adds 24,
  // ending at 32. An empty sequence gets no padding after its length, and an array of no elements
  // adds nothing, not even alignment.
  if (primitiveLayout(elementKind, &e, &s)) {
    if (kind == QEX_CDR_TK_SEQUENCE) {
      const uint64_t a4 = align(*a, 4);
      *a = n == 0 ? add(a4, 4) : add(align(add(a4, 4), e), mul(s, n));
    } else if (n != 0) {
      *a = add(align(*a, e), mul(s, n));
    }
    return true;
  }
  // The length goes in front of the elements of a sequence only; an array starts with its first
  // element.
  if (kind == QEX_CDR_TK_SEQUENCE) *a = add(align(*a, 4), 4);
  if (elementKind == QEX_CDR_TK_STRING || elementKind == QEX_CDR_TK_WSTRING) {
    uint64_t characters = 1;  // the minimum: every element an empty string
    // For the maximum, one character is added to the bound for the terminator. A wide character
    // then counts 4 bytes.
    if (what != Measure::Min) {
      uint32_t bound = 0;
      if (!QEXCdrTypeCode_get_length(element, &bound)) return fail(kBadTypeCode, "length");
      characters = static_cast<uint64_t>(bound) + 1;
    }
    const uint64_t w = elementKind == QEX_CDR_TK_WSTRING ? 4 * characters : characters;
    // This return protects the n - 1 below, which would wrap for a count of 0.
    if (n == 0) return true;
    // Every string after the first starts at the same offset modulo 4.
    *a = add(align(*a, 4), 4 + w);
    // The step holds the padding after one string plus the next string. For three strings of bound
    // 2 from offset 0, w is 3: the first ends at 7, the step is 1 + 4 + 3 = 8, and the end is 7 +
    // 2 * 8 = 23.
    const uint64_t next = align(*a, 4) - *a + 4 + w;
    *a = add(*a, mul(next, n - 1));
    return true;
  }
  // Elements are measured with the walk's own flags: an element of a mutable type, or with optional
  // members, is written with its parameter headers like any other value, so a minimum without
  // headers (which counts the optional members) could exceed what the element takes.
  return elements(what, element, n, a, depth + 1);
}

bool SizeWalk::elements(Measure what, const QEXCdrTypeCode *element, uint64_t count, uint64_t *a, int depth) {
  // For each offset modulo 8, these keep the first element that started there and its offset; -1
  // marks a remainder not seen yet. Eight slots are enough, so a repeat turns up within the first
  // nine elements.
  int64_t firstIndex[8];
  uint64_t offsetAt[8] = {};
  for (int64_t &f : firstIndex) f = -1;
  uint64_t i = 0;
  while (i < count) {
    const unsigned phase = static_cast<unsigned>(*a % 8);
    // Take an element of a long and then a char, 1000 of them from offset 0. The offsets run 0, 5,
    // 13; at element 2 the remainder 5 repeats, with p = 1 and q = 8. The 998 elements left are
    // 998 cycles, which gives 13 + 7984 = 7997 without measuring them. A clamped offset is kept
    // out, because its remainder says nothing about the real one.
    if (firstIndex[phase] >= 0 && *a < kClamp) {
      // Offsets repeat every p elements, each cycle adding q bytes.
      const uint64_t p = i - static_cast<uint64_t>(firstIndex[phase]);
      const uint64_t q = *a - offsetAt[phase];
      const uint64_t cycles = (count - i) / p;
      *a = add(*a, mul(q, cycles));
      i += p * cycles;
      // Without the reset the same repeat would be found again with 0 cycles left, and the loop
      // would never advance. Fewer than p elements remain, so they are measured singly and no new
      // repeat comes up among them.
      for (int64_t &f : firstIndex) f = -1;  // the rest (under p elements) one by one
      if (*a >= kClamp) return true;
      continue;
    }
    // More elements cannot move a clamped offset, so the count left over no longer matters.
    if (*a >= kClamp) return true;
    firstIndex[phase] = static_cast<int64_t>(i);
    offsetAt[phase] = *a;
    if (!measure(what, element, a, depth)) return false;
    ++i;
  }
  return true;
}

bool SizeWalk::max(const QEXCdrTypeCode *tc, uint64_t *a, int depth) {
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  // From here on tc is the type behind the aliases; both tc and depth are this call's own copies.
  if (!resolve(&tc, &kind, &depth)) return false;
  if (addPrimitive(kind, a)) return true;
  switch (kind) {
    case QEX_CDR_TK_STRING:
    case QEX_CDR_TK_WSTRING: {
      uint32_t bound = 0;
      if (!QEXCdrTypeCode_get_length(tc, &bound)) return fail(kBadTypeCode, "length");
      // The body is the 4-byte length and the characters with their terminator. A string of bound
      // 10 takes 4 + 11 = 15 bytes, a wide string of the same bound 4 + 4 * 11 = 48.
      const uint64_t body = kind == QEX_CDR_TK_STRING ? static_cast<uint64_t>(bound) + 5
                                                      : 4 * static_cast<uint64_t>(bound) + 8;
      *a = add(align(*a, 4), body);
      return true;
    }
    case QEX_CDR_TK_ARRAY:
    case QEX_CDR_TK_SEQUENCE:
      return collection(Measure::Max, tc, kind, a, depth);
    case QEX_CDR_TK_UNION:
      return unionMax(tc, a, depth);
    case QEX_CDR_TK_VALUE:
      // The base's members come first and move the offset, so the derived type's own members are
      // padded from where the base ended.
      return baseFirst(Measure::Max, tc, a, depth) && structMax(tc, a, depth);
    case QEX_CDR_TK_STRUCT:
      return structMax(tc, a, depth);
    case QEX_CDR_TK_SPARSE:
      return sparse(Measure::Max, tc, a, depth);
    case QEX_CDR_TK_RAW_BYTES:
    case QEX_CDR_TK_RAW_BYTES_KEYED: {
      // Raw bytes have neither a length field nor an alignment: they add exactly their length.
      uint32_t length = 0;
      if (!QEXCdrTypeCode_get_length(tc, &length)) return fail(kBadTypeCode, "length");
      *a = add(*a, length);
      return true;
    }
    default:
      return unexpectedType();
  }
}

bool SizeWalk::unionMax(const QEXCdrTypeCode *tc, uint64_t *a, int depth) {
  bool m = false;
  if (!isMutable(tc, &m)) return false;
  // The maximum takes 12 bytes for each parameter header, the larger of the two sizes the minimum
  // walk chooses between, so it does not need to ask which form applies.
  if (m) *a = add(align(*a, 4), 12);
  const QEXCdrTypeCode *discriminator = QEXCdrTypeCode_get_discriminator_label(tc);
  if (discriminator == nullptr) return fail(kBadTypeCode, "discriminator_type");
  uint64_t size = 0;
  if (!from(Measure::Max, m, discriminator, a, &size, depth + 1)) return false;
  *a = add(*a, size);
  int32_t count = 0;
  if (!memberCount(tc, &count)) return false;
  // In a mutable union the chosen member follows a parameter header that restarts the count: every
  // member is measured from 0, the first one too.
  if (m) *a = add(align(*a, 4), 12);
  uint64_t largest = 0;
  // Each member is measured from the same offset, since just one of them is present. In a union
  // that is not mutable, with a long discriminator from offset 0, the members start at 4: a double
  // then takes 12 bytes with its padding, a char 1, so 12 is added and the union ends at 16. A
  // union without members adds 0.
  for (int32_t i = 0; i < count; ++i) {
    const QEXCdrTypeCode *type = nullptr;
    if (!memberType(tc, i, &type) || !from(Measure::Max, m, type, a, &size, depth + 1)) return false;
    if (size > largest) largest = size;
  }
  *a = add(*a, largest);
  // A closing header is counted after the member, as in a mutable struct.
  if (m) *a = add(align(*a, 4), 12);
  return true;
}

bool SizeWalk::structMax(const QEXCdrTypeCode *tc, uint64_t *a, int depth) {
  bool m = false;
  if (!isMutable(tc, &m)) return false;
  int32_t count = 0;
  if (!memberCount(tc, &count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    const QEXCdrTypeCode *type = nullptr;
    bool required = true;
    if (!memberType(tc, i, &type) || !isRequired(tc, i, &required)) return false;
    // An optional member has a header of its own even in a struct that is not mutable. Behind a
    // header the member is measured from 0: an optional double at offset 0 costs 12 + 8 = 20
    // bytes, with no padding in between although 12 is not a multiple of 8.
    const bool header = m || !required;
    if (header) *a = add(align(*a, 4), 12);
    uint64_t size = 0;
    if (!from(Measure::Max, header, type, a, &size, depth + 1)) return false;
    *a = add(*a, size);
  }
  if (m) *a = add(align(*a, 4), 12);
  return true;
}

bool SizeWalk::sparse(Measure what, const QEXCdrTypeCode *tc, uint64_t *a, int depth) {
  if (!baseFirst(what, tc, a, depth)) return false;
  int32_t count = 0;
  if (!memberCount(tc, &count)) return false;
  // Each entry is aligned to 4, takes 4 bytes in front of the value and then the value's size as
  // measured from 0. Two closing bytes follow the last entry, aligned to 4 as well. A single long
  // from offset 0 thus ends at 8, and the whole type at 10. A type with no members still has the
  // closing bytes.
  for (int32_t i = 0; i < count; ++i) {
    uint16_t representations = 0;
    if (!QEXCdrTypeCode_get_representation_count(tc, i, &representations)) {
      return fail(kBadTypeCode, "member_representation_count");
    }
    int32_t measured = representations;
    if (what == Measure::Min) {
      bool required = true;
      if (!isRequired(tc, i, &required)) return false;
      // An optional member may be left out of a sample entirely, so it adds nothing to the
      // minimum, not even its 4 bytes in front.
      if (!required) continue;
      if (representations == 0) return fail(kBadTypeCode, "member_representation_count");
      measured = 1;  // the first representation, at its largest
    }
    for (int32_t j = 0; j < measured; ++j) {
      const QEXCdrTypeCode *type = QEXCdrTypeCode_get_representation_type(tc, i, j);
      if (type == nullptr) return fail(kBadTypeCode, "member_representation_type");
      uint64_t size = 0;
      if (!from(Measure::Max, true, type, a, &size, depth + 1)) return false;
      *a = add(add(align(*a, 4), 4), size);
    }
  }
  *a = add(align(*a, 4), 2);
  return true;
}

bool SizeWalk::min(const QEXCdrTypeCode *tc, uint64_t *a, int depth) {
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  if (!resolve(&tc, &kind, &depth)) return false;
  if (addPrimitive(kind, a)) return true;
  switch (kind) {
    // An empty string still takes its 4-byte length and a terminator: 5 bytes, or 8 for the wide
    // form, whose terminator is 4 bytes.
    case QEX_CDR_TK_STRING:
      *a = add(align(*a, 4), 5);
      return true;
    case QEX_CDR_TK_WSTRING:
      *a = add(align(*a, 4), 8);
      return true;
    case QEX_CDR_TK_ARRAY:
    case QEX_CDR_TK_SEQUENCE:
      return collection(Measure::Min, tc, kind, a, depth);
    case QEX_CDR_TK_UNION:
      return unionMin(tc, a, depth);
    case QEX_CDR_TK_VALUE:
      return baseFirst(Measure::Min, tc, a, depth) && structMin(tc, a, depth);
    case QEX_CDR_TK_STRUCT:
      return structMin(tc, a, depth);
    case QEX_CDR_TK_SPARSE:
      return sparse(Measure::Min, tc, a, depth);
    // Raw bytes may be empty and have no length field, so their minimum is 0 bytes.
    case QEX_CDR_TK_RAW_BYTES:
    case QEX_CDR_TK_RAW_BYTES_KEYED:
      return true;
    default:
      return unexpectedType();
  }
}

bool SizeWalk::unionMin(const QEXCdrTypeCode *tc, uint64_t *a, int depth) {
  bool m = false;
  if (!isMutable(tc, &m)) return false;
  // Headers count only for a mutable type in a walk that wants them. The same flag decides below
  // whether members are measured from 0, so the two cannot drift apart.
  const bool p = m && !noHeaders_;
  if (p) *a = add(align(*a, 4), 4);
  const QEXCdrTypeCode *discriminator = QEXCdrTypeCode_get_discriminator_label(tc);
  if (discriminator == nullptr) return fail(kBadTypeCode, "discriminator_type");
  uint64_t size = 0;
  if (!from(Measure::Min, p, discriminator, a, &size, depth + 1)) return false;
  *a = add(*a, size);
  int32_t count = 0;
  if (!memberCount(tc, &count)) return false;
  // Two modes follow. By default the smallest member is added; with unionDefault_ set, the size is
  // that of the union's default member, or of its first member when it has no default.
  if (!unionDefault_) {
    if (count == 0) return true;
    uint64_t smallest = 0;
    for (int32_t i = 0; i < count; ++i) {
      const QEXCdrTypeCode *type = nullptr;
      // Members of a mutable union follow a parameter header that restarts the count, the first
      // one too.
      if (!memberType(tc, i, &type) || !from(Measure::Min, p, type, a, &size, depth + 1)) return false;
      // The first member sets the starting value; starting from the preset 0 would make the
      // smallest size 0 for each union.
      if (i == 0 || size < smallest) smallest = size;
    }
    *a = add(*a, smallest);
    if (p) *a = add(align(*a, 4), 4);
    return true;
  }
  int32_t chosen = -1;
  if (!QEXCdrTypeCode_get_default_index(tc, &chosen)) return fail(kBadTypeCode, "default_index");
  // A union with no default reports a negative index, and member 0 is used instead. The test below
  // then fails for a union without members, while the other mode accepts one and counts the
  // discriminator alone.
  if (chosen < 0) chosen = 0;
  if (chosen >= count) return fail(kBadTypeCode, "default_index");
  const QEXCdrTypeCode *type = nullptr;
  if (!memberType(tc, chosen, &type)) return false;
  if (p) {
    // Here the member is known, so the header can be counted exactly: 12 bytes in the extended
    // form, otherwise 4.
    bool extended = false;
    if (!extendedHeader(tc, chosen, type, depth + 1, &extended)) return false;
    *a = add(align(*a, 4), extended ? 12 : 4);
  }
  if (!from(Measure::Min, p, type, a, &size, depth + 1)) return false;
  *a = add(*a, size);
  return true;
}

bool SizeWalk::structMin(const QEXCdrTypeCode *tc, uint64_t *a, int depth) {
  bool m = false;
  if (!isMutable(tc, &m)) return false;
  const bool p = m && !noHeaders_;
  int32_t count = 0;
  if (!memberCount(tc, &count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    const QEXCdrTypeCode *type = nullptr;
    bool required = true;
    if (!memberType(tc, i, &type) || !isRequired(tc, i, &required)) return false;
    // With headers on there are four cases. In a mutable struct a required member has a header and
    // a value, and an optional one is left out altogether. In other structs a required member has
    // a value without a header, and an absent optional one still leaves its header behind.
    if (!noHeaders_ && (m ? required : !required)) {
      bool extended = false;
      if (!extendedHeader(tc, i, type, depth + 1, &extended)) return false;
      *a = add(align(*a, 4), extended ? 12 : 4);
    }
    // An optional member's value counts only when headers are off; in that mode each member is
    // measured as if it were present.
    if (noHeaders_ || required) {
      uint64_t size = 0;
      if (!from(Measure::Min, p, type, a, &size, depth + 1)) return false;
      *a = add(*a, size);
    }
  }
  return true;
}

bool SizeWalk::keyMax(const QEXCdrTypeCode *tc, uint64_t *a, int depth) {
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  const QEXCdrTypeCode *named = tc;
  if (!resolve(&named, &kind, &depth)) return false;
  // A type of another kind has no key members to add up; it adds nothing and that is no failure.
  if (kind != QEX_CDR_TK_STRUCT && kind != QEX_CDR_TK_VALUE && kind != QEX_CDR_TK_SPARSE) return true;
  // The key members of a base come before the type's own, in the same order the full size takes
  // them.
  if (kind != QEX_CDR_TK_STRUCT && !baseFirst(Measure::Key, named, a, depth)) return false;
  bool m = false;
  if (!isMutable(tc, &m)) return false;
  // Sparse types are kept out of the header handling, so their key members are measured one after
  // the other from the running offset.
  m = m && kind != QEX_CDR_TK_SPARSE;
  int32_t count = 0;
  if (!memberCount(named, &count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t key = 0;
    if (!QEXCdrTypeCode_is_member_key(named, i, &key)) return fail(kBadTypeCode, "is_member_key");
    if (!key) continue;
    // Representation 0 is the member itself except in a sparse type.
    const QEXCdrTypeCode *type = kind == QEX_CDR_TK_SPARSE ? QEXCdrTypeCode_get_representation_type(named, i, 0)
                                                           : QEXCdrTypeCode_get_member_type(named, i);
    if (type == nullptr) return fail(kBadTypeCode, "member_representation_type");
    if (m) *a = add(align(*a, 4), 12);
    // A key member whose type has keys of its own adds just those. If its type is a struct of a
    // key long and an unkeyed string, the 4 bytes of the long count; if neither were a key, the
    // whole struct would count at its maximum.
    const Measure what = DDS_TypeCode_is_type_keyed(type) ? Measure::Key : Measure::Max;
    uint64_t size = 0;
    if (!from(what, m, type, a, &size, depth + 1)) return false;
    *a = add(*a, size);
  }
  if (m) *a = add(align(*a, 4), 12);
  return true;
}

// One answer of the alignment walk.
DDS_Long alignmentOf(SizeWalk *w, const QEXCdrTypeCode *tc, int depth);

// Declared ahead because alignmentOf needs the count of a base before the definition further down.
DDS_Long totalMemberCount(const QEXCdrTypeCode *tc, DDS_ExceptionCode_t *ex, int depth);

DDS_Long alignmentOf(SizeWalk *w, const QEXCdrTypeCode *tc, int depth) {
  // fail returns a bool, so the comma operator drops it and gives 0 as the result. The same form
  // is used for the other failures here and, with -1, in totalMemberCount.
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) return w->fail(kBadTypeCode, "nesting depth"), 0;
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  if (!w->resolve(&tc, &kind, &depth)) return 0;
  uint64_t alignment = 0, size = 0;
  // The size is filled in as well but not needed here.
  if (primitiveLayout(kind, &alignment, &size)) return static_cast<DDS_Long>(alignment);
  switch (kind) {
    case QEX_CDR_TK_STRING:
    case QEX_CDR_TK_WSTRING:
    case QEX_CDR_TK_SEQUENCE:
    case QEX_CDR_TK_SPARSE:
      // These begin with a 4-byte field, whatever they contain: a sequence of doubles still gives
      // 4.
      return 4;
    case QEX_CDR_TK_UNION: {
      const QEXCdrTypeCode *discriminator = QEXCdrTypeCode_get_discriminator_label(tc);
      if (discriminator == nullptr) return w->fail(kBadTypeCode, "discriminator_type"), 0;
      // The discriminator is the first thing in a union, so it decides the alignment and the
      // members are not looked at.
      return alignmentOf(w, discriminator, depth + 1);
    }
    case QEX_CDR_TK_ARRAY: {
      const QEXCdrTypeCode *element = QEXCdrTypeCode_get_content_type(tc);
      if (element == nullptr) return w->fail(kBadTypeCode, "content_type"), 0;
      return alignmentOf(w, element, depth + 1);
    }
    case QEX_CDR_TK_VALUE:
    case QEX_CDR_TK_STRUCT: {
      int32_t count = 0;
      if (kind == QEX_CDR_TK_VALUE) {
        const QEXCdrTypeCode *b = nullptr;
        if (!w->base(tc, &b)) return 0;
        if (b != nullptr) {
          DDS_ExceptionCode_t ex = 0;
          // The count covers the base's own bases too. The local code starts at 0 because
          // totalMemberCount writes it only on failure.
          const DDS_Long inherited = totalMemberCount(b, &ex, depth + 1);
          if (ex != 0) return w->fail(ex, "total_member_count"), 0;
          // A base that has members comes first in the layout, so its alignment is the answer. One
          // without any adds nothing, and the type's own first member decides instead.
          if (inherited > 0) return alignmentOf(w, b, depth + 1);
        }
        if (!w->memberCount(tc, &count)) return 0;
        // A value type with no members at all, inherited ones included, gives -1 and no log entry.
        // An empty struct is treated as an error below: it logs BOUNDS and gives 0.
        if (count == 0) return -1;
      } else if (!w->memberCount(tc, &count)) {
        return 0;
      }
      if (count == 0) return w->fail(kBounds, "member_type"), 0;
      const QEXCdrTypeCode *first = nullptr;
      if (!w->memberType(tc, 0, &first)) return 0;
      // Only the first member decides, not the widest one: a struct of a char and then a double
      // gives 1.
      return alignmentOf(w, first, depth + 1);
    }
    default:
      // Other kinds, the raw-byte ones among them, give 0 without a log entry, the same value as a
      // failure.
      return 0;
  }
}

void setCode(DDS_ExceptionCode_t *ex, DDS_ExceptionCode_t code) {
  if (ex != nullptr) *ex = code;
}

// The member count with those of every concrete base; -1 on failure with the code in *ex.
DDS_Long totalMemberCount(const QEXCdrTypeCode *tc, DDS_ExceptionCode_t *ex, int depth) {
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) return setCode(ex, kBadTypeCode), -1;
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  if (!QEXCdrTypeCode_get_kind(tc, &kind)) return setCode(ex, kBadTypeCode), -1;
  // The alias steps are written out here instead of using SizeWalk::resolve, which would log and
  // has no code to hand back. This function reports through *ex alone.
  while (kind == QEX_CDR_TK_ALIAS) {
    if (++depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) return setCode(ex, kBadTypeCode), -1;
    tc = QEXCdrTypeCode_get_content_type(tc);
    if (tc == nullptr || !QEXCdrTypeCode_get_kind(tc, &kind)) return setCode(ex, kBadTypeCode), -1;
  }
  if (kind != QEX_CDR_TK_STRUCT && kind != QEX_CDR_TK_UNION && kind != QEX_CDR_TK_ENUM && kind != QEX_CDR_TK_VALUE &&
      kind != QEX_CDR_TK_SPARSE) {
    return setCode(ex, DDS_EXCEPTION_BAD_KIND), -1;  // a kind without members
  }
  uint32_t count = 0;
  if (!QEXCdrTypeCode_get_member_count(tc, &count)) return setCode(ex, kBadTypeCode), -1;
  // The sum is kept in 64 bits, so a 32-bit count plus an inherited count cannot wrap before the
  // range test below.
  uint64_t total = count;
  if (kind == QEX_CDR_TK_VALUE || kind == QEX_CDR_TK_SPARSE) {
    const QEXCdrTypeCode *b = QEXCdrTypeCode_get_concrete_base_type(tc);
    QEXCdrTCKind baseKind = QEX_CDR_TK_NULL;
    if (b == nullptr || !QEXCdrTypeCode_get_kind(b, &baseKind)) return setCode(ex, kBadTypeCode), -1;
    if (baseKind != QEX_CDR_TK_NULL) {
      const DDS_Long inherited = totalMemberCount(b, ex, depth + 1);
      // The nested call has stored its code already, so only the -1 is passed on. On success, a
      // base of 2 members and a type with 3 of its own give 5.
      if (inherited < 0) return -1;
      total += static_cast<uint64_t>(inherited);
    }
  }
  // The result is signed and -1 is reserved for failure, so a total beyond INT32_MAX is refused
  // instead of being cast to a negative number.
  if (total > static_cast<uint64_t>(INT32_MAX)) return setCode(ex, kBadTypeCode), -1;
  return static_cast<DDS_Long>(total);
}

bool keyedType(const QEXCdrTypeCode *tc, int depth) {
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) return false;
  // The walk object measures nothing here: it lends its checked reads and its logging. Each level
  // of the recursion makes its own, so the rule of one message per walk applies per level.
  SizeWalk w("DDS_TypeCode_is_type_keyed", false, false);
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  if (!w.resolve(&tc, &kind, &depth)) return false;
  // This kind is keyed by itself, with no members to examine.
  if (kind == QEX_CDR_TK_RAW_BYTES_KEYED) return true;
  if (kind != QEX_CDR_TK_STRUCT && kind != QEX_CDR_TK_VALUE && kind != QEX_CDR_TK_SPARSE) return false;
  if (kind != QEX_CDR_TK_STRUCT) {
    const QEXCdrTypeCode *b = nullptr;
    if (!w.base(tc, &b)) return false;
    // One key in any base is enough, so the type's own members are examined only when the bases
    // have none. A failure in the base also comes back as false, and the search then goes on here.
    if (b != nullptr && keyedType(b, depth + 1)) return true;
  }
  int32_t count = 0;
  if (!w.memberCount(tc, &count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t key = 0;
    // A failed read answers "not keyed"; the caller gets no code, only the log shows the failure.
    if (!QEXCdrTypeCode_is_member_key(tc, i, &key)) return w.fail(kBadTypeCode, "is_member_key");
    if (key) return true;
  }
  return false;
}

// The mutable-aggregation search. A failed read logs; with a code pointer it ends the search,
// without one the search goes on with the failure value of the read.
struct MutableSearch {
  DDS_ExceptionCode_t *ex;
  // Set once the search has to end. A false from search() can mean "nothing found" or "given up",
  // so callers test this flag before they go on to the next member.
  bool stop = false;

  bool failed(DDS_ExceptionCode_t code, const char *read) {
    DDSLog_error(SUB, "DDS_TypeCode_has_mutabe_aggregation_type", &DDS_LOG_TYPECODE_ERROR_ds, static_cast<int>(code),
                 read);
    // The code pointer chooses the behaviour: with one, the first failed read ends the search and
    // its code is kept; without one, the failure is only logged and the remaining types are still
    // searched.
    if (ex != nullptr) {
      *ex = code;
      stop = true;
    }
    return false;
  }

  bool search(const QEXCdrTypeCode *tc, int depth) {
    if (tc == nullptr) return false;  // a failed read before this one, searched no further
    if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) {
      // failed() sets stop only when there is a code pointer, so it is set by hand below. Without
      // that, a type code that contains itself could be searched again through each of its members
      // at every level.
      failed(kBadTypeCode, "nesting depth");
      stop = true;  // never deeper, with or without a code pointer
      return false;
    }
    QEXCdrTCKind kind = QEX_CDR_TK_NULL;
    if (!QEXCdrTypeCode_get_kind(tc, &kind)) return failed(kBadTypeCode, "DDS_TypeCode_kind");
    switch (kind) {
      case QEX_CDR_TK_STRUCT:
      case QEX_CDR_TK_UNION:
      case QEX_CDR_TK_VALUE:
      case QEX_CDR_TK_SPARSE: {
        // A sparse type is not asked for its own extensibility; only its base and its members can
        // make the answer true.
        if (kind != QEX_CDR_TK_SPARSE) {
          QEXCdrExtensibilityKind ext = EXTENSIBLE_EXTENSIBILITY;
          if (!QEXCdrTypeCode_get_extensibility_kind(tc, &ext)) {
            failed(kBadTypeCode, "DDS_TypeCode_extensibility_kind");
            // Without a code pointer the type counts as not mutable and its base and members are
            // still examined.
            if (stop) return false;
          } else if (ext == MUTABLE_EXTENSIBILITY) {
            return true;
          }
        }
        if (kind == QEX_CDR_TK_VALUE || kind == QEX_CDR_TK_SPARSE) {
          const QEXCdrTypeCode *b = QEXCdrTypeCode_get_concrete_base_type(tc);
          if (b == nullptr) {
            failed(kBadTypeCode, "DDS_TypeCode_concrete_base_type");
            if (stop) return false;
          } else {
            QEXCdrTCKind baseKind = QEX_CDR_TK_NULL;
            // A base of the null kind is no base and is not searched. The stop test after this is
            // needed because a search that was ended also returns false.
            if (QEXCdrTypeCode_get_kind(b, &baseKind) && baseKind != QEX_CDR_TK_NULL && search(b, depth + 1)) {
              return true;
            }
            if (stop) return false;
          }
        }
        uint32_t count = 0;
        if (!QEXCdrTypeCode_get_member_count(tc, &count)) {
          failed(kBadTypeCode, "DDS_TypeCode_member_count");
          // Without a count there are no members to walk, so this type is done even when the
          // search as a whole goes on.
          return false;
        }
        if (count > static_cast<uint32_t>(INT32_MAX)) return failed(kBadTypeCode, "DDS_TypeCode_member_count");
        for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
          // Only representation 0 of a sparse member is searched, the same one the key walk
          // measures.
          const QEXCdrTypeCode *type = kind == QEX_CDR_TK_SPARSE ? QEXCdrTypeCode_get_representation_type(tc, i, 0)
                                                                 : QEXCdrTypeCode_get_member_type(tc, i);
          if (type == nullptr) {
            failed(kBadTypeCode, "DDS_TypeCode_member_type");
            if (stop) return false;
            continue;
          }
          QEXCdrTCKind memberKind = QEX_CDR_TK_NULL;
          if (!QEXCdrTypeCode_get_kind(type, &memberKind)) {
            failed(kBadTypeCode, "DDS_TypeCode_kind");
            if (stop) return false;
            continue;
          }
          // A primitive holds no nested type, so it is passed over without a further level of
          // search.
          if (isPrimitiveKind(memberKind)) continue;
          if (search(type, depth + 1)) return true;
          if (stop) return false;
        }
        return false;
      }
      case QEX_CDR_TK_SEQUENCE:
      case QEX_CDR_TK_ARRAY:
      case QEX_CDR_TK_ALIAS: {
        const QEXCdrTypeCode *content = QEXCdrTypeCode_get_content_type(tc);
        if (content == nullptr) return failed(kBadTypeCode, "DDS_TypeCode_content_type");
        // Aliases are searched like containers, each step adding to the depth, so a ring of
        // aliases runs into the depth limit.
        return search(content, depth + 1);
      }
      default:
        return false;
    }
  }
};

}  // namespace

DDS_Boolean DDS_TypeCode_member_needs_extended_headerI(DDS_TCKind kind, DDS_Long member_id) {
  // The comparison turns the core's int into a yes or no. The walks ask the core directly, with an
  // alias's kind already resolved.
  return QEXCdrTypeCode_needsExtendedMemberHeader(static_cast<QEXCdrTCKind>(kind), member_id) != 0;
}

DDS_UnsignedLong DDS_TypeCode_get_cdr_serialized_sample_max_sizeI(const DDS_TypeCode *type,
                                                                  DDS_Boolean include_encapsulation,
                                                                  DDS_UnsignedShort encapsulation_id,
                                                                  DDS_UnsignedLong current_alignment) {
  static const char *const METHOD = "DDS_TypeCode_get_cdr_serialized_sample_max_sizeI";
  DDSLog_precondition(SUB, METHOD, type == ((void *)0), return 0);
  uint64_t a = current_alignment;
  uint64_t header = 0;
  if (include_encapsulation) {
    // An encapsulation id above 3 is refused only when the header is asked for; otherwise the id
    // is not looked at. The result of 0 has no log entry of its own here.
    if (encapsulation_id > 3) return 0;
    // The header is two 2-byte fields, each aligned to 2. From offset 0 that gives 4 bytes; from
    // offset 1 it gives 5, one of padding and 4 of header. The offset then restarts at 0, so the
    // sample's padding does not depend on where the header began.
    header = REDA_alignSize(REDA_alignSize(a, 2) + 2, 2) + 2 - a;
    a = 0;
  }
  const uint64_t start = a;
  SizeWalk w(METHOD, false, false);
  if (!w.measure(Measure::Max, type, &a, 0)) return 0;
  // The header is added before the cap is applied, so the reported size stays within the limit
  // with the header included. A failed walk returns 0 above.
  return report(a - start + header);
}

DDS_UnsignedLong DDS_TypeCode_get_type_serialized_max_size(const DDS_TypeCode *type,
                                                           DDS_Boolean include_encapsulation,
                                                           DDS_UnsignedShort encapsulation_id,
                                                           DDS_UnsignedLong current_alignment) {
  return DDS_TypeCode_get_cdr_serialized_sample_max_sizeI(type, include_encapsulation, encapsulation_id,
                                                          current_alignment);
}

DDS_UnsignedLong DDS_TypeCode_get_type_serialized_min_size(const DDS_TypeCode *type, DDS_Boolean,
                                                           DDS_UnsignedShort, DDS_UnsignedLong current_alignment,
                                                           DDS_Boolean union_default, DDS_Boolean no_headers) {
  static const char *const METHOD = "DDS_TypeCode_get_type_serialized_min_size";
  DDSLog_precondition(SUB, METHOD, type == (0), return 0);
  // The encapsulation arguments have no names because the minimum ignores them: the size never
  // includes an encapsulation header.
  uint64_t a = current_alignment;
  SizeWalk w(METHOD, union_default != 0, no_headers != 0);
  if (!w.measure(Measure::Min, type, &a, 0)) return 0;
  return report(a - current_alignment);
}

DDS_UnsignedLong DDS_TypeCode_get_type_serialized_key_max_size(const DDS_TypeCode *type, DDS_Boolean,
                                                               DDS_UnsignedShort,
                                                               DDS_UnsignedLong current_alignment) {
  static const char *const METHOD = "DDS_TypeCode_get_type_serialized_key_max_size";
  DDSLog_precondition(SUB, METHOD, type == (0), return 0);
  uint64_t a = current_alignment;
  SizeWalk w(METHOD, false, false);
  // A failure gives 0, and so does a type that is not mutable and has no key members.
  // DDS_TypeCode_is_type_keyed can tell whether there is a key at all.
  if (!w.measure(Measure::Key, type, &a, 0)) return 0;
  return report(a - current_alignment);
}

uint32_t DDS_TypeCode_get_min_size_callbackI(PRESTypePluginEndpointData, void *param, int, QEXEncapsulationId,
                                             uint32_t current_alignment) {
  // The callback's parameter must be the type code itself. Headers are off, so optional members
  // are counted as present, and a union counts its smallest member.
  return DDS_TypeCode_get_type_serialized_min_size(static_cast<const DDS_TypeCode *>(param), DDS_BOOLEAN_FALSE, 1,
                                                   current_alignment, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE);
}

uint32_t DDS_TypeCode_get_min_size_default_union_callbackI(PRESTypePluginEndpointData, void *param, int,
                                                           QEXEncapsulationId, uint32_t current_alignment) {
  // The same as the callback above except for the union flag: here a union counts its default
  // member, or its first one when it has no default.
  return DDS_TypeCode_get_type_serialized_min_size(static_cast<const DDS_TypeCode *>(param), DDS_BOOLEAN_FALSE, 1,
                                                   current_alignment, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
}

DDS_Long DDS_TypeCode_get_alignment(const DDS_TypeCode *type) {
  static const char *const METHOD = "DDS_TypeCode_get_alignment";
  DDSLog_precondition(SUB, METHOD, type == (0), return 0);
  SizeWalk w(METHOD, false, false);
  // The walk is used for its reads and its log name. The result can be -1, for a value type
  // without members, as well as 0 on failure.
  return alignmentOf(&w, type, 0);
}

DDS_Boolean DDS_TypeCode_has_mutabe_aggregation_type(const DDS_TypeCode *type, DDS_ExceptionCode_t *ex) {
  setCode(ex, 0);
  if (type == nullptr) {
    setCode(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return DDS_BOOLEAN_FALSE;
  }
  // The code pointer goes into the search as it is, null included, and so decides whether a failed
  // read ends it. A false result needs a look at the code when there is one.
  MutableSearch search{ex};
  return search.search(type, 0) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TypeCode_is_type_keyed(const DDS_TypeCode *type) {
  DDSLog_precondition(SUB, "DDS_TypeCode_is_type_keyed", type == (0), return DDS_BOOLEAN_FALSE);
  return keyedType(type, 0) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TypeCode_is_type_raw(const DDS_TypeCode *type) {
  DDSLog_precondition(SUB, "DDS_TypeCode_is_type_raw", type == (0), return DDS_BOOLEAN_FALSE);
  SizeWalk w("DDS_TypeCode_is_type_raw", false, false);
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  int depth = 0;
  // resolve moves this function's own copy of the pointer, so an alias of a raw-byte type counts
  // as raw. A failed read is logged and answers false.
  if (!w.resolve(&type, &kind, &depth)) return DDS_BOOLEAN_FALSE;
  return kind == QEX_CDR_TK_RAW_BYTES || kind == QEX_CDR_TK_RAW_BYTES_KEYED ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_UnsignedLong DDS_TypeCode_total_member_count(const DDS_TypeCode *type, DDS_ExceptionCode_t *ex) {
  setCode(ex, 0);
  if (type == nullptr) {
    setCode(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return 0;
  }
  const DDS_Long total = totalMemberCount(type, ex, 0);
  // The internal -1 becomes 0, which is also the count of an empty type; the code tells them
  // apart.
  return total < 0 ? 0 : static_cast<DDS_UnsignedLong>(total);
}

DDS_Long DDS_TypeCode_select_default_discriminator(const DDS_TypeCode *type, DDS_ExceptionCode_t *ex) {
  setCode(ex, 0);
  if (type == nullptr) {
    setCode(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return 0;
  }
  const QEXCdrTypeCode *memberType = nullptr;
  int32_t discriminator = 0;
  int32_t memberId = 0;
  // The call also yields the chosen member's type and id, which are not used here. On failure the
  // result is 0, which may be a valid discriminator, so the code has to be checked.
  if (!QEXCdrTypeCode_selectDefaultDiscriminator(type, &memberType, &discriminator, &memberId)) {
    setCode(ex, kBadTypeCode);
    return 0;
  }
  return discriminator;
}

const char *DDS_TypeCode_lookup_enum_value(const DDS_TypeCode *type, DDS_Long value, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCode_lookup_enum_value";
  setCode(ex, DDS_EXCEPTION_NONE);
  // A local code is needed because ex may be null, and because a null result has two meanings:
  // with NONE no enumerator has the value, with another code the lookup failed.
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  const DDS_Long index = DDS_TypeCode_find_member_by_label(type, value, &code);
  if (code != DDS_EXCEPTION_NONE) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_ERROR_ds, static_cast<int>(code), "find_member_by_label");
    setCode(ex, code);
    return nullptr;
  }
  // This has to come before the cast to an unsigned index. It leaves ex at NONE and logs nothing,
  // since an unknown value is an ordinary answer.
  if (index < 0) return nullptr;  // no enumerator has that value
  const char *name = DDS_TypeCode_member_name(type, static_cast<DDS_UnsignedLong>(index), &code);
  if (name == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_ERROR_ds, static_cast<int>(code), "member_name");
    setCode(ex, code);
  }
  return name;
}
