// Topic queries of a data reader: their GUIDs, selections and announcements, their deletion, a
// creation whose allocations fail in turn, and the topic-query plug-in of the service-request
// channel over hostile bodies. What a second participant sees of them is in
// topic_query_concurrency_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_builtin_channel.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_implicit.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/topic_query.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_content_filtered_topic.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_participant_content_filters.h"
#include "korvane/dds_participant_discovered.h"
#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_service_request_endpoints.h"
#include "korvane/dds_topic_query.h"
#include "platform/heap_monitor.h"
#include "platform/tests/heap_failure.h"
#include "presentation/reader/topic_query.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/service/topic_queries/remote_topic_queries.h"

namespace korvane::test {
namespace {

// Block counts need the heap's monitoring from the first allocation on.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// Two lower-case digits an octet, so a failed comparison of two GUIDs prints both as readable
// text. The four characters of the local buffer hold the two digits and the terminating zero.
std::string hex(const uint8_t *octets, size_t n) {
  std::string s;
  char two[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", octets[i]);
    s += two;
  }
  return s;
}

// Sixteen consecutive octets counted up from the first: guidFrom(0x01) is 01 to 10 and
// guidFrom(0x11) is 11 to 20, so two GUIDs whose starts lie 0x10 apart share no octet, and
// swapping them or mixing them up shows in a comparison.
DDS_GUID_t guidFrom(uint8_t first) {
  DDS_GUID_t g{};
  for (int i = 0; i < 16; ++i) g.value[i] = static_cast<uint8_t>(first + i);
  return g;
}

// Returns void because the ASSERT macros leave a function with a plain return. Such a failure ends
// only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE. The filter class name
// stays as the initialization left it.
void setExpression(DDS_TopicQuerySelection *s, const char *expression, std::initializer_list<const char *> parameters) {
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize(s));
  ASSERT_NE(DDS_String_replace(&s->filter_expression, expression), nullptr);
  // The length has to be set before the loop, which writes by reference into the elements 0 to n -
  // 1. An empty list gives n = 0 and the loop does not run.
  const auto n = static_cast<DDS_Long>(parameters.size());
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&s->filter_parameters, n, n));
  DDS_Long i = 0;
  for (const char *p : parameters) ASSERT_NE(DDS_String_replace(DDS_StringSeq_get_reference(&s->filter_parameters, i++), p), nullptr);
}

// The GUID of a selection, both reader GUIDs and the count is the digest the interface fixes: the
// selection "abc" serializes to 44 octets.
TEST(TopicQueryGuid, IsTheDigestOfTheSelectionTheTwoGuidsAndTheCount) {
  DDS_TopicQuerySelection s;
  ASSERT_NO_FATAL_FAILURE(setExpression(&s, "abc", {}));
  // With a null buffer the call writes no octets and only reports the length the selection needs.
  unsigned int length = 0;
  ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_serialize_to_cdr_buffer(nullptr, &length, &s));
  EXPECT_EQ(length, 44u);
  const DDS_GUID_t original = guidFrom(0x01);
  const DDS_GUID_t related = guidFrom(0x11);
  DDS_GUID_t guid{};
  ASSERT_EQ(DDS_TopicQueryHelper_compute_topic_query_guid(&guid, &s, &original, &related, 1), DDS_RETCODE_OK);
  // A literal and not a recomputed value: a change to the serialization, to the order of the
  // inputs or to the digest shows here, while the second computation below only shows that equal
  // inputs give equal GUIDs.
  EXPECT_EQ(hex(guid.value, 16), "23921d85b10a443d5474adb2953f0565");
  DDS_GUID_t again{};
  ASSERT_EQ(DDS_TopicQueryHelper_compute_topic_query_guid(&again, &s, &original, &related, 1), DDS_RETCODE_OK);
  EXPECT_EQ(hex(again.value, 16), hex(guid.value, 16));
  // The count goes in least significant octet first: 1 << 56 is another query.
  ASSERT_EQ(DDS_TopicQueryHelper_compute_topic_query_guid(&again, &s, &original, &related, int64_t{1} << 56),
            DDS_RETCODE_OK);
  // In that octet order 1 is 01 followed by seven zero octets, and 1 << 56 is seven zero octets
  // followed by 01. The inputs differ only in where the single set octet stands.
  EXPECT_NE(hex(again.value, 16), hex(guid.value, 16));
}

TEST(TopicQuerySelectionToPres, ParametersBecomeOneTextOfZeroTerminatedStrings) {
  DDS_TopicQuerySelection s;
  ASSERT_NO_FATAL_FAILURE(setExpression(&s, "x = %0 OR x = %1", {"a", "b"}));
  // The presentation selection is initialized before the conversion fills it and finalized at the
  // end, which releases the texts the conversion made for it.
  PRESTopicQuerySelection pres;
  PRESTopicQuerySelection_initialize(&pres);
  ASSERT_TRUE(DDS_TopicQuerySelection_to_pres(&s, &pres));
  EXPECT_EQ(pres.filterClassName, nullptr);
  EXPECT_STREQ(pres.filterExpression, "x = %0 OR x = %1");
  // The terminating zeros count: 'a', 0, 'b', 0 makes 4 octets and two strings. The buffer may be
  // larger than that, so only a lower bound is checked for it.
  ASSERT_EQ(pres.filterParameters.length, 4);
  EXPECT_LE(4u, pres.filterParameters.bufferLength);
  // Both strings are built with an explicit length of 4, since a construction from the pointer
  // alone would stop at the first zero and compare just "a".
  EXPECT_EQ(std::string(pres.filterParameters.buffer, 4), std::string("a\0b\0", 4));
  EXPECT_EQ(PRESSequenceString_getStringCount(&pres.filterParameters), 2);
  PRESTopicQuerySelection_finalize(&pres);
}

