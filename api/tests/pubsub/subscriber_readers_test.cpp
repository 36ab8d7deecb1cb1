// A subscriber's walk over its readers, its look-ups (by topic name, by subscription name, by
// built-in topic key), the built-in readers its look-ups make on the built-in subscriber, the
// notification of its readers and its access brackets.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_groups.h"
#include "api/domain/participant_implicit.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer_write.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "api/pubsub/subscriber_lookup.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_subscriber_settings.h"
#include "discovery/manager/plugin_manager.h"

namespace korvane::test {
namespace {

// Checks what a subscriber reports about its readers by comparing each call's result with the
// reader pointers the test got when it made or looked them up. Tests on application readers use
// the plain fixture; those on built-in readers use a derived one whose participant makes its
// built-in entities when enabled, and they also look into the participant's registry and the
// discovery plugin's table. Samples arrive asynchronously, so tests that need data poll with a
// bounded wait. Refused calls are checked by return code, often with the log text, and then by
// reading the state again.
class SubscriberReadersTest : public PubSubFixture {
 protected:
  // Starts from the subscriber's default reader QoS, so the subscription name is all that this
  // helper changes. A null name leaves the default's name setting as it is, which gives the
  // look-up tests a reader that no name search should find.
  DDS_DataReader *namedReader(DDS_Subscriber *subscriber, DDS_Topic *topic, const char *name) {
    DDS_DataReaderQos qos;
    DDS_DataReaderQos_initialize(&qos);
    EXPECT_EQ(DDS_Subscriber_get_default_datareader_qos(subscriber, &qos), DDS_RETCODE_OK);
    if (name != nullptr) {
      EXPECT_EQ(DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&qos.subscription_name, name),
                DDS_RETCODE_OK);
    }
    DDS_DataReader *reader = createReader(subscriber, topic, &qos);
    DDS_DataReaderQos_finalize(&qos);
    return reader;
  }
  // Copies the pointers into a vector in sequence order, so the result can be compared and kept
  // after the sequence is finalized. The sequence stays the caller's to finalize.
  static std::vector<DDS_DataReader *> contents(DDS_DataReaderSeq *seq) {
    std::vector<DDS_DataReader *> out;
    for (DDS_Long i = 0; i < DDS_DataReaderSeq_get_length(seq); ++i) out.push_back(*DDS_DataReaderSeq_get_reference(seq, i));
    return out;
  }
};

// A participant whose enabling makes its built-in entities, as participants do from here.
class BuiltinReadersTest : public SubscriberReadersTest {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    addTestParticipantProperty(qos, "dds.domain_participant.auto_enable_builtin_entities", "true");
  }
  // The presentation reader discovery feeds for a built-in topic kind (0 to 3).
  PRESPsReader *discoveryReader(int32_t kind) const {
    // The index is not checked, so kind must stay within 0 to 3. A slot is null while discovery
    // holds no reader of that kind, which the test of the failed enabling relies on.
    return participant_->_discovery.pluginManager->builtinTopics[kind].reader;
  }
};

