// A service on an enabled harness participant that remote writers and readers are asserted in by
// hand, as discovery will: announcements built from a few values, the records read back through
// the service's own tables, and the events the service posted fired on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "containers/cursor.h"
#include "presentation/participant/locator_ping_channel.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/service/remote/remote_endpoint_assertion.h"
#include "presentation/service/remote/remote_endpoint_removal.h"
#include "presentation/tests/fixtures/service_fixture.h"
#include "presentation/tests/test_locators.h"

namespace korvane::test {

// A remote participant's endpoint GUIDs: a user writer with key (kind 0x02), a user reader with key
// (0x07), by their index.
inline MIGRtpsGuid remoteGuid(uint32_t index, uint32_t kind, uint32_t host = 0x11) {
  return MIGRtpsGuid{{host, 0x22, 0x33}, (index << 8) | kind};
}

// What the remote endpoint configuration listener was told.
struct ConfigListenerLog {
  PRESPsServiceRemoteEndpointConfigListener listener{};
  std::vector<std::string> calls;
  PRESLocatorQosPolicy previousUnicast{};
  ConfigListenerLog() {
    listener.onAfterRemoteEndpointCreation = [](PRESPsServiceRemoteEndpointConfigListener *l, const MIGRtpsGuid *,
                                                const void *, REDAWorker *) {
      of(l)->calls.push_back("creation");
    };
    listener.onAfterRemoteEndpointPropertyChanged = [](PRESPsServiceRemoteEndpointConfigListener *l,
                                                       const MIGRtpsGuid *guid, const void *previous, const void *,
                                                       REDAWorker *) {
      of(l)->calls.push_back("changed");
      if ((guid->objectId & 0x3F) == 0x02) {
        of(l)->previousUnicast = static_cast<const PRESPsRemoteWriterProperty *>(previous)->parameter.unicastLocator;
      } else {
        of(l)->previousUnicast = static_cast<const PRESPsRemoteReaderProperty *>(previous)->parameter.unicastLocator;
      }
    };
    listener.onAfterRemoteEndpointDestruction = [](PRESPsServiceRemoteEndpointConfigListener *l, const MIGRtpsGuid *,
                                                   REDAWorker *) { of(l)->calls.push_back("destruction"); };
  }
  static ConfigListenerLog *of(PRESPsServiceRemoteEndpointConfigListener *l) {
    return reinterpret_cast<ConfigListenerLog *>(l);
  }
};

// On the service fixture alone, or on a matching fixture (reader_matching_fixture.h,
// writer_matching_fixture.h) whose local endpoints the asserted remote ones then match: the
// matching fixtures mark the participant enabled by hand, and it is enabled for real here.
template <typename Base>
class RemoteEndpointFixtureOn : public Base {
 protected:
  using Base::advance;
  using Base::enable;
  using Base::fire;
  using Base::log_;
  using Base::ops;
  using Base::participant_;
  using Base::service_;
  using Base::worker_;

  void SetUp() override {
    Base::SetUp();
    if (testing::Test::HasFatalFailure()) return;
    participant_->_parent.state.store(PRES_ENTITY_STATE_CREATED);
    ASSERT_EQ(1, enable(participant_)) << log_.text();
    log_.clear();
  }
  void TearDown() override {
    if (service_ != nullptr) {
      service_->_remoteEndpointConfigListener.store(nullptr);
      participant_->_locatorPingChannel.store(nullptr);
      // What a test left asserted goes, so that the participant's topic types go with it.
      for (const MIGRtpsGuid &g : asserted_) {
        int failReason = 0;
        PRESPsService_removeRemoteEndpoint(ops(), &failReason, &g, worker_);
      }
    }
    if (pingEa_ != nullptr) {
      QEXNetioDestinationList_finalize(&pingChannel_.destinations);
      REDAWorkerFactory_destroyExclusiveArea(this->factory_, pingEa_);
      pingEa_ = nullptr;
    }
    Base::TearDown();
  }

  // A locator ping channel attached with only what its destinations need (not enabled, so no
  // update event), with a listener installed. breakPingChannel() makes every later destination
  // change fail: its area can no longer be entered.
  PRESLocatorPingChannel &attachPingChannel(ConfigListenerLog *listener) {
    service_->_remoteEndpointConfigListener.store(&listener->listener);
    pingEa_ = REDAWorkerFactory_createExclusiveArea(this->factory_, 70);
    EXPECT_NE(pingEa_, nullptr);
    pingChannel_.participant = participant_;
    pingChannel_.writerGroupEA = pingEa_;
    EXPECT_EQ(QEXNetioDestinationList_init(&pingChannel_.destinations, pingEa_), 1);
    participant_->_locatorPingChannel.store(&pingChannel_);
    return pingChannel_;
  }
  void breakPingChannel() { pingChannel_.writerGroupEA = nullptr; }
  // The references the channel holds on a locator (0: not a destination).
  int32_t pingReferences(const QEXNetioLocator &locator) {
    const QEXNetioDestinationListNode *node = QEXNetioDestinationList_find(&pingChannel_.destinations, &locator);
    return node != nullptr ? node->refCount : 0;
  }

