// A data reader towards its writers: remote-writer queues the application feeds (samples,
// disposes, a time stamp the reader supplies), the matched publications into owning and loaned
// sequences, a matched publication's data within the limits of writers, explicit application
// acknowledgment reaching the writer with its response data, the last sequence number of a best
// effort reader, and the wait for the historical data of a late reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
#include "api/tests/pubsub/application_acknowledgment_record.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader_qos_operations.h"
#include "korvane/dds_data_reader_remote_writers.h"
#include "korvane/dds_acknowledgment_info.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_transport_qos.h"

namespace korvane::test {
namespace {

// Given for all three state masks of a take, so that no sample is held back by its state; the
// instance disposed through a queue has to come through too.
constexpr DDS_UnsignedLong kAny = 0xFFFF;

// Builds a GUID for a writer that exists only as a queue. Only host and objectId vary, so two
// calls with the same objectId and different hosts give different GUIDs. Octets not set here stay
// zero.
DDS_GUID_t queueGuid(uint8_t host, uint32_t objectId) {
  DDS_GUID_t guid{};
  guid.value[3] = host;
  guid.value[7] = 0x5A;
  guid.value[11] = 0x01;
  // Stores the object id most significant octet first, shifting by 24, 16, 8 and 0. For
  // 0x00000102, octets 12 to 15 become 00, 00, 01, 02.
  for (int i = 0; i < 4; ++i) guid.value[12 + i] = static_cast<uint8_t>(objectId >> (24 - 8 * i));
  return guid;
}

// Pairs initialize with finalize, so that what the QoS holds is released even when a failed ASSERT
// returns from the test early. Copying is deleted because two copies would finalize the same
// nested memory.
struct ScopedWriterQos {
  DDS_DataWriterQos qos;
  ScopedWriterQos() { DDS_DataWriterQos_initialize(&qos); }
  ~ScopedWriterQos() { DDS_DataWriterQos_finalize(&qos); }
  ScopedWriterQos(const ScopedWriterQos &) = delete;
  ScopedWriterQos &operator=(const ScopedWriterQos &) = delete;
};
// The reader's counterpart, with the same rule: one object, one finalize.
struct ScopedReaderQos {
  DDS_DataReaderQos qos;
  ScopedReaderQos() { DDS_DataReaderQos_initialize(&qos); }
  ~ScopedReaderQos() { DDS_DataReaderQos_finalize(&qos); }
  ScopedReaderQos(const ScopedReaderQos &) = delete;
  ScopedReaderQos &operator=(const ScopedReaderQos &) = delete;
};

// One taken sample: its key, value and information.
struct Taken {
  // Key and value are copies, not pointers into the reader's loan, so a Taken stays usable after
  // the loan is returned.
  std::string key;
  std::string value;
  DDS_SampleInfo info;
};

// The tests share one subscriber and one publisher made in SetUp. A typical test creates endpoints
// with reader() and writer(), waits in matched() until discovery has joined them, and only then
// calls the function under test. Samples come back through takeOnce() or takeAtLeast().
class DataReaderRemoteWritersTest : public PubSubFixture {
 protected:
  // Reader user data is bounded below the writers' limit, so that publication data bounded by the
  // reader limit would lose a writer's larger user data.
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    qos->resource_limits.reader_user_data_max_length = 100;
    qos->resource_limits.writer_user_data_max_length = 256;
    ASSERT_TRUE(findPeersOnLoopback(qos, 200000000));
  }
  void SetUp() override {
    PubSubFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be looked
    // for here before entities are created on what the base prepared.
    if (HasFatalFailure()) return;
    subscriber_ = createSubscriber();
    publisher_ = createPublisher();
    ASSERT_NE(subscriber_, nullptr);
    ASSERT_NE(publisher_, nullptr);
  }
  // Starts from the subscriber's default QoS, lets change edit it, then creates the reader, on
  // keyedTopic_ unless another topic is given. EXPECT is used because ASSERT cannot return from a
  // function with a result. The tests check the returned pointer themselves.
  DDS_DataReader *reader(const std::function<void(DDS_DataReaderQos *)> &change = nullptr,
                         DDS_Topic *topic = nullptr) {
    ScopedReaderQos q;
    EXPECT_EQ(DDS_RETCODE_OK, DDS_Subscriber_get_default_datareader_qos(subscriber_, &q.qos));
    if (change) change(&q.qos);
    return createReader(subscriber_, topic != nullptr ? topic : keyedTopic_, &q.qos);
  }
  // Works like reader(), on publisher_. By default no listener is set and the mask is empty; a
  // test that wants callbacks has to give both.
  DDS_DataWriter *writer(const std::function<void(DDS_DataWriterQos *)> &change = nullptr,
                         DDS_Topic *topic = nullptr, const DDS_DataWriterListener *listener = nullptr,
                         DDS_StatusMask mask = DDS_STATUS_MASK_NONE) {
    ScopedWriterQos q;
    EXPECT_EQ(DDS_RETCODE_OK, DDS_Publisher_get_default_datawriter_qos(publisher_, &q.qos));
    if (change) change(&q.qos);
    return createWriter(publisher_, topic != nullptr ? topic : keyedTopic_, &q.qos, listener, mask);
  }
  // Takes what the reader has now, once, appending it to out; false when there was nothing.
  bool takeOnce(DDS_DataReader *untyped, std::vector<Taken> &out) {
    KeyedStringTestReader *r = KeyedStringTypedReader::narrow(untyped);
    // The sequences start out empty, so the reader can lend its own buffers to them. A successful
    // take therefore has to be followed by returnLoan.
    DDS_KeyedStringSeq data;
    DDS_SampleInfoSeq infos;
    const DDS_ReturnCode_t rc =
        KeyedStringTypedReader::readOrTake(r, &data, &infos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny, DDS_BOOLEAN_TRUE);
    // NO_DATA is the ordinary empty answer. Another code is recorded as a test failure, yet false
    // is still returned, so a polling caller goes on until its deadline.
    if (rc != DDS_RETCODE_OK) {
      EXPECT_EQ(DDS_RETCODE_NO_DATA, rc);
      return false;
    }
    for (DDS_Long i = 0; i < DDS_KeyedStringSeq_get_length(&data); ++i) {
      const DDS_KeyedString &s = data[i];
      const DDS_SampleInfo &info = *DDS_SampleInfoSeq_get_reference(&infos, i);
      // Copied while the loan is still held. A null key or value becomes an empty string, since
      // building a std::string from a null pointer is undefined.
      out.push_back({s.key != nullptr ? s.key : "", s.value != nullptr ? s.value : "", info});
    }
    EXPECT_EQ(DDS_RETCODE_OK, KeyedStringTypedReader::returnLoan(r, &data, &infos));
    return true;
  }
  // Takes what the reader has, waiting up to 10 s until there are at least count samples.
  std::vector<Taken> takeAtLeast(DDS_DataReader *untyped, size_t count) {
    // Gathers over several takes, as samples may arrive one at a time. The result can be shorter
    // than count after the deadline, or longer when one take brings more, so callers assert the
    // exact size.
    std::vector<Taken> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
      // Sleeps only after an empty take; while samples are coming the loop goes straight on.
      if (!takeOnce(untyped, out)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return out;
  }
  // Waits up to 20 s until the reader is matched with count writers.
  bool matched(DDS_DataReader *r, DDS_Long count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      // A new sequence each round, empty and free to grow, so the length compared is that of this
      // call alone. The count must be equal, not just reached: with one writer too many the
      // function polls until the deadline and returns false.
      DDS_InstanceHandleSeq handles;
      if (DDS_DataReader_get_matched_publications(r, &handles) == DDS_RETCODE_OK &&
          DDS_InstanceHandleSeq_get_length(&handles) == count) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  DDS_Subscriber *subscriber_ = nullptr;
  DDS_Publisher *publisher_ = nullptr;
};

// Shows how add and assert differ: add needs a QoS that converts, while assert needs one only when
// the queue does not exist yet. Then a single delete is set against delete all on a queue that is
// gone.
TEST_F(DataReaderRemoteWritersTest, QueuesAreAddedAssertedAndDeleted) {
  DDS_DataReader *r = reader();
  ASSERT_NE(r, nullptr);
  ScopedWriterQos qos;
  // The two GUIDs differ in octet 3 alone, 1 against 2, and share the object id.
  const DDS_GUID_t a = queueGuid(1, 0x00000102u);
  const DDS_GUID_t b = queueGuid(2, 0x00000102u);
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_add_remote_writer_queue(r, &a, &qos.qos)) << log.text();
  // A QoS the conversion refuses: a reserved writer it does not know.
  ScopedWriterQos refused;
  refused.qos.protocol.meta_entity = DDS_BOOLEAN_TRUE;
  refused.qos.protocol.rtps_object_id = 0x100;
  // Asserting an existing queue does not look at the QoS.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_assert_remote_writer_queue(r, &a, &refused.qos)) << log.text();
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_assert_remote_writer_queue(r, &a, &qos.qos)) << log.text();
  // Emptied here so that the count of two below covers just the two refused calls for b.
  log.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DataReader_add_remote_writer_queue(r, &b, &refused.qos));
  // For b there is no queue to find, so assert has to convert the QoS and fails just as add does.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DataReader_assert_remote_writer_queue(r, &b, &refused.qos));
  EXPECT_EQ(2, log.count("!interpret writer QoS")) << log.text();
  // The refusals do not stand in the way of b: with a QoS that converts, assert creates the queue.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_assert_remote_writer_queue(r, &b, &qos.qos));

