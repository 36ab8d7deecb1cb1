/*
 * Exercises the session manager through a fixture that holds one manager, a recording listener
 * with a counting allocator, and the virtual sequence number that a history would keep. A sample
 * is taken with getNewSample, numbered and entered by addSessionSample, later removed from its
 * session and at last returned, in that order. The tests read the session records directly to
 * check numbers, counters and keep durations. TearDown deletes the manager and expects no buffer
 * outstanding, so whatever a test leaves in a session has to be released by that delete.
 */
#include "history/session_manager.h"

#include <gtest/gtest.h>

#include "history/tests/history_test_driver.h"

namespace {

using namespace korvane::history_test;

struct SessionManager : ::testing::Test {
  RecordingListener listener;
  QEXEncapsulationInfo enc[1] = {{0x0001, 0, 0, 0}};
  REDASequenceNumber nextVirtualSn = sn(1);
  WriterHistorySessionManager *me = nullptr;
  QEXNtpTime now{10, 0};
  MIGRtpsKeyHash key = keyHash(1);
  REDASequenceNumber unknown = WRITERHISTORY_SN_UNKNOWN;
  COMMENDFilterStatusEx filter{};

  // A custom property replaces the default one whole, so a test that passes one starts from
  // sessionManagerProperty itself. The ASSERT ends only this helper; the calling test runs on.
  void make(int32_t sessions, bool share, WriterHistorySessionManagerProperty *custom = nullptr) {
    WriterHistorySessionManagerProperty p = sessionManagerProperty(&listener, sessions, enc);
    if (custom != nullptr) {
      p = *custom;
    }
    me = WriterHistorySessionManager_new(&p, &nextVirtualSn, share ? 1 : 0);
    ASSERT_NE(nullptr, me);
  }
  void TearDown() override {
    // The delete has to come before the counts are read, because samples still held by the manager
    // would show up as outstanding buffers.
    WriterHistorySessionManager_delete(me);
    EXPECT_EQ(0u, listener.allocator.outstanding.size());
    EXPECT_EQ(0, listener.allocator.faults);
  }
  // A new data sample added to its session, numbered as the history would (virtual sn advanced).
  ZOVA_WriterHistory_Sample *add(int32_t session, const REDABuffer *cookie = nullptr) {
    // Starting at -1 makes the later check for 0 prove that the call wrote the reason.
    int32_t reason = -1;
    ZOVA_WriterHistory_Sample *s = WriterHistorySessionManager_getNewSample(
        me, &reason, session, &nextVirtualSn, ZOVA_WRITERHISTORY_DATA_SAMPLE, &key, nullptr, &unknown, &now, &now,
        nullptr, &filter, 1, nullptr, nullptr, this, cookie);
    EXPECT_NE(nullptr, s);
    EXPECT_EQ(0, reason);
    if (s == nullptr) return nullptr;
    EXPECT_EQ(1, WriterHistorySessionManager_addSessionSample(me, s));
    // Advanced for each sample whichever session took it: with the counter at 40, one sample in
    // session 0 gets 40 and the next, in session 1, gets 41.
    REDASequenceNumber_plusplus(&nextVirtualSn);
    return s;
  }
  // The sample leaves its session before its memory is given back. It must not be lent at this
  // point, as returnSample answers 0 for a sample with a loan.
  void drop(ZOVA_WriterHistory_Sample *s) {
    EXPECT_EQ(1, WriterHistorySessionManager_removeSample(me, s));
    EXPECT_EQ(1, WriterHistorySessionManager_returnSample(me, s));
  }
};

TEST_F(SessionManager, SharedAndOwnNumbering) {
  make(1, true);
  ZOVA_WriterHistory_Sample *a = add(0);
  ZOVA_WriterHistory_Sample *b = add(0);
  EXPECT_EQ(1, val(a->sn));  // the session's numbers are the virtual ones
  EXPECT_EQ(2, val(b->sn));
  EXPECT_EQ(a->virtualSn.low, a->sn.low);
  drop(a);
  drop(b);
  // The fixture holds one manager at a time, so the first is deleted before make overwrites the
  // pointer.
  WriterHistorySessionManager_delete(me);
  me = nullptr;
  // With separate numbering each session counts from 1 while the virtual numbers run on from 40: c
  // is 1 (virtual 40), d is 1 (virtual 41) and e is 2 (virtual 42).
  nextVirtualSn = sn(40);
  make(2, false);
  ZOVA_WriterHistory_Sample *c = add(0);
  ZOVA_WriterHistory_Sample *d = add(1);
  ZOVA_WriterHistory_Sample *e = add(1);
  EXPECT_EQ(1, val(c->sn));
  EXPECT_EQ(1, val(d->sn));
  EXPECT_EQ(2, val(e->sn));
  EXPECT_EQ(41, val(d->virtualSn));
  // The session's counters: two samples not yet reclaimable in session 1.
  EXPECT_EQ(2, me->_sessions[1].nonReclaimableCount);
  drop(c);
  drop(d);
  drop(e);
  EXPECT_EQ(0, me->_sessions[1].nonReclaimableCount);
}

TEST_F(SessionManager, BornAcknowledgedWithoutAckRequired) {
  make(1, false);
  ASSERT_EQ(0, WriterHistorySessionManager_setSampleKeepDurationMode(me, 0, 0, 1));
  ZOVA_WriterHistory_Sample *a = add(0);
  EXPECT_EQ(1, a->isAcked);
  EXPECT_EQ(0, a->isReclaimable);  // keep-duration mode: reclaimable later
  // Being acknowledged at birth, the sample moves the session's last acknowledged number to 1 as
  // soon as it is added.
  EXPECT_EQ(1, val(me->_sessions[0].lastAckedSn));
  drop(a);
  // Session 5 does not exist in a manager with one session. This function answers 0 for success,
  // so 1 is the failure, the reverse of addSessionSample and removeSample.
  EXPECT_EQ(1, WriterHistorySessionManager_setSampleKeepDurationMode(me, 5, 0, 1));
}

TEST_F(SessionManager, KeepDurationAndDelta) {
  WriterHistorySessionManagerProperty p = sessionManagerProperty(&listener, 1, enc);
  p.dynamicKeepDuration = 1;
  p.minKeepDuration = {1, 0};
  p.maxKeepDuration = {3, 0};
  make(1, false, &p);
  // The starting duration is the midpoint of the limits: (1 + 3) / 2 = 2 seconds.
  EXPECT_EQ(2, me->_sessions[0].keepDuration.sec);
  EXPECT_EQ(0u, me->_sessions[0].keepDuration.frac);
  // Unlimited samples without batching: 10 microseconds at creation, 100 after a dynamic change.
  EXPECT_EQ(0, me->keepDurationDelta.sec);
  // Fractions count in units of 2^-32 second: 0.00001 * 2^32 is 42949.67, cut to 42949 = 0xA7C5.
  // The 100 microseconds below give 429496 = 0x68DB8 in the same way.
  EXPECT_EQ(0xA7C5u, me->keepDurationDelta.frac);
  const QEXNtpTime k{2, 0};
  ASSERT_EQ(0, WriterHistorySessionManager_setDynamicSampleKeepDuration(me, 0, &k));
  EXPECT_EQ(0x68DB8u, me->keepDurationDelta.frac);
  // Keep-duration ends are spaced by the delta.
  ASSERT_EQ(0, WriterHistorySessionManager_setSampleKeepDurationMode(me, 0, 1, 1));
  ZOVA_WriterHistory_Sample *a = add(0);
  ZOVA_WriterHistory_Sample *b = add(0);
  // Both samples are added at the same time, 10 s. The first ends at 11 s exactly, and the second
  // is pushed one delta later, so the two ends differ.
  EXPECT_EQ(11, a->keepDurationEnd.sec);
  EXPECT_EQ(11, b->keepDurationEnd.sec);
  EXPECT_EQ(0x68DB8u, b->keepDurationEnd.frac);
  drop(a);
  drop(b);
}

TEST_F(SessionManager, FindSampleRelevance) {
  nextVirtualSn = sn(5);
  make(1, false);
  // The session would number from 1 by itself; setting it to 5 lines it up with the virtual
  // counter.
  me->_sessions[0].nextSn = sn(5);
  ZOVA_WriterHistory_Sample *s = nullptr;
  REDASequenceNumber f, n, fv, nv;
  const REDASequenceNumber r = sn(7);
  // Nothing is stored yet, so the range comes back empty: first is the next number, 5, and the
  // other bound is 5 - 1 = 4.
  EXPECT_EQ(7, WriterHistorySessionManager_findSample(me, &s, &f, &n, &fv, &nv, 0, &r));
  EXPECT_EQ(5, val(f));
  EXPECT_EQ(4, val(n));
  EXPECT_EQ(nullptr, s);
  ZOVA_WriterHistory_Sample *a = add(0);  // sn 5
  add(0);                                 // sn 6
  ZOVA_WriterHistory_Sample *c = add(0);  // sn 7
  drop(c);
  const REDASequenceNumber r5 = sn(5);
  EXPECT_EQ(0, WriterHistorySessionManager_findSample(me, &s, &f, &n, &fv, &nv, 0, &r5));
  EXPECT_EQ(a, s);
  EXPECT_EQ(6, val(n));
  const REDASequenceNumber r9 = sn(9);
  EXPECT_EQ(7, WriterHistorySessionManager_findSample(me, &s, &f, &n, &fv, &nv, 0, &r9));
  EXPECT_EQ(7, val(n));  // the session's next sn (8) - 1
  // Session 1 does not exist here, which gives 1 and not the 7 of a number that has no sample.
  EXPECT_EQ(1, WriterHistorySessionManager_findSample(me, &s, &f, &n, &fv, &nv, 1, &r9));
}

TEST_F(SessionManager, LentSampleIsNeverFreedAndIterationReleasesRemovedSamples) {
  make(1, false);
  ZOVA_WriterHistory_Sample *a = add(0);
  ZOVA_WriterHistory_Sample *b = add(0);
  a->loanCount = 1;
  EXPECT_EQ(0, WriterHistorySessionManager_returnSample(me, a));  // lent: refused
  a->loanCount = 0;
  // An iteration lends b; b leaves its session while lent and carries no entry any more: the
  // iteration's end gives it back (its buffer returns exactly once).
  ASSERT_EQ(0, WriterHistorySessionManager_beginSampleIteration(me, 0, nullptr, 0));
  ZOVA_WriterHistory_Sample *it = nullptr;
  ASSERT_EQ(0, WriterHistorySessionManager_nextSample(me, &it, 0));
  EXPECT_EQ(a, it);
  ASSERT_EQ(0, WriterHistorySessionManager_nextSample(me, &it, 0));
  EXPECT_EQ(b, it);
  EXPECT_EQ(1, b->loanCount);
  EXPECT_EQ(1, WriterHistorySessionManager_removeSample(me, b));
  // Read after removeSample, so the one further return counted below must come from the nextSample
  // call that moves past b.
  const int32_t returnsBefore = listener.allocator.returnBufferCalls;
  ASSERT_EQ(0, WriterHistorySessionManager_nextSample(me, &it, 0));
  EXPECT_EQ(nullptr, it);
  EXPECT_EQ(returnsBefore + 1, listener.allocator.returnBufferCalls);
  EXPECT_EQ(1, listener.finalizeSampleCalls);
  EXPECT_EQ(0, WriterHistorySessionManager_endSampleIteration(me, 0));
  // A second iteration while one is open needs the end flag.
  ASSERT_EQ(0, WriterHistorySessionManager_beginSampleIteration(me, 0, nullptr, 0));
  EXPECT_EQ(1, WriterHistorySessionManager_beginSampleIteration(me, 0, nullptr, 0));
  // With the flag set the open iteration is replaced, and a single end is enough afterwards.
  EXPECT_EQ(0, WriterHistorySessionManager_beginSampleIteration(me, 0, nullptr, 1));
  EXPECT_EQ(0, WriterHistorySessionManager_endSampleIteration(me, 0));
  drop(a);
}

TEST_F(SessionManager, VolatileOnlyWhileEmpty) {
  make(2, false);
  ZOVA_WriterHistory_Sample *a = add(0);
  // Session 0 holds a sample, so the request is refused and its flag stays 0; the empty session 1
  // is accepted.
  EXPECT_EQ(0, WriterHistorySessionManager_makeSessionVolatile(me, 0));
  EXPECT_EQ(0, me->_sessions[0].isVolatile);
  EXPECT_EQ(1, WriterHistorySessionManager_makeSessionVolatile(me, 1));
  drop(a);
}

TEST_F(SessionManager, SharedDataAndCookies) {
  make(2, false);
  const char text[] = "cookie!";
  // The length of 7 leaves out the terminating null of the text.
  REDABuffer cookie{7, const_cast<char *>(text)};
  int32_t reason = -1;
  ZOVA_WriterHistory_Sample *a = WriterHistorySessionManager_getNewSample(
      me, &reason, 0, &nextVirtualSn, ZOVA_WRITERHISTORY_DATA_SAMPLE, &key, nullptr, &unknown, &now, &now, nullptr,
      &filter, 1, nullptr, nullptr, this, &cookie);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(7, a->cookie.length);
  // The second sample is handed the data and the reference count of the first, so no new buffer is
  // taken and the count rises to 2.
  ZOVA_WriterHistory_Sample *b = WriterHistorySessionManager_getNewSample(
      me, &reason, 1, &nextVirtualSn, ZOVA_WRITERHISTORY_DATA_SAMPLE, &key, nullptr, &unknown, &now, &now, nullptr,
      &filter, 0, a->serializedData, a->refCount, nullptr, nullptr);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(a->serializedData, b->serializedData);
  EXPECT_EQ(2, *a->refCount);
  // Neither sample was entered in a session, so they are returned without a removal. The first
  // return lowers the count from 2 to 1; the second releases the buffer.
  EXPECT_EQ(1, WriterHistorySessionManager_returnSample(me, a));
  EXPECT_EQ(0, listener.allocator.returnBufferCalls);  // still shared
  EXPECT_EQ(1, WriterHistorySessionManager_returnSample(me, b));
  EXPECT_EQ(1, listener.allocator.returnBufferCalls);
  // A buffer without storage is out of resources, and nothing is left taken.
  listener.allocator.noStorage = true;
  EXPECT_EQ(nullptr, WriterHistorySessionManager_getNewSample(
                         me, &reason, 0, &nextVirtualSn, ZOVA_WRITERHISTORY_DATA_SAMPLE, &key, nullptr, &unknown, &now,
                         &now, nullptr, &filter, 1, nullptr, nullptr, this, &cookie));
  // That nothing stays taken is checked by the outstanding count in TearDown.
  EXPECT_EQ(5, reason);
}

}  // namespace
