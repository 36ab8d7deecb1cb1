// The collator's index upkeep: a seeded run of writes, lifecycle messages, reads, takes, reads
// through index conditions, writer losses and lifespans that end, after every step of which each index condition's
// count equals a recount from the visible samples and the active and inactivated lists agree with
// the counts; and an index whose condition is attached to a wait set is not deleted under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "presentation/conditions/condition.h"
#include "presentation/tests/collator/collator_read_fixture.h"
#include "presentation/tests/pres_log_capture.h"
#include "testsupport/test_env.h"

namespace korvane::test {
namespace {

// Casts each list node to the condition node that embeds it, which holds as long as the list node
// sits at the very start of that struct. The pointers come back in list order and own nothing, and
// a condition that is linked twice appears twice, which the run's check for double entries relies
// on.
std::vector<PRESPsIndexCondition *> conditionsOn(REDAInlineList *list) {
  std::vector<PRESPsIndexCondition *> out;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    out.push_back(&reinterpret_cast<PRESReaderQueueIndexConditionNode *>(n)->condition);
  }
  return out;
}

// One common bit with the mask is enough in each of the three groups, and a mask of 0 takes
// nothing. The sample state belongs to the sample, but the view and instance states are the
// instance's, so one lifecycle change can alter the match of many samples at once. The sample's
// entry must have an instance, since it is read without a check.
bool statesMatch(const PRESCstReaderCollatorSample *s, int32_t sampleMask, int32_t viewMask, int32_t instanceMask) {
  const PRESCstReaderCollatorRegisteredInstance *i = s->entry->instance;
  return (s->sampleState & sampleMask) != 0 && (i->viewState & viewMask) != 0 && (i->instanceState & instanceMask) != 0;
}

class CollatorIndexTest : public CollatorReadTest {
 protected:
  // The property is changed before the test body calls create(), so a subclass can still put
  // another history over it in its own SetUp().
  void SetUp() override {
    CollatorReadTest::SetUp();
    prop_.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
  }
  // Conditions left over from a test that stopped early are deleted here, while the collator still
  // exists. A test that deletes a condition itself must also take it out of conditions_, or it
  // would be deleted twice.
  void TearDown() override {
    if (collator_ != nullptr) {
      for (auto &c : conditions_) PRESCstReaderCollator_deleteIndexCondition(collator_, &owner_, c.first);
    }
    CollatorReadTest::TearDown();
  }

  // The visible samples of writer n whose states a condition's masks take, in index order.
  std::vector<PRESCstReaderCollatorSample *> matching(uint32_t n, const PRESPsIndexCondition *c) {
    std::vector<PRESCstReaderCollatorSample *> out;
    const MIGRtpsGuid writer = guidOf(n);
    // The recount starts from the collator's live samples and not from the index, so a mistake in
    // the index's own bookkeeping cannot show up on both sides of the comparison.
    for (PRESCstReaderCollatorSample *s : liveSamples()) {
      if (pres_collator::guidEquals(s->entry->remoteVirtualWriterGuid, writer) &&
          statesMatch(s, c->sampleStateMask, c->viewStateMask, c->instanceStateMask)) {
        out.push_back(s);
      }
    }
    // Samples that share an entry, as those of a batch can, have the same receptionSn, so the
    // sample number decides between them. Without that second key their order would be left open,
    // and the comparison by position in the run would fail at random.
    std::sort(out.begin(), out.end(), [](const PRESCstReaderCollatorSample *a, const PRESCstReaderCollatorSample *b) {
      const int r = pres_collator::snCompare(a->entry->receptionSn, b->entry->receptionSn);
      return r != 0 ? r < 0 : pres_collator::snCompare(a->sn, b->sn) < 0;
    });
    return out;
  }

  std::map<PRESPsIndexCondition *, uint32_t> conditions_;  // condition, its writer
};

// The seeded run keeps all samples, or the last two of each instance (older ones dropped also
// while they are on loan).
class CollatorIndexRunTest : public CollatorIndexTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    CollatorIndexTest::SetUp();
    // A parameter of 0 leaves the keep-all history of the base class in place; 2 switches to keep
    // last with a depth of 2.
    if (GetParam() > 0) prop_.historyQos = {PRES_KEEP_LAST_HISTORY_QOS, GetParam(), GetParam()};
  }
};