  log.clear();
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_remote_writer_queue(r, &a));
  // No queue of that GUID: answered, logged by nothing of the reader.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DataReader_delete_remote_writer_queue(r, &a));
  EXPECT_FALSE(log.contains("Failed to delete")) << log.text();
  // Only b is left to remove at this point; the next line shows that it went.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_all_remote_writer_queues(r));
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DataReader_delete_remote_writer_queue(r, &b));
  // With no queues left, deleting all still answers OK, unlike deleting one queue by its GUID.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_all_remote_writer_queues(r));
}

// First an enabled reader is given one bad argument per call, so that BAD_PARAMETER can have no
// other cause; then a reader that is not enabled is given good arguments and answers NOT_ENABLED.
TEST_F(DataReaderRemoteWritersTest, ArgumentsAndAReaderNotEnabled) {
  // A reader created under this subscriber stays disabled, which the second half of the test
  // relies on.
  DDS_Subscriber *quiet = createQuietSubscriber();
  ASSERT_NE(quiet, nullptr);
  DDS_DataReader *disabled = createReader(quiet, keyedTopic_);
  DDS_DataReader *r = reader();
  ASSERT_NE(disabled, nullptr);
  ASSERT_NE(r, nullptr);
  ScopedWriterQos qos;
  const DDS_GUID_t a = queueGuid(1, 0x00000102u);
  DDS_WriteParams_t params;
  // Zero-initialized, so isValid is false. The calls below refuse such a handle in the same way as
  // a null pointer.
  DDS_InstanceHandle_t invalid{};
  DDS_SequenceNumber_t sn{0, 1};
  DDS_Duration_t wait{0, 0};
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_add_remote_writer_queue(r, nullptr, &qos.qos));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_add_remote_writer_queue(r, &a, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_add_sample_to_remote_writer_queue_untypedI(r, nullptr, &a,
                                                                                                 &params));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_add_dispose_to_remote_writer_queue(r, &a, nullptr));
  // GUID and parameters are both given here; it is the zero in the last argument that is refused.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_add_dispose_or_unregister_to_remote_writer_queue(r, &a, &params,
                                                                                                       0));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_acknowledge_sample(r, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_acknowledge_all(nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_matched_publications(r, nullptr));
  DDS_PublicationBuiltinTopicData data;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_matched_publication_data(r, &data, &invalid));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_matched_publication_data(r, &data, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_set_last_publication_sequence_number(r, &invalid, 0, &sn));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_wait_for_historical_data(r, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: queue_writer_guid")) << log.text();
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: datawriterQos")) << log.text();
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: local_data")) << log.text();
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: write_params")) << log.text();
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: sample_info")) << log.text();
  // Three calls complain of this parameter: both reads of matched publication data, with an
  // invalid and with a null handle, and the setting of the last sequence number. The newline in
  // the pattern keeps a longer parameter name from being counted.
  EXPECT_EQ(3, log.count("ERROR: Bad parameter: publication_handle\n")) << log.text();
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: max_wait")) << log.text();

  log.clear();
  EXPECT_EQ(DDS_RETCODE_NOT_ENABLED, DDS_DataReader_add_remote_writer_queue(disabled, &a, &qos.qos));
  EXPECT_EQ(DDS_RETCODE_NOT_ENABLED, DDS_DataReader_acknowledge_all(disabled));
  EXPECT_EQ(DDS_RETCODE_NOT_ENABLED, DDS_DataReader_wait_for_historical_data(disabled, &wait));
  DDS_InstanceHandleSeq handles;
  EXPECT_EQ(DDS_RETCODE_NOT_ENABLED, DDS_DataReader_get_matched_publications(disabled, &handles));
  // One message for each of the four calls since the log was cleared. The deletion below comes
  // after the count, so only its return code is checked; a call added above has to be counted
  // here.
  EXPECT_EQ(4, log.count("not enabled")) << log.text();
  EXPECT_EQ(DDS_RETCODE_NOT_ENABLED, DDS_DataReader_delete_all_remote_writer_queues(disabled));
}

