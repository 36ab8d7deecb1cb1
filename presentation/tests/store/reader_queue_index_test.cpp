// The reader-queue index manager: named indexes over opaque samples, index conditions counting the
// samples that match them, the active and inactivated condition lists the reader's trigger update
// reads, and a seeded random run checked against a plain model after every step.
#include "presentation/store/reader_queue_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "presentation/pres_log.h"
#include "presentation/tests/conditions/condition_fixture.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::ConditionFixture;
using korvane::test::PresLogCapture;

// Each state is one bit, so that a condition's mask can accept several: DISPOSED | NO_WRITERS is
// 6, and a sample matches when its state and the mask share a bit.
constexpr int32_t READ = 1, NOT_READ = 2;
constexpr int32_t NEW = 1, NOT_NEW = 2;
constexpr int32_t ALIVE = 1, DISPOSED = 2, NO_WRITERS = 4;
// With every bit set, this mask accepts any state that is not zero.
constexpr int32_t ANY = -1;

// The samples' compare key sits in the publication sequence number, a field the index copies.
int64_t keyOf(const PRESSampleInfo *info) { return REDASequenceNumber_toInt64(info->publication_sequence_number); }
// Comparing instead of subtracting keeps the result right when the difference of two 64-bit keys
// does not fit an int. Samples of equal key are told apart by the index itself, not here.
int byKey(const PRESSampleInfo *a, const PRESSampleInfo *b) {
  const int64_t x = keyOf(a), y = keyOf(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// The defaults describe a sample that has just arrived: unread, new and of a living instance.
struct States {
  int32_t sample = NOT_READ;
  int32_t view = NEW;
  int32_t instance = ALIVE;
};

// The three numbers together identify a sample within an index: the key for the compare function,
// then the reception number, then the virtual number.
PRESSampleInfo infoOf(int64_t key, int64_t receptionSn, int64_t virtualSn, States states = {}) {
  PRESSampleInfo info{};
  info.sample_state = states.sample;
  info.view_state = states.view;
  info.instance_state = states.instance;
  info.publication_sequence_number = REDASequenceNumber_fromInt64(key);
  info.reception_sequence_number = REDASequenceNumber_fromInt64(receptionSn);
  info.publication_virtual_sequence_number = REDASequenceNumber_fromInt64(virtualSn);
  // Fields the index does not keep: a compare reading them would see zero.
  info.sample_rank = 77;
  info.flag = 5;
  return info;
}

// The conditions on an inline list of condition nodes, first to last.
std::vector<PRESPsIndexCondition *> conditionsOn(const REDAInlineList *list) {
  std::vector<PRESPsIndexCondition *> out;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    // The cast needs the list node to be the first member of the condition node. Moving it would
    // make this return wrong addresses without a compile error.
    out.push_back(&reinterpret_cast<PRESReaderQueueIndexConditionNode *>(n)->condition);
  }
  return out;
}

class IndexManagerTest : public ConditionFixture {
 protected:
  void SetUp() override {
    ConditionFixture::SetUp();
    // With this growth the pools can reach the 64 samples the seeded run may hold, unlike the
    // small fixed pools of the test of a failed add.
    manager_ = newManager({4, -1, -1});
    ASSERT_NE(nullptr, manager_);
  }
  void TearDown() override {
    // Deleting the manager with its indexes, conditions and samples left leaves no block behind
    // (the address build's leak check).
    PRESReaderQueueIndexManager_delete(manager_);
    // The conditions were made with the base fixture's conditionEa_, so the fixture is taken down
    // only after the manager that held them.
    ConditionFixture::TearDown();
  }

  static PRESReaderQueueIndexManager *newManager(REDAFastBufferPoolGrowthProperty growth) {
    const PRESReaderQueueIndexManagerProperty property = {growth, -1, 10, 32};
    return PRESReaderQueueIndexManager_new(&property);
  }
  // An object size of 0 asks for no user-object area. The tests that need one pass a size and an
  // alignment.
  bool createIndex(const char *name, int32_t objectSize = 0, int32_t objectAlignment = 1) {
    return PRESReaderQueueIndexManager_createIndex(manager_, name, byKey, conditionEa_, objectSize,
                                                   objectAlignment) == 1;
  }
  // The 999s show that a condition selects by the compare function alone: its reference still
  // matches samples with quite different reception and virtual numbers.
  PRESPsIndexCondition *createCondition(const char *index, int64_t key, int32_t sampleMask = ANY,
                                        int32_t viewMask = ANY, int32_t instanceMask = ANY) {
    const PRESSampleInfo reference = infoOf(key, 999, 999);
    return PRESReaderQueueIndexManager_createIndexCondition(manager_, &owner_, index, &reference, sampleMask,
                                                            viewMask, instanceMask);
  }
  void *token(int i) { return &tokens_[i]; }
  // The address of a token stands for the sample. The manager only stores it and hands it back, so
  // nothing needs to be behind it.
  int add(int i, int64_t key, int64_t receptionSn, int64_t virtualSn = 0, States states = {}) {
    const PRESSampleInfo info = infoOf(key, receptionSn, virtualSn, states);
    return PRESReaderQueueIndexManager_addSample(manager_, token(i), &info);
  }
  // The three numbers must be those the sample was added with, since they find it. Only the states
  // are new.
  int update(int64_t key, int64_t receptionSn, int64_t virtualSn, States states) {
    const PRESSampleInfo info = infoOf(key, receptionSn, virtualSn, states);
    return PRESReaderQueueIndexManager_updateSample(manager_, &info);
  }
  // The info carries the default states, not those the sample has now. The counts can therefore
  // come out right only if the manager uses the states it stored.
  int remove(int64_t key, int64_t receptionSn, int64_t virtualSn = 0) {
    const PRESSampleInfo info = infoOf(key, receptionSn, virtualSn);
    return PRESReaderQueueIndexManager_removeSample(manager_, &info);
  }
  std::vector<void *> samplesWith(PRESPsIndexCondition *c, int32_t max = 100) {
    // The buffer keeps at least one element, so that a maximum of 0 still passes a usable pointer.
    std::vector<void *> out(static_cast<size_t>(max > 0 ? max : 1));
    // A count the manager never writes stays at -1 and ends as an empty result instead of a random
    // size.
    int32_t n = -1;
    PRESReaderQueueIndexManager_getSamplesWithCondition(manager_, out.data(), &n, max, c);
    out.resize(static_cast<size_t>(n < 0 ? 0 : n));
    return out;
  }
  std::vector<void *> samplesOf(const char *index, int32_t max = 100) {
    std::vector<void *> out(static_cast<size_t>(max));
    int32_t n = -1;
    EXPECT_EQ(1, PRESReaderQueueIndexManager_getSamplesFromIndex(manager_, out.data(), &n, max, index));
    out.resize(static_cast<size_t>(n < 0 ? 0 : n));
    return out;
  }
  // These two read the manager's lists directly. Asking for them through getIndexConditionLists
  // would change isAccessed and could empty the inactivated list.
  std::vector<PRESPsIndexCondition *> active() { return conditionsOn(&manager_->activeList); }
  std::vector<PRESPsIndexCondition *> inactivated() { return conditionsOn(&manager_->inactivatedList); }

  PresLogCapture log_;
  PRESReaderQueueIndexManager *manager_ = nullptr;
  int owner_ = 0;
  // One address for each sample a test can hold at once. The seeded run hands out indexes 0 to 63,
  // so both sizes have to change together.
  char tokens_[64] = {};
};

TEST_F(IndexManagerTest, NamesCountTheirFirst254Characters) {
  const std::string stem(254, 'n');
  ASSERT_TRUE(createIndex((stem + "x").c_str()));
  // The names differ only in character 255, which is not kept, so the second one is a duplicate.
  EXPECT_FALSE(createIndex((stem + "y").c_str()));
  EXPECT_TRUE(log_.contains("!add index already exists"));
  PRESReaderQueueIndex *index = PRESReaderQueueIndexManager_findIndex(manager_, (stem + "zzzzzz").c_str());
  ASSERT_NE(nullptr, index);
  EXPECT_EQ(stem, std::string(index->name));
  // This name has 253 characters and is not found: names are compared up to the limit, and a
  // shorter one does not match by its beginning.
  EXPECT_EQ(nullptr, PRESReaderQueueIndexManager_findIndex(manager_, stem.substr(1).c_str()));
  // Another name of the same first 254 characters reaches the same index.
  ASSERT_NE(nullptr, createCondition((stem + "q").c_str(), 1));
  EXPECT_EQ(1, REDASkiplist_getNodeCount(&index->indexConditionList));
}

// A failing call reports its reason through failReason where it takes one, and a later success
// sets that back to OK.
TEST_F(IndexManagerTest, UnknownNamesAndBadArgumentsFail) {
  int failReason = 0;
  EXPECT_EQ(0, PRESReaderQueueIndexManager_deleteIndex(manager_, &failReason, "none"));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("!index not found"));
  EXPECT_EQ(nullptr, createCondition("none", 1));
  void *out[1];
  int32_t n = 0;
  EXPECT_EQ(0, PRESReaderQueueIndexManager_getSamplesFromIndex(manager_, out, &n, 1, "none"));
  // A user-object area needs a power-of-two alignment.
  log_.clear();
  EXPECT_FALSE(createIndex("odd", 8, 3));
  EXPECT_TRUE(log_.contains("!precondition"));
  // The refused creation must leave no index behind under the name.
  EXPECT_EQ(nullptr, PRESReaderQueueIndexManager_findIndex(manager_, "odd"));
  // An iterator that was never initialised yields nothing.
  PRESReaderQueueIndexConditionListIterator it{};
  EXPECT_EQ(nullptr, PRESReaderQueueIndexConditionListIterator_next(&it));
  ASSERT_TRUE(createIndex("i"));
  EXPECT_EQ(1, PRESReaderQueueIndexManager_deleteIndex(manager_, &failReason, "i"));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(nullptr, PRESReaderQueueIndexManager_findIndex(manager_, "i"));
}

