// The configuration of the built-in String and Octets types: the participant and endpoint
// properties read at attach, the participant's copy of the type code with the configured bound,
// the endpoint's pool samples of the allocation size, the plug-in records, and the registration
// of both plug-ins with a real presentation participant.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/tests/builtin/bregistration_support.h"
#include "api/tests/builtin/bstring_support.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "korvane/dds_typecode_factory.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/tests/participant_harness.h"
#include "types/type_object_conversion.h"

namespace korvane::test {
namespace {

using Attach = PRESTypePluginParticipantData (*)(void *, const PRESTypePluginParticipantInfo *, int, void *,
                                                 const QEXCdrTypeCode *);

// Lets one test body run for either type. attach and detach must belong to the same plug-in, since
// Attached passes the result of one to the other, and kind is the index of the type's entries in
// the participant configuration's arrays.
struct Kind {
  const char *name;
  Attach attach;
  void (*detach)(PRESTypePluginParticipantData);
  const DDS_TypeCode *(*typeCode)();
  PRESTypePluginBuiltinTypeKind kind;
};
const Kind kString = {"string", DDS_StringPlugin_on_participant_attached, DDS_StringPlugin_on_participant_detached,
                      DDS_String_get_typecode, PRES_TYPEPLUGIN_BUILTIN_TYPE_STRING};
const Kind kOctets = {"octets", DDS_OctetsPlugin_on_participant_attached, DDS_OctetsPlugin_on_participant_detached,
                      DDS_Octets_get_typecode, PRES_TYPEPLUGIN_BUILTIN_TYPE_OCTETS};

// A participant data attached with the given properties, detached at the end.
struct Attached {
  // Held by reference, so the Kind must outlive this object; kString and kOctets last for the
  // whole program.
  const Kind &kind;
  PRESTypePluginParticipantData data = nullptr;
  Attached(const Kind &k, const Attributes &properties) : kind(k) {
    PRESTypePluginParticipantInfo info{};
    // This copies the list record but not the entries it points to, so the Attributes object has
    // to stay alive during the attach below.
    info.properties = properties.list;
    // A refused configuration leaves data null, which the tests check for themselves because a
    // constructor can't return the result.
    data = kind.attach(nullptr, &info, 1, nullptr, kind.typeCode());
  }
  // Runs after a refused attach too, so detach is then called with null.
  ~Attached() { kind.detach(data); }
  // The configuration is looked up through data, so the pointer must not be used once this object
  // has been destroyed.
  const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *config() const {
    return DDS_BuiltinType_getParticipantConfigI(data);
  }
};

// Each row attaches once with its own properties. A max_size alone also sets the allocation size
// (100 gives 100 and 100), while an alloc_size alone leaves the default maximum (64 gives 1024 and
// 64). An alloc_size of 2048 exceeds the String default of 1024 and is refused, and an octets
// property leaves the String sizes unchanged.
TEST(BuiltinConfiguration, ParticipantPropertiesGiveTheSizesAndTheAnnouncedBound) {
  struct Case {
    const Kind *kind;
    std::vector<std::pair<const char *, const char *>> properties;
    int32_t maxSize;    // -1: the attach fails
    int32_t allocSize;
    // The log text a refused row must produce; it is null for rows that attach and isn't read for
    // them.
    const char *message;
  } cases[] = {
      {&kString, {}, 1024, 1024, nullptr},
      {&kString, {{"dds.builtin_type.string.max_size", "100"}}, 100, 100, nullptr},
      {&kString, {{"dds.builtin_type.string.alloc_size", "64"}}, 1024, 64, nullptr},
      {&kString, {{"dds.builtin_type.string.max_size", "2147483647"}}, 0x7FFFFFFF, 0x7FFFFFFF, nullptr},
      {&kString, {{"dds.builtin_type.octets.max_size", "5"}}, 1024, 1024, nullptr},
      {&kString,
       {{"dds.builtin_type.string.alloc_size", "2048"}},
       -1, 0,
       "inconsistent values: dds.builtin_type.string.alloc_size and dds.builtin_type.string.max_size"},
      {&kString, {{"dds.builtin_type.string.max_size", "many"}}, -1, 0,
       "inconsistent value: dds.builtin_type.string.max_size"},
      {&kOctets, {}, 2048, 2048, nullptr},
      {&kOctets, {{"dds.builtin_type.octets.alloc_size", "100"}}, 2048, 100, nullptr},
      {&kOctets, {{"dds.builtin_type.octets.max_size", "300"}}, 300, 300, nullptr},
      {&kOctets, {{"dds.builtin_type.octets.alloc_size", "0"}}, -1, 0,
       "inconsistent value: dds.builtin_type.octets.alloc_size"},
  };
  for (const Case &c : cases) {
    // The first property is read only when there is one, since the default rows have an empty
    // list.
    std::string trace = std::string(c.kind->name) + (c.properties.empty() ? "" : std::string(" ") + c.properties[0].first);
    SCOPED_TRACE(trace);
    // A new capture for each row keeps a message logged by an earlier row from satisfying this
    // one.
    BuiltinLogCapture log;
    // The baseline for rows that attach: the inner block detaches the data and drops the
    // attributes before the count is read again.
    int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    {
      // Declared before the attached data, so it is destroyed after it and the property entries
      // stay valid through the detach.
      Attributes attributes(c.properties);
      Attached a(*c.kind, attributes);
      // A refusal must log both the specific reason from the row and the general line of the
      // attach step.
      if (c.maxSize < 0) {
        EXPECT_EQ(nullptr, a.data);
        EXPECT_TRUE(log.contains(c.message)) << log.text();
        EXPECT_TRUE(log.contains("ERROR: Failed to initialize participant data")) << log.text();
        continue;
      }
      ASSERT_NE(nullptr, a.data) << log.text();
      const auto *config = a.config();
      ASSERT_NE(nullptr, config);
      EXPECT_EQ(c.maxSize, config->maxSize[c.kind->kind]);
      EXPECT_EQ(c.allocSize, config->allocSize[c.kind->kind]);
      // No row sets a key size, and the configuration then holds -1.
      EXPECT_EQ(-1, config->maxKeySize[c.kind->kind]);
      // The participant's own copy carries max_size as the bound; the static type code stays unbounded.
      ASSERT_NE(nullptr, config->typeCode);
      // Comparing the pointers shows that the copy is a separate object. The row with max_size
      // 2147483647 needs this, because there both type codes have the same bound.
      EXPECT_NE(c.kind->typeCode(), config->typeCode);
      EXPECT_STREQ(c.kind->typeCode()->_name, config->typeCode->_name);
      // The bound sits on the type of member 0, not on the outer type code. The cast keeps the
      // value, as rows with a negative maxSize have already left the block.
      EXPECT_EQ(static_cast<uint32_t>(c.maxSize), config->typeCode->_members[0]._typeCode->_length);
      EXPECT_EQ(0x7FFFFFFFu, c.kind->typeCode()->_members[0]._typeCode->_length);
    }
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load()) << "attach and detach leave nothing behind";
  }
}

// The record is initialized first and then overridden, so fields not named here keep their initial
// values. The result still points to the entries of properties, which must therefore outlive its
// use.
PRESTypePluginEndpointInfo endpointInfo(PRESTypePluginEndpointKind kind, const Attributes &properties) {
  PRESTypePluginEndpointInfo info;
  PRESTypePluginEndpointInfo_initialize(&info);
  info.endpointKind = kind;
  info.isKeyed = 0;
  info.initialSamples = 1;
  info.maxSamples = 4;
  info.properties = properties.list;
  return info;
}

// The participant keeps the default sizes of 1024, and endpoints are attached to it one after
// another: a reader with its own allocation size, a writer without properties, then the refused
// ones.
TEST(BuiltinConfiguration, EndpointPropertiesOverrideTheAllocationSize) {
  BuiltinLogCapture log;
  Attributes none{};
  // Declared ahead of the endpoints and detached at the end of the test, so the participant data
  // outlives each endpoint made from it.
  Attached participant(kString, none);
  ASSERT_NE(nullptr, participant.data);

  Attributes alloc512{{"dds.builtin_type.string.alloc_size", "512"}};
  PRESTypePluginEndpointInfo reader = endpointInfo(PRES_TYPEPLUGIN_ENDPOINT_READER, alloc512);
  PRESTypePluginEndpointData ed = DDS_StringPlugin_on_endpoint_attached(participant.data, &reader, 1, nullptr);
  ASSERT_NE(nullptr, ed) << log.text();
  EXPECT_EQ(512, DDS_BuiltinType_getAllocSizeI(ed));
  // The endpoint property changes the allocation size alone; the maximum is still the
  // participant's 1024.
  EXPECT_EQ(1024, DDS_BuiltinType_getEndpointConfigI(ed)->maxSize);
  // The pool's samples hold 512 bytes: 511 characters fit, 512 do not.
  void *handle = nullptr;
  // getSample also fills handle, which has to go back with the sample in returnSample.
  auto *sample = static_cast<DDS_StringWrapper *>(PRESTypePluginDefaultEndpointData_getSample(ed, &handle));
  ASSERT_NE(nullptr, sample);
  ASSERT_NE(nullptr, sample->value);
  std::string fits(511, 'a');
  // The wrapper borrows the characters of the std::string, whose data ends in a zero. So 511
  // characters take 512 bytes and just fit.
  DDS_StringWrapper source{fits.data()};
  EXPECT_TRUE(DDS_StringPlugin_copy(ed, sample, &source));
  std::string tooLong(512, 'b');
  source.value = tooLong.data();
  // 512 characters and the zero need 513 bytes, one more than the sample holds, so the copy must
  // report failure.
  EXPECT_FALSE(DDS_StringPlugin_copy(ed, sample, &source));
  // The sample goes back to its pool before the endpoint is detached, because the pool is reached
  // through the endpoint data.
  PRESTypePluginDefaultEndpointData_returnSample(ed, sample, handle);
  DDS_StringPlugin_on_endpoint_detached(ed);

  // A writer gets its serialization buffers sized by the maximum serialized size.
  PRESTypePluginEndpointInfo writer = endpointInfo(PRES_TYPEPLUGIN_ENDPOINT_WRITER, none);
  ed = DDS_StringPlugin_on_endpoint_attached(participant.data, &writer, 1, nullptr);
  ASSERT_NE(nullptr, ed) << log.text();
  // Without a property of its own the endpoint takes over the participant's allocation size.
  EXPECT_EQ(1024, DDS_BuiltinType_getAllocSizeI(ed));
  // The 1032 bytes are a 4-byte encapsulation header, a 4-byte length word and 1024 bytes of
  // characters including the zero.
  EXPECT_EQ(1032u, DDS_StringPlugin_get_serialized_sample_max_size(ed, 1, 1, 0));
  DDS_StringPlugin_on_endpoint_detached(ed);

  // Three ways to be refused: max_size given on an endpoint, an alloc_size of 2000 above the
  // participant's maximum of 1024, and a value that is not a number.
  struct Refused {
    PRESTypePluginEndpointKind kind;
    const char *property;
    const char *value;
    const char *message;
  } refused[] = {
      {PRES_TYPEPLUGIN_ENDPOINT_WRITER, "dds.builtin_type.string.max_size", "100",
       "invalid property dds.builtin_type.string.max_size"},
      {PRES_TYPEPLUGIN_ENDPOINT_READER, "dds.builtin_type.string.alloc_size", "2000",
       "inconsistent values: dds.builtin_type.string.alloc_size and dds.builtin_type.string.max_size"},
      {PRES_TYPEPLUGIN_ENDPOINT_READER, "dds.builtin_type.string.alloc_size", "none",
       "inconsistent value: dds.builtin_type.string.alloc_size"},
  };
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.property);
    // One capture serves the whole test, so it is emptied here; otherwise the general failure line
    // of the previous row would satisfy the check for this one.
    log.clear();
    // Kept in a named variable because info points to its entries until the attach returns.
    Attributes props{{r.property, r.value}};
    PRESTypePluginEndpointInfo info = endpointInfo(r.kind, props);
    // A refused attach returns null, so there is no endpoint data to detach in this loop.
    EXPECT_EQ(nullptr, DDS_StringPlugin_on_endpoint_attached(participant.data, &info, 1, nullptr));
    EXPECT_TRUE(log.contains(r.message)) << log.text();
    EXPECT_TRUE(log.contains("ERROR: Failed to initialize endpoint data")) << log.text();
  }
}

