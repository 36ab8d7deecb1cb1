// The participant's topics: the "localTopic" table and its records, creation with its refusals
// and limits, identity and handles, finding, enabling and destroying, the reads by name, weak
// reference and GUID, and listing.
#include "presentation/participant/topics/participant_local_topics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/heap.h"
#include "presentation/tests/participant/topics/topic_fixture.h"

namespace korvane::test {
namespace {

// Drives a participant's topics from outside, each test working on the record, worker, database
// and log that TopicTest prepares. A created topic holds a use of its name and its type, becomes
// findable once it is enabled on an enabled participant, and goes when destroyTopic is called with
// its finds given back and no endpoint counted. Name uses, table counts, find counts and log text
// are checked along that path, so a use that is not given back shows as a wrong number. Several
// tests clear log_ before a step whose message they then search for, because the log gathers text
// over the whole test.
class LocalTopicTableTest : public TopicTest {};

TEST_F(LocalTopicTableTest, BothTablesAreMadeAndDumpedWithEveryPrinter) {
  enableParticipant();
  PRESTopic *topic = createEnabled("Square");
  ASSERT_NE(nullptr, topic);
  // Enabling "Square" has made one topic/type record from the local side; this adds one from the
  // remote side, so the topicType dump covers both origins. The reference is kept because removing
  // the record needs it.
  REDAWeakReference remoteWR{};
  ASSERT_EQ(1, PRESParticipant_addRemoteTopicType(me_.get(), nullptr, &remoteWR, "Circle", "Round", worker_));
  log_.clear();
  EXPECT_EQ(1, REDADatabaseInterfactive_listRecords(database_, &me_->localTopicTable, "localTopic", worker_));
  EXPECT_EQ(1, REDADatabaseInterfactive_listRecords(database_, &me_->topicTypeTable, "topicType", worker_));
  const std::string dump = log_.text();
  // Both dumps land in one log, so a name found here may come from either table. The address check
  // further down ties the dump to this very topic.
  for (const char *text : {"topicNameWR", "typeNameWR", "inconsistentTopicStatus", "totalCount", "totalCountChange",
                           "listener = NULL", "listenerMask = 0", "topicStringWR", "typeStringWR",
                           "numRemoteEndpoints", "localTopicWR", "ignoreTopic"}) {
    EXPECT_NE(std::string::npos, dump.find(text)) << text << " missing from\n" << dump;
  }
  // With a 0x prefix and 16 hex digits the text takes 26 characters and a terminator, 27 of these
  // 32. The printer must format the pointer the same way for the search to match.
  char address[32];
  std::snprintf(address, sizeof address, "topic = %p", static_cast<void *>(topic));
  EXPECT_NE(std::string::npos, dump.find(address)) << dump;
  EXPECT_EQ(1, PRESParticipant_removeRemoteTopicType(me_.get(), &remoteWR, worker_));
  EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));

  // The tables go by hand once their records are removed. The cursors must become null with them,
  // and hasTopic must then answer 0 although there is no table left to ask.
  PRESParticipant_destroyTopicTypeTable(me_.get(), worker_);
  PRESParticipant_destroyLocalTopicTable(me_.get(), worker_);
  EXPECT_EQ(nullptr, me_->localTopicCursorPerWorker);
  EXPECT_EQ(nullptr, me_->localTopicCursorPerWorker2);
  EXPECT_EQ(nullptr, me_->topicTypeCursorPerWorker);
  EXPECT_EQ(nullptr, me_->topicTypeTable._manager);
  EXPECT_EQ(0, PRESParticipant_hasTopic(me_.get(), worker_)) << "no table, no topic";
}

TEST_F(LocalTopicTableTest, ARefusedGrowthFailsTheTableAndLeavesNothing) {
  PRESParticipant_destroyTopicTypeTable(me_.get(), worker_);
  PRESParticipant_destroyLocalTopicTable(me_.get(), worker_);
  // Neither table can be made with this growth. The fixture's own tables are destroyed first, so
  // that both creations start from nothing and a null cursor afterwards shows that the failed
  // creation left none behind.
  const PRESParticipantTableProperty refused = {{8, 2, -1}, 1};
  me_->_property.localTopicTable = refused;
  EXPECT_EQ(0, PRESParticipant_createLocalTopicTable(me_.get(), worker_));
  EXPECT_TRUE(log_.contains("!create table localTopic")) << log_.text();
  EXPECT_EQ(nullptr, me_->localTopicCursorPerWorker);
  me_->_property.topicTypeTable = refused;
  EXPECT_EQ(0, PRESParticipant_createTopicTypeTable(me_.get(), worker_));
  EXPECT_TRUE(log_.contains("!create table topicType")) << log_.text();
  EXPECT_EQ(nullptr, me_->topicTypeCursorPerWorker2);
  // TearDown's database check finds no table left behind.
}

// The user object follows the record's fields at its alignment, and only topics that the
// function interface wraps get one.
class LocalTopicUserObjectTest : public TopicTest {
 protected:
  // The size is set in the constructor, which runs before SetUp, because the room for the user
  // object is part of the record size with which the table is made. A change in a test body would
  // come too late for the table.
  LocalTopicUserObjectTest() { userObjectSize_ = 40; }
};

