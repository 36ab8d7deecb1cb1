// Virtual writers deciding the commit order of virtual samples: gaps, several physical writers of
// one virtual GUID, writer information, the availability waits and the required endpoint groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/tests/store/virtual_writer_fixture.h"

namespace {

using korvane::test::guidOf;
using korvane::test::kInfinite;
using korvane::test::listProperty;
using korvane::test::snOf;
using korvane::test::valueOf;

// One physical writer as its owner's remote writer queue sees it.
struct Writer {
  MIGRtpsGuid guid;
  PRESPresentationQosPolicy presentation;
  PRESServiceQosPolicy service{0};
  REDASequenceNumber received{0, 0};  // what the owner's queue has received
  int queue = 0;                      // stands for the queue record
  const char *role = nullptr;
};

class VirtualWriterTest : public korvane::test::VirtualWriterListTest {
 protected:
  void SetUp() override { make(listProperty()); }
  void makeWith(const QEXNtpTime &dataTimeout, const QEXNtpTime &endpointTimeout = {0, 0}) {
    PRESReaderQueueVirtualWriterListProperty p = listProperty();
    p.availability.max_data_availability_waiting_time = dataTimeout;
    p.availability.max_endpoint_availability_waiting_time = endpointTimeout;
    make(p, true);
    vw_ = writer(1);
    ASSERT_NE(nullptr, vw_);
  }
  // A writer that delivers in order (topic scope) or not (group scope).
  Writer physical(uint32_t n, bool inOrder = true) {
    Writer w;
    w.guid = guidOf(100 + n);
    w.presentation = {inOrder ? PRES_TOPIC_PRESENTATION_QOS : PRES_GROUP_PRESENTATION_QOS, 0, 1};
    return w;
  }
  PRESReaderQueueVirtualSample *receive(Writer &w, int64_t vsn, int *failReason = nullptr) {
    const REDASequenceNumber sn = snOf(vsn);
    int existed = -1;
    PRESReaderQueuePhysicalWriter *pw = nullptr;
    PRESReaderQueueVirtualSample *vs = PRESReaderQueueVirtualWriter_assertVirtualSample(
        vw_, failReason, &existed, &pw, nullptr, &sn, &samples_[vsn % 64], &w.guid, w.role, &w.queue, &w.presentation,
        &w.service, &w.received, PRES_READER_QUEUE_OWNER_KIND_COLLATOR);
    return vs;
  }
  // The owner's commit loop: what became committable, in order.
  std::vector<int64_t> commit() {
    std::vector<int64_t> committed;
    for (PRESReaderQueueVirtualSample *vs = PRESReaderQueueVirtualWriter_getNextComittableVirtualSample(vw_);
         vs != nullptr; vs = PRESReaderQueueVirtualWriter_getNextComittableVirtualSample(vw_)) {
      committed.push_back(valueOf(vs->virtualSn));
      if (REDASequenceNumber_compare(vs->virtualSn, vw_->lastCommittedVirtualSn) > 0) {
        vw_->lastCommittedVirtualSn = vs->virtualSn;
      }
      PRESReaderQueueVirtualWriter_removeVirtualSample(vw_, vs);
    }
    return committed;
  }
  void announce(Writer &w, int64_t first, int64_t last, int64_t lastPhysical, int64_t lastVirtual) {
    PRESReaderQueuePhysicalWriter *pw = PRESReaderQueueVirtualWriter_findPhysicalWriter(vw_, &w.guid);
    ASSERT_NE(nullptr, pw);
    MIGRtpsVirtualWriterInfo info{};
    info.virtualGuid = vw_->virtualGuid;
    info.lastReceivedVirtualSn = snOf(first);
    info.lastAvailableVirtualSn = snOf(last);
    info.lastAvailableRtpsSn = snOf(lastPhysical);
    const REDASequenceNumber lastVirtualSn = snOf(lastVirtual);
    PRESReaderQueueVirtualWriter_updateVirtualWriterInfo(vw_, pw, &info, &lastVirtualSn);
  }
  // A property that requires count writers of the role "line", with the endpoint time-out.
  PRESReaderQueueVirtualWriterListProperty withLineGroup(int32_t count, const QEXNtpTime &endpointTimeout) {
    lineGroup_[0] = {const_cast<char *>("line"), count};
    PRESReaderQueueVirtualWriterListProperty p = listProperty();
    p.availability.required_matched_endpoint_groups = {1, 1, lineGroup_, sizeof lineNames_, 5, lineNames_};
    p.availability.max_endpoint_availability_waiting_time = endpointTimeout;
    return p;
  }
  PRESReaderQueuePhysicalWriter *find(Writer &w) {
    return PRESReaderQueueVirtualWriter_findPhysicalWriter(vw_, &w.guid);
  }

