// The asynchronous writer through the real job dispatcher: new samples become jobs that the send
// agent of each locator sends, in order, as the flow controller's token bucket grants units;
// large samples go as fragments that the granted units pay for; repairs of an asynchronous writer
// are jobs for one reader. The dispatcher is passive, so the test decides when tokens arrive and
// when the agents run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/job_dispatcher.h"
#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

using WriterAgentTest = WriterAgentFixture;

REDASequenceNumber sn(int64_t v) { return REDASequenceNumber_fromInt64(v); }

TEST_F(WriterAgentTest, SamplesGoOutInOrderAsTheBucketGrantsUnits) {
  makeAsynchronousWriter(20);  // a sample needs 12 units
  for (int64_t s = 1; s <= 4; ++s) ASSERT_EQ(1, write(s));
  EXPECT_EQ(0u, capture.count()) << "the writing thread sends nothing";
  grant();  // 20: sample 1, 8 units toward sample 2
  EXPECT_EQ((std::vector<std::string>{"D1"}), shape(traffic()));
  grant();  // 20: the 4 left of sample 2, sample 3, 4 toward sample 4
  EXPECT_EQ((std::vector<std::string>{"D2", "D3"}), shape(traffic()));
  grant();
  EXPECT_EQ((std::vector<std::string>{"D4"}), shape(traffic()));
  grant();
  EXPECT_TRUE(traffic().empty());
  const COMMENDLocalWriterStatistics st = writerStats();
  EXPECT_EQ(4u, st.pushed_sample_count);
  EXPECT_EQ(0, history.loans.load());
  change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], r.locator, [](COMMENDSrWriterLocatorRW *l) {
    EXPECT_EQ(4, REDASequenceNumber_toInt64(l->highestSnAnnounced));
    EXPECT_EQ(4u, l->matchedStats->pushed_sample_count);
  });
}

TEST_F(WriterAgentTest, LargeSampleGoesAsTheFragmentsTheGrantsPayFor) {
  makeAsynchronousWriter(2500, 1000);
  ASSERT_EQ(1, write(1, 10000));
  std::vector<std::string> all;
  for (int i = 0; i < 5; ++i) {
    grant();
    for (const std::string &s : shape(traffic())) all.push_back(s);
    all.push_back("|");
  }
  // 2500 pays for 2 fragments, the carried 500 and 2500 for 3, then 2, and the last grant covers
  // what the job still needs.
  std::vector<std::string> fragments;
  std::string run;
  std::vector<uint32_t> starts;
  int32_t total = 0;
  std::vector<int32_t> perRun;
  int32_t inRun = 0;
  for (const std::string &s : all) {
    if (s == "|") {
      perRun.push_back(inRun);
      inRun = 0;
      continue;
    }
    ASSERT_EQ('F', s[0]) << s;
    const size_t colon = s.find(':'), plus = s.find('+');
    starts.push_back(static_cast<uint32_t>(std::stoul(s.substr(colon + 1, plus - colon - 1))));
    const int32_t n = std::stoi(s.substr(plus + 1));
    inRun += n;
    total += n;
  }
  EXPECT_EQ((std::vector<int32_t>{2, 3, 2, 3, 0}), perRun);
  EXPECT_EQ(10, total);
  EXPECT_EQ(1u, starts.front());
  EXPECT_EQ(1u, writerStats().pushed_sample_count);
}

TEST_F(WriterAgentTest, FragmentJobOfAWriterWithoutFragmentSizeIsDropped) {
  makeAsynchronousWriter(100000, 1000);
  ASSERT_EQ(1, write(1, 5000));
  ASSERT_EQ(1, write(2));
  // The fragment size is lost after the job was scheduled: the job cannot be sent and must not
  // hold the next one back.
  REDACursor *w = cursorOf(service->_writerCursorPW[2]);
  ASSERT_EQ(1, REDACursor_gotoWeakReference(w, nullptr, &writer));
  const_cast<COMMENDSrWriterRO *>(static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(w)))->_fragmentSize = 0;
  REDACursor_finish(w);
  WriterLogCapture log;
  grant();
  // Sample 1 can never go: the lazy GAP tells the reader not to wait for it.
  EXPECT_EQ((std::vector<std::string>{"G1-2", "D2"}), shape(traffic()));
  EXPECT_TRUE(log.contains("non-positive fragment size. Removing this job."));
}

TEST_F(WriterAgentTest, RepairOfAnAsynchronousWriterIsAJobForTheReader) {
  makeAsynchronousWriter(1000);
  for (int64_t s = 1; s <= 3; ++s) ASSERT_EQ(1, write(s));
  grant();
  EXPECT_EQ((std::vector<std::string>{"D1", "D2", "D3"}), shape(traffic()));
  history.samples.erase(2);  // gone from the history: announced by a GAP when the jobs are made
  writerArea([](COMMENDSrWriterRW *w) { w->parent._lastAvailableSn = sn(3); });
  nackFrom(r.wr, 1, 3);
  fireSendDataEvent(r.wr);
  const std::vector<WireSub> gaps = traffic();
  EXPECT_EQ((std::vector<std::string>{"G2-3"}), shape(gaps)) << "the event GAPs what it makes no job for";
  grant();
  const std::vector<WireSub> t = traffic();
  EXPECT_EQ((std::vector<std::string>{"D1", "D3", "H1-3"}), shape(t));
  for (const WireSub &s : t) {
    if (s.id == 0x15) {
      EXPECT_EQ(0x107u, s.readerId) << "repairs name the reader";
    }
  }
  EXPECT_EQ(2u, writerStats().pulled_sample_count);
  EXPECT_EQ(0, history.loans.load());
}


