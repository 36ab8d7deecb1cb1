// The channels' filter expressions compiled into a writer's compiled filters: the SQL path (also
// for the string-match name and a missing name), the priority path, a filter type registered
// with the participant, and the failures, each leaving what it compiled for the caller to release.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/qos/multi_channel.h"
#include "api/tests/api_log_capture.h"
#include "cdr/type_plugin.h"
#include "korvane/dds_content_filter_names.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"
#include "platform/heap.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/tests/participant/filters/content_filter_types_fixture.h"
#include "presentation/values/value_types.h"

namespace korvane::test {
namespace {

// The topic is only checked for presence.
const DDS_Topic *const TOPIC = reinterpret_cast<const DDS_Topic *>(&DDS_SQLFILTER_NAME);

// struct Reading { long x; } and its plug-in.
struct Reading {
  DDS_Long x;
};

class ReadingType {
 public:
  ReadingType() {
    DDS_StructMemberSeq none;
    tc_ = DDS_TypeCodeFactory_create_struct_tc_ex(factory_, "Reading", DDS_FINAL_EXTENSIBILITY, &none, &ex_);
    EXPECT_NE(tc_, nullptr);
    EXPECT_GE(DDS_TypeCode_add_member(tc_, "x", 0x7FFFFFFF, DDS_TypeCodeFactory_get_primitive_tc(factory_, DDS_TK_LONG),
                                      DDS_MEMBER_FLAG_REQUIRED, &ex_),
              0);
    plugin_.typeCode = tc_;
    plugin_.endpointTypeName = "Reading";
  }
  ~ReadingType() { DDS_TypeCodeFactory_delete_tc(factory_, tc_, &ex_); }
  const PRESTypePlugin *plugin() const { return &plugin_; }

