// A data reader's life through its subscriber: the entity kinds it is created under, the user
// object beside its record, enabling after its subscriber, the deletion of what it contains, the
// accessors and the finalize entry that hands the user object on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/domain/topic.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/read_condition.h"
#include "api/pubsub/subscriber.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "containers/worker.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_subscriber_settings.h"
#include "presentation/reader/read_condition.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/store/reader_queue_index.h"

namespace korvane::test {
namespace {

// Takes the entity kind from the last octet of the reader's instance handle. The built-in topic
// key carries the same octet in the low byte of value[3], and the entity-kind test checks that the
// two agree.
uint8_t entityKindOf(DDS_DataReader *reader) {
  const DDS_InstanceHandle_t h = DDS_Entity_get_instance_handle(&reader->_entity);
  return h.keyHash[15];
}

class DataReaderLifecycleTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the subscriber would be created on a participant that may not exist.
    if (HasFatalFailure()) return;
    subscriber_ = createSubscriber();
    ASSERT_NE(subscriber_, nullptr);
  }
  // Gives null when creation fails, so the caller has to check. The checks inside are EXPECT
  // because ASSERT cannot be used in a function that returns a value. The QoS is finalized
  // straight after creation, so the reader has to manage without the caller's copy.
  DDS_DataReader *readerWithProperty(DDS_Topic *topic, const char *name, const char *value) {
    DDS_DataReaderQos rq;
    EXPECT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_PropertyQosPolicyHelper_add_property(&rq.property, name, value, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
    DDS_DataReader *r = createReader(subscriber_, topic, &rq);
    DDS_DataReaderQos_finalize(&rq);
    return r;
  }
  DDS_Subscriber *subscriber_ = nullptr;
};

TEST_F(DataReaderLifecycleTest, EntityKinds) {
  struct Row {
    bool keyed;
    const char *isolated;
    uint8_t kind;
  };
  // The property turns 0x07 into 0x3D and 0x04 into 0x3C. "YES", "true" and "1" all switch it on,
  // while "no" gives the same kind as leaving the property out.
  const Row rows[] = {{true, nullptr, 0x07}, {false, nullptr, 0x04}, {true, "YES", 0x3D},
                      {false, "true", 0x3C}, {true, "1", 0x3D},      {true, "no", 0x07}};
  for (const Row &r : rows) {
    DDS_Topic *topic = r.keyed ? keyedTopic_ : stringTopic_;
    DDS_DataReader *reader = r.isolated != nullptr
                                 ? readerWithProperty(topic, "dds.data_reader.is_isolated", r.isolated)
                                 : createReader(subscriber_, topic);
    ASSERT_NE(reader, nullptr) << (r.isolated != nullptr ? r.isolated : "-");
    EXPECT_EQ(r.kind, entityKindOf(reader)) << "keyed " << r.keyed << " " << (r.isolated ? r.isolated : "-");
    DDS_BuiltinTopicKey_t key{};
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_builtin_topic_key(reader, &key));
    EXPECT_EQ(r.kind, key.value[3] & 0xFFu);
    // An isolated reader of a keyed topic has kind 0x3D and is reported as not keyed, so the
    // topic's own keyed-ness is not enough for the expected value.
    EXPECT_EQ(r.keyed && r.kind == 0x07, DDS_DataReader_is_keyed(&key) != DDS_BOOLEAN_FALSE);
  }
}

// A topic whose type reports no key kind this reader knows gets no reader: no entity of
// kind 0x00 is made.
TEST_F(DataReaderLifecycleTest, UnknownKeyKindCreatesNothing) {
  DDS_TopicDescription *description = DDS_Topic_as_topicdescription(keyedTopic_);
  const DDS_Long kept = description->_keyKind;
  DDS_DataReaderQos rq;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReaderQos_initialize(&rq));
  // An object id of its own, so that only the entity-kind octet could make the id 0.
  rq.protocol.rtps_object_id = 0x10;
  description->_keyKind = 0x7F;
  ApiLogCapture log;
  DDS_DataReader *reader = createReader(subscriber_, keyedTopic_, &rq);
  // Restored straight after the creation, before the checks and before the fixture tears the
  // shared topic down.
  description->_keyKind = kept;
  DDS_DataReaderQos_finalize(&rq);
  EXPECT_EQ(nullptr, reader) << "entity kind " << (reader != nullptr ? int{entityKindOf(reader)} : -1);
  EXPECT_TRUE(log.contains("unknown key kind")) << log.text();
  EXPECT_TRUE(log.contains("Failed to get object id")) << log.text();
  // The subscriber holds no reader, so it can go.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipant_delete_subscriber(participant_, subscriber_)) << log.text();
  // subscriber_ was deleted just above, so the fixture must drop it from what it still has to
  // delete.
  forgetSubscriber(subscriber_);
}

