// The virtual writer list of a reader (or, with group access scope, of a subscriber): one virtual
// writer per virtual GUID whose samples the reader receives, with the physical writers that
// deliver them, the virtual samples still waiting to be committed in virtual order and the
// application-acknowledgement state; the durable reader states of its readers; with group scope
// the remote writers of the subscriber; and the three wait lists that drive the availability
// time-outs of the publish/subscribe service.
//
// Every operation runs under the exclusive area of the owning reader or reader group; the list
// takes no lock of its own.
#pragma once

#include <sql.h>

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/skiplist.h"
#include "platform/ntp_time.h"
#include "presentation/reader/group_sample_list.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/qos_policy.h"
#include "rtps/guid.h"

struct PRESReaderQueueVirtualWriter;
struct PRESReaderQueueVirtualSample;

// The application acknowledgment kinds (the protocol kind, 0, is the service's).
constexpr int32_t PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE = 1;
constexpr int32_t PRES_APPLICATION_ORDERED_ACKNOWLEDGMENT_MODE = 2;
constexpr int32_t PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE = 3;

// Fail reasons of the virtual writer operations.
constexpr int PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_ERROR = 1;
constexpr int PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES = 3;

// Owner kinds: which store commits a virtual sample.
constexpr int32_t PRES_READER_QUEUE_OWNER_KIND_QUEUE = 0;
constexpr int32_t PRES_READER_QUEUE_OWNER_KIND_COLLATOR = 1;

// Counts are signed; -1 means unlimited.
struct PRESReaderQueueVirtualWriterListProperty {
  REDAFastBufferPoolGrowthProperty physicalWriterAllocation;  // maximal: per virtual writer
  REDAFastBufferPoolGrowthProperty virtualWriterAllocation;
  REDAFastBufferPoolGrowthProperty virtualSampleAllocation;
  REDAFastBufferPoolGrowthProperty intervalAllocation;  // sequence-number interval nodes
  int32_t maxPhysicalSamplesPerVirtualSample;           // received copies one virtual sample may collect
  // The reader's availability policy; its first word is not read here.
  PRESAvailabilityQosPolicy availability;
  int32_t acknowledgmentKind;    // PRES_PROTOCOL_ACKNOWLEDGMENT_MODE or an application kind
  int32_t intervalUserDataSize;  // bytes of response data kept per acknowledged interval; 0: none
  PRESPresentationQosPolicy presentationQos;
  REDAFastBufferPoolGrowthProperty virtualReaderAllocation;
  REDAFastBufferPoolGrowthProperty remoteWriterAllocation;  // group scope and above
  PRESEndpointReliabilityQosPolicy reliabilityQos;          // the reader's
  int32_t ownerData[3];                                     // kept for the owner, not read here
};

struct PRESReaderQueueListener;

// What the list hands back unchanged to its listener.
struct PRESReaderQueueListenerStorage {
  void *field[5];
};

// The service's operations that start the availability waits. Each returns non-zero when the
// wait was set up; the list never calls onSendAppAck.
struct PRESReaderQueueListener {
  int (*onLostRequiredMatchedEndpointGroups)(PRESReaderQueueListener *listener, PRESReaderQueueListenerStorage *storage,
                                             PRESReaderQueueVirtualWriter *virtualWriter);
  int (*onDiscoveredRequiredMatchedEndpointGroups)(PRESReaderQueueListener *listener,
                                                   PRESReaderQueueListenerStorage *storage,
                                                   PRESReaderQueueVirtualWriter *virtualWriter);
  int (*onNewVirtualSample)(PRESReaderQueueListener *listener, PRESReaderQueueListenerStorage *storage,
                            PRESReaderQueueVirtualWriter *virtualWriter, PRESReaderQueueVirtualSample *virtualSample);
  int (*onSendAppAck)(PRESReaderQueueListener *listener, PRESReaderQueueListenerStorage *storage);
};

// A remote writer matched by any reader of a group-scope subscriber.
struct PRESReaderQueueRemoteWriter {
  MIGRtpsGuid guid;
};

// Characters of a durable-state table name: a two-letter prefix and the reader's GUID text.
constexpr int PRES_READER_QUEUE_ODBC_TABLE_NAME_LENGTH = 2 + MIG_RTPS_GUID_STRING_LENGTH;

// The values the durable-state statements of all readers of the list are bound to; filled just
// before each statement runs.
struct PRESReaderQueueVirtualWriterListOdbcStaging {
  char virtualWriterTableName[PRES_READER_QUEUE_ODBC_TABLE_NAME_LENGTH + 1];  // RS<GUID text>
  char instanceTableName[PRES_READER_QUEUE_ODBC_TABLE_NAME_LENGTH + 1];       // RI<GUID text>
  unsigned char virtualGuid[16];                                              // network byte order
  SQLLEN virtualGuidIndicator;
  unsigned char virtualWriterKeyHash[16];
  uint32_t virtualWriterKeyHashLength;
  SQLLEN keyHashIndicator;  // shared by both key hashes
  SQLBIGINT lastSn;
  SQLLEN lastSnIndicator;      // of the column when read
  unsigned char interval[16];  // the single interval of the protocol acknowledgment kind
  unsigned char instanceKeyHash[16];
  uint32_t instanceKeyHashLength;
  SQLBIGINT lastSourceTimestamp;
  SQLLEN lastSourceTimestampIndicator;  // of the column when read
};

