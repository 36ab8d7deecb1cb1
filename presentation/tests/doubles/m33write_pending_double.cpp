// Failing stand-ins of the write road and writer blocking until they are built: reaching one
// fails the test.
#include <gtest/gtest.h>

#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_blocking.h"

int PRESPsWriter_writeInternal(PRESPsWriter *, int32_t *, int32_t, const PRESInstanceHandle *,
                               const PRESOriginalWriterInfo *, const void *, PRESPsWriterWriteParams *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_writeInternal reached";
  return 0;
}

int PRESPsWriter_writeCommend(PRESPsService *, REDASequenceNumber *, PRESPsServiceWriterRW *, int32_t, int,
                              const QEXNtpTime *, const QEXNtpTime *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_writeCommend reached";
  return 0;
}

void PRESPsWriter_spin(PRESPsServiceWriterRW *, int32_t, int64_t, const QEXNtpTime *) {
  ADD_FAILURE() << "PRESPsWriter_spin reached";
}

int PRESPsWriter_writeHistoricalWithCursor(PRESPsWriter *, int32_t *, PRESPsServiceWriterRW *, REDACursor *, int32_t,
                                           const PRESOctetGuid *, const PRESInstanceHandle *, int,
                                           ZOVA_WriterHistory_Sample *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_writeHistoricalWithCursor reached";
  return 0;
}

int PRESPsReaderWriter_blockWriter(PRESPsService *, int32_t *, REDACursor *, PRESPsServiceWriterRW *,
                                   QEXOsapiSemaphore *, const REDAWeakReference *, const QEXNtpTime *,
                                   const QEXNtpTime *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderWriter_blockWriter reached";
  return 0;
}

QEXOsapiSemaphore *PRESPsReaderWriter_obtainSemaphore(PRESPsService *, REDACursor **, REDAWeakReference *,
                                                      REDACursor **, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderWriter_obtainSemaphore reached";
  return nullptr;
}

int PRESPsReaderWriter_releaseSemaphore(PRESPsService *, QEXOsapiSemaphore *, REDACursor *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderWriter_releaseSemaphore reached";
  return 0;
}

void PRESPsReaderWriter_logTrailingReader(PRESPsService *, PRESPsServiceWriterRW *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderWriter_logTrailingReader reached";
}