// Samples and a dispose put into a queue reach the reader as that writer's: the identity's GUID
// and number, an invalid source time replaced by the reception time, the instance disposed.
TEST_F(DataReaderRemoteWritersTest, ChangesPutIntoAQueueReachTheReaderAsTheQueueWritersOwn) {
  DDS_DataReader *r = reader();
  ASSERT_NE(r, nullptr);
  ScopedWriterQos qos;
  const DDS_GUID_t a = queueGuid(3, 0x00000102u);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_assert_remote_writer_queue(r, &a, &qos.qos));
  KeyedStringTestReader *typed = KeyedStringTypedReader::narrow(r);
  ASSERT_NE(typed, nullptr);
  DDS_KeyedString sample;
  sample.key = DDS_String_dup("k");
  sample.value = DDS_String_dup("one");
  DDS_WriteParams_t params;
  // The identity says whose sample this is and which number it has; the values are found again in
  // the sample information below.
  params.identity.writer_guid = a;
  params.identity.sequence_number = DDS_SequenceNumber_t{0, 7};
  // The negative seconds make this time invalid, which is what has the reader supply one.
  params.source_timestamp = DDS_Time_t{-5, 0};
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, KeyedStringTypedReader::addSampleToRemoteWriterQueue(typed, &sample, &a, &params))
      << log.text();
  DDS_WriteParams_t second;
  second.identity.writer_guid = a;
  second.identity.sequence_number = DDS_SequenceNumber_t{0, 8};
  // A valid time of 12 s and 250 ns, which has to arrive unchanged.
  second.source_timestamp = DDS_Time_t{12, 250};
  // Another key puts the second sample into an instance of its own, so a history kept per instance
  // cannot drop the first one, and the later dispose concerns "k" alone.
  DDS_String_replace(&sample.key, "k2");
  DDS_String_replace(&sample.value, "two");
  ASSERT_EQ(DDS_RETCODE_OK, KeyedStringTypedReader::addSampleToRemoteWriterQueue(typed, &sample, &a, &second));
  std::vector<Taken> taken = takeAtLeast(r, 2);
  ASSERT_EQ(2u, taken.size());
  EXPECT_EQ("one", taken[0].value);
  EXPECT_EQ("two", taken[1].value);
  const DDS_SampleInfo &first = taken[0].info;
  EXPECT_GE(first.source_timestamp.sec, 0) << "the reception time in place of the invalid time";
  // Both stamps show the same second, which ties the replaced source time to the reception and not
  // merely to some valid time.
  EXPECT_EQ(first.reception_timestamp.sec, first.source_timestamp.sec);
  EXPECT_EQ(12, taken[1].info.source_timestamp.sec);
  EXPECT_EQ(250u, taken[1].info.source_timestamp.nanosec);
  EXPECT_EQ(0, std::memcmp(first.original_publication_virtual_guid.value, a.value, 16));
  EXPECT_EQ(7u, first.original_publication_virtual_sequence_number.low);
  // The publication handle carries the queue's GUID as its key hash, so the sample is attributed
  // to the queue's writer although no such writer was ever matched.
  EXPECT_EQ(0, std::memcmp(first.publication_handle.keyHash, a.value, 16));

  // The instance disposed through the queue.
  DDS_WriteParams_t dispose;
  // The instance is named by the handle the reader itself gave out with the first sample, so no
  // key has to be supplied.
  dispose.handle = first.instance_handle;
  ASSERT_EQ(DDS_RETCODE_OK, KeyedStringTypedReader::addDisposeToRemoteWriterQueue(typed, &a, &dispose)) << log.text();
  // first refers into taken, so this assignment ends its use. Whatever is needed from it has to be
  // read before this line, as the handle was.
  taken = takeAtLeast(r, 1);
  ASSERT_EQ(1u, taken.size());
  EXPECT_EQ(DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE, taken[0].info.instance_state);
  // A dispose brings no data, only information, so the key and value of this entry mean nothing.
  EXPECT_EQ(0, taken[0].info.valid_data);

  // A writer without queue.
  const DDS_GUID_t none = queueGuid(4, 0x00000102u);
  log.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, KeyedStringTypedReader::addSampleToRemoteWriterQueue(typed, &sample, &none, &params));
  EXPECT_TRUE(log.contains("add sample to remote writer queue")) << log.text();
}

