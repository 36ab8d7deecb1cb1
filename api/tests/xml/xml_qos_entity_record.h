// Test helper: a QoS element object of one kind, outside any document, that the policy-element
// handlers can be called on directly. Its QoS structure holds the kind's defaults; the parse state
// is zero, as a new object's is. The context is not bound to a parser, so messages take their
// forms without a line (or line 0 where a message has only the line form).
#pragma once

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/factory_qos.h"
#include "api/qos/participant_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_string.h"

namespace korvane::test {

// The strings of a sequence in order, a null element as "<null>".
inline std::vector<std::string> namesOf(DDS_StringSeq *seq) {
  std::vector<std::string> out;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(seq); ++i) {
    const char *s = *DDS_StringSeq_get_reference(seq, i);
    out.push_back(s == nullptr ? std::string("<null>") : std::string(s));
  }
  return out;
}

class QosRecord {
 public:
  explicit QosRecord(DDS_XMLQosKind kind) : storage_(new unsigned char[sizeof(DDS_XMLQos)]) {
    std::memset(storage_, 0, sizeof(DDS_XMLQos));
    self_ = reinterpret_cast<DDS_XMLQos *>(storage_);
    self_->qosKind = kind;
    switch (kind) {
      case DDS_XML_PARTICIPANT_QOS:
        new (&self_->qos.participant) DDS_DomainParticipantQos();
        DDS_DomainParticipantQos_initialize(&self_->qos.participant);
        DDS_DomainParticipantQos_get_defaultI(&self_->qos.participant);
        break;
      case DDS_XML_TOPIC_QOS:
        new (&self_->qos.topic) DDS_TopicQos();
        DDS_TopicQos_initialize(&self_->qos.topic);
        DDS_TopicQos_get_defaultI(&self_->qos.topic);
        break;
      case DDS_XML_PUBLISHER_QOS:
        new (&self_->qos.publisher) DDS_PublisherQos();
        DDS_PublisherQos_initialize(&self_->qos.publisher);
        DDS_PublisherQos_get_defaultI(&self_->qos.publisher);
        break;
      case DDS_XML_SUBSCRIBER_QOS:
        new (&self_->qos.subscriber) DDS_SubscriberQos();
        DDS_SubscriberQos_initialize(&self_->qos.subscriber);
        DDS_SubscriberQos_get_defaultI(&self_->qos.subscriber);
        break;
      case DDS_XML_DATAWRITER_QOS:
        new (&self_->qos.writer) DDS_DataWriterQos();
        DDS_DataWriterQos_initialize(&self_->qos.writer);
        DDS_DataWriterQos_get_defaultI(&self_->qos.writer);
        break;
      case DDS_XML_DATAREADER_QOS:
        new (&self_->qos.reader) DDS_DataReaderQos();
        DDS_DataReaderQos_initialize(&self_->qos.reader);
        DDS_DataReaderQos_get_defaultI(&self_->qos.reader);
        break;
      case DDS_XML_PARTICIPANT_FACTORY_QOS:
        new (&self_->qos.factory) DDS_DomainParticipantFactoryQos();
        DDS_DomainParticipantFactoryQos_initialize(&self_->qos.factory);
        DDS_DomainParticipantFactoryQos_get_defaultI(&self_->qos.factory);
        break;
      default:
        break;
    }
  }
  ~QosRecord() {
    switch (self_->qosKind) {
      case DDS_XML_PARTICIPANT_QOS:
        DDS_DomainParticipantQos_finalize(&self_->qos.participant);
        self_->qos.participant.~DDS_DomainParticipantQos();
        break;
      case DDS_XML_TOPIC_QOS:
        DDS_TopicQos_finalize(&self_->qos.topic);
        self_->qos.topic.~DDS_TopicQos();
        break;
      case DDS_XML_PUBLISHER_QOS:
        DDS_PublisherQos_finalize(&self_->qos.publisher);
        self_->qos.publisher.~DDS_PublisherQos();
        break;
      case DDS_XML_SUBSCRIBER_QOS:
        DDS_SubscriberQos_finalize(&self_->qos.subscriber);
        self_->qos.subscriber.~DDS_SubscriberQos();
        break;
      case DDS_XML_DATAWRITER_QOS:
        DDS_DataWriterQos_finalize(&self_->qos.writer);
        self_->qos.writer.~DDS_DataWriterQos();
        break;
      case DDS_XML_DATAREADER_QOS:
        DDS_DataReaderQos_finalize(&self_->qos.reader);
        self_->qos.reader.~DDS_DataReaderQos();
        break;
      case DDS_XML_PARTICIPANT_FACTORY_QOS:
        DDS_DomainParticipantFactoryQos_finalize(&self_->qos.factory);
        self_->qos.factory.~DDS_DomainParticipantFactoryQos();
        break;
      default:
        break;
    }
    DDS_XMLQos_release_property_buffersI(self_);
    delete[] storage_;
  }
  QosRecord(const QosRecord &) = delete;
  QosRecord &operator=(const QosRecord &) = delete;

  DDS_XMLQos *get() { return self_; }
  DDS_XMLQos *operator->() { return self_; }
  // The member kind of the element open at depth d (as the start-tag reader records it).
  void setMemberKind(int32_t depth, int32_t kind) { self_->_memberKinds[depth - 2] = kind; }

 private:
  unsigned char *storage_;
  DDS_XMLQos *self_;
};

}  // namespace korvane::test
