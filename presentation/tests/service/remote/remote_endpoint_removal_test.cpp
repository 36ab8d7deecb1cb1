// Remote writers and readers removed from a real service: one by GUID (record, counts, names and
// references released, the removal event posted with its seven words), every one of a topic, the
// configuration listener, a failing ping channel that must not keep the matches of a vanished
// endpoint, and the writer-side filter records of an unregistered filter class.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/filtered_remote_reader.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/service/topic_queries/writer_topic_queries.h"
#include "presentation/tests/service/remote_endpoint_fixture.h"
#include "presentation/tests/service/service_entity_fixture.h"
#include "presentation/tests/service/writer_matching_fixture.h"
#include "presentation/writer/writer_record.h"
#include "rtps/filter_status.h"

namespace korvane::test {
namespace {

class RemoteEndpointRemovalTest : public RemoteEndpointFixture {
 protected:
  int remove(const MIGRtpsGuid &g, int *failReason = nullptr) {
    int reason = 0;
    const int ok = ops()->removeRemoteEndpoint(ops(), &reason, &g, worker_);
    if (failReason != nullptr) *failReason = reason;
    return ok;
  }
  // The removal events among the posts.
  static std::vector<PRESPsServiceRemoveRemoteEndpointEventStorage> removals(const RecordingGenerator &g,
                                                                             const PRESPsService *me) {
    std::vector<PRESPsServiceRemoveRemoteEndpointEventStorage> out;
    for (const RecordingGenerator::Post &p : g.posts) {
      if (p.listener == &me->eventListeners.removeRemoteEndpoint.base) {
        out.push_back(PRESPsServiceEvent_fromStorage<PRESPsServiceRemoveRemoteEndpointEventStorage>(&p.storage));
      }
    }
    return out;
  }
};

TEST_F(RemoteEndpointRemovalTest, RemovingAWriterReleasesItsRecordAndPostsItsRemoval) {
  const MIGRtpsGuid g = remoteGuid(1, 0x02);
  PRESPsRemoteWriterProperty p = writer();
  std::string name = "maker";
  p.parameter.publicationName.name = name.data();
  p.parameter.presentationQosPolicy.accessScope = 2;  // group
  p.parameter.serviceQosPolicy.kind = 1;
  p.sessionCount = 3;
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  ASSERT_EQ(1, buffersInUse(service_->pools.remoteWriterPublicationNameBufferPool));
  ASSERT_EQ(1, service_->_userRemoteWriterCount);

  RecordingGenerator events(service_->_facade);
  ASSERT_EQ(1, remove(g)) << log_.text();
  EXPECT_FALSE(hasRemote(g));
  EXPECT_EQ(0, service_->_userRemoteWriterCount);
  EXPECT_EQ(0, buffersInUse(service_->pools.remoteWriterPublicationNameBufferPool));
  const auto posted = removals(events, service_);
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(0, std::memcmp(&g, &posted[0].remoteGuid, sizeof g));
  EXPECT_EQ(0x02u, posted[0].remoteObjectKind);
  EXPECT_EQ(3, posted[0].remoteSessionCount);
  EXPECT_EQ(1, posted[0].remoteAccessScope) << "a group-scoped writer of service kind 1 is undone as topic-scoped";
  // The record's use of the topic type was the only one: the type is gone.
  REDAWeakReference topicType{};
  EXPECT_EQ(0, PRESParticipant_lookupRemoteTopicType(participant_, &topicType, "Praline", "Shape", worker_));
  asserted_.clear();
}

TEST_F(RemoteEndpointRemovalTest, AnUnknownGuidIsNotFoundSilentlyAndAGuidOfNoEndpointKindIsRefused) {
  int failReason = 0;
  EXPECT_EQ(0, remove(remoteGuid(1, 0x07), &failReason));
  EXPECT_EQ(PRES_RETCODE_NOT_FOUND, failReason);
  EXPECT_EQ("", log_.text());
  EXPECT_EQ(0, remove(remoteGuid(1, 0x08), &failReason));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("!precondition")) << log_.text();
}

// Built-in endpoints change no count and are not reported; a virtual subscription (0x3C) is
// reported but not counted.
TEST_F(RemoteEndpointRemovalTest, OnlyUserEndpointsAreCountedAndReported) {
  ConfigListenerLog listener;
  service_->_remoteEndpointConfigListener.store(&listener.listener);
  PRESPsRemoteWriterProperty w = writer();
  PRESPsRemoteReaderProperty r = reader();
  const MIGRtpsGuid builtinWriter{{0x11, 0x22, 0x33}, 0x000003C2};
  const MIGRtpsGuid virtualReader = remoteGuid(1, 0x3C);
  const MIGRtpsGuid userReader = remoteGuid(2, 0x07);
  ASSERT_EQ(1, assertRemote(builtinWriter, &w)) << log_.text();
  ASSERT_EQ(1, assertRemote(virtualReader, &r)) << log_.text();
  ASSERT_EQ(1, assertRemote(userReader, &r)) << log_.text();
  EXPECT_EQ(0, service_->_userRemoteWriterCount);
  EXPECT_EQ(1, service_->_userRemoteReaderCount);
  listener.calls.clear();
  ASSERT_EQ(1, remove(builtinWriter)) << log_.text();
  EXPECT_TRUE(listener.calls.empty());
  ASSERT_EQ(1, remove(virtualReader)) << log_.text();
  EXPECT_EQ(1, service_->_userRemoteReaderCount);
  ASSERT_EQ(1, remove(userReader)) << log_.text();
  EXPECT_EQ(0, service_->_userRemoteReaderCount);
  EXPECT_EQ((std::vector<std::string>{"destruction", "destruction"}), listener.calls);
  asserted_.clear();
}

TEST_F(RemoteEndpointRemovalTest, RemovingByTopicTakesEveryEndpointOfThatTopicName) {
  PRESPsRemoteWriterProperty a = writer("Dark");
  PRESPsRemoteReaderProperty ar = reader("Dark");
  PRESPsRemoteWriterProperty b = writer("White");
  ASSERT_EQ(1, assertRemote(remoteGuid(1, 0x02), &a)) << log_.text();
  ASSERT_EQ(1, assertRemote(remoteGuid(2, 0x02), &a)) << log_.text();
  ASSERT_EQ(1, assertRemote(remoteGuid(3, 0x07), &ar)) << log_.text();
  ASSERT_EQ(1, assertRemote(remoteGuid(4, 0x02), &b)) << log_.text();
  REDAWeakReference dark{};
  ASSERT_EQ(1, PRESParticipant_lookupRemoteTopicType(participant_, &dark, "Dark", "Shape", worker_));

  RecordingGenerator events(service_->_facade);
  int32_t removed = -1;
  int failReason = 0;
  ASSERT_EQ(1, ops()->removeRemoteEndpointsByTopic(ops(), &failReason, &removed, &dark, worker_)) << log_.text();
  EXPECT_EQ(3, removed);
  EXPECT_EQ(3u, removals(events, service_).size());
  EXPECT_FALSE(hasRemote(remoteGuid(1, 0x02)));
  EXPECT_FALSE(hasRemote(remoteGuid(3, 0x07)));
  EXPECT_TRUE(hasRemote(remoteGuid(4, 0x02)));
  EXPECT_EQ(1, service_->_userRemoteWriterCount);
  EXPECT_EQ(0, service_->_userRemoteReaderCount);
  // Nothing left of that name: success with none.
  ASSERT_EQ(1, ops()->removeRemoteEndpointsByTopic(ops(), &failReason, &removed, &dark, worker_)) << log_.text();
  EXPECT_EQ(0, removed);
  // The caller keeps the topic's record (it ignores the topic); the uses of the endpoints go with
  // the single removal only, so the first three leave theirs.
  asserted_ = {remoteGuid(4, 0x02)};
  for (int i = 0; i < 3; ++i) PRESParticipant_removeRemoteTopicType(participant_, &dark, worker_);
}

// A ping channel that cannot forget the locators fails the removal, but the record is gone and the
// local endpoints must still be told: the removal event goes out, the references are released and
// the listener hears of it.
TEST_F(RemoteEndpointRemovalTest, AFailingPingChannelStillUndoesTheMatches) {
  ConfigListenerLog listener;
  attachPingChannel(&listener);
  const MIGRtpsGuid g = remoteGuid(1, 0x07);
  PRESPsRemoteReaderProperty r = reader();
  ASSERT_EQ(1, assertRemote(g, &r)) << log_.text();
  EXPECT_EQ(1, pingReferences(udpv4Locator(127, 0, 0, 1, 7412)));
  EXPECT_EQ(1, pingReferences(udpv4Locator(239, 255, 0, 1, 7401)));
  breakPingChannel();

  RecordingGenerator events(service_->_facade);
  int failReason = 0;
  log_.clear();
  EXPECT_EQ(0, remove(g, &failReason));
  EXPECT_TRUE(log_.contains("Failed to remove destination locator")) << log_.text();
  // The reader's own unicast list and its multicast list, each in a call of its own.
  EXPECT_EQ(2, log_.count("PRESLocatorPingChannel_removeDestinations")) << log_.text();
  EXPECT_FALSE(hasRemote(g));
  EXPECT_EQ(1u, removals(events, service_).size()) << "the matches of the vanished reader are undone";
  EXPECT_EQ((std::vector<std::string>{"creation", "destruction"}), listener.calls);
  REDAWeakReference topicType{};
  EXPECT_EQ(0, PRESParticipant_lookupRemoteTopicType(participant_, &topicType, "Praline", "Shape", worker_));
  asserted_.clear();
}

// The same failing removal beside a local writer the reader was matched with: once the removal
// event runs, the writer's match record is gone and its publication-matched count is back to 0.
class RemoteReaderRemovalTest : public RemoteEndpointFixtureOn<WriterMatchingFixture> {};

TEST_F(RemoteReaderRemovalTest, AFailingPingChannelStillUnmatchesTheLocalWriter) {
  ConfigListenerLog listener;
  attachPingChannel(&listener);
  const MIGRtpsGuid g = ownGuid(0x107);
  PRESPsRemoteReaderProperty r = undemandingReader("Squares");
  ASSERT_EQ(1, assertRemote(g, &r, nullptr, 0)) << log_.text();
  breakPingChannel();
  PRESPsServiceWrrRW m{};
  ASSERT_TRUE(findMatch(g, &m)) << log_.text();
  ASSERT_EQ(1, matched().currentCount);

  int failReason = 0;
  EXPECT_EQ(0, ops()->removeRemoteEndpoint(ops(), &failReason, &g, worker_));
  asserted_.clear();
  EXPECT_TRUE(log_.contains("Failed to remove destination locator")) << log_.text();
  fireKeptPosts();
  EXPECT_FALSE(findMatch(g, &m)) << log_.text();
  EXPECT_EQ(0, matched().currentCount);
  EXPECT_EQ(1, matched().totalCount);
  EXPECT_TRUE(everyAssertRemoved()) << "the RTPS writer forgets the reader";
}

// A failed ping-destination update at assertion is logged and the assertion still succeeds,
// without the listener.
TEST_F(RemoteEndpointRemovalTest, AFailingPingChannelAtAssertionIsLoggedOnly) {
  ConfigListenerLog listener;
  attachPingChannel(&listener);
  breakPingChannel();
  PRESPsRemoteWriterProperty w = writer();
  ASSERT_EQ(1, assertRemote(remoteGuid(1, 0x02), &w)) << log_.text();
  EXPECT_TRUE(log_.contains("Failed to assert remote endpoint destinations")) << log_.text();
  EXPECT_TRUE(listener.calls.empty());
}

// What a writer-side filter type saw.
struct DetachLog {
  int detaches = 0;
};

PRESContentFilter writerSideFilter(DetachLog *log) {
  PRESContentFilter f{};
  f.compile = [](void *, void **compiled, const char *, const PRESSequenceString *, const void *, const char *,
                 void *) {
    *compiled = nullptr;
    return 0;
  };
  f.evaluate = [](void *, void *, const void *, const void *) { return 1; };
  f.writerAttach = [](void *, void **writerData, void *) {
    *writerData = nullptr;
    return 1;
  };
  f.writerDetach = [](void *data, void *) { ++static_cast<DetachLog *>(data)->detaches; };
  f.filterData = log;
  return f;
}

TEST_F(RemoteEndpointRemovalTest, FinalizingAFilterClassRemovesOnlyItsWriterRecords) {
  DetachLog mine, theirs;
  int failReason = 0;
  PRESContentFilter m = writerSideFilter(&mine), t = writerSideFilter(&theirs);
  ASSERT_EQ(1, PRESParticipant_registerContentFilterType(participant_, &failReason, "Mine", &m, 0, worker_));
  ASSERT_EQ(1, PRESParticipant_registerContentFilterType(participant_, &failReason, "Theirs", &t, 0, worker_));
  PRESPsServiceWriterRW rw{};
  rw._writerResourceLimits.maxRemoteReaderFilters = 8;
  const PRESPsServiceEndpointKey w1{0x100, 0x102}, w2{0x100, 0x202};
  PRESFilteredTypeWriterRO ro{};
  REDAWeakReference wr{};
  ASSERT_EQ(1, PRESPsService_assertFilteredTypeWriterRecord(service_, &ro, &wr, &rw, &w1, "Mine", worker_));
  ASSERT_EQ(1, PRESPsService_assertFilteredTypeWriterRecord(service_, &ro, &wr, &rw, &w2, "Mine", worker_));
  ASSERT_EQ(1, PRESPsService_assertFilteredTypeWriterRecord(service_, &ro, &wr, &rw, &w1, "Theirs", worker_));
  // The string record of "Mine", from the table's keys.
  REDAWeakReference mineName{};
  {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, service_->tables.filteredTypeWriterCursor->_objectPerWorker));
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    REDACursor_gotoTop(c);
    while (REDACursor_gotoNext(c)) {
      const auto *key = static_cast<const PRESFilteredTypeWriterKey *>(REDACursor_getKey(c));
      const auto *r = static_cast<const PRESFilteredTypeWriterRO *>(REDACursor_getReadOnlyArea(c));
      if (r->presContentFilter.filterData == &mine) mineName = key->filterNameWR;
    }
    REDACursor_finish(c);
  }
  ASSERT_EQ(1, ops()->finalizeFilteredTypeWriter(ops(), &mineName, worker_)) << log_.text();
  EXPECT_EQ(2, mine.detaches);
  EXPECT_EQ(0, theirs.detaches);
  EXPECT_EQ(1, tableRecordCount(worker_, service_->tables.filteredTypeWriterCursor));
  PRESPsService_removeFilteredTypeWriterRecord(service_, &w1, worker_);
  EXPECT_EQ(1, theirs.detaches);
  // Nothing of a filter type's filtered readers to drop: success.
  EXPECT_EQ(1, ops()->finalizeFilteredRemoteReader(ops(), &mineName, worker_)) << log_.text();
}

