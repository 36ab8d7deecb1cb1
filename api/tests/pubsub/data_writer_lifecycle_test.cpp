// A data writer's life through its publisher: the object id a writer of a topic gets, the user
// object beside its record, enabling after its publisher, the handles it takes, the accessors and
// the finalize entry that hands the user object on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "api/domain/participant_factory.h"
#include "api/domain/topic.h"
#include "api/pubsub/data_writer.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "containers/worker.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_publisher_settings.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/writer/ps_writer.h"

namespace korvane::test {
namespace {

// The writer's entity id, the last four octets of its handle.
uint32_t entityIdOf(DDS_DataWriter *writer) {
  const DDS_InstanceHandle_t h = DDS_Entity_get_instance_handle(&writer->_entity);
  // Each octet is widened to 32 bits before it is shifted; as a plain int, a first octet of 0x80
  // or more would be shifted into the sign bit. The first octet ends up highest, so octets 00 00
  // 10 02 give 0x1002 and can be compared with the literals below.
  return (uint32_t{h.keyHash[12]} << 24) | (uint32_t{h.keyHash[13]} << 16) | (uint32_t{h.keyHash[14]} << 8) |
         h.keyHash[15];
}

// Gives each test one publisher of its own. The tests create their writers under it, either with a
// chosen object id through writerWithId or with the defaults through createWriter.
class DataWriterLifecycleTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function only, so without this check
    // the publisher would be created on a half-built fixture.
    if (HasFatalFailure()) return;
    publisher_ = createPublisher();
    ASSERT_NE(publisher_, nullptr);
  }
  // Starts from the publisher's default writer QoS and changes nothing but the object id, so a
  // difference in the entity id comes from that one field. A failed creation comes back as null,
  // and the caller has to check for it.
  DDS_DataWriter *writerWithId(DDS_Topic *topic, DDS_UnsignedLong objectId) {
    DDS_DataWriterQos wq;
    // EXPECT is used here because the ASSERT macros return without a value and so cannot stand in
    // a function that returns a pointer.
    EXPECT_EQ(DDS_DataWriterQos_initialize(&wq), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_Publisher_get_default_datawriter_qos(publisher_, &wq), DDS_RETCODE_OK);
    wq.protocol.rtps_object_id = objectId;
    DDS_DataWriter *w = createWriter(publisher_, topic, &wq);
    DDS_DataWriterQos_finalize(&wq);
    return w;
  }
  DDS_Publisher *publisher_ = nullptr;
};

// The id is the object id shifted up by one octet, with a kind octet below it. The rows cover all
// eight combinations of keyed, vendor and meta, so a change to one flag's bits cannot hide behind
// another.
TEST_F(DataWriterLifecycleTest, ObjectIdOfTheKeyKindAndTheProtocolFlags) {
  struct Row {
    bool keyed;
    bool vendor;
    bool meta;
    DDS_UnsignedLong id;
  };
  // With object id 0x10 the upper part is 0x1000. The kind ends in 2 for a keyed topic and 3 for a
  // keyless one; vendor alone adds 0x40, meta alone 0xC0 and both together 0x80. A keyed meta
  // writer is therefore 0x1000 + 0xC0 + 0x02 = 0x10C2.
  const Row rows[] = {{true, false, false, 0x1002},  {false, false, false, 0x1003}, {true, true, false, 0x1042},
                      {false, true, false, 0x1043},  {true, false, true, 0x10C2},   {false, false, true, 0x10C3},
                      {true, true, true, 0x1082},    {false, true, true, 0x1083}};
  for (const Row &r : rows) {
    // The policy is built anew for each row, so no flag carries over from the row before.
    DDS_DataWriterProtocolQosPolicy protocol;
    DDS_DataWriterProtocolQosPolicy_initialize(&protocol);
    protocol.rtps_object_id = 0x10;
    protocol.vendor_specific_entity = r.vendor ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    protocol.meta_entity = r.meta ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    EXPECT_EQ(r.id, DDS_DataWriter_generateUserObjectId(r.keyed ? keyedTopic_ : stringTopic_, &protocol))
        << "keyed " << r.keyed << " vendor " << r.vendor << " meta " << r.meta;
  }
  ApiLogCapture log;
  DDS_DataWriterProtocolQosPolicy protocol;
  DDS_DataWriterProtocolQosPolicy_initialize(&protocol);
  // Zero is the failure value: a null topic or policy yields no id and logs the condition that
  // failed, quoted with the null macro already expanded.
  EXPECT_EQ(0u, DDS_DataWriter_generateUserObjectId(nullptr, &protocol));
  EXPECT_EQ(0u, DDS_DataWriter_generateUserObjectId(keyedTopic_, nullptr));
  EXPECT_TRUE(log.contains("topic == ((void *)0)")) << log.text();
  EXPECT_TRUE(log.contains("protocol == ((void *)0)")) << log.text();
}