// The counterpart of the String endpoint test. Octets carry an explicit length and no terminating
// zero, so an allocation size of 100 holds a full 100 octets.
TEST(BuiltinConfiguration, OctetsEndpointsMakePoolSamplesOfTheAllocationSize) {
  BuiltinLogCapture log;
  Attributes none{};
  Attached participant(kOctets, none);
  ASSERT_NE(nullptr, participant.data);
  Attributes alloc100{{"dds.builtin_type.octets.alloc_size", "100"}};
  PRESTypePluginEndpointInfo reader = endpointInfo(PRES_TYPEPLUGIN_ENDPOINT_READER, alloc100);
  PRESTypePluginEndpointData ed = DDS_OctetsPlugin_on_endpoint_attached(participant.data, &reader, 1, nullptr);
  ASSERT_NE(nullptr, ed) << log.text();
  void *handle = nullptr;
  auto *sample = static_cast<DDS_Octets *>(PRESTypePluginDefaultEndpointData_getSample(ed, &handle));
  ASSERT_NE(nullptr, sample);
  ASSERT_NE(nullptr, sample->value);
  DDS_Octets source;
  // One octet more than the sample can hold, so that a source length of 101 is still backed by
  // real storage and the refusal comes from the sample's limit.
  source.value = DDS_OctetBuffer_alloc(101);
  source.length = 100;
  EXPECT_TRUE(DDS_OctetsPlugin_copy(ed, sample, &source));
  // Only the length changes; 101 is one above the allocation size of 100.
  source.length = 101;
  EXPECT_FALSE(DDS_OctetsPlugin_copy(ed, sample, &source));
  PRESTypePluginDefaultEndpointData_returnSample(ed, sample, handle);
  DDS_OctetsPlugin_on_endpoint_detached(ed);

  // 10 is well below the participant's default of 2048, yet the property is refused: the maximum
  // is set on the participant, not on an endpoint.
  Attributes maxOnWriter{{"dds.builtin_type.octets.max_size", "10"}};
  PRESTypePluginEndpointInfo writer = endpointInfo(PRES_TYPEPLUGIN_ENDPOINT_WRITER, maxOnWriter);
  EXPECT_EQ(nullptr, DDS_OctetsPlugin_on_endpoint_attached(participant.data, &writer, 1, nullptr));
  EXPECT_TRUE(log.contains("invalid property dds.builtin_type.octets.max_size")) << log.text();
}