TEST_F(SubscriberReadersTest, AllReadersFillAnOwningSequenceAndALoanedOneUpToItsMaximum) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  // Two of the three readers share a topic, so a walk that gave one reader per topic would return
  // two and fail the size check.
  DDS_DataReader *made[3] = {createReader(subscriber, keyedTopic_), createReader(subscriber, stringTopic_),
                             createReader(subscriber, keyedTopic_)};
  for (DDS_DataReader *r : made) ASSERT_NE(r, nullptr);

  // This sequence starts empty and owns its memory, so the call has to grow it to hold all three
  // readers.
  DDS_DataReaderSeq owning;
  DDS_DataReaderSeq_initialize(&owning);
  ASSERT_EQ(DDS_Subscriber_get_all_datareaders(subscriber, &owning), DDS_RETCODE_OK);
  std::vector<DDS_DataReader *> all = contents(&owning);
  ASSERT_EQ(all.size(), 3u);
  // Only membership is checked, not the order of creation. With the size fixed at 3 and three
  // distinct readers found, nothing is missing or listed twice.
  for (DDS_DataReader *r : made) EXPECT_NE(std::find(all.begin(), all.end(), r), all.end());
  DDS_DataReaderSeq_finalize(&owning);

  // A loan of length 0 and maximum 2 lies over a stack buffer that the sequence cannot grow, so
  // the third reader has no place to go.
  DDS_DataReader *buffer[2] = {nullptr, nullptr};
  DDS_DataReaderSeq loaned;
  DDS_DataReaderSeq_initialize(&loaned);
  ASSERT_TRUE(DDS_DataReaderSeq_loan_contiguous(&loaned, buffer, 0, 2));
  {
    ApiLogCapture log;
    // Running out of space is reported as an error, yet the readers that did fit are kept, as the
    // checks after this block show.
    EXPECT_EQ(DDS_Subscriber_get_all_datareaders(subscriber, &loaned), DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_TRUE(log.contains("sequence out of space")) << log.text();
  }
  // Two of three readers were stored, and they are the first two of the earlier walk: the order is
  // the same from one call to the next while no reader is added or removed.
  EXPECT_EQ(DDS_DataReaderSeq_get_length(&loaned), 2);
  EXPECT_EQ(buffer[0], all[0]);
  EXPECT_EQ(buffer[1], all[1]);
  // The loan has to be given back before the sequence is finalized, because the buffer belongs to
  // this function and not to the sequence.
  ASSERT_TRUE(DDS_DataReaderSeq_unloan(&loaned));
  DDS_DataReaderSeq_finalize(&loaned);

  // The owning sequence was finalized above; here it only serves as a non-null argument beside the
  // null subscriber.
  EXPECT_EQ(DDS_Subscriber_get_all_datareaders(nullptr, &owning), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Subscriber_get_all_datareaders(subscriber, nullptr), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(SubscriberReadersTest, ReadersByStateListOnlyThoseHoldingSamplesAndNeedAnEnabledSubscriber) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  ASSERT_NE(createReader(subscriber, keyedTopic_), nullptr);
  DDS_DataReaderSeq seq;
  DDS_DataReaderSeq_initialize(&seq);
  // With the low sixteen bits set in all three masks no sample, view or instance state is filtered
  // out, so an empty result can only mean that the reader holds no sample.
  ASSERT_EQ(DDS_Subscriber_get_datareaders(subscriber, &seq, 0xFFFF, 0xFFFF, 0xFFFF), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataReaderSeq_get_length(&seq), 0);  // no reader holds a sample

  DDS_SubscriberQos qos;
  DDS_SubscriberQos_initialize(&qos);
  ASSERT_EQ(DDS_DomainParticipant_get_default_subscriber_qos(participant_, &qos), DDS_RETCODE_OK);
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  // This way of creation reports through needEnable whether enabling is due and leaves that step
  // to the caller. The test ignores the answer, so the subscriber stays disabled for the checks
  // below.
  DDS_Subscriber *disabled = DDS_DomainParticipant_create_subscriber_disabledI(participant_, &needEnable, &qos,
                                                                               nullptr, 0);
  ASSERT_NE(disabled, nullptr);
  // The same call with the same wide masks succeeded on the enabled subscriber above, so the
  // enabled state alone makes the difference.
  EXPECT_EQ(DDS_Subscriber_get_datareaders(disabled, &seq, 0xFFFF, 0xFFFF, 0xFFFF), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_Subscriber_notify_datareaders(disabled), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_Subscriber_begin_access(disabled), DDS_RETCODE_NOT_ENABLED);
  // Listing all readers does not need it enabled.
  EXPECT_EQ(DDS_Subscriber_get_all_datareaders(disabled, &seq), DDS_RETCODE_OK);
  // A subscriber that was never enabled can still be deleted in the usual way.
  EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(participant_, disabled), DDS_RETCODE_OK);
  DDS_SubscriberQos_finalize(&qos);
  DDS_DataReaderSeq_finalize(&seq);
}

