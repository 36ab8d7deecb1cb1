// The forwarders between endpoints and the suite: the security attributes of local endpoints, the
// access-control checks of discovered remote endpoints and of matches, and the interceptor's
// endpoint handles, endpoint crypto tokens and the classification of received secure submessages.
#include "api/base/api_log.h"
#include "api/builtin/publication_builtin_topic.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_security_channel.h"
#include "api/domain/participant_security_forwarders.h"
#include "api/domain/participant_security_state.h"
#include "api/domain/participant_trust_plugins.h"
#include "api/seq/property_seq.h"
#include "discovery/data/publication_data.h"
#include "discovery/data/subscription_data.h"


namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
// The RTPS entity id of a participant.
constexpr uint32_t PRES_PARTICIPANT_ENTITY_ID = 0x000001C1;

// A built-in (meta) endpoint: bit 0x80 of the entity kind.
bool isMetaEndpoint(const MIGRtpsGuid *guid) { return (guid->objectId & 0x80u) != 0; }

// Endpoint properties as the suite's policy, lending the presentation sequence for the call.
class PropertyView {
 public:
  // Wraps the caller's properties without copying them: the sequence borrows the presentation
  // layer's memory, so the properties must stay alive and unchanged for as long as the view
  // exists. The const_cast is needed because the lending function takes a non-const pointer;
  // policy() hands the result out as const again.
  explicit PropertyView(const PRESPropertyQosPolicy *properties) {
    DDS_PropertySeq_from_presentation_sequence_no_copy(&policy_.value, const_cast<PRESPropertyQosPolicy *>(properties));
  }
  // Ends the loan the constructor made. A sequence that still has ownership was not lent anything,
  // so unloan runs only when ownership is absent; the borrowed elements are detached before
  // policy_ itself is destroyed.
  ~PropertyView() {
    // An empty policy lends nothing.
    if (!DDS_PropertySeq_has_ownership(&policy_.value)) DDS_PropertySeq_unloan(&policy_.value);
  }
  // A copy would refer to the same borrowed elements and end the loan a second time, so a view
  // stays in the scope that made it.
  PropertyView(const PropertyView &) = delete;
  PropertyView &operator=(const PropertyView &) = delete;
  // The pointer leads into this object and is good only until the view goes out of scope.
  // registerLocal therefore keeps its view as a local variable across the whole plug-in call.
  const DDS_PropertyQosPolicy *policy() const { return &policy_; }

 private:
  DDS_PropertyQosPolicy policy_;
};
}  // namespace

// Fetches the security attributes of a local endpoint by one of two routes, picked from the entity
// id: a built-in endpoint is answered from its object id, a user endpoint by the access-control
// plug-in from its topic name and kind. The caller's attributes are written only after the chosen
// route has succeeded, so a return of 0 leaves them as they were.
int DDS_DomainParticipantTrustPlugins_forwardGetEndpointAttributes(PRESParticipant *participant,
                                                                   uint32_t *attributes,
                                                                   PRESSecurityHandle permissionsHandle,
                                                                   const MIGRtpsGuid *guid, const char *topicName,
                                                                   int32_t endpointKind) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardGetEndpointAttributes";
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, attributes == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, permissionsHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, guid == ((void *)0), return 0);
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return 0;
  // Value-initialised, so the attributes start from zero whichever route fills them.
  PRESEndpointSecurity security{};
  // The test looks at the lowest byte of the object id. For 0x000003C2 that byte is 0xC2, and 0xC2
  // & 0x80 is 0x80, a built-in endpoint; for 0x00000102 it is 0x02, which gives 0, a user
  // endpoint.
  if (isMetaEndpoint(guid)) {
    if (!DDS_DomainParticipantTrustPlugins_getLocalMetaEndpointSecAttributes(&security, guid->objectId)) {
      DDS_SecurityException_log(nullptr, METHOD, "get meta endpoint attributes");
      return 0;
    }
  } else {
    // The topic name is required on this route alone. The built-in route does not read it, so a
    // null name is accepted there and must not be rejected at the top of the method.
    DDSLog_precondition(SUB, METHOD, topicName == ((void *)0), return 0);
    if (!DDS_DomainParticipantTrustPlugins_getLocalUserEndpointSecAttributes(&suite->access_control, &security,
                                                                            permissionsHandle, topicName,
                                                                            endpointKind)) {
      DDS_SecurityException_log(nullptr, METHOD, "get user endpoint attributes");
      return 0;
    }
  }
  *attributes = security.endpointSecurityAttributes;
  return 1;
}

