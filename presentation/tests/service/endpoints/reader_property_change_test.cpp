// The reader half of a local endpoint's property change, on the pair's enabled reliable reader
// with its real reliable reader service: a change advances the reader's property-change epoch by
// exactly one and reaches its RTPS reader; a refused immutable change leaves the record, its
// buffers and the epoch as they were; query-condition states are taken for every filter index the
// unkeyed reader's queue lists, the lowest to the highest.
#include "presentation/service/endpoints/reader_property_change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_filters.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/service/service_fixture.h"
#include "protocol/sr_reader_service.h"

namespace korvane::test {
namespace {

// What the reliable reader service was given by setReaderProperty.
struct PushedReaderProperty {
  uint32_t objectId;
  QEXNtpTime nackPeriod;
  int32_t reserved;
};

class ReaderPropertyChangeTest : public ParticipantPairTest {
 protected:
  void SetUp() override {
    ParticipantPairTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, createReader());
    ASSERT_NO_FATAL_FAILURE(enableSideEndpoints(&b_));
    // The reliable reader service's own setReaderProperty, seen on the way.
    current_ = this;
    COMMENDReaderService &srr = b_.service->_srReaderService->methods;
    original_ = srr.setReaderProperty;
    srr.setReaderProperty = [](COMMENDReaderService *me, uint32_t readerOid,
                               const COMMENDSrReaderServiceReaderProperty *property, REDAWorker *worker) {
      current_->pushed_.push_back({readerOid, property->nackPeriod, property->reserved});
      return current_->original_(me, readerOid, property, worker);
    };
  }
  void TearDown() override {
    if (original_ != nullptr) b_.service->_srReaderService->methods.setReaderProperty = original_;
    current_ = nullptr;
    ParticipantPairTest::TearDown();
  }
  virtual PRESLocalEndpoint *createReader() { return createPairReader(); }
  PRESPsReaderProperty readerProperty(EndpointBuffers *room) {
    PRESPsReaderProperty r;
    PRESPsReaderProperty_initialize(&r);
    room->attach(&r.subscriptionName, &r.userData, &r.property);
    EXPECT_EQ(1, b_.ops()->getLocalEndpointProperty(b_.ops(), &r, b_.endpoint, worker_)) << log_.text();
    return r;
  }
  int setProperty(const PRESPsReaderProperty &r, int *failReason = nullptr) {
    return b_.ops()->setLocalEndpointProperty(b_.ops(), failReason, b_.endpoint, &r, worker_);
  }
  PRESPsServiceReaderRW *record() {
    return reinterpret_cast<PRESPsServiceReaderRW *>(reinterpret_cast<char *>(b_.endpoint) -
                                                     offsetof(PRESPsServiceReaderRW, endpoint));
  }
  int32_t userDataBuffersInUse() {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(b_.service->pools.readerUserDataBufferPool, &info);
    return info.buffersInUse;
  }

