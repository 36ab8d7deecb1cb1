// The committed record of how the baseline profiles of the built-in documents differ from the
// built-in defaults: the nine transport properties of the root baseline and of the later ones,
// and the participant QoS differences of "Baseline.Root" and "Baseline". The other five kinds do
// not differ at all. Shared by the tests that read the documents directly and through the
// provider.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string.h"

namespace korvane::test {

// The nine transport properties of the root baseline, in its order, with the values of the root
// (version 5.0.0) and of every later baseline (version 5.1.0 on).
struct TransportProperty {
  const char *name;
  const char *rootValue;
  const char *currentValue;
};
inline const TransportProperty kTransportProperties[] = {
    {"dds.transport.UDPv4.builtin.parent.message_size_max", "9216", "65507"},
    {"dds.transport.UDPv4.builtin.send_socket_buffer_size", "9216", "131072"},
    {"dds.transport.UDPv4.builtin.recv_socket_buffer_size", "9216", "131072"},
    {"dds.transport.UDPv6.builtin.parent.message_size_max", "9216", "65507"},
    {"dds.transport.UDPv6.builtin.send_socket_buffer_size", "9216", "131072"},
    {"dds.transport.UDPv6.builtin.recv_socket_buffer_size", "9216", "131072"},
    {"dds.transport.shmem.builtin.parent.message_size_max", "9216", "65536"},
    {"dds.transport.shmem.builtin.receive_buffer_size", "73728", "1048576"},
    {"dds.transport.shmem.builtin.received_message_count_max", "32", "64"},
};

inline void addTransportProperties(DDS_DomainParticipantQos *qos, bool current) {
  for (const TransportProperty &p : kTransportProperties) {
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(&qos->property, p.name,
                                                          current ? p.currentValue : p.rootValue, DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
  }
}

// One intended difference between a baseline profile and the built-in defaults.
struct ParticipantDifference {
  const char *what;
  std::function<void(DDS_DomainParticipantQos *)> apply;
};

// The committed lists: every way the participant QoS of "Baseline.Root" and of "Baseline" differ
// from the built-in defaults. The other five kinds do not differ at all.
inline const std::vector<ParticipantDifference> &rootDifferences() {
  static const std::vector<ParticipantDifference> list = {
      {"property: the nine transport properties at the values of version 5.0.0",
       [](DDS_DomainParticipantQos *q) { addTransportProperties(q, false); }},
      {"participant_name.name \"[ENTITY]\"",
       [](DDS_DomainParticipantQos *q) {
         DDS_String_free(q->participant_name.name);
         q->participant_name.name = DDS_String_dup("[ENTITY]");
       }},
      {"receiver_pool.buffer_size 9216", [](DDS_DomainParticipantQos *q) { q->receiver_pool.buffer_size = 9216; }},
  };
  return list;
}

inline const std::vector<ParticipantDifference> &baselineDifferences() {
  static const std::vector<ParticipantDifference> list = {
      {"property: the nine transport properties at the values of version 5.1.0",
       [](DDS_DomainParticipantQos *q) { addTransportProperties(q, true); }},
      {"discovery_config.participant_message_reader_reliability_kind BEST_EFFORT",
       [](DDS_DomainParticipantQos *q) {
         q->discovery_config.participant_message_reader_reliability_kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
       }},
  };
  return list;
}

}  // namespace korvane::test
