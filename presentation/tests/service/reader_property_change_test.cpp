// The reader half of a local endpoint's property change, on the pair's enabled reliable reader
// with its real reliable reader service: a change advances the reader's property-change epoch by
// exactly one and reaches its RTPS reader; a refused immutable change leaves the record, its
// buffers and the epoch as they were; query-condition states are taken for every filter index the
// store reports, the highest included.
#include "presentation/service/reader_property_change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/service/reader_queue_notification.h"
#include "presentation/service/reader_record.h"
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
    ASSERT_NE(nullptr, createPairReader());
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

// The condition update a change ends with: the states of filter indexes 0, 5 and 31 reach the
// reader's entries; an index outside the set keeps its state.
TEST_F(ReaderPropertyChangeTest, QueryConditionStatesOfIndexes0And5And31AreTaken) {
  PRESPsServiceReaderRW *rw = record();
  rw->_queryConditionState.states[1] = 0xAAu;
  uint32_t source[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
  source[0] = (1u << 0) | (1u << 5) | (1u << 31);
  source[1 + 0] = 0x11u;
  source[1 + 1] = 0x77u;  // not in the set
  source[1 + 5] = 0x22u;
  source[1 + 31] = 0x33u;
  PRESPsService_updateReaderConditions(rw, 0, source, false, worker_);
  EXPECT_EQ(0x11u, rw->_queryConditionState.states[0]);
  EXPECT_EQ(0xAAu, rw->_queryConditionState.states[1]);
  EXPECT_EQ(0x22u, rw->_queryConditionState.states[5]);
  EXPECT_EQ(0x33u, rw->_queryConditionState.states[31]);
}

}  // namespace
}  // namespace korvane::test
