// The security forwarders: the one table through which the presentation participant reaches the
// security plug-in suite. Each forwarder takes the presentation participant first, finds the
// function-interface participant that owns it and its suite, checks its arguments, turns the
// presentation layer's values into the suite's forms, calls the suite and maps its answer back.
// A failed call is logged with the suite's exception text when it gave one, else with
// "!security function %s" and the operation's text.
//
// Forms the suite receives where the presentation layer's differ:
// - buffers (REDABuffer, the signature octets) as DDS_SecurityBuffer views of the same octets;
// - tokens as DDS_DataHolder copies of the presentation records;
// - a trusted state as 28 octets: the epoch (8) and the nonce (4), little-endian, then the 16
//   digest octets; set_local_participant_trusted_state gets an empty trusted-state buffer;
// - several plain buffers of an outgoing transform as one buffer holding them in order, the
//   receivers' crypto handles as an array;
// - the endpoint properties as a DDS_PropertyQosPolicy lending the presentation sequence.
#pragma once

#include "api/domain/domain_participant.h"
#include "api/domain/participant_security_hooks.h"
#include "korvane/dds_generic_message.h"
#include "korvane/dds_trust_plugins.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_types.h"
#include "presentation/values/sample_signature.h"
#include "rtps/guid.h"

// The forwarders' own messages (log group 0x8F).
extern const QEXLogMessage DDS_LOG_SECURITY_GET_s;                 // "!get %s"
// Takes one string, the missing operation's name; it is separate from the failed-call message
// because an operation that was never called leaves no exception text to log.
extern const QEXLogMessage DDS_LOG_SECURITY_OPERATION_MISSING_s;  // "security plug-in suite offers no %s: ..."

// The constant table of the 43 forwarders.
const PRESSecurityForwarder *DDS_DomainParticipantTrustPlugins_get_security_forwarderI();

// The suite of the participant that owns participant, after the lookups every forwarder makes:
// null, after the precondition of the lookup that failed, when there is none.
TrustPluginSuite *DDS_DomainParticipantTrustPlugins_lookupSuiteI(PRESParticipant *participant, const char *method,
                                                                 DDS_DomainParticipant **ddsParticipant);
// The kind of a local endpoint from the low six bits of its entity kind (MIG_RTPS_RW_TYPE_*).
DDS_Long DDS_DomainParticipantTrustPlugins_getEndpointKindI(const MIGRtpsGuid *guid);

// Slots 0 to 42.
int DDS_DomainParticipantTrustPlugins_forwardReturnIdentityHandle(PRESParticipant *participant,
                                                                  PRESSecurityHandle identityHandle);
// The token goes back apart from its identity handle. The rollback in
// participant_security_state.cpp returns the token while that handle is still held.
int DDS_DomainParticipantTrustPlugins_forwardReturnIdentityToken(PRESParticipant *participant,
                                                                 PRESIdentityToken *identityToken);
// Permissions are validated against an identity handle, so the local rollback returns this handle
// before the identity handle and after the crypto handle registered from both.
int DDS_DomainParticipantTrustPlugins_forwardReturnPermissionsHandle(PRESParticipant *participant,
                                                                     PRESSecurityHandle permissionsHandle);
// The local rollback returns this token before anything else, while the permissions handle it was
// read from is still valid.
int DDS_DomainParticipantTrustPlugins_forwardReturnPermissionsToken(PRESParticipant *participant,
                                                                    PRESPermissionsToken *permissionsToken);
// Takes the crypto handle of a participant. Readers and writers have their own forwarders, and
// since all these handles share one type the compiler will not catch a mix-up.
int DDS_DomainParticipantTrustPlugins_forwardUnregisterParticipant(PRESParticipant *participant,
                                                                   PRESSecurityHandle interceptorHandle);
// The only forwarder without a result, so a caller cannot learn from it whether the message was
// logged.
void DDS_DomainParticipantTrustPlugins_forwardLog(PRESParticipant *participant, int32_t level,
                                                  const char *plugin_class, const char *plugin_method,
                                                  const char *message);
// The result is a state, not a yes or no: under DDS Security a remote identity may also need a
// handshake message sent or awaited. The authentication request is passed as a pointer to a
// pointer, so the call can change which sample the caller holds, while the handshake message is a
// sample the caller supplies. The remote request is an untyped pointer, so its type is the
// caller's duty.
int32_t DDS_DomainParticipantTrustPlugins_forwardGetPreAuthenticatedRemoteParticipantSecurityState(
    PRESParticipant *participant, PRESSecurityHandle *remoteIdentityHandle, PRESSecurityHandle *handshakeHandle,
    PRESSecurityChannelSample **authRequestMessage, PRESSecurityChannelSample *handshakeMessage,
    const void *remoteAuthRequestMessage, PRESSecurityHandle localIdentityHandle,
    const PRESIdentityToken *remoteIdentityToken, const MIGRtpsGuidPrefix *remoteParticipantKey,
    const PRESParticipantSerializedData *localParticipantData, const PRESTrustedParticipantInfo *trustedInfo);
