// A participant with simple participant discovery running on the passive facade, to which the test
// hands participant announcements as datagrams from other participants: the manager fixture's
// participant (manual clock, UDPv4 on the loopback interface), service and plug-in manager, with
// the simple participant discovery plug-in, enabled as the participant's owner enables it. A datagram goes through the facade's interpreter on the test's
// thread, so the detector stores its DATA and calls the plug-in's reader listener before
// receive() returns. The announcements are written with the independent parameter-list encoder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "discovery/disc_log.h"
#include "discovery/spdp/spdp_announcements.h"
#include "discovery/spdp/spdp_plugin.h"
#include "discovery/spdp/spdp_reception.h"
#include "discovery/tests/fixtures/manager_fixture.h"
#include "discovery/tests/fixtures/pl_reference.h"
#include "presentation/participant/area_levels.h"
#include "presentation/participant/participant_services.h"
#include "presentation/service/core/service_core.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/service/service_entity_fixture.h"
#include "protocol/facade.h"
#include "rtps/interpreter.h"
#include "rtps/message_format.h"
#include "rtps/tests/interpreter_feed.h"

namespace spdptest {

// How an announcement's instance ends up.
enum class Change { Alive, Disposed, Unregistered, DisposedUnregistered };

// One announcement DATA of a participant.
struct Announcement {
  MIGRtpsGuidPrefix prefix{};
  uint32_t entityId = DISC_SPDP_PARTICIPANT_OBJECT_ID;  // of the participant GUID and the key hash
  uint32_t sn = 1;
  Change change = Change::Alive;
  bool keyHash = true;             // PID_KEY_HASH in the inline QoS
  uint32_t endpoints = 0x3;        // announcer and detector
  int32_t leaseSeconds = 2;
  uint16_t unicastPort = 7410;     // metatraffic unicast locator on 127.0.0.1
  uint16_t vendorId = 0x0110;      // the announcing implementation
  // A sample signature in the inline QoS (0x8019, a parameter this system reads from its own
  // vendor id only): epoch, nonce and the signature's octets.
  bool signedSample = false;
  uint64_t signatureEpoch = 0;
  uint32_t signatureNonce = 0;
  std::string signatureValue = "SIG";
};

class SpdpReceptionFixture : public disctest::ManagerTest {
 protected:
  static constexpr int kWriterGroupAreaLevel = 15;

  void SetUp() override {
    ManagerTest::SetUp();
    if (HasFatalFailure()) return;
    PRESParticipant *p = participant_;
    // The reader group's area is held while the detector's listener runs, and the listener enters
    // the participant's table area (through the plug-in services); the group is made with the
    // table area held. So the reader group's area is the table area itself, re-entered by the
    // worker that holds it. The writer group's area is entered with the table area held (a remote
    // participant's locators join the destination list) and holds the record area when an
    // endpoint goes: it ranks between them.
    REDAExclusiveArea *readerGroupEA = participant_->tableEa;
    writerGroupEA_ = REDADatabase_createExclusiveArea(database_, kWriterGroupAreaLevel, worker_);
    ASSERT_TRUE(writerGroupEA_ != nullptr);
    DISCSimpleParticipantDiscoveryPluginProperty_initialize(&spdpProperty_);
    spdpProperty_.guidPrefix = guid_.prefix;
    spdpProperty_.serviceId = DISC_PUBLISH_SUBSCRIBE_SERVICE_ID;
    configure(spdpProperty_);
    plugin_ = DISCSimpleParticipantDiscoveryPlugin_new(p, nullptr, 0, readerGroupEA, writerGroupEA_, &spdpProperty_,
                                                       edsClient_ ? 1 : 0, manager_, worker_);
    ASSERT_NE(plugin_, nullptr) << log_.text();
    // As the participant's owner enables it: the participant, its service, the plug-in; the
    // post-enable then lets the plug-in enable its endpoints and announce.
    ASSERT_EQ(1, enable(p)) << log_.text();
    int failReason = 0;
    ASSERT_EQ(1, ops()->enable(ops(), &failReason, worker_)) << log_.text();
    ASSERT_EQ(1, DISCSimpleParticipantDiscoveryPlugin_enable(plugin_, worker_)) << log_.text();
    ASSERT_EQ(1, PRESParticipant_postEnable(p, worker_)) << log_.text();
    ASSERT_EQ(1, plugin_->enabled.load()) << log_.text();
    enableLog_ = discLog_.text();
    discLog_.clear();
  }