TEST_F(SubscriberReadersTest, ReadersByStateFollowTheSamplesStatesThroughTheMasks) {
  DDS_Publisher *publisher = createPublisher();
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(publisher, nullptr);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  DDS_DataReader *holding = createReader(subscriber, keyedTopic_);
  // The control: a reader of a topic nobody writes to. It must not show up in any result, whatever
  // the masks.
  DDS_DataReader *empty = createReader(subscriber, stringTopic_);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(holding, nullptr);
  ASSERT_NE(empty, nullptr);
  // Each query uses a new sequence, so nothing from an earlier query can be taken for a result of
  // this one.
  auto listed = [&](DDS_UnsignedLong sample, DDS_UnsignedLong view, DDS_UnsignedLong instance) {
    DDS_DataReaderSeq seq;
    DDS_DataReaderSeq_initialize(&seq);
    EXPECT_EQ(DDS_Subscriber_get_datareaders(subscriber, &seq, sample, view, instance), DDS_RETCODE_OK);
    std::vector<DDS_DataReader *> out = contents(&seq);
    DDS_DataReaderSeq_finalize(&seq);
    return out;
  };
  DDS_KeyedString sampleData;
  char key[] = "key0";
  char value[] = "value";
  sampleData.key = key;
  sampleData.value = value;
  // Written again now and then until it arrives; the wait ends on its arrival.
  for (int i = 0; i < 1000 && listed(0xFFFF, 0xFFFF, 0xFFFF).empty(); ++i) {
    // One write at every hundredth round of 10 ms, so about one a second and ten at most before
    // the wait gives up. A sample written before writer and reader have matched may not reach the
    // reader, hence the repeats; they share one key and so make one instance.
    if (i % 100 == 0) {
      ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, &sampleData, &DDS_HANDLE_NIL),
                DDS_RETCODE_OK);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The strings live in the local arrays, so the struct lets go of them here and keeps no pointer
  // to memory it does not own.
  sampleData.key = nullptr;
  sampleData.value = nullptr;
  // The result lists readers and not samples, so this reader is expected once even if more than
  // one of the writes arrived.
  const std::vector<DDS_DataReader *> onlyHolding{holding};
  struct Case {
    DDS_UnsignedLong sample, view, instance;
    bool listed;
  };
  // The masks are combined: a reader is listed when it holds a sample that fits all three. In the
  // last two rows bit 0x10 is not a sample state, so 0x12 shrinks to 0x2 and behaves like the
  // second row, while 0x10 shrinks to 0 and fits no sample.
  const Case cases[] = {
      {0xFFFF, 0xFFFF, 0xFFFF, true},
      {0x2, 0x1, 0x1, true},       // not read, new, alive
      {0x1, 0xFFFF, 0xFFFF, false},  // read: none yet
      {0xFFFF, 0x2, 0xFFFF, false},  // not new: none
      {0xFFFF, 0xFFFF, 0x6, false},  // not alive: none
      {0x12, 0x1, 0x1, true},      // a bit the states do not know is dropped
      {0x10, 0xFFFF, 0xFFFF, false},  // and alone it matches nothing
  };
  for (const Case &c : cases) {
    // Asking for readers does not read their samples. If it did, the polling above would already
    // have turned the sample to read, and the second row (0x2, not read) would fail.
    const std::vector<DDS_DataReader *> got = listed(c.sample, c.view, c.instance);
    EXPECT_EQ(got, c.listed ? onlyHolding : std::vector<DDS_DataReader *>{})
        << std::hex << c.sample << " " << c.view << " " << c.instance;
  }
}

// The listeners below are lambdas without captures, as the C function pointers require, and they
// are given no listener data, so their counts live in globals. They are atomic because a callback
// may run on another thread than the polling test body.
std::atomic<int> g_dataOnReaders{0};
std::atomic<int> g_dataAvailable{0};