// Unregistering a content filter type drops the filter policies of that type from the writers'
// matches and, for writers that are not being destroyed, their filtered records: the filter index
// goes back and the record goes. Another type's records, and those of a writer being destroyed,
// stay.
TEST_F(RemoteEndpointRemovalTest, FinalizingAFilterTypeDropsOnlyItsPoliciesOfLiveWriters) {
  PRESTopic *topic = makeTopic("Praline");
  int failReason = 0;
  PRESGroup *publisher = ops()->createGroup(ops(), &failReason, nullptr, 0x08, nullptr, nullptr, 0, nullptr, worker_);
  ASSERT_TRUE(topic != nullptr && publisher != nullptr) << log_.text();
  PRESLocalEndpoint *live = ops()->createLocalEndpoint(ops(), &failReason, nullptr, publisher, &topic->localTopicWR,
                                                       &typePlugin_, 0x02, nullptr, nullptr, 0, worker_);
  PRESLocalEndpoint *dying = ops()->createLocalEndpoint(ops(), &failReason, nullptr, publisher, &topic->localTopicWR,
                                                        &typePlugin_, 0x02, nullptr, nullptr, 0, worker_);
  ASSERT_TRUE(live != nullptr && dying != nullptr) << log_.text();
  live->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  dying->parent.state.store(PRES_ENTITY_STATE_DESTROYED);
  const uint32_t groupId = publisher->_parent.guid.objectId;
  const PRESPsServiceEndpointKey liveKey{groupId, live->parent.guid.objectId};
  const PRESPsServiceEndpointKey dyingKey{groupId, dying->parent.guid.objectId};

  // Two remote readers; their records' references come with their link events.
  REDAWeakReference readerWR[2];
  {
    RecordingGenerator events(service_->_facade);
    PRESPsRemoteReaderProperty r = reader();
    ASSERT_EQ(1, assertRemote(remoteGuid(1, 0x07), &r)) << log_.text();
    ASSERT_EQ(1, assertRemote(remoteGuid(2, 0x07), &r)) << log_.text();
    ASSERT_EQ(2u, events.posts.size());
    for (int i = 0; i < 2; ++i) {
      readerWR[i] = PRESPsServiceEvent_fromStorage<PRESPsServiceEndpointEventStorage>(&events.posts[i].storage).endpointWR;
    }
  }
  const REDAWeakReference typeA{nullptr, 1, 1}, typeB{nullptr, 2, 1};
  REDAFastBufferPool *policies = service_->pools.readerContentFilterPolicyBufferPool;
  // A match with a filter policy of the type, and the writer's filtered record of it.
  auto filteredMatch = [&](const PRESPsServiceEndpointKey &writerKey, int reader, const REDAWeakReference &type,
                           uint32_t filterIndex) {
    auto *policy = static_cast<PRESContentFilterPolicy *>(REDAFastBufferPool_getBuffer(policies));
    *policy = PRESContentFilterPolicy{};
    policy->filterTypeWR = type;
    const PRESPsServiceMatchingKey key{remoteGuid(static_cast<uint32_t>(reader + 1), 0x07), writerKey.objectId};
    const PRESPsServiceWrrRO ro{REDAWeakReference{}, readerWR[reader], 0};
    PRESPsServiceWrrRW rw{};
    rw._contentFilterPolicy = policy;
    const REDAWeakReference matchWR = insertRecord(service_->tables.writerMatchCursor[0], &key, &ro, &rw);
    EXPECT_EQ(1, PRESPsService_assertFilteredwrrRecord(service_, &writerKey, &readerWR[reader], &matchWR, filterIndex,
                                                       remoteEa_, 0, 1, worker_))
        << log_.text();
  };
  filteredMatch(liveKey, 0, typeA, 0);
  filteredMatch(dyingKey, 0, typeA, 0);
  filteredMatch(liveKey, 1, typeB, 1);
  ASSERT_EQ(3, buffersInUse(policies));
  // The writers' own filter statuses: the live one has indexes 0 and 1 taken, the dying one 0.
  const auto recordOfWriter = [](PRESLocalEndpoint *e) {
    return reinterpret_cast<PRESPsServiceWriterRW *>(reinterpret_cast<char *>(e) -
                                                     offsetof(PRESPsServiceWriterRW, endpoint));
  };
  COMMENDFilterStatusEx liveStatus{}, dyingStatus{};
  liveStatus.unknownMask = ~0x3u;
  dyingStatus.unknownMask = ~0x1u;
  PRESPsServiceWriterRW *liveRw = recordOfWriter(live), *dyingRw = recordOfWriter(dying);
  liveRw->_filterStatus = &liveStatus;
  liveRw->_filterIndexInUseCount = 2;
  dyingRw->_filterStatus = &dyingStatus;
  dyingRw->_filterIndexInUseCount = 1;

  EXPECT_EQ(1, ops()->finalizeFilteredRemoteReader(ops(), &typeA, worker_)) << log_.text();
  EXPECT_EQ(1, buffersInUse(policies)) << "both policies of the type are finalized";
  EXPECT_EQ(~0x2u, liveStatus.unknownMask) << "the live writer gives index 0 back and keeps the other type's 1";
  EXPECT_EQ(1, liveRw->_filterIndexInUseCount);
  EXPECT_EQ(~0x1u, dyingStatus.unknownMask) << "a writer being destroyed keeps its index";
  EXPECT_EQ(1, dyingRw->_filterIndexInUseCount);
  liveRw->_filterStatus = dyingRw->_filterStatus = nullptr;
  liveRw->_filterIndexInUseCount = dyingRw->_filterIndexInUseCount = 0;
  EXPECT_EQ(2, tableRecordCount(worker_, service_->tables.filteredWriterRemoteReaderCursor[0]))
      << "the dying writer's record and the other type's stay";

  live->parent.state.store(PRES_ENTITY_STATE_CREATED);
  dying->parent.state.store(PRES_ENTITY_STATE_CREATED);
  auto *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker_, service_->tables.filteredWriterRemoteReaderCursor[0]->_objectPerWorker));
  ASSERT_TRUE(REDACursor_start(c, nullptr));
  ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
  REDACursor_gotoTop(c);
  while (REDACursor_gotoNext(c)) REDACursor_removeRecord(c, nullptr, nullptr);
  REDACursor_finish(c);
}

