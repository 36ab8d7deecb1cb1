// What the built-in topic types share: the plug-in record, the key-only serialization (raw
// host-order words behind the encapsulation header, both byte orders read back), the key hash, the
// endpoint attach of readers and writers, the pool size checks and the heap samples of the type
// support.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <limits>

#include "api/builtin/builtin_topic_key.h"
#include "api/builtin/participant_builtin_topic.h"
#include "api/builtin/topic_builtin_topic.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/builtin/bstring_support.h"
#include "api/tests/builtin/builtin_topic_support_fixture.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// The samples stay plain structures the presentation layer and sequences can place and move.
static_assert(std::is_standard_layout_v<DDS_ParticipantBuiltinTopicData>);
static_assert(std::is_standard_layout_v<DDS_TopicBuiltinTopicData>);
static_assert(offsetof(DDS_ParticipantBuiltinTopicData, key) == 0);
static_assert(offsetof(DDS_TopicBuiltinTopicData, key) == 0);
static_assert(std::is_standard_layout_v<DDS_ParticipantBuiltinTopicDataPool>);
static_assert(offsetof(DDS_ParticipantBuiltinTopicDataPool, endpointData) == 0);
static_assert(offsetof(DDS_TopicBuiltinTopicDataPool, endpointData) == 0);

struct PluginRecord {
  PRESTypePlugin *plugin = DDS_ParticipantBuiltinTopicDataPlugin_new();
  ~PluginRecord() { DDS_ParticipantBuiltinTopicDataPlugin_delete(plugin); }
};

TEST(BuiltinTopicSupport, PluginRecordSlots) {
  PluginRecord r;
  ASSERT_NE(nullptr, r.plugin);
  const PRESTypePlugin &p = *r.plugin;
  EXPECT_STREQ("DDS_ParticipantBuiltinTopicData", p.endpointTypeName);
  EXPECT_EQ(0x561234u, p.languageKind);
  EXPECT_EQ(2, p.typePluginVersion.major);
  EXPECT_EQ(0, p.typePluginVersion.minor);
  EXPECT_EQ(nullptr, p.typeCode);
  EXPECT_EQ(PRES_TYPEPLUGIN_USER_KEY, p.getKeyKindFnc());
  EXPECT_EQ(&DDS_ParticipantBuiltinTopicDataPlugin_returnSample, p.returnSampleFnc);
  EXPECT_EQ(&DDS_ParticipantBuiltinTopicDataPlugin_getBuffer, p.getBufferFnc);
  EXPECT_TRUE(PRESTypePlugin_hasRequiredSlots(&p));
  DDS_ParticipantBuiltinTopicData sample;
  StreamBuffer out(64);
  EXPECT_FALSE(p.serializeFnc(nullptr, &sample, &out.stream, 1, 1, 1, nullptr));
  void *target = &sample;
  int drop = 0;
  EXPECT_FALSE(p.deserializeFnc(nullptr, &target, &drop, &out.stream, 1, 1, nullptr));
  PRESTypePluginKeyHash hash{};
  EXPECT_FALSE(p.serializedSampleToKeyHashFnc(nullptr, &out.stream, &hash, 1, nullptr));
  EXPECT_EQ(0u, p.getSerializedSampleMaxSizeFnc(nullptr, 1, 0, 0));
  EXPECT_EQ(20u, p.getSerializedKeyMaxSizeFnc(nullptr, 1, 0, 0));
  EXPECT_EQ(16u, p.getSerializedKeyMaxSizeFnc(nullptr, 0, 0, 0));
  EXPECT_EQ(21u, p.getSerializedKeyMaxSizeFnc(nullptr, 1, 0, 1));  // one byte of padding first

  PluginRecord unused;
  PRESTypePlugin *topic = DDS_TopicBuiltinTopicDataPlugin_new();
  ASSERT_NE(nullptr, topic);
  EXPECT_STREQ("DDS_TopicBuiltinTopicData", topic->endpointTypeName);
  EXPECT_EQ(&DDS_TopicBuiltinTopicDataPlugin_returnSample, topic->returnSampleFnc);
  DDS_TopicBuiltinTopicDataPlugin_delete(topic);
}

