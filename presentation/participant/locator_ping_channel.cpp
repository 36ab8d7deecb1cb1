// The locator ping channel's work once it exists: its destinations, the remote participants it
// learns and forgets, the periodic pings, the expiry check with its reports and the three events.
#include "presentation/participant/locator_ping_channel.h"

#include <cstring>
#include <memory>
#include <new>

#include "cdr/type_plugin.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/locator_ping_endpoints.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/service/channels/builtin_channel_forwarder.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_instances.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t LOCATOR_PING = PRESLog_GROUP_LOCATOR_PING;

const QEXLogMessage WRITE_PING_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x00E), "Failed to write locator ping\n"};
const QEXLogMessage DESTINATION_LIST_FAILURE_s = {QEXLog_makeId(M, LOCATOR_PING, 0x00F),
                                                  "Failed to %s for the destination list\n"};
const QEXLogMessage ASSERT_DESTINATION_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x017),
                                                  "Failed to assert destination locator\n"};
const QEXLogMessage REMOVE_DESTINATION_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x018),
                                                  "Failed to remove destination locator\n"};
const QEXLogMessage UPDATE_DESTINATION_FAILURE_s = {QEXLog_makeId(M, LOCATOR_PING, 0x019),
                                                    "Failed to update destination %s locator\n"};
const QEXLogMessage REMOVE_RECORD_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x01B),
                                             "Failed to remove locator ping record\n"};
const QEXLogMessage UPDATE_RECORD_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x01C),
                                             "Failed to update locator ping record\n"};
// The three d letters stand for three signed integers, so the unsigned words of a prefix are cast
// to int before they are logged. A word above 0x7FFFFFFF therefore appears as a negative number.
const QEXLogMessage ASSERT_PARTICIPANT_DESTINATIONS_FAILURE_ddd = {
    QEXLog_makeId(M, LOCATOR_PING, 0x01D),
    "Failed to assert remote participant destinations (HostId: %d, AppId: %d, InstanceId: %d) \n"};
const QEXLogMessage LOCAL_LOCATOR_LIST_FAILURE_s = {QEXLog_makeId(M, LOCATOR_PING, 0x021),
                                                    "Failed to %s for the local locator list\n"};
const QEXLogMessage TRANSFORM_REACHABILITY_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x022),
                                                      "Failed to transform locator reachability sample\n"};
const QEXLogMessage WRITE_REACHABILITY_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x023),
                                                  "Failed to write locator reachability\n"};

const char *const SERVICE_REQUEST_TOPIC = "DDSServiceRequest";
// Half of the 32-bit range lets epochs be compared across a wraparound. With a current epoch of 5,
// a stored 5 gives 0 and passes, while a stored 4 gives 0xFFFFFFFF and is stale. After the counter
// wraps to 0, a stored 0xFFFFFFFF again gives 0xFFFFFFFF and is stale as well.
constexpr uint32_t EPOCH_HALF_RANGE = 0x80000000u;
constexpr QEXNtpTime TIME_ZERO = {0, 0};

// Not older: the stored epoch minus the current one, unsigned, is below half the range.
bool epochIsCurrent(uint32_t stored, uint32_t current) { return stored - current < EPOCH_HALF_RANGE; }

// The seconds alone decide, whatever the fraction holds.
bool isInfinite(const QEXNtpTime &t) { return t.sec == QEX_NTP_TIME_SEC_MAX; }

// Fails when the facade is null, when it has no clock or when the clock cannot tell the time. The
// caller must not use now after a false.
bool facadeNow(const PRESLocatorPingChannel *me, QEXNtpTime *now) {
  QEXClock *clock = me->facade != nullptr ? me->facade->internalClock : nullptr;
  return clock != nullptr && clock->getTime(clock, now);
}

// Posts one of the channel's events due at time with the epoch in the first storage word.
bool postEvent(PRESLocatorPingChannel *me, PRESLocatorPingEventListener *listener, const QEXNtpTime &time,
               uint32_t epoch) {
  // The epoch travels with the event as a copy, and the handler compares it with the channel's
  // field when it runs. Raising the field is therefore enough to make events that are already
  // queued do nothing; they need not be cancelled.
  QEXEventGenerator *generator = me->facade != nullptr ? me->facade->eventGenerator : nullptr;
  if (generator == nullptr) return false;
  QEXEventGeneratorListenerStorage storage{};
  storage.field[0] = epoch;
  // The generator is given the address of base, and the handlers cast that address back to the
  // whole listener to find the channel. This needs base to stay the first member of
  // PRESLocatorPingEventListener.
  return generator->postEvent(generator, &time, &TIME_ZERO, &listener->base, &storage, 0) != 0;
}

template <typename List>
bool inList(const QEXNetioLocator &locator, const List &list) {
  // List is a template parameter because the unicast and the multicast policies are separate types
  // that both offer count and locators.
  return QEXNetioLocator_isInArray(&locator, list.count, list.locators) != 0;
}

