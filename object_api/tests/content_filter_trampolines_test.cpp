// A content filter object behind the middleware's filter record: every record operation reaches
// the object's operation of the same name with its arguments, a participant compiles and
// finalizes through it, an even-keys filter decides through it, and what an operation throws
// stays in the record's function.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_content_filtered_topic.h"
#include "korvane/dds_participant_content_filters.h"
#include "korvane/dds_string.h"
#include "korvane/object_content_filter.h"

namespace korvane::test {
namespace {

// Passes keyed strings whose key is an even number; records every call.
class EvenKeys : public DDSWriterContentFilter {
 public:
  // Notes the call, the expression and the old data before it may throw, so a failed compilation
  // is still recorded. On success it gives out the address of a member, which lets the tests
  // recognise the same pointer when it comes back.
  DDS_ReturnCode_t compile(void **new_compile_data, const char *expression, const DDS_StringSeq *,
                           const DDS_TypeCode *, const char *, void *old_compile_data) override {
    note("compile");
    expressions.push_back(expression != nullptr ? expression : "");
    previous = old_compile_data;
    if (throws) throw std::runtime_error("compile failure");
    *new_compile_data = &compiled;
    return DDS_RETCODE_OK;
  }
  // A sample with a null key does not pass. Otherwise the key is read with atoi: "2" passes and
  // "3" does not, while a key with no leading number counts as 0 and passes.
  DDS_Boolean evaluate(void *compile_data, const void *sample, const DDS_FilterSampleInfo *) override {
    note("evaluate");
    if (throws) throw std::runtime_error("evaluate failure");
    seenCompileData = compile_data;
    const auto *s = static_cast<const DDS_KeyedString *>(sample);
    return s->key != nullptr && std::atoi(s->key) % 2 == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  // Keeps every pointer it is given, so a test can check that each one came from compile. Nothing
  // is freed, as the compiled data is a member of this object.
  void finalize(void *compile_data) override {
    note("finalize");
    finalized.push_back(compile_data);
  }
  DDS_ReturnCode_t writer_compile(void *w, DDS_ExpressionProperty *, const char *, const DDS_StringSeq *,
                                  const DDS_TypeCode *, const char *, const DDS_Cookie_t *cookie) override {
    note("writer_compile");
    seenWriterData = w;
    seenCookie = cookie;
    return DDS_RETCODE_OK;
  }
  // The returned sequence belongs to this object and is only lent; writer_return_loan receives the
  // same pointer back.
  DDS_CookieSeq *writer_evaluate(void *w, const void *, const DDS_FilterSampleInfo *) override {
    note("writer_evaluate");
    seenWriterData = w;
    if (throws) throw std::runtime_error("writer_evaluate failure");
    return &cookies;
  }
  void writer_finalize(void *w, const DDS_Cookie_t *cookie) override {
    note("writer_finalize");
    seenWriterData = w;
    seenCookie = cookie;
  }
  // Gives out the address of a member as the writer's data. The other writer operations note the
  // pointer they get, so it can be compared with this one.
  DDS_ReturnCode_t writer_attach(void **w, void *) override {
    note("writer_attach");
    *w = &attached;
    return DDS_RETCODE_OK;
  }
  void writer_detach(void *w) override {
    note("writer_detach");
    seenWriterData = w;
  }
  void writer_return_loan(void *w, DDS_CookieSeq *c) override {
    note("writer_return_loan");
    seenWriterData = w;
    returned = c;
  }
  void note(const char *what) { calls.emplace_back(what); }

  std::vector<std::string> calls;
  std::vector<std::string> expressions;
  std::vector<void *> finalized;
  // Read by compile, evaluate and writer_evaluate; the other operations ignore it.
  bool throws = false;
  // Only the addresses of compiled and attached matter, as recognisable pointers; their values are
  // not used.
  int compiled = 0;
  int attached = 0;
  void *previous = nullptr;
  void *seenCompileData = nullptr;
  void *seenWriterData = nullptr;
  const DDS_Cookie_t *seenCookie = nullptr;
  DDS_CookieSeq cookies;
  DDS_CookieSeq *returned = nullptr;
};

TEST(ContentFilterRecord, EachOperationReachesTheObjectsOperationOfItsName) {
  EvenKeys filter;
  DDS_ContentFilter record{};
  filter.fill_content_filterI(record);
  // The record carries the filter as a pointer to its base class. A void pointer must be cast back
  // to the type it was made from, so the comparison converts to that base first.
  EXPECT_EQ(record.filter_data, static_cast<DDSContentFilter *>(&filter));
  void *compileData = nullptr;
  // Stands in for an earlier compilation; only its address is passed on and compared.
  int old = 0;
  ASSERT_EQ(record.compile(record.filter_data, &compileData, "key = 2", nullptr, nullptr, "DDSSQL", &old),
            DDS_RETCODE_OK);
  EXPECT_EQ(compileData, &filter.compiled);
  EXPECT_EQ(filter.previous, &old);
  // The samples own their texts.
  DDS_KeyedString even{};
  even.key = DDS_String_dup("2");
  DDS_KeyedString odd{};
  odd.key = DDS_String_dup("3");
  ASSERT_NE(even.key, nullptr);
  ASSERT_NE(odd.key, nullptr);
  // Key "2" has remainder 0 and passes; key "3" has remainder 1 and is dropped.
  EXPECT_EQ(record.evaluate(record.filter_data, compileData, &even, nullptr), DDS_BOOLEAN_TRUE);
  EXPECT_EQ(record.evaluate(record.filter_data, compileData, &odd, nullptr), DDS_BOOLEAN_FALSE);
  EXPECT_EQ(filter.seenCompileData, compileData);
  record.finalize(record.filter_data, compileData);
  EXPECT_EQ(filter.finalized, std::vector<void *>{compileData});
  void *writerData = nullptr;
  ASSERT_EQ(record.writer_attach(record.filter_data, &writerData, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(writerData, &filter.attached);
  DDS_Cookie_t cookie{};
  DDS_ExpressionProperty property{};
  EXPECT_EQ(record.writer_compile(record.filter_data, writerData, &property, "x", nullptr, nullptr, "DDSSQL", &cookie),
            DDS_RETCODE_OK);
  EXPECT_EQ(filter.seenCookie, &cookie);
  EXPECT_EQ(record.writer_evaluate(record.filter_data, writerData, &even, nullptr), &filter.cookies);
  record.writer_return_loan(record.filter_data, writerData, &filter.cookies);
  EXPECT_EQ(filter.returned, &filter.cookies);
  record.writer_finalize(record.filter_data, writerData, &cookie);
  record.writer_detach(record.filter_data, writerData);
  // Each writer operation after the attach overwrites this field, so here it holds what
  // writer_detach, the last of them, was given.
  EXPECT_EQ(filter.seenWriterData, writerData);
  // The whole list is compared, which proves the order and also that no record function called the
  // object twice. The two evaluate entries are the even and the odd sample.
  EXPECT_EQ(filter.calls, (std::vector<std::string>{"compile", "evaluate", "evaluate", "finalize", "writer_attach",
                                                    "writer_compile", "writer_evaluate", "writer_return_loan",
                                                    "writer_finalize", "writer_detach"}));
}

// A reader-side filter fills only the reader-side operations: the middleware's rule is all six
// writer operations or none.
class ReaderOnly : public DDSContentFilter {
 public:
  // Leaves the compiled data unset, which is enough here because the test looks only at which
  // functions the record holds and calls none of them.
  DDS_ReturnCode_t compile(void **, const char *, const DDS_StringSeq *, const DDS_TypeCode *, const char *,
                           void *) override {
    return DDS_RETCODE_OK;
  }
  DDS_Boolean evaluate(void *, const void *, const DDS_FilterSampleInfo *) override { return DDS_BOOLEAN_TRUE; }
  void finalize(void *) override {}
};

TEST(ContentFilterRecord, AReaderSideFilterLeavesTheWriterOperationsEmpty) {
  ReaderOnly filter;
  // The record starts zeroed, so a writer operation that is not filled in reads as null rather
  // than as a stray pointer.
  DDS_ContentFilter record{};
  filter.fill_content_filterI(record);
  EXPECT_NE(record.compile, nullptr);
  EXPECT_NE(record.evaluate, nullptr);
  EXPECT_NE(record.finalize, nullptr);
  // The filter derives from the reader-side base class, not from DDSWriterContentFilter, so all
  // six of these must stay null. A partly filled set would break the rule above.
  EXPECT_EQ(record.writer_compile, nullptr);
  EXPECT_EQ(record.writer_evaluate, nullptr);
  EXPECT_EQ(record.writer_finalize, nullptr);
  EXPECT_EQ(record.writer_attach, nullptr);
  EXPECT_EQ(record.writer_detach, nullptr);
  EXPECT_EQ(record.writer_return_loan, nullptr);
}

TEST(ContentFilterRecord, WhatAnOperationThrowsGivesItsFailureResult) {
  EvenKeys filter;
  filter.throws = true;
  DDS_ContentFilter record{};
  filter.fill_content_filterI(record);
  ApiLogCapture log;
  void *compileData = nullptr;
  // The exception must not leave the record's function, since its caller works through a plain
  // function pointer and expects a return code.
  EXPECT_EQ(record.compile(record.filter_data, &compileData, "x", nullptr, nullptr, "DDSSQL", nullptr),
            DDS_RETCODE_ERROR);
  DDS_KeyedString even{};
  // This sample's null key would give false even without an exception, so the result alone proves
  // little; the log count below shows that the exception was caught.
  EXPECT_EQ(record.evaluate(record.filter_data, nullptr, &even, nullptr), DDS_BOOLEAN_FALSE);
  EXPECT_EQ(record.writer_evaluate(record.filter_data, nullptr, &even, nullptr), nullptr);
  // One message for each of the three operations that threw.
  EXPECT_EQ(log.count("exception thrown by a content filter"), 3) << log.text();
}

// Registered with a participant, the object compiles the content-filtered topics made with its
// name and finalizes their compilations when they go.
class ContentFilterRouteTest : public PubSubFixture {};

TEST_F(ContentFilterRouteTest, AParticipantCompilesAndFinalizesThroughTheObject) {
  EvenKeys filter;
  DDS_ContentFilter record{};
  filter.fill_content_filterI(record);
  // The registration keeps a pointer to the filter, which lives on this stack, so it has to be
  // unregistered before the test returns.
  ASSERT_EQ(DDS_DomainParticipant_register_contentfilter(participant_, "EvenKeys", &record), DDS_RETCODE_OK);
  // The look-up answers with the record's filter_data, here the base class pointer to the filter,
  // and not with the record's address.
  EXPECT_EQ(DDS_DomainParticipant_lookup_contentfilter(participant_, "EvenKeys"),
            static_cast<DDSContentFilter *>(&filter));
  DDS_StringSeq parameters;
  DDS_ContentFilteredTopic *cft = DDS_DomainParticipant_create_contentfilteredtopic_with_filter(
      participant_, "Even", keyedTopic_, "even keys", &parameters, "EvenKeys");
  ASSERT_NE(cft, nullptr);
  // Taking the last element of an empty vector is undefined, so a compile call that never came
  // must stop the test here.
  ASSERT_FALSE(filter.expressions.empty());
  EXPECT_EQ(filter.expressions.back(), "even keys");
  // The topic goes before its filter is unregistered, so no topic is left using the name by then.
  EXPECT_EQ(DDS_DomainParticipant_delete_contentfilteredtopic(participant_, cft), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_unregister_contentfilter(participant_, "EvenKeys"), DDS_RETCODE_OK);
  // How often finalize runs is left open; it must run at least once, and each time with the
  // pointer compile gave out.
  EXPECT_FALSE(filter.finalized.empty());
  for (void *d : filter.finalized) EXPECT_EQ(d, &filter.compiled);
}

}  // namespace
}  // namespace korvane::test
