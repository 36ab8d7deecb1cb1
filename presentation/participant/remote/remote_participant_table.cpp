/*
 * Keeps the table of remote participants: turns an announcement into a record, hands records back
 * as properties, and tells the built-in channels about them. An assertion first checks the ignore
 * tables, then builds a read-only area from the announcement; that area either starts a new
 * record, whose security state is then decided, or is compared with the stored one. The read-write
 * area is updated next, and only after the cursor is finished are the channels told. Sequences,
 * names and tokens in a record come from the participant's pools and its security channel, so the
 * finalizers must give them back to the same places.
 */
#include "presentation/participant/remote/remote_participant_table.h"

#include <cstring>
#include <memory>
#include <new>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "platform/string_utility.h"
#include "presentation/participant/dropped_input.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_property_store.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/ignore_table.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/participant/remote/secure_builtin_endpoints.h"
#include "presentation/participant/remote/transport_compatibility.h"
#include "presentation/pres_log.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/values/property.h"
#include "presentation/values/sample_hash_list.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr const char *RP = "remoteParticipant";
constexpr const char *IE = "ignoredEntity";
constexpr const char *IL = "ignoredLocator";
constexpr const char *ASSERT_METHOD = "PRESParticipant_assertRemoteParticipant";

// Tested against the vendor mask of the announcement: a mask of 0xC has this bit and brings in the
// locator ping channel, while 0x4 does not and leaves that channel out for the participant.
constexpr uint32_t VENDOR_BUILTIN_LOCATOR_PING = 0x8;

const QEXLogMessage DIFFERENT_RO_xxx = {QEXLog_makeId(M, 3, 0x432),
                                        "!assert remote participant %x %x %x due to different ro area\n"};
const QEXLogMessage UPDATE_RW_xxx = {QEXLog_makeId(M, 3, 0x433), "!update remote participant %x %x %x rw area\n"};
const QEXLogMessage CHANNEL_FAILURE_xxxs = {QEXLog_makeId(M, 3, 0x434),
                                            "Failed to assert remote participant %x %x %x to %s channel\n"};
const QEXLogMessage RETURN_BUFFER_FAILURE_s = {QEXLog_makeId(M, 3, 0x435), "!return buffer for %s\n"};

// The class id that marks a token held in a record as present when the token itself stays with
// its security-channel sample.
char HELD_TOKEN_CLASS_ID[] = "";

bool isEnabled(const PRESParticipant *me) {
  return me->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
}

// A copy of a locator list with its count kept inside the room (announced counts are checked by the
// parser already; this keeps a record sound whatever it is given).
template <typename List>
List clamped(const List &list) {
  // The room is taken from the array of the list type at hand, so unicast and multicast lists each
  // get their own bound. A count of -1 becomes 0, and one above the room becomes the room, so
  // later loops over count stay inside the array.
  constexpr int32_t room = static_cast<int32_t>(sizeof(list.locators) / sizeof(QEXNetioLocator));
  List out = list;
  out.count = list.count < 0 ? 0 : (list.count > room ? room : list.count);
  return out;
}

// Marks every slot of the array, not just those below count, so a slot read by mistake shows an
// invalid kind instead of whatever the zeroed memory would mean.
template <typename List>
void setInvalidLocators(List *list) {
  list->count = 0;
  for (QEXNetioLocator &l : list->locators) l.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
}

// A pool buffer for an empty member of a record: 1 when taken, 0 when the pool has none left (a
// failure of resources, logged), -1 when the participant keeps no pool for the member (its data
// cannot be stored; logged, and the member stays empty).
template <typename Get>
int takeBuffer(REDAFastBufferPool *pool, Get get, const char *what, const char *method) {
  // The two failures must stay apart: storeInPoolBuffer stops only on 0. A missing pool gives -1,
  // which lets the rest of the announcement be stored with this one member left empty.
  if (pool == nullptr) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, what);
    return -1;
  }
  if (!get()) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, what);
    return 0;
  }
  return 1;
}

// A member of a record kept in a pool buffer: an empty announced value gives the buffer back;
// another is copied (copy logs what does not fit) into the buffer, taken on first use. 0 only when
// the pool had no buffer left.
template <typename Seq, typename Get, typename GiveBack, typename Copy>
int storeInPoolBuffer(Seq *own, uint32_t announcedLength, REDAFastBufferPool *pool, Get get, GiveBack giveBack,
                      Copy copy, const char *what, const char *method) {
  // An empty value has to release the buffer, not just be skipped; otherwise a participant that
  // withdraws its user data would keep showing the old bytes and hold a pool buffer for nothing.
  if (announcedLength == 0) {
    if (own->_buffer != nullptr) giveBack();
    return 1;
  }
  // With -1 from takeBuffer the code falls through, the buffer is still null, the copy is skipped
  // and the result is 1. A buffer already held from an earlier announcement is reused, so repeated
  // updates do not draw on the pool again.
  if (own->_buffer == nullptr && takeBuffer(pool, get, what, method) == 0) return 0;
  if (own->_buffer != nullptr) copy();
  return 1;
}

void clearToken(PRESDataHolder *token) { *token = PRESDataHolder{}; }

// Both conditions are needed: with authentication off, an announced token is disregarded, and with
// it on, a participant without a token gets no authentication or key exchange endpoints.
bool hasIdentityToken(const PRESParticipant *me, const PRESParticipantParameter &p) {
  return PRESParticipant_isAuthenticationEnabled(me) && !PRESDataHolder_isEmpty(&p.identityToken);
}

void logChannelFailure(const MIGRtpsGuidPrefix &k, const char *channel) {
  PRES_logError(SUB, "PRESParticipant_assertRemoteParticipantToBuiltinChannels", &CHANNEL_FAILURE_xxxs, k.hostId,
                k.appId, k.instanceId, channel);
}