  void TearDown() override {
    if (participant_ != nullptr && plugin_ != nullptr) {
      // The plug-in's teardown runs in the pre-shutdown, while its endpoints still exist.
      if (!preShutDown_) {
        EXPECT_EQ(1, PRESParticipant_preShutdown(participant_, worker_)) << log_.text();
      }
      if (service_ != nullptr) drainService();
    }
    if (plugin_ != nullptr) DISCSimpleParticipantDiscoveryPlugin_delete(plugin_);
    plugin_ = nullptr;
    if (writerGroupEA_ != nullptr) REDADatabase_destroyExclusiveArea(database_, writerGroupEA_, worker_);
    writerGroupEA_ = nullptr;
    ManagerTest::TearDown();
  }

  // Changes the plug-in's property before it is made.
  virtual void configure(DISCSimpleParticipantDiscoveryPluginProperty & /*property*/) {}

  // ---------------------------------------------------------------------------------------------
  // Announcements on the wire
  // ---------------------------------------------------------------------------------------------
  static void guidOctets(pltest::Bytes &b, const MIGRtpsGuidPrefix &prefix, uint32_t objectId) {
    for (uint32_t word : {prefix.hostId, prefix.appId, prefix.instanceId, objectId}) pltest::put32(b, word, false);
  }

  // The participant's parameter list (PL_CDR_LE), or only its key.
  static pltest::Bytes payloadOf(const Announcement &a, bool keyOnly) {
    pltest::List list;
    list.little = true;
    pltest::Bytes guid;
    guidOctets(guid, a.prefix, a.entityId);
    if (keyOnly) {
      list.params.push_back({0x0050, false, guid});
      return pltest::encode(list);
    }
    list.params.push_back({0x0015, false, {2, 1}});
    list.params.push_back({0x0016, false, {uint8_t(a.vendorId >> 8), uint8_t(a.vendorId)}});
    list.params.push_back({0x0050, false, guid});
    pltest::Writer endpoints(true);
    endpoints.u32(a.endpoints);
    list.params.push_back({0x0058, false, endpoints.bytes});
    pltest::Writer locator(true);
    locator.u32(1).u32(a.unicastPort);
    for (int i = 0; i < 12; ++i) locator.u8(0);
    locator.u8(127).u8(0).u8(0).u8(1);
    list.params.push_back({0x0032, false, locator.bytes});
    pltest::Writer lease(true);
    lease.u32(static_cast<uint32_t>(a.leaseSeconds)).u32(0);
    list.params.push_back({0x0002, false, lease.bytes});
    return pltest::encode(list);
  }

