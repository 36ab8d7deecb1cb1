// One SQL filter class's settings record used by compilations on two threads at once (a reader
// created by the application while discovery compiles a remote reader's filter): the record is
// only read, so the two compilations never race and both programs are sound.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/filter/sql_evaluate.h"
#include "korvane/dds_sql_filter.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"

namespace {

struct Sample {
  DDS_Long id;
  char *name;
};

TEST(SqlCompileConcurrency, TwoThreadsShareOneSettingsRecord) {
  DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_StructMemberSeq none;
  DDS_TypeCode *name = DDS_TypeCodeFactory_create_string_tc(f, 64, &ex);
  DDS_TypeCode *type = DDS_TypeCodeFactory_create_struct_tc(f, "S", &none, &ex);
  ASSERT_NE(nullptr, type);
  ASSERT_GE(DDS_TypeCode_add_member(type, "id", 0x7FFFFFFF, DDS_TypeCodeFactory_get_primitive_tc(f, DDS_TK_LONG),
                                    DDS_MEMBER_FLAG_KEY, &ex),
            0);
  ASSERT_GE(DDS_TypeCode_add_member(type, "name", 0x7FFFFFFF, name, DDS_MEMBER_FLAG_REQUIRED, &ex), 0);

  // The class's record, alignments left zero as registered.
  DDS_SqlFilterGeneratorQos shared = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  std::atomic<int> failures{0};
  auto work = [&](int seed) {
    char text[] = "abc";
    Sample s{seed, text};
    DDS_StringSeq parameters;
    DDS_StringSeq_initialize(&parameters);
    for (int i = 0; i < 40; ++i) {
      void *program = nullptr;
      const std::string expression = "id = " + std::to_string(seed) + " AND name = 'abc'";
      if (DDS_SqlFilter_compile(&shared, &program, expression.c_str(), &parameters, type, nullptr, nullptr) !=
              DDS_RETCODE_OK ||
          !DDS_SqlFilter_evaluate(&shared, program, &s, nullptr)) {
        ++failures;
      }
      DDS_SqlFilter_finalize(&shared, program);
    }
    DDS_StringSeq_finalize(&parameters);
  };
  std::thread a(work, 1);
  std::thread b(work, 2);
  a.join();
  b.join();
  EXPECT_EQ(0, failures.load());
  for (DDS_UnsignedShort v : shared.align_qos) {
    EXPECT_EQ(0, v);
  }
  DDS_TypeCodeFactory_delete_tc(f, type, &ex);
  DDS_TypeCodeFactory_delete_tc(f, name, &ex);
}

}  // namespace
