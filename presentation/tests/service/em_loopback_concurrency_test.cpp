// The first exchange on the wire: participants A and B of the pair in one process on UDPv4
// loopback, a reliable keyed KEEP_ALL writer on A and a reliable keyed reader on B, enabled, each
// participant and endpoint asserted to the other by hand as discovery will. The writer and the
// reader match, the reader's protocol hears the writer's first HEARTBEAT of its empty history,
// owes no historical data any more and acknowledges; the traffic, captured on the pair's ports,
// is clean RTPS to an independent dissector and holds both submessages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/service/core/service_access.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "protocol/reader_statistics.h"
#include "protocol/sr_reader_service.h"
#include "protocol/writer_service.h"
#include "protocol/writer_statistics.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

bool handleIs(const PRESInstanceHandle &handle, const MIGRtpsGuid &guid) {
  PRESInstanceHandle expected{};
  PRESTopic_guidToInstanceHandle(&expected, &guid);
  return handle.isValid == expected.isValid && handle.length == expected.length &&
         std::memcmp(handle.keyHash, expected.keyHash, sizeof handle.keyHash) == 0;
}

// What the test reads of an endpoint's record, copied under its record's area.
struct WriterView {
  PRESPublicationMatchStatus match{};
  REDAWeakReference reliableWriterWR{};
};
struct ReaderView {
  PRESSubscriptionMatchStatus match{};
  int32_t historicalPendingCount = -1;
  QEXOsapiSemaphore *historicalWaitSemaphore = nullptr;
  REDAWeakReference srRtpsReaderWR{};
};

class em_loopback : public ParticipantPairTest {
 protected:
  WriterView writerView() {
    WriterView v;
    PRESPsServiceCursors cursors(worker_, "em_loopback");
    REDACursor *cursor = nullptr;
    auto *rw = static_cast<PRESPsServiceWriterRW *>(PRESPsService_openLocalEndpoint(
        cursors, a_.service, a_.endpoint, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, false, "em_loopback", &cursor));
    if (rw == nullptr) return v;
    v.match = rw->statuses.publicationMatch;
    v.reliableWriterWR = PRESPsServiceWriterRW_getChannel(rw, 0).reliableWriterWR;
    REDACursor_finishReadWriteArea(cursor);
    return v;
  }
  ReaderView readerView() {
    ReaderView v;
    PRESPsServiceCursors cursors(worker_, "em_loopback");
    REDACursor *cursor = nullptr;
    auto *rw = static_cast<PRESPsServiceReaderRW *>(PRESPsService_openLocalEndpoint(
        cursors, b_.service, b_.endpoint, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, false, "em_loopback", &cursor));
    if (rw == nullptr) return v;
    v.match = rw->statuses.subscriptionMatch;
    v.historicalPendingCount = rw->_historicalPendingCount;
    v.historicalWaitSemaphore = rw->_historicalWaitSemaphore;
    v.srRtpsReaderWR = rw->_srRtpsReaderWR;
    REDACursor_finishReadWriteArea(cursor);
    return v;
  }

  // B's reader protocol: what it counted of A's writer.
  COMMENDMatchedPublicationStatistics publicationStatistics() {
    COMMENDMatchedPublicationStatistics s{};
    COMMENDReaderService *srr = &b_.service->_srReaderService->methods;
    const ReaderView v = readerView();
    srr->getMatchedPublicationStatistics(srr, &s, &a_.endpoint->parent.guid, &v.srRtpsReaderWR, 0, worker_);
    return s;
  }
  COMMENDLocalReaderStatistics readerStatistics() {
    COMMENDLocalReaderStatistics s{};
    COMMENDReaderService *srr = &b_.service->_srReaderService->methods;
    const ReaderView v = readerView();
    srr->getLocalReaderStatistics(srr, &s, &v.srRtpsReaderWR, 0, worker_);
    return s;
  }
  // A's writer protocol: what it counted of B's reader.
  COMMENDLocalWriterStatistics writerStatistics() {
    COMMENDLocalWriterStatistics s{};
    COMMENDWriterService *srw = &a_.service->_srWriterService->methods;
    const WriterView v = writerView();
    srw->getLocalWriterStatistics(srw, &s, &v.reliableWriterWR, 0, worker_);
    return s;
  }

