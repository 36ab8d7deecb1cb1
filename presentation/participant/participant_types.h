// The records that the layers above the presentation participant fill and the participant only
// calls or stores: the participant's own discovery data, the security tokens and the security
// forwarder, the service method table, the participant listeners, the configuration listener,
// the discovery forwarder, the content-filter type record and the flow-controller policies. They
// are declared here once so that discovery and the function interface alias them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ntp_time.h"
#include "containers/inline_list.h"
#include "platform/sample_hash.h"
#include "presentation/values/property.h"
#include "presentation/values/sample_signature.h"
#include "presentation/conditions/status_condition.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

struct PRESParticipant;
struct PRESParticipantProperty;
struct PRESTopic;
struct PRESGroup;
struct PRESLocalEndpoint;
struct PRESTypePlugin;
struct REDAExclusiveArea;
struct REDAWeakReference;
struct REDAWorker;
struct PRESContentFilterCookieData;

// A participant generic message (handshake, crypto tokens): its layout is the function
// interface's; the presentation layer only hands pointers on.
struct DDS_ParticipantGenericMessage;

// Bit set of status kinds (the bits of status_condition.h).
typedef uint32_t PRESStatusKind;

// ---------------------------------------------------------------------------------------------
// Validation results of the authentication plug-in.
constexpr int32_t PRES_VALIDATION_OK = 0;
constexpr int32_t PRES_VALIDATION_FAILED = 1;
constexpr int32_t PRES_VALIDATION_PENDING_RETRY = 2;
constexpr int32_t PRES_VALIDATION_PENDING_HANDSHAKE_REQUEST = 3;
constexpr int32_t PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE = 4;
constexpr int32_t PRES_VALIDATION_OK_FINAL_MESSAGE = 5;

// Security states of a remote participant (0: no attempt yet).
constexpr int32_t PRES_SECURITY_STATE_AUTHENTICATION_FAILED = 1;
constexpr int32_t PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS = 2;
constexpr int32_t PRES_SECURITY_STATE_TRUST_MISMATCH = 3;
constexpr int32_t PRES_SECURITY_STATE_AUTHENTICATED = 4;
constexpr int32_t PRES_SECURITY_STATE_UNAUTHENTICATED = 5;
constexpr int32_t PRES_SECURITY_STATE_NOT_AUTHORIZED = 6;
constexpr int32_t PRES_SECURITY_STATE_AUTHORIZED = 7;

// ---------------------------------------------------------------------------------------------
// Tokens: data holders with a class id, properties and binary properties.
struct PRESBinaryProperty {
  char *name;
  PRESSequenceOctet value;
  int32_t propagate;
};

struct PRESBinaryPropertySeq {
  uint32_t _maximum;
  uint32_t _length;
  PRESBinaryProperty *_buffer;
};

struct PRESDataHolder {
  char *classId;  // null: an empty token
  PRESPropertyQosPolicy properties;
  PRESBinaryPropertySeq binaryProperties;
};

typedef PRESDataHolder PRESIdentityToken;
typedef PRESDataHolder PRESPermissionsToken;

// Empty when it has no class id, no property and no binary property.
inline bool PRESDataHolder_isEmpty(const PRESDataHolder *token) {
  return token->classId == nullptr && token->properties._length == 0 && token->binaryProperties._length == 0;
}

