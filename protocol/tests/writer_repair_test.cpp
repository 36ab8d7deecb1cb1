// Repairs of the reliable writer: the announced sequence numbers of a reader's locators, GAPs to a
// reader and to a locator, and the synchronous repair of a NACKed set, captured on the wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

// Exercises the writer's repair code at three depths. The first group calls the announced-number
// functions directly on records of the writer, remote reader and locator tables and checks the
// numbers they return or store. The next sends repairs and GAPs for one wire reader and compares
// the captured submessages with short strings such as "D10" or "G11-14". The last goes through the
// NACK event, where the pending set and the repair time come from the reader's record instead of
// from arguments. Direct calls follow one order: position a cursor, take its areas, call, finish
// the areas, then finish the cursor.
REDASequenceNumber sn(int64_t v) { return REDASequenceNumber_fromInt64(v); }

// Works on table records alone, so each test writes the announced numbers itself and reads back
// the results without sending anything.
class AnnouncedSnTest : public WriterRecordFixture {
 protected:
  // A reader of writer 0x102 on the given locators (multicast ones first when mc is set).
  REDAWeakReference readerOn(const std::vector<REDAWeakReference> &locators, bool mc) {
    const MIGRtpsGuid guid{{1, 2, 3}, 0x107};
    REDAWeakReference wr = addRemoteReader(0x102, guid);
    reader(wr, [&](COMMENDSrWriterRemoteReaderRW *rr) {
      for (size_t i = 0; i < locators.size(); ++i) {
        // One call fills only one of the two lists. The count is both the next free index and the
        // length, so locators are appended in the order given. A test that needs both kinds edits
        // the reader's area afterwards.
        if (mc) {
          rr->multicastLocatorWRs[rr->multicastLocatorCount++] = locators[i];
        } else {
          rr->unicastLocatorWRs[rr->unicastLocatorCount++] = locators[i];
        }
      }
    });
    return wr;
  }
  // Leaves highestWrittenSn alone, so a later change of that field can be traced to the function
  // under test.
  void announced(const REDAWeakReference &l, int64_t s, int64_t v) {
    locator(l, [&](COMMENDSrWriterLocatorRW *rw) {
      rw->highestSnAnnounced = sn(s);
      rw->highestVirtualSnAnnounced = sn(v);
    });
  }
  // Runs f with the writer's area, the reader's areas and a started locator cursor.
  template <typename F>
  void withReader(const REDAWeakReference &rr, F f) {
    // ASSERT returns only from this helper, not from the test that called it. If a record is not
    // found, f never runs and the test carries on after the call with a failure recorded.
    REDACursor *w = cursorOf(service->_writerCursorPW[0]);
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(w, nullptr, &writer));
    auto *rwWriter = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(w, nullptr));
    REDACursor *r = cursorOf(service->_remoteReaderCursorPW[0]);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(r, nullptr, &rr));
    const auto *ro = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(r));
    auto *rw = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(r, nullptr));
    // This cursor is started but not placed on a record: the functions under test move it to each
    // locator through the weak references held by the reader.
    REDACursor *l = cursorOf(service->_locatorCursorPW[0]);
    // An ASSERT that fails inside f leaves only the lambda, so the areas and cursors below are
    // still finished.
    f(rwWriter, ro, rw, l);
    REDACursor_finish(l);
    // Each area is finished before its own cursor, and the cursors are finished in the reverse of
    // the order in which they were started.
    REDACursor_finishReadWriteArea(r);
    REDACursor_finish(r);
    REDACursor_finishReadWriteArea(w);
    REDACursor_finish(w);
  }
};