// One reference more (add) or less for each locator; an update event when the set changed.
int changeDestinations(PRESLocatorPingChannel *me, const QEXNetioLocator *locators, int32_t count, bool add,
                       const char *method, REDAWorker *worker) {
  PRES_precondition(SUB, method, me == nullptr, "me == (0)", return 0);
  // A null array is accepted together with a count of 0, since nothing is read from it then.
  PRES_precondition(SUB, method, count > 0 && locators == nullptr, "locators == (0)", return 0);
  PRES_precondition(SUB, method, worker == nullptr, "worker == (0)", return 0);
  // The event handlers hold this same area for their whole body, so the destination list cannot
  // change while a ping event is walking it.
  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, PRESLog_g_module, SUB, method)) {
    return 0;
  }
  int changed = 0;
  // changed speaks of the set and not of the reference counts. If two participants announce the
  // same locator, the second assertion leaves the set as it was, and so does the first of the two
  // removals.
  int ok = add ? QEXNetioDestinationList_assert(&me->destinations, locators, count, &changed, worker)
               : QEXNetioDestinationList_remove(&me->destinations, locators, count, 0, &changed, worker);
  // While the channel is not enabled, the list takes up the references but no event is posted.
  if (ok && changed && me->enabled) {
    // Raising the epoch before posting makes an update event that is still waiting stale. Three
    // quick changes that take the epoch from 7 to 10 post events with 8, 9 and 10; if they run
    // after the last change, the one with 10 alone does the work.
    ++me->updateEpoch;
    QEXNtpTime now{};
    if (!facadeNow(me, &now) || !postEvent(me, &me->updateListener, now, me->updateEpoch)) {
      PRES_logError(SUB, method, &QEX_LOG_ADD_FAILURE_s, "event");
      ok = 0;
    }
  }
  // The area is also left when the list or the event failed, and the result is handed out only
  // after that.
  REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, PRESLog_g_module, SUB, method);
  return ok ? 1 : 0;
}

// What the old list has and the new one lacks goes, then what the new one has and the old lacks
// comes, one locator at a time.
template <typename List>
int updateList(PRESLocatorPingChannel *me, const List &oldList, const List &newList, REDAWorker *worker) {
  // Messages logged here carry this public name whichever method called the template.
  // updateListOrLog adds a second message under its own caller's name, which says where the update
  // came from.
  const char *const METHOD = "PRESLocatorPingChannel_updateDestinations";
  // For an old list of A and B and a new one of B and C, the first loop takes away A and the
  // second adds C. B is in both lists, so its reference count is not touched.
  for (int32_t i = 0; i < oldList.count; ++i) {
    if (!inList(oldList.locators[i], newList) &&
        !PRESLocatorPingChannel_removeDestinations(me, &oldList.locators[i], 1, worker)) {
      PRES_logError(SUB, METHOD, &REMOVE_DESTINATION_FAILURE);
      return 0;
    }
  }
  // A failure in either loop ends the update at once, and the locators handled before it keep
  // their new state.
  for (int32_t i = 0; i < newList.count; ++i) {
    if (!inList(newList.locators[i], oldList) &&
        !PRESLocatorPingChannel_addDestinations(me, &newList.locators[i], 1, worker)) {
      return 0;
    }
  }
  return 1;
}

// updateList with the failure logged under method, naming the list.
template <typename List>
bool updateListOrLog(PRESLocatorPingChannel *me, const List &oldList, const List &newList, const char *which,
                     const char *method, REDAWorker *worker) {
  if (updateList(me, oldList, newList, worker)) return true;
  PRES_logError(SUB, method, &UPDATE_DESTINATION_FAILURE_s, which);
  return false;
}

// An endpoint's ping destinations are exactly the locators it announced itself: a list it left
// empty is its participant's, which the participant's own assertion counts. The removal of a remote
// endpoint takes the same lists back (PRESPsService_removeEndpointPingDestinations).
template <typename List>
int addEndpointList(PRESLocatorPingChannel *me, const List &list, REDAWorker *worker) {
  // An empty list succeeds before the channel's area is entered, so it posts no update event
  // either.
  if (list.count <= 0) return 1;
  return PRESLocatorPingChannel_addDestinations(me, list.locators, list.count, worker);
}

// The secure flag of a remote participant: authentication on here and an identity token there.
int isSecure(PRESParticipant *participant, const PRESParticipantParameter &parameter) {
  // The token counts as announced when one of its three parts has content, so a token with an
  // empty class id but some binary properties is enough. Without local authentication the result
  // is 0 whatever the remote participant sent.
  const PRESIdentityToken &token = parameter.identityToken;
  const bool announced = (token.classId != nullptr && token.classId[0] != '\0') || token.properties._length > 0 ||
                         token.binaryProperties._length > 0;
  return PRESParticipant_isAuthenticationEnabled(participant) && announced ? 1 : 0;
}

