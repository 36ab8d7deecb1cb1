// SQL filters evaluated on serialized samples from peers: fixed programs over one lot type in each
// of the four encodings (final, extensible, mutable, sparse), run on any bytes in either byte
// order. No input may crash, read outside the bytes, or grow the program's deserialization buffer
// past its maximum; a sample that deserializes gives the same answer when the evaluator runs again
// on the buffer it was read into.
// Input: one byte (bits 0-1 the encoding, bit 2 big-endian, bits 3-4 the expression), then the
// serialized members.
// KORVANE_FUZZ_TEST_FIXTURES
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/filter/sql_deserialize.h"
#include "api/filter/sql_evaluate.h"
#include "api/filter/sql_program.h"
#include "api/fuzz/fuzz_malloc_limit.h"
#include "cdr/stream.h"
#include "korvane/dds_filter_sample_info.h"
#include "korvane/dds_log.h"
#include "korvane/dds_sql_filter.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode_factory.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr int kEncodings = 4;
constexpr int kExpressions = 4;

// One expression per input choice; %0 is 'SUGAR' (an enumerator), %1 is 3.
const char *const kExpressionTexts[kExpressions] = {
    "lotStatus = 'LOT_COMPLETED' OR nextController = %0",
    "lotID > 10 AND recipeName MATCH 'choc*,mint'",
    "amounts[1] >= %1 OR temperature < 20.5 OR remark = NULL",
    "(lotID BETWEEN 1 AND 100 AND NOT (ingredients[0] = 'milk')) OR shape.radius > 2.0",
};

struct Programs {
  DDS_TypeCode *types[kEncodings] = {};
  void *programs[kEncodings][kExpressions] = {};
  DDS_SqlFilterGeneratorQos qos = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
};

DDS_TypeCode *enumType(const char *name, const char *const *names, int count) {
  DDS_EnumMemberSeq none;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_enum_tc(DDS_TypeCodeFactory_get_instance(), name, &none, nullptr);
  require(tc != nullptr);
  for (int i = 0; i < count; ++i) {
    require(DDS_TypeCode_add_member_to_enum(tc, names[i], i, nullptr) >= 0);
  }
  return tc;
}

// The lot: long lotID (key), enumerations lotStatus and nextController, string<32> recipeName,
// sequence<long, 5> amounts, sequence<string<16>, 3> ingredients, double temperature, an optional
// string<8> remark (required in the sparse form) and a union shape (long discriminator: 1 a double radius, 2 a long side).
DDS_TypeCode *lotType(int encoding) {
  DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
  const char *const status[] = {"LOT_WAITING", "LOT_PROCESSING", "LOT_COMPLETED"};
  const char *const stations[] = {"COCOA", "SUGAR", "MILK", "TEMPERING"};
  DDS_TypeCode *statusType = enumType("LotStatusKind", status, 3);
  DDS_TypeCode *stationType = enumType("StationKind", stations, 4);
  DDS_TypeCode *name = DDS_TypeCodeFactory_create_string_tc(f, 32, nullptr);
  DDS_TypeCode *word = DDS_TypeCodeFactory_create_string_tc(f, 16, nullptr);
  DDS_TypeCode *remark = DDS_TypeCodeFactory_create_string_tc(f, 8, nullptr);
  DDS_TypeCode *amounts = DDS_TypeCodeFactory_create_sequence_tc(f, 5, &DDS_g_tc_long, nullptr);
  DDS_TypeCode *ingredients = DDS_TypeCodeFactory_create_sequence_tc(f, 3, word, nullptr);
  DDS_UnionMemberSeq noCases;
  DDS_TypeCode *shape = DDS_TypeCodeFactory_create_union_tc_ex(
      f, "Shape", encoding == 2 ? DDS_MUTABLE_EXTENSIBILITY : DDS_FINAL_EXTENSIBILITY, &DDS_g_tc_long, -1, &noCases,
      nullptr);
  require(statusType && stationType && name && word && remark && amounts && ingredients && shape);
  DDS_LongSeq one;
  DDS_LongSeq two;
  require(one.ensure_length(1, 1) && two.ensure_length(1, 1));
  one[0] = 1;
  two[0] = 2;
  require(DDS_TypeCode_add_member_to_union(shape, "radius", 1, &one, &DDS_g_tc_double, DDS_BOOLEAN_FALSE,
                                           DDS_BOOLEAN_TRUE, nullptr) >= 0);
  require(DDS_TypeCode_add_member_to_union(shape, "side", 2, &two, &DDS_g_tc_long, DDS_BOOLEAN_FALSE,
                                           DDS_BOOLEAN_TRUE, nullptr) >= 0);

  DDS_TypeCode *tc = nullptr;
  if (encoding == 3) {
    tc = DDS_TypeCodeFactory_create_sparse_tc(f, "ChocolateLotSparse", DDS_VALUE_MODIFIER_NONE, nullptr, nullptr);
  } else {
    const DDS_ExtensibilityKind kinds[] = {DDS_FINAL_EXTENSIBILITY, DDS_EXTENSIBLE_EXTENSIBILITY,
                                           DDS_MUTABLE_EXTENSIBILITY};
    DDS_StructMemberSeq none;
    tc = DDS_TypeCodeFactory_create_struct_tc_ex(f, "ChocolateLot", kinds[encoding], &none, nullptr);
  }
  require(tc != nullptr);
  struct Member {
    const char *name;
    const DDS_TypeCode *type;
    DDS_Octet flags;
    bool pointer;
  };
  const DDS_Octet key = encoding == 3 ? DDS_MEMBER_FLAG_REQUIRED : DDS_MEMBER_FLAG_KEY;
  const Member members[] = {
      {"lotID", &DDS_g_tc_long, key, false},
      {"lotStatus", statusType, DDS_MEMBER_FLAG_REQUIRED, false},
      {"nextController", stationType, DDS_MEMBER_FLAG_REQUIRED, false},
      {"recipeName", name, DDS_MEMBER_FLAG_REQUIRED, false},
      {"amounts", amounts, DDS_MEMBER_FLAG_REQUIRED, false},
      {"ingredients", ingredients, DDS_MEMBER_FLAG_REQUIRED, false},
      {"temperature", &DDS_g_tc_double, DDS_MEMBER_FLAG_REQUIRED, false},
      // A sparse type lays out only its required members.
      {"remark", remark, encoding == 3 ? DDS_MEMBER_FLAG_REQUIRED : DDS_Octet{0}, true},
      {"shape", shape, DDS_MEMBER_FLAG_REQUIRED, false},
  };
  DDS_Long id = 1;
  for (const Member &m : members) {
    require(DDS_TypeCode_add_member_ex(tc, m.name, id++, m.type, m.flags, 1,
                                       m.pointer ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, -1, DDS_BOOLEAN_TRUE,
                                       nullptr) >= 0);
  }
  for (DDS_TypeCode *t : {statusType, stationType, name, word, remark, amounts, ingredients, shape}) {
    DDS_TypeCodeFactory_delete_tc(f, t, nullptr);
  }
  return tc;
}

