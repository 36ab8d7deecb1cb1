// The local writers and readers of a service on a harness participant: object ids and GUIDs, the
// user-object rule, endpoints read back as they were given, the look-ups, counted limits, the
// walks over every local endpoint, the undo of a failed creation and the endpoint listener that
// hands pending statuses on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_lookup.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/endpoints/service_groups.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/topic_queries/remote_topic_query_table.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/service/service_entity_fixture.h"
#include "presentation/tests/service/service_fixture.h"

namespace korvane::test {
namespace {

class ServiceEndpointsTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, participant());
  }
  PRESGroup *group(int32_t kind, const void *property = nullptr) {
    int failReason = 0;
    PRESGroup *g = ops()->createGroup(ops(), &failReason, nullptr, kind, property, nullptr, 0, nullptr, worker_);
    EXPECT_NE(nullptr, g) << log_.text();
    return g;
  }
  PRESLocalEndpoint *endpoint(PRESGroup *g, PRESTopic *topic, uint32_t kindOrId, const void *property = nullptr,
                              int *failReason = nullptr, int *autoenable = nullptr, const void *listener = nullptr,
                              PRESStatusKind mask = 0) {
    int reason = 0;
    return ops()->createLocalEndpoint(ops(), failReason != nullptr ? failReason : &reason, autoenable, g,
                                      &topic->localTopicWR, &typePlugin_, static_cast<int32_t>(kindOrId), property,
                                      listener, mask, worker_);
  }
  // A publisher and a subscriber in one partition.
  void groupsInPartition(const char *text, PRESGroup **publisher, PRESGroup **subscriber) {
    std::string partition = text;
    PRESPsWriterGroupProperty wg;
    PRESPsWriterGroupProperty_initialize(&wg);
    wg.partition = {static_cast<uint32_t>(partition.size() + 1), static_cast<uint32_t>(partition.size()),
                    partition.data()};
    PRESPsReaderGroupProperty rg;
    PRESPsReaderGroupProperty_initialize(&rg);
    rg.partition = wg.partition;
    *publisher = group(0x08, &wg);
    *subscriber = group(0x09, &rg);
  }
  // The count of local endpoints the participant keeps for a topic.
  int32_t topicEndpointCount(PRESTopic *topic) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, participant_->localTopicCursorPerWorker->_objectPerWorker));
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    int32_t count = -1;
    if (REDACursor_gotoWeakReference(c, nullptr, &topic->localTopicWR)) {
      REDACursor_copyReadWriteArea(c, nullptr, &count, sizeof count,
                                   static_cast<int>(offsetof(PRESLocalTopicRW, localEndpointCount)), 0);
    }
    REDACursor_finish(c);
    return count;
  }
  // The endpoint count a group's record holds.
  int32_t groupEndpointCount(PRESGroup *g) {
    const bool writer = PRESPsService_getGroupType(g->_parent.guid.objectId) == MIG_RTPS_RW_TYPE_WRITER;
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(
        worker_, (writer ? service_->tables.writerGroupCursor[0] : service_->tables.readerGroupCursor[0])
                     ->_objectPerWorker));
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    int32_t count = -1;
    const REDAWeakReference *wr = writer ? &reinterpret_cast<PRESPsWriterGroup *>(g)->selfReference
                                         : &reinterpret_cast<PRESPsReaderGroup *>(g)->selfReference;
    if (REDACursor_gotoWeakReference(c, nullptr, wr)) {
      REDACursor_copyReadWriteArea(c, nullptr, &count, sizeof count, 0, 0);
    }
    REDACursor_finish(c);
    return count;
  }
  // The service's count of user writers or readers.
  int32_t userCount(int32_t rwType) {
    return rwType == MIG_RTPS_RW_TYPE_WRITER ? service_->_userWriterCount : service_->_userReaderCount;
  }
  int32_t userCountOfGroups(int32_t rwType) { return PRESPsService_getUserGroupCount(service_, rwType); }
  int32_t recordCount(REDACursorPerWorker *handle) { return tableRecordCount(worker_, handle); }
  int32_t partitionReferences(const char *text) { return partitionReferenceCount(service_, worker_, text); }
  // The record of an endpoint, for a test that sets what only later work would set.
  template <typename RW>
  RW *recordOf(PRESLocalEndpoint *e) {
    return reinterpret_cast<RW *>(reinterpret_cast<char *>(e) - offsetof(RW, endpoint));
  }
};

// Object ids: a bare kind takes the next key of the service's counter, a complete id is used as it
// stands and takes no counter value, and a complete id that another group's endpoint already has
// is refused, so that no two local endpoints share a GUID.
TEST_F(ServiceEndpointsTest, EndpointsGetObjectIdsAndTheParticipantsPrefix) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Squares");
  PRESGroup *publisher = group(0x08);
  PRESGroup *other = group(0x08);
  PRESGroup *subscriber = group(0x09);
  ASSERT_TRUE(topic && publisher && other && subscriber);

  int autoenable = -1;
  PRESLocalEndpoint *first = endpoint(publisher, topic, 0x02, nullptr, nullptr, &autoenable);
  ASSERT_NE(nullptr, first) << log_.text();
  EXPECT_EQ(1, autoenable) << "the group's entity factory setting";
  EXPECT_EQ(0x80000002u, first->parent.guid.objectId);
  EXPECT_TRUE(MIGRtpsGuidPrefix_equals(participant_->_parent.guid.prefix, first->parent.guid.prefix));
  EXPECT_EQ(PRES_ENTITY_STATE_CREATED, first->parent.state.load());
  EXPECT_EQ(ops(), first->service);
  EXPECT_EQ(participant_, first->parent.participant);

  PRESLocalEndpoint *chosen = endpoint(publisher, topic, 0x00000102);
  ASSERT_NE(nullptr, chosen) << log_.text();
  EXPECT_EQ(0x00000102u, chosen->parent.guid.objectId);
  // Keyed writers step by the channel maximum plus one, so that every channel has its key.
  const uint32_t step = static_cast<uint32_t>(service_->channelSeqMaxLength) + 1;
  PRESLocalEndpoint *second = endpoint(publisher, topic, 0x02);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(((0x800000u + step) << 8) | 0x02u, second->parent.guid.objectId)
      << "the chosen id took no value of the counter";
  PRESLocalEndpoint *reader = endpoint(subscriber, topic, 0x07);
  ASSERT_NE(nullptr, reader);
  EXPECT_EQ(0x80000007u, reader->parent.guid.objectId);
  EXPECT_EQ(4, topicEndpointCount(topic));
  EXPECT_EQ(3, groupEndpointCount(publisher));
  EXPECT_EQ(3, userCount(MIG_RTPS_RW_TYPE_WRITER));

  // The same complete id in another group: refused, and nothing is counted.
  log_.clear();
  EXPECT_EQ(nullptr, endpoint(other, topic, 0x00000102));
  EXPECT_TRUE(log_.contains("object id 0x102 is in use")) << log_.text();
  EXPECT_EQ(0, groupEndpointCount(other));
  EXPECT_EQ(4, topicEndpointCount(topic));
  EXPECT_EQ(3, userCount(MIG_RTPS_RW_TYPE_WRITER));

  // A writer kind offered to a subscriber, a reader kind to a publisher.
  for (auto [g, kind] : {std::pair{subscriber, 0x02u}, std::pair{publisher, 0x07u}, std::pair{publisher, 0x3Cu}}) {
    log_.clear();
    EXPECT_EQ(nullptr, endpoint(g, topic, kind)) << std::hex << kind;
    EXPECT_TRUE(log_.contains("!precondition")) << log_.text();
  }
  EXPECT_EQ(4, topicEndpointCount(topic));

  // Every endpoint is found by its GUID, with the service's other entities.
  for (PRESLocalEndpoint *e : {first, chosen, second, reader}) {
    EXPECT_EQ(e, ops()->lookupEntity(ops(), nullptr, &e->parent.guid, worker_)) << std::hex << e->parent.guid.objectId;
  }
}

