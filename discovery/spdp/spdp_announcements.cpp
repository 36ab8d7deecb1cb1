// The participant announcer's destination list, its domain broadcast destination, its enabling,
// and the writes, repeats and disposal of the local participant's announcement.
#include "discovery/spdp/spdp_announcements.h"

#include <cstring>

#include "containers/worker.h"
#include "discovery/disc_log.h"
#include "discovery/data/participant_data.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_destinations.h"
#include "presentation/writer/writer_instances.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_SPDP;

// The writer group area, entered and left with the module's log line on a refusal. The
// participant's table area is entered first: handing the property over enters it again (the
// service's area), and it ranks below the group's area.
bool enter(DISCSimpleParticipantDiscoveryPlugin *me, REDAWorker *worker, const char *method) {
  // Without a participant, or without a table area, only the writer group's area is entered. leave
  // makes the same test, so me->participant must not change between the two calls.
  REDAExclusiveArea *table = me->participant != nullptr ? me->participant->tableEa : nullptr;
  if (table != nullptr &&
      !REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, table, DISCLog_g_module, SUB, method)) {
    return false;
  }
  if (REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, DISCLog_g_module, SUB, method)) {
    return true;
  }
  // The group's area was refused, so the table's area is given back. Callers do not call leave
  // after a false result, and the worker would otherwise keep holding it.
  if (table != nullptr) REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, table, DISCLog_g_module, SUB, method);
  return false;
}
// Leaves the areas in the reverse order of enter. A failure with the first does not stop the
// second from being left; the result is true only when both went well.
bool leave(DISCSimpleParticipantDiscoveryPlugin *me, REDAWorker *worker, const char *method) {
  bool ok = REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, DISCLog_g_module, SUB, method);
  REDAExclusiveArea *table = me->participant != nullptr ? me->participant->tableEa : nullptr;
  if (table != nullptr) {
    // The call stands before "&& ok" on purpose: the other way round, a failed first leave would
    // short-circuit and the table's area would stay held.
    ok = REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, table, DISCLog_g_module, SUB, method) && ok;
  }
  return ok;
}

// The write parameters of the announcer: defaults with the participant's instance.
struct AnnouncementParams {
  PRESPsWriterWriteParams params{};
  // The handle is borrowed from the plug-in and not copied, so the plug-in must outlive the
  // parameters. It names the right instance only after enableSelfAnnouncer has registered it.
  explicit AnnouncementParams(const DISCSimpleParticipantDiscoveryPlugin *me) {
    params.handle = &me->instanceHandle;
    // Read as one signed 64-bit number, the two words are -1. RTPS sequence numbers start at 1, so
    // this matches no real sample.
    params.identity.sn = {-1, 0xFFFFFFFFu};
    params.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
  }
};

// Repeats the announcement to the writer's whole destination list: the two null locator lists name
// no particular receiver, whereas remoteParticipantDiscovered passes one participant's locators.
// The count is the number of repeats, and the two periods bound the time between them. A failure
// is logged here, so callers need not log it again.
int resendToAll(DISCSimpleParticipantDiscoveryPlugin *me, int32_t count, const char *method, REDAWorker *worker) {
  if (!PRESPsWriter_resend(me->announcer, nullptr, &me->property.min_initial_participant_announcement_period,
                           &me->property.max_initial_participant_announcement_period, count, nullptr, nullptr,
                           worker)) {
    DISC_logError(SUB, method, &DISCLog_SPDP_RESEND);
    return 0;
  }
  return 1;
}

// The GUID logged is the local participant's, also when the repeats are caused by a remote one.
void logReannouncing(const DISCSimpleParticipantDiscoveryPlugin *me, const char *method) {
  // The text has no terminator of its own: it goes right after the 28 characters (ended at the
  // array's last octet, the log printed what the stack held between them).
  char text[MIG_RTPS_GUID_STRING_LENGTH + 1];
  MIGRtpsGuid_toString(&me->participantGuid, text);
  text[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
  QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &DISCLog_SPDP_REANNOUNCING_s, text);
}