// ---------------------------------------------------------------------------------------------
// The participant's own discovery data, announced by participant discovery.
struct PRESParticipantParameter {
  uint16_t protocolVersion;  // major in the high byte
  uint16_t vendorId;
  int32_t managerKeyCount;
  uint32_t managerKey[4];
  QEXNtpTime participantLivelinessLeaseDuration;
  PRESProductVersion productVersion;
  int32_t pluginPromiscuityKind;
  uint32_t builtinEndpointMask;
  int32_t domainId;
  PRESTransportInfoSeq transportInfo;
  QEXNtpTime locatorReachabilityLeaseDuration;
  uint32_t vendorBuiltinEndpointMask;
  PRESIdentityToken identityToken;
  PRESPermissionsToken permissionsToken;
  int32_t serviceKind;
  PRESLocatorQosPolicy metatrafficUnicastLocators;
  PRESMulticastLocatorQosPolicy metatrafficMulticastLocators;
  PRESLocatorQosPolicy defaultUnicastLocators;
  PRESMulticastLocatorQosPolicy defaultMulticastLocators;
  PRESSequenceOctet userData;
  int32_t peerHostEpoch;
  PRESPropertyQosPolicy properties;
  PRESEntityNameQosPolicy participantName;
};

// ---------------------------------------------------------------------------------------------
// Flow-controller scheduling policies.
constexpr int32_t PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF = 0;
constexpr int32_t PRES_FLOW_CONTROLLER_SCHED_POLICY_HPF = 1;
constexpr int32_t PRES_FLOW_CONTROLLER_SCHED_POLICY_ROUND_ROBIN = 2;

// ---------------------------------------------------------------------------------------------
// The participant listener: its first part is the topic listener.
struct PRESInconsistentTopicStatus {
  int32_t totalCount;
  int32_t totalCountChange;
};

typedef void (*PRESTopicListener_OnInconsistentTopicCallback)(void *listenerData, PRESTopic *topic,
                                                             const PRESInconsistentTopicStatus *status,
                                                             REDAWorker *worker);

struct PRESTopicListener {
  PRESTopicListener_OnInconsistentTopicCallback onInconsistentTopic;
  void *listenerData;
};

struct PRESParticipantListener {
  PRESTopicListener topicListener;
};

// ---------------------------------------------------------------------------------------------
// The local participant configuration listener (filled by participant discovery). Slot 5 is
// optional, every other slot required.
struct PRESLocalParticipantConfigListener;
typedef void (*PRESLocalParticipantConfigListener_ParticipantCallback)(PRESLocalParticipantConfigListener *listener,
                                                                      const MIGRtpsGuid *participantGuid,
                                                                      const PRESParticipantProperty *property,
                                                                      REDAWorker *worker);
// Before a remote participant is ignored: the participant's GUID (its prefix with the participant
// object id, or as the ignore was asked).
typedef void (*PRESLocalParticipantConfigListener_RemoteIgnoredCallback)(
    PRESLocalParticipantConfigListener *listener, const MIGRtpsGuid *participantGuid, REDAWorker *worker);
// Before a remote participant's record goes: its prefix and the metatraffic locators it announced,
// so that discovery stops announcing to them.
typedef void (*PRESLocalParticipantConfigListener_RemoteRemovedCallback)(
    PRESLocalParticipantConfigListener *listener, const MIGRtpsGuidPrefix *remotePrefix,
    const PRESMulticastLocatorQosPolicy *metatrafficMulticastLocator,
    const PRESLocatorQosPolicy *metatrafficUnicastLocator, REDAWorker *worker);
// After a known remote participant was authenticated: its GUID and its announced data. 1 when
// discovery took it, 0 otherwise.
typedef int (*PRESLocalParticipantConfigListener_RemoteAuthenticatedCallback)(
    PRESLocalParticipantConfigListener *listener, const MIGRtpsGuid *participantGuid,
    const PRESParticipantParameter *participantParameter, REDAWorker *worker);

struct PRESLocalParticipantConfigListener {
  PRESLocalParticipantConfigListener_ParticipantCallback onAfterLocalParticipantEnabled;
  PRESLocalParticipantConfigListener_ParticipantCallback onAfterLocalParticipantPropertyChanged;
  PRESLocalParticipantConfigListener_ParticipantCallback onBeforeLocalParticipantDeleted;
  PRESLocalParticipantConfigListener_ParticipantCallback onAfterLocalParticipantDeleted;
  PRESLocalParticipantConfigListener_RemoteIgnoredCallback onBeforeRemoteParticipantIgnored;
  PRESLocalParticipantConfigListener_RemoteRemovedCallback onBeforeRemoteParticipantRemoved;  // optional
  PRESLocalParticipantConfigListener_RemoteAuthenticatedCallback onAfterRemoteParticipantAuthenticated;
  void *listenerData;
};

