// Test fixture of the QoS tests run against a real participant record: a harness presentation
// participant with a flow-controller table and one flow controller ("paced") made by the
// presentation layer, reached through the record's worker and presentation accessors.
#pragma once

#include <gtest/gtest.h>

#include "api/domain/domain_participant.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "containers/tests/job_dispatcher_fixture.h"
#include "korvane/dds_string.h"
#include "platform/thread.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/participant_table_fixture.h"
#include "protocol/facade.h"

namespace korvane::test {

class FlowControllerParticipantTest : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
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
    if (withDefaultController_) {
      // The participant's default controller, which the default publish modes name.
      ASSERT_NE(
          PRESParticipant_createFlowController(p, &failReason, DDS_DEFAULT_FLOW_CONTROLLER_NAME, 0, &fcp, worker_),
          nullptr);
    }

    // The function interface's record over it, with a worker factory of its own.
    tss_ = QEXOsapiThread_getTssFactory();
    ASSERT_NE(tss_, nullptr);
    ASSERT_TRUE(QEXOsapiThread_createKey(&globals_.workerTssKey, tss_));
    globals_.workerFactory = factory_;
    recordGlobals_ = &globals_;
    ASSERT_NE(make(), nullptr);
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
    ParticipantRecordFixture::TearDown();
  }

  // Set by a test that also wants the participant's default flow controller.
  bool withDefaultController_ = false;
  REDAExclusiveArea *recordEa_ = nullptr;
  FakeClock dispatcherClock_;
  COMMENDFacade facade_{};
  QEXEventJobDispatcher *dispatcher_ = nullptr;
  PRESFlowController *flowController_ = nullptr;
  QEXOsapiThreadTssFactory *tss_ = nullptr;
  DDS_DomainParticipantGlobals globals_{};
};

}  // namespace korvane::test