// Seeds the table with the unicast locators of every local endpoint of one kind that announces
// its own (an endpoint whose locators are its participant's adds nothing the participant's lists
// did not). The walk is ended on every path; a property that cannot be read ends the seeding.
template <typename Property, typename Endpoint, typename Seed>
bool seedFromLocalEndpoints(PRESPsService *ps, PRESService *service,
                            REDACursor *(*start)(PRESPsService *, int *, REDAWorker *),
                            Endpoint *(*next)(PRESPsService *, int *, int32_t *, int32_t *, REDACursor *, REDAWorker *),
                            void (*end)(PRESPsService *, REDACursor *), const char *which, Seed &seed,
                            const char *method, REDAWorker *worker) {
  // One property object serves the whole walk and is filled anew for each endpoint. The nothrow
  // allocation turns a lack of memory into null and a logged failure, and the unique_ptr frees the
  // object on each return.
  std::unique_ptr<Property> property(new (std::nothrow) Property());
  if (property == nullptr) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "allocate endpoint property");
    return false;
  }
  int failReason = PRES_RETCODE_OK;
  // The three function pointers let one walk serve readers and writers alike. Once the iterator
  // exists, errors leave the loop by break and not by return, because end has to be called for it.
  REDACursor *iterator = start(ps, &failReason, worker);
  if (iterator == nullptr) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, which);
    return false;
  }
  bool ok = true;
  int32_t anonymous = 0;
  int32_t reliable = 0;
  // A null endpoint ends the walk. next also fills anonymous and reliable, which its signature
  // asks for and which play no part in the seeding.
  while (Endpoint *endpoint = next(ps, &failReason, &anonymous, &reliable, iterator, worker)) {
    if (!PRESPsService_getLocalEndpointProperty(service, property.get(), reinterpret_cast<PRESLocalEndpoint *>(endpoint),
                                                worker)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, which);
      ok = false;
      break;
    }
    const PRESLocatorDerivableQosPolicy &unicast = property->unicastLocators;
    if (unicast.isDerived || unicast.value.count <= 0) continue;
    // The lambda passed in knows the remote participant, its lease and its secure flag, so the
    // walk itself has to supply just the locators.
    if (!seed(unicast.value.locators, unicast.value.count)) {
      PRES_logError(SUB, method, &PRESLog_ASSERT_LOCATOR_PARTICIPANT_FAILURE);
      ok = false;
      break;
    }
  }
  end(ps, iterator);
  return ok;
}

}  // namespace

int PRESLocatorPingChannel_addDestinations(PRESLocatorPingChannel *me, const QEXNetioLocator *locators, int32_t count,
                                           REDAWorker *worker) {
  return changeDestinations(me, locators, count, true, "PRESLocatorPingChannel_addDestinations", worker);
}

int PRESLocatorPingChannel_removeDestinations(PRESLocatorPingChannel *me, const QEXNetioLocator *locators,
                                              int32_t count, REDAWorker *worker) {
  return changeDestinations(me, locators, count, false, "PRESLocatorPingChannel_removeDestinations", worker);
}

int PRESLocatorPingChannel_updateDestinations(PRESLocatorPingChannel *me, const PRESLocatorQosPolicy *oldList,
                                              const PRESLocatorQosPolicy *newList, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingChannel_updateDestinations";
  PRES_precondition(SUB, METHOD, me == nullptr || oldList == nullptr || newList == nullptr || worker == nullptr,
                    "me == (0) || oldList == (0) || newList == (0) || worker == (0)", return 0);
  // Adding and removing each enter the channel's area for their own locator, so no area is entered
  // here for the update as a whole.
  return updateList(me, *oldList, *newList, worker);
}

