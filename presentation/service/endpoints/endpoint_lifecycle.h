// What the service core calls of the endpoint lifecycle and of the listener dispatch: enabling and
// destroying groups and endpoints with the cursors the core has positioned, re-matching after a
// group's data or partition changed, dropping an endpoint's pending matches, and the handlers of
// the listener notifications the core's setters post.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/event_generator.h"
#include "containers/weak_reference.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/endpoints/event_thread.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/value_types.h"

// The listener mask of a destroyed group or endpoint, whose listener is cleared.
constexpr PRESStatusKind PRES_PS_SERVICE_LISTENER_MASK_CLEARED = 0x1EEFFF;
// The fail reason of a reader refused for the conditions or topic queries it still has.
constexpr int32_t PRES_RETCODE_CONDITIONS_ATTACHED = 0x020D1014;

// Groups: groupType 1 reader group, 2 writer group; the cursor stands on the group's record and,
// for the destroy operations, rwGroup is its read-write area open for modification.
int PRESPsService_enableGroupWithCursor(PRESPsService *me, int32_t groupType, REDACursor *groupCursor,
                                        REDAWorker *worker);
int PRESPsService_destroyAllLocalEndpointsInGroupWithCursor(PRESPsService *service, int *failReason,
                                                            int32_t groupType, void *rwGroup, REDAWorker *worker);
int PRESPsService_destroyGroupWithCursor(PRESPsService *me, int *failReason, int32_t groupType,
                                         REDACursor *groupCursor, void *rwGroup, REDAWorker *worker);
// Enables every endpoint of the group (its records' keys begin with groupObjectId) with the
// group's values; asynchronousPublisher is null for a reader group. 0 when one failed; the others
// are still enabled.
int PRESPsService_enableAllLocalEndpointsInGroupWithCursor(
    PRESPsService *service, int32_t groupType, uint32_t groupObjectId, const PRESSequenceOctet *groupData,
    const REDAWeakReference *partitionWR, const PRESPresentationQosPolicy *presentationQos,
    const PRESAsynchronousPublisherQosPolicy *asynchronousPublisher, REDACursor *groupCursor, REDAWorker *worker);
// Stops a writer group's event thread, waits for it (at most timeout; without limit when timeout
// is null) with the group's area given up, and finalizes it. *rwGroup is the group's area opened
// anew.
int PRESPsService_releaseWriterGroupEventThread(REDACursor *groupCursor, void **rwGroup, PRESEventThread *eventThread,
                                                const QEXNtpTime *timeout, REDAWorker *worker);

struct PRESPsServiceWriterRW;

// Endpoints: rwType 1 reader, 2 writer; the endpoint cursor stands on the endpoint's record.
// Enabling builds the endpoint's store and RTPS writers or reader, marks it enabled, links it with
// the pending matches (through the service's link event, at once for the volatile secure message
// endpoints), tells the local-endpoint configuration listener and asserts a matching endpoint among
// the service's own remote endpoints. 1 also when the endpoint was enabled already; 0 after a
// logged failure, with what the attempt made released again (the endpoint stays disabled and may
// be enabled later).
int PRESPsService_enableLocalEndpointWithCursor(PRESPsService *service, int32_t rwType,
                                                const PRESSequenceOctet *groupData,
                                                const REDAWeakReference *partitionWR,
                                                const PRESPresentationQosPolicy *presentationQos,
                                                const PRESAsynchronousPublisherQosPolicy *asynchronousPublisher,
                                                REDACursor *groupCursor, REDACursor *endpointCursor,
                                                REDAWorker *worker);
// The batch settings in effect for the writer (its own, or turbo mode's when
// "dds.data_writer.enable_turbo_mode" is true for a writer that does not batch and is not built
// in) into effectiveBatch, and the driver property's turbo-mode values.
void PRESPsService_setTurboModeProperties(const PRESPsServiceWriterRW *rw,
                                          PRESWriterHistoryDriverProperty *driverProperty,
                                          PRESBatchQosPolicy *effectiveBatch);
// Each acknowledgement waiter of a writer's "WaitForAcknowledgement BufferPool" knows its own
// buffer; 1.
int PRESPsService_writerWaitForAcknowledgementBufferInitialize(void *buffer);
// Frees the per-channel arrays of a multi-channel writer and its filter status, both made when it
// was enabled (the record's finalizer and a failed enable call it); accepts a writer without them.
void PRESPsService_finalizeWriterEnableParts(PRESPsServiceWriterRW *rw);
int PRESPsService_destroyLocalEndpointWithCursor(PRESPsService *service, int *failReason, int32_t rwType,
                                                 void *rwGroup, REDACursor *endpointCursor, REDAWorker *worker);

// Re-announces and re-matches the group's endpoints after its group data or partition changed.
int PRESPsService_notifyOfGroupDataOrPartitionChange(PRESPsService *service, PRESGroup *group,
                                                     const PRESSequenceOctet *groupData,
                                                     const PRESPartitionQosPolicy *partition, int partitionChanged,
                                                     REDAWorker *worker);

// Drops the pending matches of a local endpoint (they exist only with authentication).
void PRESPsService_removeLocalEndpointPendingMatches(PRESPsService *service, uint32_t objectId, int *failReason,
                                                     REDAWorker *worker);

// The writer-history driver's callback for application acknowledgments of a writer.
int PRESPsService_writerHistoryDriverListenerOnApplicationAcknowledgement(
    PRESWriterHistoryDriverListener *listener, const MIGRtpsGuid *writerGuid, const REDASequenceNumber *virtualSn,
    const REDABuffer *cookie, const REDABuffer *response, int32_t responseValid, const MIGRtpsGuid *readerVirtualGuid,
    int32_t sessionId, ZOVA_WriterHistory_Sample *sessionSample, PRESWriterHistoryDriverListenerStorage *storage,
    REDAWorker *worker);

// The handlers of the listener notifications: the readers of the service, the service listener
// (storage PRESPsServiceNotifyServiceListenerEventStorage), a group's or an endpoint's listener
// (storage PRESPsServiceNotifyListenerEventStorage).
int32_t PRESPsService_onNotifyPsReadersListener(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                                const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                                REDAWorker *worker);
int32_t PRESPsService_onNotifyPsParticipantListener(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                    QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                    const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                    QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int32_t PRESPsService_onNotifyPsReaderGroupListener(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                    QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                    const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                    QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int32_t PRESPsService_onNotifyPsWriterGroupListener(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                    QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                    const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                    QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int32_t PRESPsService_onNotifyPsReaderEndPointListener(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                       QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                       const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                       QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int32_t PRESPsService_onNotifyPsWriterEndPointListener(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                       QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                       const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                       QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