TEST_F(LocalTopicUserObjectTest, TheUserObjectLiesBehindTheRecordAligned) {
  // This alignment serves only the arithmetic. The offset must be a multiple of 32 that clears the
  // record, and the record size is that offset plus the 40 octets of the object: for a record of
  // 200 octets, an offset of 224 and a size of 264 would pass.
  me_->_property.topicUserObjectAlignment = 32;
  const size_t offset = PRESParticipant_getTopicUserObjectOffset(&me_->_property);
  EXPECT_EQ(0u, offset % 32);
  EXPECT_GE(offset, sizeof(PRESLocalTopicRW));
  EXPECT_EQ(offset + 40, PRESParticipant_getLocalTopicRWSize(&me_->_property));
  me_->_property.topicUserObjectAlignment = 0;  // the table was made with this alignment
  PRESTopic *user = create("User");
  ASSERT_NE(nullptr, user);
  ASSERT_NE(nullptr, PRESTopic_getUserObject(user));
  // A PRESTopic is the topicObject member inside its table record, so subtracting the member's
  // offset gives the start of the record, from which the user object's offset is counted. The
  // property must hold the table's own alignment again by now, or the two sides would differ.
  EXPECT_EQ(reinterpret_cast<char *>(user) - offsetof(PRESLocalTopicRW, topicObject) +
                PRESParticipant_getTopicUserObjectOffset(&me_->_property),
            static_cast<char *>(PRESTopic_getUserObject(user)));
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(PRESTopic_getUserObject(user)) % alignof(std::max_align_t));
  struct Case {
    uint32_t objectId;
    bool userObject;
  };
  // Each value is passed as the kind but is already a whole object id, which the topic must keep
  // unchanged. In this list the low octet separates the cases: C1, C2, 82 and 87 get no user
  // object, while 0A, 83, C3 and C4 get one.
  for (const Case &c : {Case{0x0000020A, true}, Case{0x000200C2, false}, Case{0x000201C3, true}, Case{0xFF0202C4, true},
                        Case{0x000202C1, false}, Case{0x00020182, false}, Case{0x00020187, false},
                        Case{0x00020183, true}}) {
    const std::string name = "id" + std::to_string(c.objectId);
    PRESTopic *topic = create(name.c_str(), "Shape", c.objectId);
    ASSERT_NE(nullptr, topic) << name;
    EXPECT_EQ(c.userObject, PRESTopic_getUserObject(topic) != nullptr) << std::hex << c.objectId;
    EXPECT_EQ(c.objectId, topic->parent.guid.objectId);
    EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
  }
  EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, user, worker_));
}


// Creation takes a use of the name and of the type, and a refused creation must give both back.
// Name uses can be counted directly; the type's use is seen by trying to unregister the type.
class LocalTopicCreateTest : public TopicTest {
 protected:
  // A failing ASSERT here leaves only this helper, and the calling test runs on. "Circle" gets the
  // same plugin as "Shape", so the two types differ in name alone.
  void registerCircle() {
    ASSERT_EQ(1, PRESParticipant_registerType(me_.get(), nullptr, &plugin_, "Circle", nullptr, worker_));
  }
  // Whether the type can go, which it cannot while a topic holds it.
  bool typeIsFree(const char *type) {
    // The probe changes what it asks about: a successful unregister really removes the type, so it
    // is registered again before the answer is given. A refusal leaves the type as it was.
    if (!PRESParticipant_unregisterType(me_.get(), nullptr, type, worker_)) return false;
    EXPECT_EQ(1, PRESParticipant_registerType(me_.get(), nullptr, &plugin_, type, nullptr, worker_));
    return true;
  }
};

TEST_F(LocalTopicCreateTest, OneNameOneTopicWhateverItsType) {
  registerCircle();
  int failReason = 0;
  PRESTopic *first = create("Board", "Shape", PRES_TOPIC_KIND_USER, nullptr, nullptr, 0, &failReason);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  // Tries another type and then the same type. Without duplicates the name alone decides, so both
  // are refused. The log is cleared in each round, or the second could pass on the message of the
  // first.
  for (const char *type : {"Circle", "Shape"}) {
    log_.clear();
    EXPECT_EQ(nullptr, create("Board", type, PRES_TOPIC_KIND_USER, nullptr, nullptr, 0, &failReason)) << type;
    EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
    EXPECT_TRUE(log_.contains("name 'Board' is not unique")) << log_.text();
  }
  EXPECT_EQ(1, nameUses("Board")) << "the refused creations gave their name use back";
  EXPECT_FALSE(typeIsFree("Shape"));
  EXPECT_TRUE(typeIsFree("Circle")) << "the refused creation gave the type's count back";
  EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, first, worker_));
  EXPECT_EQ(0, nameUses("Board"));
  EXPECT_TRUE(typeIsFree("Shape"));
}