TEST(BuiltinTopicSupport, KeySerializationIsTheHeaderAndTheRawWords) {
  PluginRecord r;
  const DDS_BuiltinTopicKey_t key{{0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x1C1u}};
  for (QEXEncapsulationId id : {QEXEncapsulationId{0}, QEXEncapsulationId{1}}) {
    SCOPED_TRACE(id);
    StreamBuffer out(64);
    ASSERT_TRUE(QEXCdrStream_setEncapsulationKind(&out.stream, id));
    ASSERT_TRUE(r.plugin->serializeKeyFnc(nullptr, &key, &out.stream, 1, id, 1, nullptr));
    const Bytes bytes = out.written();
    ASSERT_EQ(20u, bytes.size());
    EXPECT_EQ(0, bytes[0]);
    EXPECT_EQ(id, bytes[1]);
    EXPECT_EQ(0, std::memcmp(key.value, bytes.data() + 4, 16));  // memory order, whatever the header says

    StreamBuffer in(bytes);
    DDS_ParticipantBuiltinTopicData sample;
    ASSERT_TRUE(r.plugin->deserializeKeySampleFnc(nullptr, &sample, &in.stream, 1, 1, nullptr));
    EXPECT_TRUE(DDS_BuiltinTopicKey_equals(&key, &sample.key));
  }
  Bytes kind4 = {0x00, 0x04, 0x00, 0x00};
  kind4.resize(20, 0);
  StreamBuffer in(kind4);
  DDS_ParticipantBuiltinTopicData sample;
  EXPECT_FALSE(r.plugin->deserializeKeySampleFnc(nullptr, &sample, &in.stream, 1, 1, nullptr));
  StreamBuffer shortStream(Bytes{0x00, 0x01, 0x00, 0x00, 1, 2, 3});
  EXPECT_FALSE(r.plugin->deserializeKeySampleFnc(nullptr, &sample, &shortStream.stream, 1, 1, nullptr));
  StreamBuffer full(10);
  EXPECT_FALSE(r.plugin->serializeKeyFnc(nullptr, &key, &full.stream, 0, 0, 1, nullptr));
}

TEST(BuiltinTopicSupport, KeyHashAndInstanceKeySlots) {
  PluginRecord r;
  DDS_ParticipantBuiltinTopicData sample;
  sample.key = DDS_BuiltinTopicKey_t{{0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x1C1u}};
  PRESTypePluginKeyHash hash{};
  ASSERT_TRUE(r.plugin->instanceToKeyHashFnc(nullptr, &hash, &sample));
  const unsigned char expected[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 1, 0xC1};
  EXPECT_EQ(0, std::memcmp(expected, hash.value, 16));
  EXPECT_EQ(16u, hash.length);

  DDS_BuiltinTopicKey_t key{};
  ASSERT_TRUE(r.plugin->instanceToKeyFnc(nullptr, &key, &sample));
  EXPECT_TRUE(DDS_BuiltinTopicKey_equals(&key, &sample.key));
  DDS_ParticipantBuiltinTopicData other;
  ASSERT_TRUE(r.plugin->keyToInstanceFnc(nullptr, &other, &key));
  EXPECT_TRUE(DDS_BuiltinTopicKey_equals(&key, &other.key));
  ApiLogCapture log;
  EXPECT_FALSE(r.plugin->instanceToKeyFnc(nullptr, nullptr, &sample));
  EXPECT_TRUE(log.contains("!precondition: key == ((void *)0) || instance == ((void *)0)"));
  EXPECT_FALSE(r.plugin->keyToInstanceFnc(nullptr, &other, nullptr));
  EXPECT_TRUE(log.contains("!precondition: instance == ((void *)0) || key == ((void *)0)"));
}

