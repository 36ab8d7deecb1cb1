// Test support of the size tests: an independent CDR encoder of random samples of a type, and a
// generator of random record-form type codes built as the core's tests build them.
//
// The encoder writes what the data representation texts give for plain CDR and for the parameter
// list encoding of mutable types and optional members:
// - primitives at their natural alignment (wide characters in 4 bytes, long double in 16);
// - strings as a 4-aligned length word (characters + 1), the characters and a terminating zero;
//   wide strings the same with 4-byte characters (the terminator too);
// - sequences as a 4-aligned length word and the elements; arrays as all their elements;
// - unions as the discriminator and the selected member;
// - a member of a mutable struct or union, and an optional member of any other struct, as a
//   4-aligned parameter header (4 bytes: id and length; 12 bytes in the extended form: the
//   extended id 0x3F01, a length, the 4-byte id and the 4-byte length) followed by the member's
//   value encoded with its own alignment origin; an absent optional member of a mutable type is
//   left out, an absent optional member of another struct keeps its header with length 0;
// - a mutable struct or union ends with the 4-byte sentinel.
// The extended header is used where a member's length is not known to fit 16 bits up front: an
// id above 0x3F00, or a member whose type (aliases resolved) is not primitive.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "types/tests/type_code_builder.h"
#include "types/type_code.h"

namespace tcsize {

struct Encoder {
  std::vector<uint8_t> bytes;

  void pad(size_t n) {
    while (bytes.size() % n != 0) bytes.push_back(0);
  }
  void put(size_t alignment, size_t size, uint64_t value) {
    pad(alignment);
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(i < 8 ? value >> (8 * i) : 0));
  }
  void append(const Encoder &inner) { bytes.insert(bytes.end(), inner.bytes.begin(), inner.bytes.end()); }
  void header(bool extended, int32_t id, size_t length) {
    pad(4);
    if (extended) {
      put(2, 2, 0x3F01);
      put(2, 2, 8);
      put(4, 4, static_cast<uint32_t>(id));
      put(4, 4, length);
    } else {
      put(2, 2, static_cast<uint32_t>(id));
      put(2, 2, length);
    }
  }
  void sentinel() {
    pad(4);
    put(2, 2, 0x3F02);
    put(2, 2, 0);
  }
};

inline QEXCdrTCKind kindOf(const QEXCdrTypeCode *tc) {
  QEXCdrTCKind k = QEX_CDR_TK_NULL;
  QEXCdrTypeCode_get_kind(tc, &k);
  return k;
}

inline const QEXCdrTypeCode *resolved(const QEXCdrTypeCode *tc) {
  while (kindOf(tc) == QEX_CDR_TK_ALIAS) tc = QEXCdrTypeCode_get_content_type(tc);
  return tc;
}

inline bool primitiveLayout(QEXCdrTCKind k, size_t *alignment, size_t *size) {
  switch (k) {
    case QEX_CDR_TK_CHAR: case QEX_CDR_TK_OCTET: case QEX_CDR_TK_BOOLEAN: *alignment = *size = 1; return true;
    case QEX_CDR_TK_SHORT: case QEX_CDR_TK_USHORT: *alignment = *size = 2; return true;
    case QEX_CDR_TK_LONG: case QEX_CDR_TK_ULONG: case QEX_CDR_TK_FLOAT: case QEX_CDR_TK_ENUM: case QEX_CDR_TK_WCHAR:
      *alignment = *size = 4;
      return true;
    case QEX_CDR_TK_LONGLONG: case QEX_CDR_TK_ULONGLONG: case QEX_CDR_TK_DOUBLE: *alignment = *size = 8; return true;
    case QEX_CDR_TK_LONGDOUBLE: *alignment = 8; *size = 16; return true;
    default: return false;
  }
}

inline bool extendedHeader(const QEXCdrTypeCode *memberType, int32_t id) {
  size_t a = 0, s = 0;
  return id > 0x3F00 || !primitiveLayout(kindOf(resolved(memberType)), &a, &s);
}

// Encodes one random sample of tc at the end of e.
class SampleWriter {
 public:
  explicit SampleWriter(std::mt19937_64 &rng) : rng_(rng) {}

