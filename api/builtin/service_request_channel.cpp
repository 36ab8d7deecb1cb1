// The receiving half of the service-request channel: the listeners of the built-in
// service-request endpoints and the handling of the requests that reach the channel's readers.
#include "api/builtin/service_request_channel.h"

#include <atomic>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/base/service_request_dispatcher.h"
#include "api/base/write_params_conversions.h"
#include "api/builtin/builtin_entities.h"
#include "api/builtin/builtin_entities_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/subscriber.h"
#include "api/pubsub/topic_query.h"
#include "api/domain/participant_builtin_channel.h"
#include "platform/heap.h"
#include "presentation/service/topic_queries/remote_topic_queries.h"
#include "korvane/presentation/sample_info.h"
#include "korvane/dds_data_reader_remote_writers.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_service_request_endpoints.h"

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_ENTITIES_SUBMODULE;
const char *const SERVICE_REQUEST_TOPIC = "DDSServiceRequest";
constexpr DDS_Long BUILTIN_SUBSCRIBER_SUFFIX = 62;

// A callback that does nothing (and answers null where it answers anything).
template <typename Fn>
struct NoOp;
template <typename R, typename... A>
struct NoOp<R (*)(A...)> {
  static R call(A...) { return R(); }
};
template <typename Fn>
constexpr Fn noOp(Fn) {
  return &NoOp<Fn>::call;
}
#define DDS_NO_OP(LISTENER, FIELD) noOp(decltype(LISTENER::FIELD){})

// The participant of the reader's subscriber.
DDS_DomainParticipant *participantOf(DDS_DataReader *reader) {
  return reader != nullptr && reader->_subscriber != nullptr ? reader->_subscriber->_entity._participant : nullptr;
}

// The application-visible "DDSServiceRequest" reader under the built-in subscriber, or null. The
// lookup that makes it stores it while requests arrive, so it is read with acquire order.
DDS_DataReader *userReaderOf(DDS_DomainParticipant *participant) {
  DDS_Builtin *record = DDS_DomainParticipant_get_builtin_data_readersI(participant);
  if (DDS_Builtin_lookup_subscriberI(record, BUILTIN_SUBSCRIBER_SUFFIX) == nullptr) {
    return nullptr;
  }
  return DDS_Builtin_lookup_datareaderI(record, SERVICE_REQUEST_TOPIC);
}

}  // namespace

const DDS_DataReaderListener DDS_ServiceRequestChannel_g_readerListener = {
    nullptr,
    DDS_NO_OP(DDS_DataReaderListener, on_requested_deadline_missed),
    DDS_NO_OP(DDS_DataReaderListener, on_requested_incompatible_qos),
    DDS_NO_OP(DDS_DataReaderListener, on_sample_rejected),
    DDS_NO_OP(DDS_DataReaderListener, on_liveliness_changed),
    &DDS_ServiceRequest_onDataAvailable,
    &DDS_ServiceRequestChannel_onSubscriptionMatched,
    DDS_NO_OP(DDS_DataReaderListener, on_sample_lost),
};

const DDS_DataWriterListener DDS_ServiceRequestChannel_g_writerListener = {
    nullptr,
    DDS_NO_OP(DDS_DataWriterListener, on_offered_deadline_missed),
    DDS_NO_OP(DDS_DataWriterListener, on_offered_incompatible_qos),
    DDS_NO_OP(DDS_DataWriterListener, on_liveliness_lost),
    DDS_NO_OP(DDS_DataWriterListener, on_publication_matched),
    DDS_NO_OP(DDS_DataWriterListener, on_reliable_writer_cache_changed),
    DDS_NO_OP(DDS_DataWriterListener, on_reliable_reader_activity_changed),
    DDS_NO_OP(DDS_DataWriterListener, on_destination_unreachable),
    DDS_NO_OP(DDS_DataWriterListener, on_data_request),
    DDS_NO_OP(DDS_DataWriterListener, on_data_return),
    DDS_NO_OP(DDS_DataWriterListener, on_sample_removed),
    DDS_NO_OP(DDS_DataWriterListener, on_instance_replaced),
    DDS_NO_OP(DDS_DataWriterListener, on_application_acknowledgment),
    DDS_NO_OP(DDS_DataWriterListener, on_service_request_accepted),
};