  PRESReaderQueueVirtualWriter *vw_ = nullptr;
  int samples_[64] = {};
  PRESEndpointGroup lineGroup_[1] = {};
  char lineNames_[8] = "line";
};

// The commit table: each case feeds samples through physical writers and says what each step
// makes committable.
TEST_F(VirtualWriterTest, CommitTable) {
  struct Step {
    int writer;  // 0 or 1; -1: the sample's data-availability time-out fires
    int64_t vsn;
    std::vector<int64_t> committed;
  };
  struct Case {
    const char *name;
    QEXNtpTime dataTimeout;
    bool secondInOrder;
    int64_t lastCommitted;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"the first number on a fresh virtual writer is committable at once", {5, 0}, true, 0, {{0, 1, {1}}}},
      {"5 after 3 with a writer at 4 needs no wait", {5, 0}, true, 3, {{0, 4, {4}}, {0, 5, {5}}}},
      {"a gap no writer can fill waits for the data-availability event", {5, 0}, false, 3, {{1, 6, {}}, {-1, 6, {6}}}},
      {"a zero time-out never waits for a gap no writer can fill", {0, 0}, false, 3, {{1, 6, {6}}}},
      {"a gap behind an in-order writer that has caught up is committed", {5, 0}, true, 3, {{0, 5, {5}}}},
      {"a gap a writer has not caught up with waits", {5, 0}, true, 3, {{0, 4, {4}}, {1, 6, {}}, {0, 5, {5, 6}}}},
      {"an old number is committable at once (it is the owner's to drop)", {5, 0}, true, 7, {{0, 2, {2}}}},
  };
  for (const Case &c : cases) {
    makeWith(c.dataTimeout);
    vw_->lastCommittedVirtualSn = snOf(c.lastCommitted);
    Writer writers[2] = {physical(0), physical(1, c.secondInOrder)};
    PRESReaderQueueVirtualSample *last = nullptr;
    for (const Step &s : c.steps) {
      if (s.writer < 0) {
        ASSERT_NE(nullptr, last) << c.name;
        last->waitOver = 1;  // what the time-out event does
        PRESReaderQueueVirtualWriterList_removeVirtualSampleFromDataAvailabilityTimeoutList(list_, last);
      } else {
        last = receive(writers[s.writer], s.vsn);
        ASSERT_NE(nullptr, last) << c.name;
      }
      EXPECT_EQ(s.committed, commit()) << c.name << " at " << s.vsn;
    }
  }
}

