// Durable subscriptions of a participant: the role-name key, the refused arguments, the writer,
// topic and publisher made on first need with their QoS, what a second participant's reader of
// "DDSVirtualSubscription" sees of a register and a delete, and a first register whose
// allocations fail in turn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_virtual_subscriptions.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_topic_listener.h"
#include "korvane/dds_participant_durable_subscriptions.h"
#include "korvane/dds_virtual_subscription.h"
#include "platform/tests/heap_failure.h"

namespace korvane::test {
namespace {

using VS = DDS_VirtualSubscriptionBuiltinTopicData;

std::string hex(const void *p, size_t n) {
  std::string out;
  char two[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", static_cast<const uint8_t *>(p)[i]);
    out += two;
  }
  return out;
}

bool eventually(const std::function<bool()> &done, int seconds = 15) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A group that owns its role name.
struct Group {
  DDS_EndpointGroup_t g;
  Group(const std::string &role, DDS_Long quorum) {
    g.role_name = DDS_String_dup(role.c_str());
    g.quorum_count = quorum;
  }
};

// The key of a role name is the digest of its characters, copied into the words as it stands
// (checked against RFC 1321 digests computed elsewhere).
TEST(VirtualSubscriptionKey, IsTheMd5OfTheRoleNameInMemoryOrder) {
  struct Row {
    std::string role;
    const char *digest;
  };
  for (const Row &r : {Row{"", "d41d8cd98f00b204e9800998ecf8427e"}, Row{"station", "e8ed3f2846110837f3adb8015ccad5ec"},
                       Row{std::string(600, 'x'), "2bfac1bb871236a26c9bbc8389d00b83"}}) {
    DDS_BuiltinTopicKey_t key{};
    DDS_DomainParticipant_virtual_subscription_keyI(&key, r.role.c_str());
    EXPECT_EQ(hex(key.value, 16), r.digest) << r.role.size() << " characters";
  }
}

class VirtualSubscriptionTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    ASSERT_TRUE(findPeersOnLoopback(qos, 300000000));
  }
  bool hasTopic(DDS_DomainParticipant *p) {
    return DDS_DomainParticipant_lookup_topicdescription(p, DDS_VIRTUAL_SUBSCRIPTION_TOPIC_NAME) != nullptr;
  }
};

TEST_F(VirtualSubscriptionTest, MissingArgumentsAreRefused) {
  Group station("station", 2);
  DDS_EndpointGroup_t noRole;
  struct Row {
    const char *logged;
    std::function<DDS_ReturnCode_t()> call;
  };
  for (const Row &r : {Row{"self", [&] { return DDS_DomainParticipant_register_durable_subscription(nullptr, &station.g, "T"); }},
                       Row{"group", [&] { return DDS_DomainParticipant_register_durable_subscription(participant_, nullptr, "T"); }},
                       Row{"group", [&] { return DDS_DomainParticipant_register_durable_subscription(participant_, &noRole, "T"); }},
                       Row{"topic_name", [&] { return DDS_DomainParticipant_register_durable_subscription(participant_, &station.g, nullptr); }},
                       Row{"self", [&] { return DDS_DomainParticipant_delete_durable_subscription(nullptr, &station.g); }},
                       Row{"group", [&] { return DDS_DomainParticipant_delete_durable_subscription(participant_, &noRole); }}}) {
    ApiLogCapture log;
    EXPECT_EQ(r.call(), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.contains(std::string("Bad parameter: ") + r.logged)) << log.text();
  }
  EXPECT_EQ(participant_->_virtualSubscriptionWriter, nullptr);
  EXPECT_FALSE(hasTopic(participant_));
}

