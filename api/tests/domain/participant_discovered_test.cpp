// What participants of one process learn of each other through discovery on loopback: the handle
// lists (owning and loaned sequences, local endpoints left out, built-in endpoints never listed),
// participant, topic, publication and subscription data looked up by handle (the handle checks,
// a participant that left, a topic known only remotely, the writer's own user-data bound), and
// the protocol status's counts of corrupted messages.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_discovered.h"
#include "api/domain/topic.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_log.h"
#include "korvane/dds_participant_discovered.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "presentation/participant/participant_core.h"
#include "protocol/facade.h"
#include "rtps/interpreter.h"
#include "transports/plugin.h"

namespace korvane::test {
namespace {

// Polls every 20 ms on the calling thread. The condition is tested before the deadline, so it runs
// at least once, and a condition that takes long can stretch the wait beyond the given seconds.
// The steady clock keeps changes of the system time from shortening or lengthening the wait.
bool waitUntil(const std::function<bool()> &done, int seconds = 20) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The handle that names a built-in topic key: its four words big-endian.
DDS_InstanceHandle_t handleOfKey(const DDS_BuiltinTopicKey_t &key) {
  // Byte b of word w lands at index 4 * w + b, highest byte first. A last word of 0x1C1 therefore
  // becomes 00 00 01 C1 in keyHash[12] to keyHash[15], the bytes that the handle checks below look
  // at.
  DDS_InstanceHandle_t h = DDS_HANDLE_NIL;
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      h.keyHash[4 * w + b] = static_cast<unsigned char>(key.value[w] >> (24 - 8 * b));
    }
  }
  // Both fields must be set along with the bytes: the lookups answer a handle whose isValid is 0
  // with BAD_PARAMETER, whatever its key.
  h.length = 16;
  h.isValid = 1;
  return h;
}

// The look-up failure of a handle that names no endpoint of the kind asked: ERROR, logged as an
// error (it still shows with the masks at errors only).
template <typename Get>
void expectLookupFailureLoggedAsError(Get get, const char *what) {
  ApiLogCapture log;
  // With the mask narrowed to errors, a failure logged merely as a warning would not be captured,
  // and the text check below would fail.
  DDS_Log_set_bitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR);
  EXPECT_EQ(get(), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains(std::string("Failed to get ") + what)) << log.text();
}

// The length is not compared, so two handles that differ in it alone count as the same. The test
// of participant handles checks the length separately.
bool sameHandle(const DDS_InstanceHandle_t &a, const DDS_InstanceHandle_t &b) {
  return std::memcmp(a.keyHash, b.keyHash, 16) == 0 && a.isValid == b.isValid;
}

// The handles are copied out, so the result stays usable after the sequence is filled again, as
// several tests do with one sequence.
std::vector<DDS_InstanceHandle_t> handlesOf(DDS_InstanceHandleSeq &seq) {
  std::vector<DDS_InstanceHandle_t> out;
  for (DDS_Long i = 0; i < DDS_InstanceHandleSeq_get_length(&seq); ++i) {
    out.push_back(*DDS_InstanceHandleSeq_get_reference(&seq, i));
  }
  return out;
}

bool holds(const std::vector<DDS_InstanceHandle_t> &list, const DDS_InstanceHandle_t &h) {
  for (const auto &e : list) {
    if (sameHandle(e, h)) return true;
  }
  return false;
}

// A failed call is recorded and gives a zeroed key, so a caller carries on with a key that should
// match no participant.
DDS_BuiltinTopicKey_t keyOf(DDS_DomainParticipant *p) {
  DDS_BuiltinTopicKey_t key{};
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_topic_key(p, &key), DDS_RETCODE_OK);
  return key;
}

// The octets count up from first: 200 from 1 gives 1 to 200, and 3 from 7 gives 7, 8, 9. The
// assertion leaves this function alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
void setOctets(DDS_OctetSeq *seq, size_t n, unsigned char first) {
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(seq, static_cast<DDS_Long>(n), static_cast<DDS_Long>(n)));
  for (size_t i = 0; i < n; ++i) {
    *DDS_OctetSeq_get_reference(seq, static_cast<DDS_Long>(i)) = static_cast<DDS_Octet>(first + i);
  }
}

