#include <cstring>

#include "api/base/api_log.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "platform/log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

bool hasTag(const DDS_XMLObject *object, const char *tag) {
  const char *objectTag = QEXXMLObject_getTagName(object);
  return objectTag != nullptr && std::strcmp(objectTag, tag) == 0;
}

// The marked object's answer for one kind. QueryProfile asks a marked profile (and says through
// its flag whether only the parser's default answered); QueryElement reads a marked QoS element
// of one of the accepted tags.
template <typename Qos, typename QueryProfile, typename QueryElement>
const Qos *defaultQosOfKind(const char *method, DDS_XMLDds *self, const char *const *acceptedTags,
                            QueryProfile queryProfile, QueryElement queryElement) {
  DDSLog_precondition(kSubmodule, method, self == ((void *)0), return nullptr);
  DDS_XMLObject *marked = self->defaultQosObject;
  if (marked == nullptr) {
    return nullptr;
  }
  if (hasTag(marked, "qos_profile")) {
    DDS_Boolean isDdsDefault = 0;
    const Qos *answer = queryProfile(reinterpret_cast<DDS_XMLQosProfile *>(marked), &isDdsDefault);
    return isDdsDefault ? nullptr : answer;
  }
  for (const char *const *tag = acceptedTags; *tag != nullptr; ++tag) {
    if (hasTag(marked, *tag)) {
      return queryElement(reinterpret_cast<DDS_XMLQos *>(marked));
    }
  }
  return nullptr;
}

constexpr const char *kParticipantTags[] = {"participant_qos", nullptr};
constexpr const char *kTopicTags[] = {"topic_qos", nullptr};
constexpr const char *kPublisherTags[] = {"publisher_qos", nullptr};
constexpr const char *kSubscriberTags[] = {"subscriber_qos", nullptr};
constexpr const char *kWriterTags[] = {"writer_qos", "datawriter_qos", nullptr};
constexpr const char *kReaderTags[] = {"reader_qos", "datareader_qos", nullptr};

}  // namespace

const DDS_DomainParticipantQos *DDS_XMLDds_getDefaultParticipantQos(DDS_XMLDds *self) {
  return defaultQosOfKind<DDS_DomainParticipantQos>(
      "DDS_XMLDds_getDefaultParticipantQos", self, kParticipantTags,
      [](DDS_XMLQosProfile *p, DDS_Boolean *d) { return DDS_XMLQosProfile_get_participant_dds_qos_no_topicI(p, d); },
      [](DDS_XMLQos *q) { return DDS_XMLParticipantQos_get_dds_qos(q); });
}

const DDS_TopicQos *DDS_XMLDds_getDefaultTopicQos(DDS_XMLDds *self, const char *topic_name) {
  return defaultQosOfKind<DDS_TopicQos>(
      "DDS_XMLDds_getDefaultTopicQos", self, kTopicTags,
      [topic_name](DDS_XMLQosProfile *p, DDS_Boolean *d) { return DDS_XMLQosProfile_get_topic_dds_qos(p, d, topic_name); },
      [](DDS_XMLQos *q) { return DDS_XMLTopicQos_get_dds_qos(q); });
}

const DDS_PublisherQos *DDS_XMLDds_getDefaultPublisherQos(DDS_XMLDds *self) {
  return defaultQosOfKind<DDS_PublisherQos>(
      "DDS_XMLDds_getDefaultPublisherQos", self, kPublisherTags,
      [](DDS_XMLQosProfile *p, DDS_Boolean *d) { return DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(p, d); },
      [](DDS_XMLQos *q) { return DDS_XMLPublisherQos_get_dds_qos(q); });
}

const DDS_SubscriberQos *DDS_XMLDds_getDefaultSubscriberQos(DDS_XMLDds *self) {
  return defaultQosOfKind<DDS_SubscriberQos>(
      "DDS_XMLDds_getDefaultSubscriberQos", self, kSubscriberTags,
      [](DDS_XMLQosProfile *p, DDS_Boolean *d) { return DDS_XMLQosProfile_get_subscriber_dds_qos_no_topicI(p, d); },
      [](DDS_XMLQos *q) { return DDS_XMLSubscriberQos_get_dds_qos(q); });
}

const DDS_DataWriterQos *DDS_XMLDds_getDefaultDatawriterQos(DDS_XMLDds *self, const char *topic_name) {
  return defaultQosOfKind<DDS_DataWriterQos>(
      "DDS_XMLDds_getDefaultDatawriterQos", self, kWriterTags,
      [topic_name](DDS_XMLQosProfile *p, DDS_Boolean *d) {
        return DDS_XMLQosProfile_get_datawriter_dds_qos(p, d, topic_name);
      },
      [](DDS_XMLQos *q) { return DDS_XMLDataWriterQos_get_dds_qos(q); });
}

const DDS_DataReaderQos *DDS_XMLDds_getDefaultDatareaderQos(DDS_XMLDds *self, const char *topic_name) {
  return defaultQosOfKind<DDS_DataReaderQos>(
      "DDS_XMLDds_getDefaultDatareaderQos", self, kReaderTags,
      [topic_name](DDS_XMLQosProfile *p, DDS_Boolean *d) {
        return DDS_XMLQosProfile_get_datareader_dds_qos(p, d, topic_name);
      },
      [](DDS_XMLQos *q) { return DDS_XMLDataReaderQos_get_dds_qos(q); });
}