// Compares function addresses slot by slot. Copying and serializing are the type's own functions,
// while samples and buffers are handled by the shared default endpoint data.
TEST(BuiltinString, PluginRecord) {
  PRESTypePlugin *p = DDS_StringPlugin_new();
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(&DDS_StringPlugin_on_participant_attached, p->onParticipantAttached);
  EXPECT_EQ(&DDS_StringPlugin_on_endpoint_detached, p->onEndpointDetached);
  EXPECT_EQ(&DDS_StringPlugin_copy, p->copySampleFnc);
  EXPECT_EQ(&PRESTypePluginDefaultEndpointData_createSample, p->createSampleFnc);
  EXPECT_EQ(&PRESTypePluginDefaultEndpointData_getSample, p->getSampleFnc);
  EXPECT_EQ(&DDS_StringPlugin_serialize, p->serializeFnc);
  EXPECT_EQ(&DDS_StringPlugin_get_serialized_sample_min_size, p->getSerializedSampleMinSizeFnc);
  // This slot is called and its answer compared, unlike the address checks around it. A type
  // without a key leaves the key hash and key serialization slots below null.
  EXPECT_EQ(PRES_TYPEPLUGIN_NO_KEY, p->getKeyKindFnc());
  EXPECT_EQ(nullptr, p->instanceToKeyHashFnc);
  EXPECT_EQ(nullptr, p->serializeKeyFnc);
  EXPECT_EQ(DDS_String_get_typecode(), p->typeCode);
  EXPECT_EQ(0x561234u, p->languageKind);
  EXPECT_EQ(2, p->typePluginVersion.major);
  EXPECT_EQ(0, p->typePluginVersion.minor);
  EXPECT_EQ(&PRESTypePluginDefaultEndpointData_returnBuffer, p->returnBufferFnc);
  EXPECT_STREQ("DDS::String", p->endpointTypeName);
  // Complements the comparisons above, which name just some of the slots, with the presentation
  // layer's own check of the record.
  EXPECT_TRUE(PRESTypePlugin_hasRequiredSlots(p));
  DDS_StringPlugin_delete(p);
}

