// The service's local endpoint objects: a data writer (PRESPsWriter) and a data reader
// (PRESPsReader) live inside the read-write area of their record in "pres psWriter" or
// "pres psReader"; a publisher (PRESPsWriterGroup) and a subscriber (PRESPsReaderGroup) inside the
// read-write area of their group record. Each begins with the participant's common head (entity
// and creating service), so the participant's own code reads them through that head.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "history/writer_history.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/endpoints/event_thread.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"
#include "rtps/writer_info.h"

struct PRESPsService;
struct PRESReaderQueueVirtualWriterList;
struct PRESWriterHistoryDriver;
struct REDAExclusiveArea;

// An endpoint's security: the attribute mask and plug-in mask (the property's endpoint security
// attributes) and the handle the security plug-ins returned when the endpoint was registered (null
// for an unprotected endpoint).
struct PRESLocalEndpointSecurity {
  PRESEndpointSecurity attributes;
  PRESSecurityHandle localCryptoHandle;
};

struct PRESPsWriterGroup;
struct PRESPsReaderGroup;

// The data writer is declared with its write state in presentation/writer/ps_writer.h.
struct PRESPsWriter;

struct PRESPsReader {
  PRESLocalEndpoint _parent;
  PRESPsReaderGroup *_group;
  REDAWeakReference localTopicWR;
  REDAWeakReference topicTypeWR;
  REDAWeakReference selfReference;
  PRESLocalEndpointSecurity security;
  // 1 while new data waits for a data-available callback.
  int32_t _dataAvailablePending;
};
static_assert(offsetof(PRESPsReader, _parent) == 0, "the endpoint head leads the reader");

struct PRESPsWriterGroup {
  PRESGroup _parent;  // entity and creating service, first
  REDAWeakReference selfReference;
  REDAExclusiveArea *_ea;  // the area the group was created with
  // Started by the first writer that needs them, released when the group is destroyed.
  PRESEventThread batchEventThread;
  PRESEventThread topicQueryDispatchEventThread;
  // The group's original-writer record: its virtual GUID and the last group sequence number
  // given. Under GROUP access scope every writer of the group numbers its samples from it (the
  // writers' history drivers hold it from enabling on; it changes in the writers' area, which the
  // group's writers share), and the batching writers also write as its virtual writer.
  ZOVA_WriterHistory_OriginalWriterInfo originalWriterInfo;
  int32_t carriedWords[2];
  REDAInlineList writerInfoInlineList;
  MIGRtpsWriterInfoList writerInfoList;  // bound to writerInfoInlineList
};
static_assert(offsetof(PRESPsWriterGroup, _parent) == 0, "the group head leads the writer group");

struct PRESPsReaderGroup {
  PRESGroup _parent;
  REDAWeakReference selfReference;
  REDAExclusiveArea *_ea;  // unused by reader groups
  PRESPresentationQosPolicy presentation;
  // The group sample iterator, one per worker; only for group access scope or higher.
  REDAObjectPerWorker *groupSampleIterator;
  PRESReaderQueueVirtualWriterList *virtualWriterList;  // mirrors the record's
  // 1 while new data waits for a data-on-readers callback.
  int32_t _dataOnReadersPending;
};
static_assert(offsetof(PRESPsReaderGroup, _parent) == 0, "the group head leads the reader group");
