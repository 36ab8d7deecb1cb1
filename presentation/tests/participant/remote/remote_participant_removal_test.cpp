// Removal of remote participants (plain, with endpoints, by locator), their unregistration and the
// purge pass that removes participants whose lease ran out.
#include "presentation/participant/remote/remote_participant_removal.h"

#include <gtest/gtest.h>

#include <functional>

#include "presentation/participant/remote/ignore_table.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/tests/participant/remote/remote_participant_fixture.h"

namespace korvane::test {
namespace {

class RemoteParticipantRemoval : public RemoteParticipantTest {};
KORVANE_REMOTE_PARTICIPANT_FACADES(RemoteParticipantRemoval);

TEST_P(RemoteParticipantRemoval, EndpointsGoFirstThenDiscoveryHearsThenTheRecordAndItsBuffers) {
  AnnouncementStorage storage;
  PRESRemoteParticipantProperty p = announcement(5, &storage);
  setLocators(&p.parameter.metatrafficMulticastLocators,
              {udpv4Locator(239, 255, 0, 1, 7400), udpv4Locator(239, 255, 0, 2, 7400)});
  const int32_t before = remoteBuffersInUse();  // the local participant's own
  ASSERT_EQ(1, assertRemote(p, 5)) << log_.text();
  cleanup();
  ASSERT_GT(remoteBuffersInUse(), before);
  journal_.clear();
  const PRESRemoteParticipantKey key = keyOf(5);
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_removeRemoteParticipantWithEndpoints(me_, &failReason, &key, worker_)) << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(journal_, (std::vector<std::string>{"svc:removeMatchingRemoteEndpoints:1", "listener:removed"}));
  EXPECT_TRUE(MIGRtpsGuidPrefix_equals(service_.lastPattern.prefix, key));
  EXPECT_EQ(0u, service_.lastPattern.objectId);
  EXPECT_TRUE(MIGRtpsGuidPrefix_equals(listener_.removedPrefix, key)) << "the remote participant's own prefix";
  EXPECT_EQ(0, PRESLocatorQosPolicy_compare(&listener_.removedMetatrafficMulticast,
                                            &p.parameter.metatrafficMulticastLocators));
  EXPECT_EQ(0, PRESLocatorQosPolicy_compare(&listener_.removedMetatrafficUnicast,
                                            &p.parameter.metatrafficUnicastLocators));
  EXPECT_EQ(0, remoteCount());
  cleanup();
  EXPECT_EQ(before, remoteBuffersInUse()) << "the finalizer gave every buffer back";

  journal_.clear();
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_removeRemoteParticipant(me_, &failReason, &key, worker_));
  EXPECT_EQ(PRES_RETCODE_NOT_FOUND, failReason);
  EXPECT_TRUE(log_.contains("!goto key remoteParticipant"));
  EXPECT_TRUE(journal_.empty());
}

TEST_P(RemoteParticipantRemoval, RemovalByLocatorMatchesKindAddressAndPortAndIgnoresTheLocator) {
  PRESRemoteParticipantProperty a = announcement(5);
  PRESRemoteParticipantProperty b = announcement(6);
  const QEXNetioLocator shared = udpv4Locator(127, 0, 0, 7, 7600);
  setLocators(&a.parameter.defaultUnicastLocators, {shared});
  QEXNetioLocator otherPort = shared;
  otherPort.port = 7601;
  setLocators(&b.parameter.defaultUnicastLocators, {otherPort});
  ASSERT_EQ(1, assertRemote(a, 5));
  ASSERT_EQ(1, assertRemote(b, 6));
  journal_.clear();
  MIGRtpsGuid removed{};
  ASSERT_EQ(1, PRESParticipant_removeRemoteParticipantFromLocator(me_, &shared, &removed, worker_)) << log_.text();
  EXPECT_FALSE(readRecord(5, nullptr, nullptr));
  EXPECT_TRUE(readRecord(6, nullptr, nullptr)) << "the same address on another port stays";
  EXPECT_TRUE(MIGRtpsGuidPrefix_equals(removed.prefix, keyOf(5)));
  EXPECT_EQ(0x1C1u, removed.objectId);
  EXPECT_EQ(journal_, (std::vector<std::string>{"svc:removeMatchingRemoteEndpoints:1", "listener:removed",
                                                "listener:ignored"}));
  EXPECT_EQ(0x1C1u, listener_.ignoredGuid.objectId);

  // The locator is ignored from now on: an announcement that carries it among its metatraffic
  // locators is refused until it is un-ignored.
  PRESRemoteParticipantProperty c = announcement(7);
  setLocators(&c.parameter.metatrafficUnicastLocators, {shared});
  int failReason = 0;
  EXPECT_EQ(0, assertRemote(c, 7, &failReason));
  EXPECT_EQ(PRES_RETCODE_LOCATOR_IGNORED, failReason);
  ASSERT_EQ(1, PRESParticipant_unignoreLocator(me_, &shared, worker_));
  EXPECT_EQ(1, assertRemote(c, 7)) << log_.text();
  EXPECT_EQ(1, PRESParticipant_unignoreLocator(me_, &shared, worker_)) << "one that is not there is no failure";

  // A locator nobody announces is ignored all the same, twice.
  const QEXNetioLocator nobody = udpv4Locator(127, 0, 0, 8, 7700);
  journal_.clear();
  EXPECT_EQ(1, PRESParticipant_removeRemoteParticipantFromLocator(me_, &nobody, &removed, worker_));
  EXPECT_EQ(1, PRESParticipant_removeRemoteParticipantFromLocator(me_, &nobody, &removed, worker_));
  EXPECT_TRUE(journal_.empty());
  EXPECT_EQ(2, remoteCount());
}

