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

// Two threads' first registrations of one name against a fresh participant, a hundred times over:
// one of them records the name, and each participant then deletes (a second record of the name
// would leave a node whose unregistration fails and a participant that can never be deleted).
TEST_F(DomainParticipantConcurrencyTest, FirstRegistrationsOfOneNameLetEveryParticipantDelete) {
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    DDSDomainParticipant *p = create(qos_);
    ASSERT_NE(p, nullptr);
    std::atomic<int> failures{0};
    std::thread first([&] { if (DDSOctetsTypeSupport::register_type(p, "Raced") != DDS_RETCODE_OK) ++failures; });
    std::thread second([&] { if (DDSOctetsTypeSupport::register_type(p, "Raced") != DDS_RETCODE_OK) ++failures; });
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(implOf(p)->registered_type_countI(), 10);
    ASSERT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
    forget(p);
  }
}

// The participant's own unregistration called directly, with no lock held by the caller, while
// another thread registers and unregisters through a type support: the list stays whole.
TEST_F(DomainParticipantConcurrencyTest, DirectUnregistrationsKeepTheListWhole) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  std::atomic<int> failures{0};
  std::thread direct([&] {
    for (int i = 0; i < 200; ++i) {
      if (DDSOctetsTypeSupport::register_type(p, "Direct") != DDS_RETCODE_OK) ++failures;
      if (p->unregister_type("Direct") != DDS_RETCODE_OK) ++failures;
    }
  });
  std::thread supported([&] {
    for (int i = 0; i < 200; ++i) {
      if (DDSKeyedOctetsTypeSupport::register_type(p, "Supported") != DDS_RETCODE_OK) ++failures;
      if (DDSKeyedOctetsTypeSupport::unregister_type(p, "Supported") != DDS_RETCODE_OK) ++failures;
    }
  });
  direct.join();
  supported.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(implOf(p)->registered_type_countI(), 9);
  EXPECT_FALSE(p->is_type_registered("Direct"));
  EXPECT_FALSE(p->is_type_registered("Supported"));
}

}  // namespace
}  // namespace korvane::test