Programs *programs() {
  static Programs *p = [] {
    auto *made = new Programs();
    DDS_StringSeq parameters;
    const char *const values[] = {"'SUGAR'", "3"};
    require(DDS_StringSeq_from_string_array(&parameters, values, 2));
    for (int e = 0; e < kEncodings; ++e) {
      made->types[e] = lotType(e);
      for (int x = 0; x < kExpressions; ++x) {
        require(DDS_SqlFilter_compile(&made->qos, &made->programs[e][x], kExpressionTexts[x], &parameters,
                                      made->types[e], "", nullptr) == DDS_RETCODE_OK);
      }
    }
    return made;
  }();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_addMallocLimit(argc, argv);
  // Refusals of malformed samples are expected; keep the output quiet.
  DDS_Log_set_bitmaps(0, 0);
  programs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) {
    return 0;
  }
  Programs *all = programs();
  const int encoding = data[0] & 0x3;
  const bool bigEndian = (data[0] & 0x4) != 0;
  const int expression = (data[0] >> 3) & 0x3;
  auto *program = static_cast<DDS_SqlFilterProgram *>(all->programs[encoding][expression]);
  // The sample in a buffer of its own size, so that any read past it is seen (an empty sample:
  // a buffer of no bytes).
  std::vector<char> bytes(data + 1, data + size);
  char none = 0;
  QEXCdrStream stream{};
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.empty() ? &none : bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStream_setEndian(&stream, bigEndian ? 0 : 1);
  const char *start = QEXCdrStream_getCurrentPosition(&stream);

  DDS_FilterSampleInfo info;
  const DDS_Boolean passes = DDS_SqlFilter_evaluateOnSerialized(nullptr, program, &stream, &info);
  // The stream never passes the sample's end; after a sample that deserialized it is where it was.
  const char *after = QEXCdrStream_getCurrentPosition(&stream);
  require(after >= start && after <= start + bytes.size());
  require(program->type_support.max_buffer_size <= DDS_SQL_LAYOUT_SIZE_MAX);
  // The buffer grows only up to the type's maximum (it may start above it).
  const int64_t capacity = REDADynamicBufferManager_getCapacity(&program->type_support.buffer_manager);
  require(capacity <= static_cast<int64_t>(program->type_support.max_buffer_size) ||
          capacity <= static_cast<int64_t>(program->type_support.min_buffer_size));
  if (passes) {
    require(after == start);
    // The sample read into the program's buffer passes again, in memory.
    require(DDS_SqlFilter_evaluate(nullptr, program, program->type_support.sample, &info) == DDS_BOOLEAN_TRUE);
  }
  return 0;
}