// Unregistration and the purge on the hand-moved clock.
class RemoteParticipantPurge : public RemoteParticipantTest {};
INSTANTIATE_TEST_SUITE_P(Facades, RemoteParticipantPurge, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool> &) { return std::string("Passive"); });

QEXNtpTime ms(int64_t milliseconds) {
  return {static_cast<int32_t>(milliseconds / 1000),
          QEXNtpTime_fractionFromMilliseconds(static_cast<uint32_t>(milliseconds % 1000))};
}

TEST_P(RemoteParticipantPurge, UnregisteringRemovesOnlyOnceTheLeaseRanOut) {
  struct Case {
    const char *what;
    QEXNtpTime lastLiveliness;
    QEXNtpTime lease;
    QEXNtpTime unregisterAt;
    bool removed;
  };
  const QEXNtpTime infinite = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  const Case cases[] = {
      {"before the end", ms(100000), ms(10000), ms(109999), false},
      {"exactly at the end", ms(100000), ms(10000), ms(110000), true},
      {"10.9 s + 0.2 s, at 11.0 s", ms(10900), ms(200), ms(11000), false},
      {"10.9 s + 0.2 s, at 11.1 s", ms(10900), ms(200), QEXNtpTime_add(ms(10900), ms(200)), true},
      // An infinite lease is held to the participant's maximum of one hour.
      {"an infinite lease, before the maximum ran out", ms(100000), infinite, ms(3699999), false},
      {"an infinite lease, once the maximum ran out", ms(100000), infinite, ms(3700000), true},
  };
  uint32_t host = 10;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ++host;
    PRESRemoteParticipantProperty p = announcement(host);
    p.parameter.participantLivelinessLeaseDuration = c.lease;
    manual_.now = c.lastLiveliness;
    ASSERT_EQ(1, assertRemote(p, host)) << log_.text();
    manual_.now = c.unregisterAt;
    journal_.clear();
    const PRESRemoteParticipantKey key = keyOf(host);
    int failReason = 0;
    ASSERT_EQ(1, PRESParticipant_unregisterRemoteParticipant(me_, &failReason, &key, worker_)) << log_.text();
    EXPECT_EQ(PRES_RETCODE_OK, failReason);
    EXPECT_EQ(!c.removed, readRecord(host, nullptr, nullptr));
    EXPECT_EQ(c.removed ? 1 : 0, count("svc:removeMatchingRemoteEndpoints:1"));
  }
  const PRESRemoteParticipantKey unknown = keyOf(99);
  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_unregisterRemoteParticipant(me_, &failReason, &unknown, worker_));
  EXPECT_EQ(PRES_RETCODE_NOT_FOUND, failReason);
}

TEST_P(RemoteParticipantPurge, ThePurgePassRemovesAnUnregisteredParticipantWhoseLeaseRanOut) {
  manual_.now = ms(100000);
  ASSERT_EQ(1, assertRemote(announcement(5), 5)) << log_.text();  // lease 10 s: the pass every 10 s
  ASSERT_EQ(1, assertRemote(announcement(6), 6)) << log_.text();
  const PRESRemoteParticipantKey key = keyOf(5);
  manual_.now = ms(105000);
  ASSERT_EQ(1, PRESParticipant_unregisterRemoteParticipant(me_, nullptr, &key, worker_));
  ASSERT_TRUE(readRecord(5, nullptr, nullptr)) << "the lease has not run out yet";
  journal_.clear();
  manual_.now = ms(110000);
  fire(me_);
  EXPECT_FALSE(readRecord(5, nullptr, nullptr)) << "unregistered, and its lease ran out at 110 s";
  EXPECT_EQ(count("listener:removed"), 2) << "6 went silent at 100 s too: both leases ran out at 110 s";
  EXPECT_FALSE(readRecord(6, nullptr, nullptr));
}