TEST(TopicQuerySelectionEquals, ComparesClassExpressionAndParameters) {
  DDS_TopicQuerySelection a;
  DDS_TopicQuerySelection b;
  ASSERT_NO_FATAL_FAILURE(setExpression(&a, "x > 1", {"p"}));
  ASSERT_NO_FATAL_FAILURE(setExpression(&b, "x > 1", {"p"}));
  // Two null selections are equal, while a null one and a real one are not; neither call may
  // follow the null pointer.
  EXPECT_TRUE(DDS_TopicQuerySelection_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_TopicQuerySelection_equals(&a, nullptr));
  EXPECT_TRUE(DDS_TopicQuerySelection_equals(&a, &b));
  // An unset class name is not the same as "DDSSQL" in this comparison, although a query without a
  // class name is announced with that very name.
  ASSERT_NE(DDS_String_replace(&b.filter_class_name, "DDSSQL"), nullptr);
  EXPECT_FALSE(DDS_TopicQuerySelection_equals(&a, &b));
  // The class name goes back to null so that the parameter changed next is the only difference
  // left. Without this the last check would pass whatever the comparison does with parameters.
  DDS_String_free(b.filter_class_name);
  b.filter_class_name = nullptr;
  ASSERT_NE(DDS_String_replace(DDS_StringSeq_get_reference(&b.filter_parameters, 0), "q"), nullptr);
  EXPECT_FALSE(DDS_TopicQuerySelection_equals(&a, &b));
}

// ---------------------------------------------------------------------------------------------
// On a participant
// ---------------------------------------------------------------------------------------------

class TopicQueryTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before anything the base should have made is used.
    if (HasFatalFailure()) return;
    subscriber_ = createSubscriber();
    ASSERT_NE(subscriber_, nullptr);
    reader_ = createReader(subscriber_, keyedTopic_);
    ASSERT_NE(reader_, nullptr);
    queried_.push_back(reader_);
  }
  // A reader is deleted only without queries: whatever a failed test left goes first.
  void TearDown() override {
    // This has to come before the base TearDown. The call also succeeds for a reader that has no
    // queries left, the usual case after a passed test.
    for (DDS_DataReader *r : queried_) EXPECT_EQ(DDS_DataReader_delete_contained_entities(r), DDS_RETCODE_OK);
    PubSubFixture::TearDown();
  }
  // Takes a topic description, so a reader of a content-filtered topic can be made as well as one
  // of a plain topic. Only a reader that was really created is recorded; on failure the caller
  // gets null.
  DDS_DataReader *queriedReader(DDS_Subscriber *subscriber, DDS_TopicDescription *description) {
    DDS_DataReader *r = DDS_Subscriber_create_datareader(subscriber, description, &DDS_DATAREADER_QOS_DEFAULT, nullptr,
                                                         DDS_STATUS_MASK_NONE);
    if (r != nullptr) queried_.push_back(r);
    return r;
  }
  // The caller has to delete the reader's queries first. The pointer leaves queried_ and
  // forgetReader gets it while the reader still exists, so that TearDown does not call into a
  // deleted reader.
  void deleteQueriedReader(DDS_DataReader *r) {
    queried_.erase(std::remove(queried_.begin(), queried_.end(), r), queried_.end());
    forgetReader(r);
    EXPECT_EQ(DDS_Subscriber_delete_datareader(DDS_DataReader_get_subscriber(r), r), DDS_RETCODE_OK);
  }

  // Counts the records below the DDS interface. That is the only trace to look for when a creation
  // returned null, as there is then no query object to ask.
  static int32_t presentationQueries(DDS_DataReader *reader) {
    return PRESPsReader_getTopicQueryCount(DDS_DataReader_get_presentation_readerI(reader),
                                           DDS_DomainParticipant_get_workerI(reader->_entity._participant));
  }

  // The request the query announces, decoded.
  static void decodedRequest(DDS_DataReader *reader, DDS_TopicQuery *query, DDS_ServiceRequest *request,
                             DDS_TopicQueryData *data) {
    // The request is built and decoded on this side alone, so the tests can look at its content
    // without a second participant and without waiting for discovery. Request and data belong to
    // the caller.
    ASSERT_EQ(DDS_DataReader_initialize_service_request_for_topic_query(reader, request, query, nullptr),
              DDS_RETCODE_OK);
    ASSERT_TRUE(DDS_TopicQueryHelper_topic_query_data_from_service_request(data, request));
  }

  DDS_Subscriber *subscriber_ = nullptr;
  DDS_DataReader *reader_ = nullptr;
  // Readers that may still have queries. TearDown calls into each entry, so a test that makes a
  // reader by createReader has to add it here itself, and one that deletes a reader early has to
  // take it out.
  std::vector<DDS_DataReader *> queried_;
};

