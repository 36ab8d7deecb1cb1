// Application acknowledgement of virtual writers: read numbers acknowledged into the APP_ACK
// state, acknowledgements made while a confirmation is outstanding kept pending, and the
// APP_ACK_CONF of each physical writer moving them on.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "presentation/tests/store/virtual_writer_fixture.h"

namespace {

using korvane::test::guidOf;
using korvane::test::listProperty;
using korvane::test::snOf;
using korvane::test::text;

// An APP_ACK_CONF content in little-endian order: the count, then per virtual writer its GUID
// (network order) and its epoch.
std::vector<char> confirmation(const std::vector<std::pair<MIGRtpsGuid, uint32_t>> &entries) {
  std::vector<char> bytes;
  auto word = [&bytes](uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<char>(big ? v >> (24 - 8 * i) : v >> (8 * i)));
    }
  };
  word(static_cast<uint32_t>(entries.size()), false);
  for (const auto &e : entries) {
    word(e.first.prefix.hostId, true);
    word(e.first.prefix.appId, true);
    word(e.first.prefix.instanceId, true);
    word(e.first.objectId, true);
    word(e.second, false);
  }
  return bytes;
}

class AppAckStateTest : public korvane::test::VirtualWriterListTest {
 protected:
  void SetUp() override {
    PRESReaderQueueVirtualWriterListProperty p = listProperty(PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE);
    p.intervalUserDataSize = 8;
    make(p);
    vw_ = writer(1);
    ASSERT_NE(nullptr, vw_);
    REDAInlineList_init(&messageList_);
    REDAInlineList_init(&update_);
    ASSERT_EQ(1, MIGRtpsAppAck_setFromList(&message_, &messageList_));
    for (MIGRtpsGuid *g : {&a_, &b_}) {
      ASSERT_NE(nullptr, PRESReaderQueueVirtualWriter_assertPhysicalWriter(vw_, nullptr, nullptr, &message_, g, nullptr,
                                                                           &queue_, &presentation_, &service_, &sn_,
                                                                           PRES_READER_QUEUE_OWNER_KIND_COLLATOR));
    }
  }
  void read(int64_t first, int64_t last) {
    for (int64_t n = first; n <= last; ++n) {
      const REDASequenceNumber sn = snOf(n);
      ASSERT_EQ(1, PRESReaderQueueVirtualWriterList_assertReadSequenceNumber(list_, vw_, &sn));
    }
  }
  int acknowledge(int64_t n, int *modified = nullptr) {
    const REDASequenceNumber sn = snOf(n);
    return PRESReaderQueueVirtualWriter_acknowledgeVirtualSample(vw_, reader_, modified, &sn, nullptr, nullptr, 1);
  }
  int acknowledge(int64_t first, int64_t last, int *modified) {
    const REDASequenceNumber f = snOf(first);
    const REDASequenceNumber l = snOf(last);
    return PRESReaderQueueVirtualWriter_acknowledgeVirtualSamples(vw_, modified, reader_, &f, &l, nullptr, nullptr);
  }
  int confirm(const MIGRtpsGuid &writer, const std::vector<std::pair<MIGRtpsGuid, uint32_t>> &entries) {
    std::vector<char> bytes = confirmation(entries);
    char *p = bytes.data();
    MIGRtpsAppAck conf;
    EXPECT_EQ(1, MIGRtpsAppAck_setConfFromBuffer(&conf, &p, static_cast<int32_t>(bytes.size()), 0x01));
    const QEXNtpTime now = {1000, 0};
    return PRESReaderQueueVirtualWriterList_confirmAcknowledgement(list_, &update_, reader_, &writer, &conf, &now);
  }
  PRESReaderQueuePhysicalWriter *physical(const MIGRtpsGuid &g) {
    return PRESReaderQueueVirtualWriter_findPhysicalWriter(vw_, &g);
  }
  bool inMessage(const MIGRtpsGuid &g) { return physical(g)->appAck.node.inlineList == &messageList_; }

  MIGRtpsGuid a_ = guidOf(101);
  MIGRtpsGuid b_ = guidOf(102);
  int queue_ = 0;
  PRESPresentationQosPolicy presentation_ = {PRES_TOPIC_PRESENTATION_QOS, 0, 1};
  PRESServiceQosPolicy service_{0};
  REDASequenceNumber sn_{0, 0};
  REDAInlineList messageList_;
  MIGRtpsAppAck message_;
  REDAInlineList update_;
  PRESReaderQueueVirtualWriter *vw_ = nullptr;
};

