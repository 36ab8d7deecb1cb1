// The service's dispatch of the participant's built-in channel samples.
#include "presentation/service/channels/builtin_channel_dispatch.h"

#include <cstring>

#include "platform/log.h"
#include "presentation/participant/authentication_handshake.h"
#include "presentation/participant/locator_ping_channel.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_crypto_tokens.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/security_channel.h"
#include "presentation/pres_log.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/channels/builtin_channel_forwarder.h"
#include "presentation/service/channels/tracked_sample_event.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/service/remote/remote_locator_loss.h"
#include "presentation/service/topic_queries/remote_topic_queries.h"
#include "protocol/facade.h"

namespace {

// Submodule passed with every log line and precondition here; M below is used only to build the
// message ids.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

// The suffix of each message name spells its format arguments in order: s for a string, d for a
// decimal, x for a hexadecimal number. RECEIVED_SAMPLE_sd therefore takes the channel name first
// and the service id second. Change the text, the suffix and the emitting call together, since the
// arguments are matched to the format by position only.
const QEXLogMessage RECEIVED_SAMPLE_sd = {QEXLog_makeId(M, 8, 0x7A0), "received sample for builtin channel %s(%d)\n"};
const QEXLogMessage UNKNOWN_SERVICE_REQUEST_d = {QEXLog_makeId(M, 8, 0x7A1), "Received unknown service request %d\n"};
const QEXLogMessage UNKNOWN_CHANNEL_s = {QEXLog_makeId(M, 8, 0x7A2),
                                         "Received unknown builtin channel topic name %s\n"};
const QEXLogMessage DISPATCH_FAILURE_s = {QEXLog_makeId(M, 8, 0x7A3), "Failed to dispatch %s request\n"};
const QEXLogMessage RECEIVED_SECURITY_xxxxxxs = {
    QEXLog_makeId(M, 8, 0x7A6),
    "[Local Participant: %x %x %x] [Remote Participant: %x %x %x] security: received %s\n"};
const QEXLogMessage RECEIVED_ENDPOINT_SECURITY_xxxxxxxxs = {
    QEXLog_makeId(M, 8, 0x7A7),
    "[Local Participant: %x %x %x | Local Endpoint: %x] [Remote Participant: %x %x %x | Remote Endpoint: %x] "
    "security: received %s\n"};
const QEXLogMessage NOT_SUPPORTED_SERVICE_ID_ds = {QEXLog_makeId(M, 8, 0x7A8), "not supported serviceId %d (%s)\n"};
// The ten arguments are the local prefix, the prefix the message claims, the kind of message, and
// the prefix of the writer that really delivered it. FOREIGN_DESTINATION has the same shape, but
// ends with the addressed participant.
const QEXLogMessage FOREIGN_SOURCE_xxxxxxsxxx = {
    QEXLog_makeId(M, 8, 0x7A9),
    "[Local Participant: %x %x %x] [Remote Participant: %x %x %x] security: dropped %s: its writer belongs to "
    "participant %x %x %x\n"};
const QEXLogMessage FOREIGN_DESTINATION_xxxxxxsxxx = {
    QEXLog_makeId(M, 8, 0x7AA),
    "[Local Participant: %x %x %x] [Remote Participant: %x %x %x] security: dropped %s addressed to participant "
    "%x %x %x\n"};
const QEXLogMessage FOREIGN_ENDPOINT_xxxxxxxxxx = {
    QEXLog_makeId(M, 8, 0x7AB),
    "[Local Participant: %x %x %x] [Remote Participant: %x %x %x] security: dropped endpoint key material of "
    "remote endpoint %x %x %x %x, not an endpoint of the sending participant\n"};
const QEXLogMessage FOREIGN_REACHABILITY_xxxxxx = {
    QEXLog_makeId(M, 8, 0x7AC),
    "dropped a locator reachability report naming participant (0x%x,0x%x,0x%x) sent by participant "
    "(0x%x,0x%x,0x%x)\n"};

const QEXLogMessage UNSECURED_REACHABILITY_xxxx = {
    QEXLog_makeId(M, 8, 0x7AD),
    "dropped a locator reachability report of participant (0x%x,0x%x,0x%x) sent by its writer 0x%x: it reports "
    "only through its secure service-request writer\n"};

// Both channel names are compared with strcmp, so case matters and the square brackets belong to
// the second name. The second is also what the forwarder is given to pick the transformation.
constexpr const char *SERVICE_REQUEST_CHANNEL = "DDSServiceRequest";
constexpr const char *GENERIC_MESSAGE_CHANNEL = "[ParticipantGenericMessage]";
// These ids have a meaning only on the service-request channel. On the generic message channel the
// same serviceId parameter carries a PRES_SECURITY_CHANNEL_ value instead, so an id must never be
// interpreted before the channel is known.
constexpr int32_t SERVICE_REQUEST_TOPIC_QUERY = 1;
constexpr int32_t SERVICE_REQUEST_LOCATOR_REACHABILITY = 2;
// Used as a bit mask rather than compared for equality.
constexpr int32_t ALIVE_INSTANCE_STATE = 1;

// A sample worth acting on: an alive instance with real data.
bool aliveWithData(const PRESSampleInfo &info) {
  // Both tests are needed: an instance state of 1 with valid_data 0 is refused because there is no
  // payload to transform, and a state of 2 is refused because 2 & 1 is 0. Callers treat a refusal
  // as a sample successfully dispatched, not as an error.
  return (info.instance_state & ALIVE_INSTANCE_STATE) != 0 && info.valid_data != 0;
}

// Gives the log text for a security service id. The default branch serves both endpoint token ids;
// the generic message handler turns away ids outside the supported range before it calls this, so
// they do not get the endpoint text. A new service id needs its own case, or it will be logged as
// endpoint key material.
const char *securityLogText(int32_t serviceId) {
  switch (serviceId) {
    case PRES_SECURITY_CHANNEL_AUTH:
      return "handshake message";
    case PRES_SECURITY_CHANNEL_AUTH_REQUEST:
      return "auth.req message";
    case PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS:
      return "participant key material";
    default:
      return "endpoint key material";
  }
}

// Whether a security message may speak for the participant its identity names: the writer that
// delivered it is that participant's, it is meant for this participant (or for no one in
// particular), and endpoint tokens come from an endpoint of that participant. Anything else is
// dropped with a remote-status line before any participant operation sees it, so that one peer
// can neither end, restart nor re-key the security session of another.
bool fromItsOwnParticipant(const PRESParticipant *participant, const PRESParticipantGenericMessage &message,
                           const PRESSampleInfo &info, int32_t serviceId, const char *method) {
  // local is this participant's own prefix, while source is only what the message claims about
  // itself. The first check ties that claim to the delivering writer, and the endpoint check
  // further down relies on it having passed.
  const MIGRtpsGuidPrefix &local = participant->_parent.guid.prefix;
  const MIGRtpsGuidPrefix &source = message.messageIdentitySource.prefix;
  if (!PRESSampleInfo_speaksForParticipant(&info, source)) {
    // The real writer's GUID is fetched only for the log line; the decision was already made from
    // the sample info.
    MIGRtpsGuid sender;
    PRESSampleInfo_getWriterGuid(&info, &sender);
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &FOREIGN_SOURCE_xxxxxxsxxx, local.hostId,
                local.appId, local.instanceId, source.hostId, source.appId, source.instanceId,
                securityLogText(serviceId), sender.prefix.hostId, sender.prefix.appId, sender.prefix.instanceId);
    return false;
  }
  const MIGRtpsGuidPrefix &destination = message.destinationParticipantGuid.prefix;
  // An unknown destination prefix means the message is addressed to no one in particular, so it
  // passes. A known prefix must equal the local one.
  if (!MIGRtpsGuidPrefix_isUnknown(destination) && !MIGRtpsGuidPrefix_equals(destination, local)) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &FOREIGN_DESTINATION_xxxxxxsxxx,
                local.hostId, local.appId, local.instanceId, source.hostId, source.appId, source.instanceId,
                securityLogText(serviceId), destination.hostId, destination.appId, destination.instanceId);
    return false;
  }
  const MIGRtpsGuid &endpoint = message.sourceEndpointGuid;
  // The source endpoint is examined only for the two endpoint token ids, so the other messages
  // pass whatever that field holds. Only the prefix is compared: the object id may name any
  // endpoint of the sender. The inner parentheses are required, because && binds tighter than ||.
  if ((serviceId == PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS ||
       serviceId == PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS) &&
      !MIGRtpsGuidPrefix_equals(endpoint.prefix, source)) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &FOREIGN_ENDPOINT_xxxxxxxxxx, local.hostId,
                local.appId, local.instanceId, source.hostId, source.appId, source.instanceId,
                endpoint.prefix.hostId, endpoint.prefix.appId, endpoint.prefix.instanceId, endpoint.objectId);
    return false;
  }
  return true;
}

