// What a topic query is made of: its GUID, the topic-query data and service request that announce
// it, their serialized form, and the selection in the presentation layer's form.
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/pubsub/data_reader.h"
#include "cdr/md5.h"
#include "api/pubsub/topic_query.h"
#include "korvane/dds_content_filtered_topic.h"
#include "korvane/dds_data_reader_qos_operations.h"
#include "korvane/dds_string.h"
#include "korvane/dds_topic.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr DDS_Long kTopicQueryServiceId = 1;

// The two constant selections live in storage that is never destroyed: their strings are not
// heap strings, and nothing may finalize them.
alignas(DDS_TopicQuerySelection) unsigned char g_readerFilterStorage[sizeof(DDS_TopicQuerySelection)];
alignas(DDS_TopicQuerySelection) unsigned char g_allStorage[sizeof(DDS_TopicQuerySelection)];
char g_allExpression[] = "1 = 1";

const DDS_TopicQuerySelection &makeReaderFilterSelection() {
  return *new (g_readerFilterStorage) DDS_TopicQuerySelection();
}
const DDS_TopicQuerySelection &makeAllSelection() {
  auto *s = new (g_allStorage) DDS_TopicQuerySelection();
  s->filter_expression = g_allExpression;
  return *s;
}

bool sameText(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

bool copyString(char **destination, const char *source) {
  if (source == nullptr) return true;
  *destination = DDS_String_dup(source);
  return *destination != nullptr;
}

}  // namespace

const DDS_TopicQuerySelection &DDS_TOPIC_QUERY_READER_FILTER_SELECTION = makeReaderFilterSelection();
const DDS_TopicQuerySelection &DDS_TOPIC_QUERY_ALL_SELECTION = makeAllSelection();