TEST_F(AppAckStateTest, ReadIntervalsAcknowledgedPendingAndConfirmed) {
  // Nothing acknowledged yet: the writers take part, with nothing to announce.
  EXPECT_EQ(1, physical(a_)->appAckFlag);
  EXPECT_FALSE(inMessage(a_));
  EXPECT_EQ(0, vw_->awaitingConfirmationList._size);

  read(1, 3);
  EXPECT_EQ("[1,3]", text(&vw_->readSampleList));
  EXPECT_EQ(1, PRESReaderQueueVirtualWriterList_getPendingAppAckList(list_)->_size);
  ASSERT_EQ(1, PRESReaderQueueVirtualWriterList_acknowledgeAllReadSamples(list_, &update_, reader_, nullptr, nullptr));
  EXPECT_EQ("[1,3]", text(&vw_->appAckList));
  EXPECT_EQ("", text(&vw_->readSampleList));
  EXPECT_EQ(0, PRESReaderQueueVirtualWriterList_getPendingAppAckList(list_)->_size);
  EXPECT_EQ(1u, vw_->epoch);
  EXPECT_EQ(3u, vw_->acknowledgedSampleCount);
  EXPECT_EQ(vw_, PRESReaderQueueVirtualWriter_fromUpdateNode(REDAInlineList_getFirst(&update_)));
  // Both writers announce the new cycle and have to confirm it.
  EXPECT_TRUE(inMessage(a_));
  EXPECT_TRUE(inMessage(b_));
  EXPECT_EQ(1u, physical(a_)->appAck.epoch);
  EXPECT_EQ(2, vw_->awaitingConfirmationList._size);

  // The APP_ACK goes out; an acknowledgement made now waits for the confirmation.
  PRESReaderQueueVirtualWriterList_setWaitingForAppAckConf(list_, &message_);
  EXPECT_EQ(1, vw_->waitingForAppAckConf);
  int modified = -1;
  ASSERT_EQ(1, acknowledge(4, &modified));
  EXPECT_EQ(0, modified);
  EXPECT_EQ("[4,4]", text(&vw_->pendingAppAckList));
  EXPECT_EQ("[1,3]", text(&vw_->appAckList));
  EXPECT_EQ(1u, vw_->epoch);

  // One writer confirms: still waiting for the other.
  ASSERT_EQ(1, confirm(a_, {{vw_->virtualGuid, 1}}));
  EXPECT_FALSE(inMessage(a_));
  EXPECT_EQ(1, vw_->awaitingConfirmationList._size);
  EXPECT_EQ(1, vw_->waitingForAppAckConf);
  EXPECT_EQ(0, update_._size);
  // A repeated confirmation of the same cycle changes nothing.
  ASSERT_EQ(1, confirm(a_, {{vw_->virtualGuid, 1}}));
  EXPECT_EQ(1, vw_->awaitingConfirmationList._size);

  // The other confirms: the pending acknowledgement joins and starts the next cycle.
  ASSERT_EQ(1, confirm(b_, {{vw_->virtualGuid, 1}}));
  EXPECT_EQ(0, vw_->waitingForAppAckConf);
  EXPECT_EQ("[1,4]", text(&vw_->appAckList));
  EXPECT_EQ("", text(&vw_->pendingAppAckList));
  EXPECT_EQ(2u, vw_->epoch);
  EXPECT_EQ(1u, vw_->acknowledgedSampleCount);
  EXPECT_EQ(1, update_._size);
  EXPECT_TRUE(inMessage(a_));
  EXPECT_EQ(2, vw_->awaitingConfirmationList._size);
}

