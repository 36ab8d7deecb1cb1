// What a writer offers around its statuses: a getter and a setter for each of the seven statuses
// kept in its record (a clearing read also resets the status's bit in the writer's status
// condition), the mask of the statuses that changed since they were last read, the explicit
// listener call, the cache and protocol statistics gathered from the history and the protocol
// writers, the durable-subscription information of the history, and small accessors: the type
// plug-in's endpoint data, the instance handle, the history driver and the record's exclusive
// area with lock and unlock.
//
// Every operation takes the writer first and the worker last. A result code, where there is one,
// is set to 0x020D1001 on entry and left so: it means something only when the call fails.
#pragma once

#include <cstdint>

#include "presentation/participant/participant_types.h"
#include "presentation/service/status/endpoint_status.h"
#include "protocol/writer_statistics.h"

struct PRESPsWriter;
struct PRESWriterHistoryDriver;
struct QEXNetioLocator;
struct REDAExclusiveArea;
struct REDAWorker;
struct WriterHistoryDurableSubscription;
struct MIGRtpsGuid;

// The writer's protocol status: the local statistics of its protocol writers, summed over the
// sessions, and a last word nobody fills.
struct PRESDataWriterProtocolStatus {
  COMMENDLocalWriterStatistics statistics;
  int32_t lastWord;
};
// One matched reader's protocol status, and one destination's.
typedef COMMENDMatchedSubscriptionStats PRESMatchedSubscriptionProtocolStatus;
typedef COMMENDMatchedLocatorStats PRESMatchedSubscriptionLocatorProtocolStatus;

// The writer history's sample count and its peak.
struct PRESPsDataWriterCacheStatus {
  int64_t sampleCount;
  int64_t sampleCountPeak;
};

// Every counter 0; the sequence numbers and the two words after the GUID all bits set.
void PRESDataWriterProtocolStatus_initialize(PRESDataWriterProtocolStatus *status);

// ---------------------------------------------------------------------------------------------
// Statuses
// ---------------------------------------------------------------------------------------------
int PRESPsWriter_getOfferedDeadlineMissedStatus(PRESPsWriter *me, PRESOfferedDeadlineMissedStatus *status,
                                                int clearChange, REDAWorker *worker);
int PRESPsWriter_getOfferedIncompatibleQosStatus(PRESPsWriter *me, PRESOfferedIncompatibleQosStatus *status,
                                                 int clearChange, REDAWorker *worker);
int PRESPsWriter_getLivelinessLostStatus(PRESPsWriter *me, PRESLivelinessLostStatus *status, int clearChange,
                                         REDAWorker *worker);
int PRESPsWriter_getLivelinessChangedStatus(PRESPsWriter *me, PRESLivelinessChangedStatus *status, int clearChange,
                                            REDAWorker *worker);
int PRESPsWriter_getPublicationMatchStatus(PRESPsWriter *me, PRESPublicationMatchStatus *status, int clearChange,
                                           REDAWorker *worker);
int PRESPsWriter_getPublicationReliableQueueStatus(PRESPsWriter *me, PRESPublicationReliableQueueStatus *status,
                                                   int clearChange, REDAWorker *worker);
int PRESPsWriter_getServiceRequestAcceptedStatus(PRESPsWriter *me, PRESServiceRequestAcceptedStatus *status,
                                                 int clearChange, REDAWorker *worker);

// Overwrite the whole status; the status condition and the listeners are left alone.
int PRESPsWriter_setOfferedDeadlineMissedStatus(PRESPsWriter *me, int *failReason,
                                                const PRESOfferedDeadlineMissedStatus *status, REDAWorker *worker);
int PRESPsWriter_setOfferedIncompatibleQosStatus(PRESPsWriter *me, int *failReason,
                                                 const PRESOfferedIncompatibleQosStatus *status, REDAWorker *worker);
int PRESPsWriter_setLivelinessLostStatus(PRESPsWriter *me, int *failReason, const PRESLivelinessLostStatus *status,
                                         REDAWorker *worker);
int PRESPsWriter_setLivelinessChangedStatus(PRESPsWriter *me, int *failReason,
                                            const PRESLivelinessChangedStatus *status, REDAWorker *worker);
