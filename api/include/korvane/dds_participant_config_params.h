// Parameters of a participant's creation from an XML participant configuration: its domain, its
// name, and where the QoS of the participant and of its entities come from. A string field holds
// null, one of the two marker pointers below, or a heap string; readers compare the markers by
// content.
#pragma once

#include "korvane/dds_types.h"

// The name of the participant is the configuration's.
inline constexpr const char *DDS_ENTITY_NAME_XML_CONFIG_MARKER = "com.qex.dds.domain.entity_name_use_xml_config";
// The QoS are the configuration's.
inline constexpr const char *DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER =
    "com.qex.dds.domain.qos_element_name_use_xml_config";

struct DDS_DomainParticipantConfigParams_t {
  DDS_Long domain_id;  // -1: the configuration's domain
  char *participant_name;
  char *participant_qos_library_name;
  char *participant_qos_profile_name;
  char *domain_entity_qos_library_name;
  char *domain_entity_qos_profile_name;
};