int PRESLocatorPingChannel_assertRemoteParticipantDestinations(PRESLocatorPingChannel *me,
                                                               const PRESParticipantParameter *parameter,
                                                               const PRESParticipantParameter *oldParameter,
                                                               REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingChannel_assertRemoteParticipantDestinations";
  PRES_precondition(SUB, METHOD, me == nullptr || parameter == nullptr || worker == nullptr,
                    "me == (0) || property == (0) || worker == (0)", return 0);
  const PRESParticipantParameter &p = *parameter;
  // Without an old parameter the participant is new and its lists are counted in full. With one,
  // the old lists already hold their references, so only differences may be applied; adding the
  // new lists whole would leave references that no later removal takes back.
  if (oldParameter == nullptr) {
    // A locator that appears in two of these lists gets a reference from each. The removal of the
    // participant also goes list by list, so the counts come out even.
    if (!addEndpointList(me, p.metatrafficMulticastLocators, worker) ||
        !addEndpointList(me, p.metatrafficUnicastLocators, worker) ||
        !addEndpointList(me, p.defaultMulticastLocators, worker) ||
        !addEndpointList(me, p.defaultUnicastLocators, worker)) {
      PRES_logError(SUB, METHOD, &ASSERT_DESTINATION_FAILURE);
      return 0;
    }
    return 1;
  }
  const PRESParticipantParameter &o = *oldParameter;
  // Each list is compared with its own predecessor and not with the four together. A locator that
  // moves from default unicast to metatraffic unicast is first added by the second step and then
  // removed by the fourth, so its count goes from 1 to 2 and back to 1 and it never leaves the
  // set.
  if (!updateListOrLog(me, o.metatrafficMulticastLocators, p.metatrafficMulticastLocators, "metatraffic multicast",
                       METHOD, worker)) {
    return 0;
  }
  if (!updateListOrLog(me, o.metatrafficUnicastLocators, p.metatrafficUnicastLocators, "metatraffic unicast", METHOD,
                       worker)) {
    return 0;
  }
  if (!updateListOrLog(me, o.defaultMulticastLocators, p.defaultMulticastLocators, "default multicast", METHOD,
                       worker)) {
    return 0;
  }
  if (!updateListOrLog(me, o.defaultUnicastLocators, p.defaultUnicastLocators, "default unicast", METHOD, worker)) {
    return 0;
  }
  return 1;
}

int PRESLocatorPingChannel_assertRemoteParticipant(PRESLocatorPingChannel *me,
                                                   const MIGRtpsGuidPrefix *remoteParticipantId,
                                                   const PRESParticipantParameter *parameter,
                                                   const PRESParticipantParameter *oldParameter, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingChannel_assertRemoteParticipant";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || remoteParticipantId == nullptr || parameter == nullptr || worker == nullptr,
                    "me == (0) || remoteParticipantId == (0) || property == (0) || worker == (0)", return 0);
  // The flag is worked out from the remote participant's announcement and stored with the records
  // seeded below. checkLocalLocators reads it back to choose between the plain and the secure
  // report.
  const int secure = isSecure(me->participant, *parameter);
  // Two sets of locators are handled in this method. The remote participant's own become
  // destinations to which this channel sends pings. The local ones, seeded further down, become
  // table records under the remote participant's key, which checkLocalLocators expires and reports
  // back to it.
  if (!PRESLocatorPingChannel_assertRemoteParticipantDestinations(me, parameter, oldParameter, worker)) {
    PRES_logError(SUB, METHOD, &ASSERT_PARTICIPANT_DESTINATIONS_FAILURE_ddd,
                  static_cast<int>(remoteParticipantId->hostId), static_cast<int>(remoteParticipantId->appId),
                  static_cast<int>(remoteParticipantId->instanceId));
    return 0;
  }
  if (oldParameter != nullptr) return 1;  // a known participant's records stay as they are
  // Allocated without exceptions, so a lack of memory ends in the same message as a property that
  // cannot be read.
  std::unique_ptr<PRESParticipantProperty> local(new (std::nothrow) PRESParticipantProperty());
  if (local == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "property");
    return 0;
  }
  if (!PRESParticipant_getProperty(me->participant, local.get(), worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "property");
    return 0;
  }
  const PRESParticipantParameter &own = local->parameter;
  // The lease handed over is the one announced by the remote participant, not a local setting.
  const QEXNtpTime *lease = &parameter->locatorReachabilityLeaseDuration;
  auto seed = [&](const QEXNetioLocator *locators, int32_t count) {
    return PRESLocatorParticipantTable_assertLocatorList(me->participant, remoteParticipantId, locators, count, lease,
                                                         secure, 1, worker) != 0;
  };
  // The || chain stops at the first list that cannot be entered, and one message covers the four
  // of them.
  if (!seed(own.metatrafficMulticastLocators.locators, own.metatrafficMulticastLocators.count) ||
      !seed(own.metatrafficUnicastLocators.locators, own.metatrafficUnicastLocators.count) ||
      !seed(own.defaultMulticastLocators.locators, own.defaultMulticastLocators.count) ||
      !seed(own.defaultUnicastLocators.locators, own.defaultUnicastLocators.count)) {
    PRES_logError(SUB, METHOD, &PRESLog_ASSERT_LOCATOR_PARTICIPANT_FAILURE);
    return 0;
  }
  // The local readers and writers that announce unicast locators of their own.
  PRESService *service = PRESParticipant_getServiceOrWarn(me->participant, me->property.serviceId, METHOD);
  if (service == nullptr) return 0;
  PRESPsService *ps = PRESPsService_fromService(service);
  // The writers are walked only if the readers succeeded. The same seed is used for both, so an
  // endpoint's locators are recorded with the same participant, lease and secure flag as the
  // participant's own.
  if (!seedFromLocalEndpoints<PRESPsReaderProperty>(ps, service, &PRESPsService_getLocalReaderIterator,
                                                    &PRESPsService_getNextLocalReader,
                                                    &PRESPsService_returnLocalReaderIterator, "reader property", seed,
                                                    METHOD, worker) ||
      !seedFromLocalEndpoints<PRESPsWriterProperty>(ps, service, &PRESPsService_getLocalWriterIterator,
                                                    &PRESPsService_getNextLocalWriter,
                                                    &PRESPsService_returnLocalWriterIterator, "writer property", seed,
                                                    METHOD, worker)) {
    return 0;
  }
  return 1;
}

