// A simple participant discovery plug-in on the plug-in manager's fixture (a harness participant on
// the passive facade and manual clock, its publish/subscribe service registered under the
// plug-in's service id, the manager on the participant's table area; neither enabled) and the
// plug-in's two group areas.
// The participant itself is not enabled; a test creates the plug-in with the property it wants
// and takes it down again with what creation made.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "discovery/data/participant_data.h"
#include "discovery/manager/plugin_manager.h"
#include "discovery/spdp/spdp_announcements.h"
#include "discovery/spdp/spdp_plugin.h"
#include "discovery/tests/fixtures/manager_fixture.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/service/core/ps_service.h"

namespace korvane::test {

class SpdpPluginTest : public disctest::ManagerTest {
 protected:
  static constexpr int kGroupAreaLevel = (PRES_AREA_LEVEL_PARTICIPANT_TABLE + PRES_AREA_LEVEL_PARTICIPANT_RECORD) / 2;

  void SetUp() override {
    ManagerTest::SetUp();
    if (HasFatalFailure()) return;
    // The groups' areas are their endpoints' record areas: above the participant's table area,
    // below its record area, which endpoint destruction enters while holding them.
    readerGroupEa_ = REDADatabase_createExclusiveArea(database_, kGroupAreaLevel, worker_);
    writerGroupEa_ = REDADatabase_createExclusiveArea(database_, kGroupAreaLevel, worker_);
    ASSERT_TRUE(readerGroupEa_ != nullptr && writerGroupEa_ != nullptr);
    DISCSimpleParticipantDiscoveryPluginProperty_initialize(&property_);
    property_.guidPrefix = participant_->_parent.guid.prefix;
    property_.serviceId = DISC_PUBLISH_SUBSCRIBE_SERVICE_ID;
  }
  void TearDown() override {
    deletePlugin();
    if (readerGroupEa_ != nullptr) REDADatabase_destroyExclusiveArea(database_, readerGroupEa_, worker_);
    if (writerGroupEa_ != nullptr) REDADatabase_destroyExclusiveArea(database_, writerGroupEa_, worker_);
    ManagerTest::TearDown();
  }

  DISCSimpleParticipantDiscoveryPlugin *create(const QEXNetioLocator *peers = nullptr, int32_t peerCount = 0,
                                               int edsClient = 0) {
    if (manager_ == nullptr && makeManager() == nullptr) return nullptr;
    plugin_ = DISCSimpleParticipantDiscoveryPlugin_new(participant_, peers, peerCount, readerGroupEa_,
                                                       writerGroupEa_, &property_, edsClient, manager_, worker_);
    return plugin_;
  }
  // What creation made, taken down again, then the plug-in deleted.
  void deletePlugin() {
    if (plugin_ == nullptr) return;
    EXPECT_EQ(1, DISCSimpleParticipantDiscoveryPlugin_destroyEntities(plugin_, worker_)) << log_.text();
    DISCSimpleParticipantDiscoveryPlugin_delete(plugin_);
    plugin_ = nullptr;
  }

  // Nothing of the plug-in is left in the participant: no topic, no registered type, no group.
  void expectNothingLeft(const std::string &when) {
    EXPECT_EQ(nullptr, PRESParticipant_lookupTopic(participant_, DISC_SPDP_TOPIC_NAME, worker_)) << when;
    EXPECT_EQ(nullptr, PRESParticipant_lookupTopic(participant_, DISC_SPDP_PROXY_TOPIC_NAME, worker_)) << when;
    EXPECT_EQ(nullptr, PRESParticipant_lookupTopic(participant_, DISC_SPDP_STATE_TOPIC_NAME, worker_)) << when;
    EXPECT_EQ(nullptr, PRESParticipant_lookupTypePlugin(participant_, DISC_SPDP_TYPE_NAME, worker_)) << when;
    EXPECT_EQ(nullptr, PRESParticipant_lookupTypePlugin(participant_, DISC_SPDP_STATE_TYPE_NAME, worker_)) << when;
    EXPECT_EQ(0, ops()->hasGroup(ops(), worker_)) << when;
  }

  // The participant, then its service, then the step that tells the manager and so the plug-in,
  // which enables its entities and writes its first announcement. 1 when the plug-in is enabled.
  int enableAll() {
    int failReason = 0;
    if (enable(participant_) != 1 || ops()->enable(ops(), &failReason, worker_) != 1 ||
        PRESParticipant_postEnable(participant_, worker_) != 1) {
      return 0;
    }
    return plugin_ != nullptr ? plugin_->enabled.load() : 0;
  }

  // The property the service keeps for a local reader.
  PRESPsReaderProperty readerPropertyOf(PRESPsReader *reader) {
    PRESPsReaderProperty p;
    PRESPsReaderProperty_initialize(&p);
    EXPECT_EQ(1, ops()->getLocalEndpointProperty(ops(), &p, &reader->_parent, worker_)) << log_.text();
    return p;
  }

  DISCSimpleParticipantDiscoveryPlugin *plugin_ = nullptr;
  DISCSimpleParticipantDiscoveryPluginProperty property_{};
  REDAExclusiveArea *readerGroupEa_ = nullptr;
  REDAExclusiveArea *writerGroupEa_ = nullptr;
};

}  // namespace korvane::test
