// The participant QoS the participant tests start from: a test block of ports, the loopback
// interface only, no discovery traffic beyond it, and the built-in entities off.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_transport_qos.h"

namespace korvane::test {

// Threads polled for their end every 50 ms, so that each teardown is quick.
inline constexpr DDS_Duration_t kTestShutdownCleanupPeriod = {0, 50000000};

// Adds the property name = value to qos (not propagated).
inline void addTestParticipantProperty(DDS_DomainParticipantQos *qos, const char *name, const char *value) {
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(&qos->property, name, value, DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
}

// The participant's built-in entities left disabled at its enabling.
inline void disableTestBuiltinEntities(DDS_DomainParticipantQos *qos) {
  addTestParticipantProperty(qos, "dds.domain_participant.auto_enable_builtin_entities", "false");
}

// qos initialized to the factory's default participant QoS for a test participant on the block of
// ports from base: its index chosen at creation, no initial peers, no multicast receive addresses,
// no domain announcements, threads polled for their end every cleanup, UDPv4 on the loopback
// interface only without interface tracking; the built-in entities on, as by default. Call it under
// ASSERT_NO_FATAL_FAILURE; qos is to be finalized whatever the outcome.
inline void initializeTestParticipantQos(DDS_DomainParticipantQos *qos, DDS_DomainParticipantFactory *factory,
                                         uint32_t base, DDS_Duration_t cleanup = kTestShutdownCleanupPeriod) {
  DDS_DomainParticipantQos_initialize(qos);
  ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory, qos), DDS_RETCODE_OK);
  qos->wire_protocol.participant_id = -1;
  qos->wire_protocol.rtps_well_known_ports.port_base = static_cast<DDS_Long>(base);
  ASSERT_TRUE(DDS_StringSeq_set_length(&qos->discovery.initial_peers, 0));
  ASSERT_TRUE(DDS_StringSeq_set_length(&qos->discovery.multicast_receive_addresses, 0));
  qos->discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
  qos->database.shutdown_cleanup_period = cleanup;
  addTestParticipantProperty(qos, "dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1");
  addTestParticipantProperty(qos, "dds.transport.UDPv4.builtin.disable_interface_tracking", "1");
}

// Participants of this process that find each other over UDPv4 on the loopback interface alone,
// and soon: their first announcements 0.1 s to maxAnnouncementNs apart. false when the peer list
// cannot be set.
inline bool findPeersOnLoopback(DDS_DomainParticipantQos *qos, DDS_UnsignedLong maxAnnouncementNs) {
  static const char *const peers[] = {"builtin.udpv4://127.0.0.1"};
  if (!DDS_StringSeq_from_string_array(&qos->discovery.initial_peers, peers, 1)) return false;
  qos->transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
  qos->discovery_config.min_initial_participant_announcement_period = {0, 100000000};
  qos->discovery_config.max_initial_participant_announcement_period = {0, maxAnnouncementNs};
  return true;
}

}  // namespace korvane::test
