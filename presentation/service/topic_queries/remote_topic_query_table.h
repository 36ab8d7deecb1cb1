// The service's table of the topic queries remote readers sent, "pres remote topicQuery": keyed by
// the topic query's GUID; the read-only area names the reader that sent it and the instance of its
// request sample; the read-write area holds the query's selection (owned, freed by the table's
// record finalizer), its sync sequence number and its dispatch state.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/weak_reference.h"
#include "presentation/participant/participant_core.h"
#include "presentation/reader/topic_query_selection.h"
#include "rtps/guid.h"

struct PRESPsService;
struct REDAExclusiveArea;
struct REDAWorker;

extern const char *const PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME;  // "pres remote topicQuery"

constexpr int32_t PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_STATE_WAITING = 0;
constexpr int32_t PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_STATE_DISPATCHED = 1;

struct PRESPsServiceRemoteTopicQueryRO {
  MIGRtpsGuid relatedReaderGuid;
  PRESTypePluginInstanceHandle topicQueryInstanceHandle;
};

struct PRESPsServiceRemoteTopicQueryRW {
  PRESTopicQuerySelection selection;
  int64_t syncSequenceNumber;
  int32_t state;
};

int32_t PRESPsServiceRemoteTopicQueryKey_compare(const void *left, const void *right);
int32_t PRESPsServiceRemoteTopicQueryRO_compare(const void *left, const void *right);
int32_t PRESPsServiceRemoteTopicQueryRW_compare(const void *left, const void *right);
void PRESPsServiceRemoteTopicQueryRO_print(const void *ro, const char *description, int32_t indent);
void PRESPsServiceRemoteTopicQueryRW_print(const void *rw, const char *description, int32_t indent);

// Frees the released record's selection.
void PRESPsService_remoteTopicQueryTableRecordFinalize(void *service, void *key, void *readOnlyArea,
                                                       void *readWriteArea, REDAWorker *worker);

// Creates the table (records under ea, growth and hash buckets of property) and stores its weak
// reference; 0 after "!create table %s".
int PRESPsService_createRemoteTopicQueryTable(PRESPsService *me, REDAWeakReference *weakReference,
                                              REDAExclusiveArea *ea, const PRESParticipantTableProperty *property,
                                              REDAWorker *worker);
