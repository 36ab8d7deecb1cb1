// The transport checks of a remote participant's assertion: the message size and locator kind
// warnings with their names, the shared-memory incompatibility flag of a new record (this system's
// older versions and its 5.1.0-compatible kinds, this host or another), and the same-host warning.
#include "presentation/participant/remote/transport_compatibility.h"

#include <gtest/gtest.h>

#include "transports/shmem.h"
#include "transports/tests/shmem_keys.h"
#include "transports/udp.h"
#include "presentation/tests/participant/remote/remote_participant_fixture.h"

namespace korvane::test {
namespace {

constexpr int32_t SHMEM = QEX_NETIO_LOCATOR_KIND_SHMEM;

class TransportCompatibility : public RemoteParticipantTest {
 protected:
  void configure(PRESParticipantProperty *p) override {
    p->parameter.participantName.name = localName_;
    transportInfo_ = {2, 2, localInfo_};
  }
  void TearDown() override {
    if (shmem_ != nullptr) {
      EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry, &shmemHandle_, worker_));
      shmem_->delete_(shmem_, nullptr);
    }
    RemoteParticipantTest::TearDown();
  }
  // A shared-memory plug-in beside the UDPv4 one.
  void installShmem() {
    ZOVA_Transport_Shmem_Property property = shmemProperty();
    shmem_ = QEXNetioConfiguratorUtil_setupShmemPlugin(&shmemHandle_, &shmemAddress_, registry, 0x1234, nullptr,
                                                       "builtin.shmem", &property, worker_);
    ASSERT_NE(nullptr, shmem_);
  }
  // A remote participant of this system's vendor with the transports given.
  PRESRemoteParticipantProperty remote(uint32_t host, int8_t minor, PRESTransportInfo *info, uint32_t count) {
    PRESRemoteParticipantProperty p = announcement(host);
    p.parameter.vendorId = 0x0F01;
    p.parameter.productVersion = {5, minor, 0, 0};
    p.parameter.transportInfo = {count, count, info};
    p.parameter.participantName.name = remoteName_;
    return p;
  }
  int32_t incompatible(uint32_t host) {
    PRESRemoteParticipantRO ro{};
    EXPECT_TRUE(readRecord(host, &ro, nullptr));
    return ro.isShmemTransportIncompatible;
  }
  int kindWarnings() const { return log_.count("This class ID does not match the class ID"); }

  char localName_[64] = "local";
  char remoteName_[64] = "remote";
  PRESTransportInfo localInfo_[2] = {{QEX_NETIO_LOCATOR_KIND_UDPv4, 65507}, {SHMEM, 65536}};
  ZOVA_Transport_Plugin *shmem_ = nullptr;
  REDAWeakReference shmemHandle_{};
  ZOVA_Transport_Address shmemAddress_{};
};
KORVANE_REMOTE_PARTICIPANT_FACADES(TransportCompatibility);

TEST_P(TransportCompatibility, UnequalMessageSizesAreWarnedWithTheSmallerSize) {
  installShmem();
  PRESTransportInfo info[] = {{QEX_NETIO_LOCATOR_KIND_UDPv4, 8192}};
  ASSERT_EQ(1, assertRemote(remote(5, 3, info, 1), 5)) << log_.text();
  EXPECT_TRUE(log_.contains("Warning: the message_size_max, 8192, for the transport with classId 1, of the remote "
                            "participant (remote), does not match the message_size_max, 65507, of the local "
                            "participant (local). Will lose RTPS packets with size > 8192"))
      << log_.text();
  EXPECT_EQ(0, incompatible(5));
  log_.clear();
  ASSERT_EQ(1, assertRemote(remote(5, 3, info, 1), 5));
  EXPECT_FALSE(log_.contains("message_size_max")) << "only a new record is checked";
}