TEST_F(AnnouncedSnTest, HighestOverTheReadersLocatorsMulticastFirst) {
  const REDAWeakReference u1 = addLocator(0x102, 1, 0);
  const REDAWeakReference u2 = addLocator(0x102, 2, 0);
  const REDAWeakReference m1 = addLocator(0x102, 3, 1);
  // The maxima sit on different locators on purpose: 9 comes from u2 and 50 from u1. A function
  // that copied both numbers from one locator would give 5 and 50 or 9 and 40. The multicast
  // locator holds lower numbers than either, so mixing it with the unicast ones would show as
  // well.
  announced(u1, 5, 50);
  announced(u2, 9, 40);
  announced(m1, 3, 30);
  const REDAWeakReference unicastReader = readerOn({u1, u2}, false);
  withReader(unicastReader, [&](COMMENDSrWriterRW *w, const COMMENDSrWriterRemoteReaderRO *ro,
                                COMMENDSrWriterRemoteReaderRW *rw, REDACursor *l) {
    // Both values lie above every announced number, so a fallback to the writer cannot be mistaken
    // for a maximum over the locators.
    w->parent._lastAvailableSn = sn(77);
    w->parent._lastAvailableVirtualSn = sn(78);
    REDASequenceNumber s{}, v{};
    ASSERT_EQ(1, COMMENDSrWriterService_getHighestSnAnnounced(&s, &v, 1, w, l, ro, rw));
    EXPECT_EQ(9, REDASequenceNumber_toInt64(s));
    EXPECT_EQ(50, REDASequenceNumber_toInt64(v)) << "each number is its own maximum";
    // With the tracking argument 0 the locators are ignored, although they still say 9. The
    // virtual number is optional: a null output is accepted.
    ASSERT_EQ(1, COMMENDSrWriterService_getHighestSnAnnounced(&s, nullptr, 0, w, l, ro, rw));
    EXPECT_EQ(77, REDASequenceNumber_toInt64(s)) << "untracked: the writer's last available";
    // A reader with a multicast locator counts only that one.
    rw->multicastLocatorWRs[0] = m1;
    // The two unicast locators stay in the reader's record, so a result of 3 instead of 9 proves
    // that a multicast locator replaces them and is not merely added to the comparison.
    rw->multicastLocatorCount = 1;
    ASSERT_EQ(1, COMMENDSrWriterService_getHighestSnAnnounced(&s, &v, 1, w, l, ro, rw));
    EXPECT_EQ(3, REDASequenceNumber_toInt64(s));
    EXPECT_EQ(30, REDASequenceNumber_toInt64(v));
    // A missing writer area makes the call fail with 0, even though tracked numbers are read from
    // the locators.
    EXPECT_EQ(0, COMMENDSrWriterService_getHighestSnAnnounced(&s, &v, 1, nullptr, l, ro, rw));
  });
}

TEST_F(AnnouncedSnTest, GoneLocatorIsSkippedAndResetSetsAllThree) {
  const REDAWeakReference u1 = addLocator(0x102, 1, 0);
  const REDAWeakReference u2 = addLocator(0x102, 2, 0);
  announced(u1, 5, 6);
  announced(u2, 9, 10);
  const REDAWeakReference rr = readerOn({u1, u2}, false);
  // Only the locator record goes away. The reader still holds a weak reference to it, which no
  // longer leads to a record when the cursor is moved there.
  removeRecord(service->_locatorCursorPW[0], u2);
  WriterLogCapture log;
  withReader(rr, [&](COMMENDSrWriterRW *w, const COMMENDSrWriterRemoteReaderRO *ro, COMMENDSrWriterRemoteReaderRW *rw,
                     REDACursor *l) {
    REDASequenceNumber s{}, v{};
    // The lost locator does not fail the call. Its 9 drops out and the maximum is taken over u1
    // alone, which gives 5.
    ASSERT_EQ(1, COMMENDSrWriterService_getHighestSnAnnounced(&s, &v, 1, w, l, ro, rw));
    EXPECT_EQ(5, REDASequenceNumber_toInt64(s));
    w->parent._lastAvailableSn = sn(40);
    w->parent._lastAvailableVirtualSn = sn(41);
    // The reset also has to get past the missing u2 and still report success. It copies the
    // writer's last available numbers, 40 and 41, into the locators it can reach.
    ASSERT_EQ(1, COMMENDSrWriterService_resetHighestSnAnnounced(w, l, ro, rw));
    EXPECT_EQ(0, COMMENDSrWriterService_resetHighestSnAnnounced(w, l, ro, nullptr));
  });
  EXPECT_TRUE(log.contains("!goto WR srw writer locator table"));
  // Read back through a fresh access after withReader has finished its cursors. highestWrittenSn
  // takes the plain number 40, not the virtual 41.
  locator(u1, [](COMMENDSrWriterLocatorRW *l) {
    EXPECT_EQ(40, REDASequenceNumber_toInt64(l->highestSnAnnounced));
    EXPECT_EQ(41, REDASequenceNumber_toInt64(l->highestVirtualSnAnnounced));
    EXPECT_EQ(40, REDASequenceNumber_toInt64(l->highestWrittenSn));
  });
}


// ---------------------------------------------------------------------------------------------
// Repairs on the wire

