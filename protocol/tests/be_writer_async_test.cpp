// Asynchronous publication of the best-effort writer through a job dispatcher whose thread and
// token bucket the test drives: the agent sends within the granted units, carries fragments over
// between runs, and the writer's completions reach the sample listener in order.
#include <gtest/gtest.h>

#include <memory>

#include "containers/job_dispatcher.h"
#include "protocol/tests/be_writer_fixture.h"

namespace korvane::test {
namespace {

class BeWriterAsync : public BeWriterDispatcherFixture {
 protected:
  void SetUp() override {
    BeWriterFixture::SetUp();
    startDispatcher(true, bucketProperty(1000, 1000, 3, -1));
  }

  // Grants the bucket's tokens and runs the ready agents once.
  void run() {
    ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(dispatcher, bucket, worker));
    QEXEventJobDispatcher_executeThreadAgents(dispatcher, thread, worker);
  }

  BeSample &keep(int64_t sn, size_t length) {
    samples.push_back(std::make_unique<BeSample>(sn, length));
    listeners.history.push_back(samples.back().get());
    return *samples.back();
  }

  std::vector<std::unique_ptr<BeSample>> samples;
};

TEST_F(BeWriterAsync, FlowControlledWriterSendsThroughTheAgentAndCompletesInOrder) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  for (int64_t sn = 1; sn <= 3; ++sn) {
    REDASequenceNumber noReader = {0, 0};
    ASSERT_EQ(1, write(keep(sn, 100), &noReader));
    EXPECT_EQ(0, REDASequenceNumber_toInt64(noReader)) << "a destination waits for it";
  }
  EXPECT_TRUE(sent().empty()) << "write itself sends nothing";
  EXPECT_TRUE(listeners.completions.empty());
  run();
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(1u, d.size()) << "one message carries what the grant allows";
  const std::vector<const BeSubmessage *> data = d[0].of(0x15);
  ASSERT_EQ(3u, data.size());
  for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(i + 1, data[static_cast<size_t>(i)]->sn(12));
  EXPECT_EQ(listeners.loans.load(), listeners.loansReturned.load()) << "every loan is given back";
  ASSERT_FALSE(listeners.completions.empty());
  int64_t last = 0;
  for (const auto &c : listeners.completions) {
    EXPECT_GT(c.first, last) << "completions in sequence-number order";
    last = c.first;
  }
  EXPECT_EQ(3, listeners.completions.back().first);
  EXPECT_EQ(1, listeners.completions.back().second) << "with every sample before it";
  EXPECT_EQ(3u, localStats().pushed_sample_count);
}

// A writer property as it comes by default puts no limit on the samples an asynchronous writer
// keeps outstanding: every write is taken and sent.
TEST_F(BeWriterAsync, TheDefaultPropertyTakesEverySample) {
  COMMENDSrWriterServiceWriterProperty defaults;
  COMMENDSrWriterServiceWriterProperty_getDefault(&defaults);
  property.jobGroupPriority = defaults.jobGroupPriority;
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  for (int64_t sn = 1; sn <= 3; ++sn) {
    REDASequenceNumber noReader = {0, 0};
    ASSERT_EQ(1, write(keep(sn, 100), &noReader)) << "sample " << sn;
  }
  run();
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(1u, d.size());
  EXPECT_EQ(3u, d[0].of(0x15).size());
}

TEST_F(BeWriterAsync, WriterWithoutDestinationsCompletesTheSampleAtOnce) {
  ASSERT_TRUE(createWriter());
  REDASequenceNumber noReader = {0, 0};
  ASSERT_EQ(1, write(keep(5, 10), &noReader));
  EXPECT_EQ(5, REDASequenceNumber_toInt64(noReader));
}

