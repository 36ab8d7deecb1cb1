// Test helpers: static type codes built on the heap as run-time type codes are (so that the destroyer
// frees them), their serialized form in either byte order, a dump of every accessor's answer, and
// heap blocks of an exact length.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/tests/log_capture.h"
#include "types/type_code.h"

namespace tctest {

// The platform's log capture with the CDR module's masks (where the type codes log) fully enabled.
class LogCapture : public korvane::test::LogCapture {
 public:
  LogCapture() { openModule(&QEXCdrLog_getBitmaps, &QEXCdrLog_setBitmaps); }
};

// A null text stays null, which is how unnamed kinds such as strings and sequences are built. The
// allocator is given the length without the terminator, while the copy includes it. The result
// belongs to the type code or member that stores it.
inline char *heapString(const char *text) {
  if (text == nullptr) return nullptr;
  char *s = nullptr;
  QEXOsapiHeap_allocateString(&s, strlen(text));
  memcpy(s, text, strlen(text) + 1);
  return s;
}

// Primitive type codes such as QEX_CDR_LONG_TYPE_CODE are shared objects whose addresses the tests
// pass around directly, so they must not reach the destroyer. The other codes go to it as a whole
// tree, so only the outermost one may be held in an Owned.
struct Deleter {
  void operator()(QEXCdrTypeCode *tc) const {
    if (tc != nullptr && !QEXCdrTypeCode_isPrimitive(tc)) QEXCdrTypeCode_destroyTypeCode(tc);
  }
};
using Owned = std::unique_ptr<QEXCdrTypeCode, Deleter>;

// Sets only the kind, the default index and the name; the builders below fill in what their kind
// uses and leave the other fields as the allocation gave them. The default index of -1 means no
// default member, and unionOf replaces it.
inline QEXCdrTypeCode *newTypeCode(uint32_t kind, const char *name = nullptr) {
  QEXCdrTypeCode *tc = nullptr;
  QEXOsapiHeap_allocateStructure(&tc, "struct QEXCdrTypeCode");
  tc->_kind = kind;
  tc->_defaultIndex = -1;
  tc->_name = heapString(name);
  return tc;
}

// One member as the tests describe it; the type is owned by the member once built.
struct M {
  const char *name;
  // A null type is what enumerators have. A primitive's address is stored as it is, while a built
  // type is handed over and must not be used for a second member.
  QEXCdrTypeCode *type = nullptr;
  // Counts only when setMembers is called directly: structOf, valueOf and unionOf overwrite it
  // from the member's position.
  int32_t id = 0;
  uint8_t flags = QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER;
  std::vector<int32_t> labels = {};
  int32_t ordinal = 0;
  // -1 marks a member that is no bitfield; 0 cannot, since it is a bitfield of width 0.
  int16_t bits = -1;
  uint8_t isPointer = 0;
  int16_t visibility = QEX_CDR_PUBLIC_MEMBER;
};

// A key member, an optional member, and a union member of one label.
inline M key(const char *name, QEXCdrTypeCode *type) {
  M m{name, type};
  m.flags = QEX_CDR_TYPE_CODE_KEY_MEMBER;
  return m;
}
inline M optional(const char *name, QEXCdrTypeCode *type) {
  M m{name, type};
  // M starts out as a required non-key member, so being optional has to be set explicitly.
  m.flags = QEX_CDR_TYPE_CODE_NONKEY_MEMBER;
  return m;
}
inline M label(const char *name, QEXCdrTypeCode *type, int32_t value) {
  M m{name, type};
  m.labels = {value};
  return m;
}

// Copies the names and labels to the heap but takes the type pointers over, so the caller's vector
// may go away afterwards while the types now belong to tc. An empty list sets the count to 0 and
// leaves the member array untouched.
inline void setMembers(QEXCdrTypeCode *tc, const std::vector<M> &members) {
  tc->_memberCount = static_cast<uint32_t>(members.size());
  if (members.empty()) return;
  QEXOsapiHeap_allocateArray(&tc->_members, members.size(), "struct QEXCdrTypeCodeMember");
  for (size_t i = 0; i < members.size(); ++i) {
    QEXCdrTypeCodeMember &m = tc->_members[i];
    const M &d = members[i];
    m._name = heapString(d.name);
    m._id = d.id;
    m._isPointer = d.isPointer;
    m._bits = d.bits;
    m._typeCode = d.type;
    m._ordinal = d.ordinal;
    m._flags = d.flags;
    m._visibility = d.visibility;
    // The member's own type, pointer flag and bits serve as its single representation; a test that
    // needs several attaches an array and raises this count.
    m._representationCount = 1;
    // The last argument asks for a copy, needed because the labels live in a vector that dies with
    // the builder call. Without labels the call is skipped: data() of an empty vector may be null,
    // and set_labels refuses a null pointer.
    if (!d.labels.empty()) QEXCdrTypeCodeMember_set_labels(&m, d.labels.data(), static_cast<uint32_t>(d.labels.size()), 1);
  }
}

// A struct whose member ids follow their positions (as the serialized form gives them back).
inline QEXCdrTypeCode *structOf(const char *name, std::vector<M> members, uint32_t extensibility = 0) {
  // The extensibility flag shares a word with the kind, so it is combined with it. With 0 the type
  // reads back as extensible.
  QEXCdrTypeCode *tc = newTypeCode(QEX_CDR_TK_STRUCT | extensibility, name);
  for (size_t i = 0; i < members.size(); ++i) members[i].id = static_cast<int32_t>(i);
  setMembers(tc, members);
  return tc;
}

// A type without a base refers to the null type code rather than holding a null pointer. A given
// base becomes part of the new type. firstId lets the ids go on after those of the base: with
// firstId 3, two members get the ids 3 and 4.
inline QEXCdrTypeCode *valueOf(const char *name, QEXCdrTypeCode *base, int16_t modifier, std::vector<M> members,
                               int32_t firstId = 0) {
  QEXCdrTypeCode *tc = newTypeCode(QEX_CDR_TK_VALUE, name);
  tc->_typeCode = base != nullptr ? base : &QEX_CDR_NULL_TYPE_CODE;
  tc->_typeModifier = modifier;
  for (size_t i = 0; i < members.size(); ++i) members[i].id = firstId + static_cast<int32_t>(i);
  setMembers(tc, members);
  return tc;
}

// A union whose member ids are 1, 2, ... (as the serialized form gives them back).
inline QEXCdrTypeCode *unionOf(const char *name, QEXCdrTypeCode *discriminator, int32_t defaultIndex,
                               std::vector<M> members, uint32_t extensibility = 0) {
  QEXCdrTypeCode *tc = newTypeCode(QEX_CDR_TK_UNION | extensibility, name);
  tc->_typeCode = discriminator;
  // This is a member position counted from 0, while the ids below start at 1: default index 1
  // means the member with id 2.
  tc->_defaultIndex = defaultIndex;
  for (size_t i = 0; i < members.size(); ++i) {
    members[i].id = static_cast<int32_t>(i) + 1;
    // Any flags set by the caller, for example through key(), are dropped here.
    members[i].flags = 0;
  }
  setMembers(tc, members);
  return tc;
}

// Enumerators are stored as members without a type, the value going into the ordinal. {"DONE", 1}
// becomes a member named DONE with ordinal 1; the ids all stay 0, as nothing here numbers them.
inline QEXCdrTypeCode *enumOf(const char *name, std::vector<std::pair<const char *, int32_t>> enumerators,
                              uint32_t extensibility = 0) {
  QEXCdrTypeCode *tc = newTypeCode(QEX_CDR_TK_ENUM | extensibility, name);
  std::vector<M> members;
  for (auto &e : enumerators) {
    M m{e.first};
    m.ordinal = e.second;
    m.flags = 0;
    members.push_back(m);
  }
  setMembers(tc, members);
  return tc;
}

// The kind alone tells wide from narrow; the bound goes into _length, the field that also holds a
// sequence's bound and the length of an array of one dimension.
inline QEXCdrTypeCode *stringOf(uint32_t bound, bool wide = false) {
  QEXCdrTypeCode *tc = newTypeCode(wide ? QEX_CDR_TK_WSTRING : QEX_CDR_TK_STRING);
  tc->_length = bound;
  return tc;
}

// The element type is taken over, not copied, so a built element may be passed to only one owner.
inline QEXCdrTypeCode *sequenceOf(QEXCdrTypeCode *element, uint32_t bound) {
  QEXCdrTypeCode *tc = newTypeCode(QEX_CDR_TK_SEQUENCE);
  tc->_typeCode = element;
  tc->_length = bound;
  return tc;
}

// One dimension is kept in _length, several in a heap array of their own: {5} gives count 1 and
// _length 5, while {2, 3} gives count 2 and _dimensions 2, 3 with _length left alone. A reader has
// to look at the count first. The element type is taken over.
inline QEXCdrTypeCode *arrayOf(QEXCdrTypeCode *element, std::vector<uint32_t> dimensions) {
  QEXCdrTypeCode *tc = newTypeCode(QEX_CDR_TK_ARRAY);
  tc->_typeCode = element;
  tc->_dimensionCount = static_cast<uint32_t>(dimensions.size());
  if (dimensions.size() == 1) {
    tc->_length = dimensions[0];
  } else if (dimensions.size() > 1) {
    QEXOsapiHeap_allocateArray(&tc->_dimensions, dimensions.size(), "QEXCdrUnsignedLong");
    memcpy(tc->_dimensions, dimensions.data(), dimensions.size() * sizeof(uint32_t));
  }
  return tc;
}

// isPointer marks the alias itself as a pointer, which prints as an asterisk before the alias
// name. The aliased type is taken over.
inline QEXCdrTypeCode *aliasOf(const char *name, QEXCdrTypeCode *type, uint8_t isPointer = 0) {
  QEXCdrTypeCode *tc = newTypeCode(QEX_CDR_TK_ALIAS, name);
  tc->_typeCode = type;
  tc->_isPointer = isPointer;
  return tc;
}

// The serialized form, written from offset 0 of a stream in the given byte order (1 little, 0 big).
inline std::vector<char> serialize(const QEXCdrTypeCode *tc, uint8_t endian, int *ok = nullptr) {
  std::vector<char> buffer(70000 + 8);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer.data(), static_cast<int32_t>(buffer.size()));
  QEXCdrStream_setEndian(&stream, endian);
  // The limit given to the serializer is 8 bytes below the size of the buffer.
  uint32_t maxSize = 70000;
  int written = QEXCdrTypeCode_serializeTypeCode(nullptr, tc, &stream, 0, 3, 1, &maxSize);
  if (ok != nullptr) *ok = written;
  // A failed serialization gives an empty vector, which must not be passed on to asTypeCode;
  // callers that expect a failure read it from ok.
  if (!written) return {};
  // The stream position points into the buffer, so the written length is the distance from its
  // start. Shrinking the vector then keeps just the serialized bytes.
  buffer.resize(static_cast<size_t>(stream._currentPosition - buffer.data()));
  return buffer;
}