TEST_F(TopicQueryTest, TwoQueriesOfOneSelectionHaveTwoGuidsAndAreFoundByThem) {
  DDS_TopicQuery *first = DDS_DataReader_create_topic_query(reader_, &DDS_TOPIC_QUERY_ALL_SELECTION);
  DDS_TopicQuery *second = DDS_DataReader_create_topic_query(reader_, &DDS_TOPIC_QUERY_ALL_SELECTION);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  DDS_GUID_t g1{};
  DDS_GUID_t g2{};
  ASSERT_EQ(DDS_TopicQuery_get_guid(first, &g1), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_TopicQuery_get_guid(second, &g2), DDS_RETCODE_OK);
  // Reader and selection are the same for both queries, so only the reader's running count can
  // make the two GUIDs differ.
  EXPECT_NE(hex(g1.value, 16), hex(g2.value, 16));
  EXPECT_EQ(DDS_DataReader_lookup_topic_query(reader_, &g1), first);
  EXPECT_EQ(DDS_DataReader_lookup_topic_query(reader_, &g2), second);
  EXPECT_EQ(DDS_TopicQuery_get_datareader(first), reader_);
  {
    // The capture has a scope of its own, so it sees nothing but the lookup of an unknown GUID: a
    // miss is an ordinary answer, null without a log message.
    ApiLogCapture log;
    const DDS_GUID_t unknown = guidFrom(0x40);
    EXPECT_EQ(DDS_DataReader_lookup_topic_query(reader_, &unknown), nullptr);
    EXPECT_TRUE(log.all().empty()) << log.text();
  }
  DDS_TopicQuerySeq all;
  ASSERT_EQ(DDS_DataReader_get_all_topic_queries(reader_, &all), DDS_RETCODE_OK);
  ASSERT_EQ(all.length(), 2);
  // The sequence lists the queries in the order of their creation.
  EXPECT_EQ(all[0], first);
  EXPECT_EQ(all[1], second);
  // The GUID is the digest over the reader's GUID as both GUIDs and its counts 1 and 2.
  DDS_GUID_t own{};
  DDS_Entity_get_guid(&reader_->_entity, &own);
  DDS_GUID_t expected{};
  ASSERT_EQ(DDS_TopicQueryHelper_compute_topic_query_guid(&expected, &DDS_TOPIC_QUERY_ALL_SELECTION, &own, &own, 2),
            DDS_RETCODE_OK);
  EXPECT_EQ(hex(g2.value, 16), hex(expected.value, 16));
  EXPECT_EQ(DDS_DataReader_delete_topic_query(reader_, first), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataReader_delete_topic_query(reader_, second), DDS_RETCODE_OK);
  EXPECT_EQ(presentationQueries(reader_), 0);
}

TEST_F(TopicQueryTest, ASelectionWithoutExpressionIsRefused) {
  ApiLogCapture log;
  DDS_TopicQuerySelection none;
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&none));
  // The initialized text is freed before the pointer is cleared; clearing alone would lose the
  // block.
  DDS_String_free(none.filter_expression);
  none.filter_expression = nullptr;
  EXPECT_EQ(DDS_DataReader_create_topic_query(reader_, &none), nullptr);
  EXPECT_TRUE(log.contains("filter_expression cannot be NULL")) << log.text();
  EXPECT_EQ(DDS_DataReader_create_topic_query(reader_, nullptr), nullptr);
  EXPECT_TRUE(log.contains("Bad parameter: selection")) << log.text();
  // Neither refusal may leave a record behind in the presentation reader.
  EXPECT_EQ(presentationQueries(reader_), 0);
}

TEST_F(TopicQueryTest, TheReaderFilterOfAPlainTopicAsksForEverySampleWithTheSqlFilter) {
  DDS_TopicQuery *query = DDS_DataReader_create_topic_query(reader_, &DDS_TOPIC_QUERY_READER_FILTER_SELECTION);
  ASSERT_NE(query, nullptr);
  DDS_TopicQuerySelection selection;
  ASSERT_EQ(DDS_TopicQuery_get_selection(query, &selection), DDS_RETCODE_OK);
  // The query itself keeps the class name unset, while the announced request below names "DDSSQL":
  // the default filter is filled in only for the request. The expression "1 = 1" is true for every
  // sample.
  EXPECT_EQ(selection.filter_class_name, nullptr);
  EXPECT_STREQ(selection.filter_expression, "1 = 1");
  EXPECT_EQ(selection.filter_parameters.length(), 0);

  DDS_ServiceRequest request;
  DDS_TopicQueryData data;
  ASSERT_NO_FATAL_FAILURE(decodedRequest(reader_, query, &request, &data));
  DDS_GUID_t guid{};
  ASSERT_EQ(DDS_TopicQuery_get_guid(query, &guid), DDS_RETCODE_OK);
  EXPECT_EQ(request.service_id, 1);
  // The query's GUID is the key of the request's instance, so each query is an instance of its own
  // on the channel and can be disposed without touching another.
  EXPECT_EQ(hex(request.instance_id.value, 16), hex(guid.value, 16));
  EXPECT_STREQ(data.topic_query_selection.filter_class_name, "DDSSQL");
  EXPECT_STREQ(data.topic_query_selection.filter_expression, "1 = 1");
  EXPECT_STREQ(data.topic_name, kKeyedTopic);
  DDS_GUID_t own{};
  DDS_Entity_get_guid(&reader_->_entity, &own);
  EXPECT_EQ(hex(data.original_related_reader_guid.value, 16), hex(own.value, 16));
  // The announcement went out: its instance is the writer's.
  EXPECT_TRUE(query->_announcementHandle.isValid);
  EXPECT_EQ(DDS_DataReader_delete_topic_query(reader_, query), DDS_RETCODE_OK);
}