// A participant that goes silent is never unregistered by discovery (nothing more arrives from
// it): the pass removes it, with its endpoints and through the listener, once the lease after its
// last sign of life (an announcement or a liveliness sample) ran out, and not before.
TEST_P(RemoteParticipantPurge, ThePassRemovesASilentParticipantOnceTheLeaseAfterItsLastSignOfLifeRanOut) {
  manual_.now = ms(100000);
  for (uint32_t host : {5u, 6u, 7u}) ASSERT_EQ(1, assertRemote(announcement(host), host)) << log_.text();
  manual_.now = ms(104000);
  ASSERT_EQ(1, assertRemote(announcement(6), 6)) << log_.text();  // announced again
  manual_.now = ms(106000);
  const PRESRemoteParticipantKey seven = keyOf(7);
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_updateRemoteParticipantLiveliness(me_, &failReason, &seven, 0, 0, worker_));
  journal_.clear();
  manual_.now = ms(109999);
  fire(me_);
  EXPECT_EQ(3, remoteCount()) << "no lease has run out yet";
  manual_.now = ms(110000);
  fire(me_);
  EXPECT_FALSE(readRecord(5, nullptr, nullptr)) << "silent since 100 s, lease 10 s";
  EXPECT_TRUE(readRecord(6, nullptr, nullptr)) << "announced at 104 s";
  EXPECT_TRUE(readRecord(7, nullptr, nullptr)) << "liveliness at 106 s";
  EXPECT_EQ(journal_, (std::vector<std::string>{"svc:removeMatchingRemoteEndpoints:1", "listener:removed"}));
  EXPECT_TRUE(MIGRtpsGuidPrefix_equals(listener_.removedPrefix, keyOf(5)));
  manual_.now = ms(120000);  // the next pass, one shortest lease later
  fire(me_);
  EXPECT_EQ(0, remoteCount()) << "both ran out before 120 s";
  EXPECT_EQ(3, count("listener:removed"));
}

// The pass comes when the first alive lease runs out, not one shortest lease after the last pass:
// a participant announced just after a pass goes at the end of its lease (within the pass's floor
// of 1 s), whatever the detection period; and a participant of a shorter lease arriving meanwhile
// never moves a pass that comes sooner to later.
TEST_P(RemoteParticipantPurge, AParticipantGoesWhenItsLeaseRunsOutWhateverThePeriod) {
  for (const int64_t detectionPeriod : {int64_t{60000}, int64_t{100000}}) {
    SCOPED_TRACE(detectionPeriod);
    me_->_property.maxLivelinessLossDetectionPeriod = ms(detectionPeriod);
    const int64_t start = int64_t{manual_.now.sec} * 1000 + 100000;
    manual_.now = ms(start);
    ASSERT_EQ(1, assertRemote(announcement(5), 5)) << log_.text();  // lease 10 s: the pass at +10 s
    manual_.now = ms(start + 1000);
    ASSERT_EQ(1, assertRemote(announcement(6), 6)) << log_.text();  // runs out at +11 s
    journal_.clear();
    manual_.now = ms(start + 10000);
    fire(me_);
    EXPECT_FALSE(readRecord(5, nullptr, nullptr)) << "its lease ran out at +10 s";
    EXPECT_TRUE(readRecord(6, nullptr, nullptr));
    manual_.now = ms(start + 10999);
    fire(me_);
    EXPECT_TRUE(readRecord(6, nullptr, nullptr)) << "alive until +11 s";
    manual_.now = ms(start + 11000);
    fire(me_);
    EXPECT_FALSE(readRecord(6, nullptr, nullptr)) << "its lease ran out at +11 s, not one period after +10 s";
    EXPECT_EQ(2, count("listener:removed"));

    // 7 (lease 10 s) moves the pass to +22 s; 8, whose lease of 9 s runs out at +23 s, leaves it
    // there.
    manual_.now = ms(start + 12000);
    ASSERT_EQ(1, assertRemote(announcement(7), 7)) << log_.text();
    manual_.now = ms(start + 14000);
    PRESRemoteParticipantProperty shorter = announcement(8);
    shorter.parameter.participantLivelinessLeaseDuration = ms(9000);
    ASSERT_EQ(1, assertRemote(shorter, 8)) << log_.text();
    manual_.now = ms(start + 21999);
    fire(me_);
    EXPECT_EQ(2, remoteCount()) << "no lease has run out yet";
    manual_.now = ms(start + 22000);
    fire(me_);
    EXPECT_FALSE(readRecord(7, nullptr, nullptr)) << "its lease ran out at +22 s";
    EXPECT_TRUE(readRecord(8, nullptr, nullptr)) << "alive until +23 s";
    manual_.now = ms(start + 23000);
    fire(me_);
    EXPECT_EQ(0, remoteCount()) << "its lease ran out at +23 s";
    EXPECT_EQ(4, count("listener:removed"));
    journal_.clear();
  }
}

