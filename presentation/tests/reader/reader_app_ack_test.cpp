// A reader's explicit application acknowledgement: the mode gate (a reader acknowledging by the
// protocol or automatically is warned of and nothing moves), the argument check, the hand-over to
// the keyed reader's collator with the numbers the application named, and a writer the store does
// not know.
#include <gtest/gtest.h>

#include "containers/sequence_number_interval_list.h"
#include "presentation/reader/reader_app_ack.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/store/virtual_writer_list.h"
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

// An unkeyed reader keeps the acknowledgement state in its reader queue: the numbers reach the
// queue's virtual writer of that writer, and a writer the queue does not know fails with the
// unkeyed text.
TEST_F(ReaderAppAckTest, AnUnkeyedReaderAcknowledgesThroughItsQueue) {
  int failReason = 0;
  PRESLocalEndpoint *e = ops()->createLocalEndpoint(ops(), &failReason, nullptr, subscriber_, &topic_->localTopicWR,
                                                    &typePlugin_, 0x04, nullptr, nullptr, 0, worker_);
  ASSERT_NE(e, nullptr) << log_.text();
  readers_.push_back(e);
  PRESPsServiceReaderRW *rw = recordOf(e);
  PRESPsReaderQueueProperty property;
  PRESPsReaderQueueProperty_getDefault(&property);
  property.guid = e->parent.guid;
  property.virtualGuid = e->parent.guid;
  property.topicName = const_cast<char *>("Squares");
  property.typeName = const_cast<char *>("TestKey8");
  property.reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS;
  property.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  ASSERT_EQ(rw->_queue, nullptr);
  rw->_queue = PRESPsReaderQueue_new(&property, nullptr, nullptr, &type_.plugin, type_.endpointData(), &manual_.base,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, rw);
  ASSERT_NE(rw->_queue, nullptr) << log_.text();
  rw->_ackMode = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  e->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  auto *unkeyed = reinterpret_cast<PRESPsReader *>(e);

  const MIGRtpsGuid stranger = guidOf(9, 0x00000102u);
  const REDASequenceNumber three{0, 3};
  EXPECT_EQ(0, PRESPsReader_acknowledgeSample(unkeyed, &failReason, &stranger, &three, nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("acknowledge unkeyed virtual sample")) << log_.text();
  EXPECT_FALSE(log_.contains("acknowledge keyed virtual sample"));

  // A matched writer's queue gives the writer its virtual writer in the reader queue.
  const MIGRtpsGuid none{};
  const PRESLifespanQosPolicy lifespan = {kInfinite};
  const PRESServiceQosPolicy service{0};
  const PRESPresentationQosPolicy presentation{};
  const char *const roleName = nullptr;
  int reason = 0;
  ASSERT_NE(PRESPsReaderQueue_getRemoteWriterQueue(rw->_queue, &reason, nullptr, &writer_->guid, &none, &none,
                                                   &lifespan, nullptr, &service, &roleName, &presentation, nullptr,
                                                   0),
            nullptr);
  EXPECT_EQ(1, PRESPsReader_acknowledgeUpThroughSample(unkeyed, &failReason, &writer_->guid, &three, nullptr,
                                                       worker_))
      << log_.text();
  PRESReaderQueueVirtualWriter *vw =
      PRESReaderQueueVirtualWriterList_findVirtualWriter(rw->_queue->_virtualWriterList, &writer_->guid);
  ASSERT_NE(vw, nullptr);
  for (uint32_t n = 1; n <= 4; ++n) {
    const REDASequenceNumber sn{0, n};
    EXPECT_EQ(n <= 3, REDASequenceNumberInterval_containsSequenceNumber(&vw->appAckList, &sn) ||
                          REDASequenceNumberInterval_containsSequenceNumber(&vw->pendingAppAckList, &sn))
        << n;
  }
  EXPECT_EQ(1, PRESPsReader_acknowledgeAll(unkeyed, &failReason, nullptr, worker_)) << log_.text();
  EXPECT_EQ(0u, acknowledgedCount()) << "the keyed reader's collator is not touched";
}

}  // namespace
}  // namespace korvane::test
