// Test fixture for the remote participant operations: an enabled participant of the harness on
// either facade (the test's parameter: true for the passive facade with the hand-moved clock), a
// recording publish/subscribe service under id 1 and a recording configuration listener (with its
// optional removed slot) that write into one journal, and helpers that build announcements and
// read records back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/test_locators.h"

namespace korvane::test {

template <typename List>
void setLocators(List *list, std::initializer_list<QEXNetioLocator> locators) {
  list->count = 0;
  for (const QEXNetioLocator &l : locators) list->locators[list->count++] = l;
}

// The buffers an announcement points at.
struct AnnouncementStorage {
  uint8_t userData[4] = {1, 2, 3, 4};
  PRESProperty properties[1] = {};
  char propertyName[32] = "remote.property";
  char propertyValue[16] = "value";
  char name[64] = "remote participant";
  PRESTransportInfo transportInfo[1] = {{QEX_NETIO_LOCATOR_KIND_UDPv4, 65507}};
  char identityClass[32] = "DDS:Auth:PKI-DH:1.0";
};

class RemoteParticipantTest : public ParticipantTest, public ::testing::WithParamInterface<bool> {
 protected:
  RemoteParticipantTest() : ParticipantTest(GetParam()) {}

  void SetUp() override {
    ParticipantTest::SetUp();
    if (HasFatalFailure()) return;
    configure(&property_);
    me_ = create(&property_, security_.forwarder != nullptr ? &security_ : nullptr);
    ASSERT_NE(me_, nullptr) << log_.text();
    service_.keepAsserted = true;
    ASSERT_EQ(1, PRESParticipant_assertService(me_, 1, service_.service(), worker_));
    listener_.journal = &journal_;
    listener_.installRemoved();
    ASSERT_EQ(1, PRESParticipant_setLocalParticipantConfigListener(me_, &listener_.listener, worker_));
    ASSERT_EQ(1, enable(me_, nullptr, &transportInfo_)) << log_.text();
    journal_.clear();
    listener_.calls.clear();
  }

  void TearDown() override {
    if (me_ != nullptr) {
      // The active facade's threads walk the service list: they are woken for shutdown first.
      if (!passive_ && me_->_parent.state.load() < PRES_ENTITY_STATE_SHUTDOWN_WOKEN) {
        EXPECT_EQ(1, PRESParticipant_preShutdownWakeup(me_, nullptr, worker_));
      }
      EXPECT_EQ(1, PRESParticipant_removeService(me_, nullptr, 1, worker_));
      destroy(me_);
    }
    ParticipantTest::TearDown();
  }

  // A test's changes of the creation property (before the participant is made).
  virtual void configure(PRESParticipantProperty *) {}

  // An announcement of another vendor's participant: metatraffic unicast and multicast locators,
  // one default unicast locator, the service-request endpoints, a lease of 10 s, user data, one
  // property, a name and one transport.
  PRESRemoteParticipantProperty announcement(uint32_t host, AnnouncementStorage *storage = nullptr) {
    PRESRemoteParticipantProperty p;
    PRESRemoteParticipantProperty_initialize(&p);
    PRESParticipantParameter &a = p.parameter;
    a.protocolVersion = 0x0203;
    a.vendorId = 0x0101;
    a.participantLivelinessLeaseDuration = {10, 0};
    a.productVersion = {1, 0, 0, 0};
    a.domainId = 0;
    a.vendorBuiltinEndpointMask = 0x3;
    setLocators(&a.metatrafficUnicastLocators, {udpv4Locator(127, 0, 0, 1, 7410 + host)});
    setLocators(&a.metatrafficMulticastLocators, {udpv4Locator(239, 255, 0, 1, 7400)});
    setLocators(&a.defaultUnicastLocators, {udpv4Locator(127, 0, 0, 1, 7411 + host)});
    if (storage != nullptr) {
      a.userData = {sizeof storage->userData, sizeof storage->userData, storage->userData};
      storage->properties[0] = {storage->propertyName, storage->propertyValue, 0};
      a.properties._maximum = 1;
      a.properties._length = 1;
      a.properties._buffer = storage->properties;
      a.participantName.name = storage->name;
      a.transportInfo = {1, 1, storage->transportInfo};
    }
    return p;
  }