TEST_F(DataWriterLifecycleTest, WriterGetsTheIdOfItsQos) {
  DDS_DataWriter *keyed = writerWithId(keyedTopic_, 0x10);
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(0x1002u, entityIdOf(keyed));
  // The keyless topic changes the kind octet as well: 0x11 shifted by eight is 0x1100, plus kind
  // 0x03 gives 0x1103.
  DDS_DataWriter *keyless = writerWithId(stringTopic_, 0x11);
  ASSERT_NE(keyless, nullptr);
  EXPECT_EQ(0x1103u, entityIdOf(keyless));
  // The built-in topic key holds the same GUID; only a keyed user writer's key reports keyed.
  DDS_BuiltinTopicKey_t key{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_builtin_topic_key(keyed, &key));
  // The fourth word of the key is the entity id, so it must equal what entityIdOf built from the
  // handle's last four octets.
  EXPECT_EQ(0x1002u, key.value[3]);
  EXPECT_TRUE(DDS_DataWriter_is_keyed(&key));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_builtin_topic_key(keyless, &key));
  EXPECT_FALSE(DDS_DataWriter_is_keyed(&key));
  // A keyed reader's key (kind octet 0x07) and a topic's (0x0A) are no writer's.
  key.value[3] = 0x1007;
  // Only the fourth word is edited in these checks; the other three still hold the prefix of the
  // keyless writer.
  EXPECT_FALSE(DDS_DataWriter_is_keyed(&key));
  key.value[3] = 0x100A;
  EXPECT_FALSE(DDS_DataWriter_is_keyed(&key));
  // A vendor-specific writer (kind 0x42) is not reported keyed.
  key.value[3] = 0x1042;
  EXPECT_FALSE(DDS_DataWriter_is_keyed(&key));
}

// Leaves the object id at its default, so the service has to choose one. Two writers of the same
// topic share the kind octet, and their ids can differ only in the upper 24 bits.
TEST_F(DataWriterLifecycleTest, AutomaticIdsDiffer) {
  DDS_DataWriter *first = createWriter(publisher_, keyedTopic_);
  DDS_DataWriter *second = createWriter(publisher_, keyedTopic_);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The shift drops the kind octet. What is left is the chosen object id, which must not be zero.
  EXPECT_NE(entityIdOf(first) >> 8, 0u);
  EXPECT_NE(entityIdOf(first), entityIdOf(second));
  EXPECT_EQ(0x02u, entityIdOf(first) & 0xFFu);
  EXPECT_TRUE(first->_isAutomaticObjectId);
}