// The count of a move into the acknowledged set, which the stores count towards their next
// APP_ACK: exact below 2^32, else 0xFFFFFFFF, never the count modulo 2^32. Both moves: the read
// numbers acknowledged at once, and numbers acknowledged while a confirmation was outstanding,
// once both writers have confirmed. Each row on a virtual writer of its own.
TEST_F(AppAckStateTest, AMoveOfMoreThan32BitsOfNumbersCountsAsTheLargestCount) {
  constexpr int64_t k32 = int64_t{1} << 32;
  struct Row {
    const char *name;
    bool whileConfirming;  // else read
    int64_t last;          // the numbers up to it move (1 first, alone, while confirming)
    uint32_t counted;
  };
  const Row rows[] = {
      {"2^32 - 2 read numbers", false, k32 - 2, 0xFFFFFFFEu},
      {"2^32 read numbers (0 modulo 2^32)", false, k32, 0xFFFFFFFFu},
      {"2^32 + 5 read numbers", false, k32 + 5, 0xFFFFFFFFu},
      {"2^32 - 2 numbers acknowledged while confirming", true, k32 - 1, 0xFFFFFFFEu},
      {"2^32 + 4 numbers acknowledged while confirming", true, k32 + 5, 0xFFFFFFFFu},
  };
  uint32_t n = 10;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    vw_ = writer(n++);
    ASSERT_NE(nullptr, vw_);
    for (MIGRtpsGuid *g : {&a_, &b_}) {
      ASSERT_NE(nullptr, PRESReaderQueueVirtualWriter_assertPhysicalWriter(vw_, nullptr, nullptr, &message_, g, nullptr,
                                                                           &queue_, &presentation_, &service_, &sn_,
                                                                           PRES_READER_QUEUE_OWNER_KIND_COLLATOR));
    }
    const REDASequenceNumber second = snOf(2), last = snOf(row.last);
    if (!row.whileConfirming) {
      read(1, 1);
      ASSERT_EQ(1, REDASequenceNumberIntervalList_assertInterval(&vw_->readSampleList, nullptr, &second, &last,
                                                                 nullptr, nullptr));
      ASSERT_EQ(1,
                PRESReaderQueueVirtualWriterList_acknowledgeAllReadSamples(list_, &update_, reader_, nullptr, nullptr));
      EXPECT_EQ(row.counted, vw_->acknowledgedSampleCount);
    } else {
      ASSERT_EQ(1, acknowledge(1));
      PRESReaderQueueVirtualWriterList_setWaitingForAppAckConf(list_, &message_);
      ASSERT_EQ(1, vw_->waitingForAppAckConf);
      int modified = 0;
      ASSERT_EQ(1, acknowledge(2, row.last, &modified));
      ASSERT_EQ(1, confirm(a_, {{vw_->virtualGuid, vw_->epoch}}));
      ASSERT_EQ(1, confirm(b_, {{vw_->virtualGuid, vw_->epoch}}));
      EXPECT_EQ(0, vw_->waitingForAppAckConf);
      EXPECT_EQ(row.counted, vw_->acknowledgedSampleCount);
    }
    REDAInlineList_removeAllNodesEA(&update_);
  }
}

TEST_F(AppAckStateTest, ConfirmationsOfOtherCyclesAndUnknownWriters) {
  read(1, 2);
  ASSERT_EQ(1, PRESReaderQueueVirtualWriterList_acknowledgeAllReadSamples(list_, &update_, reader_, nullptr, nullptr));
  ASSERT_EQ(1u, vw_->epoch);
  // An epoch above the current one stops the message, with a warning.
  EXPECT_EQ(1, confirm(a_, {{vw_->virtualGuid, 2}}));
  EXPECT_TRUE(log_.contains("!incorrect epoch received"));
  EXPECT_EQ(2, vw_->awaitingConfirmationList._size);
  // An older epoch changes nothing, silently.
  log_.clear();
  EXPECT_EQ(1, confirm(a_, {{vw_->virtualGuid, 0}}));
  EXPECT_EQ(2, vw_->awaitingConfirmationList._size);
  EXPECT_TRUE(log_.all().empty());
  // Unknown virtual or physical writers refuse the message.
  const MIGRtpsGuid stranger = guidOf(555);
  EXPECT_EQ(0, confirm(a_, {{stranger, 1}}));
  EXPECT_TRUE(log_.contains("!get unknown virtual writer"));
  EXPECT_EQ(0, confirm(stranger, {{vw_->virtualGuid, 1}}));
  EXPECT_TRUE(log_.contains("!get unknown physical remote writer"));
  // A writer that takes no part in application acknowledgement.
  const MIGRtpsGuid bestEffort = guidOf(103);
  ASSERT_NE(nullptr, PRESReaderQueueVirtualWriter_assertPhysicalWriter(vw_, nullptr, nullptr, nullptr, &bestEffort,
                                                                       nullptr, &queue_, &presentation_, &service_,
                                                                       &sn_, PRES_READER_QUEUE_OWNER_KIND_COLLATOR));
  EXPECT_EQ(1, confirm(bestEffort, {{vw_->virtualGuid, 1}}));
  EXPECT_TRUE(log_.contains("!unexpected acknowledgment from non reliable writer"));
}

