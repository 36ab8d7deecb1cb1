// The topic-query walk over a real in-memory history session: an empty session, samples written
// after the iterator was made, unregister/dispose samples without data, end-of-set samples, the
// step back between runs, and a run that cannot start.
#include <gtest/gtest.h>

#include <vector>

#include "presentation/driver/writer_history_query_iterator.h"
#include "presentation/tests/driver/driver_fixture.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

// Walks session 0 with the query iterator, filtering by a content policy that passes values above
// 10. SetUp puts failing-on-request versions of the three iteration calls into the wrapped
// plug-in's table and makes a reliable driver. writeValues then fills the history, one sequence
// number per value starting at 1, and run does one begin, next and end cycle and returns the
// numbers handed out. The iterator's currentSn carries the position from one run to the next, so
// several tests check it between runs. Entries in wrapped.failing stay in force until cleared.
struct ValueAbove {
  int32_t bound = 10;
  int calls = 0;
};

// compiled must be the ValueAbove whose address SetUp puts in policy.handle; it is cast back
// unchecked. The comparison is strict, so 10 fails and 11 passes, and the call count shows which
// samples went round the filter.
int evaluateAbove(void *, void *compiled, const void *sample, const void *) {
  auto *f = static_cast<ValueAbove *>(compiled);
  ++f->calls;
  return static_cast<const TestTypeSample *>(sample)->value > f->bound ? 1 : 0;
}

// What the history's begin_sample_iteration last answered the walk.
int32_t lastBeginCode = -1;

class QueryIteratorTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // before the driver is used here.
    if (HasFatalFailure()) return;
    // The walk's three plug-in calls, failing on request.
    wrapped.table.begin_sample_iteration = [](ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *h,
                                              int32_t session, const REDASequenceNumber *sn, int32_t end) -> int32_t {
      // The lambda captures nothing, so it finds its wrapper from self and leaves its answer in
      // the namespace-level lastBeginCode.
      WrappedPlugin *me = WrappedPlugin::of(self);
      // A nonzero code is returned at once and the real history is never called, so its iteration
      // state does not change.
      if (int32_t r = me->fails("begin_sample_iteration")) return lastBeginCode = r;
      return lastBeginCode = me->real->begin_sample_iteration(me->real, h, session, sn, end);
    };
    wrapped.table.next_sample = [](ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **out,
                                   ZOVA_WriterHistory_Handle *h, int32_t session) -> int32_t {
      WrappedPlugin *me = WrappedPlugin::of(self);
      if (int32_t r = me->fails("next_sample")) return r;
      return me->real->next_sample(me->real, out, h, session);
    };
    wrapped.table.end_sample_iteration = [](ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *h,
                                            int32_t session) -> int32_t {
      WrappedPlugin *me = WrappedPlugin::of(self);
      if (int32_t r = me->fails("end_sample_iteration")) return r;
      return me->real->end_sample_iteration(me->real, h, session);
    };
    property.reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS;  // every sample kept
    property.historyKind = 1;
    // ownType keeps the type alive after SetUp returns; a local one would be gone while the driver
    // still used it.
    TestType &type = ownType(TestTypeKind::Unkeyed);
    ASSERT_NE(nullptr, make(type));
    policy.handle = &above;
    policy.evaluate = evaluateAbove;
  }
  void writeValues(const std::vector<int32_t> &values) {
    for (int32_t v : values) {
      auto s = makeTestSample(0, v);
      ASSERT_EQ(1, write(s.get())) << failReason;
    }
    finishAll();
  }
  // One run: the sequence numbers handed out, or -1 appended when a call failed.
  std::vector<int64_t> run(PRESWriterHistoryQueryIterator *it, int limit = 1000) {
    std::vector<int64_t> got;
    // An empty result can mean nothing there or a failed begin. Neither is followed by end, since
    // no iteration was opened.
    if (!PRESWriterHistoryQueryIterator_begin(it)) return got;
    // Stopping at the limit makes no further next call, so the position stays on the last sample
    // handed out.
    for (int i = 0; i < limit; ++i) {
      ZOVA_WriterHistory_Sample *s = nullptr;
      if (!PRESWriterHistoryQueryIterator_next(it, &s)) {
        got.push_back(-1);
        break;
      }
      // Success with a null sample is how next says that the run is over.
      if (s == nullptr) break;
      got.push_back(REDASequenceNumber_toInt64(s->sn));
    }
    // Also reached after a failed next, so every successful begin is paired with one end.
    EXPECT_EQ(1, PRESWriterHistoryQueryIterator_end(it));
    return got;
  }

  ValueAbove above;
  PRESContentFilterPolicy policy{};
};

