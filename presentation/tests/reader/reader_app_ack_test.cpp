// A reader's explicit application acknowledgement: the mode gate (a reader acknowledging by the
// protocol or automatically is warned of and nothing moves), the argument check, the hand-over to
// the keyed reader's collator with the numbers the application named, and a writer the store does
// not know.
#include <gtest/gtest.h>

#include "containers/sequence_number_interval_list.h"
#include "presentation/collator/virtual_writer_list.h"
#include "presentation/reader/reader_app_ack.h"
#include "presentation/service/endpoint_property.h"
#include "presentation/tests/fixtures/reader_fixture.h"

namespace korvane::test {
namespace {

constexpr int32_t ARGUMENTS_REFUSED = 0x020D1014;

class ReaderAppAckTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, remakeCollator(reader_, [](PRESCstReaderCollatorProperty &property) {
      property.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
    }));
    reader()->_ackMode = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
    writer_ = &addRemoteWriter(1);
    const REDAWeakReference match = addMatch(*writer_);
    for (int64_t sn = 1; sn <= 5; ++sn) ASSERT_EQ(1, deliver(match, sn, static_cast<uint8_t>(sn), static_cast<int32_t>(sn))) << log_.text();
    ASSERT_EQ(5, takeAllCount());
  }
  PRESPsReader *psReader() { return reinterpret_cast<PRESPsReader *>(reader_); }
  // How many of the numbers 1 to 5 of the writer's virtual writer the application has
  // acknowledged (reported, or waiting while an earlier report awaits the writer's confirmation).
  uint64_t acknowledgedCount() {
    PRESReaderQueueVirtualWriter *vw =
        PRESReaderQueueVirtualWriterList_findVirtualWriter(collator()->_virtualWriterList, &writer_->guid);
    EXPECT_NE(nullptr, vw);
    if (vw == nullptr) return 0;
    uint64_t count = 0;
    for (uint32_t n = 1; n <= 5; ++n) {
      const REDASequenceNumber sn{0, n};
      if (REDASequenceNumberInterval_containsSequenceNumber(&vw->appAckList, &sn) ||
          REDASequenceNumberInterval_containsSequenceNumber(&vw->pendingAppAckList, &sn)) {
        ++count;
      }
    }
    return count;
  }
  FixtureRemoteWriter *writer_ = nullptr;
};

// Up through 3 acknowledges the interval from 1, one sample more adds one, and everything read
// covers the rest; response data travels along.
TEST_F(ReaderAppAckTest, AKeyedReaderAcknowledgesThroughItsCollator) {
  const REDASequenceNumber three{0, 3};
  int failReason = 0;
  EXPECT_EQ(1, PRESPsReader_acknowledgeUpThroughSample(psReader(), &failReason, &writer_->guid, &three, nullptr,
                                                       worker_))
      << log_.text();
  EXPECT_EQ(3u, acknowledgedCount());
  uint8_t octets[3] = {1, 2, 3};
  const PRESSequenceOctet response{3, 3, octets};
  const REDASequenceNumber five{0, 5};
  EXPECT_EQ(1, PRESPsReader_acknowledgeSample(psReader(), &failReason, &writer_->guid, &five, &response, worker_))
      << log_.text();
  EXPECT_EQ(4u, acknowledgedCount());
  EXPECT_EQ(1, PRESPsReader_acknowledgeAll(psReader(), &failReason, nullptr, worker_)) << log_.text();
  EXPECT_EQ(5u, acknowledgedCount());
  EXPECT_FALSE(log_.contains("not enabled")) << log_.text();
}

// Protocol and automatic acknowledgement: every operation warns, succeeds and acknowledges
// nothing.
TEST_F(ReaderAppAckTest, AReaderNotAcknowledgingExplicitlyIsWarnedAndNothingMoves) {
  for (const int32_t mode : {PRES_PROTOCOL_ACKNOWLEDGMENT_MODE, PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE}) {
    SCOPED_TRACE(mode);
    reader()->_ackMode = mode;
    log_.clear();
    const REDASequenceNumber five{0, 5};
    int failReason = 0;
    EXPECT_EQ(1, PRESPsReader_acknowledgeAll(psReader(), &failReason, nullptr, worker_));
    EXPECT_EQ(1, PRESPsReader_acknowledgeSample(psReader(), &failReason, &writer_->guid, &five, nullptr, worker_));
    EXPECT_EQ(1, PRESPsReader_acknowledgeUpThroughSample(psReader(), &failReason, &writer_->guid, &five, nullptr,
                                                         worker_));
    EXPECT_EQ(3, log_.count("explicit acknowlegment not enabled")) << log_.text();
    EXPECT_EQ(0u, acknowledgedCount());
  }
}

// Missing arguments are refused before anything is reached; a writer the collator does not know
// is the store's failure.
TEST_F(ReaderAppAckTest, MissingArgumentsAndAnUnknownWriterFail) {
  const REDASequenceNumber one{0, 1};
  int failReason = 0;
  EXPECT_EQ(0, PRESPsReader_acknowledgeSample(psReader(), &failReason, nullptr, &one, nullptr, worker_));
  EXPECT_EQ(ARGUMENTS_REFUSED, failReason);
  EXPECT_EQ(0, PRESPsReader_acknowledgeUpThroughSample(psReader(), &failReason, &writer_->guid, nullptr, nullptr,
                                                       worker_));
  EXPECT_EQ(ARGUMENTS_REFUSED, failReason);
  EXPECT_EQ(0, PRESPsReader_acknowledgeAll(psReader(), &failReason, nullptr, nullptr));
  EXPECT_EQ(ARGUMENTS_REFUSED, failReason);
  const MIGRtpsGuid stranger = guidOf(9, 0x00000102u);
  EXPECT_EQ(0, PRESPsReader_acknowledgeSample(psReader(), &failReason, &stranger, &one, nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("acknowledge keyed virtual sample")) << log_.text();
  EXPECT_EQ(0u, acknowledgedCount());
}

}  // namespace
}  // namespace korvane::test
