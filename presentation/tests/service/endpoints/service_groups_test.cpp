// The local groups of a service on a harness participant: object ids and GUIDs, kinds, counted
// limits, user objects, virtual GUIDs, properties read back and changed, listeners, the walk, the
// undo of a failed creation and the shutdown that waits for the groups to go.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_lookup.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/service_groups.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/group_record.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/service/service_entity_fixture.h"

namespace korvane::test {
namespace {

// The room a group property needs for what it reads back.
struct GroupPropertyRoom {
  char partition[256] = {};
  uint8_t groupData[32] = {};
  char name[256] = {};
  char roleName[256] = {};
  template <typename P>
  void attach(P &p, PRESEntityNameQosPolicy &n) {
    p.partition = {sizeof partition, 0, partition};
    p.groupData = {sizeof groupData, 0, groupData};
    n = {name, roleName};
  }
};

class ServiceGroupsTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, participant());
  }
  PRESGroup *create(int32_t kind, const void *property = nullptr, const void *listener = nullptr,
                    PRESStatusKind mask = 0) {
    int failReason = 0;
    return ops()->createGroup(ops(), &failReason, nullptr, kind, property, listener, mask, nullptr, worker_);
  }
  int32_t partitionReferences(const char *text) { return partitionReferenceCount(service_, worker_, text); }
  int32_t recordCount(REDACursorPerWorker *handle) { return tableRecordCount(worker_, handle); }
};

// The first user publisher gets 0x80000008 under the participant's prefix, the next publisher
// another key of the same kind, a subscriber its own counter.
TEST_F(ServiceGroupsTest, GroupsGetObjectIdsUnderTheParticipantsPrefix) {
  ASSERT_NE(nullptr, newService());
  EXPECT_EQ(0, ops()->hasGroup(ops(), worker_));
  PRESGroup *first = create(0x08);
  ASSERT_NE(nullptr, first) << log_.text();
  EXPECT_EQ(1, ops()->hasGroup(ops(), worker_));
  PRESGroup *second = create(0x08);
  PRESGroup *subscriber = create(0x09);
  ASSERT_NE(nullptr, second);
  ASSERT_NE(nullptr, subscriber);
  EXPECT_EQ(0x80000008u, first->_parent.guid.objectId);
  EXPECT_EQ(0x80000108u, second->_parent.guid.objectId);
  EXPECT_EQ(0x80000009u, subscriber->_parent.guid.objectId);
  EXPECT_TRUE(MIGRtpsGuidPrefix_equals(participant_->_parent.guid.prefix, first->_parent.guid.prefix));
  EXPECT_EQ(ops(), first->service);
  EXPECT_EQ(participant_, first->_parent.participant);
  EXPECT_EQ(PRES_ENTITY_STATE_CREATED, first->_parent.state.load());
  EXPECT_EQ(first, ops()->lookupEntity(ops(), nullptr, &first->_parent.guid, worker_));
  EXPECT_EQ(subscriber, ops()->lookupEntity(ops(), nullptr, &subscriber->_parent.guid, worker_));
  const MIGRtpsGuid otherPrefix = {{9, 9, 9}, first->_parent.guid.objectId};
  EXPECT_EQ(nullptr, ops()->lookupEntity(ops(), nullptr, &otherPrefix, worker_));
  EXPECT_EQ(2, PRESPsService_getUserGroupCount(service_, 2));
  EXPECT_EQ(1, PRESPsService_getUserGroupCount(service_, 1));
  // Two writer groups made in one clock tick still differ in their virtual GUIDs.
  const MIGRtpsGuid &a = reinterpret_cast<PRESPsWriterGroup *>(first)->originalWriterInfo.writerGuid;
  const MIGRtpsGuid &b = reinterpret_cast<PRESPsWriterGroup *>(second)->originalWriterInfo.writerGuid;
  EXPECT_NE(0, std::memcmp(&a, &b, sizeof a));
}

// Kinds outside the group kinds are refused before anything is made.
TEST_F(ServiceGroupsTest, OnlyTheGroupKindsAreMade) {
  ASSERT_NE(nullptr, newService());
  for (int32_t kind : {0x07, 0x00, 0x0A, 0x38}) {
    log_.clear();
    EXPECT_EQ(nullptr, create(kind)) << std::hex << kind;
    EXPECT_TRUE(log_.contains("groupKind == PRES_GROUP_SUFFIX_UNKNOWN_GROUP"));
  }
  EXPECT_EQ(0, ops()->hasGroup(ops(), worker_));
  for (int32_t kind : {0x08, 0x09, 0x48, 0x49, 0x88, 0x89, 0xC8, 0xC9, 0x3E}) {
    EXPECT_NE(nullptr, create(kind)) << std::hex << kind;
  }
}