class LocalTopicDuplicateTest : public LocalTopicCreateTest {
 protected:
  // Set before SetUp runs, so that the participant is prepared with duplicates allowed. Only the
  // helpers come from the base class; its tests are not run again under this setting.
  LocalTopicDuplicateTest() { allowDuplicates_ = true; }
};

TEST_F(LocalTopicDuplicateTest, WithDuplicatesOneTopicPerNameAndType) {
  registerCircle();
  PRESTopic *shape = create("Board", "Shape");
  PRESTopic *circle = create("Board", "Circle");
  ASSERT_NE(nullptr, shape);
  ASSERT_NE(nullptr, circle);
  EXPECT_NE(shape, circle);
  EXPECT_EQ(nullptr, create("Board", "Circle"));
  EXPECT_TRUE(log_.contains("name 'Board' is not unique"));
  // The lookup by name gives the record with the smaller type key.
  REDAWeakReference shapeType{}, circleType{};
  ASSERT_EQ(1, PRESParticipant_lookupStringWeakReference(me_.get(), &shapeType, "Shape", worker_));
  ASSERT_EQ(1, PRESParticipant_lookupStringWeakReference(me_.get(), &circleType, "Circle", worker_));
  // The type key is a weak reference to the type's name string, so its order follows the reference
  // and not the alphabet. The test therefore works out which topic comes first instead of naming
  // one.
  PRESTopic *smaller = REDAWeakReference_compare(&shapeType, &circleType) < 0 ? shape : circle;
  REDAWeakReference wr{};
  EXPECT_EQ(smaller, PRESParticipant_lookupTopicorTopicTypeWR(me_.get(), &wr, "Board", worker_));
  EXPECT_EQ(0, REDAWeakReference_compare(&wr, &smaller->localTopicWR));
  // Finding by name and type picks the type; by name alone the first of the name.
  enableParticipant();
  ASSERT_EQ(1, PRESTopic_enable(shape, nullptr, worker_));
  ASSERT_EQ(1, PRESTopic_enable(circle, nullptr, worker_));
  const QEXNtpTime zero{0, 0};
  EXPECT_EQ(circle, PRESParticipant_findTopic(me_.get(), "Board", "Circle", &zero, worker_));
  EXPECT_EQ(shape, PRESParticipant_findTopic(me_.get(), "Board", "Shape", &zero, worker_));
  EXPECT_EQ(nullptr, PRESParticipant_findTopic(me_.get(), "Board", "Unknown", &zero, worker_));
  EXPECT_EQ(smaller, PRESParticipant_findTopic(me_.get(), "Board", nullptr, &zero, worker_));
  // The find by name alone counted on the smaller topic as well, so that one has two finds and the
  // other has one. Each destroy gives back a single find, and only the call after the last of them
  // removes the topic.
  for (PRESTopic *t : {shape, circle}) {
    while (counts(t).findCount > 0) ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, t, worker_));
    EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, t, worker_));
  }
  EXPECT_EQ(0, PRESParticipant_hasTopic(me_.get(), worker_));
}

TEST_F(LocalTopicCreateTest, RefusalsLeaveNoNameOrTypeUseBehind) {
  // A depth of 5 against 3 samples per instance is refused with the keep-last history that the
  // defaults give. The copy below keeps both numbers and passes with keep-all, so it is the
  // combination that is refused.
  PRESTopicProperty keepLast;
  PRESTopicProperty_getDefault(&keepLast);
  keepLast.immutable_part.history.depth = 5;
  keepLast.immutable_part.resourceLimits.maxSamplesPerInstance = 3;
  EXPECT_EQ(nullptr, create("Deep", "Shape", PRES_TOPIC_KIND_USER, &keepLast));
  EXPECT_TRUE(log_.contains("!precondition: (property->immutable_part.history.kind == PRES_KEEP_LAST_HISTORY_QOS)"))
      << log_.text();
  PRESTopicProperty keepAll = keepLast;
  keepAll.immutable_part.history.kind = PRES_KEEP_ALL_HISTORY_QOS;
  PRESTopic *deep = create("Deep", "Shape", PRES_TOPIC_KIND_USER, &keepAll);
  ASSERT_NE(nullptr, deep);
  EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, deep, worker_));

  // The mask asks for the inconsistent topic status but the listener has no callback for it, so
  // creation must refuse the pair.
  const PRESTopicListener noCallback{nullptr, nullptr};
  EXPECT_EQ(nullptr, create("Heard", "Shape", PRES_TOPIC_KIND_USER, nullptr, &noCallback, PRES_INCONSISTENT_TOPIC_STATUS));
  EXPECT_TRUE(log_.contains("(listener->onInconsistentTopic == (0))"));
  EXPECT_EQ(nullptr, create("Untyped", "NoSuchType"));
  EXPECT_EQ(0, nameUses("Untyped"));

  // The limit is tried on both sides of its edge: a name of 255 characters is accepted and one of
  // 256 is refused.
  const std::string longest(255, 'n'), tooLong(256, 'n');
  PRESTopic *fits = create(longest.c_str());
  ASSERT_NE(nullptr, fits);
  EXPECT_EQ(nullptr, create(tooLong.c_str()));
  EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, fits, worker_));

  // Topic data longer than the pool's buffers of 16 octets.
  PRESTopicProperty withData;
  PRESTopicProperty_getDefault(&withData);
  uint8_t bytes[17] = {1, 2, 3};
  withData.mutable_part.topicData = {17, 17, bytes};
  log_.clear();
  EXPECT_EQ(nullptr, create("Big", "Shape", PRES_TOPIC_KIND_USER, &withData));
  EXPECT_TRUE(log_.contains("!copy sequence for localTopic")) << log_.text();
  EXPECT_EQ(0, nameUses("Big"));
  // The two topics that were created here are destroyed by now, so an empty table and a free type
  // answer for the refusals above together, including those whose name uses were not checked one
  // by one.
  EXPECT_EQ(0, tableCount(me_->localTopicCursorPerWorker));
  EXPECT_TRUE(typeIsFree("Shape"));
}

