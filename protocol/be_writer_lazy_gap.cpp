// The reliable writer's lazy GAP, which keeps the best-effort writer's name: before a sample goes
// to a writer locator, the numbers the locator was never announced (samples filtered out for it,
// or written while it had no reader) are declared irrelevant. It is the reliable writer's own
// operation and links only with the reliable writer's repair code.
#include "protocol/be_writer_service.h"
#include "protocol/commend_log.h"

// The reliable writer's GAP to the readers of one writer locator (its repair code).
int COMMENDSrWriterService_sendGapToLocator(COMMENDSrWriterService *me, const uint32_t *writerKey,
                                            COMMENDSrWriterRW *rwWriter, const COMMENDSrWriterLocatorKey *keyLocator,
                                            COMMENDSrWriterLocatorRW *rwLocator, REDACursor *remoteReaderCursor,
                                            int32_t restartMessage, const REDASequenceNumber *firstSn,
                                            const REDASequenceNumber *lastSn, REDAWorker *worker);

int COMMENDBeWriterService_sendLazyGapIfNeeded(COMMENDSrWriterService *me, const uint32_t *writerKey,
                                               COMMENDSrWriterRW *rwWriter, const COMMENDSrWriterLocatorKey *keyLocator,
                                               COMMENDSrWriterLocatorRW *rwLocator, REDACursor *remoteReaderCursor,
                                               const MIGGeneratorSample *sample, int32_t restartMessage,
                                               REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_sendLazyGapIfNeeded";
  const REDASequenceNumber *sn = sample != nullptr ? &sample->sn : nullptr;
  COMMEND_precondition(COMMENDLog_SUBMODULE_SR_WRITER, method,
                       me == ((void *)0) || writerKey == ((void *)0) || rwWriter == ((void *)0) ||
                           keyLocator == ((void *)0) || rwLocator == ((void *)0) ||
                           remoteReaderCursor == ((void *)0) || sn == ((void *)0) || worker == ((void *)0),
                       return 0);
  REDASequenceNumber gapLeadSn = rwLocator->highestSnAnnounced;
  REDASequenceNumber_plusplus(&gapLeadSn);
  if (REDASequenceNumber_compare(gapLeadSn, *sn) >= 0) return 1;  // nothing was skipped
  if (!COMMENDSrWriterService_sendGapToLocator(me, writerKey, rwWriter, keyLocator, rwLocator, remoteReaderCursor,
                                               restartMessage, &gapLeadSn, sn, worker)) {
    COMMEND_log(COMMENDLog_SUBMODULE_SR_WRITER, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "send GAP");
    return 0;
  }
  return 1;
}