// The first register makes the writer with the QoS it needs; the peer's reliable transient-local
// reader sees each durable subscription as one instance of its role name, and its deletion as the
// instance's disposal.
TEST_F(VirtualSubscriptionTest, APeerReaderSeesRegistrationsByRoleAndTheirDeletion) {
  Group station("station", 2);
  ASSERT_EQ(DDS_DomainParticipant_register_durable_subscription(participant_, &station.g, "LotTopic"), DDS_RETCODE_OK);
  DDS_DataWriter *writer = participant_->_virtualSubscriptionWriter;
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(participant_->_virtualSubscriptionPublisher, nullptr);
  ASSERT_NE(participant_->_virtualSubscriptionTopic, nullptr);
  EXPECT_TRUE(hasTopic(participant_));
  DDS_DataWriterQos wq;
  ASSERT_EQ(DDS_DataWriter_get_qos(writer, &wq), DDS_RETCODE_OK);
  EXPECT_EQ(wq.durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  EXPECT_EQ(wq.reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
  EXPECT_EQ(wq.destination_order.kind, DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS);
  EXPECT_EQ(wq.resource_limits.max_samples_per_instance, 1);
  EXPECT_FALSE(wq.writer_data_lifecycle.autodispose_unregistered_instances);
  EXPECT_TRUE(wq.protocol.serialize_key_with_dispose);
  EXPECT_TRUE(wq.protocol.vendor_specific_entity);
  DDS_DataWriterQos_finalize(&wq);
  DDS_PublisherQos pq;
  ASSERT_EQ(DDS_Publisher_get_qos(participant_->_virtualSubscriptionPublisher, &pq), DDS_RETCODE_OK);
  EXPECT_TRUE(pq.protocol.vendor_specific_entity);
  DDS_PublisherQos_finalize(&pq);
  DDS_TopicQos tq;
  ASSERT_EQ(DDS_Topic_get_qos(participant_->_virtualSubscriptionTopic, &tq), DDS_RETCODE_OK);
  EXPECT_TRUE(tq.protocol.vendor_specific_entity);
  DDS_TopicQos_finalize(&tq);

  DDS_DomainParticipant *peer = makeParticipant();
  ASSERT_NE(peer, nullptr);
  ASSERT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_register_type(peer, DDS_VIRTUAL_SUBSCRIPTION_TYPE_NAME),
            DDS_RETCODE_OK);
  DDS_Topic *topic = createTopic(peer, DDS_VIRTUAL_SUBSCRIPTION_TOPIC_NAME, DDS_VIRTUAL_SUBSCRIPTION_TYPE_NAME);
  ASSERT_NE(topic, nullptr);
  DDS_Subscriber *subscriber = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, peer);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReaderQos rq;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
  rq.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  DDS_DataReader *untyped = createReader(subscriber, topic, &rq);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_NE(untyped, nullptr);
  DDS_VirtualSubscriptionBuiltinTopicDataDataReader *reader = DDS_VirtualSubscriptionBuiltinTopicDataDataReader_narrow(untyped);
  ASSERT_NE(reader, nullptr);

  DDS_BuiltinTopicKey_t stationKey{};
  DDS_DomainParticipant_virtual_subscription_keyI(&stationKey, "station");
  DDS_VirtualSubscriptionBuiltinTopicDataSeq data;
  DDS_SampleInfoSeq infos;
  // Takes what arrived; the last valid sample and the last instance state seen of the station.
  VS last;
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicData_initialize(&last));
  int valid = 0;
  DDS_InstanceStateKind state = DDS_ALIVE_INSTANCE_STATE;
  DDS_InstanceHandle_t stationInstance = DDS_HANDLE_NIL;
  bool instanceSeen = false;
  const auto takeAll = [&] {
    const DDS_ReturnCode_t rc = DDS_VirtualSubscriptionBuiltinTopicDataDataReader_take(
        reader, &data, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
    if (rc == DDS_RETCODE_NO_DATA) {
      EXPECT_EQ(data.length(), 0);
      return;
    }
    ASSERT_EQ(rc, DDS_RETCODE_OK);
    EXPECT_FALSE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_has_ownership(&data)) << "a loan";
    for (DDS_Long i = 0; i < data.length(); ++i) {
      const DDS_SampleInfo &info = infos[i];
      state = info.instance_state;
      if (!instanceSeen) stationInstance = info.instance_handle;
      instanceSeen = true;
      EXPECT_EQ(DDS_InstanceHandle_equals(&stationInstance, &info.instance_handle), DDS_BOOLEAN_TRUE)
          << "one role name, one instance";
      if (info.valid_data) {
        ++valid;
        EXPECT_NE(DDS_VirtualSubscriptionBuiltinTopicData_copy(&last, DDS_VirtualSubscriptionBuiltinTopicDataSeq_get_reference(&data, i)), nullptr);
      }
    }
    ASSERT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataDataReader_return_loan(reader, &data, &infos), DDS_RETCODE_OK);
  };
  ASSERT_TRUE(eventually([&] {
    takeAll();
    return valid >= 1;
  })) << "the registration never arrived";
  EXPECT_EQ(hex(last.key.value, 16), hex(stationKey.value, 16));
  EXPECT_STREQ(last.topic_name, "LotTopic");
  EXPECT_STREQ(last.name, "station");
  EXPECT_EQ(last.quorum, 2);

  // The same role on another topic with another quorum: the same instance, updated.
  Group again("station", 3);
  ASSERT_EQ(DDS_DomainParticipant_register_durable_subscription(participant_, &again.g, "OtherTopic"), DDS_RETCODE_OK);
  EXPECT_EQ(participant_->_virtualSubscriptionWriter, writer) << "the writer is made once";
  ASSERT_TRUE(eventually([&] {
    takeAll();
    return valid >= 2;
  }));
  EXPECT_STREQ(last.topic_name, "OtherTopic");
  EXPECT_EQ(last.quorum, 3);

  ASSERT_EQ(DDS_DomainParticipant_delete_durable_subscription(participant_, &station.g), DDS_RETCODE_OK);
  EXPECT_TRUE(eventually([&] {
    takeAll();
    return state == DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE;
  })) << "the deletion was not seen as a dispose";
  // A role never registered still names a key to dispose.
  Group unknown("never registered", 1);
  EXPECT_EQ(DDS_DomainParticipant_delete_durable_subscription(participant_, &unknown.g), DDS_RETCODE_OK);
}