// Checks fewer slots than the String test, mainly those that tell the two records apart: type
// code, type name and deserialize function.
TEST(BuiltinOctets, PluginRecord) {
  PRESTypePlugin *p = DDS_OctetsPlugin_new();
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(DDS_Octets_get_typecode(), p->typeCode);
  EXPECT_STREQ("DDS::Octets", p->endpointTypeName);
  EXPECT_EQ(&DDS_OctetsPlugin_deserialize, p->deserializeFnc);
  EXPECT_EQ(0x561234u, p->languageKind);
  EXPECT_TRUE(PRESTypePlugin_hasRequiredSlots(p));
  DDS_OctetsPlugin_delete(p);
}

// Both plug-ins registered with a real presentation participant whose properties configure them.
class BuiltinRegistrationTest : public PassiveParticipantTest {
 protected:
  // Has to be called before the types are registered, since the plug-ins take their sizes from the
  // participant's properties.
  PRESParticipant *createWith(std::initializer_list<std::pair<const char *, const char *>> list) {
    // Kept in a member so that the list lives on after this call; a second call would replace it.
    properties_ = std::make_unique<Properties>(list);
    // The policy must be in place before create, which is given this property record.
    property_.parameter.properties = properties_->policy;
    // Room for the TypeObjects of the two types in their deserialized form.
    property_.typeObjectMaxDeserializedLength = 8192;
    return create(&property_);
  }
  // The bound of member 0 in the TypeObject the participant stored for typeName, and in the stored
  // plug-in's type code.
  void expectBound(PRESParticipant *me, const char *typeName, uint32_t bound) {
    SCOPED_TRACE(typeName);
    QEXCdrTypeCode *announced = nullptr;
    // A fatal assertion inside the helper returns from the helper alone. This wrapper stops here
    // as well, so that a null type code isn't read below.
    ASSERT_NO_FATAL_FAILURE(storedTypeObjectCode(me, typeName, worker_, log_.text(), &announced));
    uint32_t length = 0;
    EXPECT_TRUE(QEXCdrTypeCode_get_length(QEXCdrTypeCode_get_member_type(announced, 0), &length));
    EXPECT_EQ(bound, length) << "the TypeObject";
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    // The helper leaves the type code to its caller. It is deleted before the next assertions,
    // which could return early and leak it.
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), announced, &ex);
    const PRESLocalTypeRO *ro = PRESParticipant_lookupTypePlugin(me, typeName, worker_);
    ASSERT_NE(nullptr, ro);
    // The second look goes to the plug-in record the participant keeps, so the announced type and
    // the one used locally are shown to carry the same bound.
    ASSERT_TRUE(QEXCdrTypeCode_get_length(QEXCdrTypeCode_get_member_type(ro->typePlugin.typeCode, 0), &length));
    EXPECT_EQ(bound, length) << "the stored plug-in";
  }
  std::unique_ptr<Properties> properties_;
};