class RepairWireTest : public WriterWireFixture {
 protected:
  // The base fixture must be set up first, because the writer and the reader are created on top of
  // it. The reader is kept in r, whose weak reference, GUID, locator and destination the tests
  // use.
  void SetUp() override {
    WriterWireFixture::SetUp();
    makeWriter();
    r = addWireReader(0x107, 7600);
  }
  // The shaped set of a NACK for [first, last]: base first, a clear bit per number to answer.
  static MIGRtpsBitmap requested(int64_t first, int64_t last) {
    // The length counts both ends: 10 to 20 gives 11 bits, with bit 0 standing for 10. A last
    // below first - 1 would give a negative length.
    MIGRtpsBitmap b{};
    const REDASequenceNumber lead = sn(first);
    MIGRtpsBitmap_reset(&b, &lead, static_cast<int32_t>(last - first + 1));
    return b;
  }
  // Runs one synchronous repair for the reader r and returns the service's own result. It uses
  // EXPECT because ASSERT cannot be used in a function that returns a value, so a cursor that
  // fails to move is reported but does not stop the call.
  int repair(int64_t first, int64_t last, int64_t highest, int32_t anyNack = 1) {
    int result = -1;
    const MIGRtpsBitmap set = requested(first, last);
    REDACursor *w = cursorOf(service->_writerCursorPW[0]);
    EXPECT_EQ(1, REDACursor_gotoWeakReference(w, nullptr, &writer));
    const auto *key = static_cast<const uint32_t *>(REDACursor_getKey(w));
    const auto *ro = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(w));
    auto *rw = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(w, nullptr));
    REDACursor *c = cursorOf(service->_remoteReaderCursorPW[0]);
    EXPECT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &r.wr));
    const auto *rk = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(c));
    const auto *rro = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(c));
    auto *rrw = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    (void)key;
    const REDASequenceNumber h = sn(highest);
    const REDASequenceNumber f = sn(first);
    REDAWeakReference groups[4];
    // The groups are marked invalid one by one, so the call does not take leftover contents of a
    // local array for references to records.
    for (REDAWeakReference &g : groups) REDAWeakReference_setInvalid(&g);
    // The same highest number is passed in two arguments, so the tests here do not tell the two
    // apart. The set and its first number go together: first must be the number at bit 0.
    result = COMMENDSrWriterService_sendSyncRepairData(service, 0, anyNack, &h, &h, &f, &set, ro, rw, rk, rro, rrw,
                                                       groups, &clock.now, worker);
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    REDACursor_finishReadWriteArea(w);
    REDACursor_finish(w);
    return result;
  }
  // The submessages as "D10", "G11-14" (gapStart, base), "H1-20".
  static std::vector<std::string> shape(const std::vector<WireSub> &t) {
    std::vector<std::string> out;
    for (const WireSub &s : t) {
      // These are the RTPS ids of DATA, GAP and HEARTBEAT. Other submessages are left out of the
      // result. The second number of a GAP is the first one it does not cover, so G11-14 declares
      // 11, 12 and 13 irrelevant, while H10-20 includes 20.
      if (s.id == 0x15) out.push_back("D" + std::to_string(s.sn));
      if (s.id == 0x08) out.push_back("G" + std::to_string(s.sn) + "-" + std::to_string(s.last));
      if (s.id == 0x07) out.push_back("H" + std::to_string(s.sn) + "-" + std::to_string(s.last));
    }
    return out;
  }
  WireReader r{};
};

TEST_F(RepairWireTest, WorkedExampleAnswersWithDataGapsAndHeartbeat) {
  // The history has holes at 11 to 13 and 15 to 19 inside the available range 10 to 20. Each hole
  // becomes one GAP between the samples around it.
  for (int64_t s : {10, 14, 20}) history.add(s);
  writerArea([](COMMENDSrWriterRW *w) {
    w->parent._firstAvailableSn = sn(10);
    w->parent._lastAvailableSn = sn(20);
  });
  ASSERT_EQ(1, repair(10, 20, 20));
  const std::vector<WireSub> t = traffic();
  EXPECT_EQ((std::vector<std::string>{"D10", "G11-14", "D14", "G15-20", "D20", "H10-20"}), shape(t));
  for (const WireSub &s : t) {
    EXPECT_EQ(0x107u, s.readerId) << "the repair names its reader";
    EXPECT_EQ(0x102u, s.writerId);
    EXPECT_EQ(7600u, s.port);
    EXPECT_EQ(0u, s.datagram) << "one message";
  }
  // Index 2 is D14, the third submessage after D10 and G11-14.
  EXPECT_EQ(TestHistory::payloadOf(14), t[2].payload);
  EXPECT_EQ(0, history.loans.load()) << "every loan given back";
  const COMMENDLocalWriterStatistics st = writerStats();
  // Three samples and two holes were answered, followed by one heartbeat. The count of samples is
  // kept twice, for the writer and for the reader, and the reader's copy is checked below.
  EXPECT_EQ(3u, st.pulled_sample_count);
  EXPECT_EQ(2u, st.sent_gap_count);
  EXPECT_EQ(1u, st.sent_heartbeat_count);
  change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], r.wr, [&](COMMENDSrWriterRemoteReaderRW *rr) {
    EXPECT_EQ(3u, rr->stats->pulled_sample_count);
    // The repair stamps the reader with the time passed in. NACK suppression later measures from
    // this stamp.
    EXPECT_EQ(0, QEXNtpTime_compare(clock.now, rr->timeOfLastRepair));
  });
}