// Goes by the sequence's length and not by a terminator, so zero octets would be kept in the
// result.
std::string textOf(DDS_OctetSeq *seq) {
  std::string s;
  for (DDS_Long i = 0; i < DDS_OctetSeq_get_length(seq); ++i) s.push_back(static_cast<char>(*DDS_OctetSeq_get_reference(seq, i)));
  return s;
}

// A sample whose name strings are shorter than the names the look-up gives: the names come whole
// and nothing is written past the short strings.
template <typename Sample, typename Get>
void expectWholeNamesOverShortStrings(char *Sample::*name, Get get, const char *expectedName,
                                      const char *expectedType) {
  // The name field is passed as a member pointer because topic data calls it name, while
  // publication and subscription data call it topic_name. The two strings start with room for zero
  // and one character, so a lookup that copied into them in place would write past their end.
  Sample sample;
  sample.*name = DDS_String_dup("");
  sample.type_name = DDS_String_dup("y");
  ASSERT_EQ(get(&sample), DDS_RETCODE_OK);
  EXPECT_STREQ(sample.*name, expectedName);
  EXPECT_STREQ(sample.type_name, expectedType);
}

// Participant A is the base fixture's participant_, and tests add B through makeB. Since both live
// in one process, a test can take the true key or handle straight from one side and compare it
// with what the other side learned through discovery.
class ParticipantDiscoveredTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    // Peers are set to loopback so that the participants find each other on this host. The user
    // data "A-1" is what B is expected to read back for A.
    ASSERT_TRUE(findPeersOnLoopback(qos, 200000000));
    ASSERT_NO_FATAL_FAILURE(setUserData(qos, "A-1"));
  }
  static void setUserData(DDS_DomainParticipantQos *qos, const char *text) {
    // The terminator is not stored, so textOf gives back exactly this text.
    const size_t n = std::strlen(text);
    ASSERT_TRUE(DDS_OctetSeq_ensure_length(&qos->user_data.value, static_cast<DDS_Long>(n), static_cast<DDS_Long>(n)));
    for (size_t i = 0; i < n; ++i) *DDS_OctetSeq_get_reference(&qos->user_data.value, static_cast<DDS_Long>(i)) = static_cast<DDS_Octet>(text[i]);
  }

  // A second participant "B" whose reader user-data limit is below the writer's user data that A
  // announces; waits until each knows the other.
  DDS_DomainParticipant *makeB() {
    // These edits stay in qos_ after B is made. The disabled participant that a later test creates
    // from qos_ carries them too.
    setUserData(&qos_, "B-1");
    qos_.resource_limits.reader_user_data_max_length = 100;
    qos_.resource_limits.subscriber_group_data_max_length = 100;
    DDS_DomainParticipant *b = makeParticipant();
    if (b == nullptr) return nullptr;
    // Both directions are awaited because each side discovers the other on its own, and one may be
    // ready earlier. A timeout is recorded, yet b is still returned, so a test that goes on can
    // fail again further down.
    EXPECT_TRUE(waitUntil([&] { return knows(b, participant_) && knows(participant_, b); }))
        << "the two participants did not discover each other";
    return b;
  }

  bool knows(DDS_DomainParticipant *self, DDS_DomainParticipant *other) {
    // An error counts as not known yet and does not fail the test, because this is called
    // repeatedly while waiting. The handle searched for is built from the other participant's own
    // key, so no discovery result is needed to form it.
    DDS_InstanceHandleSeq seq;
    if (DDS_DomainParticipant_get_discovered_participants(self, &seq) != DDS_RETCODE_OK) return false;
    return holds(handlesOf(seq), handleOfKey(keyOf(other)));
  }

  // B, A's writer on KeyedTopic with 200 octets of user data and B's reader on it, matched; their
  // handles in ofWriter_ and ofReader_.
  void makeMatchedPair(DDS_DomainParticipant **made) {
    // Assertions that stop a function need it to return void, so B is handed back through the
    // parameter. Callers have to wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on
    // with null members after a failure here.
    DDS_DomainParticipant *b = makeB();
    ASSERT_NE(b, nullptr);
    *made = b;
    publisher_ = createPublisher();
    ASSERT_NE(publisher_, nullptr);
    DDS_DataWriterQos wq;
    ASSERT_EQ(DDS_DataWriterQos_initialize(&wq), DDS_RETCODE_OK);
    // The reader below asks for reliable delivery, and a best-effort writer would not satisfy
    // that, so the two would never match.
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    // 200 octets is twice B's reader limit of 100, which is what the publication data test relies
    // on.
    ASSERT_NO_FATAL_FAILURE(setOctets(&wq.user_data.value, 200, 1));
    writer_ = createWriter(publisher_, keyedTopic_, &wq);
    DDS_DataWriterQos_finalize(&wq);
    ASSERT_NE(writer_, nullptr);
    subscriber_ = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, b);
    ASSERT_NE(subscriber_, nullptr);
    DDS_DataReaderQos rq;
    ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
    rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    ASSERT_NO_FATAL_FAILURE(setOctets(&rq.user_data.value, 3, 7));
    // The reader belongs to B and so needs B's own topic of that name, not A's keyedTopic_.
    reader_ = createReader(subscriber_, topicOf(b, kKeyedTopic), &rq);
    DDS_DataReaderQos_finalize(&rq);
    ASSERT_NE(reader_, nullptr);
    // The match is awaited on both sides, since the writer and the reader each learn of it
    // separately. After this, A knows B's reader and B knows A's writer, so their data can be
    // looked up by handle without more waiting.
    ASSERT_TRUE(waitUntil([&] {
      DDS_PublicationMatchedStatus pub;
      DDS_SubscriptionMatchedStatus sub;
      return DDS_DataWriter_get_publication_matched_status(writer_, &pub) == DDS_RETCODE_OK &&
             DDS_DataReader_get_subscription_matched_status(reader_, &sub) == DDS_RETCODE_OK &&
             pub.current_count >= 1 && sub.current_count >= 1;
    })) << "the writer and the reader did not match";
    ofWriter_ = DDS_Entity_get_instance_handle(&writer_->_entity);
    ofReader_ = DDS_Entity_get_instance_handle(&reader_->_entity);
  }

  // These members are filled by makeMatchedPair. In tests that call just makeB they stay null, and
  // the two handles stay nil.
  DDS_Publisher *publisher_ = nullptr;
  DDS_Subscriber *subscriber_ = nullptr;
  DDS_DataWriter *writer_ = nullptr;
  DDS_DataReader *reader_ = nullptr;
  DDS_InstanceHandle_t ofWriter_ = DDS_HANDLE_NIL;
  DDS_InstanceHandle_t ofReader_ = DDS_HANDLE_NIL;
};

