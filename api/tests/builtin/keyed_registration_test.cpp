// The keyed built-in types registered on a presentation participant: the participant's
// "dds.builtin_type.keyed_*" properties become the bounds of the type code the participant stores
// and announces (its TypeObject and the stored plug-in's type code), and an endpoint that sets a
// participant-only size is refused.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/builtin/bkeyed_support.h"
#include "api/tests/builtin/bregistration_support.h"
#include "api/tests/builtin/bstring_support.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_typecode_factory.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/tests/participant_harness.h"
#include "types/type_code.h"
#include "types/type_object_conversion.h"

namespace korvane::test {
namespace {

// The bounds of the key and value members of a keyed built-in type code.
std::pair<uint32_t, uint32_t> boundsOf(const QEXCdrTypeCode *tc) {
  uint32_t key = 0, value = 0;
  EXPECT_TRUE(QEXCdrTypeCode_get_length(QEXCdrTypeCode_get_member_type(tc, 0), &key));
  EXPECT_TRUE(QEXCdrTypeCode_get_length(QEXCdrTypeCode_get_member_type(tc, 1), &value));
  return {key, value};
}

class KeyedRegistrationTest : public PassiveParticipantTest {
 protected:
  void SetUp() override {
    PassiveParticipantTest::SetUp();
    if (HasFatalFailure()) return;
    property_.parameter.properties = properties_.policy;
    // Room for the TypeObjects of the two types in their deserialized form.
    property_.typeObjectMaxDeserializedLength = 8192;
    me_ = create(&property_);
    ASSERT_NE(nullptr, me_) << log_.text();
  }
  void TearDown() override {
    if (me_ != nullptr) destroy(me_);
    PassiveParticipantTest::TearDown();
  }

  // The bounds of the TypeObject the participant stored for typeName, and of the stored plug-in's
  // type code.
  void expectBounds(const char *typeName, uint32_t key, uint32_t value) {
    QEXCdrTypeCode *announced = nullptr;
    ASSERT_NO_FATAL_FAILURE(storedTypeObjectCode(me_, typeName, worker_, log_.text(), &announced));
    EXPECT_EQ(std::make_pair(key, value), boundsOf(announced)) << "the TypeObject";
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), announced, &ex);
    EXPECT_EQ(DDS_EXCEPTION_NONE, ex);

    const PRESLocalTypeRO *ro = PRESParticipant_lookupTypePlugin(me_, typeName, worker_);
    ASSERT_NE(nullptr, ro);
    EXPECT_EQ(std::make_pair(key, value), boundsOf(ro->typePlugin.typeCode)) << "the stored plug-in";
  }

  Properties properties_{{"dds.builtin_type.keyed_string.max_key_size", "12"},
                         {"dds.builtin_type.keyed_string.max_size", "100"},
                         {"dds.builtin_type.keyed_octets.max_key_size", "20"},
                         {"dds.builtin_type.keyed_octets.max_size", "300"}};
  PRESParticipant *me_ = nullptr;
};

TEST_F(KeyedRegistrationTest, TheParticipantsSizesBoundTheRegisteredTypeCode) {
  PluginPtr keyedString(DDS_KeyedStringPlugin_new());
  PluginPtr keyedOctets(DDS_KeyedOctetsPlugin_new());
  ASSERT_NE(nullptr, keyedString);
  ASSERT_NE(nullptr, keyedOctets);
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_registerType(me_, &failReason, keyedString.get(), "DDS::KeyedString", nullptr,
                                            worker_))
      << log_.text();
  ASSERT_EQ(1, PRESParticipant_registerType(me_, &failReason, keyedOctets.get(), "DDS::KeyedOctets", nullptr,
                                            worker_))
      << log_.text();
  expectBounds("DDS::KeyedString", 12, 100);
  expectBounds("DDS::KeyedOctets", 20, 300);
  // The plug-in's own type code stays the unbounded static one.
  EXPECT_EQ(std::make_pair(0x7FFFFFFFu, 0x7FFFFFFFu), boundsOf(DDS_KeyedString_get_typecode()));
  ASSERT_EQ(1, PRESParticipant_unregisterType(me_, &failReason, "DDS::KeyedString", worker_));
  ASSERT_EQ(1, PRESParticipant_unregisterType(me_, &failReason, "DDS::KeyedOctets", worker_));
}

TEST(BuiltinKeyedAttach, AWriterThatSetsAParticipantOnlySizeIsRefused) {
  BuiltinLogCapture log;
  PluginPtr plugin(DDS_KeyedStringPlugin_new());
  ASSERT_NE(nullptr, plugin);
  Attributes participantProperties(Pairs{{"dds.builtin_type.keyed_string.max_key_size", "12"}});
  PRESTypePluginParticipantInfo info{};
  info.properties = participantProperties.list;
  PRESTypePluginParticipantData pd = plugin->onParticipantAttached(nullptr, &info, 1, nullptr, plugin->typeCode);
  ASSERT_NE(nullptr, pd) << log.text();
  const auto *config = DDS_BuiltinType_getParticipantConfigI(pd);
  ASSERT_NE(nullptr, config);
  EXPECT_EQ(std::make_pair(12u, 1024u), boundsOf(config->typeCode));

  for (const char *property : {"dds.builtin_type.keyed_string.max_size", "dds.builtin_type.keyed_string.max_key_size"}) {
    log.clear();
    KeyedEndpoint writer(plugin.get(), pd, PRES_TYPEPLUGIN_ENDPOINT_WRITER, {{property, "100"}});
    EXPECT_EQ(nullptr, writer.ed);
    EXPECT_TRUE(log.contains(std::string("invalid property ") + property)) << log.text();
  }
  // An endpoint's allocation key size above the participant's maximum is refused too; within it
  // the endpoint attaches.
  {
    KeyedEndpoint reader(plugin.get(), pd, PRES_TYPEPLUGIN_ENDPOINT_READER,
                         {{"dds.builtin_type.keyed_string.alloc_key_size", "13"}});
    EXPECT_EQ(nullptr, reader.ed);
    KeyedEndpoint fits(plugin.get(), pd, PRES_TYPEPLUGIN_ENDPOINT_READER,
                       {{"dds.builtin_type.keyed_string.alloc_key_size", "12"}});
    EXPECT_NE(nullptr, fits.ed);
  }
  plugin->onParticipantDetached(pd);
}

}  // namespace
}  // namespace korvane::test