struct PRESReaderQueueVirtualWriterList {
  PRESReaderQueueVirtualWriterListProperty _property;
  REDASkiplistDescription virtualWriterDescription;
  REDASkiplistDescription physicalWriterDescription;
  REDASkiplistDescription virtualSampleDescription;
  REDASkiplistDescription intervalDescription;     // only with an application acknowledgment kind
  int32_t descriptionsCreated;                     // bit per description, in the order above
  REDASkiplist virtualWriterList;                  // ordered by virtual GUID
  REDAInlineList endpointAvailabilityWaitList;     // virtual writers
  REDAInlineList dataAvailabilityWaitList;         // virtual samples
  REDAInlineList initialDataAvailabilityWaitList;  // virtual writers
  REDAFastBufferPool *virtualWriterPool;
  REDAFastBufferPool *physicalWriterPool;
  REDAFastBufferPool *virtualSamplePool;
  REDAFastBufferPool *physicalSampleArrayPool;
  REDAFastBufferPool *virtualReaderPool;
  REDAFastBufferPool *intervalPool;          // only with an application acknowledgment kind
  REDAFastBufferPool *intervalUserDataPool;  // only when there is user data as well
  REDAInlineList pendingAppAckList;          // virtual writers with read samples to acknowledge
  REDAInlineList virtualReaderList;
  REDASkiplistNode *iterator;  // of getFirstVirtualWriter / getNextVirtualWriter
  int32_t listenerSet;
  PRESReaderQueueListener listener;
  PRESReaderQueueListenerStorage listenerStorage;
  REDAFastBufferPool *endpointGroupPool;     // arrays of the groups' element maximum
  PRESSequenceEndpointGroup endpointGroups;  // the list's copy of the required groups
  PRESReaderQueueVirtualWriterListOdbcStaging odbc;
  PRESPsReaderQueueGroupSampleList groupSampleList;
  // Group scope and above.
  REDAFastBufferPool *remoteWriterPool;
  uint64_t remoteWriterChangeCount;  // one more for every remote writer added or removed
  REDASkiplistDescription remoteWriterDescription;
  REDASkiplist remoteWriterList;  // ordered by GUID
};

PRESReaderQueueVirtualWriterList *PRESReaderQueueVirtualWriterList_new(
    const PRESReaderQueueVirtualWriterListProperty *property, const PRESReaderQueueListener *listener,
    const PRESReaderQueueListenerStorage *listenerStorage);
// Deletes every virtual writer and virtual reader, the pools and the list; null does nothing.
void PRESReaderQueueVirtualWriterList_delete(PRESReaderQueueVirtualWriterList *me);

PRESReaderQueueVirtualWriter *PRESReaderQueueVirtualWriterList_findVirtualWriter(PRESReaderQueueVirtualWriterList *me,
                                                                                 const MIGRtpsGuid *guid);
// The virtual writers in virtual GUID order through the list's single iterator; null at the end.
PRESReaderQueueVirtualWriter *PRESReaderQueueVirtualWriterList_getFirstVirtualWriter(
    PRESReaderQueueVirtualWriterList *me);
PRESReaderQueueVirtualWriter *PRESReaderQueueVirtualWriterList_getNextVirtualWriter(
    PRESReaderQueueVirtualWriterList *me);
int32_t PRESReaderQueueVirtualWriterList_getVirtualWriterCount(PRESReaderQueueVirtualWriterList *me);

// Remote writers of a group-scope list (the operations refuse a list of a narrower scope).
// assert: 1 when known or added; each change adds one to the change counter.
int PRESReaderQueueVirtualWriterList_assertRemoteWriter(PRESReaderQueueVirtualWriterList *me, const MIGRtpsGuid *guid);
int PRESReaderQueueVirtualWriterList_existsRemoteWriter(PRESReaderQueueVirtualWriterList *me, const MIGRtpsGuid *guid);
void PRESReaderQueueVirtualWriterList_removeRemoteWriter(PRESReaderQueueVirtualWriterList *me, const MIGRtpsGuid *guid);

// The availability wait lists and time-outs.
const QEXNtpTime *PRESReaderQueueVirtualWriterList_getDataAvailabilityTimeout(PRESReaderQueueVirtualWriterList *me);
const QEXNtpTime *PRESReaderQueueVirtualWriterList_getEndpointAvailabilityTimeout(PRESReaderQueueVirtualWriterList *me);
PRESReaderQueueVirtualWriter *PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInEndpointAvailabilityTimeoutList(
    PRESReaderQueueVirtualWriterList *me);
PRESReaderQueueVirtualWriter *
PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInInitialDataAvailabilityTimeoutList(
    PRESReaderQueueVirtualWriterList *me);
PRESReaderQueueVirtualSample *PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInDataAvailabilityTimeoutList(
    PRESReaderQueueVirtualWriterList *me);
void PRESReaderQueueVirtualWriterList_removeVirtualWriterFromEndpointAvailabilityTimeoutList(
    PRESReaderQueueVirtualWriterList *me, PRESReaderQueueVirtualWriter *virtualWriter);
void PRESReaderQueueVirtualWriterList_removeVirtualWriterFromInitialDataAvailabilityTimeoutList(
    PRESReaderQueueVirtualWriterList *me, PRESReaderQueueVirtualWriter *virtualWriter);
void PRESReaderQueueVirtualWriterList_removeVirtualSampleFromDataAvailabilityTimeoutList(
    PRESReaderQueueVirtualWriterList *me, PRESReaderQueueVirtualSample *virtualSample);

// The two GUID orders of the list's indexes (host id, app id, instance id, object id, each
// unsigned): -1, 0 or 1. compareGuid takes two bare GUIDs; compareVirtualWriterGuid two records
// of a virtual writer's per-writer index, each carrying its writer's GUID after its list links.
int PRESReaderQueueVirtualWriterList_compareGuid(const void *left, const void *right);
int PRESReaderQueueVirtualWriterList_compareVirtualWriterGuid(const void *left, const void *right);