// The locators of a list that are there to read: its count, within the list's own room (a
// multicast list has fewer rooms than a unicast one).
template <typename List>
int32_t boundedCount(const List &list) {
  constexpr int32_t room = static_cast<int32_t>(sizeof list.locators / sizeof list.locators[0]);
  // The count can come from a remote participant's parameters and is not trusted as an index
  // bound. With room for 4 locators, a count of 9 gives 4, -1 gives 0 and 3 gives 3.
  return list.count < 0 ? 0 : (list.count > room ? room : list.count);
}

// True when the unicast locator is skipped because the participant announces a multicast locator
// of the same transport kind and multicast destinations are in use.
bool skipUnicast(const DISCSimpleParticipantDiscoveryPlugin *me, const PRESMulticastLocatorQosPolicy *multicast,
                 const QEXNetioLocator &unicast) {
  // When multicast destinations are not in use, no unicast locator is skipped, whatever the
  // participant announces.
  if (!me->useMulticastDestinations) return false;
  for (int32_t i = 0; i < boundedCount(*multicast); ++i) {
    // Only the transport kind is compared, not the address. With one multicast locator of kind K,
    // all unicast locators of kind K are skipped and those of another kind are kept. Adding and
    // removing a participant's locators both go through this test, so they pick the same ones.
    if (multicast->locators[i].kind == unicast.kind) return true;
  }
  return false;
}

// Whether one of the list's locators is among the destinations (the caller holds their area).
template <typename List>
bool anyInDestinations(QEXNetioDestinationList *destinations, const List &list) {
  for (int32_t i = 0; i < boundedCount(list); ++i) {
    if (QEXNetioDestinationList_find(destinations, &list.locators[i]) != nullptr) return true;
  }
  return false;
}

// Whether one of the multicast locators (none when null) or of the unicast ones is among the
// destinations, under their area; false when the area is refused (after the logged error).
bool anyIsDestination(QEXNetioDestinationList *destinations, const PRESMulticastLocatorQosPolicy *multicast,
                      const PRESLocatorQosPolicy &unicast, const char *method, REDAWorker *worker) {
  // A caller cannot tell a refused area from a list without a match. In
  // remoteParticipantDiscovered this leads to the participant's multicast locators being used as
  // well.
  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, destinations->ea, DISCLog_g_module, SUB, method)) {
    return false;
  }
  // Kept in a local so that the area is left before returning. The unicast locators are searched
  // only when no multicast one was found.
  const bool found =
      (multicast != nullptr && anyInDestinations(destinations, *multicast)) || anyInDestinations(destinations, unicast);
  REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, destinations->ea, DISCLog_g_module, SUB, method);
  return found;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The destination list's ceiling