TEST_F(SubscriberReadersTest, NotifyingReadersMakesTheReaderThatReceivedDataCallItsListener) {
  // The counters outlive a single run of the test, so they are reset before any listener is
  // installed.
  g_dataOnReaders.store(0);
  g_dataAvailable.store(0);
  DDS_SubscriberListener subscriberListener{};
  subscriberListener.on_data_on_readers = [](void *, DDS_Subscriber *) { g_dataOnReaders.fetch_add(1); };
  // With data-on-readers in its mask and a callback set, the subscriber takes each arrival before
  // the reader's own listener gets a chance; the notification below is what passes it on.
  DDS_Subscriber *subscriber = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, &subscriberListener,
                                                DDS_DATA_ON_READERS_STATUS);
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(subscriber, nullptr);
  ASSERT_NE(publisher, nullptr);
  DDS_DataReaderListener readerListener{};
  readerListener.on_data_available = [](void *, DDS_DataReader *) { g_dataAvailable.fetch_add(1); };
  DDS_DataReader *reader =
      createReader(subscriber, keyedTopic_, &DDS_DATAREADER_QOS_DEFAULT, &readerListener, DDS_DATA_AVAILABLE_STATUS);
  ASSERT_NE(reader, nullptr);
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  DDS_KeyedString sampleData;
  char key[] = "key0";
  char value[] = "value";
  sampleData.key = key;
  sampleData.value = value;
  // One sample, written once both sides have matched: no later arrival comes between the
  // notifications below.
  DDS_PublicationMatchedStatus writerMatched{};
  DDS_SubscriptionMatchedStatus readerMatched{};
  // Both sides are asked, since the writer and the reader each learn of the match on their own.
  // Writing when only one of them has matched could lose the single sample. The wait is at most
  // about ten seconds.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(DDS_DataWriter_get_publication_matched_status(writer, &writerMatched), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DataReader_get_subscription_matched_status(reader, &readerMatched), DDS_RETCODE_OK);
    if (writerMatched.current_count >= 1 && readerMatched.current_count >= 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The loop ends in the same way after a match and after a timeout; these two checks tell them
  // apart and also rule out a second match.
  ASSERT_EQ(writerMatched.current_count, 1);
  ASSERT_EQ(readerMatched.current_count, 1);
  ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, &sampleData, &DDS_HANDLE_NIL),
            DDS_RETCODE_OK);
  sampleData.key = nullptr;
  sampleData.value = nullptr;
  // The loop condition reads the counter anew in each round, so it stops soon after the callback
  // has run and gives up after about ten seconds.
  for (int i = 0; i < 1000 && g_dataOnReaders.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(g_dataOnReaders.load(), 1);
  // The reader's protocol count confirms that exactly one sample came in, so each count below can
  // be traced to this one arrival.
  DDS_DataReaderProtocolStatus protocol;
  ASSERT_EQ(DDS_DataReader_get_datareader_protocol_status(reader, &protocol), DDS_RETCODE_OK);
  ASSERT_EQ(protocol.received_sample_count, 1);
  // The subscriber took the arrivals; the reader's own listener was not called.
  EXPECT_EQ(g_dataAvailable.load(), 0);
  // Taken before the notification, to show at the end that notifying readers does not call the
  // subscriber's own data-on-readers callback again.
  const int onReadersBefore = g_dataOnReaders.load();
  ASSERT_EQ(DDS_Subscriber_notify_datareaders(subscriber), DDS_RETCODE_OK);
  // The wait makes no assumption about which thread runs the reader's callback or whether it has
  // finished when the notification returns.
  for (int i = 0; i < 1000 && g_dataAvailable.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(g_dataAvailable.load(), 1);
  // Without new data a second notification calls nobody: the reader's data is no longer news.
  ASSERT_EQ(DDS_Subscriber_notify_datareaders(subscriber), DDS_RETCODE_OK);
  // A call that should not happen cannot be waited for, so the test allows a fixed 300 ms for a
  // wrong one to show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(g_dataAvailable.load(), 1);
  EXPECT_EQ(g_dataOnReaders.load(), onReadersBefore);
}

TEST_F(SubscriberReadersTest, LookupsFindReadersByTopicNameSubscriptionNameAndKey) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  // The two readers are on different topics, so each look-up by topic name has a single right
  // answer; only the second one has a subscription name.
  DDS_DataReader *unnamed = namedReader(subscriber, keyedTopic_, nullptr);
  DDS_DataReader *first = namedReader(subscriber, stringTopic_, "reader");
  ASSERT_NE(unnamed, nullptr);
  ASSERT_NE(first, nullptr);

  EXPECT_EQ(DDS_Subscriber_lookup_datareader(subscriber, kKeyedTopic), unnamed);
  EXPECT_EQ(DDS_Subscriber_lookup_datareader(subscriber, kStringTopic), first);
  // A user subscriber finds no reader of a built-in topic name, and makes none.
  EXPECT_EQ(DDS_Subscriber_lookup_datareader(subscriber, "DCPSPublication"), nullptr);
  // An unknown topic and a null name both give null, so a caller cannot tell them apart from the
  // result.
  EXPECT_EQ(DDS_Subscriber_lookup_datareader(subscriber, "NoSuchTopic"), nullptr);
  EXPECT_EQ(DDS_Subscriber_lookup_datareader(subscriber, nullptr), nullptr);

  // Subscription names are compared whole and by case: "reader" is found, while "Reader" and its
  // prefix "read" are not.
  EXPECT_EQ(DDS_Subscriber_lookup_datareader_by_name(subscriber, "reader"), first);
  EXPECT_EQ(DDS_Subscriber_lookup_datareader_by_name(subscriber, "Reader"), nullptr);
  EXPECT_EQ(DDS_Subscriber_lookup_datareader_by_name(subscriber, "read"), nullptr);
  EXPECT_EQ(DDS_Subscriber_lookup_datareader_by_name(subscriber, nullptr), nullptr);

  // The key is the reader's own, read back from it. Despite the wording of the look-up's name, it
  // finds an application's reader here.
  DDS_BuiltinTopicKey_t key{};
  ASSERT_EQ(DDS_DataReader_get_builtin_topic_key(first, &key), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_get_builtin_datareader_by_builtin_topic_key(subscriber, &key), first);
  DDS_Subscriber *other = createSubscriber();
  ASSERT_NE(other, nullptr);
  // The key is valid but belongs to a reader of the first subscriber: the search covers only the
  // readers of the subscriber it is given.
  EXPECT_EQ(DDS_Subscriber_get_builtin_datareader_by_builtin_topic_key(other, &key), nullptr);
  EXPECT_EQ(DDS_Subscriber_get_builtin_datareader_by_builtin_topic_key(subscriber, nullptr), nullptr);
}

