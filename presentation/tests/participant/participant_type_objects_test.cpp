/*
 * Tests the participant's table of TypeObjects, in which remote endpoints and local types that use
 * the same type share one record found by its 16-byte identifier. Asserting a use yields a weak
 * reference and raises one of two counts, removing lowers it, and the record goes when both are
 * zero. Several outcomes that store nothing still return success, so the tests look at the
 * reference and the log as well as the return value. They also cover comparison, iteration on a
 * caller's cursor, the printers and the key functions.
 */
#include "presentation/participant/participant_type_objects.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/heap.h"
#include "presentation/pres_log.h"
#include "presentation/tests/participant/participant_type_objects_fixture.h"
#include "types/type_object_assignability.h"
#include "types/type_object_factory.h"

namespace korvane::test {
namespace {

// A null manager marks a reference to no record, which is how a successful assert says that it
// stored nothing.
bool isNullWR(const REDAWeakReference &wr) { return wr._manager == nullptr; }

TEST_F(ParticipantTypeObjectsTest, UsesOfBothKindsShareOneRecordUntilTheLastIsGivenBack) {
  Owned tc = structType("Shape", {"x", "y"});
  unsigned char key[16];
  QEXCdrTypeObject *remote = build(tc.get(), key);
  ASSERT_NE(nullptr, remote);
  EXPECT_EQ(0, count());

  // Two remote endpoints (assert kind 1) and a local type (from its TypeCode).
  REDAWeakReference r1{}, r2{}, local{};
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_assertTypeObject(me_.get(), &failReason, &r1, key, remote, 1, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  ASSERT_EQ(1, PRESParticipant_assertTypeObject(me_.get(), nullptr, &r2, key, remote, 1, worker_));
  ASSERT_EQ(1, PRESParticipant_assertTypeObjectFromTypeCode(me_.get(), &local, tc.get(), worker_));
  // Equal references show that the remote uses and the local one landed on one record, although
  // the local one computed its identifier from the TypeCode.
  EXPECT_EQ(0, REDAWeakReference_compare(&r1, &r2));
  EXPECT_EQ(0, REDAWeakReference_compare(&r1, &local));
  EXPECT_EQ(1, count());
  PRESTypeObjectRW rw = counts(r1);
  EXPECT_EQ(2, rw._numRemoteEndpoints);
  EXPECT_EQ(1, rw._numLocalTopics);

  // The stored TypeObject is the participant's own copy, with the identifier as its key.
  unsigned char stored[16] = {};
  QEXCdrTypeObject *got = PRESParticipant_getTypeObject(me_.get(), stored, &r1, nullptr, worker_);
  ASSERT_NE(nullptr, got);
  EXPECT_NE(remote, got);
  EXPECT_EQ(1, QEXCdrTypeObject_equalsNoLog(remote, got));
  EXPECT_EQ(0, std::memcmp(key, stored, 16));
  // Unlike the pointer from getTypeObject, which belongs to the table, this copy is the caller's
  // to delete.
  QEXCdrTypeObject *copy = PRESParticipant_getTypeObjectCopy(me_.get(), nullptr, &r1, 1, worker_);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(1, QEXCdrTypeObject_equalsNoLog(copy, got));
  drop(copy);
  drop(remote);
  // Taken after the test's own two TypeObjects are gone, so the drop by one block at the end can
  // be put down to the stored copy.
  const int64_t held = QEXOsapiHeap_g_outstandingAllocations.load();

  // The use kinds of remove run the other way round: non-zero gives back a local topic.
  log_.clear();
  EXPECT_EQ(1, PRESParticipant_removeTypeObject(me_.get(), &local, 1, worker_));
  // No local use is left, so this would take the count to -1. It is refused, and the counts read
  // below are unchanged.
  EXPECT_EQ(0, PRESParticipant_removeTypeObject(me_.get(), &local, 1, worker_));
  EXPECT_TRUE(log_.contains("typeObjectRW->_numLocalTopics < 0"));
  rw = counts(r1);
  EXPECT_EQ(2, rw._numRemoteEndpoints);
  EXPECT_EQ(0, rw._numLocalTopics);
  // Remote uses go from 2 to 1 here and the record stays; the next removal takes the last one.
  EXPECT_EQ(1, PRESParticipant_removeTypeObject(me_.get(), &r1, 0, worker_));
  EXPECT_EQ(1, count());
  EXPECT_EQ(1, PRESParticipant_removeTypeObject(me_.get(), &r2, 0, worker_));
  EXPECT_EQ(0, count());

  // Gone: get answers null without a message, a fourth remove warns and succeeds.
  log_.clear();
  EXPECT_EQ(nullptr, PRESParticipant_getTypeObject(me_.get(), nullptr, &r1, nullptr, worker_));
  EXPECT_EQ(nullptr, PRESParticipant_getTypeObjectCopy(me_.get(), nullptr, &r1, 0, worker_));
  EXPECT_FALSE(log_.contains("!"));
  EXPECT_EQ(1, PRESParticipant_removeTypeObject(me_.get(), &r1, 0, worker_));
  EXPECT_TRUE(log_.contains("TypeObject not found"));
  // The record no longer counts once its last use is removed, but its TypeObject is only released
  // when the database cleans up.
  reclaim();
  EXPECT_EQ(held - 1, QEXOsapiHeap_g_outstandingAllocations.load()) << "the stored copy is deleted with its record";
}

// An identifier match alone is not enough: the content is compared too, so a wrong identifier
// cannot attach a remote use to somebody else's type.
TEST_F(ParticipantTypeObjectsTest, AnIdentifierThatNamesOtherContentIsNotTakenForTheStoredType) {
  Owned mine = structType("Shape", {"x", "y"});
  Owned theirs = structType("Shape", {"x", "y", "z"});
  unsigned char key[16], otherKey[16];
  QEXCdrTypeObject *local = build(mine.get(), key);
  QEXCdrTypeObject *remote = build(theirs.get(), otherKey);
  // The extra member z must change the identifier, or the two cases below would be the same.
  ASSERT_NE(0, std::memcmp(key, otherKey, 16));
  REDAWeakReference localWR{};
  // Assert kind 0 counts a local topic, so the matching removal at the end passes 1.
  ASSERT_EQ(1, PRESParticipant_assertTypeObject(me_.get(), nullptr, &localWR, key, local, 0, worker_));

  // A peer announces its different TypeObject under the local type's identifier.
  log_.clear();
  REDAWeakReference remoteWR{};
  int failReason = 0;
  // The mismatch counts as success with nothing stored: the endpoint goes on without a TypeObject,
  // and the local record keeps its counts of 0 remote and 1 local.
  EXPECT_EQ(1, PRESParticipant_assertTypeObject(me_.get(), &failReason, &remoteWR, key, remote, 1, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_TRUE(isNullWR(remoteWR)) << "nothing stored for the remote use";
  EXPECT_TRUE(log_.contains("TypeObject differs from the one stored with its identifier"));
  PRESTypeObjectRW rw = counts(localWR);
  EXPECT_EQ(0, rw._numRemoteEndpoints);
  EXPECT_EQ(1, rw._numLocalTopics);
  // A null reference on either side gives no match, without a crash or a new record.
  EXPECT_EQ(0, PRESParticipant_compareTypeObjects(me_.get(), &localWR, &remoteWR, 0, nullptr, nullptr, worker_));
  EXPECT_EQ(1, count());

  // Under its own identifier it gets its own record, which compares as not equal.
  ASSERT_EQ(1, PRESParticipant_assertTypeObject(me_.get(), nullptr, &remoteWR, otherKey, remote, 1, worker_));
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_compareTypeObjects(me_.get(), &localWR, &remoteWR, 0, nullptr, nullptr, worker_));
  EXPECT_TRUE(log_.contains("types are not equivalent: Shape, Shape"));
  EXPECT_EQ(1, PRESParticipant_compareTypeObjects(me_.get(), &localWR, &localWR, 0, nullptr, nullptr, worker_));
  // The table holds its own copies, so the test's objects can go while the records are still in
  // use.
  drop(local);
  drop(remote);
  EXPECT_EQ(1, PRESParticipant_removeTypeObject(me_.get(), &localWR, 1, worker_));
  EXPECT_EQ(1, PRESParticipant_removeTypeObject(me_.get(), &remoteWR, 0, worker_));
}

TEST_F(ParticipantTypeObjectsTest, TheDeserializedLimitKeepsLargerTypeObjectsOut) {
  Owned tc = structType("Limited", {"a", "b", "c"});
  unsigned char key[16];
  QEXCdrTypeObject *to = build(tc.get(), key);
  // The limit is set relative to the measured size, so the test does not depend on how large the
  // factory makes this type.
  const int32_t size = QEXCdrTypeObjectFactory_getTypeObjectDeserializedSize(me_->typeObjectFactory, to);
  ASSERT_GT(size, 0);

  // One below the size: the assert still succeeds but leaves the reference null, and the log names
  // the limit first, then the size.
  me_->_property.typeObjectMaxDeserializedLength = size - 1;
  REDAWeakReference wr{};
  log_.clear();
  EXPECT_EQ(1, PRESParticipant_assertTypeObject(me_.get(), nullptr, &wr, key, to, 1, worker_));
  EXPECT_TRUE(isNullWR(wr));
  EXPECT_TRUE(log_.contains("TypeObject exceeds max deserialized length (" + std::to_string(size - 1) + " < " +
                            std::to_string(size) + ")"));
  EXPECT_EQ(0, count());

  // The limit is inclusive, so a TypeObject of exactly this size is stored.
  me_->_property.typeObjectMaxDeserializedLength = size;
  EXPECT_EQ(1, PRESParticipant_assertTypeObject(me_.get(), nullptr, &wr, key, to, 1, worker_));
  EXPECT_FALSE(isNullWR(wr));
  EXPECT_EQ(1, count());
  EXPECT_EQ(1, PRESParticipant_removeTypeObject(me_.get(), &wr, 0, worker_));
  drop(to);
}

TEST_F(ParticipantTypeObjectsTest, OutcomesThatStoreNothing) {
  Owned tc = structType("Plain", {"a"});
  unsigned char key[16];
  QEXCdrTypeObject *to = build(tc.get(), key);
  REDAWeakReference wr{};

  // Neither identifier nor TypeObject is a valid call that simply stores nothing, unlike a
  // TypeObject without its identifier, which is refused further down.
  EXPECT_EQ(1, PRESParticipant_assertTypeObject(me_.get(), nullptr, &wr, nullptr, nullptr, 1, worker_));
  EXPECT_TRUE(isNullWR(wr));
  log_.clear();
  EXPECT_EQ(1, PRESParticipant_assertTypeObjectFromTypeCode(me_.get(), &wr, nullptr, worker_));
  EXPECT_TRUE(log_.contains("TypeCode not available"));

  // A serialized limit of 0 leaves no room for building a TypeObject from a TypeCode; the call
  // reports this in the log and not in its result.
  me_->_property.typeObjectMaxSerializedLength = 0;
  log_.clear();
  EXPECT_EQ(1, PRESParticipant_assertTypeObjectFromTypeCode(me_.get(), &wr, tc.get(), worker_));
  EXPECT_TRUE(log_.contains("TypeObject cannot be serialized"));
  EXPECT_TRUE(isNullWR(wr));
  // Raised again so that the next outcomes come from the deserialized limit alone.
  me_->_property.typeObjectMaxSerializedLength = 1024;

  // A deserialized limit of 0 switches TypeObjects off altogether, for both ways of asserting one.
  me_->_property.typeObjectMaxDeserializedLength = 0;
  log_.clear();
  EXPECT_EQ(1, PRESParticipant_assertTypeObject(me_.get(), nullptr, &wr, key, to, 1, worker_));
  EXPECT_TRUE(log_.contains("TypeObject usage is disabled"));
  EXPECT_EQ(1, PRESParticipant_assertTypeObjectFromTypeCode(me_.get(), &wr, tc.get(), worker_));
  EXPECT_TRUE(isNullWR(wr));
  EXPECT_EQ(0, count());

  // Preconditions: a TypeObject without its identifier, a participant not enabled, a null remove.
  me_->_property.typeObjectMaxDeserializedLength = -1;
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_assertTypeObject(me_.get(), nullptr, &wr, nullptr, to, 1, worker_));
  EXPECT_TRUE(log_.contains("typeObjectMd5 == (0) && typeObject != (0)"));
  me_->_parent.state = PRES_ENTITY_STATE_CREATED;
  EXPECT_EQ(0, PRESParticipant_assertTypeObject(me_.get(), nullptr, &wr, key, to, 1, worker_));
  EXPECT_TRUE(log_.contains("!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)"));
  // Enabled again so that the calls below do not fail on the participant's state.
  me_->_parent.state = PRES_ENTITY_STATE_ENABLED;
  REDAWeakReference none{};
  // A reference that never named a record is an error, while one whose record is already gone only
  // draws a warning and succeeds.
  EXPECT_EQ(0, PRESParticipant_removeTypeObject(me_.get(), &none, 1, worker_));
  EXPECT_EQ(0, count());
  log_.clear();
  // Two null references do not count as equal: without a TypeObject there is nothing to compare.
  EXPECT_EQ(0, PRESParticipant_compareTypeObjects(me_.get(), &none, &none, 0, nullptr, nullptr, worker_));
  EXPECT_TRUE(log_.contains("TypeObject not available"));
  drop(to);
}

TEST_F(ParticipantTypeObjectsTest, AssignabilityAndIterationUnderTheTableLock) {
  Owned narrow = structType("Point", {"x"});
  Owned wide = structType("Point", {"x", "y"});
  REDAWeakReference a{}, b{};
  ASSERT_EQ(1, PRESParticipant_assertTypeObjectFromTypeCode(me_.get(), &a, narrow.get(), worker_));
  ASSERT_EQ(1, PRESParticipant_assertTypeObjectFromTypeCode(me_.get(), &b, wide.get(), worker_));
  ASSERT_FALSE(isNullWR(a));
  ASSERT_FALSE(isNullWR(b));

  // These pointers belong to the table and stay usable because a and b keep their uses until the
  // end of the test.
  QEXCdrTypeObject *ta = PRESParticipant_getTypeObject(me_.get(), nullptr, &a, nullptr, worker_);
  QEXCdrTypeObject *tb = PRESParticipant_getTypeObject(me_.get(), nullptr, &b, nullptr, worker_);
  QEXCdrTypeObjectAssignabilityProperty property{};
  // The expected value comes from the library's own check, so the test pins that both agree and
  // not which way the answer goes.
  const int expected = QEXCdrTypeObject_is_assignable_w_property(ta, tb, &property);
  // A fourth argument of 1 asks for assignability under the given property, 0 for equality; narrow
  // and wide are not equal.
  EXPECT_EQ(expected, PRESParticipant_compareTypeObjects(me_.get(), &a, &b, 1, &property, nullptr, worker_));
  EXPECT_EQ(0, PRESParticipant_compareTypeObjects(me_.get(), &a, &b, 0, nullptr, nullptr, worker_));
  // A refused assignment is logged with both names, as a refused equality is.
  Owned other = structType("Point", {"y", "z"});
  REDAWeakReference c{};
  ASSERT_EQ(1, PRESParticipant_assertTypeObjectFromTypeCode(me_.get(), &c, other.get(), worker_));
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_compareTypeObjects(me_.get(), &a, &c, 1, &property, nullptr, worker_));
  EXPECT_TRUE(log_.contains("type Point is not assignable from Point")) << log_.text();
  // Removed before the iteration, so that exactly the two records of a and b are left to count.
  ASSERT_EQ(1, PRESParticipant_removeTypeObject(me_.get(), &c, 1, worker_));

  REDACursor *iterator = nullptr;
  int32_t records = -1;
  // The cursor it hands out stays with the caller until endGetTypeObjectTable; calls on the table
  // in between are given that cursor.
  ASSERT_EQ(1, PRESParticipant_beginGetTypeObjectTable(me_.get(), &iterator, &records, worker_));
  EXPECT_EQ(2, records);
  int seen = 0;
  while (REDACursor_gotoNext(iterator)) {
    const auto *ro = static_cast<const PRESTypeObjectRO *>(REDACursor_getReadOnlyArea(iterator));
    EXPECT_TRUE(ro->typeObject == ta || ro->typeObject == tb);
    // Inside the iteration, get and compare run on the caller's cursor.
    EXPECT_EQ(1, PRESParticipant_compareTypeObjects(me_.get(), &a, &a, 0, nullptr, iterator, worker_));
    ++seen;
  }
  // Still two after a comparison on the same cursor in each round, so such calls must not disturb
  // the walk.
  EXPECT_EQ(2, seen);
  EXPECT_EQ(ta, PRESParticipant_getTypeObject(me_.get(), nullptr, &a, iterator, worker_));
  // The iteration has to end before count() and the removals below, which work without the
  // caller's cursor.
  ASSERT_EQ(1, PRESParticipant_endGetTypeObjectTable(me_.get(), iterator, worker_));
  EXPECT_EQ(2, count());

  // The printers of the key and read-write area.
  log_.clear();
  PRESTypeObjectKey key{};
  // Bytes are printed in lower-case hex without padding, so 0xAB and the zero bytes after it read
  // "ab 0 0 ".
  key.typeObjectMd5[0] = 0xAB;
  PRESTypeObjectKey_print(&key, "key", 0);
  // The remote endpoint count comes first, then the local topics.
  PRESTypeObjectRW rw{3, 4};
  PRESTypeObjectRW_print(&rw, "counts", 0);
  const std::string printed = log_.text();
  EXPECT_NE(std::string::npos, printed.find("typeObjectMd5=ab 0 0 ")) << printed;
  EXPECT_NE(std::string::npos, printed.find("numLocalTopics 4")) << printed;
  EXPECT_NE(std::string::npos, printed.find("numRemoteEndpoints 3")) << printed;

  EXPECT_EQ(1, PRESParticipant_removeTypeObject(me_.get(), &a, 1, worker_));
  EXPECT_EQ(1, PRESParticipant_removeTypeObject(me_.get(), &b, 1, worker_));
  EXPECT_EQ(0, count());
}

TEST(ParticipantTypeObjectKey, HashSumsTheFourWordsAndComparesAllSixteenBytes) {
  PRESTypeObjectKey a{}, b{};
  uint32_t words[4] = {0xFFFFFFFFu, 2, 3, 4};  // the sum wraps, never negative
  std::memcpy(a.typeObjectMd5, words, 16);
  // 0xFFFFFFFF + 9 wraps to 8 in 32 bits, and 8 % 7 gives bucket 1. A signed sum could give a
  // negative bucket.
  EXPECT_EQ(static_cast<int>((0xFFFFFFFFu + 9u) % 7u), PRESTypeObjectKey_hash(&a, 7));
  // With a single bucket the only valid index is 0.
  EXPECT_EQ(0, PRESTypeObjectKey_hash(&a, 1));
  b = a;
  EXPECT_EQ(0, PRESTypeObjectKey_compare(&a, &b));
  // Only the last byte differs, so a comparison that stopped early would call the keys equal.
  b.typeObjectMd5[15] ^= 1;
  EXPECT_NE(0, PRESTypeObjectKey_compare(&a, &b));
  // Swapping the arguments must flip the sign, as an ordering of keys needs.
  EXPECT_EQ(-PRESTypeObjectKey_compare(&a, &b), PRESTypeObjectKey_compare(&b, &a));
}

}  // namespace
}  // namespace korvane::test