// Every allocation that creation makes (record, string and topic-data pools growing) failed in
// turn: a failed creation leaves no record, name use or type count behind.
TEST_F(LocalTopicCreateTest, AnAllocationFailureAtAnyStepLeavesNothingBehind) {
  PRESTopicProperty p;
  PRESTopicProperty_getDefault(&p);
  uint8_t bytes[3] = {1, 2, 3};
  p.mutable_part.topicData = {3, 3, bytes};
  int failures = 0;
  std::vector<PRESTopic *> created;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "Injected" + std::to_string(i);
    // Taken anew for each name, because the topics of the earlier rounds stay in the table and a
    // failed creation must bring the count back to exactly this number.
    const int before = tableCount(me_->localTopicCursorPerWorker);
    PRESTopic *topic = nullptr;
    // Each retry moves the failure one allocation further on. A creation that needs two
    // allocations fails at 0 and 1 and succeeds at 2; one that the pools can serve succeeds at 0.
    // The loop has room for creations of up to 15 allocations.
    for (int64_t countdown = 0; topic == nullptr && countdown < 16; ++countdown) {
      QEXOsapiHeap_setFailureCountdown(countdown);
      topic = create(name.c_str(), "Shape", PRES_TOPIC_KIND_USER, &p);
      // Switched off at once, because a creation that made fewer allocations leaves the countdown
      // pending, and it would then strike in the checks below or in the next step.
      QEXOsapiHeap_setFailureCountdown(-1);
      if (topic == nullptr) {
        ++failures;
        ASSERT_EQ(0, nameUses(name.c_str())) << name << " countdown " << countdown;
        ASSERT_EQ(before, tableCount(me_->localTopicCursorPerWorker)) << name << " countdown " << countdown;
      }
    }
    ASSERT_NE(nullptr, topic) << name;
    // The topics are kept alive so that their records, strings and data buffers stay in use and
    // the later rounds force the pools to grow again.
    created.push_back(topic);
  }
  EXPECT_GT(failures, 0) << "the pools grew at least once";
  for (PRESTopic *t : created) ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, t, worker_));
  EXPECT_TRUE(typeIsFree("Shape")) << "every failed creation gave the type's count back";
}

TEST_F(LocalTopicCreateTest, TheCountLimitHoldsForApplicationKindsOnly) {
  // Creation reads the limit from the property at each call, so lowering it after the table was
  // made still takes effect. The built-in topic "One" is not held back by the limit but counts
  // towards it: with "Two" the count is 2, and "Three" is refused.
  me_->_property.localTopicTable.growth.maximal = 2;
  ASSERT_NE(nullptr, create("One", "Shape", PRES_TOPIC_KIND_BUILTIN));
  ASSERT_NE(nullptr, create("Two"));
  log_.clear();
  EXPECT_EQ(nullptr, create("Three"));
  EXPECT_TRUE(log_.contains("localTopic exceed maximum count 2")) << log_.text();
  EXPECT_EQ(0, nameUses("Three"));
  for (uint32_t kind : {PRES_TOPIC_KIND_USER_VENDOR_SPECIFIC, PRES_TOPIC_KIND_BUILTIN, PRES_TOPIC_KIND_CORE, 0x3Cu}) {
    const std::string name = "kind" + std::to_string(kind);
    EXPECT_NE(nullptr, create(name.c_str(), "Shape", kind)) << kind;
  }
  // Despite the function's name, topics of every kind created here are counted: "One", "Two" and
  // the four from the loop make 6.
  EXPECT_EQ(6, PRESParticipant_getUserTopicCount(me_.get(), worker_));
}

