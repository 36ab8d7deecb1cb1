/*
 * Tells the services about the fixed endpoints a remote participant has for authentication, key
 * exchange and service requests, whose GUIDs follow from its prefix and known entity ids. Each
 * entry point checks its arguments, allocates an EndpointPair, fills in topic, type, QoS and
 * metatraffic locators, and hands the wanted sides to
 * PRESParticipant_assertRemoteEndpointPairForAllServices. The parameters point into name buffers
 * inside the pair, so the pair has to live until that call returns. The fail reason starts as
 * error and keeps that value unless the assertion is reached.
 */
#include "presentation/participant/remote/secure_builtin_endpoints.h"

#include <cstdio>
#include <memory>
#include <new>

#include "containers/event_generator.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/pres_log.h"
#include "presentation/service/remote/remote_endpoint_property.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

// describe writes these numbers straight into the policies' kind and scope fields, so they have to
// keep the values those fields use.
constexpr int32_t BEST_EFFORT = 1;
constexpr int32_t RELIABLE = 2;
constexpr int32_t VOLATILE = 0;
constexpr int32_t TRANSIENT_LOCAL = 1;
constexpr int32_t TOPIC_SCOPE = 1;
constexpr uint32_t SUBMESSAGE_PROTECTED = 0x4;
constexpr QEXNtpTime INFINITE_DURATION = QEX_EVENT_TIME_INFINITE;

// The names of one remote endpoint, in buffers of the size the property's strings have.
struct EndpointNames {
  // describe cuts a longer name to 255 characters and a terminator.
  char topic[256];
  char typeName[256];
};

// Fills the fields that writer and reader parameters have in common, hence the template. The
// parameter only points to the text in names, so names has to stay alive as long as the parameter
// is used, and a later change of the buffer changes the topic the parameter shows.
template <typename Parameter>
void describe(Parameter *parameter, EndpointNames *names, const char *topic, const char *typeName,
              int32_t reliability, int32_t durability, uint32_t securityAttributes) {
  std::snprintf(names->topic, sizeof names->topic, "%s", topic);
  std::snprintf(names->typeName, sizeof names->typeName, "%s", typeName);
  parameter->topic = names->topic;
  parameter->typeName = names->typeName;
  parameter->reliabilityQosPolicy.kind = reliability;
  parameter->durabilityQosPolicy.kind = durability;
  parameter->presentationQosPolicy.accessScope = TOPIC_SCOPE;
  parameter->presentationQosPolicy.coherentAccess = 0;
  parameter->presentationQosPolicy.orderedAccess = 0;
  // The QoS defaults an announcement without them means: no deadline, an infinite lease. Left
  // zero, no local endpoint could ever match these (nothing offers a zero deadline or lease).
  parameter->deadlineQosPolicy.period = INFINITE_DURATION;
  parameter->livelinessQosPolicy.leaseDuration = INFINITE_DURATION;
  parameter->securityAttributes = securityAttributes;
}

// The remote writer and reader of one channel: properties, GUIDs and name buffers.
struct EndpointPair {
  // After describe has run, writer and reader point into the name buffers of this same object. A
  // copied pair would still point into the buffers of the first one, so the pair is passed by
  // reference or pointer.
  PRESPsRemoteWriterProperty writer;
  PRESPsRemoteReaderProperty reader;
  EndpointNames writerNames;
  EndpointNames readerNames;
  MIGRtpsGuid writerGuid;
  MIGRtpsGuid readerGuid;

  // Both properties are initialized here, before any field is described. A side that a channel
  // does not use may get entity id 0, because its GUID is then not handed on.
  EndpointPair(const MIGRtpsGuidPrefix &prefix, uint32_t writerId, uint32_t readerId) {
    PRESPsRemoteWriterProperty_initialize(&writer);
    PRESPsRemoteReaderProperty_initialize(&reader);
    writerGuid = {prefix, writerId};
    readerGuid = {prefix, readerId};
  }
};

// Both sides with the same topic, type and QoS.
void describeBoth(EndpointPair *pair, const char *topic, const char *typeName, int32_t reliability,
                  int32_t durability, uint32_t securityAttributes) {
  describe(&pair->writer.parameter, &pair->writerNames, topic, typeName, reliability, durability, securityAttributes);
  describe(&pair->reader.parameter, &pair->readerNames, topic, typeName, reliability, durability, securityAttributes);
  // Nor does a writer's sample expire (left zero, every sample would be expired at reception).
  pair->writer.parameter.lifespanQosPolicy.duration = INFINITE_DURATION;
}

