// The participant's security channel: its access point for the authentication handshake and the
// crypto-token exchange, the participant generic messages written on the stateless message writer
// (0x000201C3, to readers 0x000201C4) and the secure volatile message writer (0xFF0202C3, to
// readers 0xFF0202C4). The channel owns neither writer: it finds them among the participant's
// built-in entities when enabled. It hands out and takes back pooled generic message samples
// through the service's built-in channel forwarder, stamps each outgoing sample's message
// identity, writes a sample to one remote participant, and keeps the tracked samples (received
// crypto-token messages waiting for their event) so that deletion gives back any still held.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/inline_list.h"
#include "presentation/participant/remote/secure_builtin_endpoints.h"
#include "rtps/guid.h"

struct PRESParticipant;
struct PRESPsWriter;
struct PRESPsServiceBuiltinChannelForwarder;
struct PRESSecurityChannelSample;
struct QEXOsapiSemaphore;
struct REDAFastBufferPool;
struct REDAWorker;

// Message kinds (service ids of the generic message channel).
constexpr int32_t PRES_SECURITY_CHANNEL_AUTH = 1;                      // "dds.sec.auth"
constexpr int32_t PRES_SECURITY_CHANNEL_AUTH_REQUEST = 2;              // "com.qex.sec.auth.request"
constexpr int32_t PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS = 3; // "dds.sec.participant_crypto_tokens"
constexpr int32_t PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS = 4;  // "dds.sec.datawriter_crypto_tokens"
constexpr int32_t PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS = 5;  // "dds.sec.datareader_crypto_tokens"

// The channel topic name every forwarder call names.
extern const char *const PRES_PARTICIPANT_GENERIC_MESSAGE_CHANNEL_NAME;  // "[ParticipantGenericMessage]"

// The message class id of a kind, "UNKNOWN" outside 1 to 5.
const char *PRESSecurityChannel_getMessageClassId(int32_t messageKind);

// The pool parameter handed to the forwarder: the caller makes and owns both pools.
struct PRESParticipantGenericMessagePool {
  PRESParticipant *participant;
  REDAFastBufferPool *genericMessagePool;
  REDAFastBufferPool *dataHolderPool;
};

// The pool parameter and data that createSample receives.
struct PRESParticipantGenericMessagePoolAndData {
  PRESParticipantGenericMessagePool *pool;
  const void *data;
};

struct PRESSecurityChannelProperty {
  int32_t serviceId;  // the service whose built-in channel forwarder is used
  PRESParticipantGenericMessagePool participantGenericMessagePool;
};

// A message identity: source GUID and sequence number.
struct PRESMessageIdentity {
  MIGRtpsGuid source;
  int64_t sequenceNumber;
};

struct PRESSecurityChannelTrackedSampleNode {
  REDAInlineListNode node;  // first: the list hands back this address
  PRESSecurityChannelSample *sample;
  int32_t messageKind;
};

struct PRESSecurityChannel {
  int32_t serviceId;
  PRESParticipantGenericMessagePool participantGenericMessagePool;
  PRESParticipant *participant;
  const PRESPsServiceBuiltinChannelForwarder *_builtinChannelForwarder;
  // Next message identity number of each writer (0 stateless, 1 secure volatile), from 1. Index 1
  // is stamped from the handshake's receive thread and from matching's threads at once.
  std::atomic<uint64_t> _sequenceNumber[2];
  std::atomic<PRESPsWriter *> _statelessWriter;
  std::atomic<PRESPsWriter *> _secureVolatileWriter;
  QEXOsapiSemaphore *_trackedSampleListMutex;
  REDAFastBufferPool *_trackedSampleNodePool;
  REDAInlineList _trackedSampleList;
};

PRESSecurityChannel *PRESSecurityChannel_new(PRESParticipant *participant, const PRESSecurityChannelProperty *property,
                                             REDAWorker *worker);
int PRESSecurityChannel_enable(PRESSecurityChannel *me, REDAWorker *worker);
int PRESSecurityChannel_shutdown(PRESSecurityChannel *me, REDAWorker *worker);
void PRESSecurityChannel_delete(PRESSecurityChannel *me, REDAWorker *worker);
// PRESSecurityChannel_getSample and PRESSecurityChannel_returnSample are declared in
// presentation/participant/participant_security.h, PRESSecurityChannel_returnTrackedSample in
// presentation/service/matching/matching_events.h.
PRESSecurityChannelSample *PRESSecurityChannel_getTrackedSample(PRESSecurityChannel *me, int32_t messageKind,
                                                                const void *data);
// Stamps the sample's message identity (the writer's next number) and related identity (zero when
// none is given) and hands both to the forwarder's transformSampleFromPres: its result.
int PRESSecurityChannel_generateSampleMetaData(PRESSecurityChannel *me, int32_t messageKind,
                                               PRESSecurityChannelSample *sample,
                                               const PRESMessageIdentity *relatedMessageIdentity);
// A directed write of the sample to the kind's reader of the destination participant. 1 / 0.
int PRESSecurityChannel_write(PRESSecurityChannel *me, int32_t messageKind, const MIGRtpsGuidPrefix *destParticipantId,
                              PRESSecurityChannelSample *sample, REDAWorker *worker);