// For key 5 the pairs of reception and virtual number are (3,1), (1,7), (1,2) and (2,0) for tokens
// 0, 2, 3 and 4. Sorted, that gives tokens 3, 2, 4, 0. Token 1 has the smaller key 2 and so leads
// the whole index in spite of its reception number 9.
TEST_F(IndexManagerTest, IndexOrderIsTheCompareThenReceptionThenVirtualSequenceNumber) {
  ASSERT_TRUE(createIndex("i"));
  ASSERT_EQ(1, add(0, 5, 3, 1));
  ASSERT_EQ(1, add(1, 2, 9, 1));
  ASSERT_EQ(1, add(2, 5, 1, 7));
  ASSERT_EQ(1, add(3, 5, 1, 2));  // same reception number (one batch): the virtual number decides
  ASSERT_EQ(1, add(4, 5, 2, 0));
  PRESPsIndexCondition *five = createCondition("i", 5);
  ASSERT_NE(nullptr, five);
  EXPECT_EQ(4, five->matchingSampleCount);
  EXPECT_EQ((std::vector<void *>{token(3), token(2), token(4), token(0)}), samplesWith(five));
  // A maximum below the number of matches returns the first ones in index order, and a maximum of
  // 0 returns none.
  EXPECT_EQ((std::vector<void *>{token(3), token(2)}), samplesWith(five, 2));
  EXPECT_TRUE(samplesWith(five, 0).empty());
  EXPECT_EQ((std::vector<void *>{token(1), token(3), token(2), token(4), token(0)}), samplesOf("i"));
  EXPECT_EQ((std::vector<void *>{token(1), token(3)}), samplesOf("i", 2));
}