// The reader's locators: the participant's metatraffic unicast and multicast lists.
bool setReaderLocators(PRESPsRemoteReaderProperty *reader, const PRESParticipantParameter *property,
                       const char *method) {
  // Both copies come before the assertion, so a list that cannot be copied ends the entry point
  // with 0 and no endpoint asserted.
  if (!PRESLocatorQosPolicy_copy(&reader->parameter.unicastLocator, &property->metatrafficUnicastLocators)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "copy metatrafficUnicastLocator");
    return false;
  }
  if (!PRESLocatorQosPolicy_copy(&reader->parameter.multicastLocator, &property->metatrafficMulticastLocators)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "copy metatrafficMulticastLocator");
    return false;
  }
  return true;
}

// Sets the fail reason before it looks at any argument, so a failed precondition here and a failed
// allocation or locator copy in the callers all report error without setting it again.
bool checkArguments(PRESParticipant *me, const MIGRtpsGuidPrefix *id, const PRESParticipantParameter *property,
                    REDAWorker *worker, int *failReason, const char *method) {
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, method, me == nullptr, "me == ((void *)0)", return false);
  PRES_precondition(SUB, method, id == nullptr, "remoteParticipantId == ((void *)0)", return false);
  PRES_precondition(SUB, method, property == nullptr, "property == ((void *)0)", return false);
  PRES_precondition(SUB, method, worker == nullptr, "worker == ((void *)0)", return false);
  return true;
}

// The endpoints whose bit is set.
int assertSides(PRESParticipant *me, int *failReason, const EndpointPair &pair, bool withWriter, bool withReader,
                REDAWorker *worker) {
  // An unwanted side goes out as a null GUID together with a null property, which the assertion
  // takes as absent; the two have to be null or set together.
  return PRESParticipant_assertRemoteEndpointPairForAllServices(
      me, failReason, withWriter ? &pair.writerGuid : nullptr, withReader ? &pair.readerGuid : nullptr,
      withWriter ? &pair.writer : nullptr, withReader ? &pair.reader : nullptr, worker);
}
}  // namespace

// Describes and asserts the remote reader alone; the writer half of the pair stays as initialized.
// The channel is best effort and carries no security attributes, because it has to work before the
// two participants share any keys.
int PRESParticipant_assertAuthenticationEndpoints(PRESParticipant *me, int *failReason,
                                                  const MIGRtpsGuidPrefix *remoteParticipantId,
                                                  const PRESParticipantParameter *property, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_assertAuthenticationEndpoints";
  if (!checkArguments(me, remoteParticipantId, property, worker, failReason, METHOD)) return 0;
  // The pair holds 1024 bytes of names beside two whole properties, so it is kept off the stack.
  // With nothrow an exhausted heap gives a null pointer, which is logged, and the unique_ptr frees
  // the pair on every return.
  std::unique_ptr<EndpointPair> pair(new (std::nothrow) EndpointPair(*remoteParticipantId, 0, PRES_STATELESS_MESSAGE_READER_ENTITY_ID));
  if (pair == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate endpoint pair");
    return 0;
  }
  describe(&pair->reader.parameter, &pair->readerNames, "DCPSParticipantStatelessMessage", "ParticipantGenericMessage",
           BEST_EFFORT, VOLATILE, PRES_ENDPOINT_SECURITY_ATTRIBUTES_UNSET);
  if (!setReaderLocators(&pair->reader, property, METHOD)) return 0;
  return assertSides(me, failReason, *pair, false, true, worker);
}

// Asserts both directions, since each participant sends its own keys and receives the other's. The
// channel is reliable, because a lost key message would leave later protected traffic unreadable,
// and its submessages are marked as protected.
int PRESParticipant_assertKeyExchangeEndpoints(PRESParticipant *me, int *failReason,
                                               const MIGRtpsGuidPrefix *remoteParticipantId,
                                               const PRESParticipantParameter *property, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_assertKeyExchangeEndpoints";
  if (!checkArguments(me, remoteParticipantId, property, worker, failReason, METHOD)) return 0;
  std::unique_ptr<EndpointPair> pair(new (std::nothrow) EndpointPair(*remoteParticipantId, PRES_VOLATILE_SECURE_MESSAGE_WRITER_ENTITY_ID,
                                             PRES_VOLATILE_SECURE_MESSAGE_READER_ENTITY_ID));
  if (pair == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate endpoint pair");
    return 0;
  }
  describeBoth(pair.get(), "DCPSParticipantVolatileMessageSecure", "ParticipantGenericMessage", RELIABLE, VOLATILE,
               SUBMESSAGE_PROTECTED);
  if (!setReaderLocators(&pair->reader, property, METHOD)) return 0;
  return assertSides(me, failReason, *pair, true, true, worker);
}

