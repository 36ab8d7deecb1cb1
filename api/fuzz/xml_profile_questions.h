// The questions a QoS profile answers, asked by the configuration and QoS document fuzz targets
// of every profile a parsed tree holds: each must give a QoS and say whether it is the default.
#pragma once

#include <cstdlib>
#include <initializer_list>

#include "api/xml/xml_profile.h"

inline void XmlFuzz_require(bool condition) {
  if (!condition) std::abort();
}

// Every QoS of the profile for each of topics; a null topic also asks the forms without a topic.
inline void XmlFuzz_askProfile(DDS_XMLQosProfile *profile, std::initializer_list<const char *> topics) {
  for (const char *topic : topics) {
    DDS_Boolean isDefault = 2;
    DDS_Long given[2] = {0, 0};
    if (topic == nullptr) {
      XmlFuzz_require(DDS_XMLQosProfile_get_participant_dds_qos_no_topicI(profile, &isDefault) != nullptr);
      XmlFuzz_require(DDS_XMLQosProfile_get_topic_dds_qos_no_topicI(profile, &isDefault) != nullptr);
      XmlFuzz_require(DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(profile, &isDefault) != nullptr);
      XmlFuzz_require(DDS_XMLQosProfile_get_subscriber_dds_qos_no_topicI(profile, &isDefault) != nullptr);
      XmlFuzz_require(DDS_XMLQosProfile_get_datawriter_dds_qos_no_topicI(profile, &isDefault) != nullptr);
      XmlFuzz_require(DDS_XMLQosProfile_get_datareader_dds_qos_no_topicI(profile, &isDefault) != nullptr);
      XmlFuzz_require(DDS_XMLQosProfile_get_participant_factory_dds_qos_no_topicI(profile, given, &isDefault) !=
                      nullptr);
      XmlFuzz_require(isDefault == 0 || isDefault == 1);
      isDefault = 2;
    }
    XmlFuzz_require(DDS_XMLQosProfile_get_participant_dds_qos(profile, &isDefault, topic) != nullptr);
    XmlFuzz_require(DDS_XMLQosProfile_get_topic_dds_qos(profile, &isDefault, topic) != nullptr);
    XmlFuzz_require(DDS_XMLQosProfile_get_publisher_dds_qos(profile, &isDefault, topic) != nullptr);
    XmlFuzz_require(DDS_XMLQosProfile_get_subscriber_dds_qos(profile, &isDefault, topic) != nullptr);
    XmlFuzz_require(DDS_XMLQosProfile_get_datawriter_dds_qos(profile, &isDefault, topic) != nullptr);
    XmlFuzz_require(DDS_XMLQosProfile_get_datareader_dds_qos(profile, &isDefault, topic) != nullptr);
    XmlFuzz_require(DDS_XMLQosProfile_get_participant_factory_dds_qos(profile, given, &isDefault, topic) != nullptr);
    XmlFuzz_require(isDefault == 0 || isDefault == 1);
  }
}