// Three matched writers: an owning sequence grows to hold them, a loaned one of two keeps two and
// says it ran out; the data of one names its participant and keeps user data beyond the readers'
// limit.
TEST_F(DataReaderRemoteWritersTest, MatchedPublicationsAndTheirData) {
  DDS_DataReader *r = reader();
  ASSERT_NE(r, nullptr);
  // The 200 octets lie between the two limits set for the participant, 100 for readers and 256 for
  // writers, so cutting at the wrong one would show. An ASSERT in this lambda leaves the lambda
  // only; the writer would still be created.
  DDS_DataWriter *w1 = writer([](DDS_DataWriterQos *q) {
    ASSERT_TRUE(DDS_OctetSeq_ensure_length(&q->user_data.value, 200, 200));
    for (DDS_Long i = 0; i < 200; ++i) q->user_data.value[i] = static_cast<DDS_Octet>(i);
  });
  DDS_DataWriter *w2 = writer();
  DDS_DataWriter *w3 = writer();
  // On another topic, so it must not be counted: matched() asks for exactly three.
  DDS_DataWriter *other = writer(nullptr, stringTopic_);
  ASSERT_NE(w1, nullptr);
  ASSERT_NE(w2, nullptr);
  ASSERT_NE(w3, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(matched(r, 3));

  DDS_InstanceHandleSeq owned;
  // A maximum of zero means the sequence has no memory yet, so the three handles can only fit if
  // the call makes it grow.
  ASSERT_EQ(0, DDS_InstanceHandleSeq_get_maximum(&owned));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_matched_publications(r, &owned));
  ASSERT_EQ(3, DDS_InstanceHandleSeq_get_length(&owned));
  // The first entry has to stay w1's handle, since the publication data is read with it further
  // down.
  std::vector<DDS_InstanceHandle_t> expected = {DDS_Entity_get_instance_handle(&w1->_entity),
                                                DDS_Entity_get_instance_handle(&w2->_entity),
                                                DDS_Entity_get_instance_handle(&w3->_entity)};
  // The handles are searched for one by one, because their order is not part of what is checked.
  for (const DDS_InstanceHandle_t &h : expected) {
    bool found = false;
    for (DDS_Long i = 0; i < 3; ++i) found = found || std::memcmp(owned[i].keyHash, h.keyHash, 16) == 0;
    EXPECT_TRUE(found);
  }

  DDS_InstanceHandle_t buffer[2] = {};
  DDS_InstanceHandleSeq loaned;
  // Length 0 and room for 2 over the test's own array. A sequence on loaned memory cannot be
  // enlarged, so the third handle has no place.
  ASSERT_TRUE(DDS_InstanceHandleSeq_loan_contiguous(&loaned, buffer, 0, 2));
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_DataReader_get_matched_publications(r, &loaned));
  // The error does not mean an empty result: both places were filled with valid handles.
  EXPECT_EQ(2, DDS_InstanceHandleSeq_get_length(&loaned));
  EXPECT_TRUE(buffer[0].isValid && buffer[1].isValid);
  EXPECT_TRUE(log.contains("sequence out of space")) << log.text();
  // The array belongs to the test, so the loan is ended before the sequence is destroyed.
  ASSERT_TRUE(DDS_InstanceHandleSeq_unloan(&loaned));

  // Names shorter than the service's buffers: the data's strings grow to the names.
  DDS_PublicationBuiltinTopicData data;
  data.topic_name = DDS_String_dup("x");
  data.type_name = DDS_String_dup("y");
  log.clear();
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_matched_publication_data(r, &data, &expected[0])) << log.text();
  DDS_BuiltinTopicKey_t key{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_builtin_topic_key(w1, &key));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(key.value[i], data.key.value[i]) << i;
  // The first three words are the GUID prefix, which a participant shares with its publishers and
  // writers. The fourth word tells the entities apart and is therefore not compared here.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(key.value[i], data.participant_key.value[i]) << i;
    EXPECT_EQ(key.value[i], data.publisher_key.value[i]) << i;
  }
  // The entity id that the RTPS standard gives to a participant.
  EXPECT_EQ(0x1C1u, data.participant_key.value[3]);
  EXPECT_STREQ(kKeyedTopic, data.topic_name);
  EXPECT_STREQ(kKeyedType, data.type_name);
  ASSERT_EQ(200, data.user_data.value.length()) << "bounded by the writers' limit, not the readers' 100";
  // The octets were filled with their own index, so 199 at the end shows the data arrived whole
  // and not just with the right length.
  EXPECT_EQ(199, data.user_data.value[199]);

  // A writer of another topic is no match of this reader.
  const DDS_InstanceHandle_t unmatched = DDS_Entity_get_instance_handle(&other->_entity);
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DataReader_get_matched_publication_data(r, &data, &unmatched));
}