// The identity-token channels of a participant (authentication, then, once admitted, key exchange).
// 0 ends the assertion with failure, 1 goes on, 2 ends it with success (pending authorization).
int assertTokenChannels(PRESParticipant *me, int *failReason, const MIGRtpsGuidPrefix &key,
                        const PRESParticipantParameter &p, int pending, REDAWorker *worker) {
  // A failure of the authentication endpoints is logged and does not end the assertion, whereas a
  // failure of the key exchange endpoints does, unless the endpoint is merely ignored.
  if (hasIdentityToken(me, p)) {
    if (!PRESParticipant_assertAuthenticationEndpoints(me, failReason, &key, &p, worker)) {
      logChannelFailure(key, "authentication");
    }
    // The handshake of a pending participant runs over the authentication endpoints, so those are
    // asserted before this exit. Key exchange and the later channels wait until the participant is
    // admitted.
    if (pending) return 2;
    // A local reason keeps the outcome of the key exchange endpoints away from the caller's
    // failReason; it is looked at here only to tell an ignored endpoint from a real failure.
    int reason = PRES_RETCODE_ERROR;
    if (!PRESParticipant_assertKeyExchangeEndpoints(me, &reason, &key, &p, worker) && reason != PRES_RETCODE_ENTITY_IGNORED) {
      logChannelFailure(key, "key exchange");
      return 0;
    }
    return 1;
  }
  // Without a usable token there is nothing to assert here. A participant that is still pending
  // must nevertheless stop before the other channels, hence 2 and not 1.
  return pending ? 2 : 1;
}

// The ignored checks of the assertion: +19 for an ignored participant, +23 for an ignored
// metatraffic locator of the announcement, 0 otherwise; -1 on a table failure.
int checkIgnored(PRESParticipant *me, const PRESRemoteParticipantKey &key,
                 const PRESParticipantParameter *participantParameter, REDAWorker *worker) {
  REDACursor *entities =
      PRESParticipantTable_startCursor(me->ignoredEntityCursorPerWorker, worker, ASSERT_METHOD, IE, false);
  if (entities == nullptr) return -1;
  // A participant is looked up in the ignore table as a GUID with entity id 0. The assertion uses
  // the same form when it has a denied participant ignored, so a later announcement from it is
  // caught by this lookup.
  const MIGRtpsGuid participant = {key, 0};
  int result = 0;
  if (REDACursor_gotoKeyEqual(entities, nullptr, &participant)) {
    result = PRES_RETCODE_ENTITY_IGNORED;
    if (me->_property.ignoredEntityReplacementKind == PRES_IGNORED_ENTITY_REPLACEMENT_NOT_ALIVE_FIRST) {
      // Seen alive: the entry becomes the most recently seen one.
      auto *rw = static_cast<PRESIgnoredEntityRW *>(REDACursor_modifyReadWriteArea(entities, nullptr));
      // Failing to reach the entry turns the result from ignored into -1, so the caller sees the
      // general error reason and not PRES_RETCODE_ENTITY_IGNORED. The assertion ends with 0 either
      // way.
      if (rw == nullptr) {
        PRES_logError(SUB, ASSERT_METHOD, &PRESLog_GET_FAILURE_s, IE);
        result = -1;
      } else {
        // The node is moved only if it is linked into this very list, because removing a node that
        // is in no list, or in another one, would damage the links. Moving it to the back keeps
        // the entries not seen for longest at the front.
        if (rw->node.inlineList == &me->ignoredEntityList) {
          REDAInlineList_removeNodeEA(&me->ignoredEntityList, &rw->node);
          REDAInlineList_addNodeToBackEA(&me->ignoredEntityList, &rw->node);
        }
        REDACursor_finishReadWriteArea(entities);
      }
    }
  }
  REDACursor_finish(entities);
  // The locator check needs the announced parameters, so a null participantParameter skips it. An
  // ignored participant is reported as such even when its locators are ignored too.
  if (result != 0 || participantParameter == nullptr) return result;
  REDACursor *locators =
      PRESParticipantTable_startCursor(me->ignoredLocatorCursorPerWorker, worker, ASSERT_METHOD, IL, true);
  if (locators == nullptr) return -1;
  const auto ignores = [&](const auto &list) {
    const auto l = clamped(list);
    for (int32_t i = 0; i < l.count; ++i) {
      if (REDACursor_gotoKeyEqual(locators, nullptr, &l.locators[i])) return true;
    }
    return false;
  };
  // One ignored metatraffic locator is enough to refuse the whole participant, even if its other
  // locators are fine. The default locators are not looked at.
  if (ignores(participantParameter->metatrafficUnicastLocators) ||
      ignores(participantParameter->metatrafficMulticastLocators)) {
    result = PRES_RETCODE_LOCATOR_IGNORED;
  }
  REDACursor_finish(locators);
  return result;
}
}  // namespace

// The order matters: the memory is zeroed first, and then the locator kinds and the sequence
// number are set to their own "nothing here" values, which the zeroing would wipe out if it came
// later. The property must not own buffers when this is called, since their pointers are
// overwritten.
void PRESRemoteParticipantProperty_initialize(PRESRemoteParticipantProperty *property) {
  std::memset(static_cast<void *>(property), 0, sizeof *property);
  PRESParticipantParameter &p = property->parameter;
  setInvalidLocators(&p.metatrafficUnicastLocators);
  setInvalidLocators(&p.metatrafficMulticastLocators);
  setInvalidLocators(&p.defaultUnicastLocators);
  setInvalidLocators(&p.defaultMulticastLocators);
  property->sequenceNumber = PRES_REMOTE_PARTICIPANT_SEQUENCE_NUMBER_UNKNOWN;
}

// ---------------------------------------------------------------------------------------------
// Copies between a record and a property.