// The test follows four conditions on key 7 and one on key 8 through adding, updating and
// removing, and checks after each change both the counts and the list each condition is on.
TEST_F(IndexManagerTest, ConditionsCountOnlySamplesInTheirMasks) {
  ASSERT_TRUE(createIndex("i"));
  // This condition leaves its three masks open, so it counts each sample of key 7 and acts as the
  // total for the narrower ones.
  PRESPsIndexCondition *none = createCondition("i", 7);
  ASSERT_NE(nullptr, none);
  EXPECT_EQ(0, none->matchingSampleCount);  // no sample yet: on no list
  EXPECT_TRUE(active().empty());
  EXPECT_TRUE(inactivated().empty());
  EXPECT_EQ(1, PRESCondition_is_index_condition(&none->_base));

  ASSERT_EQ(1, add(0, 7, 1, 0, {NOT_READ, NEW, ALIVE}));
  ASSERT_EQ(1, add(1, 7, 2, 0, {READ, NOT_NEW, DISPOSED}));
  ASSERT_EQ(1, add(2, 8, 3, 0, {READ, NEW, ALIVE}));  // another key: no condition of key 7 counts it
  EXPECT_EQ(2, none->matchingSampleCount);

  // Created over samples already held: counted and active at once.
  PRESPsIndexCondition *read = createCondition("i", 7, READ);
  PRESPsIndexCondition *disposed = createCondition("i", 7, ANY, ANY, DISPOSED | NO_WRITERS);
  // The masks are joined by "and": a sample has to be unread and also new to count here.
  PRESPsIndexCondition *notRead = createCondition("i", 7, NOT_READ, NEW);
  ASSERT_TRUE(read && disposed && notRead);
  EXPECT_EQ(1, read->matchingSampleCount);
  EXPECT_EQ(1, disposed->matchingSampleCount);
  EXPECT_EQ(1, notRead->matchingSampleCount);
  EXPECT_EQ((std::vector<void *>{token(1)}), samplesWith(read));
  EXPECT_EQ((std::vector<void *>{token(0)}), samplesWith(notRead));
  // A condition that becomes active goes to the front, so the list reads from the latest
  // activation to the earliest.
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{notRead, disposed, read, none}), active());

  // Reading sample 0 moves it out of notRead's masks into read's: one update inactivates notRead
  // and counts sample 0 for read.
  ASSERT_EQ(1, update(7, 1, 0, {READ, NEW, ALIVE}));
  EXPECT_EQ(2, read->matchingSampleCount);
  EXPECT_EQ(0, notRead->matchingSampleCount);
  EXPECT_EQ(2, none->matchingSampleCount);
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{disposed, read, none}), active());
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{notRead}), inactivated());
  EXPECT_TRUE(samplesWith(notRead).empty());

  // A sample outside a condition's masks is not counted until an update brings it in.
  PRESPsIndexCondition *notNew = createCondition("i", 8, ANY, NOT_NEW);
  // Sample 2 has the right key but is still NEW, so the count starts at 0 and the condition joins
  // neither list.
  ASSERT_NE(nullptr, notNew);
  EXPECT_EQ(0, notNew->matchingSampleCount);
  EXPECT_TRUE(samplesWith(notNew).empty());
  ASSERT_EQ(1, update(8, 3, 0, {READ, NOT_NEW, ALIVE}));
  EXPECT_EQ(1, notNew->matchingSampleCount);
  EXPECT_EQ(notNew, active().front());
  EXPECT_EQ((std::vector<void *>{token(2)}), samplesWith(notNew));

  // Removing the last matching sample inactivates; removal uses the states the index holds.
  ASSERT_EQ(1, remove(7, 2));
  EXPECT_EQ(0, disposed->matchingSampleCount);
  EXPECT_EQ(1, read->matchingSampleCount);
  EXPECT_EQ(1, none->matchingSampleCount);
  // disposed was inactivated after notRead and so stands before it.
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{disposed, notRead}), inactivated());
  // A new matching sample brings an inactivated condition back to the active list.
  ASSERT_EQ(1, add(3, 7, 4, 0, {NOT_READ, NEW, ALIVE}));
  EXPECT_EQ(1, notRead->matchingSampleCount);
  EXPECT_EQ(notRead, active().front());
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{disposed}), inactivated());
}

// The inactivated list serves one reader pass. The first hand-out marks it as accessed, and it is
// emptied either by a second hand-out or by the first condition to fall to 0 afterwards, whichever
// comes first.
TEST_F(IndexManagerTest, InactivatedConditionsAreHandedOutOnceThenDropped) {
  ASSERT_TRUE(createIndex("i"));
  PRESPsIndexCondition *a = createCondition("i", 1);
  PRESPsIndexCondition *b = createCondition("i", 2);
  ASSERT_EQ(1, add(0, 1, 1));
  ASSERT_EQ(1, add(1, 2, 2));
  // Condition a falls to 0 before any hand-out, so it is waiting on the inactivated list when the
  // reader first asks.
  ASSERT_EQ(1, remove(1, 1));
  REDAInlineList *activeList = nullptr, *inactivatedList = nullptr;
  PRESReaderQueueIndexManager_getIndexConditionLists(manager_, &activeList, &inactivatedList);
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{b}), conditionsOn(activeList));
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{a}), conditionsOn(inactivatedList));
  // Nothing changed since: the second call hands out an empty inactivated list.
  PRESReaderQueueIndexManager_getIndexConditionLists(manager_, &activeList, &inactivatedList);
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{b}), conditionsOn(activeList));
  EXPECT_TRUE(conditionsOn(inactivatedList).empty());
  // The second hand-out found the mark set, emptied the list and cleared the mark, so the next
  // inactivation adds to the list without resetting it.
  EXPECT_EQ(0, manager_->isAccessed);

  // A condition that falls to 0 after the list was handed out replaces what was handed out.
  ASSERT_EQ(1, add(2, 1, 3));
  // This hand-out sets the mark again, which is what makes the next removal reset the list.
  PRESReaderQueueIndexManager_getIndexConditionLists(manager_, &activeList, &inactivatedList);
  ASSERT_EQ(1, remove(1, 3));  // a inactivated while the list is accessed
  ASSERT_EQ(1, remove(2, 2));  // b too: the list is not reset a second time
  // Removing a's sample reset the list, cleared the mark and added a. Removing b's then only put b
  // in front. A reset on each inactivation would have lost a before the reader saw it.
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{b, a}), inactivated());
  PRESReaderQueueIndexManager_getIndexConditionLists(manager_, &activeList, &inactivatedList);
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{b, a}), conditionsOn(inactivatedList));
  EXPECT_TRUE(conditionsOn(activeList).empty());

  // Deleting a condition takes it off whichever list holds it.
  EXPECT_EQ(1, PRESReaderQueueIndexManager_deleteIndexCondition(manager_, &owner_, a));
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{b}), inactivated());
}