// ---------------------------------------------------------------------------------------------
int DISCSimpleParticipantDiscoveryPlugin_addDestinationWithinCeiling(DISCSimpleParticipantDiscoveryPlugin *me,
                                                                     const QEXNetioLocator *locator, int *added,
                                                                     REDAWorker *worker) {
  // Adds one locator unless that would take the list beyond maxDestinations. Both callers run it
  // between enter and leave, and pass the changed list to the writer afterwards with
  // setAnnouncerProperty; this method does not do that itself.
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_addDestinationWithinCeiling";
  // Cleared before anything can fail, so a caller that sums up the flags reads 0 after a refusal.
  if (added != nullptr) *added = 0;
  const int32_t ceiling = me->property.maxDestinations;
  // A negative ceiling means no limit, and a locator already listed passes even when the list is
  // full. With a ceiling of 3 and three entries, asserting one of the three goes through, while a
  // fourth is refused with a warning. A ceiling of 0 refuses every new locator.
  if (ceiling >= 0 && QEXNetioDestinationList_find(&me->destinations, locator) == nullptr &&
      me->destinations.list._size >= ceiling) {
    DISC_logWarning(SUB, METHOD, &DISCLog_SPDP_DESTINATION_CEILING_d, ceiling);
    return 0;
  }
  int newOne = 0;
  if (!QEXNetioDestinationList_assert(&me->destinations, locator, 1, &newOne, worker)) return 0;
  if (added != nullptr) *added = newOne;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The announcer's property
// ---------------------------------------------------------------------------------------------
int DISCSimpleParticipantDiscoveryPlugin_setAnnouncerProperty(DISCSimpleParticipantDiscoveryPlugin *me,
                                                             REDAWorker *worker) {
  // Hands the announcer's property, with the current destinations, to the writer through its
  // service. A change to the list or to the property reaches the writer only by this call. The
  // callers hold the areas of enter around it and log a failure themselves.
  PRESLocalEndpoint *endpoint = reinterpret_cast<PRESLocalEndpoint *>(me->announcer);
  // The property points at the destination list only for the length of the call below. It is set
  // here and cleared afterwards on success and failure alike, so no pointer to the list stays
  // behind in the property.
  me->announcerProperty.anonDestinationList = &me->destinations;
  int failReason = 0;
  PRESService *service = endpoint != nullptr ? endpoint->service : nullptr;
  // A missing announcer gives a null service, and a null service or a missing function ends the
  // chain early with result 0.
  const int ok = service != nullptr && service->setLocalEndpointProperty != nullptr &&
                 service->setLocalEndpointProperty(service, &failReason, endpoint, &me->announcerProperty, worker);
  me->announcerProperty.anonDestinationList = nullptr;
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Enabling
// ---------------------------------------------------------------------------------------------
int DISCSimpleParticipantDiscoveryPlugin_enableSelfAnnouncer(DISCSimpleParticipantDiscoveryPlugin *me,
                                                            REDAWorker *worker) {
  // Enables the announcer in a fixed order: read the multicast setting, enable the endpoint, hand
  // over the destinations, register the participant's instance. The registration fills in the
  // instance handle that later writes and the disposal use. Each failing step logs and returns 0,
  // and the steps done before it are not undone.
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_enableSelfAnnouncer";
  DISC_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == NULL || worker == NULL", return 0);
  PRESParticipantProperty *participantProperty = nullptr;
  // The property is read only when the allocation succeeded. Both failures share one exit, which
  // is why the pointer is tested again before it is freed.
  if (QEXOsapiHeap_allocateStructure(&participantProperty, "struct PRESParticipantProperty") == nullptr ||
      !PRESParticipant_getProperty(me->participant, participantProperty, worker)) {
    DISC_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "property");
    if (participantProperty != nullptr) QEXOsapiHeap_freeStructure(participantProperty);
    return 0;
  }
  int useMulticast = 0;
  // An absent or unreadable setting counts as off. The reset also covers a value the failed lookup
  // may have written.
  if (!PRESSequenceProperty_getBoolean(&participantProperty->parameter.properties, &useMulticast,
                                       DISC_SPDP_USE_MULTICAST_DESTINATIONS_PROPERTY)) {
    useMulticast = 0;
  }
  // Freed as soon as the one setting has been read, so that none of the later returns has to do
  // it.
  QEXOsapiHeap_freeStructure(participantProperty);
  PRESLocalEndpoint *endpoint = reinterpret_cast<PRESLocalEndpoint *>(me->announcer);
  // The flag is written under the areas because discovery and removal of remote participants read
  // it while holding them.
  if (!enter(me, worker, METHOD)) return 0;
  me->useMulticastDestinations = useMulticast != 0 ? 1 : 0;
  leave(me, worker, METHOD);
  int failReason = 0;
  // Neither area taken by enter is held during this call; they were left above and are entered
  // again for the property.
  if (endpoint == nullptr || endpoint->service == nullptr ||
      !endpoint->service->enableLocalEndpoint(endpoint->service, &failReason, endpoint, worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_ENABLE_ENDPOINT);
    return 0;
  }
  if (!enter(me, worker, METHOD)) return 0;
  const int set = DISCSimpleParticipantDiscoveryPlugin_setAnnouncerProperty(me, worker);
  leave(me, worker, METHOD);
  if (!set) {
    DISC_logError(SUB, METHOD, &DISCLog_SPDP_SET_WRITER_PROPERTY);
    return 0;
  }
  // The participant's GUID is the key of the instance, and the resulting handle is stored in the
  // plug-in.
  if (!PRESPsWriter_registerInstance(me->announcer, &me->instanceHandle, &me->participantGuid, nullptr, worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_REGISTER_INSTANCE);
    return 0;
  }
  PRESTypePluginInstanceHandle nil;
  PRESTypePluginInstanceHandle_setNil(&nil);
  // A registration can report success and still leave a nil handle. That counts as a failure,
  // since later announcements would name no instance.
  if (PRESTypePluginInstanceHandle_equals(&me->instanceHandle, &nil) == 1) {
    DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_INVALID_INSTANCE_HANDLE);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Destinations
// ---------------------------------------------------------------------------------------------
int DISCSimpleParticipantDiscoveryPlugin_assertDestinations(DISCSimpleParticipantDiscoveryPlugin *me,
                                                           const QEXNetioLocator *destinationList, int32_t count,
                                                           REDAWorker *worker) {
  // Adds the given destinations in order and stops at the first one refused. Those added before
  // stay in the list, are handed to the writer and are announced to, although the result is 0.
  // With a ceiling of 3, two entries and the new locators A and B, A is added, B is refused, the
  // repeats go out and the method returns 0.
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_assertDestinations";
  DISC_precondition(SUB, METHOD, me == nullptr || destinationList == nullptr || worker == nullptr,
                    "me == NULL || destinationList == NULL || worker == NULL", return 0);
  if (!enter(me, worker, METHOD)) return 0;
  int ok = 1;
  int newHostAdded = 0;
  for (int32_t i = 0; i < count; ++i) {
    int added = 0;
    if (!DISCSimpleParticipantDiscoveryPlugin_addDestinationWithinCeiling(me, &destinationList[i], &added, worker)) {
      ok = 0;
      break;
    }
    // Collects whether any locator was new. If all were known already, the writer's property stays
    // as it is and nothing is repeated.
    newHostAdded |= added;
  }
  if (newHostAdded && !DISCSimpleParticipantDiscoveryPlugin_setAnnouncerProperty(me, worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_SPDP_SET_WRITER_PROPERTY);
    ok = 0;
  }
  // The areas are left before the repeats are requested; the resend below runs without them.
  leave(me, worker, METHOD);
  // Before the plug-in is enabled there is no announcement to repeat: writeFirstAnnouncement sends
  // it later. The repeats go to all destinations and not just the new ones, and a failed resend is
  // logged without changing the result.
  if (newHostAdded && me->enabled.load(std::memory_order_acquire)) {
    logReannouncing(me, METHOD);
    resendToAll(me, me->property.initial_participant_announcements, METHOD, worker);
  }
  return ok;
}

int DISCSimpleParticipantDiscoveryPlugin_removeDestinations(DISCSimpleParticipantDiscoveryPlugin *me,
                                                           const QEXNetioLocator *destinationList, int32_t count,
                                                           REDAWorker *worker) {
  // Takes the given locators out of the list and passes the list on to the writer. Unlike an
  // addition, a removal causes no repeated announcement.
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_removeDestinations";
  DISC_precondition(SUB, METHOD, me == nullptr || destinationList == nullptr || worker == nullptr,
                    "me == NULL || destinationList == NULL || worker == NULL", return 0);
  if (!enter(me, worker, METHOD)) return 0;
  int removed = 0;
  int ok = QEXNetioDestinationList_remove(&me->destinations, destinationList, count, 1, &removed, worker);
  // Done whatever the removal returned, so that the writer follows the list even after a removal
  // that failed. Either failure makes the result 0.
  if (!DISCSimpleParticipantDiscoveryPlugin_setAnnouncerProperty(me, worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_SPDP_SET_WRITER_PROPERTY);
    ok = 0;
  }
  leave(me, worker, METHOD);
  return ok ? 1 : 0;
}

int DISCSimpleParticipantDiscoveryPlugin_assertDomainBroadcastDestination(DISCSimpleParticipantDiscoveryPlugin *me,
                                                                         const QEXNetioLocator *destination,
                                                                         REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_assertDomainBroadcastDestination";
  DISC_precondition(SUB, METHOD, me == nullptr || destination == nullptr || worker == nullptr,
                    "me == NULL || destination == NULL || worker == NULL", return 0);
  if (!enter(me, worker, METHOD)) return 0;
  // Copied into the stored property, so later calls of setAnnouncerProperty pass it on as well. It
  // stays there even if the handover just below fails.
  me->announcerProperty.anonDomainBroadcastLocator = *destination;
  int ok = DISCSimpleParticipantDiscoveryPlugin_setAnnouncerProperty(me, worker);
  if (!ok) DISC_logError(SUB, METHOD, &DISCLog_SPDP_SET_WRITER_PROPERTY);
  leave(me, worker, METHOD);
  return ok;
}

int DISCSimpleParticipantDiscoveryPlugin_inDestinationList(QEXNetioDestinationList *destinations,
                                                          const PRESParticipantParameter *remoteParticipantParameter,
                                                          REDAWorker *worker) {
  // Works on a bare destination list without the plug-in, and enters the list's own area in place
  // of the two of enter. The result is 0 both when no metatraffic locator matches and when the
  // area is refused.
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_inDestinationList";
  DISC_precondition(SUB, METHOD, destinations == nullptr || remoteParticipantParameter == nullptr || worker == nullptr,
                    "destinations == NULL || remoteParticipantParameter == NULL || worker == NULL", return 0);
  return anyIsDestination(destinations, &remoteParticipantParameter->metatrafficMulticastLocators,
                          remoteParticipantParameter->metatrafficUnicastLocators, METHOD, worker)
             ? 1
             : 0;
}

void DISCSimpleParticipantDiscoveryPlugin_remoteParticipantDiscovered(
    DISCSimpleParticipantDiscoveryPlugin *me, const MIGRtpsGuid *remoteGuid,
    const PRESParticipantParameter *remoteParticipantParameter, REDAWorker *worker) {
  // Reacts to a newly found participant in two independent steps. First its metatraffic locators
  // become destinations, if unknown peers are accepted; then the local announcement is repeated so
  // that the participant learns of this one quickly. A refused area or a full list ends the first
  // step but not the second. The remote GUID may be null, as it serves only the log line.
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_remoteParticipantDiscovered";
  DISC_precondition(SUB, METHOD, me == nullptr || remoteParticipantParameter == nullptr || worker == nullptr,
                    "me == NULL || remoteParticipantParameter == NULL || worker == NULL", return);
  const PRESMulticastLocatorQosPolicy &multicast = remoteParticipantParameter->metatrafficMulticastLocators;
  const PRESLocatorQosPolicy &unicast = remoteParticipantParameter->metatrafficUnicastLocators;
  if (me->acceptUnknownPeers && enter(me, worker, METHOD)) {
    int anyNew = 0;
    bool ok = true;
    // The multicast locators go in first. When they are in use, unicast locators of the same
    // transport kind are left out below, so one participant is not reached twice over the same
    // kind.
    if (me->useMulticastDestinations) {
      for (int32_t i = 0; ok && i < boundedCount(multicast); ++i) {
        int added = 0;
        ok = DISCSimpleParticipantDiscoveryPlugin_addDestinationWithinCeiling(me, &multicast.locators[i], &added,
                                                                             worker) != 0;
        anyNew |= added;
      }
    }
    // Shares ok with the loop above: after one refused locator, no further ones are tried.
    for (int32_t i = 0; ok && i < boundedCount(unicast); ++i) {
      if (skipUnicast(me, &multicast, unicast.locators[i])) continue;
      int added = 0;
      ok = DISCSimpleParticipantDiscoveryPlugin_addDestinationWithinCeiling(me, &unicast.locators[i], &added,
                                                                           worker) != 0;
      anyNew |= added;
    }
    // Tested without regard to ok, so locators added before a refusal still reach the writer.
    if (anyNew) {
      // The conditional yields a temporary copy, and binding it to the const reference keeps it
      // alive to the end of this block. A null GUID is logged as a zero prefix.
      const MIGRtpsGuidPrefix &p = remoteGuid != nullptr ? remoteGuid->prefix : MIGRtpsGuidPrefix{};
      QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &DISCLog_SPDP_ADDING_PEER_xxx,
                  p.hostId, p.appId, p.instanceId);
      if (!DISCSimpleParticipantDiscoveryPlugin_setAnnouncerProperty(me, worker)) {
        DISC_logError(SUB, METHOD, &DISCLog_SPDP_SET_WRITER_PROPERTY);
      }
    }
    leave(me, worker, METHOD);
  }

  logReannouncing(me, METHOD);
  QEXNtpTime now{};
  // Without a clock the line below prints time zero; the announcement does not depend on it.
  if (me->facade != nullptr && me->facade->internalClock != nullptr) {
    me->facade->internalClock->getTime(me->facade->internalClock, &now);
  }
  QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &QEX_LOG_AT_xX,
              static_cast<unsigned>(now.sec), static_cast<unsigned>(now.frac));
  // Comes after the log lines, so they are written even when no announcement follows.
  if (!me->property.sendAnnouncementOnDiscovery) return;
  // In this mode the repeats go to all destinations and not only to the new participant.
  if (me->property.broadcastAnnouncementOnDiscovery) {
    resendToAll(me, me->property.initial_participant_announcements, METHOD, worker);
    return;
  }
  // The repeats are for that participant alone. Its multicast locators are groups that every
  // participant of the domain may listen on (with N participants started together, each of the
  // N discoveries would send every repeat to all N): they are added only when none of its
  // unicast locators is among the announcer's destinations, the only way the repeats reach it.
  PRESLocatorQosPolicy multicastPolicy{};
  if (!anyIsDestination(&me->destinations, nullptr, unicast, METHOD, worker)) {
    // The count stays 0 when a unicast locator was found, and the repeats then go to the unicast
    // locators alone. If the participant has unicast U, not among the destinations, and multicast
    // M, they go to both M and U. The bounded count also keeps the copy inside the array.
    multicastPolicy.count = boundedCount(multicast);
    for (int32_t i = 0; i < multicastPolicy.count; ++i) multicastPolicy.locators[i] = multicast.locators[i];
  }
  if (!PRESPsWriter_resend(me->announcer, nullptr, &me->property.min_initial_participant_announcement_period,
                           &me->property.max_initial_participant_announcement_period,
                           me->property.initial_participant_announcements, &multicastPolicy, &unicast, worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_SPDP_RESEND);
  }
}