// Partition names near the most a participant allows (256 characters with their terminators, and
// the limit cannot be raised above that): the matched publication's data holds them whole.
TEST_F(DataReaderRemoteWritersTest, LongPartitionsOfAMatchedPublication) {
  // Names of 126 and 127 characters, 255 octets joined with their terminator.
  const std::string names[] = {std::string(126, 'a'), std::string(127, 'b')};
  // Applied to publisher and subscriber alike, since a writer and a reader match only when their
  // partitions have a name in common.
  auto partitioned = [&](DDS_PartitionQosPolicy &partition) {
    ASSERT_TRUE(DDS_StringSeq_ensure_length(&partition.name, 2, 2));
    for (int i = 0; i < 2; ++i) DDS_String_replace(&partition.name[i], names[i].c_str());
  };
  DDS_PublisherQos pq;
  DDS_SubscriberQos sq;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PublisherQos_initialize(&pq));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_SubscriberQos_initialize(&sq));
  partitioned(pq.partition);
  partitioned(sq.partition);
  DDS_Publisher *publisher = createPublisher(&pq);
  DDS_Subscriber *subscriber = createSubscriber(&sq);
  // Both are finalized ahead of the assertions, so the names are released even when a creation
  // failed.
  DDS_PublisherQos_finalize(&pq);
  DDS_SubscriberQos_finalize(&sq);
  ASSERT_NE(publisher, nullptr);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReader *r = createReader(subscriber, keyedTopic_);
  DDS_DataWriter *w = createWriter(publisher, keyedTopic_);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(matched(r, 1));
  const DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(&w->_entity);
  DDS_PublicationBuiltinTopicData data;
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_matched_publication_data(r, &data, &handle)) << log.text();
  ASSERT_EQ(2, data.partition.name.length());
  std::vector<std::string> got;
  for (DDS_Long i = 0; i < 2; ++i) got.emplace_back(data.partition.name[i] != nullptr ? data.partition.name[i] : "");
  // Sorted because the order of the names is not what is tested. The expected pair, all a's and
  // then all b's, is already in sorted order.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(std::vector<std::string>(std::begin(names), std::end(names)), got);
}