TEST_F(VirtualWriterTest, OneVirtualGuidThroughTwoPhysicalWritersCommitsInVirtualOrder) {
  makeWith({5, 0});
  Writer original = physical(0);
  Writer relay = physical(1);
  ASSERT_NE(nullptr, receive(original, 1));
  EXPECT_EQ((std::vector<int64_t>{1}), commit());
  // The original writer announces 1 to 3; the relay delivers 3 before the original delivers 2.
  announce(original, 1, 3, 3, 1);
  ASSERT_NE(nullptr, receive(relay, 1));
  ASSERT_NE(nullptr, receive(relay, 3));
  EXPECT_EQ((std::vector<int64_t>{1}), commit());  // the relay's late copy of 1: the owner drops it
  EXPECT_TRUE(commit().empty()) << "3 waits: the original writer may still fill 2";
  // Its time-out does not end the wait while a writer that announced 2 may still deliver it.
  PRESReaderQueueVirtualSample *three =
      PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInDataAvailabilityTimeoutList(list_);
  ASSERT_NE(nullptr, three);
  EXPECT_EQ(3, valueOf(three->virtualSn));
  three->waitOver = 1;
  EXPECT_TRUE(commit().empty());
  ASSERT_NE(nullptr, receive(original, 2));
  EXPECT_EQ((std::vector<int64_t>{2, 3}), commit());
  // The original's own 3 comes after the relay's was committed.
  PRESReaderQueueVirtualSample *late = receive(original, 3);
  ASSERT_NE(nullptr, late);
  EXPECT_EQ(1, late->waitOver);
  EXPECT_EQ((std::vector<int64_t>{3}), commit());
  EXPECT_EQ(3, valueOf(vw_->lastCommittedVirtualSn));
}

TEST_F(VirtualWriterTest, AWriterJustBeforeTheSampleSparesItTheWait) {
  for (bool writerAtFour : {true, false}) {
    makeWith({5, 0});
    vw_->lastCommittedVirtualSn = snOf(3);
    Writer a = physical(0, false);
    Writer b = physical(1, false);
    ASSERT_NE(nullptr, receive(a, 2));
    EXPECT_EQ((std::vector<int64_t>{2}), commit());
    if (writerAtFour) {
      find(a)->contiguousVirtualSn = snOf(4);  // as writer information would set it
    }
    listener_.calls.clear();
    PRESReaderQueueVirtualSample *five = receive(b, 5);
    ASSERT_NE(nullptr, five);
    EXPECT_EQ(writerAtFour ? 1 : 0, five->waitOver) << writerAtFour;
    EXPECT_EQ(writerAtFour ? 0 : 1, listener_.count("sample")) << writerAtFour;
  }
}

TEST_F(VirtualWriterTest, ASampleOfOneNumberCollectsCopiesUpToTheMaximum) {
  PRESReaderQueueVirtualWriterListProperty p = listProperty();
  p.maxPhysicalSamplesPerVirtualSample = 2;
  make(p);
  vw_ = writer(1);
  vw_->lastCommittedVirtualSn = snOf(10);  // keep the samples (nothing committed here)
  Writer a = physical(0);
  Writer b = physical(1);
  Writer c = physical(2);
  PRESReaderQueueVirtualSample *vs = receive(a, 20);
  ASSERT_NE(nullptr, vs);
  EXPECT_EQ(vs, receive(b, 20));
  EXPECT_EQ(2, vs->copyCount);
  int failReason = 0;
  EXPECT_EQ(nullptr, receive(c, 20, &failReason));
  EXPECT_EQ(PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES, failReason);
  EXPECT_TRUE(log_.contains("!add physical sample"));
  EXPECT_NE(nullptr, find(c)) << "the physical writer stays";
}