  // The datagram of one announcement DATA from its participant to the detector (or the proxy
  // reader on the proxy channel).
  // A relay's DATA names the relaying participant as its source.
  static std::vector<char> datagramOf(const Announcement &a, uint32_t writerId = DISC_SPDP_ANNOUNCER_OBJECT_ID,
                                      uint32_t readerId = DISC_SPDP_DETECTOR_OBJECT_ID,
                                      const MIGRtpsGuidPrefix *source = nullptr) {
    const MIGRtpsGuidPrefix &from = source != nullptr ? *source : a.prefix;
    pltest::Bytes b;
    for (char c : {'R', 'T', 'P', 'S'}) b.push_back(static_cast<uint8_t>(c));
    b.push_back(2);
    b.push_back(1);
    pltest::put16(b, a.vendorId, false);
    for (uint32_t word : {from.hostId, from.appId, from.instanceId}) pltest::put32(b, word, false);
    // INFO_TS
    b.push_back(0x09);
    b.push_back(0x01);
    pltest::put16(b, 8, true);
    pltest::put32(b, 1000 + a.sn, true);
    pltest::put32(b, 0, true);

    const bool alive = a.change == Change::Alive;
    pltest::Bytes inlineQos;
    if (a.keyHash) {
      pltest::put16(inlineQos, 0x0070, true);
      pltest::put16(inlineQos, 16, true);
      guidOctets(inlineQos, a.prefix, a.entityId);
    }
    if (a.signedSample) {
      // epoch (8), nonce (4), length (4), the octets, padded to a word
      const uint32_t length = static_cast<uint32_t>(a.signatureValue.size());
      const uint32_t padded = (length + 3u) & ~3u;
      pltest::put16(inlineQos, 0x8019, true);
      pltest::put16(inlineQos, static_cast<uint16_t>(16 + padded), true);
      pltest::put32(inlineQos, static_cast<uint32_t>(a.signatureEpoch), true);
      pltest::put32(inlineQos, static_cast<uint32_t>(a.signatureEpoch >> 32), true);
      pltest::put32(inlineQos, a.signatureNonce, true);
      pltest::put32(inlineQos, length, true);
      for (char c : a.signatureValue) inlineQos.push_back(static_cast<uint8_t>(c));
      for (uint32_t i = length; i < padded; ++i) inlineQos.push_back(0);
    }
    if (!alive) {
      const uint8_t status = a.change == Change::Disposed ? 1 : a.change == Change::Unregistered ? 2 : 3;
      pltest::put16(inlineQos, 0x0071, true);
      pltest::put16(inlineQos, 4, true);
      for (uint8_t octet : {uint8_t(0), uint8_t(0), uint8_t(0), status}) inlineQos.push_back(octet);
    }
    const bool withInlineQos = !inlineQos.empty();
    if (withInlineQos) {
      pltest::put16(inlineQos, 0x0001, true);
      pltest::put16(inlineQos, 0, true);
    }
    // A dispose without a key hash carries the serialized key; with one it carries nothing.
    pltest::Bytes payload;
    if (alive) {
      payload = payloadOf(a, false);
    } else if (!a.keyHash) {
      payload = payloadOf(a, true);
    }
    pltest::Bytes body;
    pltest::put16(body, 0, true);
    pltest::put16(body, 16, true);
    pltest::put32(body, readerId, false);
    pltest::put32(body, writerId, false);
    pltest::put32(body, 0, true);
    pltest::put32(body, a.sn, true);
    body.insert(body.end(), inlineQos.begin(), inlineQos.end());
    body.insert(body.end(), payload.begin(), payload.end());
    uint8_t flags = 0x01;
    if (withInlineQos) flags |= 0x02;
    if (alive) flags |= 0x04;
    if (!alive && !payload.empty()) flags |= 0x08;
    b.push_back(0x15);
    b.push_back(flags);
    pltest::put16(b, static_cast<uint16_t>(body.size()), true);
    b.insert(b.end(), body.begin(), body.end());
    return std::vector<char>(b.begin(), b.end());
  }

  // Hands datagrams to the participant as its receive thread would, in one message each.
  void receive(const std::vector<char> &datagram) {
    korvane::test::parseDatagram(reinterpret_cast<COMMENDFacade *>(participant_->facade)->interpreter, datagram,
                                 manual_.now, worker_);
  }
  void announce(const Announcement &a) { receive(datagramOf(a)); }
  // An announcement relayed by the participant-announcement server on its proxy channel.
  // Announcements handed to the participant-proxy listener: the detector keeps them while the
  // plug-in is not enabled, then the proxy listener takes them from it as from the proxy reader
  // (the two readers hold the same type), so that relayed samples are the real reader's.
  void relay(const std::vector<Announcement> &all) {
    plugin_->enabled.store(0);
    for (const Announcement &a : all) announce(a);
    plugin_->enabled.store(1);
    DISCSimpleParticipantDiscoveryPlugin_participantProxyReaderListenerOnDataAvailable(
        &plugin_->proxyReaderListener.base, plugin_->detector, worker_);
  }