// ---------------------------------------------------------------------------------------------
// The participant built-in channel discovery forwarder: serializes the participant's discovery
// data for the trusted state. With a null buffer it stores the size in *length.
typedef int (*PRESParticipantBuiltinChannelDiscoveryForwarder_TransformSampleToCdr)(
    const char *channelTopicName, int32_t serviceId, const MIGRtpsGuid *guid, uint32_t *length, char *buffer,
    const PRESParticipantParameter *participantData, int littleEndian);

struct PRESParticipantBuiltinChannelDiscoveryForwarder {
  PRESParticipantBuiltinChannelDiscoveryForwarder_TransformSampleToCdr transformSampleToCdr;
};

// ---------------------------------------------------------------------------------------------
// The content-filter type record: a filter type's operations and its own object. The operations
// receive filterData as their first argument.
typedef int (*PRESContentFilter_CompileFunction)(void *filterData, void **compiledData, const char *expression,
                                                 const PRESSequenceString *parameters, const void *typeCode,
                                                 const char *typeClassName, void *oldCompiledData);
typedef int (*PRESContentFilter_WriterCompileFunction)(void *filterData, void *writerFilterData, void **compiledData,
                                                       const char *expression, const PRESSequenceString *parameters,
                                                       const void *typeCode, const char *typeClassName,
                                                       const PRESContentFilterCookieData *reader);
typedef int (*PRESContentFilter_EvaluateFunction)(void *filterData, void *compiledData, const void *sample,
                                                  const void *sampleInfo);
typedef void *(*PRESContentFilter_WriterEvaluateFunction)(void *filterData, void *writerFilterData,
                                                          const void *sample, const void *sampleInfo);
typedef int (*PRESContentFilter_EvaluateOnSerializedFunction)(void *filterData, void *compiledData,
                                                              const void *serializedSample, const void *sampleInfo);
typedef int (*PRESContentFilter_IsInstanceFilterFunction)(void *filterData, void *compiledData);
typedef void (*PRESContentFilter_FinalizeFunction)(void *filterData, void *compiledData);
// The writer compile and finalize of one reader name it by its cookie: the weak reference of the
// reader's "pres writer matching remote reader" record and its GUID, the octets that the writer
// evaluation hands back for each reader that passes.
typedef void (*PRESContentFilter_WriterFinalizeFunction)(void *filterData, void *writerFilterData,
                                                         const PRESContentFilterCookieData *reader);
// What a writer attach receives as its last argument: the service's growth of remote readers and
// the number of reader filters the writer evaluates (-1 without limit).
struct PRESContentFilterWriterAttachParameters {
  int32_t initialReaderCount;
  int32_t maxReaderCount;
  int32_t readerCountIncrement;
  int32_t maxReaderFilters;
};
// 1 with *writerFilterData set to the writer's filter data, 0 on error.
typedef int (*PRESContentFilter_WriterAttachFunction)(void *filterData, void **writerFilterData, void *reserved);
typedef void (*PRESContentFilter_WriterDetachFunction)(void *filterData, void *writerFilterData);
typedef void (*PRESContentFilter_WriterReturnLoanFunction)(void *filterData, void *writerFilterData, void *result);

struct PRESContentFilter {
  PRESContentFilter_CompileFunction compile;  // required
  PRESContentFilter_WriterCompileFunction writerCompile;
  PRESContentFilter_EvaluateFunction evaluate;  // required
  PRESContentFilter_WriterEvaluateFunction writerEvaluate;
  PRESContentFilter_EvaluateOnSerializedFunction evaluateOnSerialized;
  PRESContentFilter_IsInstanceFilterFunction isInstanceFilter;
  PRESContentFilter_FinalizeFunction finalize;
  PRESContentFilter_WriterFinalizeFunction writerFinalize;
  PRESContentFilter_WriterAttachFunction writerAttach;
  PRESContentFilter_WriterDetachFunction writerDetach;
  PRESContentFilter_WriterReturnLoanFunction writerReturnLoan;
  int32_t evaluateOnSerializedEnabled;  // 1 in a fresh record
  void *filterData;
};