// The two types get different limits, so a mix-up would show. The octets allocation size of 64
// must not reach the type code, whose expected bound is the maximum of 300.
TEST_F(BuiltinRegistrationTest, BothPluginsRegisterWithTheConfiguredSizes) {
  PRESParticipant *me = createWith({{"dds.builtin_type.string.max_size", "100"},
                                    {"dds.builtin_type.octets.max_size", "300"},
                                    {"dds.builtin_type.octets.alloc_size", "64"}});
  ASSERT_NE(nullptr, me) << log_.text();
  PRESTypePlugin *string = DDS_StringPlugin_new();
  PRESTypePlugin *octets = DDS_OctetsPlugin_new();
  ASSERT_NE(nullptr, string);
  ASSERT_NE(nullptr, octets);
  int failReason = 0;
  // Registers under the name given by the type support, while the lookups below use the literal
  // "DDS::String"; they succeed only if the two agree.
  ASSERT_EQ(1, PRESParticipant_registerType(me, &failReason, string, DDS_StringTypeSupport_get_type_name(), nullptr,
                                            worker_))
      << log_.text();
  ASSERT_EQ(1, PRESParticipant_registerType(me, &failReason, octets, DDS_OctetsTypeSupport_get_type_name(), nullptr,
                                            worker_))
      << log_.text();
  // The participant keeps its own copy of each record.
  DDS_StringPlugin_delete(string);
  DDS_OctetsPlugin_delete(octets);

  // Looked up after the plug-in records were deleted, so the function address has to come from the
  // participant's own copy.
  const PRESLocalTypeRO *ro = PRESParticipant_lookupTypePlugin(me, "DDS::String", worker_);
  ASSERT_NE(nullptr, ro);
  EXPECT_EQ(&DDS_StringPlugin_serialize, ro->typePlugin.serializeFnc);
  expectBound(me, "DDS::String", 100);
  expectBound(me, "DDS::Octets", 300);
  // The types are unregistered by name while the participant still exists, and each call must
  // succeed before it is destroyed.
  EXPECT_EQ(1, PRESParticipant_unregisterType(me, &failReason, "DDS::String", worker_));
  EXPECT_EQ(1, PRESParticipant_unregisterType(me, &failReason, "DDS::Octets", worker_));
  destroy(me);
}