// Works in up to two rounds on one pair: first the plain endpoints that the mask announces, then
// the secure ones. A failure in the first round ends the call; a failure in the second returns 0
// while the plain endpoints stay asserted.
int PRESParticipant_assertServiceRequestEndpoints(PRESParticipant *me, int *failReason,
                                                  const MIGRtpsGuidPrefix *remoteParticipantId,
                                                  const PRESParticipantParameter *property, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_assertServiceRequestEndpoints";
  if (!checkArguments(me, remoteParticipantId, property, worker, failReason, METHOD)) return 0;
  std::unique_ptr<EndpointPair> pair(new (std::nothrow) EndpointPair(*remoteParticipantId, PRES_SERVICE_REQUEST_WRITER_ENTITY_ID,
                                             PRES_SERVICE_REQUEST_READER_ENTITY_ID));
  if (pair == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate endpoint pair");
    return 0;
  }
  // Transient local durability lets a reader that is matched late still receive requests written
  // earlier.
  describeBoth(pair.get(), "PRESServiceRequest", "DDS_ServiceRequest", RELIABLE, TRANSIENT_LOCAL,
               PRES_ENDPOINT_SECURITY_ATTRIBUTES_UNSET);
  if (!PRESLocatorQosPolicy_copy(&pair->writer.parameter.unicastLocator, &property->metatrafficUnicastLocators)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy metatrafficUnicastLocator");
    return 0;
  }
  if (!setReaderLocators(&pair->reader, property, METHOD)) return 0;
  const uint32_t mask = property->vendorBuiltinEndpointMask;
  const bool writer = (mask & PRES_VENDOR_BUILTIN_SERVICE_REQUEST_WRITER) != 0;
  const bool reader = (mask & PRES_VENDOR_BUILTIN_SERVICE_REQUEST_READER) != 0;
  // Success with nothing to assert, so the fail reason still holds error. The secure bits are not
  // consulted on this path: a mask of 0x30 alone ends here.
  if (!writer && !reader) return 1;
  if (!assertSides(me, failReason, *pair, writer, reader, worker)) return 0;
  // The secure round needs authentication enabled here and an identity token from the remote
  // participant; otherwise the plain endpoints are all there is and the call succeeds.
  if (!PRESParticipant_isAuthenticationEnabled(me) || PRESDataHolder_isEmpty(&property->identityToken)) return 1;
  // Before 5.3 the secure endpoints were announced with the plain endpoints' bits.
  const bool beforeSeparateBits = property->productVersion.major == 5 && property->productVersion.minor < 3;
  // For a 5.2 participant the mask 0x3 announces both the plain and the secure pair. From 5.3 on,
  // 0x3 means the plain pair only and 0x33 is needed for both. Any major version other than 5 is
  // read by the secure bits.
  const bool secureWriter = (mask & (beforeSeparateBits ? PRES_VENDOR_BUILTIN_SERVICE_REQUEST_WRITER
                                                        : PRES_VENDOR_BUILTIN_SECURE_SERVICE_REQUEST_WRITER)) != 0;
  const bool secureReader = (mask & (beforeSeparateBits ? PRES_VENDOR_BUILTIN_SERVICE_REQUEST_READER
                                                        : PRES_VENDOR_BUILTIN_SECURE_SERVICE_REQUEST_READER)) != 0;
  if (!secureWriter && !secureReader) return 1;
  // The second round reuses the pair: entity ids, topic and security attributes change, while type
  // name, QoS and locators stay those of the plain endpoints.
  pair->writerGuid.objectId = PRES_SECURE_SERVICE_REQUEST_WRITER_ENTITY_ID;
  pair->readerGuid.objectId = PRES_SECURE_SERVICE_REQUEST_READER_ENTITY_ID;
  // Both parameters already point at these buffers, so new text is enough to rename the topic.
  for (EndpointNames *names : {&pair->writerNames, &pair->readerNames}) {
    std::snprintf(names->topic, sizeof names->topic, "%s", "PRESServiceRequestSecure");
  }
  pair->writer.parameter.securityAttributes = SUBMESSAGE_PROTECTED;
  pair->reader.parameter.securityAttributes = SUBMESSAGE_PROTECTED;
  return assertSides(me, failReason, *pair, secureWriter, secureReader, worker);
}