// When the topic-query count cannot be set up the creation fails as a whole: null, the
// presentation reader given back, the caller's enable flag left alone.
TEST_F(DataReaderLifecycleTest, ACountThatCannotStartGivesNoReader) {
  DDS_DataReaderQos rq;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReaderQos_initialize(&rq));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Subscriber_get_default_datareader_qos(subscriber_, &rq));
  // Starts as true so that a failed creation which cleared the flag would show.
  DDS_Boolean enable = DDS_BOOLEAN_TRUE;
  ApiLogCapture log;
  // The count is guarded by the subscriber's area: without one it refuses to start.
  REDAExclusiveArea *const area = subscriber_->_entity._exclusiveArea;
  subscriber_->_entity._exclusiveArea = nullptr;
  // Calls the internal entry directly, because the enable flag is an argument here and can be
  // checked afterwards.
  DDS_DataReader *reader = DDS_DataReader_createI(&enable, subscriber_, DDS_Topic_as_topicdescription(keyedTopic_),
                                                  &rq, nullptr, DDS_STATUS_MASK_NONE, 0, nullptr);
  // The area goes back before anything else uses the subscriber; the deletion below has to work
  // with the real one.
  subscriber_->_entity._exclusiveArea = area;
  DDS_DataReaderQos_finalize(&rq);
  EXPECT_EQ(nullptr, reader);
  EXPECT_TRUE(log.contains("!init TopicQuery creation count")) << log.text();
  EXPECT_EQ(DDS_BOOLEAN_TRUE, enable);
  // DDS refuses to delete a subscriber that still has readers, so success here also shows that the
  // failed creation left none attached.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipant_delete_subscriber(participant_, subscriber_)) << log.text();
  forgetSubscriber(subscriber_);
}

TEST_F(DataReaderLifecycleTest, Accessors) {
  DDS_DataReader *reader = createReader(subscriber_, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(subscriber_, DDS_DataReader_get_subscriber(reader));
  EXPECT_EQ(DDS_Topic_as_topicdescription(keyedTopic_), DDS_DataReader_get_topicdescription(reader));
  // A round trip: the presentation reader must lead back to the very DDS record it was taken from.
  EXPECT_EQ(reader, DDS_DataReader_get_from_presentation_readerI(DDS_DataReader_get_presentation_readerI(reader)));
  EXPECT_EQ(nullptr, DDS_DataReader_get_from_presentation_readerI(nullptr));
  EXPECT_TRUE(DDS_DataReader_check_type_nameI(reader, DDS_TopicDescription_get_endpoint_type_name(
                                                          DDS_Topic_as_topicdescription(keyedTopic_))));
  EXPECT_FALSE(DDS_DataReader_check_type_nameI(reader, "DDS::String"));
  ApiLogCapture log;
  EXPECT_EQ(nullptr, DDS_DataReader_get_subscriber(nullptr));
  EXPECT_EQ(nullptr, DDS_DataReader_get_topicdescription(nullptr));
  DDS_BuiltinTopicKey_t key{};
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_builtin_topic_key(nullptr, &key));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_builtin_topic_key(reader, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_delete_contained_entities(nullptr));
  // Five calls were refused but only four lines name self; the topic key call with a valid reader
  // and a null key complains about the other argument.
  EXPECT_EQ(4, log.count("Bad parameter: self")) << log.text();
  // Deleting the contents of a reader that contains nothing is a success, not an error.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_contained_entities(reader));
}

TEST_F(DataReaderLifecycleTest, EnableAfterTheSubscriber) {
  // This subscriber is enabled itself but does not enable the readers it creates. The first enable
  // below can therefore succeed, while a reader under a disabled subscriber would be refused.
  DDS_Subscriber *quiet = createQuietSubscriber();
  ASSERT_NE(quiet, nullptr);
  DDS_DataReader *reader = createReader(quiet, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(DDS_Entity_is_enabled(&reader->_entity));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Entity_enable(&reader->_entity));
  EXPECT_TRUE(DDS_Entity_is_enabled(&reader->_entity));
  ApiLogCapture log;
  // Enabling twice is allowed: the second call returns OK and must stop before the service, which
  // would otherwise log about it.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_Entity_enable(&reader->_entity));
  EXPECT_FALSE(log.contains("enabled\n")) << "a second enable reaches the service: " << log.text();
}

