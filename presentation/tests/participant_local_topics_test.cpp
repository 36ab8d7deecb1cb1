// The participant's topics: the "localTopic" table and its records, creation with its refusals
// and limits, identity and handles, finding, enabling and destroying, the reads by name, weak
// reference and GUID, and listing.
#include "presentation/participant_local_topics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "presentation/tests/topic_fixture.h"

namespace korvane::test {
namespace {

// Exercises the tables behind a participant's topics through their life: filled and dumped,
// destroyed, refused at creation, and laid out with extra room behind each record. Topics are made
// through the fixture's helpers and then checked through the table, the captured log or the raw
// record address. The tests change the participant's properties in place, so a property that
// shapes records has to match the one its table was made with before topics are created.
class LocalTopicTableTest : public TopicTest {};

TEST_F(LocalTopicTableTest, BothTablesAreMadeAndDumpedWithEveryPrinter) {
  enableParticipant();
  PRESTopic *topic = createEnabled("Square");
  ASSERT_NE(nullptr, topic);
  REDAWeakReference remoteWR{};
  ASSERT_EQ(1, PRESParticipant_addRemoteTopicType(me_.get(), nullptr, &remoteWR, "Circle", "Round", worker_));
  // Drops what the setup logged, so every match below comes from the two listings.
  log_.clear();
  EXPECT_EQ(1, REDADatabaseInterfactive_listRecords(database_, &me_->localTopicTable, "localTopic", worker_));
  EXPECT_EQ(1, REDADatabaseInterfactive_listRecords(database_, &me_->topicTypeTable, "topicType", worker_));
  const std::string dump = log_.text();
  // Both listings share one log, so a match shows that a field was printed but not by which table.
  for (const char *text : {"topicNameWR", "typeNameWR", "inconsistentTopicStatus", "totalCount", "totalCountChange",
                           "listener = NULL", "listenerMask = 0", "topicStringWR", "typeStringWR",
                           "numRemoteEndpoints", "localTopicWR", "ignoreTopic"}) {
    EXPECT_NE(std::string::npos, dump.find(text)) << text << " missing from\n" << dump;
  }
  // With a 64-bit pointer printed as 0x and 16 digits, the text takes 8 + 18 characters plus the
  // terminator, 27 of the 32 bytes.
  char address[32];
  std::snprintf(address, sizeof address, "topic = %p", static_cast<void *>(topic));
  EXPECT_NE(std::string::npos, dump.find(address)) << dump;
  // Needs the weak reference filled in when Circle was added; both records go before their tables
  // do.
  EXPECT_EQ(1, PRESParticipant_removeRemoteTopicType(me_.get(), &remoteWR, worker_));
  EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));

  PRESParticipant_destroyTopicTypeTable(me_.get(), worker_);
  PRESParticipant_destroyLocalTopicTable(me_.get(), worker_);
  EXPECT_EQ(nullptr, me_->localTopicCursorPerWorker);
  EXPECT_EQ(nullptr, me_->localTopicCursorPerWorker2);
  EXPECT_EQ(nullptr, me_->topicTypeCursorPerWorker);
  EXPECT_EQ(nullptr, me_->topicTypeTable._manager);
  EXPECT_EQ(0, PRESParticipant_hasTopic(me_.get(), worker_)) << "no table, no topic";
}

TEST_F(LocalTopicTableTest, ARefusedGrowthFailsTheTableAndLeavesNothing) {
  // Creation is called directly below, so the tables already present have to go first.
  PRESParticipant_destroyTopicTypeTable(me_.get(), worker_);
  PRESParticipant_destroyLocalTopicTable(me_.get(), worker_);
  const PRESParticipantTableProperty refused = {{8, 2, -1}, 1};
  me_->_property.localTopicTable = refused;
  EXPECT_EQ(0, PRESParticipant_createLocalTopicTable(me_.get(), worker_));
  EXPECT_TRUE(log_.contains("!create table localTopic")) << log_.text();
  // A failed creation must not leave a cursor behind for a table that does not exist.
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
  // GoogleTest constructs the fixture before calling SetUp, so the size is in place by then.
  LocalTopicUserObjectTest() { userObjectSize_ = 40; }
};

TEST_F(LocalTopicUserObjectTest, TheUserObjectLiesBehindTheRecordAligned) {
  me_->_property.topicUserObjectAlignment = 32;
  const size_t offset = PRESParticipant_getTopicUserObjectOffset(&me_->_property);
  // The offset is the record size rounded up to the alignment or beyond: a 100-byte record would
  // need at least 128, making the whole at least 168 with the 40-byte object.
  EXPECT_EQ(0u, offset % 32);
  EXPECT_GE(offset, sizeof(PRESLocalTopicRW));
  EXPECT_EQ(offset + 40, PRESParticipant_getLocalTopicRWSize(&me_->_property));
  me_->_property.topicUserObjectAlignment = 0;  // the table was made with this alignment
  PRESTopic *user = create("User");
  ASSERT_NE(nullptr, user);
  ASSERT_NE(nullptr, PRESTopic_getUserObject(user));
  // The topic pointer points at a member inside the record, so subtracting that member's offset
  // gives the record's start, from which the user object's offset counts.
  EXPECT_EQ(reinterpret_cast<char *>(user) - offsetof(PRESLocalTopicRW, topicObject) +
                PRESParticipant_getTopicUserObjectOffset(&me_->_property),
            static_cast<char *>(PRESTopic_getUserObject(user)));
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(PRESTopic_getUserObject(user)) % alignof(std::max_align_t));
  struct Case {
    uint32_t objectId;
    bool userObject;
  };
  // The object id alone decides the outcome, as name pattern and type stay the same: ids ending in
  // C3 and 83 get a user object, those ending in C2 and 82 do not.
  for (const Case &c : {Case{0x0000020A, true}, Case{0x000200C2, false}, Case{0x000201C3, true}, Case{0xFF0202C4, true},
                        Case{0x000202C1, false}, Case{0x00020182, false}, Case{0x00020187, false},
                        Case{0x00020183, true}}) {
    // The id is written in decimal, so 0x0000020A gives the name id522.
    const std::string name = "id" + std::to_string(c.objectId);
    PRESTopic *topic = create(name.c_str(), "Shape", c.objectId);
    ASSERT_NE(nullptr, topic) << name;
    EXPECT_EQ(c.userObject, PRESTopic_getUserObject(topic) != nullptr) << std::hex << c.objectId;
    EXPECT_EQ(c.objectId, topic->parent.guid.objectId);
    EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
  }
  EXPECT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, user, worker_));
}

}  // namespace
}  // namespace korvane::test