// The maximum holds for user groups only: built-in publishers are still made and not counted.
TEST_F(ServiceGroupsTest, TheMaximumCountHoldsForUserGroupsOnly) {
  serviceProperty_.writerGroupAllocation = {1, 2, 1};
  ASSERT_NE(nullptr, newService());
  ASSERT_NE(nullptr, create(0x08));
  ASSERT_NE(nullptr, create(0x08));
  EXPECT_EQ(nullptr, create(0x08));
  EXPECT_TRUE(log_.contains("pres psWriterGroup exceed maximum count 2")) << log_.text();
  EXPECT_NE(nullptr, create(0xC8));
  EXPECT_EQ(2, PRESPsService_getUserGroupCount(service_, 2));
}

// A user subscriber has its user object at the configured alignment after its record; the
// built-in subscriber 0xC9 has none.
TEST_F(ServiceGroupsTest, UserObjectsFollowTheRuleOfTheirIds) {
  serviceProperty_.userObjects[PRES_PS_SERVICE_USER_OBJECT_READER_GROUP] = {48, 64};
  ASSERT_NE(nullptr, newService());
  PRESGroup *user = create(0x09);
  PRESGroup *builtin = create(0xC9);
  ASSERT_NE(nullptr, user);
  ASSERT_NE(nullptr, builtin);
  ASSERT_NE(nullptr, user->_parent.userObject);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(user->_parent.userObject) % 64);
  const auto *record = reinterpret_cast<const char *>(user) - offsetof(PRESPsServiceReaderGroupRW, group);
  EXPECT_GE(static_cast<const char *>(user->_parent.userObject), record + sizeof(PRESPsServiceReaderGroupRW));
  EXPECT_EQ(nullptr, builtin->_parent.userObject);
}

// Every part of the property comes back as it was given; a subscriber of group access scope has
// group sample iterators, one of topic scope none.
TEST_F(ServiceGroupsTest, ThePropertyComesBackAsGiven) {
  ASSERT_NE(nullptr, newService());
  int owner = 0;
  PRESPsWriterGroupProperty p;
  PRESPsWriterGroupProperty_initialize(&p);
  char partition[] = "line*";
  uint8_t data[] = {1, 2, 3};
  char name[] = "publisher", role[] = "station";
  p.userObject = &owner;
  p.presentation = {PRES_GROUP_PRESENTATION_QOS, 1, 1};
  p.partition = {sizeof partition, sizeof partition - 1, partition};
  p.groupData = {sizeof data, sizeof data, data};
  p.entityFactory.autoenableCreatedEntities = 0;
  p.vendorSpecificEntity = 1;
  p.publisherName = {name, role};
  PRESGroup *group = create(0x08, &p);
  ASSERT_NE(nullptr, group) << log_.text();
  EXPECT_EQ(1, partitionReferences("line*"));

  PRESPsWriterGroupProperty back;
  PRESPsWriterGroupProperty_initialize(&back);
  GroupPropertyRoom room;
  room.attach(back, back.publisherName);
  ASSERT_EQ(1, ops()->getGroupProperty(ops(), &back, group, worker_)) << log_.text();
  EXPECT_EQ(&owner, back.userObject);
  EXPECT_EQ(PRES_GROUP_PRESENTATION_QOS, back.presentation.accessScope);
  EXPECT_EQ(1, back.presentation.coherentAccess);
  EXPECT_EQ(1, back.presentation.orderedAccess);
  EXPECT_STREQ("line*", back.partition.str);
  ASSERT_EQ(3u, back.groupData._length);
  EXPECT_EQ(0, std::memcmp(data, back.groupData._buffer, 3));
  EXPECT_EQ(0, back.entityFactory.autoenableCreatedEntities);
  EXPECT_EQ(1, back.vendorSpecificEntity);
  EXPECT_STREQ("publisher", back.publisherName.name);
  EXPECT_STREQ("station", back.publisherName.roleName);
  EXPECT_EQ(0, std::memcmp(&p.asynchronousPublisher, &back.asynchronousPublisher, sizeof p.asynchronousPublisher));

  for (int32_t scope : {PRES_TOPIC_PRESENTATION_QOS, PRES_GROUP_PRESENTATION_QOS, PRES_HIGHEST_OFFERED_PRESENTATION_QOS}) {
    PRESPsReaderGroupProperty r;
    PRESPsReaderGroupProperty_initialize(&r);
    r.presentation.accessScope = scope;
    PRESGroup *subscriber = create(0x09, &r);
    ASSERT_NE(nullptr, subscriber);
    const auto *object = reinterpret_cast<PRESPsReaderGroup *>(subscriber);
    EXPECT_EQ(scope >= PRES_GROUP_PRESENTATION_QOS, object->groupSampleIterator != nullptr) << scope;
    EXPECT_EQ(scope, object->presentation.accessScope);
  }
}

