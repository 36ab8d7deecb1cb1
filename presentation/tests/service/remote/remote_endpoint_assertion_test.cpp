// Remote writers and readers asserted in a real service: the records they make (values fixed at
// creation, values following each announcement), the topic/type registration, the completed and
// bounded locators, the counted limits, the ignore table, the session arrays of a writer whatever
// it announces later, the link at once or through the event, and hostile announcements refused
// with a logged error.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/participant/participant_type_objects.h"
#include "presentation/participant/remote/ignore_table.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/tests/service/reader_matching_fixture.h"
#include "presentation/tests/service/remote_endpoint_fixture.h"
#include "presentation/tests/service/writer_matching_fixture.h"
#include "types/tests/type_code_builder.h"
#include "types/type_object_factory.h"

namespace korvane::test {
namespace {

class RemoteEndpointAssertionTest : public RemoteEndpointFixture {};

TEST_F(RemoteEndpointAssertionTest, AWriterKeepsItsCreationValuesAndFollowsEachAnnouncement) {
  const MIGRtpsGuid g = remoteGuid(1, 0x02);
  PRESPsRemoteWriterProperty p = writer();
  p.parameter.deadlineQosPolicy.period = {1, 0};
  p.parameter.strength = 3;
  p.parameter.ownershipQosPolicy.kind = 1;
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();

  PRESPsServiceRemoteWriterRO ro;
  PRESPsServiceRemoteWriterRW rw;
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  EXPECT_EQ(1, ro.isReliable);
  EXPECT_EQ(1, ro.ownershipQosPolicy.kind);
  EXPECT_EQ(1, rw.isAsserted);
  EXPECT_EQ(3, rw.strength);
  EXPECT_EQ(0, QEXNtpTime_compare(rw.deadlineQosPolicy, QEXNtpTime{1, 0}));
  EXPECT_EQ(0, rw.unicastLocator.isDerived);
  ASSERT_EQ(1, rw.unicastLocator.value.count);
  EXPECT_EQ(7411u, rw.unicastLocator.value.locators[0].port);
  // A writer's locator is stored as announced: no encapsulation is added.
  EXPECT_EQ(0u, rw.unicastLocator.value.locators[0].encapsulationCount);
  EXPECT_EQ(1, service_->_userRemoteWriterCount);
  EXPECT_TRUE(log_.contains("TypeObject not received (topic: 'Praline', type: 'Shape')")) << log_.text();
  // The topic and type are registered in the participant.
  REDAWeakReference topicType{};
  EXPECT_EQ(1, PRESParticipant_lookupRemoteTopicType(participant_, &topicType, "Praline", "Shape", worker_));
  EXPECT_EQ(0, REDAWeakReference_compare(&topicType, &ro.topicTypeWR));

  // Another reliability and ownership leave the read-only area; deadline and strength follow.
  p.parameter.reliabilityQosPolicy.kind = 1;
  p.parameter.ownershipQosPolicy.kind = 0;
  p.parameter.deadlineQosPolicy.period = {2, 0};
  p.parameter.strength = 5;
  p.parameter.unicastLocator.locators[0].port = 7421;
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  EXPECT_EQ(1, ro.isReliable);
  EXPECT_EQ(1, ro.ownershipQosPolicy.kind);
  EXPECT_EQ(0, QEXNtpTime_compare(rw.deadlineQosPolicy, QEXNtpTime{2, 0}));
  EXPECT_EQ(5, rw.strength);
  EXPECT_EQ(3, rw.previousStrength);
  EXPECT_EQ(7421u, rw.unicastLocator.value.locators[0].port);
  EXPECT_EQ(1, service_->_userRemoteWriterCount) << "a known writer is counted once";

  // A loss probability is kept while the locators stay, and starts again at 0 when they change.
  ASSERT_TRUE(modifyRemoteWriter(g, [](PRESPsServiceRemoteWriterRW &w) { w.unicastLocatorLossProbability[0] = 0.5f; }));
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  EXPECT_EQ(0.5f, rw.unicastLocatorLossProbability[0]);
  p.parameter.unicastLocator.locators[0].port = 7431;
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  EXPECT_EQ(0.0f, rw.unicastLocatorLossProbability[0]);
}

// An announced TypeObject is stored once for the endpoint and given back with it.
TEST_F(RemoteEndpointAssertionTest, AnAnnouncedTypeObjectIsStoredForTheRecord) {
  using tctest::M;
  tctest::Owned tc(tctest::structOf("Shape", {M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  QEXCdrTypeObjectFactory *factory = participant_->typeObjectFactory;
  ASSERT_NE(nullptr, factory);
  PRESPsRemoteReaderProperty p = reader();
  p.parameter.typeObject =
      QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(factory, p.parameter.typeId, tc.get());
  ASSERT_NE(nullptr, p.parameter.typeObject);
  const MIGRtpsGuid g = remoteGuid(1, 0x07);
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  QEXCdrTypeObjectFactory_deleteTypeObject(factory, p.parameter.typeObject);
  EXPECT_TRUE(log_.contains("TypeObject succesfully stored (topic: 'Praline', type: 'Shape')")) << log_.text();
  PRESPsServiceRemoteReaderRO ro;
  PRESPsServiceRemoteReaderRW rw;
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  ASSERT_FALSE(PRESParticipant_isNullTypeObjectWR(&rw.typeObjectWR));
  EXPECT_NE(nullptr, PRESParticipant_getTypeObject(participant_, nullptr, &rw.typeObjectWR, nullptr, worker_));
  // Removing the endpoint gives its use back: the record goes.
  int failReason = 0;
  ASSERT_EQ(1, PRESPsService_removeRemoteEndpoint(ops(), &failReason, &g, worker_)) << log_.text();
  asserted_.clear();
  EXPECT_EQ(nullptr, PRESParticipant_getTypeObject(participant_, nullptr, &rw.typeObjectWR, nullptr, worker_));
}

TEST_F(RemoteEndpointAssertionTest, AReaderGetsEncapsulationOneAndKeepsItsEpochUnlessANewOneComes) {
  const MIGRtpsGuid g = remoteGuid(1, 0x07);
  PRESPsRemoteReaderProperty p = reader();
  p.parameter.unicastLocator.locators[0].encapsulationCount = 1;
  p.parameter.unicastLocator.locators[0].encapsulation[0] = 9;
  p.parameter._propertyChangeEpoch = 7;
  p.parameter.expectsInlineQos = 1;
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  PRESPsServiceRemoteReaderRO ro;
  PRESPsServiceRemoteReaderRW rw;
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  EXPECT_EQ(1, ro.expectsInlineQos);
  EXPECT_EQ(1, service_->_userRemoteReaderCount);
  ASSERT_EQ(1, rw.multicastLocator.value.count);
  EXPECT_EQ(1u, rw.multicastLocator.value.locators[0].encapsulationCount);
  EXPECT_EQ(1, rw.multicastLocator.value.locators[0].encapsulation[0]);
  // An announced encapsulation stays.
  EXPECT_EQ(9, rw.unicastLocator.value.locators[0].encapsulation[0]);
  EXPECT_EQ(7, rw.vendorValue);
  p.parameter._propertyChangeEpoch = 0;
  p.parameter.expectsInlineQos = 0;
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  EXPECT_EQ(7, rw.vendorValue) << "a zero epoch keeps the stored one";
  EXPECT_EQ(1, ro.expectsInlineQos);
}

TEST_F(RemoteEndpointAssertionTest, AnEndpointWithoutLocatorsGetsItsParticipantsAsDerived) {
  // An endpoint of the local participant itself derives from the local participant's lists.
  MIGRtpsGuid g = remoteGuid(1, 0x02);
  g.prefix = participant_->_parent.guid.prefix;
  PRESPsRemoteWriterProperty p = writer();
  p.parameter.unicastLocator.count = 0;
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  PRESPsServiceRemoteWriterRO ro;
  PRESPsServiceRemoteWriterRW rw;
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  EXPECT_EQ(1, rw.unicastLocator.isDerived);
  ASSERT_GE(rw.unicastLocator.value.count, 1);
  EXPECT_EQ(ports_, rw.unicastLocator.value.locators[0].port) << "the participant's default unicast port";
  // The read-back gives the derived locators with the flag set.
  PRESLocatorDerivableQosPolicy back{};
  int failReason = 0;
  ASSERT_EQ(1, PRESPsService_getRemoteWriterLocators(service_, &failReason, &back, &g, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(1, back.isDerived);
  EXPECT_EQ(rw.unicastLocator.value.count, back.value.count);
}

// The locator counts a record can hold: 16 unicast and 4 multicast. One more is refused before
// anything is stored, for writers as for readers, with the precondition logged.
struct LocatorCountRow {
  bool writerKind;
  int32_t unicast;
  int32_t multicast;
  bool accepted;
};

TEST_F(RemoteEndpointAssertionTest, LocatorCountsBeyondARecordsRoomAreRefused) {
  const LocatorCountRow rows[] = {
      {true, 16, 0, true},  {true, 17, 0, false}, {true, -1, 0, false},  {false, 16, 4, true},
      {false, 17, 0, false}, {false, 1, 5, false}, {false, 1, -1, false},
  };
  uint32_t index = 1;
  for (const LocatorCountRow &row : rows) {
    SCOPED_TRACE(testing::Message() << (row.writerKind ? "writer" : "reader") << " unicast " << row.unicast
                                    << " multicast " << row.multicast);
    log_.clear();
    const MIGRtpsGuid g = remoteGuid(index++, row.writerKind ? 0x02 : 0x07);
    int failReason = 0;
    int ok = 0;
    if (row.writerKind) {
      PRESPsRemoteWriterProperty p = writer();
      for (int32_t i = 0; i < PRES_LOCATOR_LIST_MAX_SIZE; ++i) {
        p.parameter.unicastLocator.locators[i] = udpv4Locator(127, 0, 0, 1, 8000 + static_cast<uint32_t>(i));
      }
      p.parameter.unicastLocator.count = row.unicast;
      ok = assertRemote(g, &p, &failReason);
    } else {
      PRESPsRemoteReaderProperty p = reader();
      for (int32_t i = 0; i < PRES_LOCATOR_LIST_MAX_SIZE; ++i) {
        p.parameter.unicastLocator.locators[i] = udpv4Locator(127, 0, 0, 1, 8000 + static_cast<uint32_t>(i));
      }
      for (int32_t i = 0; i < PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE; ++i) {
        p.parameter.multicastLocator.locators[i] = udpv4Locator(239, 255, 0, 1, 9000 + static_cast<uint32_t>(i));
      }
      p.parameter.unicastLocator.count = row.unicast;
      p.parameter.multicastLocator.count = row.multicast;
      ok = assertRemote(g, &p, &failReason);
    }
    EXPECT_EQ(row.accepted ? 1 : 0, ok) << log_.text();
    EXPECT_EQ(row.accepted, hasRemote(g));
    if (!row.accepted) {
      EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
      EXPECT_TRUE(log_.contains("!precondition")) << log_.text();
    }
  }
  EXPECT_EQ(1, service_->_userRemoteWriterCount);
  EXPECT_EQ(1, service_->_userRemoteReaderCount);
}

// A writer's sessions: the arrays are sized when its record is made, and no later announcement
// writes or reads past them; a count beyond the cap is refused before anything is allocated.
TEST_F(RemoteEndpointAssertionTest, AWriterReannouncedWithMoreSessionsStaysWithinItsArrays) {
  const MIGRtpsGuid g = remoteGuid(1, 0x02);
  std::vector<REDASequenceNumber> sns(1000000);
  for (size_t i = 0; i < sns.size(); ++i) sns[i] = REDASequenceNumber{0, static_cast<uint32_t>(10 + i)};
  PRESPsRemoteWriterProperty p = writer();
  p.sessionSns = sns.data();
  p.sessionCount = 1;
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  PRESPsServiceRemoteWriterRO ro;
  PRESPsServiceRemoteWriterRW rw;
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  EXPECT_EQ(1, rw._sessionCapacity);
  EXPECT_EQ(1, rw.sessionCount);
  EXPECT_EQ(10u, rw.inlineSessionSn[0].low);

  for (auto &sn : sns) sn.low += 100;
  p.sessionCount = 5;
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  EXPECT_EQ(1, rw._sessionCapacity);
  EXPECT_EQ(1, rw.sessionCount) << "the count stays with the arrays it was made with";
  EXPECT_EQ(110u, rw.inlineSessionSn[0].low);
  EXPECT_EQ(110u, rw.inlineSessionSn[1].low) << "the mirror follows";

  log_.clear();
  p.sessionCount = 1000000;
  int failReason = 0;
  EXPECT_EQ(0, assertRemote(g, &p, &failReason));
  EXPECT_TRUE(log_.contains("announced session count 1000000")) << log_.text();
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  EXPECT_EQ(1, rw.sessionCount);
  EXPECT_EQ(110u, rw.inlineSessionSn[0].low);

  // A new writer with too many sessions makes no record and allocates nothing.
  const MIGRtpsGuid big = remoteGuid(2, 0x02);
  EXPECT_EQ(0, assertRemote(big, &p, &failReason));
  EXPECT_FALSE(hasRemote(big));

  // A writer made with five sessions re-announced with one updates one and keeps five.
  const MIGRtpsGuid five = remoteGuid(3, 0x02);
  p.sessionCount = 5;
  ASSERT_EQ(1, assertRemote(five, &p)) << log_.text();
  p.sessionCount = 1;
  for (auto &sn : sns) sn.low += 100;
  ASSERT_EQ(1, assertRemote(five, &p)) << log_.text();
  PRESPsServiceRemoteWriterRW rw5;
  ASSERT_TRUE(readRemote(five, &ro, &rw5));
  EXPECT_EQ(5, rw5._sessionCapacity);
  EXPECT_EQ(5, rw5.sessionCount);
  EXPECT_EQ(4, ro._topicQuerySessionCount) << "the sessions past the one channel of a writer without filters";
}

TEST_F(RemoteEndpointAssertionTest, TheCountedLimitRefusesUserEndpointsOnly) {
  service_->remoteWriterAllocation.maximal = 2;
  PRESPsRemoteWriterProperty p = writer();
  ASSERT_EQ(1, assertRemote(remoteGuid(1, 0x02), &p)) << log_.text();
  ASSERT_EQ(1, assertRemote(remoteGuid(2, 0x02), &p)) << log_.text();
  EXPECT_EQ(0, assertRemote(remoteGuid(3, 0x02), &p));
  EXPECT_TRUE(log_.contains("pres psRemoteWriter exceed maximum count 2")) << log_.text();
  EXPECT_EQ(2, service_->_userRemoteWriterCount);
  // A built-in writer and a known one are still taken.
  EXPECT_EQ(1, assertRemote(MIGRtpsGuid{{0x11, 0x22, 0x33}, 0x000003C2}, &p)) << log_.text();
  EXPECT_EQ(1, assertRemote(remoteGuid(1, 0x02), &p)) << log_.text();
  EXPECT_EQ(2, service_->_userRemoteWriterCount);
  service_->remoteWriterAllocation.maximal = -1;
  EXPECT_EQ(1, assertRemote(remoteGuid(3, 0x02), &p)) << log_.text();
  // The same for readers; a virtual subscription is not counted.
  service_->remoteReaderAllocation.maximal = 1;
  PRESPsRemoteReaderProperty r = reader();
  ASSERT_EQ(1, assertRemote(remoteGuid(1, 0x07), &r)) << log_.text();
  log_.clear();
  EXPECT_EQ(0, assertRemote(remoteGuid(2, 0x07), &r));
  EXPECT_TRUE(log_.contains("pres psRemoteReader exceed maximum count 1")) << log_.text();
  EXPECT_EQ(1, assertRemote(remoteGuid(3, 0x3C), &r)) << log_.text();
  EXPECT_EQ(1, service_->_userRemoteReaderCount);
}

TEST_F(RemoteEndpointAssertionTest, AnIgnoredEndpointIsRefusedSilentlyAndIgnoringRemovesAKnownOne) {
  const MIGRtpsGuid g = remoteGuid(1, 0x07);
  PRESPsRemoteReaderProperty p = reader();
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  ASSERT_EQ(1, PRESPsService_ignoreRemoteEndpoint(service_, &g, worker_)) << log_.text();
  EXPECT_FALSE(hasRemote(g));
  EXPECT_EQ(0, service_->_userRemoteReaderCount);
  log_.clear();
  int failReason = 0;
  EXPECT_EQ(0, assertRemote(g, &p, &failReason));
  EXPECT_EQ(PRES_RETCODE_IGNORED, failReason);
  EXPECT_EQ("", log_.text());
  EXPECT_FALSE(hasRemote(g));
  // Ignoring an endpoint the service never knew succeeds.
  const MIGRtpsGuid other = remoteGuid(2, 0x02);
  EXPECT_EQ(1, PRESPsService_ignoreRemoteEndpoint(service_, &other, worker_)) << log_.text();
}

// Remote writers asserted beside the reader fixture's keyed reader of "Squares", which they match.
class RemoteWriterLinkTest : public RemoteEndpointFixtureOn<ReaderMatchingFixture> {
 protected:
  // The remote writer's records with the fixture's reader.
  std::vector<MatchCopy> recordsOf(const MIGRtpsGuid &g) {
    MatchingRemoteWriter w;
    w.guid = g;
    return matchesOf(w);
  }
  const PRESSubscriptionMatchStatus &matched() { return recordOf(reader_)->statuses.subscriptionMatch; }
  void expectMatched(const MIGRtpsGuid &g, int32_t count) {
    const std::vector<MatchCopy> records = recordsOf(g);
    ASSERT_EQ(1u, records.size()) << log_.text();
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, records[0].rw._state);
    EXPECT_EQ(count, matched().currentCount);
    EXPECT_TRUE(handleNames(matched().lastPublicationHandle, g));
  }
};

// A new remote writer is linked with the local reader at once (under the assertion's own table
// walk) or, through the service's slot, by the link event; asserted again it is re-evaluated by
// the modify event: a partition the reader does not share unmatches it.
TEST_F(RemoteWriterLinkTest, ANewEndpointIsLinkedAtOnceOrThroughTheLinkEvent) {
  const MIGRtpsGuid first = remoteGuid(1, 0x02), second = remoteGuid(2, 0x02);
  assertRemoteParticipant(first.prefix);
  PRESPsRemoteWriterProperty w = writer("Squares");
  ASSERT_EQ(1, assertRemote(first, &w, nullptr, 0)) << log_.text();
  expectMatched(first, 1);
  if (HasFatalFailure()) return;

  participant_->postEnabled = 1;
  ASSERT_EQ(1, assertRemote(second, &w)) << log_.text();
  EXPECT_TRUE(recordsOf(second).empty()) << "the event links later";
  fireEvents();
  expectMatched(second, 2);
  if (HasFatalFailure()) return;

  // Asserted again in another partition: the modify event unmatches it, and nothing is linked anew.
  std::string other = "B";
  w.parameter.partitionQosPolicy = {2, 1, other.data()};
  ASSERT_EQ(1, assertRemote(second, &w)) << log_.text();
  fireEvents();
  EXPECT_EQ(1, matched().currentCount) << log_.text();
  EXPECT_EQ(2, matched().totalCount);
  EXPECT_TRUE(handleNames(matched().lastPublicationHandle, second)) << "the handle of the writer unmatched";
  ASSERT_EQ(1u, recordsOf(first).size());
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, recordsOf(first)[0].rw._state);
}

// A new remote reader is linked with the writer fixture's writer of "Squares" at once: the
// writer-side record, the RTPS writer told of the reader, the publication-matched status.
class RemoteReaderLinkTest : public RemoteEndpointFixtureOn<WriterMatchingFixture> {};

TEST_F(RemoteReaderLinkTest, ANewEndpointIsLinkedAtOnceOrThroughTheLinkEvent) {
  const MIGRtpsGuid first = ownGuid(0x107), second = ownGuid(0x207);
  PRESPsRemoteReaderProperty r = undemandingReader("Squares");
  ASSERT_EQ(1, assertRemote(first, &r, nullptr, 0)) << log_.text();
  PRESPsServiceWrrRW m{};
  ASSERT_TRUE(findMatch(first, &m)) << log_.text();
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, m._state) << log_.text();
  EXPECT_EQ(1, matched().currentCount);
  PRESTypePluginInstanceHandle handle{};
  PRESTopic_guidToInstanceHandle(&handle, &first);
  EXPECT_EQ(0, std::memcmp(&handle, &matched().lastSubscriptionHandle, sizeof handle));
  EXPECT_EQ(1u, callsOf("assert").size());

  participant_->postEnabled = 1;
  ASSERT_EQ(1, assertRemote(second, &r)) << log_.text();
  EXPECT_FALSE(findMatch(second, &m)) << "the event links later";
  fireKeptPosts();
  ASSERT_TRUE(findMatch(second, &m)) << log_.text();
  EXPECT_EQ(2, matched().currentCount);
}

TEST_F(RemoteEndpointAssertionTest, TheConfigurationListenerHearsOfUserEndpointsWithTheLocatorsOfBefore) {
  ConfigListenerLog listener;
  service_->_remoteEndpointConfigListener.store(&listener.listener);
  PRESPsRemoteWriterProperty w = writer();
  const MIGRtpsGuid g = remoteGuid(1, 0x02);
  ASSERT_EQ(1, assertRemote(g, &w)) << log_.text();
  w.parameter.unicastLocator.locators[0].port = 7499;
  ASSERT_EQ(1, assertRemote(g, &w)) << log_.text();
  ASSERT_EQ(1, assertRemote(MIGRtpsGuid{{0x11, 0x22, 0x33}, 0x000003C2}, &w)) << log_.text();
  EXPECT_EQ((std::vector<std::string>{"creation", "changed"}), listener.calls);
  ASSERT_EQ(1, listener.previousUnicast.count);
  EXPECT_EQ(7411u, listener.previousUnicast.locators[0].port);
}

// A content filter too long for the record's buffer leaves no stale expression: the stored filter
// is cleared (the reader then filters for itself) with a warning.
TEST_F(RemoteEndpointAssertionTest, AFilterThatNoLongerFitsClearsTheStoredOne) {
  const MIGRtpsGuid g = remoteGuid(1, 0x07);
  PRESPsRemoteReaderProperty p = reader();
  std::string name = "cft", related = "Praline", filterClass = "DDSSQL", expression = "x > 1";
  p.parameter.contentFilterProperty.contentFilterName = name.data();
  p.parameter.contentFilterProperty.relatedTopicName = related.data();
  p.parameter.contentFilterProperty.filterName = filterClass.data();
  p.parameter.contentFilterProperty.filterExpression = expression.data();
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  PRESPsServiceRemoteReaderRO ro;
  PRESPsServiceRemoteReaderRW rw;
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  ASSERT_NE(nullptr, rw.contentFilterProperty.filterExpression);
  EXPECT_STREQ("x > 1", rw.contentFilterProperty.filterExpression);

  std::string longer = "x > 1 AND y < " + std::string(300, '9');
  p.parameter.contentFilterProperty.filterExpression = longer.data();
  log_.clear();
  ASSERT_EQ(1, assertRemote(g, &p)) << log_.text();
  ASSERT_TRUE(readRemote(g, &ro, &rw));
  EXPECT_TRUE(rw.contentFilterProperty.filterExpression == nullptr || rw.contentFilterProperty.filterExpression[0] == 0)
      << "stale expression " << rw.contentFilterProperty.filterExpression;
  EXPECT_TRUE(log_.contains("the reader filters for itself")) << log_.text();
  EXPECT_EQ(0, buffersInUse(service_->pools.readerFilterPropertyBufferPool));
}

TEST_F(RemoteEndpointAssertionTest, HostileAnnouncementsAreRefusedWithALoggedError) {
  PRESPsRemoteWriterProperty w = writer();
  w.sessionCount = -1;
  int failReason = 0;
  EXPECT_EQ(0, assertRemote(remoteGuid(1, 0x02), &w, &failReason));
  EXPECT_TRUE(log_.contains("announced session count -1")) << log_.text();
  // User data longer than the pool's buffers.
  std::vector<uint8_t> data(1000, 7);
  PRESPsRemoteReaderProperty r = reader();
  r.parameter.userDataQosPolicy = {static_cast<uint32_t>(data.size()), static_cast<uint32_t>(data.size()), data.data()};
  log_.clear();
  EXPECT_EQ(0, assertRemote(remoteGuid(2, 0x07), &r, &failReason));
  EXPECT_TRUE(log_.contains("!precondition")) << log_.text();
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  // A GUID of neither kind.
  log_.clear();
  EXPECT_EQ(0, assertRemote(remoteGuid(3, 0x08), &r, &failReason));
  EXPECT_FALSE(log_.text().empty());
  // The reader record that the oversized user data reached keeps nothing of it.
  PRESPsServiceRemoteReaderRO ro;
  PRESPsServiceRemoteReaderRW rw;
  if (readRemote(remoteGuid(2, 0x07), &ro, &rw)) {
    asserted_.push_back(remoteGuid(2, 0x07));
    EXPECT_LE(rw.userDataQosPolicy._length, rw.userDataQosPolicy._maximum);
  }
}

struct SecurityRow {
  uint32_t received;
  uint32_t objectId;
  uint32_t expected;
};

TEST_F(RemoteEndpointAssertionTest, AnnouncedSecurityAttributesHoldUnlessUnset) {
  const SecurityRow rows[] = {
      {0x00000005u, 0x00000102u, 0x00000005u},
      {0x00000000u, 0x000003C2u, 0x00000000u},
      {0x80000000u, 0x00000102u, 0x00000000u},  // authentication off
      {0x80000004u, 0x000003C2u, 0x00000000u},
  };
  for (const SecurityRow &row : rows) {
    uint32_t result = 0xDEADBEEFu;
    const MIGRtpsGuid g{{0x11, 0x22, 0x33}, row.objectId};
    ASSERT_EQ(1, PRESPsService_getEndpointSecurityAttributes(service_, &result, &row.received, &g, "Praline", worker_));
    EXPECT_EQ(row.expected, result) << std::hex << row.received;
  }
}

}  // namespace
}  // namespace korvane::test
