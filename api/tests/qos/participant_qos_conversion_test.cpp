// The participant QoS into the liveliness, locator-ping, plug-in manager and participant
// discovery properties, and back from a presentation participant property: the members each one
// takes and the member named when one fails.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/qos/participant_qos.h"
#include "api/qos/participant_qos_conversions.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/qos_record_support.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

using ParticipantQos = SelfInitializedQos<DDS_DomainParticipantQos, &DDS_DomainParticipantQos_initialize,
                                          &DDS_DomainParticipantQos_finalize>;

// The list is filled with one alias repeated. The ASSERT leaves just this helper when it fails:
// the failure is recorded, but the calling test goes on.
void setTransports(DDS_StringSeq &seq, int count, const std::string &alias) {
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&seq, count, count));
  for (int i = 0; i < count; ++i) {
    DDS_String_replace(&seq[i], alias.c_str());
  }
}

TEST(ParticipantQosConversion, LivelinessTakesPriorityAndTransportsAndReportsAListTooLong) {
  ParticipantQos qos;
  ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&qos), DDS_RETCODE_OK);
  qos.discovery.metatraffic_transport_priority = 12;
  setTransports(qos.discovery.enabled_transports, 2, "udpv4");
  auto property = std::make_unique<PRESInterParticipantProperty>();
  PRESInterParticipantProperty_initialize(property.get());
  {
    ApiLogCapture log;
    // The aliases are written into one text with commas between them, which is why their number
    // and length matter in the second part of the test.
    EXPECT_EQ(DDS_DomainParticipantQos_to_liveliness_property(&qos, property.get()), DDS_RETCODE_OK) << log.text();
  }
  EXPECT_EQ(property->metatrafficTransportPriority.value, 12);
  EXPECT_STREQ(property->enabledTransports, "udpv4,udpv4");
  EXPECT_EQ(property->isReaderReliable, 1);
  EXPECT_EQ(property->cdrPaddingKind, 2);

  // 26 aliases of five characters joined by commas: 155 characters, past the channel's 128.
  setTransports(qos.discovery.enabled_transports, 26, "udpv4");
  // The first conversion already left 2 here. The -7 replaces it, so the 2 expected at the end
  // must come from the second conversion.
  property->cdrPaddingKind = -7;
  ApiLogCapture log;
  EXPECT_NE(DDS_DomainParticipantQos_to_liveliness_property(&qos, property.get()), DDS_RETCODE_OK);
  EXPECT_EQ(log.count("!transport alias list"), 1) << log.text();
  // The list that does not fit leaves an empty text, neither a cut list nor the "udpv4,udpv4" of
  // the first conversion.
  EXPECT_STREQ(property->enabledTransports, "");
  // The members after the failure are still converted.
  EXPECT_EQ(property->cdrPaddingKind, 2);
}

TEST(ParticipantQosConversion, LocatorPingTakesOnlyTheDiscoveryPriority) {
  ParticipantQos qos;
  qos.discovery.metatraffic_transport_priority = -3;
  PRESLocatorPingChannelProperty property{};
  // The conversion has to leave this member alone; 5 is set beforehand so that an overwrite would
  // show. The negative priority shows that the sign is carried over.
  property.serviceId = 5;
  DDS_DomainParticipantQos_to_locator_ping_property(&qos, &property);
  EXPECT_EQ(property.metatrafficTransportPriority, -3);
  EXPECT_EQ(property.serviceId, 5);
}

// The three values come from three different policies of the QoS: discovery_config, discovery and
// resource_limits.
TEST(ParticipantQosConversion, PluginManagerTakesRedundancyLimitsAndEndpointDiscovery) {
  ParticipantQos qos;
  qos.discovery_config.redundant_edp_plugins = 2;
  qos.discovery.enable_endpoint_discovery = DDS_BOOLEAN_FALSE;
  qos.resource_limits.remote_participant_hash_buckets = 32;
  DISCPluginManagerProperty property;
  DISCPluginManagerProperty_getDefault(&property);
  DDS_DomainParticipantQos_to_discovery_plugin_manager_property(&qos, &property);
  EXPECT_EQ(property.endpointPluginRedundancyLevel, 2);
  EXPECT_EQ(property.enableEndpointDiscovery, 0);
  EXPECT_EQ(property.remoteParticipantHashBuckets, 32);
  // The flag is converted in both directions on the same property, because a single check could be
  // met by a value that was there before.
  qos.discovery.enable_endpoint_discovery = DDS_BOOLEAN_TRUE;
  DDS_DomainParticipantQos_to_discovery_plugin_manager_property(&qos, &property);
  EXPECT_EQ(property.enableEndpointDiscovery, 1);
}