TEST_F(DataReaderLifecycleTest, IndexesOfAnEnabledReader) {
  DDS_DataReader *reader = createReader(subscriber_, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_create_writer_ordered_index(reader, "by writer"));
  // The ordering is a plain comparison function, so one of the reader's own can be passed in; a
  // writer-ordered index needs none.
  EXPECT_EQ(DDS_RETCODE_OK,
            DDS_DataReader_create_index(reader, "by number", DDS_DataReader_compare_sequence_numberI));
  ApiLogCapture log;
  // The name is taken.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DataReader_create_writer_ordered_index(reader, "by writer"));
  EXPECT_TRUE(log.contains("Failed to create index")) << log.text();
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_create_writer_ordered_index(nullptr, "x"));

  DDS_Subscriber *quiet = createQuietSubscriber();
  ASSERT_NE(quiet, nullptr);
  DDS_DataReader *disabled = createReader(quiet, keyedTopic_);
  ASSERT_NE(disabled, nullptr);
  // The name is free on this reader, so the refusal comes from its disabled state alone.
  EXPECT_EQ(DDS_RETCODE_NOT_ENABLED, DDS_DataReader_create_writer_ordered_index(disabled, "by writer"));
}

TEST(ReadConditionAccessors, PresentationConditionsAndReader) {
  // The records live on the stack and are linked by hand, since the accessors merely follow
  // pointers and need no service or participant.
  PRESPsReadCondition read{};
  PRESPsIndexCondition index{};
  // This flag is what tells the two kinds of condition apart; the record type cannot be seen
  // through the base pointer.
  index._base._isIndexCondition = 1;
  DDS_DataReader owner;
  DDS_ReadCondition onRead{};
  onRead._base._presentationCondition = &read.base;
  onRead._reader = &owner;
  DDS_ReadCondition onIndex{};
  onIndex._base._presentationCondition = &index._base;
  // The DDS record holds a pointer to the base part, and the accessor has to give back the whole
  // record around it. The next line checks the same for the index condition.
  EXPECT_EQ(&read, DDS_ReadCondition_get_presentation_read_conditionI(&onRead));
  EXPECT_EQ(&index, DDS_ReadCondition_get_presentation_index_conditionI(&onIndex));
  EXPECT_FALSE(DDS_Condition_is_index_conditionI(&onRead._base));
  EXPECT_TRUE(DDS_Condition_is_index_conditionI(&onIndex._base));
  EXPECT_EQ(&owner, DDS_ReadCondition_get_datareader(&onRead));
  EXPECT_EQ(nullptr, DDS_ReadCondition_get_datareader(nullptr));
  EXPECT_EQ(nullptr, DDS_ReadCondition_get_presentation_read_conditionI(nullptr));
  EXPECT_EQ(nullptr, DDS_ReadCondition_get_presentation_index_conditionI(nullptr));
  ApiLogCapture log;
  EXPECT_FALSE(DDS_Condition_is_index_conditionI(nullptr));
  EXPECT_TRUE(log.contains("Bad parameter: self")) << log.text();
}

class DisabledSubscriberTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    // The participant leaves what it creates disabled, so createSubscriber gives a subscriber that
    // is not enabled yet.
    qos->entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  }
};

TEST_F(DisabledSubscriberTest, ReaderWaitsForItsSubscriber) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  ASSERT_FALSE(DDS_Entity_is_enabled(reinterpret_cast<DDS_Entity *>(subscriber)));
  DDS_DataReader *reader = createReader(subscriber, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  ApiLogCapture log;
  // An entity can be enabled only after the one that made it, so the call is refused and the
  // reader stays disabled, ready for a later try.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_Entity_enable(&reader->_entity));
  EXPECT_TRUE(log.contains("parent subscriber is not enabled")) << log.text();
  EXPECT_FALSE(DDS_Entity_is_enabled(&reader->_entity));
}