  // Announcements that one take of the detector finds together: the detector's listener, called
  // after each DATA, leaves them while the plug-in is not enabled; then it is called once.
  void announceTogether(const std::vector<Announcement> &all) {
    plugin_->enabled.store(0);
    for (const Announcement &a : all) announce(a);
    plugin_->enabled.store(1);
    DISCSimpleParticipantDiscoveryPluginReaderListener_onDataAvailable(&plugin_->detectorListener.base,
                                                                      plugin_->detector, worker_);
  }

  // ---------------------------------------------------------------------------------------------
  // What the participant knows
  // ---------------------------------------------------------------------------------------------
  // Whether a table of the cursor handle holds a record whose key starts with the prefix.
  bool tableHoldsPrefix(REDACursorPerWorker *handle, const MIGRtpsGuidPrefix &prefix) {
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, handle->_objectPerWorker));
    if (!REDACursor_start(c, nullptr)) return false;
    bool found = false;
    REDACursor_gotoTop(c);
    while (!found && REDACursor_gotoNext(c)) {
      const void *key = REDACursor_getKey(c);
      found = key != nullptr && std::memcmp(key, &prefix, sizeof prefix) == 0;
    }
    REDACursor_finish(c);
    return found;
  }
  // The plug-in manager's record of the remote participant.
  bool discovered(const MIGRtpsGuidPrefix &prefix) {
    return tableHoldsPrefix(manager_->remoteParticipantCursorPerWorker[0], prefix);
  }
  // The presentation participant's remote participant.
  bool knownToParticipant(const MIGRtpsGuidPrefix &prefix) {
    return tableHoldsPrefix(participant_->remoteParticipantCursorPerWorker, prefix);
  }
  // A remote endpoint of the service.
  bool remoteWriterKnown(const MIGRtpsGuidPrefix &prefix, uint32_t objectId) {
    return korvane::test::tableHoldsGuid(worker_, service_->tables.remoteWriterCursor[0], MIGRtpsGuid{prefix, objectId});
  }
  bool remoteReaderKnown(const MIGRtpsGuidPrefix &prefix, uint32_t objectId) {
    return korvane::test::tableHoldsGuid(worker_, service_->tables.remoteReaderCursor[0], MIGRtpsGuid{prefix, objectId});
  }
  // The reference count of 127.0.0.1:port in the announcer's destination list; 0 when absent.
  int32_t destinationReferences(uint32_t port) {
    QEXNetioLocator l{};
    l.kind = 1;
    l.address.network_ordered_value[12] = 127;
    l.address.network_ordered_value[15] = 1;
    l.port = port;
    const QEXNetioDestinationListNode *node = QEXNetioDestinationList_find(&plugin_->destinations, &l);
    return node != nullptr ? node->refCount : 0;
  }
  // The participant's pre-shutdown, in which the plug-in tears its part down.
  void preShutdown() {
    ASSERT_EQ(1, PRESParticipant_preShutdown(participant_, worker_)) << log_.text();
    preShutDown_ = true;
  }

  int lines(const std::string &text) const { return discLog_.count(text); }

  DISCSimpleParticipantDiscoveryPlugin *plugin_ = nullptr;
  DISCSimpleParticipantDiscoveryPluginProperty spdpProperty_{};
  REDAExclusiveArea *writerGroupEA_ = nullptr;
  bool edsClient_ = false;  // set before SetUp for the EDS client endpoints
  bool preShutDown_ = false;
  std::string enableLog_;           // what the set-up logged, before the log is cleared for the test
};

}  // namespace spdptest