// ---------------------------------------------------------------------------------------------
// The service method table: 43 operations, each receiving the table in place of the
// participant. The operations a service fills are typed; the others are held as an opaque
// operation until a service fills them. Listener and property arguments are the records of the
// entity's kind (writer or reader side), known to the service by the entity's kind.
struct PRESService;
struct PRESPsServiceListener;
struct PRESPsServiceBuiltinChannelForwarder;

struct PRESService {
  PRESGroup *(*createGroup)(PRESService *service, int *failReason, int *unused, int32_t groupKind,
                            const void *property, const void *listener, PRESStatusKind mask, REDAExclusiveArea *ea,
                            REDAWorker *worker);
  int (*destroyGroup)(PRESService *service, int *failReason, PRESGroup *group, REDAWorker *worker);
  int (*hasGroup)(PRESService *service, REDAWorker *worker);
  PRESLocalEndpoint *(*createLocalEndpoint)(PRESService *service, int *failReason, void *outValue, PRESGroup *group,
                                            const REDAWeakReference *localTopicWR, PRESTypePlugin *typePlugin,
                                            int32_t objectIdOrKind, const void *property, const void *listener,
                                            PRESStatusKind mask, REDAWorker *worker);
  int (*destroyLocalEndpoint)(PRESService *service, int *failReason, PRESGroup *group, PRESLocalEndpoint *endpoint,
                              REDAWorker *worker);
  int (*assertRemoteEndpoint)(PRESService *service, int *failReason, const MIGRtpsGuid *remoteGuid,
                              const void *remoteEndpointProperty, REDAWorker *worker);
  int (*removeRemoteEndpoint)(PRESService *service, int *failReason, const MIGRtpsGuid *remoteGuid,
                              REDAWorker *worker);
  int (*removeRemoteEndpointsByTopic)(PRESService *service, int *failReason, int32_t *removedCount,
                                      const REDAWeakReference *topicTypeWR, REDAWorker *worker);
  int (*removeMatchingRemoteEndpoints)(PRESService *service, const MIGRtpsGuid *pattern, int includeAll,
                                       REDAWorker *worker);
  int (*unregisterRemoteEndpoint)(PRESService *service, int *failReason, const MIGRtpsGuid *remoteGuid,
                                  REDAWorker *worker);
  int (*unregisterMatchingRemoteEndpoints)(PRESService *service, const MIGRtpsGuid *pattern, REDAWorker *worker);
  int (*notifyOfTopicDataChange)(PRESService *service, const REDAWeakReference *topicTypeWR,
                                 const PRESSequenceOctet *topicData, REDAWorker *worker);
  int (*setLocalEndpointConfigListener)(PRESService *service, void *listener, REDAWorker *worker);
  void *(*getLocalEndpointConfigListener)(PRESService *service);
  int (*setRemoteEndpointConfigListener)(PRESService *service, void *listener, REDAWorker *worker);
  void *(*getRemoteEndpointConfigListener)(PRESService *service);
  const PRESPsServiceBuiltinChannelForwarder *(*getBuiltinChannelForwarder)(PRESService *service);
  int (*notifyOfContentFilterPolicyChange)(PRESService *service, void *reader, int flag, const void *policy,
                                           const void *property, REDAWorker *worker);
  void *(*lookupEntity)(PRESService *service, int *failReason, const MIGRtpsGuid *guid, REDAWorker *worker);
  int (*dispatchBuiltinChannelSample)(PRESService *service, void *outValue, const char *channelTopicName,
                                      int32_t kind, void *value1, void *value2, void *value3, REDAWorker *worker);
  int (*enableGroup)(PRESService *service, int *failReason, PRESGroup *group, REDAWorker *worker);
  int (*enableLocalEndpoint)(PRESService *service, int *failReason, PRESLocalEndpoint *endpoint, REDAWorker *worker);
  int (*setServiceListener)(PRESService *service, const PRESPsServiceListener *listener, PRESStatusKind mask);
  const PRESPsServiceListener *(*getServiceListener)(PRESService *service);
  int (*enable)(PRESService *service, int *failReason, REDAWorker *worker);
  int (*enableAllEntities)(PRESService *service, int *failReason, REDAWorker *worker);
  int (*destroyAllEntities)(PRESService *service, int *failReason, REDAWorker *worker);
  void (*delete_)(PRESService *service, REDAWorker *worker);
  int (*shutdown)(PRESService *service, int *failReason, REDAWorker *worker);
  int (*setLocalEndpointProperty)(PRESService *service, int *failReason, PRESLocalEndpoint *endpoint,
                                  const void *property, REDAWorker *worker);
  int (*getLocalEndpointProperty)(PRESService *service, void *property, PRESLocalEndpoint *endpoint,
                                  REDAWorker *worker);
  int (*setLocalEndpointListener)(PRESService *service, int *failReason, PRESLocalEndpoint *endpoint,
                                  const void *listener, PRESStatusKind mask, REDAWorker *worker);
  void *(*getLocalEndpointListener)(PRESService *service, PRESLocalEndpoint *endpoint, REDAWorker *worker);
  int (*setGroupProperty)(PRESService *service, int *failReason, PRESGroup *group, const void *property,
                          REDAWorker *worker);
  int (*getGroupProperty)(PRESService *service, void *property, PRESGroup *group, REDAWorker *worker);
  int (*setGroupListener)(PRESService *service, int *failReason, PRESGroup *group, const void *listener,
                          PRESStatusKind mask, REDAWorker *worker);
  void *(*getGroupListener)(PRESService *service, PRESGroup *group, REDAWorker *worker);
  PRESLocalEndpoint *(*lookupEndpointFromGroup)(PRESService *service, PRESGroup *group, const char *topicName,
                                                REDAWorker *worker);
  PRESLocalEndpoint *(*lookupEndpointByGuidFromGroup)(PRESService *service, PRESGroup *group,
                                                      const MIGRtpsGuid *guid, REDAWorker *worker);
  int (*destroyAllLocalEndpointsInGroup)(PRESService *service, int *failReason, PRESGroup *group,
                                         REDAWorker *worker);
  void (*cleanup)(PRESService *service, REDAWorker *worker);
  int (*finalizeFilteredRemoteReader)(PRESService *service, const REDAWeakReference *contentFilterWR,
                                      REDAWorker *worker);
  int (*finalizeFilteredTypeWriter)(PRESService *service, const REDAWeakReference *stringWR, REDAWorker *worker);
};
static_assert(sizeof(PRESService) == 43 * sizeof(void *), "the service method table has 43 slots");

