// Seeded random type codes built through the type-code factory, for tests that compare two ways
// of reading one type (indexed and linear lookups, sizes against encoded samples, copies).
//
// The seed is KORVANE_TEST_SEED when it is set (decimal or 0x-hex), else the clock; seed() prints
// it once per builder, so that a failing run can be repeated:
//   tcf_random::Builder b(tcf_random::seed());
//   DDS_TypeCode *tc = b.type();            // struct, union, enum, sparse or value at the top
//   ... DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), tc, nullptr);
// Every type code comes from the factory's create and add operations, is in record form, and is
// released with DDS_TypeCodeFactory_delete_tc. Member names are unique within their type, struct
// and value ids are automatic or explicit and unique, union labels are unique, sparse
// representation ids are unique and lie in 1..65519 or below 0.
#pragma once

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"

namespace tcf_random {

// The seed of this run: KORVANE_TEST_SEED, else the clock; printed.
inline uint64_t seed() {
  uint64_t value = 0;
  const char *text = std::getenv("KORVANE_TEST_SEED");
  if (text != nullptr && *text != '\0') {
    value = std::strtoull(text, nullptr, 0);
  } else {
    value = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  std::printf("random types: KORVANE_TEST_SEED=%" PRIu64 "\n", value);
  std::fflush(stdout);
  return value;
}

// What a builder may make; the defaults keep types small enough for exhaustive checks.
struct Limits {
  int maxDepth = 3;          // nesting of constructed types below the top
  int maxMembers = 8;        // members of a struct, value, union or sparse type
  int maxEnumerators = 6;
  int maxLabels = 3;         // labels of one union member
  int maxRepresentations = 3;
  bool unions = true;
  bool sparse = true;
  bool values = true;
  bool strings = true;       // strings, wide strings and sequences (variable size)
};

class Builder {
 public:
  explicit Builder(uint64_t seedValue, Limits limits = Limits()) : rng_(seedValue), limits_(limits) {}
  Builder(const Builder &) = delete;
  Builder &operator=(const Builder &) = delete;

  DDS_TypeCodeFactory *factory() const { return DDS_TypeCodeFactory_get_instance(); }
  std::mt19937_64 &rng() { return rng_; }
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool coin(int percent = 50) { return pick(1, 100) <= percent; }

  // A constructed type at the top: struct, union, enum, sparse or value.
  DDS_TypeCode *type() {
    std::vector<int> kinds = {0, 0, 2};
    if (limits_.unions) kinds.push_back(1);
    if (limits_.sparse) kinds.push_back(3);
    if (limits_.values) kinds.push_back(4);
    switch (kinds[static_cast<size_t>(pick(0, static_cast<int>(kinds.size()) - 1))]) {
      case 1: return unionType(0);
      case 2: return enumType();
      case 3: return sparseType(0);
      case 4: return valueType(0);
      default: return structType(0);
    }
  }

  // A struct with members of random types; ids automatic or explicit (unique).
  DDS_TypeCode *structType(int depth) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const std::string name = nextName("S");
    DDS_TypeCode *tc =
        DDS_TypeCodeFactory_create_struct_tc_ex(factory(), name.c_str(), extensibility(), nullptr, &ex);
    if (tc == nullptr) return nullptr;
    const int members = pick(1, limits_.maxMembers);
    int32_t nextId = pick(0, 3);
    for (int i = 0; i < members; ++i) {
      DDS_TypeCode *member = memberType(depth + 1);
      const std::string memberName = "m" + std::to_string(i);
      const bool automatic = coin(40);
      const int32_t id = automatic ? 0x7FFFFFFF : nextId;
      const DDS_Octet flags = coin(20) ? DDS_MEMBER_FLAG_KEY : (coin(15) ? 0 : DDS_MEMBER_FLAG_REQUIRED);
      const DDS_Long index = DDS_TypeCode_add_member(tc, memberName.c_str(), id, member, flags, &ex);
      if (!added(tc, member, index)) return nullptr;
      const DDS_Long actual = tc->_members[index]._id;
      nextId = actual + 1 + pick(0, 5);
    }
    return tc;
  }

  // A value type whose members keep random visibilities.
  DDS_TypeCode *valueType(int depth) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const std::string name = nextName("V");
    DDS_TypeCode *tc = DDS_TypeCodeFactory_create_value_tc_ex(factory(), name.c_str(), extensibility(),
                                                              DDS_VALUE_MODIFIER_NONE, nullptr, nullptr, &ex);
    if (tc == nullptr) return nullptr;
    const int members = pick(1, limits_.maxMembers);
    for (int i = 0; i < members; ++i) {
      DDS_TypeCode *member = memberType(depth + 1);
      const std::string memberName = "v" + std::to_string(i);
      const DDS_Long index =
          DDS_TypeCode_add_member_ex(tc, memberName.c_str(), 0x7FFFFFFF, member, DDS_MEMBER_FLAG_REQUIRED,
                                     coin() ? DDS_VISIBILITY_PUBLIC : DDS_VISIBILITY_PRIVATE, DDS_BOOLEAN_FALSE, -1,
                                     DDS_BOOLEAN_TRUE, &ex);
      if (!added(tc, member, index)) return nullptr;
    }
    return tc;
  }

