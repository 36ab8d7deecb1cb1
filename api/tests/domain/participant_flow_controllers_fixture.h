// Test fixture of the participant's flow controllers: a harness presentation participant with a
// flow-controller table whose records have room for the function interface's flow controller
// (and the user object the participant's QoS asks for), a job dispatcher for the token buckets,
// and the participant record over it with a worker factory of its own.
#pragma once

#include <gtest/gtest.h>

#include "api/domain/domain_participant.h"
#include "api/domain/flow_controller.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "containers/event_generator.h"
#include "containers/tests/job_dispatcher_fixture.h"
#include "platform/thread.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/participant_table_fixture.h"
#include "protocol/facade.h"

namespace korvane::test {

// Builds what a flow controller needs from the bottom up: exclusive area, string table, controller
// table, dispatcher, thread key, and last the participant record through make(). TearDown empties
// the controller table first and then takes the supporting parts down. A derived fixture that
// wants a user object sets userObject_ before calling SetUp, because the record layout of the
// controller table is fixed there. Tests then work on participant_, while the harness participant
// behind me_ holds the tables.
class ParticipantFlowControllersFixture : public ParticipantRecordFixture {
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
    qos_.user_object.flow_controller_user_object = userObject_;
    // Size and alignment come from userObject_, and the same two values go into the participant's
    // property and into the table creation below. If they differed, the space in a record would no
    // longer match what the participant believes is there.
    const DDS_Long size = DDS_FlowController_compute_user_object_sizeI(&userObject_);
    const DDS_Long alignment = DDS_FlowController_compute_user_object_alignmentI(&userObject_);
    p->_property.flowControllerUserObjectSize = size;
    p->_property.flowControllerUserObjectAlignment = alignment;
    ASSERT_EQ(1, PRESParticipant_createFlowControllerTable(&p->flowControllerTable, &p->flowControllerCursorPerWorker,
                                                           database_, p->tableEa, &growth, 1, size, alignment,
                                                           worker_));
    QEXEventJobDispatcherProperty dp = dispatcherProperty(false);  // the buckets the conversions make are active
    // The generator starts out zeroed, so its postEvent has to be set before the dispatcher is
    // handed the generator; otherwise an event posted for a token bucket would call a null
    // pointer.
    generator_.postEvent = &acceptEvent;
    dispatcher_ = QEXEventJobDispatcher_new(&dispatcherClock_, &generator_, factory_, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, &dp, worker_);
    ASSERT_NE(dispatcher_, nullptr);
    facade_.jobDispatcher = dispatcher_;
    p->facade = &facade_;
    tss_ = QEXOsapiThread_getTssFactory();
    ASSERT_NE(tss_, nullptr);
    ASSERT_TRUE(QEXOsapiThread_createKey(&globals_.workerTssKey, tss_));
    globals_.workerFactory = factory_;
    recordGlobals_ = &globals_;
    ASSERT_NE(make(), nullptr);
  }
  void TearDown() override {
    PRESParticipant *p = me_.get();
    // Controllers go while the dispatcher, the facade and the tables still exist. Tests may leave
    // some behind, as the one that creates "vendor" does; this call removes the user's and
    // destroyRemaining() the rest.
    EXPECT_EQ(1, PRESParticipant_destroyUserFlowControllers(p, nullptr, worker_));
    EXPECT_EQ(DDS_RETCODE_OK, destroyRemaining());
    // The slot is null when no worker was stored for this thread. If there is one, it is cleared
    // before the worker is destroyed, so that it never holds a dangling pointer, and all this
    // comes before the key is deleted, since the key is needed to find the worker.
    auto *w = static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(globals_.workerTssKey));
    if (w != nullptr) {
      QEXOsapiThread_setTssValue(globals_.workerTssKey, nullptr);
      REDAWorkerFactory_destroyWorker(factory_, w);
    }
    QEXOsapiThread_deleteKey(tss_, globals_.workerTssKey);
    QEXOsapiThread_deleteTssFactory(tss_);
    // The dispatcher goes after the controllers whose token buckets use it, in three ordered steps
    // that each report success as 1.
    EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(dispatcher_, worker_));
    EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(dispatcher_, worker_));
    EXPECT_EQ(1, QEXEventJobDispatcher_delete(dispatcher_, worker_));
    // SetUp kept the string table's parts only in the participant, so the handle is put together
    // again from there. The table has to go before recordEa_, the exclusive area it was created
    // with.
    PRESParticipantStringTable strings = PRESParticipant_getStringTable(p);
    PRESParticipantStringTable_destroy(&strings, database_, worker_);
    removeParticipantTable(database_, p->flowControllerTable, p->flowControllerCursorPerWorker, worker_);
    REDADatabase_destroyExclusiveArea(database_, recordEa_, worker_);
    ParticipantRecordFixture::TearDown();
  }

  // The built-in controllers a test made (the presentation layer's removal leaves them).
  DDS_ReturnCode_t destroyRemaining() {
    PRESParticipant *p = me_.get();
    // Each round opens a new iterator, takes the first controller and returns the iterator before
    // destroying, so the loop holds no cursor while a record is removed. With three controllers
    // left it runs four times, and the fourth finds none and returns OK. A failed destruction ends
    // the loop, which would otherwise meet the same controller forever.
    for (;;) {
      int failReason = 0;
      REDACursor *it = PRESParticipant_getFlowControllerIterator(p, &failReason, worker_);
      if (it == nullptr) return DDS_RETCODE_ERROR;
      PRESFlowController *fc = PRESParticipant_getNextFlowController(p, &failReason, it, worker_);
      PRESParticipant_returnFlowControllerIterator(p, it);
      if (fc == nullptr) return DDS_RETCODE_OK;
      if (!PRESParticipant_destroyFlowController(p, &failReason, fc, worker_)) return DDS_RETCODE_ERROR;
    }
  }

  // The token buckets' period events are accepted and never fire: the tests add no tokens.
  static int32_t acceptEvent(QEXEventGenerator *, const QEXNtpTime *, const QEXNtpTime *, QEXEventGeneratorListener *,
                             const QEXEventGeneratorListenerStorage *, int32_t) {
    return 1;
  }

  // Zero unless a derived fixture overwrites it before SetUp, as with {24, 16} for a size of 24
  // and an alignment of 16.
  DDS_UserObjectSettings_t userObject_{0, 0};
  QEXEventGenerator generator_{};
  REDAExclusiveArea *recordEa_ = nullptr;
  FakeClock dispatcherClock_;
  COMMENDFacade facade_{};
  QEXEventJobDispatcher *dispatcher_ = nullptr;
  QEXOsapiThreadTssFactory *tss_ = nullptr;
  DDS_DomainParticipantGlobals globals_{};
};

}  // namespace korvane::test
