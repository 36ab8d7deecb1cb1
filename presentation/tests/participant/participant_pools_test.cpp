// The participant's buffer pools: which are made under which property, their buffer sizes, and
// a refused pool leaving none behind.
#include "presentation/participant/participant_pools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "containers/buffer_pool.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/values/sample_hash_list.h"
#include "presentation/tests/pres_log_capture.h"

namespace {

// Runs PRESParticipant_createPools on a bare participant record and checks which pools exist, how
// large their buffers are and how far they grow. The record does not go through
// PRESParticipant_new: only its _property is filled, so a test steers pool creation by changing
// that property first. The fixture deletes the pools after each test, so buffers a test takes must
// be back by then.
class ParticipantPools : public ::testing::Test {
 protected:
  void SetUp() override {
    me_ = std::make_unique<PRESParticipant>();
    PRESParticipantProperty_getDefault(&me_->_property);
  }
  // Runs even when an ASSERT ended the test early, and also after a refused creation, so the
  // deletion has to cope with a record that holds no pools.
  void TearDown() override { PRESParticipant_deletePools(me_.get()); }

  korvane::test::PresLogCapture log_;
  std::unique_ptr<PRESParticipant> me_;
};

TEST_F(ParticipantPools, DefaultPropertyMakesThePoolsWithTheirSizes) {
  ASSERT_EQ(PRESParticipant_createPools(me_.get()), 1) << log_.text();
  EXPECT_EQ(me_->sampleHashPool, nullptr) << "security is off";
  EXPECT_EQ(me_->_securityState.interceptorHandlePool, nullptr);
  EXPECT_EQ(REDAFastBufferPool_getBufferSize(me_->userDataPool), 257);
  EXPECT_EQ(REDAFastBufferPool_getBufferSize(me_->topicDataPool), 256);
  EXPECT_EQ(REDAFastBufferPool_getBufferSize(me_->contentFilterPropertyPool), 256);
  EXPECT_EQ(REDAFastBufferPool_getBufferSize(me_->participantNamePool), 256);
  // Twelve entries of 8 bytes, 96 bytes in one buffer.
  EXPECT_EQ(REDAFastBufferPool_getBufferSize(me_->transportInfoPool), 12 * 8);
  EXPECT_NE(me_->typeObjectSerializationBuffer, nullptr);
  const REDAFastBufferPoolProperty *names = REDAFastBufferPool_getProperty(me_->participantNamePool);
  EXPECT_EQ(names->zeroBufferContent, 1);
  // The table's default growth starts at 8 records and ends at 4096; adding one gives 9 and 4097.
  EXPECT_EQ(names->growth.initial, 9) << "one more than the remote participant table";
  EXPECT_EQ(names->growth.maximal, 4097);
  const REDAFastBufferPoolProperty *transport = REDAFastBufferPool_getProperty(me_->transportInfoPool);
  // This maximum is not the table's plus one, unlike that of the name pool.
  EXPECT_EQ(transport->growth.maximal, -1);
}

// Pools sized for many remote participants make a page of their buffers at once and the rest as
// they are taken, up to the same maximum.
TEST_F(ParticipantPools, PoolsForManyRemoteParticipantsStartWithAPageAndGrowToTheirMaximum) {
  // Starts at 63 and ends at 99, so with the one added the pools are sized for 64 and 100 buffers.
  // Made at once, 64 user data buffers of 257 bytes would take 16448 bytes.
  me_->_property.remoteParticipantTable.growth = {63, 99, -1};
  ASSERT_EQ(PRESParticipant_createPools(me_.get()), 1) << log_.text();
  for (REDAFastBufferPool *pool : {me_->userDataPool, me_->propertyListPool, me_->participantNamePool}) {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pool, &info);
    SCOPED_TRACE(info.bufferSize);
    // The larger of the two limits applies, so a pool whose single buffer exceeds the byte limit
    // may still start with one. The cast keeps the product from overflowing an int.
    EXPECT_LE(static_cast<int64_t>(info.bufferCount) * info.bufferSize,
              std::max<int64_t>(REDA_FAST_BUFFER_POOL_ON_DEMAND_INITIAL_BYTES, info.bufferSize));
    EXPECT_EQ(info.maximalCount, 100);
    std::vector<void *> taken;
    // All buffers are held at the same time, which forces the pool to grow to its full 100; the
    // next request must then get null.
    for (int i = 0; i < 100; ++i) {
      void *b = REDAFastBufferPool_getBuffer(pool);
      ASSERT_NE(b, nullptr) << i;
      taken.push_back(b);
    }
    EXPECT_EQ(REDAFastBufferPool_getBuffer(pool), nullptr) << "the maximum holds";
    for (void *b : taken) REDAFastBufferPool_returnBuffer(pool, b);
  }
}

