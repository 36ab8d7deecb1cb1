// A changed writer property applied directly on the fixture writer, as the property-change frame
// will call it around its copy: the immutable flow controller of a disabled writer, the
// reliable-queue status at new watermarks, a lifespan-only change, and what the reliable writer
// service is told.
#include "presentation/service/endpoints/writer_property_change.h"

#include <gtest/gtest.h>

#include <string>

#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/service/endpoints/final_writer_property.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/group_record.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/writer_queue_status.h"

namespace korvane::test {
namespace {

// Runs a writer property change against a fixture writer and checks its recorded effects:
// properties handed to the protocol services, posted events, queue status, the failure code and
// the log. The tests go through change(), which brackets a caller's edit of rw_ between the begin
// and apply calls and carries one remembered snapshot from the first to the second. property_ is
// the request that begin sees, while the edit goes straight into rw_, so a test must set whichever
// side it means to exercise. announcement_ is null here; a derived fixture points it at a record,
// and the same helper then passes that to apply.
class WriterPropertyChangeTest : public WriterFixture {
 protected:
  void SetUp() override {
    WriterFixture::SetUp();
    // A fatal assertion in the base SetUp ends that function but not this one, so without this
    // return the lines below could work on a writer that was not built.
    if (HasFatalFailure()) return;
    rw_->_resourceLimits.maxSamples = -1;
    rw_->_reliableWriter.maxSendWindowSize = -1;
    rw_->_currentSendWindowSize = -1;
    // The tests count against these two marks: five writes stay under 10, and a drop from 12 to 0
    // passes 2.
    rw_->_reliableWriter.highWatermark = 10;
    rw_->_reliableWriter.lowWatermark = 2;
    // The normal and fast periods differ (3 s and 1 s) so that a test can tell from the seconds
    // which of them was sent.
    rw_->_reliableWriter.heartbeatPeriod = {3, 0};
    rw_->_reliableWriter.fastHeartbeatPeriod = {1, 0};
    PRESPsWriterProperty_initialize(&property_);
  }
  // The frame's order: remember, copy (the test's change to the record), apply.
  template <typename Change>
  int change(Change &&copy, int enabled = 1) {
    PRESPsServiceWriterPropertyChange remembered{};
    // Cleared on each call, so a code left by an earlier change cannot satisfy a later check of
    // failReason_.
    failReason_ = 0;
    // When begin refuses, the edit is skipped and rw_ stays as it was; a caller sees the same 0 as
    // for a failed apply and has to tell them apart by failReason_ or the log.
    if (!PRESPsService_beginWriterPropertyChange(service_, &failReason_, rw_, &property_, enabled, &remembered)) {
      return 0;
    }
    copy();
    return PRESPsService_applyWriterPropertyChange(service_, &failReason_, rw_, &remembered, enabled, announcement_,
                                                   worker_);
  }
  const COMMENDSrWriterServiceWriterProperty *lastSrw() {
    // Searches from the back to find the latest "srw" entry, skipping entries of other services.
    // The result points into setProperties_, so it must not be used after that list is cleared.
    for (auto it = setProperties_.rbegin(); it != setProperties_.rend(); ++it) {
      if (it->service == "srw") return &it->property;
    }
    return nullptr;
  }
  PRESPsWriterProperty property_{};
  int failReason_ = 0;
  const PRESPsServiceWriterAnnouncement *announcement_ = nullptr;
};

TEST_F(WriterPropertyChangeTest, AFlowControllerChangeOfADisabledWriterIsRefused) {
  // The address of property_ merely stands for a controller that differs from the writer's own; no
  // real flow controller is needed for the refusal.
  property_.publishMode.flowController = reinterpret_cast<PRESFlowController *>(&property_);
  EXPECT_EQ(0, change([] {}, 0));
  EXPECT_EQ(PRES_RETCODE_IMMUTABLE_POLICY, failReason_);
  EXPECT_NE(std::string::npos, log_.text().find("!modify immutable property of pres psWriter")) << log_.text();
  // The same flow controller is no change.
  property_.publishMode.flowController = rw_->_flowController;
  // The edit touches the assertion period on purpose: with enabled at 1 such a change can lead to
  // a liveliness recompute, so the empty lists below show that enabled at 0 stops before it.
  EXPECT_EQ(1, change([&] { rw_->_assertPeriod = {1, 0}; }, 0));
  // A disabled writer stops after the copy: nothing pushed, no liveliness update.
  EXPECT_TRUE(setProperties_.empty());
  EXPECT_TRUE(recomputePosts().empty());
}

TEST_F(WriterPropertyChangeTest, AHighWatermarkLoweredToTheUnacknowledgedCountReportsItOnce) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  // These five samples give the unacknowledged count that the new high watermarks, 20 and then 5,
  // are compared with.
  for (int32_t k = 0; k < 5; ++k) ASSERT_EQ(1, write(k)) << log_.text();
  finishAll();
  // Raised: not reached.
  EXPECT_EQ(1, change([&] { rw_->_reliableWriter.highWatermark = 20; })) << log_.text();
  EXPECT_TRUE(queueStatusPosts().empty());
  // Lowered to the count: reached once, argument 2.
  EXPECT_EQ(1, change([&] { rw_->_reliableWriter.highWatermark = 5; })) << log_.text();
  const auto posts = queueStatusPosts();
  ASSERT_EQ(1u, posts.size());
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceReliableQueueEventStorage>(&posts[0].storage);
  EXPECT_EQ(PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK, s.argument);
  // The posted length covers just the weak reference, although the storage also carries the
  // argument read above.
  EXPECT_EQ(static_cast<int32_t>(sizeof(REDAWeakReference)), posts[0].length);
  // The total is 1 after both changes: 5 is under 20, so the raise added nothing, and 5 against 5
  // counts as reached.
  EXPECT_EQ(1, rw_->statuses.publicationReliableQueue.events[PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK].totalCount);
}

TEST_F(WriterPropertyChangeTest, AnEnabledWritersShorterAssertionPeriodLowersTheLivelinessMinimum) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  rw_->_liveliness.kind = 0;  // automatic
  rw_->_assertPeriod = {30, 0};
  // The service minimum starts equal to the writer's period, 30 s, so the empty change has nothing
  // to lower, while the later 2 s falls below it.
  service_->automaticMinAssertPeriod = {30, 0};
  // Unchanged: nothing to recompute.
  EXPECT_EQ(1, change([] {})) << log_.text();
  EXPECT_TRUE(recomputePosts().empty());
  // Below the service's minimum: one recompute of the automatic writers.
  EXPECT_EQ(1, change([&] { rw_->_assertPeriod = {2, 0}; })) << log_.text();
  const auto posts = recomputePosts();
  ASSERT_EQ(1u, posts.size());
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceFindMinLeaseEventStorage>(&posts[0].storage);
  EXPECT_EQ(PRES_PS_SERVICE_LEASE_ENDPOINT_WRITER, s.endpointKind);
  EXPECT_EQ(0, s.livelinessKind);
}