TEST_F(QueryIteratorTest, EmptySessionBeginsNothingAndSilently) {
  PresLogCapture log;
  PRESWriterHistoryQueryIterator it{};
  ASSERT_EQ(1, PRESWriterHistoryDriver_createQueryIterator(driver, &it, &policy, 0));
  EXPECT_EQ(0, REDASequenceNumber_toInt64(it.currentSn));
  // The variable outlives each test, so it is reset to be sure that the 7 below comes from this
  // begin.
  lastBeginCode = -1;
  int failed = -1;
  EXPECT_EQ(0, PRESWriterHistoryQueryIterator_begin(&it, &failed));
  EXPECT_EQ(7, lastBeginCode) << "the history's answer for nothing there";
  EXPECT_EQ(0, failed) << "nothing there is no failure";
  EXPECT_FALSE(log.contains("begin_sample_iteration")) << log.text();
  // Nothing fetched: the position is where it was.
  EXPECT_EQ(0, REDASequenceNumber_toInt64(it.currentSn));
}

TEST_F(QueryIteratorTest, HandsOutPassingSamplesUpToTheLastAvailableAtCreation) {
  writeValues({5, 11, 20, 3, 12});
  PRESWriterHistoryQueryIterator it{};
  ASSERT_EQ(1, PRESWriterHistoryDriver_createQueryIterator(driver, &it, &policy, 0));
  EXPECT_EQ(5, REDASequenceNumber_toInt64(it.lastAvailableSn));
  writeValues({30, 40});  // after creation: never the query's
  // Values 5, 11, 20, 3, 12 have the numbers 1 to 5, and 11, 20 and 12 pass. The later 30 and 40
  // would pass too, but their numbers 6 and 7 lie beyond lastAvailableSn.
  EXPECT_EQ((std::vector<int64_t>{2, 3, 5}), run(&it));
  EXPECT_EQ(5, REDASequenceNumber_toInt64(it.currentSn));
  EXPECT_EQ(std::vector<int64_t>{}, run(&it));
}

TEST_F(QueryIteratorTest, UnregisterAndDisposeWithoutDataPassUnfilteredAndEndOfSetIsSkipped) {
  writeValues({1, 2, 3, 4, 50});
  // The history's own records of samples 1 to 4, turned into the kinds under test.
  std::vector<ZOVA_WriterHistory_Sample *> stored;
  ZOVA_WriterHistory_Plugin *p = driver->_whPlugin;
  const REDASequenceNumber first{0, 1};
  ASSERT_EQ(0, p->begin_sample_iteration(p, driver->_whHnd, 0, &first, 1));
  ZOVA_WriterHistory_Sample *s = nullptr;
  while (p->next_sample(p, &s, driver->_whHnd, 0) == 0 && s != nullptr) stored.push_back(s);
  // Ends this direct iteration before the query starts its own on the same session. The stored
  // pointers are used afterwards, which relies on the history keeping every sample in place.
  ASSERT_EQ(0, p->end_sample_iteration(p, driver->_whHnd, 0));
  ASSERT_EQ(5u, stored.size());
  const uint32_t length = stored[0]->serializedData[0].buffer.length;
  stored[0]->kind = ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE;
  // The zero length is what makes this a sample without data; the kind alone is not enough, as the
  // third sample shows.
  stored[0]->serializedData[0].buffer.length = 0;
  stored[1]->kind = ZOVA_WRITERHISTORY_DISPOSE_SAMPLE;
  stored[1]->serializedData[0].buffer.length = 0;
  stored[2]->kind = ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE;  // evaluated like data: 3 fails
  stored[3]->kind = ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE;

  PRESWriterHistoryQueryIterator it{};
  ASSERT_EQ(1, PRESWriterHistoryDriver_createQueryIterator(driver, &it, &policy, 0));
  // Samples 1 and 2 pass although their values are below the bound, 3 is evaluated and fails, 4 is
  // skipped, and 5 passes with 50.
  EXPECT_EQ((std::vector<int64_t>{1, 2, 5}), run(&it));
  EXPECT_EQ(2, above.calls);  // samples 3 and 5 only
  // The lengths were changed in the history's own records, so they are put back before the fixture
  // is torn down.
  stored[0]->serializedData[0].buffer.length = length;
  stored[1]->serializedData[0].buffer.length = length;
}