TEST_F(LocalTopicCreateTest, KeysCountFromOneAndTheHandleIsTheGuidInBigEndianWords) {
  // Set before the first creation, because a topic takes its GUID prefix from the participant. The
  // object id given here is the participant's own and does not appear in the topics.
  me_->_parent.guid = {{0x01020304, 0x05060708, 0x090A0B0C}, 0x1C1};
  PRESTopic *first = create("First");
  PRESTopic *second = create("Second", "Shape", PRES_TOPIC_KIND_CORE);
  PRESTopic *whole = create("Whole", "Shape", 0x000300C2);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  ASSERT_NE(nullptr, whole);
  // The id is the key shifted left by 8 with the kind in the low octet: key 1 with 0A gives 10A,
  // key 2 with CA gives 2CA. Both kinds draw on one counter. The id 300C2 was passed whole and is
  // kept as it is.
  EXPECT_EQ(0x0000010Au, first->parent.guid.objectId);
  EXPECT_EQ(0x000002CAu, second->parent.guid.objectId);
  EXPECT_EQ(0x000300C2u, whole->parent.guid.objectId);
  EXPECT_EQ(me_.get(), first->parent.participant);
  EXPECT_EQ(PRES_ENTITY_STATE_CREATED, first->parent.state.load());
  PRESTypePluginInstanceHandle handle{};
  PRESTopic_getInstanceHandle(first, &handle);
  const unsigned char expected[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 1, 0x0A};
  EXPECT_EQ(0, std::memcmp(expected, handle.keyHash, 16));
  EXPECT_EQ(16u, handle.length);
  EXPECT_EQ(1, handle.isValid);
  enableParticipant();
  PRESTypePluginInstanceHandle fromTable{};
  ASSERT_EQ(1, PRESParticipant_getInstanceHandleFromLocalTopic(me_.get(), &fromTable, &first->localTopicWR, worker_));
  // The comparison covers the whole structure, so the length and the valid flag must agree along
  // with the key hash. Both handles start zeroed for that reason.
  EXPECT_EQ(0, std::memcmp(&handle, &fromTable, sizeof handle));
  MIGRtpsGuid guid{};
  ASSERT_EQ(1, PRESTopic_getGuid(second, &guid));
  EXPECT_EQ(0x090A0B0Cu, guid.prefix.instanceId);
  EXPECT_EQ(0x000002CAu, guid.objectId);
}

// Enabling links the topic to its topic/type record and makes it findable; every find is matched
// by one destroy, and endpoints keep the topic.
class LocalTopicLifecycleTest : public TopicTest {};

TEST_F(LocalTopicLifecycleTest, FindCountsAndDestroyGivesFindsBackFirst) {
  enableParticipant();
  const QEXNtpTime zero{0, 0};
  EXPECT_EQ(nullptr, PRESParticipant_findTopic(me_.get(), "Late", nullptr, &zero, worker_));
  EXPECT_EQ(0, nameUses("Late")) << "the find gave its name use back";
  PRESTopic *topic = create("Late");
  ASSERT_NE(nullptr, topic);
  EXPECT_EQ(nullptr, PRESParticipant_findTopic(me_.get(), "Late", nullptr, &zero, worker_))
      << "a topic that is not enabled is not found";
  // The reference to the topic/type record is filled by enabling, so before that it must read as
  // invalid.
  EXPECT_FALSE(PRESParticipant_isLocalTopicWRValid(&topic->topicTypeWR));
  ASSERT_EQ(1, PRESTopic_enable(topic, nullptr, worker_));
  EXPECT_TRUE(PRESTopic_isEnabled(topic));
  EXPECT_TRUE(PRESParticipant_isLocalTopicWRValid(&topic->topicTypeWR));
  REDAWeakReference topicTypeWR{};
  EXPECT_EQ(1, PRESParticipant_getTopicTypeWR(me_.get(), &topicTypeWR, &topic->localTopicWR, worker_));
  EXPECT_EQ(0, REDAWeakReference_compare(&topicTypeWR, &topic->topicTypeWR));
  EXPECT_EQ(1, PRESTopic_enable(topic, nullptr, worker_)) << "enabling twice is no error";
  EXPECT_EQ(1, tableCount(me_->topicTypeCursorPerWorker));

  EXPECT_EQ(topic, PRESParticipant_findTopic(me_.get(), "Late", "ignored without duplicates", &zero, worker_));
  EXPECT_EQ(topic, PRESParticipant_findTopic(me_.get(), "Late", nullptr, &zero, worker_));
  EXPECT_EQ(2, counts(topic).findCount);
  EXPECT_EQ(2, nameUses("Late")) << "the topic and its topic/type record hold the name, the finds do not";

  // The endpoint count is raised by hand, with no real endpoint. The next two destroys still
  // succeed, since they only lower findCount from 2 to 1 and then to 0; the third would remove the
  // topic itself, and there the endpoint stops it.
  ASSERT_EQ(1, PRESParticipant_changeLocalEndpointCountInLocalTopic(me_.get(), &topic->localTopicWR, 1, worker_));
  EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
  EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
  EXPECT_EQ(0, counts(topic).findCount);
  int failReason = 0;
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_destroyTopic(me_.get(), &failReason, topic, worker_));
  EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, failReason);
  EXPECT_TRUE(log_.contains("has 1 endpoints on topic")) << log_.text();
  EXPECT_TRUE(PRESTopic_isEnabled(topic)) << "the refused destroy changed nothing";
  ASSERT_EQ(1, PRESParticipant_changeLocalEndpointCountInLocalTopic(me_.get(), &topic->localTopicWR, -1, worker_));

  EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), &failReason, topic, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  // Reading the topic after its destroy relies on the removed record keeping its memory until the
  // database reclaims it, and no cleanup runs between here and the last call. The destroyed state
  // is what lets that second destroy be refused.
  EXPECT_EQ(PRES_ENTITY_STATE_DESTROYED, topic->parent.state.load());
  EXPECT_EQ(0, tableCount(me_->topicTypeCursorPerWorker)) << "the topic/type record went with the topic";
  EXPECT_EQ(0, nameUses("Late"));
  EXPECT_EQ(0, PRESParticipant_hasTopic(me_.get(), worker_));
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
  EXPECT_TRUE(log_.contains("invalid topic")) << log_.text();
}

