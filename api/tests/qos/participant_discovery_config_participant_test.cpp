// The discovery configuration against a real participant record: a harness presentation
// participant with a flow-controller table and one flow controller ("paced"), so that the
// publish modes of the built-in writers are checked and converted against what it has.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/qos/discovery_config.h"
#include "api/tests/api_log_capture.h"
#include "containers/tests/job_dispatcher_fixture.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"
#include "korvane/dds_string.h"
#include "platform/thread.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/participant_table_fixture.h"
#include "protocol/facade.h"

namespace korvane::test {
namespace {

class DiscoveryConfigParticipantTest : public ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    PRESParticipant *p = me_.get();
    recordEa_ = REDADatabase_createExclusiveArea(database_, 40, worker_);
    ASSERT_NE(recordEa_, nullptr);
    p->recordEa = recordEa_;
    p->_property.flowControllerTable.growth = {2, -1, -1};
    const REDAFastBufferPoolGrowthProperty growth = {4, -1, -1};
    PRESParticipantStringTable strings{};
    ASSERT_EQ(1, PRESParticipantStringTable_create(&strings, database_, p->tableEa, recordEa_, &growth, 4, worker_));
    p->stringTable = strings.table;
    p->stringCursorPerWorker = strings.cursorPerWorker;
    ASSERT_EQ(1, PRESParticipant_createFlowControllerTable(&p->flowControllerTable, &p->flowControllerCursorPerWorker,
                                                           database_, p->tableEa, &growth, 1, 0, 0, worker_));
    QEXEventJobDispatcherProperty dp = dispatcherProperty(true);
    dispatcher_ = QEXEventJobDispatcher_new(&dispatcherClock_, nullptr, factory_, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, &dp, worker_);
    ASSERT_NE(dispatcher_, nullptr);
    facade_.jobDispatcher = dispatcher_;
    p->facade = &facade_;
    PRESFlowControllerProperty fcp{};
    fcp.schedPolicy = PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF;
    fcp.tokenBucket = bucketProperty(true, 100, 10, 10, 0);
    int failReason = 0;
    flowController_ = PRESParticipant_createFlowController(p, &failReason, "paced", 0, &fcp, worker_);
    ASSERT_NE(flowController_, nullptr);
    // The participant's default controller, which the default publish modes name.
    ASSERT_NE(PRESParticipant_createFlowController(p, &failReason, DDS_DEFAULT_FLOW_CONTROLLER_NAME, 0, &fcp, worker_),
              nullptr);

    // The function interface's record over it, with a worker factory of its own.
    tss_ = QEXOsapiThread_getTssFactory();
    ASSERT_NE(tss_, nullptr);
    ASSERT_TRUE(QEXOsapiThread_createKey(&globals_.workerTssKey, tss_));
    globals_.workerFactory = factory_;
    participant_._globals = &globals_;
    participant_._presentation._participant = p;
  }
  void TearDown() override {
    PRESParticipant *p = me_.get();
    auto *w = static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(globals_.workerTssKey));
    if (w != nullptr) {
      QEXOsapiThread_setTssValue(globals_.workerTssKey, nullptr);
      REDAWorkerFactory_destroyWorker(factory_, w);
    }
    QEXOsapiThread_deleteKey(tss_, globals_.workerTssKey);
    QEXOsapiThread_deleteTssFactory(tss_);
    EXPECT_EQ(1, PRESParticipant_destroyUserFlowControllers(p, nullptr, worker_));
    EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(dispatcher_, worker_));
    EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(dispatcher_, worker_));
    EXPECT_EQ(1, QEXEventJobDispatcher_delete(dispatcher_, worker_));
    PRESParticipantStringTable strings = PRESParticipant_getStringTable(p);
    PRESParticipantStringTable_destroy(&strings, database_, worker_);
    removeParticipantTable(database_, p->flowControllerTable, p->flowControllerCursorPerWorker, worker_);
    REDADatabase_destroyExclusiveArea(database_, recordEa_, worker_);
    ParticipantRecordTest::TearDown();
  }

  static void setAsynchronous(DDS_PublishModeQosPolicy *policy, const char *name) {
    DDS_PublishModeQosPolicy_finalize(policy);
    policy->flow_controller_name = DDS_String_dup(name);
    policy->kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
  }

  REDAExclusiveArea *recordEa_ = nullptr;
  FakeClock dispatcherClock_;
  COMMENDFacade facade_{};
  QEXEventJobDispatcher *dispatcher_ = nullptr;
  PRESFlowController *flowController_ = nullptr;
  QEXOsapiThreadTssFactory *tss_ = nullptr;
  DDS_DomainParticipantGlobals globals_{};
  DDS_DomainParticipant participant_{};
};