TEST_F(TopicQueryTest, TheReaderFilterOfAContentFilteredTopicIsItsFilter) {
  DDS_StringSeq parameters;
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&parameters, 1, 1));
  ASSERT_NE(DDS_String_replace(DDS_StringSeq_get_reference(&parameters, 0), "'k1'"), nullptr);
  // The placeholder %0 stands for the first parameter, here 'k1' with its quotes, as the filter
  // language writes a string value.
  DDS_ContentFilteredTopic *filtered =
      DDS_DomainParticipant_create_contentfilteredtopic(participant_, "KeyedFilter", keyedTopic_, "key = %0", &parameters);
  ASSERT_NE(filtered, nullptr);
  DDS_DataReader *reader = queriedReader(subscriber_, DDS_ContentFilteredTopic_as_topicdescription(filtered));
  ASSERT_NE(reader, nullptr);
  DDS_TopicQuery *query = DDS_DataReader_create_topic_query(reader, &DDS_TOPIC_QUERY_READER_FILTER_SELECTION);
  ASSERT_NE(query, nullptr);
  DDS_TopicQuerySelection selection;
  ASSERT_EQ(DDS_TopicQuery_get_selection(query, &selection), DDS_RETCODE_OK);
  // Unlike the reader of a plain topic, this one hands its topic's class name, expression and
  // parameters on to the query.
  EXPECT_STREQ(selection.filter_class_name, DDS_ContentFilteredTopic_get_filter_class_name(filtered));
  EXPECT_STREQ(selection.filter_expression, "key = %0");
  ASSERT_EQ(selection.filter_parameters.length(), 1);
  EXPECT_STREQ(selection.filter_parameters[0], "'k1'");
  // The order matters: the query goes before its reader, and the reader before the filtered topic,
  // because a content-filtered topic cannot be deleted while a reader still uses it.
  EXPECT_EQ(DDS_DataReader_delete_topic_query(reader, query), DDS_RETCODE_OK);
  deleteQueriedReader(reader);
  EXPECT_EQ(DDS_DomainParticipant_delete_contentfilteredtopic(participant_, filtered), DDS_RETCODE_OK);
}

TEST_F(TopicQueryTest, ParametersTravelAsOneTextAndComeBackAsStrings) {
  DDS_TopicQuerySelection s;
  ASSERT_NO_FATAL_FAILURE(setExpression(&s, "key = %0 OR key = %1", {"a", "b"}));
  DDS_TopicQuery *query = DDS_DataReader_create_topic_query(reader_, &s);
  ASSERT_NE(query, nullptr);
  // Looks at the stored form directly, before the way back through DDS_TopicQuery_get_selection
  // can hide a mistake that both directions share.
  const PRESTopicQuerySelection *pres = PRESTopicQuery_getSelection(DDS_TopicQuery_get_presentation_readerI(query));
  ASSERT_EQ(pres->filterParameters.length, 4);
  EXPECT_EQ(std::string(pres->filterParameters.buffer, 4), std::string("a\0b\0", 4));
  DDS_TopicQuerySelection back;
  ASSERT_EQ(DDS_TopicQuery_get_selection(query, &back), DDS_RETCODE_OK);
  // The comparison covers the class name too, so an unset name has to come back unset.
  EXPECT_TRUE(DDS_TopicQuerySelection_equals(&back, &s));
  ASSERT_EQ(back.filter_parameters.length(), 2);
  EXPECT_STREQ(back.filter_parameters[0], "a");
  EXPECT_STREQ(back.filter_parameters[1], "b");
  EXPECT_EQ(DDS_DataReader_delete_topic_query(reader_, query), DDS_RETCODE_OK);
}