// Whether the reporting participant's reports must come through the secure service-request
// writer: authentication is on here and it announced an identity, so its locator ping channel
// reports only through that writer and a report on the plain one cannot be its own.
bool reportsOnlySecurely(PRESParticipant *participant, const MIGRtpsGuidPrefix &prefix, bool *secure,
                         REDAWorker *worker, const char *method) {
  *secure = false;
  // The return value says whether the question could be answered, and the answer itself is in
  // secure. With authentication off it is answered without touching the table: true, with secure
  // left false.
  if (!PRESParticipant_isAuthenticationEnabled(participant)) return true;
  // The cursor belongs to the calling worker. Failing to start it is a real error and returns
  // false, unlike a participant that is simply not found, which returns true with secure false.
  REDACursor *cursor = PRESParticipantTable_startCursor(participant->remoteParticipantCursorPerWorker, worker, method,
                                                        "remoteParticipant", false);
  if (cursor == nullptr) return false;
  if (REDACursor_gotoKeyEqual(cursor, nullptr, &prefix)) {
    // The record is read only while the cursor stands on it, and just the result of the null test
    // is kept. No pointer into the table outlives the finish below.
    const auto *ro = static_cast<const PRESRemoteParticipantRO *>(REDACursor_getReadOnlyArea(cursor));
    *secure = ro != nullptr && ro->identityTokenSample != nullptr;
  }
  // Reached whether or not the participant was found, so a cursor that was started is always
  // finished.
  REDACursor_finish(cursor);
  return true;
}

