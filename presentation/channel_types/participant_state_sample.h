// The participant state that a participant using an external discovery service reports to that
// service ("DISCParticipantState": which remote participant it accepted or ignored), its 40-octet
// wire form, its process-wide type plug-in, and small helpers of the discovery plug-ins defined
// with it.
#pragma once

#include <atomic>
#include <cstdint>

#include "cdr/endpoint_data.h"
#include "cdr/type_plugin.h"
#include "containers/event_generator.h"
#include "platform/clock.h"
#include "rtps/guid.h"

inline constexpr const char *DISC_PARTICIPANT_STATE_TYPE_NAME = "DISCParticipantStateParameter";
inline constexpr const char *DISC_PARTICIPANT_STATE_TOPIC_NAME = "DISCParticipantState";

constexpr int32_t DISC_PARTICIPANT_STATE_ACCEPTED = 0;
constexpr int32_t DISC_PARTICIPANT_STATE_IGNORED = 1;
constexpr int32_t DISC_PARTICIPANT_STATE_NOT_SET = 2;

// The object id of a participant in the discovery records.
constexpr uint32_t DISC_PARTICIPANT_OBJECT_ID = 0x000001C1;

struct DISCParticipantState {
  int32_t state;                        // 0 accepted, 1 ignored, 2 not set
  MIGRtpsGuid sourceParticipantGuid;    // the participant that reports
  MIGRtpsGuid subjectParticipantGuid;   // the participant reported on: the key
};

// The process-wide holder of the plug-in record, filled on first use.
typedef std::atomic<PRESTypePlugin *> DISCParticipantStateTypePluginHolder;

// Fills the holder when it is empty (a failed allocation leaves it empty, so a later call tries
// again) and returns its address in every case.
DISCParticipantStateTypePluginHolder *DISCParticipantStateTypePlugin_new();
// Frees a record made by _new; the holder is emptied when it held that record.
void DISCParticipantStateTypePlugin_delete(PRESTypePlugin *plugin);

DISCParticipantState *DISCParticipantState_create();  // zeroed: state 0, zero GUIDs
void DISCParticipantState_delete(DISCParticipantState *sample);
MIGRtpsGuid *DISCParticipantStateKeyHolder_create();
void DISCParticipantStateKeyHolder_delete(MIGRtpsGuid *key);
// State 2 and both GUIDs zero.
int DISCParticipantState_initialize(DISCParticipantState *sample);
void DISCParticipantState_finalize(DISCParticipantState *sample);
int DISCParticipantState_copy(DISCParticipantState *destination, const DISCParticipantState *source);
void DISCParticipantState_print(const DISCParticipantState *sample, const char *description, int indent);

// The slots of the plug-in record under their own names.
int DISCParticipantStateTypePlugin_serialize(PRESTypePluginEndpointData endpointData, const void *sample,
                                             QEXCdrStream *stream, int serializeEncapsulation,
                                             QEXEncapsulationId encapsulationId, int serializeSample,
                                             void *endpointPluginQos);
int DISCParticipantStateTypePlugin_deserialize(PRESTypePluginEndpointData endpointData, void **sample,
                                               int *dropSample, QEXCdrStream *stream, int deserializeEncapsulation,
                                               int deserializeSample, void *endpointPluginQos);
uint32_t DISCParticipantStateTypePlugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData endpointData,
                                                                   int includeEncapsulation,
                                                                   QEXEncapsulationId encapsulationId,
                                                                   uint32_t currentAlignment);
uint32_t DISCParticipantStateTypePlugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData endpointData,
                                                                int includeEncapsulation,
                                                                QEXEncapsulationId encapsulationId,
                                                                uint32_t currentAlignment);
int DISCParticipantStateTypePlugin_instanceToKeyHash(PRESTypePluginEndpointData endpointData,
                                                     PRESTypePluginKeyHash *keyHash, const void *instance);
int DISCParticipantStateTypePlugin_serializedSampleToKeyHash(PRESTypePluginEndpointData endpointData,
                                                             QEXCdrStream *stream, PRESTypePluginKeyHash *keyHash,
                                                             int deserializeEncapsulation, void *endpointPluginQos);

// Helpers of the discovery plug-ins.
// memcmp of two 32-octet listener storages.
int DISCListenerStorage_compare(void *listener, const QEXEventGeneratorListenerStorage *left,
                                const QEXEventGeneratorListenerStorage *right);
// True when the built-in endpoint set has both the participant proxy announcer (0x40) and the
// participant state detector (0x200), as an external discovery service announces.
bool DISCBuiltinEndpointMask_isEdsServer(uint32_t mask);

struct DISCParticipantTimestamp {
  MIGRtpsGuid guid;     // the participant, object id 0x000001C1
  QEXNtpTime timestamp;
};

// The participant's GUID and the clock's current time into record; returns record.
DISCParticipantTimestamp *DISCParticipantTimestamp_set(QEXClock *clock, uint32_t hostId, uint32_t appId,
                                                       uint32_t instanceId, DISCParticipantTimestamp *record);
void DISCParticipantTimestamp_update(QEXClock *clock, DISCParticipantTimestamp *record);