TEST_F(ParticipantDiscoveredTest, ParticipantHandlesFillOwningAndLoanedSequences) {
  DDS_DomainParticipant *b = makeB();
  ASSERT_NE(b, nullptr);
  // The third participant gives B's table at least two entries, A and C. The short buffer later in
  // the test needs that, since it is one entry smaller than the table.
  DDS_DomainParticipant *c = makeParticipant();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(waitUntil([&] { return knows(b, c); }));

  // An owning empty sequence grows to the table.
  DDS_InstanceHandleSeq owned;
  ASSERT_EQ(DDS_DomainParticipant_get_discovered_participants(b, &owned), DDS_RETCODE_OK);
  const std::vector<DDS_InstanceHandle_t> all = handlesOf(owned);
  // A lower bound is used, so further participants that B may have discovered do not fail the
  // test.
  ASSERT_GE(all.size(), 2u);
  EXPECT_TRUE(holds(all, handleOfKey(keyOf(participant_))));
  EXPECT_TRUE(holds(all, handleOfKey(keyOf(c))));
  for (const auto &h : all) {
    EXPECT_EQ(h.length, 16u);
    EXPECT_EQ(h.isValid, 1);
    // The last four bytes are the RTPS entity id of a participant, 0x000001C1. An endpoint's
    // handle would end differently.
    EXPECT_EQ(h.keyHash[12], 0x00);
    EXPECT_EQ(h.keyHash[13], 0x00);
    EXPECT_EQ(h.keyHash[14], 0x01);
    EXPECT_EQ(h.keyHash[15], 0xC1);
  }

  // A loaned buffer one short keeps what fits, is not grown, and the table is unlocked after.
  std::vector<DDS_InstanceHandle_t> buffer(all.size() - 1, DDS_HANDLE_NIL);
  DDS_InstanceHandleSeq loaned;
  // The loan starts at length 0 with the buffer's size as its maximum. With two known participants
  // the buffer holds one handle, so the second does not fit.
  ASSERT_TRUE(DDS_InstanceHandleSeq_loan_contiguous(&loaned, buffer.data(), 0,
                                                     static_cast<DDS_Long>(buffer.size())));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_get_discovered_participants(b, &loaned), DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_TRUE(log.contains("sequence out of space")) << log.text();
  }
  // The unchanged maximum shows that the sequence was not reallocated, and a length equal to it
  // shows that the handles that fit were kept despite the error code.
  EXPECT_EQ(DDS_InstanceHandleSeq_get_maximum(&loaned), static_cast<DDS_Long>(buffer.size()));
  EXPECT_EQ(DDS_InstanceHandleSeq_get_length(&loaned), static_cast<DDS_Long>(buffer.size()));
  for (const auto &h : buffer) EXPECT_TRUE(holds(all, h));
  // The loan is ended explicitly because the memory belongs to the vector and not to the sequence.
  EXPECT_TRUE(DDS_InstanceHandleSeq_unloan(&loaned));
  DDS_InstanceHandleSeq again;
  EXPECT_EQ(DDS_DomainParticipant_get_discovered_participants(b, &again), DDS_RETCODE_OK);

  // Argument and state checks.
  EXPECT_EQ(DDS_DomainParticipant_get_discovered_participants(nullptr, &again), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_discovered_participants(b, nullptr), DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipant *disabled =
      DDS_DomainParticipantFactory_create_participant_disabled(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(disabled, nullptr);
  // The sequence and the handle passed to this participant are good ones, so its disabled state is
  // what is left to explain the refusal.
  EXPECT_EQ(DDS_DomainParticipant_get_discovered_participants(disabled, &again), DDS_RETCODE_NOT_ENABLED);
  DDS_ParticipantBuiltinTopicData data;
  const DDS_InstanceHandle_t ofA = handleOfKey(keyOf(participant_));
  EXPECT_EQ(DDS_DomainParticipant_get_discovered_participant_data(disabled, &data, &ofA), DDS_RETCODE_NOT_ENABLED);
  // The built-in key needs no enabled participant.
  const DDS_BuiltinTopicKey_t own = keyOf(disabled);
  EXPECT_EQ(own.value[3], 0x1C1u);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, disabled), DDS_RETCODE_OK);
}