int PRESLocatorPingChannel_removeRemoteParticipant(PRESLocatorPingChannel *me,
                                                   const MIGRtpsGuidPrefix *remoteParticipantId,
                                                   const PRESMulticastLocatorQosPolicy *metatrafficMulticastLocator,
                                                   const PRESLocatorQosPolicy *metatrafficUnicastLocator,
                                                   const PRESMulticastLocatorQosPolicy *defaultMulticastLocator,
                                                   const PRESLocatorQosPolicy *defaultUnicastLocator,
                                                   REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingChannel_removeRemoteParticipant";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || remoteParticipantId == nullptr || metatrafficMulticastLocator == nullptr ||
                        metatrafficUnicastLocator == nullptr || defaultMulticastLocator == nullptr ||
                        defaultUnicastLocator == nullptr || worker == nullptr,
                    "me == (0) || remoteParticipantId == (0) || locators == (0) || worker == (0)", return 0);
  // The lists have to be the ones asserted last for this participant. Removing others would take
  // away references that belong to different participants or endpoints, or leave some of this
  // participant's behind.
  auto removeList = [&](const auto &list) {
    return list.count <= 0 || PRESLocatorPingChannel_removeDestinations(me, list.locators, list.count, worker) != 0;
  };
  if (!removeList(*metatrafficMulticastLocator) || !removeList(*metatrafficUnicastLocator) ||
      !removeList(*defaultMulticastLocator) || !removeList(*defaultUnicastLocator)) {
    PRES_logError(SUB, METHOD, &REMOVE_DESTINATION_FAILURE);
    return 0;
  }
  // A failure to remove the destinations ends the call with 0, whereas a failure to remove the
  // records is logged and the call still returns 1.
  if (!PRESLocatorParticipantTable_removePingLocatorRecordsByParticipant(me->participant, remoteParticipantId,
                                                                         worker)) {
    PRES_logError(SUB, METHOD, &REMOVE_RECORD_FAILURE);
  }
  return 1;
}

int PRESLocatorPingChannel_assertRemoteEndpointDestinations(PRESLocatorPingChannel *me,
                                                            const MIGRtpsGuid *remoteEndpointGuid, const void *property,
                                                            const void *oldProperty, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingChannel_assertRemoteEndpointDestinations";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || remoteEndpointGuid == nullptr || property == nullptr || worker == nullptr,
                    "me == (0) || remoteEndpointGuid == (0) || property == (0) || worker == (0)", return 0);
  // The lowest octet of an RTPS object id is the entity kind, and its top two bits tell user,
  // built-in and vendor entities apart. Masking with 0x3F drops them, so a user writer of kind
  // 0x02 and a built-in one of kind 0xC2 both give 0x02.
  const uint32_t kind = remoteEndpointGuid->objectId & 0x3Fu;
  const bool writer = kind == 0x02 || kind == 0x03;
  const bool reader = kind == 0x04 || kind == 0x07 || kind == 0x3C || kind == 0x3D;
  if (!writer && !reader) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unexpected RWType");
    return 0;
  }
  if (writer) {
    // property is untyped, and the kind taken from the GUID decides the cast. The caller must pass
    // a writer property with a writer's GUID and a reader property with a reader's, and the old
    // property must be of the same type as the new one.
    const auto &p = static_cast<const PRESPsRemoteWriterProperty *>(property)->parameter;
    if (oldProperty == nullptr) {
      if (!addEndpointList(me, p.unicastLocator, worker)) {
        PRES_logError(SUB, METHOD, &ASSERT_DESTINATION_FAILURE);
        return 0;
      }
      return 1;
    }
    // A known writer changes the references by the difference between its two lists alone, as an
    // update of a participant does.
    const auto &o = static_cast<const PRESPsRemoteWriterProperty *>(oldProperty)->parameter;
    if (!updateList(me, o.unicastLocator, p.unicastLocator, worker)) {
      PRES_logError(SUB, METHOD, &UPDATE_DESTINATION_FAILURE_s, "writer unicast");
      return 0;
    }
    return 1;
  }
  const auto &p = static_cast<const PRESPsRemoteReaderProperty *>(property)->parameter;
  if (oldProperty == nullptr) {
    // A reader can announce multicast addresses on which it receives, so two of its lists are
    // counted. For a writer the unicast list is the only one used.
    if (!addEndpointList(me, p.unicastLocator, worker) || !addEndpointList(me, p.multicastLocator, worker)) {
      PRES_logError(SUB, METHOD, &ASSERT_DESTINATION_FAILURE);
      return 0;
    }
    return 1;
  }
  const auto &o = static_cast<const PRESPsRemoteReaderProperty *>(oldProperty)->parameter;
  if (!updateListOrLog(me, o.unicastLocator, p.unicastLocator, "reader unicast", METHOD, worker)) return 0;
  if (!updateListOrLog(me, o.multicastLocator, p.multicastLocator, "reader multicast", METHOD, worker)) return 0;
  return 1;
}