void DISCSimpleParticipantDiscoveryPlugin_removeRemoteParticipantLocators(
    DISCSimpleParticipantDiscoveryPlugin *me, const MIGRtpsGuid *remoteParticipantId,
    const PRESMulticastLocatorQosPolicy *metatrafficMulticastLocator,
    const PRESLocatorQosPolicy *metatrafficUnicastLocator, REDAWorker *worker) {
  // Undoes the first step of remoteParticipantDiscovered with the same selection of locators: the
  // multicast ones if they are in use, and the unicast ones that skipUnicast does not leave out.
  // Nothing is announced afterwards.
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_removeRemoteParticipantLocators";
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return);
  DISC_precondition(SUB, METHOD, remoteParticipantId == nullptr, "remoteParticipantId == NULL", return);
  DISC_precondition(SUB, METHOD, metatrafficMulticastLocator == nullptr, "metatrafficMulticastLocator == NULL",
                    return);
  DISC_precondition(SUB, METHOD, metatrafficUnicastLocator == nullptr, "metatrafficUnicastLocator == NULL", return);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return);
  // The areas are entered only when unknown peers are accepted. In both cases of this return none
  // is held, so there is nothing to leave.
  if (!me->acceptUnknownPeers || !enter(me, worker, METHOD)) return;
  int anyRemoved = 0;
  bool ok = true;
  if (me->useMulticastDestinations) {
    int removed = 0;
    // The list is passed as a whole, so its count is bounded here to keep the removal within the
    // array.
    ok = QEXNetioDestinationList_remove(&me->destinations, metatrafficMulticastLocator->locators,
                                        boundedCount(*metatrafficMulticastLocator), 0, &removed, worker) != 0;
    anyRemoved |= removed;
  }
  for (int32_t i = 0; ok && i < boundedCount(*metatrafficUnicastLocator); ++i) {
    if (skipUnicast(me, metatrafficMulticastLocator, metatrafficUnicastLocator->locators[i])) continue;
    int removed = 0;
    // Removed one at a time because skipped locators may lie between the others. The first failure
    // ends the loop.
    ok = QEXNetioDestinationList_remove(&me->destinations, &metatrafficUnicastLocator->locators[i], 1, 0, &removed,
                                        worker) != 0;
    anyRemoved |= removed;
  }
  // The writer gets the list again only if something was taken out, also when a later removal
  // failed.
  if (anyRemoved && !DISCSimpleParticipantDiscoveryPlugin_setAnnouncerProperty(me, worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_SPDP_SET_WRITER_PROPERTY);
  }
  leave(me, worker, METHOD);
}