// A reader reached by multicast gets its new samples through the multicast locator, so its
// unicast locator, where the repairs go, never announced anything. The heartbeat after a repair
// must still be one a standard reader takes: first >= 1, last >= first - 1, and it covers what
// the run sent.
TEST_F(WriterAgentTest, HeartbeatAfterARepairOnALocatorThatAnnouncedNothingIsValid) {
  makeAsynchronousWriter(100000);
  const REDAWeakReference group = destinationOn(7601);
  const REDAWeakReference multicast = addLocatorOn(kOid, group, 1);
  change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], multicast, [](COMMENDSrWriterLocatorRW *l) {
    l->refcount = -1;
    l->highestSnAnnounced = l->highestWrittenSn = l->highestVirtualSnAnnounced = sn(20);
  });
  change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], r.wr,
                                        [&](COMMENDSrWriterRemoteReaderRW *rr) {
    rr->multicastLocatorWRs[0] = multicast;
    rr->multicastDestinationWRs[0] = group;
    rr->multicastLocatorCount = 1;
  });
  for (int64_t s = 15; s <= 20; ++s) history.add(s);
  writerArea([](COMMENDSrWriterRW *w) {
    w->parent._firstAvailableSn = sn(15);
    w->parent._lastAvailableSn = sn(20);
    w->parent._lastAvailableVirtualSn = sn(20);
  });
  change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], r.locator, [](COMMENDSrWriterLocatorRW *l) {
    EXPECT_EQ(0, REDASequenceNumber_toInt64(l->highestSnAnnounced)) << "the unicast locator announced nothing";
  });
  nackFrom(r.wr, 16, 17);
  fireSendDataEvent(r.wr);
  grant();
  const std::vector<WireSub> t = traffic();
  EXPECT_EQ((std::vector<std::string>{"D16", "D17", "H15-17"}), shape(t));
  int heartbeats = 0;
  for (const WireSub &s : t) {
    if (s.id != 0x07) continue;
    ++heartbeats;
    EXPECT_GE(s.sn, 1) << "first";
    EXPECT_GE(s.last, s.sn - 1) << "last";
  }
  EXPECT_EQ(1, heartbeats);
}

// Fragment repairs: the run of fragments asked for is sent from the one after firstFragment; a
// run outside the sample's fragments drops its job, so the jobs behind it still go.
TEST_F(WriterAgentTest, FragmentRepairJobsWithinAndBeyondTheSample) {
  makeAsynchronousWriter(100000, 1000);
  history.add(1, 5000);  // five fragments
  writerArea([](COMMENDSrWriterRW *w) { w->parent._lastAvailableSn = sn(1); });
  change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], r.locator,
                                   [](COMMENDSrWriterLocatorRW *l) { l->highestSnAnnounced = sn(1); });
  QEXEventJobDispatcherGroup *fragments = groups[2];
  auto schedule = [&](int32_t first, int32_t last) {
    QEXEventJobDispatcherParam key;
    std::memset(&key, 0, sizeof key);
    COMMENDSrWriterFragmentJobKey k{sn(1), first, last};
    std::memcpy(&key, &k, sizeof k);
    int32_t result = -1;
    QEXEventJobDispatcherDefinedJob *job =
        QEXEventJobDispatcher_defineJob(dispatcher, &result, fragments, 1, nullptr, &key, worker);
    ASSERT_NE(nullptr, job);
    COMMENDSrWriterScheduleStorage st{r.wr, 0, 0, 0};
    QEXEventJobDispatcherParam storage;
    std::memset(&storage, 0, sizeof storage);
    std::memcpy(&storage, &st, sizeof st);
    QEXEventJobDispatcherPriority priority{};
    const int32_t units = (last - first + 1) * 1000;
    QEXEventJobDispatcher_scheduleJob(dispatcher, &result, agents[0], job, &priority, 0, &units, &storage, worker);
    ASSERT_EQ(0, result);
    ASSERT_EQ(1, QEXEventJobDispatcher_finalizeJob(dispatcher, job, worker));
  };
  schedule(7, 9);
  schedule(2, 3);
  WriterLogCapture log;
  grant();
  const std::vector<WireSub> t = traffic();
  EXPECT_EQ((std::vector<std::string>{"F1:3+2", "H1-1"}), shape(t));
  for (const WireSub &s : t) {
    if (s.id == 0x16) {
      EXPECT_EQ(0x107u, s.readerId);
    }
  }
  EXPECT_TRUE(log.contains("is outside its 5 fragments: job dropped"));
  grant();
  EXPECT_TRUE(traffic().empty()) << "no job is left waiting";
}

// At most 32 samples are lent at once: the 33rd starts a new message. The flush carries no
// heartbeat, so none is counted for it.
TEST_F(WriterAgentTest, ThirtyThreeSamplesGoInTwoMessagesAndNoHeartbeatIsCounted) {
  makeAsynchronousWriter(100000);
  for (int64_t s = 1; s <= 33; ++s) ASSERT_EQ(1, write(s));
  grant();
  const std::vector<WireSub> t = traffic();
  ASSERT_EQ(33u, t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(0x15, t[i].id);
    EXPECT_EQ(i < 32 ? 0u : 1u, t[i].datagram) << "sample " << i + 1;
  }
  EXPECT_EQ(0u, writerStats().sent_heartbeat_count);
  EXPECT_EQ(0, history.loans.load());
}

}  // namespace
}  // namespace korvane::test