TEST_F(LocalTopicLifecycleTest, EnablingNeedsAnEnabledParticipant) {
  PRESTopic *topic = create("Early");
  ASSERT_NE(nullptr, topic);
  EXPECT_EQ(0, PRESTopic_enable(topic, nullptr, worker_));
  EXPECT_TRUE(log_.contains("!PRESParticipant_isEnabled(me->parent.participant)"));
  // The participant enables its topics with the enable-one step when it is enabled itself.
  enableParticipant();
  // The enable and destroy steps below work on the record at which this cursor stands, so it must
  // be moved to the topic first and finished only after both.
  auto *c = PRESParticipantTable_startCursor(me_->localTopicCursorPerWorker, worker_, "test", "localTopic", true);
  ASSERT_NE(nullptr, c);
  ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &topic->localTopicWR));
  int failReason = 0;
  EXPECT_EQ(1, PRESParticipant_enableOneTopicWithCursor(me_.get(), &failReason, c, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  // The participant's destruction of all entities destroys with force, finds or not.
  auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
  ASSERT_NE(nullptr, rw);
  // Written straight into the record. The 1 passed to the destroy is the force flag: without it
  // the call would give one of the three finds back, leave 2 and keep the topic.
  rw->findCount = 3;
  EXPECT_EQ(1, PRESParticipant_destroyOneTopicWithCursor(me_.get(), &failReason, c, rw, 1, worker_));
  REDACursor_finish(c);
  EXPECT_EQ(PRES_ENTITY_STATE_DESTROYED, topic->parent.state.load());
  EXPECT_EQ(0, PRESParticipant_hasTopic(me_.get(), worker_));
}

// Reading a topic's property, data and type, looking it up by name and GUID, and listing.
class LocalTopicReadTest : public TopicTest {
 protected:
  PRESTopic *withData(const char *name, std::initializer_list<uint8_t> bytes) {
    PRESTopicProperty p;
    PRESTopicProperty_getDefault(&p);
    p.immutable_part.reliability.kind = 2;
    // The property only points at these octets, so they live in the fixture until creation has
    // copied them. A test can then overwrite data_ to show that the record has its own copy.
    data_.assign(bytes);
    p.mutable_part.topicData = {static_cast<uint32_t>(data_.size()), static_cast<uint32_t>(data_.size()),
                                data_.data()};
    return create(name, "Shape", PRES_TOPIC_KIND_USER, &p);
  }
  std::vector<uint8_t> data_;
};

TEST_F(LocalTopicReadTest, PropertyAndTopicDataAreCopiedOnlyIntoLentBuffers) {
  PRESTopic *topic = withData("Data", {7, 8, 9});
  ASSERT_NE(nullptr, topic);
  data_.assign(3, 0);  // the record holds its own copy
  PRESTopicProperty out{};
  ASSERT_EQ(1, PRESTopic_getProperty(topic, &out, worker_));
  EXPECT_EQ(2, out.immutable_part.reliability.kind);
  EXPECT_EQ(nullptr, out.mutable_part.topicData._buffer) << "no buffer lent: no data copied";
  EXPECT_EQ(0u, out.mutable_part.topicData._length);
  uint8_t lent[8] = {};
  // The three values are maximum, length and buffer: 8 octets lent, none used yet. The call fills
  // 3 of them and sets the length to 3.
  out.mutable_part.topicData = {8, 0, lent};
  ASSERT_EQ(1, PRESTopic_getProperty(topic, &out, worker_));
  EXPECT_EQ(lent, out.mutable_part.topicData._buffer);
  EXPECT_EQ(3u, out.mutable_part.topicData._length);
  EXPECT_EQ(9, lent[2]);
  uint8_t small[2] = {};
  // Two octets cannot take three, and the call fails instead of cutting the data short.
  out.mutable_part.topicData = {2, 0, small};
  EXPECT_EQ(0, PRESTopic_getProperty(topic, &out, worker_));
  EXPECT_TRUE(log_.contains("!copy sequence for localTopic"));

  enableParticipant();
  // This call hands out the record's own sequence header instead of a copy, which the maximum of
  // 16 shows. Its buffer belongs to the record, so it must not be used once the topic is gone.
  PRESSequenceOctet header{};
  ASSERT_EQ(1, PRESParticipant_getTopicDataFromLocalTopic(me_.get(), &header, &topic->localTopicWR, worker_));
  EXPECT_EQ(3u, header._length);
  EXPECT_EQ(16u, header._maximum) << "the record's pool buffer";
  PRESSequenceOctet empty{};
  EXPECT_EQ(1, PRESParticipant_copyTopicDataFromLocalTopic(me_.get(), &empty, &topic->localTopicWR, worker_));
  EXPECT_EQ(0u, empty._length);
  PRESSequenceOctet copy{8, 0, lent};
  // The earlier property read left 7, 8, 9 in this buffer. Without the clearing, the check for 8
  // would pass even if nothing were copied.
  std::memset(lent, 0, sizeof lent);
  EXPECT_EQ(1, PRESParticipant_copyTopicDataFromLocalTopic(me_.get(), &copy, &topic->localTopicWR, worker_));
  EXPECT_EQ(3u, copy._length);
  EXPECT_EQ(8, lent[1]);
  PRESSequenceOctet tooSmall{2, 0, small};
  EXPECT_EQ(0, PRESParticipant_copyTopicDataFromLocalTopic(me_.get(), &tooSmall, &topic->localTopicWR, worker_));
  EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_copyTopicDataFromLocalTopic(me_.get(), &copy, &topic->localTopicWR, worker_));
  EXPECT_TRUE(log_.contains("!goto WR localTopic"));
}