TEST_F(WriterPropertyChangeTest, ALifespanOnlyChangeChecksTheQueueWithTheCountsBeforeAndAfter) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(1, write(k)) << log_.text();
  finishAll();
  // Without a lifespan change the queue is not checked.
  rw_->_unacknowledgedSampleCount = -1;
  // A sample count cannot be negative, so the -1 planted above survives only if this change stores
  // no new count.
  EXPECT_EQ(1, change([] {})) << log_.text();
  EXPECT_EQ(-1, rw_->_unacknowledgedSampleCount);
  // With one, it is checked with the counts after the lifespan was applied.
  advance(10);
  EXPECT_EQ(1, change([&] { rw_->_lifespan = {1, 0}; })) << log_.text();
  // The expected count is read after the change instead of being fixed at the three written
  // samples, because applying the lifespan may let the history drop some of them.
  const auto after = counts();
  EXPECT_EQ(after.first, rw_->_unacknowledgedSampleCount);
  EXPECT_EQ(after.first, rw_->statuses.publicationReliableQueue.unacknowledgedSampleCount);
  EXPECT_EQ(after.first, rw_->statuses.publicationReliableQueue.unacknowledgedSampleCountPeak);
}

// The history's non-reclaimable counts, scripted: 12 at the first read after arming, 0 after.
int g_countReads = -1;
// Gives all n entries the same value, so the result does not depend on which count the caller
// looks at. While g_countReads is -1 it answers 0 and does not advance, so a call outside the
// armed stretch cannot use up the 12.
int32_t scriptedCount(ZOVA_WriterHistory_Plugin *, int32_t *counts, ZOVA_WriterHistory_Handle *, int32_t n,
                      const int32_t *) {
  const int32_t value = g_countReads == 0 ? 12 : 0;
  if (g_countReads >= 0) ++g_countReads;
  for (int32_t i = 0; i < n; ++i) counts[i] = value;
  return 0;
}