TEST_F(AppAckStateTest, AnAcknowledgedNumberAgainIsNoChange) {
  int modified = -1;
  ASSERT_EQ(1, acknowledge(5, &modified));
  EXPECT_EQ(1, modified);
  EXPECT_EQ(1u, vw_->epoch);
  ASSERT_EQ(1, acknowledge(5, &modified));
  EXPECT_EQ(0, modified);
  EXPECT_EQ(1u, vw_->epoch);
  // The unknown number is accepted and ignored.
  const REDASequenceNumber unknown = PRES_READER_QUEUE_SEQUENCE_NUMBER_UNKNOWN;
  EXPECT_EQ(
      1, PRESReaderQueueVirtualWriter_acknowledgeVirtualSample(vw_, reader_, &modified, &unknown, nullptr, nullptr, 1));
  EXPECT_EQ("[5,5]", text(&vw_->appAckList));
}

TEST_F(AppAckStateTest, IntervalsAreAcknowledgedAndAnInvertedOneIsRefused) {
  int modified = -1;
  ASSERT_EQ(1, acknowledge(3, 6, &modified));
  EXPECT_EQ(1, modified);
  EXPECT_EQ("[3,6]", text(&vw_->appAckList));
  EXPECT_EQ(1u, vw_->epoch);
  EXPECT_EQ(0, acknowledge(9, 8, &modified));
  EXPECT_TRUE(log_.contains("!startSn > endSn"));
  EXPECT_EQ("[3,6]", text(&vw_->appAckList));
  // Also while a confirmation is outstanding: the pending set stays as it is.
  PRESReaderQueueVirtualWriterList_setWaitingForAppAckConf(list_, &message_);
  log_.clear();
  EXPECT_EQ(0, acknowledge(9, 8, &modified));
  EXPECT_TRUE(log_.contains("!startSn > endSn"));
  EXPECT_EQ("", text(&vw_->pendingAppAckList));
  ASSERT_EQ(1, acknowledge(8, 9, &modified));
  EXPECT_EQ("[8,9]", text(&vw_->pendingAppAckList));
  EXPECT_EQ(1u, vw_->epoch);
}

TEST_F(AppAckStateTest, AnUnknownVirtualWriterInTheMessageIsSkipped) {
  const MIGRtpsGuid other = guidOf(2);
  PRESReaderQueueVirtualWriter *second = writer(2);
  MIGRtpsAppAckPerVirtualWriter stranger;
  MIGRtpsAppAckPerVirtualWriter known;
  const MIGRtpsGuid strangerGuid = guidOf(777);
  REDASequenceNumberListInterval interval{};
  ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_initialize(&stranger, &strangerGuid, nullptr, &interval, 0));
  ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_initialize(&known, &other, nullptr, &interval, 0));
  ASSERT_EQ(1, MIGRtpsAppAck_assertVirtualWriter(&message_, &stranger));
  ASSERT_EQ(1, MIGRtpsAppAck_assertVirtualWriter(&message_, &known));
  PRESReaderQueueVirtualWriterList_setWaitingForAppAckConf(list_, &message_);
  EXPECT_EQ(1, log_.count("unknown virtual writer"));
  EXPECT_EQ(1, second->waitingForAppAckConf);
  EXPECT_EQ(0, vw_->waitingForAppAckConf);
  MIGRtpsAppAckPerVirtualWriter_removeFromParent(&stranger);
  MIGRtpsAppAckPerVirtualWriter_removeFromParent(&known);
}

TEST_F(AppAckStateTest, TheProtocolKindHasNoAcknowledgementSets) {
  make(listProperty(PRES_PROTOCOL_ACKNOWLEDGMENT_MODE));
  vw_ = writer(1);
  const REDASequenceNumber sn = snOf(1);
  EXPECT_EQ(0, PRESReaderQueueVirtualWriterList_assertReadSequenceNumber(list_, vw_, &sn));
  EXPECT_EQ(0, acknowledge(1));
  EXPECT_TRUE(log_.contains("!self->appAckIntervalListInitialized"));
}

}  // namespace
