// The listener of the participant's two generic-message readers (stateless and volatile secure):
// on data available it takes every received message and hands them to the dispatcher, which
// passes each to the presentation participant's built-in channel dispatch by its class. The other
// callbacks do nothing.
#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_builtin_channel.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_generic_message_endpoints.h"
#include "korvane/dds_log.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_subscriber.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TOPIC;

}  // namespace

void DDS_ParticipantGenericMessageListener_onDataAvailable(void *, DDS_DataReader *reader) {
  const char *const METHOD = "DDS_ParticipantGenericMessageListener_onDataAvailable";
  DDS_ParticipantGenericMessageDataReader *typed = DDS_ParticipantGenericMessageDataReader_narrow(reader);
  DDS_ParticipantGenericMessageSeq messages;
  DDS_SampleInfoSeq infos;
  if (typed == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "narrow reader");
    return;
  }
  if (DDS_ParticipantGenericMessageDataReader_take(typed, &messages, &infos, DDS_LENGTH_UNLIMITED, 0xffff, 0xffff,
                                                   0xffff) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "take");
  } else {
    DDS_Subscriber *subscriber = DDS_DataReader_get_subscriber(reader);
    DDS_DomainParticipant *participant = subscriber != nullptr ? DDS_Subscriber_get_participant(subscriber) : nullptr;
    if (!DDS_DomainParticipantGenericMessageDispatcher_dispatchSample(participant, reader, &messages, &infos)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "dispatch participant generic message");
    }
  }
  if (DDS_ParticipantGenericMessageDataReader_return_loan(typed, &messages, &infos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "return loan");
  }
}

const DDS_DataReaderListener DDS_ParticipantGenericMessageListener = {
    nullptr,
    [](void *, DDS_DataReader *, const DDS_RequestedDeadlineMissedStatus *) {},
    [](void *, DDS_DataReader *, const DDS_RequestedIncompatibleQosStatus *) {},
    [](void *, DDS_DataReader *, const DDS_SampleRejectedStatus *) {},
    [](void *, DDS_DataReader *, const DDS_LivelinessChangedStatus *) {},
    &DDS_ParticipantGenericMessageListener_onDataAvailable,
    [](void *, DDS_DataReader *, const DDS_SubscriptionMatchedStatus *) {},
    [](void *, DDS_DataReader *, const DDS_SampleLostStatus *) {},
};
