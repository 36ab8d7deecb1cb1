// A participant's registered types edited from several threads at once: each thread registers and
// unregisters its own names while the others do the same, and every object is deleted once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_types.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/object_type_support.h"
#include "object_api/domain/registered_types.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

// Runs DDSRegisteredTypesI from several threads and balances the type-support objects made against
// those deleted. In the first test four threads each register and unregister a name of their own,
// so ownership passes to the container and ends with each unregistration. In the second, two
// threads compete for one name, and only the winning object is handed over while the losers are
// deleted by their makers. The two atomic counters are shared by both tests, and are read only
// after the threads are joined.
std::atomic<int> g_made{0};
std::atomic<int> g_deleted{0};

class CountingTypeSupport : public DDSTypeSupport {
 public:
  CountingTypeSupport() { ++g_made; }
  DDSDataReader *create_datareaderI(DDSDataReader *) override { return nullptr; }
  DDS_ReturnCode_t delete_datareaderI(DDSDataReader *) override { return DDS_RETCODE_OK; }
  DDSDataWriter *create_datawriterI(DDSDataWriter *) override { return nullptr; }
  DDS_ReturnCode_t delete_datawriterI(DDSDataWriter *) override { return DDS_RETCODE_OK; }
  ~CountingTypeSupport() override { ++g_deleted; }
};

TEST(RegisteredTypesConcurrency, ThreadsRegisterAndUnregisterTheirOwnNames) {
  enterEmptyProfileDirectory();
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(factory, nullptr);
  const uint32_t base = claimTestPorts(38000, 64, 16);
  ASSERT_NE(base, 0u);
  DDS_DomainParticipantQos qos;
  ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos, factory, base));
  ASSERT_NO_FATAL_FAILURE(disableTestBuiltinEntities(&qos));
  DDS_DomainParticipant *participant =
      DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(participant, nullptr);
  {
    // The enclosing block ends the container's life before the participant it was built on is
    // deleted.
    DDSRegisteredTypesI types(participant);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // t is captured by value because the loop changes it while earlier threads are already
      // running.
      threads.emplace_back([&, t] {
        // Each thread needs its own plug-in, since it replaces the plug-in's user data on each
        // pass; a shared one could register another thread's object.
        PRESTypePlugin *plugin = DDS_StringPlugin_new();
        ASSERT_NE(plugin, nullptr);
        const std::string name = "T" + std::to_string(t);
        for (int i = 0; i < 100; ++i) {
          auto *object = new CountingTypeSupport();
          PRESTypePlugin_setUserData(plugin, object);
          if (types.register_type(name.c_str(), plugin, nullptr, true, "register_type") != DDS_RETCODE_OK) {
            // A failed registration leaves the object with the caller, so it is freed here to keep
            // the two counters equal.
            delete object;
            ADD_FAILURE() << name << " not registered";
            break;
          }
          // Unregistering also deletes the object, so the next pass starts with the name free and
          // a new object.
          EXPECT_EQ(types.unregister_typeI(name.c_str(), true, "unregister_type"), DDS_RETCODE_OK);
        }
        DDS_StringPlugin_delete(plugin);
      });
    }
    for (auto &th : threads) th.join();
    EXPECT_EQ(types.count(), 0);
  }
  // Four threads times 100 passes make 400 objects, and an equal number of deletions shows that
  // none was leaked or deleted twice.
  EXPECT_EQ(g_made, 400);
  EXPECT_EQ(g_deleted, 400);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory, participant), DDS_RETCODE_OK);
  DDS_DomainParticipantQos_finalize(&qos);
  EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
}

TEST(RegisteredTypesConcurrency, TwoThreadsRegisteringOneNameHandOverOneObject) {
  enterEmptyProfileDirectory();
  // The counters are global and may still hold the totals of the other test.
  g_made = 0;
  g_deleted = 0;
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(factory, nullptr);
  const uint32_t base = claimTestPorts(38000, 64, 16);
  ASSERT_NE(base, 0u);
  DDS_DomainParticipantQos qos;
  ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos, factory, base));
  ASSERT_NO_FATAL_FAILURE(disableTestBuiltinEntities(&qos));
  // Each round uses a new participant, so the race for the first registration of the name is run
  // five times.
  for (int round = 0; round < 5; ++round) {
    DDS_DomainParticipant *participant =
        DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(participant, nullptr);
    DDSRegisteredTypesI types(participant);
    std::atomic<int> recordedCount{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&] {
        PRESTypePlugin *plugin = DDS_StringPlugin_new();
        ASSERT_NE(plugin, nullptr);
        for (int i = 0; i < 100; ++i) {
          auto *object = new CountingTypeSupport();
          PRESTypePlugin_setUserData(plugin, object);
          bool recorded = false;
          // Success alone does not say who owns the object: the call returns OK for a repeated
          // name too, and recorded tells whether the object was taken over.
          EXPECT_EQ(types.register_type_support("T", plugin, nullptr, &recorded, "register_type"), DDS_RETCODE_OK);
          if (recorded) {
            ++recordedCount;
          } else {
            // In a round of 200 registrations one object is recorded, so the other 199 are freed
            // on this path.
            delete object;
          }
        }
        // The type can still be registered at this point, and unregister_all_types runs later, so
        // the registration has to manage without the caller's plug-in.
        DDS_StringPlugin_delete(plugin);
      });
    }
    for (auto &th : threads) th.join();
    EXPECT_EQ(recordedCount, 1) << "round " << round;
    EXPECT_EQ(types.count(), 1) << "round " << round;
    // The participant's deletion: its one object goes, and the participant can be deleted.
    EXPECT_EQ(types.unregister_all_types("unregister_all_types"), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory, participant), DDS_RETCODE_OK);
  }
  EXPECT_EQ(g_made, 1000);
  // Five rounds of 200 objects make 1000: 199 per round are deleted by the threads and one by
  // unregister_all_types.
  EXPECT_EQ(g_deleted, 1000);
  DDS_DomainParticipantQos_finalize(&qos);
  EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