  static PRESRemoteParticipantKey keyOf(uint32_t host) { return {host, 0x22, 0x33}; }

  // The assertion as discovery makes it, with the old-locator outputs.
  int assertRemote(const PRESRemoteParticipantProperty &p, uint32_t host, int *failReason = nullptr) {
    const PRESRemoteParticipantKey key = keyOf(host);
    int reason = 0;
    const int r = PRESParticipant_assertRemoteParticipant(me_, &reason, verified_.get(), &oldMulticast_, &oldUnicast_,
                                                          nullptr, nullptr, &p.parameter, &key, &p, worker_);
    if (failReason != nullptr) *failReason = reason;
    return r;
  }

  // The worker's first cursor on "remoteParticipant", started.
  REDACursor *remoteCursor() {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, me_->remoteParticipantCursorPerWorker->_objectPerWorker));
    EXPECT_EQ(1, REDACursor_start(c, nullptr));
    return c;
  }

  int remoteCount() {
    REDACursor *c = remoteCursor();
    const int n = REDACursor_getTableRecordCount(c);
    REDACursor_finish(c);
    return n;
  }

  // Copies of a record's areas; false when there is none.
  bool readRecord(uint32_t host, PRESRemoteParticipantRO *ro, PRESRemoteParticipantRW *rw) {
    REDACursor *c = remoteCursor();
    const PRESRemoteParticipantKey key = keyOf(host);
    bool found = REDACursor_gotoKeyEqual(c, nullptr, &key) != 0;
    if (found) {
      if (ro != nullptr) std::memcpy(static_cast<void *>(ro), REDACursor_getReadOnlyArea(c), sizeof *ro);
      if (rw != nullptr) found = REDACursor_copyReadWriteArea(c, nullptr, rw, sizeof *rw, 0, 0) != 0;
    }
    REDACursor_finish(c);
    return found;
  }

  // Runs the database's cleanup (the passive facade's database has no thread for it).
  void cleanup() {
    int canBeDeleted = 0;
    EXPECT_EQ(1, REDADatabase_cleanup(database_, &canBeDeleted, worker_));
  }

  static int32_t buffersInUse(const REDAFastBufferPool *pool) {
    if (pool == nullptr) return 0;
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pool, &info);
    return info.buffersInUse;
  }
  // The buffers the remote participants' records hold, over every pool they take them from.
  int32_t remoteBuffersInUse() const {
    return buffersInUse(me_->userDataPool) + buffersInUse(me_->propertyListPool) +
           buffersInUse(me_->participantNamePool) + buffersInUse(me_->transportInfoPool);
  }

  int count(const std::string &entry) const {
    int n = 0;
    for (const std::string &e : journal_) n += e == entry ? 1 : 0;
    return n;
  }

  QEXNtpTime now() {
    QEXNtpTime t{};
    clock()->getTime(clock(), &t);
    return t;
  }

  PRESParticipant *me_ = nullptr;
  std::vector<std::string> journal_;
  RecordingPubSubService service_{"svc", &journal_};
  RecordingConfigListener listener_;
  PRESParticipantSecurity security_{};
  PRESTransportInfoSeq transportInfo_{};  // the local participant's, given at enable
  std::unique_ptr<PRESRemoteParticipantProperty> verified_ = std::make_unique<PRESRemoteParticipantProperty>();
  PRESMulticastLocatorQosPolicy oldMulticast_{};
  PRESLocatorQosPolicy oldUnicast_{};
};

// Both facades.
#define KORVANE_REMOTE_PARTICIPANT_FACADES(Suite)                                                          \
  INSTANTIATE_TEST_SUITE_P(Facades, Suite, ::testing::Values(false, true),                                 \
                           [](const ::testing::TestParamInfo<bool> &info) {                                \
                             return std::string(info.param ? "Passive" : "Active");                        \
                           })

}  // namespace korvane::test