// Near the top of the key range: with a channel maximum of 4 successive keyed user writers get
// the keys k, k+5 and k+10; once the counter has passed the top every key it comes to is in use,
// and the next writer gets no id. A group kind that starts at 0xFFFFFF wraps after one id.
TEST_F(ServiceEndpointsTest, KeyedWritersStepByTheChannelsAndRunOutOfKeys) {
  // A participant with its own initial id, in place of the fixture's.
  destroy(participant_);
  participant_ = nullptr;
  Properties props{{"dds.participant.initial_auto_object_id", "0xFFFFF0"}};
  property_.parameter.properties = props.policy;
  serviceProperty_.channelSeqMaxLength = 4;
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Fondant");
  PRESGroup *publisher = group(0x08);
  ASSERT_TRUE(topic && publisher);
  for (uint32_t key : {0xFFFFF0u, 0xFFFFF5u, 0xFFFFFAu}) {
    PRESLocalEndpoint *e = endpoint(publisher, topic, 0x02);
    ASSERT_NE(nullptr, e) << log_.text();
    EXPECT_EQ((key << 8) | 0x02u, e->parent.guid.objectId);
  }
  log_.clear();
  EXPECT_EQ(nullptr, endpoint(publisher, topic, 0x02));
  EXPECT_TRUE(log_.contains("!get unique DataWriter object ID")) << log_.text();
  EXPECT_EQ(3, topicEndpointCount(topic));
  // Unkeyed writers count on their own.
  PRESLocalEndpoint *unkeyed = endpoint(publisher, topic, 0x03);
  ASSERT_NE(nullptr, unkeyed);
  EXPECT_EQ(0xFFFFF003u, unkeyed->parent.guid.objectId);
}

TEST_F(ServiceEndpointsTest, AKindStartingAtTheTopKeyWrapsAfterOneId) {
  // A participant with its own initial id, in place of the fixture's.
  destroy(participant_);
  participant_ = nullptr;
  Properties props{{"dds.participant.initial_auto_object_id", "0xFFFFFF"}};
  property_.parameter.properties = props.policy;
  ASSERT_NE(nullptr, newService());
  PRESGroup *first = group(0x09);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(0xFFFFFF09u, first->_parent.guid.objectId);
  int failReason = 0;
  log_.clear();
  EXPECT_EQ(nullptr, ops()->createGroup(ops(), &failReason, nullptr, 0x09, nullptr, nullptr, 0, nullptr, worker_))
      << "the one key is in use";
  EXPECT_EQ(1, userCountOfGroups(MIG_RTPS_RW_TYPE_READER));
}

// The user-object rule over a table of ids: user, vendor-specific and meta endpoints have a user
// object, but for the two locator ping endpoints; built-in endpoints have none, but for the
// stateless and volatile secure message endpoints.
TEST_F(ServiceEndpointsTest, UserObjectsFollowTheRuleOfTheirIds) {
  serviceProperty_.userObjects[PRES_PS_SERVICE_USER_OBJECT_WRITER] = {40, 32};
  serviceProperty_.userObjects[PRES_PS_SERVICE_USER_OBJECT_READER] = {24, 64};
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Circles");
  PRESGroup *publisher = group(0xC8);
  PRESGroup *subscriber = group(0xC9);
  ASSERT_TRUE(topic && publisher && subscriber);
  struct Case {
    uint32_t id;
    bool userObject;
  };
  const Case cases[] = {
      {0x02, true},         {0x00000103, true},  {0x00000142, true},  {0x00000182, true},  {0x00020182, false},
      {0xC2, false},        {0x000201C3, true},  {0xFF0202C3, true},  {0x000003C2, false}, {0x07, true},
      {0x00020187, false},  {0x000201C4, true},  {0xFF0202C4, true},  {0x000200C7, false},
  };
  for (const Case &c : cases) {
    const bool writer = PRESParticipant_getEndpointType(c.id) == MIG_RTPS_RW_TYPE_WRITER;
    PRESLocalEndpoint *e = endpoint(writer ? publisher : subscriber, topic, c.id);
    ASSERT_NE(nullptr, e) << std::hex << c.id << "\n" << log_.text();
    EXPECT_EQ(c.userObject, e->parent.userObject != nullptr) << std::hex << c.id;
    if (e->parent.userObject == nullptr) continue;
    const size_t recordSize = writer ? sizeof(PRESPsServiceWriterRW) : sizeof(PRESPsServiceReaderRW);
    const char *record = writer ? reinterpret_cast<char *>(recordOf<PRESPsServiceWriterRW>(e))
                                : reinterpret_cast<char *>(recordOf<PRESPsServiceReaderRW>(e));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(e->parent.userObject) % (writer ? 32 : 64)) << std::hex << c.id;
    EXPECT_GE(static_cast<const char *>(e->parent.userObject), record + recordSize) << std::hex << c.id;
  }
}