// Asks access control whether a discovered remote reader may be accepted. The discovery data is
// first turned into the DDS built-in topic sample the plug-in expects, using the subscription pool
// for the sample's buffers. Every path after the transform goes through the clean-up at the end,
// so new failure paths should set the result and fall through instead of returning early.
int DDS_DomainParticipantTrustPlugins_forwardCheckRemoteDataReader(PRESParticipant *participant,
                                                                   PRESSecurityHandle permissionsHandle,
                                                                   const MIGRtpsGuid *remoteGuid,
                                                                   const PRESPsSubscriptionParameter *subscriptionData) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardCheckRemoteDataReader";
  DDSLog_precondition(SUB, METHOD, remoteGuid == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, subscriptionData == ((void *)0), return 0);
  DDS_DomainParticipant *dds = nullptr;
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, &dds);
  if (suite == nullptr) return 0;
  // Needs no null check of its own: the lookup above returned a suite, and it does so only after
  // finding this participant's trust plug-ins.
  DDS_DomainParticipantTrustPlugins *trust = DDS_DomainParticipant_getTrustPlugins(dds);
  DISCBuiltinTopicSubscriptionData source{};
  // The wrapper merely points at the caller's parameter. The const_cast satisfies the member's
  // type, and no copy is made.
  source.parameter = const_cast<PRESPsSubscriptionParameter *>(subscriptionData);
  DDS_SubscriptionBuiltinTopicData sample;
  // Starts as a refusal. Only a positive answer from the plug-in changes it, so a failed transform
  // and a denied reader both come out as 0.
  int result = 0;
  // A failed transform is logged here and skips the plug-in, yet still reaches the finalize below,
  // since the sample may already hold buffers taken from the pool.
  if (!DDS_SubscriptionBuiltinTopicDataTransformI(&sample, &source, trust->subscriptionPool, false)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "transform disc to dds SubscriptionBuiltinTopicData");
  } else {
    TrustAccessControlPlugin *c = &suite->access_control;
    DDS_Boolean relayOnly = DDS_BOOLEAN_FALSE;
    DDS_SecurityException ex{};
    // The permissions handle is passed on as it came, without a null check here; the domain id
    // comes from the participant the lookup found.
    if (c->check_remote_datareader(c, permissionsHandle, DDS_DomainParticipant_get_domain_id(dds), &sample,
                                   &relayOnly, &ex)) {
      result = 1;
    } else {
      DDS_SecurityException_log(ex.message, METHOD, "check_remote_datareader");
    }
  }
  // Must be given the same pool the transform used, and must run while the sample still exists,
  // whether or not the check passed.
  DDS_SubscriptionBuiltinTopicDataTransform_finalize(&sample, trust->subscriptionPool);
  // The names were the discovery data's.
  sample.topic_name = nullptr;
  sample.type_name = nullptr;
  return result;
}

// The counterpart of the remote reader check, with the same steps: wrap the discovery parameter,
// transform it with the publication pool, ask access control, then return the buffers. The answer
// is 1 only if both the transform and the plug-in succeed.
int DDS_DomainParticipantTrustPlugins_forwardCheckRemoteDataWriter(PRESParticipant *participant,
                                                                   PRESSecurityHandle permissionsHandle,
                                                                   const MIGRtpsGuid *remoteGuid,
                                                                   const PRESPsPublicationParameter *publicationData) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardCheckRemoteDataWriter";
  DDSLog_precondition(SUB, METHOD, remoteGuid == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, publicationData == ((void *)0), return 0);
  DDS_DomainParticipant *dds = nullptr;
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, &dds);
  if (suite == nullptr) return 0;
  DDS_DomainParticipantTrustPlugins *trust = DDS_DomainParticipant_getTrustPlugins(dds);
  DISCBuiltinTopicPublicationData source{};
  source.parameter = const_cast<PRESPsPublicationParameter *>(publicationData);
  DDS_PublicationBuiltinTopicData sample;
  // As in the reader check, the result stays 0 until the plug-in agrees, so there is a single exit
  // after the clean-up.
  int result = 0;
  if (!DDS_PublicationBuiltinTopicDataTransformI(&sample, &source, trust->publicationPool, DDS_BOOLEAN_FALSE)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "transform disc to dds PublicationBuiltinTopicData");
  } else {
    TrustAccessControlPlugin *c = &suite->access_control;
    DDS_SecurityException ex{};
    // The exception object belongs to this call. Its message is read only when the plug-in
    // refuses, and is then logged together with the operation's name.
    if (c->check_remote_datawriter(c, permissionsHandle, DDS_DomainParticipant_get_domain_id(dds), &sample, &ex)) {
      result = 1;
    } else {
      DDS_SecurityException_log(ex.message, METHOD, "check_remote_datawriter");
    }
  }
  // Gives the sample's buffers back to the publication pool. It also follows a failed transform,
  // so buffers taken before the failure are not left out of the pool.
  DDS_PublicationBuiltinTopicDataPlugin_returnSampleBuffers(&sample, trust->publicationPool);
  // These pointers are dropped rather than freed. The writer's sample has one more of them than
  // the reader's, the locator filter's name, and all three are cleared only after the buffers went
  // back.
  sample.topic_name = nullptr;
  sample.type_name = nullptr;
  sample.locator_filter.filter_name = nullptr;
  return result;
}

