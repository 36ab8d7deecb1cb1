// The purge pass on the active facade's event thread while the test's thread announces remote
// participants of short leases: each announcement of a shorter lease reschedules the pass (under
// the participant's table area) while the pass itself sets its period and next time.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "presentation/participant/remote/participant_purge.h"
#include "presentation/tests/participant/remote/remote_participant_fixture.h"

namespace korvane::test {
namespace {

QEXNtpTime ms(int64_t milliseconds) {
  return {static_cast<int32_t>(milliseconds / 1000),
          QEXNtpTime_fractionFromMilliseconds(static_cast<uint32_t>(milliseconds % 1000))};
}

class RemoteParticipantPurgeRace : public RemoteParticipantTest {};
INSTANTIATE_TEST_SUITE_P(Facades, RemoteParticipantPurgeRace, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool> &) { return std::string("Active"); });

TEST_P(RemoteParticipantPurgeRace, PassesAndAnnouncementsOfShorterLeasesInterleave) {
  const QEXNtpTime floor = ms(20);
  ASSERT_EQ(1, PRESRemoteParticipantPurgeListener_setMinimumPeriod(me_->remoteParticipantPurgeListener, &floor));
  uint32_t host = 0;
  for (int round = 0; round < 20; ++round) {
    // Leases from 300 ms down to 120 ms: each one shortens the period the last pass set.
    for (int i = 0; i < 10; ++i) {
      PRESRemoteParticipantProperty p = announcement(++host);
      p.parameter.participantLivelinessLeaseDuration = ms(300 - 20 * i);
      ASSERT_EQ(1, assertRemote(p, host)) << log_.text();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // Every one of them goes once its lease ran out; the bound is only against a pass that never
  // comes again.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (remoteCount() != 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(0, remoteCount()) << log_.text();
}

}  // namespace
}  // namespace korvane::test