  void write(const QEXCdrTypeCode *tc, Encoder &e) {
    tc = resolved(tc);
    const QEXCdrTCKind k = kindOf(tc);
    size_t alignment = 0, size = 0;
    if (primitiveLayout(k, &alignment, &size)) {
      e.put(alignment, size, rng_());
      return;
    }
    switch (k) {
      case QEX_CDR_TK_STRING:
      case QEX_CDR_TK_WSTRING: {
        const size_t n = pick(tc->_length);
        const size_t width = k == QEX_CDR_TK_STRING ? 1 : 4;
        e.put(4, 4, n + 1);
        for (size_t i = 0; i <= n; ++i) e.put(width, width, i == n ? 0 : 'a' + i % 26);
        return;
      }
      case QEX_CDR_TK_SEQUENCE: {
        const size_t n = pick(tc->_length);
        e.put(4, 4, n);
        for (size_t i = 0; i < n; ++i) write(tc->_typeCode, e);
        return;
      }
      case QEX_CDR_TK_ARRAY: {
        size_t n = 1;
        if (tc->_dimensionCount == 1) n = tc->_length;
        for (uint32_t d = 0; tc->_dimensionCount > 1 && d < tc->_dimensionCount; ++d) n *= tc->_dimensions[d];
        for (size_t i = 0; i < n; ++i) write(tc->_typeCode, e);
        return;
      }
      case QEX_CDR_TK_UNION:
        writeUnion(tc, e);
        return;
      case QEX_CDR_TK_VALUE:
        if (kindOf(tc->_typeCode) != QEX_CDR_TK_NULL) write(tc->_typeCode, e);
        writeMembers(tc, e);
        return;
      case QEX_CDR_TK_STRUCT:
        writeMembers(tc, e);
        return;
      default:
        ADD_FAILURE() << "the encoder has no form for kind " << k;
    }
  }

 private:
  // A length from 0 to the bound, small ones likelier (and never above 6).
  size_t pick(uint32_t bound) {
    const size_t top = bound < 6 ? bound : 6;
    return std::uniform_int_distribution<size_t>(0, top)(rng_);
  }
  bool coin() { return (rng_() & 1) != 0; }
  static bool isMutable(const QEXCdrTypeCode *tc) { return (tc->_kind & QEX_CDR_TYPE_CODE_MUTABLE) != 0; }

  // A member's value after its parameter header, with its own alignment origin.
  void parameter(const QEXCdrTypeCode *type, int32_t id, Encoder &e, bool present) {
    Encoder inner;
    if (present) write(type, inner);
    e.header(extendedHeader(type, id), id, inner.bytes.size());
    e.append(inner);
  }

  void writeMembers(const QEXCdrTypeCode *tc, Encoder &e) {
    const bool m = isMutable(tc);
    for (uint32_t i = 0; i < tc->_memberCount; ++i) {
      const QEXCdrTypeCodeMember &member = tc->_members[i];
      const bool optional = !QEXCdrTypeCodeMember_flagsAreRequired(member._flags);
      const bool present = !optional || coin();
      if (m) {
        if (present) parameter(member._typeCode, member._id, e, true);
      } else if (optional) {
        parameter(member._typeCode, member._id, e, present);
      } else {
        write(member._typeCode, e);
      }
    }
    if (m) e.sentinel();
  }

  void writeUnion(const QEXCdrTypeCode *tc, Encoder &e) {
    const uint32_t chosen = std::uniform_int_distribution<uint32_t>(0, tc->_memberCount - 1)(rng_);
    const QEXCdrTypeCodeMember &member = tc->_members[chosen];
    if (isMutable(tc)) {
      parameter(tc->_typeCode, 0, e, true);
      parameter(member._typeCode, member._id, e, true);
      e.sentinel();
    } else {
      write(tc->_typeCode, e);
      write(member._typeCode, e);
    }
  }

  std::mt19937_64 &rng_;
};

// Random record-form type codes (no sparse types: they have no CDR form of their own).
class TypeGenerator {
 public:
  explicit TypeGenerator(std::mt19937_64 &rng, bool withOptional = true) : rng_(rng), optional_(withOptional) {}

