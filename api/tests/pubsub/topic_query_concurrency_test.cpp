// What another participant sees of a reader's topic queries: the announcement its
// "DDSServiceRequest" reader (topic queries only) shows while the query lives, and the disposed
// instance once the query is deleted, also when the reader's contained entities go. The two
// participants discover each other on the loopback interface (receive and event threads).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_implicit.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/topic_query.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_service_request_endpoints.h"
#include "korvane/dds_topic_query.h"

namespace korvane::test {
namespace {

std::string hex(const uint8_t *octets, size_t n) {
  std::string s;
  char two[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", octets[i]);
    s += two;
  }
  return s;
}

bool eventually(const std::function<bool()> &done, int seconds = 15) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void setExpression(DDS_TopicQuerySelection *s, const char *expression, std::initializer_list<const char *> parameters) {
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize(s));
  ASSERT_NE(DDS_String_replace(&s->filter_expression, expression), nullptr);
  const auto n = static_cast<DDS_Long>(parameters.size());
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&s->filter_parameters, n, n));
  DDS_Long i = 0;
  for (const char *p : parameters) ASSERT_NE(DDS_String_replace(DDS_StringSeq_get_reference(&s->filter_parameters, i++), p), nullptr);
}

class TopicQueryPeerTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    ASSERT_TRUE(findPeersOnLoopback(qos, 300000000));
  }
  void SetUp() override {
    PubSubFixture::SetUp();
    if (HasFatalFailure()) return;
    subscriber_ = createSubscriber();
    ASSERT_NE(subscriber_, nullptr);
    reader_ = createReader(subscriber_, keyedTopic_);
    ASSERT_NE(reader_, nullptr);
    queried_.push_back(reader_);
  }
  // A reader is deleted only without queries: whatever a failed test left goes first.
  void TearDown() override {
    for (DDS_DataReader *r : queried_) EXPECT_EQ(DDS_DataReader_delete_contained_entities(r), DDS_RETCODE_OK);
    PubSubFixture::TearDown();
  }
  DDS_DataReader *queriedReader(DDS_Subscriber *subscriber, DDS_TopicDescription *description) {
    DDS_DataReader *r = DDS_Subscriber_create_datareader(subscriber, description, &DDS_DATAREADER_QOS_DEFAULT, nullptr,
                                                         DDS_STATUS_MASK_NONE);
    if (r != nullptr) queried_.push_back(r);
    return r;
  }
  void deleteQueriedReader(DDS_DataReader *r) {
    queried_.erase(std::remove(queried_.begin(), queried_.end(), r), queried_.end());
    forgetReader(r);
    EXPECT_EQ(DDS_Subscriber_delete_datareader(DDS_DataReader_get_subscriber(r), r), DDS_RETCODE_OK);
  }

  DDS_Subscriber *subscriber_ = nullptr;
  DDS_DataReader *reader_ = nullptr;
  std::vector<DDS_DataReader *> queried_;
};