TEST_F(WriterPropertyChangeTest, ALifespanChangeChecksTheQueueFromTheCountsBeforeItToTheCountsAfterIt) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  auto *const saved = plugin_->get_non_reclaimable_samples_count;
  plugin_->get_non_reclaimable_samples_count = &scriptedCount;
  // The new lifespan lets the history drop the 12 unacknowledged samples: the queue empties,
  // down through the low watermark (2), in one reported event.
  g_countReads = 0;
  // With the script armed just before, the first read in this change sees 12 and the later ones 0.
  // The script is disarmed and the plugin function put back before the first ASSERT below, which
  // could otherwise leave the test with the scripted function still installed.
  EXPECT_EQ(1, change([&] { rw_->_lifespan = {1, 0}; })) << log_.text();
  g_countReads = -1;
  plugin_->get_non_reclaimable_samples_count = saved;
  const PRESPublicationReliableQueueStatus &status = rw_->statuses.publicationReliableQueue;
  EXPECT_EQ(1, status.events[PRES_RELIABLE_QUEUE_EVENT_EMPTY].totalCount);
  EXPECT_EQ(1, status.events[PRES_RELIABLE_QUEUE_EVENT_LOW_WATERMARK].totalCount);
  // Going from 12 to 0 starts above the high watermark of 10 but does not climb to it, so that
  // event stays at 0 while the empty and low watermark events each count one.
  EXPECT_EQ(0, status.events[PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK].totalCount);
  EXPECT_EQ(0, rw_->_unacknowledgedSampleCount);
  const auto posts = queueStatusPosts();
  // Two status events were counted, yet one post is expected, and it carries the low watermark
  // argument.
  ASSERT_EQ(1u, posts.size());
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceReliableQueueEventStorage>(&posts[0].storage);
  EXPECT_EQ(PRES_RELIABLE_QUEUE_ARGUMENT_LOW_WATERMARK, s.argument);
}

TEST_F(WriterPropertyChangeTest, WhatTheReliableWriterServiceIsTold) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  struct Row {
    const char *what;
    const char *suppress;  // null: absent
    QEXNtpTime fast;
    int32_t wantSuppress;
    int32_t wantFastSec;
  };
  const Row rows[] = {
      {"suppress_appack absent sends 0", nullptr, {1, 0}, 0, 1},
      {"suppress_appack true sends 1", "true", {1, 0}, 1, 1},
      {"suppress_appack no sends 0", "no", {1, 0}, 0, 1},
      {"an unset fast period sends the normal one", nullptr, {-1, 0}, 0, 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
      // Without this, a row whose change sent nothing would pass on the entry left by the row
      // before it.
      setProperties_.clear();
    PRESProperty entry{const_cast<char *>("dds.data_writer.suppress_appack"), const_cast<char *>(row.suppress), 0};
    const PRESPropertyQosPolicy saved = rw_->_propertyList;
    // The list points at entry, which lives for one pass of the loop, so the saved list is put
    // back before the ASSERT below can return and before entry goes away.
    if (row.suppress != nullptr) rw_->_propertyList = {1, 1, &entry, 0, 0, nullptr};
    EXPECT_EQ(1, change([&] { rw_->_reliableWriter.fastHeartbeatPeriod = row.fast; })) << log_.text();
    rw_->_propertyList = saved;
    const COMMENDSrWriterServiceWriterProperty *p = lastSrw();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(row.wantSuppress, p->suppressAppAck);
    // In the last row the fast period is -1 s, so the expected 3 is the heartbeatPeriod from
    // SetUp; in the other rows it is the row's own 1 s.
    EXPECT_EQ(row.wantFastSec, p->fastHeartbeatRate.sec);
    EXPECT_EQ(3, p->heartbeatRate.sec);
    EXPECT_EQ(0, protocolCalls_.count("bew", "setWriterProperty"));
  }
}