// Endpoint crypto tokens: a tracked copy of the sample, owned by the crypto tokens event once it
// is posted, given back at once when it cannot be.
int postEndpointCryptoTokens(PRESPsService *service, int32_t serviceId, void *sample, const char *method) {
  // The callback joins the copied sample with its service id to form the event's storage.
  // serviceId is captured by value, so the callback does not depend on this function's parameter.
  // The result becomes the dispatch result, so a failed copy or post reaches the caller as 0.
  return PRESPsService_postTrackedSampleEvent(
      service, &service->eventListeners.processEndpointCryptoTokens, serviceId, sample, method,
      [serviceId](PRESSecurityChannelSample *copy) { return PRESPsServiceCryptoTokensEventStorage{serviceId, copy}; });
}

}  // namespace

// Routes first by channel name and then, for service requests, by service id. Generic messages go
// on with their id unexamined, because that handler checks the range itself.
int PRESPsService_dispatchBuiltinChannelSample(PRESService *me, void *outValue, const char *channelTopicName,
                                               int32_t serviceId, void *reserved, void *sample, void *sampleInfo,
                                               REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_dispatchBuiltinChannelSample";
  // The third macro argument is the violation, not the requirement: when it is true, the function
  // leaves with 0.
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, channelTopicName == nullptr, "channelTopicName == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRESPsService *service = PRESPsService_fromService(me);
  // Only cast and handed on, never dereferenced here. The reachability and generic message
  // handlers do not write it either, so on those paths the return value is the only result a
  // caller gets.
  auto *failReason = static_cast<int *>(outValue);
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &RECEIVED_SAMPLE_sd, channelTopicName,
              serviceId);
  int ok = 1;
  if (std::strcmp(channelTopicName, SERVICE_REQUEST_CHANNEL) == 0) {
    if (serviceId == SERVICE_REQUEST_LOCATOR_REACHABILITY) {
      ok = PRESPsService_dispatchLocatorReachabilitySample(service, failReason, channelTopicName, serviceId, reserved,
                                                           sample, sampleInfo, worker);
    } else if (serviceId == SERVICE_REQUEST_TOPIC_QUERY) {
      ok = PRESPsService_dispatchReceivedTopicQuerySample(service, failReason, channelTopicName, serviceId, sample,
                                                          sampleInfo, worker);
    } else {
      // An unknown request id, like an unknown channel below, is warned about but counts as
      // dispatched. Returning 0 would report a failure for a sample this service merely does not
      // understand.
      PRES_logWarning(SUB, METHOD, &UNKNOWN_SERVICE_REQUEST_d, serviceId);
      return 1;
    }
  } else if (std::strcmp(channelTopicName, GENERIC_MESSAGE_CHANNEL) == 0) {
    ok = PRESPsService_dispatchParticipantGenericMessageSample(service, failReason, channelTopicName, serviceId,
                                                               reserved, sample, sampleInfo, worker);
  } else {
    PRES_logWarning(SUB, METHOD, &UNKNOWN_CHANNEL_s, channelTopicName);
    return 1;
  }
  if (!ok) {
    // This line adds the channel name to whatever the handler logged, so one failure can produce
    // two error lines.
    PRES_logError(SUB, METHOD, &DISPATCH_FAILURE_s, channelTopicName);
    return 0;
  }
  return 1;
}

