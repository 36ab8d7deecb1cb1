// The instance operations of a writer: register, lookup, the key of a handle, the local release
// of an instance, dispose and unregister. Each opens the writer's record like a write and hands the
// instance work to the writer-history driver; dispose and unregister then hand the samples they
// produce to the protocol services like a write.
#pragma once

#include <cstdint>

#include "platform/ntp_time.h"
#include "presentation/values/value_types.h"
#include "presentation/writer/ps_writer.h"

struct PRESPsService;
struct PRESPsServiceWriterRW;
struct PRESTypePluginInstanceHandle;
struct REDACursor;
struct REDAWorker;

// All return 1 on success and 0 on failure unless said. failReason (may be null) receives a
// presentation result code; where an operation has one it is set to error (0x020D1001) on entry.

// Registers the instance of keyHolder; instanceHandle receives its handle (the nil handle for a
// writer without keys). timestamp (may be null) is the source timestamp.
int PRESPsWriter_registerInstance(PRESPsWriter *writer, PRESTypePluginInstanceHandle *instanceHandle,
                                  const void *keyHolder, const QEXNtpTime *timestamp, REDAWorker *worker);

// handle (required) receives the handle of keyHolder's registered instance, or the nil handle.
void PRESPsWriter_lookupInstance(PRESPsWriter *writer, const void *keyHolder, PRESTypePluginInstanceHandle *handle,
                                 REDAWorker *worker);

// Whether instanceHandle, when it is not the nil handle, names the instance of keyHolder's key
// (a user-key writer only; any other writer and the nil handle always pass): 1 when it does; 0
// with failReason precondition not met (0x020D1007) when it names another instance, or error when
// the key cannot be hashed.
int PRESPsWriter_checkInstanceHandle(PRESPsWriter *writer, int *failReason, const void *keyHolder,
                                     const PRESTypePluginInstanceHandle *instanceHandle, REDAWorker *worker);

// Fills keyHolder's key from the handle; a handle naming no registered instance of a user key
// gives no such instance (0x020D1009).
int PRESPsWriter_getWriterKey(PRESPsWriter *writer, int *failReason, void *keyHolder,
                              const PRESTypePluginInstanceHandle *instanceHandle, REDAWorker *worker);

// Releases the instance locally, sending nothing; keyHolder is used only when instanceHandle is
// nil. failReason stays error in every case, success included.
int PRESPsWriter_freeInstance(PRESPsWriter *writer, int *failReason, const void *keyHolder,
                              const PRESTypePluginInstanceHandle *instanceHandle, REDAWorker *worker);

// Disposes the instance that writeParams' handle names (nil: keyHolder does). identity (may be
// null) is the application's original-writer identity; directedReaderHandle (may be null) names
// the one reader the sample is for.
int PRESPsWriter_disposeInternal(PRESPsWriter *writer, int *failReason,
                                 const PRESTypePluginInstanceHandle *directedReaderHandle,
                                 const PRESOriginalWriterInfo *identity, const void *keyHolder,
                                 PRESPsWriterWriteParams *writeParams, REDAWorker *worker);

// The dispose for a caller that already has the writer's record open for modification through
// writerCursor. identityOut (may be null) receives the identity of the dispose sample;
// originalSendTime is when the operation began (blocking counts from it); cannotBlock 1 turns a
// full history into a time-out instead of a wait.
int PRESPsWriter_disposeWithCursor(int *failReason, PRESOriginalWriterInfo *identityOut, PRESPsService *service,
                                   PRESPsServiceWriterRW *rwWriter, REDACursor *writerCursor,
                                   const PRESTypePluginInstanceHandle *directedReaderHandle,
                                   const PRESOriginalWriterInfo *identity,
                                   const PRESOriginalWriterInfo *relatedIdentity,
                                   const PRESTypePluginInstanceHandle *instanceHandle, const void *keyHolder,
                                   const QEXNtpTime *originalSendTime, const QEXNtpTime *timestamp, int cannotBlock,
                                   int32_t priority, int32_t flags, const PRESPsWriterWriteParams *writeParams,
                                   REDAWorker *worker);

// Unregisters the instance that writeParams' handle names (nil: keyHolder does); a writer whose
// data lifecycle disposes unregistered instances first disposes it.
int PRESPsWriter_unregisterInstanceInternal(PRESPsWriter *writer, int *failReason,
                                            const PRESTypePluginInstanceHandle *directedReaderHandle,
                                            const void *keyHolder, const PRESOriginalWriterInfo *identity,
                                            PRESPsWriterWriteParams *writeParams, REDAWorker *worker);
