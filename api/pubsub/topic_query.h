// The topic-query record and the reader's internal topic-query operations: creation with given
// GUIDs, the presentation layer's enable and finalize hooks, announcing and disposing the service
// request, and the helpers that compute a query's GUID, build its service request and convert a
// selection to the presentation form.
#pragma once

#include <cstdint>

#include "korvane/dds_service_request.h"
#include "korvane/dds_topic_query.h"
#include "presentation/reader/topic_query_selection.h"

struct DDS_DataReader;
struct PRESTopicQuery;
struct REDAWorker;

// Allocated by the function interface ("struct DDS_TopicQueryImpl"); the presentation query's
// user object. The presentation layer's finalize hook frees it.
struct DDS_TopicQuery {
  PRESTopicQuery *_presentationQuery{};  // null until the presentation query exists
  DDS_InstanceHandle_t _announcementHandle{};  // nil until the announcement is written
  void *_userObject{};
  DDS_DataReader *_reader{};
  DDS_GUID_t _originalReaderGuid{};
};

// The reader's filter selection: the class "DDSSQL" the filter expression is read with when a
// selection names none.
inline constexpr const char *DDS_TOPIC_QUERY_SQL_FILTER_NAME = "DDSSQL";

DDS_TopicQuery *DDS_DataReader_create_topic_queryI(DDS_DataReader *self, const DDS_TopicQuerySelection *selection,
                                                   const DDS_GUID_t *original_reader_guid,
                                                   const DDS_GUID_t *related_subscription_guid);
DDS_ReturnCode_t DDS_DataReader_announce_topic_query(DDS_DataReader *self, DDS_TopicQuery *topic_query,
                                                     const DDS_TopicQuerySelection *selection);
DDS_ReturnCode_t DDS_DataReader_initialize_service_request_for_topic_query(DDS_DataReader *self,
                                                                           DDS_ServiceRequest *service_request,
                                                                           DDS_TopicQuery *topic_query,
                                                                           const DDS_TopicQuerySelection *selection);
DDS_ReturnCode_t DDS_DataReader_dispose_topic_query(DDS_DataReader *self, DDS_TopicQuery *topic_query);
// The presentation layer's enable hook: announces the query (the hook data is not used).
int DDS_DataReader_enable_topic_queryI(void *hook_data, void *topic_query, REDAWorker *worker);
// The presentation layer's finalize hook: disposes the announcement, hands the query's user object
// to the finalizer that finalize_record (a PRESPsServiceEntityFinalizer, may be null) names, and
// frees the record. A dispose that fails is logged; the record still goes.
void DDS_DataReader_finalize_topic_query(void *finalize_record, void *topic_query, REDAWorker *worker);

DDS_ReturnCode_t DDS_TopicQuery_initialize(DDS_TopicQuery *self, DDS_Boolean *is_pres_topic_query_created,
                                           DDS_DataReader *reader, const DDS_GUID_t *guid,
                                           const DDS_GUID_t *original_reader_guid,
                                           const DDS_TopicQuerySelection *selection);
DDS_ReturnCode_t DDS_TopicQuery_enable(DDS_TopicQuery *self);
DDS_ReturnCode_t DDS_TopicQuery_finalize(DDS_TopicQuery *self);
DDS_ReturnCode_t DDS_TopicQuery_getAllTopicQueriesI(DDS_TopicQuerySeq *topic_queries, DDS_DataReader *reader);
PRESTopicQuery *DDS_TopicQuery_get_presentation_readerI(DDS_TopicQuery *self);

// The MD5 digest of the selection serialized with its header, the two GUIDs and the count as 8
// octets least significant first.
DDS_ReturnCode_t DDS_TopicQueryHelper_compute_topic_query_guid(DDS_GUID_t *guid, const DDS_TopicQuerySelection *selection,
                                                               const DDS_GUID_t *original_reader_guid,
                                                               const DDS_GUID_t *related_subscription_guid,
                                                               int64_t creation_count);
DDS_ReturnCode_t DDS_TopicQueryHelper_initialize_topic_query_data(DDS_TopicQueryData *data, DDS_DataReader *reader,
                                                                  const DDS_TopicQuerySelection *selection,
                                                                  const DDS_GUID_t *original_reader_guid);
DDS_ReturnCode_t DDS_TopicQueryHelper_initialize_service_request(const DDS_TopicQueryData *data,
                                                                 DDS_ServiceRequest *service_request,
                                                                 const DDS_GUID_t *guid);
DDS_Boolean DDS_TopicQueryHelper_topic_query_to_octet_seq(const DDS_TopicQueryData *data, DDS_OctetSeq *octets);
DDS_Boolean DDS_TopicQueryHelper_topic_query_from_octet_seq(DDS_TopicQueryData *data, const DDS_OctetSeq *octets);
DDS_Boolean DDS_TopicQueryHelper_topic_query_data_from_service_request(DDS_TopicQueryData *data,
                                                                       const DDS_ServiceRequest *service_request);
DDS_Boolean DDS_TopicQueryHelper_topic_query_selection_is_consistentI(const DDS_TopicQuerySelection *selection);
// The class name and expression copied, the parameters as one text of zero-terminated strings
// (its length the octets that hold them); the destination must be initialized.
DDS_Boolean DDS_TopicQuerySelection_to_pres(const DDS_TopicQuerySelection *selection,
                                            PRESTopicQuerySelection *pres_selection);
