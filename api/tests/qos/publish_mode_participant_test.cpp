// Publish mode against a real participant record: a harness presentation participant with a
// flow-controller table and one flow controller made by the presentation layer, reached through
// the record's worker and presentation accessors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/qos/publication_qos_policies.h"
#include "api/tests/api_log_capture.h"
#include "containers/tests/job_dispatcher_fixture.h"
#include "korvane/dds_string.h"
#include "platform/thread.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/participant_table_fixture.h"
#include "protocol/facade.h"

namespace korvane::test {
namespace {

class PublishModeParticipantTest : public ParticipantRecordTest {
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

  static void setName(DDS_PublishModeQosPolicy *policy, const char *name) {
    DDS_PublishModeQosPolicy_finalize(policy);
    policy->flow_controller_name = DDS_String_dup(name);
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

TEST_F(PublishModeParticipantTest, AControllerTheParticipantHasConvertsBothWays) {
  DDS_PublishModeQosPolicy p;
  p.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
  p.priority = 5;
  setName(&p, "paced");
  ApiLogCapture log;
  EXPECT_TRUE(DDS_PublishModeQosPolicy_is_consistentI(&p, &participant_));
  PRESPublishModeQosPolicy twin{nullptr, -77};
  ASSERT_EQ(DDS_PublishModeQosPolicy_to_presentation_qos_policy(&p, &twin, &participant_), DDS_RETCODE_OK);
  EXPECT_EQ(twin.flowController, flowController_);
  EXPECT_EQ(twin.priority, 5);

  DDS_PublishModeQosPolicy back;
  ASSERT_EQ(back.flow_controller_name, DDS_DEFAULT_FLOW_CONTROLLER_NAME);
  DDS_PublishModeQosPolicy_from_presentation_qos_policy(&back, &twin, &participant_);
  EXPECT_EQ(back.kind, DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS);
  EXPECT_STREQ(back.flow_controller_name, "paced");
  EXPECT_EQ(back.priority, 5);
  EXPECT_TRUE(DDS_PublishModeQosPolicy_equals(&p, &back));
  EXPECT_TRUE(log.all().empty()) << log.text();

  // No presentation controller: synchronous, an owned copy of the default name, priority kept.
  twin.flowController = nullptr;
  twin.priority = 9;
  DDS_PublishModeQosPolicy_from_presentation_qos_policy(&back, &twin, &participant_);
  EXPECT_EQ(back.kind, DDS_SYNCHRONOUS_PUBLISH_MODE_QOS);
  EXPECT_NE(back.flow_controller_name, DDS_DEFAULT_FLOW_CONTROLLER_NAME);
  EXPECT_STREQ(back.flow_controller_name, "DDS_DEFAULT_FLOW_CONTROLLER_NAME");
  EXPECT_EQ(back.priority, 5);
}

TEST_F(PublishModeParticipantTest, AControllerTheParticipantLacksIsRefused) {
  DDS_PublishModeQosPolicy p;
  p.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
  setName(&p, "missing");
  {
    ApiLogCapture log;
    EXPECT_FALSE(DDS_PublishModeQosPolicy_is_consistentI(&p, &participant_));
    const std::vector<std::string> lines = log.all();
    ASSERT_EQ(lines.size(), 1u) << log.text();
    EXPECT_NE(lines[0].find("DDS_PublishModeQosPolicy_is_consistentI:inconsistent QoS policy: "
                            "flow_controller_name not found"),
              std::string::npos)
        << lines[0];
    // Without a participant the name is not looked up.
    log.clear();
    EXPECT_TRUE(DDS_PublishModeQosPolicy_is_consistentI(&p, nullptr));
    EXPECT_TRUE(log.all().empty());
  }
  {
    ApiLogCapture log;
    PRESPublishModeQosPolicy twin{flowController_, -77};
    EXPECT_EQ(DDS_PublishModeQosPolicy_to_presentation_qos_policy(&p, &twin, &participant_), DDS_RETCODE_ERROR);
    EXPECT_EQ(twin.flowController, nullptr);
    EXPECT_EQ(twin.priority, -77);
    EXPECT_TRUE(log.contains("DDS_PublishModeQosPolicy_to_presentation_qos_policy: flow controller name 'missing' "
                             "not found\n"))
        << log.text();
  }
  {
    // The default name is looked up for an empty one; this participant has no default controller.
    ApiLogCapture log;
    setName(&p, "");
    EXPECT_TRUE(DDS_PublishModeQosPolicy_is_consistentI(&p, &participant_));
    PRESPublishModeQosPolicy twin{nullptr, 0};
    EXPECT_EQ(DDS_PublishModeQosPolicy_to_presentation_qos_policy(&p, &twin, &participant_), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("DDS_PublishModeQosPolicy_to_presentation_qos_policy: default flow controller not found"))
        << log.text();
  }
  {
    // Synchronous publication needs no controller: nothing looked up, nothing refused.
    ApiLogCapture log;
    p.kind = DDS_SYNCHRONOUS_PUBLISH_MODE_QOS;
    setName(&p, "missing");
    PRESPublishModeQosPolicy twin{flowController_, 3};
    EXPECT_EQ(DDS_PublishModeQosPolicy_to_presentation_qos_policy(&p, &twin, &participant_), DDS_RETCODE_OK);
    EXPECT_EQ(twin.flowController, nullptr);
    EXPECT_TRUE(log.all().empty()) << log.text();
  }
}

TEST_F(PublishModeParticipantTest, KindAndPriorityRules) {
  struct Row {
    DDS_Long kind;
    DDS_Long priority;
    const char *line;  // null: consistent
  };
  const Row rows[] = {
      {0, 0, nullptr},
      {1, 0, nullptr},
      {1, -1, nullptr},
      {1, 5, nullptr},
      {0, -1, "prioritized samples publication must be asynchronous publish kind"},
      {0, 5, "prioritized samples publication must be asynchronous publish kind"},
      {2, 0, "kind"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.kind) + "/" + std::to_string(r.priority));
    DDS_PublishModeQosPolicy p;
    p.kind = static_cast<DDS_PublishModeQosPolicyKind>(r.kind);
    p.priority = r.priority;
    setName(&p, "paced");
    ApiLogCapture log;
    EXPECT_EQ(DDS_PublishModeQosPolicy_is_consistentI(&p, &participant_), r.line == nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
    if (r.line == nullptr) {
      EXPECT_TRUE(log.all().empty()) << log.text();
    } else {
      ASSERT_EQ(log.all().size(), 1u) << log.text();
      EXPECT_TRUE(log.contains(std::string("DDS_PublishModeQosPolicy_is_consistentI:inconsistent QoS policy: ") + r.line));
    }
  }
}

}  // namespace
}  // namespace korvane::test