// Every allocation of a creation fails in turn: the creation returns null with its message and
// leaves no record, no count, no partition reference and no heap block (the ODBC connection group
// and the group sample iterators included).
TEST_F(ServiceGroupsTest, AFailedCreationLeavesNothingBehind) {
  ASSERT_NE(nullptr, newService());
  char partition[] = "area";
  char name[] = "subscriber";
  uint8_t data[] = {7};
  PRESPsReaderGroupProperty p;
  PRESPsReaderGroupProperty_initialize(&p);
  p.presentation.accessScope = PRES_GROUP_PRESENTATION_QOS;
  p.partition = {sizeof partition, sizeof partition - 1, partition};
  p.groupData = {sizeof data, sizeof data, data};
  p.subscriberName = {name, nullptr};
  // A first group keeps the partition record and makes the per-worker storage.
  PRESGroup *keeper = create(0x09, &p);
  ASSERT_NE(nullptr, keeper) << log_.text();
  // The service's pools of optional data (group data, names) grow as groups take their buffers and
  // keep what they grew: groups made and destroyed first leave them room for every group of the
  // sweep, so that each creation makes the allocations of the counted one.
  {
    std::vector<PRESGroup *> room;
    for (int i = 0; i < 64; ++i) {
      room.push_back(create(0x09, &p));
      ASSERT_NE(nullptr, room.back()) << log_.text();
    }
    for (PRESGroup *g : room) {
      int failReason = 0;
      ASSERT_EQ(1, ops()->destroyGroup(ops(), &failReason, g, worker_)) << log_.text();
    }
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
  }
  const int64_t baseline = QEXOsapiHeap_g_outstandingAllocations.load();
  const int32_t records = recordCount(service_->tables.readerGroupCursor[0]);
  const int64_t allocations = countAllocations([&] {
    int failReason = 0;
    PRESGroup *counted = ops()->createGroup(ops(), &failReason, nullptr, 0x09, &p, nullptr, 0, nullptr, worker_);
    EXPECT_NE(nullptr, counted);
  });
  ASSERT_GT(allocations, 0);
  for (int64_t n = 0; n < allocations; ++n) {
    log_.clear();
    const int32_t groups = PRESPsService_getUserGroupCount(service_, 1);
    const int32_t before = recordCount(service_->tables.readerGroupCursor[0]);
    const int32_t references = partitionReferences("area");
    const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
    PRESGroup *group = nullptr;
    ASSERT_TRUE(failAllocation(n, [&] {
      int failReason = 0;
      group = ops()->createGroup(ops(), &failReason, nullptr, 0x09, &p, nullptr, 0, nullptr, worker_);
    }));
    if (group != nullptr) continue;  // an allocation the creation can do without
    EXPECT_FALSE(log_.text().empty()) << "allocation " << n;
    EXPECT_EQ(groups, PRESPsService_getUserGroupCount(service_, 1)) << "allocation " << n;
    EXPECT_EQ(before, recordCount(service_->tables.readerGroupCursor[0])) << "allocation " << n;
    EXPECT_EQ(references, partitionReferences("area")) << "allocation " << n;
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
    EXPECT_EQ(blocks, QEXOsapiHeap_g_outstandingAllocations.load()) << "allocation " << n << "\n" << log_.text();
  }
  (void)baseline;
  (void)records;
}

