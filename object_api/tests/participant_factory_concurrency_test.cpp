// The participant factory's singleton under threads that all make the first call at once, and
// that finalize and make it again; its listing while another thread creates and deletes.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "api/tests/domain/participant_factory_fixture.h"
#include "korvane/object_participant_factory.h"
#include "object_api/tests/domain_participant_fixture.h"

namespace korvane::test {
namespace {

TEST(ParticipantFactoryConcurrency, EightFirstCallersGetOneFactory) {
  enterEmptyProfileDirectory();
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> ready{0};
    std::vector<DDSDomainParticipantFactory *> got(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        ++ready;
        while (ready.load() < 8) {
        }
        got[t] = DDSDomainParticipantFactory::get_instance();
        // Every caller can use what it got at once.
        EXPECT_NE(got[t] != nullptr ? got[t]->get_c_factoryI() : nullptr, nullptr);
      });
    }
    for (auto &th : threads) th.join();
    const std::set<DDSDomainParticipantFactory *> distinct(got.begin(), got.end());
    ASSERT_EQ(distinct.size(), 1u) << "round " << round;
    ASSERT_NE(*distinct.begin(), nullptr);
    ASSERT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
  }
}

using ParticipantListingConcurrencyTest = DomainParticipantFixture;

// 1,000 listings while another thread creates and deletes a participant: each listing fills and
// converts what it found under the factory's lock, so it never meets a participant half built or
// freed (a listing converted outside the lock read freed or unconstructed wrappers).
TEST_F(ParticipantListingConcurrencyTest, ListingWhileAnotherThreadCreatesStaysWhole) {
  DDSDomainParticipant *kept = create(qos_);
  ASSERT_NE(kept, nullptr);
  std::atomic<bool> done{false};
  std::thread creator([&] {
    for (int i = 0; i < 3; ++i) {
      DDSDomainParticipant *p = factory_->create_participant(0, qos_, nullptr, DDS_STATUS_MASK_NONE);
      EXPECT_NE(p, nullptr);
      if (p != nullptr) {
        EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
      }
    }
    done = true;
  });
  for (int i = 0; i < 1000 || !done; ++i) {
    DDSDomainParticipantSeq seq;
    const DDS_ReturnCode_t rc = factory_->get_participants(seq);
    ASSERT_EQ(rc, DDS_RETCODE_OK);
    const DDS_Long length = DDSDomainParticipantSeq_get_length(&seq);
    ASSERT_GE(length, 1);
    ASSERT_LE(length, 2);
    bool found = false;
    for (DDS_Long k = 0; k < length; ++k) found = found || *DDSDomainParticipantSeq_get_reference(&seq, k) == kept;
    ASSERT_TRUE(found);
  }
  creator.join();
}

}  // namespace
}  // namespace korvane::test