TEST_F(SubscriberReadersTest, AccessBracketsCountOnlyForOrderedGroupAccess) {
  DDS_Subscriber *plain = createSubscriber();
  ASSERT_NE(plain, nullptr);
  // Without group scope and ordered access the brackets are not counted, so even an end with no
  // begin before it succeeds.
  EXPECT_EQ(DDS_Subscriber_end_access(plain), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_begin_access(plain), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_end_access(plain), DDS_RETCODE_OK);

  DDS_SubscriberQos qos;
  DDS_SubscriberQos_initialize(&qos);
  ASSERT_EQ(DDS_DomainParticipant_get_default_subscriber_qos(participant_, &qos), DDS_RETCODE_OK);
  // Both settings are changed together, group scope and ordered access, and the subscriber made
  // from them is the one whose brackets must balance.
  qos.presentation.access_scope = DDS_GROUP_PRESENTATION_QOS;
  qos.presentation.ordered_access = DDS_BOOLEAN_TRUE;
  DDS_Subscriber *ordered = createSubscriber(&qos);
  ASSERT_NE(ordered, nullptr);
  // The open brackets are counted: an end at 0 is refused, two begins take the count to 2, two
  // ends bring it back to 0, and a third end is refused again. A failed end therefore does not
  // push the count below zero.
  EXPECT_EQ(DDS_Subscriber_end_access(ordered), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_Subscriber_begin_access(ordered), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_begin_access(ordered), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_end_access(ordered), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_end_access(ordered), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_end_access(ordered), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_Subscriber_end_access(nullptr), DDS_RETCODE_BAD_PARAMETER);
  // Notifying works on a subscriber without readers and outside any access bracket; it simply has
  // nobody to call.
  EXPECT_EQ(DDS_Subscriber_notify_datareaders(ordered), DDS_RETCODE_OK);
  DDS_SubscriberQos_finalize(&qos);
}