// ---------------------------------------------------------------------------------------------
// Announcements
// ---------------------------------------------------------------------------------------------
int DISCSimpleParticipantDiscoveryPlugin_writeFirstAnnouncement(DISCSimpleParticipantDiscoveryPlugin *me,
                                                               DISCBuiltinTopicParticipantData *sample,
                                                               REDAWorker *worker) {
  // Writes the first announcement and then asks for the repeats configured for enabling. It does
  // not test the enabled flag, as writeChangedAnnouncement does. A failed write returns before the
  // repeats, and a failed resend makes the result 0 although the sample was written.
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_writeFirstAnnouncement";
  DISC_precondition(SUB, METHOD, me == nullptr || sample == nullptr || sample->parameter == nullptr ||
                                     worker == nullptr,
                    "me == NULL || sample == NULL || worker == NULL", return 0);
  // Overwrites the field in the caller's sample, so the lease announced is the one in the
  // plug-in's property whatever the caller had put there.
  sample->parameter->participantLivelinessLeaseDuration = me->property.participant_liveliness_lease_duration;
  AnnouncementParams w(me);
  if (!PRESPsWriter_writeInternal(me->announcer, nullptr, -1, nullptr, nullptr, sample, &w.params, worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_WRITE);
    return 0;
  }
  return resendToAll(me, me->property.initialParticipantAnnouncementsOnEnable, METHOD, worker);
}

