// The security plug-in suite: the record a security library's create function fills, and the
// operations the participant calls in it. A participant whose properties hold
// "com.qex.serv.load_plugin" binds the create function, creates the suite and checks that every
// required operation is present; afterwards it reaches the suite only through this record.
//
// Every operation takes its own plug-in record first and a DDS_SecurityException last (zeroed by
// the caller; a message that is not null describes a failure). Handles are opaque pointer-sized
// values owned by the suite, given back through the matching return_ operation; tokens are data
// holders filled by the suite and given back the same way. Each plug-in record starts with two
// pointer-sized words the participant does not use. The library holding the suite, once loaded,
// stays loaded until the process ends.
#pragma once

#include <stdint.h>

#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_data_holder.h"
#include "korvane/dds_domain_participant.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_security_support.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

// The operations below take these records through pointers, so naming them is enough here; code
// that reads their members needs the header that defines them.
struct DDS_DomainParticipantQos;
struct DDS_DataWriterQos;
struct DDS_DataReaderQos;
struct DDS_TopicQos;
struct DDS_PartitionQosPolicy;
struct DDS_ParticipantBuiltinTopicData;
struct DDS_PublicationBuiltinTopicData;
struct DDS_SubscriptionBuiltinTopicData;

extern "C" {

// What a failed operation reports: two codes and a text (null: no failure described).
struct DDS_SecurityException {
  // Because the caller zeroes the record, a call that reports nothing leaves both codes at 0, and
  // a record reused for a second call must be zeroed again or it still shows the first failure.
  DDS_Long code;
  DDS_Long minor_code;
  // This pointer tells whether a failure was described. An operation can fail and leave it null,
  // so the operation's own result decides success and the text must be tested for null before it
  // is printed.
  const char *message;
};

// Opaque handles of the suite.
typedef void *DDS_IdentityHandle;
// All seven handle names are aliases of void *, so the compiler accepts one kind where another is
// expected; argument order has to be checked by eye at the call.
typedef void *DDS_PermissionsHandle;
typedef void *DDS_HandshakeHandle;
typedef void *DDS_SharedSecretHandle;
// The three crypto handle kinds come from the interceptor's register_ operations, for local and
// remote entities alike, and are given back through its unregister_ operations instead of a
// return_ one.
typedef void *DDS_ParticipantCryptoHandle;
typedef void *DDS_DatawriterCryptoHandle;
typedef void *DDS_DatareaderCryptoHandle;

// Tokens.
typedef DDS_DataHolder DDS_IdentityToken;
// The six token names are one and the same type, so nothing but the name shows which plug-in
// filled a token, and that plug-in has to take it back: identity and handshake tokens go to
// authentication, permissions tokens to access control.
typedef DDS_DataHolder DDS_PermissionsToken;
typedef DDS_DataHolder DDS_PermissionsCredentialToken;
typedef DDS_DataHolder DDS_AuthRequestMessageToken;
typedef DDS_DataHolder DDS_HandshakeMessageToken;
typedef DDS_DataHolder DDS_AuthenticatedPeerCredentialToken;

// The answer of the identity and handshake operations.
typedef DDS_Long DDS_ValidationResult_t;
// Success is 0 here, while the DDS_Boolean operations answer non-zero for success. Compare with
// these names; a plain truth test on the result would take failure for success.
#define DDS_VALIDATION_OK 0
#define DDS_VALIDATION_FAILED 1
// Neither accepted nor refused: the same call is to be made again later with the same arguments.
#define DDS_VALIDATION_PENDING_RETRY 2
// The remote identity was accepted so far and the local side is the one to start, with
// begin_handshake_request.
#define DDS_VALIDATION_PENDING_HANDSHAKE_REQUEST 3
// The next step depends on a message from the other side. After validate_remote_identity that
// message goes to begin_handshake_reply; once a handshake handle exists it goes to
// process_handshake.
#define DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE 4
// The handshake is complete on this side, but message_out still holds a message the other side
// needs. Treating this like DDS_VALIDATION_OK and not sending it would leave the peer waiting.
#define DDS_VALIDATION_OK_FINAL_MESSAGE 5

// A run of bytes: its length, then where they are (for outputs the length is the capacity on
// entry and the bytes written on return).
struct DDS_SecurityBuffer {
  // For an output the field changes meaning during the call: a buffer offered with length 256 that
  // receives 120 bytes comes back with length 120. Set the capacity again before reusing the
  // buffer, or the next call sees room for 120 bytes.
  DDS_Long length;
  char *pointer;
};

// The participant's protection, as access control answers it: five one-byte flags.
struct DDS_ParticipantTrustAttributes {
  // This flag loosens while the four after it tighten. A record of zeros therefore admits no
  // unauthenticated participants, yet asks for no access, RTPS, discovery or liveliness protection
  // either.
  DDS_Boolean allow_unauthenticated_participants;
  DDS_Boolean is_access_protected;
  DDS_Boolean is_rtps_protected;
  DDS_Boolean is_discovery_protected;
  DDS_Boolean is_liveliness_protected;
};

// An endpoint's protection: four one-byte flags, then the payload protection kind.
struct DDS_EndpointTrustAttributes {
  DDS_Boolean is_read_protected;
  DDS_Boolean is_write_protected;
  DDS_Boolean is_discovery_protected;
  DDS_Boolean is_submessage_protected;
  // The four one-byte flags fill the first four bytes, so this 4-byte value follows at offset 4
  // without padding and the record takes 8 bytes. A fifth flag would push it to offset 8 and break
  // agreement with libraries built for the present layout.
  DDS_Long payload_protection_kind;
};

// Endpoint kinds given to get_endpoint_sec_attributes.
#define DDS_TRUST_ENDPOINT_KIND_READER 1
// Kinds start at 1, so a zeroed or unset kind matches neither a reader nor a writer.
#define DDS_TRUST_ENDPOINT_KIND_WRITER 2

// The names are declared ahead so that pointers to them can be used anywhere below.
// TrustPluginSuite holds the four plug-in records by value, which is why it has to be defined
// after all of them.
struct TrustLoggingPlugin;
struct TrustInterceptorPlugin;
struct TrustAuthenticationPlugin;
struct TrustAccessControlPlugin;
struct TrustPluginSuite;

// The smallest of the four records. As in the others, the position of a member is the contract
// with the loaded library: the participant calls whatever pointer lies at that offset, so members
// must not be reordered, and a removed one has to leave its word behind.
struct TrustLoggingPlugin {
  void *_reserved[2];
  // Level is passed as a plain number and the two texts follow as message, then category; both are
  // const char *, so swapping them compiles.
  DDS_Boolean (*log)(TrustLoggingPlugin *self, DDS_Long level, const char *message, const char *category,
                     DDS_SecurityException *ex);
  // Keeps its word so that set_domain_participant stays the fifth of the six words; dropping it
  // would shift the two operations after it and fail the size check below.
  void *_unused;
  // Gives the logging plug-in the participant it works for. The pointer is not const, so the
  // plug-in may use the participant for its own output.
  DDS_Boolean (*set_domain_participant)(TrustLoggingPlugin *self, DDS_DomainParticipant *participant,
                                        DDS_SecurityException *ex);
  // Departs from the common form: there is no result and no exception, so a failure here cannot be
  // reported.
  void (*delete_function)(TrustLoggingPlugin *self);
};

// Handles come first: the local participant, then matched remote participants, then endpoints,
// each register_ call taking handles from earlier ones. Tokens are then exchanged, the side that
// calls a create_local_ operation sending them to the peer, which passes them to the matching
// set_remote_ operation. After that, traffic goes through the transforms: outgoing data as
// payload, then submessage, then whole RTPS message, and incoming data in the reverse order. The
// unregister_ operations end the life of a handle.
struct TrustInterceptorPlugin {
  void *_reserved[2];
  // Needs the identity from validate_local_identity and the permissions from
  // validate_local_permissions, so both must have succeeded before. The handle it answers is the
  // parent for every local endpoint registered later.
  DDS_ParticipantCryptoHandle (*register_local_participant)(TrustInterceptorPlugin *self,
                                                            DDS_IdentityHandle identity,
                                                            DDS_PermissionsHandle permissions,
                                                            const DDS_PropertyQosPolicy *properties,
                                                            DDS_SecurityException *ex);
  // Joins the results of the other two plug-ins for one peer: its identity from
  // validate_remote_identity, its permissions from validate_remote_permissions and the secret from
  // get_shared_secret. The handshake therefore has to be complete before this call.
  DDS_ParticipantCryptoHandle (*register_matched_remote_participant)(
      TrustInterceptorPlugin *self, DDS_ParticipantCryptoHandle local_participant,
      DDS_IdentityHandle remote_identity, DDS_PermissionsHandle remote_permissions,
      DDS_SharedSecretHandle shared_secret, DDS_SecurityException *ex);
  // The security attributes travel as one 32-bit value, not as the DDS_EndpointTrustAttributes
  // record that access control fills, so a caller has to convert the one into the other.
  DDS_DatawriterCryptoHandle (*register_local_datawriter)(TrustInterceptorPlugin *self,
                                                          DDS_ParticipantCryptoHandle participant,
                                                          const DDS_PropertyQosPolicy *properties,
                                                          DDS_UnsignedLong security_attributes,
                                                          DDS_SecurityException *ex);
  // Registers the peer's reader against one local writer, so a remote reader matched by two local
  // writers gets two handles. The relay_only flag is the answer check_remote_datareader gave for
  // that reader, which puts the access check before this registration.
  DDS_DatareaderCryptoHandle (*register_matched_remote_datareader)(
      TrustInterceptorPlugin *self, DDS_DatawriterCryptoHandle local_writer,
      DDS_ParticipantCryptoHandle remote_participant, DDS_SharedSecretHandle shared_secret,
      DDS_Boolean relay_only, DDS_SecurityException *ex);
  // The reader's counterpart of register_local_datawriter, with the same parent handle and the
  // same 32-bit form of the attributes.
  DDS_DatareaderCryptoHandle (*register_local_datareader)(TrustInterceptorPlugin *self,
                                                          DDS_ParticipantCryptoHandle participant,
                                                          const DDS_PropertyQosPolicy *properties,
                                                          DDS_UnsignedLong security_attributes,
                                                          DDS_SecurityException *ex);
  // The mirror of register_matched_remote_datareader, keyed by a local reader. It has no
  // relay_only argument because check_remote_datawriter gives no such answer.
  DDS_DatawriterCryptoHandle (*register_matched_remote_datawriter)(
      TrustInterceptorPlugin *self, DDS_DatareaderCryptoHandle local_reader,
      DDS_ParticipantCryptoHandle remote_participant, DDS_SharedSecretHandle shared_secret,
      DDS_SecurityException *ex);
  // Takes local and remote participant handles alike, since both registrations answer the same
  // handle type. Unregister the endpoints made from a participant handle before the participant
  // itself, as they were registered on top of it.
  DDS_Boolean (*unregister_participant)(TrustInterceptorPlugin *self, DDS_ParticipantCryptoHandle handle,
                                        DDS_SecurityException *ex);
  // Serves handles from register_local_datawriter and from register_matched_remote_datawriter; the
  // handle itself has to tell the suite which it is.
  DDS_Boolean (*unregister_datawriter)(TrustInterceptorPlugin *self, DDS_DatawriterCryptoHandle handle,
                                       DDS_SecurityException *ex);
  // Likewise for both origins of a reader handle: register_local_datareader and
  // register_matched_remote_datareader.
  DDS_Boolean (*unregister_datareader)(TrustInterceptorPlugin *self, DDS_DatareaderCryptoHandle handle,
                                       DDS_SecurityException *ex);
  // Fills tokens with what the remote participant needs to decode RTPS messages from the local
  // one. The sequence belongs to the suite's bookkeeping until it goes back through
  // return_interceptor_state.
  DDS_Boolean (*create_local_participant_interceptor_state)(TrustInterceptorPlugin *self, DDS_DataHolderSeq *tokens,
                                                            DDS_ParticipantCryptoHandle local_participant,
                                                            DDS_ParticipantCryptoHandle remote_participant,
                                                            DDS_SecurityException *ex);
  // The receiving half: tokens that the remote participant created and sent. They come last here
  // but directly after self in the create operation, so the two argument lists are not
  // interchangeable.
  DDS_Boolean (*set_remote_participant_interceptor_state)(TrustInterceptorPlugin *self,
                                                          DDS_ParticipantCryptoHandle local_participant,
                                                          DDS_ParticipantCryptoHandle remote_participant,
                                                          const DDS_DataHolderSeq *tokens, DDS_SecurityException *ex);
  // First step of the writer to reader exchange. Writer W on one participant creates tokens for
  // reader R; they are sent to R's participant, which calls
  // set_remote_datawriter_interceptor_state with R as the local reader and W as the remote writer.
  DDS_Boolean (*create_local_datawriter_interceptor_state)(TrustInterceptorPlugin *self, DDS_DataHolderSeq *tokens,
                                                           DDS_DatawriterCryptoHandle local_writer,
                                                           DDS_DatareaderCryptoHandle remote_reader,
                                                           DDS_SecurityException *ex);
  // Has to succeed before this reader can decode what the remote writer protects. Tokens can
  // arrive before the match is made locally, in which case there is no remote_writer handle yet to
  // apply them to.
  DDS_Boolean (*set_remote_datawriter_interceptor_state)(TrustInterceptorPlugin *self,
                                                         DDS_DatareaderCryptoHandle local_reader,
                                                         DDS_DatawriterCryptoHandle remote_writer,
                                                         const DDS_DataHolderSeq *tokens, DDS_SecurityException *ex);
  // Readers send protected submessages too, such as acknowledgements, so the exchange also runs
  // from reader to writer.
  DDS_Boolean (*create_local_datareader_interceptor_state)(TrustInterceptorPlugin *self, DDS_DataHolderSeq *tokens,
                                                           DDS_DatareaderCryptoHandle local_reader,
                                                           DDS_DatawriterCryptoHandle remote_writer,
                                                           DDS_SecurityException *ex);
  // Applied on the writer's side with what the remote reader created;
  // transform_incoming_datareader_submessage depends on it.
  DDS_Boolean (*set_remote_datareader_interceptor_state)(TrustInterceptorPlugin *self,
                                                         DDS_DatawriterCryptoHandle local_writer,
                                                         DDS_DatareaderCryptoHandle remote_reader,
                                                         const DDS_DataHolderSeq *tokens, DDS_SecurityException *ex);
  // Gives a local writer its own earlier state, with no remote party involved. Tokens of this kind
  // are what transform_incoming_local_datawriter_interceptor_state restores from a durable
  // history.
  DDS_Boolean (*set_local_datawriter_interceptor_state)(TrustInterceptorPlugin *self,
                                                        DDS_DatawriterCryptoHandle local_writer,
                                                        const DDS_DataHolderSeq *tokens, DDS_SecurityException *ex);
  // Takes back token sequences the suite filled, whichever kind of entity they were made for. The
  // sequence is not const because its contents are released, so nothing in it may be used
  // afterwards.
  DDS_Boolean (*return_interceptor_state)(TrustInterceptorPlugin *self, DDS_DataHolderSeq *tokens,
                                          DDS_SecurityException *ex);
  // A local writer's own tokens protected with key for a durable writer history: serialized has
  // its capacity as its length on entry (0 with a null pointer asks for the size) and the octets
  // written on return.
  DDS_Boolean (*transform_outgoing_local_datawriter_interceptor_state)(TrustInterceptorPlugin *self,
                                                                       DDS_SecurityBuffer *serialized,
                                                                       DDS_DataHolderSeq *tokens,
                                                                       const DDS_SecurityBuffer *key,
                                                                       DDS_SecurityException *ex);
  // The reverse: tokens from serialized, protected with key.
  DDS_Boolean (*transform_incoming_local_datawriter_interceptor_state)(TrustInterceptorPlugin *self,
                                                                       const DDS_SecurityBuffer *serialized,
                                                                       DDS_DataHolderSeq *tokens,
                                                                       const DDS_SecurityBuffer *key,
                                                                       DDS_SecurityException *ex);
  // Protects the serialized sample alone, the innermost layer. The output comes before the input,
  // as in all the transforms; no reader is named, so one encoded payload serves all the writer's
  // readers.
  DDS_Boolean (*transform_outgoing_serialized_data)(TrustInterceptorPlugin *self, DDS_SecurityBuffer *encoded,
                                                    const DDS_SecurityBuffer *plain,
                                                    DDS_DatawriterCryptoHandle local_writer,
                                                    DDS_SecurityException *ex);
  // The second outgoing layer, covering a whole submessage. The remote readers are an array of
  // handles with its length passed separately, so the count must not exceed the entries in the
  // array.
  DDS_Boolean (*transform_outgoing_datawriter_submessage)(TrustInterceptorPlugin *self, DDS_SecurityBuffer *encoded,
                                                          const DDS_SecurityBuffer *plain,
                                                          DDS_DatawriterCryptoHandle local_writer,
                                                          const DDS_DatareaderCryptoHandle *remote_readers,
                                                          DDS_Long remote_reader_count, DDS_SecurityException *ex);
  // The same layer for submessages a reader sends; the roles swap, with one local reader and an
  // array of remote writers.
  DDS_Boolean (*transform_outgoing_datareader_submessage)(TrustInterceptorPlugin *self, DDS_SecurityBuffer *encoded,
                                                          const DDS_SecurityBuffer *plain,
                                                          DDS_DatareaderCryptoHandle local_reader,
                                                          const DDS_DatawriterCryptoHandle *remote_writers,
                                                          DDS_Long remote_writer_count, DDS_SecurityException *ex);
  // The outermost layer: it takes a finished message whose payloads and submessages may already be
  // encoded, so it has to run last before sending.
  DDS_Boolean (*transform_outgoing_rtps_message)(TrustInterceptorPlugin *self, DDS_SecurityBuffer *encoded,
                                                 const DDS_SecurityBuffer *plain,
                                                 DDS_ParticipantCryptoHandle local_participant,
                                                 const DDS_ParticipantCryptoHandle *remote_participants,
                                                 DDS_Long remote_participant_count, DDS_SecurityException *ex);
  // Sets category to 2 for a datawriter submessage, 3 for a datareader submessage (any other value
  // drops the submessage), and the crypto handles of the writer and reader concerned.
  DDS_Boolean (*preprocess_interceptor_submsg)(TrustInterceptorPlugin *self, DDS_DatawriterCryptoHandle *writer,
                                               DDS_DatareaderCryptoHandle *reader, DDS_Long *category,
                                               const DDS_SecurityBuffer *encoded,
                                               DDS_ParticipantCryptoHandle local_participant,
                                               DDS_ParticipantCryptoHandle remote_participant,
                                               DDS_SecurityException *ex);
  // The first step on receipt, undoing the outermost layer. It works with participant handles
  // because the endpoints concerned are not known until the submessages inside have been examined.
  DDS_Boolean (*transform_incoming_rtps_message)(TrustInterceptorPlugin *self, DDS_SecurityBuffer *plain,
                                                 const DDS_SecurityBuffer *encoded,
                                                 DDS_ParticipantCryptoHandle local_participant,
                                                 DDS_ParticipantCryptoHandle remote_participant,
                                                 DDS_SecurityException *ex);
  // Chosen when preprocess_interceptor_submsg sets category 2. That call supplies the two handles:
  // the local reader as its reader output and the remote writer as its writer output.
  DDS_Boolean (*transform_incoming_datawriter_submessage)(TrustInterceptorPlugin *self, DDS_SecurityBuffer *plain,
                                                          const DDS_SecurityBuffer *encoded,
                                                          DDS_DatareaderCryptoHandle local_reader,
                                                          DDS_DatawriterCryptoHandle remote_writer,
                                                          DDS_SecurityException *ex);
  // Chosen for category 3. Here the local side is the writer and the remote side the reader, the
  // reverse of the datawriter case, so the handles from the preprocess call change places.
  DDS_Boolean (*transform_incoming_datareader_submessage)(TrustInterceptorPlugin *self, DDS_SecurityBuffer *plain,
                                                          const DDS_SecurityBuffer *encoded,
                                                          DDS_DatawriterCryptoHandle local_writer,
                                                          DDS_DatareaderCryptoHandle remote_reader,
                                                          DDS_SecurityException *ex);
  // The last step on receipt, after the message and submessage layers are off. It reverses
  // transform_outgoing_serialized_data and names the reader, which the outgoing call has no need
  // to.
  DDS_Boolean (*transform_incoming_serialized_data)(TrustInterceptorPlugin *self, DDS_SecurityBuffer *plain,
                                                    const DDS_SecurityBuffer *encoded,
                                                    DDS_DatareaderCryptoHandle local_reader,
                                                    DDS_DatawriterCryptoHandle remote_writer,
                                                    DDS_SecurityException *ex);
  // Tells how much room the encoded form of a sample needs, so it is asked before
  // transform_outgoing_serialized_data. If the answer for 1000 plain bytes were 1060, the encoded
  // buffer would have to enter that call with a length of at least 1060.
  DDS_Long (*get_transformed_outgoing_serialized_sample_size)(TrustInterceptorPlugin *self, DDS_Long plain_size,
                                                              DDS_DatawriterCryptoHandle local_writer,
                                                              DDS_SecurityException *ex);
};

// Proves who the participants are, in three stages. The local identity is validated and its token
// announced; a remote token is validated into a remote identity handle; then a handshake between
// the two yields the shared secret and the peer's credential. Optional operations may be null and
// must be tested before a call, unlike the rest, whose presence is checked when the suite is
// created.
struct TrustAuthenticationPlugin {
  void *_reserved[2];
  // The candidate key is an input and the adjusted key an output: the suite may bind the
  // participant's GUID to its identity, and from then on the participant has to use the adjusted
  // one. This comes before every operation that takes a local identity handle.
  DDS_ValidationResult_t (*validate_local_identity)(TrustAuthenticationPlugin *self, DDS_IdentityHandle *identity,
                                                    DDS_GUID_t *adjusted_participant_key, DDS_DomainId_t domain_id,
                                                    const DDS_DomainParticipantQos *qos,
                                                    const DDS_GUID_t *candidate_participant_key,
                                                    DDS_SecurityException *ex);
  // Fills the token that is announced to other participants, who pass it to their
  // validate_remote_identity. It goes back through return_identity_token.
  DDS_Boolean (*get_identity_token)(TrustAuthenticationPlugin *self, DDS_IdentityToken *token,
                                    DDS_IdentityHandle identity, DDS_SecurityException *ex);
  // Carries access control's results into authentication so the handshake can present them. It
  // therefore runs after get_permissions_credential_token and get_permissions_token and before the
  // first handshake. Both tokens are const here and still have to be returned to access control.
  DDS_Boolean (*set_permissions_credential_and_token)(TrustAuthenticationPlugin *self, DDS_IdentityHandle identity,
                                                      const DDS_PermissionsCredentialToken *credential,
                                                      const DDS_PermissionsToken *permissions,
                                                      DDS_SecurityException *ex);
  // The result decides which side starts: DDS_VALIDATION_PENDING_HANDSHAKE_REQUEST makes this side
  // call begin_handshake_request, DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE makes it wait for the
  // peer's. The local request token is an output to be sent, the remote one an input received from
  // the peer.
  DDS_ValidationResult_t (*validate_remote_identity)(TrustAuthenticationPlugin *self,
                                                     DDS_IdentityHandle *remote_identity,
                                                     DDS_AuthRequestMessageToken *local_auth_request,
                                                     const DDS_AuthRequestMessageToken *remote_auth_request,
                                                     DDS_IdentityHandle local_identity,
                                                     const DDS_IdentityToken *remote_identity_token,
                                                     const DDS_GUID_t *remote_participant_key,
                                                     DDS_SecurityException *ex);
  // Optional.
  DDS_Boolean (*begin_auth_request)(TrustAuthenticationPlugin *self, DDS_AuthRequestMessageToken *request,
                                    DDS_IdentityHandle local_identity, DDS_SecurityException *ex);
  // Optional.
  DDS_Boolean (*process_auth_request)(TrustAuthenticationPlugin *self, const DDS_AuthRequestMessageToken *request,
                                      DDS_IdentityHandle remote_identity, DDS_SecurityException *ex);
  // Starts the exchange on the initiating side, where initiator is the local identity and replier
  // the remote one. Typically this answers 4 with a first message, the peer's
  // begin_handshake_reply answers 4 with a second, process_handshake here answers 5 with a third,
  // and the peer's process_handshake answers 0.
  DDS_ValidationResult_t (*begin_handshake_request)(TrustAuthenticationPlugin *self, DDS_HandshakeHandle *handshake,
                                                    DDS_HandshakeMessageToken *message_out,
                                                    DDS_IdentityHandle initiator, DDS_IdentityHandle replier,
                                                    const DDS_SecurityBuffer *local_participant_data,
                                                    DDS_SecurityException *ex);
  // The replying side's start. The identity arguments keep the same order, but now initiator is
  // the remote identity and replier the local one; passing them by local and remote instead would
  // swap the roles.
  DDS_ValidationResult_t (*begin_handshake_reply)(TrustAuthenticationPlugin *self, DDS_HandshakeHandle *handshake,
                                                  DDS_HandshakeMessageToken *message_out,
                                                  const DDS_HandshakeMessageToken *message_in,
                                                  DDS_IdentityHandle initiator, DDS_IdentityHandle replier,
                                                  const DDS_SecurityBuffer *local_participant_data,
                                                  DDS_SecurityException *ex);
  // Continues a handshake either side has begun. Whether message_out must be sent follows from the
  // result: with 4 or 5 there is a message for the peer, with 0 there is none.
  DDS_ValidationResult_t (*process_handshake)(TrustAuthenticationPlugin *self, DDS_HandshakeMessageToken *message_out,
                                              const DDS_HandshakeMessageToken *message_in,
                                              DDS_HandshakeHandle handshake, DDS_SecurityException *ex);
  // Takes back the message_out tokens of the three handshake operations, after they have been
  // sent.
  DDS_Boolean (*return_handshake_message_token)(TrustAuthenticationPlugin *self, DDS_HandshakeMessageToken *token,
                                                DDS_SecurityException *ex);
  // Available once the handshake has succeeded. The token feeds validate_remote_permissions, so it
  // must be kept until that call is done.
  DDS_Boolean (*get_authenticated_peer_credential_token)(TrustAuthenticationPlugin *self,
                                                         DDS_AuthenticatedPeerCredentialToken *token,
                                                         DDS_HandshakeHandle handshake, DDS_SecurityException *ex);
  // Answers the secret as an opaque handle, so the participant can pass it to the interceptor's
  // register_matched_remote_ operations without seeing the key material.
  DDS_SharedSecretHandle (*get_shared_secret)(TrustAuthenticationPlugin *self, DDS_HandshakeHandle handshake,
                                              DDS_SecurityException *ex);
  DDS_Boolean (*return_sharedsecret_handle)(TrustAuthenticationPlugin *self, DDS_SharedSecretHandle handle,
                                            DDS_SecurityException *ex);
  DDS_Boolean (*return_authenticated_peer_credential_token)(TrustAuthenticationPlugin *self,
                                                            DDS_AuthenticatedPeerCredentialToken *token,
                                                            DDS_SecurityException *ex);
  DDS_Boolean (*return_identity_token)(TrustAuthenticationPlugin *self, DDS_IdentityToken *token,
                                       DDS_SecurityException *ex);
  // Ends the handshake. Fetch the shared secret and the peer credential first, since both are
  // reached through this handle.
  DDS_Boolean (*return_handshake_handle)(TrustAuthenticationPlugin *self, DDS_HandshakeHandle handle,
                                         DDS_SecurityException *ex);
  // Takes local and remote identity handles alike. Return one after the handles derived from it,
  // such as its handshakes and permissions, because those were made from it.
  DDS_Boolean (*return_identity_handle)(TrustAuthenticationPlugin *self, DDS_IdentityHandle handle,
                                        DDS_SecurityException *ex);
  // Optional.
  DDS_Boolean (*set_local_participant_trusted_state)(TrustAuthenticationPlugin *self, DDS_IdentityHandle local_identity,
                                                     const DDS_SecurityBuffer *participant_data,
                                                     DDS_SecurityBuffer *trusted_state, DDS_SecurityException *ex);
  // Optional.
  DDS_Boolean (*verify_remote_participant_trusted_state)(TrustAuthenticationPlugin *self,
                                                         DDS_IdentityHandle remote_identity,
                                                         const DDS_SecurityBuffer *participant_data,
                                                         const DDS_SecurityBuffer *trusted_state,
                                                         DDS_SecurityException *ex);
  // Optional.
  DDS_Long (*get_max_private_signature_size)(TrustAuthenticationPlugin *self, DDS_IdentityHandle local_identity,
                                             DDS_SecurityException *ex);
  // Optional.
  DDS_Boolean (*private_sign)(TrustAuthenticationPlugin *self, DDS_IdentityHandle local_identity,
                              DDS_SecurityBuffer *signature, const DDS_SecurityBuffer *data,
                              DDS_SecurityException *ex);
  // Optional.
  DDS_Boolean (*verify_private_signature)(TrustAuthenticationPlugin *self, DDS_IdentityHandle remote_identity,
                                          const DDS_SecurityBuffer *signature, const DDS_SecurityBuffer *data,
                                          DDS_SecurityException *ex);
  // Optional.
  DDS_Boolean (*set_remote_participant_info)(TrustAuthenticationPlugin *self, DDS_IdentityHandle remote_identity,
                                             const DDS_TrustedParticipantInfo *info, DDS_SecurityException *ex);
};

// Decides what an authenticated participant may do. Permissions handles come from the two
// validate_ operations, and the check_ operations answer yes or no for one handle and one action:
// creating something locally, accepting something remote, or matching two endpoints. The attribute
// operations then say how much protection the interceptor has to apply.
struct TrustAccessControlPlugin {
  void *_reserved[2];
  // The second argument is reserved and always null.
  DDS_PermissionsHandle (*validate_local_permissions)(TrustAccessControlPlugin *self, DDS_IdentityHandle identity,
                                                      void *reserved, DDS_SecurityException *ex);
  DDS_Boolean (*return_permissions_handle)(TrustAccessControlPlugin *self, DDS_PermissionsHandle handle,
                                           DDS_SecurityException *ex);
  // Runs on the handle from validate_local_permissions, before the participant takes part in the
  // domain; a refusal should stop its creation.
  DDS_Boolean (*check_create_participant)(TrustAccessControlPlugin *self, DDS_PermissionsHandle permissions,
                                          DDS_DomainId_t domain_id, const DDS_DomainParticipantQos *qos,
                                          DDS_SecurityException *ex);
  // The token made here is announced, and a peer uses it in validate_remote_permissions. The
  // credential token from the next operation is a separate one, handed to the authentication
  // plug-in.
  DDS_Boolean (*get_permissions_token)(TrustAccessControlPlugin *self, DDS_PermissionsToken *token,
                                       DDS_PermissionsHandle permissions, DDS_SecurityException *ex);
  DDS_Boolean (*get_permissions_credential_token)(TrustAccessControlPlugin *self,
                                                  DDS_PermissionsCredentialToken *token,
                                                  DDS_PermissionsHandle permissions, DDS_SecurityException *ex);
  DDS_Boolean (*return_permissions_token)(TrustAccessControlPlugin *self, DDS_PermissionsToken *token,
                                          DDS_SecurityException *ex);
  DDS_Boolean (*return_permissions_credential_token)(TrustAccessControlPlugin *self,
                                                     DDS_PermissionsCredentialToken *token,
                                                     DDS_SecurityException *ex);
  // Comes after the handshake, because the credential is what
  // get_authenticated_peer_credential_token supplied. The local identity precedes the remote one,
  // and both are plain void * handles, so a swap would compile.
  DDS_PermissionsHandle (*validate_remote_permissions)(TrustAccessControlPlugin *self,
                                                       DDS_IdentityHandle local_identity,
                                                       DDS_IdentityHandle remote_identity,
                                                       const DDS_PermissionsToken *remote_permissions,
                                                       const DDS_AuthenticatedPeerCredentialToken *credential,
                                                       DDS_SecurityException *ex);
  // Takes the permissions handle of the remote participant, not the local one, and judges what
  // that peer announced about itself.
  DDS_Boolean (*check_remote_participant)(TrustAccessControlPlugin *self, DDS_PermissionsHandle permissions,
                                          DDS_DomainId_t domain_id, const DDS_ParticipantBuiltinTopicData *data,
                                          DDS_SecurityException *ex);
  // The partition is passed beside the writer's QoS because it belongs to the publisher's QoS, and
  // the rules may depend on it.
  DDS_Boolean (*check_create_datawriter)(TrustAccessControlPlugin *self, DDS_PermissionsHandle permissions,
                                         DDS_DomainId_t domain_id, const char *topic_name,
                                         const DDS_DataWriterQos *qos, const DDS_PartitionQosPolicy *partition,
                                         const void *data_tag, DDS_SecurityException *ex);
  DDS_Boolean (*check_create_datareader)(TrustAccessControlPlugin *self, DDS_PermissionsHandle permissions,
                                         DDS_DomainId_t domain_id, const char *topic_name,
                                         const DDS_DataReaderQos *qos, const DDS_PartitionQosPolicy *partition,
                                         const void *data_tag, DDS_SecurityException *ex);
  // Unlike the endpoint checks this takes no partition or data tag, since a topic has neither.
  DDS_Boolean (*check_create_topic)(TrustAccessControlPlugin *self, DDS_PermissionsHandle permissions,
                                    DDS_DomainId_t domain_id, const char *topic_name, const DDS_TopicQos *qos,
                                    DDS_SecurityException *ex);
  // Judges a discovered writer by its publication data with the remote participant's permissions,
  // before the endpoint is matched and registered with the interceptor.
  DDS_Boolean (*check_remote_datawriter)(TrustAccessControlPlugin *self, DDS_PermissionsHandle permissions,
                                         DDS_DomainId_t domain_id, const DDS_PublicationBuiltinTopicData *data,
                                         DDS_SecurityException *ex);
  // Has a second output the writer's check lacks. Even when the reader is accepted, relay_only can
  // limit it to passing data on without reading it, so the flag must be kept for
  // register_matched_remote_datareader.
  DDS_Boolean (*check_remote_datareader)(TrustAccessControlPlugin *self, DDS_PermissionsHandle permissions,
                                         DDS_DomainId_t domain_id, const DDS_SubscriptionBuiltinTopicData *data,
                                         DDS_Boolean *relay_only, DDS_SecurityException *ex);
  // Looks at a concrete pair, after both endpoints have passed their own checks. The local side
  // comes first in the handles and in the topic data.
  DDS_Boolean (*check_local_datawriter_match)(TrustAccessControlPlugin *self, DDS_PermissionsHandle writer,
                                              DDS_PermissionsHandle reader,
                                              const DDS_PublicationBuiltinTopicData *publication,
                                              const DDS_SubscriptionBuiltinTopicData *subscription,
                                              DDS_SecurityException *ex);
  // The order is turned round compared with the writer's match: the reader's handle and
  // subscription come first. The handles are of one type, so copying the argument order from the
  // writer's call would compile and check the wrong roles.
  DDS_Boolean (*check_local_datareader_match)(TrustAccessControlPlugin *self, DDS_PermissionsHandle reader,
                                              DDS_PermissionsHandle writer,
                                              const DDS_SubscriptionBuiltinTopicData *subscription,
                                              const DDS_PublicationBuiltinTopicData *publication,
                                              DDS_SecurityException *ex);
  // The RTPS, discovery and liveliness flags describe the participant as a whole; settings for
  // single topics come from get_endpoint_sec_attributes.
  DDS_Boolean (*get_participant_sec_attributes)(TrustAccessControlPlugin *self,
                                                DDS_ParticipantTrustAttributes *attributes,
                                                DDS_PermissionsHandle permissions, DDS_DomainId_t domain_id,
                                                DDS_SecurityException *ex);
  // Asked by topic name and endpoint kind, so the reader and the writer of one topic can get
  // different protection.
  DDS_Boolean (*get_endpoint_sec_attributes)(TrustAccessControlPlugin *self, DDS_EndpointTrustAttributes *attributes,
                                             DDS_PermissionsHandle permissions, const char *topic_name,
                                             DDS_Long endpoint_kind, DDS_SecurityException *ex);
};

// The suite: its four plug-ins and the function that destroys it.
struct TrustPluginSuite {
  // The records are embedded, not pointed to, so a suite is one block and a plug-in's self is an
  // address inside it. With 8-byte pointers the interceptor starts at byte 48, authentication at
  // 296, access control at 496 and delete_function at 656.
  TrustLoggingPlugin logging;
  TrustInterceptorPlugin interceptor;
  TrustAuthenticationPlugin authentication;
  TrustAccessControlPlugin access_control;
  // Destroys the whole suite, including the four embedded records, so all handles and tokens have
  // to be given back before it runs.
  void (*delete_function)(TrustPluginSuite *self);
};

// Two reserved words, three operations and the unused word make 6. A wrong size stops the build,
// but exchanging two operations keeps the size, so the order still needs care.
static_assert(sizeof(TrustLoggingPlugin) == 6 * sizeof(void *), "logging plug-in: 6 words");
// Two reserved words and 29 operations. An operation added here also moves authentication, access
// control and delete_function within the suite, so existing libraries would no longer match.
static_assert(sizeof(TrustInterceptorPlugin) == 31 * sizeof(void *), "interceptor plug-in: 31 words");
// Two reserved words and 23 operations, eight of them optional; an optional operation still takes
// up its word when null.
static_assert(sizeof(TrustAuthenticationPlugin) == 25 * sizeof(void *), "authentication plug-in: 25 words");
// Two reserved words and 18 operations.
static_assert(sizeof(TrustAccessControlPlugin) == 20 * sizeof(void *), "access control plug-in: 20 words");

// The create function a security library exports: it fills *suite (left null on failure) from
// the suite's own properties (prefix cut off, plus "prefix"). Its result is not used.
typedef DDS_Long (*TrustPluginSuite_CreateFunction)(TrustPluginSuite **suite, const DDS_PropertyQosPolicy *properties);

}  // extern "C"