TEST_F(BuiltinReadersTest, TheBuiltinSubscriberMakesEachBuiltinReaderOnItsFirstLookup) {
  DDS_Subscriber *builtin = DDS_DomainParticipant_get_builtin_subscriber(participant_);
  ASSERT_NE(builtin, nullptr);
  // Asking twice gives the same subscriber, so the call does not make a new one each time.
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_subscriber(participant_), builtin);
  const char *const names[] = {"DCPSParticipant", "DCPSPublication", "DCPSSubscription", "DCPSTopic"};
  // The capture starts before the first look-up, so a registration error logged while any of the
  // four readers is made is seen by the check after the loop.
  ApiLogCapture log;
  for (const char *name : names) {
    // The participant's getter only reports what is recorded and makes nothing. It gives null
    // before the look-up on the built-in subscriber and the new reader after it.
    EXPECT_EQ(DDS_DomainParticipant_get_builtin_datareaderI(participant_, name), nullptr) << name;
    DDS_DataReader *reader = DDS_Subscriber_lookup_datareader(builtin, name);
    ASSERT_NE(reader, nullptr) << name;
    // The participant is already enabled, so the reader comes back enabled from the look-up and
    // the test takes no step of its own.
    EXPECT_TRUE(DDS_Entity_is_enabled(&reader->_entity)) << name;
    EXPECT_EQ(DDS_DataReader_get_subscriber(reader), builtin) << name;
    // The second look-up must find the recorded reader and not make another one for the same
    // topic.
    EXPECT_EQ(DDS_Subscriber_lookup_datareader(builtin, name), reader) << name;
    EXPECT_EQ(DDS_DomainParticipant_get_builtin_datareaderI(participant_, name), reader) << name;
  }
  // Each of the four was handed to discovery as the reader of its built-in topic.
  EXPECT_FALSE(log.contains("register built-in reader")) << log.text();
  // The names are listed in the order of discovery's kinds, so one index serves both: kind 2, for
  // example, is DCPSSubscription.
  for (int32_t kind = 0; kind < 4; ++kind) {
    DDS_DataReader *reader = DDS_DomainParticipant_get_builtin_datareaderI(participant_, names[kind]);
    ASSERT_NE(reader, nullptr) << names[kind];
    EXPECT_EQ(discoveryReader(kind), reader->_presentationReader) << names[kind];
  }
  // A reader of another topic is not, and the discovery readers' statuses are there.
  DDS_DataReader *plain = createReader(createSubscriber(), keyedTopic_);
  ASSERT_NE(plain, nullptr);
  // Registration is refused for a reader whose topic is not one of the built-in ones, even though
  // it belongs to the same participant.
  EXPECT_FALSE(DDS_DomainParticipant_register_builtin_topic_datareaderI(participant_, plain));
  DDS_DataReaderCacheStatus cache;
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_publication_reader_cache_statusI(participant_, &cache,
                                                                               DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  DDS_DataReaderProtocolStatus protocol;
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_subscription_reader_protocol_statusI(participant_, &protocol,
                                                                                   DDS_BOOLEAN_TRUE),
            DDS_RETCODE_OK);
  // Not a built-in topic name: the group's own look-up, which finds nothing here.
  EXPECT_EQ(DDS_Subscriber_lookup_datareader(builtin, kKeyedTopic), nullptr);
  // The service-request look-up records its filter and gives the same reader each time.
  PRESPsReader *handed[4];
  // A snapshot of discovery's four readers, to compare with after the service-request reader has
  // been made.
  for (int32_t kind = 0; kind < 4; ++kind) handed[kind] = discoveryReader(kind);
  DDS_DataReader *requests = DDS_DomainParticipant_lookup_builtin_service_request_readerI(participant_, 1);
  ASSERT_NE(requests, nullptr);
  // The service-request reader is no discovery reader: what discovery feeds did not change.
  for (int32_t kind = 0; kind < 4; ++kind) {
    EXPECT_EQ(discoveryReader(kind), handed[kind]) << kind;
    EXPECT_NE(discoveryReader(kind), requests->_presentationReader) << kind;
  }
  EXPECT_EQ(participant_->_builtin._serviceRequestServiceIdFilter, 1);
  EXPECT_EQ(participant_->_builtin._builtinServiceRequestUserDataReader, requests);
  // The filter is overwritten at each look-up, from 1 to 0 here, while the reader is made once and
  // reused. The last caller's filter is the one that stays.
  EXPECT_EQ(DDS_DomainParticipant_lookup_builtin_service_request_readerI(participant_, 0), requests);
  EXPECT_EQ(participant_->_builtin._serviceRequestServiceIdFilter, 0);
}