TEST_F(RepairWireTest, BudgetAndHistoryEdges) {
  // With samples of 400 bytes and a budget of 100, a strict limit would send nothing at all and
  // the reader could never make progress.
  for (int64_t s = 3; s <= 5; ++s) history.add(s, 400);
  writerArea([](COMMENDSrWriterRW *w) {
    w->parent._firstAvailableSn = sn(3);
    w->parent._lastAvailableSn = sn(5);
    w->parent._maxBytesPerNackResponse = 100;  // below one sample: the first still goes
  });
  // Numbers below the first available are neither sent nor GAPed; the heartbeat says where the
  // history begins.
  ASSERT_EQ(1, repair(1, 5, 5));
  EXPECT_EQ((std::vector<std::string>{"D3", "H3-5"}), shape(traffic())) << "the budget stops after the first sample";
  // Here the set asks for 4 and 5, but the highest number passed is 4 and anyNack is 0. The
  // heartbeat that closed the previous answer is missing.
  ASSERT_EQ(1, repair(4, 5, 4, 0));
  EXPECT_EQ((std::vector<std::string>{"D4"}), shape(traffic())) << "nothing above the announced number, no heartbeat";
}

// A sample larger than any message to the reader is GAPed: otherwise the reader NACKs it forever
// and everything behind it waits.
TEST_F(RepairWireTest, SampleTooLargeForTheMessageIsGapped) {
  history.add(1);
  // 70000 bytes exceed the 65535 bytes that the length field of a UDP datagram can express, so the
  // sample cannot travel in a single message.
  history.add(2, 70000);
  history.add(3);
  writerArea([](COMMENDSrWriterRW *w) { w->parent._lastAvailableSn = sn(3); });
  WriterLogCapture log;
  // The oversized sample does not fail the repair: the call returns 1, G2-3 covers number 2 alone,
  // and sample 3 still follows.
  ASSERT_EQ(1, repair(1, 3, 3));
  EXPECT_EQ((std::vector<std::string>{"D1", "G2-3", "D3", "H1-3"}), shape(traffic()));
  // Either message is accepted, so the test does not depend on which step turns the sample away.
  EXPECT_TRUE(log.contains("write resend. Reliable large data requires asynchronous writer.") ||
              log.contains("fragment data. Not supported by this writer."));
  // The loan must come back for the refused sample too, not only for those that were sent.
  EXPECT_EQ(0, history.loans.load());
}

TEST_F(RepairWireTest, SampleForAnotherReaderAndFilteredSampleAreGapped) {
  for (int64_t s = 1; s <= 3; ++s) history.add(s);
  // This GUID does not match r, so sample 2 is GAPed for r although the history holds it.
  history.samples[2]->sample.targetReaderGuid = {{9, 9, 9}, 0x207};
  writerArea([](COMMENDSrWriterRW *w) { w->parent._lastAvailableSn = sn(3); });
  ASSERT_EQ(1, repair(1, 3, 3));
  EXPECT_EQ((std::vector<std::string>{"D1", "G2-3", "D3", "H1-3"}), shape(traffic()));
  // The second round turns the case around: sample 2 is now aimed at r itself and is sent, while 3
  // is marked as filtered out and the reader is given a filter index.
  history.samples[2]->sample.targetReaderGuid = r.guid;
  history.filteredOut[3] = true;
  change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], r.wr,
                                        [](COMMENDSrWriterRemoteReaderRW *rr) { rr->filterIndex = 0; });
  ASSERT_EQ(1, repair(1, 3, 3));
  // The GAP for the last number has base 4, one past the writer's last available number. That is
  // valid because the base itself is not covered.
  EXPECT_EQ((std::vector<std::string>{"D1", "D2", "G3-4", "H1-3"}), shape(traffic()));
  // Only sample 3 counts as filtered. The GAP of the first round, for a sample aimed at another
  // reader, is not included.
  EXPECT_EQ(1u, writerStats().filtered_sample_count);
}