// A peer that announces an infinite lease, or one above the participant's maximum (one hour by
// default), is held to the maximum: silent that long after its last sign of life, it is purged.
// The bound is logged once, when its record is made, not with each announcement; a lease below
// the maximum is kept as announced. A maximum that is not positive bounds nothing.
TEST_P(RemoteParticipantPurge, ALeaseAboveTheMaximumIsHeldToIt) {
  PRESParticipantProperty defaults;
  PRESParticipantProperty_getDefault(&defaults);
  EXPECT_EQ(3600, defaults.remoteParticipantLeaseDurationMax.sec);
  EXPECT_EQ(0u, defaults.remoteParticipantLeaseDurationMax.frac);
  ASSERT_EQ(3600, me_->_property.remoteParticipantLeaseDurationMax.sec);
  const QEXNtpTime infinite = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  const std::pair<uint32_t, QEXNtpTime> peers[] = {{5, infinite}, {6, ms(7200000)}, {7, ms(3500000)}};
  manual_.now = ms(100000);
  for (const auto &[host, lease] : peers) {
    PRESRemoteParticipantProperty p = announcement(host);
    p.parameter.participantLivelinessLeaseDuration = lease;
    ASSERT_EQ(1, assertRemote(p, host)) << log_.text();
    ASSERT_EQ(1, assertRemote(p, host)) << log_.text();  // announced again: no second line
  }
  EXPECT_EQ(1, log_.count("remote participant 5 22 33 announced a lease of 2147483647 s, held to the maximum of "
                          "3600 s"))
      << log_.text();
  EXPECT_EQ(1, log_.count("remote participant 6 22 33 announced a lease of 7200 s, held to the maximum of 3600 s"));
  EXPECT_EQ(2, log_.count("held to the maximum"));
  manual_.now = ms(100000 + 3500000);
  fire(me_);
  EXPECT_FALSE(readRecord(7, nullptr, nullptr)) << "its own lease of 3500 s ran out";
  EXPECT_TRUE(readRecord(5, nullptr, nullptr));
  EXPECT_TRUE(readRecord(6, nullptr, nullptr));
  manual_.now = ms(100000 + 3599999);
  fire(me_);
  EXPECT_TRUE(readRecord(5, nullptr, nullptr)) << "held to the maximum, not yet run out";
  EXPECT_TRUE(readRecord(6, nullptr, nullptr));
  manual_.now = ms(100000 + 3600000);
  fire(me_);
  EXPECT_FALSE(readRecord(5, nullptr, nullptr)) << "silent for the maximum lease";
  EXPECT_FALSE(readRecord(6, nullptr, nullptr));
  EXPECT_EQ(3, count("listener:removed"));

  // Without a maximum the infinite lease never runs out.
  me_->_property.remoteParticipantLeaseDurationMax = {0, 0};
  log_.clear();
  PRESRemoteParticipantProperty p = announcement(8);
  p.parameter.participantLivelinessLeaseDuration = infinite;
  ASSERT_EQ(1, assertRemote(p, 8)) << log_.text();
  manual_.now = ms(999999000);
  fire(me_);
  EXPECT_TRUE(readRecord(8, nullptr, nullptr));
  EXPECT_EQ(0, log_.count("held to the maximum"));
}

// A clock that runs one step the first time it is read once armed: the step lands between the
// purge pass's copy of a record and what the pass does with it.
struct SteppingClock {
  QEXClock base{};
  QEXClock *inner;
  std::function<void()> step;
  explicit SteppingClock(QEXClock *clock) : inner(clock) { base.getTime = &getTime; }
  static bool getTime(QEXClock *clock, QEXNtpTime *t) {
    auto *me = reinterpret_cast<SteppingClock *>(clock);
    if (me->step) {
      const std::function<void()> step = std::move(me->step);
      me->step = nullptr;
      step();
    }
    return me->inner->getTime(me->inner, t);
  }
};

