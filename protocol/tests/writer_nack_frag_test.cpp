// Fragment repair requests and application acknowledgements of the reliable writer, fed through
// the message interpreter: repair jobs per run of missing fragments, the GAP for a sample that is
// gone, and hostile requests that must be dropped before they reach the job dispatcher.
#include "containers/tests/job_dispatcher_fixture.h"
#include "protocol/tests/writer_protocol_fixture.h"

namespace korvane::test {
namespace {

// The writer's status lines as well as its errors.
class SrwStatusLogCapture : public LogCapture {
 public:
  SrwStatusLogCapture() { openModule(&COMMENDLog_getBitmaps, &COMMENDLog_setBitmaps, 0x1F); }
};

class WriterNackFragTest : public SrwFixture {
 protected:
  void SetUp() override {
    SrwFixture::SetUp();
    QEXEventJobDispatcherProperty p = dispatcherProperty(true);
    jobs = QEXEventJobDispatcher_new(&clock.clock, events, capture.factory(), nullptr, nullptr, nullptr, nullptr,
                                     nullptr, &p, worker);
    ASSERT_NE(nullptr, jobs);
    facade.jobDispatcher = jobs;
    // An asynchronous writer whose fragments are 100 octets.
    property.tokenBucket = &tokenBucketStandIn;
    property.fragmentationAllowed = 1;
    property.maxFragmentSize = 100;
    property.jobGroupPriority = 64;  // the jobs each group may hold
  }
  void TearDown() override {
    SrwFixture::TearDown();
    if (jobs != nullptr) {
      EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(jobs, worker));
      EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(jobs, worker));
      EXPECT_EQ(1, QEXEventJobDispatcher_delete(jobs, worker));
      jobs = nullptr;
    }
  }
  // A writer holding sample 5 of 1,000 octets (10 fragments) and samples 1..10 announced.
  REDAWeakReference standard(SrwReaderOptions o = {}) {
    makeWriter();
    listeners.history.add(5, 1000);
    holdSamples(1, 10);
    REDAWeakReference r = addReader(1, o);
    capture.clear();
    return r;
  }
  std::vector<std::string> scheduledRuns(const SrwStatusLogCapture &log) {
    std::vector<std::string> runs;
    for (const std::string &l : log.all()) {
      const size_t at = l.find("fragments ");
      if (l.find("schedules repair job") != std::string::npos && at != std::string::npos) {
        std::string run = l.substr(at + 10);
        while (!run.empty() && (run.back() == '\n' || run.back() == ' ')) run.pop_back();
        runs.push_back(run);
      }
    }
    return runs;
  }

  QEXEventJobDispatcher *jobs = nullptr;
  int tokenBucketStandIn = 0;
};

TEST_F(WriterNackFragTest, EachRunOfMissingFragmentsBecomesOneRepairJob) {
  standard();
  SrwStatusLogCapture log;
  nackFrag(1, 5, 1, 8, {1, 2, 3, 6}, 1);  // numbered from 1
  EXPECT_EQ((std::vector<std::string>{"0-2", "5-5"}), scheduledRuns(log)) << log.text();
  EXPECT_EQ(0, listeners.history.loans) << "the sample is given back";
  EXPECT_TRUE(sent().empty());
}

// A reader whose first incomplete sample is the first a heartbeat announces answers it with a
// NACK_FRAG alone. That is an answer: the reader is no longer counted as one never heard from (asked
// a bounded number of times, with waits that double, then not at all), and the writer heartbeats it
// every period again, as it does a reader that has acknowledged.
TEST_F(WriterNackFragTest, ANackFragAloneEndsTheBoundOfAReaderNeverHeardFrom) {
  property.maxHeartbeatRetries = -1;
  property.silentPeerMaxRequests = 2;
  property.silentPeerMaxPeriod = {8, 0};
  const REDAWeakReference r = standard({.awaitingFirstAck = true});
  EXPECT_EQ(1, writerCopy()._numAwaitingFirstAckRR);
  const auto heartbeatsOver = [&](int quarterSeconds) {
    size_t n = 0;
    for (int step = 0; step < quarterSeconds; ++step) {
      advance({0, 0x40000000u});
      drainEvents();
      n += only(sent(), 0x07).size();
    }
    return n;
  };
  EXPECT_EQ(2u, heartbeatsOver(40)) << "not heard from: asked twice in 10 s, then no more";
  nackFrag(1, 5, 1, 8, {1, 2}, 1);
  EXPECT_EQ(0, readerCopy(r).awaitingFirstAck);
  EXPECT_EQ(0, writerCopy()._numAwaitingFirstAckRR);
  EXPECT_GE(heartbeatsOver(16), 3u) << "answered: heartbeated every period (1 s) again";
}