TEST_F(LocalTopicReadTest, LookupsByNameGuidAndTypePlugin) {
  EXPECT_EQ(0, PRESParticipant_hasTopic(me_.get(), worker_));
  EXPECT_EQ(nullptr, PRESParticipant_lookupTopic(me_.get(), "Never", worker_));
  EXPECT_EQ(0, nameUses("Never")) << "a lookup creates no string";
  PRESTopic *a = create("Alpha");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(1, PRESParticipant_hasTopic(me_.get(), worker_)) << "any topic counts";
  // A name known as a string only (a type name here) names no topic.
  EXPECT_EQ(nullptr, PRESParticipant_lookupTopic(me_.get(), "Shape", worker_));
  EXPECT_EQ(a, PRESParticipant_lookupTopic(me_.get(), "Alpha", worker_)) << "found in any state";
  REDAWeakReference wr{};
  EXPECT_EQ(1, PRESParticipant_lookupLocalTopicWR(me_.get(), &wr, "Alpha", worker_));
  EXPECT_EQ(0, REDAWeakReference_compare(&wr, &a->localTopicWR));
  // wr still holds the reference to "Alpha" from the lookup before. A failed lookup must overwrite
  // it with an invalid one, so that a caller cannot go on with the old topic.
  EXPECT_EQ(0, PRESParticipant_lookupLocalTopicWR(me_.get(), &wr, "Beta", worker_));
  EXPECT_FALSE(PRESParticipant_isLocalTopicWRValid(&wr));
  EXPECT_EQ(0, counts(a).findCount) << "lookups do not count as finds";
  EXPECT_STREQ("Alpha", PRESTopic_getTopicName(a, worker_));
  EXPECT_STREQ("Shape", PRESTopic_getTypeName(a, worker_));

  const PRESTypePlugin *plugin = PRESParticipant_getTypePluginFromTopicType(me_.get(), a, worker_);
  ASSERT_NE(nullptr, plugin);
  EXPECT_EQ(plugin_.getKeyKindFnc, plugin->getKeyKindFnc);
  // The plugin handed out is the one inside the type's record, which the comparison of addresses
  // proves; the function pointer above only shows that its content came from plugin_.
  const PRESLocalTypeRO *registered = PRESParticipant_lookupTypePlugin(me_.get(), "Shape", worker_);
  EXPECT_EQ(&registered->typePlugin, plugin);

  enableParticipant();
  ASSERT_EQ(1, PRESTopic_enable(a, nullptr, worker_));
  // The lookup by GUID gives the reference to the topic/type record, not to the local topic, which
  // is why the topic is enabled first.
  REDAWeakReference topicTypeWR{};
  EXPECT_EQ(1, PRESParticipant_getLocalTopicByGuid(me_.get(), &topicTypeWR, &a->parent.guid, worker_));
  EXPECT_EQ(0, REDAWeakReference_compare(&topicTypeWR, &a->topicTypeWR));
  MIGRtpsGuid other = a->parent.guid;
  // Flips the lowest bit of the key: 10A, the id of the participant's first topic, becomes 00A.
  // The prefix stays the same, so the object id alone must make the lookup fail.
  other.objectId ^= 0x100;
  EXPECT_EQ(0, PRESParticipant_getLocalTopicByGuid(me_.get(), &topicTypeWR, &other, worker_));
  EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, a, worker_));
  EXPECT_EQ(nullptr, PRESParticipant_getTypePluginFromTopicType(me_.get(), a, worker_));
  EXPECT_TRUE(log_.contains("invalid topic"));
}