DDS_Boolean DDS_TopicQueryHelper_topic_query_selection_is_consistentI(const DDS_TopicQuerySelection *selection) {
  const char *const METHOD = "DDS_TopicQueryHelper_topic_query_selection_is_consistentI";
  DDSLog_precondition(SUB, METHOD, selection == (0), return DDS_BOOLEAN_FALSE);
  if (selection == &DDS_TOPIC_QUERY_READER_FILTER_SELECTION || selection == &DDS_TOPIC_QUERY_ALL_SELECTION ||
      selection->filter_expression != nullptr) {
    return DDS_BOOLEAN_TRUE;
  }
  DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "filter_expression cannot be NULL");
  return DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TopicQuerySelection_to_pres(const DDS_TopicQuerySelection *selection,
                                            PRESTopicQuerySelection *pres_selection) {
  const char *const METHOD = "DDS_TopicQuerySelection_to_pres";
  DDSLog_precondition(SUB, METHOD, selection == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, pres_selection == (0), return DDS_BOOLEAN_FALSE);
  if (!copyString(&pres_selection->filterClassName, selection->filter_class_name)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy filter class name");
    return DDS_BOOLEAN_FALSE;
  }
  if (!copyString(&pres_selection->filterExpression, selection->filter_expression)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy filter expression");
    return DDS_BOOLEAN_FALSE;
  }
  PRESSequenceString_initialize(&pres_selection->filterParameters);
  DDS_StringSeq &parameters = const_cast<DDS_StringSeq &>(selection->filter_parameters);
  if (DDS_StringSeq_get_length(&parameters) <= 0) return DDS_BOOLEAN_TRUE;
  char *text = nullptr;
  DDS_Long size = 0;
  if (DDS_StringSeq_to_delimited_string_w_alloc(&parameters, &text, &size, '\0') != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "convert filter parameters to a formatted string");
    return DDS_BOOLEAN_FALSE;
  }
  // The text holds each parameter with its zero; the array ends in spare zeros that the
  // parameters do not count.
  int32_t used = 0;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(&parameters); ++i) {
    const char *p = DDS_StringSeq_get(&parameters, i);
    used += static_cast<int32_t>((p != nullptr ? std::strlen(p) : 0) + 1);
  }
  pres_selection->filterParameters.buffer = text;
  pres_selection->filterParameters.bufferLength = static_cast<uint32_t>(size);
  pres_selection->filterParameters.length = used < size ? used : size;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_TopicQuerySelection_equals(const DDS_TopicQuerySelection *a, const DDS_TopicQuerySelection *b) {
  if (a == nullptr || b == nullptr) return a == b ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  if (!sameText(a->filter_class_name, b->filter_class_name) || !sameText(a->filter_expression, b->filter_expression)) {
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_StringSeq_equals(const_cast<DDS_StringSeq *>(&a->filter_parameters),
                              const_cast<DDS_StringSeq *>(&b->filter_parameters));
}

DDS_Boolean DDS_TopicQueryData_equals(const DDS_TopicQueryData *a, const DDS_TopicQueryData *b) {
  if (a == nullptr || b == nullptr) return a == b ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  if (std::memcmp(a->original_related_reader_guid.value, b->original_related_reader_guid.value, 16) != 0 ||
      a->sync_sequence_number.high != b->sync_sequence_number.high ||
      a->sync_sequence_number.low != b->sync_sequence_number.low || !sameText(a->topic_name, b->topic_name)) {
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_TopicQuerySelection_equals(&a->topic_query_selection, &b->topic_query_selection);
}

DDS_ReturnCode_t DDS_TopicQueryHelper_compute_topic_query_guid(DDS_GUID_t *guid, const DDS_TopicQuerySelection *selection,
                                                               const DDS_GUID_t *original_reader_guid,
                                                               const DDS_GUID_t *related_subscription_guid,
                                                               int64_t creation_count) {
  const char *const METHOD = "DDS_TopicQueryHelper_compute_topic_query_guid";
  DDSLog_precondition(SUB, METHOD, guid == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, selection == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, original_reader_guid == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, related_subscription_guid == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  unsigned int selectionSize = 0;
  if (!DDS_TopicQuerySelectionPlugin_serialize_to_cdr_buffer(nullptr, &selectionSize, selection) ||
      selectionSize > 0x7FFFFFFFu - 40u) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SERIALIZATION_ERROR_s, "TopicQuery selection");
    return DDS_RETCODE_ERROR;
  }
  const size_t size = static_cast<size_t>(selectionSize) + 40u;
  unsigned char *buffer = nullptr;
  if (QEXOsapiHeap_allocateArray(&buffer, size, "unsigned char") == nullptr) {
    DDSLog_error(SUB, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd, static_cast<int>(size), -1);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  unsigned int written = selectionSize;
  if (!DDS_TopicQuerySelectionPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(buffer), &written, selection)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SERIALIZATION_ERROR_s, "TopicQuery selection");
    QEXOsapiHeap_freeArray(buffer);
    return DDS_RETCODE_ERROR;
  }
  size_t at = written;
  std::memcpy(buffer + at, original_reader_guid->value, 16);
  at += 16;
  std::memcpy(buffer + at, related_subscription_guid->value, 16);
  at += 16;
  const auto count = static_cast<uint64_t>(creation_count);
  for (int i = 0; i < 8; ++i) buffer[at++] = static_cast<unsigned char>(count >> (8 * i));
  QEXCdrMD5State state;
  QEXCdrMD5_init(&state);
  QEXCdrMD5_update(&state, buffer, static_cast<int32_t>(at));
  QEXCdrMD5_final(&state, guid->value);
  QEXOsapiHeap_freeArray(buffer);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_TopicQueryHelper_initialize_topic_query_data(DDS_TopicQueryData *data, DDS_DataReader *reader,
                                                                  const DDS_TopicQuerySelection *selection,
                                                                  const DDS_GUID_t *original_reader_guid) {
  const char *const METHOD = "DDS_TopicQueryHelper_initialize_topic_query_data";
  DDS_TopicQueryData *query = data;
  DDSLog_precondition(SUB, METHOD, query == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, reader == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, selection == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  const DDS_GUID_t *originalReaderGuid = original_reader_guid;
  DDSLog_precondition(SUB, METHOD, originalReaderGuid == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  if (!DDS_TopicQueryData_initialize(data)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "topic query data");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  data->original_related_reader_guid = *original_reader_guid;
  const char *topicName =
      reader->_topicDescription != nullptr ? DDS_TopicDescription_get_name(reader->_topicDescription) : nullptr;
  DDS_UnsignedLongLong epoch = 0;
  if (reader->_topicDescription == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "topic description");
  } else if (topicName == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "topic name");
  } else if (DDS_String_replace(&data->topic_name, topicName) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "topic name");
  } else if (!DDS_TopicQuerySelection_copy(&data->topic_query_selection, selection)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "topic query selection");
  } else if (data->topic_query_selection.filter_class_name == nullptr &&
             (data->topic_query_selection.filter_class_name = DDS_String_dup(DDS_TOPIC_QUERY_SQL_FILTER_NAME)) ==
                 nullptr) {
    DDSLog_error(SUB, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, 6);
    result = DDS_RETCODE_OUT_OF_RESOURCES;
  } else if ((result = DDS_DataReader_get_property_change_epoch(reader, &epoch)) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "get local reader change epoch");
  } else {
    data->sync_sequence_number.high = static_cast<int32_t>(epoch >> 32);
    data->sync_sequence_number.low = static_cast<uint32_t>(epoch);
    return DDS_RETCODE_OK;
  }
  DDS_TopicQueryData_finalize(data);
  return result;
}