// The accessors and the printer accept the serialized form through the same pointer type, so the
// bytes are viewed in place. The vector must outlive the pointer, and the pointer must not go into
// an Owned, as it is no heap type code.
inline const QEXCdrTypeCode *asTypeCode(const std::vector<char> &bytes) {
  return reinterpret_cast<const QEXCdrTypeCode *>(bytes.data());
}

// A heap block of exactly the given bytes, so that a read past its end is caught by the address
// sanitizer.
struct ExactBlock {
  // For length 0 one byte is still allocated while size stays 0; nothing is copied then, so bytes
  // may be null.
  explicit ExactBlock(const char *bytes, size_t length) : data(new char[length == 0 ? 1 : length]), size(length) {
    if (length > 0) memcpy(data.get(), bytes, length);
  }
  std::unique_ptr<char[]> data;
  size_t size;
};

// Every accessor's answer for a type code and, recursively, the type codes it refers to; a failed
// query shows as "x". Two type codes that answer alike give the same text.
// The query first, then its answer (argument order is unspecified).
#define TCTEST_ADD(WHAT, CALL, VALUE) \
  do {                                \
    bool ok_ = (CALL) != 0;           \
    add(WHAT, ok_, (VALUE));          \
  } while (0)

inline std::string dump(const QEXCdrTypeCode *tc, int depth = 0) {
  if (tc == nullptr) return "null";
  // Bounds the recursion for type codes that refer back to themselves or nest very deeply: levels
  // 0 to 20 are written out, the next shows as dots.
  if (depth > 20) return "...";
  std::string out;
  auto add = [&](const char *what, bool ok, long long value) {
    out += what;
    // The answer variables are reused from query to query, so after a failure one may still hold
    // an older value; writing x keeps that value out of the text.
    out += ok ? "=" + std::to_string(value) : std::string("=x");
    out += " ";
  };
  auto addText = [&](const char *what, const char *text) {
    out += what;
    out += text != nullptr ? std::string("=") + text : std::string("=x");
    out += " ";
  };
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  uint32_t u = 0;
  int32_t i32 = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  uint8_t b = 0;
  TCTEST_ADD("kind", QEXCdrTypeCode_get_kind(tc, &kind), kind);
  TCTEST_ADD("kindWord", QEXCdrTypeCode_getKindAndModifiers(tc, &u, 0), u);
  QEXCdrExtensibilityKind ext = FINAL_EXTENSIBILITY;
  TCTEST_ADD("ext", QEXCdrTypeCode_get_extensibility_kind(tc, &ext), ext);
  addText("name", QEXCdrTypeCode_get_name(tc));
  TCTEST_ADD("length", QEXCdrTypeCode_get_length(tc, &u), u);
  TCTEST_ADD("dims", QEXCdrTypeCode_get_array_dimension_count(tc, &u), u);
  // Four dimensions are asked for whatever the count is, so the answers past the last dimension,
  // and for kinds that are no arrays, are compared too.
  for (int32_t d = 0; d < 4; ++d) TCTEST_ADD("dim", QEXCdrTypeCode_get_array_dimension(tc, d, &u), u);
  out += "content{" + dump(QEXCdrTypeCode_get_content_type(tc), depth + 1) + "} ";
  out += "base{" + dump(QEXCdrTypeCode_get_concrete_base_type(tc), depth + 1) + "} ";
  out += "disc{" + dump(QEXCdrTypeCode_get_discriminator_label(tc), depth + 1) + "} ";
  TCTEST_ADD("modifier", QEXCdrTypeCode_get_type_modifier(tc, &i16), i16);
  TCTEST_ADD("default", QEXCdrTypeCode_get_default_index(tc, &i32), i32);
  TCTEST_ADD("aliasPointer", QEXCdrTypeCode_is_alias_pointer(tc, &b), b);
  TCTEST_ADD("indexed", QEXCdrTypeCode_is_indexed(tc, &b), b);
  // b still holds an earlier answer here. With 9 in it, an accessor that reports success without
  // writing its output shows up in the text.
  b = 9;
  TCTEST_ADD("keyed", QEXCdrTypeCode_is_keyed(tc, &b), b);
  uint32_t count = 0;
  TCTEST_ADD("members", QEXCdrTypeCode_get_member_count(tc, &count), count);
  // Goes one index past the last member, so that out-of-range answers are part of the dump: 2
  // members give the indexes 0, 1 and 2. If the count query fails, count stays 0 and only index 0
  // is asked for.
  for (int32_t m = 0; m < static_cast<int32_t>(count) + 1; ++m) {
    out += "\n  [" + std::to_string(m) + "] ";
    addText("name", QEXCdrTypeCode_get_member_name(tc, m));
    TCTEST_ADD("flags", QEXCdrTypeCode_get_member_flags(tc, m, &b), b);
    TCTEST_ADD("key", QEXCdrTypeCode_is_member_key(tc, m, &b), b);
    TCTEST_ADD("required", QEXCdrTypeCode_is_member_required(tc, m, &b), b);
    TCTEST_ADD("pointer", QEXCdrTypeCode_is_member_pointer(tc, m, &b), b);
    TCTEST_ADD("bitfield", QEXCdrTypeCode_is_member_bitfield(tc, m, &b), b);
    TCTEST_ADD("bits", QEXCdrTypeCode_get_member_bitfield_bits(tc, m, &i16), i16);
    TCTEST_ADD("visibility", QEXCdrTypeCode_get_member_visibility(tc, m, &i16), i16);
    TCTEST_ADD("ordinal", QEXCdrTypeCode_get_member_ordinal(tc, m, &i32), i32);
    uint32_t labels = 0;
    TCTEST_ADD("labels", QEXCdrTypeCode_get_member_label_count(tc, m, &labels), labels);
    for (int32_t l = 0; l < static_cast<int32_t>(labels) + 1; ++l) TCTEST_ADD("label", QEXCdrTypeCode_get_member_label(tc, m, l, &i32), i32);
    // u16 is shared by all members and bounds the loop below; without the reset, a failed query
    // would reuse the count of the member before.
    u16 = 0;
    TCTEST_ADD("reps", QEXCdrTypeCode_get_representation_count(tc, m, &u16), u16);
    for (int32_t r = 0; r < static_cast<int32_t>(u16) + 1; ++r) {
      TCTEST_ADD("repId", QEXCdrTypeCode_get_representation_id(tc, m, r, &i32), i32);
      TCTEST_ADD("repBits", QEXCdrTypeCode_get_representation_bitfield_bits(tc, m, r, &i16), i16);
      TCTEST_ADD("repPointer", QEXCdrTypeCode_is_representation_pointer(tc, m, r, &b), b);
      TCTEST_ADD("repBitfield", QEXCdrTypeCode_is_representation_bitfield(tc, m, r, &b), b);
      out += "repType{" + dump(QEXCdrTypeCode_get_representation_type(tc, m, r), depth + 1) + "} ";
    }
    out += "type{" + dump(QEXCdrTypeCode_get_member_type(tc, m), depth + 1) + "} ";
  }
  return out;
}

}  // namespace tctest
