// The DynamicData type support of the object interface over real participants: registration and
// what the participant's plug-in then names, the answers of a support that could not be made,
// the sample operations, and the proxy the participant factory makes for a type an XML
// configuration defines (the entry of its plug-in table), down to a configured participant.
#include <gtest/gtest.h>

#include <string>

#include "api/domain/participant_types.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_participant_config_params.h"
#include "korvane/dds_proxy_type_support.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/object_dynamic_data_endpoints.h"
#include "korvane/object_dynamic_data_type_support.h"
#include "object_api/domain/factory_plugin_support.h"
#include "object_api/tests/domain_participant_fixture.h"
#include "object_api/tests/reading_type.h"

namespace korvane::test {
namespace {

const DDS_DynamicDataTypeProperty_t &kProps = kReadingProps;

// The type support the participant's plug-in for type_name names; null when none is registered.
DDSTypeSupport *registeredSupport(DDSDomainParticipant *p, const char *type_name) {
  const PRESTypePlugin *plugin = DDS_DomainParticipant_get_type_pluginI(p->get_c_participantI(), type_name);
  return plugin != nullptr ? static_cast<DDSTypeSupport *>(PRESTypePlugin_getUserData(plugin)) : nullptr;
}

class DynamicDataTypeSupportTest : public DomainParticipantFixture {
 protected:
  void SetUp() override {
    DomainParticipantFixture::SetUp();
    ASSERT_NE(type_.tc(), nullptr);
  }
  ReadingType type_;
};

TEST_F(DynamicDataTypeSupportTest, AStructTypeRegistersWithTheObjectInThePluginAndStaysTheCallers) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  DDSDynamicDataTypeSupport first(type_.tc(), kProps);
  ASSERT_TRUE(first.is_valid());
  EXPECT_STREQ(first.get_type_name(), "Reading");
  ASSERT_NE(first.get_typecode(), nullptr);
  EXPECT_EQ(first.register_type(p, "Reading"), DDS_RETCODE_OK);
  EXPECT_EQ(registeredSupport(p, "Reading"), static_cast<DDSTypeSupport *>(&first));

  // A second registration of the name succeeds and leaves the first in force.
  DDSDynamicDataTypeSupport second(type_.tc(), kProps);
  EXPECT_EQ(second.register_type(p, "Reading"), DDS_RETCODE_OK);
  EXPECT_EQ(registeredSupport(p, "Reading"), static_cast<DDSTypeSupport *>(&first));
  // Under another name it is a registration of its own.
  EXPECT_EQ(second.register_type(p, "Reading2"), DDS_RETCODE_OK);
  EXPECT_EQ(registeredSupport(p, "Reading2"), static_cast<DDSTypeSupport *>(&second));

  EXPECT_EQ(first.unregister_type(p, "Reading"), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_get_type_pluginI(p->get_c_participantI(), "Reading"), nullptr);
  EXPECT_EQ(second.unregister_type(p, "Reading2"), DDS_RETCODE_OK);
  // The objects outlive their registrations.
  DDS_DynamicData *sample = first.create_data();
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(first.delete_data(sample), DDS_RETCODE_OK);
}

TEST_F(DynamicDataTypeSupportTest, DeletingTheParticipantLeavesTheObject) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  DDSDynamicDataTypeSupport support(type_.tc(), kProps);
  ASSERT_EQ(support.register_type(p, "Reading"), DDS_RETCODE_OK);
  forget(p);
  EXPECT_EQ(p->delete_contained_entities(), DDS_RETCODE_OK);
  EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
  EXPECT_TRUE(support.is_valid());
  DDS_DynamicData *sample = support.create_data();
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(support.delete_data(sample), DDS_RETCODE_OK);
}