int PRESPsWriter_setPublicationMatchStatus(PRESPsWriter *me, int *failReason,
                                           const PRESPublicationMatchStatus *status, REDAWorker *worker);
int PRESPsWriter_setPublicationReliableQueueStatus(PRESPsWriter *me, int *failReason,
                                                   const PRESPublicationReliableQueueStatus *status,
                                                   REDAWorker *worker);
int PRESPsWriter_setServicerequestAcceptedStatus(PRESPsWriter *me, const PRESServiceRequestAcceptedStatus *status,
                                                 REDAWorker *worker);

// The statuses that changed since they were last read; 0 for a writer that is not enabled.
PRESStatusKind PRESPsWriter_getStatusChange(PRESPsWriter *me, REDAWorker *worker);
// Delivers each status of the mask through the first listener that takes it.
int PRESPsWriter_callListener(PRESPsWriter *me, int *failReason, PRESStatusKind mask, REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Statistics and durable subscriptions
// ---------------------------------------------------------------------------------------------
int PRESPsWriter_getDataWriterCacheStatus(PRESPsWriter *me, PRESPsDataWriterCacheStatus *status, int ignored,
                                          REDAWorker *worker);
int PRESPsWriter_setDataWriterCacheStatus(PRESPsWriter *me, const PRESPsDataWriterCacheStatus *status,
                                          REDAWorker *worker);
int PRESPsWriter_getDataWriterProtocolStatus(PRESPsWriter *me, PRESDataWriterProtocolStatus *status, int clearChange,
                                             REDAWorker *worker);
int PRESPsWriter_setDataWriterProtocolStatus(PRESPsWriter *me, const PRESDataWriterProtocolStatus *status,
                                             REDAWorker *worker);
int PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatus(PRESPsWriter *me,
                                                                PRESMatchedSubscriptionProtocolStatus *status,
                                                                const MIGRtpsGuid *subscriptionGuid,
                                                                int clearChange, REDAWorker *worker);
int PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatus(PRESPsWriter *me,
                                                                const PRESMatchedSubscriptionProtocolStatus *status,
                                                                const MIGRtpsGuid *subscriptionGuid,
                                                                REDAWorker *worker);
int PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatusByLocator(
    PRESPsWriter *me, PRESMatchedSubscriptionLocatorProtocolStatus *status, const QEXNetioLocator *locator,
    int clearChange, REDAWorker *worker);
int PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatusByLocator(
    PRESPsWriter *me, const PRESMatchedSubscriptionLocatorProtocolStatus *status, const QEXNetioLocator *locator,
    REDAWorker *worker);
int PRESPsWriter_getDurableSubscriptionInfo(PRESPsWriter *me, WriterHistoryDurableSubscription **durSub,
                                            const char *durSubName, REDAWorker *worker);
int PRESPsWriter_setDurableSubscriptionInfo(PRESPsWriter *me, WriterHistoryDurableSubscription *durSub,
                                            REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Accessors and the exclusive area
// ---------------------------------------------------------------------------------------------
// What the type plug-in returned for this writer; null for a writer that is not enabled.
void *PRESPsWriter_getEndpointData(PRESPsWriter *me, REDAWorker *worker);
// The writer's GUID as a handle: each host-order word most significant octet first; length 16,
// valid. Reads no record.
void PRESPsWriter_getInstanceHandle(PRESPsWriter *me, PRESInstanceHandle *handle);
// The history driver (null for a writer without one); *failReason 0x020D1000 when found.
PRESWriterHistoryDriver *PRESPsWriter_getWriterHistory(PRESPsWriter *me, int *failReason, REDAWorker *worker);
// The exclusive area of the writer's record; null for a writer that is not enabled.
REDAExclusiveArea *PRESPsWriter_getEA(PRESPsWriter *me, REDAWorker *worker);
int PRESPsWriter_lock(PRESPsWriter *me, REDAWorker *worker);
// Succeeds without leaving anything when the writer has no area to leave.
int PRESPsWriter_unlock(PRESPsWriter *me, REDAWorker *worker);