// Every allocation of a first register failing in turn: a refused register leaves no virtual
// subscription writer, topic or publisher, and the next one starts over.
TEST_F(VirtualSubscriptionTest, AFailedFirstRegisterLeavesNoTopicOrPublisher) {
  Group station("station", 1);
  DDS_DomainParticipant *p = makeParticipant();
  ASSERT_NE(p, nullptr);
  // The type stays registered after the first attempt: count over a participant that has it.
  ASSERT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_register_type(p, DDS_VIRTUAL_SUBSCRIPTION_TYPE_NAME),
            DDS_RETCODE_OK);
  const auto forget = [&] {
    if (p->_virtualSubscriptionWriter == nullptr) return;
    ASSERT_EQ(DDS_Publisher_delete_datawriter(p->_virtualSubscriptionPublisher, p->_virtualSubscriptionWriter),
              DDS_RETCODE_OK);
    p->_virtualSubscriptionWriter = nullptr;
    ASSERT_EQ(DDS_DomainParticipant_delete_publisher(p, p->_virtualSubscriptionPublisher), DDS_RETCODE_OK);
    p->_virtualSubscriptionPublisher = nullptr;
    ASSERT_EQ(DDS_DomainParticipant_delete_topic(p, p->_virtualSubscriptionTopic), DDS_RETCODE_OK);
    p->_virtualSubscriptionTopic = nullptr;
  };
  const int64_t allocations = countAllocations([&] {
    ASSERT_EQ(DDS_DomainParticipant_register_durable_subscription(p, &station.g, "T"), DDS_RETCODE_OK);
  });
  ASSERT_NO_FATAL_FAILURE(forget());
  ASSERT_GT(allocations, 0);
  int refused = 0;
  bool writerStepSeen = false;
  for (int64_t n = 0; n < allocations; ++n) {
    DDS_ReturnCode_t rc = DDS_RETCODE_OK;
    ApiLogCapture log;
    failAllocation(n, [&] { rc = DDS_DomainParticipant_register_durable_subscription(p, &station.g, "T"); });
    if (rc == DDS_RETCODE_OK) {
      ASSERT_NO_FATAL_FAILURE(forget());
      continue;
    }
    ++refused;
    if (p->_virtualSubscriptionWriter != nullptr) {
      // The writer was made; the sample or the write failed.
      ASSERT_NO_FATAL_FAILURE(forget());
      continue;
    }
    if (log.contains("!create virtual subscription datawriter")) writerStepSeen = true;
    EXPECT_TRUE(log.contains("Failed to create virtual subscription datawriter")) << n << log.text();
    EXPECT_EQ(p->_virtualSubscriptionTopic, nullptr) << "allocation " << n;
    EXPECT_EQ(p->_virtualSubscriptionPublisher, nullptr) << "allocation " << n;
    EXPECT_FALSE(hasTopic(p)) << "allocation " << n;
  }
  EXPECT_GT(refused, 0);
  EXPECT_TRUE(writerStepSeen) << "no failure reached the writer's creation";
  EXPECT_EQ(DDS_DomainParticipant_register_durable_subscription(p, &station.g, "T"), DDS_RETCODE_OK);
}