TEST_F(DataWriterLifecycleTest, Accessors) {
  DDS_DataWriter *writer = createWriter(publisher_, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(publisher_, DDS_DataWriter_get_publisher(writer));
  EXPECT_EQ(publisher_, DDS_DataWriter_get_publisherI(writer));
  EXPECT_EQ(keyedTopic_, DDS_DataWriter_get_topic(writer));
  // A round trip from the record to its presentation writer and back. Null maps to null here.
  EXPECT_EQ(writer, DDS_DataWriter_get_from_presentation_writerI(writer->_presentationWriter));
  EXPECT_EQ(nullptr, DDS_DataWriter_get_from_presentation_writerI(nullptr));
  EXPECT_TRUE(DDS_DataWriter_check_type_nameI(writer, DDS_TopicDescription_get_endpoint_type_name(
                                                          DDS_Topic_as_topicdescription(keyedTopic_))));
  EXPECT_FALSE(DDS_DataWriter_check_type_nameI(writer, "DDS::String"));
  // Starting at -1 shows that the call really wrote the 0 expected below and did not merely return
  // OK.
  DDS_Long kind = -1;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_data_protection_kindI(writer, &kind));
  EXPECT_EQ(0, kind);
  EXPECT_TRUE(DDS_Entity_is_enabled(&writer->_entity));
  // The capture starts after the valid calls, and the counts below are for the refused calls that
  // follow.
  ApiLogCapture log;
  EXPECT_EQ(nullptr, DDS_DataWriter_get_publisher(nullptr));
  EXPECT_EQ(nullptr, DDS_DataWriter_get_topic(nullptr));
  DDS_BuiltinTopicKey_t key{};
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataWriter_get_builtin_topic_key(nullptr, &key));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataWriter_get_builtin_topic_key(writer, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataWriter_get_data_protection_kindI(writer, nullptr));
  EXPECT_FALSE(DDS_DataWriter_is_keyed(nullptr));
  // The three are the publisher, topic and topic key getters called with a null writer. The two
  // complaints about the key come from the getter with a null output and from is_keyed with null.
  EXPECT_EQ(3, log.count("Bad parameter: self")) << log.text();
  EXPECT_TRUE(log.contains("Bad parameter: protection_kind")) << log.text();
  EXPECT_EQ(2, log.count("Bad parameter: key")) << log.text();
  // Destroying a null writer counts as success, unlike the getters above, which refuse null.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataWriter_destroyI(nullptr));
}

// Whether a writer takes a handle depends on the handle's isValid value and on the writer's
// security attributes. In the rows 0 is nil, 1 a plain handle and 2 a secure one.
TEST_F(DataWriterLifecycleTest, HandlesANonSecureWriterTakes) {
  DDS_DataWriter *writer = createWriter(publisher_, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  struct Row {
    DDS_Long valid;
    bool compatible;
  };
  // Nil passes for both kinds of writer. The plain and the secure handle swap places once the keys
  // are protected.
  for (const Row &r : {Row{0, true}, Row{1, true}, Row{2, false}}) {
    DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
    handle.isValid = r.valid;
    EXPECT_EQ(r.compatible, DDS_DataWriter_is_instance_handle_compatible(writer, &handle) != DDS_BOOLEAN_FALSE)
        << "valid " << r.valid;
  }
  // A writer whose keys are protected takes only nil and secure handles.
  const uint32_t bits = writer->_presentationWriter->security.attributes.endpointSecurityAttributes;
  // The attribute bits are written straight into the presentation writer, so no security setup is
  // needed. The check has to read them on each call for the second table to differ from the first.
  writer->_presentationWriter->security.attributes.endpointSecurityAttributes = bits | 0x10;
  for (const Row &r : {Row{0, true}, Row{1, false}, Row{2, true}}) {
    DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
    handle.isValid = r.valid;
    EXPECT_EQ(r.compatible, DDS_DataWriter_is_instance_handle_compatible(writer, &handle) != DDS_BOOLEAN_FALSE)
        << "secure writer, valid " << r.valid;
  }
  DDS_Long kind = -1;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_data_protection_kindI(writer, &kind));
  EXPECT_EQ(2, kind);
  // Built from the saved bits and not from the current ones, so 0x10 is gone again. The kind then
  // falls from 2 to 1; with neither bit set it was 0 in the Accessors test.
  writer->_presentationWriter->security.attributes.endpointSecurityAttributes = bits | 0x08;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_data_protection_kindI(writer, &kind));
  EXPECT_EQ(1, kind);
  // Puts the original attributes back before the fixture tears the writer down.
  writer->_presentationWriter->security.attributes.endpointSecurityAttributes = bits;
  ApiLogCapture log;
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  EXPECT_FALSE(DDS_DataWriter_is_instance_handle_compatible(nullptr, &handle));
  EXPECT_FALSE(DDS_DataWriter_is_instance_handle_compatible(writer, nullptr));
  EXPECT_TRUE(log.contains("self == ((void *)0)")) << log.text();
  EXPECT_TRUE(log.contains("handle == ((void *)0)")) << log.text();
}