int PRESParticipant_copyImmutableRemoteParticipantPropertyToRo(PRESParticipant *me, PRESRemoteParticipantRO *ro,
                                                               const PRESRemoteParticipantProperty *property) {
  constexpr const char *METHOD = "PRESParticipant_copyImmutableRemoteParticipantPropertyToRo";
  PRES_precondition(SUB, METHOD, me == nullptr || ro == nullptr || property == nullptr,
                    "me == ((void *)0) || ro == ((void *)0) || property == ((void *)0)", return 0);
  const PRESParticipantParameter &p = property->parameter;
  ro->protocolVersion = p.protocolVersion;
  ro->vendorId = p.vendorId;
  ro->managerKey.count = p.managerKeyCount;
  // The loop is bounded by the four slots of the key array whatever count was announced: 6 copies
  // four keys, and -1 copies none.
  const int32_t keys = p.managerKeyCount < 0 ? 0 : (p.managerKeyCount > 4 ? 4 : p.managerKeyCount);
  for (int32_t i = 0; i < keys; ++i) ro->managerKey.key[i] = p.managerKey[i];
  ro->leaseDuration = p.participantLivelinessLeaseDuration;
  ro->productVersion = p.productVersion;
  ro->pluginPromiscuityKind = p.pluginPromiscuityKind;
  ro->builtinEndpointMask = p.builtinEndpointMask;
  ro->domainId = p.domainId;
  ro->reachabilityLeaseDuration = p.locatorReachabilityLeaseDuration;
  ro->vendorBuiltinEndpointMask = p.vendorBuiltinEndpointMask;
  ro->serviceKind = p.serviceKind;
  // Only an exhausted pool gives 0 here. A list that cannot be copied returns its buffer inside
  // the lambda, so the area carries an empty list instead of a partly filled one and the copy
  // still succeeds.
  const int stored = storeInPoolBuffer(
      &ro->transportInfo, p.transportInfo._length, me->transportInfoPool,
      [&] {
        return PRESParticipant_getBufferForSequenceTransportInfo(me->_property.transportInfoListMaxLength,
                                                                 &ro->transportInfo, me->transportInfoPool);
      },
      [&] { PRESParticipant_returnBufferFromSequenceTransportInfo(&ro->transportInfo, me->transportInfoPool); },
      [&] {
        if (!PRESTransportInfoSeq_copy(&ro->transportInfo, &p.transportInfo)) {
          PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, RP);
          PRESParticipant_returnBufferFromSequenceTransportInfo(&ro->transportInfo, me->transportInfoPool);
        }
      },
      RP, METHOD);
  if (stored == 0) return 0;
  PRESSecurityChannel *channel = me->_securityState.channel.load(std::memory_order_acquire);
  // The token is kept as a sample of the security channel instead of being copied into the area.
  // An area that already has a sample keeps it, since overwriting the pointer would lose a sample
  // that finalizeRemoteParticipantRO has to return. After a failure the transport info buffer is
  // still held, so the caller must finalize the area.
  if (p.identityToken.classId != nullptr && channel != nullptr && ro->identityTokenSample == nullptr) {
    ro->identityTokenSample = PRESSecurityChannel_getSample(channel, -1, &p.identityToken);
    if (ro->identityTokenSample == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copy identity token sample");
      return 0;
    }
  }
  return 1;
}

// Updates the read-write area in steps that can stop midway: the sequence number, the user data,
// the properties, the names and then the locators. A result of 0 means a buffer could not be had,
// and what was copied up to then stays. The caller must therefore hold the area for modification
// throughout and decide what becomes of the record; assertRemoteParticipant removes it only if it
// has just created it.
int PRESParticipant_copyMutableRemoteParticipantPropertyToRW(PRESParticipant *me, PRESRemoteParticipantRW *rw,
                                                             const PRESRemoteParticipantProperty *property) {
  constexpr const char *METHOD = "PRESParticipant_copyMutableRemoteParticipantPropertyToRW";
  PRES_precondition(SUB, METHOD, me == nullptr || rw == nullptr || property == nullptr,
                    "me == ((void *)0) || rw == ((void *)0) || property == ((void *)0)", return 0);
  const PRESParticipantParameter &p = property->parameter;
  rw->lastSn = property->sequenceNumber;

  if (!storeInPoolBuffer(
          &rw->userData, p.userData._length, me->userDataPool,
          [&] { return PRESParticipant_getBufferForSequenceOctet(&rw->userData, me->userDataPool); },
          [&] { PRESParticipant_returnBufferFromSequenceOctet(&rw->userData, me->userDataPool); },
          [&] {
            if (!PRESSequenceOctet_copy(&rw->userData, &p.userData)) {
              PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, RP);
            }
          },
          RP, METHOD) ||
      !storeInPoolBuffer(
          &rw->property, p.properties._length, me->propertyListPool,
          [&] {
            return PRESParticipant_getBufferForSequenceProperty(me->_property.participantPropertyListMaxLength,
                                                                me->_property.participantPropertyStringMaxLength,
                                                                &rw->property, me->propertyListPool);
          },
          [&] { PRESParticipant_returnBufferFromSequenceProperty(&rw->property, me->propertyListPool); },
          [&] {
            // What does not fit is left out; the rest is kept.
            if (!PRESPropertyQosPolicy_copyAtMostMaximum(&rw->property, &p.properties) ||
                rw->property._length < p.properties._length) {
              PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "resources to store all the properties");
            }
          },
          "property", METHOD)) {
    return 0;
  }
  // Both name buffers are prepared before anything is copied, because name and role name are then
  // copied together by one call that needs both destinations ready.
  if (!PRESParticipant_prepareNameBuffer(&rw->participantName.name, p.participantName.name, me->participantNamePool,
                                         METHOD) ||
      !PRESParticipant_prepareNameBuffer(&rw->participantName.roleName, p.participantName.roleName,
                                         me->participantNamePool, METHOD)) {
    return 0;
  }
  if (!PRESEntityNameQosPolicy_copy(&rw->participantName, &p.participantName)) {
    // An announced name that cannot be kept leaves the locators as they were.
    PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, RP);
    return 1;
  }
  // The locator lists are held in the record by value, so they need no pool and cannot fail. They
  // come last, which means that any earlier return leaves the former locators in force.
  rw->metatrafficUnicastLocator = clamped(p.metatrafficUnicastLocators);
  rw->defaultUnicastLocator = clamped(p.defaultUnicastLocators);
  rw->metatrafficMulticastLocator = clamped(p.metatrafficMulticastLocators);
  rw->defaultMulticastLocator = clamped(p.defaultMulticastLocators);
  return 1;
}