TEST(ParticipantQosConversion, ParticipantDiscoveryNamesTheFailingMember) {
  ParticipantQos qos;
  ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&qos), DDS_RETCODE_OK);
  auto property = std::make_unique<DISCSimpleParticipantDiscoveryPluginProperty>();
  DISCSimpleParticipantDiscoveryPluginProperty_initialize(property.get());
  {
    // The capture ends with this block, so the lines of the successful call are not mixed with
    // those counted for the failing one.
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantQos_to_simple_participant_discovery_property(&qos, property.get(), nullptr),
              DDS_RETCODE_OK)
        << log.text();
  }
  // One member is changed on a QoS that has just converted without error, so the failure can be
  // traced to the resource limits, which the log line has to name.
  qos.resource_limits.max_partitions = 65;
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipantQos_to_simple_participant_discovery_property(&qos, property.get(), nullptr),
            DDS_RETCODE_ERROR);
  EXPECT_EQ(log.count("ERROR: Failed to set resource limits QoS"), 1) << log.text();
}

// The whole presentation conversion ends with the service-enabled flag: 1 as soon as the plug-in
// property is there, whatever its value.
TEST(ParticipantQosConversion, PresentationPropertyTakesTheServiceEnabledFlag) {
  // The rows differ in whether the property exists and in its text. "false" still expects 1, since
  // the text is not interpreted.
  const struct {
    const char *value;  // null: no such property
    int32_t enabled;
  } rows[] = {{nullptr, 0}, {"", 1}, {"false", 1}, {"libplugin.so", 1}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.value != nullptr ? row.value : "(none)");
    ParticipantQos qos;
    if (row.value != nullptr) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&qos.property, "com.qex.serv.load_plugin", row.value,
                                                         DDS_BOOLEAN_FALSE),
                DDS_RETCODE_OK);
    }
    auto property = std::make_unique<PRESParticipantProperty>();
    PRESParticipantProperty_getDefault(property.get());
    EXPECT_EQ(property->serviceEnabled, 0);
    // The default was just seen to be 0, so the row without the property needs another starting
    // value: with 7 in place, its 0 must have been written by the conversion.
    property->serviceEnabled = 7;
    DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
    rc = DDS_DomainParticipantQos_to_presentation_qos(&qos, property.get());
    EXPECT_EQ(rc, DDS_RETCODE_OK);
    EXPECT_EQ(property->serviceEnabled, row.enabled);
    // The buffer of the converted property list is given back by hand here, while the struct that
    // points to it still exists.
    QEXOsapiHeap_freeArray(property->parameter.properties._buffer);
  }
}

TEST(ParticipantQosConversion, ReadBackFromThePresentationProperty) {
  auto property = std::make_unique<PRESParticipantProperty>();
  PRESParticipantProperty_getDefault(property.get());
  property->autoenableCreatedEntities = 0x100;  // only the low octet counts
  property->facadeProperty = COMMENDActiveFacadeProperty{};
  ParticipantQos qos;
  // These three values differ from what an initialized QoS holds, so a conversion that reset the
  // members it does not cover would be noticed at the end.
  qos.transport_builtin.mask = 1;
  qos.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  qos.discovery.metatraffic_transport_priority = 4;
  EXPECT_EQ(DDS_DomainParticipantQos_from_presentation_qos(&qos, property.get()), DDS_RETCODE_OK);
  EXPECT_FALSE(qos.entity_factory.autoenable_created_entities);
  // The first conversion set the flag to false, so true after this one shows that the value is
  // really read from the property.
  property->autoenableCreatedEntities = 1;
  EXPECT_EQ(DDS_DomainParticipantQos_from_presentation_qos(&qos, property.get()), DDS_RETCODE_OK);
  EXPECT_TRUE(qos.entity_factory.autoenable_created_entities);
  // The presentation defaults carry no participant name, and the QoS must then report null for it.
  EXPECT_EQ(DDS_EntityNameHelper_getParticipantEntityName(&qos), nullptr);
  // Not part of the conversion.
  EXPECT_EQ(qos.transport_builtin.mask, 1u);
  EXPECT_TRUE(qos.protocol.vendor_specific_entity);
  EXPECT_EQ(qos.discovery.metatraffic_transport_priority, 4);
}

}  // namespace
}  // namespace korvane::test