// 3000 units and fragments of 1024 octets: two fragments now, 952 units carried over, the rest
// with the next grant.
TEST_F(BeWriterAsync, FragmentsAreCarriedOverBetweenRuns) {
  capture.setMessageSizeMax(8000);
  property.fragmentationAllowed = 1;
  property.maxFragmentSize = 1024;
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  ASSERT_EQ(1, write(keep(1, 10000)));
  run();
  std::vector<uint32_t> fragments;
  for (const BeDatagram &m : sent()) {
    for (const BeSubmessage *f : m.of(0x16)) {
      for (uint32_t k = 0; k < f->u16(24); ++k) fragments.push_back(f->u32(20) + k);
    }
  }
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), fragments);
  EXPECT_EQ(0u, localStats().pushed_sample_count) << "not fully sent yet";
  EXPECT_TRUE(listeners.completions.empty());
  for (int i = 0; i < 3 && listeners.completions.empty(); ++i) run();
  fragments.clear();
  for (const BeDatagram &m : sent()) {
    for (const BeSubmessage *f : m.of(0x16)) {
      for (uint32_t k = 0; k < f->u16(24); ++k) fragments.push_back(f->u32(20) + k);
    }
  }
  EXPECT_EQ((std::vector<uint32_t>{3, 4, 5, 6, 7, 8, 9, 10}), fragments);
  EXPECT_EQ(1u, localStats().pushed_sample_count);
  ASSERT_EQ(1u, listeners.completions.size());
  EXPECT_EQ(1, listeners.completions[0].first);
}

TEST_F(BeWriterAsync, SampleGoneFromTheHistoryIsNotSent) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  BeSample gone(1, 12);  // never lent by the history
  ASSERT_EQ(1, write(gone));
  ASSERT_EQ(1, write(keep(2, 12)));
  run();
  std::vector<BeDatagram> d = sent();
  int dataCount = 0;
  for (const BeDatagram &m : d) {
    for (const BeSubmessage *s : m.of(0x15)) {
      EXPECT_EQ(2, s->sn(12));
      ++dataCount;
    }
  }
  EXPECT_EQ(1, dataCount);
  ASSERT_FALSE(listeners.completions.empty());
  EXPECT_EQ(2, listeners.completions.back().first);
}

// A job that ends without running (pruned when the group is full) is reported through the event
// thread, with every sample before it.
TEST_F(BeWriterAsync, PrunedJobIsReportedByTheCompletionEvent) {
  property.jobGroupPriority = 1;  // one outstanding sample: the next prunes the oldest unstarted one
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  ASSERT_EQ(1, write(keep(1, 12)));
  ASSERT_EQ(1, write(keep(2, 12)));
  EXPECT_TRUE(listeners.completed().empty()) << "not before the event thread runs";
  fireEventsAt(clock.now);
  ASSERT_EQ(1u, listeners.completed().size());
  EXPECT_EQ(1, listeners.completed()[0].first);
  EXPECT_EQ(1, listeners.completed()[0].second);
  run();
  ASSERT_EQ(2u, listeners.completed().size());
  EXPECT_EQ(2, listeners.completed()[1].first);
}

// A run that fails part way sends what it built and gives every loan back; destroying the
// writer then aborts the job left and its completion finds the writer record free.
TEST_F(BeWriterAsync, FailedRunGivesItsLoansBackAndDestroyAbortsTheRest) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  ASSERT_EQ(1, write(keep(1, 12)));
  ASSERT_EQ(1, write(keep(2, 10)));  // not a whole number of 4-octet words: the generator refuses it
  {
    BeWriterLogCapture log;
    run();
    EXPECT_TRUE(log.contains("!add DATA to MIG"));
  }
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(1u, d.size()) << "the sample before the failure still goes out";
  EXPECT_EQ(1u, d[0].of(0x15).size());
  EXPECT_EQ(2, listeners.loans.load());
  EXPECT_EQ(listeners.loans.load(), listeners.loansReturned.load());
  BeWriterLogCapture log;
  ASSERT_EQ(1, COMMENDBeWriterService_destroyWriter(&service->methods, kWriterOid, worker));
  writerMade = false;
  EXPECT_FALSE(log.contains("!modify")) << log.text();
}

}  // namespace
}  // namespace korvane::test