int PRESLocatorPingChannel_pingRemoteLocators(PRESLocatorPingChannel *me, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingChannel_pingRemoteLocators";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  // One message serves the whole round: the GUID is the same in each ping, and the loop changes
  // nothing but the locator.
  PRESLocatorPingMessage pingMessage{};
  pingMessage.guid = me->participantGuid;
  QEXNetioDestinationListNode *destLocatorNode = nullptr;
  // If the iteration cannot be started, the method returns without ending it; from here on the end
  // call is due on each path.
  if (!QEXNetioDestinationList_startIteration(&me->destinations, &destLocatorNode, worker)) {
    PRES_logError(SUB, METHOD, &DESTINATION_LIST_FAILURE_s, "start iteration");
    return 0;
  }
  int ok = 1;
  // The casts between the two node types rely on the list node lying at the very start of the
  // destination node.
  for (REDAInlineListNode *node = reinterpret_cast<REDAInlineListNode *>(destLocatorNode); node != nullptr;
       node = node->next) {
    pingMessage.locator = reinterpret_cast<QEXNetioDestinationListNode *>(node)->parent.locator;
    if (!PRESLocatorPingWriter_write(me->writer, &pingMessage, worker)) {
      PRES_logError(SUB, METHOD, &WRITE_PING_FAILURE);
      ok = 0;
      // Leaving the loop and not the method makes sure that the iteration is ended. The remaining
      // destinations get no ping in this round; the event handler re-arms itself all the same, so
      // the next period starts again from the head of the list.
      break;
    }
  }
  if (!QEXNetioDestinationList_endIteration(&me->destinations, worker)) {
    PRES_logError(SUB, METHOD, &DESTINATION_LIST_FAILURE_s, "end iteration");
    return 0;
  }
  return ok;
}

int PRESLocatorPingChannel_checkLocalLocators(PRESLocatorPingChannel *me, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingChannel_checkLocalLocators";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  PRESLocatorParticipantTableIterator iterator{};
  if (!PRESLocatorParticipantTable_getIterator(me->participant, &iterator, worker)) {
    PRES_logError(SUB, METHOD, &LOCAL_LOCATOR_LIST_FAILURE_s, "get table iterator");
    return 0;
  }
  // The zero prefix stands for no participant yet. The first record with another prefix calls send
  // while changed is still false, so nothing goes out for it.
  MIGRtpsGuidPrefix currentParticipant{0, 0, 0};
  int currentSecure = 0;
  REDAInlineList currentActiveLocatorList;
  REDAInlineList_init(&currentActiveLocatorList);
  bool changed = false;
  int result = 1;
  // Works on the variables of the participant whose records have just been read, captured by
  // reference, so it must run before they are reset for the next one. Without a change it sends
  // nothing and reports success.
  auto send = [&]() {
    if (!changed) return true;
    if (!PRESLocatorPingChannel_sendLocatorList(me, &currentParticipant, currentSecure, &currentActiveLocatorList,
                                                worker)) {
      // The walk has already set the reported mark on this participant's records, so the mark has
      // to be taken back while the iterator still holds the table.
      PRES_logError(SUB, METHOD, &LOCAL_LOCATOR_LIST_FAILURE_s, "send message");
      // The participant never learnt of the change: the next check reports it again.
      PRESLocatorParticipantTable_markParticipantUnreported(me->participant, &iterator, &currentParticipant);
      return false;
    }
    return true;
  };
  // The records of a participant are consecutive; the table stays locked for the whole walk.
  while (PRESLocatorParticipantTable_getNextLocatorPing(me->participant, &iterator)) {
    const PRESLocatorParticipantKey *key = iterator.key;
    PRESLocatorParticipantRW *rw = iterator.readWriteArea;
    if (key->hostId != currentParticipant.hostId || key->appId != currentParticipant.appId ||
        key->instanceId != currentParticipant.instanceId) {
      // A new prefix means that the previous participant is complete. If its report fails, the
      // walk stops before the current record is examined, so that record's status and mark wait
      // unchanged for the next check.
      if (!send()) {
        result = 0;
        break;
      }
      REDAInlineList_init(&currentActiveLocatorList);
      currentParticipant = {key->hostId, key->appId, key->instanceId};
      currentSecure = iterator.readOnlyArea->secure;
      changed = false;
    }
    if (rw->status == PRES_LOCATOR_PARTICIPANT_STATUS_ACTIVE) {
      // Only active records can expire. Take a participant with L1 still fresh and L2 past its
      // lease: L2 becomes inactive and unreported, L1 joins the list, and the report names L1
      // alone. The loss of L2 shows by its absence.
      if (PRESParticipant_isLivelinessExpired(me->participant, &rw->timestamp, &iterator.readOnlyArea->leaseDuration)) {
        rw->status = PRES_LOCATOR_PARTICIPANT_STATUS_INACTIVE;
        rw->reported = 0;
      } else {
        // The node is part of the table record, so the list needs no memory of its own but is
        // valid only while the iterator holds the table. Resetting the node first drops the links
        // left from an earlier check.
        rw->node = REDAInlineListNode{};
        REDAInlineList_addNodeToBackEA(&currentActiveLocatorList, &rw->node);
      }
    }
    // One unreported record is enough to send the participant's whole active list. A record that
    // stays inactive and reported triggers nothing, so a lost locator is not reported again at
    // each check.
    if (!rw->reported) {
      changed = true;
      rw->reported = 1;
    }
  }
  // No later record announces the end of the last participant, so its report is sent here. After a
  // failure this is skipped, because the variables still describe the participant whose report has
  // just failed.
  if (result && !send()) result = 0;
  // Needed after success and failure alike, since the table stays locked until the iterator is
  // returned.
  PRESLocatorParticipantTable_returnIterator(me->participant, &iterator);
  return result;
}