  // A union over a long, short or enum discriminator; unique labels, sometimes a default member.
  DDS_TypeCode *unionType(int depth) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const int members = pick(1, limits_.maxMembers);
    DDS_UnionMemberSeq seq;
    if (!seq.ensure_length(members, members)) return nullptr;
    std::vector<DDS_TypeCode *> types;
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(members));
    int32_t label = pick(-3, 3);
    for (int i = 0; i < members; ++i) {
      DDS_UnionMember &m = seq[i];
      names.push_back("u" + std::to_string(i));
      m.name = const_cast<char *>(names.back().c_str());
      DDS_TypeCode *t = memberType(depth + 1);
      types.push_back(t);
      m.type = t;
      const int labelCount = pick(1, limits_.maxLabels);
      if (!m.labels.ensure_length(labelCount, labelCount)) break;
      for (int l = 0; l < labelCount; ++l) {
        m.labels[l] = label;
        label += pick(1, 4);
      }
    }
    const DDS_Long defaultIndex = coin(30) ? pick(0, members - 1) : -1;
    const DDS_TypeCode *discriminator = coin(70) ? &DDS_g_tc_long : &DDS_g_tc_short;
    const std::string name = nextName("U");
    DDS_TypeCode *tc = DDS_TypeCodeFactory_create_union_tc_ex(factory(), name.c_str(), extensibility(),
                                                              discriminator, defaultIndex, &seq, &ex);
    for (DDS_TypeCode *t : types) release(t);
    return tc;
  }

  // An enum with unique names and increasing, sometimes sparse, values.
  DDS_TypeCode *enumType() {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const int count = pick(1, limits_.maxEnumerators);
    DDS_EnumMemberSeq seq;
    if (!seq.ensure_length(count, count)) return nullptr;
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    int32_t ordinal = pick(0, 2);
    for (int i = 0; i < count; ++i) {
      names.push_back("E" + std::to_string(i));
      seq[i].name = const_cast<char *>(names.back().c_str());
      seq[i].ordinal = ordinal;
      ordinal += pick(1, 3);
    }
    const std::string name = nextName("E");
    return DDS_TypeCodeFactory_create_enum_tc_ex(factory(), name.c_str(), extensibility(), &seq, &ex);
  }

  // A sparse value type whose members have one or more representations with unique ids.
  DDS_TypeCode *sparseType(int depth) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const std::string name = nextName("P");
    DDS_TypeCode *tc = DDS_TypeCodeFactory_create_sparse_tc(factory(), name.c_str(), DDS_VALUE_MODIFIER_NONE,
                                                            nullptr, &ex);
    if (tc == nullptr) return nullptr;
    const int members = pick(1, limits_.maxMembers);
    int32_t id = pick(1, 10);
    for (int i = 0; i < members; ++i) {
      const std::string memberName = "p" + std::to_string(i);
      DDS_TypeCode *member = memberType(depth + 1);
      // Now and then a negative id (allowed for sparse members).
      const int32_t memberId = coin(10) ? -id : id;
      id += pick(1, 7);
      DDS_Long index = DDS_TypeCode_add_member_ex(tc, memberName.c_str(), memberId, member, DDS_MEMBER_FLAG_REQUIRED,
                                                  DDS_VISIBILITY_PUBLIC, DDS_BOOLEAN_FALSE, -1, DDS_BOOLEAN_TRUE, &ex);
      if (!added(tc, member, index)) return nullptr;
      const int extra = pick(0, limits_.maxRepresentations - 1);
      for (int r = 0; r < extra; ++r) {
        DDS_TypeCode *rep = memberType(depth + 1);
        index = DDS_TypeCode_add_member_representation(tc, memberName.c_str(), id, rep, &ex);
        id += pick(1, 7);
        if (!added(tc, rep, index)) return nullptr;
      }
    }
    return tc;
  }

  // A member type: mostly primitives, then strings, sequences, arrays, aliases and nested
  // constructed types while the depth allows. Built-in records come back as they are (release()
  // leaves them alone).
  DDS_TypeCode *memberType(int depth) {
    static const DDS_TCKind primitives[] = {DDS_TK_SHORT,     DDS_TK_LONG,      DDS_TK_USHORT,   DDS_TK_ULONG,
                                            DDS_TK_FLOAT,     DDS_TK_DOUBLE,    DDS_TK_BOOLEAN,  DDS_TK_CHAR,
                                            DDS_TK_OCTET,     DDS_TK_LONGLONG,  DDS_TK_ULONGLONG, DDS_TK_WCHAR};
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const int choice = depth >= limits_.maxDepth ? pick(0, 5) : pick(0, 11);
    switch (choice) {
      case 6:
        if (limits_.strings) {
          return coin(80) ? DDS_TypeCodeFactory_create_string_tc(factory(), static_cast<DDS_UnsignedLong>(pick(1, 40)), &ex)
                          : DDS_TypeCodeFactory_create_wstring_tc(factory(), static_cast<DDS_UnsignedLong>(pick(1, 10)), &ex);
        }
        break;
      case 7:
        if (limits_.strings) {
          DDS_TypeCode *element = memberType(depth + 1);
          DDS_TypeCode *tc = DDS_TypeCodeFactory_create_sequence_tc(
              factory(), static_cast<DDS_UnsignedLong>(pick(1, 5)), element, &ex);
          release(element);
          return tc;
        }
        break;
      case 8: {
        DDS_UnsignedLongSeq dims;
        const int n = pick(1, 2);
        if (!dims.ensure_length(n, n)) break;
        for (int d = 0; d < n; ++d) dims[d] = static_cast<DDS_UnsignedLong>(pick(1, 3));
        DDS_TypeCode *element = memberType(depth + 1);
        DDS_TypeCode *tc = DDS_TypeCodeFactory_create_array_tc(factory(), &dims, element, &ex);
        release(element);
        return tc;
      }
      case 9: {
        DDS_TypeCode *original = memberType(depth + 1);
        const std::string name = nextName("A");
        DDS_TypeCode *tc = DDS_TypeCodeFactory_create_alias_tc(factory(), name.c_str(), original, DDS_BOOLEAN_FALSE, &ex);
        release(original);
        return tc;
      }
      case 10:
        return coin(70) ? structType(depth) : enumType();
      case 11:
        if (limits_.unions) return unionType(depth);
        return structType(depth);
      default:
        break;
    }
    const size_t count = sizeof(primitives) / sizeof(primitives[0]);
    return DDS_TypeCodeFactory_get_primitive_tc(factory(), primitives[static_cast<size_t>(pick(0, static_cast<int>(count) - 1))]);
  }

  // Releases the member type just added to tc; false, with tc released too, where the addition
  // failed.
  bool added(DDS_TypeCode *tc, DDS_TypeCode *member, DDS_Long index) {
    release(member);
    if (index >= 0) return true;
    release(tc);
    return false;
  }

  // Releases a type code made here (built-in records and null are left alone).
  void release(DDS_TypeCode *tc) {
    if (tc != nullptr) DDS_TypeCodeFactory_delete_tc(factory(), tc, nullptr);
  }

 private:
  DDS_ExtensibilityKind extensibility() {
    switch (pick(0, 2)) {
      case 0: return DDS_FINAL_EXTENSIBILITY;
      case 1: return DDS_EXTENSIBLE_EXTENSIBILITY;
      default: return DDS_MUTABLE_EXTENSIBILITY;
    }
  }
  std::string nextName(const char *prefix) { return std::string(prefix) + std::to_string(++names_); }

  std::mt19937_64 rng_;
  Limits limits_;
  int names_ = 0;
};

}  // namespace tcf_random