TEST_F(QueryIteratorTest, StepBackHandsOutTheLastSampleAgain) {
  writeValues({11, 12, 13});
  PRESWriterHistoryQueryIterator it{};
  ASSERT_EQ(1, PRESWriterHistoryDriver_createQueryIterator(driver, &it, &policy, 0));
  // The limit of 2 leaves the position at 2; stepping back makes it 1, and the next run starts
  // with sample 2 again.
  EXPECT_EQ((std::vector<int64_t>{1, 2}), run(&it, 2));
  PRESWriterHistoryQueryIterator_stepBack(&it);  // sample 2 fetched but not sent
  EXPECT_EQ((std::vector<int64_t>{2, 3}), run(&it));
}

TEST_F(QueryIteratorTest, StepBackAtZeroGivesMinusOneAndTheNextRunStartsAtZero) {
  PRESWriterHistoryQueryIterator it{};
  ASSERT_EQ(1, PRESWriterHistoryDriver_createQueryIterator(driver, &it, &policy, 0));
  PRESWriterHistoryQueryIterator_stepBack(&it);
  // The step borrows from the high word: {0, 0} becomes {-1, 0xFFFFFFFF}, which is -1 as one
  // 64-bit number.
  EXPECT_EQ(-1, it.currentSn.high);
  EXPECT_EQ(0xFFFFFFFFu, it.currentSn.low);
  // 7 is the history's answer for nothing there, and even then begin must leave the position at
  // -1.
  wrapped.failing["begin_sample_iteration"] = 7;
  EXPECT_EQ(0, PRESWriterHistoryQueryIterator_begin(&it));
  EXPECT_EQ(-1, REDASequenceNumber_toInt64(it.currentSn));
}

TEST_F(QueryIteratorTest, FailedBeginKeepsThePositionSoARetryLosesNoSample) {
  writeValues({11, 12, 13});
  PRESWriterHistoryQueryIterator it{};
  ASSERT_EQ(1, PRESWriterHistoryDriver_createQueryIterator(driver, &it, &policy, 0));
  EXPECT_EQ((std::vector<int64_t>{1}), run(&it, 1));
  {
    PresLogCapture log;
    // Any code other than the 7 for nothing there should do; 1 has to set failed and be logged.
    wrapped.failing["begin_sample_iteration"] = 1;
    int failed = 0;
    EXPECT_EQ(0, PRESWriterHistoryQueryIterator_begin(&it, &failed));
    EXPECT_EQ(1, failed) << "told apart from a history with nothing there";
    EXPECT_TRUE(log.contains("begin_sample_iteration")) << log.text();
    wrapped.failing.clear();
  }
  EXPECT_EQ(1, REDASequenceNumber_toInt64(it.currentSn));
  // The position was still 1 after the failed begin, so the retry goes on with 2 and skips
  // nothing.
  EXPECT_EQ((std::vector<int64_t>{2, 3}), run(&it));
}

TEST_F(QueryIteratorTest, PluginFailuresAreReportedAndPreconditionsChecked) {
  writeValues({11});
  PRESWriterHistoryQueryIterator it{};
  PresLogCapture log;
  wrapped.failing["get_last_available_sn"] = 1;
  EXPECT_EQ(0, PRESWriterHistoryDriver_createQueryIterator(driver, &it, &policy, 0));
  wrapped.failing.clear();
  EXPECT_EQ(0, PRESWriterHistoryDriver_createQueryIterator(nullptr, &it, &policy, 0));
  EXPECT_EQ(0, PRESWriterHistoryDriver_createQueryIterator(driver, nullptr, &policy, 0));
  EXPECT_EQ(0, PRESWriterHistoryDriver_createQueryIterator(driver, &it, nullptr, 0));
  ASSERT_EQ(1, PRESWriterHistoryDriver_createQueryIterator(driver, &it, &policy, 0));
  // A null output pointer is refused, and the iterator can still begin afterwards.
  EXPECT_EQ(0, PRESWriterHistoryQueryIterator_next(&it, nullptr));
  ASSERT_EQ(1, PRESWriterHistoryQueryIterator_begin(&it));
  wrapped.failing["next_sample"] = 1;
  ZOVA_WriterHistory_Sample *s = nullptr;
  EXPECT_EQ(0, PRESWriterHistoryQueryIterator_next(&it, &s));
  EXPECT_TRUE(log.contains("next_sample")) << log.text();
  wrapped.failing.clear();
  wrapped.failing["end_sample_iteration"] = 1;
  // The failing wrapper returns before it reaches the real history, so the iteration opened above
  // is still open there and the last end call closes it.
  EXPECT_EQ(0, PRESWriterHistoryQueryIterator_end(&it));
  EXPECT_TRUE(log.contains("end_sample_iteration")) << log.text();
  wrapped.failing.clear();
  EXPECT_EQ(1, PRESWriterHistoryQueryIterator_end(&it));
}

}  // namespace
}  // namespace korvane::test
