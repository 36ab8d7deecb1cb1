// Application acknowledgement on the unkeyed reader queue: the samples a remote writer's virtual
// writer had acknowledged are counted per remote-writer queue until the samples per APP_ACK are
// reached, which puts the queue on the acknowledged list and calls the send-APP_ACK listener once;
// a range's count that does not fit 32 bits counts as 0xFFFFFFFF; a queue with protocol
// acknowledgement acknowledges nothing; the physical writers of a writer queue are walked with the
// cursor kept in the writer queue.
#include <gtest/gtest.h>

#include <vector>

#include "presentation/reader_queue/reader_queue_virtual.h"
#include "presentation/store/reader_queue_app_ack.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/tests/fixtures/reader_queue_fixture.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/store/virtual_writer_fixture.h"

namespace korvane::test {
namespace {

// The counts a store of the queue reports to the remote writer queues, recorded in place of
// counting them.
std::vector<uint32_t> reportedCounts;
int recordCount(void *, uint32_t n) {
  reportedCounts.push_back(n);
  return 0;
}

class ReaderQueueAppAckTest : public ReaderQueueRecordFixture {
 protected:
  void SetUp() override {
    ReaderQueueRecordFixture::SetUp();
    const PRESReaderQueueVirtualWriterListProperty property =
        listProperty(PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE);
    list_ = PRESReaderQueueVirtualWriterList_new(&property, nullptr, nullptr);
    ASSERT_NE(list_, nullptr);
    const PRESReaderQueueVirtualReaderProperty readerProperty = {0, 1, 0, {0, 0, 0}, 0x7FFF};
    const MIGRtpsGuid readerGuid = guidOf(900, 0x000001C7u);
    reader_ = PRESReaderQueueVirtualWriterList_assertVirtualReader(list_, &readerGuid, &readerProperty, nullptr);
    ASSERT_NE(reader_, nullptr);
    q()._virtualWriterList = list_;
    q()._virtualReader = reader_;
    q()._clock = &clock_.base;
    q()._property.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
    q()._property.samplesPerAppAck = 3;
    q()._listenerSet = 1;
    q()._listener = listener_.listener;
    q()._listenerParam = listener_.storage;
    REDAInlineList_init(&q()._ackedRemoteWriterList);
  }
  void TearDown() override { PRESReaderQueueVirtualWriterList_delete(list_); }

  // A remote writer n of the queue, fed by its own virtual writer.
  struct Writer {
    PRESPsReaderQueueRemoteWriterQueue queue{};
    PRESReaderQueueVirtualWriter *virtualWriter = nullptr;
  };
  void addWriter(Writer *w, uint32_t n) {
    w->queue.writerGuid = guidOf(n);
    w->queue.virtualGuid = guidOf(n);
    w->queue.readerQueue = &q();
    w->queue.ownsPhysicalWriters = 1;
    REDAInlineListNode_init(&w->queue.ackedListNode);
    REDAInlineList_init(&w->queue.physicalWriterList);
    REDAInlineList_init(&w->queue.appAckIntervalList);
    MIGRtpsAppAck_setFromList(&w->queue.acknowledgementState, &w->queue.appAckIntervalList);
    int reason = 0;
    w->virtualWriter =
        PRESReaderQueueVirtualWriterList_assertVirtualWriter(list_, reader_, &reason, &w->queue.virtualGuid, 0);
    ASSERT_NE(w->virtualWriter, nullptr);
    int existed = 0;
    const PRESServiceQosPolicy service{0};
    const REDASequenceNumber lowest = snOf(1);
    PRESReaderQueuePhysicalWriter *pw = PRESReaderQueueVirtualWriter_assertPhysicalWriter(
        w->virtualWriter, &reason, &existed, &w->queue.acknowledgementState, &w->queue.writerGuid, nullptr,
        &w->queue, &w->queue.presentationQos, &service, &lowest, PRES_READER_QUEUE_OWNER_KIND_QUEUE);
    ASSERT_NE(pw, nullptr);
    REDAInlineList_addNodeToBackEA(&w->queue.physicalWriterList, &pw->ownerNode);
  }
  bool owesAppAck(Writer &w) {
    return REDAInlineList_isNodeInList(&q()._ackedRemoteWriterList, &w.queue.ackedListNode) != 0;
  }
  bool acknowledge(Writer &w, int64_t sn) {
    const REDASequenceNumber n = snOf(sn);
    int modified = 0;
    return PRESPsReaderQueue_acknowledgeVirtualSample(&q(), &modified, nullptr, &w.queue.virtualGuid, &n, nullptr,
                                                      0) == 1;
  }
  bool acknowledgeRange(Writer &w, int64_t first, int64_t last) {
    const REDASequenceNumber a = snOf(first), b = snOf(last);
    return PRESPsReaderQueue_acknowledgeVirtualSamples(&q(), w.virtualWriter, nullptr, &a, &b, nullptr) == 1;
  }