// Fills the immutable half of a property in one of two ways. A shallow copy borrows the record's
// transport info buffer, so it must not be returned to a pool through the property or used after
// the record gives it back. A deep copy writes only into a buffer the caller has supplied: a
// member whose buffer is null is skipped without a failure.
int PRESParticipant_copyRoToImmutableRemoteParticipantProperty(PRESParticipant *me,
                                                               PRESRemoteParticipantProperty *property,
                                                               const PRESRemoteParticipantRO *ro, int shallow) {
  constexpr const char *METHOD = "PRESParticipant_copyRoToImmutableRemoteParticipantProperty";
  PRES_precondition(SUB, METHOD, me == nullptr || ro == nullptr || property == nullptr,
                    "me == ((void *)0) || ro == ((void *)0) || property == ((void *)0)", return 0);
  PRESParticipantParameter &p = property->parameter;
  p.protocolVersion = ro->protocolVersion;
  p.vendorId = ro->vendorId;
  p.managerKeyCount = ro->managerKey.count;
  // The whole key array is copied regardless of the count, so slots beyond the count simply carry
  // what the record has there.
  std::memcpy(p.managerKey, ro->managerKey.key, sizeof p.managerKey);
  p.participantLivelinessLeaseDuration = ro->leaseDuration;
  p.productVersion = ro->productVersion;
  p.pluginPromiscuityKind = ro->pluginPromiscuityKind;
  p.builtinEndpointMask = ro->builtinEndpointMask;
  p.domainId = ro->domainId;
  p.locatorReachabilityLeaseDuration = ro->reachabilityLeaseDuration;
  p.vendorBuiltinEndpointMask = ro->vendorBuiltinEndpointMask;
  p.serviceKind = ro->serviceKind;
  if (shallow) {
    p.transportInfo = ro->transportInfo;
    // The token stays in its security-channel sample; a record without one has none.
    clearToken(&p.identityToken);
    if (ro->identityTokenSample != nullptr) p.identityToken.classId = HELD_TOKEN_CLASS_ID;
    return 1;
  }
  if (p.transportInfo._buffer != nullptr && !PRESTransportInfoSeq_copy(&p.transportInfo, &ro->transportInfo)) {
    PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, RP);
    return 0;
  }
  // Only the presence of a token is reported through the class id. Its contents stay in the
  // sample, so a reader may test the token for presence but must not expect its data here.
  p.identityToken.classId = ro->identityTokenSample != nullptr ? HELD_TOKEN_CLASS_ID : nullptr;
  return 1;
}

// The counterpart for the mutable half, with the same shallow and deep rules. The sequence number
// and the four locator lists are values and are copied in both modes; user data, properties and
// names are either borrowed or copied into buffers supplied by the caller.
int PRESParticipant_copyRwToMutableRemoteParticipantProperty(PRESRemoteParticipantProperty *property,
                                                             const PRESRemoteParticipantRW *rw, int shallow) {
  constexpr const char *METHOD = "PRESParticipant_copyRwToMutableRemoteParticipantProperty";
  PRES_precondition(SUB, METHOD, property == nullptr || rw == nullptr,
                    "property == ((void *)0) || rw == ((void *)0)", return 0);
  PRESParticipantParameter &p = property->parameter;
  property->sequenceNumber = rw->lastSn;
  p.metatrafficUnicastLocators = rw->metatrafficUnicastLocator;
  p.defaultUnicastLocators = rw->defaultUnicastLocator;
  p.metatrafficMulticastLocators = rw->metatrafficMulticastLocator;
  p.defaultMulticastLocators = rw->defaultMulticastLocator;
  if (shallow) {
    p.userData = rw->userData;
    p.properties = rw->property;
    p.participantName = rw->participantName;
    return 1;
  }
  if (p.userData._buffer != nullptr && !PRESSequenceOctet_copy(&p.userData, &rw->userData)) {
    PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, RP);
    return 0;
  }
  if (p.properties._buffer != nullptr && !PRESPropertyQosPolicy_copy(&p.properties, &rw->property)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copy property");
    return 0;
  }
  // One supplied buffer, for the name or for the role name, is enough to ask for the copy. With
  // neither, the caller gets no names and no failure.
  if ((p.participantName.name != nullptr || p.participantName.roleName != nullptr) &&
      !PRESEntityNameQosPolicy_copy(&p.participantName, &rw->participantName)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copy participant name");
    return 0;
  }
  return 1;
}

// Gathers the trusted state from both areas: the nonce sits in the read-only area because it is
// fixed when the record is made, while the epoch and the sample hash are replaced by later
// announcements.
void PRESParticipant_copyToTrustedState(PRESTrustedState *trustedState, const PRESRemoteParticipantRO *ro,
                                        const PRESRemoteParticipantRW *rw) {
  trustedState->epoch = rw->epoch;
  trustedState->nonce = ro->nonce;
  PRESSampleHash_copy(&trustedState->sampleHash, &rw->sampleHash);
}

// ---------------------------------------------------------------------------------------------
// Finalization.

void PRESParticipant_finalizeRemoteParticipantRO(PRESParticipant *participant, PRESRemoteParticipantRO *ro) {
  constexpr const char *METHOD = "PRESParticipant_finalizeRemoteParticipantRO";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, ro == nullptr, "ro == ((void *)0)", return);
  if (ro->transportInfo._buffer != nullptr &&
      !PRESParticipant_returnBufferFromSequenceTransportInfo(&ro->transportInfo, participant->transportInfoPool)) {
    PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, RP);
  }
  if (ro->identityTokenSample != nullptr) {
    if (!PRESSecurityChannel_returnSample(participant->_securityState.channel.load(std::memory_order_acquire),
                                          ro->identityTokenSample, -1, nullptr)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "return identity token sample");
    }
    // Cleared even when the return failed, so that a second finalization cannot hand the same
    // sample back twice.
    ro->identityTokenSample = nullptr;
  }
}

// Gives back what the two areas of a record hold. Either area may be null and is then skipped. A
// failed return is logged and the rest is still released, so one bad buffer does not make the
// others leak.
void PRESParticipant_finalizeRemoteParticipantRecord(void *participant, void * /*key*/, void *readOnlyArea,
                                                     void *readWriteArea, REDAWorker * /*worker*/) {
  constexpr const char *METHOD = "PRESParticipant_finalizeRemoteParticipantRecord";
  auto *me = static_cast<PRESParticipant *>(participant);
  if (me == nullptr) return;
  if (readOnlyArea != nullptr) {
    PRESParticipant_finalizeRemoteParticipantRO(me, static_cast<PRESRemoteParticipantRO *>(readOnlyArea));
  }
  auto *rw = static_cast<PRESRemoteParticipantRW *>(readWriteArea);
  if (rw == nullptr) return;
  if (rw->userData._buffer != nullptr &&
      !PRESParticipant_returnBufferFromSequenceOctet(&rw->userData, me->userDataPool)) {
    PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, RP);
  }
  // Name and role name come from the same pool and are released separately, since a record may
  // hold only one of them. The pointers are cleared so that nothing can reach a buffer the pool
  // may already have handed out again.
  for (char **name : {&rw->participantName.name, &rw->participantName.roleName}) {
    if (*name != nullptr && me->participantNamePool != nullptr) {
      REDAFastBufferPool_returnBuffer(me->participantNamePool, *name);
      *name = nullptr;
    }
  }
  if (rw->property._buffer != nullptr &&
      !PRESParticipant_returnBufferFromSequenceProperty(&rw->property, me->propertyListPool)) {
    PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, "property");
  }
  // Both security records are finalized, the primary one and the secondary one of a
  // re-authentication, because the record may go while a renewal is still under way.
  if (me->_property.securityEnabled) {
    PRESParticipant_finalizeRemoteParticipantSecurity(me, &rw->security);
    PRESParticipant_finalizeRemoteParticipantSecurity(me, &rw->secondarySecurity);
  }
  if (me->sampleHashPool != nullptr) PRESSampleHashList_finalize(&rw->sampleHashList, me->sampleHashPool);
}