// A writer of another participant: its participant's data is what discovery knows of that
// participant, found from the publication's handle.
TEST_F(DataReaderRemoteWritersTest, TheParticipantOfAMatchedPublication) {
  DDS_DataReader *r = reader();
  ASSERT_NE(r, nullptr);
  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  DDS_Publisher *otherPublisher = createPublisher(&DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, other);
  ASSERT_NE(otherPublisher, nullptr);
  // A writer needs a topic of its own participant, so the topic is looked up in other instead of
  // using keyedTopic_.
  DDS_DataWriter *w = createWriter(otherPublisher, topicOf(other, kKeyedTopic));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(matched(r, 1));
  const DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(&w->_entity);
  DDS_BuiltinTopicKey_t expected{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipant_get_builtin_topic_key(other, &expected));
  DDS_ParticipantBuiltinTopicData data;
  ApiLogCapture log;
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  // The participant's announcement may come after the writer's match.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The call is made at least once, and the clock is read only after a failure. The last return
  // code is kept for the assertion below, so a timeout shows why the data was not there.
  while ((result = DDS_DataReader_get_matched_publication_participant_data(r, &data, &handle)) != DDS_RETCODE_OK &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(DDS_RETCODE_OK, result) << log.text();
  // All four words are compared here, as the expected key is the participant's own and not that of
  // a writer inside it.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(expected.value[i], data.key.value[i]) << i;
  EXPECT_EQ(0x1C1u, data.key.value[3]);
  DDS_InstanceHandle_t invalid{};
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_matched_publication_participant_data(r, &data, &invalid));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_matched_publication_participant_data(r, nullptr, &handle));
}