  // Both endpoints made and enabled, B's reader waited on for historical data as an application
  // thread waits (its semaphore in the record), everything asserted by hand.
  void startExchange() {
    ASSERT_NE(nullptr, createPairWriter());
    ASSERT_NE(nullptr, createPairReader());
    enablePairEndpoints();
    if (HasFatalFailure()) return;
    historicalWait_ = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
    ASSERT_NE(nullptr, historicalWait_);
    ASSERT_TRUE(setHistoricalWaitSemaphore(historicalWait_));
    // B's reader is told to A first, and A's writer to B once A matched it: the ACKNACK B's reader
    // sends when it matches the writer then reaches a writer that knows the reader (one sent
    // earlier is dropped, and the first HEARTBEAT of an empty history asks for no answer).
    assertParticipantsToEachOther();
    if (HasFatalFailure()) return;
    tellReaderToA();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return writerView().match.currentCount == 1; })) << log_.text();
    tellWriterToB();
  }
  void TearDown() override {
    if (historicalWait_ != nullptr) {
      EXPECT_TRUE(setHistoricalWaitSemaphore(nullptr));
      QEXOsapiSemaphore_delete(historicalWait_);
    }
    ParticipantPairTest::TearDown();
  }
  bool setHistoricalWaitSemaphore(QEXOsapiSemaphore *semaphore) {
    PRESPsServiceCursors cursors(worker_, "em_loopback");
    REDACursor *cursor = nullptr;
    auto *rw = static_cast<PRESPsServiceReaderRW *>(PRESPsService_openLocalEndpoint(
        cursors, b_.service, b_.endpoint, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, false, "em_loopback", &cursor));
    if (rw == nullptr) return false;
    rw->_historicalWaitSemaphore = semaphore;
    REDACursor_finishReadWriteArea(cursor);
    return true;
  }
  QEXOsapiSemaphore *historicalWait_ = nullptr;

  // Waits (at most 5 s, a wait and no timed assertion) for the exchange: matched on both sides,
  // the first HEARTBEAT heard, no historical data owed, an ACKNACK counted on both sides.
  bool exchanged() {
    return waitUntil([&] {
      const ReaderView r = readerView();
      const COMMENDLocalReaderStatistics rs = readerStatistics();
      const COMMENDLocalWriterStatistics ws = writerStatistics();
      return writerView().match.currentCount == 1 && r.match.currentCount == 1 && r.historicalPendingCount == 0 &&
             publicationStatistics().received_heartbeat_count >= 1 &&
             rs.sent_ack_count + rs.sent_nack_count >= 1 && ws.received_ack_count + ws.received_nack_count >= 1;
    });
  }
};

TEST_F(em_loopback, TheReliablePairMatchesAndExchangesTheFirstHeartbeatAndAcknack) {
  startExchange();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(exchanged()) << log_.text();

  const WriterView w = writerView();
  EXPECT_EQ(1, w.match.currentCount) << "publication matched on A";
  EXPECT_TRUE(handleIs(w.match.lastSubscriptionHandle, b_.endpoint->parent.guid));
  const ReaderView r = readerView();
  EXPECT_EQ(1, r.match.currentCount) << "subscription matched on B";
  EXPECT_TRUE(handleIs(r.match.lastPublicationHandle, a_.endpoint->parent.guid));

  // The first HEARTBEAT of the empty history: first 1, last 0.
  const COMMENDMatchedPublicationStatistics p = publicationStatistics();
  EXPECT_GE(p.received_heartbeat_count, 1u);
  EXPECT_EQ(0, p.first_available_sample_sequence_number.high);
  EXPECT_EQ(1u, p.first_available_sample_sequence_number.low);
  EXPECT_EQ(0, p.last_available_sample_sequence_number.high);
  EXPECT_EQ(0u, p.last_available_sample_sequence_number.low);

  // No pair owes historical data any more; the semaphore was given once.
  EXPECT_EQ(0, r.historicalPendingCount);
  ASSERT_NE(nullptr, r.historicalWaitSemaphore);
  const QEXNtpTime now = {0, 0};
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(r.historicalWaitSemaphore, &now));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(r.historicalWaitSemaphore, &now))
      << "given once";

  const COMMENDLocalReaderStatistics rs = readerStatistics();
  EXPECT_GE(rs.sent_ack_count + rs.sent_nack_count, 1u) << "B's reader sent an ACKNACK";
  const COMMENDLocalWriterStatistics ws = writerStatistics();
  EXPECT_GE(ws.received_ack_count + ws.received_nack_count, 1u) << "A's writer received an ACKNACK";
}

// The same exchange captured on the pair's four ports: no malformed packet and no expert finding
// of severity Error, at least one HEARTBEAT and one ACKNACK (so that an empty capture fails).
TEST_F(em_loopback, TheFirstExchangeIsCleanRtpsOnTheWire) {
  WireCapture capture;
  bool skip = false;
  if (const std::string why = startPairCapture(&capture, "korvane-em-loopback-", &skip); !why.empty()) {
    if (skip) GTEST_SKIP() << why;
    FAIL() << why;
  }

  startExchange();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(exchanged()) << log_.text();
  std::string report;
  EXPECT_EQ(0, capture.stop(&report)) << report;

  int status = -1;
  const std::vector<std::string> problems = capture.faultyFrames(&status);
  EXPECT_EQ(0, status);
  EXPECT_TRUE(problems.empty()) << problems.size() << " frames with a fault, the first: " << problems.front();
  EXPECT_FALSE(capture.lines("rtps.sm.id == 0x07").empty()) << "no HEARTBEAT captured";
  EXPECT_FALSE(capture.lines("rtps.sm.id == 0x06").empty()) << "no ACKNACK captured";
  if (HasFailure()) capture.keep();
}

}  // namespace
}  // namespace korvane::test