  QEXCdrTypeCode *make(int depth = 0) {
    const int choice = depth >= 3 ? 0 : std::uniform_int_distribution<int>(0, 9)(rng_);
    switch (choice) {
      case 0:
      case 1:
        return primitive();
      case 2:
        return tctest::stringOf(below(9), coin());
      case 3:
        return tctest::sequenceOf(make(depth + 1), below(5));
      case 4:
        return coin() ? tctest::arrayOf(make(depth + 1), {below(3) + 1})
                      : tctest::arrayOf(make(depth + 1), {below(2) + 1, below(3) + 1});
      case 5:
      case 6:
        return structType(depth);
      case 7:
        return unionType(depth);
      case 8:
        return valueType(depth, 0);
      default:
        return tctest::aliasOf(name("Alias"), make(depth + 1));
    }
  }

 private:
  uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  bool coin() { return (rng_() & 1) != 0; }
  const char *name(const char *prefix) {
    names_.push_back(std::string(prefix) + std::to_string(names_.size()));
    return names_.back().c_str();
  }
  uint32_t extensibility() {
    static const uint32_t forms[] = {QEX_CDR_TYPE_CODE_FINAL, 0, QEX_CDR_TYPE_CODE_MUTABLE};
    return forms[below(3)];
  }

  QEXCdrTypeCode *primitive() {
    static QEXCdrTypeCode *const kinds[] = {
        &QEX_CDR_BOOLEAN_TYPE_CODE, &QEX_CDR_OCTET_TYPE_CODE,    &QEX_CDR_SHORT_TYPE_CODE,
        &QEX_CDR_USHORT_TYPE_CODE,  &QEX_CDR_LONG_TYPE_CODE,     &QEX_CDR_ULONG_TYPE_CODE,
        &QEX_CDR_LONGLONG_TYPE_CODE, &QEX_CDR_ULONGLONG_TYPE_CODE, &QEX_CDR_FLOAT_TYPE_CODE,
        &QEX_CDR_DOUBLE_TYPE_CODE,  &QEX_CDR_LONGDOUBLE_TYPE_CODE, &QEX_CDR_CHAR_TYPE_CODE,
        &QEX_CDR_WCHAR_TYPE_CODE};
    if (below(14) == 13) return tctest::enumOf(name("Enum"), {{"A", 1}, {"B", 5}});
    return kinds[below(13)];
  }

  std::vector<tctest::M> members(int depth, bool allowOptional) {
    std::vector<tctest::M> list;
    const uint32_t n = below(4) + 1;
    for (uint32_t i = 0; i < n; ++i) {
      tctest::M m{name("m")};
      m.type = make(depth + 1);
      if (allowOptional && below(4) == 0) m.flags = QEX_CDR_TYPE_CODE_NONKEY_MEMBER;
      list.push_back(m);
    }
    return list;
  }

  QEXCdrTypeCode *structType(int depth) {
    return tctest::structOf(name("S"), members(depth, optional_), extensibility());
  }

  QEXCdrTypeCode *unionType(int depth) {
    static QEXCdrTypeCode *const discriminators[] = {&QEX_CDR_LONG_TYPE_CODE, &QEX_CDR_SHORT_TYPE_CODE,
                                                    &QEX_CDR_OCTET_TYPE_CODE};
    std::vector<tctest::M> list = members(depth, false);
    for (size_t i = 0; i < list.size(); ++i) list[i].labels = {static_cast<int32_t>(i + 1)};
    const int32_t defaultIndex = coin() ? static_cast<int32_t>(below(static_cast<uint32_t>(list.size()))) : -1;
    const uint32_t ext = coin() ? QEX_CDR_TYPE_CODE_MUTABLE : QEX_CDR_TYPE_CODE_FINAL;
    return tctest::unionOf(name("U"), discriminators[below(3)], defaultIndex, list, ext);
  }

  QEXCdrTypeCode *valueType(int depth, int bases) {
    QEXCdrTypeCode *base = bases < 1 && coin() ? valueType(depth + 1, bases + 1) : nullptr;
    QEXCdrTypeCode *tc = tctest::valueOf(name("V"), base, QEX_CDR_VM_NONE, members(depth, optional_),
                                         base != nullptr ? static_cast<int32_t>(base->_memberCount) : 0);
    tc->_kind |= extensibility();
    return tc;
  }

  std::mt19937_64 &rng_;
  bool optional_;
  std::deque<std::string> names_;  // stable addresses: members keep their name pointers
};

}  // namespace tcsize