DDS_Boolean DDS_ServiceRequestChannel_checkConsistentReadInstance(const DDS_SampleInfoSeq *infos) {
  if (infos == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  auto *seq = const_cast<DDS_SampleInfoSeq *>(infos);
  const DDS_Long length = DDS_SampleInfoSeq_get_length(seq);
  if (length == 1) {
    return DDS_BOOLEAN_TRUE;
  }
  if (length == 2) {
    const DDS_SampleInfo *first = DDS_SampleInfoSeq_get_reference(seq, 0);
    return first != nullptr && first->instance_state != static_cast<int32_t>(DDS_ALIVE_INSTANCE_STATE)
               ? DDS_BOOLEAN_TRUE
               : DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_ServiceRequestChannel_addSamplesToUserReader(DDS_DomainParticipant *participant,
                                                             DDS_ServiceRequestDataReader *reader,
                                                             DDS_SampleInfoSeq *infoSeq,
                                                             DDS_ServiceRequestSeq *dataSeq) {
  static const char *const METHOD = "DDS_ServiceRequestChannel_addSamplesToUserReader";
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, reader == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, infoSeq == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, dataSeq == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDS_DataReader *userReader = userReaderOf(participant);
  if (userReader == nullptr) {
    return DDS_BOOLEAN_TRUE;
  }
  DDS_ServiceRequest keyHolder;
  DDS_ServiceRequestDataReader *cacheReader = DDS_ServiceRequestDataReader_narrow(userReader);
  if (cacheReader == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "narrow cache data reader");
    return DDS_BOOLEAN_FALSE;
  }
  DDS_DataWriterQos writerQos;
  DDS_DataWriterQos_initialize(&writerQos);
  DDS_Boolean result = DDS_BOOLEAN_FALSE;
  if (!DDS_Builtin_get_service_request_datawriter_qosI(nullptr, &writerQos, participant, DDS_BOOLEAN_FALSE)) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "service request datawriter qos");
    DDS_DataWriterQos_finalize(&writerQos);
    return DDS_BOOLEAN_FALSE;
  }
  const DDS_Long filter = std::atomic_ref<DDS_Long>(
                              DDS_DomainParticipant_get_builtin_data_readersI(participant)->_serviceRequestServiceIdFilter)
                              .load(std::memory_order_acquire);
  const DDS_Long count = DDS_ServiceRequestSeq_get_length(dataSeq);
  DDS_Long i = 0;
  for (; i < count; ++i) {
    const DDS_ServiceRequest *request = DDS_ServiceRequestSeq_get_reference(dataSeq, i);
    if (request == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "reference to DDS_ServiceRequest sample");
      break;
    }
    const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(infoSeq, i);
    if (info == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "SampleInfo reference");
      break;
    }
    // Copied by an earlier pass over an instance that was kept for a retry.
    if (info->sample_state == static_cast<int32_t>(DDS_READ_SAMPLE_STATE)) {
      continue;
    }
    // A dispose or unregistration carries no request: its key comes back from the channel's reader.
    // A real sample keeps its body even when the instance is gone by now.
    if (!info->valid_data && info->instance_state != static_cast<int32_t>(DDS_ALIVE_INSTANCE_STATE)) {
      if (DDS_ServiceRequestDataReader_get_key_value(reader, &keyHolder, &info->instance_handle) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "key value");
        break;
      }
      request = &keyHolder;
    }
    if (filter != 0 && filter != request->service_id) {
      continue;
    }
    DDS_WriteParams_t params;
    DDS_WriteParams_from_sample_info(&params, info);
    DDS_GUID_t writerGuid;
    static_assert(sizeof(writerGuid.value) == sizeof(info->publication_handle.keyHash));
    memcpy(writerGuid.value, info->publication_handle.keyHash, sizeof(writerGuid.value));
    if (DDS_DataReader_assert_remote_writer_queue(userReader, &writerGuid, &writerQos) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_ASSERT_s, "remote writer queue");
      break;
    }
    if (info->valid_data) {
      if (DDS_ServiceRequestDataReader_add_sample_to_remote_writer_queue(cacheReader, request, &writerGuid, &params) !=
          DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_ADD_s, "sample to cache data reader");
        break;
      }
    } else if (info->instance_state == static_cast<int32_t>(DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE)) {
      if (DDS_ServiceRequestDataReader_add_dispose_to_remote_writer_queue(cacheReader, &writerGuid, &params) !=
          DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_ADD_s, "dispose to cache data reader");
        break;
      }
    } else if (info->instance_state == static_cast<int32_t>(DDS_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE)) {
      if (DDS_ServiceRequestDataReader_add_unregister_to_remote_writer_queue(cacheReader, &writerGuid, &params) !=
          DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_ADD_s, "unregister to cache data reader");
        break;
      }
    }
  }
  result = i == count ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  DDS_DataWriterQos_finalize(&writerQos);
  return result;
}