// Two groups, three writers and two readers, each with its own property: every part comes back as
// it was given, the group look-ups find each endpoint by topic name and by GUID, and only in its
// own group.
TEST_F(ServiceEndpointsTest, EndpointsComeBackAsTheyWereGiven) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topics[3] = {makeTopic("Bars"), makeTopic("Wrappers"), makeTopic("Boxes")};
  PRESGroup *publisher = group(0x08);
  PRESGroup *subscriber = group(0x09);
  ASSERT_TRUE(topics[0] && topics[1] && topics[2] && publisher && subscriber);

  struct Given {
    std::string name;
    std::vector<uint8_t> userData;
    int32_t strength;
    int32_t reliability;
    int32_t deadline;
  };
  const Given given[5] = {{"bar writer", {1}, 3, PRES_RELIABLE_RELIABILITY_QOS, 2},
                          {"wrapper writer", {2, 2}, 5, PRES_BEST_EFFORT_RELIABILITY_QOS, 4},
                          {"box writer", {}, 7, PRES_RELIABLE_RELIABILITY_QOS, 6},
                          {"bar reader", {9, 8, 7}, 0, PRES_RELIABLE_RELIABILITY_QOS, 8},
                          {"box reader", {6}, 0, PRES_BEST_EFFORT_RELIABILITY_QOS, 10}};
  static char propertyName[] = "line.station";
  static char propertyValue[] = "conche";
  PRESProperty list[1] = {{propertyName, propertyValue, 1}};
  PRESLocalEndpoint *made[5] = {};
  std::vector<uint8_t> data[5];
  std::string names[5];
  PRESPsWriterListener writerListener{};
  PRESPsReaderListener readerListener{};
  for (int i = 0; i < 5; ++i) {
    data[i] = given[i].userData;
    names[i] = given[i].name;
    const uint32_t length = static_cast<uint32_t>(data[i].size());
    if (i < 3) {
      PRESPsWriterProperty p;
      PRESPsWriterProperty_initialize(&p);
      p.reliability.kind = given[i].reliability;
      p.ownershipStrength.value = given[i].strength;
      p.deadline.period = {given[i].deadline, 0};
      p.userData = {length, length, length > 0 ? data[i].data() : nullptr};
      p.publicationName = {names[i].data(), nullptr};
      p.property = {1, 1, list, 0, 0, nullptr};
      made[i] = endpoint(publisher, topics[i], 0x02, &p, nullptr, nullptr, &writerListener, 0x2000);
    } else {
      PRESPsReaderProperty p;
      PRESPsReaderProperty_initialize(&p);
      p.reliability.kind = given[i].reliability;
      p.deadline.period = {given[i].deadline, 0};
      p.userData = {length, length, length > 0 ? data[i].data() : nullptr};
      p.subscriptionName = {names[i].data(), nullptr};
      p.property = {1, 1, list, 0, 0, nullptr};
      made[i] = endpoint(subscriber, topics[i == 3 ? 0 : 2], 0x07, &p, nullptr, nullptr, &readerListener, 0x4000);
    }
    ASSERT_NE(nullptr, made[i]) << i << "\n" << log_.text();
  }
  EXPECT_EQ(3, groupEndpointCount(publisher));
  EXPECT_EQ(2, groupEndpointCount(subscriber));
  EXPECT_EQ(2, topicEndpointCount(topics[0]));
  EXPECT_EQ(1, topicEndpointCount(topics[1]));

  for (int i = 0; i < 5; ++i) {
    EndpointBuffers room;
    const Given &g = given[i];
    if (i < 3) {
      PRESPsWriterProperty back;
      PRESPsWriterProperty_initialize(&back);
      room.attach(&back.publicationName, &back.userData, &back.property);
      back.encapsulations = {8, 0, room.encapsulations};
      ASSERT_EQ(1, ops()->getLocalEndpointProperty(ops(), &back, made[i], worker_)) << i << "\n" << log_.text();
      EXPECT_EQ(g.reliability, back.reliability.kind) << i;
      EXPECT_EQ(g.strength, back.ownershipStrength.value) << i;
      EXPECT_EQ(g.deadline, back.deadline.period.sec) << i;
      EXPECT_STREQ(g.name.c_str(), back.publicationName.name) << i;
      ASSERT_EQ(g.userData.size(), back.userData._length) << i;
      EXPECT_TRUE(g.userData.empty() || std::memcmp(g.userData.data(), back.userData._buffer, g.userData.size()) == 0)
          << i;
      ASSERT_EQ(1u, back.property._length) << i;
      EXPECT_STREQ("line.station", back.property._buffer[0].name);
      EXPECT_STREQ("conche", back.property._buffer[0].value);
      EXPECT_EQ(participant_->_property.parameter.vendorId, back.vendorId) << i;
      EXPECT_EQ(&writerListener, ops()->getLocalEndpointListener(ops(), made[i], worker_));
    } else {
      PRESPsReaderProperty back;
      PRESPsReaderProperty_initialize(&back);
      room.attach(&back.subscriptionName, &back.userData, &back.property);
      ASSERT_EQ(1, ops()->getLocalEndpointProperty(ops(), &back, made[i], worker_)) << i << "\n" << log_.text();
      EXPECT_EQ(g.reliability, back.reliability.kind) << i;
      EXPECT_EQ(g.deadline, back.deadline.period.sec) << i;
      EXPECT_STREQ(g.name.c_str(), back.subscriptionName.name) << i;
      ASSERT_EQ(g.userData.size(), back.userData._length) << i;
      EXPECT_TRUE(g.userData.empty() || std::memcmp(g.userData.data(), back.userData._buffer, g.userData.size()) == 0)
          << i;
      ASSERT_EQ(1u, back.property._length) << i;
      EXPECT_STREQ("conche", back.property._buffer[0].value);
      EXPECT_EQ(&readerListener, ops()->getLocalEndpointListener(ops(), made[i], worker_));
    }
  }

  // Look-ups within a group.
  EXPECT_EQ(made[1], ops()->lookupEndpointFromGroup(ops(), publisher, "Wrappers", worker_));
  EXPECT_EQ(made[2], ops()->lookupEndpointFromGroup(ops(), publisher, "Boxes", worker_));
  EXPECT_EQ(made[4], ops()->lookupEndpointFromGroup(ops(), subscriber, "Boxes", worker_));
  EXPECT_EQ(nullptr, ops()->lookupEndpointFromGroup(ops(), subscriber, "Wrappers", worker_));
  EXPECT_EQ(nullptr, ops()->lookupEndpointFromGroup(ops(), publisher, "Sticks", worker_));
  for (int i = 0; i < 5; ++i) {
    PRESGroup *own = i < 3 ? publisher : subscriber;
    PRESGroup *otherGroup = i < 3 ? subscriber : publisher;
    EXPECT_EQ(made[i], ops()->lookupEndpointByGuidFromGroup(ops(), own, &made[i]->parent.guid, worker_)) << i;
    EXPECT_EQ(nullptr, ops()->lookupEndpointByGuidFromGroup(ops(), otherGroup, &made[i]->parent.guid, worker_)) << i;
  }
}

// Only counted kinds are held to the maximum: a second user writer or reader is refused and leaves
// no count behind, while a built-in writer and a virtual reader are still made and not counted.
TEST_F(ServiceEndpointsTest, TheMaximumCountHoldsForCountedKindsOnly) {
  serviceProperty_.writerAllocation = {1, 1, 1};
  serviceProperty_.readerAllocation = {1, 1, 1};
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Tablets");
  PRESGroup *publisher = group(0x08);
  PRESGroup *builtinPublisher = group(0xC8);
  PRESGroup *subscriber = group(0x09);
  ASSERT_TRUE(topic && publisher && builtinPublisher && subscriber);
  ASSERT_NE(nullptr, endpoint(publisher, topic, 0x02));
  ASSERT_NE(nullptr, endpoint(subscriber, topic, 0x07));
  log_.clear();
  EXPECT_EQ(nullptr, endpoint(publisher, topic, 0x03));
  EXPECT_TRUE(log_.contains("pres psWriter exceed maximum count 1")) << log_.text();
  log_.clear();
  EXPECT_EQ(nullptr, endpoint(subscriber, topic, 0x04));
  EXPECT_TRUE(log_.contains("pres psReader exceed maximum count 1")) << log_.text();
  EXPECT_EQ(2, topicEndpointCount(topic));
  EXPECT_EQ(1, groupEndpointCount(publisher));
  EXPECT_EQ(1, groupEndpointCount(subscriber));
  EXPECT_NE(nullptr, endpoint(builtinPublisher, topic, 0xC2)) << log_.text();
  EXPECT_NE(nullptr, endpoint(subscriber, topic, 0x3C)) << log_.text();
  EXPECT_EQ(1, userCount(MIG_RTPS_RW_TYPE_WRITER));
  EXPECT_EQ(1, userCount(MIG_RTPS_RW_TYPE_READER));
  EXPECT_EQ(4, topicEndpointCount(topic));
}

