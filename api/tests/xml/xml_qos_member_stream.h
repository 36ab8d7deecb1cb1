// Test helper of the policy-element handler tests: a QoS element record of one kind, built as the
// QoS element object builds it (zeroed, the kind's QoS constructed in place and initialized), and
// a driver that feeds a policy element's body to a handler the way the end-tag reader does: for
// every closing member the handler is called with _depth at the depth of the enclosing element and
// the member kinds of the open elements recorded, then once more for the policy's own end tag.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "api/xml/xml_qos.h"

namespace korvane::test {

class QosElementRecord {
 public:
  explicit QosElementRecord(DDS_XMLQosKind kind) {
    std::memset(storage_, 0, sizeof(storage_));
    q_ = reinterpret_cast<DDS_XMLQos *>(storage_);
    q_->qosKind = kind;
    switch (kind) {
      case DDS_XML_PARTICIPANT_QOS:
        DDS_DomainParticipantQos_initialize(new (&q_->qos.participant) DDS_DomainParticipantQos);
        break;
      case DDS_XML_TOPIC_QOS:
        DDS_TopicQos_initialize(new (&q_->qos.topic) DDS_TopicQos);
        break;
      case DDS_XML_PUBLISHER_QOS:
        DDS_PublisherQos_initialize(new (&q_->qos.publisher) DDS_PublisherQos);
        break;
      case DDS_XML_SUBSCRIBER_QOS:
        DDS_SubscriberQos_initialize(new (&q_->qos.subscriber) DDS_SubscriberQos);
        break;
      case DDS_XML_DATAWRITER_QOS:
        DDS_DataWriterQos_initialize(new (&q_->qos.writer) DDS_DataWriterQos);
        break;
      case DDS_XML_DATAREADER_QOS:
        DDS_DataReaderQos_initialize(new (&q_->qos.reader) DDS_DataReaderQos);
        break;
      default:
        break;
    }
  }
  ~QosElementRecord() {
    switch (q_->qosKind) {
      case DDS_XML_PARTICIPANT_QOS:
        DDS_DomainParticipantQos_finalize(&q_->qos.participant);
        q_->qos.participant.~DDS_DomainParticipantQos();
        break;
      case DDS_XML_TOPIC_QOS:
        DDS_TopicQos_finalize(&q_->qos.topic);
        q_->qos.topic.~DDS_TopicQos();
        break;
      case DDS_XML_PUBLISHER_QOS:
        DDS_PublisherQos_finalize(&q_->qos.publisher);
        q_->qos.publisher.~DDS_PublisherQos();
        break;
      case DDS_XML_SUBSCRIBER_QOS:
        DDS_SubscriberQos_finalize(&q_->qos.subscriber);
        q_->qos.subscriber.~DDS_SubscriberQos();
        break;
      case DDS_XML_DATAWRITER_QOS:
        DDS_DataWriterQos_finalize(&q_->qos.writer);
        q_->qos.writer.~DDS_DataWriterQos();
        break;
      case DDS_XML_DATAREADER_QOS:
        DDS_DataReaderQos_finalize(&q_->qos.reader);
        q_->qos.reader.~DDS_DataReaderQos();
        break;
      default:
        break;
    }
  }
  QosElementRecord(const QosElementRecord &) = delete;
  QosElementRecord &operator=(const QosElementRecord &) = delete;

  DDS_XMLQos *get() { return q_; }
  DDS_XMLQos *operator->() { return q_; }

 private:
  alignas(DDS_XMLQos) unsigned char storage_[sizeof(DDS_XMLQos)];
  DDS_XMLQos *q_;
};

// The member kinds the transport handlers look at.
inline int32_t streamMemberKind(const std::string &tag) {
  if (tag == "encapsulations") return DDS_XMLQos_MEMBER_ENCAPSULATIONS;
  if (tag == "transports") return DDS_XMLQos_MEMBER_TRANSPORTS;
  return DDS_XMLQos_MEMBER_NONE;
}

// Feeds body (elements without attributes, e.g. "<value><element>..</element></value>") of the
// policy element policyTag to handler. The policy element is at depth 1; the start-tag reader's
// reset of _appendToSequence is done first when resetList is set. Text is passed trimmed.
inline void feedPolicyBody(DDS_XMLQos *self, const std::string &policyTag, const std::string &body,
                           const std::function<void(const char *tag, const char *text)> &handler,
                           bool resetList = true) {
  if (resetList) self->_appendToSequence = 0;
  std::vector<std::string> open;
  std::string text;
  size_t i = 0;
  auto trimmed = [](const std::string &s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
  };
  while (i < body.size()) {
    if (body[i] != '<') {
      text += body[i++];
      continue;
    }
    const size_t end = body.find('>', i);
    ASSERT_NE(end, std::string::npos) << body;
    std::string tag = body.substr(i + 1, end - i - 1);
    i = end + 1;
    const bool closing = tag[0] == '/';
    const bool empty = !closing && tag.back() == '/';
    if (closing) tag = tag.substr(1);
    if (empty) tag.pop_back();
    if (!closing) {
      open.push_back(tag);
      const int32_t depth = static_cast<int32_t>(open.size()) + 1;
      if (depth - 2 < DDS_XMLQos_MEMBER_KIND_COUNT) self->_memberKinds[depth - 2] = streamMemberKind(tag);
      text.clear();
      if (!empty) continue;
    }
    ASSERT_FALSE(open.empty()) << body;
    ASSERT_EQ(open.back(), tag) << body;
    self->_depth = static_cast<int32_t>(open.size());
    const std::string t = trimmed(text);
    handler(tag.c_str(), t.c_str());
    open.pop_back();
    text.clear();
  }
  ASSERT_TRUE(open.empty()) << body;
  self->_depth = 0;
  handler(policyTag.c_str(), "");
}

// A context bound to no parser: messages take their "Parse error: %s" form, or line 0.
inline DDS_XMLContext unboundContext() {
  DDS_XMLContext c;
  std::memset(&c, 0, sizeof(c));
  return c;
}

}  // namespace korvane::test