TEST_F(WriterNackFragTest, AReaderNumberingFromZeroIsTakenAsItSays) {
  standard({.zeroBasedFragments = true});
  SrwStatusLogCapture log;
  nackFrag(1, 5, 0, 4, {0, 1}, 1);
  EXPECT_EQ((std::vector<std::string>{"0-1"}), scheduledRuns(log)) << log.text();
}

TEST_F(WriterNackFragTest, AnEmptySetDefinesNoJob) {
  standard();
  SrwStatusLogCapture log;
  nackFrag(1, 5, 1, 8, {}, 1);
  EXPECT_TRUE(scheduledRuns(log).empty());
  EXPECT_EQ(1, listeners.history.requests);
  EXPECT_EQ(0, listeners.history.loans);
}

TEST_F(WriterNackFragTest, ASampleThatIsGoneIsAnsweredWithAGapAndAHeartbeat) {
  const REDAWeakReference r = standard();
  listeners.history.samples.erase(7);  // gone from the history
  nackFrag(1, 7, 1, 8, {1, 2}, 1);
  const std::vector<CapturedMessage> messages = capture.messages();
  ASSERT_EQ(1u, messages.size());
  const std::vector<SentSubmessage> all = sent();
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ(0x08, all[0].id);
  EXPECT_EQ(7, all[0].first);
  EXPECT_EQ(8, all[0].last) << "up to the next number the history has";
  EXPECT_EQ(0x07, all[1].id);
  EXPECT_EQ(0, all[1].flags & 0x02) << "not final";
  EXPECT_EQ(1u, writerStats().sent_gap_count);
  EXPECT_EQ(1u, writerStats().sent_heartbeat_count);
  EXPECT_EQ(0, QEXNtpTime_compare(clock.now, readerCopy(r).timeOfLastHeartbeat));
}

TEST_F(WriterNackFragTest, AWriterWithoutFragmentationRefusesFragmentRepairs) {
  property.fragmentationAllowed = 0;
  standard();
  SrwLogCapture log;
  nackFrag(1, 5, 1, 8, {1}, 1);
  EXPECT_TRUE(log.contains("!send repair fragments. Not supported by this writer.")) << log.text();
  EXPECT_EQ(0, listeners.history.requests);
  EXPECT_TRUE(sent().empty());
}

TEST_F(WriterNackFragTest, ARepeatedCountIsIgnoredAndTheAckNackCountIsApart) {
  standard();
  nackFrag(1, 5, 1, 8, {1}, 4);
  EXPECT_EQ(1, listeners.history.requests);
  nackFrag(1, 5, 1, 8, {1}, 4);
  EXPECT_EQ(1, listeners.history.requests) << "the same count";
  // An ACKNACK with a later count does not change what the NACK_FRAG count is judged by.
  acknack(1, 1, 0, {}, 50, 0x02);
  nackFrag(1, 5, 1, 8, {1}, 3);
  EXPECT_EQ(1, listeners.history.requests) << "older";
  nackFrag(1, 5, 1, 8, {1}, 5);
  EXPECT_EQ(2, listeners.history.requests);
}

// Requests that name no fragment of the sample: a base of 0 from a reader that numbers from 1,
// and runs past the sample's last fragment. The first is dropped before it touches the count
// state; the second is cut at the last fragment, so that no job names a fragment the send agent
// could not build (it would never finish and would hold up every job behind it).
TEST_F(WriterNackFragTest, RequestsBeyondTheSamplesFragmentsAreDroppedOrCut) {
  const REDAWeakReference r = standard();
  {
    SrwStatusLogCapture log;
    nackFrag(1, 5, 0, 8, {0, 1}, 1);
    EXPECT_TRUE(log.contains("fragment base 0")) << log.text();
    EXPECT_TRUE(scheduledRuns(log).empty());
    EXPECT_EQ(0, listeners.history.requests);
    const COMMENDSrWriterRemoteReaderRW rr = readerCopy(r);
    EXPECT_EQ(1, rr.acceptNextNackFragCount) << "the count state is untouched";
    EXPECT_EQ(0u, rr.lastNackFragCount);
    EXPECT_EQ(1u, rr.droppedAckCount);
  }
  {
    SrwStatusLogCapture log;
    nackFrag(1, 5, 9, 40, {9, 10, 11, 12, 30}, 2);  // fragments 9..12 and 30 of 10
    EXPECT_EQ((std::vector<std::string>{"8-9"}), scheduledRuns(log)) << log.text();
    EXPECT_TRUE(log.contains("fragments beyond the sample")) << log.text();
    EXPECT_EQ(2u, readerCopy(r).droppedAckCount);
  }
  {
    SrwStatusLogCapture log;
    nackFrag(1, 5, 20, 8, {20, 21}, 3);  // wholly beyond
    EXPECT_TRUE(scheduledRuns(log).empty()) << log.text();
  }
  EXPECT_EQ(0, listeners.history.loans);
}