// The typed endpoints of the sample: narrowing checks the type name, an empty take gives NO_DATA
// and an empty sequence, and sequences never lent go back without a call.
TEST_F(VirtualSubscriptionTest, TypedEndpointsNarrowByTypeNameAndTakeNothingFromAnEmptyReader) {
  ASSERT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_register_type(participant_,
                                                                             DDS_VIRTUAL_SUBSCRIPTION_TYPE_NAME),
            DDS_RETCODE_OK);
  DDS_Topic *topic = createTopic(participant_, "Subscriptions", DDS_VIRTUAL_SUBSCRIPTION_TYPE_NAME);
  ASSERT_NE(topic, nullptr);
  DDS_Subscriber *subscriber = createSubscriber();
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(subscriber, nullptr);
  ASSERT_NE(publisher, nullptr);
  DDS_DataReader *other = createReader(subscriber, keyedTopic_);
  DDS_DataWriter *otherWriter = createWriter(publisher, keyedTopic_);
  DDS_DataReader *own = createReader(subscriber, topic);
  DDS_DataWriter *ownWriter = createWriter(publisher, topic);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(ownWriter, nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataDataReader_narrow(other), nullptr);
    EXPECT_TRUE(log.contains("wrong type reader")) << log.text();
    EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataDataWriter_narrow(otherWriter), nullptr);
    EXPECT_TRUE(log.contains("wrong type writer")) << log.text();
  }
  DDS_VirtualSubscriptionBuiltinTopicDataDataReader *reader = DDS_VirtualSubscriptionBuiltinTopicDataDataReader_narrow(own);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataDataReader_as_datareader(reader), own);
  EXPECT_NE(DDS_VirtualSubscriptionBuiltinTopicDataDataWriter_narrow(ownWriter), nullptr);
  DDS_VirtualSubscriptionBuiltinTopicDataSeq data;
  DDS_SampleInfoSeq infos;
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataDataReader_take(reader, &data, &infos, DDS_LENGTH_UNLIMITED,
                                                                  DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                                                  DDS_ANY_INSTANCE_STATE),
            DDS_RETCODE_NO_DATA);
  EXPECT_EQ(data.length(), 0);
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataDataReader_return_loan(reader, &data, &infos), DDS_RETCODE_OK);
  // A written sample comes back through the typed take into a sequence that owns its slots.
  DDS_VirtualSubscriptionBuiltinTopicDataDataWriter *writer = DDS_VirtualSubscriptionBuiltinTopicDataDataWriter_narrow(ownWriter);
  VS sample;
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicData_initialize(&sample));
  strcpy(sample.topic_name, "T");
  strcpy(sample.name, "role");
  sample.quorum = 4;
  // The writer keeps nothing for late readers and the reader is best effort: write once each has
  // matched the other (the reader drops what comes from a writer it does not know yet).
  ASSERT_TRUE(eventually([&] {
    DDS_PublicationMatchedStatus m;
    DDS_SubscriptionMatchedStatus r;
    return DDS_DataWriter_get_publication_matched_status(ownWriter, &m) == DDS_RETCODE_OK && m.current_count >= 1 &&
           DDS_DataReader_get_subscription_matched_status(own, &r) == DDS_RETCODE_OK && r.current_count >= 1;
  }));
  ASSERT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataDataWriter_write(writer, &sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_set_maximum(&data, 2));
  ASSERT_TRUE(DDS_SampleInfoSeq_set_maximum(&infos, 2));
  DDS_ReturnCode_t taken = DDS_RETCODE_NO_DATA;
  ASSERT_TRUE(eventually([&] {
    taken = DDS_VirtualSubscriptionBuiltinTopicDataDataReader_take(reader, &data, &infos, 2, DDS_ANY_SAMPLE_STATE,
                                                                   DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
    return taken != DDS_RETCODE_NO_DATA;
  }, 5));
  ASSERT_EQ(taken, DDS_RETCODE_OK);
  ASSERT_EQ(data.length(), 1);
  EXPECT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_has_ownership(&data));
  EXPECT_STREQ(DDS_VirtualSubscriptionBuiltinTopicDataSeq_get_reference(&data, 0)->name, "role");
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataSeq_get_reference(&data, 0)->quorum, 4);
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataDataReader_return_loan(reader, &data, &infos), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
