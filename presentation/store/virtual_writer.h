// The virtual writers of a virtual writer list: one record per virtual GUID, with the physical
// writers that deliver its samples, the virtual samples that wait to be committed in virtual
// order, the availability waits and the application-acknowledgement sets.
//
// Virtual sequence numbers are 64-bit (a signed high word, then an unsigned low word); both words
// 0xFFFFFFFF mean unknown. All operations run under the owning reader's or reader group's
// exclusive area.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/sequence_number_interval_list.h"
#include "containers/skiplist.h"
#include "platform/ntp_time.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/values/qos_policy.h"
#include "rtps/app_ack.h"
#include "rtps/guid.h"
#include "rtps/primitives.h"
#include "rtps/writer_info.h"

struct PRESReaderQueueVirtualWriter;
struct PRESReaderQueuePhysicalWriter;
struct PRESReaderQueueVirtualReader;

// The unknown virtual sequence number.
constexpr REDASequenceNumber PRES_READER_QUEUE_SEQUENCE_NUMBER_UNKNOWN = {-1, 0xFFFFFFFFu};

// A list node followed by the virtual writer it belongs to.
struct PRESReaderQueueVirtualWriterNode {
  REDAInlineListNode node;
  PRESReaderQueueVirtualWriter *virtualWriter;
};

// A list node followed by the physical writer it belongs to.
struct PRESReaderQueuePhysicalWriterNode {
  REDAInlineListNode node;
  PRESReaderQueuePhysicalWriter *physicalWriter;
};

// A list node followed by the owner's writer (its remote writer queue).
struct PRESReaderQueueWriterNode {
  REDAInlineListNode node;
  void *writer;
};

// One physical writer of a virtual writer.
struct PRESReaderQueuePhysicalWriter {
  REDAInlineListNode ownerNode;  // for the owner's use
  PRESReaderQueuePhysicalWriterNode awaitingConfirmationNode;
  MIGRtpsGuid guid;  // the key of the virtual writer's physical writer index
  // Every virtual sample up to it was received from this writer or is not to be had from it.
  REDASequenceNumber contiguousVirtualSn;
  REDASequenceNumber announcedVirtualSn;  // the highest this writer is known to hold
  REDASequenceNumber lastVirtualSn;       // the highest received, or the latest writer information's
  // The physical sequence number up to which the owner's remote writer queue has received.
  const REDASequenceNumber *writerSn;
  REDAInlineList writerList;  // holds writerNode
  PRESReaderQueueWriterNode writerNode;
  PRESReaderQueueVirtualWriter *virtualWriter;
  MIGRtpsAppAckPerVirtualWriter appAck;  // this writer's part of the reader's next APP_ACK
  int32_t appAckFlag;                    // the writer takes part in application acknowledgement
  const char *roleName;                  // its endpoint-group role name, or null
  int32_t visitedMark;                   // for the collator's walk over writer information
  int32_t inOrder;
  int32_t serviceWord;  // the first word of the writer's service record
  int32_t ownerKind;    // PRES_READER_QUEUE_OWNER_KIND_*
};

// The received copies of one virtual sequence number.
struct PRESReaderQueueVirtualSample {
  REDAInlineListNode waitListNode;  // in the list's data-availability wait list while it waits
  REDASequenceNumber virtualSn;     // the key of the virtual writer's sample index
  QEXNtpTime waitStartTime;         // set by the listener that starts the wait
  int32_t waitOver;
  int32_t copyCount;
  void **copies;  // room for the list's maximum of physical samples per virtual sample
  PRESReaderQueueVirtualWriter *virtualWriter;
  int32_t ownerKind;
};

// A virtual reader's reference to a virtual writer it knows.
struct PRESReaderQueueVirtualWriterRef {
  MIGRtpsGuid virtualGuid;    // the key of the reader's index
  int32_t checkpointCounter;  // updates since the last write of the durable state
  PRESReaderQueueVirtualWriter *virtualWriter;
};

struct PRESReaderQueueVirtualWriter {
  REDAInlineListNode waitListNode;  // in the endpoint- or the initial-data-availability wait list
  PRESReaderQueueVirtualWriterNode _pendingAppAckListNode;
  PRESReaderQueueVirtualWriterNode updateNode;  // in a caller's list of changed virtual writers
  PRESReaderQueueVirtualWriterList *virtualWriterList;
  QEXNtpTime endpointAvailabilityStartTime;
  int32_t endpointWaitOver;
  QEXNtpTime initialDataAvailabilityStartTime;
  int32_t initialDataWaitOver;
  MIGRtpsGuid virtualGuid;  // the key of the list's index
  // 16 zero octets as the list makes it; the collator writes an instance's key hash here to
  // address that instance's row of the durable state.
  MIGRtpsKeyHash instanceKeyHash;
  REDASequenceNumber lastCommittedVirtualSn;
  REDASequenceNumber storedVirtualSn;  // kept in the durable state with protocol acknowledgement
  REDASequenceNumber highestRestoredAckedVirtualSn;
  void *reserved;
  REDASkiplist physicalWriterList;  // ordered by GUID
  REDASkiplist virtualSampleList;   // ordered by virtual sequence number
  REDASkiplistNode *virtualSampleIterator;
  int32_t collatorMark;  // set while the collator lists the virtual writer as changed
  // Set by a store when a relay named it as an original writer, in a sample or in its writer
  // information (no matched writer writes for it); cleared when a matched writer turns out to
  // write for it. It is 2 for a moment while the store marks the ones that its samples name.
  int32_t namedByRelay;
  // The acknowledgement sets, only with an application acknowledgment kind.
  REDASequenceNumberIntervalList appAckList;
  REDASequenceNumberIntervalList pendingAppAckList;
  REDASequenceNumberIntervalList readSampleList;
  REDASequenceNumberIntervalList persistList;
  int32_t appAckIntervalListInitialized;
  uint32_t epoch;
  REDAInlineList awaitingConfirmationList;  // physical writers; its size is the count
  int32_t waitingForAppAckConf;
  PRESReaderQueueVirtualWriter *previous;  // the collator's retry list
  PRESReaderQueueVirtualWriter *next;
  int32_t inRetryList;
  // The required endpoint groups as this virtual writer counts them: the list's role names with
  // their remaining counts; its string fields are zero (the names stay in the list's space).
  PRESSequenceEndpointGroup endpointGroups;
  int32_t allRequiredGroupsMatched;
  REDAInlineList committalList;  // for the owner's commits
  int32_t accessScope;
  int32_t coherentAccess;
  int32_t orderedAccess;
  uint32_t acknowledgedSampleCount;  // added by the last move into appAckList; 0xFFFFFFFF when larger
};

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------
// The virtual writer of the GUID, made when missing, known to the virtual reader afterwards (and
// its durable row inserted when persist is set and the reader keeps its state in a database).
// Null on failure, with the fail reason (when given) 1 for an error or 3 for an exhausted pool.
PRESReaderQueueVirtualWriter *PRESReaderQueueVirtualWriterList_assertVirtualWriter(
    PRESReaderQueueVirtualWriterList *me, PRESReaderQueueVirtualReader *virtualReader, int *failReason,
    const MIGRtpsGuid *guid, int persist);
