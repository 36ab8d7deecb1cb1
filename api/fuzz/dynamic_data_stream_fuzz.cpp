// Fuzz target over plain CDR read into DynamicData samples. The first byte picks a type (its low
// three bits) and the byte order (bit 7); the rest is the plain CDR after the encapsulation
// header, taken by DDS_DynamicData_from_stream. Every member the type has (and ids around them) is
// then read through every getter by id, lent through loan_stringI, and described by
// get_member_info; the sample is copied, and the copy compacted; the sample and its copy are
// compared and the sample printed in the three formats. What the original writes with
// to_stream the copy writes byte for byte, before and after compact (or both refuse), and what it
// writes is the size get_serialized_size gives. Refused bytes leave the sample writable.
//
// Every run is limited to 64 MB of heap (-malloc_limit_mb=64, added to the command line here unless
// it names a limit of its own): no input may make an operation allocate more than that.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/fuzz/dynamic_data_fuzz_support.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "cdr/stream.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_formatter.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"

namespace {

// The types, made once: the shared ones (Ref, S, M, Unbounded), then V : B, the sparse Sp, a
// top-level sequence<long,10> and W { sequence<long double> ld; wstring<4> w; wchar c; }.
std::vector<DDS_TypeCode *> makeTypes() {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCodeFactory *f = factory();
  DDS_TypeCode *longSeq10 = nullptr;
  std::vector<DDS_TypeCode *> types = makeCoreTypes(&longSeq10);
  DDS_TypeCode *b = kept(DDS_TypeCodeFactory_create_value_tc(f, "B", DDS_VALUE_MODIFIER_NONE, nullptr, nullptr, &ex));
  add(b, "x", NEXT_ID, &DDS_g_tc_long, REQUIRED);
  add(b, "y", NEXT_ID, &DDS_g_tc_long, REQUIRED);
  DDS_TypeCode *v = kept(DDS_TypeCodeFactory_create_value_tc(f, "V", DDS_VALUE_MODIFIER_NONE, b, nullptr, &ex));
  add(v, "z", NEXT_ID, &DDS_g_tc_short, REQUIRED);

  DDS_TypeCode *spBase = kept(DDS_TypeCodeFactory_create_sparse_tc(f, "SpBase", DDS_VALUE_MODIFIER_NONE, nullptr, &ex));
  add(spBase, "b1", 10, &DDS_g_tc_long, REQUIRED);
  DDS_TypeCode *sp = kept(DDS_TypeCodeFactory_create_sparse_tc(f, "Sp", DDS_VALUE_MODIFIER_NONE, spBase, &ex));
  add(sp, "a", 5, &DDS_g_tc_long, REQUIRED);
  add(sp, "c", 7, &DDS_g_tc_short, OPTIONAL);

  DDS_TypeCode *wide = kept(DDS_TypeCodeFactory_create_wstring_tc(f, 4, &ex));
  DDS_TypeCode *longDoubles = kept(DDS_TypeCodeFactory_create_sequence_tc(f, 0x7FFFFFFF, &DDS_g_tc_longdouble, &ex));
  DDS_TypeCode *w = kept(DDS_TypeCodeFactory_create_struct_tc(f, "W", nullptr, &ex));
  add(w, "ld", NEXT_ID, longDoubles, REQUIRED);
  add(w, "w", NEXT_ID, wide, REQUIRED);
  add(w, "c", NEXT_ID, &DDS_g_tc_wchar, REQUIRED);
  types.insert(types.end(), {v, sp, longSeq10, w});
  return types;
}

struct Stream {
  Stream(char *bytes, size_t size, uint8_t endian) {
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, bytes, static_cast<int32_t>(size));
    QEXCdrStream_setEncapsulationKind(&s,
                                      endian == QEX_CDR_BIG_ENDIAN ? ENCAPSULATION_ID_CDR_BE : ENCAPSULATION_ID_CDR_LE);
    QEXCdrStream_setEndian(&s, endian);
  }
  size_t offset() const { return static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&s)); }
  QEXCdrStream s;
};


// The sample as plain CDR in the byte order; false when to_stream refuses.
bool written(DDS_DynamicData *sample, uint8_t endian, std::vector<char> *out) {
  out->assign(1 << 16, 0);
  Stream to(out->data(), out->size(), endian);
  if (DDS_DynamicData_to_stream(sample, &to.s) != DDS_RETCODE_OK) {
    out->clear();
    return false;
  }
  out->resize(to.offset());
  return true;
}


}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::vector<DDS_TypeCode *> *const types = new std::vector<DDS_TypeCode *>(makeTypes());
  if (size < 1) return 0;
  const DDS_TypeCode *type = (*types)[(data[0] & 0x07) % types->size()];
  const uint8_t endian = (data[0] & 0x80) ? QEX_CDR_BIG_ENDIAN : QEX_CDR_LITTLE_ENDIAN;
  const DDS_Long kind = endian == QEX_CDR_BIG_ENDIAN ? 0 : 1;
  std::vector<char> bytes(data + 1, data + size);

  DDS_DynamicData *sample = DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  require(sample != nullptr);
  Stream from(bytes.data(), bytes.size(), endian);
  if (DDS_DynamicData_from_stream(sample, &from.s) == DDS_RETCODE_OK) {
    const DDS_UnsignedLong count = DDS_DynamicData_get_member_count(sample);
    for (DDS_Long id : idsOf(type)) readMember(sample, id);
    for (DDS_UnsignedLong i = 0; i < count && i < 16; ++i) {
      DDS_DynamicDataMemberInfo info;
      DDS_DynamicData_get_member_info_by_index(sample, &info, i);
    }

    std::vector<char> original;
    const bool wrote = written(sample, endian, &original);
    if (wrote) {
      // What to_stream wrote is what the size said (the encapsulation header left out of both).
      const DDS_UnsignedLong expected = DDS_DynamicData_get_serialized_size(sample, kind, DDS_BOOLEAN_FALSE);
      require(expected == original.size());
    }
    DDS_DynamicData *copy = DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    require(copy != nullptr);
    if (DDS_DynamicData_copy(copy, sample) == DDS_RETCODE_OK) {
      std::vector<char> again;
      require(written(copy, endian, &again) == wrote && again == original);
      if (DDS_DynamicData_compact(copy) == DDS_RETCODE_OK) {
        require(written(copy, endian, &again) == wrote && again == original);
        for (DDS_Long id : idsOf(type)) readMember(copy, id);
      }
      // Two samples of alike bytes compare alike both ways (malformed bytes: unequal both ways).
      require(DDS_DynamicData_equal(copy, sample) == DDS_DynamicData_equal(sample, copy));
    }
    printAll(sample);
    DDS_DynamicData_delete(copy);
  } else {
    // Refused bytes leave the sample usable: it still writes itself, as measured.
    std::vector<char> out;
    require(written(sample, endian, &out));
    require(DDS_DynamicData_get_serialized_size(sample, kind, DDS_BOOLEAN_FALSE) == out.size());
  }
  DDS_DynamicData_delete(sample);
  return 0;
}