TEST_F(RepairWireTest, GapToReaderWithoutEndCoversOneNumberAndEmptyRangeSendsNothing) {
  REDACursor *w = cursorOf(service->_writerCursorPW[0]);
  ASSERT_EQ(1, REDACursor_gotoWeakReference(w, nullptr, &writer));
  auto *rw = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(w, nullptr));
  REDACursor *c = cursorOf(service->_remoteReaderCursorPW[0]);
  ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &r.wr));
  const auto *rro = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(c));
  auto *rrw = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
  const uint32_t oid = kOid;
  const REDASequenceNumber five = sn(5);
  // Both calls share these two variables. The first call must leave started at 0 for the second
  // one to begin the message.
  int32_t started = 0;
  int32_t size = -1;
  // The end is exclusive, so a range from 5 to 5 holds no number. That is a success, not an error.
  EXPECT_EQ(1, COMMENDSrWriterService_sendGapToRR(service, &size, &started, &five, &five, 1, &r.destination, &oid, rw,
                                                  &r.guid, rro, rrw, nullptr, &clock.now, worker));
  EXPECT_EQ(0, started) << "an empty range begins no message";
  // A null end stands for start + 1, which gives the G5-6 expected below.
  EXPECT_EQ(1, COMMENDSrWriterService_sendGapToRR(service, &size, &started, &five, nullptr, 1, &r.destination, &oid,
                                                  rw, &r.guid, rro, rrw, nullptr, &clock.now, worker));
  EXPECT_EQ(1, started);
  EXPECT_GT(size, 0);
  // sendGapToRR leaves the message open once started is set, and the caller has to finish it
  // before the GAP appears in the traffic.
  EXPECT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  REDACursor_finishReadWriteArea(c);
  REDACursor_finish(c);
  REDACursor_finishReadWriteArea(w);
  REDACursor_finish(w);
  EXPECT_EQ((std::vector<std::string>{"G5-6"}), shape(traffic()));
}

TEST_F(RepairWireTest, GapToUnicastLocatorPutsEightGapsPerMessage) {
  // Eight more readers, 0x207 to 0x907, share the locator and destination of r, which makes nine
  // readers behind one address.
  for (uint32_t i = 1; i < 9; ++i) addWireReader(0x107 + 0x100 * i, 7600, &r.locator, &r.destination);
  REDACursor *w = cursorOf(service->_writerCursorPW[0]);
  ASSERT_EQ(1, REDACursor_gotoWeakReference(w, nullptr, &writer));
  auto *rw = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(w, nullptr));
  REDACursor *l = cursorOf(service->_locatorCursorPW[0]);
  ASSERT_EQ(1, REDACursor_gotoWeakReference(l, nullptr, &r.locator));
  const auto *lk = static_cast<const COMMENDSrWriterLocatorKey *>(REDACursor_getKey(l));
  auto *lrw = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(l, nullptr));
  // This cursor is not placed on any reader, since the function itself finds the readers of the
  // locator.
  REDACursor *c = cursorOf(service->_remoteReaderCursorPW[2]);
  const uint32_t oid = kOid;
  const REDASequenceNumber first = sn(4), last = sn(7);
  EXPECT_EQ(1, COMMENDSrWriterService_sendGapToLocator(service, &oid, rw, lk, lrw, c, 0, &first, &last, worker));
  REDACursor_finish(c);
  REDACursor_finishReadWriteArea(l);
  REDACursor_finish(l);
  REDACursor_finishReadWriteArea(w);
  REDACursor_finish(w);
  const std::vector<WireSub> t = traffic();
  // Each reader gets its own GAP even though all nine share the address. Indices 7 and 8 are the
  // eighth and ninth, on either side of the message boundary.
  ASSERT_EQ(9u, t.size());
  EXPECT_EQ(0u, t[7].datagram);
  EXPECT_EQ(1u, t[8].datagram) << "the ninth GAP starts a second message";
  for (const WireSub &s : t) EXPECT_EQ("G4-7", shape({s})[0]);
  // The statistics count GAP submessages, not the two messages that carried them.
  EXPECT_EQ(9u, writerStats().sent_gap_count);
}


