// The simple endpoint discovery plug-in's creation failing part-way, on a whole threaded participant
// with participant discovery: what the creation made in the participant (its types, topics, groups
// and endpoints, which the participant's destruction of its entities keeps as the middleware's own)
// is gone again, so that the participant shuts down and is deleted, and the memory and threads of
// the round are given back.
#include <gtest/gtest.h>

#include <string>

#include "discovery/manager/plugin_manager.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/tests/fixtures/discovery_harness.h"
#include "discovery/tests/fixtures/manager_fixture.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/service/core/ps_service.h"
#include "testsupport/proc_counters.h"

namespace korvane::test {
namespace {


// The records of one of the service's tables, through the worker's cursor.
int recordCount(REDACursorPerWorker *perWorker, REDAWorker *worker) {
  REDACursor *c = DISCPluginManager_startCursor(perWorker, "test", 0, "test", worker);
  if (c == nullptr) return -1;
  int n = 0;
  REDACursor_gotoTop(c);
  while (REDACursor_gotoNext(c)) ++n;
  REDACursor_finish(c);
  return n;
}

// The local groups and endpoints of the participant's service.
struct ServiceEntities {
  int writerGroups, readerGroups, writers, readers;
  bool operator==(const ServiceEntities &) const = default;
};
std::ostream &operator<<(std::ostream &o, const ServiceEntities &e) {
  return o << e.writerGroups << " writer groups, " << e.readerGroups << " reader groups, " << e.writers
           << " writers, " << e.readers << " readers";
}
ServiceEntities entitiesOf(const DiscoveryParticipant &p) {
  const PRESPsServiceTables &t = p.service->tables;
  return {recordCount(t.writerGroupCursor[0], p.worker), recordCount(t.readerGroupCursor[0], p.worker),
          recordCount(t.writerCursor[0], p.worker), recordCount(t.readerCursor[0], p.worker)};
}

// With authentication on (the parameter) the creation also makes the secure topics and endpoints.
class SedpCreationUndo : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      security_.forwarder = &suite_.table;
      settings_.security = &security_;
    }
    const uint32_t base = DiscoveryHarness_claimTestPorts();
    ASSERT_NE(0u, base) << "no free test ports";
    settings_.prefix = {0x0A0B0C0D, 0x01020304, 0x55667788};
    settings_.ports = DiscoveryHarness_testPorts(base, 0);
    settings_.domainBroadcast = false;
    settings_.participantDiscoveryOnly = true;
  }

  // A participant with participant discovery (no endpoint discovery), not enabled.
  void createParticipant() {
    const char *failed = DiscoveryHarness_create(&p_, settings_);
    ASSERT_EQ(nullptr, failed) << failed;
  }

  DISCSimpleEndpointDiscoveryPlugin *createPlugin() {
    DISCSimpleEndpointDiscoveryPluginProperty property;
    DiscoveryHarness_fillEndpointDiscoveryProperty(&property, settings_, kDiscoveryHarnessServiceId);
    return DISCSimpleEndpointDiscoveryPlugin_new(p_.participant, p_.endpointReaderGroupEa, p_.endpointWriterGroupEa,
                                                 &property, p_.manager, p_.worker);
  }

  // The participant's teardown; the name of the step that failed, or nullptr.
  const char *destroyParticipant() { return DiscoveryHarness_destroy(&p_); }

  disctest::DiscLogCapture log_;
  RecordingSecurityForwarder suite_;
  PRESParticipantSecurity security_{};
  DiscoveryHarnessSettings settings_;
  DiscoveryParticipant p_;
};

// Every allocation of the creation failing in turn, on the calling thread (the participant's own
// threads allocate undisturbed): the creation says so, leaves no topic, type, group or endpoint of
// its own in the participant, and the participant then shuts down and is deleted with nothing left
// allocated and no thread left running.
TEST_P(SedpCreationUndo, AFailureAtAnyAllocationLeavesAParticipantThatShutsDownAndIsDeleted) {
  // Two whole rounds first: the process-wide type plug-ins are made by the first creation, and
  // what logging and the participant make once per process exists after it; the second counts the
  // creation's allocations.
  int64_t made = 0;
  for (int round = 0; round < 2; ++round) {
    ASSERT_NO_FATAL_FAILURE(createParticipant());
    DISCSimpleEndpointDiscoveryPlugin *plugin = nullptr;
    made = countAllocations([&] { plugin = createPlugin(); });
    ASSERT_NE(nullptr, plugin) << log_.text();
    p_.endpointDiscovery = plugin;
    ASSERT_EQ(GetParam(), plugin->_securePublicationAnnouncer != nullptr);
    const char *failed = destroyParticipant();
    ASSERT_EQ(nullptr, failed) << failed << "\n" << log_.text();
  }
  ASSERT_GT(made, 20);

  int failures = 0;
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(made));
    const int64_t heapBefore = QEXOsapiHeap_g_outstandingAllocations.load();
    const int threadsBefore = threadCount();
    ASSERT_NO_FATAL_FAILURE(createParticipant());
    ASSERT_GT(threadCount(), threadsBefore);  // the participant's own threads run
    const ServiceEntities before = entitiesOf(p_);
    DISCSimpleEndpointDiscoveryPlugin *plugin = nullptr;
    ASSERT_TRUE(failAllocation(n, [&] { plugin = createPlugin(); }));
    if (plugin != nullptr) {
      p_.endpointDiscovery = plugin;  // an allocation whose failure the creation absorbs
    } else {
      ++failures;
      for (const char *topic : {DISC_SEDP_PUBLICATION_TOPIC_NAME, DISC_SEDP_SUBSCRIPTION_TOPIC_NAME,
                                DISC_SEDP_SECURE_PUBLICATION_TOPIC_NAME, DISC_SEDP_SECURE_SUBSCRIPTION_TOPIC_NAME}) {
        EXPECT_EQ(nullptr, PRESParticipant_lookupTopic(p_.participant, topic, p_.worker)) << topic;
      }
      for (const char *type : {DISC_SEDP_PUBLICATION_TYPE_NAME, DISC_SEDP_SUBSCRIPTION_TYPE_NAME}) {
        EXPECT_EQ(nullptr, PRESParticipant_lookupTypePlugin(p_.participant, type, p_.worker)) << type;
      }
      EXPECT_EQ(before, entitiesOf(p_));
    }
    const char *failed = destroyParticipant();
    EXPECT_EQ(nullptr, failed) << failed << "\n" << log_.text();
    EXPECT_EQ(heapBefore, QEXOsapiHeap_g_outstandingAllocations.load());
    EXPECT_EQ(threadsBefore, threadCountSettledAt(threadsBefore));
    if (HasFailure()) break;
    log_.clear();
  }
  EXPECT_GT(failures, made / 2);
}

INSTANTIATE_TEST_SUITE_P(Authentication, SedpCreationUndo, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "On" : "Off"; });

}  // namespace
}  // namespace korvane::test
