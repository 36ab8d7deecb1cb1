// The operations of matching that endpoint enabling, remote-endpoint assertion and removal, and
// the matching events call across their files: linking a new endpoint with the other side,
// re-evaluating the matches of a changed endpoint, and removing the matches of a remote endpoint
// or participant. Each returns 1 on success (also when there is nothing to do), 0 on a failure.
#pragma once

#include <cstdint>

#include "containers/database.h"
#include "containers/event_generator.h"
#include "containers/worker.h"
#include "platform/ntp_time.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/match_record.h"
#include "presentation/writer/writer_record.h"
#include "rtps/guid.h"

struct PRESRemoteParticipantInterceptorHandleNode;

// Writer side: a remote reader offered to every local writer, a local writer to every remote reader.
int PRESPsService_linkToLocalWriter(PRESPsService *me, const REDAWeakReference *remoteReaderWR, REDAWorker *worker);
int PRESPsService_linkToRemoteReader(PRESPsService *me, const REDAWeakReference *writerWR, REDAWorker *worker);
// Writer side: the existing matches of a changed local writer or remote reader evaluated again.
int PRESPsService_modifyLocalWriterInWrrTable(PRESPsService *me, const REDAWeakReference *localWriterWR,
                                              REDAWorker *worker);
int PRESPsService_modifyRemoteReaderInWrrTable(PRESPsService *me, const REDAWeakReference *remoteReaderWR,
                                               REDAWorker *worker);

// Reader side: a remote writer offered to every local reader, a local reader to every remote writer.
int PRESPsService_linkToLocalReader(PRESPsService *me, const REDAWeakReference *remoteWriterWR, REDAWorker *worker);
int PRESPsService_linkToRemoteWriter(PRESPsService *me, const REDAWeakReference *readerWR, REDAWorker *worker);
// Reader side: the existing matches of a changed local reader or remote writer evaluated again.
int PRESPsService_modifyLocalReaderInRrwTable(PRESPsService *me, const REDAWeakReference *readerWR,
                                              const QEXNtpTime *now, REDAWorker *worker);
int PRESPsService_modifyRemoteWriterInRrwTable(PRESPsService *me, const REDAWeakReference *remoteWriterWR,
                                               const QEXNtpTime *now, REDAWorker *worker);

// A writer's filter indexes: one taken for a filtered remote reader, one given back (0x7FFFFFFF,
// none, is ignored), and the reader's filtered record of a writer removed with its index.
int PRESPsService_getFilterIndex(PRESPsServiceWriterRW *rwWriter, PRESPsServiceWrrRW *rwMatch, int32_t *filterIndexOut);
void PRESPsService_freeFilterIndex(PRESPsServiceWriterRW *rwWriter, int32_t filterIndex);
int PRESPsService_remoteFilteredwrrRecord(PRESPsService *me, const PRESPsServiceEndpointKey *writerKey,
                                          const REDAWeakReference *remoteReaderWR, int32_t *filterIndexOut,
                                          REDAWorker *worker);

// Removal: the matches of one remote reader, of one remote writer (its own GUID, session 0, and
// sessionCount sessions), and every remote endpoint that matches a GUID pattern with its matches.
int PRESPsService_removeRemoteReaderInWrrTable(PRESPsService *me, const MIGRtpsGuid *remoteReaderGuid,
                                               REDAWorker *worker);
int PRESPsService_removeRemoteWriterInRrwTable(PRESPsService *me, const MIGRtpsGuid *remoteWriterGuid,
                                               const QEXNtpTime *now, int32_t sessionCount, REDAWorker *worker);
int PRESPsService_internalRemoveMatchingRemoteEndpoints(
    PRESPsService *me, const MIGRtpsGuid *remoteGuid, int removeBootstrapEndpoints,
    PRESRemoteParticipantInterceptorHandleNode *remoteParticipantInterceptorHandle, const QEXNtpTime *now,
    REDAWorker *worker);

// The service's slot 8 (the participant form or the object-id form of a GUID pattern; posts the
// removal event) and the two removal events it and remote-endpoint removal post.
int PRESPsService_removeMatchingRemoteEndpoints(PRESService *service, const MIGRtpsGuid *pattern,
                                                int removeBootstrapEndpoints, REDAWorker *worker);
int32_t PRESPsService_onRemoveRemoteEndpointInMatchingTableEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int32_t PRESPsService_onRemoveMatchingRemoteEndpointsListener(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);

// A remote writer or reader (property PRESPsRemoteWriterProperty or PRESPsRemoteReaderProperty,
// told apart by the GUID's entity kind) asserted in the service's remote tables and linked with
// the local endpoints at once, or through the link event when linkThroughEvent is set.
int PRESPsService_assertRemoteEndpoint(PRESPsService *me, int *failReason, const MIGRtpsGuid *guid,
                                       const void *property, int linkThroughEvent, REDAWorker *worker);