TEST_F(DiscoveryConfigParticipantTest, PublishModesAreCheckedAgainstTheParticipantsFlowControllers) {
  {
    DDS_DiscoveryConfigQosPolicy p;
    ApiLogCapture log;
    EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_is_consistent(&p, &participant_)) << log.text();
    setAsynchronous(&p.service_request_writer_publish_mode, "paced");
    setAsynchronous(&p.participant_state_writer_publish_mode, "paced");
    EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_is_consistent(&p, &participant_)) << log.text();
    EXPECT_TRUE(log.all().empty()) << log.text();
  }
  const struct {
    DDS_PublishModeQosPolicy DDS_DiscoveryConfigQosPolicy::*mode;
    const char *name;
  } modes[] = {
      {&DDS_DiscoveryConfigQosPolicy::publication_writer_publish_mode, "publication_writer_publish_mode"},
      {&DDS_DiscoveryConfigQosPolicy::subscription_writer_publish_mode, "subscription_writer_publish_mode"},
      {&DDS_DiscoveryConfigQosPolicy::service_request_writer_publish_mode, "service_request_writer_publish_mode"},
      {&DDS_DiscoveryConfigQosPolicy::participant_state_writer_publish_mode, "participant_state_writer_publish_mode"},
  };
  for (const auto &m : modes) {
    SCOPED_TRACE(m.name);
    DDS_DiscoveryConfigQosPolicy p;
    setAsynchronous(&(p.*m.mode), "missing");
    // Without a participant the name is not looked up.
    EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_is_consistent(&p, nullptr));
    ApiLogCapture log;
    EXPECT_FALSE(DDS_DiscoveryConfigQosPolicy_is_consistent(&p, &participant_));
    const std::vector<std::string> lines = log.all();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(std::string("DDS_DiscoveryConfigQosPolicy_is_consistent:inconsistent QoS policy: ") +
                                m.name),
              std::string::npos)
        << log.text();
  }
}

TEST_F(DiscoveryConfigParticipantTest, BuiltinWritersTakeTheParticipantsFlowController) {
  DDS_DiscoveryConfigQosPolicy p;
  setAsynchronous(&p.publication_writer_publish_mode, "paced");
  p.publication_writer_publish_mode.priority = 4;
  setAsynchronous(&p.participant_state_writer_publish_mode, "paced");
  DISCSimpleEndpointDiscoveryPluginProperty sedp;
  DISCSimpleEndpointDiscoveryPluginProperty_initialize(&sedp);
  DISCSimpleParticipantDiscoveryPluginProperty spdp;
  DISCSimpleParticipantDiscoveryPluginProperty_initialize(&spdp);
  {
    ApiLogCapture log;
    ASSERT_EQ(DDS_DiscoveryConfigQosPolicy_to_sedp_property(&p, &sedp, &participant_), DDS_RETCODE_OK) << log.text();
    ASSERT_EQ(DDS_DiscoveryConfigQosPolicy_to_spdp_property(&p, &spdp, nullptr, &participant_), DDS_RETCODE_OK)
        << log.text();
  }
  EXPECT_EQ(sedp.publicationWriter.publishMode.flowController, flowController_);
  EXPECT_EQ(sedp.publicationWriter.publishMode.priority, 4);
  EXPECT_EQ(sedp.subscriptionWriter.publishMode.flowController, nullptr);
  EXPECT_EQ(spdp.stateWriterProperty.publishMode.flowController, flowController_);

  // A controller the participant lacks fails the conversion rather than leaving the writer unpaced.
  setAsynchronous(&p.subscription_writer_publish_mode, "missing");
  setAsynchronous(&p.participant_state_writer_publish_mode, "missing");
  ApiLogCapture log;
  EXPECT_EQ(DDS_DiscoveryConfigQosPolicy_to_sedp_property(&p, &sedp, &participant_), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_DiscoveryConfigQosPolicy_to_spdp_property(&p, &spdp, nullptr, &participant_), DDS_RETCODE_ERROR);
  EXPECT_NE(log.text().find("flow controller name 'missing' not found"), std::string::npos) << log.text();
}

}  // namespace
}  // namespace korvane::test
