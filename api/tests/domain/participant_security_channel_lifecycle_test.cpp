// The security channel over a presentation participant record with a recording service whose
// built-in channel forwarder is the test generic message forwarder: creation with its two pools,
// the refusals of creation (each undone), enabling without the channel's writers, shutdown and
// finalization, and the heap-failure sweep of the creation.
#include "api/domain/participant_security_channel.h"

#include <gtest/gtest.h>

#include "api/tests/api_log_capture.h"
#include "platform/tests/heap_failure.h"
#include "presentation/participant/participant_services.h"
#include "presentation/tests/fixtures/generic_message_forwarder.h"
#include "presentation/tests/participant_harness.h"

namespace {

// SetUp registers the service under this id and initialize passes it by default, so a creation
// with another id, such as 9, finds no service.
constexpr int32_t kServiceId = 1;

// SetUp registers the service but creates no channel: a test calls initialize itself and may
// finalize too. TearDown finalizes again whatever the test did, which relies on finalizeI
// accepting an empty record.
class TrustPluginsChannelTest : public korvane::test::ParticipantRecordTest {
 protected:
  TrustPluginsChannelTest() { withRemoteTables_ = false; }
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone; without this check the
    // lines below would go on with a participant that may not be set up.
    if (HasFatalFailure()) return;
    service_.forwarder = &forwarder_.record;
    ASSERT_EQ(1, PRESParticipant_assertService(me_.get(), kServiceId, service_.service(), worker_));
  }
  void TearDown() override {
    // The channel goes first, while its participant, its service and the worker still exist.
    DDS_DomainParticipantTrustPluginsChannel_finalizeI(&channel_, worker_);
    EXPECT_EQ(1, PRESParticipant_removeService(me_.get(), nullptr, kServiceId, worker_));
    ParticipantRecordTest::TearDown();
  }
  DDS_ReturnCode_t initialize(DDS_Long serviceId = kServiceId) {
    // The facade and the group areas are only tested for null.
    return DDS_DomainParticipantTrustPluginsChannel_initialize(&channel_, &qos_, serviceId, me_.get(), &facade_,
                                                               me_->tableEa, me_->tableEa, worker_);
  }
  void expectEmpty() {
    EXPECT_EQ(channel_.participant, nullptr);
    EXPECT_EQ(channel_.genericMessagePool, nullptr);
    EXPECT_EQ(channel_.dataHolderPool, nullptr);
    EXPECT_EQ(channel_._channel, nullptr);
  }

  // Declared before service_, which takes its address: members are built in this order and
  // destroyed in reverse, so the journal outlives the service.
  std::vector<std::string> journal_;
  korvane::test::RecordingPubSubService service_{"ps", &journal_};
  korvane::test::GenericMessageForwarder forwarder_;
  COMMENDFacade facade_{};
  DDS_DomainParticipantQos qos_;
  // Zeroed, so that TearDown can finalize it even when a test never got a channel.
  DDS_DomainParticipantTrustPluginsChannel channel_{};
};