TEST_F(ParticipantDiscoveredTest, ParticipantDataByHandle) {
  DDS_DomainParticipant *b = makeB();
  ASSERT_NE(b, nullptr);
  const DDS_InstanceHandle_t ofA = handleOfKey(keyOf(participant_));
  DDS_ParticipantBuiltinTopicData data;
  // The same sample twice: its strings and sequences are reused.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(DDS_DomainParticipant_get_discovered_participant_data(b, &data, &ofA), DDS_RETCODE_OK);
    EXPECT_EQ(textOf(&data.user_data.value), "A-1");
    EXPECT_TRUE(sameHandle(handleOfKey(data.key), ofA));
    EXPECT_EQ(data.key.value[3], 0x1C1u);
    EXPECT_GT(DDS_LocatorSeq_get_length(&data.metatraffic_unicast_locators), 0);
    EXPECT_EQ(data.domain_id, 0);
  }

  // A's own handle is checked in A too: A is not a remote participant of itself.
  DDS_ParticipantBuiltinTopicData other;
  const DDS_InstanceHandle_t ofB = handleOfKey(keyOf(b));
  ASSERT_EQ(DDS_DomainParticipant_get_discovered_participant_data(participant_, &other, &ofB), DDS_RETCODE_OK);
  EXPECT_EQ(textOf(&other.user_data.value), "B-1");

  // Handles that name no participant, or no known one.
  DDS_InstanceHandle_t writerLike = ofA;
  // The last byte goes from C1 to C2, so the handle no longer has the form of a participant's. It
  // is refused as a bad parameter, unlike a well-formed handle that is merely not known.
  writerLike.keyHash[15] = 0xC2;
  DDS_InstanceHandle_t invalid = ofA;
  // The key is still A's real one, which shows that isValid is checked and not just the bytes.
  invalid.isValid = 0;
  DDS_InstanceHandle_t unknown = ofA;
  // Exclusive-or with a nonzero value is sure to change the byte. The ending stays that of a
  // participant, so this handle passes the checks of its form and fails in the table, with
  // PRECONDITION_NOT_MET.
  unknown.keyHash[0] ^= 0x5A;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_get_discovered_participant_data(b, &data, &writerLike), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.contains("participant_handle")) << log.text();
  }
  EXPECT_EQ(DDS_DomainParticipant_get_discovered_participant_data(b, &data, &invalid), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_discovered_participant_data(b, &data, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_discovered_participant_data(b, nullptr, &ofA), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_discovered_participant_data(nullptr, &data, &ofA), DDS_RETCODE_BAD_PARAMETER);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_get_discovered_participant_data(b, &data, &unknown),
              DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_TRUE(log.contains("discovered_participant_data")) << log.text();
  }
}