// ---------------------------------------------------------------------------------------------
// The security forwarder: 43 operations through which the core reaches the security plug-ins,
// each taking the presentation participant first. The slots the presentation layer calls are
// typed here; the others are typed by their callers in the layers above and held as an opaque
// operation. Handles and tokens are the plug-ins' opaque values.
typedef void *PRESSecurityHandle;
typedef void (*PRESSecurityForwarderOperation)();

struct PRESParticipantSecurity;
struct PRESParticipantSerializedData;
struct PRESPsPublicationParameter;
struct PRESPsSubscriptionParameter;
struct PRESSecurityChannelSample;

// What the authentication plug-in is told of a remote participant's product: its vendor id (most
// significant octet first) and its product version.
struct PRESTrustedParticipantInfo {
  uint8_t vendorId[2];
  PRESProductVersion productVersion;
};
static_assert(sizeof(PRESTrustedParticipantInfo) == 6, "vendor id and product version, 6 octets");

// Octets handed to a signature check: the signed data or the signature.
struct PRESSecurityOctets {
  uint32_t length;
  const uint8_t *bytes;
};

struct REDABuffer;
struct REDAInlineList;
typedef int (*PRESSecurityForwarder_TransformOutgoingFunction)(PRESParticipant *participant, REDABuffer *encodedBuffer,
                                                              const REDABuffer *plainBuffers, int plainBufferCount,
                                                              PRESSecurityHandle cryptoHandle,
                                                              REDAInlineList *receiverCryptoHandles);