// Checks whether a local endpoint may match a remote one. The type argument describes the remote
// side, so the local side is its opposite: a remote writer leads to the local datareader check, a
// remote reader to the local datawriter check. Both permissions handles are required.
int DDS_DomainParticipantTrustPlugins_forwardCheckMatchPermissions(PRESParticipant *participant,
                                                                   PRESSecurityHandle localEndpointPermissionsHandle,
                                                                   PRESSecurityHandle remoteEndpointPermissionsHandle,
                                                                   int32_t remoteEndpointType) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardCheckMatchPermissions";
  DDSLog_precondition(SUB, METHOD, localEndpointPermissionsHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, remoteEndpointPermissionsHandle == ((void *)0), return 0);
  // Every value except writer and reader is turned away here, so the conditional further down can
  // take "not a writer" to mean "a reader".
  DDSLog_precondition(SUB, METHOD,
                      (remoteEndpointType != MIG_RTPS_RW_TYPE_WRITER) && (remoteEndpointType != MIG_RTPS_RW_TYPE_READER),
                      return 0);
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return 0;
  TrustAccessControlPlugin *c = &suite->access_control;
  DDS_SecurityException ex{};
  // Both calls take the local handle first and the remote handle second. The handles have the same
  // type, so the compiler would not notice if they were swapped.
  const DDS_Boolean allowed =
      remoteEndpointType == MIG_RTPS_RW_TYPE_WRITER
          ? c->check_local_datareader_match(c, localEndpointPermissionsHandle, remoteEndpointPermissionsHandle,
                                            nullptr, nullptr, &ex)
          : c->check_local_datawriter_match(c, localEndpointPermissionsHandle, remoteEndpointPermissionsHandle,
                                            nullptr, nullptr, &ex);
  if (!allowed) {
    DDS_SecurityException_log(ex.message, METHOD, "check local endpoint match permissions");
    return 0;
  }
  return 1;
}

namespace {
// Shared body of the two local registrations. The caller's method name is passed in so that log
// lines name the public forwarder and not this helper. The result is the plug-in's endpoint
// handle, or null when either the suite lookup or the registration fails.
PRESSecurityHandle registerLocal(PRESParticipant *participant, const char *method, bool writer,
                                 PRESSecurityHandle participantInterceptorHandle,
                                 const PRESPropertyQosPolicy *endpointProperties) {
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, method, nullptr);
  if (suite == nullptr) return nullptr;
  // Declared before the plug-in call and destroyed after the return value is set, so the borrowed
  // properties are available for the whole registration and the loan ends on success and on
  // failure alike.
  const PropertyView properties(endpointProperties);
  TrustInterceptorPlugin *i = &suite->interceptor;
  DDS_SecurityException ex{};
  PRESSecurityHandle handle =
      writer ? i->register_local_datawriter(i, participantInterceptorHandle, properties.policy(), 0, &ex)
             : i->register_local_datareader(i, participantInterceptorHandle, properties.policy(), 0, &ex);
  // A null handle is the failure signal. It is logged here and still returned, so the caller sees
  // the same null as for a missing suite.
  if (handle == nullptr) {
    DDS_SecurityException_log(ex.message, method, writer ? "register local datawriter" : "register local datareader");
  }
  return handle;
}
}  // namespace

// The null checks come before the helper because PropertyView lends from the properties pointer
// without testing it. The flag false picks the datareader registration. The handle is given back
// later through forwardUnregisterDataReader.
PRESSecurityHandle DDS_DomainParticipantTrustPlugins_forwardRegisterLocalDataReader(
    PRESParticipant *participant, PRESSecurityHandle participantInterceptorHandle,
    const PRESPropertyQosPolicy *endpointProperties) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardRegisterLocalDataReader";
  DDSLog_precondition(SUB, METHOD, participantInterceptorHandle == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, endpointProperties == ((void *)0), return nullptr);
  return registerLocal(participant, METHOD, false, participantInterceptorHandle, endpointProperties);
}