// A reader's multicast addresses must be multicast ones: IPv4 (239.255.0.1 in the last four
// octets) and IPv6 (ff02::1) are taken, 10.0.0.1 is refused with a bad-parameter code.
TEST_F(ServiceEndpointsTest, AReaderTakesOnlyMulticastAddresses) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Pralines");
  PRESGroup *subscriber = group(0x09);
  ASSERT_TRUE(topic && subscriber);
  struct Case {
    uint8_t last[4];
    bool ipv6;
    bool taken;
  };
  for (const Case &c : {Case{{239, 255, 0, 1}, false, true}, Case{{0, 0, 0, 1}, true, true},
                        Case{{10, 0, 0, 1}, false, false}}) {
    PRESPsReaderProperty p;
    PRESPsReaderProperty_initialize(&p);
    p.multicastLocators.count = 1;
    QEXNetioLocator &locator = p.multicastLocators.locators[0];
    locator = QEXNetioLocator{};
    locator.kind = c.ipv6 ? 2 : 1;
    locator.port = 7401;
    if (c.ipv6) {
      locator.address.network_ordered_value[0] = 0xFF;
      locator.address.network_ordered_value[1] = 0x02;
    }
    std::memcpy(locator.address.network_ordered_value + 12, c.last, 4);
    const int32_t before = topicEndpointCount(topic);
    int failReason = 0;
    log_.clear();
    PRESLocalEndpoint *e = endpoint(subscriber, topic, 0x07, &p, &failReason);
    EXPECT_EQ(c.taken, e != nullptr) << int(c.last[0]) << "\n" << log_.text();
    if (!c.taken) {
      EXPECT_EQ(PRES_RETCODE_BAD_PARAMETER, failReason);
      EXPECT_TRUE(log_.contains("invalid multicast address")) << log_.text();
      EXPECT_EQ(before, topicEndpointCount(topic));
    }
  }
}

// The walks over all local writers and readers pass over an endpoint that is being destroyed and
// go on to the ones after it.
TEST_F(ServiceEndpointsTest, TheWalksPassOverAnEndpointBeingDestroyed) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Truffles");
  PRESGroup *publisher = group(0x08);
  PRESGroup *subscriber = group(0x09);
  ASSERT_TRUE(topic && publisher && subscriber);
  PRESLocalEndpoint *writers[3] = {};
  PRESLocalEndpoint *readers[3] = {};
  for (int i = 0; i < 3; ++i) {
    writers[i] = endpoint(publisher, topic, 0x02);
    readers[i] = endpoint(subscriber, topic, 0x07);
    ASSERT_TRUE(writers[i] && readers[i]) << log_.text();
  }
  for (int32_t state : {PRES_ENTITY_STATE_SHUTDOWN_WOKEN, PRES_ENTITY_STATE_DESTROYED}) {
    writers[1]->parent.state.store(state);
    readers[0]->parent.state.store(state);
    int failReason = 0;
    int32_t anonymous = -1, reliable = -1;
    std::vector<PRESLocalEndpoint *> seen;
    REDACursor *iterator = PRESPsService_getLocalWriterIterator(service_, &failReason, worker_);
    ASSERT_NE(nullptr, iterator) << log_.text();
    while (PRESPsWriter *w = PRESPsService_getNextLocalWriter(service_, &failReason, &anonymous, &reliable, iterator,
                                                             worker_)) {
      seen.push_back(reinterpret_cast<PRESLocalEndpoint *>(w));
    }
    PRESPsService_returnLocalWriterIterator(service_, iterator);
    EXPECT_EQ((std::vector<PRESLocalEndpoint *>{writers[0], writers[2]}), seen) << state;
    EXPECT_EQ(0, anonymous);
    seen.clear();
    iterator = PRESPsService_getLocalReaderIterator(service_, &failReason, worker_);
    ASSERT_NE(nullptr, iterator);
    while (PRESPsReader *r = PRESPsService_getNextLocalReader(service_, &failReason, &anonymous, &reliable, iterator,
                                                             worker_)) {
      seen.push_back(reinterpret_cast<PRESLocalEndpoint *>(r));
    }
    PRESPsService_returnLocalReaderIterator(service_, iterator);
    EXPECT_EQ((std::vector<PRESLocalEndpoint *>{readers[1], readers[2]}), seen) << state;
    writers[1]->parent.state.store(PRES_ENTITY_STATE_CREATED);
    readers[0]->parent.state.store(PRES_ENTITY_STATE_CREATED);
  }
  // Operations on an endpoint in that state refuse it as destroyed.
  writers[2]->parent.state.store(PRES_ENTITY_STATE_SHUTDOWN_WOKEN);
  log_.clear();
  int failReason = 0;
  EXPECT_EQ(0, ops()->setLocalEndpointListener(ops(), &failReason, writers[2], nullptr, 0, worker_));
  EXPECT_TRUE(log_.contains("pres psWriter already destroyed")) << log_.text();
  writers[2]->parent.state.store(PRES_ENTITY_STATE_CREATED);
}

// Every allocation of a writer's and a reader's creation fails in turn: the creation returns null
// with its message and leaves no record, no count (service, group, topic), no partition
// reference and no heap block.
TEST_F(ServiceEndpointsTest, AFailedCreationLeavesNothingBehind) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Nougat");
  PRESGroup *publisher = nullptr;
  PRESGroup *subscriber = nullptr;
  groupsInPartition("hall", &publisher, &subscriber);
  ASSERT_TRUE(topic && publisher && subscriber);

  uint8_t data[] = {4, 5};
  char name[] = "endpoint", role[] = "role";
  static char propertyName[] = "line.speed";
  static char propertyValue[] = "12";
  PRESProperty list[1] = {{propertyName, propertyValue, 1}};
  PRESPsWriterProperty wp;
  PRESPsWriterProperty_initialize(&wp);
  wp.userData = {sizeof data, sizeof data, data};
  wp.publicationName = {name, role};
  wp.property = {1, 1, list, 0, 0, nullptr};
  PRESTransportEncapsulationProperty encapsulations[2];
  for (PRESTransportEncapsulationProperty &e : encapsulations) PRESTransportEncapsulationProperty_initialize(&e);
  wp.encapsulations = {2, 1, encapsulations};
  PRESPsReaderProperty rp;
  PRESPsReaderProperty_initialize(&rp);
  rp.userData = wp.userData;
  rp.subscriptionName = {name, role};
  rp.property = wp.property;
  rp.readerResourceLimits.maxQueryConditionFilters = 4;

  struct Kind {
    PRESGroup *group;
    const void *property;
    uint32_t kind;
    REDACursorPerWorker *table;
    int32_t rwType;
  };
  for (const Kind &k : {Kind{publisher, &wp, 0x02, service_->tables.writerCursor[0], MIG_RTPS_RW_TYPE_WRITER},
                        Kind{subscriber, &rp, 0x07, service_->tables.readerCursor[0], MIG_RTPS_RW_TYPE_READER}}) {
    // A first endpoint makes the per-worker storage the later ones find.
    ASSERT_NE(nullptr, endpoint(k.group, topic, k.kind, k.property)) << log_.text();
    // The service's pools of optional data grow as endpoints take their buffers and keep what they
    // grew: endpoints made and destroyed first leave them room for every endpoint of the sweep,
    // so that each creation makes the allocations of the counted one.
    {
      std::vector<PRESLocalEndpoint *> room;
      for (int i = 0; i < 64; ++i) {
        room.push_back(endpoint(k.group, topic, k.kind, k.property));
        ASSERT_NE(nullptr, room.back()) << log_.text();
      }
      for (PRESLocalEndpoint *e : room) {
        int failReason = 0;
        ASSERT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, k.group, e, worker_)) << log_.text();
      }
      int canBeDeleted = 0;
      REDADatabase_cleanup(database_, &canBeDeleted, worker_);
    }
    const int64_t allocations = countAllocations([&] { EXPECT_NE(nullptr, endpoint(k.group, topic, k.kind, k.property)); });
    ASSERT_GT(allocations, 0);
    for (int64_t n = 0; n < allocations; ++n) {
      log_.clear();
      const int32_t services = userCount(k.rwType);
      const int32_t groups = groupEndpointCount(k.group);
      const int32_t topics = topicEndpointCount(topic);
      const int32_t records = recordCount(k.table);
      const int32_t references = partitionReferences("hall");
      const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
      PRESLocalEndpoint *e = nullptr;
      ASSERT_TRUE(failAllocation(n, [&] { e = endpoint(k.group, topic, k.kind, k.property); }));
      if (e != nullptr) continue;  // an allocation the creation can do without
      EXPECT_FALSE(log_.text().empty()) << "allocation " << n;
      EXPECT_EQ(services, userCount(k.rwType)) << "allocation " << n;
      EXPECT_EQ(groups, groupEndpointCount(k.group)) << "allocation " << n;
      EXPECT_EQ(topics, topicEndpointCount(topic)) << "allocation " << n;
      EXPECT_EQ(records, recordCount(k.table)) << "allocation " << n;
      EXPECT_EQ(references, partitionReferences("hall")) << "allocation " << n;
      int canBeDeleted = 0;
      REDADatabase_cleanup(database_, &canBeDeleted, worker_);
      EXPECT_EQ(blocks, QEXOsapiHeap_g_outstandingAllocations.load()) << "allocation " << n << "\n" << log_.text();
    }
  }
}

