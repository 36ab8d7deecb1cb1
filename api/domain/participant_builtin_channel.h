// The built-in channel forwarder, through which the publish/subscribe service creates, fills and
// releases the samples of the service-request channel ("DDSServiceRequest": topic queries, id 1,
// and locator reachability, id 2) and the participant generic-message channel
// ("[ParticipantGenericMessage]": the security messages by kind, -1 for data holders), and the
// dispatcher that hands received generic messages to the presentation participant.
#pragma once

#include <cstdint>

#include "api/domain/domain_participant.h"
#include "korvane/dds_generic_message.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_service_request.h"
#include "presentation/service/channels/builtin_channel_forwarder.h"

struct DDS_DataReader;

// The channels' topic names.
inline constexpr const char *DDS_BUILTIN_CHANNEL_SERVICE_REQUEST_TOPIC = "DDSServiceRequest";
inline constexpr const char *DDS_BUILTIN_CHANNEL_GENERIC_MESSAGE_TOPIC = "[ParticipantGenericMessage]";
// The id of the generic-message channel's data-holder samples.
inline constexpr int32_t DDS_BUILTIN_CHANNEL_DATA_HOLDER_ID = -1;

// The generic-message kind (PRES_SECURITY_CHANNEL_*) whose class id is exactly this text; 0 for any
// other text or null.
int32_t DDS_ParticipantGenericMessage_get_kindI(const char *message_class_id);

// The six operations, in the forwarder's slot order.
extern const PRESPsServiceBuiltinChannelForwarder DDS_BuiltinChannelForwarder;

void *DDS_BuiltinChannelForwarder_create_sample(const char *channelTopicName, int32_t id, void *parameter,
                                                const void *data);
void DDS_BuiltinChannelForwarder_delete_sample(const char *channelTopicName, int32_t id, void *parameter,
                                               void *sample);
int DDS_BuiltinChannelForwarder_transform_sample_from_pres(const char *channelTopicName, int32_t id, void *parameter,
                                                           void *sample, const void *presSample);
// Always 0: no channel lends samples through it.
int DDS_BuiltinChannelForwarder_return_sample_loan(const char *channelTopicName, int32_t id, void *parameter,
                                                   void *sample);
int DDS_BuiltinChannelForwarder_transform_sample_to_pres(const char *channelTopicName, int32_t id, void *parameter,
                                                         void *presSample, const void *sample);
int DDS_BuiltinChannelForwarder_return_pres_sample_loan(const char *channelTopicName, int32_t id, void *parameter,
                                                        void *presSample);

// Hands each message with valid data to the presentation participant's built-in channel dispatch
// under its kind. False when the participant has no presentation participant or worker, or when any
// dispatch failed (the others still run); true when all succeeded or none ran. The reader is not used.
DDS_Boolean DDS_DomainParticipantGenericMessageDispatcher_dispatchSample(DDS_DomainParticipant *self,
                                                                         DDS_DataReader *reader,
                                                                         DDS_ParticipantGenericMessageSeq *messages,
                                                                         DDS_SampleInfoSeq *infos);

// The topic-query request's conversions (the data readers' topic-query channel).
// parameter is the request's PRESSampleInfo, presSample the service's PRESTopicQueryDispatchInfo:
// the GUIDs, the instance handle, and for a request with data its decoded selection and
// synchronization number (every bit set without data). False, logged, for a body that does not
// decode as a consistent topic query of service id 1; the loan is returned in every case.
DDS_Boolean DDS_TopicQueryBuiltinChannelPlugin_transformSampleToPres(void *parameter, void *presSample,
                                                                     const DDS_ServiceRequest *sample);
// Releases the selection transformSampleToPres left in presSample.
DDS_Boolean DDS_TopicQueryBuiltinChannelPlugin_returnPresSampleLoan(void *parameter, void *presSample);
// A new request of service id 1 for the query's GUID with an empty body, or null; and its deletion.
DDS_ServiceRequest *DDS_TopicQueryBuiltinChannelPlugin_createSample(const MIGRtpsGuid *topic_query_guid);
void DDS_TopicQueryBuiltinChannelPlugin_deleteSample(DDS_ServiceRequest *request);