struct PRESSecurityForwarder {
  int (*returnIdentityHandle)(PRESParticipant *participant, PRESSecurityHandle handle);
  int (*returnIdentityToken)(PRESParticipant *participant, PRESIdentityToken *token);
  int (*returnPermissionsHandle)(PRESParticipant *participant, PRESSecurityHandle handle);
  int (*returnPermissionsToken)(PRESParticipant *participant, PRESPermissionsToken *token);
  int (*unregisterParticipant)(PRESParticipant *participant, PRESSecurityHandle interceptorHandle);
  void (*log)(PRESParticipant *participant, int32_t level, const char *pluginClass, const char *pluginMethod,
              const char *message);
  // The validation result (0 OK, 4 pending handshake message, 5 OK with final message, 1 failed).
  int32_t (*getPreAuthenticatedRemoteParticipantSecurityState)(
      PRESParticipant *participant, PRESSecurityHandle *remoteIdentityHandle, PRESSecurityHandle *handshakeHandle,
      PRESSecurityChannelSample **authRequestMessage, PRESSecurityChannelSample *handshakeMessage,
      const void *receivedAuthRequestMessage, PRESSecurityHandle localIdentityHandle,
      const PRESIdentityToken *remoteIdentityToken, const MIGRtpsGuidPrefix *remoteParticipantId,
      const PRESParticipantSerializedData *localParticipantData, const PRESTrustedParticipantInfo *trustedInfo);
  int (*returnHandshakeHandle)(PRESParticipant *participant, PRESSecurityHandle handle);
  int (*getAuthenticatedRemoteParticipantSecurityState)(
      PRESParticipant *participant, PRESSecurityHandle *remotePermissionsHandle, PRESSecurityHandle *sharedSecretHandle,
      PRESSecurityHandle *remoteInterceptorHandle, PRESSecurityChannelSample **cryptoTokensMessage,
      PRESSecurityHandle handshakeHandle, PRESSecurityHandle remoteIdentityHandle,
      PRESSecurityHandle localPermissionsHandle, const PRESParticipantParameter *remoteParticipantParameter,
      PRESSecurityHandle localIdentityHandle, PRESSecurityHandle localInterceptorHandle,
      const PRESParticipantSecurity *participantSecurityAttributes, int32_t reserved,
      const MIGRtpsGuidPrefix *remoteParticipantId);
  int (*returnSharedSecretHandle)(PRESParticipant *participant, PRESSecurityHandle handle);
  int (*setLocalParticipantTrustedState)(PRESParticipant *participant, PRESSecurityHandle localIdentityHandle,
                                         const PRESTrustedState *trustedState);
  int (*verifyRemoteParticipantTrustedState)(PRESParticipant *participant, PRESSecurityHandle remoteIdentityHandle,
                                             PRESSecurityHandle handshakeHandle, const PRESTrustedState *trustedState);
  PRESSecurityForwarderOperation getMaxPrivateSignatureSize;
  PRESSecurityForwarderOperation privateSign;
  // 1 when the signature of the signed data verifies with the remote identity (or the plug-in has
  // no signature check).
  int (*verifyPrivateSignature)(PRESParticipant *participant, const PRESSecurityOctets *signedData,
                                const PRESSecurityOctets *signature, PRESSecurityHandle remoteIdentityHandle);
  int (*getEndpointAttributes)(PRESParticipant *participant, uint32_t *attributeMask,
                               PRESSecurityHandle localPermissionsHandle, const MIGRtpsGuid *endpointGuid,
                               const char *topicName, int32_t endpointType);
  int (*unregisterDataReader)(PRESParticipant *participant, PRESSecurityHandle remoteReaderHandle);
  int (*unregisterDataWriter)(PRESParticipant *participant, PRESSecurityHandle remoteWriterHandle);
  int (*checkRemoteDataReader)(PRESParticipant *participant, PRESSecurityHandle remotePermissionsHandle,
                               const MIGRtpsGuid *remoteReaderGuid, const PRESPsSubscriptionParameter *subscription);
  int (*checkRemoteDataWriter)(PRESParticipant *participant, PRESSecurityHandle remotePermissionsHandle,
                               const MIGRtpsGuid *remoteWriterGuid, const PRESPsPublicationParameter *publication);
  // The replier's answer to a received handshake request: sets the handshake handle, fills the
  // outgoing message and returns the validation result (PRES_VALIDATION_*). May be null.
  int32_t (*beginHandshakeReply)(PRESParticipant *participant, PRESSecurityHandle *handshakeHandle,
                                 PRESSecurityChannelSample *handshakeMessageOut,
                                 const PRESSecurityChannelSample *handshakeMessageIn,
                                 PRESSecurityHandle initiatorIdentityHandle, PRESSecurityHandle replierIdentityHandle,
                                 const MIGRtpsGuidPrefix *remoteParticipantKey,
                                 const PRESParticipantSerializedData *localParticipantData);
  // A received handshake message of an attempt under way: fills the outgoing message when there is
  // something to send and returns the validation result. May be null.
  int32_t (*processHandshake)(PRESParticipant *participant, PRESSecurityChannelSample *handshakeMessageOut,
                              const PRESSecurityChannelSample *handshakeMessageIn,
                              PRESSecurityHandle handshakeHandle, const MIGRtpsGuidPrefix *remoteParticipantKey);
  // The handle of a new local reader or writer of the participant (its local security handle),
  // given the endpoint's property list; null when the plug-ins refuse it.
  PRESSecurityHandle (*registerLocalDataReader)(PRESParticipant *participant, PRESSecurityHandle participantHandle,
                                                const PRESPropertyQosPolicy *properties);
  PRESSecurityHandle (*registerLocalDataWriter)(PRESParticipant *participant, PRESSecurityHandle participantHandle,
                                                const PRESPropertyQosPolicy *properties);
  PRESSecurityHandle (*registerMatchedRemoteEndpoint)(PRESParticipant *participant,
                                                      PRESSecurityHandle localEndpointHandle,
                                                      PRESSecurityHandle remoteParticipantHandle,
                                                      PRESSecurityHandle sharedSecretHandle,
                                                      int32_t remoteEndpointType);
  int (*checkMatchPermissions)(PRESParticipant *participant, PRESSecurityHandle localPermissionsHandle,
                               PRESSecurityHandle remotePermissionsHandle, int32_t remoteEndpointType);
  // A remote participant's or remote endpoint's crypto tokens for the crypto plug-in: 1 accepted.
  // The two endpoint setters may be null.
  int (*setRemoteParticipantInterceptorState)(PRESParticipant *participant, PRESSecurityHandle localCryptoHandle,
                                              PRESSecurityHandle remoteCryptoHandle,
                                              const PRESSecurityChannelSample *tokensMessage);
  int (*setRemoteDataWriterInterceptorState)(PRESParticipant *participant, PRESSecurityHandle localCryptoHandle,
                                             PRESSecurityHandle remoteCryptoHandle,
                                             const PRESSecurityChannelSample *tokensMessage);
  int (*setRemoteDataReaderInterceptorState)(PRESParticipant *participant, PRESSecurityHandle localCryptoHandle,
                                             PRESSecurityHandle remoteCryptoHandle,
                                             const PRESSecurityChannelSample *tokensMessage);
  PRESSecurityForwarderOperation assertLocalEndpointInterceptorState;
  // Protect an outgoing submessage of a local writer or reader, or a whole message: the plain
  // buffers into the encoded buffer, for the receivers' crypto handles. 1 protected.
  PRESSecurityForwarder_TransformOutgoingFunction transformOutgoingDataWriterSubmessage;
  PRESSecurityForwarder_TransformOutgoingFunction transformOutgoingDataReaderSubmessage;
  PRESSecurityForwarder_TransformOutgoingFunction transformOutgoingRtpsMessage;
  int (*transformIncomingRtpsMessage)(PRESParticipant *participant, void *plainBuffer, const void *encodedBuffer,
                                      PRESSecurityHandle receivingParticipantHandle,
                                      PRESSecurityHandle sendingParticipantHandle);
  int (*preprocessInterceptorSubmsg)(PRESParticipant *participant, int32_t *category,
                                     PRESSecurityHandle *dataWriterHandle, PRESSecurityHandle *dataReaderHandle,
                                     const void *encodedBuffer, PRESSecurityHandle receivingParticipantHandle,
                                     PRESSecurityHandle sendingParticipantHandle);
  int (*transformIncomingDataWriterSubmessage)(PRESParticipant *participant, void *plainBuffer,
                                               const void *encodedBuffer, PRESSecurityHandle dataReaderHandle,
                                               PRESSecurityHandle dataWriterHandle);
  int (*transformIncomingDataReaderSubmessage)(PRESParticipant *participant, void *plainBuffer,
                                               const void *encodedBuffer, PRESSecurityHandle dataWriterHandle,
                                               PRESSecurityHandle dataReaderHandle);
  int32_t (*getTransformedOutgoingSerializedSampleSize)(PRESParticipant *participant, int32_t serializedSize);
  PRESSecurityForwarderOperation transformOutgoingSerializedData;
  PRESSecurityForwarderOperation transformIncomingSerializedData;
  PRESSecurityForwarderOperation setLocalDataWriterInterceptorState;
  PRESSecurityForwarderOperation transformOutgoingLocalDataWriterInterceptorState;
  PRESSecurityForwarderOperation transformIncomingLocalDataWriterInterceptorState;
};
static_assert(sizeof(PRESSecurityForwarder) == 43 * sizeof(void *), "the security forwarder has 43 slots");