// The handle comes from the pre-authentication or the begin-reply forwarder and is an input to the
// handshake, authenticated-state and trusted-state calls, so return it only after the last of
// them.
int DDS_DomainParticipantTrustPlugins_forwardReturnHandshakeHandle(PRESParticipant *participant,
                                                                   PRESSecurityHandle handshakeHandle);
// Runs on the handshake's handle and needs the local identity, permissions and crypto handles to
// exist already. It yields the remote permissions and crypto handles, the shared secret and an
// interceptor state. Despite its name, remotePermissionsToken is an int32_t, not a token record.
int DDS_DomainParticipantTrustPlugins_forwardGetAuthenticatedRemoteParticipantSecurityState(
    PRESParticipant *participant, PRESSecurityHandle *remotePermissionsHandle, PRESSecurityHandle *sharedSecretHandle,
    PRESSecurityHandle *remoteInterceptorHandle, PRESSecurityChannelSample **interceptorState,
    PRESSecurityHandle handshakeHandle, PRESSecurityHandle remoteIdentityHandle,
    PRESSecurityHandle localPermissionsHandle, const PRESParticipantParameter *participantParameter,
    PRESSecurityHandle localIdentityHandle, PRESSecurityHandle localInterceptorHandle,
    const PRESParticipantSecurity *attributes, int32_t remotePermissionsToken,
    const MIGRtpsGuidPrefix *remoteParticipantKey);
// Registering a matched remote endpoint takes this handle as input, so it must outlive the last
// such registration.
int DDS_DomainParticipantTrustPlugins_forwardReturnSharedSecretHandle(PRESParticipant *participant,
                                                                      PRESSecurityHandle sharedSecretHandle);
// Only the local identity handle is needed, as the state describes this participant; checking a
// remote one also takes the handshake handle.
int DDS_DomainParticipantTrustPlugins_forwardSetLocalParticipantTrustedState(PRESParticipant *participant,
                                                                             PRESSecurityHandle localIdentityHandle,
                                                                             const PRESTrustedState *trustedState);
// In the 28 octets the epoch fills 0 to 7, the nonce 8 to 11 and the digest 12 to 27. A nonce of
// 0x01020304 is laid out as 04 03 02 01 on any host, so peers of different byte order present the
// same octets.
int DDS_DomainParticipantTrustPlugins_forwardVerifyRemoteParticipantTrustedState(
    PRESParticipant *participant, PRESSecurityHandle remoteIdentityHandle, PRESSecurityHandle handshakeHandle,
    const PRESTrustedState *trustedState);
// Slots 12 and 13: participant_security_hooks.h.
int DDS_DomainParticipantTrustPlugins_forwardVerifyPrivateSignature(PRESParticipant *participant,
                                                                    const PRESSecurityOctets *signedData,
                                                                    const PRESSecurityOctets *signature,
                                                                    PRESSecurityHandle remoteIdentityHandle);
// Yields a bit mask where the suite has a record of separate flags;
// DDS_EndpointTrustAttributes_toSecAttributes builds the same form for local endpoints.
int DDS_DomainParticipantTrustPlugins_forwardGetEndpointAttributes(PRESParticipant *participant,
                                                                   uint32_t *attributes,
                                                                   PRESSecurityHandle permissionsHandle,
                                                                   const MIGRtpsGuid *guid, const char *topicName,
                                                                   int32_t endpointKind);
// Takes a reader's crypto handle; a writer's would compile here too, as the handle type does not
// tell them apart.
int DDS_DomainParticipantTrustPlugins_forwardUnregisterDataReader(PRESParticipant *participant,
                                                                  PRESSecurityHandle interceptorHandle);
// The writer's counterpart of the call above, with the same need to pass the right kind of handle.
int DDS_DomainParticipantTrustPlugins_forwardUnregisterDataWriter(PRESParticipant *participant,
                                                                  PRESSecurityHandle interceptorHandle);
// The remote reader's GUID is passed beside its subscription data, and both are const, so the
// check cannot alter what discovery recorded.
int DDS_DomainParticipantTrustPlugins_forwardCheckRemoteDataReader(PRESParticipant *participant,
                                                                   PRESSecurityHandle permissionsHandle,
                                                                   const MIGRtpsGuid *remoteGuid,
                                                                   const PRESPsSubscriptionParameter *subscriptionData);
// As for a remote reader, but judged on publication data, because here the remote side writes.
int DDS_DomainParticipantTrustPlugins_forwardCheckRemoteDataWriter(PRESParticipant *participant,
                                                                   PRESSecurityHandle permissionsHandle,
                                                                   const MIGRtpsGuid *remoteGuid,
                                                                   const PRESPsPublicationParameter *publicationData);