  // A writer announcement: reliable, one unicast locator, topic "Praline" of type "Shape".
  PRESPsRemoteWriterProperty writer(const char *topic = "Praline") {
    PRESPsRemoteWriterProperty p;
    PRESPsRemoteWriterProperty_initialize(&p);
    fillCommon(&p.parameter, topic, 7411);
    return p;
  }
  // A reader announcement: the same, with one multicast locator.
  PRESPsRemoteReaderProperty reader(const char *topic = "Praline") {
    PRESPsRemoteReaderProperty p;
    PRESPsRemoteReaderProperty_initialize(&p);
    fillCommon(&p.parameter, topic, 7412);
    // Lists announced empty are derived from the remote participant, which these tests leave out.
    p.parameter.multicastLocator.count = 1;
    p.parameter.multicastLocator.locators[0] = udpv4Locator(239, 255, 0, 1, 7401);
    return p;
  }
  // A reader announcement that asks for no more than a writer's defaults offer: no lease, deadline
  // or latency bound.
  PRESPsRemoteReaderProperty undemandingReader(const char *topic) {
    constexpr QEXNtpTime unbounded = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
    PRESPsRemoteReaderProperty p = reader(topic);
    p.parameter.livelinessQosPolicy.leaseDuration = unbounded;
    p.parameter.deadlineQosPolicy.period = unbounded;
    p.parameter.latencyBudgetQosPolicy.duration = unbounded;
    return p;
  }
  // An endpoint GUID of the participant's own prefix: a pair with it needs no remote participant
  // record.
  MIGRtpsGuid ownGuid(uint32_t objectId) const { return MIGRtpsGuid{participant_->_parent.guid.prefix, objectId}; }
  template <typename Parameter>
  void fillCommon(Parameter *p, const char *topic, uint32_t port) {
    names_.emplace_back(topic);
    p->topic = names_.back().data();
    names_.emplace_back("Shape");
    p->typeName = names_.back().data();
    p->reliabilityQosPolicy.kind = 2;
    p->unicastLocator.count = 1;
    p->unicastLocator.locators[0] = udpv4Locator(127, 0, 0, 1, port);
    p->unicastLocatorEmpty = 0;
  }

  // Through slot 5 (the link by event), or with linkThroughEvent 0 at once.
  int assertRemote(const MIGRtpsGuid &guid, const void *property, int *failReason = nullptr, int linkThroughEvent = 1) {
    int reason = 0;
    const int ok = linkThroughEvent ? ops()->assertRemoteEndpoint(ops(), &reason, &guid, property, worker_)
                                    : PRESPsService_assertRemoteEndpoint(service_, &reason, &guid, property, 0, worker_);
    if (failReason != nullptr) *failReason = reason;
    if (ok) asserted_.push_back(guid);
    return ok;
  }

  // The record of a remote endpoint, copied out; false when there is none.
  template <typename RO, typename RW>
  bool readRemote(const MIGRtpsGuid &guid, RO *ro, RW *rw) {
    const bool writerKind = (guid.objectId & 0x3F) == 0x02 || (guid.objectId & 0x3F) == 0x03;
    REDACursorPerWorker *handle = writerKind ? service_->tables.remoteWriterCursor[1] : service_->tables.remoteReaderCursor[1];
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, handle->_objectPerWorker));
    if (!REDACursor_start(c, nullptr)) return false;
    bool found = REDACursor_gotoKeyEqual(c, nullptr, &guid) != 0;
    if (found) {
      std::memcpy(static_cast<void *>(ro), REDACursor_getReadOnlyArea(c), sizeof(RO));
      found = REDACursor_copyReadWriteArea(c, nullptr, rw, static_cast<int>(sizeof(RW)), 0, 0) != 0;
    }
    REDACursor_finish(c);
    return found;
  }
  // Runs change on the read-write area of a remote writer's record; false when there is none.
  template <typename Change>
  bool modifyRemoteWriter(const MIGRtpsGuid &guid, Change &&change) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, service_->tables.remoteWriterCursor[1]->_objectPerWorker));
    if (!REDACursor_start(c, nullptr)) return false;
    bool found = false;
    if (REDACursor_gotoKeyEqual(c, nullptr, &guid)) {
      auto *rw = static_cast<PRESPsServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
      if (rw != nullptr) {
        change(*rw);
        REDACursor_finishReadWriteArea(c);
        found = true;
      }
    }
    REDACursor_finish(c);
    return found;
  }
  bool hasRemote(const MIGRtpsGuid &guid) {
    if ((guid.objectId & 0x3F) == 0x02) {
      PRESPsServiceRemoteWriterRO ro;
      PRESPsServiceRemoteWriterRW rw;
      return readRemote(guid, &ro, &rw);
    }
    PRESPsServiceRemoteReaderRO ro;
    PRESPsServiceRemoteReaderRW rw;
    return readRemote(guid, &ro, &rw);
  }

  // Fires the posted events that are due (a second on).
  void fireEvents() {
    advance(1);
    fire(participant_);
  }
  static int32_t buffersInUse(const REDAFastBufferPool *pool) {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pool, &info);
    return info.buffersInUse;
  }

  std::deque<std::string> names_;  // a deque never moves the strings the announcements point into
  std::vector<MIGRtpsGuid> asserted_;
  PRESLocatorPingChannel pingChannel_{};
  REDAExclusiveArea *pingEa_ = nullptr;
};

using RemoteEndpointFixture = RemoteEndpointFixtureOn<ServiceFixture>;

}  // namespace korvane::test