// The quiet publisher is itself enabled but leaves its writers disabled, so the explicit enable is
// what turns this writer on.
TEST_F(DataWriterLifecycleTest, EnableAfterThePublisher) {
  DDS_Publisher *quiet = createQuietPublisher();
  ASSERT_NE(quiet, nullptr);
  DDS_DataWriter *writer = createWriter(quiet, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  EXPECT_FALSE(DDS_Entity_is_enabled(&writer->_entity));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Entity_enable(&writer->_entity));
  EXPECT_TRUE(DDS_Entity_is_enabled(&writer->_entity));
  ApiLogCapture log;
  // Enabling is idempotent: a second call returns OK and must not do the work again, which the log
  // would show.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_Entity_enable(&writer->_entity));
  EXPECT_FALSE(log.contains("enabled\n")) << "a second enable reaches the service: " << log.text();
}

// Switches off automatic enabling at the participant, so the publisher starts disabled and the
// test decides when each entity is enabled.
class DisabledPublisherTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    qos->entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  }
};

TEST_F(DisabledPublisherTest, WriterWaitsForItsPublisher) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  ASSERT_FALSE(DDS_Entity_is_enabled(reinterpret_cast<DDS_Entity *>(publisher)));
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  {
    ApiLogCapture log;
    // A writer cannot be enabled ahead of its publisher. The refusal leaves it disabled, and it
    // can be enabled later.
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_Entity_enable(&writer->_entity));
    EXPECT_TRUE(log.contains("parent publisher is not enabled")) << log.text();
    EXPECT_FALSE(DDS_Entity_is_enabled(&writer->_entity));
  }
  // Once the publisher is enabled, so is the writer.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Entity_enable(reinterpret_cast<DDS_Entity *>(participant_)));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Entity_enable(&keyedTopic_->_entity));
  // Parents go first: the participant, then the topic and the publisher, and the writer last. An
  // earlier writer enable meets the refusal tested above.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Entity_enable(reinterpret_cast<DDS_Entity *>(publisher)));
  // Enabling is repeatable, so this returns OK even if the publisher's enable has already reached
  // the writer.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_Entity_enable(&writer->_entity));
  EXPECT_TRUE(DDS_Entity_is_enabled(&writer->_entity));
}

// A participant whose writers carry a user object of the given settings.
template <DDS_Long Size, DDS_Long Alignment>
class WriterUserObjectTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    qos->user_object.data_writer_user_object.size = Size;
    qos->user_object.data_writer_user_object.alignment = Alignment;
  }
  // Creates one writer and checks where its user object lies. The object shares the writer's
  // memory block: the record comes first, then padding up to the object's alignment, then the
  // object.
  void check() {
    DDS_Publisher *publisher = createPublisher();
    ASSERT_NE(publisher, nullptr);
    DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
    ASSERT_NE(writer, nullptr);
    // The record must keep its own alignment even when the user object asks for less, as the
    // instance with alignment 2 does.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(writer) % alignof(DDS_DataWriter));
    void *object = DDS_Entity_get_user_objectI(&writer->_entity);
    if (Size <= 0) {
      EXPECT_EQ(nullptr, object);
      return;
    }
    ASSERT_NE(nullptr, object);
    // An alignment of zero or less counts as 1, so the remainder below never divides by zero.
    const size_t alignment = static_cast<size_t>(Alignment > 1 ? Alignment : 1);
    const size_t offset = static_cast<size_t>(static_cast<char *>(object) - reinterpret_cast<char *>(writer));
    // The offset is the record size rounded up to the alignment; a record of 1000 octets with
    // alignment 16 would put the object at 1008.
    EXPECT_EQ(REDA_alignSize(sizeof(DDS_DataWriter), alignment), offset);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(object) % alignment);
    // The whole user object is usable and leaves the record alone.
    std::memset(object, 0xA5, static_cast<size_t>(Size));
    EXPECT_EQ(publisher, DDS_DataWriter_get_publisher(writer));
    EXPECT_EQ(keyedTopic_, DDS_DataWriter_get_topic(writer));
  }
};
using NoWriterUserObject = WriterUserObjectTest<0, 8>;
using WriterUserObject8Aligned16 = WriterUserObjectTest<8, 16>;
using WriterUserObjectAligned2 = WriterUserObjectTest<16, 2>;
// TEST_F pastes the fixture's name into a class name, so each template instance needs a plain
// alias.
TEST_F(NoWriterUserObject, RecordAlone) { check(); }
TEST_F(WriterUserObject8Aligned16, RoundedUpTo16) { check(); }
TEST_F(WriterUserObjectAligned2, RecordKeepsItsOwnAlignment) { check(); }