// A group whose pool has no buffer left for its group data is not made; its count is back and a
// later group within the limit is made.
TEST_F(ServiceGroupsTest, AGroupWithoutAGroupDataBufferIsNotMade) {
  serviceProperty_.writerGroupAllocation = {1, 1, 0};
  serviceProperty_.writerGroupDataMaxLength = 4;
  ASSERT_NE(nullptr, newService());
  uint8_t data[] = {1, 2};
  PRESPsWriterGroupProperty p;
  PRESPsWriterGroupProperty_initialize(&p);
  p.groupData = {sizeof data, sizeof data, data};
  // Hold the pool's one buffer.
  void *held = REDAFastBufferPool_getBuffer(service_->pools.writerGroupGroupDataBufferPool);
  ASSERT_NE(nullptr, held);
  EXPECT_EQ(nullptr, create(0x08, &p));
  EXPECT_TRUE(log_.contains("!get buffer for pres psWriterGroup")) << log_.text();
  EXPECT_EQ(0, PRESPsService_getUserGroupCount(service_, 2));
  REDAFastBufferPool_returnBuffer(service_->pools.writerGroupGroupDataBufferPool, held);
  EXPECT_NE(nullptr, create(0x08, &p));
}

// On a group that is not enabled every part may change; on an enabled group a changed
// presentation is refused with 0x020D1005 and nothing changes, not even the parts that could.
TEST_F(ServiceGroupsTest, AnEnabledGroupRefusesAnImmutableChangeAndKeepsEverything) {
  ASSERT_NE(nullptr, newService());
  char partition[] = "first";
  uint8_t data[] = {1, 2, 3};
  char name[] = "pub";
  PRESPsWriterGroupProperty p;
  PRESPsWriterGroupProperty_initialize(&p);
  p.partition = {sizeof partition, sizeof partition - 1, partition};
  p.groupData = {sizeof data, sizeof data, data};
  p.publisherName = {name, nullptr};
  PRESGroup *group = create(0x08, &p);
  ASSERT_NE(nullptr, group);

  PRESPsWriterGroupProperty changed = p;
  changed.presentation = {PRES_GROUP_PRESENTATION_QOS, 1, 0};
  char other[] = "second";
  changed.partition = {sizeof other, sizeof other - 1, other};
  changed.vendorSpecificEntity = 1;
  int failReason = 0;
  ASSERT_EQ(1, ops()->setGroupProperty(ops(), &failReason, group, &changed, worker_)) << log_.text();
  PRESPsWriterGroupProperty back;
  GroupPropertyRoom room;
  PRESPsWriterGroupProperty_initialize(&back);
  room.attach(back, back.publisherName);
  ASSERT_EQ(1, ops()->getGroupProperty(ops(), &back, group, worker_));
  EXPECT_EQ(PRES_GROUP_PRESENTATION_QOS, back.presentation.accessScope);
  EXPECT_STREQ("second", back.partition.str);
  EXPECT_EQ(1, back.vendorSpecificEntity);
  EXPECT_EQ(0, partitionReferences("first"));
  EXPECT_EQ(1, partitionReferences("second"));

  group->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  PRESPsWriterGroupProperty refused = changed;
  refused.presentation = {PRES_TOPIC_PRESENTATION_QOS, 0, 0};
  refused.groupData = {0, 0, nullptr};  // would give the group data buffer back
  refused.publisherName = {nullptr, nullptr};
  char third[] = "third";
  refused.partition = {sizeof third, sizeof third - 1, third};
  log_.clear();
  EXPECT_EQ(0, ops()->setGroupProperty(ops(), &failReason, group, &refused, worker_));
  EXPECT_EQ(PRES_RETCODE_IMMUTABLE_POLICY, failReason);
  EXPECT_TRUE(log_.contains("!modify immutable property of pres psWriterGroup")) << log_.text();
  PRESPsWriterGroupProperty_initialize(&back);
  room = GroupPropertyRoom{};
  room.attach(back, back.publisherName);
  ASSERT_EQ(1, ops()->getGroupProperty(ops(), &back, group, worker_));
  EXPECT_EQ(PRES_GROUP_PRESENTATION_QOS, back.presentation.accessScope);
  EXPECT_STREQ("second", back.partition.str);
  ASSERT_EQ(3u, back.groupData._length) << "a refused change keeps the group data";
  EXPECT_EQ(0, std::memcmp(data, back.groupData._buffer, 3));
  EXPECT_STREQ("pub", back.publisherName.name);
  EXPECT_EQ(1, partitionReferences("second"));
  EXPECT_EQ(0, partitionReferences("third"));
  group->_parent.state.store(PRES_ENTITY_STATE_CREATED);
}