// A tag marks a condition the delayed trigger update has seen. It must not outlive the active
// period it was set in, so only the step from 0 to a positive count clears it.
TEST_F(IndexManagerTest, ActivationClearsTheTag) {
  ASSERT_TRUE(createIndex("i"));
  PRESPsIndexCondition *c = createCondition("i", 1);
  c->node->tagged = 1;
  ASSERT_EQ(1, add(0, 1, 1));
  EXPECT_EQ(0, c->node->tagged);
  c->node->tagged = 1;
  // The count goes from 1 to 2, which is no activation, so the tag stays.
  ASSERT_EQ(1, add(1, 1, 2));  // already active: the tag is the reader's to clear
  EXPECT_EQ(1, c->node->tagged);
  // Both samples have to go before the count reaches 0 and the next add counts as an activation.
  ASSERT_EQ(1, remove(1, 1));
  ASSERT_EQ(1, remove(1, 2));
  ASSERT_EQ(1, add(2, 1, 3));  // back from the inactivated list
  EXPECT_EQ(0, c->node->tagged);
  // A condition created over held samples is activated at creation, which also gives it a clear
  // tag.
  PRESPsIndexCondition *d = createCondition("i", 1);
  EXPECT_EQ(0, d->node->tagged);
  EXPECT_EQ(d, active().front());
}

// A repeated add is reported in the log but still returns 1, so a caller cannot learn from the
// result that the sample was already there. Neither the count nor the index grows.
TEST_F(IndexManagerTest, TheSameSampleTwiceIsCountedOnce) {
  ASSERT_TRUE(createIndex("i"));
  PRESPsIndexCondition *c = createCondition("i", 1);
  ASSERT_EQ(1, add(0, 1, 1));
  log_.clear();
  EXPECT_EQ(1, add(0, 1, 1));
  EXPECT_TRUE(log_.contains("!add sample already exists"));
  EXPECT_EQ(1, c->matchingSampleCount);
  EXPECT_EQ(1u, samplesOf("i").size());
}

// Indexes are visited by name, so "a" fails before "b" is reached. The removal has to go on to the
// others and return 0 only at the end, or "b" would keep a sample that is gone.
TEST_F(IndexManagerTest, RemovingASampleOneIndexLacksStillRemovesItFromTheOthers) {
  ASSERT_TRUE(createIndex("b"));
  ASSERT_EQ(1, add(0, 1, 1));
  ASSERT_TRUE(createIndex("a"));  // made after the sample: it does not hold it
  PRESPsIndexCondition *c = createCondition("b", 1);
  EXPECT_EQ(1, c->matchingSampleCount);
  log_.clear();
  EXPECT_EQ(0, remove(1, 1));
  EXPECT_TRUE(log_.contains("!sample removal failed for index a"));
  EXPECT_FALSE(log_.contains("index b"));
  EXPECT_TRUE(samplesOf("b").empty());
  EXPECT_EQ(0, c->matchingSampleCount);
  log_.clear();
  // By now neither index holds the sample, so the update fails in both, and each failure is logged
  // under its index's name.
  EXPECT_EQ(0, update(1, 1, 0, {READ, NEW, ALIVE}));
  EXPECT_TRUE(log_.contains("!update sample failed for index a"));
  EXPECT_TRUE(log_.contains("!update sample failed for index b"));
}

// An add goes into each index or into none. If a later index has no room, the sample is taken out
// of those that had accepted it.
TEST(IndexManagerPools, AFailedAddLeavesTheSampleInNoIndex) {
  PresLogCapture log;
  // Two records per pool: two indexes, two samples per index.
  const PRESReaderQueueIndexManagerProperty property = {{1, 2, 1}, -1, 10, 32};
  PRESReaderQueueIndexManager *m = PRESReaderQueueIndexManager_new(&property);
  ASSERT_NE(nullptr, m);
  char tokens[3];
  ASSERT_EQ(1, PRESReaderQueueIndexManager_createIndex(m, "b", byKey, nullptr, 0, 1));
  for (int i = 0; i < 2; ++i) {
    const PRESSampleInfo info = infoOf(1, i + 1, 0);
    ASSERT_EQ(1, PRESReaderQueueIndexManager_addSample(m, &tokens[i], &info));
  }
  // Made after the two samples, "a" is empty while "b" is full. Its name also puts it first, so
  // the third sample gets into "a" before "b" refuses it.
  ASSERT_EQ(1, PRESReaderQueueIndexManager_createIndex(m, "a", byKey, nullptr, 0, 1));
  // Two indexes are the limit of the pool, so a third name is refused.
  EXPECT_EQ(0, PRESReaderQueueIndexManager_createIndex(m, "c", byKey, nullptr, 0, 1));
  EXPECT_TRUE(log.contains("!get index"));
  const PRESSampleInfo reference = infoOf(1, 0, 0);
  PRESPsIndexCondition *onA = PRESReaderQueueIndexManager_createIndexCondition(m, nullptr, "a", &reference, ANY, ANY, ANY);
  ASSERT_NE(nullptr, onA);

  // "a" takes the third sample, "b" has no room: the sample leaves "a" again.
  log.clear();
  const PRESSampleInfo third = infoOf(1, 3, 0);
  EXPECT_EQ(0, PRESReaderQueueIndexManager_addSample(m, &tokens[2], &third));
  EXPECT_TRUE(log.contains("!get indexed sample"));
  EXPECT_TRUE(log.contains("!add sample to index"));
  // The undo goes over the indexes without knowing which one refused. "b" never held the sample,
  // so it logs a failed removal as part of a correct undo.
  EXPECT_TRUE(log.contains("!sample removal failed for index b"));
  // The condition went to 1 when "a" took the sample and must come back to 0 and leave the active
  // list with it.
  EXPECT_EQ(0, onA->matchingSampleCount);
  EXPECT_EQ(0, m->activeList._size);
  void *out[4];
  int32_t n = -1;
  ASSERT_EQ(1, PRESReaderQueueIndexManager_getSamplesFromIndex(m, out, &n, 4, "a"));
  EXPECT_EQ(0, n);
  ASSERT_EQ(1, PRESReaderQueueIndexManager_getSamplesFromIndex(m, out, &n, 4, "b"));
  EXPECT_EQ(2, n);
  PRESReaderQueueIndexManager_delete(m);
}

