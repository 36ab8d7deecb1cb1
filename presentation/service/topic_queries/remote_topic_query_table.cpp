#include "presentation/service/topic_queries/remote_topic_query_table.h"

#include <cstddef>
#include <cstring>

#include "containers/database.h"
#include "containers/string.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_tables.h"

const char *const PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME = "pres remote topicQuery";

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

void printNullOrNothing(const void *area, const char *description, int32_t indent) {
  REDAString_printLabel(description, indent);
  if (area == nullptr) QEXLog_printf("NULL\n");
}

}  // namespace

int32_t PRESPsServiceRemoteTopicQueryKey_compare(const void *left, const void *right) {
  return MIGRtpsGuid_compareAt<0>(left, right);
}

int32_t PRESPsServiceRemoteTopicQueryRO_compare(const void *left, const void *right) {
  return MIGRtpsGuid_compareAt<offsetof(PRESPsServiceRemoteTopicQueryRO, relatedReaderGuid)>(left, right);
}

int32_t PRESPsServiceRemoteTopicQueryRW_compare(const void *left, const void *right) {
  const int c = std::memcmp(left, right, sizeof(PRESPsServiceRemoteTopicQueryRW));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void PRESPsServiceRemoteTopicQueryRO_print(const void *ro, const char *description, int32_t indent) {
  printNullOrNothing(ro, description, indent);
}

void PRESPsServiceRemoteTopicQueryRW_print(const void *rw, const char *description, int32_t indent) {
  printNullOrNothing(rw, description, indent);
}

void PRESPsService_remoteTopicQueryTableRecordFinalize(void * /*service*/, void * /*key*/, void * /*readOnlyArea*/,
                                                       void *readWriteArea, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESPsService_remoteTopicQueryTableRecordFinalize",
                    readWriteArea == nullptr || worker == nullptr, "rw == (0) || worker == (0)", return);
  PRESTopicQuerySelection_finalize(&static_cast<PRESPsServiceRemoteTopicQueryRW *>(readWriteArea)->selection);
}

int PRESPsService_createRemoteTopicQueryTable(PRESPsService *me, REDAWeakReference *weakReference,
                                              REDAExclusiveArea *ea, const PRESParticipantTableProperty *property,
                                              REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_createRemoteTopicQueryTable";
  PRES_precondition(SUB, METHOD, me == nullptr || weakReference == nullptr || ea == nullptr || property == nullptr,
                    "me == (0) || weakReference == (0) || ea == (0) || property == (0)", return 0);
  REDAOrderedDataType key, ro, rw;
  REDAOrderedDataType_define(&key, sizeof(MIGRtpsGuid), alignof(MIGRtpsGuid), &PRESPsServiceRemoteTopicQueryKey_compare,
                             &PRESPsServiceRemoteEndpointKey_print);
  REDAOrderedDataType_define(&ro, sizeof(PRESPsServiceRemoteTopicQueryRO), alignof(PRESPsServiceRemoteTopicQueryRO),
                             &PRESPsServiceRemoteTopicQueryRO_compare, &PRESPsServiceRemoteTopicQueryRO_print);
  REDAOrderedDataType_define(&rw, sizeof(PRESPsServiceRemoteTopicQueryRW), alignof(PRESPsServiceRemoteTopicQueryRW),
                             &PRESPsServiceRemoteTopicQueryRW_compare, &PRESPsServiceRemoteTopicQueryRW_print);
  const REDAHashDefinition hash = {&PRESPsService_hashSumOfFourWords, property->hashBucketCount};
  if (!REDADatabase_createTable(me->_database, weakReference, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME, &key, &ro, &rw,
                                &hash, ea, nullptr, nullptr, &PRESPsService_remoteTopicQueryTableRecordFinalize, me,
                                &property->growth, nullptr, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_CREATE_TABLE_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
    *weakReference = REDAWeakReference{};
    return 0;
  }
  return 1;
}
