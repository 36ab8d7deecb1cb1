// The batch road of a writer whose batch policy is enabled: one sample into the open batch through
// the writer-history driver, the flush of that batch into the history and on to the protocol
// writers (blocking, up to the writer's maximum blocking time, while the history is full), the
// explicit flush, and the write used by a caller that already holds the writer's record.
//
// The flush proper, PRESPsWriter_flushBatchWithCursor, is declared with the deadline events
// (presentation/service/events/deadline_events.h) and the batch flush event's listener,
// PRESPsWriter_onFlushBatch, with enabling (presentation/service/endpoints/endpoint_enable.h); both are
// defined in writer_batch.cpp.
#pragma once

#include <cstdint>

#include "containers/weak_reference.h"
#include "platform/ntp_time.h"
#include "presentation/service/endpoints/endpoint_enable.h"
#include "presentation/service/events/deadline_events.h"
#include "presentation/service/status/endpoint_status.h"
#include "presentation/values/value_types.h"
#include "presentation/writer/ps_writer.h"

struct PRESPsService;
struct PRESPsServiceWriterRW;
struct QEXOsapiSemaphore;
struct PRESWriterHistoryDriver;
struct REDACursor;
struct REDAWorker;

// Sample kinds of the batch road.
constexpr int32_t PRES_PS_WRITER_BATCH_KIND_WRITE = 0;
constexpr int32_t PRES_PS_WRITER_BATCH_KIND_UNREGISTER = 1;
constexpr int32_t PRES_PS_WRITER_BATCH_KIND_DISPOSE = 2;
constexpr int32_t PRES_PS_WRITER_BATCH_KIND_DISPOSE_UNREGISTER = 3;

// The result of a batch write whose history refused the sample as full.
constexpr int32_t PRES_PS_WRITER_RETCODE_BATCH_HISTORY_FULL = 0x020D1015;

// The calling thread's semaphore record in "pres semaphore" for the waits of one operation on a
// writer (its flush, the end of a coherent set): made at the first wait, removed at release (or
// when the operation's record goes).
struct PRESPsWriterOperationSemaphore {
  PRESPsService *service;
  REDAWorker *worker;
  const char *method;
  QEXOsapiSemaphore *semaphore = nullptr;
  REDACursor *cursor = nullptr;
  REDAWeakReference wr{};
  REDACursor *stack[1] = {};
  int32_t stackIndex = 0;

  PRESPsWriterOperationSemaphore(PRESPsService *s, REDAWorker *w, const char *m) : service(s), worker(w), method(m) {}
  PRESPsWriterOperationSemaphore(const PRESPsWriterOperationSemaphore &) = delete;
  PRESPsWriterOperationSemaphore &operator=(const PRESPsWriterOperationSemaphore &) = delete;
  ~PRESPsWriterOperationSemaphore() { release(); }
  // The record, made once; false when it could not be (logged).
  bool obtain();
  // Removes the record and finishes its cursor; false after "!return semaphore".
  bool release();
};

// Writes one sample of `kind` in batch mode. failReason (may be null) is set to error on entry and
// to 0x020D1000 on success. directedReaderHandle (may be null) is the one reader's GUID in network
// order; originalWriterInfo (may be null) the identity the application gave. exposedDriver is the
// writer's own exposed driver (not null when the batch policy does not ask for thread-safe writes);
// the write takes the writer's area all the same, since the writer's events and its deletion flush
// the open batch from other threads. 1 on success.
int PRESPsWriter_writeBatchInternal(PRESPsWriter *writer, int32_t *failReason, int32_t kind, int32_t endianness,
                                    const PRESInstanceHandle *directedReaderHandle,
                                    const PRESOriginalWriterInfo *originalWriterInfo, const void *sample,
                                    PRESWriterHistoryDriver *exposedDriver, PRESPsWriterWriteParams *writeParams,
                                    REDAWorker *worker);

// The same for a caller that holds the writer's record open through writerCursor (rwWriter is its
// area); the sample's priority is 0 and a flush it needs never blocks. 1 on success.
int PRESPsWriter_writeBatchWithCursor(int32_t *failReason, PRESPsService *service, int32_t kind, int32_t endianness,
                                      const PRESInstanceHandle *directedReaderHandle,
                                      const PRESOriginalWriterInfo *originalWriterInfo,
                                      const PRESOriginalWriterInfo *relatedOriginalWriterInfo, const void *sample,
                                      const PRESInstanceHandle *handle, const QEXNtpTime *sourceTimestamp,
                                      REDACursor *writerCursor, PRESPsServiceWriterRW *rwWriter,
                                      const QEXNtpTime *sendTime, uint16_t sampleFlag,
                                      PRESPsWriterWriteParams *writeParams, REDAWorker *worker);

// Flushes the writer's open batch (the application's flush passes mayBlock 1). failReason (may be
// null) is 0x020D1000 on success, 0x020D100A when the history stayed full. 1 on success.
int PRESPsWriter_flushBatchInternal(PRESPsWriter *writer, int32_t *failReason, int mayBlock, REDAWorker *worker);