TEST_F(IndexManagerTest, OnlyTheOwnerDeletesACondition) {
  ASSERT_TRUE(createIndex("i"));
  PRESPsIndexCondition *c = createCondition("i", 1);
  ASSERT_EQ(1, add(0, 1, 1));
  // An owner is only an address to compare, so any other object can play the wrong one.
  int other = 0;
  EXPECT_EQ(0, PRESReaderQueueIndexManager_deleteIndexCondition(manager_, &other, c));
  EXPECT_TRUE(log_.contains("!precondition: owner != ((void *)0) && owner != condition->owner"));
  // Given an owner, the lookup finds only that owner's conditions. A null owner skips the
  // comparison, here and in the deletion.
  EXPECT_EQ(0, PRESReaderQueueIndexManager_containsIndexCondition(manager_, &other, c));
  EXPECT_EQ(1, PRESReaderQueueIndexManager_containsIndexCondition(manager_, &owner_, c));
  EXPECT_EQ(1, PRESReaderQueueIndexManager_containsIndexCondition(manager_, nullptr, c));
  EXPECT_EQ(1, c->matchingSampleCount);
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{c}), active());
  // Without an owner any condition is deleted.
  EXPECT_EQ(1, PRESReaderQueueIndexManager_deleteIndexCondition(manager_, nullptr, c));
  EXPECT_TRUE(active().empty());
  PRESReaderQueueIndex *index = PRESReaderQueueIndexManager_findIndex(manager_, "i");
  // The condition has to leave its index as well as the active list, since a condition still
  // counted there would block deleting the index.
  EXPECT_EQ(0, REDASkiplist_getNodeCount(&index->indexConditionList));
}

TEST_F(IndexManagerTest, ConditionsCarryAnAlignedUserObjectArea) {
  struct Case {
    int32_t size;
    int32_t alignment;
  };
  // The sizes cover no area, the smallest area, a size that is not a multiple of its alignment (40
  // over 32), an ordinary one, and an alignment larger than the area itself (8 over 64).
  const Case cases[] = {{0, 1}, {1, 1}, {40, 32}, {24, 8}, {8, 64}};
  int n = 0;
  for (const Case &c : cases) {
    const std::string name = "i" + std::to_string(n++);
    ASSERT_TRUE(createIndex(name.c_str(), c.size, c.alignment)) << name;
    PRESPsIndexCondition *first = createCondition(name.c_str(), 1);
    // A second condition of the same key shows that the spacing between records leaves room for
    // the area and its alignment.
    PRESPsIndexCondition *second = createCondition(name.c_str(), 1);
    ASSERT_TRUE(first && second) << name;
    for (PRESPsIndexCondition *cond : {first, second}) {
      char *object = static_cast<char *>(PRESCondition_get_user_object(&cond->_base, worker_));
      if (c.size == 0) {
        EXPECT_EQ(nullptr, object) << name;
        continue;
      }
      const char *node = reinterpret_cast<const char *>(cond->node);
      ASSERT_NE(nullptr, object) << name;
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(object) % static_cast<uintptr_t>(c.alignment)) << name;
      // The area must start behind the node, and the node has to keep its own alignment even where
      // the area asks for less, as with alignment 1.
      EXPECT_GE(object, node + sizeof(PRESReaderQueueIndexConditionNode)) << name;
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(node) % alignof(PRESReaderQueueIndexConditionNode)) << name;
      // The whole area is filled, so that one overlapping a neighbouring record would damage the
      // fields checked below.
      std::memset(object, 0xEE, static_cast<size_t>(c.size));
    }
    // Filling one condition's area leaves the other condition whole.
    EXPECT_EQ(&owner_, first->owner) << name;
    EXPECT_EQ(&owner_, second->owner) << name;
    // Conditions of equal reference are numbered by creation, so the second one holds 1.
    EXPECT_EQ(1, second->ordinal) << name;
    EXPECT_EQ(ANY, second->instanceStateMask) << name;
  }
}

TEST(IndexSampleInfo, TheCopyHoldsExactlyTheFieldsAnIndexKeeps) {
  struct Field {
    size_t offset;
    size_t size;
  };
#define FIELD(NAME) \
  { offsetof(PRESSampleInfo, NAME), sizeof(PRESSampleInfo::NAME) }
  // A field added to what the index copies must be added here too, or its bytes are reported as
  // unexpected.
  const Field kept[] = {
      FIELD(sample_state),
      FIELD(view_state),
      FIELD(instance_state),
      FIELD(publication_sequence_number),
      FIELD(reception_sequence_number),
      FIELD(publication_virtual_guid),
      FIELD(publication_virtual_sequence_number),
      FIELD(original_publication_virtual_guid),
      FIELD(original_publication_virtual_sequence_number),
      FIELD(related_original_publication_virtual_guid),
      FIELD(related_original_publication_virtual_sequence_number),
  };
#undef FIELD
  PRESSampleInfo in;
  // Source bytes are 0xA5 and the target starts at zero, so each byte of the result shows whether
  // it was copied. The loop goes over bytes and not fields, so a field missing from the table
  // cannot slip through.
  std::memset(&in, 0xA5, sizeof in);
  PRESSampleInfo out{};
  PRESReaderQueueIndex_copySampleInfo(&out, &in);
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&out);
  for (size_t i = 0; i < sizeof out; ++i) {
    bool isKept = false;
    for (const Field &f : kept) {
      isKept = isKept || (i >= f.offset && i < f.offset + f.size);
    }
    EXPECT_EQ(isKept ? 0xA5 : 0x00, bytes[i]) << "byte " << i;
  }
  PRESReaderQueueIndexSample sample;
  // The address of the info also serves as the opaque sample. The two sequence numbers are stored
  // a second time as keys, and both copies must agree with the source.
  PRESReaderQueueIndexSample_initialize(&sample, &in, &in);
  EXPECT_EQ(&in, sample.sample);
  EXPECT_EQ(0, REDASequenceNumber_compare(in.reception_sequence_number, sample.receptionSequenceNumberKey));
  EXPECT_EQ(0, REDASequenceNumber_compare(in.publication_virtual_sequence_number,
                                          sample.publicationVirtualSequenceNumberKey));
  // The record starts uninitialised and the source holds 0xA5 here, so zero proves that
  // initializing clears the fields it does not copy.
  EXPECT_EQ(0, sample.sampleInfo.sample_rank);
}