DDS_ReturnCode_t DDS_TopicQueryHelper_initialize_service_request(const DDS_TopicQueryData *data,
                                                                 DDS_ServiceRequest *service_request,
                                                                 const DDS_GUID_t *guid) {
  const char *const METHOD = "DDS_TopicQueryHelper_initialize_service_request";
  const DDS_TopicQueryData *topicQuery = data;
  DDS_ServiceRequest *serviceRequest = service_request;
  const DDS_GUID_t *topicQueryGuid = guid;
  DDSLog_precondition(SUB, METHOD, topicQuery == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, serviceRequest == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, topicQueryGuid == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  service_request->service_id = kTopicQueryServiceId;
  service_request->instance_id = *guid;
  if (!DDS_TopicQueryHelper_topic_query_to_octet_seq(data, &service_request->request_body)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "serialize the topic query");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_TopicQueryHelper_topic_query_to_octet_seq(const DDS_TopicQueryData *data, DDS_OctetSeq *octets) {
  const char *const METHOD = "DDS_TopicQueryHelper_topic_query_to_octet_seq";
  const DDS_TopicQueryData *self = data;
  DDS_OctetSeq *seq = octets;
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, seq == (0), return DDS_BOOLEAN_FALSE);
  unsigned int length = 0;
  if (!DDS_TopicQueryDataPlugin_serialize_to_cdr_buffer(nullptr, &length, data) || length > 0x7FFFFFFFu) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "get serialized length of the topic query");
    return DDS_BOOLEAN_FALSE;
  }
  const auto n = static_cast<DDS_Long>(length);
  if (!DDS_OctetSeq_ensure_length(octets, n, n)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "ensure length for OctetSeq for TopicQueryData");
    return DDS_BOOLEAN_FALSE;
  }
  if (!DDS_TopicQueryDataPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(octets->get_contiguous_buffer()),
                                                        &length, data)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "serialize the topic query");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_TopicQueryHelper_topic_query_from_octet_seq(DDS_TopicQueryData *data, const DDS_OctetSeq *octets) {
  const char *const METHOD = "DDS_TopicQueryHelper_topic_query_from_octet_seq";
  DDS_TopicQueryData *self = data;
  const DDS_OctetSeq *seq = octets;
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, seq == (0), return DDS_BOOLEAN_FALSE);
  const DDS_Long n = octets->length();
  const char *buffer = reinterpret_cast<const char *>(octets->get_contiguous_buffer());
  if (n <= 0 || buffer == nullptr ||
      !DDS_TopicQueryDataPlugin_deserialize_from_cdr_buffer(data, buffer, static_cast<unsigned int>(n))) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "deserialize TopicQuery from cdr buffer");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_TopicQueryHelper_topic_query_data_from_service_request(DDS_TopicQueryData *data,
                                                                       const DDS_ServiceRequest *service_request) {
  const char *const METHOD = "DDS_TopicQueryHelper_topic_query_data_from_service_request";
  DDS_TopicQueryData *self = data;
  const DDS_ServiceRequest *serviceRequest = service_request;
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, serviceRequest == (0), return DDS_BOOLEAN_FALSE);
  if (service_request->service_id != kTopicQueryServiceId) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s,
                 "invalid service request sample. Service ID does not correspond with topic query");
    return DDS_BOOLEAN_FALSE;
  }
  if (!DDS_TopicQueryHelper_topic_query_from_octet_seq(data, &service_request->request_body)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "topic query data from service request's body");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}