TEST_P(CollatorIndexRunTest, ASeededRunKeepsEveryConditionCountAndListRight) {
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 random(seed);
  ASSERT_TRUE(create());
  ASSERT_TRUE(addWriterIndex());
  ValueFilter even;
  addQueryFilter(0, &even);
  ValueFilter other;
  // Writer 3's samples live 5 seconds; the run moves the clock now and then, so that reads meet
  // expired entries and loans return expired samples.
  auto lifespanOf = [](uint32_t n) { return n == 3 ? QEXNtpTime{5, 0} : kInfinite; };

  std::map<uint32_t, PRESCstReaderCollatorRemoteWriterQueue *> writers;
  // Sequence numbers count separately for each writer, and data and lifecycle messages draw from
  // the same count, so a writer's numbers have no gaps.
  std::map<uint32_t, int64_t> nextSn;
  for (uint32_t n = 1; n <= 3; ++n) {
    writers[n] = addWriter(n, 0, lifespanOf(n));
    ASSERT_NE(writers[n], nullptr);
    nextSn[n] = 1;
  }
  int32_t nextValue = 1;
  // The condition counts as they stood when the step began. Comparing them with the counts after
  // the step shows which conditions fell to 0 in between.
  std::map<PRESPsIndexCondition *, int32_t> before;
  std::vector<Loan> openLoans;  // loans that stay out for a while
  // Keeps about one in four non-empty loans out, up to three at a time, so that later steps change
  // samples that are still lent. The random number is drawn last in the test, so a loan of nothing
  // or a full list uses none up.
  auto endLoan = [&](Loan &loan) {
    if (loan.count > 0 && openLoans.size() < 3 && random() % 4 == 0) {
      openLoans.push_back(loan);
    } else {
      giveBack(loan);
    }
  };
  const int steps = 1500;
  for (int step = 0; step < steps; ++step) {
    const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
    before.clear();
    for (auto &c : conditions_) before[c.first] = c.first->matchingSampleCount;
    const uint32_t n = 1 + static_cast<uint32_t>(random() % 3);
    // Three writers share four keys, so an instance usually has several writers, and a dispose by
    // one of them changes the state of samples that belong to the others' conditions.
    const uint8_t key = static_cast<uint8_t>(1 + random() % 4);
    const unsigned op = static_cast<unsigned>(random() % 100);
    // The number from 0 to 99 sets the weight of each operation, and a branch whose second test
    // fails hands its range on. With no conditions and no open loans, 58 to 79 all create a
    // condition; with twelve conditions, 74 to 79 delete one instead. A new branch shifts these
    // shares.
    if (op < 35) {
      ASSERT_EQ(write(writers[n], dataSpec(nextSn[n]++, key, nextValue++)).result, 1) << where;
    } else if (op < 42) {
      const uint32_t status = random() % 2 ? kStatusDisposed : kStatusUnregistered;
      ASSERT_EQ(write(writers[n], lifecycleSpec(nextSn[n]++, key, status)).result, 1) << where;
    } else if (op < 58) {
      const ReadRequest r = ReadRequest::random(random, 3);
      Loan loan = lend(r);
      ASSERT_EQ(loan.result, 1) << where;
      checkCounts(where + " (loan out)");
      // Lending already changes sample states, and a take removes samples, so the counts have to
      // be right while the loan is out. The check after the step alone would miss an update that
      // waits for the loan's return.
      for (auto &c : conditions_) {
        ASSERT_EQ(static_cast<int32_t>(matching(c.second, c.first).size()), c.first->matchingSampleCount)
            << where << " (loan out)";
      }
      endLoan(loan);
    } else if (op < 70 && !conditions_.empty()) {
      // Through an index condition: of its first matching samples in index order, as many as
      // asked, those whose lifespan has not ended (the walk drops the others).
      auto it = conditions_.begin();
      std::advance(it, static_cast<std::ptrdiff_t>(random() % conditions_.size()));
      // Worked out before lend(), because the read itself changes the sample states that the
      // condition's masks are tested against.
      std::vector<PRESCstReaderCollatorSample *> expected = matching(it->second, it->first);
      ReadRequest r;
      r.take = random() % 2 == 0;
      r.max = 1 + static_cast<int32_t>(random() % 4);
      r.indexCondition = it->first;
      // The cut to r.max comes before expired samples are removed, since an expired sample still
      // uses up one of the places. With matches A (expired), B, C and a max of 2, the cut leaves A
      // and B, and the loan must hold B alone.
      if (expected.size() > static_cast<size_t>(r.max)) expected.resize(static_cast<size_t>(r.max));
      const QEXNtpTime now = manual_.now;
      expected.erase(std::remove_if(expected.begin(), expected.end(),
                                    [&](const PRESCstReaderCollatorSample *s) {
                                      // A lifespan that ends exactly now counts as ended.
                                      return !pres_collator::isInfinite(s->entry->expirationTime) &&
                                             pres_collator::compareTime(s->entry->expirationTime, now) <= 0;
                                    }),
                     expected.end());
      Loan loan = lend(r);
      // The result must be 1 even if nothing is expected; an empty read shows in the count.
      ASSERT_EQ(loan.result, 1) << where;
      ASSERT_EQ(static_cast<size_t>(loan.count), expected.size()) << where;
      for (int32_t k = 0; k < loan.count; ++k) {
        ASSERT_EQ(static_cast<PRESSampleInfo *>(loan.infos[k])->sample, expected[static_cast<size_t>(k)]) << where;
      }
      endLoan(loan);
    } else if (op < 74 && !openLoans.empty()) {
      // The oldest loan goes back first. By then its writer may have been replaced or its samples
      // may have expired.
      giveBack(openLoans.front());
      openLoans.erase(openLoans.begin());
    } else if (op < 80 && conditions_.size() < 12) {
      // The new condition may find matching samples already stored, and it has to count them at
      // once: the recount at the end of this same step includes it.
      PRESPsIndexCondition *c = writerCondition(n, pickMask(random, kSampleMasks), pickMask(random, kViewMasks),
                                                pickMask(random, kInstanceMasks));
      ASSERT_NE(c, nullptr) << where;
      conditions_[c] = n;
      before[c] = 0;
    } else if (op < 85 && !conditions_.empty()) {
      auto it = conditions_.begin();
      std::advance(it, static_cast<std::ptrdiff_t>(random() % conditions_.size()));
      ASSERT_EQ(1, PRESCstReaderCollator_deleteIndexCondition(collator_, &owner_, it->first)) << where;
      // The condition no longer exists, so it has to leave both maps before the checks below,
      // which read the count through the pointer. The iterator is used for the last time in the
      // second erase.
      before.erase(it->first);
      conditions_.erase(it);
    } else if (op < 88) {
      // Moves of one to three seconds put an entry of writer 3 past its five seconds after two to
      // five of them.
      manual_.now.sec += 1 + static_cast<int32_t>(random() % 3);
    } else if (op < 90) {
      // The second query filter comes and goes, with another divisor each time.
      if (filters_[1] != nullptr) {
        removeQueryFilter(1);
      } else {
        // The divisor is 2 to 4 and the remainder 0 or 1, so the remainder stays below the
        // divisor.
        other.divisor = 2 + static_cast<int32_t>(random() % 3);
        other.remainder = static_cast<int32_t>(random() % 2);
        addQueryFilter(1, &other);
      }
    } else if (op < 97) {
      REDAInlineList *active = nullptr, *inactivated = nullptr;
      PRESCstReaderCollator_getIndexConditionLists(collator_, &active, &inactivated);
      REDAInlineList *again = nullptr;
      // The first call may hand out inactivated conditions and thereby empties that list. No
      // sample changes between the two calls, so the second has none to give.
      PRESCstReaderCollator_getIndexConditionLists(collator_, &active, &again);
      ASSERT_TRUE(conditionsOn(again).empty()) << where << ": a second hand-out without changes has none inactivated";
    } else {
      // The writer goes and a new one with the same GUID comes.
      ASSERT_EQ(removeWriter(writers[n]) >= 0, true) << where;
      // The old queue pointer is dead after the removal and must be replaced. Conditions on writer
      // n stay, because they go by its GUID, and the numbering starts again at 1 for the new
      // queue.
      writers[n] = addWriter(n, 0, lifespanOf(n));
      ASSERT_NE(writers[n], nullptr) << where;
      nextSn[n] = 1;
    }

    checkCounts(where);
    std::set<PRESPsIndexCondition *> shouldBeActive;
    for (auto &c : conditions_) {
      const int32_t count = static_cast<int32_t>(matching(c.second, c.first).size());
      ASSERT_EQ(count, c.first->matchingSampleCount) << where;
      if (count > 0) shouldBeActive.insert(c.first);
    }
    const std::vector<PRESPsIndexCondition *> active = conditionsOn(&collator_->_indexManager->activeList);
    // The sets compare membership only and would hide a condition that is linked twice, so the
    // sizes are compared as well: two links to one condition make a set of 1 but a vector of 2.
    ASSERT_EQ(std::set<PRESPsIndexCondition *>(active.begin(), active.end()), shouldBeActive) << where;
    ASSERT_EQ(active.size(), shouldBeActive.size()) << where << ": a condition listed twice";
    const std::vector<PRESPsIndexCondition *> inactivated = conditionsOn(&collator_->_indexManager->inactivatedList);
    for (PRESPsIndexCondition *c : inactivated) {
      ASSERT_EQ(c->matchingSampleCount, 0) << where << ": an inactivated condition with samples";
    }
    for (auto &c : conditions_) {
      // Checked in this direction only, because the inactivated list may also hold conditions that
      // fell to 0 in earlier steps and have not been handed out since.
      if (before[c.first] > 0 && c.first->matchingSampleCount == 0) {
        ASSERT_NE(std::find(inactivated.begin(), inactivated.end(), c.first), inactivated.end())
            << where << ": a condition that fell to 0 is not on the inactivated list";
      }
    }
  }
  // Loans still out are returned first, or the outstanding count below could not be 0.
  for (Loan &loan : openLoans) giveBack(loan);
  checkCounts("loans returned");
  EXPECT_EQ(collator_->_outstandingLoanCount, 0);
}