// The group listener replaces the former one and reaches the group's endpoints; an enabled group
// with a listener and a mask posts one notification of its record and the mask, a null listener
// or a mask of 0 none, a group that is not enabled none.
TEST_F(ServiceGroupsTest, TheGroupListenerPostsOneNotificationWhenEnabled) {
  ASSERT_NE(nullptr, newService());
  PRESPsWriterListener first{}, second{};
  PRESGroup *group = create(0x08, nullptr, &first, 0x2000);
  ASSERT_NE(nullptr, group);
  EXPECT_EQ(&first, ops()->getGroupListener(ops(), group, worker_));
  RecordingGenerator recorder(participant_->facade);
  int failReason = 0;
  EXPECT_EQ(1, ops()->setGroupListener(ops(), &failReason, group, &second, 0x2100, worker_));
  EXPECT_TRUE(recorder.posts.empty());
  EXPECT_EQ(&second, ops()->getGroupListener(ops(), group, worker_));
  group->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  struct Case {
    const void *listener;
    PRESStatusKind mask;
    size_t posts;
  };
  for (const Case &c : {Case{&first, 0x2100, 1}, Case{nullptr, 0x2100, 0}, Case{&first, 0, 0}}) {
    recorder.posts.clear();
    EXPECT_EQ(1, ops()->setGroupListener(ops(), &failReason, group, c.listener, c.mask, worker_));
    ASSERT_EQ(c.posts, recorder.posts.size());
    if (c.posts == 1) {
      EXPECT_EQ(&service_->eventListeners.notifyPsWriterGroupListener.base, recorder.posts[0].listener);
      const auto storage =
          PRESPsServiceEvent_fromStorage<PRESPsServiceNotifyListenerEventStorage>(&recorder.posts[0].storage);
      EXPECT_EQ(0, REDAWeakReference_compare(&storage.entityWR,
                                             &reinterpret_cast<PRESPsWriterGroup *>(group)->selfReference));
      EXPECT_EQ(0x2100u, storage.mask);
    }
  }
  group->_parent.state.store(PRES_ENTITY_STATE_CREATED);
}

// The walk over one kind of group skips the other kinds and ends with the success code.
TEST_F(ServiceGroupsTest, TheWalkReturnsTheGroupsOfOneKind) {
  ASSERT_NE(nullptr, newService());
  PRESGroup *a = create(0x08);
  create(0xC8);
  PRESGroup *b = create(0x08);
  create(0x09);
  ASSERT_EQ(1, PRESPsService_lock(service_, nullptr, nullptr, worker_));
  int failReason = 0;
  REDACursor *iterator = PRESPsService_getIterator(service_, &failReason, 2, worker_);
  ASSERT_NE(nullptr, iterator);
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(a, PRESPsService_getNextGroup(service_, &failReason, iterator, 0x08, worker_));
  EXPECT_EQ(b, PRESPsService_getNextGroup(service_, &failReason, iterator, 0x08, worker_));
  EXPECT_EQ(nullptr, PRESPsService_getNextGroup(service_, &failReason, iterator, 0x08, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  PRESPsService_returnIterator(service_, iterator);
  EXPECT_EQ(nullptr, PRESPsService_getIterator(service_, &failReason, 3, worker_));
  EXPECT_EQ(1, PRESPsService_unlock(service_, nullptr, nullptr, worker_));
}

// Shutdown waits for the groups: while one exists it is refused with 0x020D1007 and the service
// stays usable; without groups it succeeds.
TEST_F(ServiceGroupsTest, ShutdownIsRefusedWhileGroupsRemain) {
  ASSERT_NE(nullptr, newService());
  ASSERT_NE(nullptr, create(0x09));
  int failReason = 0;
  EXPECT_EQ(0, ops()->shutdown(ops(), &failReason, worker_));
  EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, failReason);
  EXPECT_TRUE(log_.contains("!group tables empty")) << log_.text();
  EXPECT_NE(nullptr, create(0x08)) << "the refused shutdown changed nothing";
  drainService();
  EXPECT_EQ(1, ops()->shutdown(ops(), &failReason, worker_));
  EXPECT_EQ(0, service_->_enabled.load());
  ops()->delete_(ops(), worker_);
  service_ = nullptr;
  int canBeDeleted = 0;
  REDADatabase_cleanup(database_, &canBeDeleted, worker_);
}

}  // namespace
}  // namespace korvane::test
