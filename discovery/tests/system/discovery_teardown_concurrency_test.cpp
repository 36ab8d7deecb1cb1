// Taking participants with discovery down, and making them side by side. Two participants in this
// process find each other by unicast peers, match a writer with a reader and are deleted while
// discovery runs: every step of the teardown succeeds (the database refuses to go while a table
// or record is left), the process has the threads it had before, and the leak checker of the
// address-sanitizer build sees no record, cookie or pool left. Two participants made at once on
// two threads build the process-wide discovery type plug-ins once and share them.
#include <gtest/gtest.h>

#include <thread>

#include "discovery/data/participant_data.h"
#include "discovery/data/publication_data.h"
#include "discovery/data/subscription_data.h"
#include "discovery/tests/system/discovery_exchange.h"
#include "discovery/tests/system/discovery_recorder.h"
#include "protocol/tests/facade_fixture.h"

namespace korvane::test {
namespace {

DiscoveryHarnessSettings settingsOf(uint32_t base, int index) {
  DiscoveryHarnessSettings s;
  s.prefix = {0x4b4f5401, static_cast<uint32_t>(getpid()), static_cast<uint32_t>(index + 1)};
  s.participantIndex = index;
  s.ports = DiscoveryHarness_testPorts(base, index);
  s.domainBroadcast = false;
  s.peers.push_back(DiscoveryHarness_udpv4(htonl(INADDR_LOOPBACK), DiscoveryHarness_testPorts(base, 1 - index).metatrafficUnicast));
  return s;
}

TEST(DiscoveryTeardown, ParticipantsDeletedWhileDiscoveryRunsLeaveNothingBehind) {
  const uint32_t base = DiscoveryHarness_claimTestPorts();
  ASSERT_NE(0u, base);
  // A thread started and joined first, so that a sanitizer's own background thread (made with the
  // process's first thread) is there before the count.
  std::thread([] {}).join();
  const size_t threadsBefore = threadNames().size();
  DiscoveryParticipant sides[2];
  DiscoveryRecorder recorders[2];
  DiscoveryExchange exchanges[2];
  for (int i = 0; i < 2; ++i) {
    const char *failed = DiscoveryRecorder_startRecorded(&sides[i], settingsOf(base, i), &recorders[i]);
    if (failed == nullptr) failed = DiscoveryExchange_makeTopic(&exchanges[i], &sides[i]);
    if (failed == nullptr) failed = DiscoveryExchange_makeEndpoint(&exchanges[i], i == 0);
    ASSERT_EQ(nullptr, failed) << "participant " << i << ": " << failed;
  }
  EXPECT_TRUE(DiscoveryExchange_waitUntil(
      [&] {
        return DiscoveryExchange_matchedCount(exchanges[0]) == 1 && DiscoveryExchange_matchedCount(exchanges[1]) == 1;
      },
      15000))
      << "the writer and the reader never matched";
  EXPECT_GT(threadNames().size(), threadsBefore);
  // The first goes with its endpoint still there, while the second still announces itself to it.
  EXPECT_TRUE(DiscoveryExchange_destroy(&exchanges[0]));
  const char *failed = DiscoveryHarness_destroy(&sides[0]);
  EXPECT_EQ(nullptr, failed) << "the first participant's " << failed;
  EXPECT_TRUE(DiscoveryExchange_destroy(&exchanges[1]));
  failed = DiscoveryHarness_destroy(&sides[1]);
  EXPECT_EQ(nullptr, failed) << "the second participant's " << failed;
  EXPECT_EQ(threadsBefore, threadNames().size()) << "a thread of the participants outlived them";
}

TEST(DiscoveryTeardown, ParticipantsMadeAtOnceShareTheProcessWideTypePlugins) {
  const uint32_t base = DiscoveryHarness_claimTestPorts();
  ASSERT_NE(0u, base);
  DiscoveryParticipant sides[2];
  const char *failed[2] = {"not run", "not run"};
  std::thread makers[2];
  for (int i = 0; i < 2; ++i) {
    makers[i] = std::thread([&, i] {
      failed[i] = DiscoveryHarness_create(&sides[i], settingsOf(base, i));
      if (failed[i] == nullptr) failed[i] = DiscoveryHarness_enable(&sides[i]);
    });
  }
  for (std::thread &t : makers) t.join();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(nullptr, failed[i]) << "participant " << i << ": " << failed[i];
  // One plug-in of each built-in type for the process, whichever participant made it.
  PRESTypePlugin *participantPlugin = *DISCBuiltinTopicParticipantDataPlugin_new();
  PRESTypePlugin *publicationPlugin = *DISCBuiltinTopicPublicationDataPlugin_new();
  PRESTypePlugin *subscriptionPlugin = *DISCBuiltinTopicSubscriptionDataPlugin_new();
  EXPECT_NE(nullptr, participantPlugin);
  EXPECT_NE(nullptr, publicationPlugin);
  EXPECT_NE(nullptr, subscriptionPlugin);
  EXPECT_EQ(participantPlugin, *DISCBuiltinTopicParticipantDataPlugin_new());
  for (int i = 0; i < 2; ++i) {
    const char *teardown = DiscoveryHarness_destroy(&sides[i]);
    EXPECT_EQ(nullptr, teardown) << "participant " << i << ": " << teardown;
  }
}

}  // namespace
}  // namespace korvane::test