// The NACK response event: the reader's NACKed set is answered once, then cleared; a repeated
// NACK for the same numbers within the suppression duration of the last repair is dropped, but a
// reader that was never repaired is never held back.
class SendDataEventTest : public RepairWireTest {
 protected:
  // Leaves the numbers pending on the reader's record. The tests call fire() afterwards to have
  // them answered.
  void nack(int64_t first, int64_t last) { nackFrom(r.wr, first, last); }
  void fire() { fireSendDataEvent(r.wr); }
};

TEST_F(SendDataEventTest, AnswersTheNackedSetOnceAndClearsIt) {
  for (int64_t s : {10, 14, 20}) history.add(s);
  writerArea([](COMMENDSrWriterRW *w) {
    w->parent._firstAvailableSn = sn(10);
    w->parent._lastAvailableSn = sn(20);
  });
  // The event takes no highest number as an argument, unlike repair(), so the locator has to say
  // that everything up to 20 was announced.
  change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], r.locator,
                                   [](COMMENDSrWriterLocatorRW *l) { l->highestSnAnnounced = sn(20); });
  nack(10, 20);
  fire();
  EXPECT_EQ((std::vector<std::string>{"D10", "G11-14", "D14", "G15-20", "D20", "H10-20"}), shape(traffic()));
  change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], r.wr, [](COMMENDSrWriterRemoteReaderRW *rr) {
    EXPECT_EQ(0u, rr->flags & COMMEND_SRW_RR_FLAG_NACK_PENDING);
    EXPECT_EQ(10, REDASequenceNumber_toInt64(rr->lastNackFirstMissingSn));
    REDASequenceNumber first{};
    // In this bitmap a missing number is a set bit, so finding no 1 means that nothing is left to
    // answer. The set built by requested() works the other way round, with clear bits.
    EXPECT_EQ(0, MIGRtpsBitmap_getFirstBit(&rr->nackBitmap, &first, 1)) << "the set is consumed";
  });
  fire();
  EXPECT_TRUE(traffic().empty()) << "nothing pending, nothing above the last available";
}

TEST_F(SendDataEventTest, NackSuppressionHoldsBackOnlyRecentRepeats) {
  history.add(5);
  writerArea([](COMMENDSrWriterRW *w) {
    w->parent._lastAvailableSn = sn(5);
    w->_nackSuppressionDuration = {1, 0};
  });
  change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], r.locator,
                                   [](COMMENDSrWriterLocatorRW *l) { l->highestSnAnnounced = sn(5); });
  struct Case {
    const char *what;
    QEXNtpTime lastRepairBeforeNow;  // seconds 0x7FFFFFFF: never repaired
    bool answered;
  };
  // The fraction counts in units of 1/2^32 s, so 0x40000000 is 0.25 s. With a suppression duration
  // of 1 s, that case falls inside it and 2 s falls outside.
  const Case cases[] = {
      {"never repaired", {QEX_NTP_TIME_SEC_MAX, 0xFFFFFFFFu}, true},
      {"repaired 0.25 s ago", {0, 0x40000000u}, false},
      {"repaired 2 s ago", {2, 0}, true},
  };
  for (const Case &c : cases) {
    change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], r.wr,
                                          [&](COMMENDSrWriterRemoteReaderRW *rr) {
      // Matches the first number of the NACK below, which makes that NACK a repeat. Without this
      // the time of the last repair would not be what decides the case.
      rr->lastNackFirstMissingSn = sn(5);
      // The value for "never" is stored as it is. Subtracting it from the clock would turn it into
      // an ordinary time.
      rr->timeOfLastRepair = c.lastRepairBeforeNow.sec == QEX_NTP_TIME_SEC_MAX
                                 ? c.lastRepairBeforeNow
                                 : QEXNtpTime_subtract(clock.now, c.lastRepairBeforeNow);
    });
    nack(5, 5);
    fire();
    // The heartbeat starts at 1 although the history holds only 5, because this test does not set
    // the first available number. A suppressed NACK draws no answer at all, not even a heartbeat.
    const std::vector<std::string> expected = c.answered ? std::vector<std::string>{"D5", "H1-5"}
                                                         : std::vector<std::string>{};
    EXPECT_EQ(expected, shape(traffic())) << c.what;
  }
}

}  // namespace
}  // namespace korvane::test
