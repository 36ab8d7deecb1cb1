// What a whole participant costs to make and to take down through the factory: create_participant
// (enabled at once) and delete_participant, each beside the tests' discovery harness participant
// (its own worker factory, database, UDPv4 on the loopback interface, the participant and endpoint
// discovery plug-ins and the liveliness channel) made, enabled and destroyed in the same run. Both
// use UDPv4 alone on 127.0.0.1 and announce to no one (no multicast, no peers, no domain
// announcements); the created participant's built-in entities are off. Both sides run alternately
// in one benchmark; the counters "create_ratio" and "delete_ratio" are the factory's time over the
// harness's (goal: at most 2 each). Nothing here asserts the goal: the counters show it.
// KORVANE_BENCH_TEST_FIXTURES: the harness is a test fixture and the api's test doubles link in.
// KORVANE_BENCH_OWN_MAIN: main() deletes the factory after the runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "api/domain/participant_factory.h"
#include "discovery/tests/fixtures/discovery_harness.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_transport_qos.h"
#include "testsupport/test_ports.h"

namespace {

using Clock = std::chrono::steady_clock;
using korvane::test::DiscoveryHarness_create;
using korvane::test::DiscoveryHarness_destroy;
using korvane::test::DiscoveryHarness_enable;
using korvane::test::DiscoveryHarnessSettings;
using korvane::test::DiscoveryParticipant;

// A block of 16 ports: the created participant's index 0 at base+10..11, the harness's at
// base+14..15 (the layout of the tests' port blocks).
constexpr uint32_t kPortBlock = 16;

double nanosSince(Clock::time_point from) {
  return std::chrono::duration<double, std::nano>(Clock::now() - from).count();
}

// The created participant's QoS: the factory's default with UDPv4 alone on the loopback
// interface, the test's ports, no peers, no multicast, no domain announcements, built-in
// entities off and quick thread shutdown polling (the harness's threads end as soon as told).
bool participantQos(DDS_DomainParticipantFactory *factory, uint32_t base, DDS_DomainParticipantQos *qos) {
  if (DDS_DomainParticipantFactory_get_default_participant_qos(factory, qos) != DDS_RETCODE_OK) return false;
  qos->wire_protocol.participant_id = 0;
  qos->wire_protocol.rtps_well_known_ports.port_base = static_cast<DDS_Long>(base);
  qos->transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
  if (!DDS_StringSeq_set_length(&qos->discovery.initial_peers, 0)) return false;
  if (!DDS_StringSeq_set_length(&qos->discovery.multicast_receive_addresses, 0)) return false;
  qos->discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
  qos->database.shutdown_cleanup_period = {0, 10000000};
  const char *const properties[][2] = {
      {"dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1"},
      {"dds.transport.UDPv4.builtin.disable_interface_tracking", "1"},
      {"dds.domain_participant.auto_enable_builtin_entities", "false"},
  };
  for (const auto &p : properties) {
    if (DDS_PropertyQosPolicyHelper_assert_property(&qos->property, p[0], p[1], DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
      return false;
    }
  }
  return true;
}

DiscoveryHarnessSettings harnessSettings(uint32_t base) {
  DiscoveryHarnessSettings s;
  s.prefix = {0x4b4f5403, static_cast<uint32_t>(getpid()), 0x3u};
  s.participantIndex = 2;
  s.ports.metatrafficMulticast = base;
  s.ports.userMulticast = base + 1;
  s.ports.metatrafficUnicast = base + 14;
  s.ports.userUnicast = base + 15;
  s.loopbackOnly = true;
  s.domainBroadcast = false;
  return s;
}

}  // namespace

static void BM_CreateAndDeleteParticipantAgainstHarness(benchmark::State &state) {
  const uint32_t base = korvane::test::claimTestPorts(36000, 32, kPortBlock);
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  if (base == 0 || factory == nullptr) {
    state.SkipWithError(base == 0 ? "no free block of test ports" : "no factory");
    return;
  }
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  if (!participantQos(factory, base, &qos)) {
    DDS_DomainParticipantQos_finalize(&qos);
    state.SkipWithError("participant QoS");
    return;
  }
  const DiscoveryHarnessSettings settings = harnessSettings(base);
  double createNs = 0, deleteNs = 0, harnessCreateNs = 0, harnessDestroyNs = 0;
  std::string failed;
  // One untimed life of each first: the factory's worker, the process's first sockets and threads
  // and whatever else a first participant brings up once are not in either side's time.
  {
    DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr,
                                                                              DDS_STATUS_MASK_NONE);
    if (p == nullptr || DDS_DomainParticipantFactory_delete_participant(factory, p) != DDS_RETCODE_OK) {
      failed = "first create_participant/delete_participant";
    }
    DiscoveryParticipant harness;
    const char *harnessFailed = DiscoveryHarness_create(&harness, settings);
    if (harnessFailed == nullptr) harnessFailed = DiscoveryHarness_enable(&harness);
    const char *destroyFailed = DiscoveryHarness_destroy(&harness);
    if (failed.empty() && (harnessFailed != nullptr || destroyFailed != nullptr)) {
      failed = std::string("first harness ") + (harnessFailed != nullptr ? harnessFailed : destroyFailed);
    }
  }
  for (auto _ : state) {
    if (!failed.empty()) break;
    auto t0 = Clock::now();
    DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr,
                                                                              DDS_STATUS_MASK_NONE);
    createNs += nanosSince(t0);
    if (p == nullptr) {
      failed = "create_participant";
      break;
    }
    t0 = Clock::now();
    const DDS_ReturnCode_t deleted = DDS_DomainParticipantFactory_delete_participant(factory, p);
    deleteNs += nanosSince(t0);
    if (deleted != DDS_RETCODE_OK) {
      failed = "delete_participant";
      break;
    }

    DiscoveryParticipant harness;
    t0 = Clock::now();
    const char *harnessFailed = DiscoveryHarness_create(&harness, settings);
    if (harnessFailed == nullptr) harnessFailed = DiscoveryHarness_enable(&harness);
    harnessCreateNs += nanosSince(t0);
    t0 = Clock::now();
    const char *destroyFailed = DiscoveryHarness_destroy(&harness);
    harnessDestroyNs += nanosSince(t0);
    if (harnessFailed != nullptr || destroyFailed != nullptr) {
      failed = std::string("harness ") + (harnessFailed != nullptr ? harnessFailed : destroyFailed);
      break;
    }
  }
  DDS_DomainParticipantQos_finalize(&qos);
  if (!failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["create_ns"] = createNs / runs;
  state.counters["delete_ns"] = deleteNs / runs;
  state.counters["harness_create_enable_ns"] = harnessCreateNs / runs;
  state.counters["harness_destroy_ns"] = harnessDestroyNs / runs;
  state.counters["create_ratio"] = harnessCreateNs > 0 ? createNs / harnessCreateNs : 0;
  state.counters["delete_ratio"] = harnessDestroyNs > 0 ? deleteNs / harnessDestroyNs : 0;
  state.counters["goal_ratio"] = 2;
}
BENCHMARK(BM_CreateAndDeleteParticipantAgainstHarness)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return DDS_DomainParticipantFactory_finalize_instance() == DDS_RETCODE_OK ? 0 : 1;
}