// ---------------------------------------------------------------------------------------------
// Readers.

int PRESParticipant_getRemoteParticipantName(PRESParticipant *me, REDABuffer *name,
                                             const PRESRemoteParticipantKey *remoteParticipantKey,
                                             REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_getRemoteParticipantName";
  if (me == nullptr || name == nullptr || name->pointer == nullptr || name->length < 1 ||
      remoteParticipantKey == nullptr) {
    return 0;
  }
  REDACursor *cursor = PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker, worker, METHOD, RP, false);
  if (cursor == nullptr) return 0;
  int found = 0;
  // An unknown participant gives 0 without a log line. A known one without a name gives 1 and an
  // empty string, so the result tells whether the record was found, not whether it has a name.
  if (REDACursor_gotoKeyEqual(cursor, nullptr, remoteParticipantKey)) {
    if (const auto *rw = static_cast<const PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
        rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, RP);
    } else {
      const char *text = rw->participantName.name != nullptr ? rw->participantName.name : "";
      // One byte is kept for the terminator: a buffer of length 16 takes at most 15 characters,
      // and one of length 1 takes none. A longer name is cut and still counts as found.
      const size_t capacity = static_cast<size_t>(name->length) - 1;
      if (QEXOsapiUtility_strncpy(name->pointer, capacity, text, std::strlen(text)) == nullptr) {
        QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &PRESLog_TEXT_s,
                    "remote participant name truncated in log message");
      }
      REDACursor_finishReadWriteArea(cursor);
      found = 1;
    }
  }
  REDACursor_finish(cursor);
  return found;
}

// Makes a deep copy, because the cursor is finished before the caller sees the property and
// borrowed buffers could change or go by then. The caller supplies buffers for the members it
// wants. With a result of 0 the immutable half may already be filled, so the property must not be
// used.
int PRESParticipant_getRemoteParticipantProperty(PRESParticipant *me, PRESRemoteParticipantProperty *property,
                                                 const PRESRemoteParticipantKey *remoteParticipantKey,
                                                 REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_getRemoteParticipantProperty";
  PRES_precondition(SUB, METHOD, me == nullptr || property == nullptr || worker == nullptr,
                    "me == ((void *)0) || property == ((void *)0) || worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantKey == nullptr, "remoteParticipantKey == ((void *)0)", return 0);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker, worker, METHOD, RP, false);
  if (cursor == nullptr) return 0;
  int ok = 0;
  // The chain of conditions does the steps in order, with one common end, so the cursor is
  // finished whichever step fails. The read-write area is finished only in the branch that
  // obtained it.
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, remoteParticipantKey)) {
    PRES_logWarning(SUB, METHOD, &PRESLog_GOTO_KEY_FAILURE_s, RP);
  } else if (const auto *ro = static_cast<const PRESRemoteParticipantRO *>(REDACursor_getReadOnlyArea(cursor));
             ro == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, RP);
  } else if (!PRESParticipant_copyRoToImmutableRemoteParticipantProperty(me, property, ro, 0)) {
    // logged
  } else if (const auto *rw = static_cast<const PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, RP);
  } else {
    ok = PRESParticipant_copyRwToMutableRemoteParticipantProperty(property, rw, 0);
    REDACursor_finishReadWriteArea(cursor);
  }
  REDACursor_finish(cursor);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Built-in channels.

