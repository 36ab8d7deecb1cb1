// The records of the participant's tables about other participants: "remoteParticipant" (what a
// remote participant announced, its liveliness and its security state), "ignoredEntity",
// "ignoredLocator" and "locatorRemoteParticipant" (which local locators a remote participant can
// reach), with the order and print functions the tables are made with.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "netio/locator.h"
#include "platform/ntp_time.h"
#include "platform/sample_hash.h"
#include "presentation/participant/participant_types.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/values/property.h"
#include "presentation/values/sample_hash_list.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

struct PRESSecurityChannelSample;

// ---------------------------------------------------------------------------------------------
// "remoteParticipant": key = the remote GUID prefix (three words, unsigned order).
typedef MIGRtpsGuidPrefix PRESRemoteParticipantKey;

// The crypto plug-in's handle of one remote participant, shared by the record's primary security
// record and the service's removal of that participant's matches. The first release marks it
// (exchange on released), the second unregisters it and gives it back to its pool.
struct PRESRemoteParticipantInterceptorHandleNode {
  REDAInlineListNode node;
  PRESSecurityHandle handle;
  std::atomic<int32_t> released;
};

struct PRESRemoteParticipantSecurity {
  PRESRemoteParticipantInterceptorHandleNode *interceptorHandleNode;
  PRESSecurityHandle permissionsHandle;
  PRESSecurityHandle sharedSecretHandle;
  PRESSecurityHandle identityHandle;
  int32_t state;  // PRES_SECURITY_STATE_*, 0 before any attempt
  PRESSecurityChannelSample *authRequestMessage;
  PRESSecurityChannelSample *handshakeMessage;
  PRESSecurityHandle handshakeHandle;
  PRESSecurityChannelSample *cryptoTokensMessage;
  int32_t latestValidationResult;
  int32_t resendHandshake;
  REDAWeakReference remoteParticipantWR;
};

// Every handle, sample and pointer null, state 0, last result FAILED, the null weak reference.
extern const PRESRemoteParticipantSecurity PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;

struct PRESRemoteParticipantManagerKey {
  int32_t count;
  uint32_t key[4];
};

struct PRESRemoteParticipantRO {
  uint16_t protocolVersion;
  uint16_t vendorId;
  PRESRemoteParticipantManagerKey managerKey;
  QEXNtpTime leaseDuration;
  PRESProductVersion productVersion;
  int32_t pluginPromiscuityKind;
  uint32_t builtinEndpointMask;
  int32_t domainId;
  PRESTransportInfoSeq transportInfo;  // buffer from "remoteParticipantTransportInfoSeqFastBufferPool"
  int32_t isShmemTransportIncompatible;
  QEXNtpTime reachabilityLeaseDuration;
  uint32_t vendorBuiltinEndpointMask;
  uint32_t nonce;
  PRESSecurityChannelSample *identityTokenSample;
  int32_t serviceKind;
};

struct PRESRemoteParticipantRW {
  REDASequenceNumber lastSn;
  int32_t unregistered;
  QEXNtpTime manualLivelinessTs;
  QEXNtpTime autoLivelinessTs;
  PRESSequenceOctet userData;  // buffer from "remoteParticipantUserDataFastBufferPool"
  PRESRemoteParticipantSecurity security;
  PRESRemoteParticipantSecurity secondarySecurity;
  QEXNtpTime secureManualLivelinessTs;
  QEXNtpTime secureAutoLivelinessTs;
  uint64_t epoch;
  PRESSampleHash sampleHash;
  PRESSampleHashList sampleHashList;
  PRESEntityNameQosPolicy participantName;
  PRESPropertyQosPolicy property;
  PRESLocatorQosPolicy metatrafficUnicastLocator;
  PRESLocatorQosPolicy defaultUnicastLocator;
  PRESMulticastLocatorQosPolicy metatrafficMulticastLocator;
  PRESMulticastLocatorQosPolicy defaultMulticastLocator;
};

// First difference wins; the fields that do not take part are listed with the functions.
// RO: everything but isShmemTransportIncompatible, vendorBuiltinEndpointMask, nonce and
// identityTokenSample. RW: lastSn, unregistered, the four liveliness time stamps, name, property
// and user data.
int32_t PRESParticipant_compareRemoteParticipantRO(const void *left, const void *right);
int32_t PRESParticipant_compareRemoteParticipantRW(const void *left, const void *right);
void PRESParticipant_printRemoteParticipantKey(const void *key, const char *description, int32_t indent);
void PRESParticipant_printRemoteParticipantRW(const void *readWriteArea, const char *description, int32_t indent);

// ---------------------------------------------------------------------------------------------
// "ignoredEntity": key = a GUID (four words, unsigned order); a whole participant is entered as
// {its prefix, object id 0}.
struct PRESIgnoredEntityRW {
  REDAInlineListNode node;  // in the participant's ignored-entity list (participant entries only)
  REDAWeakReference recordWR;
  REDAInlineListNode deniedNode;  // in the participant's denied-entity list (entries of denied access only)
};

// "ignoredLocator": key = a locator, ordered by kind, address and port (encapsulations do not
// take part, so an announced locator that carries encapsulation ids still matches).
int32_t PRESParticipant_compareIgnoredLocator(const void *left, const void *right);
void PRESParticipant_printIgnoredLocator(const void *key, const char *description, int32_t indent);

// ---------------------------------------------------------------------------------------------
// "locatorRemoteParticipant".
struct PRESLocatorParticipantKey {
  uint32_t hostId;
  uint32_t appId;
  uint32_t instanceId;
  QEXNetioLocator locator;
};

struct PRESLocatorParticipantRO {
  QEXNtpTime leaseDuration;
  int32_t secure;
};

constexpr int32_t PRES_LOCATOR_PARTICIPANT_STATUS_ACTIVE = 1;
constexpr int32_t PRES_LOCATOR_PARTICIPANT_STATUS_INACTIVE = 2;

struct PRESLocatorParticipantRW {
  QEXNtpTime timestamp;
  int32_t status;
  int32_t reported;
  REDAInlineListNode node;  // meaningless between walks of the locator ping channel
  QEXNetioLocator locator;
};

int32_t PRESLocatorParticipantTable_compareKey(const void *left, const void *right);
int32_t PRESLocatorParticipantTable_compareReadOnlyArea(const void *left, const void *right);
int32_t PRESLocatorParticipantTable_compareReadWriteArea(const void *left, const void *right);
void PRESLocatorParticipantTable_printKey(const void *key, const char *description, int32_t indent);
void PRESLocatorParticipantTable_printReadOnlyArea(const void *readOnlyArea, const char *description, int32_t indent);
void PRESLocatorParticipantTable_printReadWriteArea(const void *readWriteArea, const char *description,
                                                    int32_t indent);
