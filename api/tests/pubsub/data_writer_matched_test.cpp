// A data writer's queries over its matched readers: the handles into owning and loaned
// sequences, one reader's subscription data with its keys, the refusals, the locators the writer
// sends to (also while readers come and go), and the per-reader and per-locator statistics.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer_matched.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_data_writer_matched.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_string.h"
#include "korvane/dds_subscription_builtin_topic.h"

namespace korvane::test {
namespace {

// Runs one writer's matched-subscription queries against live readers. The fixture builds a
// publisher, a subscriber and a keyed writer; each test adds readers and calls awaitMatches before
// it queries, because matching happens some time after a reader is created. Identities are
// compared as raw 16-byte key hashes or as key text. The second fixture sets up the participants
// to find each other over loopback, so that the writer has destinations to report. Its last test
// queries locators on a second thread while the main thread creates and deletes readers, with two
// atomics for the stop signal and the progress count.
std::string keyText(const DDS_BuiltinTopicKey_t &key) {
  std::string out;
  // The dot after each number keeps different keys apart: the values 1, 23 give "1.23." while 12,
  // 3 give "12.3.". The cast prints a value with its top bit set as a large unsigned number
  // instead of a negative one.
  for (DDS_Long v : key.value) out += std::to_string(static_cast<uint32_t>(v)) + ".";
  return out;
}

class DataWriterMatchedTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so it has to be
    // checked here before its topics and participant are used.
    if (HasFatalFailure()) return;
    publisher_ = createPublisher();
    subscriber_ = createSubscriber();
    ASSERT_NE(publisher_, nullptr);
    ASSERT_NE(subscriber_, nullptr);
    writer_ = createWriter(publisher_, keyedTopic_);
    ASSERT_NE(writer_, nullptr);
  }
  // Waits until the writer matches count readers.
  void awaitMatches(int count) {
    // The steady clock keeps the ten-second limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      DDS_PublicationMatchedStatus pub;
      // ASSERT leaves this helper and not the test, which is why callers wrap the call in
      // ASSERT_NO_FATAL_FAILURE.
      ASSERT_EQ(DDS_DataWriter_get_publication_matched_status(writer_, &pub), DDS_RETCODE_OK);
      // The comparison is for equality, so the same wait serves readers arriving (up to 20) and
      // leaving (down to 0). A count above the wanted one keeps the loop going until it drops or
      // the deadline passes.
      if (pub.current_count == count) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer matched " << pub.current_count;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Creates a reader on the keyed topic whose user data is the text without its terminating zero,
  // so "R-1" becomes three octets. Checks are EXPECT because ASSERT needs a void function; the
  // result can therefore be null and the caller has to test it.
  DDS_DataReader *readerWithUserData(const char *userData) {
    DDS_DataReaderQos rq;
    EXPECT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
    const size_t n = std::strlen(userData);
    EXPECT_TRUE(DDS_OctetSeq_from_array(&rq.user_data.value, reinterpret_cast<const DDS_Octet *>(userData),
                                        static_cast<DDS_Long>(n)));
    DDS_DataReader *r = createReader(subscriber_, keyedTopic_, &rq);
    DDS_DataReaderQos_finalize(&rq);
    return r;
  }
  // Collects the readers' key hashes as a set, since the order in which the writer lists its
  // matches is not part of the expectation. The explicit length 16 matters: a hash is binary, and
  // a zero byte would otherwise end the string early.
  std::set<std::string> readerHandles(const std::vector<DDS_DataReader *> &readers) {
    std::set<std::string> out;
    for (DDS_DataReader *r : readers) {
      const DDS_InstanceHandle_t h = DDS_Entity_get_instance_handle(&r->_entity);
      out.insert(std::string(reinterpret_cast<const char *>(h.keyHash), 16));
    }
    return out;
  }

  DDS_Publisher *publisher_ = nullptr;
  DDS_Subscriber *subscriber_ = nullptr;
  DDS_DataWriter *writer_ = nullptr;
};

TEST_F(DataWriterMatchedTest, HandlesGoIntoOwningAndLoanedSequences) {
  std::vector<DDS_DataReader *> readers;
  for (int i = 0; i < 3; ++i) {
    readers.push_back(createReader(subscriber_, keyedTopic_));
    ASSERT_NE(readers.back(), nullptr);
  }
  ASSERT_NO_FATAL_FAILURE(awaitMatches(3));
  // An empty owning sequence grows to the three.
  DDS_InstanceHandleSeq owning;
  ASSERT_EQ(DDS_DataWriter_get_matched_subscriptions(writer_, &owning), DDS_RETCODE_OK);
  // This is fatal because the loop below takes references to elements 0 to 2.
  ASSERT_EQ(DDS_InstanceHandleSeq_get_length(&owning), 3);
  std::set<std::string> got;
  for (DDS_Long i = 0; i < 3; ++i) {
    got.insert(std::string(reinterpret_cast<const char *>(DDS_InstanceHandleSeq_get_reference(&owning, i)->keyHash), 16));
  }
  // A handle reported twice would collapse in the set, leaving two entries against the readers'
  // three, so equality also rules out duplicates.
  EXPECT_EQ(got, readerHandles(readers));
  // A loaned one of two: what fits, and the shortage.
  DDS_InstanceHandle_t slots[2] = {DDS_HANDLE_NIL, DDS_HANDLE_NIL};
  DDS_InstanceHandleSeq loaned;
  // The loan starts with length 0 and room for 2. With three matches the query fills both slots,
  // sets the length to 2 and still returns OUT_OF_RESOURCES, so a caller can use the partial
  // result.
  ASSERT_TRUE(DDS_InstanceHandleSeq_loan_contiguous(&loaned, slots, 0, 2));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DataWriter_get_matched_subscriptions(writer_, &loaned), DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_EQ(log.count("sequence out of space"), 1);
  }
  EXPECT_EQ(DDS_InstanceHandleSeq_get_length(&loaned), 2);
  EXPECT_NE(slots[0].isValid, 0);
  EXPECT_NE(slots[1].isValid, 0);
  // The slots belong to this test and not to the sequence, so the loan is given back before the
  // sequence is destroyed.
  EXPECT_TRUE(DDS_InstanceHandleSeq_unloan(&loaned));
  EXPECT_EQ(DDS_DataWriter_get_matched_subscriptions(writer_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataWriter_get_matched_subscriptions(nullptr, &owning), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(DataWriterMatchedTest, SubscriptionDataOfAMatchedReaderCarriesItsKeys) {
  DDS_DataReader *reader = readerWithUserData("R-1");
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatches(1));
  // A reader's own instance handle is what identifies it in the writer's per-reader queries.
  const DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(&reader->_entity);
  DDS_SubscriptionBuiltinTopicData data;
  // A name string shorter than the names already in the sample: it is replaced, not overrun.
  data.topic_name = DDS_String_dup("x");
  ASSERT_EQ(DDS_DataWriter_get_matched_subscription_data(writer_, &data, &handle), DDS_RETCODE_OK);
  EXPECT_STREQ(data.topic_name, kKeyedTopic);
  EXPECT_STREQ(data.type_name, kKeyedType);
  ASSERT_EQ(DDS_OctetSeq_get_length(&data.user_data.value), 3);
  EXPECT_EQ(std::memcmp(DDS_OctetSeq_get_contiguous_buffer(&data.user_data.value), "R-1", 3), 0);
  DDS_BuiltinTopicKey_t readerKey{};
  ASSERT_EQ(DDS_DataReader_get_builtin_topic_key(reader, &readerKey), DDS_RETCODE_OK);
  EXPECT_EQ(keyText(data.key), keyText(readerKey));
  // The participant's key: the reader's prefix with object id 0x1C1, as the participant's own.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(data.participant_key.value[i], readerKey.value[i]);
  EXPECT_EQ(static_cast<uint32_t>(data.participant_key.value[3]), 0x1C1u);
  // The reader, its subscriber and its participant share the first three key values; what tells
  // them apart is the fourth.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(data.subscriber_key.value[i], readerKey.value[i]);

  // Refusals: a handle that is not valid, one that is not a matched reader.
  DDS_InstanceHandle_t invalid = handle;
  invalid.isValid = 0;
  EXPECT_EQ(DDS_DataWriter_get_matched_subscription_data(writer_, &data, &invalid), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataWriter_get_matched_subscription_data(writer_, &data, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataWriter_get_matched_subscription_data(writer_, nullptr, &handle), DDS_RETCODE_BAD_PARAMETER);
  // The writer's own handle is valid but names no matched reader. It gets past the argument checks
  // and fails in the lookup, hence PRECONDITION_NOT_MET where the malformed handles gave
  // BAD_PARAMETER.
  const DDS_InstanceHandle_t own = DDS_Entity_get_instance_handle(&writer_->_entity);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DataWriter_get_matched_subscription_data(writer_, &data, &own), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(log.count("Failed to get subscription_data"), 1);
  }
}

TEST_F(DataWriterMatchedTest, QueriesOfADisabledWriterAreRefusedButItsStatisticsAreNot) {
  DDS_PublisherQos pq;
  ASSERT_EQ(DDS_PublisherQos_initialize(&pq), DDS_RETCODE_OK);
  // With this off, the publisher leaves the writers it creates disabled until they are enabled
  // explicitly, and nothing here enables them.
  pq.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  DDS_Publisher *publisher = createPublisher(&pq);
  DDS_PublisherQos_finalize(&pq);
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *disabled = createWriter(publisher, keyedTopic_);
  ASSERT_NE(disabled, nullptr);
  DDS_InstanceHandleSeq handles;
  DDS_LocatorSeq locators;
  DDS_SubscriptionBuiltinTopicData data;
  // Any valid handle will do. It names no matched reader, so getting NOT_ENABLED for it shows that
  // the enabled check comes before the lookup.
  const DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(&writer_->_entity);
  ApiLogCapture log;
  EXPECT_EQ(DDS_DataWriter_get_matched_subscriptions(disabled, &handles), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_DataWriter_get_matched_subscription_data(disabled, &data, &handle), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_DataWriter_get_matched_subscription_locators(disabled, &locators), DDS_RETCODE_NOT_ENABLED);
  DDS_ParticipantBuiltinTopicData participantData;
  EXPECT_EQ(DDS_DataWriter_get_matched_subscription_participant_data(disabled, &participantData, &handle),
            DDS_RETCODE_NOT_ENABLED);
  // One message for each of the four queries refused above.
  EXPECT_EQ(log.count("not enabled"), 4);
  DDS_DataWriterProtocolStatus status;
  DDS_Locator_t locator{};
  // What the statistics calls return here is left open, as neither the handle nor the zeroed
  // locator names a destination; the test just rules out NOT_ENABLED.
  EXPECT_NE(DDS_DataWriter_get_matched_subscription_datawriter_protocol_status(disabled, &status, &handle),
            DDS_RETCODE_NOT_ENABLED);
  EXPECT_NE(DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_by_locator(disabled, &status, &locator),
            DDS_RETCODE_NOT_ENABLED);
  // Still four: the two statistics calls added no such message.
  EXPECT_EQ(log.count("not enabled"), 4);
}

TEST_F(DataWriterMatchedTest, StatisticsTowardOneReaderRoundTripThroughTheSetter) {
  // The reliable writer serves a best-effort reader through its best-effort protocol writer and a
  // reliable reader through its reliable one: each reader's statistics are read and set there.
  DDS_DataReader *reader = createReader(subscriber_, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  DDS_DataReaderQos rq;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  DDS_DataReader *reliable = createReader(subscriber_, keyedTopic_, &rq);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_NE(reliable, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatches(2));
  DDS_DataWriterProtocolStatus status;
  for (DDS_DataReader *r : {reliable, reader}) {
    const DDS_InstanceHandle_t h = DDS_Entity_get_instance_handle(&r->_entity);
    const char *kind = r == reliable ? "reliable reader" : "best-effort reader";
    // The status is read first, so the setter below gets back the current values in every field
    // except the one that is changed.
    ASSERT_EQ(DDS_DataWriter_get_matched_subscription_datawriter_protocol_status(writer_, &status, &h), DDS_RETCODE_OK)
        << kind;
    // The two values differ so that the sides can be told apart: a getter that read the reliable
    // side for both readers would show 43 on the second pass, where 41 is expected.
    status.pushed_sample_count = r == reliable ? 43 : 41;
    ASSERT_EQ(DDS_DataWriter_set_matched_subscription_datawriter_protocol_statusT(writer_, &status, &h), DDS_RETCODE_OK)
        << kind;
    DDS_DataWriterProtocolStatus back;
    ASSERT_EQ(
        DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_ex(writer_, &back, &h, DDS_BOOLEAN_FALSE),
        DDS_RETCODE_OK)
        << kind;
    EXPECT_EQ(back.pushed_sample_count, r == reliable ? 43 : 41) << kind;
  }
  const DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(&reader->_entity);
  DDS_InstanceHandle_t invalid = handle;
  invalid.isValid = 0;
  // Each row spoils exactly one argument and keeps the other two good, so a refusal has a single
  // possible cause. Getter and setter are held to the same rows.
  struct Row {
    DDS_DataWriter *writer;
    DDS_DataWriterProtocolStatus *status;
    const DDS_InstanceHandle_t *handle;
  };
  for (const Row &row : {Row{nullptr, &status, &handle}, Row{writer_, nullptr, &handle}, Row{writer_, &status, nullptr},
                         Row{writer_, &status, &invalid}}) {
    EXPECT_EQ(DDS_DataWriter_get_matched_subscription_datawriter_protocol_status(row.writer, row.status, row.handle),
              DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(DDS_DataWriter_set_matched_subscription_datawriter_protocol_statusT(row.writer, row.status, row.handle),
              DDS_RETCODE_BAD_PARAMETER);
  }
  EXPECT_EQ(DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_by_locator(writer_, &status, nullptr),
            DDS_RETCODE_BAD_PARAMETER);
}

// The writer's readers in a second participant: it sends to that participant's locators.
class DataWriterLocatorsTest : public DataWriterMatchedTest {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    ASSERT_TRUE(findPeersOnLoopback(qos, 300000000));
  }
};

TEST_F(DataWriterLocatorsTest, LocatorsAreTheDestinationsAndNoneLeavesAnEmptySequence) {
  // Without a reader: length 0, also for a sequence that held something.
  DDS_LocatorSeq locators;
  // Length 2 out of a maximum of 4 gives the sequence stale content, so a query that returned
  // early without touching it would leave 2 and fail the check for 0.
  ASSERT_TRUE(DDS_LocatorSeq_set_maximum(&locators, 4));
  ASSERT_TRUE(DDS_LocatorSeq_set_length(&locators, 2));
  ASSERT_EQ(DDS_DataWriter_get_matched_subscription_locators(writer_, &locators), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_LocatorSeq_get_length(&locators), 0);

  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  // The reader has to hang off the other participant, so its subscriber is created there and its
  // topic is looked up there as well.
  DDS_Subscriber *remote = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, other);
  ASSERT_NE(remote, nullptr);
  DDS_DataReader *reader = createReader(remote, topicOf(other, kKeyedTopic));
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatches(1));
  // The reader's participant as this participant discovered it.
  const DDS_InstanceHandle_t readerHandle = DDS_Entity_get_instance_handle(&reader->_entity);
  DDS_ParticipantBuiltinTopicData participantData;
  ASSERT_EQ(DDS_DataWriter_get_matched_subscription_participant_data(writer_, &participantData, &readerHandle),
            DDS_RETCODE_OK);
  DDS_BuiltinTopicKey_t otherKey{};
  ASSERT_EQ(DDS_DomainParticipant_get_builtin_topic_key(other, &otherKey), DDS_RETCODE_OK);
  // The query takes a reader's handle but answers with the key of the participant that owns the
  // reader.
  EXPECT_EQ(keyText(participantData.key), keyText(otherKey));
  EXPECT_EQ(static_cast<uint32_t>(participantData.key.value[3]), 0x1C1u);
  DDS_InstanceHandle_t invalid = readerHandle;
  invalid.isValid = 0;
  EXPECT_EQ(DDS_DataWriter_get_matched_subscription_participant_data(writer_, &participantData, &invalid),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataWriter_get_matched_subscription_participant_data(writer_, nullptr, &readerHandle),
            DDS_RETCODE_BAD_PARAMETER);
  DDS_LocatorSeq owning;
  ASSERT_EQ(DDS_DataWriter_get_matched_subscription_locators(writer_, &owning), DDS_RETCODE_OK);
  // The number of locators is not fixed here, but one is needed for the element read below.
  ASSERT_GE(DDS_LocatorSeq_get_length(&owning), 1);
  const DDS_Locator_t first = *DDS_LocatorSeq_get_reference(&owning, 0);
  EXPECT_NE(first.port, 0u);
  // The statistics toward that locator.
  DDS_DataWriterProtocolStatus status;
  EXPECT_EQ(DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_by_locator(writer_, &status, &first),
            DDS_RETCODE_OK);
  // A loaned sequence without room: the shortage.
  DDS_LocatorSeq loaned;
  DDS_Locator_t slot[1];
  // Length 0 and maximum 0: the sequence has a buffer but may not use it, so a single locator is
  // already too many and the length has to stay 0.
  ASSERT_TRUE(DDS_LocatorSeq_loan_contiguous(&loaned, slot, 0, 0));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DataWriter_get_matched_subscription_locators(writer_, &loaned), DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_EQ(log.count("sequence out of space"), 1);
  }
  EXPECT_EQ(DDS_LocatorSeq_get_length(&loaned), 0);
  EXPECT_TRUE(DDS_LocatorSeq_unloan(&loaned));
}