TEST(IndexedSampleIterator, WalksTheHandedOutSamplesOnce) {
  PresLogCapture log;
  // Each slot holds its own address, so the three samples are distinct and none is null, which
  // would look like the end of the walk.
  void *samples[3] = {&samples[0], &samples[1], &samples[2]};
  PRESReaderQueueIndexedSampleIterator it;
  // An empty array is refused at initialization, so callers have to handle having no samples
  // themselves.
  EXPECT_EQ(0, PRESReaderQueueIndexedSampleIterator_init(&it, samples, 0));
  EXPECT_TRUE(log.contains("!precondition"));
  ASSERT_EQ(1, PRESReaderQueueIndexedSampleIterator_init(&it, samples, 3));
  for (void *expected : samples) {
    EXPECT_EQ(expected, PRESReaderQueueIndexedSampleIterator_next(&it));
  }
  EXPECT_EQ(nullptr, PRESReaderQueueIndexedSampleIterator_next(&it));
  // Asking again after the end keeps giving null and does not start over.
  EXPECT_EQ(nullptr, PRESReaderQueueIndexedSampleIterator_next(&it));
}

// An index whose conditions may be attached to wait sets and wrapped by the owner's objects is
// not deleted under them: the owner deletes its conditions first.
TEST_F(IndexManagerTest, DeletingAnIndexThatHoldsConditionsIsRefused) {
  ASSERT_TRUE(createIndex("i", 16, 8));
  PRESPsIndexCondition *c = createCondition("i", 1);
  ASSERT_NE(nullptr, c);
  PRESWaitSet *ws = newWaitSet();
  ASSERT_NE(nullptr, ws);
  // The wait set now refers to the condition, so freeing the condition along with its index would
  // leave the wait set with a dangling pointer.
  ASSERT_EQ(PRES_RETCODE_OK, PRESWaitSet_attach_condition(ws, &c->_base, worker_));
  ASSERT_EQ(1, add(0, 1, 1));
  // The trigger is set by hand because the index only counts and moves conditions between lists.
  // Without it the wait below would not find the condition ready.
  ASSERT_EQ(1, PRESCondition_set_trigger_valueI(&c->_base, PRES_CONDITION_TRIGGER_SET, worker_));

  log_.clear();
  int failReason = 0;
  // The refusal must come before anything is changed, since the checks that follow expect the
  // index, the count and the lists untouched.
  ASSERT_EQ(0, PRESReaderQueueIndexManager_deleteIndex(manager_, &failReason, "i"));
  EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, failReason);
  EXPECT_TRUE(log_.contains("!delete index conditions attached"));

  // The index and its condition are as they were, and the wait set still sees the condition.
  PRESReaderQueueIndex *index = PRESReaderQueueIndexManager_findIndex(manager_, "i");
  ASSERT_NE(nullptr, index);
  EXPECT_EQ(index, c->index);
  EXPECT_EQ(1, PRESReaderQueueIndexManager_containsIndexCondition(manager_, &owner_, c));
  EXPECT_EQ(1, c->matchingSampleCount);
  EXPECT_EQ((std::vector<PRESPsIndexCondition *>{c}), active());
  EXPECT_EQ((std::vector<void *>{token(0)}), samplesWith(c));
  std::vector<void *> seen;
  EXPECT_EQ(PRES_RETCODE_OK, waitAndCollect(ws, ms(1000), &seen, worker_));
  // The wait set reports a condition by its user object, which is why this index was created with
  // an area of 16 bytes.
  EXPECT_EQ((std::vector<void *>{PRESCondition_get_user_object(&c->_base, worker_)}), seen);
  // The index still takes samples and updates its condition after the refused deletion.
  ASSERT_EQ(1, add(1, 1, 2));
  EXPECT_EQ(2, c->matchingSampleCount);

  // The owner's order: detach, delete the condition, then the index.
  ASSERT_EQ(PRES_RETCODE_OK, PRESWaitSet_detach_condition(ws, &c->_base, worker_));
  ASSERT_EQ(1, PRESReaderQueueIndexManager_deleteIndexCondition(manager_, &owner_, c));
  EXPECT_EQ(1, PRESReaderQueueIndexManager_deleteIndex(manager_, &failReason, "i"));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(nullptr, PRESReaderQueueIndexManager_findIndex(manager_, "i"));
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
}

// ---------------------------------------------------------------------------------------------
// A seeded random run against a model
// ---------------------------------------------------------------------------------------------

// Two indexes with different compares over keys 0..11: by the key modulo 4 and by its quarter.
int byModulo(const PRESSampleInfo *a, const PRESSampleInfo *b) {
  // Keys 3, 7 and 11 all give 3 and compare equal here, so a condition for key 3 also counts
  // samples of keys 7 and 11.
  const int64_t x = keyOf(a) % 4, y = keyOf(b) % 4;
  return x < y ? -1 : (x > y ? 1 : 0);
}
int byQuarter(const PRESSampleInfo *a, const PRESSampleInfo *b) {
  // Keys 4 to 7 all give 1. Keys 3 and 7, equal by modulo, are 0 and 1 here, so the same change
  // reaches different conditions in the two indexes.
  const int64_t x = keyOf(a) / 4, y = keyOf(b) / 4;
  return x < y ? -1 : (x > y ? 1 : 0);
}

struct ModelSample {
  int64_t key;
  int64_t receptionSn;
  int64_t virtualSn;
  States states;
  int token;
};

// The condition pointer is the identity used in the model's lists. Count and tag are kept apart
// from the manager's, so that the two can be compared after each step.
struct ModelCondition {
  PRESPsIndexCondition *condition;
  int indexNo;  // 0 "index-a" (by modulo), 1 "index-b" (by quarter)
  int64_t key;
  int32_t sampleMask, viewMask, instanceMask;
  int32_t count = 0;
  bool tagged = false;
};

// The model keeps samples in a plain vector and finds matches by scanning it. Only the counts, the
// tags and the two lists are carried from step to step, following the rules the manager is
// expected to keep.
class IndexModel {
 public:
  // This has to agree with byModulo and byQuarter. Two keys are of one class exactly when the
  // matching compare returns 0.
  static int64_t classOf(int indexNo, int64_t key) { return indexNo == 0 ? key % 4 : key / 4; }
  static bool matches(const ModelCondition &c, const States &s) {
    // The masks are tested one by one, so a mask of 0 matches nothing whatever the other two
    // accept.
    return (s.sample & c.sampleMask) != 0 && (s.view & c.viewMask) != 0 && (s.instance & c.instanceMask) != 0;
  }