// A pool with no buffer left for a writer's user data fails the creation after its record was
// asserted: the record goes again and every count is back, so a later writer is made.
TEST_F(ServiceEndpointsTest, AWriterWithoutAUserDataBufferIsNotMade) {
  serviceProperty_.writerUserDataMaxLength = 8;
  serviceProperty_.writerAllocation = {1, 2, 1};
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Caramel");
  PRESGroup *publisher = group(0x08);
  ASSERT_TRUE(topic && publisher);
  uint8_t data[] = {1};
  PRESPsWriterProperty p;
  PRESPsWriterProperty_initialize(&p);
  p.userData = {sizeof data, sizeof data, data};
  std::vector<void *> held;
  while (void *b = REDAFastBufferPool_getBuffer(service_->pools.writerUserDataBufferPool)) {
    held.push_back(b);
    ASSERT_LE(held.size(), 2u) << "the pool holds as many buffers as writers";
  }
  log_.clear();
  EXPECT_EQ(nullptr, endpoint(publisher, topic, 0x02, &p));
  EXPECT_TRUE(log_.contains("!get buffer for pres psWriter")) << log_.text();
  EXPECT_EQ(0, userCount(MIG_RTPS_RW_TYPE_WRITER));
  EXPECT_EQ(0, groupEndpointCount(publisher));
  EXPECT_EQ(0, topicEndpointCount(topic));
  EXPECT_EQ(0, recordCount(service_->tables.writerCursor[0]));
  for (void *b : held) REDAFastBufferPool_returnBuffer(service_->pools.writerUserDataBufferPool, b);
  EXPECT_NE(nullptr, endpoint(publisher, topic, 0x02, &p)) << log_.text();
}

// The endpoint listener hands on what is pending: a status that changed while no listener took it
// is posted once, with only the bits of the new mask, when a listener is set on the enabled
// endpoint; a null listener, a mask of 0, a mask without the pending bits or an endpoint that is
// not enabled post nothing.
TEST_F(ServiceEndpointsTest, TheEndpointListenerPostsWhatIsPendingOnce) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Marzipan");
  PRESGroup *publisher = group(0x08);
  PRESGroup *subscriber = group(0x09);
  ASSERT_TRUE(topic && publisher && subscriber);
  PRESLocalEndpoint *writer = endpoint(publisher, topic, 0x02);
  PRESLocalEndpoint *reader = endpoint(subscriber, topic, 0x07);
  ASSERT_TRUE(writer && reader);
  auto *w = recordOf<PRESPsServiceWriterRW>(writer);
  auto *r = recordOf<PRESPsServiceReaderRW>(reader);
  // A match and a missed deadline that nobody took yet.
  w->statuses.publicationMatch.totalCountChange = 1;
  w->statuses.offeredDeadlineMissed.totalCountChange = 2;
  r->statuses.subscriptionMatch.currentCountChange = 1;
  r->statuses.sampleLost.totalCountChange = 1;
  EXPECT_EQ(0u, PRESPsService_getWriterPendingStatusMask(w, worker_)) << "not enabled";

  RecordingGenerator recorder(participant_->facade);
  PRESPsWriterListener writerListener{};
  PRESPsReaderListener readerListener{};
  int failReason = 0;
  EXPECT_EQ(1, ops()->setLocalEndpointListener(ops(), &failReason, writer, &writerListener, 0x2200, worker_));
  EXPECT_TRUE(recorder.posts.empty()) << "an endpoint that is not enabled";

  writer->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  reader->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  EXPECT_EQ(0x2200u, PRESPsService_getWriterPendingStatusMask(w, worker_));
  EXPECT_EQ(0x4002u, PRESPsService_getReaderPendingStatusMask(r, worker_));
  struct Case {
    PRESLocalEndpoint *endpoint;
    const void *listener;
    PRESStatusKind mask;
    PRESStatusKind posted;  // 0: no post
  };
  const Case cases[] = {
      {writer, &writerListener, 0x2000, 0x2000}, {writer, &writerListener, 0xFFFFFFFF, 0x2200},
      {writer, nullptr, 0x2000, 0},              {writer, &writerListener, 0, 0},
      {writer, &writerListener, 0x0100, 0},      {reader, &readerListener, 0x4080, 0x4000},
      {reader, &readerListener, 0x0002, 0x0002}, {reader, nullptr, 0x4002, 0},
  };
  for (const Case &c : cases) {
    recorder.posts.clear();
    EXPECT_EQ(1, ops()->setLocalEndpointListener(ops(), &failReason, c.endpoint, c.listener, c.mask, worker_));
    EXPECT_EQ(c.listener, ops()->getLocalEndpointListener(ops(), c.endpoint, worker_));
    ASSERT_EQ(c.posted != 0 ? 1u : 0u, recorder.posts.size()) << std::hex << c.mask;
    if (c.posted == 0) continue;
    const bool isWriter = c.endpoint == writer;
    EXPECT_EQ(isWriter ? &service_->eventListeners.notifyPsWriterEndPointListener.base
                       : &service_->eventListeners.notifyPsReaderEndPointListener.base,
              recorder.posts[0].listener);
    const auto storage =
        PRESPsServiceEvent_fromStorage<PRESPsServiceNotifyListenerEventStorage>(&recorder.posts[0].storage);
    const REDAWeakReference &self = isWriter ? reinterpret_cast<PRESPsWriter *>(writer)->selfReference
                                             : reinterpret_cast<PRESPsReader *>(reader)->selfReference;
    EXPECT_EQ(0, REDAWeakReference_compare(&storage.entityWR, &self));
    EXPECT_EQ(c.posted, storage.mask) << std::hex << c.mask;
  }
  writer->parent.state.store(PRES_ENTITY_STATE_CREATED);
  reader->parent.state.store(PRES_ENTITY_STATE_CREATED);
}