// Works in four steps: transform the sample into a report, check who sent it, apply it, and give
// the loan back. Once the preconditions have passed there must be no early return before the last
// step, because the report may hold nodes taken from the pool. The branches therefore only set
// result and fall through.
int PRESPsService_dispatchLocatorReachabilitySample(PRESPsService *service, int *failReason,
                                                    const char *channelTopicName, int32_t serviceId,
                                                    void * /*reserved*/, void *sample, void *sampleInfo,
                                                    REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_dispatchLocatorReachabilitySample";
  PRES_precondition(SUB, METHOD, service == nullptr, "service == (0)", return 0);
  PRES_precondition(SUB, METHOD, sample == nullptr, "sample == (0)", return 0);
  PRES_precondition(SUB, METHOD, sampleInfo == nullptr, "sampleInfo == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, serviceId != SERVICE_REQUEST_LOCATOR_REACHABILITY, "serviceId != 2", return 0);
  // Both callbacks are required up front. With a transformation but no way to return the loan,
  // borrowed nodes could not go back to the pool.
  const PRESPsServiceBuiltinChannelForwarder *forwarder = service->_builtinChannelForwarder;
  PRES_precondition(SUB, METHOD,
                    forwarder == nullptr || forwarder->transformSampleToPres == nullptr ||
                        forwarder->returnPresSampleLoan == nullptr,
                    "the service's built-in channel forwarder cannot transform samples", return 0);
  REDAFastBufferPool *pool = service->pools.locatorBufferPool;
  PRESLocatorReachabilitySample report{};
  // The list has to be a valid empty list even if the transformation never runs, because the loan
  // is returned on that path too.
  REDAInlineList_init(&report.reachableLocatorList.list);
  const auto &info = *static_cast<const PRESSampleInfo *>(sampleInfo);
  PRESParticipant *participant = service->_participant;
  // Starts as failure, so an error branch only has to log. Success and every deliberate drop set
  // it to 1.
  int result = 0;
  // The ping channel is only tested for null here and not used. Without one, this participant does
  // not ping locators and has no use for the report.
  if (participant == nullptr || participant->_locatorPingChannel.load(std::memory_order_acquire) == nullptr ||
      !aliveWithData(info)) {
    result = 1;
  } else if (!forwarder->transformSampleToPres(channelTopicName, serviceId, pool, &report, sample)) {
    PRES_logError(SUB, METHOD, &PRES_PS_SERVICE_BUILTIN_CHANNEL_TRANSFORM_FAILURE_s, channelTopicName);
  } else {
    // A report only speaks for the participant whose writer sent it: another participant could
    // otherwise mark every locator of a third one unreachable and cut its traffic.
    MIGRtpsGuid sender;
    // The sender is needed twice: its prefix for the log line of a foreign report, and its object
    // id to tell the secure writer from the plain one.
    PRESSampleInfo_getWriterGuid(&info, &sender);
    const MIGRtpsGuidPrefix &named = report.participantGuid.prefix;
    bool secure = false;
    // The order of these branches matters. Ownership comes first, so the table lookup is made for
    // the participant that really sent the report, and the sender's object id is known to be one
    // of that participant's own writers.
    if (!PRESSampleInfo_speaksForParticipant(&info, named)) {
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &FOREIGN_REACHABILITY_xxxxxx,
                  named.hostId, named.appId, named.instanceId, sender.prefix.hostId, sender.prefix.appId,
                  sender.prefix.instanceId);
      result = 1;
    } else if (!reportsOnlySecurely(participant, named, &secure, worker, METHOD)) {
      // A lookup that fails leaves result at 0: it is unknown whether the secure writer was
      // required, so the report is not applied.
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "look up reporting participant");
    } else if (secure && sender.objectId != PRES_SERVICE_REQUEST_SECURE_WRITER_OID) {
      // Example: authentication is on and the participant's record holds an identity token, so
      // secure is true. A report from any writer other than the secure service-request one is then
      // dropped with result 1. With authentication off, secure stays false and the same report is
      // applied.
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &UNSECURED_REACHABILITY_xxxx,
                  named.hostId, named.appId, named.instanceId, sender.objectId);
      result = 1;
    } else if (!PRESPsService_dispatchLocatorReachability(service, failReason, &report.participantGuid,
                                                          &report.reachableLocatorList, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "dispatch");
    } else {
      result = 1;
    }
  }
  // The report goes back whatever became of it, also when it was not looked at.
  if (!forwarder->returnPresSampleLoan(channelTopicName, serviceId, pool, &report)) {
    // A failed return overrides result. A report already applied with result 1 still ends as 0,
    // and the locator updates it made are not undone.
    PRES_logError(SUB, METHOD, &PRES_PS_SERVICE_BUILTIN_CHANNEL_RETURN_LOAN_FAILURE_s, channelTopicName);
    return 0;
  }
  return result;
}