// An allocation size of 200 exceeds the maximum of 100. The participant is still created, and the
// conflict is found when the plug-in is registered.
TEST_F(BuiltinRegistrationTest, InconsistentParticipantSizesFailTheRegistration) {
  PRESParticipant *me = createWith({{"dds.builtin_type.string.max_size", "100"},
                                    {"dds.builtin_type.string.alloc_size", "200"}});
  ASSERT_NE(nullptr, me) << log_.text();
  // The configuration's messages come from the CDR layer's log.
  uint32_t submodules = 0, levels = 0;
  // The masks are shared by the whole process, so the old values are saved, opened for the
  // registration alone and put back right after it.
  QEXCdrLog_getBitmaps(&submodules, &levels);
  QEXCdrLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
  PRESTypePlugin *string = DDS_StringPlugin_new();
  int failReason = 0;
  // A non-fatal check on purpose of order: a fatal one would return before the masks are restored
  // on the next line.
  EXPECT_EQ(0, PRESParticipant_registerType(me, &failReason, string, "DDS::String", nullptr, worker_));
  QEXCdrLog_setBitmaps(submodules, levels);
  EXPECT_TRUE(log_.contains("inconsistent values: dds.builtin_type.string.alloc_size and "
                            "dds.builtin_type.string.max_size"))
      << log_.text();
  // A failed registration must not leave a usable entry behind under the type's name.
  EXPECT_EQ(nullptr, PRESParticipant_lookupTypePlugin(me, "DDS::String", worker_));
  // The caller still has to delete the record it created, just as after a successful registration.
  DDS_StringPlugin_delete(string);
  destroy(me);
}

}  // namespace
}  // namespace korvane::test