// Checks the two layout calculations directly from settings, with no participant or writer.
TEST(DataWriterUserObjectLayout, SizeAndAlignmentOfTheArea) {
  struct Row {
    DDS_Long size;
    DDS_Long alignment;
    size_t areaSize;
    DDS_Long areaAlignment;
  };
  // The area is never aligned below the record's own alignment, nor below 4.
  const DDS_Long floor = alignof(DDS_DataWriter) > 4 ? static_cast<DDS_Long>(alignof(DDS_DataWriter)) : 4;
  // A size of 0 adds nothing and its alignment is ignored. Otherwise the area is the rounded
  // record plus the object: for a record of 1000 octets, 1008 + 8 = 1016 at alignment 16, and 1000
  // + 8 = 1008 at alignment 2.
  const Row rows[] = {
      {0, 8, sizeof(DDS_DataWriter), floor},
      {8, 16, REDA_alignSize(sizeof(DDS_DataWriter), 16) + 8, 16},
      {8, 2, REDA_alignSize(sizeof(DDS_DataWriter), 2) + 8, floor},
  };
  for (const Row &r : rows) {
    const DDS_UserObjectSettings_t settings{r.size, r.alignment};
    EXPECT_EQ(static_cast<DDS_Long>(r.areaSize), DDS_DataWriter_calculate_user_object_sizeI(&settings)) << r.size;
    EXPECT_EQ(r.areaAlignment, DDS_DataWriter_calculate_user_object_alignmentI(&settings)) << r.alignment;
  }
}

// The object interface's release callback as the factory's finalizer data installs it.
struct ReleaseLog {
  // Set once the writer exists. While it is null, recordRelease counts nothing.
  void *watched = nullptr;
  int calls = 0;
};
// Counts a release only for the watched user object. The null test keeps a release without a user
// object from matching a log that watches nothing yet.
void recordRelease(void *data, void *object, REDAWorker *) {
  auto *log = static_cast<ReleaseLog *>(data);
  if (object != nullptr && object == log->watched) {
    ++log->calls;
  }
}

class DataWriterFinalizeTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    qos->user_object.data_writer_user_object.size = 16;
    qos->user_object.data_writer_user_object.alignment = 8;
  }
  // The record goes when the presentation layer lets the endpoint go, at the latest with the
  // participant, which the fixture deletes.
  void TearDown() override {
    // The base TearDown must run first, because it deletes the participant and with it the last
    // chance for a release. Only then is the count final, and it must be exactly one.
    PubSubFixture::TearDown();
    EXPECT_EQ(1, released_.calls);
  }
  // A member and not a local, since the callback may write to it as late as TearDown, after the
  // test body has ended.
  ReleaseLog released_;
  // The record is zeroed first, so the data writer entry is the only one with a callback.
  DDS_WrapperFinalizeListener wrapper_ = [this] {
    DDS_WrapperFinalizeListener r{};
    r.dataWriter = {&recordRelease, &released_};
    return r;
  }();
};

TEST_F(DataWriterFinalizeTest, DeletionHandsTheUserObjectOnOnce) {
  DDS_DomainParticipantFactory_set_finalize_listener_dataI(factory_, &wrapper_);
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *writer = DDS_Publisher_create_datawriter(publisher, keyedTopic_, &DDS_DATAWRITER_QOS_DEFAULT,
                                                           nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(writer, nullptr);
  // The address is taken before the deletion, as the writer may not be used afterwards.
  released_.watched = DDS_Entity_get_user_objectI(&writer->_entity);
  ASSERT_NE(nullptr, released_.watched);
  EXPECT_EQ(0, released_.calls);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Publisher_delete_datawriter(publisher, writer));
  // The release may happen during the deletion or be put off, so 0 and 1 are both right here;
  // TearDown demands exactly one.
  EXPECT_LE(released_.calls, 1);
}

}  // namespace
}  // namespace korvane::test