int PRESPsService_dispatchLocatorReachability(PRESPsService *service, int * /*failReason*/,
                                              const MIGRtpsGuid *participantGuid,
                                              QEXNetioDestinationList *reachableLocatorList, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_dispatchLocatorReachability";
  PRES_precondition(SUB, METHOD, service == nullptr || participantGuid == nullptr || reachableLocatorList == nullptr,
                    "service == (0) || participantGuid == (0) || reachableLocatorList == (0)", return 0);
  const MIGRtpsGuidPrefix &p = participantGuid->prefix;
  // This line is printed directly rather than through a message template, so the log level has to
  // be tested by hand.
  if (QEXLog_gate(&PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL)) {
    QEXLog_printf("Dispatching locator reachability change for participant  (0x%x,0x%x,0x%x)\n", p.hostId, p.appId,
                  p.instanceId);
  }
  // Readers go first. If they fail, the writers are not touched; if the writers fail afterwards,
  // the readers keep their update. A 0 can therefore mean a half-applied report.
  if (!PRESPsService_updateRemoteReadersLocatorsLossProbability(service, &p, reachableLocatorList, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "update readers locator reachability");
    return 0;
  }
  if (!PRESPsService_updateRemoteWritersLocatorLossProbability(service, &p, reachableLocatorList, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "update writers locator reachability");
    return 0;
  }
  return 1;
}

