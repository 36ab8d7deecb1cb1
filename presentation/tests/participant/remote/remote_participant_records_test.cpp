// Order and print functions of the participant's remote-participant, ignore and
// locator-reachability tables.
#include "presentation/participant/remote/remote_participant_records.h"

#include <gtest/gtest.h>

#include <cstring>

#include "presentation/tests/pres_log_capture.h"

namespace {

QEXNetioLocator udpLocator(uint8_t last, uint32_t port) {
  QEXNetioLocator l{};
  l.kind = 1;
  l.address.network_ordered_value[12] = 127;
  l.address.network_ordered_value[15] = last;
  l.port = port;
  return l;
}

TEST(RemoteParticipantRecords, ReadOnlyAreaOrderIgnoresTheFieldsOutsideTheAnnouncement) {
  PRESRemoteParticipantRO a{};
  a.protocolVersion = 0x0201;
  a.managerKey.count = 1;
  a.managerKey.key[0] = 5;
  a.managerKey.key[3] = 99;  // beyond the count: not compared
  PRESRemoteParticipantRO b = a;
  b.managerKey.key[3] = 7;
  b.isShmemTransportIncompatible = 1;
  b.vendorBuiltinEndpointMask = 8;
  b.nonce = 1234;
  EXPECT_EQ(PRESParticipant_compareRemoteParticipantRO(&a, &b), 0);
  // One compared field is enough to break the tie, which shows that the zero above came from
  // skipped fields and not from a comparison that finds everything equal.
  b.serviceKind = 1;
  EXPECT_LT(PRESParticipant_compareRemoteParticipantRO(&a, &b), 0);
  // Starting again from a drops the earlier differences, so the lease alone decides the next
  // result.
  b = a;
  b.leaseDuration = {-1, 0};  // seconds compare signed
  EXPECT_GT(PRESParticipant_compareRemoteParticipantRO(&a, &b), 0);
  b = a;
  b.protocolVersion = 0x0102;  // the first difference wins over a later one
  b.domainId = -5;
  EXPECT_GT(PRESParticipant_compareRemoteParticipantRO(&a, &b), 0);
}

TEST(RemoteParticipantRecords, ReadWriteAreaOrderSkipsSecurityEpochHashAndLocators) {
  PRESRemoteParticipantRW a{};
  PRESRemoteParticipantRW b{};
  b.epoch = 9;
  b.security.state = PRES_SECURITY_STATE_AUTHORIZED;
  b.metatrafficUnicastLocator.count = 1;
  b.sampleHash.length = 16;
  EXPECT_EQ(PRESParticipant_compareRemoteParticipantRW(&a, &b), 0);
  // The smallest possible step in a compared timestamp, one unit of the fraction, must already put
  // a first.
  b.secureAutoLivelinessTs.frac = 1;
  EXPECT_LT(PRESParticipant_compareRemoteParticipantRW(&a, &b), 0);
  b = a;
  // Only the low word differs here, so the order has to look past the equal high words.
  b.lastSn = {0, 1};
  EXPECT_LT(PRESParticipant_compareRemoteParticipantRW(&a, &b), 0);
}

TEST(RemoteParticipantRecords, KeyAndReadWritePrintsGiveTheExpectedLines) {
  // The capture must exist before the print calls, since the expectations read their output from
  // it.
  korvane::test::PresLogCapture log;
  PRESRemoteParticipantKey key{0xA, 0xB, 0xC};
  PRESParticipant_printRemoteParticipantKey(&key, "key", 0);
  PRESRemoteParticipantRW rw{};
  rw.lastSn = {1, 2};
  rw.manualLivelinessTs = {3, 4};
  PRESParticipant_printRemoteParticipantRW(&rw, "ignored", 1);
  const std::string text = log.text();
  EXPECT_NE(text.find("key: hostId = a appId = b instanceId = c"), std::string::npos) << text;
  EXPECT_NE(text.find("lastSn: (0X00000001,00000002)"), std::string::npos) << text;
  EXPECT_NE(text.find("manualLivelinessTs = (0X00000003, 00000004)"), std::string::npos) << text;
  // A zero first word carries no 0X, as with printf's # flag, yet keeps its width of ten
  // characters: ten zeros where 3 gives 0X00000003.
  EXPECT_NE(text.find("secureAutoLivelinessTs = (0000000000, 00000000)"), std::string::npos) << text;
}

TEST(RemoteParticipantRecords, IgnoredLocatorKeyMatchesWhateverTheEncapsulations) {
  QEXNetioLocator stored = udpLocator(1, 7400);
  QEXNetioLocator announced = stored;
  announced.encapsulationCount = 2;
  announced.encapsulation[0] = 1;
  announced.encapsulation[1] = 2;
  EXPECT_EQ(PRESParticipant_compareIgnoredLocator(&stored, &announced), 0);
  // The port still counts: 7400 sorts before 7401, although the encapsulations were passed over.
  announced.port = 7401;
  EXPECT_LT(PRESParticipant_compareIgnoredLocator(&stored, &announced), 0);
}

TEST(RemoteParticipantRecords, LocatorParticipantKeysGroupByParticipantThenLocator) {
  PRESLocatorParticipantKey a{};
  a.hostId = 1;
  a.locator = udpLocator(9, 1);
  PRESLocatorParticipantKey b = a;
  b.locator = udpLocator(1, 1);
  EXPECT_GT(PRESLocatorParticipantTable_compareKey(&a, &b), 0);
  b.hostId = 2;  // another participant orders by its ids first
  EXPECT_LT(PRESLocatorParticipantTable_compareKey(&a, &b), 0);
  PRESLocatorParticipantKey lowest = a;
  lowest.locator = QEXNetioLocator{};
  // Kind has to compare signed: -1 then sorts below kind 1 under the same ids, whereas read as
  // unsigned it would be the largest.
  lowest.locator.kind = -1;
  EXPECT_LT(PRESLocatorParticipantTable_compareKey(&lowest, &a), 0);

  PRESLocatorParticipantRO ro1{{60, 0}, 0};
  PRESLocatorParticipantRO ro2{{60, 0}, 1};
  EXPECT_LT(PRESLocatorParticipantTable_compareReadOnlyArea(&ro1, &ro2), 0);
  PRESLocatorParticipantRW rw1{};
  PRESLocatorParticipantRW rw2{};
  EXPECT_EQ(PRESLocatorParticipantTable_compareReadWriteArea(&rw1, &rw2), 0);
  // Just inequality is asserted, so the test does not fix which status sorts first.
  rw2.status = PRES_LOCATOR_PARTICIPANT_STATUS_ACTIVE;
  EXPECT_NE(PRESLocatorParticipantTable_compareReadWriteArea(&rw1, &rw2), 0);

  korvane::test::PresLogCapture log;
  PRESLocatorParticipantTable_printKey(&a, "key", 0);
  PRESLocatorParticipantTable_printReadOnlyArea(&ro2, nullptr, 0);
  // The fraction counts in units of 2^-32 s: 0x80000000 is half a second, hence 2.500000 in the
  // text below.
  rw1.timestamp = {2, 0x80000000u};
  PRESLocatorParticipantTable_printReadWriteArea(&rw1, nullptr, 0);
  const std::string text = log.text();
  EXPECT_NE(text.find("hostId = 1 appId = 0 instanceId = 0"), std::string::npos) << text;
  EXPECT_NE(text.find("60 sec, 0 frac, secure = 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Timestamp: 2.500000"), std::string::npos) << text;
}

}  // namespace