TEST_F(WriterPropertyChangeTest, AnAnonymousWriterIsGivenTheAnonymousWriterServicesOwnProperty) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  rw_->_isReliable = 0;
  rw_->_writerKindMask = PRES_PS_SERVICE_WRITER_PROPERTY_ANON | PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_4;
  rw_->_transportPriority = 6;
  rw_->_reliableWriter.maxBytesPerNackResponse = 4096;
  // The fraction is in units of 2^-32 s, so 0x40000000 is a quarter of a second; the seconds part
  // is 0 and the check below compares the fraction alone.
  rw_->_reliableWriter.minNackResponseDelay = {0, 0x40000000u};
  EXPECT_EQ(1, change([&] {
    // The two periods land in differently named fields: this one is sent as heartbeatRate and
    // _anonPeriod2 as domainBroadcastPeriod. The distinct values 5 and 30 would expose a swap.
    rw_->_anonBroadcastPeriod = {5, 0};
    rw_->_anonPeriod2 = {30, 0};
  })) << log_.text();
  ASSERT_EQ(1u, setProperties_.size());
  const FakeWriterServiceProperty &sent = setProperties_[0];
  EXPECT_EQ("anonw", sent.service);
  EXPECT_EQ(5, sent.anonymousProperty.heartbeatRate.sec);
  EXPECT_EQ(30, sent.anonymousProperty.domainBroadcastPeriod.sec);
  EXPECT_EQ(0x40000000u, sent.anonymousProperty.replyDelay.frac);
  EXPECT_EQ(6, sent.anonymousProperty.transportPriority);
  EXPECT_EQ(4096, sent.anonymousProperty.maxReplyBytes);
  EXPECT_EQ(QEX_NETIO_LOCATOR_KIND_INVALID, sent.anonymousProperty.domainBroadcastLocator.kind);
  // Counts cannot be negative, so a sum of 0 means neither of the other two services was called.
  EXPECT_EQ(0, protocolCalls_.count("srw", "setWriterProperty") + protocolCalls_.count("bew", "setWriterProperty"));
}

TEST_F(WriterPropertyChangeTest, ABestEffortWriterGoesToTheBestEffortService) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  rw_->_isReliable = 0;
  EXPECT_EQ(1, change([] {})) << log_.text();
  EXPECT_EQ(1, protocolCalls_.count("bew", "setWriterProperty"));
  EXPECT_EQ(0, protocolCalls_.count("srw", "setWriterProperty"));
  // A refusal fails the change.
  beWriter_.answer = 0;
  // The edit is empty just as in the accepted change above, so the fake service's answer of 0 is
  // what makes the difference.
  EXPECT_EQ(0, change([] {}));
  EXPECT_NE(std::string::npos, log_.text().find("!bew->setWriterProperty"));
}