// Used when the remote side opened the handshake, so the initiator is the remote identity and the
// replier the local one. Both handles have one type, and swapping them would compile. The
// handshake handle is an output here.
int32_t DDS_DomainParticipantTrustPlugins_forwardBeginHandshakeReply(
    PRESParticipant *participant, PRESSecurityHandle *handshakeHandle, PRESSecurityChannelSample *handshakeMessageOut,
    const PRESSecurityChannelSample *handshakeMessageIn, PRESSecurityHandle initiatorIdentityHandle,
    PRESSecurityHandle replierIdentityHandle, const MIGRtpsGuidPrefix *remoteParticipantKey,
    const PRESParticipantSerializedData *localParticipantData);
// Continues a handshake that already has a handle, passed by value. Do not read the result as a
// boolean: an exchange that still awaits a message has neither succeeded nor failed.
int32_t DDS_DomainParticipantTrustPlugins_forwardProcessHandshake(PRESParticipant *participant,
                                                                  PRESSecurityChannelSample *handshakeMessageOut,
                                                                  const PRESSecurityChannelSample *handshakeMessageIn,
                                                                  PRESSecurityHandle handshakeHandle,
                                                                  const MIGRtpsGuidPrefix *remoteParticipantKey);
// The handle is the whole result, with no separate status. The property sequence is lent, not
// copied, so it must stay unchanged during the call.
PRESSecurityHandle DDS_DomainParticipantTrustPlugins_forwardRegisterLocalDataReader(
    PRESParticipant *participant, PRESSecurityHandle participantInterceptorHandle,
    const PRESPropertyQosPolicy *endpointProperties);
// The participant must have its own crypto handle first, since the writer is registered under it;
// the properties are lent as for a reader.
PRESSecurityHandle DDS_DomainParticipantTrustPlugins_forwardRegisterLocalDataWriter(
    PRESParticipant *participant, PRESSecurityHandle participantInterceptorHandle,
    const PRESPropertyQosPolicy *endpointProperties);
// Serves remote readers and writers alike, with remoteEndpointType telling which. The remote
// participant's crypto handle and the shared secret are outputs of the authenticated-state
// forwarder, which therefore has to run first.
PRESSecurityHandle DDS_DomainParticipantTrustPlugins_forwardRegisterMatchedRemoteEndpoint(
    PRESParticipant *participant, PRESSecurityHandle localInterceptorHandle,
    PRESSecurityHandle remoteParticipantInterceptorHandle, PRESSecurityHandle sharedSecretHandle,
    int32_t remoteEndpointType);
// The local endpoint's handle comes first, then the remote one's; the type given is that of the
// remote endpoint, not the local.
int DDS_DomainParticipantTrustPlugins_forwardCheckMatchPermissions(PRESParticipant *participant,
                                                                   PRESSecurityHandle localEndpointPermissionsHandle,
                                                                   PRESSecurityHandle remoteEndpointPermissionsHandle,
                                                                   int32_t remoteEndpointType);
// Both handles belong to participants, local first. The state is const, so the caller's sample is
// only read.
int DDS_DomainParticipantTrustPlugins_forwardSetRemoteParticipantInterceptorState(
    PRESParticipant *participant, PRESSecurityHandle localInterceptorHandle, PRESSecurityHandle remoteInterceptorHandle,
    const PRESSecurityChannelSample *interceptorState);
// The remote side is a writer, so localInterceptorHandle is that of a local reader.
int DDS_DomainParticipantTrustPlugins_forwardSetRemoteDataWriterInterceptorState(
    PRESParticipant *participant, PRESSecurityHandle localInterceptorHandle, PRESSecurityHandle remoteInterceptorHandle,
    const PRESSecurityChannelSample *interceptorState);
// The mirror case: the remote side is a reader, so the local handle is that of a writer.
int DDS_DomainParticipantTrustPlugins_forwardSetRemoteDataReaderInterceptorState(
    PRESParticipant *participant, PRESSecurityHandle localInterceptorHandle, PRESSecurityHandle remoteInterceptorHandle,
    const PRESSecurityChannelSample *interceptorState);
// The state is untyped, so caller and suite must agree on its type. Keep each handle with the GUID
// of the same side.
int DDS_DomainParticipantTrustPlugins_forwardAssertLocalEndpointInterceptorState(
    PRESParticipant *participant, void *state, PRESSecurityHandle localHandle, PRESSecurityHandle remoteHandle,
    const MIGRtpsGuid *localGuid, const MIGRtpsGuid *remoteGuid);