TEST(BuiltinTopicSupport, ReaderAndWriterEndpointsAttachAndDetach) {
  PluginRecord r;
  BuiltinParticipantData participant;
  for (PRESTypePluginEndpointKind kind : {PRES_TYPEPLUGIN_ENDPOINT_READER, PRES_TYPEPLUGIN_ENDPOINT_WRITER}) {
    SCOPED_TRACE(kind);
    BuiltinEndpointInfo endpoint({{"DiscBuiltinUserDataMaxLength", "32"}}, 2, 8, kind);
    PRESTypePluginEncapsulationInfo encapsulation{};
    encapsulation.encapsulationId = 0;
    endpoint.info.encapsulationCount = 1;
    endpoint.info.encapsulations = &encapsulation;
    PRESTypePluginEndpointData data = r.plugin->onEndpointAttached(participant.data, &endpoint.info, 1, nullptr);
    ASSERT_NE(nullptr, data);
    if (kind == PRES_TYPEPLUGIN_ENDPOINT_READER) {  // only readers keep a sample pool
      void *handle = nullptr;
      void *sample = r.plugin->getSampleFnc(data, &handle);
      ASSERT_NE(nullptr, sample);
      EXPECT_EQ(-1, static_cast<DDS_ParticipantBuiltinTopicData *>(sample)->domain_id);
      r.plugin->returnSampleFnc(data, sample, handle);
      void *keyHandle = nullptr;
      void *key = r.plugin->getKeyFnc(data, &keyHandle);
      ASSERT_NE(nullptr, key);
      r.plugin->returnKeyFnc(data, key, keyHandle);
    } else {
      // A writer's serialization buffers are those of the default endpoint data inside the pool record.
      REDABuffer buffer{16, nullptr};
      ASSERT_TRUE(r.plugin->getBufferFnc(data, &buffer, 0, nullptr));
      EXPECT_NE(nullptr, buffer.pointer);
      r.plugin->returnBufferFnc(data, &buffer, 0);
    }
    r.plugin->onEndpointDetached(data);
  }
}

TEST(BuiltinTopicSupport, PoolSizesAreCheckedBeforeAnyPoolIsMade) {
  size_t size = 0;
  EXPECT_TRUE(DDS_BuiltinTopicSupport_bufferSizeI(&size, 4, 26, 256));
  EXPECT_EQ(360u, size);
  EXPECT_FALSE(DDS_BuiltinTopicSupport_bufferSizeI(&size, std::numeric_limits<size_t>::max() / 2, 3, 0));
  EXPECT_FALSE(DDS_BuiltinTopicSupport_bufferSizeI(&size, 0x7FFFFFFF, 2, 0));
  EXPECT_FALSE(DDS_BuiltinTopicSupport_bufferSizeI(&size, 1, 0x7FFFFFFF, 1));
  EXPECT_TRUE(DDS_BuiltinTopicSupport_bufferSizeI(&size, 1, 0x7FFFFFFE, 1));

  ApiLogCapture log;
  REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  REDAFastBufferPool *pool = reinterpret_cast<REDAFastBufferPool *>(&property);
  EXPECT_FALSE(DDS_BuiltinTopicSupport_createPoolI(&pool, size_t{0x80000000u}, 8, &property, "big pool", "test"));
  EXPECT_EQ(nullptr, pool);
  EXPECT_TRUE(log.contains("!create big pool"));

  BuiltinEndpointInfo endpoint({{"A", "12"}, {"B", "x1"}, {"C", "4294967296"}}, 2, 8);
  int32_t value = -5;
  EXPECT_TRUE(DDS_BuiltinTopicSupport_getEndpointLengthI(&value, &endpoint.info, "A", "test"));
  EXPECT_EQ(12, value);
  EXPECT_TRUE(DDS_BuiltinTopicSupport_getEndpointLengthI(&value, &endpoint.info, "absent", "test"));
  EXPECT_EQ(0, value);
  EXPECT_FALSE(DDS_BuiltinTopicSupport_getEndpointLengthI(&value, &endpoint.info, "B", "test"));
  EXPECT_FALSE(DDS_BuiltinTopicSupport_getEndpointLengthI(&value, &endpoint.info, "C", "test"));

  // Locator buffers hold initialized locators, aligned for their pointers.
  REDAFastBufferPool *locators = nullptr;
  ASSERT_TRUE(DDS_BuiltinTopicSupport_createLocatorPoolI(&locators, 16, &property, "locators", "test"));
  EXPECT_EQ(16, DDS_BuiltinTopicSupport_getPoolCapacityI(locators, sizeof(DDS_Locator_t)));
  auto *buffer = static_cast<DDS_Locator_t *>(REDAFastBufferPool_getBuffer(locators));
  ASSERT_NE(nullptr, buffer);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer) % alignof(DDS_Locator_t));
  EXPECT_EQ(DDS_LOCATOR_KIND_INVALID, buffer[15].kind);
  REDAFastBufferPool_returnBuffer(locators, buffer);
  DDS_BuiltinTopicSupport_deletePoolI(&locators);
  EXPECT_EQ(nullptr, locators);
}