TEST_F(TrustPluginsChannelTest, CreatesItsPoolsAndTheChannelOverThem) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  EXPECT_EQ(channel_.participant, me_.get());
  ASSERT_NE(channel_._channel, nullptr);
  ASSERT_NE(channel_.genericMessagePool, nullptr);
  ASSERT_NE(channel_.dataHolderPool, nullptr);
  // The channel hands the forwarder the record's own pools.
  EXPECT_EQ(channel_._channel->participantGenericMessagePool.participant, me_.get());
  EXPECT_EQ(channel_._channel->participantGenericMessagePool.genericMessagePool, channel_.genericMessagePool);
  EXPECT_EQ(channel_._channel->participantGenericMessagePool.dataHolderPool, channel_.dataHolderPool);
  EXPECT_EQ(channel_._channel->serviceId, kServiceId);
  // Data holders hold pointers: their buffers are aligned for them.
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(channel_.dataHolderPool, &info);
  EXPECT_GE(info.bufferAlignment, static_cast<int32_t>(alignof(DDS_DataHolder)));
  REDAFastBufferPool_getInfo(channel_.genericMessagePool, &info);
  EXPECT_EQ(info.bufferSize, static_cast<int32_t>(sizeof(DDS_ParticipantGenericMessage)));
  EXPECT_EQ(info.bufferCount, 2);

  // The record serves as the pool record of the sample plug-ins.
  auto *pool = reinterpret_cast<PRESParticipantGenericMessagePool *>(&channel_);
  // The cast relies on the channel record beginning with participant, genericMessagePool and
  // dataHolderPool, laid out as in the pool record; moving those fields would hand the plug-in
  // wrong pointers.
  DDS_ParticipantGenericMessage *m = DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_getSampleFromPool(pool, 2);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->message_class_id, "com.qex.sec.auth.request");
  // The sample goes back before finalizeI gives up the pools it came from.
  DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_return_sample(2, pool, m, DDS_BOOLEAN_FALSE);

  {
    // Without the channel's writers among the built-in entities, enabling fails.
    korvane::test::ApiLogCapture log;
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DomainParticipantTrustPluginsChannel_enableI(&channel_, me_.get(), worker_));
    EXPECT_TRUE(log.contains("!enable security channel")) << log.text();
  }
  // A failed enabling must not stand in the way of the ordinary end: shutdown first, then
  // finalization.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantTrustPluginsChannel_shutdownI(&channel_, worker_));
  DDS_DomainParticipantTrustPluginsChannel_finalizeI(&channel_, worker_);
  expectEmpty();
}

TEST_F(TrustPluginsChannelTest, AFailedCreationLeavesAnEmptyRecord) {
  korvane::test::ApiLogCapture log;
  // The arguments themselves are acceptable, so the result is the general error and not
  // BAD_PARAMETER.
  EXPECT_EQ(DDS_RETCODE_ERROR, initialize(9));
  EXPECT_TRUE(log.contains("!create security channel")) << log.text();
  expectEmpty();
  log.clear();
  // One argument is null and the rest are valid, so the logged condition points to that argument.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER,
            DDS_DomainParticipantTrustPluginsChannel_initialize(&channel_, &qos_, kServiceId, me_.get(), &facade_,
                                                                nullptr, me_->tableEa, worker_));
  EXPECT_TRUE(log.contains("readerGroupEA == (0)")) << log.text();
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER,
            DDS_DomainParticipantTrustPluginsChannel_initialize(&channel_, &qos_, kServiceId, me_.get(), &facade_,
                                                                me_->tableEa, me_->tableEa, nullptr));
  EXPECT_TRUE(log.contains("worker == (0)")) << log.text();
}

TEST_F(TrustPluginsChannelTest, EveryAllocationFailureOfTheCreationIsUndone) {
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  const int64_t count = korvane::test::countAllocations([&] {
    result = initialize();
    // Finalizing here empties the record, so the sweep below starts from the same state as this
    // counted run.
    DDS_DomainParticipantTrustPluginsChannel_finalizeI(&channel_, worker_);
  });
  ASSERT_EQ(result, DDS_RETCODE_OK);
  // Keeps the sweep from passing without having tried anything.
  ASSERT_GT(count, 2);
  for (int64_t n = 0; n < count; ++n) {
    SCOPED_TRACE(n);
    // Read anew in each round, so a leak is reported at the allocation n that caused it and not
    // again in later rounds.
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    EXPECT_TRUE(korvane::test::failAllocation(n, [&] { result = initialize(); }));
    EXPECT_EQ(result, DDS_RETCODE_ERROR);
    // No finalizeI runs between rounds: creation has to clean up after itself, or the next round
    // would start on leftover pointers.
    expectEmpty();
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before);
  }
}

}  // namespace
