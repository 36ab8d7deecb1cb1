// The listener of the participant's two generic-message readers: every message received is taken
// and handed to the generic-message dispatcher; the other statuses are ignored.
#include "api/base/api_log.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_builtin_channel.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_generic_message_endpoints.h"
#include "korvane/dds_subscriber.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
// All sixteen low bits are set, so the take below leaves out no sample for its sample, view or
// instance state.
constexpr DDS_Long ANY_STATE = 0xffff;
}  // namespace

void DDS_ParticipantGenericMessageListener_onDataAvailable(void *, DDS_DataReader *reader) {
  static const char *const METHOD = "DDS_ParticipantGenericMessageListener_onDataAvailable";
  // Both sequences start empty, so take lends them the reader's samples; that loan is what
  // return_loan gives back at the end.
  DDS_ParticipantGenericMessageSeq messages;
  DDS_SampleInfoSeq infos;
  DDS_ParticipantGenericMessageDataReader *typed = DDS_ParticipantGenericMessageDataReader_narrow(reader);
  if (typed == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "narrow reader");
    return;
  }
  // The -1 is the unlimited length: one call takes whatever the reader holds instead of a fixed
  // number of samples.
  const DDS_ReturnCode_t rc =
      DDS_ParticipantGenericMessageDataReader_take(typed, &messages, &infos, -1, ANY_STATE, ANY_STATE, ANY_STATE);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "take");
  } else {
    DDS_Subscriber *subscriber = DDS_DataReader_get_subscriber(reader);
    DDS_DomainParticipant *participant = subscriber != nullptr ? DDS_Subscriber_get_participant(subscriber) : nullptr;
    if (!DDS_DomainParticipantGenericMessageDispatcher_dispatchSample(participant, reader, &messages, &infos)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "dispatch participant generic message");
    }
  }
  // The loan goes back only after the dispatcher has returned, because messages and infos refer to
  // the reader's storage until then. A failed dispatch is logged and does not skip this step.
  if (DDS_ParticipantGenericMessageDataReader_return_loan(typed, &messages, &infos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "return loan");
  }
}

// The initializers are positional, so their order must follow the fields of
// DDS_DataReaderListener. The leading null is the listener data, which the callbacks ignore;
// statuses of no interest get empty functions, not null pointers.
const DDS_DataReaderListener DDS_ParticipantGenericMessageListener = {
    nullptr,
    [](void *, DDS_DataReader *, const DDS_RequestedDeadlineMissedStatus *) {},
    [](void *, DDS_DataReader *, const DDS_RequestedIncompatibleQosStatus *) {},
    [](void *, DDS_DataReader *, const DDS_SampleRejectedStatus *) {},
    [](void *, DDS_DataReader *, const DDS_LivelinessChangedStatus *) {},
    DDS_ParticipantGenericMessageListener_onDataAvailable,
    [](void *, DDS_DataReader *, const DDS_SubscriptionMatchedStatus *) {},
    [](void *, DDS_DataReader *, const DDS_SampleLostStatus *) {},
};