TEST(BuiltinTopicSupport, TypeSupportHeapSamples) {
  DDS_ParticipantBuiltinTopicData *sample = DDS_ParticipantBuiltinTopicDataTypeSupport_create_data();
  ASSERT_NE(nullptr, sample);
  EXPECT_EQ(-1, sample->domain_id);
  DDS_ParticipantBuiltinTopicData *copy = DDS_ParticipantBuiltinTopicDataTypeSupport_create_data_ex(DDS_BOOLEAN_FALSE);
  sample->domain_id = 3;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ParticipantBuiltinTopicDataTypeSupport_copy_data(copy, sample));
  EXPECT_EQ(3, copy->domain_id);
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_ParticipantBuiltinTopicDataTypeSupport_copy_data(copy, nullptr));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ParticipantBuiltinTopicDataTypeSupport_delete_data(sample));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ParticipantBuiltinTopicDataTypeSupport_delete_data_ex(copy, DDS_BOOLEAN_TRUE));
  EXPECT_STREQ("DDS_ParticipantBuiltinTopicData", DDS_ParticipantBuiltinTopicDataTypeSupport_get_type_name());
  DDS_BuiltinTopicKey_t *key = DDS_ParticipantBuiltinTopicDataPluginSupport_create_key();
  ASSERT_NE(nullptr, key);
  EXPECT_EQ(0u, key->value[3]);
  DDS_ParticipantBuiltinTopicDataPluginSupport_destroy_key(key);

  QEXOsapiHeap_setFailureCountdown(0);
  DDS_TopicBuiltinTopicData *failed = DDS_TopicBuiltinTopicDataPluginSupport_create_data();
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(nullptr, failed);
  // The topic sample survives failing name allocations with null names.
  ApiLogCapture log;
  QEXOsapiHeap_setFailureCountdown(1);
  DDS_TopicBuiltinTopicData *partial = DDS_TopicBuiltinTopicDataPluginSupport_create_data();
  QEXOsapiHeap_setFailureCountdown(-1);
  ASSERT_NE(nullptr, partial);
  EXPECT_EQ(nullptr, partial->name);
  EXPECT_TRUE(log.contains("!allocate name"));
  DDS_TopicBuiltinTopicData source;
  source.name = DDS_String_dup("n");
  ASSERT_EQ(partial, DDS_TopicBuiltinTopicData_copy(partial, &source));
  EXPECT_STREQ("n", partial->name);
  DDS_TopicBuiltinTopicDataTypeSupport_delete_data(partial);
}

}  // namespace
}  // namespace korvane::test