int PRESLocatorPingChannel_sendLocatorList(PRESLocatorPingChannel *me, const MIGRtpsGuidPrefix *remoteParticipantId,
                                           int secure, REDAInlineList *activeList, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingChannel_sendLocatorList";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || remoteParticipantId == nullptr || activeList == nullptr || worker == nullptr,
                    "me == (0) || remoteParticipantId == (0) || activeList == (0) || worker == (0)", return 0);
  // The request sample belongs to the channel and is filled anew for each report, so two reports
  // must not be prepared at the same time. An empty list is sent like others; it says that no
  // local locator is active for this participant.
  if (me->forwarder == nullptr || me->forwarder->transformSampleFromPres == nullptr ||
      me->serviceRequestSample == nullptr ||
      !me->forwarder->transformSampleFromPres(SERVICE_REQUEST_TOPIC, PRES_LOCATOR_REACHABILITY_SERVICE_ID, nullptr,
                                              me->serviceRequestSample, activeList)) {
    PRES_logError(SUB, METHOD, &TRANSFORM_REACHABILITY_FAILURE);
    return 0;
  }
  // Writer and reader id are chosen by the same flag and must stay a pair: the reader addressed
  // has to belong to the channel, plain or secure, that the writer publishes on.
  PRESPsWriter *writer = secure ? me->secureServiceRequestWriter : me->serviceRequestWriter;
  const uint32_t readerObjectId = secure ? PRES_SERVICE_REQUEST_SECURE_READER_OID : PRES_SERVICE_REQUEST_READER_OID;
  if (writer == nullptr) {
    PRES_logError(SUB, METHOD, &WRITE_REACHABILITY_FAILURE);
    return 0;
  }
  PRESTypePluginInstanceHandle instanceHandle{};
  PRESTypePluginInstanceHandle_setNil(&instanceHandle);
  // Registration must follow the transformation, because the instance is determined by the key in
  // the filled sample. The handle starts as nil and is then used by the write through writeParams.
  if (!PRESPsWriter_registerInstance(writer, &instanceHandle, me->serviceRequestSample, nullptr, worker)) {
    PRES_logError(SUB, METHOD, &WRITE_REACHABILITY_FAILURE);
    return 0;
  }
  PRESPsWriterWriteParams writeParams{};
  writeParams.handle = &instanceHandle;
  writeParams.identity.sn = {-1, 0xFFFFFFFFu};
  writeParams.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
  // The one reader addressed: the remote participant's service-request reader.
  PRESTypePluginInstanceHandle readerHandle{};
  // The prefix comes from the remote participant and the object id is a fixed one for its built-in
  // reader, so the GUID can be put together without looking the reader up.
  const MIGRtpsGuid readerGuid = {*remoteParticipantId, readerObjectId};
  PRESTopic_guidToInstanceHandle(&readerHandle, &readerGuid);
  int32_t failReason = 0;
  if (!PRESPsWriter_writeInternal(writer, &failReason, -1, &readerHandle, nullptr, me->serviceRequestSample,
                                  &writeParams, worker)) {
    PRES_logError(SUB, METHOD, &WRITE_REACHABILITY_FAILURE);
    return 0;
  }
  return 1;
}