// The pass reads a record, finds its lease run out and only then acts on it. A sign of life that
// comes in between (a liveliness sample, or an announcement) keeps the participant with its
// endpoints: the pass decides again before it removes anything. Without one the participant goes
// at the next pass, one lease later.
TEST_P(RemoteParticipantPurge, ASignOfLifeAfterThePassReadTheRecordKeepsTheParticipant) {
  const PRESRemoteParticipantKey key = keyOf(5);
  const std::pair<const char *, std::function<int()>> signs[] = {
      {"liveliness",
       [&] { return PRESParticipant_updateRemoteParticipantLiveliness(me_, nullptr, &key, 0, 0, worker_); }},
      {"announcement", [&] { return assertRemote(announcement(5), 5); }},
  };
  int64_t start = 100000;
  for (const auto &[name, sign] : signs) {
    SCOPED_TRACE(name);
    manual_.now = ms(start);
    ASSERT_EQ(1, assertRemote(announcement(5), 5)) << log_.text();  // lease 10 s
    journal_.clear();
    manual_.now = ms(start + 10000);  // the lease ran out
    SteppingClock stepping(me_->clock);
    int signed_ = 0;
    stepping.step = [&] { signed_ = sign(); };
    me_->clock = &stepping.base;
    fire(me_);
    me_->clock = stepping.inner;
    ASSERT_EQ(1, signed_) << log_.text();
    EXPECT_TRUE(readRecord(5, nullptr, nullptr)) << "alive since " << start + 10000 << " ms";
    EXPECT_EQ(0, count("svc:removeMatchingRemoteEndpoints:1"));
    EXPECT_EQ(0, count("listener:removed"));
    manual_.now = ms(start + 20000);
    fire(me_);
    EXPECT_FALSE(readRecord(5, nullptr, nullptr)) << "silent for a lease since";
    EXPECT_EQ(1, count("listener:removed"));
    start += 100000;
  }
}

// With the purge turned off the records stay, expired or not.
class RemoteParticipantNoPurge : public RemoteParticipantPurge {
  void configure(PRESParticipantProperty *p) override { p->remoteParticipantPurgeEnabled = 0; }
};
INSTANTIATE_TEST_SUITE_P(Facades, RemoteParticipantNoPurge, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool> &) { return std::string("Passive"); });

TEST_P(RemoteParticipantNoPurge, ExpiredParticipantsStay) {
  manual_.now = ms(100000);
  ASSERT_EQ(1, assertRemote(announcement(5), 5)) << log_.text();
  journal_.clear();
  manual_.now = ms(200000);
  fire(me_);
  EXPECT_TRUE(readRecord(5, nullptr, nullptr));
  EXPECT_TRUE(journal_.empty());
}

int g_passes = 0;
QEXEventGeneratorListenerOnEventFunction g_pass = nullptr;
int32_t countingPass(QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                     const QEXNtpTime *now, const QEXNtpTime *time, const QEXNtpTime *snooze,
                     QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  ++g_passes;
  return g_pass(listener, newTime, newSnooze, now, time, snooze, storage, worker);
}

TEST_P(RemoteParticipantPurge, LeasesOfZeroAndBelowDoNotMakeThePassSpin) {
  PRESRemoteParticipantPurgeListener *purge = me_->remoteParticipantPurgeListener;
  g_pass = purge->listener.onEvent;
  purge->listener.onEvent = &countingPass;
  g_passes = 0;
  const QEXNtpTime start = manual_.now;
  for (const auto &[host, lease] : {std::pair{5u, QEXNtpTime{0, 0}}, std::pair{6u, QEXNtpTime{-1, 0}}}) {
    PRESRemoteParticipantProperty p = announcement(host);
    p.parameter.participantLivelinessLeaseDuration = lease;
    ASSERT_EQ(1, assertRemote(p, host)) << log_.text();
  }
  for (int64_t t = 0; t <= 2000; t += 50) {
    manual_.now = QEXNtpTime_add(start, ms(t));
    fire(me_);
  }
  EXPECT_GE(g_passes, 1);
  EXPECT_LE(g_passes, 3);
  purge->listener.onEvent = g_pass;
}

}  // namespace
}  // namespace korvane::test