INSTANTIATE_TEST_SUITE_P(History, CollatorIndexRunTest, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int32_t> &info) {
                           // The name becomes part of the test's name, where gtest takes only
                           // letters, digits and underscores, hence KeepAll and KeepLast2.
                           return info.param > 0 ? "KeepLast" + std::to_string(info.param) : std::string("KeepAll");
                         });

// An index whose condition is attached to a wait set is not deleted: the call fails with
// PRECONDITION_NOT_MET and the index, the condition and the wait set are as they were.
TEST_F(CollatorIndexTest, DeletingAnIndexWithAnAttachedConditionIsRefused) {
  ASSERT_TRUE(create());
  REDAExclusiveArea *conditionEa = REDAWorkerFactory_createExclusiveArea(factory_, 40);
  REDAExclusiveArea *waitSetEa = REDAWorkerFactory_createExclusiveArea(factory_, 70);
  ASSERT_NE(conditionEa, nullptr);
  ASSERT_NE(waitSetEa, nullptr);
  ASSERT_EQ(1, PRESCstReaderCollator_createIndex(collator_, "by writer", &compareByWriter, conditionEa, 0, 1));
  PRESPsIndexCondition *c = writerCondition(1);
  ASSERT_NE(c, nullptr);
  // Entered at once, so that TearDown() deletes the condition if an assertion below ends the test
  // early.
  conditions_[c] = 1;
  PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  DataSpec spec;
  spec.value = 5;
  ASSERT_EQ(write(w, spec).result, 1);
  EXPECT_EQ(c->matchingSampleCount, 1);
  const QEXNtpTime forever = kInfinite;
  PRESWaitSet *ws = PRESWaitSet_new(1, &forever, waitSetEa, worker_);
  ASSERT_NE(ws, nullptr);
  ASSERT_EQ(PRES_RETCODE_OK, PRESWaitSet_attach_condition(ws, &c->_base, worker_));
  // The trigger is set by hand so that the wait further down has a reason to return. It can return
  // OK only if the attachment outlives the refused delete.
  ASSERT_EQ(1, PRESCondition_set_trigger_valueI(&c->_base, PRES_CONDITION_TRIGGER_SET, worker_));

  {
    PresLogCapture log;
    int failReason = 0;
    EXPECT_EQ(0, PRESCstReaderCollator_deleteIndex(collator_, "by writer", &failReason));
    EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, failReason);
  }
  EXPECT_EQ(collator_->_indexCount, 1);
  EXPECT_EQ(1, PRESCstReaderCollator_containsIndexCondition(collator_, &owner_, c));
  EXPECT_EQ(c->matchingSampleCount, 1);
  // A second write shows that the index was not half taken down: the count must go from 1 to 2,
  // and a read through the condition must find both values.
  spec.sn = 2;
  spec.value = 6;
  ASSERT_EQ(write(w, spec).result, 1);
  EXPECT_EQ(c->matchingSampleCount, 2) << "the index still follows the collator";
  ReadRequest byIndex;
  byIndex.indexCondition = c;
  EXPECT_EQ(valuesOf(fetch(byIndex)), (std::vector<int32_t>{5, 6}));
  const QEXNtpTime shortWait{0, QEXNtpTime_fractionFromMilliseconds(100)};
  EXPECT_EQ(PRES_RETCODE_OK, PRESWaitSet_wait(ws, &shortWait, worker_)) << "the wait set still sees the condition";
  PRESWaitSet_end_wait(ws, worker_);
  checkCounts("refused delete");

  // In the owner's order it goes: detach, delete the condition, then the index.
  ASSERT_EQ(PRES_RETCODE_OK, PRESWaitSet_detach_condition(ws, &c->_base, worker_));
  ASSERT_EQ(1, PRESCstReaderCollator_deleteIndexCondition(collator_, &owner_, c));
  // Stops TearDown() from deleting the condition a second time.
  conditions_.clear();
  int failReason = 0;
  EXPECT_EQ(1, PRESCstReaderCollator_deleteIndex(collator_, "by writer", &failReason));
  EXPECT_EQ(collator_->_indexCount, 0);
  ReadRequest take;
  take.take = true;
  // The earlier fetch was a read, so both samples are still there to be taken, and deleting the
  // index must not have touched them.
  EXPECT_EQ(valuesOf(fetch(take)), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
  // The exclusive areas go last, after the condition, the index and the wait set that were created
  // with them.
  REDAWorkerFactory_destroyExclusiveArea(factory_, waitSetEa);
  REDAWorkerFactory_destroyExclusiveArea(factory_, conditionEa);
}

}  // namespace
}  // namespace korvane::test