// A participant whose readers carry a user object of the given settings.
template <DDS_Long Size, DDS_Long Alignment>
class UserObjectTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    qos->user_object.data_reader_user_object.size = Size;
    qos->user_object.data_reader_user_object.alignment = Alignment;
  }
  void check() {
    DDS_Subscriber *subscriber = createSubscriber();
    ASSERT_NE(subscriber, nullptr);
    DDS_DataReader *reader = createReader(subscriber, keyedTopic_);
    ASSERT_NE(reader, nullptr);
    // The record and its user object share one block, so a small user alignment must not pull the
    // record below the alignment its own type needs.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(reader) % alignof(DDS_DataReader));
    void *object = DDS_Entity_get_user_objectI(&reader->_entity);
    // A size of 0 or less means no user object: the accessor gives null and there is no offset to
    // check.
    if (Size <= 0) {
      EXPECT_EQ(nullptr, object);
      return;
    }
    ASSERT_NE(nullptr, object);
    const size_t offset = static_cast<size_t>(static_cast<char *>(object) - reinterpret_cast<char *>(reader));
    // The object starts at the record's size rounded up to its alignment: with alignment 16, a
    // record of 1000 bytes would put it at offset 1008. An alignment below 1 counts as 1, which
    // also keeps the remainder below from dividing by zero.
    EXPECT_EQ(REDA_alignSize(sizeof(DDS_DataReader), static_cast<size_t>(Alignment > 1 ? Alignment : 1)), offset);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(object) % static_cast<uintptr_t>(Alignment > 1 ? Alignment : 1));
    // The whole user object is usable.
    std::memset(object, 0xA5, static_cast<size_t>(Size));
  }
};
using NoUserObject = UserObjectTest<0, 8>;
using UserObject8 = UserObjectTest<8, 8>;
using UserObject100Aligned16 = UserObjectTest<100, 16>;
using UserObjectAligned2 = UserObjectTest<16, 2>;
TEST_F(NoUserObject, RecordAlone) { check(); }
TEST_F(UserObject8, AfterTheRecord) { check(); }
TEST_F(UserObject100Aligned16, RoundedUpTo16) { check(); }
// An alignment of 2 is weaker than the record's own, so the object follows the record without
// padding while the record's address must still suit DDS_DataReader.
TEST_F(UserObjectAligned2, RecordKeepsItsOwnAlignment) { check(); }

// The object interface's release callback as the factory's finalizer data installs it.
// Every entity kind's finalizer hands its user object on to it.
struct ReleaseLog {
  std::vector<void *> objects;
};
// The data pointer is the ReleaseLog set in wrapper_. The object's address is stored but not read,
// so it does not matter whether its memory outlives the call.
void recordRelease(void *data, void *object, REDAWorker *) { static_cast<ReleaseLog *>(data)->objects.push_back(object); }

class DataReaderFinalizeTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    qos->user_object.data_reader_user_object.size = 16;
    qos->user_object.data_reader_user_object.alignment = 8;
  }
  // The record goes when the presentation layer lets the endpoint go, at the latest with the
  // participant, which the fixture deletes.
  void TearDown() override {
    // The base teardown runs first because the release may come as late as the participant's
    // deletion; counting before it could miss the call.
    PubSubFixture::TearDown();
    // Counts this one address and expects exactly 1, so both a missed release and a double one
    // fail. If the test body stops before object_ is set, this check fails too.
    EXPECT_EQ(1, std::count(released_.objects.begin(), released_.objects.end(), object_));
  }
  ReleaseLog released_;
  // Fills in the data reader's entry alone and leaves the other entity kinds empty. It is a
  // member, like released_, so both still exist when the release comes during TearDown.
  DDS_WrapperFinalizeListener wrapper_ = [this] {
    DDS_WrapperFinalizeListener r{};
    r.dataReader = {&recordRelease, &released_};
    return r;
  }();
  void *object_ = nullptr;
};

TEST_F(DataReaderFinalizeTest, DeletionHandsTheUserObjectOn) {
  // Installed before the reader is made, so the listener is in place for the reader's whole life.
  DDS_DomainParticipantFactory_set_finalize_listener_dataI(factory_, &wrapper_);
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReader *reader = createReader(subscriber, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  // Saved now, since the reader itself is gone by the time TearDown needs the address.
  object_ = DDS_Entity_get_user_objectI(&reader->_entity);
  ASSERT_NE(nullptr, object_);
  // Creating the reader must not release anything; this makes the single release counted in
  // TearDown one that came with the deletion.
  EXPECT_EQ(0, std::count(released_.objects.begin(), released_.objects.end(), object_));
}

}  // namespace
}  // namespace korvane::test