// An enabled group re-matches its endpoints when only its partition changes, and not when the same
// group data is set again; the group listener it is given reaches every endpoint of the group and
// only those.
TEST_F(ServiceEndpointsTest, AnEnabledGroupRematchesOnAPartitionChangeAndHandsItsListenerOn) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Gianduja");
  char partition[] = "north";
  uint8_t data[] = {3, 1};
  PRESPsWriterGroupProperty p;
  PRESPsWriterGroupProperty_initialize(&p);
  p.partition = {sizeof partition, sizeof partition - 1, partition};
  p.groupData = {sizeof data, sizeof data, data};
  PRESGroup *publisher = group(0x08, &p);
  PRESGroup *other = group(0x08);
  ASSERT_TRUE(topic && publisher && other);
  PRESLocalEndpoint *writers[2] = {endpoint(publisher, topic, 0x02), endpoint(publisher, topic, 0x03)};
  PRESLocalEndpoint *stranger = endpoint(other, topic, 0x02);
  ASSERT_TRUE(writers[0] && writers[1] && stranger) << log_.text();
  publisher->_parent.state.store(PRES_ENTITY_STATE_ENABLED);

  int failReason = 0;
  // The group and its writers hold the partition; the re-matching moves the writers with it.
  const int32_t holders = partitionReferences("north");
  PRESPsWriterGroupProperty moved = p;
  char south[] = "south";
  moved.partition = {sizeof south, sizeof south - 1, south};
  EXPECT_EQ(1, ops()->setGroupProperty(ops(), &failReason, publisher, &moved, worker_)) << log_.text();
  EXPECT_EQ(0, partitionReferences("north"));
  EXPECT_EQ(holders, partitionReferences("south"));
  EXPECT_EQ(1, ops()->setGroupProperty(ops(), &failReason, publisher, &moved, worker_)) << "nothing changed";
  EXPECT_EQ(holders, partitionReferences("south"));

  PRESPsWriterListener listener{};
  {
    RecordingGenerator recorder(participant_->facade);
    EXPECT_EQ(1, ops()->setGroupListener(ops(), &failReason, publisher, &listener, 0x2000, worker_));
    EXPECT_EQ(1u, recorder.posts.size());
  }
  for (PRESLocalEndpoint *w : writers) {
    EXPECT_EQ(&listener, recordOf<PRESPsServiceWriterRW>(w)->groupListener);
    EXPECT_EQ(0x2000u, recordOf<PRESPsServiceWriterRW>(w)->groupListenerMask);
  }
  EXPECT_EQ(nullptr, recordOf<PRESPsServiceWriterRW>(stranger)->groupListener);
  publisher->_parent.state.store(PRES_ENTITY_STATE_CREATED);
}

// Destroying all entities takes the user groups with their endpoints and leaves the groups marked
// vendor-specific, endpoints and all.
TEST_F(ServiceEndpointsTest, DestroyingAllEntitiesLeavesTheVendorSpecificGroups) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Nibs");
  PRESPsReaderGroupProperty marked;
  PRESPsReaderGroupProperty_initialize(&marked);
  marked.vendorSpecificEntity = 1;
  PRESGroup *user = group(0x09);
  PRESGroup *kept = group(0x09, &marked);
  PRESGroup *publisher = group(0x08);
  ASSERT_TRUE(topic && user && kept && publisher);
  ASSERT_NE(nullptr, endpoint(user, topic, 0x07));
  PRESLocalEndpoint *keptReader = endpoint(kept, topic, 0x07);
  ASSERT_NE(nullptr, keptReader);
  ASSERT_NE(nullptr, endpoint(publisher, topic, 0x02));
  int failReason = 0;
  EXPECT_EQ(1, ops()->destroyAllEntities(ops(), &failReason, worker_)) << log_.text();
  EXPECT_EQ(1, recordCount(service_->tables.readerGroupCursor[0]));
  EXPECT_EQ(0, recordCount(service_->tables.writerGroupCursor[0]));
  EXPECT_EQ(1, recordCount(service_->tables.readerCursor[0]));
  EXPECT_EQ(0, recordCount(service_->tables.writerCursor[0]));
  EXPECT_EQ(1, groupEndpointCount(kept));
  EXPECT_EQ(1, topicEndpointCount(topic));
  EXPECT_EQ(keptReader, ops()->lookupEntity(ops(), nullptr, &keptReader->parent.guid, worker_));
}

