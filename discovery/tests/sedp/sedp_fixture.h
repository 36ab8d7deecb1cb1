// The simple endpoint discovery plug-in on the manager fixture's participant: a passive participant
// (manual clock) with its publish/subscribe service, the discovery plug-in manager and the plug-in,
// created before the participant is enabled as the participant's discovery set-up does; enabling
// the participant enables the plug-in's entities through the manager. A remote participant (the
// prefix REMOTE) can be made known to the participant by hand and offered to the plug-in; the
// DATA of its announcers is then handed to the participant's message interpreter as datagrams the
// test builds, so that the detectors receive them through the real reliable reader, their store
// and their listener. A UDP socket on the loopback interface stands for the remote participant's
// metatraffic port and catches what the announcers send it.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/cursor.h"
#include "discovery/manager/endpoint_plugin_services.h"
#include "discovery/manager/plugin_manager.h"
#include "discovery/sedp/sedp_events.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/tests/fixtures/discovery_fixture.h"
#include "discovery/tests/fixtures/manager_fixture.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/service/core/service_lookup.h"
#include "presentation/tests/participant_harness.h"
#include "protocol/facade.h"
#include "rtps/interpreter.h"
#include "rtps/tests/interpreter_feed.h"

namespace sedptest {

using korvane::test::ManualClock;

// The remote participant of the tests and a third one, whose endpoints it must not announce.
constexpr MIGRtpsGuidPrefix REMOTE = {0x01020304, 0x05060708, 0x090A0B0C};
constexpr MIGRtpsGuidPrefix THIRD = {0x0E0E0E0E, 0x0F0F0F0F, 0x10101010};
constexpr int32_t SERVICE_ID = 1;

inline MIGRtpsGuid guidOf(const MIGRtpsGuidPrefix &prefix, uint32_t objectId) { return MIGRtpsGuid{prefix, objectId}; }

// ---------------------------------------------------------------------------------------------
// Datagrams of the remote participant's announcers
// ---------------------------------------------------------------------------------------------
struct Octets {
  std::vector<char> v;
  Octets &u8(uint8_t x) {
    v.push_back(static_cast<char>(x));
    return *this;
  }
  Octets &le16(uint16_t x) { return u8(static_cast<uint8_t>(x)).u8(static_cast<uint8_t>(x >> 8)); }
  Octets &le32(uint32_t x) { return le16(static_cast<uint16_t>(x)).le16(static_cast<uint16_t>(x >> 16)); }
  Octets &be16(uint16_t x) { return u8(static_cast<uint8_t>(x >> 8)).u8(static_cast<uint8_t>(x)); }
  Octets &be32(uint32_t x) { return be16(static_cast<uint16_t>(x >> 16)).be16(static_cast<uint16_t>(x)); }
  Octets &guid(const MIGRtpsGuid &g) {
    return be32(g.prefix.hostId).be32(g.prefix.appId).be32(g.prefix.instanceId).be32(g.objectId);
  }
  Octets &raw(const std::vector<char> &more) {
    v.insert(v.end(), more.begin(), more.end());
    return *this;
  }
  Octets &raw(const disctest::Bytes &more) {
    for (uint8_t b : more) u8(b);
    return *this;
  }
};

// One DATA of an announcer: its sequence number, the key hash (or none), the status info (0: none)
// and the payload (a whole serialized sample, or a serialized key with the key flag).
struct Announcement {
  uint32_t sn = 1;
  bool keyHash = true;
  MIGRtpsGuid key{};
  uint32_t statusInfo = 0;
  disctest::Bytes payload;
  bool keyOnly = false;
};

// A datagram of REMOTE (or the source given; vendor given) to the local participant: INFO_DST, the
// writer's HEARTBEAT (numbers 1 to the highest sent, or to *heartbeatLast), then one little-endian
// DATA per announcement from writerId to readerId.
inline std::vector<char> announcementDatagram(const MIGRtpsGuidPrefix &local, uint32_t writerId, uint32_t readerId,
                                              const std::vector<Announcement> &announcements,
                                              const uint32_t *heartbeatLast = nullptr,
                                              uint16_t vendor = disctest::FOREIGN,
                                              const MIGRtpsGuidPrefix &source = REMOTE) {
  Octets d;
  d.u8('R').u8('T').u8('P').u8('S').be16(0x0203).be16(vendor);
  d.be32(source.hostId).be32(source.appId).be32(source.instanceId);
  d.u8(0x0E).u8(0x01).le16(12).be32(local.hostId).be32(local.appId).be32(local.instanceId);  // INFO_DST
  // The writer's HEARTBEAT first: its samples from 1 to the highest number sent so far.
  static uint32_t heartbeatCount = 0;
  uint32_t last = 0;
  for (const Announcement &a : announcements) last = a.sn > last ? a.sn : last;
  if (heartbeatLast != nullptr) last = *heartbeatLast;
  Octets hb;
  hb.be32(readerId).be32(writerId).le32(0).le32(1).le32(0).le32(last).le32(++heartbeatCount);
  d.u8(0x07).u8(0x01).le16(static_cast<uint16_t>(hb.v.size())).raw(hb.v);
  for (const Announcement &a : announcements) {
    Octets inlineQos;
    if (a.keyHash) inlineQos.le16(0x0070).le16(16).guid(a.key);
    if (a.statusInfo != 0) inlineQos.le16(0x0071).le16(4).be32(a.statusInfo);
    const bool withQos = !inlineQos.v.empty();
    if (withQos) inlineQos.le16(0x0001).le16(0);  // sentinel
    Octets body;
    body.le16(0).le16(16).be32(readerId).be32(writerId).le32(0).le32(a.sn);
    body.raw(inlineQos.v).raw(a.payload);
    while (body.v.size() % 4 != 0) body.u8(0);
    const uint8_t flags =
        static_cast<uint8_t>(0x01 | (withQos ? 0x02 : 0) | (a.payload.empty() ? 0 : (a.keyOnly ? 0x08 : 0x04)));
    d.u8(0x15).u8(flags).le16(static_cast<uint16_t>(body.v.size())).raw(body.v);
  }
  return d.v;
}

// The serialized key of an endpoint as another implementation sends it with a dispose: the
// endpoint GUID alone in a little-endian parameter list.
inline disctest::Bytes serializedKey(const MIGRtpsGuid &key) {
  Octets o;
  o.u8(0).u8(3).u8(0).u8(0).le16(0x005A).le16(16).guid(key).le16(0x0001).le16(0);
  return disctest::Bytes(o.v.begin(), o.v.end());
}

// ---------------------------------------------------------------------------------------------
// A socket standing for the remote participant's metatraffic port
// ---------------------------------------------------------------------------------------------
struct LoopbackCatcher {
  int fd = -1;
  uint16_t port = 0;
  LoopbackCatcher() {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
      socklen_t len = sizeof a;
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
      port = ntohs(a.sin_port);
    }
  }
  ~LoopbackCatcher() {
    if (fd >= 0) close(fd);
  }
  LoopbackCatcher(const LoopbackCatcher &) = delete;
  LoopbackCatcher &operator=(const LoopbackCatcher &) = delete;
  // The datagrams that arrive within the wait (milliseconds, after the first one arrived: 50).
  std::vector<std::vector<uint8_t>> receive(int firstWaitMs) {
    std::vector<std::vector<uint8_t>> out;
    int wait = firstWaitMs;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, wait) <= 0) return out;
      std::vector<uint8_t> b(65536);
      const ssize_t n = recv(fd, b.data(), b.size(), 0);
      if (n <= 0) return out;
      b.resize(static_cast<size_t>(n));
      out.push_back(std::move(b));
      wait = 50;
    }
  }
};