TEST_F(LocalTopicReadTest, ListingGivesOnlyTopicsOfTheKindButCountsAll) {
  PRESTopic *user1 = create("U1");
  ASSERT_NE(nullptr, create("B1", "Shape", PRES_TOPIC_KIND_BUILTIN));
  PRESTopic *user2 = create("U2");
  ASSERT_NE(nullptr, create("C1", "Shape", PRES_TOPIC_KIND_CORE));
  int failReason = 0;
  // The order is lock, iterate, return the iterator, unlock. The lock is held around the whole
  // walk, and the iterator goes back before it is released.
  ASSERT_EQ(1, PRESParticipant_lockTopics(me_.get(), &failReason, worker_));
  EXPECT_EQ(4, PRESParticipant_getUserTopicCount(me_.get(), worker_));
  REDACursor *iterator = PRESParticipant_getTopicIterator(me_.get(), &failReason, worker_);
  ASSERT_NE(nullptr, iterator);
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  std::vector<PRESTopic *> listed;
  // Topics of other kinds are passed over inside the call, so a null means the end of the table or
  // a failure. The fail reason read after the loop tells the two apart.
  while (PRESTopic *t = PRESPsService_getNextUserTopic(me_.get(), &failReason, iterator, PRES_TOPIC_KIND_USER,
                                                        worker_)) {
    listed.push_back(t);
  }
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  PRESParticipant_returnTopicIterator(me_.get(), iterator, worker_);
  EXPECT_EQ(1, PRESParticipant_unlockTopics(me_.get(), &failReason, worker_));
  ASSERT_EQ(2u, listed.size());
  // The table's order is not the order of creation by any promise, so either sequence is accepted.
  EXPECT_TRUE((listed[0] == user1 && listed[1] == user2) || (listed[0] == user2 && listed[1] == user1));
}

// The record finalizer, run when the database reclaims a removed record, hands the user object
// to the participant's finalizer and the topic data back to its pool.
class LocalTopicFinalizeTest : public LocalTopicReadTest {
 protected:
  LocalTopicFinalizeTest() { userObjectSize_ = 8; }
  // Static, since the participant takes a plain function pointer. The second member of the
  // finalizer entry comes back as data, here the address of finalized_, which is how a function
  // without an object can record its calls.
  static void finalizeUserObject(void *data, void *userObject, REDAWorker *) {
    static_cast<std::vector<void *> *>(data)->push_back(userObject);
  }
  // A fixture member rather than a local of the test, because records may still be reclaimed
  // during TearDown and the finalizer would then write to it.
  std::vector<void *> finalized_;
};

TEST_F(LocalTopicFinalizeTest, TheFinalizerGetsTheUserObjectAndTheBufferGoesBack) {
  // Every other entry fails: the record finalizer calls its own kind's entry only.
  static const PRESPsServiceEntityFinalizeFunction wrongEntry = [](void *, void *, REDAWorker *) {
    ADD_FAILURE() << "the finalizer of another kind of record was called";
  };
  me_->userObjectFinalizer.reader = {wrongEntry, nullptr};
  me_->userObjectFinalizer.writer = {wrongEntry, nullptr};
  me_->userObjectFinalizer.readerGroup = {wrongEntry, nullptr};
  me_->userObjectFinalizer.writerGroup = {wrongEntry, nullptr};
  me_->userObjectFinalizer.readCondition = {wrongEntry, nullptr};
  me_->userObjectFinalizer.topicQuery = {wrongEntry, nullptr};
  me_->userObjectFinalizer.topic = {&finalizeUserObject, &finalized_};
  me_->userObjectFinalizer.contentFilteredTopic = {wrongEntry, nullptr};
  me_->userObjectFinalizer.flowController = {wrongEntry, nullptr};
  // Taken before the topic with data exists, so the count at the end must match it exactly once
  // that topic's buffer is returned.
  REDAFastBufferPoolInfo before{};
  REDAFastBufferPool_getInfo(me_->topicDataPool, &before);
  PRESTopic *topic = withData("Held", {1, 2});
  ASSERT_NE(nullptr, topic);
  void *userObject = PRESTopic_getUserObject(topic);
  ASSERT_NE(nullptr, userObject);
  // This id gives a topic without a user object. It is destroyed and reclaimed like the other one,
  // but the finalizer must not be called for it.
  PRESTopic *builtin = create("Builtin", "Shape", 0x000200C2);
  ASSERT_NE(nullptr, builtin);
  EXPECT_EQ(nullptr, PRESTopic_getUserObject(builtin));
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, builtin, worker_));
  int canBeDeleted = 0;
  // Destroying only removes the records; this cleanup reclaims them and runs the record finalizer.
  // The finalizer list and the pool count can therefore be checked only after it.
  ASSERT_EQ(1, REDADatabase_cleanup(database_, &canBeDeleted, worker_));
  ASSERT_EQ(1u, finalized_.size()) << "only the topic with a user object";
  EXPECT_EQ(userObject, finalized_[0]);
  REDAFastBufferPoolInfo after{};
  REDAFastBufferPool_getInfo(me_->topicDataPool, &after);
  EXPECT_EQ(before.buffersInUse, after.buffersInUse) << "the topic data's buffer is back in the pool";
}

}  // namespace
}  // namespace korvane::test