// Category reported by preprocessInterceptorSubmsg.
constexpr int32_t PRES_SECURE_SUBMESSAGE_CATEGORY_DATAREADER = 1;
constexpr int32_t PRES_SECURE_SUBMESSAGE_CATEGORY_DATAWRITER = 2;

// One registered service: the list node, its id, its method table and the automatic liveliness
// rates it last asked for (infinite when registered). Nodes are inserted at the front of the
// participant's service list.
struct PRESParticipantServiceNode {
  REDAInlineListNode node;
  int32_t serviceId;
  PRESService *service;
  QEXNtpTime livelinessRate;
  QEXNtpTime secureLivelinessRate;
};
static_assert(offsetof(PRESParticipantServiceNode, node) == 0, "the list node leads the service node");

// Calls f with every node of a service list in list order, until f answers false. The walk takes
// no lock: the receive and event threads walk the list while a service may still be asserted
// (inside the participant's area), and every node is published whole by its add (the acquire
// reads here pair with it). Nodes are removed only once those threads have stopped.
template <typename F>
void PRESParticipantServiceList_forEachNode(const REDAInlineList *list, F f) {
  for (REDAInlineListNode *n = REDAInlineList_getFirstAcquire(list); n != nullptr;
       n = REDAInlineListNode_getNextAcquire(n)) {
    if (!f(reinterpret_cast<PRESParticipantServiceNode *>(n))) return;
  }
}