// Readers with receive ports of their own come and go while the locators are read: each read
// copies at most what its array holds, whatever discovery adds meanwhile.
TEST_F(DataWriterLocatorsTest, LocatorQueriesWhileTwentyReadersComeAndGo) {
  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  DDS_Subscriber *remote = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, other);
  ASSERT_NE(remote, nullptr);
  DDS_Topic *remoteTopic = topicOf(other, kKeyedTopic);
  // Both atomics are declared before the thread that captures them by reference, so they outlive
  // it.
  std::atomic<bool> done{false};
  std::atomic<int> queries{0};
  std::thread reader([&] {
    while (!done.load()) {
      DDS_LocatorSeq owning;
      const DDS_ReturnCode_t rc = DDS_DataWriter_get_matched_subscription_locators(writer_, &owning);
      // While readers change, a query into an owning sequence may also end in ERROR. Whatever the
      // result, the length must stay within the maximum.
      EXPECT_TRUE(rc == DDS_RETCODE_OK || rc == DDS_RETCODE_ERROR) << rc;
      EXPECT_LE(DDS_LocatorSeq_get_length(&owning), DDS_LocatorSeq_get_maximum(&owning));
      DDS_Locator_t slots[2];
      DDS_LocatorSeq loaned;
      // With room for two locators, a query that finds more has to report the shortage and stop at
      // two; writing further would run past the stack array.
      EXPECT_TRUE(DDS_LocatorSeq_loan_contiguous(&loaned, slots, 0, 2));
      const DDS_ReturnCode_t lrc = DDS_DataWriter_get_matched_subscription_locators(writer_, &loaned);
      EXPECT_TRUE(lrc == DDS_RETCODE_OK || lrc == DDS_RETCODE_OUT_OF_RESOURCES) << lrc;
      EXPECT_LE(DDS_LocatorSeq_get_length(&loaned), 2);
      EXPECT_TRUE(DDS_LocatorSeq_unloan(&loaned));
      // Counted after both queries of a pass, so the final check speaks of completed passes.
      ++queries;
    }
  });
  // A failed assertion below returns at once: the querying thread is stopped and joined first.
  struct StopOnExit {
    std::atomic<bool> &done;
    std::thread &thread;
    ~StopOnExit() {
      done = true;
      // After the normal join at the end of the test the thread is no longer joinable, and the
      // destructor has nothing left to wait for.
      if (thread.joinable()) thread.join();
    }
  } stopOnExit{done, reader};
  // The readers' twenty ports are a block of the test's own: the fixture's block holds only the
  // participants' ports.
  const uint32_t readerPorts = claimTestPorts(37000, 31, 32);
  ASSERT_NE(readerPorts, 0u) << "no free block of test ports for the readers";
  for (int round = 0; round < 2; ++round) {
    std::vector<DDS_DataReader *> readers;
    for (int i = 0; i < 20; ++i) {
      DDS_DataReaderQos rq;
      ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
      ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_set_length(&rq.unicast.value, 1));
      // Each reader gets its own port, from readerPorts to readerPorts + 19, and so adds a
      // destination of its own. The second round uses the same ports again.
      DDS_TransportUnicastSettingsSeq_get_reference(&rq.unicast.value, 0)->receive_port =
          static_cast<DDS_Long>(readerPorts + i);
      DDS_DataReader *r = DDS_Subscriber_create_datareader(remote, DDS_Topic_as_topicdescription(remoteTopic), &rq,
                                                           nullptr, DDS_STATUS_MASK_NONE);
      // Finalized before the check on the reader, so a failed creation does not leak the QoS.
      DDS_DataReaderQos_finalize(&rq);
      ASSERT_NE(r, nullptr);
      readers.push_back(r);
    }
    ASSERT_NO_FATAL_FAILURE(awaitMatches(20));
    for (DDS_DataReader *r : readers) EXPECT_EQ(DDS_Subscriber_delete_datareader(remote, r), DDS_RETCODE_OK);
    // The second round must start from zero: with 5 old matches left, 15 new ones would already
    // make 20 and end the next wait too early.
    ASSERT_NO_FATAL_FAILURE(awaitMatches(0));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The two rounds may end before the thread has finished two passes, so it gets up to ten more
  // seconds.
  while (queries.load() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  done = true;
  // Joining first makes the count final before it is checked.
  reader.join();
  EXPECT_GE(queries.load(), 2);
}

}  // namespace
}  // namespace korvane::test