// Both ends are set to explicit acknowledgment, so the writer hears nothing until the test
// acknowledges. Only the second of three samples is acknowledged, and its number and response
// octets have to come back in the listener.
TEST_F(DataReaderRemoteWritersTest, AnExplicitAcknowledgmentReachesTheWriterWithItsResponse) {
  auto explicitAck = [](DDS_ReliabilityQosPolicy &reliability) {
    reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    reliability.acknowledgment_kind = DDS_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  };
  DDS_DataReader *r = reader([&](DDS_DataReaderQos *q) {
    explicitAck(q->reliability);
    // Room for responses: without it the reader keeps none.
    q->reader_resource_limits.max_app_ack_response_length = 16;
  });
  ASSERT_NE(r, nullptr);
  AckRecord record;
  // Zero-initialized, so the callbacks not set here are null. The mask given to writer() asks for
  // the acknowledgment status alone.
  DDS_DataWriterListener listener{};
  listener.listener_data = &record;
  listener.on_application_acknowledgment = onApplicationAcknowledgment;
  DDS_DataWriter *w = writer([&](DDS_DataWriterQos *q) { explicitAck(q->reliability); }, nullptr, &listener,
                             DDS_APPLICATION_ACKNOWLEDGMENT_STATUS);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(matched(r, 1));
  KeyedStringTestWriter *typed = KeyedStringTypedWriter::narrow(w);
  DDS_KeyedString sample;
  // These are the writer's first samples, so the values "1", "2" and "3" match the sequence
  // numbers 1, 2 and 3.
  for (const char *value : {"1", "2", "3"}) {
    DDS_String_replace(&sample.key, value);
    DDS_String_replace(&sample.value, value);
    ASSERT_EQ(DDS_RETCODE_OK, KeyedStringTypedWriter::write(typed, &sample, &DDS_HANDLE_NIL));
  }
  const std::vector<Taken> taken = takeAtLeast(r, 3);
  ASSERT_EQ(3u, taken.size());
  // Makes sure the information passed on is that of the second sample; the number 2 expected at
  // the end depends on it.
  ASSERT_EQ("2", taken[1].value);
  DDS_AckResponseData_t response;
  // Three octets, within the 16 the reader was given room for.
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&response.value, 3, 3));
  response.value[0] = 0xA1;
  response.value[1] = 0xB2;
  response.value[2] = 0xC3;
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_acknowledge_sample_w_response(r, &taken[1].info, &response)) << log.text();
  // The wait gives up the mutex while it sleeps and holds it again on return, so the record is
  // read below under the lock. The condition on calls also covers a callback that ran before the
  // wait began.
  std::unique_lock<std::mutex> lock(record.mutex);
  ASSERT_TRUE(record.changed.wait_for(lock, std::chrono::seconds(10), [&] { return record.calls > 0; }));
  EXPECT_EQ(2u, record.sn.low);
  EXPECT_EQ((std::vector<DDS_Octet>{0xA1, 0xB2, 0xC3}), record.response);
}

TEST_F(DataReaderRemoteWritersTest, ProtocolAcknowledgmentAndABestEffortReadersLastNumber) {
  DDS_DataReader *r = reader([](DDS_DataReaderQos *q) {
    q->reliability.kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
  });
  ASSERT_NE(r, nullptr);
  DDS_DataWriter *w = writer([](DDS_DataWriterQos *q) { q->reliability.kind = DDS_BEST_EFFORT_RELIABILITY_QOS; });
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(matched(r, 1));
  ApiLogCapture log;
  // Without application acknowledgment each form succeeds and does nothing.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_acknowledge_all(r)) << log.text();
  // A zeroed information from no taken sample is enough, since without application acknowledgment
  // the call has nothing to do with it.
  DDS_SampleInfo info{};
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_acknowledge_up_through_this_sample(r, &info)) << log.text();
  const DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(&w->_entity);
  const DDS_SequenceNumber_t sn{0, 4};
  // Handle, match and number are all in order, so what is refused is the best effort reader; the
  // reliable reader of the next test accepts the same call.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DataReader_set_last_publication_sequence_number(r, &handle, 0, &sn));
  EXPECT_TRUE(log.contains("!set_last_publication_sequence_number")) << log.text();
  // Nothing historical is owed to a best-effort reader.
  const DDS_Duration_t none{0, 0};
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_wait_for_historical_data(r, &none));
}