  // The samples that satisfy a condition, in index order.
  std::vector<const ModelSample *> matching(const ModelCondition &c) const {
    std::vector<const ModelSample *> out;
    for (const ModelSample &s : samples) {
      if (classOf(c.indexNo, s.key) == classOf(c.indexNo, c.key) && matches(c, s.states)) {
        out.push_back(&s);
      }
    }
    // The samples gathered share one class, so only the tie-breakers are left to sort by.
    std::sort(out.begin(), out.end(), [](const ModelSample *a, const ModelSample *b) {
      return a->receptionSn != b->receptionSn ? a->receptionSn < b->receptionSn : a->virtualSn < b->virtualSn;
    });
    return out;
  }

  // A change of one sample's states, seen by the conditions in the order the manager visits
  // them: indexes by name, then the conditions of equal reference in creation order.
  void change(int64_t key, const States *before, const States *after) {
    // The order of visits matters because each activation goes to the front of a list. If one
    // sample activates two conditions, the later visited one ends up first.
    for (int indexNo = 0; indexNo < 2; ++indexNo) {
      for (ModelCondition &c : conditions) {
        if (c.indexNo != indexNo || classOf(indexNo, c.key) != classOf(indexNo, key)) {
          continue;
        }
        // An added sample has no state before and a removed one none after. If an update matches
        // both before and after, the difference is 0 and the condition stays where it is on its
        // list.
        const int delta = (after != nullptr && matches(c, *after) ? 1 : 0) -
                          (before != nullptr && matches(c, *before) ? 1 : 0);
        setCount(c, c.count + delta);
      }
    }
  }
  void setCount(ModelCondition &c, int32_t count) {
    const int32_t old = c.count;
    c.count = count;
    // Only the steps between zero and a positive count move a condition. Going from 1 to 2 or from
    // 2 to 1 changes neither its list nor its tag.
    if (old == 0 && count > 0) {
      inactivated.remove(c.condition);
      c.tagged = false;
      active.push_front(c.condition);
    } else if (old > 0 && count == 0) {
      active.remove(c.condition);
      // The first inactivation after a hand-out drops what the reader was already given. Clearing
      // the mark lets further ones collect behind it.
      if (isAccessed) {
        inactivated.clear();
        isAccessed = false;
      }
      inactivated.push_front(c.condition);
    }
  }
  // Two hand-outs in a row without an inactivation between them empty the list. The third then
  // marks it as accessed again.
  void handOut() {
    if (isAccessed) {
      inactivated.clear();
      isAccessed = false;
    } else {
      isAccessed = true;
    }
  }

  std::vector<ModelSample> samples;
  std::vector<ModelCondition> conditions;  // in creation order
  std::list<PRESPsIndexCondition *> active, inactivated;
  bool isAccessed = false;
};