TEST_F(VirtualWriterTest, WriterInformationMovesTheWritersNumbers) {
  makeWith({5, 0});
  Writer w = physical(0);
  ASSERT_NE(nullptr, receive(w, 2));
  PRESReaderQueuePhysicalWriter *pw = find(w);
  // An unknown last available number only raises the contiguous number to the announced one.
  pw->announcedVirtualSn = snOf(5);
  MIGRtpsVirtualWriterInfo unknown{};
  unknown.lastAvailableVirtualSn = PRES_READER_QUEUE_SEQUENCE_NUMBER_UNKNOWN;
  PRESReaderQueueVirtualWriter_updateVirtualWriterInfo(vw_, pw, &unknown, nullptr);
  EXPECT_EQ(5, valueOf(pw->contiguousVirtualSn));
  EXPECT_EQ(5, valueOf(pw->announcedVirtualSn));
  EXPECT_EQ(2, valueOf(pw->lastVirtualSn));

  // Samples before the first available one are no longer to be had from this writer.
  announce(w, 9, 12, 40, 8);
  EXPECT_EQ(8, valueOf(pw->contiguousVirtualSn));
  EXPECT_EQ(12, valueOf(pw->announcedVirtualSn));
  EXPECT_EQ(8, valueOf(pw->lastVirtualSn));
  // Once the queue holds everything announced, the writer has caught up with it.
  w.received = snOf(41);
  announce(w, 9, 12, 40, 12);
  EXPECT_EQ(12, valueOf(pw->contiguousVirtualSn));
  // Nothing more announced than received: both go up to the last virtual number given.
  announce(w, 9, 12, 40, 15);
  EXPECT_EQ(15, valueOf(pw->contiguousVirtualSn));
  EXPECT_EQ(15, valueOf(pw->announcedVirtualSn));
}

TEST_F(VirtualWriterTest, ASampleThatMustWaitStartsItsTimeOutOnce) {
  makeWith({5, 0});
  Writer w = physical(0, false);
  vw_->lastCommittedVirtualSn = snOf(3);
  PRESReaderQueueVirtualSample *vs = receive(w, 6);
  ASSERT_NE(nullptr, vs);
  EXPECT_EQ(0, vs->waitOver);
  EXPECT_EQ(1, listener_.count("sample"));
  EXPECT_EQ(vs, PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInDataAvailabilityTimeoutList(list_));
  // A failing listener never holds the data back.
  listener_.answer = 0;
  PRESReaderQueueVirtualSample *other = receive(w, 8);
  EXPECT_EQ(1, other->waitOver);
  EXPECT_TRUE(log_.contains("!add virtual sample data availability timeout event"));
  // An infinite time-out neither lists the sample nor calls the listener.
  makeWith(kInfinite);
  vw_->lastCommittedVirtualSn = snOf(3);
  Writer x = physical(0, false);
  listener_.calls.clear();
  vs = receive(x, 6);
  EXPECT_EQ(0, vs->waitOver);
  EXPECT_EQ(nullptr, PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInDataAvailabilityTimeoutList(list_));
  EXPECT_EQ(0, listener_.count("sample"));
}

