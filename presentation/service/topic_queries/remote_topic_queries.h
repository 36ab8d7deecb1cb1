// The topic queries remote readers send on the service-request channel: their reception (a new
// query is stored and handed to the writers matched with its reader; a dispose cancels it), the
// table's store, removal and lookup, and the cancelling of a query on every writer.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/cursor.h"
#include "containers/weak_reference.h"
#include "presentation/reader/topic_query_selection.h"
#include "rtps/guid.h"

struct PRESPsService;
struct REDAWorker;

// The most queries the table holds while the service's remote topic query maximum is unlimited.
constexpr int32_t PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_UNLIMITED_CAP = 1024;
// The most queries one remote participant may have stored at once.
constexpr int32_t PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_PER_PARTICIPANT_MAX = 32;

// One received request sample in the service's form, filled by the built-in channel forwarder.
// Cleared before the forwarder runs: every field 0 but the instance handle's key length, 16.
struct PRESTopicQueryDispatchInfo {
  PRESTopicQuerySelection selection;
  MIGRtpsGuid topicQueryGuid;
  MIGRtpsGuid relatedReaderGuid;
  PRESTypePluginInstanceHandle topicQueryInstanceHandle;
  int64_t syncSequenceNumber;
};

// Stores a received query (a copy of its selection); weakReference receives the record's, also
// when the GUID was stored already (logged, record unchanged). 0 with failReason when the table or
// the query's participant is at its cap.
int PRESPsService_assertRemoteTopicQuery(PRESPsService *service, int *failReason, REDAWeakReference *weakReference,
                                         const PRESTopicQuerySelection *query, const MIGRtpsGuid *topicQueryGuid,
                                         const MIGRtpsGuid *relatedReaderGuid,
                                         const PRESTypePluginInstanceHandle *topicQueryInstanceHandle,
                                         int64_t syncSequenceNumber, REDAWorker *worker);
// Deletes the record; *removed (may be null) 1 when one was deleted, 0 when none had the GUID.
int PRESPsService_removeRemoteTopicQuery(PRESPsService *service, int *removed, const MIGRtpsGuid *topicQueryGuid,
                                         REDAWorker *worker);
// Positions *cursor on the record (the caller finishes it) and copies its selection and related
// reader when asked; 0 with *cursor null when there is no such record, -1 with *cursor null when
// the table could not be read (no cursor to be had, an area refused), so that a caller checking
// the owner of a query never takes a failure for a missing record.
int PRESPsService_lookupRemoteTopicQuery(PRESPsService *service, PRESTopicQuerySelection *query,
                                         MIGRtpsGuid *relatedReaderGuid, REDACursor **cursor,
                                         const MIGRtpsGuid *topicQueryGuid, REDAWorker *worker);

// One request sample of the built-in service-request channel: its sample info's publication
// handle names the sending writer, whose participant must be the related reader's.
int PRESPsService_dispatchReceivedTopicQuerySample(PRESPsService *service, int *failReason,
                                                   const char *channelTopicName, int32_t serviceId, void *sample,
                                                   void *sampleInfo, REDAWorker *worker);
// Stores a received query and hands it to the writers when its state allows.
int PRESPsService_dispatchTopicQueryOnReception(PRESPsService *service, int *failReason,
                                                const PRESTopicQueryDispatchInfo *presTopicQueryDispatchInfo,
                                                REDAWorker *worker);
// Begins the query's publication on every writer matched with the related reader.
int PRESPsService_dispatchTopicQueryI(PRESPsService *me, int *failReason, const PRESTopicQuerySelection *query,
                                      const MIGRtpsGuid *topicQueryGuid, const MIGRtpsGuid *relatedReaderGuid,
                                      const PRESTypePluginInstanceHandle *topicQueryInstanceHandle,
                                      REDAWorker *worker);
// Removes the query and stops it on every writer that serves it. 0 with the query still stored
// and served when the writers cannot be walked.
int PRESPsService_cancelTopicQuery(PRESPsService *me, int *failReason, const MIGRtpsGuid *topicQueryGuid,
                                   REDAWorker *worker);
// Cancels every stored query whose related reader the GUID names: that reader, every reader of a
// participant (object id 0), or every reader with that object id (prefix 0). A reader that goes
// away takes its queries with it, so that they neither hold the table nor the writers' counts.
// *cancelled (may be null) counts the queries cancelled; a cancel that fails is logged and the
// others still go. 0 when the table could not be walked or a cancel failed.
int PRESPsService_cancelRemoteReaderTopicQueries(PRESPsService *service, int32_t *cancelled,
                                                 const MIGRtpsGuid *remoteGuid, REDAWorker *worker);