// Releases what the virtual writer holds; the record stays with the caller.
void PRESReaderQueueVirtualWriterList_removeVirtualWriter(PRESReaderQueueVirtualWriterList *me,
                                                          PRESReaderQueueVirtualWriter *virtualWriter);
// Drops the reader's reference, takes the virtual writer out of the list, releases it and gives
// the record back.
void PRESReaderQueueVirtualWriterList_deleteVirtualWriter(PRESReaderQueueVirtualWriterList *me,
                                                          PRESReaderQueueVirtualReader *virtualReader,
                                                          PRESReaderQueueVirtualWriter *virtualWriter);

// ---------------------------------------------------------------------------------------------
// Physical writers, virtual samples and commit order
// ---------------------------------------------------------------------------------------------
// The physical writer of the GUID, made when missing (alreadyExisted 0) with its in-order flag,
// endpoint-group counting and, when appAck is given and the virtual writer keeps acknowledgement
// sets, its part of the APP_ACK message. Null on failure.
PRESReaderQueuePhysicalWriter *PRESReaderQueueVirtualWriter_assertPhysicalWriter(
    PRESReaderQueueVirtualWriter *me, int *failReason, int *alreadyExisted, MIGRtpsAppAck *appAck,
    const MIGRtpsGuid *physicalWriterGuid, const char *roleName, void *writer,
    const PRESPresentationQosPolicy *presentationQos, const PRESServiceQosPolicy *serviceQos,
    const REDASequenceNumber *writerSn, int32_t ownerKind);
PRESReaderQueuePhysicalWriter *PRESReaderQueueVirtualWriter_findPhysicalWriter(PRESReaderQueueVirtualWriter *self,
                                                                               const MIGRtpsGuid *physicalWriterGuid);
// 1 when it was a physical writer of the virtual writer and is removed, else 0.
int PRESReaderQueueVirtualWriter_removePhysicalWriter(PRESReaderQueueVirtualWriter *virtualWriter,
                                                      const MIGRtpsGuid *physicalWriterGuid);
// The virtual sample of the number, made when missing, holding the received sample. Null on
// failure (fail reason 3 for an exhausted pool or a sample that holds its maximum of copies).
PRESReaderQueueVirtualSample *PRESReaderQueueVirtualWriter_assertVirtualSample(
    PRESReaderQueueVirtualWriter *me, int *failReason, int *alreadyExisted,
    PRESReaderQueuePhysicalWriter **physicalWriter, MIGRtpsAppAck *appAck, const REDASequenceNumber *virtualSn,
    void *sample, const MIGRtpsGuid *physicalWriterGuid, const char *roleName, void *writer,
    const PRESPresentationQosPolicy *presentationQos, const PRESServiceQosPolicy *serviceQos,
    const REDASequenceNumber *writerSn, int32_t ownerKind);
// The lowest virtual sample when it may be committed now, else null. The owner commits it,
// records its number as the last committed one, removes it and asks again.
PRESReaderQueueVirtualSample *PRESReaderQueueVirtualWriter_getNextComittableVirtualSample(
    PRESReaderQueueVirtualWriter *virtualWriter);
PRESReaderQueueVirtualSample *PRESReaderQueueVirtualWriter_getFirstVirtualSample(
    PRESReaderQueueVirtualWriter *virtualWriter);
PRESReaderQueueVirtualSample *PRESReaderQueueVirtualWriter_getNextVirtualSample(
    PRESReaderQueueVirtualWriter *virtualWriter);
void PRESReaderQueueVirtualWriter_removeVirtualSample(PRESReaderQueueVirtualWriter *me,
                                                      PRESReaderQueueVirtualSample *virtualSample);
// Takes what a virtual heartbeat announced for the physical writer.
void PRESReaderQueueVirtualWriter_updateVirtualWriterInfo(PRESReaderQueueVirtualWriter *me,
                                                          PRESReaderQueuePhysicalWriter *physicalWriter,
                                                          const MIGRtpsVirtualWriterInfo *info,
                                                          const REDASequenceNumber *lastVirtualSn);
// Ends both availability waits and forgets the endpoint groups.
void PRESReaderQueueVirtualWriter_stopWaitingForRequiredMatchedEndpointGroups(PRESReaderQueueVirtualWriter *me);