TEST_F(VirtualWriterTest, RequiredEndpointGroupsHoldTheVirtualWriterUntilMatched) {
  PRESReaderQueueVirtualWriterListProperty p = withLineGroup(2, {10, 0});
  p.availability.max_data_availability_waiting_time = {3, 0};
  make(p, true);
  vw_ = writer(1);
  ASSERT_NE(nullptr, vw_);
  // Waiting for endpoints: in the endpoint wait list, the listener told once.
  EXPECT_EQ(0, vw_->endpointWaitOver);
  EXPECT_EQ(vw_, PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInEndpointAvailabilityTimeoutList(list_));
  EXPECT_EQ((std::vector<std::string>{"lost"}), listener_.calls);
  EXPECT_EQ(vw_, listener_.writers.at(0));
  EXPECT_EQ(0, vw_->allRequiredGroupsMatched);

  Writer a = physical(0);
  a.role = "line";
  Writer b = physical(1);
  b.role = "line";
  Writer other = physical(2);
  other.role = "packing";
  // 1 follows the last committed number and is committed at once; the gap before 3 is held while
  // endpoints are awaited, although every writer has caught up with it.
  ASSERT_NE(nullptr, receive(a, 1));
  EXPECT_EQ((std::vector<int64_t>{1}), commit());
  ASSERT_NE(nullptr, receive(a, 3));
  ASSERT_NE(nullptr, receive(other, 3));
  EXPECT_EQ(0, vw_->endpointWaitOver);
  EXPECT_TRUE(commit().empty()) << "the endpoint wait holds the sample after the gap";
  ASSERT_NE(nullptr, receive(b, 3));
  // Both writers of the role: waiting for initial data, with its own time-out.
  EXPECT_EQ(1, vw_->endpointWaitOver);
  EXPECT_EQ(0, vw_->initialDataWaitOver);
  EXPECT_EQ(1, vw_->allRequiredGroupsMatched);
  EXPECT_EQ(nullptr, PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInEndpointAvailabilityTimeoutList(list_));
  EXPECT_EQ(vw_, PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInInitialDataAvailabilityTimeoutList(list_));
  // (sample 3 started its own data-availability wait when it came)
  EXPECT_EQ((std::vector<std::string>{"lost", "sample", "discovered"}), listener_.calls);
  EXPECT_EQ((std::vector<int64_t>{3}), commit());

  // A writer of the role goes: the virtual writer waits for endpoints again.
  EXPECT_EQ(1, PRESReaderQueueVirtualWriter_removePhysicalWriter(vw_, &b.guid));
  EXPECT_EQ(0, PRESReaderQueueVirtualWriter_removePhysicalWriter(vw_, &b.guid));
  EXPECT_EQ(0, vw_->endpointWaitOver);
  EXPECT_EQ(0, vw_->allRequiredGroupsMatched);
  EXPECT_EQ(nullptr, PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInInitialDataAvailabilityTimeoutList(list_));
  EXPECT_EQ(vw_, PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInEndpointAvailabilityTimeoutList(list_));
  EXPECT_EQ((std::vector<std::string>{"lost", "sample", "discovered", "lost"}), listener_.calls);

  // A writer that must not wait for endpoint groups ends the wait and the counting.
  PRESReaderQueueVirtualWriter_stopWaitingForRequiredMatchedEndpointGroups(vw_);
  EXPECT_EQ(1, vw_->endpointWaitOver);
  EXPECT_EQ(1, vw_->initialDataWaitOver);
  EXPECT_EQ(nullptr, PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInEndpointAvailabilityTimeoutList(list_));
  EXPECT_EQ(1, PRESReaderQueueVirtualWriter_removePhysicalWriter(vw_, &a.guid));
  EXPECT_EQ(1, vw_->endpointWaitOver);
}

TEST_F(VirtualWriterTest, AZeroOrInfiniteEndpointTimeOutStartsNoTimedWait) {
  PRESReaderQueueVirtualWriterListProperty p = withLineGroup(1, {0, 0});
  make(p, true);
  vw_ = writer(1);
  EXPECT_EQ(1, vw_->endpointWaitOver);
  EXPECT_EQ(1, vw_->initialDataWaitOver);
  p.availability.max_endpoint_availability_waiting_time = kInfinite;
  make(p, true);
  listener_.calls.clear();
  vw_ = writer(1);
  EXPECT_EQ(0, vw_->endpointWaitOver);
  EXPECT_TRUE(listener_.calls.empty());
  EXPECT_EQ(nullptr, PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInEndpointAvailabilityTimeoutList(list_));
}

TEST_F(VirtualWriterTest, VirtualSamplesAreWalkedInVirtualOrder) {
  makeWith({5, 0});
  vw_->lastCommittedVirtualSn = snOf(100);
  Writer w = physical(0);
  for (int64_t n : {7, 3, 5}) ASSERT_NE(nullptr, receive(w, n));
  std::vector<int64_t> order;
  for (auto *vs = PRESReaderQueueVirtualWriter_getFirstVirtualSample(vw_); vs != nullptr;
       vs = PRESReaderQueueVirtualWriter_getNextVirtualSample(vw_)) {
    order.push_back(valueOf(vs->virtualSn));
  }
  EXPECT_EQ((std::vector<int64_t>{3, 5, 7}), order);
}

}  // namespace
