// The service's clean-up pass over an enabled unkeyed reader on the injected clock: the samples of
// a writer whose lifespan is one second, received through the service's sample listener, leave
// the reader's queue in one pass once they are a second old, and the reader's read condition,
// triggered by them, stops triggering.
#include <gtest/gtest.h>

#include "presentation/reader/reader_conditions.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/service/core/service_cleanup.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/fixtures/reader_store_creation.h"

namespace korvane::test {
namespace {

constexpr int32_t kUnkeyedReaderKind = 0x04;

class ServiceCleanupReaderTest : public ReaderFixture {
 protected:
  // A reliable unkeyed reader of the subscriber that keeps all samples, with its queue made as
  // enabling makes it, enabled.
  PRESLocalEndpoint *makeUnkeyedReader() {
    PRESPsReaderProperty property;
    PRESPsReaderProperty_initialize(&property);
    property.history.kind = PRES_KEEP_ALL_HISTORY_QOS;
    int failReason = 0;
    PRESLocalEndpoint *e = ops()->createLocalEndpoint(ops(), &failReason, nullptr, subscriber_, &topic_->localTopicWR,
                                                      &typePlugin_, kUnkeyedReaderKind, &property, nullptr, 0,
                                                      worker_);
    EXPECT_NE(e, nullptr) << std::hex << failReason << log_.text();
    if (e == nullptr) return nullptr;
    readers_.push_back(e);
    PRESPsServiceReaderRW *rw = recordOf(e);
    rw->_isReliable = 1;
    rw->_typePlugin = &type_.plugin;
    rw->endpointData = type_.endpointData();
    makeReaderStore(service_, reinterpret_cast<PRESPsReader *>(e), nullptr, nullptr, nullptr, worker_,
                    [](void *store, PRESPsServiceReaderRW *r) { r->_queue = static_cast<PRESPsReaderQueue *>(store); });
    EXPECT_NE(rw->_queue, nullptr) << log_.text();
    if (rw->_queue == nullptr) return nullptr;
    e->parent.state.store(PRES_ENTITY_STATE_ENABLED);
    return e;
  }
  void cleanup() { PRESPsService_cleanup(reinterpret_cast<PRESService *>(service_), worker_); }
};

TEST_F(ServiceCleanupReaderTest, AnUnkeyedReaderLosesItsExpiredSamplesInOnePass) {
  PRESLocalEndpoint *e = makeUnkeyedReader();
  ASSERT_NE(e, nullptr);
  auto *reader = reinterpret_cast<PRESPsReader *>(e);
  PRESCondition *condition = PRESPsReader_createReadCondition(reader, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK,
                                                              PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, worker_);
  ASSERT_NE(condition, nullptr) << log_.text();
  EXPECT_EQ(0, PRESCondition_get_trigger_value(condition, worker_));

  remoteWriterLifespan_ = QEXNtpTime{1, 0};
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w, e);
  ASSERT_NE(matchOf(match)._readerQueueRemoteWriterQueue, nullptr) << "the match holds the reader queue's queue";
  for (int64_t sn = 1; sn <= 3; ++sn) ASSERT_EQ(1, deliver(match, sn, 1, static_cast<int32_t>(sn))) << log_.text();
  PRESPsReaderQueue *queue = recordOf(e)->_queue;
  ASSERT_EQ(3, queue->_sampleCount);
  EXPECT_EQ(1, PRESCondition_get_trigger_value(condition, worker_)) << "the samples trigger the read condition";

  cleanup();
  EXPECT_EQ(3, queue->_sampleCount) << "nothing has expired yet";
  EXPECT_EQ(1, PRESCondition_get_trigger_value(condition, worker_));
  advance(0, 0x80000000u);
  cleanup();
  EXPECT_EQ(3, queue->_sampleCount) << "half a second old";
  advance(0, 0x80000000u);
  cleanup();
  EXPECT_EQ(0, queue->_sampleCount) << "one pass drops all three";
  EXPECT_EQ(0u, recordOf(e)->_readConditionState.currentState);
  EXPECT_EQ(0, PRESCondition_get_trigger_value(condition, worker_)) << "nothing left for the read condition";
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader, condition, worker_)) << log_.text();
}

}  // namespace
}  // namespace korvane::test