DDS_Boolean DDS_ServiceRequestChannel_removeSampleFromReader(DDS_ServiceRequestDataReader *reader,
                                                             const DDS_InstanceHandle_t *instanceHandle) {
  static const char *const METHOD = "DDS_ServiceRequestChannel_removeSampleFromReader";
  DDSLog_precondition(SUB, METHOD, reader == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, instanceHandle == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDS_ServiceRequestSeq requests;
  DDS_SampleInfoSeq infos;
  if (DDS_ServiceRequestDataReader_take_instance(reader, &requests, &infos, DDS_LENGTH_UNLIMITED, instanceHandle,
                                                 DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                                 DDS_ANY_INSTANCE_STATE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "take");
    return DDS_BOOLEAN_FALSE;
  }
  if (DDS_ServiceRequestDataReader_return_loan(reader, &requests, &infos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "return loan");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_ServiceRequest_onDataAvailable(void *, DDS_DataReader *untypedReader) {
  static const char *const METHOD = "DDS_ServiceRequest_onDataAvailable";
  DDS_ServiceRequestDataReader *reader = DDS_ServiceRequestDataReader_narrow(untypedReader);
  if (reader == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "narrow reader");
    return;
  }
  DDS_DomainParticipant *participant = participantOf(untypedReader);
  DDS_ServiceRequestSeq requests;
  DDS_SampleInfoSeq infoSeq;
  bool onLoan = false;
  DDS_InstanceHandle_t previous = DDS_HANDLE_NIL;
  // Instances taken out in this pass; a pass that takes none out ends the callback, so instances
  // kept for a retry (or that cannot be taken out) do not keep it running.
  int handled = 0;
  for (;;) {
    const DDS_ReturnCode_t rc = DDS_ServiceRequestDataReader_read_next_instance(
        reader, &requests, &infoSeq, DDS_LENGTH_UNLIMITED, &previous, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
        DDS_ANY_INSTANCE_STATE);
    if (rc == DDS_RETCODE_NO_DATA) {
      if (handled == 0) {
        break;
      }
      previous = DDS_HANDLE_NIL;
      handled = 0;
      continue;
    }
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "take");
      break;
    }
    onLoan = true;
    if (!DDS_ServiceRequestChannel_checkConsistentReadInstance(&infoSeq)) {
      DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_PRECONDITION_s,
                   "!DDS_ServiceRequestChannel_checkConsistentReadInstance(&infoSeq)");
      break;
    }
    previous = DDS_SampleInfoSeq_get_reference(&infoSeq, 0)->instance_handle;
    if (!DDS_ServiceRequestChannel_addSamplesToUserReader(participant, reader, &infoSeq, &requests)) {
      DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_ADD_s, "samples to built-in ServiceRequest DataReader");
    }
    DDS_Boolean retry = DDS_BOOLEAN_FALSE;
    const DDS_Boolean dispatched =
        DDS_DomainParticipantRequestDispatcher_dispatchServiceRequests(participant, &retry, reader, &requests, &infoSeq);
    onLoan = false;
    if (DDS_ServiceRequestDataReader_return_loan(reader, &requests, &infoSeq) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "return loan");
      return;
    }
    if (!dispatched && retry) {
      // Read again in a later pass; only what was not read before is copied then.
      continue;
    }
    if (!dispatched) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "dispatch service requests");
    }
    if (DDS_ServiceRequestChannel_removeSampleFromReader(reader, &previous)) {
      ++handled;
    }
  }
  if (onLoan && DDS_ServiceRequestDataReader_return_loan(reader, &requests, &infoSeq) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "return loan");
  }
}

void DDS_ServiceRequestChannel_onSubscriptionMatched(void *, DDS_DataReader *reader,
                                                     const DDS_SubscriptionMatchedStatus *status) {
  static const char *const METHOD = "DDS_ServiceRequestChannel_onSubscriptionMatched";
  if (status == nullptr || status->current_count_change >= 0) {
    return;
  }
  DDSLog_precondition(SUB, METHOD, status->current_count_change != -1, return);
  DDS_DomainParticipant *participant = participantOf(reader);
  if (participant == nullptr) {
    return;
  }
  DDS_DataReader *userReader = userReaderOf(participant);
  if (userReader == nullptr) {
    return;
  }
  DDS_GUID_t writerGuid;
  memcpy(writerGuid.value, status->last_publication_handle.keyHash, sizeof(writerGuid.value));
  const DDS_ReturnCode_t rc = DDS_DataReader_delete_remote_writer_queue(userReader, &writerGuid);
  if (rc != DDS_RETCODE_OK && rc != DDS_RETCODE_PRECONDITION_NOT_MET) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETE_FAILURE_s, "remote writer queue");
  }
}