TEST_F(IndexManagerTest, ASeededRunAgreesWithTheModel) {
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 random(seed);
  const char *names[2] = {"index-a", "index-b"};
  // "index-b" is made before "index-a" on purpose of order: the model visits by name, so a manager
  // that visited by creation would produce different lists.
  ASSERT_EQ(1, PRESReaderQueueIndexManager_createIndex(manager_, names[1], byQuarter, conditionEa_, 0, 1));
  ASSERT_EQ(1, PRESReaderQueueIndexManager_createIndex(manager_, names[0], byModulo, conditionEa_, 0, 1));
  // The mask 0 gives conditions that must stay at count 0 and on neither list throughout the run.
  constexpr int32_t sampleMasks[] = {READ, NOT_READ, READ | NOT_READ, ANY, 0};
  constexpr int32_t viewMasks[] = {NEW, NOT_NEW, ANY};
  constexpr int32_t instanceMasks[] = {ALIVE, DISPOSED, NO_WRITERS, ALIVE | DISPOSED, DISPOSED | NO_WRITERS, ANY};
  constexpr int32_t instanceStates[] = {ALIVE, DISPOSED, NO_WRITERS};
  auto pick = [&](const auto &table) { return table[random() % std::size(table)]; };
  auto randomStates = [&]() {
    return States{random() % 2 ? READ : NOT_READ, random() % 2 ? NEW : NOT_NEW, pick(instanceStates)};
  };
  auto infoOfSample = [](const ModelSample &s) { return infoOf(s.key, s.receptionSn, s.virtualSn, s.states); };

  IndexModel model;
  int64_t nextReceptionSn = 1;
  std::vector<int> freeTokens;
  for (int i = 63; i >= 0; --i) freeTokens.push_back(i);
  const int steps = 4000;
  for (int step = 0; step < steps; ++step) {
    const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
    // Ranges of op set how often each action comes: 30 in 100 add, 15 remove, 25 update, 3 repeat,
    // 8 create a condition, 5 delete one, 9 hand out the lists and 5 query. A branch whose guard
    // fails passes the step on, so op 10 with no token left becomes a removal.
    const unsigned op = static_cast<unsigned>(random() % 100);
    if (op < 30 && !freeTokens.empty()) {
      // A new sample; now and then a second one of the same reception number (a batch).
      ModelSample s{static_cast<int64_t>(random() % 12), 0, static_cast<int64_t>(random() % 5), randomStates(),
                    freeTokens.back()};
      const bool sameEntry = !model.samples.empty() && random() % 4 == 0;
      s.receptionSn = sameEntry ? model.samples.back().receptionSn : nextReceptionSn++;
      // A batch sample takes the last sample's reception number and a virtual number 1 to 3
      // higher. The last held sample has the highest virtual number of its batch, so no two
      // samples share their three numbers and the manager never sees an accidental duplicate.
      s.virtualSn = sameEntry ? model.samples.back().virtualSn + 1 + static_cast<int64_t>(random() % 3) : s.virtualSn;
      if (sameEntry) s.key = model.samples.back().key;
      const PRESSampleInfo info = infoOfSample(s);
      ASSERT_EQ(1, PRESReaderQueueIndexManager_addSample(manager_, token(s.token), &info)) << where;
      freeTokens.pop_back();
      model.samples.push_back(s);
      model.change(s.key, nullptr, &s.states);
    } else if (op < 45 && !model.samples.empty()) {
      const size_t at = random() % model.samples.size();
      // A copy is taken because the element is erased before its states and token are used.
      const ModelSample s = model.samples[at];
      const PRESSampleInfo info = infoOfSample(s);
      ASSERT_EQ(1, PRESReaderQueueIndexManager_removeSample(manager_, &info)) << where;
      model.samples.erase(model.samples.begin() + static_cast<std::ptrdiff_t>(at));
      freeTokens.push_back(s.token);
      model.change(s.key, &s.states, nullptr);
    } else if (op < 70 && !model.samples.empty()) {
      ModelSample &s = model.samples[random() % model.samples.size()];
      // The old states are needed to work out which counts fall, and the next line overwrites
      // them.
      const States before = s.states;
      s.states = randomStates();
      const PRESSampleInfo info = infoOfSample(s);
      ASSERT_EQ(1, PRESReaderQueueIndexManager_updateSample(manager_, &info)) << where;
      model.change(s.key, &before, &s.states);
    } else if (op < 73 && !model.samples.empty()) {
      // The same sample again changes nothing.
      const ModelSample &s = model.samples[random() % model.samples.size()];
      const PRESSampleInfo info = infoOfSample(s);
      ASSERT_EQ(1, PRESReaderQueueIndexManager_addSample(manager_, token(s.token), &info)) << where;
    } else if (op < 81 && model.conditions.size() < 40) {
      ModelCondition c{nullptr, static_cast<int>(random() % 2), static_cast<int64_t>(random() % 12),
                       pick(sampleMasks), pick(viewMasks), pick(instanceMasks)};
      const PRESSampleInfo reference = infoOf(c.key, 0, 0);
      c.condition = PRESReaderQueueIndexManager_createIndexCondition(manager_, &owner_, names[c.indexNo], &reference,
                                                                     c.sampleMask, c.viewMask, c.instanceMask);
      ASSERT_NE(nullptr, c.condition) << where;
      model.conditions.push_back(c);
      // The condition enters the model with count 0 and is then raised to its matches, so creation
      // over held samples follows the same activation path as adding one.
      model.setCount(model.conditions.back(), static_cast<int32_t>(model.matching(c).size()));
    } else if (op < 86 && !model.conditions.empty()) {
      const size_t at = random() % model.conditions.size();
      PRESPsIndexCondition *c = model.conditions[at].condition;
      ASSERT_EQ(1, PRESReaderQueueIndexManager_deleteIndexCondition(manager_, &owner_, c)) << where;
      // Deletion takes the condition off either list without touching the accessed mark, so it
      // does not go through setCount.
      model.active.remove(c);
      model.inactivated.remove(c);
      model.conditions.erase(model.conditions.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (op < 95) {
      REDAInlineList *activeList = nullptr, *inactivatedList = nullptr;
      PRESReaderQueueIndexManager_getIndexConditionLists(manager_, &activeList, &inactivatedList);
      model.handOut();
      // The manager hands out its own lists and not copies, so what the reader holds changes with
      // the next add or remove.
      ASSERT_EQ(&manager_->activeList, activeList) << where;
      ASSERT_EQ(&manager_->inactivatedList, inactivatedList) << where;
      // The delayed trigger update tags what it finds active.
      for (ModelCondition &c : model.conditions) {
        // Only active conditions are tagged, about half of them. A tag stays through inactivation
        // and is cleared at the next activation, which the check after each step follows.
        if (c.count > 0 && random() % 2) {
          c.tagged = true;
          c.condition->node->tagged = 1;
        }
      }
    } else if (!model.conditions.empty()) {
      const ModelCondition &c = model.conditions[random() % model.conditions.size()];
      // Limits from 0 to 5 cover both an empty request and results that are cut short.
      const int32_t max = static_cast<int32_t>(random() % 6);
      std::vector<void *> expected;
      for (const ModelSample *s : model.matching(c)) {
        if (static_cast<int32_t>(expected.size()) < max) expected.push_back(token(s->token));
      }
      ASSERT_EQ(expected, samplesWith(c.condition, max)) << where;
    }

    // After every step: the counts, the tags and both lists.
    for (const ModelCondition &c : model.conditions) {
      // The model's running count is first checked against a full scan, so a mistake in the model
      // is not taken for one in the manager.
      ASSERT_EQ(static_cast<int32_t>(model.matching(c).size()), c.count) << where;
      ASSERT_EQ(c.count, c.condition->matchingSampleCount) << where;
      ASSERT_EQ(c.tagged ? 1 : 0, c.condition->node->tagged) << where;
    }
    // Order is compared too, not just membership, which makes the order in which conditions are
    // visited part of what is tested.
    ASSERT_EQ(std::vector<PRESPsIndexCondition *>(model.active.begin(), model.active.end()), active()) << where;
    ASSERT_EQ(std::vector<PRESPsIndexCondition *>(model.inactivated.begin(), model.inactivated.end()),
              inactivated())
        << where;
    ASSERT_EQ(model.isAccessed ? 1 : 0, manager_->isAccessed) << where;
  }
  // Both indexes hold every sample, in their order.
  for (int indexNo = 0; indexNo < 2; ++indexNo) {
    std::vector<const ModelSample *> order;
    for (const ModelSample &s : model.samples) order.push_back(&s);
    std::sort(order.begin(), order.end(), [&](const ModelSample *a, const ModelSample *b) {
      const int64_t ca = IndexModel::classOf(indexNo, a->key), cb = IndexModel::classOf(indexNo, b->key);
      // Samples of different classes are sorted by class first. Inside one class both indexes fall
      // back on the same reception and virtual numbers.
      if (ca != cb) return ca < cb;
      return a->receptionSn != b->receptionSn ? a->receptionSn < b->receptionSn : a->virtualSn < b->virtualSn;
    });
    std::vector<void *> expected;
    for (const ModelSample *s : order) expected.push_back(token(s->token));
    // The limit of 64 equals the number of tokens, so the result cannot be cut short.
    EXPECT_EQ(expected, samplesOf(names[indexNo], 64)) << "seed " << seed;
  }
}

}  // namespace
