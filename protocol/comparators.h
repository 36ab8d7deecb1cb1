// Compare and print functions of the protocol services' tables and lists, the thread-key compare
// of the facades' job dispatchers and the job-priority functions of the flow controllers' token
// buckets. All are pure functions of their arguments; compares return a negative number, 0 or a
// positive number, negative when the left value sorts first.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "containers/job_dispatcher.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "platform/ntp_time.h"

// Key of the writer services' group tables ("bew group", "srw group", "commend anon group").
struct COMMENDWriterServiceGroupKey {
  uint32_t writerOid;
  int32_t destinationMessageSizeMax;
  REDAWeakReference destination;
  int32_t isMulticast;  // 1 for a multicast destination
};

// Key of "bew writer reader group" and "srw writer reader locator table".
struct COMMENDWriterServiceWriterReaderKey {
  uint32_t writerOid;
  REDAWeakReference remoteReader;
  REDAWeakReference destination;
};

// Key of "srw writer locator table".
struct COMMENDSrWriterServiceWriterLocatorKey {
  uint32_t writerOid;
  REDAWeakReference destination;
  int32_t extra;
};

// A node of a remote writer's outstanding nack list.
struct COMMENDSrReaderServiceNackInfo {
  REDAInlineListNode node;
  QEXNtpTime nackTime;
  REDASequenceNumber firstSn;
  REDASequenceNumber lastSn;
};

// Byte offset and value of the job-priority attributes: round robin keeps its 8-byte value in
// the first two words; earliest deadline first a priority word, then the 8-byte value.
struct COMMENDJobPriorityRoundRobin {
  int32_t high;
  uint32_t low;
};
struct COMMENDJobPriorityEarliestDeadline {
  int32_t priority;
  int32_t high;
  uint32_t low;
};

int32_t COMMENDWriterService_compareGroupKey(const void *left, const void *right);
int32_t COMMENDBeWriterService_compareWriterReaderGroupKey(const void *left, const void *right);
int32_t COMMENDSrWriterService_compareWriterReaderLocatorKey(const void *left, const void *right);
int32_t COMMENDSrWriterService_compareWriterLocatorKey(const void *left, const void *right);
// The print function of the "bew writer" read-only area: prints nothing.
void COMMENDBeWriterService_printWriterRO(const void *value, const char *description, int32_t indent);
int COMMENDSrReaderService_compareNackInfo(const void *left, const void *right);

// The facades' dispatcher-thread compare: the 4-byte keys at the start of the two parameters;
// when the caller gives none, by address (the missing one first).
int COMMENDFacade_compareThreadKeys(const QEXEventJobDispatcherParam *stored, const QEXEventJobDispatcherParam *given);

// Job priorities. The dispatcher's compares are positive when the left priority is the more
// urgent one, which is the one that sorts first.
int COMMENDJobPriority_compareRoundRobin(const QEXEventJobDispatcherPriority *left,
                                         const QEXEventJobDispatcherPriority *right);
void COMMENDJobPriority_getRoundRobin(QEXEventJobDispatcherPriority *priority, const void *sample);
int COMMENDJobPriority_compareEarliestDeadline(const QEXEventJobDispatcherPriority *left,
                                               const QEXEventJobDispatcherPriority *right);
int COMMENDJobPriority_compareEarliestDeadlineGroup(const QEXEventJobDispatcherPriority *left,
                                                    const QEXEventJobDispatcherPriority *right);
void COMMENDJobPriority_getEarliestDeadline(QEXEventJobDispatcherPriority *priority, const void *sample);
