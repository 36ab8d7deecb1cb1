// Test fixture of the unkeyed reader queue's visible samples: the queue record with the info and
// array pools a read needs, an injected clock, and entries made visible by hand (linked into the
// polled list as the visibility step leaves them), for the walks that give nothing back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/reader/sample_info.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_prune.h"
#include "presentation/reader_queue/reader_queue_read.h"
#include "presentation/tests/fixtures/reader_queue_fixture.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {

// Builds entries that already look committed and visible, so read and take walks can be tested
// without running the commit path. SetUp gives the queue its pools, clock and limits; addVisible
// and loseWriters then write the list links, counters and states directly. Every test therefore
// depends on these hand-kept counters agreeing with the entries linked in. readOrTake wraps the
// queue's read call and returns a Loan, which finish hands back through the same condition state
// words.
constexpr QEXNtpTime kQueueInfinite = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

class ReaderQueueVisibleFixture : public ReaderQueueRecordFixture {
 protected:
  static constexpr int32_t kMaxSamplesPerRead = 8;

  void SetUp() override {
    ReaderQueueRecordFixture::SetUp();
    const REDAFastBufferPoolProperty growth{{4, -1, 4}, 0, 0, 0};
    q()._infoPool = REDAFastBufferPool_new(sizeof(PRESSampleInfo), 8, &growth);
    // Each array buffer has room for 8 + 1 = 9 pointers, one more than the largest read that
    // maxSamplesPerRead allows.
    q()._ptrArrayPool = REDAFastBufferPool_new(sizeof(void *) * (kMaxSamplesPerRead + 1), 8, &growth);
    ASSERT_NE(q()._infoPool, nullptr);
    ASSERT_NE(q()._ptrArrayPool, nullptr);
    q()._property.maxSamplesPerRead = kMaxSamplesPerRead;
    q()._clock = &clock_.base;
    q()._queueKind = 1;
    q()._pseudoSamplePurgeTime = kQueueInfinite;
    q()._property.readerDataLifecycleQos = {kQueueInfinite, kQueueInfinite, kQueueInfinite};
    q()._deserializationSample = &sharedSample_;
  }
  void TearDown() override {
    REDAFastBufferPool_delete(q()._infoPool);
    REDAFastBufferPool_delete(q()._ptrArrayPool);
  }

  // A visible entry of n samples committed at commitSec, with that lifespan, appended to the
  // polled list; the instance is ALIVE and NEW, and its counts include the entry.
  PRESPsReaderQueueEntry *addVisible(int32_t n, int32_t commitSec = 100, QEXNtpTime lifespan = kQueueInfinite) {
    // The entry lives on the heap because the queue and the sample nodes keep raw pointers into
    // it; entries_ may grow without moving it.
    auto owned = std::make_unique<VisibleEntry>();
    PRESPsReaderQueueEntry *e = &owned->entry;
    e->queue = &q();
    REDAInlineList_init(&e->sampleList);
    e->commitTime = QEXNtpTime{commitSec, 0};
    e->lifespan = lifespan;
    e->expirationTime = pres_collator::addTime(e->commitTime, lifespan);
    e->receptionSn = q()._nextReceptionSn;
    q()._nextReceptionSn = REDASequenceNumber_plusOne(q()._nextReceptionSn);
    e->sn = e->receptionSn;
    // Sized once before linking, as a later resize would move nodes that sampleList points to.
    // With n = 3 the list holds firstSample, samples[1] and samples[2]; samples[0] stays unused.
    owned->samples.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      PRESPsReaderQueueSample *s = i == 0 ? &e->firstSample : &owned->samples[static_cast<size_t>(i)];
      s->entry = e;
      s->sampleState = PRES_NOT_READ_SAMPLE_STATE;
      s->userData = &owned->values;
      REDAInlineList_init(&s->filterMembership);
      REDAInlineList_addNodeToBackEA(&e->sampleList, &s->node);
    }
    e->sampleCount = n;
    e->inPolledList = 1;
    e->polledPrevious = q()._polledEntryLast;
    if (q()._polledEntryLast != nullptr) {
      q()._polledEntryLast->polledNext = e;
    } else {
      q()._polledEntryFirst = e;
    }
    q()._polledEntryLast = e;
    // Set only when nothing was unread, so it keeps pointing at the oldest unread entry.
    if (q()._firstUnreadEntry == nullptr) q()._firstUnreadEntry = e;
    q()._polledSampleCount += n;
    q()._sampleCount += n;
    // Counts entries, not samples: addVisible(3) raises the sample counts by 3 and this one by 1.
    ++q()._unreadEntryCount;
    q()._viewState = PRES_NEW_VIEW_STATE;
    q()._instanceState = PRES_ALIVE_INSTANCE_STATE;
    entries_.push_back(std::move(owned));
    return e;
  }
  // The instance lost its writers at notAliveSec: the pseudo-sample is present, NOT_READ.
  void loseWriters(int32_t notAliveSec) {
    q()._instanceState = PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE;
    q()._notAliveTime = QEXNtpTime{notAliveSec, 0};
    q()._pseudoSamplePresent = 1;
    q()._pseudoSampleState = PRES_NOT_READ_SAMPLE_STATE;
    // Takes the next number without advancing it, which places the pseudo-sample after every entry
    // added so far.
    q()._pseudoSampleReceptionSn = q()._nextReceptionSn;
    // The pseudo-sample counts as one unread entry of its own.
    ++q()._unreadEntryCount;
    if (q()._viewState == 0) q()._viewState = PRES_NEW_VIEW_STATE;
  }

  struct Loan {
    void **data = nullptr;
    void **info = nullptr;
    int32_t count = 0;
    int32_t failReason = 0;
    int result = 0;
    // Valid for i from 0 to count - 1, and only until finish returns the arrays.
    PRESSampleInfo *at(int32_t i) const { return static_cast<PRESSampleInfo *>(info[i]); }
  };
  // A mask of -1 has all bits set, so by default no state is filtered out.
  Loan readOrTake(int take, int32_t max = -1, int32_t sampleMask = -1, int32_t viewMask = -1,
                  int32_t instanceMask = -1) {
    Loan loan;
    int32_t infoCount = 0;
    loan.result = PRESPsReaderQueue_readOrTake(&q(), &loan.failReason, &loan.data, &loan.count, &loan.info,
                                               &infoCount, max, nullptr, sampleMask, viewMask, instanceMask, -1,
                                               nullptr, &readConditionState_, queryState_, take, nullptr);
    // finish passes count for both arrays, so the two lengths must agree.
    EXPECT_EQ(infoCount, loan.count);
    return loan;
  }
  void finish(Loan &loan) {
    // Runs before the arrays are returned, because it still reads the samples and infos through
    // them.
    PRESPsReaderQueue_finish(&q(), loan.data, loan.count, loan.info, loan.count, &readConditionState_, queryState_,
                             nullptr);
    PRESPsReaderQueue_returnSampleArrays(&q(), &loan.info, &loan.data);
  }

  struct VisibleEntry {
    PRESPsReaderQueueEntry entry{};
    std::vector<PRESPsReaderQueueSample> samples;
    int32_t values = 0;
  };
  ManualClock clock_;
  int32_t sharedSample_ = 0;
  // Owns the entries until the fixture is destroyed; the queue holds plain pointers to them.
  std::vector<std::unique_ptr<VisibleEntry>> entries_;
  uint32_t readConditionState_ = 0;
  uint32_t queryState_[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
};

}  // namespace korvane::test