// Same contract as the reader form, with true picking the datawriter registration; its handle goes
// back through forwardUnregisterDataWriter, not through the reader's slot.
PRESSecurityHandle DDS_DomainParticipantTrustPlugins_forwardRegisterLocalDataWriter(
    PRESParticipant *participant, PRESSecurityHandle participantInterceptorHandle,
    const PRESPropertyQosPolicy *endpointProperties) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardRegisterLocalDataWriter";
  DDSLog_precondition(SUB, METHOD, participantInterceptorHandle == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, endpointProperties == ((void *)0), return nullptr);
  return registerLocal(participant, METHOD, true, participantInterceptorHandle, endpointProperties);
}

// Registers a matched remote endpoint under a local endpoint's handle and returns the plug-in's
// handle for it, null on failure. Only the remote participant's handle is checked for null; the
// local handle and the shared secret reach the plug-in as given.
PRESSecurityHandle DDS_DomainParticipantTrustPlugins_forwardRegisterMatchedRemoteEndpoint(
    PRESParticipant *participant, PRESSecurityHandle localInterceptorHandle,
    PRESSecurityHandle remoteParticipantInterceptorHandle, PRESSecurityHandle sharedSecretHandle,
    int32_t remoteEndpointType) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardRegisterMatchedRemoteEndpoint";
  DDSLog_precondition(SUB, METHOD, remoteParticipantInterceptorHandle == ((void *)0), return nullptr);
  // Limits the type to writer or reader, so the choice below needs no third branch for an unknown
  // kind.
  DDSLog_precondition(SUB, METHOD,
                      (remoteEndpointType != MIG_RTPS_RW_TYPE_WRITER) && (remoteEndpointType != MIG_RTPS_RW_TYPE_READER),
                      return nullptr);
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return nullptr;
  TrustInterceptorPlugin *i = &suite->interceptor;
  DDS_SecurityException ex{};
  // The type names the remote side directly here, unlike in the match check, where it selects the
  // opposite local operation. The reader form takes one flag more, which is given as false.
  PRESSecurityHandle handle =
      remoteEndpointType == MIG_RTPS_RW_TYPE_WRITER
          ? i->register_matched_remote_datawriter(i, localInterceptorHandle, remoteParticipantInterceptorHandle,
                                                  sharedSecretHandle, &ex)
          : i->register_matched_remote_datareader(i, localInterceptorHandle, remoteParticipantInterceptorHandle,
                                                  sharedSecretHandle, DDS_BOOLEAN_FALSE, &ex);
  if (handle == nullptr) {
    DDS_SecurityException_log(ex.message, METHOD, "register matched remote endpoint");
  }
  return handle;
}