TEST_F(DynamicDataTypeSupportTest, NullArgumentsAreRefusedWithoutAMessage) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  DDSDynamicDataTypeSupport support(type_.tc(), kProps);
  ApiLogCapture log;
  EXPECT_EQ(support.register_type(nullptr, "Reading"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(support.register_type(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(support.unregister_type(nullptr, "Reading"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.all().empty()) << log.text();
  // A null name goes on to the participant, which refuses it.
  EXPECT_EQ(support.unregister_type(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_type_pluginI(p->get_c_participantI(), "Reading"), nullptr);
}

TEST_F(DynamicDataTypeSupportTest, WithoutASupportEveryOperationGivesItsMissingSupportAnswer) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  // A primitive and a string kind cannot be held by a sample.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *text = DDS_TypeCodeFactory_create_string_tc(DDS_TypeCodeFactory_get_instance(), 16, &ex);
  ASSERT_NE(text, nullptr);
  const DDS_TypeCode *kinds[] = {&DDS_g_tc_long, text};
  for (const DDS_TypeCode *kind : kinds) {
    DDSDynamicDataTypeSupport support(kind, kProps);
    EXPECT_FALSE(support.is_valid());
    EXPECT_EQ(support.get_c_type_supportI(), nullptr);
    EXPECT_EQ(support.get_typecode(), nullptr);
    EXPECT_EQ(support.get_type_name(), nullptr);
    EXPECT_EQ(support.create_data(), nullptr);
    EXPECT_EQ(support.create_data_ex(DDS_BOOLEAN_TRUE), nullptr);
    EXPECT_EQ(support.register_type(p, "Primitive"), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(DDS_DomainParticipant_get_type_pluginI(p->get_c_participantI(), "Primitive"), nullptr);
    EXPECT_EQ(support.unregister_type(p, "Primitive"), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(support.delete_data(nullptr), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(support.initialize_data(nullptr), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(support.finalize_data_ex(nullptr, DDS_BOOLEAN_TRUE), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(support.copy_data(nullptr, nullptr), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(support.delete_datawriterI(nullptr), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(support.delete_datareaderI(nullptr), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(support.create_datawriterI(nullptr), nullptr);
    EXPECT_EQ(support.create_datareaderI(nullptr), nullptr);
    testing::internal::CaptureStdout();
    support.print_data(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), text, nullptr);
}

TEST_F(DynamicDataTypeSupportTest, ARawBytesTypeHasASupportButNoTypeCodeOrName) {
  DDSDynamicDataTypeSupport support(64, DDS_BOOLEAN_TRUE, kProps);
  EXPECT_TRUE(support.is_valid());
  EXPECT_EQ(support.get_typecode(), nullptr);
  EXPECT_EQ(support.get_type_name(), nullptr);
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(support.register_type(p, "Raw"), DDS_RETCODE_OK);
  EXPECT_EQ(registeredSupport(p, "Raw"), static_cast<DDSTypeSupport *>(&support));
  EXPECT_EQ(support.unregister_type(p, "Raw"), DDS_RETCODE_OK);
}

TEST_F(DynamicDataTypeSupportTest, SamplesAreMadeInitializedCopiedPrintedAndDeleted) {
  DDSDynamicDataTypeSupport support(type_.tc(), kProps);
  ASSERT_TRUE(support.is_valid());
  DDS_DynamicData *a = support.create_data();
  DDS_DynamicData *b = support.create_data_ex(DDS_BOOLEAN_FALSE);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(DDS_DynamicData_set_long(a, "id", 0, 7), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(a, "value", 0, 1234), DDS_RETCODE_OK);
  EXPECT_EQ(support.copy_data(b, a), DDS_RETCODE_OK);
  DDS_Long value = 0;
  EXPECT_EQ(DDS_DynamicData_get_long(b, &value, "value", 0), DDS_RETCODE_OK);
  EXPECT_EQ(value, 1234);

  testing::internal::CaptureStdout();
  support.print_data(b);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("1234"), std::string::npos) << printed;
  EXPECT_NE(printed.find("value"), std::string::npos) << printed;

  // Finalize and initialize give a sample of the type again, with no member set.
  EXPECT_EQ(support.finalize_data(b), DDS_RETCODE_OK);
  EXPECT_EQ(support.initialize_data(b), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicData_get_long(b, &value, "value", 0), DDS_RETCODE_NO_DATA);
  EXPECT_EQ(DDS_DynamicData_set_long(b, "value", 0, 9), DDS_RETCODE_OK);
  EXPECT_EQ(support.finalize_data_ex(b, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  EXPECT_EQ(support.initialize_data_ex(b, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);

  EXPECT_EQ(support.initialize_data(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(support.finalize_data(nullptr), DDS_RETCODE_BAD_PARAMETER);
  // Deleting no sample touches nothing.
  EXPECT_EQ(support.delete_data(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(support.delete_data_ex(a, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  EXPECT_EQ(support.delete_data(b), DDS_RETCODE_OK);
}

// The entry of the factory's plug-in table and the record it gives.
TEST_F(DynamicDataTypeSupportTest, TheFactoryEntryMakesAProxyWhoseRecordRegistersWithTheParticipantsWrapper) {
  const DDS_FactoryPluginSupport table = DDSFactoryPluginSupport::get_plugin_supportI();
  ASSERT_EQ(table.createDynamicDataProxyTypeSupport,
            &DDSDynamicDataProxyTypeSupport::createDynamicDataProxyTypeSupport);
  DDS_ProxyTypeSupport *record = table.createDynamicDataProxyTypeSupport(type_.tc(), &kProps);
  ASSERT_NE(record, nullptr);
  auto *proxy = dynamic_cast<DynamicDataProxyTypeSupport *>(static_cast<ProxyTypeSupport *>(record->userData));
  ASSERT_NE(proxy, nullptr);
  DDSDynamicDataTypeSupport *support = proxy->get_dynamic_data_type_supportI();
  EXPECT_TRUE(support->is_valid());

  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DDS_ProxyTypeSupport_registerType(record, p->get_c_participantI(), "Reading"), DDS_RETCODE_OK);
  DDSTypeSupport *registered = registeredSupport(p, "Reading");
  EXPECT_EQ(registered, static_cast<DDSTypeSupport *>(support));
  EXPECT_EQ(dynamic_cast<DDSDynamicDataTypeSupport *>(registered), support);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_ProxyTypeSupport_registerType(record, nullptr, "Reading"), DDS_RETCODE_ERROR);
    EXPECT_TRUE(
        log.contains("DDSDynamicDataProxyTypeSupport::registerType:ERROR: Failed to get DomainParticipant_Impl"))
        << log.text();
  }
  EXPECT_EQ(support->unregister_type(p, "Reading"), DDS_RETCODE_OK);
  // The record owns the proxy and its function-interface support (the leak check sees both go).
  DDS_ProxyTypeSupport_delete(record);
}

TEST_F(DynamicDataTypeSupportTest, TheFactoryEntryRefusesWhatItCannotMake) {
  const DDS_FactoryPluginSupport table = DDSFactoryPluginSupport::get_plugin_supportI();
  ApiLogCapture log;
  EXPECT_EQ(table.createDynamicDataProxyTypeSupport(type_.tc(), nullptr), nullptr);
  EXPECT_TRUE(log.contains("DDSDynamicDataProxyTypeSupport::createDynamicDataProxyTypeSupport:!create "
                           "DynamicDataProxyTypeSupport"))
      << log.text();
  // A type code no sample can hold still gives a record; its registrations are refused.
  DDS_ProxyTypeSupport *record = table.createDynamicDataProxyTypeSupport(&DDS_g_tc_long, &kProps);
  ASSERT_NE(record, nullptr);
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DDS_ProxyTypeSupport_registerType(record, p->get_c_participantI(), "Long"),
            DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_ProxyTypeSupport_delete(record);
}

// The topic entry, until the factory's own exists for tests: the topic made through the
// participant's wrapper, as the factory's entry makes it.
DDS_Topic *createTopicThroughTheWrapper(DDS_DomainParticipant *participant, const char *topic_name,
                                        const char *type_name, const DDS_TopicQos *qos, const DDS_TopicListener *,
                                        DDS_StatusMask mask) {
  DDSDomainParticipant_impl *impl = DDSDomainParticipant_impl::get_participant_implI(participant);
  if (impl == nullptr || qos == nullptr) return nullptr;
  DDSTopic *topic = impl->as_interfaceI()->create_topic(topic_name, type_name, *qos, nullptr, mask);
  return topic != nullptr ? topic->get_c_topicI() : nullptr;
}

// A participant made from a configuration whose types document defines the type it registers
// (the configuration registers a type when a topic names it).
class DynamicDataConfiguredParticipantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ready());
    base_ = claimTestPorts(38000, 64, 16);
    ASSERT_NE(base_, 0u);
    dir_.write(R"(<dds>
  <types><struct name="Reading"><member name="id" type="long" key="true"/>
    <member name="value" type="long"/></struct></types>
  <domain_library name="DL"><domain name="D" domain_id="0"/></domain_library>
  <domain_participant_library name="L">
    <domain_participant name="P" domain_ref="DL::D">
      <participant_qos>
        <wire_protocol><rtps_well_known_ports><port_base>)" +
               std::to_string(base_) + R"(</port_base></rtps_well_known_ports></wire_protocol>
        <property><value>
          <element><name>dds.domain_participant.auto_enable_builtin_entities</name><value>false</value></element>
          <element><name>dds.transport.UDPv4.builtin.parent.allow_interfaces</name><value>127.0.0.1</value></element>
        </value></property>
      </participant_qos>
      <register_type name="Reading" type_ref="Reading"/>
      <topic name="Readings" register_type_ref="Reading"/>
      <publisher name="Pub"><data_writer name="W" topic_ref="Readings"/></publisher>
    </domain_participant>
  </domain_participant_library>
</dds>
)");
    factory_ = DDSDomainParticipantFactory::get_instance();
    ASSERT_NE(factory_, nullptr);
    ASSERT_EQ(factory_->reload_profiles(), DDS_RETCODE_OK);
    DDS_FactoryPluginSupport table = DDSFactoryPluginSupport::get_plugin_supportI();
    table.createTopic = &createTopicThroughTheWrapper;
    ASSERT_EQ(DDS_DomainParticipantFactory_set_factory_plugin_support(factory_->get_c_factoryI(), &table),
              DDS_RETCODE_OK);
  }
  void TearDown() override {
    if (participant_ != nullptr) {
      EXPECT_EQ(participant_->delete_contained_entities(), DDS_RETCODE_OK);
      EXPECT_EQ(factory_->delete_participant(participant_), DDS_RETCODE_OK);
    }
    // Finalizing the factory deletes the proxy records of the configuration.
    EXPECT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
  }
  ProfileDirectory dir_;
  uint32_t base_ = 0;
  DDSDomainParticipantFactory *factory_ = nullptr;
  DDSDomainParticipant *participant_ = nullptr;
};

TEST_F(DynamicDataConfiguredParticipantTest, TheConfiguredTypeIsRegisteredThroughTheDynamicDataProxy) {
  // Through the function interface's factory, which the object interface's forwards to; the
  // wrapper is the one the factory's entry built in the participant's user object.
  DDS_DomainParticipant *c = DDS_DomainParticipantFactory_create_participant_from_config_w_params(
      factory_->get_c_factoryI(), "L::P", &DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE);
  ASSERT_NE(c, nullptr);
  DDSDomainParticipant_impl *impl = DDSDomainParticipant_impl::get_participant_implI(c);
  ASSERT_NE(impl, nullptr);
  participant_ = impl->as_interfaceI();
  ASSERT_NE(participant_, nullptr);
  ASSERT_NE(participant_->lookup_topicdescription("Readings"), nullptr);
  DDSTypeSupport *registered = registeredSupport(participant_, "Reading");
  ASSERT_NE(registered, nullptr);
  auto *support = dynamic_cast<DDSDynamicDataTypeSupport *>(registered);
  ASSERT_NE(support, nullptr);
  EXPECT_TRUE(support->is_valid());
  EXPECT_STREQ(support->get_type_name(), "Reading");
  // Its samples have the configured members.
  DDS_DynamicData *sample = support->create_data();
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(DDS_DynamicData_set_long(sample, "value", 0, 5), DDS_RETCODE_OK);
  EXPECT_EQ(support->delete_data(sample), DDS_RETCODE_OK);
  // The configured writer is the typed DynamicData writer, whose samples are of that type.
  DDSDataWriter *configured = participant_->lookup_datawriter_by_name("Pub::W");
  ASSERT_NE(configured, nullptr);
  DDSDynamicDataWriter *typed = DDSDynamicDataWriter::narrow(configured);
  ASSERT_EQ(typed, configured);
  DDS_DynamicData *own = typed->create_data_exp(DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->set_long("id", 0, 3), DDS_RETCODE_OK);
  EXPECT_EQ(typed->write(*own, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  typed->delete_data(own);
}

}  // namespace
}  // namespace korvane::test
