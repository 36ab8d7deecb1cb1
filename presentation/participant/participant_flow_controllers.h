// The participant's flow controllers ("flowController"): one token bucket in the job dispatcher
// per named controller, with the count of the writers that use it.
#pragma once

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/job_dispatcher.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "presentation/participant/participant_table_access.h"
#include "platform/ntp_time.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/participant_types.h"

extern const char *const PRES_FLOW_CONTROLLER_TABLE_NAME;  // "flowController"


struct PRESFlowControllerProperty {
  int32_t schedPolicy;  // PRES_FLOW_CONTROLLER_SCHED_POLICY_*; fixed for the controller's life
  QEXEventJobDispatcherTokenBucketProperty tokenBucket;
};
static_assert(sizeof(PRESFlowControllerProperty) == 32, "the flow-controller property is eight words");

extern const PRESFlowControllerProperty PRES_FLOW_CONTROLLER_PROPERTY_DEFAULT;

struct PRESParticipant;

// The read-write area of a record; callers hold pointers to it while the controller exists.
struct PRESFlowController {
  void *userObject;  // the user-object area behind the object, or null
  PRESParticipant *participant;
  QEXEventJobDispatcherTokenBucket *tokenBucket;
  REDAWeakReference flowControllerWR;
  int32_t writerCount;
  int32_t isBuiltin;
  PRESFlowControllerProperty property;
};

struct PRESFlowControllerKey {
  REDAWeakReference nameWR;
};

int32_t PRESFlowControllerKey_compare(const void *left, const void *right);
int32_t PRESFlowController_compareReadWriteArea(const void *left, const void *right);

// The size and alignment of a record's read-write area with a user object of size (0: none) and
// alignment; userObjectOffset receives where the user object starts.
void PRESFlowController_getReadWriteAreaLayout(int32_t userObjectSize, int32_t userObjectAlignment, int32_t *size,
                                               int32_t *alignment, int32_t *userObjectOffset);

// Creates the table (the participant keeps the reference and the cursors).
int PRESParticipant_createFlowControllerTable(REDAWeakReference *table, REDACursorPerWorker **cursorPerWorker,
                                              REDADatabase *database, REDAExclusiveArea *tableEA,
                                              const REDAFastBufferPoolGrowthProperty *growth,
                                              int32_t hashBucketCount, int32_t userObjectSize,
                                              int32_t userObjectAlignment, REDAWorker *worker);

PRESFlowController *PRESParticipant_createFlowController(PRESParticipant *me, int *failReason, const char *name,
                                                         int32_t isBuiltin, const PRESFlowControllerProperty *property,
                                                         REDAWorker *worker);
int PRESParticipant_destroyFlowController(PRESParticipant *me, int *failReason, PRESFlowController *flowController,
                                          REDAWorker *worker);
int PRESParticipant_destroyOneFlowControllerWithCursor(PRESParticipant *me, int *failReason,
                                                       REDACursor *flowControllerCursor,
                                                       PRESFlowController *flowControllerRW, REDAWorker *worker);
// Destroys every flow controller that is not built in; 1 when all went, else the fail reason of the
// last failure.
int PRESParticipant_destroyUserFlowControllers(PRESParticipant *me, int *failReason, REDAWorker *worker);
PRESFlowController *PRESParticipant_lookupFlowController(PRESParticipant *me, int *failReason, const char *name,
                                                         REDAWorker *worker);
int PRESParticipant_getFlowControllerCount(PRESParticipant *me, REDAWorker *worker);
// The table's exclusive area, entered and left by the worker (a walk over all controllers holds
// it, as the participant's listing does); 1 on success.
int PRESParticipant_lockFlowController(PRESParticipant *me, int *failReason, REDAWorker *worker);
int PRESParticipant_unlockFlowController(PRESParticipant *me, int *failReason, REDAWorker *worker);
// The same lock under the names the listing uses.
inline int PRESParticipant_lockFlowControllers(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  return PRESParticipant_lockFlowController(me, failReason, worker);
}
inline int PRESParticipant_unlockFlowControllers(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  return PRESParticipant_unlockFlowController(me, failReason, worker);
}
REDACursor *PRESParticipant_getFlowControllerIterator(PRESParticipant *me, int *failReason, REDAWorker *worker);
PRESFlowController *PRESParticipant_getNextFlowController(PRESParticipant *me, int *failReason, REDACursor *iterator,
                                                          REDAWorker *worker);
void PRESParticipant_returnFlowControllerIterator(PRESParticipant *me, REDACursor *iterator);

const char *PRESFlowController_getName(PRESFlowController *me, REDAWorker *worker);
int PRESFlowController_getProperty(PRESFlowController *me, PRESFlowControllerProperty *property, REDAWorker *worker);
int PRESFlowController_setProperty(PRESFlowController *me, const PRESFlowControllerProperty *property,
                                   REDAWorker *worker);
int PRESFlowController_trigger(PRESFlowController *me, REDAWorker *worker);
int PRESFlowController_changeWriterCount(PRESFlowController *me, int32_t change, REDAWorker *worker);
void *PRESFlowController_getUserObject(PRESFlowController *me);
QEXEventJobDispatcherTokenBucket *PRESFlowController_getTokenBucket(PRESFlowController *me);
