// Filter expressions and their parameters come from remote readers' content-filter properties and
// are compiled here as data. Any expression with any parameters, against a type with members of
// every comparable kind, nested structures, sequences and arrays, must either compile into a
// program that evaluates the type's default sample to true or false, or fail with a null program;
// never read outside the text, loop, or grow memory beyond the text's measure.
// Built with the layer's test fixtures (KORVANE_FUZZ_TEST_FIXTURES): the library's programs link its doubles.
// Input: one byte giving the number of parameters (its low two bits, plus one when bit 2 is set,
// so 0 to 4), then the expression and the parameters separated by zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/filter/sql_evaluate.h"
#include "api/filter/sql_program.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "korvane/dds_filter_sample_info.h"
#include "korvane/dds_log.h"
#include "korvane/dds_sql_filter.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"
#include "platform/log.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// The type every input is compiled against, built once.
const DDS_TypeCode *fuzzedType() {
  static const DDS_TypeCode *type = [] {
    DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    // Every type code made stays reachable for the process's life.
    static auto *made = new std::vector<DDS_TypeCode *>();
    auto k = [&](DDS_TypeCode *tc) {
      made->push_back(tc);
      return tc;
    };
    auto primitive = [&](DDS_TCKind k) { return DDS_TypeCodeFactory_get_primitive_tc(f, k); };
    DDS_EnumMemberSeq noEnumerators;
    DDS_TypeCode *color = k(DDS_TypeCodeFactory_create_enum_tc(f, "Color", &noEnumerators, &ex));
    DDS_TypeCode_add_member_to_enum(color, "RED", 0, &ex);
    DDS_TypeCode_add_member_to_enum(color, "GREEN", 1, &ex);
    DDS_TypeCode_add_member_to_enum(color, "BLUE", 7, &ex);
    DDS_StructMemberSeq none;
    DDS_TypeCode *nested = k(DDS_TypeCodeFactory_create_struct_tc(f, "Nested", &none, &ex));
    DDS_TypeCode_add_member(nested, "x", 0x7FFFFFFF, primitive(DDS_TK_LONG), DDS_MEMBER_FLAG_REQUIRED, &ex);
    DDS_TypeCode_add_member(nested, "y", 0x7FFFFFFF, k(DDS_TypeCodeFactory_create_string_tc(f, 16, &ex)),
                            DDS_MEMBER_FLAG_REQUIRED, &ex);
    DDS_UnsignedLongSeq three;
    DDS_UnsignedLongSeq_ensure_length(&three, 1, 1);
    *DDS_UnsignedLongSeq_get_reference(&three, 0) = 3;
    DDS_UnsignedLongSeq sixteen;
    DDS_UnsignedLongSeq_ensure_length(&sixteen, 1, 1);
    *DDS_UnsignedLongSeq_get_reference(&sixteen, 0) = 16;
    DDS_TypeCode *t = k(DDS_TypeCodeFactory_create_struct_tc_ex(f, "Fuzzed", DDS_EXTENSIBLE_EXTENSIBILITY, &none, &ex));
    const std::vector<std::pair<const char *, const DDS_TypeCode *>> members = {
        {"a", primitive(DDS_TK_LONG)},
        {"sh", primitive(DDS_TK_SHORT)},
        {"us", primitive(DDS_TK_USHORT)},
        {"ul", primitive(DDS_TK_ULONG)},
        {"ll", primitive(DDS_TK_LONGLONG)},
        {"ull", primitive(DDS_TK_ULONGLONG)},
        {"f", primitive(DDS_TK_FLOAT)},
        {"d", primitive(DDS_TK_DOUBLE)},
        {"b", primitive(DDS_TK_BOOLEAN)},
        {"c", primitive(DDS_TK_CHAR)},
        {"o", primitive(DDS_TK_OCTET)},
        {"wc", primitive(DDS_TK_WCHAR)},
        {"s", k(DDS_TypeCodeFactory_create_string_tc(f, 32, &ex))},
        {"ws", k(DDS_TypeCodeFactory_create_wstring_tc(f, 8, &ex))},
        {"e", color},
        {"q", k(DDS_TypeCodeFactory_create_sequence_tc(f, 4, primitive(DDS_TK_LONG), &ex))},
        {"arr", k(DDS_TypeCodeFactory_create_array_tc(f, &three, primitive(DDS_TK_LONG), &ex))},
        {"key", k(DDS_TypeCodeFactory_create_array_tc(f, &sixteen, primitive(DDS_TK_OCTET), &ex))},
        {"n", nested},
        {"ns", k(DDS_TypeCodeFactory_create_sequence_tc(f, 3, nested, &ex))},
    };
    for (size_t i = 0; i < members.size(); ++i) {
      DDS_TypeCode_add_member(t, members[i].first, 0x7FFFFFFF, members[i].second,
                              i == 0 ? DDS_MEMBER_FLAG_KEY : DDS_MEMBER_FLAG_REQUIRED, &ex);
    }
    DDS_UnsignedLongSeq_finalize(&three);
    DDS_UnsignedLongSeq_finalize(&sixteen);
    return t;
  }();
  return type;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 0x4000) return 0;
  const DDS_TypeCode *type = fuzzedType();
  require(type != nullptr);
  const size_t parameterCount = (data[0] & 3u) + ((data[0] & 4u) != 0 ? 1u : 0u);
  // The texts, each in a block of exactly its length plus the terminator.
  std::vector<std::string> pieces(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0 && pieces.size() <= parameterCount) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<std::vector<char>> texts;
  for (const std::string &p : pieces) {
    texts.emplace_back(p.c_str(), p.c_str() + std::strlen(p.c_str()) + 1);
  }
  std::vector<char *> parameterPointers;
  for (size_t i = 1; i < texts.size(); ++i) parameterPointers.push_back(texts[i].data());
  DDS_StringSeq parameters;
  DDS_StringSeq_initialize(&parameters);
  if (!parameterPointers.empty()) {
    require(DDS_StringSeq_loan_contiguous(&parameters, parameterPointers.data(),
                                          static_cast<DDS_Long>(parameterPointers.size()),
                                          static_cast<DDS_Long>(parameterPointers.size())));
  }

  DDS_SqlFilterGeneratorQos settings = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  settings.deserialized_sample.min_buffer_size = 0;
  void *program = reinterpret_cast<void *>(0x1);
  const DDS_ReturnCode_t rc =
      DDS_SqlFilter_compile(&settings, &program, texts[0].data(), &parameters, type, nullptr, nullptr);
  if (rc != DDS_RETCODE_OK) {
    require(program == nullptr);
  } else {
    require(program != nullptr);
    const auto *p = static_cast<const DDS_SqlFilterProgram *>(program);
    require(p->type_support.sample != nullptr);
    const DDS_FilterSampleInfo info = DDS_FILTER_SAMPLE_INFO_DEFAULT;
    const DDS_Boolean result = DDS_SqlFilter_evaluate(&settings, program, p->type_support.sample, &info);
    require(result == DDS_BOOLEAN_TRUE || result == DDS_BOOLEAN_FALSE);
    DDS_SqlFilter_finalize(&settings, program);
  }
  // The settings record is only read.
  const DDS_SqlFilterGeneratorQos untouched = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  require(std::memcmp(settings.align_qos, untouched.align_qos, sizeof(settings.align_qos)) == 0);
  if (!parameterPointers.empty()) DDS_StringSeq_unloan(&parameters);
  DDS_StringSeq_finalize(&parameters);
  return 0;
}