  decltype(COMMENDReaderService::setReaderProperty) original_ = nullptr;
  std::vector<PushedReaderProperty> pushed_;
  char userData_[8] = "cocoa";
  static inline ReaderPropertyChangeTest *current_ = nullptr;
};

TEST_F(ReaderPropertyChangeTest, AChangeAdvancesTheEpochByOneAndReachesTheReliableReader) {
  const int64_t epoch = record()->_propertyChangeEpoch;
  const int changed = b_.configListener.count("changed");
  EndpointBuffers room;
  PRESPsReaderProperty r = readerProperty(&room);
  r.protocol.rtpsReliableReader.nackPeriod = {2, 0x80000000u};
  int failReason = 0;
  ASSERT_EQ(1, setProperty(r, &failReason)) << std::hex << failReason << "\n" << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(epoch + 1, record()->_propertyChangeEpoch);
  ASSERT_EQ(1u, pushed_.size()) << log_.text();
  EXPECT_EQ(b_.endpoint->parent.guid.objectId, pushed_[0].objectId);
  EXPECT_EQ(2, pushed_[0].nackPeriod.sec);
  EXPECT_EQ(0x80000000u, pushed_[0].nackPeriod.frac);
  EXPECT_EQ(0x7FFFFFFF, pushed_[0].reserved);
  EXPECT_EQ(changed + 1, b_.configListener.count("changed")) << "announced again";

  ASSERT_EQ(1, setProperty(r)) << log_.text();
  EXPECT_EQ(epoch + 2, record()->_propertyChangeEpoch) << "one per change";
}

// The user data goes and the durability (fixed once enabled) changes: the change is refused whole;
// the user data, its buffer and the epoch stay, and nothing reaches the protocol.
TEST_F(ReaderPropertyChangeTest, ARefusedImmutableChangeLeavesRecordBuffersAndEpoch) {
  EndpointBuffers room;
  PRESPsReaderProperty r = readerProperty(&room);
  r.userData = {sizeof userData_, 5, reinterpret_cast<uint8_t *>(userData_)};
  ASSERT_EQ(1, setProperty(r)) << log_.text();
  const int32_t buffers = userDataBuffersInUse();
  const int64_t epoch = record()->_propertyChangeEpoch;
  pushed_.clear();
  EndpointBuffers room2;
  PRESPsReaderProperty refused = readerProperty(&room2);
  refused.userData = {};
  refused.durability.kind = refused.durability.kind == 0 ? 1 : 0;
  int failReason = 0;
  EXPECT_EQ(0, setProperty(refused, &failReason));
  EXPECT_EQ(PRES_RETCODE_IMMUTABLE_POLICY, failReason);
  EndpointBuffers back;
  const PRESPsReaderProperty kept = readerProperty(&back);
  EXPECT_EQ("cocoa", std::string(reinterpret_cast<const char *>(kept.userData._buffer), kept.userData._length));
  EXPECT_EQ(r.durability.kind, kept.durability.kind);
  EXPECT_EQ(buffers, userDataBuffersInUse());
  EXPECT_EQ(epoch, record()->_propertyChangeEpoch);
  EXPECT_TRUE(pushed_.empty());
}

// The pair's reader unkeyed (a plain queue) with room for 32 query-condition filters.
class UnkeyedReaderPropertyChangeTest : public ReaderPropertyChangeTest {
 protected:
  static int passAll(void *, void *, const void *, const void *) { return 1; }
  UnkeyedReaderPropertyChangeTest() { pairReaderQueryFilters_ = 32; }
  PRESLocalEndpoint *createReader() override {
    return createPairReader(nullptr, nullptr, nullptr, kUnkeyedReaderKind);
  }
  static constexpr int32_t kUnkeyedReaderKind = 0x04;
};

// The condition update a change ends with takes the state of every filter the queue lists, from
// the lowest index to the highest, each from its own word: 0, 5 and 31 get their own counts' state,
// also a state of 0 (a filter whose last passing sample went); an index the queue does not list
// keeps its state.
TEST_F(UnkeyedReaderPropertyChangeTest, QueryConditionStatesOfIndexes0And5And31AreTaken) {
  PRESPsServiceReaderRW *rw = record();
  PRESPsReaderQueue *queue = rw->_queue;
  ASSERT_NE(nullptr, queue) << log_.text();
  const int indexes[] = {0, 5, 31};
  for (int i : indexes) {
    PRESPsReaderQueue_addQueryConditionFilter(queue, i, nullptr, nullptr, passAll, nullptr, nullptr, 0, nullptr,
                                              nullptr);
  }
  ASSERT_EQ((1u << 0) | (1u << 5) | (1u << 31), queue->_queryConditionFilterMask) << log_.text();
  // As if index 0 held a NOT_READ sample, 5 a READ one and 31 none any more; the queue is alive.
  queue->_viewState = 1;
  queue->_instanceState = 1;
  queue->_queryConditionFilterInfo[0].notReadCount = 1;
  queue->_queryConditionFilterInfo[5].readCount = 1;
  const uint32_t expected[] = {PRESReadCondition_computeQueueState(0, 1, 1, 1, static_cast<uint32_t>(queue->_queueKind)),
                               PRESReadCondition_computeQueueState(1, 0, 1, 1, static_cast<uint32_t>(queue->_queueKind)),
                               0u};
  ASSERT_NE(0u, expected[0]);
  ASSERT_NE(0u, expected[1]);
  ASSERT_NE(expected[0], expected[1]);
  for (int i : indexes) rw->_queryConditionState.states[i] = 0xAAu;
  rw->_queryConditionState.states[1] = 0xBBu;

  EndpointBuffers room;
  int failReason = 0;
  ASSERT_EQ(1, setProperty(readerProperty(&room), &failReason)) << std::hex << failReason << "\n" << log_.text();
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(expected[k], rw->_queryConditionState.states[indexes[k]]) << "index " << indexes[k];
  }
  EXPECT_EQ(0xBBu, rw->_queryConditionState.states[1]) << "not listed";
  for (int i : indexes) PRESPsReaderQueue_removeQueryConditionFilter(queue, i);
}

}  // namespace
}  // namespace korvane::test
