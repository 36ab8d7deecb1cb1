// Re-matching after a group's partition or a topic's topic data changed, on a real service: the
// subscriber's partition changed through the group's own property change moves every reader of it
// (enabled or not) and re-evaluates the enabled reader's matches, so a remote writer in the old
// partition is unmatched and matched again when the partition comes back; a topic-data change
// re-announces the topic's writers before its readers and no endpoint of another topic.
#include "presentation/service/matching/group_rematch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "presentation/service/core/service_listener_records.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/tests/service/reader_matching_fixture.h"
#include "presentation/tests/service/remote_endpoint_fixture.h"
#include "presentation/tests/service/service_entity_fixture.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_record.h"

namespace korvane::test {
namespace {

bool sameGuid(const MIGRtpsGuid &a, const MIGRtpsGuid &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The endpoints the local-endpoint configuration listener was told of, in order.
struct LocalConfigLog {
  PRESPsServiceLocalEndpointConfigListener listener{};
  std::vector<MIGRtpsGuid> changed;
  LocalConfigLog() {
    listener.onAfterLocalEndpointPropertyChanged = [](PRESPsServiceLocalEndpointConfigListener *l,
                                                      const MIGRtpsGuid *guid, const void *, REDAWorker *) {
      reinterpret_cast<LocalConfigLog *>(l)->changed.push_back(*guid);
    };
  }
};

// The matching pairs the service's status listener was told of, in order: '+' for a new pair,
// '-' for one that ended, each with its remote endpoint.
struct MatchingPairLog {
  PRESPsServiceStatusListener listener{};
  std::vector<std::pair<char, MIGRtpsGuid>> pairs;
  MatchingPairLog() {
    listener.listenerData = this;
    listener.onNewMatchingPair = [](void *data, const MIGRtpsGuid *, const MIGRtpsGuid *remote, REDAWorker *) {
      static_cast<MatchingPairLog *>(data)->pairs.emplace_back('+', *remote);
    };
    listener.onDeletedMatchingPair = [](void *data, const MIGRtpsGuid *, const MIGRtpsGuid *remote, REDAWorker *) {
      static_cast<MatchingPairLog *>(data)->pairs.emplace_back('-', *remote);
    };
  }
};

class GroupRematchTest : public RemoteEndpointFixtureOn<ReaderMatchingFixture> {
 protected:
  void SetUp() override {
    RemoteEndpointFixtureOn<ReaderMatchingFixture>::SetUp();
    if (HasFatalFailure()) return;
    participant_->postEnabled = 1;
    assertRemoteParticipant(remoteGuid(1, 0x02).prefix);
    service_->_localEndpointConfigListener.store(&config_.listener);
  }
  void TearDown() override {
    if (service_ != nullptr) {
      service_->_localEndpointConfigListener.store(nullptr);
      PRESPsService_setStatusListener(service_, nullptr, worker_);
    }
    RemoteEndpointFixtureOn<ReaderMatchingFixture>::TearDown();
  }
  // The subscriber's partition changed through the service's group property change.
  void setSubscriberPartition(const char *text, PRESSequenceOctet groupData = {}) {
    PRESPsReaderGroupProperty p;
    PRESPsReaderGroupProperty_initialize(&p);
    p.partition = {static_cast<uint32_t>(std::strlen(text) + 1), static_cast<uint32_t>(std::strlen(text)),
                   const_cast<char *>(text)};
    p.groupData = groupData;
    int failReason = 0;
    ASSERT_EQ(1, ops()->setGroupProperty(ops(), &failReason, subscriber_, &p, worker_)) << log_.text();
  }
  // The partition text a reader's record refers to ("" without one).
  std::string partitionOf(PRESLocalEndpoint *e) {
    char text[300] = {};
    PRESPartitionQosPolicy out{sizeof text, 0, text};
    EXPECT_EQ(1, PRESPsService_copyGroupPartition(service_, &out, &recordOf(e)->_groupPartition, worker_));
    return text;
  }
  // The re-matching events among the recorded posts, with their due times.
  std::vector<QEXNtpTime> modifyEvents(const RecordingGenerator &g) {
    std::vector<QEXNtpTime> times;
    for (const RecordingGenerator::Post &p : g.posts) {
      if (p.listener == &service_->eventListeners.modifyLocalEndpoint.base) times.push_back(p.time);
    }
    return times;
  }
  int32_t matchedCount(PRESLocalEndpoint *e) { return recordOf(e)->statuses.subscriptionMatch.currentCount; }
  // The position of a line's first occurrence in the log from position from on (npos without one).
  size_t logPosition(const std::string &text, size_t from = 0) { return log_.text().find(text, from); }
  LocalConfigLog config_;
  MatchingPairLog pairs_;
};

TEST_F(GroupRematchTest, APartitionChangeUnmatchesAndRematchesARemoteWriterAndMovesDisabledReadersToo) {
  PRESLocalEndpoint *disabled = addReader();
  ASSERT_NE(nullptr, disabled);
  disabled->parent.state.store(PRES_ENTITY_STATE_CREATED);
  subscriber_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  ASSERT_NO_FATAL_FAILURE(setSubscriberPartition("A"));
  EXPECT_EQ("A", partitionOf(reader_));
  const MIGRtpsGuid g = remoteGuid(1, 0x02);
  PRESPsRemoteWriterProperty w = writer("Squares");
  std::string a = "A";
  w.parameter.partitionQosPolicy = {2, 1, a.data()};
  ASSERT_EQ(1, assertRemote(g, &w)) << log_.text();
  fireEvents();
  ASSERT_EQ(1, matchedCount(reader_)) << log_.text();

  PRESPsService_setStatusListener(service_, &pairs_.listener, worker_);
  log_.clear();
  config_.changed.clear();
  ASSERT_NO_FATAL_FAILURE(setSubscriberPartition("B"));
  EXPECT_EQ("B", partitionOf(reader_));
  EXPECT_EQ("B", partitionOf(disabled)) << "a disabled reader follows its group's partition";
  ASSERT_EQ(1u, config_.changed.size()) << "only the enabled reader is re-announced";
  EXPECT_TRUE(sameGuid(config_.changed[0], reader_->parent.guid));
  fireEvents();
  EXPECT_EQ(0, matchedCount(reader_)) << log_.text();

  ASSERT_NO_FATAL_FAILURE(setSubscriberPartition("A"));
  EXPECT_EQ("A", partitionOf(disabled));
  fireEvents();
  EXPECT_EQ(1, matchedCount(reader_)) << log_.text();
  EXPECT_EQ(0, partitionReferenceCount(service_, worker_, "B")) << "nothing holds the old partition";
  // The active match ended, then a new one started, both with the remote writer.
  ASSERT_EQ(2u, pairs_.pairs.size()) << log_.text();
  EXPECT_EQ('-', pairs_.pairs[0].first);
  EXPECT_EQ('+', pairs_.pairs[1].first);
  EXPECT_TRUE(sameGuid(g, pairs_.pairs[0].second));
  EXPECT_TRUE(sameGuid(g, pairs_.pairs[1].second));
  const size_t deleted = logPosition("reader liveliness change to ACTIVE_DELETED");
  ASSERT_NE(std::string::npos, deleted) << log_.text();
  EXPECT_NE(std::string::npos, logPosition("reader liveliness change to NEW ACTIVE", deleted)) << log_.text();
  EXPECT_EQ(0, log_.count("INACTIVE_DROPPED")) << log_.text();
}

// A change of the group data alone re-announces the enabled reader but posts no re-matching event
// and leaves its partition; a partition change posts one, due now on the participant's clock.
TEST_F(GroupRematchTest, GroupDataAloneIsAnnouncedWithoutRematchingAPartitionChangeRematchesNow) {
  subscriber_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  ASSERT_NO_FATAL_FAILURE(setSubscriberPartition("A"));
  config_.changed.clear();
  uint8_t data[] = {4, 2};
  {
    RecordingGenerator events(service_->_facade);
    ASSERT_NO_FATAL_FAILURE(setSubscriberPartition("A", PRESSequenceOctet{sizeof data, sizeof data, data}));
    EXPECT_EQ(1u, config_.changed.size()) << log_.text();
    EXPECT_TRUE(modifyEvents(events).empty());
    EXPECT_EQ("A", partitionOf(reader_));
  }
  {
    RecordingGenerator events(service_->_facade);
    ASSERT_NO_FATAL_FAILURE(setSubscriberPartition("B", PRESSequenceOctet{sizeof data, sizeof data, data}));
    const std::vector<QEXNtpTime> times = modifyEvents(events);
    ASSERT_EQ(1u, times.size()) << log_.text();
    EXPECT_EQ(manual_.now.sec, times[0].sec) << "a reader's re-evaluation is due now";
  }
}

// A partition of 255 characters, the most a partition text holds, reaches the readers and their
// announcement.
TEST_F(GroupRematchTest, APartitionOf255CharactersIsCarried) {
  subscriber_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  const std::string longest(255, 'p');
  ASSERT_NO_FATAL_FAILURE(setSubscriberPartition(longest.c_str()));
  EXPECT_EQ(longest, partitionOf(reader_));
  EXPECT_EQ(1u, config_.changed.size()) << log_.text();
  EXPECT_FALSE(log_.contains("copy partition")) << log_.text();
}

// A topic-data change re-announces the enabled endpoints of that topic type, writers first, and no
// endpoint of another topic type.
TEST_F(GroupRematchTest, TopicDataReannouncesTheTopicsWritersBeforeItsReaders) {
  PRESLocalEndpoint *otherTopic = addReader();
  ASSERT_NE(nullptr, otherTopic);
  reinterpret_cast<PRESPsReader *>(otherTopic)->topicTypeWR = circlesType_;
  int failReason = 0;
  PRESGroup *publisher = ops()->createGroup(ops(), &failReason, nullptr, 0x08, nullptr, nullptr, 0, nullptr, worker_);
  ASSERT_NE(nullptr, publisher) << log_.text();
  PRESLocalEndpoint *w = ops()->createLocalEndpoint(ops(), &failReason, nullptr, publisher, &topic_->localTopicWR,
                                                    &typePlugin_, 0x02, nullptr, nullptr, 0, worker_);
  ASSERT_NE(nullptr, w) << log_.text();
  reinterpret_cast<PRESPsWriter *>(w)->topicTypeWR = squaresType_;
  w->parent.state.store(PRES_ENTITY_STATE_ENABLED);

  uint8_t data[] = {7, 7};
  const PRESSequenceOctet topicData{sizeof data, sizeof data, data};
  // The reader fixture's endpoints carry the topic type's names.
  EXPECT_EQ(1, PRESPsService_notifyOfTopicDataChangeWithStrings(service_, &squaresType_, &topicData, "Squares", "Shape",
                                                                worker_))
      << log_.text();
  ASSERT_EQ(2u, config_.changed.size()) << log_.text();
  EXPECT_TRUE(sameGuid(config_.changed[0], w->parent.guid)) << "the writer first";
  EXPECT_TRUE(sameGuid(config_.changed[1], reader_->parent.guid));
  w->parent.state.store(PRES_ENTITY_STATE_CREATED);
}

}  // namespace
}  // namespace korvane::test
