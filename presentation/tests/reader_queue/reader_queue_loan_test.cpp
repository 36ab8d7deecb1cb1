// Read, take and pruning of the unkeyed reader queue on entries made visible by hand: the calls
// that return nothing, the read with its ranks and the view state, the instance-state
// pseudo-sample through read, take and its purge, the re-timing of the update forms, and a
// lifespan near the largest time that must not expire its samples at once.
#include <gtest/gtest.h>

#include "presentation/reader/condition_trigger_state.h"
#include "presentation/tests/reader_queue/reader_queue_visible_fixture.h"

namespace korvane::test {
namespace {

using ReaderQueueLoanTest = ReaderQueueVisibleFixture;

TEST_F(ReaderQueueLoanTest, CallsThatSelectNothingSucceedAndLendNoArray) {
  addVisible(2);
  const PRESTypePluginInstanceHandle other = {{1}, 16, 1};
  struct Case {
    const char *what;
    int32_t max, sampleMask, viewMask, instanceMask;
    const PRESTypePluginInstanceHandle *handle;
  } cases[] = {
      {"maximum 0", 0, -1, -1, -1, nullptr},
      {"a handle other than nil", -1, -1, -1, -1, &other},
      {"view mask without NEW", -1, -1, PRES_NOT_NEW_VIEW_STATE, -1, nullptr},
      {"instance mask without ALIVE", -1, -1, -1, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    void **data = nullptr;
    void **info = nullptr;
    int32_t dataCount = 0, infoCount = 0, reason = 0;
    EXPECT_EQ(PRESPsReaderQueue_readOrTake(&q(), &reason, &data, &dataCount, &info, &infoCount, c.max, c.handle,
                                           c.sampleMask, c.viewMask, c.instanceMask, -1, nullptr,
                                           &readConditionState_, queryState_, 1, nullptr),
              1);
    EXPECT_EQ(dataCount, 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(reason, PRES_RETCODE_OK);
  }
  EXPECT_EQ(q()._polledSampleCount, 2);
  EXPECT_EQ(q()._outstandingLoanCount, 0);
  // The instance forms take only the nil handle.
  void **data = nullptr;
  void **info = nullptr;
  int32_t dataCount = 0, infoCount = 0;
  EXPECT_EQ(PRESPsReaderQueue_readInstance(&q(), nullptr, &data, &dataCount, &info, &infoCount, -1, &other, -1, -1,
                                           -1, -1, nullptr, nullptr, nullptr),
            0);
  EXPECT_TRUE(log.contains("handle != nil"));
}

TEST_F(ReaderQueueLoanTest, ReadLendsInCommitOrderWithRanksAndMakesTheInstanceNotNew) {
  addVisible(2);
  addVisible(1);
  Loan loan = readOrTake(0);
  ASSERT_EQ(loan.result, 1);
  ASSERT_EQ(loan.count, 3);
  for (int32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(loan.at(k)->sample_state, PRES_NOT_READ_SAMPLE_STATE);
    EXPECT_EQ(loan.at(k)->view_state, PRES_NEW_VIEW_STATE);
    EXPECT_EQ(loan.at(k)->sample_rank, 2 - k);
    EXPECT_EQ(loan.at(k)->absolute_generation_rank, 0);
    EXPECT_EQ(loan.at(k)->valid_data, 1);
    EXPECT_EQ(loan.at(k)->owner, &q());
  }
  EXPECT_EQ(REDASequenceNumber_toInt64(loan.at(0)->reception_sequence_number), 1);
  EXPECT_EQ(REDASequenceNumber_toInt64(loan.at(2)->reception_sequence_number), 2);
  EXPECT_EQ(q()._viewState, PRES_NOT_NEW_VIEW_STATE);
  EXPECT_EQ(q()._outstandingLoanCount, 3);
  EXPECT_EQ(q()._readEntryCount, 2);
  EXPECT_EQ(q()._unreadEntryCount, 0);
  EXPECT_EQ(q()._firstUnreadEntry, nullptr);
  EXPECT_EQ(readConditionState_, PRESReadCondition_computeQueueState(2, 0, PRES_NOT_NEW_VIEW_STATE,
                                                                     PRES_ALIVE_INSTANCE_STATE, 1));
  // The queue cannot go while the loan is out.
  EXPECT_EQ(PRESPsReaderQueue_hasOutstandingLoans(&q()), 1);
  finish(loan);
  EXPECT_EQ(q()._outstandingLoanCount, 0);
  EXPECT_EQ(loan.data, nullptr);
  // Read again: every sample is READ now, and a NOT_READ-only read finds nothing.
  Loan unread = readOrTake(0, -1, PRES_NOT_READ_SAMPLE_STATE);
  EXPECT_EQ(unread.count, 0);
  Loan again = readOrTake(0, 2);
  ASSERT_EQ(again.count, 2);
  EXPECT_EQ(again.at(0)->sample_state, PRES_READ_SAMPLE_STATE);
  finish(again);
}

TEST_F(ReaderQueueLoanTest, ReadingOnlyAnOlderGenerationLeavesTheInstanceNew) {
  PRESPsReaderQueueEntry *old = addVisible(1);
  old->noWritersGeneration = 0;
  q()._noWritersGenerationCount = 1;  // the instance came back since: the sample is of an older generation
  Loan loan = readOrTake(0);
  ASSERT_EQ(loan.count, 1);
  EXPECT_EQ(loan.at(0)->absolute_generation_rank, 1);
  EXPECT_EQ(q()._viewState, PRES_NEW_VIEW_STATE);
  finish(loan);
}

TEST_F(ReaderQueueLoanTest, ArraysAlreadyHoldingInfosOfAnotherStoreAreFilledAfterThem) {
  addVisible(3);
  PRESSampleInfo foreign{};
  foreign.owner = &foreign;
  void **data = nullptr;
  void **info = nullptr;
  ASSERT_EQ(PRESPsReaderQueue_getSampleArray(&q(), &info, &data), 1);
  data[0] = &foreign;
  info[0] = &foreign;
  int32_t dataCount = 1, infoCount = 1, reason = 0;
  // A maximum of 3 counts the info already there.
  ASSERT_EQ(PRESPsReaderQueue_readOrTake(&q(), &reason, &data, &dataCount, &info, &infoCount, 3, nullptr, -1, -1, -1,
                                         -1, nullptr, nullptr, nullptr, 0, nullptr),
            1);
  EXPECT_EQ(dataCount, 3);
  EXPECT_EQ(info[0], &foreign);
  EXPECT_EQ(static_cast<PRESSampleInfo *>(info[1])->owner, &q());
  EXPECT_EQ(q()._outstandingLoanCount, 2);
  // Finish leaves the other store's info alone.
  PRESPsReaderQueue_finish(&q(), data, dataCount, info, infoCount, nullptr, nullptr, nullptr);
  EXPECT_EQ(info[0], &foreign);
  EXPECT_EQ(info[1], nullptr);
  EXPECT_EQ(q()._outstandingLoanCount, 0);
  PRESPsReaderQueue_returnSampleArrays(&q(), &info, &data);
  EXPECT_EQ(info, nullptr);
}

TEST_F(ReaderQueueLoanTest, PseudoSampleIsReadOnceAsNotReadThenTakenAndGone) {
  // No visible sample: only the instance-state pseudo-sample is there.
  q()._viewState = PRES_NEW_VIEW_STATE;
  loseWriters(50);
  q()._pseudoSampleHasWriterGuid = 1;
  q()._pseudoSampleWriterGuid = MIGRtpsGuid{{1, 2, 3}, 0x102};
  Loan read = readOrTake(0);
  ASSERT_EQ(read.result, 1);
  ASSERT_EQ(read.count, 1);
  EXPECT_EQ(read.at(0)->valid_data, 0);
  EXPECT_EQ(read.data[0], &sharedSample_);
  EXPECT_EQ(read.at(0)->sample, nullptr);
  EXPECT_EQ(read.at(0)->sample_state, PRES_NOT_READ_SAMPLE_STATE);
  EXPECT_EQ(read.at(0)->instance_state, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE);
  EXPECT_EQ(read.at(0)->publication_sequence_number.high, -1);
  EXPECT_EQ(read.at(0)->source_timestamp.sec, -1);
  EXPECT_EQ(read.at(0)->publication_handle.isValid, 1);
  EXPECT_EQ(q()._pseudoSampleState, PRES_READ_SAMPLE_STATE);
  EXPECT_EQ(q()._readEntryCount, 1);
  EXPECT_EQ(q()._unreadEntryCount, 0);
  finish(read);
  Loan unread = readOrTake(0, -1, PRES_NOT_READ_SAMPLE_STATE);
  EXPECT_EQ(unread.count, 0);
  Loan take = readOrTake(1);
  ASSERT_EQ(take.count, 1);
  EXPECT_EQ(take.at(0)->sample_state, PRES_READ_SAMPLE_STATE);
  EXPECT_EQ(q()._pseudoSamplePresent, 0);
  EXPECT_EQ(q()._pseudoSampleHasWriterGuid, 0);
  EXPECT_EQ(q()._readEntryCount, 0);
  finish(take);
  EXPECT_EQ(readOrTake(1).count, 0);
  EXPECT_EQ(q()._outstandingLoanCount, 0);
}

TEST_F(ReaderQueueLoanTest, PseudoSamplePurgeTimeSetByOnePruneIsActedOnByTheNext) {
  q()._viewState = PRES_NEW_VIEW_STATE;
  loseWriters(50);
  const QEXNtpTime zero{0, 0};
  const QEXNtpTime now{60, 0};
  uint32_t rcs = 0;
  // The no-writers update with a zero delay sets the purge time to now; nothing goes yet.
  EXPECT_EQ(PRESPsReaderQueue_pruneAndUpdate(&q(), &now, 0, 1, nullptr, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE,
                                             &zero, 0, &rcs, queryState_),
            0);
  EXPECT_EQ(q()._pseudoSamplePresent, 1);
  EXPECT_EQ(q()._pseudoSamplePurgeTime.sec, 60);
  // The next pass at that time withdraws it.
  PRESPsReaderQueue_pruneAndUpdate(&q(), &now, 0, 0, nullptr, 0, nullptr, 0, &rcs, queryState_);
  EXPECT_EQ(q()._pseudoSamplePresent, 0);
  EXPECT_EQ(q()._unreadEntryCount, 0);
  EXPECT_EQ(rcs, PRESReadCondition_computeQueueState(0, 0, PRES_NEW_VIEW_STATE,
                                                     PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE, 1));
  // Back to ALIVE restores an infinite purge time (kind 1) while it is present.
  loseWriters(70);
  q()._pseudoSamplePurgeTime = QEXNtpTime{80, 0};
  const QEXNtpTime later{75, 0};
  PRESPsReaderQueue_pruneAndUpdate(&q(), &later, 0, 1, nullptr, 1, nullptr, 0, &rcs, queryState_);
  EXPECT_EQ(q()._pseudoSamplePurgeTime.sec, QEX_NTP_TIME_SEC_MAX);
}

TEST_F(ReaderQueueLoanTest, ALifespanNearTheLargestTimeDoesNotExpireSamplesWhenRetimed) {
  // A writer announced a lifespan of 0x7FFFFFF0 s: commit time + lifespan passes the largest
  // finite time, which must saturate to infinite, never wrap into the past.
  q()._checkExpiration = 1;
  PRESPsReaderQueueEntry *e = addVisible(2, 1000, QEXNtpTime{0x7FFFFFF0, 0});
  EXPECT_EQ(e->expirationTime.sec, QEX_NTP_TIME_SEC_MAX);
  const QEXNtpTime now{1001, 0};
  uint32_t rcs = 0;
  // Back to ALIVE re-times every entry from its commit time and lifespan.
  EXPECT_EQ(PRESPsReaderQueue_pruneAndUpdate(&q(), &now, 0, 1, nullptr, 1, nullptr, 0, &rcs, queryState_), 0);
  EXPECT_EQ(e->expirationTime.sec, QEX_NTP_TIME_SEC_MAX);
  // The same lifespan given through the lifespan form.
  const QEXNtpTime longest{0x7FFFFFF0, 0};
  PRESPsReaderQueue_pruneAndUpdate(&q(), &now, 0, 1, nullptr, 0, &longest, 0, &rcs, queryState_);
  EXPECT_TRUE(log.contains("!precondition"));  // above 100000000 s the lifespan form refuses it
  EXPECT_EQ(q()._polledSampleCount, 2);
  EXPECT_TRUE(e->inPolledList);
}

TEST_F(ReaderQueueLoanTest, UpdateFormsRetimeOnlyTheNamedWritersEntries) {
  q()._checkExpiration = 1;
  PRESPsReaderQueueEntry *a = addVisible(1, 100);
  PRESPsReaderQueueEntry *b = addVisible(1, 100);
  a->remoteWriterGuid = MIGRtpsGuid{{1, 1, 1}, 0x102};
  b->remoteWriterGuid = MIGRtpsGuid{{2, 2, 2}, 0x102};
  const uint32_t words[4] = {1, 1, 1, 0x102};
  const QEXNtpTime lifespan{30, 0};
  const QEXNtpTime now{108, 0};
  uint32_t rcs = 0;
  EXPECT_EQ(PRESPsReaderQueue_pruneAndUpdate(&q(), &now, 0, 1, words, 0, &lifespan, 0, &rcs, queryState_), 0);
  EXPECT_EQ(a->expirationTime.sec, 130);
  EXPECT_EQ(a->lifespan.sec, 30);
  EXPECT_EQ(b->expirationTime.sec, QEX_NTP_TIME_SEC_MAX);
  // NOT_ALIVE_NO_WRITERS with a 5 s delay: the earlier of commit + lifespan and not-alive + delay.
  loseWriters(105);
  const QEXNtpTime delay{5, 0};
  PRESPsReaderQueue_pruneAndUpdate(&q(), &now, 0, 1, nullptr, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE, &delay, 0,
                                   &rcs, queryState_);
  EXPECT_EQ(a->expirationTime.sec, 110);
  EXPECT_EQ(b->expirationTime.sec, 110);
  EXPECT_EQ(q()._pseudoSamplePurgeTime.sec, 113);
  EXPECT_EQ(q()._polledSampleCount, 2);
}

TEST_F(ReaderQueueLoanTest, PruneArgumentsAreChecked) {
  const QEXNtpTime now{1, 0};
  const QEXNtpTime zero{0, 0};
  uint32_t rcs = 0;
  EXPECT_EQ(PRESPsReaderQueue_pruneAndUpdate(&q(), nullptr, 0, 0, nullptr, 0, nullptr, 0, &rcs, nullptr), 0);
  EXPECT_EQ(PRESPsReaderQueue_pruneAndUpdate(&q(), &now, -1, 0, nullptr, 0, nullptr, 0, &rcs, nullptr), 0);
  EXPECT_EQ(PRESPsReaderQueue_pruneAndUpdate(&q(), &now, 2, 1, nullptr, 0, &zero, 0, &rcs, nullptr), 0);
  EXPECT_EQ(log.count("!precondition"), 3);
}

}  // namespace
}  // namespace korvane::test