// A reader that announced no multicast locator keeps its participant's in its record; removing the
// reader must not take back a reference its assertion never gave, or the participant's own
// multicast locator stops being pinged while the participant lives.
TEST_F(RemoteEndpointRemovalTest, RemovingAReaderLeavesThePingReferencesOfItsParticipantsLists) {
  ConfigListenerLog listener;
  attachPingChannel(&listener);
  PRESMulticastLocatorQosPolicy &announced = participant_->_property.parameter.metatrafficMulticastLocators;
  announced.count = 1;
  announced.locators[0] = udpv4Locator(239, 255, 0, 1, 7400);
  const MIGRtpsGuid g = ownGuid(0x000200C7);  // a built-in reader: it derives the metatraffic lists
  PRESPsRemoteReaderProperty r = reader();
  r.parameter.multicastLocator.count = 0;
  ASSERT_EQ(1, assertRemote(g, &r)) << log_.text();
  PRESPsServiceRemoteReaderRO ro;
  PRESPsServiceRemoteReaderRW rw{};
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  ASSERT_EQ(1, rw.multicastLocator.isDerived);
  ASSERT_GT(rw.multicastLocator.value.count, 0) << "the participant announces a metatraffic multicast locator";
  const QEXNetioLocator participantMulticast = rw.multicastLocator.value.locators[0];
  EXPECT_EQ(0, pingReferences(participantMulticast)) << "the reader's assertion adds only what it announced";
  // The participant's own assertion counted its multicast list once.
  ASSERT_EQ(1, PRESLocatorPingChannel_addDestinations(&pingChannel_, &participantMulticast, 1, worker_));

  int failReason = 0;
  EXPECT_EQ(1, remove(g, &failReason)) << log_.text();
  asserted_.clear();
  EXPECT_EQ(1, pingReferences(participantMulticast));
  EXPECT_EQ(0, pingReferences(udpv4Locator(127, 0, 0, 1, 7412)));
}


}  // namespace
}  // namespace korvane::test
