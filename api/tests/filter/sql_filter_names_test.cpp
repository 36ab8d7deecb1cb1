// Built-in filter class names: the text test and the release that keeps the library constants.
#include "api/filter/content_filter_names.h"

#include <gtest/gtest.h>

#include <cstring>

#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace {

// Checks how a filter name is recognised and how its field is released. The text test compares the
// whole name, case included, so a lower-case, longer or shorter spelling is not built in. The
// release goes by address instead: a field that points at a library constant is left as it is,
// while a heap copy, even one spelled DDSSQL, is freed and its field set to null.
TEST(SqlFilterNamesTest, ConstantsAndTheBuiltInTextTest) {
  EXPECT_STREQ("DDSSQL", DDS_SQLFILTER_NAME);
  EXPECT_STREQ("DDSSTRINGMATCH", DDS_STRINGMATCHFILTER_NAME);
  EXPECT_STREQ("DDSPRIFLTR", DDS_PRIFILTER_NAME);
  struct Case {
    const char *name;
    bool builtin;
  };
  const Case cases[] = {
      {"DDSSQL", true}, {"DDSSTRINGMATCH", true}, {"DDSPRIFLTR", true}, {"QEXSQLFILTER", true},
      {"ddssql", false}, {"DDSSQL ", false}, {"DDSSQ", false}, {"", false}, {"MyFilter", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.builtin ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, DDS_ContentFilter_is_builtin_nameI(c.name)) << c.name;
  }
  EXPECT_EQ(DDS_BOOLEAN_FALSE, DDS_ContentFilter_is_builtin_nameI(nullptr));
}

TEST(SqlFilterNamesTest, ReleaseKeepsTheConstantsAndFreesCopies) {
  for (const char *constant : {DDS_SQLFILTER_NAME, DDS_STRINGMATCHFILTER_NAME, DDS_PRIFILTER_NAME}) {
    char *field = const_cast<char *>(constant);
    DDS_ContentFilter_free_filter_nameI(&field);
    EXPECT_EQ(constant, field);
    EXPECT_STREQ(constant, field);
  }
  // Baseline for the three copies below: each must be freed again, so the count has to come back
  // to this value.
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  for (const char *text : {"DDSSQL", "DDSPRIFLTR", "MyFilter"}) {
    char *field = DDS_String_dup(text);
    ASSERT_NE(nullptr, field);
    DDS_ContentFilter_free_filter_nameI(&field);
    EXPECT_EQ(nullptr, field) << text;
  }
  if (QEXOsapiHeap_g_monitoringEnabled.load()) {
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
  }
  char *none = nullptr;
  DDS_ContentFilter_free_filter_nameI(&none);
  EXPECT_EQ(nullptr, none);
  DDS_ContentFilter_free_filter_nameI(nullptr);
}

}  // namespace
