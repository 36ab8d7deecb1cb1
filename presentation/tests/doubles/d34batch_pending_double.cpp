// Failing stand-ins for the batch road and the publisher group while they are being built: a
// test that reaches one fails.
#include <gtest/gtest.h>

#include "presentation/writer/publisher_group.h"
#include "presentation/writer/writer_batch.h"

int PRESPsWriter_writeBatchInternal(PRESPsWriter *, int32_t *, int32_t, int32_t, const PRESInstanceHandle *,
                                    const PRESOriginalWriterInfo *, const void *, PRESWriterHistoryDriver *,
                                    PRESPsWriterWriteParams *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_writeBatchInternal reached";
  return 0;
}

int PRESPsWriter_writeBatchWithCursor(int32_t *, PRESPsService *, int32_t, int32_t, const PRESInstanceHandle *,
                                      const PRESOriginalWriterInfo *, const PRESOriginalWriterInfo *, const void *,
                                      const PRESInstanceHandle *, const QEXNtpTime *, REDACursor *,
                                      PRESPsServiceWriterRW *, const QEXNtpTime *, uint16_t,
                                      PRESPsWriterWriteParams *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_writeBatchWithCursor reached";
  return 0;
}

int PRESPsWriter_flushBatchInternal(PRESPsWriter *, int32_t *, int, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_flushBatchInternal reached";
  return 0;
}

int PRESPsWriterGroup_beginCoherentChanges(PRESPsWriterGroup *, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_beginCoherentChanges reached";
  return 0;
}

int PRESPsWriterGroup_endCoherentChanges(PRESPsWriterGroup *, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_endCoherentChanges reached";
  return 0;
}

int PRESPsWriterGroup_suspendPublications(PRESPsWriterGroup *, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_suspendPublications reached";
  return 0;
}

int PRESPsWriterGroup_resumePublications(PRESPsWriterGroup *, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_resumePublications reached";
  return 0;
}

void PRESPsWriterGroup_getInstanceHandle(const PRESPsWriterGroup *, PRESInstanceHandle *) {
  ADD_FAILURE() << "PRESPsWriterGroup_getInstanceHandle reached";
}

int PRESPsWriterGroup_beginGetPsWriters(PRESPsWriterGroup *, REDACursor **, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_beginGetPsWriters reached";
  return 0;
}

PRESPsWriter *PRESPsWriterGroup_getNextPsWriter(PRESPsWriterGroup *, int32_t *, REDACursor *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_getNextPsWriter reached";
  return nullptr;
}

int PRESPsWriterGroup_endGetPsWriters(PRESPsWriterGroup *, REDACursor *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_endGetPsWriters reached";
  return 0;
}

REDACursor *PRESPsWriterGroup_getPsWriters(PRESPsWriterGroup *, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_getPsWriters reached";
  return nullptr;
}

REDAExclusiveArea *PRESPsWriterGroup_getEA(PRESPsWriterGroup *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_getEA reached";
  return nullptr;
}

int PRESPsWriterGroup_lock(PRESPsWriterGroup *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_lock reached";
  return 0;
}

int PRESPsWriterGroup_unlock(PRESPsWriterGroup *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriterGroup_unlock reached";
  return 0;
}