namespace {

// The frame of the three handlers: the checks, the channel's area for the whole body, the epoch.
template <typename Body>
int32_t onChannelEvent(const char *method, QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                       const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                       REDAWorker *worker, uint32_t PRESLocatorPingChannel::*epoch, Body body) {
  // newSnooze and now are not part of this check. The periodic handlers pass them on to rearm,
  // which copes with null in both.
  PRES_precondition(SUB, method,
                    listener == nullptr || newTime == nullptr || time == nullptr || snooze == nullptr ||
                        storage == nullptr || worker == nullptr,
                    "listener == (0) || newTime == (0) || time == (0) || snooze == (0) || listenerStorage == (0) || "
                    "worker == (0)",
                    return 0);
  // The inverse of postEvent, which registered the address of the listener's base member; the
  // channel pointer stored beside it leads back to the channel.
  PRESLocatorPingChannel *me = reinterpret_cast<PRESLocatorPingEventListener *>(listener)->channel;
  if (me == nullptr) return 0;
  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, PRESLog_g_module, SUB, method)) {
    return 0;
  }
  int32_t again = 0;
  // The epoch is chosen by a pointer to member: the periodic events use eventEpoch and the update
  // event updateEpoch, so a change of destinations does not stop the pings. changeDestinations
  // raises updateEpoch under this same area, so that value cannot change between the comparison
  // and the body. A stale event returns 0 and is not repeated.
  if (epochIsCurrent(storage->field[0], me->*epoch)) again = body(me);
  REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, PRESLog_g_module, SUB, method);
  return again;
}

// Re-arms a periodic event at now plus period (infinite when either is).
int32_t rearm(QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *snooze,
              const QEXNtpTime &period) {
  // With now at 100 seconds and a period of 10, the next run is due at 110. An infinite operand is
  // kept out of the addition and gives the infinite time directly, as adding to the largest number
  // of seconds would not yield a usable time.
  const QEXNtpTime base = now != nullptr ? *now : QEXNtpTime{0, 0};
  *newTime = isInfinite(base) || isInfinite(period) ? QEXNtpTime{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX}
                                                    : QEXNtpTime_add(base, period);
  // The snooze value is handed on unchanged; the period alone moves the due time.
  if (newSnooze != nullptr) *newSnooze = *snooze;
  return 1;
}

}  // namespace

int32_t PRESLocatorPingEventGeneratorListener_onPingRemoteLocatorsEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingEventGeneratorListener_onPingRemoteLocatorsEvent";
  return onChannelEvent(METHOD, listener, newTime, time, snooze, storage, worker, &PRESLocatorPingChannel::eventEpoch,
                        [&](PRESLocatorPingChannel *me) {
                          // A failed round is logged and the event is re-armed regardless, so one
                          // bad write does not end the periodic pings.
                          if (!PRESLocatorPingChannel_pingRemoteLocators(me, worker)) {
                            PRES_logError(SUB, METHOD, &WRITE_PING_FAILURE);
                          }
                          return rearm(newTime, newSnooze, now, snooze, me->property.assertPeriod);
                        });
}

int32_t PRESLocatorPingEventGeneratorListener_onCheckLocalLocatorsEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingEventGeneratorListener_onCheckLocalLocatorsEvent";
  return onChannelEvent(METHOD, listener, newTime, time, snooze, storage, worker, &PRESLocatorPingChannel::eventEpoch,
                        [&](PRESLocatorPingChannel *me) {
                          // The result is not needed here: failures are logged where they occur,
                          // and a participant whose report failed is marked for the next check.
                          // That check follows after changeDetectionPeriod, which is independent
                          // of the ping period.
                          PRESLocatorPingChannel_checkLocalLocators(me, worker);
                          return rearm(newTime, newSnooze, now, snooze, me->property.changeDetectionPeriod);
                        });
}

int32_t PRESLocatorPingEventGeneratorListener_onUpdateWriteDestinationsEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime * /*newSnooze*/, const QEXNtpTime * /*now*/,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingEventGeneratorListener_onUpdateWriteDestinationsEvent";
  return onChannelEvent(METHOD, listener, newTime, time, snooze, storage, worker, &PRESLocatorPingChannel::updateEpoch,
                        [&](PRESLocatorPingChannel *me) {
                          // The writer gets the destination list as it stands when the event runs,
                          // not as it was when the event was posted. One run therefore covers all
                          // changes made up to that moment.
                          if (!PRESLocatorPingWriter_updateDestinations(me->writer, &me->destinations, worker)) {
                            PRES_logError(SUB, METHOD, &UPDATE_RECORD_FAILURE);
                          }
                          // Zero keeps the event from being repeated. The next change of the
                          // destination set posts a new one with a higher epoch.
                          return 0;
                        });
}
