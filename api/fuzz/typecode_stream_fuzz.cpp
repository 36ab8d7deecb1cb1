// Fuzz target over serialized type codes as a peer sends them. A type code that the core's check of
// the whole tree lets through is measured (maximum, minimum, key and alignment, the whole-type
// predicates), turned into the indexed record form, searched by name, id, label and discriminator
// on both forms, measured again in the indexed form (both forms must give the same sizes), and
// deleted. Input: the bytes of the parameter that carries the type code.
//
// Every run is limited to 64 MB of heap (-malloc_limit_mb=64, added to the command line here unless
// it names a limit of its own): no input may make a walk allocate more than that.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/fuzz/fuzz_quiet_start.h"
#include "api/typecode/typecode_index.h"
#include "api/typecode/typecode_size.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_index.h"
#include "korvane/dds_typecode_size.h"
#include "platform/log.h"
#include "types/type_code.h"


namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

struct Sizes {
  DDS_UnsignedLong max, maxEncapsulated, maxFrom3, min, minFrom5, minDefault, minNoHeaders, key;
  DDS_Long alignment;
  DDS_Boolean keyed, raw;
  DDS_UnsignedLong total;
  bool operator==(const Sizes &o) const {
    return max == o.max && maxEncapsulated == o.maxEncapsulated && maxFrom3 == o.maxFrom3 && min == o.min &&
           minFrom5 == o.minFrom5 && minDefault == o.minDefault && minNoHeaders == o.minNoHeaders && key == o.key &&
           alignment == o.alignment && keyed == o.keyed && raw == o.raw && total == o.total;
  }
};

Sizes measure(const DDS_TypeCode *tc) {
  Sizes s{};
  s.max = DDS_TypeCode_get_type_serialized_max_size(tc, false, 1, 0);
  s.maxEncapsulated = DDS_TypeCode_get_cdr_serialized_sample_max_sizeI(tc, true, 1, 0);
  s.maxFrom3 = DDS_TypeCode_get_type_serialized_max_size(tc, false, 1, 3);
  s.min = DDS_TypeCode_get_type_serialized_min_size(tc, false, 1, 0, false, false);
  s.minFrom5 = DDS_TypeCode_get_type_serialized_min_size(tc, false, 1, 5, false, false);
  s.minDefault = DDS_TypeCode_get_type_serialized_min_size(tc, false, 1, 0, true, true);
  s.minNoHeaders = DDS_TypeCode_get_type_serialized_min_size(tc, false, 1, 0, false, true);
  s.key = DDS_TypeCode_get_type_serialized_key_max_size(tc, false, 1, 0);
  s.alignment = DDS_TypeCode_get_alignment(tc);
  s.keyed = DDS_TypeCode_is_type_keyed(tc);
  s.raw = DDS_TypeCode_is_type_raw(tc);
  DDS_ExceptionCode_t ex = 0;
  s.total = DDS_TypeCode_total_member_count(tc, &ex);
  DDS_TypeCode_has_mutabe_aggregation_type(tc, &ex);
  DDS_TypeCode_has_mutabe_aggregation_type(tc, nullptr);
  DDS_TypeCode_select_default_discriminator(tc, &ex);
  for (DDS_Long v : {0, 1, 5, -1}) DDS_TypeCode_lookup_enum_value(tc, v, &ex);
  // Results never pass the unbounded size; a measured type's minimum never exceeds its maximum.
  require(s.max <= DDS_TYPECODE_SERIALIZED_SIZE_MAX && s.min <= DDS_TYPECODE_SERIALIZED_SIZE_MAX);
  require(s.max == 0 || s.min <= s.max);
  return s;
}

// The lookups of member i's name, id and labels find a member of that name, id or label.
void lookups(const DDS_TypeCode *tc) {
  DDS_ExceptionCode_t ex = 0;
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(tc, &ex);
  if (ex != DDS_EXCEPTION_NONE) return;
  const DDS_TCKind kind = DDS_TypeCode_kind(tc, &ex);
  for (DDS_UnsignedLong i = 0; i < count && i < 64; ++i) {
    const char *name = DDS_TypeCode_member_name(tc, i, &ex);
    if (name != nullptr) {
      const DDS_Long found = DDS_TypeCode_find_member_by_name(tc, name, &ex);
      require(found >= 0 && static_cast<DDS_UnsignedLong>(found) < count);
      require(std::strcmp(DDS_TypeCode_member_name(tc, static_cast<DDS_UnsignedLong>(found), &ex), name) == 0);
    }
    DDS_Long representation = 0;
    DDS_TypeCode_find_member_by_id(tc, &representation, static_cast<DDS_Long>(i), &ex);
    DDS_TypeCode_find_member_index_by_id(tc, static_cast<DDS_Long>(i), &ex);
    DDS_TypeCode_find_member_by_mutable_id(tc, static_cast<DDS_Long>(i));
    if (kind == DDS_TK_UNION) {
      const DDS_UnsignedLong labels = DDS_TypeCode_member_label_count(tc, i, &ex);
      for (DDS_UnsignedLong l = 0; l < labels && l < 8; ++l) {
        const DDS_Long label = DDS_TypeCode_member_label(tc, i, l, &ex);
        if (ex != DDS_EXCEPTION_NONE) continue;
        const DDS_Long byLabel = DDS_TypeCode_find_member_by_label(tc, label, &ex);
        require(byLabel < static_cast<DDS_Long>(count));
        const DDS_Long byDiscriminator = DDS_TypeCode_find_member_by_discriminator(tc, label, &ex);
        require(byDiscriminator < static_cast<DDS_Long>(count));
      }
      DDS_TypeCode_find_member_by_discriminator(tc, 0x7FFFFFFF, &ex);
    } else if (kind == DDS_TK_ENUM) {
      const DDS_Long ordinal = DDS_TypeCode_member_ordinal(tc, i, &ex);
      if (ex == DDS_EXCEPTION_NONE) {
        const DDS_Long byLabel = DDS_TypeCode_find_member_by_label(tc, ordinal, &ex);
        require(byLabel >= 0 && byLabel < static_cast<DDS_Long>(count));
        require(DDS_TypeCode_lookup_enum_value(tc, ordinal, &ex) != nullptr);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 0x20000) return 0;
  // The parameter's bytes in a block of exactly their length.
  std::vector<char> parameter(data, data + size);
  uint32_t total = 0;
  if (!QEXCdrTypeCode_validateStream(parameter.data(), static_cast<uint32_t>(size), &total)) return 0;
  const DDS_TypeCode *tc = reinterpret_cast<const DDS_TypeCode *>(parameter.data());

  const Sizes serialized = measure(tc);
  lookups(tc);

  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  DDS_ExceptionCode_t ex = 0;
  DDS_IndexedTypeCode *indexed = DDS_TypeCodeFactory_clone_tc_optimizedI(factory, tc, &ex);
  if (indexed == nullptr) return 0;
  const Sizes record = measure(indexed);
  require(record == serialized);
  lookups(indexed);
  DDS_TypeCodeFactory_delete_tc(factory, indexed, &ex);
  return 0;
}