// What another participant's "DDSServiceRequest" reader (topic queries only) shows of this
// participant's queries: the request while the query lives, the disposed instance once deleted,
// also when the reader goes with its queries.
TEST_F(TopicQueryPeerTest, AnotherParticipantSeesTheAnnouncementAndItsDisposal) {
  DDS_DomainParticipant *peer = makeParticipant();
  ASSERT_NE(peer, nullptr);
  DDS_DataReader *requests = DDS_DomainParticipant_lookup_builtin_service_request_readerI(peer, 1);
  ASSERT_NE(requests, nullptr);
  DDS_ServiceRequestDataReader *typed = DDS_ServiceRequestDataReader_narrow(requests);
  ASSERT_NE(typed, nullptr);
  // The announcements are written once: the peer's channel reader is matched first.
  DDS_DataReader *core = DDS_DomainParticipant_get_core_service_request_reader(peer, DDS_BOOLEAN_FALSE);
  ASSERT_NE(core, nullptr);
  const bool matched = eventually([&] {
    DDS_SubscriptionMatchedStatus m;
    return DDS_DataReader_get_subscription_matched_status(core, &m) == DDS_RETCODE_OK && m.current_count >= 1;
  });
  ASSERT_TRUE(matched) << "the peer never matched";
  DDS_ServiceRequestSeq data;
  DDS_SampleInfoSeq infos;
  // The samples of the instance with that GUID, read (not taken) into data and infos.
  const auto readOf = [&](const DDS_GUID_t &guid) -> int {
    if (DDS_ServiceRequestDataReader_read_or_take(typed, &data, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                                  DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE,
                                                  DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
      return -1;
    }
    int at = -1;
    for (int i = 0; i < data.length(); ++i) {
      DDS_ServiceRequest key;
      if (DDS_ServiceRequestDataReader_get_key_value(typed, &key, &infos[i].instance_handle) == DDS_RETCODE_OK &&
          std::memcmp(key.instance_id.value, guid.value, 16) == 0) {
        at = i;
      }
    }
    return at;
  };
  DDS_TopicQuerySelection s;
  ASSERT_NO_FATAL_FAILURE(setExpression(&s, "key = %0", {"'k2'"}));
  DDS_TopicQuery *query = DDS_DataReader_create_topic_query(reader_, &s);
  ASSERT_NE(query, nullptr);
  DDS_GUID_t guid{};
  ASSERT_EQ(DDS_TopicQuery_get_guid(query, &guid), DDS_RETCODE_OK);
  int at = -1;
  ASSERT_TRUE(eventually([&] { return (at = readOf(guid)) >= 0 && infos[at].valid_data; })) << "no request seen";
  EXPECT_EQ(data[at].service_id, 1);
  DDS_TopicQueryData body;
  ASSERT_TRUE(DDS_TopicQueryHelper_topic_query_data_from_service_request(&body, &data[at]));
  EXPECT_STREQ(body.topic_query_selection.filter_expression, "key = %0");
  EXPECT_STREQ(body.topic_query_selection.filter_class_name, "DDSSQL");
  EXPECT_STREQ(body.topic_name, kKeyedTopic);
  DDS_GUID_t own{};
  DDS_Entity_get_guid(&reader_->_entity, &own);
  EXPECT_EQ(hex(body.original_related_reader_guid.value, 16), hex(own.value, 16));
  EXPECT_EQ(hex(infos[at].related_subscription_guid.value, 16), hex(own.value, 16));
  ASSERT_EQ(DDS_ServiceRequestDataReader_return_loan(typed, &data, &infos), DDS_RETCODE_OK);

  ASSERT_EQ(DDS_DataReader_delete_topic_query(reader_, query), DDS_RETCODE_OK);
  EXPECT_TRUE(eventually([&] {
    at = readOf(guid);
    const bool disposed = at >= 0 && infos[at].instance_state == DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE;
    DDS_ServiceRequestDataReader_return_loan(typed, &data, &infos);
    return disposed;
  })) << "the deletion was not seen as a dispose";

  // A reader whose contained entities go takes its queries' announcements with it.
  DDS_DataReader *leaving = queriedReader(subscriber_, DDS_Topic_as_topicdescription(keyedTopic_));
  ASSERT_NE(leaving, nullptr);
  DDS_TopicQuery *left = DDS_DataReader_create_topic_query(leaving, &DDS_TOPIC_QUERY_ALL_SELECTION);
  ASSERT_NE(left, nullptr);
  DDS_GUID_t leftGuid{};
  ASSERT_EQ(DDS_TopicQuery_get_guid(left, &leftGuid), DDS_RETCODE_OK);
  ASSERT_TRUE(eventually([&] {
    at = readOf(leftGuid);
    const bool alive = at >= 0 && infos[at].valid_data;
    DDS_ServiceRequestDataReader_return_loan(typed, &data, &infos);
    return alive;
  }));
  ASSERT_EQ(DDS_DataReader_delete_contained_entities(leaving), DDS_RETCODE_OK);
  deleteQueriedReader(leaving);
  EXPECT_TRUE(eventually([&] {
    at = readOf(leftGuid);
    const bool disposed = at >= 0 && infos[at].instance_state == DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE;
    DDS_ServiceRequestDataReader_return_loan(typed, &data, &infos);
    return disposed;
  })) << "the reader's deletion did not dispose its query's announcement";
}

}  // namespace
}  // namespace korvane::test