TEST_F(BuiltinReadersTest, ABuiltinReaderThatFailsToEnableIsNotRecordedAndTheNextLookupMakesANewOne) {
  DDS_Subscriber *builtin = DDS_DomainParticipant_get_builtin_subscriber(participant_);
  ASSERT_NE(builtin, nullptr);
  // The topic first, so that only the reader's enabling is refused.
  ASSERT_NE(DDS_DomainParticipant_lookup_topicdescription(participant_, "DCPSSubscription"), nullptr);
  DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(factory_);
  // The hooks are plain function pointers and cannot capture, so what they read and record is
  // static. Statics keep their values between runs, hence the resets below.
  static DDS_DomainParticipant *s_participant = nullptr;
  static bool s_recordedDuringEnable = false;
  s_participant = participant_;
  s_recordedDuringEnable = false;
  static bool s_handedToDiscoveryDuringEnable = false;
  static int s_deletionsAsked = 0;
  s_recordedDuringEnable = false;
  s_handedToDiscoveryDuringEnable = false;
  s_deletionsAsked = 0;
  // Before refusing, the hook notes whether the registry or discovery already knows the reader.
  // The order under test is to enable first, then to record and hand over, so that a failure
  // leaves no trace in either place.
  hooks->on_before_entity_enabled.store([](DDS_Entity *, DDS_ReturnCode_t *retcode, void *) -> void * {
    s_recordedDuringEnable = DDS_Builtin_lookup_datareaderI(&s_participant->_builtin, "DCPSSubscription") != nullptr;
    // Slot 2 is the one for DCPSSubscription, the topic looked up in this test.
    s_handedToDiscoveryDuringEnable = s_participant->_discovery.pluginManager->builtinTopics[2].reader != nullptr;
    *retcode = DDS_RETCODE_ERROR;
    return nullptr;
  });
  // The application never heard of the reader, so it is not asked about its removal.
  hooks->on_before_datareader_deleted.store(
      [](void *, void *, DDS_StatusMask *, DDS_ReturnCode_t *retcode, void *) -> void * {
        // Besides counting, this hook answers with an error. Were it asked, both the count and the
        // refusal would show that the clean-up had gone through the application's way of deletion.
        ++s_deletionsAsked;
        *retcode = DDS_RETCODE_ERROR;
        return nullptr;
      });
  EXPECT_EQ(DDS_Subscriber_lookup_datareader(builtin, "DCPSSubscription"), nullptr);
  // The hooks are removed before the next look-up, which would otherwise be refused as well, and
  // before the teardown, where the second one would stand in the way of deleting readers.
  hooks->on_before_entity_enabled.store(nullptr);
  hooks->on_before_datareader_deleted.store(nullptr);
  EXPECT_FALSE(s_recordedDuringEnable);
  EXPECT_FALSE(s_handedToDiscoveryDuringEnable);
  EXPECT_EQ(s_deletionsAsked, 0);
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_datareaderI(participant_, "DCPSSubscription"), nullptr);
  EXPECT_EQ(discoveryReader(2), nullptr);
  // The same look-up succeeds once the hook is gone, so the failed attempt left nothing behind
  // that blocks a new one.
  DDS_DataReader *fresh = DDS_Subscriber_lookup_datareader(builtin, "DCPSSubscription");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(DDS_Entity_is_enabled(&fresh->_entity));
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_datareaderI(participant_, "DCPSSubscription"), fresh);
  EXPECT_EQ(discoveryReader(2), fresh->_presentationReader);
  // The refused reader is gone from the group: the fresh one is its only reader.
  DDS_DataReaderSeq all;
  DDS_DataReaderSeq_initialize(&all);
  EXPECT_EQ(DDS_Subscriber_get_all_datareaders(builtin, &all), DDS_RETCODE_OK);
  EXPECT_EQ(contents(&all), std::vector<DDS_DataReader *>{fresh});
  DDS_DataReaderSeq_finalize(&all);
}

