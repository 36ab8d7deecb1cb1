// The participant's security channel: the pools of participant generic messages and data
// holders, the presentation security channel over them, the two sample plug-ins the built-in
// channel forwarder hands the channel's samples to, the fillers of handshake and crypto-token
// messages, and the giving back of the suite's tokens.
#pragma once

#include "api/domain/participant_modules.h"
#include "korvane/dds_generic_message.h"
#include "korvane/dds_participant_qos.h"
#include "presentation/participant/remote/secure_builtin_endpoints.h"
#include "presentation/participant/security_channel.h"
#include "presentation/service/matching/matching_events.h"
#include "rtps/guid.h"

struct COMMENDFacade;
#include <cstddef>

struct REDAExclusiveArea;

// The sample kind of the bare data-holder plug-in.
constexpr DDS_Long DDS_TRUST_PLUGINS_CHANNEL_DATA_HOLDER_KIND = -1;

// The channel record's first three members are the pool record.
static_assert(offsetof(DDS_DomainParticipantTrustPluginsChannel, participant) ==
                  offsetof(PRESParticipantGenericMessagePool, participant) &&
              offsetof(DDS_DomainParticipantTrustPluginsChannel, genericMessagePool) ==
                  offsetof(PRESParticipantGenericMessagePool, genericMessagePool) &&
              offsetof(DDS_DomainParticipantTrustPluginsChannel, dataHolderPool) ==
                  offsetof(PRESParticipantGenericMessagePool, dataHolderPool),
              "a channel record serves as its pool record");

DDS_ReturnCode_t DDS_DomainParticipantTrustPluginsChannel_initialize(DDS_DomainParticipantTrustPluginsChannel *self,
                                                                     const DDS_DomainParticipantQos *qos,
                                                                     DDS_Long serviceId, PRESParticipant *participant,
                                                                     COMMENDFacade *facade,
                                                                     REDAExclusiveArea *readerGroupEA,
                                                                     REDAExclusiveArea *writerGroupEA,
                                                                     REDAWorker *worker);
DDS_ReturnCode_t DDS_DomainParticipantTrustPluginsChannel_enableI(DDS_DomainParticipantTrustPluginsChannel *self,
                                                                  PRESParticipant *participant, REDAWorker *worker);
DDS_ReturnCode_t DDS_DomainParticipantTrustPluginsChannel_shutdownI(DDS_DomainParticipantTrustPluginsChannel *self,
                                                                    REDAWorker *worker);
void DDS_DomainParticipantTrustPluginsChannel_finalizeI(DDS_DomainParticipantTrustPluginsChannel *self,
                                                        REDAWorker *worker);

// The generic-message plug-in. get_sample's parameter is the pool record and an optional message
// to copy (PRESParticipantGenericMessagePoolAndData); null on failure.
DDS_ParticipantGenericMessage *DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_get_sample(
    DDS_Long kind, const PRESParticipantGenericMessagePoolAndData *parameter);
DDS_ParticipantGenericMessage *DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_getSampleFromPool(
    const PRESParticipantGenericMessagePool *pool, DDS_Long kind);
void DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_return_sample(
    DDS_Long kind, const PRESParticipantGenericMessagePool *pool, DDS_ParticipantGenericMessage *genericMessage,
    DDS_Boolean returnTokens);
void DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_returnSampleToPool(
    const PRESParticipantGenericMessagePool *pool, DDS_Long kind, DDS_ParticipantGenericMessage *genericMessage);
DDS_Boolean DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_transform_sample_from_pres(
    void *unused, DDS_ParticipantGenericMessage *genericMessage, const PRESParticipantGenericMessage *presGmMetaData);
DDS_Boolean DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_transform_sample_to_pres(
    void *unused, PRESParticipantGenericMessage *presGmMetaData, const DDS_ParticipantGenericMessage *genericMessage);

// The data-holder plug-in (the kind is not used); the parameter's data is a holder to copy or null.
DDS_DataHolder *DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_get_sample(
    DDS_Long kind, const PRESParticipantGenericMessagePoolAndData *parameter);
void DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_return_sample(
    DDS_Long kind, const PRESParticipantGenericMessagePool *pool, DDS_DataHolder *dataHolder, DDS_Boolean finalize);

// Fillers of outgoing messages; GUIDs in presentation form.
DDS_Boolean DDS_DomainParticipantTrustPluginsForwarderHelper_populateHandshakeMessageSample(
    DDS_ParticipantGenericMessage *sample, PRESParticipant *participant, const MIGRtpsGuid *remoteParticipantGuid,
    DDS_Boolean isAuthRequest);
DDS_Boolean DDS_DomainParticipantTrustPluginsForwarderHelper_populateInterceptorStateSample(
    DDS_ParticipantGenericMessage *sample, PRESParticipant *participant, const MIGRtpsGuid *remoteParticipantGuid);
DDS_Boolean DDS_DomainParticipantTrustPluginsForwarderHelper_populateSampleCommonFields(
    DDS_ParticipantGenericMessage *sample, const MIGRtpsGuid *remoteParticipantGuid);

// Give the suite's tokens of a message back.
DDS_Boolean DDS_DomainParticipantTrustPlugins_returnHandshakeMessage(DDS_DomainParticipantTrustPlugins *self,
                                                                     DDS_ParticipantGenericMessage *handshakeMessage);
DDS_Boolean DDS_DomainParticipantTrustPlugins_returnInterceptorState(
    DDS_DomainParticipantTrustPlugins *self, DDS_ParticipantGenericMessage *interceptorStateSample);