// The announcement a change builds for discovery and for local matching, on the fixture writer's
// own records.
class WriterAnnouncementTest : public WriterPropertyChangeTest {
 protected:
  void SetUp() override {
    WriterPropertyChangeTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(enableWriter());
    // The names come from the topic's type record, which an enabled topic of an enabled
    // participant has.
    participantState_ = participant()->_parent.state;
    // Set before PRESTopic_enable, since the topic's type record depends on an enabled
    // participant; TearDown puts the remembered state back.
    participant()->_parent.state = PRES_ENTITY_STATE_ENABLED;
    ASSERT_EQ(1, PRESTopic_enable(topic_, nullptr, worker_)) << log_.text();
    ASSERT_TRUE(PRESParticipant_isLocalTopicWRValid(&topic_->topicTypeWR));
    rw_->endpoint.topicTypeWR = topic_->topicTypeWR;
    // publisher_ points at the group member embedded in the service's writer group record, so
    // subtracting that member's offset gives the enclosing record, whose _partition the tests
    // change.
    groupRW_ = reinterpret_cast<PRESPsServiceWriterGroupRW *>(reinterpret_cast<char *>(publisher_) -
                                                               offsetof(PRESPsServiceWriterGroupRW, group));
    // The lambda leaves the writable record alone and uses this access to copy the read-only part
    // and the key, so that the announcement can point at them after the call has returned.
    ASSERT_TRUE(modifyRecord<PRESPsServiceWriterRW>(
        service_->tables.writerCursor[0], rw_->endpoint.selfReference,
        [&](PRESPsServiceWriterRW &, const void *ro, const void *key) {
          ro_ = *static_cast<const PRESPsServiceWriterRO *>(ro);
          key_ = *static_cast<const PRESPsServiceEndpointKey *>(key);
        }));
    PRESPsSrWriterProperty_initialize(&final_);
    PRESPsRemoteWriterProperty_initialize(&remote_);
    // The record holds pointers, not copies: key_ and ro_ are snapshots from SetUp, groupRW_ is
    // the live group, so a later setPartition shows in the next change, and final_ and remote_
    // receive the results.
    announcementRecord_ = {&key_, &ro_, groupRW_, &final_, &remote_};
    announcement_ = &announcementRecord_;
  }
  void TearDown() override {
    PRESPsSrWriterProperty_finalize(&final_);
    // The checks for null matter because SetUp may have stopped early. Emptying the partition
    // returns the group to the default before the base fixture takes it down.
    if (groupRW_ != nullptr && service_ != nullptr) setPartition("");
    if (participant() != nullptr) participant()->_parent.state = participantState_;
    WriterPropertyChangeTest::TearDown();
  }
  bool setPartition(const std::string &text) {
    // The maximum counts the terminator and the length does not: an empty text gives 1 and 0, one
    // of 255 characters gives 256 and 255. The policy borrows the caller's text for the duration
    // of the call.
    PRESPartitionQosPolicy policy{static_cast<uint32_t>(text.size() + 1), static_cast<uint32_t>(text.size()),
                                  const_cast<char *>(text.c_str())};
    return PRESPsService_updateGroupPartition(service_, &groupRW_->_partition, &policy, worker_) != 0;
  }

  PRESPsServiceWriterGroupRW *groupRW_ = nullptr;
  int32_t participantState_ = 0;
  PRESPsServiceWriterRO ro_{};
  PRESPsServiceEndpointKey key_{};
  PRESPsSrWriterProperty final_{};
  PRESPsRemoteWriterProperty remote_{};
  PRESPsServiceWriterAnnouncement announcementRecord_{};
};

TEST_F(WriterAnnouncementTest, TheFinalPropertyDescribesTheWriter) {
  uint8_t octets[3] = {7, 8, 9};
  rw_->_userData = {3, 3, octets};
  rw_->_ownershipStrength = 42;
  rw_->_topicQueryDispatch.enable = 1;
  rw_->_writerKindMask |= PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED;
  rw_->_localMatch = 1;
  EXPECT_EQ(1, change([] {})) << log_.text();
  // The record must not keep a pointer to the local array once the test returns. The filled
  // parameter has its own copy of that pointer, so the comparison with octets below still works.
  rw_->_userData = {};
  const PRESPsPublicationParameter &p = final_.parameter;
  EXPECT_STREQ("Squares", p.topic);
  EXPECT_NE('\0', p.typeName[0]) << "the type the topic was made with";
  EXPECT_EQ(key_.groupObjectId, p.groupObjectID);
  EXPECT_EQ(octets, p.userDataQosPolicy._buffer) << "the user data is shared, not copied";
  EXPECT_EQ(PRES_RELIABLE_RELIABILITY_QOS, p.reliabilityQosPolicy.kind);
  EXPECT_EQ(42, p.strength);
  EXPECT_EQ(1, p.topicQueryPublicationProperty.enable);
  // Its topic-query session is announced, so that remote readers match it.
  EXPECT_EQ(1, p.topicQueryPublicationProperty.sessionDepth);
  EXPECT_EQ(0u, p.partitionQosPolicy._length) << "the default partition";
  // Its remote-writer form for local matching.
  EXPECT_EQ(0, remote_.carriedWord);
  EXPECT_STREQ("Squares", remote_.parameter.topic);
  EXPECT_EQ(42, remote_.parameter.strength);
  // A writer that is not asserted locally gets no remote-writer form.
  PRESPsRemoteWriterProperty_initialize(&remote_);
  rw_->_localMatch = 0;
  EXPECT_EQ(1, change([] {})) << log_.text();
  // The writer's strength is still 42 and remote_ was reinitialized, so a 0 here shows that this
  // change left the remote-writer form unfilled.
  EXPECT_EQ(0, remote_.parameter.strength);
}