// The walk over all local writers returns user and built-in writers in key order (group, then
// endpoint) with whether each is anonymous and reliable, then null with the success code. A GUID
// look-up refuses another participant's prefix and an endpoint being destroyed.
TEST_F(ServiceEndpointsTest, TheWriterWalkReportsEveryWriterInKeyOrder) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Cocoa");
  PRESGroup *builtin = group(0xC8);
  PRESGroup *publisher = group(0x08);
  ASSERT_TRUE(topic && builtin && publisher);
  PRESPsWriterProperty reliable;
  PRESPsWriterProperty_initialize(&reliable);
  reliable.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
  PRESPsWriterProperty anonymous;
  PRESPsWriterProperty_initialize(&anonymous);
  anonymous.writerKindMask = PRES_PS_SERVICE_WRITER_PROPERTY_ANON | PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_20;
  anonymous.protocol.anonymousWriter = {0x000201C4, {5, 0}, {0, 77}, {6, 0}};
  struct Made {
    PRESLocalEndpoint *writer;
    int32_t anonymous;
    int32_t reliable;
  };
  // Made in an order other than the key order: the user publisher's writers first.
  std::vector<Made> made = {{endpoint(publisher, topic, 0x02, &reliable), 0, 1},
                            {endpoint(publisher, topic, 0x03), 0, 0},
                            {endpoint(publisher, topic, 0x02), 0, 0},
                            {endpoint(builtin, topic, 0x000100C2, &anonymous), PRES_PS_SERVICE_WRITER_PROPERTY_ANON, 0},
                            {endpoint(builtin, topic, 0x000200C2, &reliable), 0, 1}};
  for (const Made &m : made) ASSERT_NE(nullptr, m.writer) << log_.text();
  std::vector<Made> expected = made;
  std::sort(expected.begin(), expected.end(), [](const Made &a, const Made &b) {
    const auto *ga = reinterpret_cast<PRESGroup *>(reinterpret_cast<PRESPsWriter *>(a.writer)->_group);
    const auto *gb = reinterpret_cast<PRESGroup *>(reinterpret_cast<PRESPsWriter *>(b.writer)->_group);
    if (ga->_parent.guid.objectId != gb->_parent.guid.objectId) {
      return ga->_parent.guid.objectId < gb->_parent.guid.objectId;
    }
    return a.writer->parent.guid.objectId < b.writer->parent.guid.objectId;
  });
  int failReason = 0;
  REDACursor *iterator = PRESPsService_getLocalWriterIterator(service_, &failReason, worker_);
  ASSERT_NE(nullptr, iterator) << log_.text();
  for (const Made &m : expected) {
    int32_t isAnonymous = -1, isReliable = -1;
    PRESPsWriter *w = PRESPsService_getNextLocalWriter(service_, &failReason, &isAnonymous, &isReliable, iterator, worker_);
    EXPECT_EQ(reinterpret_cast<PRESPsWriter *>(m.writer), w) << std::hex << m.writer->parent.guid.objectId;
    EXPECT_EQ(m.anonymous, isAnonymous) << std::hex << m.writer->parent.guid.objectId;
    EXPECT_EQ(m.reliable, isReliable) << std::hex << m.writer->parent.guid.objectId;
  }
  failReason = -1;
  EXPECT_EQ(nullptr, PRESPsService_getNextLocalWriter(service_, &failReason, nullptr, nullptr, iterator, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  PRESPsService_returnLocalWriterIterator(service_, iterator);

  PRESLocalEndpoint *w = made[0].writer;
  EXPECT_EQ(w, ops()->lookupEndpointByGuidFromGroup(ops(), publisher, &w->parent.guid, worker_));
  const MIGRtpsGuid foreign = {{0x0A, 0x0B, 0x0C}, w->parent.guid.objectId};
  EXPECT_EQ(nullptr, ops()->lookupEndpointByGuidFromGroup(ops(), publisher, &foreign, worker_));
  EXPECT_EQ(nullptr, ops()->lookupEntity(ops(), nullptr, &foreign, worker_));
  EXPECT_EQ(nullptr, ops()->getLocalEndpointListener(ops(), w, worker_)) << "made without a listener";
  w->parent.state.store(PRES_ENTITY_STATE_SHUTDOWN_WOKEN);
  EXPECT_EQ(nullptr, ops()->lookupEntity(ops(), nullptr, &w->parent.guid, worker_));
  EXPECT_EQ(nullptr, ops()->lookupEndpointByGuidFromGroup(ops(), publisher, &w->parent.guid, worker_));
  w->parent.state.store(PRES_ENTITY_STATE_CREATED);
}

// Reading a property back copies the names only into buffers the caller gives: without them the
// caller's name pointers stay as they were.
TEST_F(ServiceEndpointsTest, NamesAreReadBackOnlyIntoTheCallersBuffers) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Couverture");
  PRESGroup *subscriber = group(0x09);
  ASSERT_TRUE(topic && subscriber);
  char name[] = "tempering reader", role[] = "line 2";
  PRESPsReaderProperty p;
  PRESPsReaderProperty_initialize(&p);
  p.subscriptionName = {name, role};
  PRESLocalEndpoint *reader = endpoint(subscriber, topic, 0x07, &p);
  ASSERT_NE(nullptr, reader) << log_.text();
  PRESPsReaderProperty back;
  PRESPsReaderProperty_initialize(&back);
  back.subscriptionName = {nullptr, nullptr};
  ASSERT_EQ(1, ops()->getLocalEndpointProperty(ops(), &back, reader, worker_)) << log_.text();
  EXPECT_EQ(nullptr, back.subscriptionName.name);
  EXPECT_EQ(nullptr, back.subscriptionName.roleName);
  EndpointBuffers room;
  room.attach(&back.subscriptionName, &back.userData, &back.property);
  ASSERT_EQ(1, ops()->getLocalEndpointProperty(ops(), &back, reader, worker_)) << log_.text();
  EXPECT_STREQ("tempering reader", back.subscriptionName.name);
  EXPECT_STREQ("line 2", back.subscriptionName.roleName);
}

int g_matchedCalls = 0;
int g_deadlineCalls = 0;

// A status that changed while the writer had no listener reaches a listener set later exactly once:
// the one notification the setter posts, fired on the event generator's side, calls the listener
// for that status alone, and the status is then taken: firing again or setting the listener again
// calls and posts nothing.
TEST_F(ServiceEndpointsTest, AStatusNobodyTookIsDeliveredOnceToALaterListener) {
  ASSERT_EQ(1, enable(participant_)) << log_.text();
  ASSERT_NE(nullptr, newService());
  int failReason = 0;
  ASSERT_EQ(1, ops()->enable(ops(), &failReason, worker_)) << log_.text();
  PRESTopic *topic = makeTopic("Praline");
  PRESGroup *publisher = group(0x08);
  ASSERT_TRUE(topic && publisher);
  PRESLocalEndpoint *writer = endpoint(publisher, topic, 0x02);
  ASSERT_NE(nullptr, writer);
  writer->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  auto *w = recordOf<PRESPsServiceWriterRW>(writer);
  w->statuses.publicationMatch.totalCount = 1;
  w->statuses.publicationMatch.totalCountChange = 1;
  w->statuses.offeredDeadlineMissed.totalCountChange = 1;

  g_matchedCalls = g_deadlineCalls = 0;
  PRESPsWriterListener listener{};
  listener.onPublicationMatched = [](PRESPsWriterListener *, PRESPsWriter *, const void *, REDAWorker *) {
    ++g_matchedCalls;
  };
  listener.onOfferedDeadlineMissed = [](PRESPsWriterListener *, PRESPsWriter *, const void *, REDAWorker *) {
    ++g_deadlineCalls;
  };
  std::vector<RecordingGenerator::Post> posts;
  {
    RecordingGenerator recorder(participant_->facade);
    ASSERT_EQ(1, ops()->setLocalEndpointListener(ops(), &failReason, writer, &listener, 0x2000, worker_));
    posts = recorder.posts;
  }
  ASSERT_EQ(1u, posts.size());
  QEXNtpTime newTime{}, newSnooze{};
  const QEXNtpTime now{};
  for (int firing = 0; firing < 2; ++firing) {
    posts[0].listener->onEvent(posts[0].listener, &newTime, &newSnooze, &now, &now, &now, &posts[0].storage, worker_);
    EXPECT_EQ(1, g_matchedCalls) << "firing " << firing;
    EXPECT_EQ(0, g_deadlineCalls) << "outside the listener's mask";
  }
  EXPECT_EQ(0, w->statuses.publicationMatch.totalCountChange) << "the listener took the status";
  EXPECT_EQ(1, w->statuses.offeredDeadlineMissed.totalCountChange) << "a status outside the mask stays pending";
  {
    RecordingGenerator recorder(participant_->facade);
    ASSERT_EQ(1, ops()->setLocalEndpointListener(ops(), &failReason, writer, &listener, 0x2000, worker_));
    EXPECT_TRUE(recorder.posts.empty());
  }
  writer->parent.state.store(PRES_ENTITY_STATE_CREATED);
}

