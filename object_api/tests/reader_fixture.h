// A fixture for the reader side of the object interface: participants made through the object
// interface's factory (deleted with their contents at the end), String topics and readers on
// them, and a peer participant of the function interface's own factory whose String writer
// writes to them over UDPv4 on the loopback interface.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/pubsub/data_writer_write.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_publisher.h"
#include "korvane/object_data_reader.h"
#include "korvane/object_subscriber.h"
#include "korvane/object_topic.h"
#include "object_api/tests/domain_participant_fixture.h"

namespace korvane::test {

class ReaderFixture : public DomainParticipantFixture {
 protected:
  void TearDown() override {
    // Only a test that made peers asks for the function interface's factory (asking makes one).
    if (!peers_.empty()) {
      DDS_DomainParticipantFactory *peerFactory = DDS_DomainParticipantFactory_get_instance();
      for (DDS_DomainParticipant *p : peers_) {
        EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
        EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(peerFactory, p), DDS_RETCODE_OK);
      }
      EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
    }
    DomainParticipantFixture::TearDown();
  }

  // An object-interface participant on the test ports; with discover set it finds the peers of
  // this process on the loopback interface and runs its built-in entities; adjust changes its QoS.
  DDSDomainParticipant *participant(bool discover = false,
                                    const std::function<void(DDS_DomainParticipantQos *)> &adjust = {}) {
    if (!discover && !adjust) return create(qos_);
    DDS_DomainParticipantQos qos;
    initializeTestParticipantQos(&qos, factory_->get_c_factoryI(), base_);
    if (discover) {
      EXPECT_TRUE(findPeersOnLoopback(&qos, 100000000));
    } else {
      disableTestBuiltinEntities(&qos);
    }
    if (adjust) adjust(&qos);
    DDSDomainParticipant *p = create(qos);
    DDS_DomainParticipantQos_finalize(&qos);
    return p;
  }
  // A participant of the function interface's own factory that finds the others on the loopback.
  DDS_DomainParticipant *peer(const std::function<void(DDS_DomainParticipantQos *)> &adjust = {}) {
    DDS_DomainParticipantFactory *peerFactory = DDS_DomainParticipantFactory_get_instance();
    DDS_DomainParticipantQos qos;
    initializeTestParticipantQos(&qos, peerFactory, base_);
    EXPECT_TRUE(findPeersOnLoopback(&qos, 100000000));
    if (adjust) adjust(&qos);
    DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant(peerFactory, 0, &qos, nullptr,
                                                                              DDS_STATUS_MASK_NONE);
    DDS_DomainParticipantQos_finalize(&qos);
    if (p != nullptr) peers_.push_back(p);
    return p;
  }
  // A reliable, keep-all String writer of the peer on topic_name.
  static DDS_DataWriter *peerStringWriter(DDS_DomainParticipant *p, const char *topic_name) {
    if (DDS_StringTypeSupport_register_type(p, "DDS::String") != DDS_RETCODE_OK) return nullptr;
    DDS_Topic *topic = DDS_DomainParticipant_create_topic(p, topic_name, "DDS::String", &DDS_TOPIC_QOS_DEFAULT,
                                                          nullptr, DDS_STATUS_MASK_NONE);
    DDS_Publisher *publisher =
        DDS_DomainParticipant_create_publisher(p, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    if (topic == nullptr || publisher == nullptr) return nullptr;
    DDS_DataWriterQos wq;
    EXPECT_EQ(DDS_DataWriterQos_initialize(&wq), DDS_RETCODE_OK);
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    DDS_DataWriter *w = DDS_Publisher_create_datawriter(publisher, topic, &wq, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataWriterQos_finalize(&wq);
    return w;
  }
  static DDS_ReturnCode_t writeText(DDS_DataWriter *w, const char *text) {
    return DDS_DataWriter_write_untyped_generalI(w, nullptr, nullptr, &text, &DDS_HANDLE_NIL);
  }
  static DDSTopic *stringTopic(DDSDomainParticipant *p, const char *name) {
    return p->create_topic(name, "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  }
  // rq (to be finalized by the caller) made reliable and keep-all.
  static void reliableQos(DDS_DataReaderQos &rq) {
    EXPECT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
    rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  }
  // Waits up to 10 s for the peer's writer and reader to match.
  static void awaitMatch(DDS_DataWriter *writer, DDSDataReader *reader) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      DDS_PublicationMatchedStatus pub;
      DDS_SubscriptionMatchedStatus sub;
      ASSERT_EQ(DDS_DataWriter_get_publication_matched_status(writer, &pub), DDS_RETCODE_OK);
      ASSERT_EQ(reader->get_subscription_matched_status(sub), DDS_RETCODE_OK);
      if (pub.current_count >= 1 && sub.current_count >= 1) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer and the reader did not match";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::vector<DDS_DomainParticipant *> peers_;
};

}  // namespace korvane::test