  // The writers live as long as the list, which unlinks their records when it goes.
  Writer writers_[2];
  Writer &a = writers_[0];
  Writer &b = writers_[1];
  ManualClock clock_;
  RecordingReaderQueueListener listener_;
  PRESReaderQueueVirtualWriterList *list_ = nullptr;
  PRESReaderQueueVirtualReader *reader_ = nullptr;
};

TEST_F(ReaderQueueAppAckTest, ThreeSamplesPerAppAckAskForOneAppAckAfterTwoAndOneAndAfterFiveAtOnce) {
  addWriter(&a, 1);
  addWriter(&b, 2);
  // Two, then one: the third schedules the APP_ACK.
  ASSERT_TRUE(acknowledge(a, 1));
  ASSERT_TRUE(acknowledge(a, 2));
  EXPECT_EQ(listener_.count("sendAppAck"), 0);
  EXPECT_FALSE(owesAppAck(a));
  EXPECT_EQ(a.queue.unreportedAckCount, 2);
  ASSERT_TRUE(acknowledge(a, 3));
  EXPECT_EQ(listener_.count("sendAppAck"), 1);
  EXPECT_TRUE(owesAppAck(a));
  EXPECT_EQ(a.queue.unreportedAckCount, 0);
  // Five at once schedule one and leave nothing unreported.
  ASSERT_TRUE(acknowledgeRange(b, 1, 5));
  EXPECT_EQ(listener_.count("sendAppAck"), 2);
  EXPECT_TRUE(owesAppAck(b));
  EXPECT_EQ(b.queue.unreportedAckCount, 0);
  // A number acknowledged again is no new acknowledgement.
  ASSERT_TRUE(acknowledge(a, 3));
  EXPECT_EQ(a.queue.unreportedAckCount, 0);
  EXPECT_EQ(listener_.count("sendAppAck"), 2);
}

TEST_F(ReaderQueueAppAckTest, ARangeAbove32BitsCountsAsTheLargest32BitCount) {
  addWriter(&a, 1);
  addWriter(&b, 2);
  // The count of first..last as the writer queues are told it: exact below 2^32, else 0xFFFFFFFF,
  // never the count modulo 2^32. The ranges follow each other, so each is newly acknowledged.
  constexpr int64_t k32 = int64_t{1} << 32;
  struct Case {
    int64_t first, last;
    uint32_t reported;
  };
  const Case cases[] = {
      {1, k32 - 2, 0xFFFFFFFEu},                // exact
      {k32 - 1, 2 * k32 - 2, 0xFFFFFFFFu},      // 2^32: 0 modulo 2^32
      {2 * k32 - 1, 3 * k32 + 3, 0xFFFFFFFFu},  // 2^32 + 5: 5 modulo 2^32
  };
  const PRESReaderQueueAppAckStore store =
      PRESReaderQueueAppAckStore_of(&q(), PRES_READER_QUEUE_OWNER_KIND_QUEUE, recordCount, 0);
  for (const Case &c : cases) {
    reportedCounts.clear();
    const REDASequenceNumber first = snOf(c.first), last = snOf(c.last);
    ASSERT_EQ(1, PRESReaderQueueAppAckStore_acknowledgeVirtualSamples(&store, a.virtualWriter, nullptr, &first, &last,
                                                                      nullptr, "test"))
        << c.first << ".." << c.last;
    EXPECT_EQ(std::vector<uint32_t>{c.reported}, reportedCounts) << c.first << ".." << c.last;
  }
  // Through the queue: with 1,000 samples per APP_ACK the saturated count makes the APP_ACK due at
  // once, where 5 would ask for nothing.
  q()._property.samplesPerAppAck = 1000;
  ASSERT_TRUE(acknowledgeRange(b, 1, k32 + 5));
  EXPECT_EQ(listener_.count("sendAppAck"), 1);
  EXPECT_TRUE(owesAppAck(b));
}

TEST_F(ReaderQueueAppAckTest, WithoutSamplesPerAppAckOrWithABestEffortWriterNothingIsScheduled) {
  addWriter(&a, 1);
  addWriter(&b, 2);
  b.queue.bestEffort = 1;
  ASSERT_TRUE(acknowledgeRange(b, 1, 9));
  EXPECT_FALSE(owesAppAck(b));
  q()._property.samplesPerAppAck = -1;
  ASSERT_TRUE(acknowledgeRange(a, 1, 9));
  EXPECT_FALSE(owesAppAck(a));
  EXPECT_EQ(listener_.count("sendAppAck"), 0);
}

TEST_F(ReaderQueueAppAckTest, ProtocolAcknowledgementAndAnUnknownWriterAcknowledgeNothing) {
  addWriter(&a, 1);
  const MIGRtpsGuid unknown = guidOf(77);
  const REDASequenceNumber one = snOf(1);
  EXPECT_EQ(PRESPsReaderQueue_acknowledgeVirtualSample(&q(), nullptr, nullptr, &unknown, &one, nullptr, 0), 0);
  EXPECT_TRUE(log.contains("virtual writer for guid"));
  q()._property.reliabilityQos.acknowledgmentKind = PRES_PROTOCOL_ACKNOWLEDGMENT_MODE;
  EXPECT_FALSE(acknowledge(a, 1));
  EXPECT_FALSE(acknowledgeRange(a, 1, 5));
  EXPECT_EQ(PRESPsReaderQueue_acknowledgeAllReadSamples(&q(), nullptr), 0);
  EXPECT_TRUE(log.contains("PRES_PROTOCOL_ACKNOWLEDGMENT_MODE"));
  EXPECT_EQ(a.queue.unreportedAckCount, 0);
  EXPECT_FALSE(REDASequenceNumberInterval_containsSequenceNumber(&a.virtualWriter->appAckList, &one));
}

TEST_F(ReaderQueueAppAckTest, PhysicalWritersAreWalkedInTheQueuesListOrThroughTheVirtualWriters) {
  addWriter(&a, 1);
  addWriter(&b, 2);
  // Writer a's own list holds its one record.
  PRESReaderQueuePhysicalWriter *first = PRESPsReaderQueue_getFirstPhysicalWriter(&q(), &a.queue);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(MIGRtpsGuid_compare(&first->guid, &a.queue.writerGuid), 0);
  EXPECT_EQ(PRESPsReaderQueue_getNextPhysicalWriter(&q(), &a.queue), nullptr);
  // Writer a also relays b's virtual writer; its record there belongs to no list of a's, so the
  // walk goes through the virtual writers.
  int reason = 0, existed = 0;
  const PRESServiceQosPolicy service{0};
  const REDASequenceNumber lowest = snOf(1);
  ASSERT_NE(PRESReaderQueueVirtualWriter_assertPhysicalWriter(b.virtualWriter, &reason, &existed, nullptr,
                                                              &a.queue.writerGuid, nullptr, &a.queue,
                                                              &a.queue.presentationQos, &service, &lowest,
                                                              PRES_READER_QUEUE_OWNER_KIND_QUEUE),
            nullptr);
  a.queue.ownsPhysicalWriters = 0;
  int found = 0;
  for (PRESReaderQueuePhysicalWriter *pw = PRESPsReaderQueue_getFirstPhysicalWriter(&q(), &a.queue); pw != nullptr;
       pw = PRESPsReaderQueue_getNextPhysicalWriter(&q(), &a.queue)) {
    EXPECT_EQ(MIGRtpsGuid_compare(&pw->guid, &a.queue.writerGuid), 0);
    ++found;
  }
  EXPECT_EQ(found, 2);
}

}  // namespace
}  // namespace korvane::test