int PRESPsService_dispatchParticipantGenericMessageSample(PRESPsService *service, int * /*failReason*/,
                                                          const char *channelTopicName, int32_t serviceId,
                                                          void * /*reserved*/, void *sample, void *sampleInfo,
                                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_dispatchParticipantGenericMessageSample";
  PRES_precondition(SUB, METHOD, channelTopicName == nullptr, "channelTopicName == (0)", return 0);
  PRES_precondition(SUB, METHOD, sample == nullptr, "sample == (0)", return 0);
  PRES_precondition(SUB, METHOD, sampleInfo == nullptr, "sampleInfo == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  const auto &info = *static_cast<const PRESSampleInfo *>(sampleInfo);
  // Tested before the service and the forwarder, so a sample without data is accepted with 1 even
  // when those are missing, and the transformation never sees one.
  if (!aliveWithData(info)) return 1;
  PRES_precondition(SUB, METHOD, service == nullptr, "service == (0)", return 0);
  const PRESPsServiceBuiltinChannelForwarder *forwarder = service->_builtinChannelForwarder;
  // Only the transformation is required here; the reachability handler also needs the loan's
  // return, which this channel does not use.
  PRES_precondition(SUB, METHOD, forwarder == nullptr || forwarder->transformSampleToPres == nullptr,
                    "the service's built-in channel forwarder cannot transform samples", return 0);
  // The transformation gets a null pool and the channel constant; channelTopicName serves only the
  // log. It also runs before the id range is checked, so an unsupported id whose transformation
  // fails ends as 0 rather than as the warning below.
  PRESParticipantGenericMessage message{};
  // The presentation form borrows the sample's own storage: no loan goes back on this channel.
  if (!forwarder->transformSampleToPres(GENERIC_MESSAGE_CHANNEL, serviceId, nullptr, &message, sample)) {
    PRES_logError(SUB, METHOD, &PRES_PS_SERVICE_BUILTIN_CHANNEL_TRANSFORM_FAILURE_s, channelTopicName);
    return 0;
  }
  PRESParticipant *participant = service->_participant;
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  // The range test relies on the numeric order of the security channel ids, with the handshake
  // lowest and the datareader tokens highest. An id added outside these bounds is refused here
  // until they are changed.
  if (serviceId < PRES_SECURITY_CHANNEL_AUTH || serviceId > PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS) {
    PRES_logWarning(SUB, METHOD, &NOT_SUPPORTED_SERVICE_ID_ds, serviceId, "UNKNOWN");
    return 1;
  }
  // Must stay ahead of the handlers and the event post below, since none of those calls repeats
  // the check here. A dropped message returns 1 because dropping it is a completed dispatch.
  if (!fromItsOwnParticipant(participant, message, info, serviceId, METHOD)) return 1;
  const MIGRtpsGuidPrefix &local = participant->_parent.guid.prefix;
  // This is the same storage that message borrows from, viewed in its received form. The handlers
  // get both views, and message must not be used once the sample is gone.
  const auto *received = static_cast<const PRESSecurityChannelSample *>(sample);
  // Also depends on the order of the ids: the three participant-level messages come before the two
  // endpoint token ids. The participant-level ones are handled directly in this call, the endpoint
  // ones are posted as an event.
  if (serviceId <= PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS) {
    const MIGRtpsGuidPrefix &source = message.messageIdentitySource.prefix;
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &RECEIVED_SECURITY_xxxxxxs, local.hostId,
                local.appId, local.instanceId, source.hostId, source.appId, source.instanceId,
                securityLogText(serviceId));
    // The handlers' own failures are theirs to log; the sample was dispatched.
    if (serviceId == PRES_SECURITY_CHANNEL_AUTH) {
      PRESParticipant_processHandshake(participant, &info, &message, received, worker);
    } else if (serviceId == PRES_SECURITY_CHANNEL_AUTH_REQUEST) {
      PRESParticipant_processAuthRequest(participant, &info, &message, received, worker);
    } else {
      // Reached only for participant crypto tokens, as the range test and the two branches above
      // leave no other id.
      PRESParticipant_processParticipantCryptoTokens(participant, &message, received, worker);
    }
    return 1;
  }
  // Both endpoint GUIDs are printed as the message carries them, whereas the participant-level
  // line prints this participant's own prefix. The prefix of from has already been matched to the
  // sender.
  const MIGRtpsGuid &to = message.destinationEndpointGuid;
  const MIGRtpsGuid &from = message.sourceEndpointGuid;
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &RECEIVED_ENDPOINT_SECURITY_xxxxxxxxs,
              to.prefix.hostId, to.prefix.appId, to.prefix.instanceId, to.objectId, from.prefix.hostId,
              from.prefix.appId, from.prefix.instanceId, from.objectId, securityLogText(serviceId));
  // The received sample is passed on, not message, because the event needs a copy that outlives
  // this call while message only borrows. Unlike the participant-level handlers, whose outcome is
  // ignored, this result is returned.
  return postEndpointCryptoTokens(service, serviceId, sample, METHOD);
}