int PRESParticipant_assertRemoteEndpointPairForAllServices(PRESParticipant *me, int *failReason,
                                                           const MIGRtpsGuid *remoteWriterGuid,
                                                           const MIGRtpsGuid *remoteReaderGuid,
                                                           const void *remoteWriterProperty,
                                                           const void *remoteReaderProperty, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_assertRemoteEndpointPairForAllServices";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  // Each side is optional: a null GUID means that side is not asserted, and only a GUID given
  // without its property is a misuse.
  PRES_precondition(SUB, METHOD, remoteWriterProperty == nullptr && remoteWriterGuid != nullptr,
                    "(remoteWriterProperty == ((void *)0)) && (remoteWriterGuid != ((void *)0))", return 0);
  PRES_precondition(SUB, METHOD, remoteReaderProperty == nullptr && remoteReaderGuid != nullptr,
                    "(remoteReaderProperty == ((void *)0)) && (remoteReaderGuid != ((void *)0))", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  int ok = 1;
  int reason = PRES_RETCODE_ERROR;
  const auto assertOne = [&](int32_t serviceId, const MIGRtpsGuid *guid, const void *property) {
    // The reason is reset for each endpoint. Otherwise an "ignored" left over from the previous
    // service could make a real failure of this one look harmless.
    reason = PRES_RETCODE_ERROR;
    // An endpoint the service ignores is no failure.
    return PRESParticipant_assertRemoteEndpoint(me, &reason, serviceId, guid, property, worker) ||
           reason == PRES_RETCODE_ENTITY_IGNORED;
  };
  PRESParticipantServiceList_forEachNode(&me->serviceList, [&](PRESParticipantServiceNode *node) {
    // The writer goes first, and when it fails the reader is not tried for that service. Services
    // handled before the failure keep their endpoints; nothing is rolled back here.
    if ((remoteWriterGuid != nullptr && !assertOne(node->serviceId, remoteWriterGuid, remoteWriterProperty)) ||
        (remoteReaderGuid != nullptr && !assertOne(node->serviceId, remoteReaderGuid, remoteReaderProperty))) {
      ok = 0;
      return false;
    }
    return true;
  });
  // This is the reason of the last endpoint tried. After a success it may well be
  // PRES_RETCODE_ENTITY_IGNORED, so callers must look at the result first.
  PRESParticipantTable_setFailReason(failReason, reason);
  return ok;
}

int PRESParticipant_assertRemoteParticipantToBuiltinChannels(PRESParticipant *me, int *failReason,
                                                             const PRESRemoteParticipantKey *remoteParticipantKey,
                                                             const PRESRemoteParticipantProperty *property,
                                                             const PRESRemoteParticipantProperty *oldProperty,
                                                             int isPendingAuthorization, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_assertRemoteParticipantToBuiltinChannels";
  int reason = PRES_RETCODE_ERROR;
  // Every exit goes through this lambda, so failReason is written on success as well as on
  // failure. A caller that wants its own reason to stand must set it after this call.
  const auto finish = [&](int result) {
    PRESParticipantTable_setFailReason(failReason, reason);
    return result;
  };
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return finish(0));
  PRES_precondition(SUB, METHOD, remoteParticipantKey == nullptr, "remoteParticipantId == ((void *)0)",
                    return finish(0));
  PRES_precondition(SUB, METHOD, property == nullptr, "property == ((void *)0)", return finish(0));
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return finish(0));
  // Pending authorization makes sense only while authentication is enabled. The rest of the method
  // relies on this when it stops early for a pending participant.
  PRES_precondition(SUB, METHOD, !PRESParticipant_isAuthenticationEnabled(me) && isPendingAuthorization,
                    "!PRESParticipant_isAuthenticationEnabled(me) && isPendingAuthorization", return finish(0));
  const PRESRemoteParticipantKey &key = *remoteParticipantKey;
  const PRESParticipantParameter &p = property->parameter;
  PRESLocatorPingChannel *ping = me->_locatorPingChannel.load(std::memory_order_acquire);
  // Ping needs both sides: a local channel that exists and the bit in the remote mask. The channel
  // pointer is loaded once, so the test and the later calls use the same channel.
  const bool locatorPing = ping != nullptr && (p.vendorBuiltinEndpointMask & VENDOR_BUILTIN_LOCATOR_PING) != 0;

  // An old property means the participant was known before, and then only changes are passed on. A
  // change of default locators alone reaches just the ping channel; the token, inter-participant
  // and service request channels are asserted again only when a metatraffic locator changed.
  if (oldProperty != nullptr) {
    const PRESParticipantParameter &o = oldProperty->parameter;
    const bool defaultChanged = PRESLocatorQosPolicy_compare(&p.defaultUnicastLocators, &o.defaultUnicastLocators) != 0 ||
                                PRESLocatorQosPolicy_compare(&p.defaultMulticastLocators, &o.defaultMulticastLocators) != 0;
    const bool metatrafficChanged =
        PRESLocatorQosPolicy_compare(&p.metatrafficUnicastLocators, &o.metatrafficUnicastLocators) != 0 ||
        PRESLocatorQosPolicy_compare(&p.metatrafficMulticastLocators, &o.metatrafficMulticastLocators) != 0;
    // Ping is given the old parameters along with the new ones and is served before the early exit
    // below, because it also depends on the default locators, which the other channels here do not
    // react to.
    if (locatorPing && (defaultChanged || metatrafficChanged) &&
        !PRESLocatorPingChannel_assertRemoteParticipant(ping, &key, &p, &o, worker)) {
      logChannelFailure(key, "locator ping");
      return finish(0);
    }
    if (!metatrafficChanged) return finish(1);
  }
  switch (assertTokenChannels(me, &reason, key, p, isPendingAuthorization, worker)) {
    case 0:
      return finish(0);
    case 2:
      return finish(1);
    default:
      break;
  }
  if (PRESInterParticipant *inter = me->_interParticipantChannel.load(std::memory_order_acquire);
      inter != nullptr && !PRESInterParticipant_assertRemoteParticipant(inter, &reason, &key, property, worker) &&
      reason != PRES_RETCODE_ENTITY_IGNORED) {
    logChannelFailure(key, "inter participant");
    return finish(0);
  }
  // Restricted to participants without an old property, since for known ones the ping channel was
  // already told above and would otherwise be asserted twice.
  if (oldProperty == nullptr && locatorPing && !PRESLocatorPingChannel_assertRemoteParticipant(ping, &key, &p, nullptr, worker)) {
    logChannelFailure(key, "locator ping");
    return finish(0);
  }
  if (!PRESParticipant_assertServiceRequestEndpoints(me, &reason, &key, &p, worker) && reason != PRES_RETCODE_ENTITY_IGNORED) {
    logChannelFailure(key, "service request");
    return finish(0);
  }
  return finish(1);
}

// ---------------------------------------------------------------------------------------------
// Assertion.

int PRESParticipant_assertRemoteParticipantWithDefaultVerifiedProperty(
    PRESParticipant *me, int *failReason, const PRESParticipantParameter *participantParameter,
    const PRESRemoteParticipantKey *remoteParticipantKey, const PRESRemoteParticipantProperty *property,
    REDAWorker *worker) {
  // The verified property is wanted only by the inner call and is dropped on return, so this
  // variant suits callers that do not need the result. With no hash and no signature passed on, a
  // new record gets nonce 0 and a known one keeps its hash and epoch.
  std::unique_ptr<PRESRemoteParticipantProperty> verified(new (std::nothrow) PRESRemoteParticipantProperty());
  if (verified == nullptr) {
    PRES_logError(SUB, "PRESParticipant_assertRemoteParticipantWithDefaultVerifiedProperty", &QEX_LOG_ANY_FAILURE_s, "allocate remote participant property");
    return 0;
  }
  PRESRemoteParticipantProperty_initialize(verified.get());
  return PRESParticipant_assertRemoteParticipant(me, failReason, verified.get(), nullptr, nullptr, nullptr, nullptr,
                                                 participantParameter, remoteParticipantKey, property, worker);
}