TEST_F(TopicQueryTest, ADisabledReadersQueryIsNotAnnouncedAndDisposesWithoutWriting) {
  DDS_Subscriber *quiet = createQuietSubscriber();
  ASSERT_NE(quiet, nullptr);
  DDS_DataReader *reader = createReader(quiet, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  // createReader does not add the reader to queried_, so this is done by hand for TearDown.
  queried_.push_back(reader);
  ASSERT_FALSE(DDS_Entity_is_enabled(&reader->_entity));
  DDS_TopicQuery *query = DDS_DataReader_create_topic_query(reader, &DDS_TOPIC_QUERY_ALL_SELECTION);
  ASSERT_NE(query, nullptr);
  EXPECT_FALSE(query->_announcementHandle.isValid);
  EXPECT_FALSE(PRESTopicQuery_isEnabled(DDS_TopicQuery_get_presentation_readerI(query)));
  // No announcement was written, so there is nothing to dispose, and that counts as success. The
  // deletion after it has to cope with a query that was already disposed.
  EXPECT_EQ(DDS_DataReader_dispose_topic_query(reader, query), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataReader_delete_topic_query(reader, query), DDS_RETCODE_OK);
  EXPECT_EQ(presentationQueries(reader), 0);
}

TEST_F(TopicQueryTest, AnotherReadersQueryIsNotDeleted) {
  DDS_DataReader *other = createReader(subscriber_, keyedTopic_);
  ASSERT_NE(other, nullptr);
  queried_.push_back(other);
  DDS_TopicQuery *query = DDS_DataReader_create_topic_query(reader_, &DDS_TOPIC_QUERY_ALL_SELECTION);
  ASSERT_NE(query, nullptr);
  ApiLogCapture log;
  // A refused deletion has to leave the query whole: its owner still counts one query and can
  // delete it afterwards.
  EXPECT_EQ(DDS_DataReader_delete_topic_query(other, query), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("DataReader is not owner of the specified TopicQuery")) << log.text();
  EXPECT_EQ(presentationQueries(reader_), 1);
  EXPECT_EQ(DDS_DataReader_delete_topic_query(reader_, query), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataReader_delete_topic_query(nullptr, query), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataReader_delete_topic_query(reader_, nullptr), DDS_RETCODE_BAD_PARAMETER);
}

// The finalize hook hands the query's user object on and frees the record also when the dispose
// of its announcement fails.
std::vector<void *> g_released;
// A plain function pointer can carry no state of its own, so the released objects are collected in
// the global vector, which the test empties before the deletion it watches.
void recordRelease(void *, void *userObject, REDAWorker *) { g_released.push_back(userObject); }

TEST_F(TopicQueryTest, AQueryWhoseDisposeFailsIsStillReleasedAndFreed) {
  DDS_WrapperFinalizeListener release{};
  release.topicQuery = {&recordRelease, nullptr};
  // The factory outlives the listener, a local of this test, so the listener is taken off again
  // right after the deletion.
  DDS_DomainParticipantFactory_set_finalize_listener_dataI(factory_, &release);
  int marker = 0;
  DDS_TopicQuery *q = DDS_DataReader_create_topic_query(reader_, &DDS_TOPIC_QUERY_ALL_SELECTION);
  ASSERT_NE(q, nullptr);
  ASSERT_TRUE(q->_announcementHandle.isValid);
  DDS_TopicQuery_set_user_object(q, &marker);
  // An announcement the writer does not know: its dispose fails.
  q->_announcementHandle.keyHash[0] ^= 0xFF;
  // The handle stays marked valid, so the deletion does attempt the dispose. With an invalid
  // handle, as a disabled reader's query has, the failing path would not be reached.
  q->_announcementHandle.keyHash[15] ^= 0xFF;
  g_released.clear();
  ApiLogCapture log;
  EXPECT_EQ(DDS_DataReader_delete_topic_query(reader_, q), DDS_RETCODE_OK);
  DDS_DomainParticipantFactory_set_finalize_listener_dataI(factory_, nullptr);
  EXPECT_TRUE(log.contains("dispose TopicQuery")) << log.text();
  // Exactly once: the failed dispose must neither lose the user object nor have it handed over a
  // second time.
  EXPECT_EQ(std::count(g_released.begin(), g_released.end(), &marker), 1);
  EXPECT_EQ(presentationQueries(reader_), 0);
}

// Every allocation of a creation failing in turn: a null creation leaves no presentation query,
// and on a disabled reader (whose queries write nothing) no block either.
TEST_F(TopicQueryTest, ACreationWhoseAllocationsFailLeavesNothing) {
  ASSERT_TRUE(g_monitoring);
  DDS_DataReader *quietReader = createReader(createQuietSubscriber(), keyedTopic_);
  ASSERT_NE(quietReader, nullptr);
  queried_.push_back(quietReader);
  // The two readers test different things. The disabled one writes nothing, so its block count can
  // be compared; the enabled one also runs the announcement with failing allocations, but there
  // only the presentation queries are checked.
  for (DDS_DataReader *reader : {quietReader, reader_}) {
    // A run without failures counts the allocations and so sets the range of the loop below. It
    // includes the deletion, so for a high n the creation may meet no failure at all and succeed,
    // which the loop allows for.
    const int64_t allocations = countAllocations([&] {
      DDS_TopicQuery *q = DDS_DataReader_create_topic_query(reader, &DDS_TOPIC_QUERY_ALL_SELECTION);
      ASSERT_NE(q, nullptr);
      ASSERT_EQ(DDS_DataReader_delete_topic_query(reader, q), DDS_RETCODE_OK);
    });
    ASSERT_GT(allocations, 0);
    int refused = 0;
    for (int64_t n = 0; n < allocations; ++n) {
      // The heap counts are the process's: the participants' own threads allocate and free now
      // and then. A creation that leaks leaks on every attempt; a difference another thread made
      // goes away on the next.
      int64_t leaked = 0;
      for (int attempt = 0; attempt < 3; ++attempt) {
        QEXOsapiHeapStat before{};
        QEXOsapiHeap_statGet(&before);
        DDS_TopicQuery *q = nullptr;
        {
          // Takes up the messages of the failing creation. Its scope ends before the second heap
          // count, so the blocks the capture holds are gone by then and do not look like a leak.
          ApiLogCapture quiet;
          failAllocation(n, [&] { q = DDS_DataReader_create_topic_query(reader, &DDS_TOPIC_QUERY_ALL_SELECTION); });
        }
        if (q != nullptr) {
          // A creation that got through is undone at once, so that the two heap counts stay
          // comparable and the next n starts without queries.
          ASSERT_EQ(DDS_DataReader_delete_topic_query(reader, q), DDS_RETCODE_OK);
        } else if (attempt == 0) {
          // Counted on the first attempt only, so that repeated attempts for one n do not raise
          // the number.
          ++refused;
        }
        EXPECT_EQ(presentationQueries(reader), 0) << "allocation " << n;
        QEXOsapiHeapStat after{};
        QEXOsapiHeap_statGet(&after);
        // The growth in live blocks. With 1000 allocated and 900 freed before, 100 are live; 1012
        // and 912 afterwards give 100 again and a difference of 0, while 1012 and 911 give 1.
        leaked = (after.allocCount - after.freeCount) - (before.allocCount - before.freeCount);
        if (reader != quietReader || leaked == 0) break;
      }
      if (reader == quietReader) {
        EXPECT_EQ(leaked, 0) << "allocation " << n;
      }
    }
    // Shows that the injected failures really reached the creation; if it had succeeded for every
    // n, the checks above would have proved nothing.
    EXPECT_GT(refused, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// The channel's topic-query plug-in over bodies a peer wrote
// ---------------------------------------------------------------------------------------------

std::vector<uint8_t> bodyOf(const char *expression, std::initializer_list<const char *> parameters) {
  DDS_TopicQueryData data;
  EXPECT_TRUE(DDS_TopicQueryData_initialize(&data));
  DDS_String_free(data.topic_query_selection.filter_expression);
  // The default expression was freed just above, so the pointer can be replaced directly. A null
  // expression stays null.
  data.topic_query_selection.filter_expression = expression != nullptr ? DDS_String_dup(expression) : nullptr;
  data.topic_query_selection.filter_class_name = DDS_String_dup("DDSSQL");
  const auto n = static_cast<DDS_Long>(parameters.size());
  EXPECT_TRUE(DDS_StringSeq_ensure_length(&data.topic_query_selection.filter_parameters, n, n));
  DDS_Long i = 0;
  for (const char *p : parameters) {
    DDS_String_replace(DDS_StringSeq_get_reference(&data.topic_query_selection.filter_parameters, i++), p);
  }
  DDS_String_replace(&data.topic_name, "KeyedTopic");
  // High part 3 and low part 4, different and both nonzero, so swapped or dropped halves show when
  // the number arrives as 3 * 2^32 + 4 = 12884901892.
  data.sync_sequence_number = {3, 4};
  data.original_related_reader_guid = guidFrom(0x21);
  DDS_OctetSeq octets;
  EXPECT_TRUE(DDS_TopicQueryHelper_topic_query_to_octet_seq(&data, &octets));
  // The octets are copied out, because the sequence that holds them ends with this function.
  return std::vector<uint8_t>(octets.get_contiguous_buffer(), octets.get_contiguous_buffer() + octets.length());
}

// Offset of the first occurrence, or npos. Searching for the text keeps the cases below free of a
// fixed offset for the expression and the parameter.
size_t find(const std::vector<uint8_t> &body, const std::string &text) {
  const auto it = std::search(body.begin(), body.end(), text.begin(), text.end());
  return it == body.end() ? std::string::npos : static_cast<size_t>(it - body.begin());
}

// Least significant octet first: 0x7FFFFFF0 becomes F0 FF FF 7F. It overwrites and never grows the
// body, so at + 3 has to lie inside it.
void putWord(std::vector<uint8_t> &body, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) body[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// One way to spoil a sound body, with the service id to send it under and a text the log has to
// contain. The logged pointer is only borrowed, so the string behind it must outlive the table.
struct HostileBody {
  const char *name;
  std::function<void(std::vector<uint8_t> &)> spoil;
  DDS_Long serviceId;
  const char *logged;
};

TEST(TopicQueryChannelPlugin, HostileRequestBodiesAreRefused) {
  ASSERT_TRUE(g_monitoring);
  const std::vector<uint8_t> good = bodyOf("key = %0", {"'a'"});
  const size_t expression = find(good, "key = %0");
  const size_t parameter = find(good, "'a'");
  ASSERT_NE(expression, std::string::npos);
  ASSERT_NE(parameter, std::string::npos);
  const std::string noExpression = "retrieve topic query data from service request";
  // The offsets follow from the layout. The word at 12 is the selection's length. Before the
  // parameter's text stand its own length and, 8 octets back, the count of parameters. "key = %0"
  // has 8 characters, so the octet at expression + 8 is its terminating zero. The last case leaves
  // the body sound, so only the service id can be the reason for its refusal.
  const HostileBody cases[] = {
      {"cut inside the selection", [&](std::vector<uint8_t> &b) { b.resize(expression + 3); }, 1, noExpression.c_str()},
      {"parameter length past the body",
       [&](std::vector<uint8_t> &b) { putWord(b, 12, 0x7FFFFFF0u); }, 1, noExpression.c_str()},
      {"count of 2^31", [&](std::vector<uint8_t> &b) { putWord(b, parameter - 8, 0x80000000u); }, 1,
       noExpression.c_str()},
      {"string without its zero", [&](std::vector<uint8_t> &b) { b[expression + 8] = 'x'; }, 1, noExpression.c_str()},
      // A list that stops inside its end (one that stops right before it is a shorter form).
      {"list without its end", [&](std::vector<uint8_t> &b) { b.resize(b.size() - 2); }, 1, noExpression.c_str()},
      {"service id 2", [](std::vector<uint8_t> &) {}, 2, "Service ID does not correspond with topic query"},
  };
  for (const HostileBody &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils a fresh copy, so no damage carries over into the next one.
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    DDS_ServiceRequest request;
    request.service_id = c.serviceId;
    request.instance_id = guidFrom(0x31);
    ASSERT_TRUE(DDS_OctetSeq_from_array(&request.request_body, bytes.data(), static_cast<DDS_Long>(bytes.size())));
    PRESSampleInfo info{};
    info.valid_data = 1;
    info.instance_state = DDS_ALIVE_INSTANCE_STATE;
    PRESTopicQueryDispatchInfo pres{};
    pres.topicQueryInstanceHandle.length = 16;
    ApiLogCapture log;
    // What the refusal held at once stays within a few times the body: no buffer is sized from a
    // claimed length or count.
    QEXOsapiHeap_statReset();
    QEXOsapiHeapStat before{};
    QEXOsapiHeap_statGet(&before);
    EXPECT_FALSE(DDS_TopicQueryBuiltinChannelPlugin_transformSampleToPres(&info, &pres, &request));
    QEXOsapiHeapStat after{};
    QEXOsapiHeap_statGet(&after);
    // The high watermark is a peak, so it also shows a block that was taken and freed again within
    // the call. A body of 200 octets may cost 4 * 200 + 4096 = 4896 octets, far below a buffer
    // sized from a length of 0x7FFFFFF0.
    EXPECT_LT(after.highWatermark - before.currentUsage, static_cast<int64_t>(4 * bytes.size() + 4096));
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
    // The loan is returned after a refusal as well; whatever part of the selection was already
    // made is released and its pointers are null again.
    EXPECT_TRUE(DDS_TopicQueryBuiltinChannelPlugin_returnPresSampleLoan(nullptr, &pres));
    EXPECT_EQ(pres.selection.filterExpression, nullptr);
    EXPECT_EQ(pres.selection.filterParameters.buffer, nullptr);
  }

  // A selection without its expression decodes but is no consistent query: the expression's
  // parameter (12 octets of header, 16 of value) goes, and the selection's length with it.
  {
    std::vector<uint8_t> bytes = good;
    // The value is a length word of 4 octets and then the text: 4 + 9 with the terminating zero is
    // 13, padded to 16. The text therefore begins 12 + 4 = 16 octets after the start of the
    // member, and the whole member takes 12 + 16 = 28.
    const size_t member = expression - 16;
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(member), bytes.begin() + static_cast<std::ptrdiff_t>(member + 28));
    const uint32_t selectionLength = bytes[12] | (bytes[13] << 8) | (bytes[14] << 16) | (static_cast<uint32_t>(bytes[15]) << 24);
    // Without this correction the selection would claim 28 octets that now belong to what follows
    // it, and the body would fail in decoding instead of reaching the consistency check.
    putWord(bytes, 12, selectionLength - 28);
    DDS_ServiceRequest request;
    request.service_id = 1;
    ASSERT_TRUE(DDS_OctetSeq_from_array(&request.request_body, bytes.data(), static_cast<DDS_Long>(bytes.size())));
    PRESSampleInfo info{};
    info.valid_data = 1;
    PRESTopicQueryDispatchInfo pres{};
    ApiLogCapture log;
    EXPECT_FALSE(DDS_TopicQueryBuiltinChannelPlugin_transformSampleToPres(&info, &pres, &request));
    EXPECT_TRUE(log.contains("filter_expression cannot be NULL")) << log.text();
    // Both messages are expected: the one naming the missing expression and the one with which the
    // plug-in refuses the query.
    EXPECT_TRUE(log.contains("inconsistent topic query")) << log.text();
    EXPECT_TRUE(DDS_TopicQueryBuiltinChannelPlugin_returnPresSampleLoan(nullptr, &pres));
  }

  // The sound body: every member reaches the presentation sample.
  {
    DDS_ServiceRequest request;
    request.service_id = 1;
    request.instance_id = guidFrom(0x31);
    ASSERT_TRUE(DDS_OctetSeq_from_array(&request.request_body, good.data(), static_cast<DDS_Long>(good.size())));
    PRESSampleInfo info{};
    info.valid_data = 1;
    const DDS_GUID_t related = guidFrom(0x41);
    std::memcpy(info.related_subscription_guid.value, related.value, 16);
    info.instance_handle.keyHash[0] = 0x5A;
    info.instance_handle.length = 16;
    info.instance_handle.isValid = 1;
    PRESTopicQueryDispatchInfo pres{};
    ASSERT_TRUE(DDS_TopicQueryBuiltinChannelPlugin_transformSampleToPres(&info, &pres, &request));
    EXPECT_STREQ(pres.selection.filterExpression, "key = %0");
    EXPECT_STREQ(pres.selection.filterClassName, "DDSSQL");
    // The quotes are part of the parameter: three characters and the terminating zero.
    ASSERT_EQ(pres.selection.filterParameters.length, 4);
    EXPECT_EQ(std::string(pres.selection.filterParameters.buffer, 4), std::string("'a'\0", 4));
    EXPECT_EQ(pres.syncSequenceNumber, (int64_t{3} << 32) | 4);
    // The expected values go through the same conversions from octets to the RTPS form, so the
    // comparison does not depend on how that form lays out its fields.
    MIGRtpsGuid expectedQuery{};
    DDS_GUID_copy_to_pres_guid(&request.instance_id, &expectedQuery);
    EXPECT_EQ(std::memcmp(&pres.topicQueryGuid, &expectedQuery, sizeof expectedQuery), 0);
    MIGRtpsGuid expectedReader{};
    PRESOctetGuid_toRtpsGuid(&info.related_subscription_guid, &expectedReader);
    EXPECT_EQ(std::memcmp(&pres.relatedReaderGuid, &expectedReader, sizeof expectedReader), 0);
    EXPECT_EQ(pres.topicQueryInstanceHandle.keyHash[0], 0x5A);
    EXPECT_TRUE(DDS_TopicQueryBuiltinChannelPlugin_returnPresSampleLoan(nullptr, &pres));
    EXPECT_EQ(pres.selection.filterExpression, nullptr);
  }

  // A dispose carries no body: the GUIDs and the handle, and the number with every bit set.
  {
    DDS_ServiceRequest request;
    request.service_id = 1;
    request.instance_id = guidFrom(0x51);
    PRESSampleInfo info{};
    // No valid data means the request body must not be decoded; it is empty here, and the
    // conversion still has to succeed.
    info.valid_data = 0;
    info.instance_state = DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE;
    info.instance_handle.keyHash[3] = 0x77;
    const DDS_GUID_t related = guidFrom(0x61);
    std::memcpy(info.related_subscription_guid.value, related.value, 16);
    PRESTopicQueryDispatchInfo pres{};
    ASSERT_TRUE(DDS_TopicQueryBuiltinChannelPlugin_transformSampleToPres(&info, &pres, &request));
    // Compared as unsigned, since the same bits read as a signed number are -1.
    EXPECT_EQ(static_cast<uint64_t>(pres.syncSequenceNumber), ~uint64_t{0});
    EXPECT_EQ(pres.topicQueryInstanceHandle.keyHash[3], 0x77);
    MIGRtpsGuid expectedQuery{};
    DDS_GUID_copy_to_pres_guid(&request.instance_id, &expectedQuery);
    EXPECT_EQ(std::memcmp(&pres.topicQueryGuid, &expectedQuery, sizeof expectedQuery), 0);
    EXPECT_EQ(pres.selection.filterExpression, nullptr);
    EXPECT_TRUE(DDS_TopicQueryBuiltinChannelPlugin_returnPresSampleLoan(nullptr, &pres));
  }
  ApiLogCapture log;
  // A null sample is reported as a failure with a log message and is not followed.
  EXPECT_FALSE(DDS_TopicQueryBuiltinChannelPlugin_returnPresSampleLoan(nullptr, nullptr));
  EXPECT_TRUE(log.contains("presSample == (0)")) << log.text();
}

TEST(TopicQueryChannelPlugin, MakesAndDeletesRequestSamples) {
  MIGRtpsGuid guid{};
  const DDS_GUID_t source = guidFrom(0x71);
  DDS_GUID_copy_to_pres_guid(&source, &guid);
  DDS_ServiceRequest *request = DDS_TopicQueryBuiltinChannelPlugin_createSample(&guid);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->service_id, 1);
  // The GUID went from the DDS form to the RTPS form and comes back in the request, so equality
  // here checks the conversion in both directions.
  EXPECT_EQ(hex(request->instance_id.value, 16), hex(source.value, 16));
  // The new sample carries only the service id and the key, which is all that a dispose needs.
  EXPECT_EQ(request->request_body.length(), 0);
  DDS_TopicQueryBuiltinChannelPlugin_deleteSample(request);
  ApiLogCapture log;
  EXPECT_EQ(DDS_TopicQueryBuiltinChannelPlugin_createSample(nullptr), nullptr);
  EXPECT_TRUE(log.contains("topicQueryGuid == (0)")) << log.text();
}

}  // namespace
}  // namespace korvane::test