// Prepares the message that carries a local endpoint's crypto tokens to one remote endpoint. It
// can be called again with the same sample: the addressing is written each time, while the tokens
// are created only if the sample has none yet. The state pointer must really be a
// DDS_ParticipantGenericMessage, because the cast cannot check it.
int DDS_DomainParticipantTrustPlugins_forwardAssertLocalEndpointInterceptorState(
    PRESParticipant *participant, void *state, PRESSecurityHandle localHandle, PRESSecurityHandle remoteHandle,
    const MIGRtpsGuid *localGuid, const MIGRtpsGuid *remoteGuid) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardAssertLocalEndpointInterceptorState";
  DDSLog_precondition(SUB, METHOD, state == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, localHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, remoteHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, localGuid == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, remoteGuid == ((void *)0), return 0);
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return 0;
  // Derived from the local GUID alone. A participant's id 0x000001C1 ends in 0xC1, and 0xC1 & 0x3F
  // is 0x01, which is neither writer nor reader, so such a GUID is refused on the next line.
  const DDS_Long localEndpointKind = DDS_DomainParticipantTrustPlugins_getEndpointKindI(localGuid);
  DDSLog_precondition(SUB, METHOD, localEndpointKind == MIG_RTPS_RW_TYPE_UNKNOWN, return 0);
  auto *message = static_cast<DDS_ParticipantGenericMessage *>(state);
  // The message is addressed to the participant that owns the remote endpoint: the endpoint's GUID
  // prefix is kept and its entity id is replaced by the participant's.
  const MIGRtpsGuid remoteParticipant = {remoteGuid->prefix, PRES_PARTICIPANT_ENTITY_ID};
  if (!DDS_DomainParticipantTrustPluginsForwarderHelper_populateInterceptorStateSample(message, participant,
                                                                                       &remoteParticipant)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "populate interceptorState sample");
    return 0;
  }
  const bool writer = localEndpointKind == MIG_RTPS_RW_TYPE_WRITER;
  // The endpoint keys are set after the general filler has run, so its values cannot replace them.
  // They name the exact pair of endpoints the tokens are meant for.
  DDS_GUID_copy_from_pres_guid(&message->source_endpoint_key, localGuid);
  DDS_GUID_copy_from_pres_guid(&message->destination_endpoint_key, remoteGuid);
  // The class id follows the local endpoint's kind, so the receiver can tell writer tokens from
  // reader tokens. The string is set by pointer and not copied; the sample does not own it.
  message->message_class_id = const_cast<char *>(PRESSecurityChannel_getMessageClassId(
      writer ? PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS : PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS));
  // Tokens made once per sample: a filled sample only gets its addressing again.
  if (DDS_DataHolderSeq_get_length(&message->message_data) > 0) return 1;
  // Reached only with an empty token sequence. Creating tokens for a sample that already had some
  // would replace or add to what was made for this pair before.
  TrustInterceptorPlugin *i = &suite->interceptor;
  DDS_SecurityException ex{};
  const DDS_Boolean created =
      writer ? i->create_local_datawriter_interceptor_state(i, &message->message_data, localHandle, remoteHandle, &ex)
             : i->create_local_datareader_interceptor_state(i, &message->message_data, localHandle, remoteHandle, &ex);
  // On failure the sample keeps the addressing written above but has no usable tokens, so the
  // caller must look at the return value before sending it.
  if (!created) {
    DDS_SecurityException_log(ex.message, METHOD,
                              writer ? "create_local_datawriter_interceptor_state"
                                     : "create_local_datareader_interceptor_state");
    return 0;
  }
  return 1;
}

// Lets the plug-in classify a received secure submessage and find the endpoint handles it
// concerns. The plug-in writes both handles straight into the caller's variables, while the
// category passes through a local so that it can be translated to the presentation layer's
// constants.
int DDS_DomainParticipantTrustPlugins_forwardPreprocessInterceptorSubmsg(
    PRESParticipant *participant, int32_t *category, PRESSecurityHandle *dataWriterHandle,
    PRESSecurityHandle *dataReaderHandle, const void *encodedSubmessage, PRESSecurityHandle receivingParticipantHandle,
    PRESSecurityHandle sendingParticipantHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardPreprocessInterceptorSubmsg";
  DDSLog_precondition(SUB, METHOD, category == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, dataWriterHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, dataReaderHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, receivingParticipantHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, sendingParticipantHandle == ((void *)0), return 0);
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return 0;
  TrustInterceptorPlugin *i = &suite->interceptor;
  // Kept apart from the caller's category because the two sides number the categories differently
  // in type and name; the caller never sees the plug-in's raw number.
  DDS_Long pluginCategory = 0;
  DDS_SecurityException ex{};
  if (!i->preprocess_interceptor_submsg(i, dataWriterHandle, dataReaderHandle, &pluginCategory,
                                        static_cast<const DDS_SecurityBuffer *>(encodedSubmessage),
                                        receivingParticipantHandle, sendingParticipantHandle, &ex)) {
    // Uses the status form of logging, as the incoming transforms do when they pass true for
    // remoteStatus, since the failure comes from received data.
    DDS_SecurityException_logStatus(ex.message, METHOD, "preprocess interceptor submessage");
    return 0;
  }
  // The suite's categories: 2 a datawriter submessage, 3 a datareader submessage.
  switch (pluginCategory) {
    // A writer submessage is to be decoded next with the datawriter form of the incoming
    // transform.
    case 2:
      *category = PRES_SECURE_SUBMESSAGE_CATEGORY_DATAWRITER;
      return 1;
    // A reader submessage goes to the datareader form in the same way.
    case 3:
      *category = PRES_SECURE_SUBMESSAGE_CATEGORY_DATAREADER;
      return 1;
    // Any other number, 1 for example, counts as a failure: the category is cleared to 0 and the
    // method returns 0, even though the plug-in itself reported success and may have set the
    // handles.
    default:
      *category = 0;
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unexpected SecureSubmessageCategory");
      return 0;
  }
}
