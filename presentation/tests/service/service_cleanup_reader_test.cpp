// The clean-up pass's step for an unkeyed reader, over a real reader queue on the injected clock:
// the samples of a writer whose lifespan ran out leave the queue in one pass, and the reader's
// read-condition state, which its read conditions follow, no longer shows them. A reader whose
// samples have not expired keeps them.
#include <gtest/gtest.h>

#include "presentation/service/reader_record.h"
#include "presentation/service/service_cleanup.h"
#include "presentation/tests/fixtures/reader_queue_fixture.h"

namespace korvane::test {
namespace {

class ServiceCleanupReaderTest : public ReaderQueueTest {
 protected:
  // The reader record the pass finds: an unkeyed reader (kind 0x04) holding the fixture's queue.
  void attachReader() {
    reader_._parent.parent.guid = prop_.guid;
    reader_._parent.parent.state.store(PRES_ENTITY_STATE_ENABLED);
    record_._endpoint = &reader_;
    record_._queue = queue_;
  }
  void cleanupStep() {
    const QEXNtpTime now = manual_.now;
    PRESPsService_pruneReaderStoreAndUpdateConditions(&record_, &now, worker_);
  }
  PRESPsReader reader_{};
  PRESPsServiceReaderRW record_{};
};

TEST_F(ServiceCleanupReaderTest, AnUnkeyedReaderLosesItsExpiredSamplesInOnePass) {
  keepAll();
  ASSERT_TRUE(create());
  attachReader();
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1, QEXNtpTime{1, 0});
  ASSERT_NE(nullptr, w);
  for (int64_t sn = 1; sn <= 3; ++sn) ASSERT_EQ(1, write(w, sn, static_cast<int32_t>(sn)).dataAvailable) << sn;
  ASSERT_EQ(3, q()._sampleCount);
  cleanupStep();
  EXPECT_EQ(3, q()._sampleCount) << "nothing has expired yet";
  EXPECT_NE(0u, record_._readConditionState.currentState);
  manual_.now.sec += 1;
  cleanupStep();
  EXPECT_EQ(0, q()._sampleCount);
  EXPECT_EQ(0, q()._polledSampleCount);
  EXPECT_EQ(0u, record_._readConditionState.currentState) << "nothing left for a read condition";
  // The oracle recomputes the counts and compares the state word the pass left on the record.
  readConditionState_ = record_._readConditionState.currentState;
  expectOracle("after the pass");
}

}  // namespace
}  // namespace korvane::test