TEST_F(WriterAnnouncementTest, APartitionOfTheLongestLengthIsAnnounced) {
  // The partition text fits its buffer when its length and the terminator do.
  const std::string longest(255, 'p');
  ASSERT_TRUE(setPartition(longest)) << log_.text();
  EXPECT_EQ(1, change([] {})) << log_.text();
  EXPECT_FALSE(log_.contains("copy partition")) << log_.text();
  EXPECT_EQ(255u, final_.parameter.partitionQosPolicy._length);
  EXPECT_EQ(longest, std::string(final_.parameter.partitionQosPolicy.str));
  // The announced text lives in final_ itself, so the parameter's partition pointer is good no
  // longer than final_ is.
  EXPECT_EQ(final_.partition, final_.parameter.partitionQosPolicy.str);
}

TEST_F(WriterAnnouncementTest, TheDurableHistoryKeyIsNeverAnnounced) {
  // The third field is 1 for the removed entry and for "site", and 0 for the last one, so an
  // entry's removal here cannot be put down to that field.
  PRESProperty entries[3] = {
      {const_cast<char *>("dds.data_writer.history.key_material_key"), const_cast<char *>("secret"), 1},
      {const_cast<char *>("site"), const_cast<char *>("line 4"), 1},
      {const_cast<char *>("dds.data_writer.suppress_appack"), const_cast<char *>("false"), 0},
  };
  const PRESPropertyQosPolicy saved = rw_->_propertyList;
  rw_->_propertyList = {3, 3, entries, 0, 0, nullptr};
  EXPECT_EQ(1, change([] {})) << log_.text();
  rw_->_propertyList = saved;
  for (const PRESPropertyQosPolicy *list : {&final_.writer.property, &final_.parameter.propertyQosPolicy}) {
    // Three entries less the key leave two, in their original order, in both the writer's list and
    // the parameter's.
    ASSERT_EQ(2u, list->_length);
    for (uint32_t i = 0; i < list->_length; ++i) {
      EXPECT_STRNE("dds.data_writer.history.key_material_key", list->_buffer[i].name);
    }
    EXPECT_STREQ("site", list->_buffer[0].name);
    EXPECT_STREQ("dds.data_writer.suppress_appack", list->_buffer[1].name);
  }
  // A list without it is shared as it stands; the list of the earlier fill is given back.
  rw_->_propertyList = {2, 2, entries + 1, 0, 0, nullptr};
  EXPECT_EQ(1, change([] {})) << log_.text();
  rw_->_propertyList = saved;
  // Equal addresses show that the list was not copied. The null ownedProperties below shows that
  // the filtered list made by the first change is no longer held.
  EXPECT_EQ(entries + 1, final_.parameter.propertyQosPolicy._buffer);
  EXPECT_EQ(nullptr, final_.ownedProperties);
}

TEST_F(WriterAnnouncementTest, AnAnnouncementThatCannotBeBuiltFailsTheChange) {
  // Replaces the valid topic reference that SetUp stored, so begin and the edit still go through
  // and the change fails in apply, when the names are looked up.
  rw_->endpoint.topicTypeWR = REDAWeakReference{};
  EXPECT_EQ(0, change([] {}));
  EXPECT_TRUE(log_.contains("!getType/TopicName")) << log_.text();
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason_);
}

}  // namespace
}  // namespace korvane::test