// Three plain buffers of 24, 16 and 60 octets reach the suite as one of 100, in that order. The
// pointer carries no length, so bufferCount must match the array.
int DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingDataWriterSubmessage(
    PRESParticipant *participant, REDABuffer *transformedSubmessage, const REDABuffer *outgoingSubmessageBuffers,
    int bufferCount, PRESSecurityHandle sendingHandle, REDAInlineList *receivingHandles);
// Kept apart from the writer's form because a reader's submessages, such as ACKNACK, travel to
// writers: the sending handle is a reader's and the receiving ones are writers'.
int DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingDataReaderSubmessage(
    PRESParticipant *participant, REDABuffer *transformedSubmessage, const REDABuffer *outgoingSubmessageBuffers,
    int bufferCount, PRESSecurityHandle sendingHandle, REDAInlineList *receivingHandles);
// Works on a whole RTPS message, so the sending and receiving handles are those of participants,
// not of endpoints.
int DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingRtpsMessage(
    PRESParticipant *participant, REDABuffer *transformedMessage, const REDABuffer *outgoingMessageBuffers,
    int bufferCount, PRESSecurityHandle sendingHandle, REDAInlineList *receivingHandles);
// The receiving handle comes before the sending one, the reverse of the outgoing calls. The
// messages are untyped pointers, so a wrong type would still compile.
int DDS_DomainParticipantTrustPlugins_forwardTransformIncomingRtpsMessage(
    PRESParticipant *participant, void *transformedMessage, const void *incomingMessage,
    PRESSecurityHandle receivingParticipantHandle, PRESSecurityHandle sendingParticipantHandle);
// Comes before the two incoming submessage transforms. Only the participants' handles are known at
// this point; the category and endpoint handles it yields let the caller pick the writer or the
// reader transform and supply its arguments.
int DDS_DomainParticipantTrustPlugins_forwardPreprocessInterceptorSubmsg(
    PRESParticipant *participant, int32_t *category, PRESSecurityHandle *dataWriterHandle,
    PRESSecurityHandle *dataReaderHandle, const void *encodedSubmessage, PRESSecurityHandle receivingParticipantHandle,
    PRESSecurityHandle sendingParticipantHandle);
// For a submessage sent by a writer: the sending handle is the remote writer's and the receiving
// one the local reader's.
int DDS_DomainParticipantTrustPlugins_forwardTransformIncomingDataWriterSubmessage(
    PRESParticipant *participant, void *transformedSubmessage, const void *incomingSubmessage,
    PRESSecurityHandle receivingHandle, PRESSecurityHandle sendingHandle);
// For a submessage sent by a reader, so the roles swap: the sending handle is the remote reader's
// and the receiving one the local writer's.
int DDS_DomainParticipantTrustPlugins_forwardTransformIncomingDataReaderSubmessage(
    PRESParticipant *participant, void *transformedSubmessage, const void *incomingSubmessage,
    PRESSecurityHandle receivingHandle, PRESSecurityHandle sendingHandle);
// Takes no crypto handle, so the answer cannot be made specific to one writer. It lets room be
// reserved before the data is transformed.
int32_t DDS_DomainParticipantTrustPlugins_forwardGetTransformedOutgoingSerializedSampleSize(
    PRESParticipant *participant, int32_t serializedSampleSize);
// Has no list of receivers, unlike the submessage and message transforms, so the result is not
// made for particular readers.
int DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingSerializedData(
    PRESParticipant *participant, REDABuffer *transformedSerializedData, const REDABuffer *outgoingSerializedDataBuffers,
    int bufferCount, PRESSecurityHandle senderHandle);
// Takes typed buffers where the other incoming transforms take untyped ones, but keeps their order
// of receiving handle first.
int DDS_DomainParticipantTrustPlugins_forwardTransformIncomingSerializedData(PRESParticipant *participant,
                                                                             REDABuffer *transformedData,
                                                                             const REDABuffer *incomingData,
                                                                             PRESSecurityHandle receivingHandle,
                                                                             PRESSecurityHandle sendingHandle);
// Only a local handle is involved, since the state belongs to the writer itself and not to a
// pairing with a reader.
int DDS_DomainParticipantTrustPlugins_forwardSetLocalDataWriterInterceptorState(PRESParticipant *participant,
                                                                                PRESSecurityHandle localInterceptorHandle,
                                                                                void *interceptorState);
// Turns a writer's state into octets under transformationKey; the next forwarder goes the other
// way.
int DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingLocalDataWriterInterceptorState(
    PRESParticipant *participant, REDABuffer *serializedInterceptorState, void *interceptorState,
    const REDABuffer *transformationKey);
// The serialized state is const here because it is the input, while interceptorState receives the
// result.
int DDS_DomainParticipantTrustPlugins_forwardTransformIncomingLocalDataWriterInterceptorState(
    PRESParticipant *participant, const REDABuffer *serializedInterceptorState, void *interceptorState,
    const REDABuffer *transformationKey);