 private:
  DDS_TypeCodeFactory *factory_ = DDS_TypeCodeFactory_get_instance();
  DDS_ExceptionCode_t ex_ = DDS_EXCEPTION_NONE;
  DDS_TypeCode *tc_ = nullptr;
  PRESTypePlugin plugin_{};
};

void setChannels(DDS_MultiChannelQosPolicy &p, const std::vector<const char *> &expressions, DDS_Long maximum) {
  const auto n = static_cast<DDS_Long>(expressions.size());
  ASSERT_TRUE(DDS_ChannelSettingsSeq_ensure_length(&p.channels, n, maximum));
  for (DDS_Long i = 0; i < n; ++i) {
    if (expressions[static_cast<size_t>(i)] != nullptr) {
      DDS_String_replace(&p.channels[i].filter_expression, expressions[static_cast<size_t>(i)]);
    }
  }
}

// Releases what a compile left, as the writer does when it is deleted: every entry's compiled
// filter through the policy's finalize operation, then the entries.
void release(PRESSequenceLocatorFilterPolicy &out) {
  for (uint32_t i = 0; i < out._seq_length; ++i) {
    if (out.finalize != nullptr) {
      out.finalize(out.classFilterData, out._seq_buffer[i].compiledFilter);
    }
  }
  QEXOsapiHeap_freeArray(out._seq_buffer);
  out = PRESSequenceLocatorFilterPolicy{};
}

int passes(const PRESSequenceLocatorFilterPolicy &out, uint32_t channel, DDS_Long x, int32_t priority = 0) {
  const PRESLocatorFilterPolicyEntry &e = out._seq_buffer[channel];
  if (e.matchesAll) return 1;
  Reading sample{x};
  PRESFilterSampleInfo info{};
  info.priority = priority;
  return out.evaluate(out.classFilterData, e.compiledFilter, &sample, &info);
}

TEST(WriterQosMultiChannelCompile, NoChannelsNeedNoCompile) {
  ReadingType type;
  DDS_MultiChannelQosPolicy policy;
  PRESSequenceLocatorFilterPolicy out{};
  out.classFlag = 7;
  out._seq_length = 3;
  EXPECT_EQ(DDS_MultiChannelQosPolicy_compile(nullptr, TOPIC, type.plugin(), &policy, &out, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(out._seq_buffer, nullptr);
  EXPECT_EQ(out._seq_length, 0u);
  EXPECT_EQ(out.evaluate, nullptr);
  EXPECT_EQ(out.classFlag, 7) << "the class flag is kept";
}

TEST(WriterQosMultiChannelCompile, TheSqlFilterCompilesForTheSqlNamesAndNoName) {
  ReadingType type;
  for (const char *name : {DDS_STRINGMATCHFILTER_NAME, DDS_SQLFILTER_NAME, static_cast<const char *>(nullptr)}) {
    SCOPED_TRACE(name != nullptr ? name : "null");
    DDS_MultiChannelQosPolicy policy;
    policy.filter_name = const_cast<char *>(name);
    setChannels(policy, {"x > 5", ""}, 4);
    PRESSequenceLocatorFilterPolicy out{};
    ASSERT_EQ(DDS_MultiChannelQosPolicy_compile(nullptr, TOPIC, type.plugin(), &policy, &out, nullptr),
              DDS_RETCODE_OK);
    EXPECT_EQ(out._seq_maximum, 4u) << "entries for the channels' maximum";
    EXPECT_EQ(out._seq_length, 2u);
    EXPECT_EQ(out.classFlag, 1);
    EXPECT_EQ(out.evaluate, &DDS_MultiChannelQosPolicy_sqlfilter_evaluate_wrapper);
    EXPECT_EQ(out.evaluateOnSerialized, &DDS_MultiChannelQosPolicy_sqlfilter_evaluate_on_serialized_wrapper);
    EXPECT_EQ(out.finalize, &DDS_MultiChannelQosPolicy_sqlfilter_finalize_wrapper);
    EXPECT_NE(out._seq_buffer[0].compiledFilter, nullptr);
    EXPECT_EQ(out._seq_buffer[0].matchesAll, 0);
    EXPECT_EQ(out._seq_buffer[1].compiledFilter, nullptr);
    EXPECT_EQ(out._seq_buffer[1].matchesAll, 1) << "an empty expression passes every sample";
    EXPECT_EQ(passes(out, 0, 6), 1);
    EXPECT_EQ(passes(out, 0, 5), 0);
    EXPECT_EQ(passes(out, 1, 5), 1);
    release(out);
  }
}

TEST(WriterQosMultiChannelCompile, ThePriorityFilterMarksItsChannels) {
  ReadingType type;
  DDS_MultiChannelQosPolicy policy;
  policy.filter_name = const_cast<char *>(DDS_PRIFILTER_NAME);
  setChannels(policy, {"@priority >= 3", ""}, 2);
  PRESSequenceLocatorFilterPolicy out{};
  ASSERT_EQ(DDS_MultiChannelQosPolicy_compile(nullptr, TOPIC, type.plugin(), &policy, &out, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(out.classFlag, 0);
  EXPECT_EQ(out.evaluate, &DDS_MultiChannelQosPolicy_prifilter_evaluate_wrapper);
  EXPECT_EQ(out.evaluateOnSerialized, &DDS_MultiChannelQosPolicy_prifilter_evaluate_wrapper);
  EXPECT_EQ(out.finalize, &DDS_MultiChannelQosPolicy_prifilter_finalize_wrapper);
  EXPECT_EQ(out._seq_buffer[0].priorityMarker, 1);
  EXPECT_EQ(out._seq_buffer[0].perFilterValue, 0);
  EXPECT_EQ(out._seq_buffer[1].priorityMarker, 0);
  EXPECT_EQ(passes(out, 0, 0, 3), 1);
  EXPECT_EQ(passes(out, 0, 0, 2), 0);
  release(out);
}

TEST(WriterQosMultiChannelCompile, FailuresLeaveWhatWasCompiled) {
  ReadingType type;
  {
    DDS_MultiChannelQosPolicy policy;
    setChannels(policy, {"x > 5", "x >"}, 2);
    PRESSequenceLocatorFilterPolicy out{};
    ApiLogCapture log;
    EXPECT_EQ(DDS_MultiChannelQosPolicy_compile(nullptr, TOPIC, type.plugin(), &policy, &out, nullptr),
              DDS_RETCODE_ERROR);
    EXPECT_EQ(log.count("DDS_MultiChannelQosPolicy_compile:!compilation failure"), 1);
    EXPECT_NE(out._seq_buffer[0].compiledFilter, nullptr) << "kept for the caller to release";
    release(out);  // LeakSanitizer finds anything left
  }
  {
    DDS_MultiChannelQosPolicy policy;
    setChannels(policy, {"x > 5", nullptr}, 2);
    PRESSequenceLocatorFilterPolicy out{};
    ApiLogCapture log;
    EXPECT_EQ(DDS_MultiChannelQosPolicy_compile(nullptr, TOPIC, type.plugin(), &policy, &out, nullptr),
              DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("!missing filter_expression"), 1);
    release(out);
  }
  DDS_MultiChannelQosPolicy policy;
  setChannels(policy, {"x > 5"}, 1);
  PRESSequenceLocatorFilterPolicy out{};
  ApiLogCapture log;
  EXPECT_EQ(DDS_MultiChannelQosPolicy_compile(nullptr, nullptr, type.plugin(), &policy, &out, nullptr),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_MultiChannelQosPolicy_compile(nullptr, TOPIC, nullptr, &policy, &out, nullptr),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_MultiChannelQosPolicy_compile(nullptr, TOPIC, type.plugin(), nullptr, &out, nullptr),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_MultiChannelQosPolicy_compile(nullptr, TOPIC, type.plugin(), &policy, nullptr, nullptr),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("!bad parameter"), 4);
  EXPECT_EQ(out._seq_buffer, nullptr);
}

// A filter type registered with the participant's presentation layer: its operations are used as
// they are, with its own filter object.
class WriterQosMultiChannelUserFilter : public ParticipantFiltersTest {
 protected:
  void SetUp() override {
    ParticipantFiltersTest::SetUp();
    participant_.contentFilterTypeTable = filters_.table;
    participant_.contentFilterTypeCursorPerWorker = filters_.cursorPerWorker;
    participant_.recordEa = recordEA_;
    participant_.stringTable = strings_.table;
    participant_.stringCursorPerWorker = strings_.cursorPerWorker;
    REDAInlineList_init(&participant_.serviceList);
  }
  PRESParticipant participant_{};
};

struct CountingFilter {
  int compiles = 0;
  int finalizes = 0;
};

TEST_F(WriterQosMultiChannelUserFilter, ARegisteredFilterTypeCompilesWithItsOwnOperations) {
  CountingFilter counting;
  PRESContentFilter f;
  PRESContentFilter_initialize(&f);
  f.compile = [](void *data, void **compiled, const char *expression, const PRESSequenceString *parameters,
                 const void *, const char *typeClassName, void *) {
    EXPECT_EQ(parameters->length, 0);
    EXPECT_STREQ(typeClassName, "Reading");
    ++static_cast<CountingFilter *>(data)->compiles;
    *compiled = const_cast<char *>(expression);
    return 0;
  };
  f.evaluate = [](void *, void *compiled, const void *sample, const void *) {
    return static_cast<const Reading *>(sample)->x == static_cast<DDS_Long>(std::strlen(static_cast<char *>(compiled)))
               ? 1
               : 0;
  };
  f.isInstanceFilter = [](void *, void *) { return 5; };
  f.finalize = [](void *data, void *) { ++static_cast<CountingFilter *>(data)->finalizes; };
  f.filterData = &counting;
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_register(&filters_, &failReason, "lengths", &f, 1, worker_));

  ReadingType type;
  DDS_MultiChannelQosPolicy policy;
  policy.filter_name = DDS_String_dup("lengths");
  setChannels(policy, {"abc", ""}, 2);
  PRESSequenceLocatorFilterPolicy out{};
  ASSERT_EQ(DDS_MultiChannelQosPolicy_compile(&participant_, TOPIC, type.plugin(), &policy, &out, worker_),
            DDS_RETCODE_OK);
  EXPECT_EQ(counting.compiles, 1) << "the empty expression compiles nothing";
  EXPECT_EQ(out.filterData, nullptr);
  EXPECT_EQ(out.classFilterData, &counting);
  EXPECT_EQ(out.compile, f.compile);
  EXPECT_EQ(out.evaluate, f.evaluate);
  EXPECT_EQ(out.perFilter, f.isInstanceFilter);
  EXPECT_EQ(out._seq_buffer[0].perFilterValue, 5);
  EXPECT_EQ(passes(out, 0, 3), 1);
  EXPECT_EQ(passes(out, 0, 4), 0);
  release(out);
  EXPECT_EQ(counting.finalizes, 2) << "every entry is finalized, those without a filter too";

  // A name no filter type has passes the check but not the compile.
  DDS_MultiChannelQosPolicy unknown;
  unknown.filter_name = DDS_String_dup("absent");
  setChannels(unknown, {"abc"}, 1);
  ApiLogCapture log;
  EXPECT_EQ(DDS_MultiChannelQosPolicy_compile(&participant_, TOPIC, type.plugin(), &unknown, &out, worker_),
            DDS_RETCODE_ERROR);
  EXPECT_EQ(log.count("!specified locator filter not found absent"), 1);
  release(out);
}

}  // namespace
}  // namespace korvane::test