// A remote participant's full property list (32 entries, 1024 characters of names and values)
// must fit one buffer of its pool: the entries are pointer-sized on this platform.
TEST_F(ParticipantPools, PropertyListBufferHoldsAFullListOfEntriesAndStrings) {
  ASSERT_EQ(PRESParticipant_createPools(me_.get()), 1);
  // Two bytes per entry leave room for the terminators of its name and value: 32 entries add 64,
  // which the string maximum below shows as 1088.
  EXPECT_EQ(REDAFastBufferPool_getBufferSize(me_->propertyListPool),
            static_cast<int32_t>(32 * (sizeof(PRESProperty) + 2) + 1024));
  PRESPropertyQosPolicy seq{};
  ASSERT_EQ(PRESParticipant_getBufferForSequenceProperty(32, 1024, &seq, me_->propertyListPool), 1) << log_.text();
  EXPECT_EQ(seq._string_maximum, 1024u + 64u);
  EXPECT_EQ(PRESParticipant_returnBufferFromSequenceProperty(&seq, me_->propertyListPool), 1);
}

// Security adds the two pools that the default property leaves out, while a zero length drops the
// pool or buffer it sizes. The name pool stays, as none of these settings governs it.
TEST_F(ParticipantPools, ConditionsLeaveOutTheirPools) {
  me_->_property.securityEnabled = 1;
  me_->_property.participantUserDataMaxLength = 0;
  me_->_property.topicDataMaxLength = 0;
  me_->_property.typeObjectMaxSerializedLength = 0;
  me_->_property.participantPropertyListMaxLength = 0;
  me_->_property.transportInfoListMaxLength = 0;
  ASSERT_EQ(PRESParticipant_createPools(me_.get()), 1) << log_.text();
  EXPECT_EQ(REDAFastBufferPool_getBufferSize(me_->sampleHashPool), static_cast<int32_t>(sizeof(PRESSampleHashNode)));
  EXPECT_EQ(REDAFastBufferPool_getBufferSize(me_->_securityState.interceptorHandlePool),
            static_cast<int32_t>(sizeof(PRESRemoteParticipantInterceptorHandleNode)));
  EXPECT_EQ(me_->userDataPool, nullptr);
  EXPECT_EQ(me_->topicDataPool, nullptr);
  EXPECT_EQ(me_->typeObjectSerializationBuffer, nullptr);
  EXPECT_EQ(me_->propertyListPool, nullptr);
  EXPECT_EQ(me_->transportInfoPool, nullptr);
  EXPECT_NE(me_->participantNamePool, nullptr);
}

// Each refusal names its pool and leaves no pool (the leak checker of the sanitizer build sees
// the rest).
TEST_F(ParticipantPools, ARefusedPoolNamesItselfAndLeavesNone) {
  struct Case {
    void (*refuse)(PRESParticipantProperty *);
    const char *name;
  };
  // Static because the lambdas below convert to plain function pointers and so cannot capture a
  // local.
  static REDAFastBufferPoolGrowthProperty s_refused;
  // More buffers at first than at most, which a pool refuses; one added to both still leaves 9
  // above 3.
  s_refused = {8, 2, -1};
  for (const Case &c : {
           Case{[](PRESParticipantProperty *p) { p->remoteParticipantTable.growth = s_refused; },
                "!create remoteParticipantUserDataFastBufferPool"},
           Case{[](PRESParticipantProperty *p) {
                  // With security on, the handle pool meets the refused growth before the user
                  // data pool does, so its name is the one logged.
                  p->securityEnabled = 1;
                  p->remoteParticipantTable.growth = s_refused;
                },
                "!create remoteParticipantInterceptorHandleFastBufferPool"},
           Case{[](PRESParticipantProperty *p) { p->localTopicTable.growth = s_refused; },
                "!create localTopicTopicDataFastBufferPool"},
           Case{[](PRESParticipantProperty *p) {
                  // Topic data uses the same table growth and would be refused first; a zero
                  // length skips it, so the refusal reaches the content filter pool.
                  p->topicDataMaxLength = 0;
                  p->localTopicTable.growth = s_refused;
                },
                "!create contentfilterPropertyPool"},
           Case{[](PRESParticipantProperty *p) {
                  // User data and property list pools also follow this table, so both are left out
                  // to let the name pool be the one refused.
                  p->participantUserDataMaxLength = 0;
                  p->participantPropertyListMaxLength = 0;
                  p->remoteParticipantTable.growth = s_refused;
                },
                "!create remoteParticipantParticipantNameFastBufferPool"},
       }) {
    // The record is reused, so each case starts from the defaults again and does not inherit the
    // zero lengths or security of the one before.
    PRESParticipantProperty_getDefault(&me_->_property);
    c.refuse(&me_->_property);
    log_.clear();
    EXPECT_EQ(PRESParticipant_createPools(me_.get()), 0) << c.name;
    EXPECT_TRUE(log_.contains(c.name)) << log_.text();
    // Null is right both for a pool not reached yet and for one made before the refusal and
    // deleted again.
    EXPECT_EQ(me_->contentFilterPropertyPool, nullptr);
    EXPECT_EQ(me_->userDataPool, nullptr);
    EXPECT_EQ(me_->sampleHashPool, nullptr);
    EXPECT_EQ(me_->typeObjectSerializationBuffer, nullptr);
  }
}

}  // namespace
