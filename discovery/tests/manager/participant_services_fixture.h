// Test fixture of the participant plug-in services: the manager fixture's participant (passive
// facade, manual clock, a publish/subscribe service) and manager, the test participant plug-ins
// and recording endpoint plug-ins the test asks for (registered before the participant is
// enabled), the participant enabled, and readers of the manager's remote-participant records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "discovery/manager/remote_participant_access.h"
#include "discovery/manager/remote_participants.h"
#include "discovery/tests/fixtures/manager_fixture.h"
#include "discovery/tests/fixtures/test_participant_plugin.h"
#include "presentation/participant/remote/ignore_table.h"
#include "presentation/participant/remote/remote_participant_table.h"

namespace disctest {

class ParticipantServicesTest : public ManagerTest {
 protected:
  void SetUp() override {
    configure(&managerProperty_);
    ManagerTest::SetUp();
    if (HasFatalFailure() || manager_ == nullptr) return;
    me_ = participant_;
    for (int i = 0; i < participantPlugins_; ++i) {
      pdp_.push_back(std::make_unique<TestParticipantPlugin>());
      ASSERT_TRUE(pdp_.back()->registerWith(manager_, worker_)) << discLog_.text();
    }
    for (int answer : endpointAnswers_) {
      edp_.push_back(std::make_unique<RecordingEndpointPlugin>(answer));
      ASSERT_TRUE(edp_.back()->registerWith(manager_, worker_)) << discLog_.text();
    }
    ASSERT_EQ(1, enableParticipant()) << discLog_.text();
  }

  // A test's changes of the manager's property (before the manager is made).
  virtual void configure(DISCPluginManagerProperty *) {}

  // A remote participant of host id host (another prefix than the local one).
  static MIGRtpsGuidPrefix remotePrefix(uint32_t host) { return MIGRtpsGuidPrefix{host, 0x0BADC0DE, 7}; }
  static RemoteParticipantData remote(uint32_t host, int32_t domainId = 0) {
    return RemoteParticipantData(remotePrefix(host), domainId);
  }

  // A copy of the manager's record of guid; false when there is none.
  bool record(const MIGRtpsGuid &guid, DISCRemoteParticipantRW *rw) {
    DISCRemoteParticipantCursor cursor(manager_, "test", worker_);
    if (!cursor.start(false)) return false;
    if (!REDACursor_gotoKeyEqual(cursor.get(), nullptr, &guid)) return false;
    memset(static_cast<void *>(rw), 0, sizeof *rw);
    return REDACursor_copyReadWriteArea(cursor.get(), nullptr, rw, sizeof *rw, 0, 0) != 0;
  }
  int recordCount() { return ManagerTest::recordCount(manager_->remoteParticipantCursorPerWorker[0]); }
  // Whether the presentation participant holds the remote participant.
  bool presentationKnows(const MIGRtpsGuid &guid) {
    PRESRemoteParticipantProperty p;
    PRESRemoteParticipantProperty_initialize(&p);
    return PRESParticipant_getRemoteParticipantProperty(me_, &p, &guid.prefix, worker_) != 0;
  }
  // Two participants asserted by the first plug-in under its cookie of the value given, then the
  // first endpoint plug-in's journal cleared.
  void assertTwoUnderCookie(uint8_t cookie, const RemoteParticipantData &a, const RemoteParticipantData &b) {
    ASSERT_TRUE(pdp_[0]->assertCookie(cookie, worker_));
    ASSERT_EQ(1, pdp_[0]->assertParticipant(a, worker_));
    ASSERT_EQ(1, pdp_[0]->assertParticipant(b, worker_));
    edp_[0]->clear();
  }
  // Changes a record in place (the gates of endpoint discovery).
  template <typename F>
  void modifyRecord(const MIGRtpsGuid &guid, F change) {
    DISCRemoteParticipantCursor cursor(manager_, "test", worker_);
    ASSERT_TRUE(cursor.start(true));
    int found = 0;
    DISCRemoteParticipantRW *rw = cursor.modifyRecord(&guid, &found);
    ASSERT_NE(rw, nullptr);
    change(rw);
    REDACursor_finishReadWriteArea(cursor.get());
  }

  int participantPlugins_ = 1;
  std::vector<int> endpointAnswers_ = {1};
  PRESParticipant *me_ = nullptr;
  std::vector<std::unique_ptr<TestParticipantPlugin>> pdp_;
  std::vector<std::unique_ptr<RecordingEndpointPlugin>> edp_;
};

}  // namespace disctest