TEST_F(BuiltinReadersTest, ARecordedBuiltinReaderIsNotDeletedByTheApplicationAndStaysWithDiscovery) {
  DDS_Subscriber *builtin = DDS_DomainParticipant_get_builtin_subscriber(participant_);
  ASSERT_NE(builtin, nullptr);
  DDS_DataReader *reader = DDS_Subscriber_lookup_datareader(builtin, "DCPSParticipant");
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(discoveryReader(0), reader->_presentationReader);
  DDS_DataReaderSeq all;
  DDS_DataReaderSeq_initialize(&all);
  EXPECT_EQ(DDS_Subscriber_get_all_datareaders(builtin, &all), DDS_RETCODE_OK);
  // What the group holds before the refused deletions, compared with the group's readers
  // afterwards.
  const std::vector<DDS_DataReader *> before = contents(&all);
  {
    ApiLogCapture log;
    // There are two ways to try, deleting this reader and deleting all that the subscriber
    // contains. Each is refused with its own message, so the log tells which path refused.
    EXPECT_EQ(DDS_Subscriber_delete_datareader(builtin, reader), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_TRUE(log.contains("!delete reader")) << log.text();
    EXPECT_EQ(DDS_Subscriber_delete_contained_entities(builtin), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_TRUE(log.contains("!delete built-in reader")) << log.text();
  }
  // Nothing went: the registry, the group and discovery still hold the same, living reader.
  EXPECT_EQ(DDS_Subscriber_lookup_datareader(builtin, "DCPSParticipant"), reader);
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_datareaderI(participant_, "DCPSParticipant"), reader);
  EXPECT_TRUE(DDS_Entity_is_enabled(&reader->_entity));
  EXPECT_EQ(discoveryReader(0), reader->_presentationReader);
  // The same sequence is filled again; the call replaces its contents and does not append, so it
  // can be compared directly with the earlier list.
  EXPECT_EQ(DDS_Subscriber_get_all_datareaders(builtin, &all), DDS_RETCODE_OK);
  EXPECT_EQ(contents(&all), before);
  DDS_DataReaderSeq_finalize(&all);
  // Through the participant the implicit subscriber is asked, which does not own it.
  EXPECT_EQ(DDS_DomainParticipant_delete_datareader(participant_, reader), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_Subscriber_lookup_datareader(builtin, "DCPSParticipant"), reader);
}

TEST_F(BuiltinReadersTest, EnablingMakesThePlainServiceRequestEndpointsInTheirBuiltinGroups) {
  // The subscriber is taken from the participant's registry of built-in entities, independently of
  // the reader, so the ownership check below compares two separate sources.
  DDS_Subscriber *meta = DDS_Builtin_lookup_subscriberI(&participant_->_builtin, 137);
  ASSERT_NE(meta, nullptr);
  DDS_DataReader *reader = DDS_DomainParticipant_get_core_service_request_reader(participant_, DDS_BOOLEAN_FALSE);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(DDS_DataReader_get_subscriber(reader), meta);
  // The same getter with the flag set gives null: only the plain reader exists on this
  // participant, not its counterpart.
  EXPECT_EQ(DDS_DomainParticipant_get_core_service_request_reader(participant_, DDS_BOOLEAN_TRUE), nullptr);
  DDS_DataWriter *writer =
      DDS_DomainParticipant_get_builtin_datawriterI(participant_, "DDSServiceRequest", DDS_BOOLEAN_FALSE);
  ASSERT_NE(writer, nullptr);
  DDS_Publisher *publisher = DDS_DomainParticipant_get_builtin_publisherI(participant_, nullptr, nullptr,
                                                                          DDS_BOOLEAN_FALSE);
  ASSERT_NE(publisher, nullptr);
  // Two different getters must lead to one and the same publisher, which is already enabled.
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_publisher(participant_), publisher);
  EXPECT_TRUE(DDS_Entity_is_enabled(&publisher->_entity));
}

TEST_F(BuiltinReadersTest, ABuiltinReaderLookedUpBeforeItsParticipantIsEnabledIsEnabledWithIt) {
  DDS_DomainParticipantFactoryQos factoryQos;
  ASSERT_EQ(DDS_DomainParticipantFactory_get_qos(factory_, &factoryQos), DDS_RETCODE_OK);
  // With this off, the next participant made by the factory stays disabled until it is enabled
  // explicitly.
  factoryQos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_DomainParticipantFactory_set_qos(factory_, &factoryQos), DDS_RETCODE_OK);
  DDS_DomainParticipant *later = makeParticipant();
  ASSERT_NE(later, nullptr);
  // Guards the premise: if the participant were already enabled, the checks below would say
  // nothing about the order.
  ASSERT_FALSE(DDS_Entity_is_enabled(&later->_entity));
  ApiLogCapture log;
  DDS_Subscriber *builtin = DDS_DomainParticipant_get_builtin_subscriber(later);
  ASSERT_NE(builtin, nullptr);
  DDS_DataReader *reader = DDS_Subscriber_lookup_datareader(builtin, "DCPSParticipant");
  ASSERT_NE(reader, nullptr) << log.text();
  // The look-up makes the reader but does not enable it ahead of its participant. It is recorded
  // all the same, so the second look-up returns this reader and not a new one.
  EXPECT_FALSE(DDS_Entity_is_enabled(&reader->_entity));
  EXPECT_EQ(DDS_Subscriber_lookup_datareader(builtin, "DCPSParticipant"), reader);
  // One call on the participant is enough: the enabling passes down to the built-in subscriber and
  // to the reader that was waiting in it.
  ASSERT_EQ(DDS_Entity_enable(&later->_entity), DDS_RETCODE_OK) << log.text();
  EXPECT_TRUE(DDS_Entity_is_enabled(&builtin->_entity));
  EXPECT_TRUE(DDS_Entity_is_enabled(&reader->_entity));
  // The capture was opened before the look-up, so this covers registration both then and during
  // the later enabling.
  EXPECT_FALSE(log.contains("register built-in reader")) << log.text();
}

}  // namespace
}  // namespace korvane::test