int DISCSimpleParticipantDiscoveryPlugin_writeChangedAnnouncement(DISCSimpleParticipantDiscoveryPlugin *me,
                                                                 DISCBuiltinTopicParticipantData *sample,
                                                                 REDAWorker *worker) {
  // Writes a changed announcement once, without extra repeats. The caller's sample is modified
  // here too: its lease duration is replaced by the plug-in's.
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_writeChangedAnnouncement";
  DISC_precondition(SUB, METHOD, me == nullptr || sample == nullptr || sample->parameter == nullptr ||
                                     worker == nullptr,
                    "me == NULL || sample == NULL || worker == NULL", return 0);
  // An early change is refused with a warning and 0, not stored for later; the caller has to
  // account for it in the first announcement.
  if (!me->enabled.load(std::memory_order_acquire)) {
    DISC_logWarning(SUB, METHOD, &DISCLog_SPDP_PLUGIN_NOT_ENABLED);
    return 0;
  }
  sample->parameter->participantLivelinessLeaseDuration = me->property.participant_liveliness_lease_duration;
  AnnouncementParams w(me);
  if (!PRESPsWriter_writeInternal(me->announcer, nullptr, -1, nullptr, nullptr, sample, &w.params, worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_WRITE);
    return 0;
  }
  return 1;
}

int DISCSimpleParticipantDiscoveryPlugin_disposeAnnouncement(DISCSimpleParticipantDiscoveryPlugin *me,
                                                            REDAWorker *worker) {
  // Disposes the instance of the local participant, which tells the remote ones that it is
  // leaving. The result is 0 only for a broken precondition or a failed dispose.
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_disposeAnnouncement";
  DISC_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == NULL || worker == NULL", return 0);
  // With nothing announced there is nothing to dispose, which counts as success, so a shutdown of
  // a half-started plug-in does not report an error.
  if (!me->enabled.load(std::memory_order_acquire) || me->announcer == nullptr) return 1;
  const PRESEntity &entity = reinterpret_cast<PRESLocalEndpoint *>(me->announcer)->parent;
  // The plug-in's flag and the writer's own state are separate, and both must say enabled before
  // the dispose is written.
  if (entity.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) return 1;
  AnnouncementParams w(me);
  // No sample is passed: the handle in the parameters alone tells which instance is disposed.
  if (!PRESPsWriter_disposeInternal(me->announcer, nullptr, nullptr, nullptr, nullptr, &w.params, worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_DISPOSE);
    return 0;
  }
  return 1;
}
