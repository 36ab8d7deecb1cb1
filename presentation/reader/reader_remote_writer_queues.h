// Feeding a reader directly, beside what matching and the protocols bring it: remote-writer
// queues that the application makes, tests and deletes for a writer GUID it names, samples,
// disposes and unregisters it adds to such a queue, samples the discovery plug-ins inject into the
// virtual built-in readers (with the listener and status work of received data), and the last
// received sequence number of a reliable reader for one remote writer.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "platform/ntp_time.h"
#include "presentation/collator/reader_collator.h"
#include "rtps/guid.h"
#include "rtps/primitives.h"

struct PRESPsReader;
struct PRESPsWriterProperty;
struct REDAWorker;

// The kinds of an injected sample.
constexpr int32_t PRES_PS_READER_SAMPLE_KIND_DATA = 0;
constexpr int32_t PRES_PS_READER_SAMPLE_KIND_DISPOSE = 1;
constexpr int32_t PRES_PS_READER_SAMPLE_KIND_UNREGISTER = 2;

// A queue in the reader's store for the writer, made from the writer's property (lifespan,
// durability, service kind, publication name, presentation, properties) within the store's
// remote-writer limit: 1 when made, else 0.
int PRESPsReader_addRemoteWriterQueue(PRESPsReader *reader, const MIGRtpsGuid *queueWriterGuid,
                                      const PRESPsWriterProperty *psWriterProperty, REDAWorker *worker);
// 1 when the reader's store has a queue for the writer, 0 otherwise and on any failure.
int PRESPsReader_remoteWriterQueueExists(PRESPsReader *reader, const MIGRtpsGuid *queueWriterGuid,
                                         REDAWorker *worker);
// The writer's queue given back to the store: 0x020D1000; 0x020D1014 when the store has none for
// the writer; 0x020D1001 on other failures.
int PRESPsReader_deleteRemoteWriterQueue(PRESPsReader *reader, const MIGRtpsGuid *queueWriterGuid,
                                         REDAWorker *worker);
// Every queue of the store given back: 1 once the record was reached (a store failure is logged),
// else 0.
int PRESPsReader_deleteAllRemoteWriterQueues(PRESPsReader *reader, REDAWorker *worker);
// A sample, dispose or unregister added to the writer's queue and announced as received data; a
// source timestamp of (-1, 0) is replaced by now, written back into localData. The store's
// result, 1 or 0.
int PRESPsReader_addSampleToRemoteWriterQueue(PRESPsReader *reader, PRESCstReaderCollatorLocalData *localData,
                                              const MIGRtpsGuid *queueWriterGuid, REDAWorker *worker);
// A sample of one of the PRES_PS_READER_SAMPLE_KIND_ kinds injected into a virtual reader (kinds
// 0x3C and 0x3D) under the instance of keyHash, from writerGuid, with the source timestamp (or
// none); dropped with success when keyHash names an endpoint the participant ignores. 1 or 0.
int PRESPsReader_addSample(PRESPsReader *reader, PRESCstReaderCollatorTransformFunction transformFnc, const void *data,
                           const MIGRtpsGuid *writerGuid, const MIGRtpsKeyHash *keyHash,
                           const QEXNtpTime *sourceTimestamp, int32_t sampleKind, const QEXNtpTime *receptionTimestamp,
                           const QEXNtpTime *now, REDAWorker *worker);
// The reliable protocol's last received number for the remote writer set (offsetMode is the
// protocol's); failReason 0x020D1014 for an unreliable reader or a writer the protocol does not
// know, else 0x020D1001 on failure. 1 or 0.
int PRESPsReader_setLastReceivedSn(PRESPsReader *reader, int *failReason, const MIGRtpsGuid *remoteWriterGuid,
                                   int32_t offsetMode, const REDASequenceNumber *sn, REDAWorker *worker);
