// Test-only stand-ins for the reader queue's creation, settings and accessors, which the queue
// work provides. No test may reach them: only enabling gives a reader its queue, and the tests
// give stores only to keyed readers.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"
#include "presentation/service/deadline_events.h"
#include "presentation/service/endpoint_teardown.h"

int PRESPsReaderQueue_hasOutstandingLoans(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_hasOutstandingLoans reached";
  return 1;
}
void PRESPsReaderQueue_finalizeOdbc(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_finalizeOdbc reached";
}
void PRESPsReaderQueue_delete(PRESPsReaderQueue *) { ADD_FAILURE() << "PRESPsReaderQueue_delete reached"; }

PRESTopicQueryQueueInfo *PRESPsReaderQueue_getTopicQueryQueueInfo(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getTopicQueryQueueInfo reached";
  return nullptr;
}
void PRESPsReaderQueue_setDeadlinePeriod(PRESPsReaderQueue *, const QEXNtpTime *) {
  ADD_FAILURE() << "PRESPsReaderQueue_setDeadlinePeriod reached";
}
PRESReaderQueueVirtualWriterList *PRESPsReaderQueue_getVirtualWriterList(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getVirtualWriterList reached";
  return nullptr;
}
void PRESPsReaderQueue_setRemoteWriterLifespan(PRESPsReaderQueue *, PRESPsReaderQueueRemoteWriterQueue *,
                                               const MIGRtpsGuid *, const PRESLifespanQosPolicy *, const QEXNtpTime *,
                                               uint32_t *, uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_setRemoteWriterLifespan reached";
}
PRESReaderQueueComittalInfo *PRESPsReaderQueue_getCommittalInfo(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getCommittalInfo reached";
  return nullptr;
}
REDAInlineList *PRESPsReaderQueue_getCommittalInfoList(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getCommittalInfoList reached";
  return nullptr;
}
int32_t PRESPsReaderQueue_getFreeCount(PRESPsReaderQueue *, PRESPsReaderQueueRemoteWriterQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getFreeCount reached";
  return 0;
}

REDAInlineList *PRESPsReaderQueue_getAckedRemoteWriterList(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_getAckedRemoteWriterList reached";
  return nullptr;
}
