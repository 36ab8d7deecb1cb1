// A participant created through the factory on a test block of ports and the loopback interface
// only, with "DDS::KeyedString" and "DDS::String" registered and the topics "KeyedTopic" and
// "StringTopic": the ground the publisher, subscriber, writer and reader tests stand on. The
// helpers create groups and endpoints through the public creations and remember them; the
// teardown deletes what is left, endpoints first, then groups, topics and the participant.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "api/base/default_plugin_support.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_deletion.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic.h"
#include "testsupport/test_ports.h"

namespace korvane::test {

inline constexpr const char *kKeyedType = "DDS::KeyedString";
inline constexpr const char *kStringType = "DDS::String";
inline constexpr const char *kKeyedTopic = "KeyedTopic";
inline constexpr const char *kStringTopic = "StringTopic";

class PubSubFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    base_ = claimTestPorts(38000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos_, factory_, base_));
    ASSERT_NO_FATAL_FAILURE(customizeParticipantQos(&qos_));
    participant_ = makeParticipant();
    ASSERT_NE(participant_, nullptr);
    keyedTopic_ = topicOf(participant_, kKeyedTopic);
    stringTopic_ = topicOf(participant_, kStringTopic);
  }
  void TearDown() override {
    for (auto it = writers_.rbegin(); it != writers_.rend(); ++it) {
      EXPECT_EQ(DDS_Publisher_delete_datawriter(it->first, it->second), DDS_RETCODE_OK);
    }
    for (auto it = readers_.rbegin(); it != readers_.rend(); ++it) {
      EXPECT_EQ(DDS_Subscriber_delete_datareader(it->first, it->second), DDS_RETCODE_OK);
    }
    writers_.clear();
    readers_.clear();
    for (auto it = publishers_.rbegin(); it != publishers_.rend(); ++it) {
      EXPECT_EQ(DDS_DomainParticipant_delete_publisher(it->first, it->second), DDS_RETCODE_OK);
    }
    for (auto it = subscribers_.rbegin(); it != subscribers_.rend(); ++it) {
      EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(it->first, it->second), DDS_RETCODE_OK);
    }
    publishers_.clear();
    subscribers_.clear();
    for (auto it = topics_.rbegin(); it != topics_.rend(); ++it) {
      EXPECT_EQ(DDS_DomainParticipant_delete_topic(it->first, it->second), DDS_RETCODE_OK);
    }
    topics_.clear();
    for (auto it = participants_.rbegin(); it != participants_.rend(); ++it) {
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, *it), DDS_RETCODE_OK);
    }
    participants_.clear();
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  // A test changes the participant QoS here before the first participant is made.
  virtual void customizeParticipantQos(DDS_DomainParticipantQos *) {}

  // A further participant from qos_ with both types registered and both topics; null on failure.
  DDS_DomainParticipant *makeParticipant() {
    DDS_DomainParticipant *p =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return nullptr;
    participants_.push_back(p);
    EXPECT_EQ(DDS_KeyedStringTypeSupport_register_type(p, kKeyedType), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_StringTypeSupport_register_type(p, kStringType), DDS_RETCODE_OK);
    EXPECT_NE(createTopic(p, kKeyedTopic, kKeyedType), nullptr);
    EXPECT_NE(createTopic(p, kStringTopic, kStringType), nullptr);
    return p;
  }
  DDS_Topic *createTopic(DDS_DomainParticipant *p, const char *name, const char *type) {
    DDS_Topic *topic = DDS_DomainParticipant_create_topic(p, name, type, &DDS_TOPIC_QOS_DEFAULT, nullptr,
                                                          DDS_STATUS_MASK_NONE);
    if (topic != nullptr) topics_.emplace_back(p, topic);
    return topic;
  }
  // The topic of the name this fixture made on p, or null.
  DDS_Topic *topicOf(DDS_DomainParticipant *p, const char *name) const {
    for (const auto &[owner, topic] : topics_) {
      if (owner == p && DDS_TopicDescription_get_name(DDS_Topic_as_topicdescription(topic)) != nullptr &&
          std::string_view(DDS_TopicDescription_get_name(DDS_Topic_as_topicdescription(topic))) == name) {
        return topic;
      }
    }
    return nullptr;
  }

  // Groups and endpoints through the public creations; remembered for the teardown.
  DDS_Publisher *createPublisher(const DDS_PublisherQos *qos = &DDS_PUBLISHER_QOS_DEFAULT,
                                 const DDS_PublisherListener *listener = nullptr,
                                 DDS_StatusMask mask = DDS_STATUS_MASK_NONE, DDS_DomainParticipant *p = nullptr) {
    if (p == nullptr) p = participant_;
    DDS_Publisher *publisher = DDS_DomainParticipant_create_publisher(p, qos, listener, mask);
    if (publisher != nullptr) publishers_.emplace_back(p, publisher);
    return publisher;
  }
  DDS_Subscriber *createSubscriber(const DDS_SubscriberQos *qos = &DDS_SUBSCRIBER_QOS_DEFAULT,
                                   const DDS_SubscriberListener *listener = nullptr,
                                   DDS_StatusMask mask = DDS_STATUS_MASK_NONE, DDS_DomainParticipant *p = nullptr) {
    if (p == nullptr) p = participant_;
    DDS_Subscriber *subscriber = DDS_DomainParticipant_create_subscriber(p, qos, listener, mask);
    if (subscriber != nullptr) subscribers_.emplace_back(p, subscriber);
    return subscriber;
  }
  // A publisher whose writers stay disabled until enabled by hand; null on failure.
  DDS_Publisher *createQuietPublisher(DDS_DomainParticipant *p = nullptr) {
    DDS_PublisherQos qos;
    EXPECT_EQ(DDS_PublisherQos_initialize(&qos), DDS_RETCODE_OK);
    qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
    DDS_Publisher *publisher = createPublisher(&qos, nullptr, DDS_STATUS_MASK_NONE, p);
    DDS_PublisherQos_finalize(&qos);
    return publisher;
  }
  // A subscriber whose readers stay disabled until enabled by hand; null on failure.
  DDS_Subscriber *createQuietSubscriber(DDS_DomainParticipant *p = nullptr) {
    DDS_SubscriberQos qos;
    if (DDS_SubscriberQos_initialize(&qos) != DDS_RETCODE_OK) return nullptr;
    qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
    DDS_Subscriber *subscriber = createSubscriber(&qos, nullptr, DDS_STATUS_MASK_NONE, p);
    DDS_SubscriberQos_finalize(&qos);
    return subscriber;
  }
  DDS_DataWriter *createWriter(DDS_Publisher *publisher, DDS_Topic *topic,
                               const DDS_DataWriterQos *qos = &DDS_DATAWRITER_QOS_DEFAULT,
                               const DDS_DataWriterListener *listener = nullptr,
                               DDS_StatusMask mask = DDS_STATUS_MASK_NONE) {
    DDS_DataWriter *writer = DDS_Publisher_create_datawriter(publisher, topic, qos, listener, mask);
    if (writer != nullptr) writers_.emplace_back(publisher, writer);
    return writer;
  }
  DDS_DataReader *createReader(DDS_Subscriber *subscriber, DDS_Topic *topic,
                               const DDS_DataReaderQos *qos = &DDS_DATAREADER_QOS_DEFAULT,
                               const DDS_DataReaderListener *listener = nullptr,
                               DDS_StatusMask mask = DDS_STATUS_MASK_NONE) {
    DDS_DataReader *reader =
        DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(topic), qos, listener, mask);
    if (reader != nullptr) readers_.emplace_back(subscriber, reader);
    return reader;
  }
  // A test that deletes a remembered entity itself tells the fixture here.
  void forgetPublisher(DDS_Publisher *publisher) { forget(publishers_, publisher); }
  void forgetSubscriber(DDS_Subscriber *subscriber) { forget(subscribers_, subscriber); }
  void forgetWriter(DDS_DataWriter *writer) { forget(writers_, writer); }
  void forgetReader(DDS_DataReader *reader) { forget(readers_, reader); }
  void forgetTopic(DDS_Topic *topic) { forget(topics_, topic); }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  DDS_DomainParticipant *participant_ = nullptr;
  DDS_Topic *keyedTopic_ = nullptr;
  DDS_Topic *stringTopic_ = nullptr;

 private:
  template <typename Owner, typename T>
  static void forget(std::vector<std::pair<Owner *, T *>> &list, T *entity) {
    list.erase(std::remove_if(list.begin(), list.end(), [entity](const auto &e) { return e.second == entity; }),
               list.end());
  }

  std::vector<DDS_DomainParticipant *> participants_;
  std::vector<std::pair<DDS_DomainParticipant *, DDS_Topic *>> topics_;
  std::vector<std::pair<DDS_DomainParticipant *, DDS_Publisher *>> publishers_;
  std::vector<std::pair<DDS_DomainParticipant *, DDS_Subscriber *>> subscribers_;
  std::vector<std::pair<DDS_Publisher *, DDS_DataWriter *>> writers_;
  std::vector<std::pair<DDS_Subscriber *, DDS_DataReader *>> readers_;
};

}  // namespace korvane::test