// A reliable reader takes one last number per matched writer; a second one, a negative one and an
// unknown writer are refused.
TEST_F(DataReaderRemoteWritersTest, AReliableReaderTakesOneLastNumberPerWriter) {
  auto reliable = [](DDS_ReliabilityQosPolicy &r) { r.kind = DDS_RELIABLE_RELIABILITY_QOS; };
  DDS_DataReader *r = reader([&](DDS_DataReaderQos *q) { reliable(q->reliability); });
  DDS_DataWriter *w = writer([&](DDS_DataWriterQos *q) { reliable(q->reliability); });
  // A real writer on the other topic: its handle is valid, but the reader has no match for it.
  DDS_DataWriter *unmatched = writer([&](DDS_DataWriterQos *q) { reliable(q->reliability); }, stringTopic_);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(unmatched, nullptr);
  ASSERT_TRUE(matched(r, 1));
  const DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(&w->_entity);
  const DDS_InstanceHandle_t unknown = DDS_Entity_get_instance_handle(&unmatched->_entity);
  const DDS_SequenceNumber_t sn{0, 4};
  // The number is high times 2^32 plus low, here -4294967296.
  const DDS_SequenceNumber_t negative{-1, 0};
  ApiLogCapture log;
  // The refused calls have to come before the accepted one. Once a number is set for this writer,
  // a further one is refused anyway, and the negative case would prove nothing.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DataReader_set_last_publication_sequence_number(r, &handle, 0,
                                                                                                 &negative));
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DataReader_set_last_publication_sequence_number(r, &unknown, 0, &sn));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_set_last_publication_sequence_number(r, &handle, 0, &sn)) << log.text();
  // Even the same number is refused the second time.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DataReader_set_last_publication_sequence_number(r, &handle, 0, &sn));
}

// A late reliable transient-local reader gets the samples its writer kept: the wait ends with OK
// and the samples are there.
TEST_F(DataReaderRemoteWritersTest, ALateTransientLocalReaderWaitsForItsHistoricalData) {
  // Set on both ends: a reader that asks for more durability or reliability than its writer offers
  // is not matched, and then there would be no history to wait for.
  auto durable = [](DDS_DurabilityQosPolicy &durability, DDS_ReliabilityQosPolicy &reliability) {
    durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
    reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  };
  DDS_DataWriter *w = writer([&](DDS_DataWriterQos *q) {
    durable(q->durability, q->reliability);
    q->history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  });
  ASSERT_NE(w, nullptr);
  KeyedStringTestWriter *typed = KeyedStringTypedWriter::narrow(w);
  DDS_KeyedString sample;
  // Written while no reader exists, so the reader can get these samples only from what the writer
  // kept. Each has its own key, so a reader that keeps one sample per instance still holds all
  // three.
  for (const char *key : {"a", "b", "c"}) {
    DDS_String_replace(&sample.key, key);
    DDS_String_replace(&sample.value, "kept");
    ASSERT_EQ(DDS_RETCODE_OK, KeyedStringTypedWriter::write(typed, &sample, &DDS_HANDLE_NIL));
  }
  DDS_DataReader *late = reader([&](DDS_DataReaderQos *q) { durable(q->durability, q->reliability); });
  ASSERT_NE(late, nullptr);
  // Matched first, so that the wait has a writer whose history it waits for.
  ASSERT_TRUE(matched(late, 1));
  ApiLogCapture log;
  // An upper bound of 10 s; the wait returns as soon as the history is complete.
  const DDS_Duration_t wait{10, 0};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_wait_for_historical_data(late, &wait)) << log.text();
  // Once the wait is over the history is in the reader: one take, no retry.
  std::vector<Taken> taken;
  ASSERT_TRUE(takeOnce(late, taken));
  EXPECT_EQ(3u, taken.size());
}

}  // namespace
}  // namespace korvane::test
