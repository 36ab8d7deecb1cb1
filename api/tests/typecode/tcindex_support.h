// Test helpers for member lookup and the indexed conversion: type codes built through the factory,
// their serialized form from the core's writer, hand-made serialized bytes for malformed peers, and
// a heap balance check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "api/typecode/typecode_factory.h"
#include "api/typecode/typecode_index.h"
#include "cdr/stream.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_index.h"
#include "platform/heap.h"
#include "types/tests/type_code_builder.h"
#include "types/type_code.h"

namespace korvane::test::tcindex {

inline DDS_TypeCodeFactory *factory() { return DDS_TypeCodeFactory_get_instance(); }

// Deletes a type code the test made, unless it is a built-in record.
struct TypeCodeDeleter {
  void operator()(DDS_TypeCode *tc) const {
    if (tc != nullptr && !DDS_TypeCodeFactory_is_builtin_tcI(factory(), tc)) {
      DDS_TypeCodeFactory_delete_tc(factory(), tc, nullptr);
    }
  }
};

inline DDS_TypeCode *structType(const char *name, DDS_ExtensibilityKind extensibility = DDS_EXTENSIBLE_EXTENSIBILITY) {
  DDS_StructMemberSeq none;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_struct_tc_ex(factory(), name, extensibility, &none, &ex);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
  return tc;
}

inline void addMember(DDS_TypeCode *tc, const char *name, DDS_Long id, const DDS_TypeCode *type,
                      DDS_Octet flags = DDS_MEMBER_FLAG_REQUIRED) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode_add_member(tc, name, id, type, flags, &ex);
  ASSERT_EQ(ex, DDS_EXCEPTION_NONE) << name;
}

inline DDS_TypeCode *enumType(const char *name, std::initializer_list<std::pair<const char *, DDS_Long>> enumerators) {
  DDS_EnumMemberSeq members;
  members.ensure_length(static_cast<int32_t>(enumerators.size()), static_cast<int32_t>(enumerators.size()));
  int32_t i = 0;
  for (const auto &e : enumerators) {
    members[i].name = const_cast<char *>(e.first);
    members[i].ordinal = e.second;
    ++i;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_enum_tc(factory(), name, &members, &ex);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
  for (int32_t j = 0; j < members.length(); ++j) members[j].name = nullptr;  // borrowed
  return tc;
}

struct UnionCase {
  const char *name;
  std::vector<DDS_Long> labels;
  const DDS_TypeCode *type;
};

inline DDS_TypeCode *unionType(const char *name, DDS_Long defaultIndex, const std::vector<UnionCase> &cases,
                               DDS_ExtensibilityKind extensibility = DDS_EXTENSIBLE_EXTENSIBILITY) {
  DDS_UnionMemberSeq members;
  members.ensure_length(static_cast<int32_t>(cases.size()), static_cast<int32_t>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    DDS_UnionMember &m = members[static_cast<int32_t>(i)];
    m.name = const_cast<char *>(cases[i].name);
    m.type = const_cast<DDS_TypeCode *>(cases[i].type);
    m.labels.ensure_length(static_cast<int32_t>(cases[i].labels.size()), static_cast<int32_t>(cases[i].labels.size()));
    for (size_t j = 0; j < cases[i].labels.size(); ++j) m.labels[static_cast<int32_t>(j)] = cases[i].labels[j];
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_union_tc_ex(
      factory(), name, extensibility, DDS_TypeCodeFactory_get_primitive_tc(factory(), DDS_TK_LONG), defaultIndex,
      &members, &ex);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
  for (int32_t j = 0; j < members.length(); ++j) {
    members[j].name = nullptr;
    members[j].type = nullptr;
  }
  return tc;
}

inline const DDS_TypeCode *primitive(DDS_TCKind kind) { return DDS_TypeCodeFactory_get_primitive_tc(factory(), kind); }

// The serialized form the core writes (little-endian, from offset 0).
inline std::vector<char> serialized(const DDS_TypeCode *tc) {
  int ok = 0;
  std::vector<char> bytes = tctest::serialize(tc, 1, &ok);
  if (!ok) ADD_FAILURE() << "type code not serializable";
  return bytes;
}

using tctest::asTypeCode;

// Little-endian builder of serialized type codes by hand (host order: the marker bit falls in the
// last byte of the kind word), aligned from the start of the outermost type code.
class StreamBytes {
 public:
  StreamBytes &u8(uint8_t v) {
    bytes_.push_back(static_cast<char>(v));
    return *this;
  }
  StreamBytes &u16(uint16_t v) {
    align(2);
    return raw(&v, 2);
  }
  StreamBytes &u32(uint32_t v) {
    align(4);
    return raw(&v, 4);
  }
  StreamBytes &str(const std::string &s) {
    u32(static_cast<uint32_t>(s.size() + 1));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back('\0');
    return *this;
  }
  StreamBytes &align(size_t a) {
    while (bytes_.size() % a != 0) bytes_.push_back('\0');
    return *this;
  }
  StreamBytes &raw(const void *p, size_t n) {
    const char *c = static_cast<const char *>(p);
    bytes_.insert(bytes_.end(), c, c + n);
    return *this;
  }
  // Starts a type code: kind word with the marker, and a length field patched by end().
  size_t begin(uint32_t kindWord) {
    u32(kindWord | 0x80000000u);
    size_t at = bytes_.size();
    u16(0);
    return at;
  }
  // A length field (of a type code, member or representation) at `at`, covering what followed it.
  void end(size_t at) {
    uint16_t length = static_cast<uint16_t>(bytes_.size() - at - 2);
    memcpy(&bytes_[at], &length, 2);
  }
  size_t size() const { return bytes_.size(); }
  std::vector<char> &bytes() { return bytes_; }

 private:
  std::vector<char> bytes_;
};

// Blocks allocated and not released since construction.
class HeapBalance {
 public:
  HeapBalance() : start_(QEXOsapiHeap_g_outstandingAllocations.load()) {}
  int64_t outstanding() const { return QEXOsapiHeap_g_outstandingAllocations.load() - start_; }

 private:
  int64_t start_;
};

}  // namespace korvane::test::tcindex