TEST_F(ParticipantDiscoveredTest, PublicationDataKeepsTheWritersUserDataBeyondTheReaderLimit) {
  DDS_DomainParticipant *b = nullptr;
  ASSERT_NO_FATAL_FAILURE(makeMatchedPair(&b));
  DDS_InstanceHandleSeq seq;
  ASSERT_EQ(DDS_DomainParticipant_get_publications(b, &seq, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  const std::vector<DDS_InstanceHandle_t> writers = handlesOf(seq);
  EXPECT_TRUE(holds(writers, ofWriter_));
  // In RTPS the top two bits of the entity kind are both set for built-in entities, so a clear bit
  // 0x80 rules them out.
  for (const auto &h : writers) EXPECT_EQ(h.keyHash[15] & 0x80, 0) << "a built-in writer is listed";

  // B's reader limit is 100; the writer's 200 octets come whole, bounded by the writer limit.
  DDS_PublicationBuiltinTopicData data;
  ASSERT_EQ(DDS_DomainParticipant_get_publication_data(b, &data, &ofWriter_), DDS_RETCODE_OK);
  // This has to stop the test on failure, because the loop below reads 200 elements by index.
  ASSERT_EQ(DDS_OctetSeq_get_length(&data.user_data.value), 200);
  for (DDS_Long i = 0; i < 200; ++i) {
    ASSERT_EQ(*DDS_OctetSeq_get_reference(&data.user_data.value, i), static_cast<DDS_Octet>(1 + i));
  }
  ASSERT_NE(data.topic_name, nullptr);
  ASSERT_NE(data.type_name, nullptr);
  EXPECT_STREQ(data.topic_name, kKeyedTopic);
  EXPECT_STREQ(data.type_name, kKeyedType);
  EXPECT_TRUE(sameHandle(handleOfKey(data.key), ofWriter_));
  const DDS_BuiltinTopicKey_t ofA = keyOf(participant_);
  // The first three words are the prefix shared by the entities of one participant, so they must
  // be A's in both keys. The fourth word tells entities apart: 0x1C1 for the participant, and the
  // publisher's own value below.
  for (int w = 0; w < 3; ++w) {
    EXPECT_EQ(data.participant_key.value[w], ofA.value[w]);
    EXPECT_EQ(data.publisher_key.value[w], ofA.value[w]);
  }
  EXPECT_EQ(data.participant_key.value[3], 0x1C1u);
  DDS_BuiltinTopicKey_t publisherKey{};
  ASSERT_EQ(DDS_Publisher_get_builtin_topic_key(publisher_, &publisherKey), DDS_RETCODE_OK);
  EXPECT_EQ(data.publisher_key.value[3], publisherKey.value[3]);

  expectWholeNamesOverShortStrings(
      &DDS_PublicationBuiltinTopicData::topic_name,
      [&](DDS_PublicationBuiltinTopicData *d) { return DDS_DomainParticipant_get_publication_data(b, d, &ofWriter_); },
      kKeyedTopic, kKeyedType);

  // A reader's handle, an invalid one.
  expectLookupFailureLoggedAsError([&] { return DDS_DomainParticipant_get_publication_data(b, &data, &ofReader_); },
                                   "publication_data");
  // This handle names the right writer but is marked invalid, so it gives BAD_PARAMETER, where the
  // reader's valid handle above gave ERROR.
  DDS_InstanceHandle_t invalid = ofWriter_;
  invalid.isValid = 0;
  EXPECT_EQ(DDS_DomainParticipant_get_publication_data(b, &data, &invalid), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_publication_data(b, nullptr, &ofWriter_), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(ParticipantDiscoveredTest, SubscriptionsAndLocalEndpoints) {
  DDS_DomainParticipant *b = nullptr;
  ASSERT_NO_FATAL_FAILURE(makeMatchedPair(&b));
  DDS_InstanceHandleSeq seq;
  ASSERT_EQ(DDS_DomainParticipant_get_subscriptions(participant_, &seq, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  EXPECT_TRUE(holds(handlesOf(seq), ofReader_));
  // A participant's own endpoints, as its discovery reports them, are listed only when asked for.
  ASSERT_TRUE(waitUntil([&] {
    return DDS_DomainParticipant_get_subscriptions(b, &seq, DDS_BOOLEAN_TRUE) == DDS_RETCODE_OK &&
           holds(handlesOf(seq), ofReader_);
  }));
  // The same wait for A's writer. Both waits also prepare the checks below, which would prove
  // nothing if the endpoints had not been reported yet.
  ASSERT_TRUE(waitUntil([&] {
    return DDS_DomainParticipant_get_publications(participant_, &seq, DDS_BOOLEAN_TRUE) == DDS_RETCODE_OK &&
           holds(handlesOf(seq), ofWriter_);
  }));
  // By now the endpoint has been seen in the full list, so its absence here comes from the filter
  // and not from late discovery.
  ASSERT_EQ(DDS_DomainParticipant_get_subscriptions(b, &seq, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  EXPECT_FALSE(holds(handlesOf(seq), ofReader_));
  ASSERT_EQ(DDS_DomainParticipant_get_publications(participant_, &seq, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  EXPECT_FALSE(holds(handlesOf(seq), ofWriter_));

  DDS_SubscriptionBuiltinTopicData data;
  ASSERT_EQ(DDS_DomainParticipant_get_subscription_data(participant_, &data, &ofReader_), DDS_RETCODE_OK);
  // None of the three octets is zero, so the string built from the literal holds all of them.
  EXPECT_EQ(textOf(&data.user_data.value), std::string("\x07\x08\x09"));
  EXPECT_STREQ(data.topic_name, kKeyedTopic);
  EXPECT_STREQ(data.type_name, kKeyedType);
  EXPECT_TRUE(sameHandle(handleOfKey(data.key), ofReader_));
  EXPECT_EQ(data.participant_key.value[3], 0x1C1u);
  const DDS_BuiltinTopicKey_t ofB = keyOf(b);
  for (int w = 0; w < 3; ++w) EXPECT_EQ(data.subscriber_key.value[w], ofB.value[w]);
  // This looks at the room set aside in the locator sequences, not at how many locators the reader
  // announced.
  EXPECT_GE(DDS_LocatorSeq_get_maximum(&data.unicast_locators), 16);
  EXPECT_GE(DDS_LocatorSeq_get_maximum(&data.multicast_locators), 16);
  expectLookupFailureLoggedAsError(
      [&] { return DDS_DomainParticipant_get_subscription_data(participant_, &data, &ofWriter_); }, "subscription_data");
  expectWholeNamesOverShortStrings(
      &DDS_SubscriptionBuiltinTopicData::topic_name,
      [&](DDS_SubscriptionBuiltinTopicData *d) {
        return DDS_DomainParticipant_get_subscription_data(participant_, d, &ofReader_);
      },
      kKeyedTopic, kKeyedType);

  // A loaned sequence too short for one subscription.
  DDS_InstanceHandleSeq empty;
  DDS_InstanceHandle_t none[1];
  // The array is there to give the loan a real address; its maximum is 0, so not even one handle
  // fits. A does know B's reader, so there is something to list and the call has to report the
  // shortage.
  ASSERT_TRUE(DDS_InstanceHandleSeq_loan_contiguous(&empty, none, 0, 0));
  EXPECT_EQ(DDS_DomainParticipant_get_subscriptions(participant_, &empty, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_EQ(DDS_InstanceHandleSeq_get_length(&empty), 0);
  EXPECT_TRUE(DDS_InstanceHandleSeq_unloan(&empty));
}

TEST_F(ParticipantDiscoveredTest, TopicsKnownLocallyAndOnlyRemotely) {
  DDS_DomainParticipant *b = makeB();
  ASSERT_NE(b, nullptr);
  // A topic of A alone, announced by a writer on it.
  DDS_Topic *onlyA = createTopic(participant_, "OnlyOnA", kStringType);
  ASSERT_NE(onlyA, nullptr);
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  ASSERT_NE(createWriter(publisher, onlyA), nullptr);

  auto findTopic = [&](DDS_DomainParticipant *p, const char *name, DDS_TopicBuiltinTopicData *data,
                       DDS_ReturnCode_t *rc) {
    DDS_InstanceHandleSeq seq;
    // A failed listing just means not found, so the wait below can try again. The name is compared
    // whatever the return code, because a topic known only remotely yields UNSUPPORTED with its
    // name and type filled in. On a match the search stops, so rc belongs to the handle that
    // matched.
    if (DDS_DomainParticipant_get_discovered_topics(p, &seq) != DDS_RETCODE_OK) return false;
    for (const auto &h : handlesOf(seq)) {
      *rc = DDS_DomainParticipant_get_discovered_topic_data(p, data, &h);
      if (data->name != nullptr && std::strcmp(data->name, name) == 0) return true;
    }
    return false;
  };
  DDS_TopicBuiltinTopicData data;
  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
  ASSERT_TRUE(waitUntil([&] { return findTopic(b, "OnlyOnA", &data, &rc); })) << "B never listed A's topic";
  EXPECT_EQ(rc, DDS_RETCODE_UNSUPPORTED);
  EXPECT_STREQ(data.type_name, kStringType);

  DDS_TopicBuiltinTopicData local;
  // No wait is needed, because B has this topic itself. That is also why the code is OK here and
  // UNSUPPORTED for the topic that A alone created.
  ASSERT_TRUE(findTopic(b, kKeyedTopic, &local, &rc));
  EXPECT_EQ(rc, DDS_RETCODE_OK);
  EXPECT_STREQ(local.type_name, kKeyedType);
  const DDS_InstanceHandle_t ofTopic = DDS_Entity_get_instance_handle(&topicOf(b, kKeyedTopic)->_entity);
  EXPECT_TRUE(sameHandle(handleOfKey(local.key), ofTopic));

  expectWholeNamesOverShortStrings(
      &DDS_TopicBuiltinTopicData::name,
      [&](DDS_TopicBuiltinTopicData *d) { return DDS_DomainParticipant_get_discovered_topic_data(b, d, &ofTopic); },
      kKeyedTopic, kKeyedType);

  DDS_InstanceHandle_t nothing = ofTopic;
  // The changed handle is tried twice. While marked valid it fails as unknown; once marked invalid
  // the same bytes give BAD_PARAMETER, so validity is checked ahead of the search.
  nothing.keyHash[0] ^= 0x33;
  EXPECT_EQ(DDS_DomainParticipant_get_discovered_topic_data(b, &local, &nothing), DDS_RETCODE_PRECONDITION_NOT_MET);
  nothing.isValid = 0;
  EXPECT_EQ(DDS_DomainParticipant_get_discovered_topic_data(b, &local, &nothing), DDS_RETCODE_BAD_PARAMETER);
}

// A datagram of this system's vendor whose CRC submessage covers it all but holds a wrong
// checksum.
std::vector<unsigned char> corruptedDatagram() {
  // The RTPS header takes 20 bytes: the four letters, version 2.3, the vendor id and a 12-byte
  // prefix of 0x40 to 0x4B. The submessage adds a 4-byte header and 8 bytes of content, all
  // little-endian as flag 0x01 says. Its length field is 8, and the following 32 is the size of
  // the whole datagram, 20 + 12. A change to any part has to keep these numbers in step.
  std::vector<unsigned char> v = {'R', 'T', 'P', 'S', 2, 3, MIG_RTPS_VENDOR_ID_MAJOR, MIG_RTPS_VENDOR_ID_MINOR};
  for (int i = 0; i < 12; ++i) v.push_back(static_cast<unsigned char>(0x40 + i));
  const unsigned char sub[] = {0x80, 0x01, 8, 0, 32, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE};
  v.insert(v.end(), std::begin(sub), std::end(sub));
  return v;
}

TEST_F(ParticipantDiscoveredTest, ProtocolStatusCountsCorruptedMessages) {
  // A's metatraffic unicast port, as B learned it.
  DDS_DomainParticipant *b = makeB();
  ASSERT_NE(b, nullptr);
  DDS_ParticipantBuiltinTopicData ofA;
  const DDS_InstanceHandle_t handleOfA = handleOfKey(keyOf(participant_));
  ASSERT_EQ(DDS_DomainParticipant_get_discovered_participant_data(b, &ofA, &handleOfA), DDS_RETCODE_OK);
  // The zeroed port doubles as the mark that no address was chosen yet, so the loop takes the
  // first UDPv4 locator and passes over later ones.
  sockaddr_in to{};
  for (DDS_Long i = 0; i < DDS_LocatorSeq_get_length(&ofA.metatraffic_unicast_locators); ++i) {
    const DDS_Locator_t *l = DDS_LocatorSeq_get_reference(&ofA.metatraffic_unicast_locators, i);
    if (l->kind == ZOVA_TRANSPORT_CLASSID_UDPv4 && to.sin_port == 0) {
      to.sin_port = htons(static_cast<uint16_t>(l->port));
      // An IPv4 address sits in the last four of the locator's 16 address bytes, already in
      // network order. It is copied as it is, while the port needs htons.
      std::memcpy(&to.sin_addr.s_addr, &l->address[12], 4);
    }
  }
  ASSERT_NE(to.sin_port, 0) << "A announced no UDPv4 metatraffic unicast locator";
  to.sin_family = AF_INET;

  DDS_DomainParticipantProtocolStatus status;
  // This plain read also clears the change counter, so the changes counted from here on come from
  // the datagrams sent below. Before any corrupted message the timestamp has -1 seconds.
  ASSERT_EQ(DDS_DomainParticipant_get_participant_protocol_status(participant_, &status), DDS_RETCODE_OK);
  EXPECT_EQ(status.corrupted_message_count, 0);
  EXPECT_EQ(status.last_corrupted_message_timestamp.sec, -1);

  // The receive path checks checksums.
  COMMENDFacade *facade = PRESParticipant_getFacade(DDS_DomainParticipant_get_presentation_participantI(participant_));
  ASSERT_NE(facade, nullptr);
  ASSERT_NE(facade->interpreter, nullptr);
  MIGInterpreterProperty property;
  // The current property is read first and written back with one field altered, so the
  // interpreter's other settings are kept. This has to happen before the first send, so that both
  // datagrams meet the check.
  MIGInterpreter_getProperty(facade->interpreter, &property);
  property.checkCrc = 1;
  MIGInterpreter_setProperty(facade->interpreter, &property);

  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  const std::vector<unsigned char> bad = corruptedDatagram();
  // One datagram sent, then its count awaited; reads that do not clear the change counter.
  auto sendAndCount = [&](DDS_LongLong expected) {
    // A failed assertion leaves just this lambda, and the test goes on to the next statement. The
    // status is then polled with reads that keep the change counter; a clearing read would lose
    // the change of 2 expected afterwards.
    ASSERT_EQ(sendto(fd, bad.data(), bad.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)),
              static_cast<ssize_t>(bad.size()));
    ASSERT_TRUE(waitUntil([&] {
      DDS_DomainParticipantProtocolStatus s;
      return DDS_DomainParticipant_get_participant_protocol_status_ex(participant_, &s, DDS_BOOLEAN_FALSE) ==
                 DDS_RETCODE_OK &&
             s.corrupted_message_count >= expected;
    })) << "corrupted datagram " << expected << " was not counted";
  };
  // The second datagram goes out after the first was counted, so a failure names the datagram that
  // was missed.
  sendAndCount(1);
  sendAndCount(2);
  close(fd);

  // Without clearing the change keeps the count; the plain read clears it, the total stays.
  ASSERT_EQ(DDS_DomainParticipant_get_participant_protocol_status_ex(participant_, &status, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  EXPECT_EQ(status.corrupted_message_count, 2);
  EXPECT_EQ(status.corrupted_message_count_change, 2);
  EXPECT_GE(status.last_corrupted_message_timestamp.sec, 0);
  // This read still returns the change of 2 and clears it afterwards. The next one therefore shows
  // 0, with the total still at 2.
  ASSERT_EQ(DDS_DomainParticipant_get_participant_protocol_status(participant_, &status), DDS_RETCODE_OK);
  EXPECT_EQ(status.corrupted_message_count_change, 2);
  ASSERT_EQ(DDS_DomainParticipant_get_participant_protocol_status(participant_, &status), DDS_RETCODE_OK);
  EXPECT_EQ(status.corrupted_message_count, 2);
  EXPECT_EQ(status.corrupted_message_count_change, 0);

  EXPECT_EQ(DDS_DomainParticipant_get_participant_protocol_status(participant_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_participant_protocol_status(nullptr, &status), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_participant_protocol_status_ex(participant_, nullptr, DDS_BOOLEAN_TRUE),
            DDS_RETCODE_BAD_PARAMETER);
}

}  // namespace
}  // namespace korvane::test