// ---------------------------------------------------------------------------------------------
// The topic-query plug-in of the channel: a received request as the presentation layer's sample
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_TopicQueryBuiltinChannelPlugin_transformSampleToPres(void *parameter, void *presSample,
                                                                     const DDS_ServiceRequest *sample) {
  static const char *const METHOD = "DDS_TopicQueryBuiltinChannelPlugin_transformSampleToPres";
  void *userData = parameter;
  DDSLog_precondition(SUB, METHOD, userData == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, presSample == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, sample == (0), return DDS_BOOLEAN_FALSE);
  const auto *info = static_cast<const PRESSampleInfo *>(parameter);
  auto *out = static_cast<PRESTopicQueryDispatchInfo *>(presSample);
  DDS_GUID_copy_to_pres_guid(&sample->instance_id, &out->topicQueryGuid);
  PRESOctetGuid_toRtpsGuid(&info->related_subscription_guid, &out->relatedReaderGuid);
  out->topicQueryInstanceHandle = info->instance_handle;
  // Without data (a dispose) the synchronization number keeps the unknown value, every bit set.
  out->syncSequenceNumber = -1;
  if (!info->valid_data) return DDS_BOOLEAN_TRUE;
  DDS_TopicQueryData data;
  if (!DDS_TopicQueryHelper_topic_query_data_from_service_request(&data, sample)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "retrieve topic query data from service request");
    return DDS_BOOLEAN_FALSE;
  }
  if (!DDS_TopicQueryHelper_topic_query_selection_is_consistentI(&data.topic_query_selection)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "inconsistent topic query");
    return DDS_BOOLEAN_FALSE;
  }
  if (!DDS_TopicQuerySelection_to_pres(&data.topic_query_selection, &out->selection)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy to pres");
    return DDS_BOOLEAN_FALSE;
  }
  out->syncSequenceNumber = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(
                                                      data.sync_sequence_number.high))
                                                  << 32) |
                                                 data.sync_sequence_number.low);
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_TopicQueryBuiltinChannelPlugin_returnPresSampleLoan(void *, void *presSample) {
  static const char *const METHOD = "DDS_TopicQueryBuiltinChannelPlugin_returnPresSampleLoan";
  DDSLog_precondition(SUB, METHOD, presSample == (0), return DDS_BOOLEAN_FALSE);
  PRESTopicQuerySelection_finalize(&static_cast<PRESTopicQueryDispatchInfo *>(presSample)->selection);
  return DDS_BOOLEAN_TRUE;
}

DDS_ServiceRequest *DDS_TopicQueryBuiltinChannelPlugin_createSample(const MIGRtpsGuid *topic_query_guid) {
  static const char *const METHOD = "DDS_TopicQueryBuiltinChannelPlugin_createSample";
  const MIGRtpsGuid *topicQueryGuid = topic_query_guid;
  DDSLog_precondition(SUB, METHOD, topicQueryGuid == (0), return nullptr);
  DDS_ServiceRequest *request = nullptr;
  if (QEXOsapiHeap_allocateStructure(&request, "struct DDS_ServiceRequest") == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "ServiceRequest");
    return nullptr;
  }
  new (request) DDS_ServiceRequest();
  request->service_id = DDS_TOPIC_QUERY_SERVICE_REQUEST_ID;
  DDS_GUID_copy_from_pres_guid(&request->instance_id, topic_query_guid);
  if (!DDS_OctetSeq_initialize(&request->request_body)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "request_body");
    request->~DDS_ServiceRequest();
    QEXOsapiHeap_freeStructure(request);
    return nullptr;
  }
  return request;
}

void DDS_TopicQueryBuiltinChannelPlugin_deleteSample(DDS_ServiceRequest *request) {
  static const char *const METHOD = "DDS_TopicQueryBuiltinChannelPlugin_deleteSample";
  DDS_ServiceRequest *serviceRequest = request;
  DDSLog_precondition(SUB, METHOD, serviceRequest == (0), return);
  if (!DDS_OctetSeq_finalize(&request->request_body)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "request_body");
    return;
  }
  request->~DDS_ServiceRequest();
  QEXOsapiHeap_freeStructure(request);
}