TEST_P(TransportCompatibility, NamesOfThirtyFourCharactersOrMoreArePrintedByTheirKey) {
  PRESTransportInfo info[] = {{QEX_NETIO_LOCATOR_KIND_UDPv4, 8192}};
  const MIGRtpsGuidPrefix &own = me_->_parent.guid.prefix;
  const std::string ownKey = "key: a0b0c0d,1020304,1";
  ASSERT_EQ(own.hostId, 0x0A0B0C0Du);
  struct Case {
    const char *what;
    std::string localName;
    const char *remoteName;  // null: none announced
    std::string localPrinted;
    std::string remotePrinted;
  };
  const std::string n33(33, 'n'), n34(34, 'n');
  const Case cases[] = {
      {"33 characters", n33, n33.c_str(), n33, n33},
      {"34 characters", n34, n34.c_str(), ownKey, "key: 5, 22, 33"},
      {"no remote name", "local", nullptr, "local", "key: 5,22,33"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::snprintf(me_->_property.parameter.participantName.name, PRES_ENTITY_NAME_BUFFER_SIZE, "%s",
                  c.localName.c_str());
    PRESRemoteParticipantProperty p = remote(5, 3, info, 1);
    p.parameter.participantName.name = const_cast<char *>(c.remoteName);
    const PRESRemoteParticipantKey key = keyOf(5);
    log_.clear();
    int32_t flag = -1;
    PRESParticipant_checkTransportInfoMatching(me_, &p, &key, &flag, worker_);
    EXPECT_EQ(0, flag);
    EXPECT_TRUE(log_.contains("of the remote participant (" + c.remotePrinted + ")")) << log_.text();
    EXPECT_TRUE(log_.contains("of the local participant (" + c.localPrinted + ")")) << log_.text();
  }
}

TEST_P(TransportCompatibility, OlderVersionsOfThisSystemAnnounceSharedMemoryAsClassTwo) {
  installShmem();
  PRESTransportInfo info[] = {{2, 65536}};
  struct Case {
    const char *what;
    uint32_t host;
    int8_t minor;
    const char *compatibleKinds;  // the announced 5.1.0-kinds property, or none
    bool thisHost;
    int32_t incompatible;
    int warnings;
  };
  const Case cases[] = {
      {"5.1 on this host", 5, 1, nullptr, true, 1, 1},
      {"5.1 on another host", 6, 1, nullptr, false, 1, 0},
      {"5.2 without the property", 7, 2, nullptr, true, 0, 0},
      {"5.2 with the property false", 8, 2, "false", true, 0, 0},
      {"5.2 with the property true", 9, 2, "true", true, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PRESRemoteParticipantProperty p = remote(c.host, c.minor, info, 1);
    PRESProperty property = {const_cast<char *>("dds.transport.use_510_compatible_locator_kinds"),
                             const_cast<char *>(c.compatibleKinds), 0};
    if (c.compatibleKinds != nullptr) p.parameter.properties = {1, 1, &property, 0, 0, nullptr};
    if (!c.thisHost) setLocators(&p.parameter.defaultUnicastLocators, {udpv4Locator(10, 11, 12, 13, 7411)});
    log_.clear();
    ASSERT_EQ(1, assertRemote(p, c.host)) << log_.text();
    EXPECT_EQ(c.incompatible, incompatible(c.host));
    EXPECT_EQ(c.warnings, kindWarnings()) << log_.text();
    if (c.warnings > 0) {
      EXPECT_TRUE(log_.contains("Warning: discovered remote participant 'remote' using the 'UNKNOWN' transport with "
                                "class ID 2."));
      EXPECT_TRUE(log_.contains("the class ID 16777216 of the same transport in the local participant 'local'"));
    }
  }
}

TEST_P(TransportCompatibility, EqualSharedMemoryKindsAreIncompatibleOnAnotherSharedMemoryDomain) {
  installShmem();
  PRESTransportInfo info[] = {{SHMEM, 65536}};
  PRESRemoteParticipantProperty same = remote(5, 3, info, 1);
  QEXNetioLocator shm{};
  shm.kind = SHMEM;
  shm.address = shmemAddress_;
  setLocators(&same.parameter.defaultUnicastLocators, {udpv4Locator(127, 0, 0, 1, 7416), shm});
  ASSERT_EQ(1, assertRemote(same, 5)) << log_.text();
  EXPECT_EQ(0, incompatible(5));
  ASSERT_EQ(1, assertRemote(remote(6, 3, info, 1), 6)) << log_.text();
  EXPECT_EQ(1, incompatible(6)) << "the local shared-memory address is not among its locators";
  PRESTransportInfo otherSize[] = {{SHMEM, 4096}};
  PRESRemoteParticipantProperty smaller = remote(7, 3, otherSize, 1);
  setLocators(&smaller.parameter.defaultUnicastLocators, {udpv4Locator(127, 0, 0, 1, 7418), shm});
  log_.clear();
  ASSERT_EQ(1, assertRemote(smaller, 7)) << log_.text();
  EXPECT_EQ(1, incompatible(7));
  EXPECT_TRUE(log_.contains("for shared memory of the remote participant (remote), does not match the "
                            "message_size_max, 65536, of the local participant (local). These two participants "
                            "will not communicate over shared memory."))
      << log_.text();
}

TEST_P(TransportCompatibility, AParticipantOnThisHostWithoutSharedMemoryIsWarnedOfWhenLoopbackIsIgnored) {
  QEXNetioLocator shm{};
  shm.kind = SHMEM;
  setLocators(&me_->_property.parameter.defaultUnicastLocators, {udpv4Locator(127, 0, 0, 1, ports_), shm});
  auto *udp = reinterpret_cast<ZOVA_Transport_UDP *>(plugin_);
  const int32_t kept = udp->_property.ignore_loopback_interface;
  PRESRemoteParticipantProperty p = announcement(5);
  p.parameter.participantName.name = remoteName_;
  const char *warning = "Warning: remote participant on same host (with name 'remote') has disabled shared memory "
                        "and this participant ignores UDP loopback. To allow communication, set "
                        "ignore_loopback_interface to 0";
  udp->_property.ignore_loopback_interface = 0;
  ASSERT_EQ(1, assertRemote(p, 5)) << log_.text();
  EXPECT_FALSE(log_.contains("on same host"));
  udp->_property.ignore_loopback_interface = 1;
  ASSERT_EQ(1, assertRemote(p, 5));
  ASSERT_EQ(1, assertRemote(p, 5));
  EXPECT_EQ(2, log_.count(warning)) << "on every assertion\n" << log_.text();
  setLocators(&p.parameter.defaultUnicastLocators, {udpv4Locator(10, 11, 12, 13, 7411)});
  log_.clear();
  ASSERT_EQ(1, assertRemote(p, 5));
  EXPECT_FALSE(log_.contains("on same host")) << "another host";
  udp->_property.ignore_loopback_interface = kept;
}

}  // namespace
}  // namespace korvane::test