int PRESParticipant_assertRemoteParticipant(PRESParticipant *me, int *failReason,
                                            PRESRemoteParticipantProperty *verifiedProperty,
                                            PRESMulticastLocatorQosPolicy *oldMetatrafficMulticastLocator,
                                            PRESLocatorQosPolicy *oldMetatrafficUnicastLocator,
                                            const PRESSampleHash *sampleHash,
                                            const PRESSampleSignature *sampleSignature,
                                            const PRESParticipantParameter *participantParameter,
                                            const PRESRemoteParticipantKey *remoteParticipantKey,
                                            const PRESRemoteParticipantProperty *property, REDAWorker *worker) {
  constexpr const char *METHOD = ASSERT_METHOD;
  // The general error is set before the checks, so every early return already carries a reason;
  // later steps replace it only when they know better.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, verifiedProperty == nullptr, "verifiedProperty == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, property == nullptr, "property == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, !isEnabled(me), "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantKey == nullptr, "remoteParticipantKey == ((void *)0)", return 0);
  const PRESRemoteParticipantKey &key = *remoteParticipantKey;

  PRESParticipant_checkSameHostTransports(me, property, worker);
  // Allocated before the area is entered, so that running out of memory can return directly with
  // no area to leave.
  std::unique_ptr<PRESRemoteParticipantProperty> oldProperty(new (std::nothrow) PRESRemoteParticipantProperty());
  if (oldProperty == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate remote participant property");
    return 0;
  }
  // From here on, every way out must call PRESParticipant_leaveArea with the same worker.
  if (!PRESParticipant_enterArea(me, worker, METHOD)) return 0;

  const int ignored = checkIgnored(me, key, participantParameter, worker);
  if (ignored != 0) {
    // Positive results are return codes and go to the caller as they are. The -1 of a table
    // failure is not one, so the general error set at the start stays.
    if (ignored > 0) PRESParticipantTable_setFailReason(failReason, ignored);
    PRESParticipant_leaveArea(me, worker, METHOD);
    return 0;
  }

  int result = 0;
  int pending = 0;
  bool created = false;     // the record was made by this assertion
  bool keepLocalRo = false; // the record holds the local read-only area's buffers
  bool sendCryptoTokens = false;
  REDAWeakReference remoteParticipantWR{};
  bool known = false;
  PRESRemoteParticipantRO ro{};
  PRESRemoteParticipantRW *rw = nullptr;

  REDACursor *cursor = PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker, worker, METHOD, RP, false);
  // The read-only area is built before it is known whether the participant exists, because it
  // serves both cases: as the initial content of a new record and as the value to compare with a
  // stored one.
  const bool roMade = cursor != nullptr && PRESParticipant_copyImmutableRemoteParticipantPropertyToRo(me, &ro, property);
  if (cursor != nullptr && roMade) {
    ro.nonce = sampleSignature != nullptr ? sampleSignature->nonce : 0;
    const int32_t limit = me->_property.remoteParticipantTable.growth.maximal;
    if (!REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
      // A new participant.
      int exists = 0;
      // The table is locked before the records are counted, so that no other worker can add one
      // between the limit check and the insertion. With a limit of 10, the tenth record is
      // accepted and the next is refused; a negative limit means none.
      if (!REDACursor_lockTable(cursor, nullptr)) {
        PRES_logError(SUB, METHOD, &PRESLog_LOCK_TABLE_FAILURE_s, RP);
      } else if (limit >= 0 && REDACursor_getTableRecordCount(cursor) >= limit) {
        PRESParticipant_logRefusedRemoteParticipant(me, &key, limit, METHOD);
        PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OUT_OF_RESOURCES);
      } else {
        // Must come before the record is made, because it sets a flag in the local read-only area
        // that is handed to the table on the next line.
        PRESParticipant_checkTransportInfoMatching(me, property, &key, &ro.isShmemTransportIncompatible, worker);
        rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_assertAndModifyReadWriteArea(
            cursor, nullptr, &exists, &remoteParticipantWR, &key, &ro, me->recordEa));
        if (rw == nullptr) {
          PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, RP);
        } else if (exists) {
          // The lookup ran before the table was locked, so another worker may have made the record
          // in between. The area is released and this assertion fails; keepLocalRo is still false,
          // so the local buffers are given back at the end.
          REDACursor_finishReadWriteArea(cursor);
          rw = nullptr;
          PRES_precondition(SUB, METHOD, true, "alreadyExists", (void)0);
        }
      }
      if (rw != nullptr) {
        created = true;
        // Set as soon as the record exists, since its read-only area now refers to the same
        // buffers and sample. Finalizing the local copy as well would return them twice.
        keepLocalRo = true;
        PRESSampleHashList_initialize(&rw->sampleHashList);
        rw->epoch = 0;
        PRESTrustedState trusted{};
        PRESParticipant_copyToTrustedState(&trusted, &ro, rw);
        PRESParticipant_getRemoteParticipantInitialSecurityState(me, &rw->security, nullptr, &remoteParticipantWR,
                                                                 participantParameter, &trusted, &key, nullptr, worker);
        // The state decides how far the assertion goes. Authorized, and admitted without
        // authentication, go on to all channels. A failed authentication, a trust mismatch or a
        // handshake in progress keeps the record but marks it pending, which ends in a result of
        // 0. Only an explicit denial leaves at once.
        switch (rw->security.state) {
          case PRES_SECURITY_STATE_AUTHENTICATION_FAILED:
          case PRES_SECURITY_STATE_TRUST_MISMATCH:
            PRES_logWarning(SUB, METHOD, &PRESLog_GET_FAILURE_s, "remote participant initial security state");
            pending = 1;
            break;
          case PRES_SECURITY_STATE_UNAUTHENTICATED:
          case PRES_SECURITY_STATE_AUTHORIZED:
            break;
          case PRES_SECURITY_STATE_NOT_AUTHORIZED: {
            PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "remote participant is not authorized, ignoring...");
            // This exit does its own clean-up, in the reverse order of taking: the read-write
            // area, then the cursor, then the area of the participant. The local read-only area is
            // not finalized, because its buffers belong to the record by now.
            REDACursor_finishReadWriteArea(cursor);
            REDACursor_finish(cursor);
            const MIGRtpsGuid guid = {key, 0};
            if (!PRESParticipant_ignoreDeniedRemoteParticipant(me, &guid, worker)) {
              PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "ignore remote participant");
            }
            PRESParticipant_leaveArea(me, worker, METHOD);
            return 0;
          }
          default:
            pending = 1;
            break;
        }
        // The purge listener is given the bounded lease, not the announced one, so that its
        // detection period matches the lease actually applied to this participant.
        const QEXNtpTime lease = PRESParticipant_boundNewRemoteParticipantLease(me, key, ro.leaseDuration, METHOD);
        PRESRemoteParticipantPurgeListener_updateDetectionPeriod(me->remoteParticipantPurgeListener, &lease);
      }
    } else {
      // A known participant: its immutable part can never change.
      const auto *stored = static_cast<const PRESRemoteParticipantRO *>(REDACursor_getReadOnlyArea(cursor));
      // A difference leaves the stored record entirely as it was, and the assertion fails with the
      // general error. The local area is compared and then released, never swapped in.
      if (stored == nullptr || PRESParticipant_compareRemoteParticipantRO(stored, &ro) != 0) {
        PRES_logError(SUB, METHOD, &DIFFERENT_RO_xxx, key.hostId, key.appId, key.instanceId);
      } else {
        PRESRemoteParticipantProperty_initialize(oldProperty.get());
        PRESParticipant_copyRoToImmutableRemoteParticipantProperty(me, oldProperty.get(), stored, 1);
        rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
        if (rw == nullptr) {
          PRES_logError(SUB, METHOD, &UPDATE_RW_xxx, key.hostId, key.appId, key.instanceId);
        } else if ((oldMetatrafficMulticastLocator != nullptr &&
                    !PRESLocatorQosPolicy_copy(oldMetatrafficMulticastLocator, &rw->metatrafficMulticastLocator)) ||
                   (oldMetatrafficUnicastLocator != nullptr &&
                    !PRESLocatorQosPolicy_copy(oldMetatrafficUnicastLocator, &rw->metatrafficUnicastLocator))) {
          PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copy old metatraffic locators");
          REDACursor_finishReadWriteArea(cursor);
          rw = nullptr;
        } else {
          known = true;
          // Taken before the update for the same reason: the channels later compare this old
          // property with the new one to find changed locators. It is a shallow copy, but the
          // locator lists it is needed for are values and stay correct after the area is released.
          PRESParticipant_copyRwToMutableRemoteParticipantProperty(oldProperty.get(), rw, 1);
          rw->unregistered = 0;
          if (PRESParticipant_isAuthenticationEnabled(me)) {
            remoteParticipantWR = rw->security.remoteParticipantWR;
            // Admitted without authentication counts as admitted too.
            pending = rw->security.state != PRES_SECURITY_STATE_AUTHORIZED &&
                              rw->security.state != PRES_SECURITY_STATE_UNAUTHENTICATED
                          ? 1
                          : 0;
          }
        }
      }
    }
    if (rw != nullptr) {
      // The common update of the read-write area.
      sendCryptoTokens = rw->security.cryptoTokensMessage != nullptr;
      if (!PRESParticipant_copyMutableRemoteParticipantPropertyToRW(me, rw, property)) {
        REDACursor_finishReadWriteArea(cursor);
        rw = nullptr;
        if (created) {
          // A new record that could not be completed goes again, with what it holds.
          if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
            PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, RP);
          }
          // Cleared so that no crypto tokens are sent for a participant that is gone. keepLocalRo
          // stays true, because the buffers went with the removed record and must not be returned
          // again below.
          created = false;
        }
      } else {
        // A missing hash or signature leaves the stored value in place instead of clearing it, so
        // an assertion without them does not set the trusted state back.
        if (sampleHash != nullptr) PRESSampleHash_copy(&rw->sampleHash, sampleHash);
        if (sampleSignature != nullptr) rw->epoch = sampleSignature->epoch;
        // A plain assignment, so the verified property shares the buffers of the announced one and
        // is good only as long as those are. The test skips the copy when the caller passed the
        // same object for both.
        if (verifiedProperty != property) *verifiedProperty = *property;
        // Without an identity token, hasIdentityToken is false for the verified property, so the
        // participant is given no authentication or key exchange endpoints even if it announced a
        // token.
        if (rw->security.state == PRES_SECURITY_STATE_UNAUTHENTICATED) {
          // An unauthenticated participant is never presented with tokens.
          clearToken(&verifiedProperty->parameter.identityToken);
          clearToken(&verifiedProperty->parameter.permissionsToken);
        }
        PRESParticipant_updateRemoteParticipantLivelinessTimestamps(me, rw, 0, 0);
        // The area is released, and the cursor finished soon after, before any channel is called,
        // so the channel work does not run while this record is held.
        REDACursor_finishReadWriteArea(cursor);
        rw = nullptr;
        result = 1;
        PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
      }
    }
  }
  if (cursor != nullptr) REDACursor_finish(cursor);
  // Covers the cases in which no record took over the buffers: a known participant, a refused one,
  // a failed insertion or an area that was only partly built.
  if (!keepLocalRo) PRESParticipant_finalizeRemoteParticipantRO(me, &ro);

  if (result == 1) {
    // The channels get the verified property, not the announced one, so that the removal of tokens
    // above has its effect. The old property is passed only for a known participant; a null there
    // makes the channels treat it as new.
    if (!PRESParticipant_assertRemoteParticipantToBuiltinChannels(me, failReason, &key, verifiedProperty,
                                                                  known ? oldProperty.get() : nullptr, pending,
                                                                  worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "assert remote participant to builtin channels");
      result = 0;
    }
    const MIGRtpsGuid destination = {key, PRES_PARTICIPANT_ENTITY_ID};
    // Only an assertion that created the record sends tokens here, and only when the security
    // state already holds a token message. For participants admitted later, that is left to the
    // step after their authorization.
    if (created && sendCryptoTokens &&
        !PRESParticipant_writeOrChangeWriteEvent(me, 3, &destination, &remoteParticipantWR, nullptr, nullptr, 0, 0, 0,
                                                 worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "send participant crypto tokens");
      result = 0;
    }
  }
  PRESParticipant_leaveArea(me, worker, METHOD);
  // Done last, because the channel assertion writes failReason and would overwrite this one. For a
  // new participant whose handshake has begun, the record and its authentication endpoints exist,
  // yet the caller gets 0 with PRES_RETCODE_NOT_ADMITTED; that reason distinguishes waiting from a
  // real failure, for which the earlier reason is kept.
  if (pending) {
    if (result == 1) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_ADMITTED);
    result = 0;
  }
  return result;
}