// Sequence numbers count from 1: a request for sample 0 (or below) names no sample, and is dropped
// before it reaches the history or the count state; nothing is sent for it (no GAP from 0).
TEST_F(WriterNackFragTest, ARequestForASampleBelowOneIsDropped) {
  const REDAWeakReference r = standard();
  for (const int64_t sample : {0ll, -1ll}) {
    SCOPED_TRACE(sample);
    SrwLogCapture log;
    nackFrag(1, sample, 1, 8, {1, 2}, 1);
    EXPECT_TRUE(log.contains("sample number below 1")) << log.text();
  }
  EXPECT_EQ(0, listeners.history.requests);
  const COMMENDSrWriterRemoteReaderRW rr = readerCopy(r);
  EXPECT_EQ(1, rr.acceptNextNackFragCount) << "the count state is untouched";
  EXPECT_EQ(2u, rr.droppedAckCount);
  EXPECT_TRUE(sent().empty());
  nackFrag(1, 5, 1, 8, {1}, 1);
  EXPECT_EQ(1, listeners.history.requests) << "a sound request is still answered";
}

TEST_F(WriterNackFragTest, MalformedFragmentRequestsAreDroppedByTheInterpreter) {
  const REDAWeakReference r = standard();
  struct Case {
    const char *name;
    Bytes body;
  };
  std::vector<Case> cases;
  {
    Bytes b;
    b.be32(kSrwReaderOid).be32(kSrwWriterOid).sn(0, 5, true).u32(1, true).u32(64, true).u32(0x80000000u, true);
    cases.push_back({"short of its words and count", b});
  }
  {
    Bytes b;
    b.be32(kSrwReaderOid).be32(kSrwWriterOid).sn(0, 5, true).u32(1, true).u32(257, true);
    for (int i = 0; i < 10; ++i) b.u32(0xFFFFFFFFu, true);
    cases.push_back({"257 bits", b});
  }
  {
    Bytes b;
    b.be32(kSrwReaderOid).be32(kSrwWriterOid).sn(0, 5, true);
    cases.push_back({"no set", b});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t before = interpreterStat().malformedSubmessageCount;
    Datagram d = from(1);
    d.sub(0x12, 0x01, c.body);
    parse(d);
    EXPECT_EQ(before + 1, interpreterStat().malformedSubmessageCount);
    EXPECT_EQ(0, listeners.history.requests);
    EXPECT_EQ(1, readerCopy(r).acceptNextNackFragCount);
  }
}

class WriterAppAckTest : public SrwFixture {
 protected:
  // APP_ACK content: one virtual writer without intervals.
  static Bytes appAck() {
    Bytes b;
    b.be32(kSrwReaderOid).be32(kSrwWriterOid).u32(1, true);
    b.be32(LOCAL_PREFIX.hostId).be32(LOCAL_PREFIX.appId).be32(LOCAL_PREFIX.instanceId).be32(kSrwWriterOid);
    b.u16(0, true).u16(16, true).zeros(12).u32(1, true);
    return b;
  }
};

TEST_F(WriterAppAckTest, AnApplicationAcknowledgementIsHandedUpAndConfirmed) {
  makeWriter();
  addReader(1);
  capture.clear();
  Datagram d = from(1);
  d.sub(0x1c, 0x01, appAck());
  parse(d);
  EXPECT_EQ(1, listeners.appAcks);
  const std::vector<SentSubmessage> conf = only(sent(), 0x1d);
  ASSERT_EQ(1u, conf.size());
  EXPECT_EQ(7501u, conf[0].port);
}

TEST_F(WriterAppAckTest, AWriterThatSuppressesApplicationAcknowledgementsIgnoresThem) {
  property.suppressAppAck = 1;
  makeWriter();
  addReader(1);
  capture.clear();
  Datagram d = from(1);
  d.sub(0x1c, 0x01, appAck());
  parse(d);
  EXPECT_EQ(0, listeners.appAcks);
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace korvane::test