// One DATA found in a datagram: its writer, the inline QoS parameters and the flags.
struct SentData {
  uint32_t writerId = 0;
  uint8_t flags = 0;
  bool hasKeyHash = false;
  uint8_t keyHash[16] = {};
  bool hasStatusInfo = false;
  uint32_t statusInfo = 0;
};

// The DATA submessages of a datagram (a standard RTPS message), as a reader decodes them.
inline std::vector<SentData> dataOf(const std::vector<uint8_t> &m) {
  std::vector<SentData> out;
  if (m.size() < 20 || std::memcmp(m.data(), "RTPS", 4) != 0) return out;
  size_t at = 20;
  while (at + 4 <= m.size()) {
    const uint8_t id = m[at], flags = m[at + 1];
    const bool little = (flags & 1) != 0;
    const uint16_t length = little ? static_cast<uint16_t>(m[at + 2] | (m[at + 3] << 8))
                                   : static_cast<uint16_t>((m[at + 2] << 8) | m[at + 3]);
    const size_t body = at + 4;
    const size_t end = length == 0 ? m.size() : body + length;
    if (end > m.size()) break;
    if (id == 0x15 && body + 20 <= end) {
      SentData d;
      d.flags = flags;
      d.writerId = (uint32_t{m[body + 8]} << 24) | (uint32_t{m[body + 9]} << 16) | (uint32_t{m[body + 10]} << 8) |
                   m[body + 11];
      const uint16_t toQos = little ? static_cast<uint16_t>(m[body + 2] | (m[body + 3] << 8))
                                    : static_cast<uint16_t>((m[body + 2] << 8) | m[body + 3]);
      size_t q = body + 4 + toQos;
      if ((flags & 0x02) != 0) {
        while (q + 4 <= end) {
          const uint16_t pid = little ? static_cast<uint16_t>(m[q] | (m[q + 1] << 8))
                                      : static_cast<uint16_t>((m[q] << 8) | m[q + 1]);
          const uint16_t len = little ? static_cast<uint16_t>(m[q + 2] | (m[q + 3] << 8))
                                      : static_cast<uint16_t>((m[q + 2] << 8) | m[q + 3]);
          q += 4;
          if (pid == 0x0001 || q + len > end) break;
          if (pid == 0x0070 && len == 16) {
            d.hasKeyHash = true;
            std::memcpy(d.keyHash, &m[q], 16);
          }
          if (pid == 0x0071 && len == 4) {
            d.hasStatusInfo = true;
            d.statusInfo = (uint32_t{m[q]} << 24) | (uint32_t{m[q + 1]} << 16) | (uint32_t{m[q + 2]} << 8) | m[q + 3];
          }
          q += len;
        }
      }
      out.push_back(d);
    }
    if (length == 0) break;
    at = end;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------------------------
class SedpTest : public disctest::ManagerTest {
 protected:
  SedpTest() {
    maxObjectsPerWorker_ = 512;
    withService_ = false;  // made below, with room for the built-in endpoints' limit properties
  }

  void SetUp() override {
    ManagerTest::SetUp();
    if (HasFatalFailure()) return;
    serviceProperty_.readerPropertyListMaxLength = serviceProperty_.writerPropertyListMaxLength = 32;
    serviceProperty_.readerPropertyStringMaxLength = serviceProperty_.writerPropertyStringMaxLength = 2048;
    ASSERT_NE(nullptr, newService());
    ops()->notifyOfTopicDataChange = [](PRESService *, const REDAWeakReference *, const PRESSequenceOctet *,
                                        REDAWorker *) { return 1; };
    ASSERT_EQ(1, PRESParticipant_assertService(participant_, SERVICE_ID, ops(), worker_)) << log_.text();
    serviceAsserted_ = true;
    sedpProperty_ = defaultSedpProperty();
  }

  void TearDown() override {
    deleteDiscovery();
    ManagerTest::TearDown();
  }

  // The property the tests start from: the plug-in's defaults, smaller discovery data limits, the
  // participant's prefix and the service.
  DISCSimpleEndpointDiscoveryPluginProperty defaultSedpProperty() const {
    DISCSimpleEndpointDiscoveryPluginProperty p;
    DISCSimpleEndpointDiscoveryPluginProperty_initialize(&p);
    p.hostId = guid_.prefix.hostId;
    p.appId = guid_.prefix.appId;
    p.instanceId = guid_.prefix.instanceId;
    p.serviceId = SERVICE_ID;
    p.topicDataMaxLength = 64;
    p.announcerGroupDataMaxLength = p.detectorGroupDataMaxLength = 64;
    p.announcerUserDataMaxLength = p.detectorUserDataMaxLength = 64;
    p.maxPartitions = 8;
    p.partitionMaxLength = 256;
    p.typeCodeMaxLength = 1024;
    p.typeObjectMaxSerializedLength = 4096;
    p.serializedTypeObjectThreshold = 4096;
    p.contentFilterPropertyMaxLength = 256;
    p.locatorFilterSeqMaxLength = 4;
    p.locatorFilterExpMaxLength = 64;
    p.typeObjectMaxDeserializedLength = 0;
    p.deserializedTypeObjectThreshold = 0;
    p.announcerPropertyListMaxLength = p.detectorPropertyListMaxLength = 8;
    p.announcerPropertyStringMaxLength = p.detectorPropertyStringMaxLength = 256;
    return p;
  }

  // The plug-in on the fixture's participant (not enabled yet), its built-in groups on the
  // participant's table area as the participant's discovery set-up makes them; or null.
  DISCSimpleEndpointDiscoveryPlugin *createDiscovery() {
    sedp_ = DISCSimpleEndpointDiscoveryPlugin_new(participant_, participant_->tableEa, participant_->tableEa,
                                                  &sedpProperty_, manager_, worker_);
    return sedp_;
  }

  // Enables the participant (unicast locators on the test's ports), its service and, through the
  // manager, the plug-in.
  void enableDiscovery() {
    ASSERT_EQ(1, enable(participant_)) << log_.text();
    int failReason = 0;
    ASSERT_EQ(1, ops()->enable(ops(), &failReason, worker_)) << std::hex << failReason << "\n" << log_.text();
    ASSERT_EQ(1, PRESParticipant_postEnable(participant_, worker_)) << log_.text();
  }

  void createAndEnable() {
    ASSERT_NE(nullptr, createDiscovery()) << log_.text();
    enableDiscovery();
    ASSERT_EQ(1, sedp_->_enabled) << log_.text();
  }

  // The participant's deletion as its owner begins it: the plug-in's entities go with the
  // participant's pre-shutdown, then the plug-in record and the plug-in's types; the manager, the
  // service and the participant follow in the manager fixture's teardown.
  void deleteDiscovery() {
    if (participant_ == nullptr || sedp_ == nullptr) return;
    EXPECT_EQ(1, PRESParticipant_preShutdown(participant_, worker_));
    DISCSimpleEndpointDiscoveryPlugin_delete(sedp_);
    sedp_ = nullptr;
    for (const char *type : {DISC_SEDP_PUBLICATION_TYPE_NAME, DISC_SEDP_SUBSCRIPTION_TYPE_NAME}) {
      PRESParticipant_unregisterType(participant_, nullptr, type, worker_);
    }
  }

  // What participant discovery carries of a remote participant: our vendor's participant with the
  // endpoint set given, its metatraffic unicast locator the catcher's port.
  PRESParticipantParameter remoteParameter(uint32_t endpointSet) {
    PRESParticipantParameter p = participant_->_property.parameter;
    p.builtinEndpointMask = endpointSet;
    p.identityToken = PRESDataHolder{};
    p.permissionsToken = PRESDataHolder{};
    p.metatrafficUnicastLocators.count = 1;
    p.metatrafficUnicastLocators.locators[0] = disctest::udpv4(127, 0, 0, 1, catcher_.port);
    PRESPsServiceLocatorList_setEmpty(&p.metatrafficMulticastLocators);
    p.defaultUnicastLocators = p.metatrafficUnicastLocators;
    return p;
  }

  // Makes a remote participant known to the participant by hand, as participant discovery does; 1
  // when admitted.
  int assertRemoteParticipant(const PRESParticipantParameter &parameter, const MIGRtpsGuidPrefix &prefix = REMOTE) {
    PRESRemoteParticipantProperty p;
    PRESRemoteParticipantProperty_initialize(&p);
    p.parameter = parameter;
    const PRESRemoteParticipantKey key = prefix;
    int reason = 0;
    return PRESParticipant_assertRemoteParticipantWithDefaultVerifiedProperty(participant_, &reason, &p.parameter,
                                                                              &key, &p, worker_);
  }

  // Offers a remote participant to the plug-in as the manager does after participant discovery
  // asserted it; the plug-in's answer.
  int offerRemote(const PRESParticipantParameter &parameter, const DISCRemoteParticipantInfo *info = nullptr,
                  const MIGRtpsGuidPrefix &prefix = REMOTE) {
    DISCBuiltinTopicParticipantData data;
    std::memset(&data, 0, sizeof data);
    data.guid = guidOf(prefix, 0x000001C1);
    remoteParameter_ = parameter;
    data.parameter = &remoteParameter_;
    return sedp_->_listener.onAfterRemoteParticipantEnabled(&sedp_->_listener, sedp_->_plugin, &data, info,
                                                           nullptr, worker_);
  }

  // REMOTE (or the participant given) known to the participant and offered to the plug-in with
  // every plain endpoint.
  void discoverRemote(uint32_t endpointSet = DISC_SEDP_BUILTIN_ENDPOINT_MASK, const MIGRtpsGuidPrefix &prefix = REMOTE) {
    const PRESParticipantParameter p = remoteParameter(endpointSet);
    ASSERT_EQ(1, assertRemoteParticipant(p, prefix)) << log_.text();
    ASSERT_EQ(1, offerRemote(p, nullptr, prefix)) << log_.text();
    fire(participant_);  // the matches are made by the participant's link events
  }

  // Hands a datagram to the participant's interpreter, as its receive thread would.
  void receive(const std::vector<char> &octets) {
    korvane::test::parseDatagram(PRESParticipant_getFacade(participant_)->interpreter, octets, manual_.now, worker_);
    fire(participant_);
  }
  void receivePublications(const std::vector<Announcement> &a, const uint32_t *heartbeatLast = nullptr,
                           const MIGRtpsGuidPrefix &source = REMOTE) {
    receive(announcementDatagram(guid_.prefix, DISC_SEDP_PUBLICATION_WRITER_OID, DISC_SEDP_PUBLICATION_READER_OID, a,
                                 heartbeatLast, disctest::FOREIGN, source));
  }
  void receiveSubscriptions(const std::vector<Announcement> &a, const MIGRtpsGuidPrefix &source = REMOTE) {
    receive(announcementDatagram(guid_.prefix, DISC_SEDP_SUBSCRIPTION_WRITER_OID, DISC_SEDP_SUBSCRIPTION_READER_OID, a,
                                 nullptr, disctest::FOREIGN, source));
  }

  // The serialized publication and subscription of an endpoint, as REMOTE's announcers send it.
  disctest::Bytes publicationPayload(const MIGRtpsGuid &endpoint) {
    disctest::FullPublication pub;
    pub.sample.guid = endpoint;
    pub.p.locatorFilterQosProperty = PRESLocatorFilterQosProperty{};  // beyond the harness service's limits
    disctest::Endpoint e(disctest::publicationPlugin(), disctest::endpointLimits(2), PRES_TYPEPLUGIN_ENDPOINT_WRITER);
    return disctest::encode(e, &pub.sample, true);
  }
  disctest::Bytes subscriptionPayload(const MIGRtpsGuid &endpoint) {
    disctest::FullSubscription sub;
    sub.sample.guid = endpoint;
    sub.p.contentFilterProperty = PRESContentFilterProperty{};
    disctest::Endpoint e(disctest::subscriptionPlugin(), disctest::endpointLimits(1), PRES_TYPEPLUGIN_ENDPOINT_WRITER);
    return disctest::encode(e, &sub.sample, true);
  }
  Announcement alive(uint32_t sn, const MIGRtpsGuid &endpoint, bool publication = true) {
    Announcement a;
    a.sn = sn;
    a.key = endpoint;
    a.payload = publication ? publicationPayload(endpoint) : subscriptionPayload(endpoint);
    return a;
  }
  static Announcement disposed(uint32_t sn, const MIGRtpsGuid &endpoint, uint32_t statusInfo = 1) {
    Announcement a;
    a.sn = sn;
    a.key = endpoint;
    a.statusInfo = statusInfo;
    return a;
  }

  // The manager's record of a remote endpoint (DISC_RemoteWriters or DISC_RemoteReaders).
  REDACursorPerWorker *endpointTable(bool writer) {
    return writer ? manager_->remoteWriterCursorPerWorker : manager_->remoteReaderCursorPerWorker;
  }
  bool discRecordExists(bool writer, const MIGRtpsGuid &guid) {
    REDACursor *c = startCursor(endpointTable(writer));
    if (c == nullptr) return false;
    const bool found = REDACursor_gotoKeyEqual(c, nullptr, &guid);
    REDACursor_finish(c);
    return found;
  }
  int discRecordCount(bool writer) { return recordCount(endpointTable(writer)); }
  // Whether the service holds the remote endpoint.
  bool serviceKnows(const MIGRtpsGuid &guid) {
    int failReason = 0;
    return PRESPsService_lookupRemoteEntity(ops(), &failReason, &guid, worker_) == 1;
  }

  LoopbackCatcher catcher_;
  DISCSimpleEndpointDiscoveryPluginProperty sedpProperty_{};
  DISCSimpleEndpointDiscoveryPlugin *sedp_ = nullptr;
  PRESParticipantParameter remoteParameter_{};
};

}  // namespace sedptest
