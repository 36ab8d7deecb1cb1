// Registrations of one name by several threads at once: the question whether the name is new
// and the registration run under one hold of the participant's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "object_api/tests/domain_participant_fixture.h"
#include "object_api/typesupport/builtin_type_supports.h"

namespace korvane::test {
namespace {

using DomainParticipantConcurrencyTest = DomainParticipantFixture;

// Two threads registering one name again and again: the participant owns one object, and every
// surplus object is deleted (the leak check of the address build sees any that is not).
TEST_F(DomainParticipantConcurrencyTest, ConcurrentRegistrationsOfOneNameLeaveOneOwner) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        if (DDSKeyedStringTypeSupport::register_type(p, "Shared") != DDS_RETCODE_OK) ++failures;
      }
    });
  }
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(implOf(p)->registered_type_countI(), 10);
}

}  // namespace
}  // namespace korvane::test
