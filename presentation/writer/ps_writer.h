// The presentation writer (PRESPsWriter): the handle the upper layers hold, which lives inside the
// read-write area of its record in "pres psWriter" next to the rest of the writer's state
// (PRESPsServiceWriterRW, presentation/writer/writer_record.h); the write state that the write
// road, batching and writer-side filtering keep beside the service's settings; and the write
// parameters every write, dispose and unregister is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "platform/ntp_time.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/values/value_types.h"

struct PRESWriterHistoryDriver;
struct PRESTypePluginInstanceHandle;
struct ZOVA_WriterHistory_Sample;

// The write state of a writer that the service's settings in the record do not hold: all of it is
// changed only while the worker's cursor has the writer's record open for modification.
struct PRESPsWriterWriteState {
  int32_t asynchronousPublishing;  // the writer publishes through the asynchronous publisher
  int32_t baseSessionId;           // id of the last channel session; higher ids are historical
  int32_t historicalSession;       // topic-query publication on: the history has one more session
  // When 1, the group numbering of the GROUP access scope leaves this writer alone.
  int32_t groupNumberingExemption;
  // When 0, a writer without blocking time does not check the send window before an add.
  int32_t sendWindowEnforcement;
  // When set, a write whose handle names no registered instance registers it.
  int32_t autoRegister;
  QEXNtpTime asynchronousSampleDuration;  // added to "now" to stamp each sample of an asynchronous writer
  int32_t hasFilteredReaders;             // a matched reader has a writer-side filter
  int32_t filterOptimizable;              // the type and writer allow the filter optimizations
  int32_t reliableQueueSize;              // the count at which the reliable queue counts as full
  // The spin wait after a write of a writer without positive acknowledgements.
  int32_t positiveAckSpinWaitEnabled;
  QEXNtpTime positiveAckPerSampleSpinTime;
  int32_t positiveAckSpinThreshold;  // -1: never
  // The history samples of the last add or flush, by result index, with their session ids; both
  // arrays hold one entry per session and are empty between writes.
  ZOVA_WriterHistory_Sample **historySamples;
  int32_t *historySessionIds;
  // Auto-throttle state (its settings are in the record).
  int32_t autoThrottleSampleCounter;
  int64_t autoThrottleCurrentSpinTime;  // microseconds
  int64_t autoThrottleLastElapsed;      // microseconds
  QEXNtpTime autoThrottleLastWriteTime;
};

struct PRESPsWriter {
  PRESLocalEndpoint _parent;  // entity (state, GUID) and creating service, first
  PRESPsWriterGroup *_group;
  REDAWeakReference localTopicWR;
  REDAWeakReference topicTypeWR;  // empty until enabled
  REDAWeakReference selfReference;  // the writer's record in "pres psWriter"
  PRESLocalEndpointSecurity security;
  // Batching: the function interface chooses the batch path by the flag; the exposed driver is
  // the writer's history driver when the batch policy does not ask for thread-safe writes.
  int32_t batchEnabled;
  PRESWriterHistoryDriver *exposedDriver;
  PRESPsWriterWriteState writeState;
};
static_assert(offsetof(PRESPsWriter, _parent) == 0, "the endpoint head leads the writer");

// The write parameters, built for every write, dispose and unregister by the function interface
// and read (the identity also written) by the write road.
struct PRESPsWriterWriteParams {
  const QEXNtpTime *timestamp;                 // source timestamp, or null for the writer's clock
  const PRESSequenceOctet *cookie;             // application cookie, or null
  const PRESTypePluginInstanceHandle *handle;  // the nil handle when none; never null
  int32_t priority;
  uint8_t flushOnWrite;  // the batch road flushes after the write
  // In: zero GUID and sequence number {-1, 0xFFFFFFFF}; out: the identity the history assigned.
  PRESOriginalWriterInfo identity;
  PRESOriginalWriterInfo relatedIdentity;  // zero GUID and {-1, 0xFFFFFFFF} when none
  int32_t flags;                           // sample flags handed to the history
  PRESOctetGuid relatedReaderGuid;
  PRESOctetGuid sourceGuid;
  PRESOctetGuid relatedSourceGuid;
  PRESOctetGuid topicQueryGuid;  // not zero when the write answers a topic query
  REDAInlineList *locatorList;   // the locators every sample of the write goes to, or null
};