// The remote endpoint read-backs refuse a GUID that no remote endpoint has, and a local GUID the
// remote one is not matched with, logging the look-up that failed; with no room for the topic and
// type names they are refused before any look-up.
TEST_F(ServiceEndpointsTest, RemotePropertiesOfAnUnknownEndpointAreRefused) {
  ASSERT_NE(nullptr, newService());
  const MIGRtpsGuid unknown = {{5, 6, 7}, 0x80000002};
  const MIGRtpsGuid local = {participant_->_parent.guid.prefix, 0x80000007};
  char topic[256], type[256];
  PRESPsRemoteWriterProperty writer{};
  PRESPsRemoteReaderProperty reader{};
  int failReason = 0;
  EXPECT_EQ(0, PRESPsService_getRemoteWriterProperty(service_, &failReason, &writer, nullptr, &unknown, worker_));
  EXPECT_TRUE(log_.contains("!precondition")) << log_.text();
  writer.parameter.topic = reader.parameter.topic = topic;
  writer.parameter.typeName = reader.parameter.typeName = type;
  log_.clear();
  EXPECT_EQ(0, PRESPsService_getRemoteWriterProperty(service_, &failReason, &writer, nullptr, &unknown, worker_));
  EXPECT_TRUE(log_.contains("look up remote writer")) << log_.text();
  EXPECT_NE(PRES_RETCODE_OK, failReason);
  log_.clear();
  EXPECT_EQ(0, PRESPsService_getRemoteReaderProperty(service_, &failReason, &reader, nullptr, &unknown, worker_));
  EXPECT_TRUE(log_.contains("look up remote reader")) << log_.text();
  EXPECT_NE(PRES_RETCODE_OK, failReason);
  log_.clear();
  EXPECT_EQ(0, PRESPsService_getRemoteWriterProperty(service_, &failReason, &writer, &local, &unknown, worker_));
  EXPECT_EQ(PRES_RETCODE_NOT_FOUND, failReason);
  EXPECT_TRUE(log_.contains("no match")) << log_.text();
  EXPECT_EQ(0, PRESPsService_lookupRemoteEntity(ops(), nullptr, &unknown, worker_));
  EXPECT_EQ(nullptr, ops()->lookupEntity(ops(), nullptr, &unknown, worker_));
}

// A remote topic query's record owns its selection: removing the record frees the copied strings.
TEST_F(ServiceEndpointsTest, ARemoteTopicQueryRecordTakesItsSelectionAlong) {
  ASSERT_NE(nullptr, newService());
  ASSERT_NE(nullptr, service_->tables.remoteTopicQueryCursor);
  auto *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker_, service_->tables.remoteTopicQueryCursor->_objectPerWorker));
  const MIGRtpsGuid key = {{1, 2, 3}, 0x4C7};
  const PRESPsServiceRemoteTopicQueryRO ro{{{1, 2, 3}, 0x80000007}, {}};
  char className[] = "SQL", expression[] = "weight > 10";
  PRESTopicQuerySelection given{};
  PRESTopicQuerySelection_initialize(&given);
  given.filterClassName = className;
  given.filterExpression = expression;
  // The first record makes the table's per-worker and pool storage.
  for (int round = 0; round < 2; ++round) {
    const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
    int exists = 0;
    auto *rw = static_cast<PRESPsServiceRemoteTopicQueryRW *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &exists, nullptr, &key, &ro, remoteEa_));
    ASSERT_NE(nullptr, rw);
    EXPECT_EQ(0, exists);
    PRESTopicQuerySelection_initialize(&rw->selection);
    ASSERT_EQ(1, PRESTopicQuerySelection_copy(&rw->selection, &given));
    EXPECT_STREQ("weight > 10", rw->selection.filterExpression);
    REDACursor_finishReadWriteArea(c);
    if (round == 1) {
      EXPECT_GT(QEXOsapiHeap_g_outstandingAllocations.load(), blocks);
    }
    EXPECT_TRUE(REDACursor_removeRecord(c, nullptr, nullptr));
    REDACursor_finish(c);
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
    if (round == 1) {
      EXPECT_EQ(blocks, QEXOsapiHeap_g_outstandingAllocations.load()) << "the selection's strings";
    }
  }
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// A participant with security: a protected endpoint is registered with the security plug-ins and
// keeps the handle they give; when they give none the creation fails after its record was made,
// and the record, the counts and the partition reference are gone again.
class ProtectedEndpointsTest : public ServiceEndpointsTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();  // without the plain participant of the base fixture
    if (HasFatalFailure()) return;
    PRESParticipantSecurity security{};
    security.forwarder = &recorder_.table;
    property_.securityEnabled = 1;
    participant_ = create(&property_, &security);
    ASSERT_NE(participant_, nullptr) << log_.text();
  }
  RecordingSecurityForwarder recorder_;  // outlives the participant
};

TEST_F(ProtectedEndpointsTest, ARefusedRegistrationTakesBackTheWholeCreation) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Ganache");
  PRESGroup *publisher = nullptr;
  PRESGroup *subscriber = nullptr;
  groupsInPartition("secure", &publisher, &subscriber);
  ASSERT_TRUE(topic && publisher && subscriber);
  PRESPsWriterProperty wp;
  PRESPsWriterProperty_initialize(&wp);
  wp.endpointSecurityAttributes.endpointSecurityAttributes = 0x08;
  PRESPsReaderProperty rp;
  PRESPsReaderProperty_initialize(&rp);
  rp.endpointSecurityAttributes.endpointSecurityAttributes = 0x10;

  const int32_t references = partitionReferences("secure");
  recorder_.failing = {"registerLocalDataWriter", "registerLocalDataReader"};
  log_.clear();
  EXPECT_EQ(nullptr, endpoint(publisher, topic, 0x02, &wp));
  EXPECT_TRUE(log_.contains("!security function register local datawriter")) << log_.text();
  log_.clear();
  EXPECT_EQ(nullptr, endpoint(subscriber, topic, 0x07, &rp));
  EXPECT_TRUE(log_.contains("!security function register local datareader")) << log_.text();
  EXPECT_EQ(0, userCount(MIG_RTPS_RW_TYPE_WRITER));
  EXPECT_EQ(0, userCount(MIG_RTPS_RW_TYPE_READER));
  EXPECT_EQ(0, groupEndpointCount(publisher));
  EXPECT_EQ(0, groupEndpointCount(subscriber));
  EXPECT_EQ(0, topicEndpointCount(topic));
  EXPECT_EQ(0, recordCount(service_->tables.writerCursor[0]));
  EXPECT_EQ(0, recordCount(service_->tables.readerCursor[0]));
  EXPECT_EQ(references, partitionReferences("secure"));

  // Accepted, each keeps the handle; the volatile secure writer is not registered at all.
  recorder_.failing.clear();
  PRESLocalEndpoint *writer = endpoint(publisher, topic, 0x02, &wp);
  PRESLocalEndpoint *reader = endpoint(subscriber, topic, 0x07, &rp);
  ASSERT_TRUE(writer && reader) << log_.text();
  EXPECT_EQ(recorder_.localEndpointHandle, recordOf<PRESPsServiceWriterRW>(writer)->endpoint.security.localCryptoHandle);
  EXPECT_EQ(recorder_.localEndpointHandle, recordOf<PRESPsServiceReaderRW>(reader)->endpoint.security.localCryptoHandle);
  recorder_.calls.clear();
  PRESLocalEndpoint *volatileWriter = endpoint(publisher, topic, 0xFF0202C3, &wp);
  ASSERT_NE(nullptr, volatileWriter) << log_.text();
  EXPECT_EQ(nullptr, recordOf<PRESPsServiceWriterRW>(volatileWriter)->endpoint.security.localCryptoHandle);
  for (const std::string &call : recorder_.calls) EXPECT_NE("registerLocalDataWriter", call);
  EXPECT_EQ(references + 3, partitionReferences("secure")) << "one reference for each endpoint made";
}

}  // namespace
}  // namespace korvane::test
