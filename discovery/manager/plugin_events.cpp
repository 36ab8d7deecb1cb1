// The manager's configuration listeners: each event of the local participant, its local endpoints
// and departing remote participants goes to the matching slot of every registered plug-in.
#include "discovery/manager/plugin_events.h"

#include <cstdio>

#include "discovery/disc_log.h"
#include "discovery/manager/participant_removal_services.h"
#include "presentation/service/endpoints/final_reader_property.h"
#include "presentation/service/endpoints/final_writer_property.h"
#include "protocol/facade.h"

namespace {
// Fans each configuration event out to the plug-ins' listener slots, skipping slots that are null.
// An event function checks its arguments, recovers the manager from the listener, logs the event
// where it has a message for it, builds the data the slots receive and walks the plug-ins in
// registration order. Participant events use the manager's own plug-in arrays, while endpoint
// events use the plug-in list of the service that raised them. The events share the manager's
// disabled flag, which is set once the plug-ins have heard that the local participant is about to
// go and which silences most of the later events.
constexpr uint32_t M = QEXLog_MODULE_DISC;
constexpr uint32_t SUB = DISCLog_SUBMODULE_PLUGIN_MANAGER;

// The ids in this group run from 0x020 to 0x02B without a repeat, so a further message needs a
// number outside that range.
const QEXLogMessage NO_PDPS = {QEXLog_makeId(M, 1, 0x020), "no PDPs installed\n"};
const QEXLogMessage NO_EDPS = {QEXLog_makeId(M, 1, 0x021), "no EDPs installed\n"};
const QEXLogMessage NEW_PARTICIPANT_s = {QEXLog_makeId(M, 1, 0x022), "announcing new local participant: %s\n"};
const QEXLogMessage MODIFIED_PARTICIPANT_s = {QEXLog_makeId(M, 1, 0x023),
                                              "announcing modified local participant: %s\n"};
const QEXLogMessage BEFORE_DISPOSED_PARTICIPANT_s = {QEXLog_makeId(M, 1, 0x024),
                                                     "announcing before disposed local participant: %s\n"};
const QEXLogMessage AFTER_DISPOSED_PARTICIPANT_s = {QEXLog_makeId(M, 1, 0x025),
                                                    "announcing after disposed local participant: %s\n"};
const QEXLogMessage NEW_PUBLICATION_s = {QEXLog_makeId(M, 1, 0x026), "announcing new local publication: %s\n"};
const QEXLogMessage MODIFIED_PUBLICATION_s = {QEXLog_makeId(M, 1, 0x027),
                                              "announcing modified local publication: %s\n"};
const QEXLogMessage NEW_SUBSCRIPTION_s = {QEXLog_makeId(M, 1, 0x028), "announcing new local subscription: %s\n"};
const QEXLogMessage MODIFIED_SUBSCRIPTION_s = {QEXLog_makeId(M, 1, 0x029),
                                               "announcing modified local subscription: %s\n"};
const QEXLogMessage DISPOSED_PUBLICATION_s = {QEXLog_makeId(M, 1, 0x02A),
                                              "announcing disposed local publication: %s\n"};
const QEXLogMessage DISPOSED_SUBSCRIPTION_s = {QEXLog_makeId(M, 1, 0x02B),
                                               "announcing disposed local subscription: %s\n"};

// The RTPS entity id of a participant itself. Put in place of an endpoint's object id, it turns
// the endpoint's GUID into that of its participant.
constexpr uint32_t PARTICIPANT_OBJECT_ID = 0x000001C1;
// Bit 1 of an endpoint's security attributes: its discovery data travels on the protected channel.
constexpr uint32_t DISCOVERY_PROTECTED_ATTRIBUTE = 0x2;

// BUILTIN is kept apart from OTHER because the deletion event drops built-in endpoints before it
// logs or calls anything.
enum class EndpointKind { WRITER, READER, OTHER, BUILTIN };

// The kind is the lowest octet of the object id, as RTPS lays it out. An id of 0x00000102 gives
// 0x02, a writer, and 0x00000107 gives 0x07, a reader.
EndpointKind endpointKind(const MIGRtpsGuid *guid) {
  const uint32_t kind = guid->objectId & 0xFFu;
  // Tested before the switch, since built-in ids have their own kind octets: 0x000100C2 ends in
  // 0xC2, which has bit 0x80 set and would otherwise come out as OTHER.
  if ((kind & 0x80u) != 0) return EndpointKind::BUILTIN;
  switch (kind) {
    case 0x02: case 0x03: case 0x42: case 0x43:
      return EndpointKind::WRITER;
    case 0x04: case 0x07: case 0x44: case 0x47:
      return EndpointKind::READER;
    default:
      return EndpointKind::OTHER;
  }
}

// Holds the text inside the object, so it needs no allocation and lives as long as the variable.
// The longest field is 0XFFFFFFFF with 10 characters; four of them, three commas and the
// terminator take 44 of the 48 octets.
struct GuidText {
  char text[48];
  explicit GuidText(const MIGRtpsGuid *guid) {
    snprintf(text, sizeof text, "%#X,%#X,%#X,%#X", guid->prefix.hostId, guid->prefix.appId, guid->prefix.instanceId,
             guid->objectId);
  }
};

// The announcement line of an event with its GUID, then the time of the facade's clock.
void logEvent(const DISCPluginManager *me, const QEXLogMessage *message, const MIGRtpsGuid *guid,
              const char *method) {
  // The level is tested first, so that no GUID is formatted and no clock is read when the lines
  // would not be logged.
  if (!QEXLog_gate(&DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL)) return;
  const GuidText text(guid);
  DISC_logLocal(SUB, method, message, text.text);
  // The time starts at zero and stays so when there is no facade, no clock or no getTime function;
  // the second line is logged in each case.
  QEXNtpTime now = {0, 0};
  QEXClock *clock = me->facade != nullptr ? me->facade->internalClock : nullptr;
  if (clock != nullptr && clock->getTime != nullptr) clock->getTime(clock, &now);
  DISC_logLocal(SUB, method, &QEX_LOG_AT_xX, static_cast<uint32_t>(now.sec), now.frac);
}

// The listener carries the manager as an untyped pointer, so listenerData must have been set to a
// DISCPluginManager before the first event arrives.
DISCPluginManager *managerOf(PRESLocalParticipantConfigListener *listener) {
  return static_cast<DISCPluginManager *>(listener->listenerData);
}

// The service passes back the plain listener it was given, and the cast recovers the larger
// structure around it. This works only if the listener is at the very start of that structure, and
// for listeners that were registered as part of one.
DISCPluginManagerLocalEndpointConfigListener *endpointListenerOf(PRESPsServiceLocalEndpointConfigListener *listener) {
  return reinterpret_cast<DISCPluginManagerLocalEndpointConfigListener *>(listener);
}

// Acquire here matches the release store in DISCPluginManager_onBeforeLocalParticipantDeleted. The
// message goes out at local level, because events arriving during shutdown are expected.
bool isDisabled(const DISCPluginManager *me, const char *method) {
  if (me->disabled.load(std::memory_order_acquire) == 0) return false;
  DISC_logLocal(SUB, method, &DISCLog_PLUGIN_MANAGER_DISABLED);
  return true;
}

// The participant data the plug-ins announce: the GUID and the parameter held in the property,
// with the built-in endpoints the plug-ins asked for added to it (the participant's own property,
// which it hands over for exactly this).
DISCBuiltinTopicParticipantData participantData(const DISCPluginManager *me, const MIGRtpsGuid *guid,
                                                const PRESParticipantProperty *property) {
  auto *parameter = const_cast<PRESParticipantParameter *>(&property->parameter);
  // Bits are only added, so doing this for both the enabled and the changed event is harmless: a
  // mask of 0x3 with 0xC added becomes 0xF, and adding 0xC again leaves 0xF.
  parameter->builtinEndpointMask |= me->builtinEndpointMask;
  DISCBuiltinTopicParticipantData data{};
  data.guid = *guid;
  // The data points into the caller's property rather than holding a copy, so it is usable only as
  // long as that property is.
  data.parameter = parameter;
  return data;
}

// Keeps the prefix, which an endpoint shares with its participant, and replaces just the object
// id.
MIGRtpsGuid participantGuidOf(const MIGRtpsGuid *endpointGuid) {
  MIGRtpsGuid participant = *endpointGuid;
  participant.objectId = PARTICIPANT_OBJECT_ID;
  return participant;
}

// Participant plug-ins' slots (ParticipantSlot) and endpoint plug-ins' slots in registration order.
template <typename Call>
void forEachPdp(DISCPluginManager *me, Call call) {
  // Both the count and the array's capacity bound the loop, so the index stays inside the array.
  // Each plug-in must have a listener, because the callbacks read its slots without testing the
  // listener pointer.
  for (int32_t i = 0; i < me->_numPdpPlugins && i < DISC_PLUGIN_MANAGER_MAX_PLUGINS; ++i) {
    DISCParticipantDiscoveryPlugin *p = &me->_pdpPlugins[i];
    call(p->listener, p, &p->_parent.listenerStorage);
  }
}
template <typename Call>
void forEachEdp(DISCPluginManager *me, Call call) {
  // The same walk over the endpoint plug-ins, whose listeners have a different type and different
  // slots.
  for (int32_t i = 0; i < me->_numEdpPlugins && i < DISC_PLUGIN_MANAGER_MAX_PLUGINS; ++i) {
    DISCEndpointDiscoveryPlugin *p = &me->_edpPlugins[i];
    call(p->listener, p, &p->_parent.listenerStorage);
  }
}
template <typename Call>
void forEachServiceEdp(DISCPluginManagerLocalEndpointConfigListener *service, Call call) {
  // Walks the pointers kept with one endpoint service instead of the manager's array, so an
  // endpoint event reaches the plug-ins listed for the service it came from.
  for (int32_t i = 0; i < service->pluginCount && i < DISC_PLUGIN_MANAGER_MAX_PLUGINS; ++i) {
    DISCEndpointDiscoveryPlugin *p = service->plugins[i];
    call(p->listener, p, &p->_parent.listenerStorage);
  }
}

// Enabled or changed local endpoint (changed: the "modified" slots).
void announceEndpoint(PRESPsServiceLocalEndpointConfigListener *listener, const MIGRtpsGuid *guid,
                      const void *property, REDAWorker *worker, bool changed, const char *method) {
  // The checks come first because the manager is found through the listener, and the kind that
  // decides how to read the property is found through the GUID.
  DISC_precondition(SUB, method, listener == nullptr || guid == nullptr || property == nullptr || worker == nullptr,
                    "listener == NULL || guid == NULL || property == NULL || worker == NULL", return);
  DISCPluginManagerLocalEndpointConfigListener *service = endpointListenerOf(listener);
  DISCPluginManager *me = service->manager;
  if (isDisabled(me, method)) return;
  // The property arrives untyped and the GUID alone decides its type, so the two must describe the
  // same endpoint. A kind that is neither writer nor reader matches no branch and is ignored
  // without a log line.
  const EndpointKind kind = endpointKind(guid);
  if (kind == EndpointKind::WRITER) {
    auto *p = static_cast<const PRESPsSrWriterProperty *>(property);
    // Reduces the attribute bit to 0 or 1 for the slots. Attributes of 0x6 contain 0x2 and give 1;
    // attributes of 0x5 do not and give 0.
    const int protectedFlag =
        (p->writer.endpointSecurityAttributes.endpointSecurityAttributes & DISCOVERY_PROTECTED_ATTRIBUTE) != 0 ? 1 : 0;
    logEvent(me, changed ? &MODIFIED_PUBLICATION_s : &NEW_PUBLICATION_s, guid, method);
    // The data is a local variable and its parameter points into the property, so a slot that
    // needs any of it later must copy it before returning.
    DISCBuiltinTopicPublicationData data{};
    data.participantGuid = participantGuidOf(guid);
    data.guid = *guid;
    data.parameter = const_cast<PRESPsPublicationParameter *>(&p->parameter);
    forEachServiceEdp(service, [&](DISCEndpointDiscoveryPluginPDFListener *l, DISCEndpointDiscoveryPlugin *plugin,
                                   void *storage) {
      // The slot is chosen per plug-in, since each has its own listener. The callback captures by
      // reference, which is sound because forEachServiceEdp runs it before returning.
      auto slot = changed ? l->onAfterLocalWriterChanged : l->onAfterLocalWriterEnabled;
      if (slot != nullptr) slot(l, plugin, &data, protectedFlag, storage, worker);
    });
  } else if (kind == EndpointKind::READER) {
    auto *p = static_cast<const PRESPsAnonReaderProperty *>(property);
    // The attributes are in the reader part of this property type, but the bit and its meaning are
    // the same as for a writer.
    const int protectedFlag =
        (p->reader.endpointSecurityAttributes.endpointSecurityAttributes & DISCOVERY_PROTECTED_ATTRIBUTE) != 0 ? 1 : 0;
    logEvent(me, changed ? &MODIFIED_SUBSCRIPTION_s : &NEW_SUBSCRIPTION_s, guid, method);
    DISCBuiltinTopicSubscriptionData data{};
    data.participantGuid = participantGuidOf(guid);
    data.guid = *guid;
    data.parameter = const_cast<PRESPsSubscriptionParameter *>(&p->parameter);
    forEachServiceEdp(service, [&](DISCEndpointDiscoveryPluginPDFListener *l, DISCEndpointDiscoveryPlugin *plugin,
                                   void *storage) {
      // Reader slots take subscription data, which is why this branch repeats the writer's steps
      // with its own types instead of sharing them.
      auto slot = changed ? l->onAfterLocalReaderChanged : l->onAfterLocalReaderEnabled;
      if (slot != nullptr) slot(l, plugin, &data, protectedFlag, storage, worker);
    });
  }
}
}  // namespace

void DISCPluginManager_onAfterLocalParticipantEnabled(PRESLocalParticipantConfigListener *listener,
                                                      const MIGRtpsGuid *guid, const PRESParticipantProperty *property,
                                                      REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_onAfterLocalParticipantEnabled";
  DISC_precondition(SUB, METHOD, listener == nullptr || guid == nullptr || property == nullptr || worker == nullptr,
                    "listener == NULL || guid == NULL || property == NULL || worker == NULL", return);
  DISCPluginManager *me = managerOf(listener);
  if (isDisabled(me, METHOD)) return;
  // A manager without plug-ins of one sort is reported but not refused; the walk over that array
  // does nothing and the other sort still gets the event.
  if (me->_numPdpPlugins == 0) DISC_logWarning(SUB, METHOD, &NO_PDPS);
  if (me->_numEdpPlugins == 0) DISC_logWarning(SUB, METHOD, &NO_EDPS);
  logEvent(me, &NEW_PARTICIPANT_s, guid, METHOD);
  // Built once and shared, so both sorts of plug-in see the same mask, with the requested built-in
  // endpoints already in it.
  const DISCBuiltinTopicParticipantData data = participantData(me, guid, property);
  // Participant plug-ins hear of the new participant before the endpoint plug-ins do.
  forEachPdp(me, [&](DISCParticipantDiscoveryPluginPDFListener *l, DISCParticipantDiscoveryPlugin *p, void *storage) {
    if (l->onAfterLocalParticipantEnabled != nullptr) l->onAfterLocalParticipantEnabled(l, p, &data, storage, worker);
  });
  forEachEdp(me, [&](DISCEndpointDiscoveryPluginPDFListener *l, DISCEndpointDiscoveryPlugin *p, void *storage) {
    if (l->onAfterLocalParticipantEnabled != nullptr) l->onAfterLocalParticipantEnabled(l, p, &data, storage, worker);
  });
}

void DISCPluginManager_onAfterLocalParticipantPropertyChanged(PRESLocalParticipantConfigListener *listener,
                                                              const MIGRtpsGuid *guid,
                                                              const PRESParticipantProperty *property,
                                                              REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_onAfterLocalParticipantPropertyChanged";
  DISC_precondition(SUB, METHOD, listener == nullptr || guid == nullptr || property == nullptr || worker == nullptr,
                    "listener == NULL || guid == NULL || property == NULL || worker == NULL", return);
  DISCPluginManager *me = managerOf(listener);
  if (isDisabled(me, METHOD)) return;
  logEvent(me, &MODIFIED_PARTICIPANT_s, guid, METHOD);
  const DISCBuiltinTopicParticipantData data = participantData(me, guid, property);
  // A changed property goes to the participant plug-ins alone; unlike the enabled event, there is
  // no walk over the endpoint plug-ins.
  forEachPdp(me, [&](DISCParticipantDiscoveryPluginPDFListener *l, DISCParticipantDiscoveryPlugin *p, void *storage) {
    if (l->onAfterLocalParticipantChanged != nullptr) l->onAfterLocalParticipantChanged(l, p, &data, storage, worker);
  });
}

void DISCPluginManager_onBeforeLocalParticipantDeleted(PRESLocalParticipantConfigListener *listener,
                                                       const MIGRtpsGuid *guid, const PRESParticipantProperty *,
                                                       REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_onBeforeLocalParticipantDeleted";
  DISC_precondition(SUB, METHOD, listener == nullptr || guid == nullptr || worker == nullptr,
                    "listener == NULL || guid == NULL || worker == NULL", return);
  DISCPluginManager *me = managerOf(listener);
  // There is no disabled test here: this is the event that sets the flag, and it runs its slots
  // each time it is called.
  logEvent(me, &BEFORE_DISPOSED_PARTICIPANT_s, guid, METHOD);
  forEachPdp(me, [&](DISCParticipantDiscoveryPluginPDFListener *l, DISCParticipantDiscoveryPlugin *p, void *storage) {
    if (l->onBeforeLocalParticipantDeleted != nullptr) l->onBeforeLocalParticipantDeleted(l, p, guid, storage, worker);
  });
  forEachEdp(me, [&](DISCEndpointDiscoveryPluginPDFListener *l, DISCEndpointDiscoveryPlugin *p, void *storage) {
    if (l->onBeforeLocalParticipantDeleted != nullptr) l->onBeforeLocalParticipantDeleted(l, p, guid, storage, worker);
  });
  // Set after both walks, so that the slots above can still use services that refuse to work once
  // the flag is up, such as adding to a cookie. Events that test the flag return early from now
  // on. The release order makes the work done before it visible to threads that read the flag with
  // acquire.
  me->disabled.store(1, std::memory_order_release);
}

void DISCPluginManager_onAfterLocalParticipantDeleted(PRESLocalParticipantConfigListener *listener,
                                                      const MIGRtpsGuid *guid, const PRESParticipantProperty *,
                                                      REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_onAfterLocalParticipantDeleted";
  DISC_precondition(SUB, METHOD, listener == nullptr || guid == nullptr || worker == nullptr,
                    "listener == NULL || guid == NULL || worker == NULL", return);
  // The disabled flag is not consulted, because the event before the deletion has normally set it
  // already and a test would keep the plug-ins from hearing that the participant is gone.
  DISCPluginManager *me = managerOf(listener);
  logEvent(me, &AFTER_DISPOSED_PARTICIPANT_s, guid, METHOD);
  // Endpoint plug-ins get no call here; their last word on the local participant is the event
  // before its deletion.
  forEachPdp(me, [&](DISCParticipantDiscoveryPluginPDFListener *l, DISCParticipantDiscoveryPlugin *p, void *storage) {
    if (l->onAfterLocalParticipantDeleted != nullptr) l->onAfterLocalParticipantDeleted(l, p, guid, storage, worker);
  });
}

void DISCPluginManager_onBeforeRemoteParticipantRemoved(PRESLocalParticipantConfigListener *listener,
                                                        const MIGRtpsGuidPrefix *remotePrefix,
                                                        const PRESMulticastLocatorQosPolicy *metatrafficMulticastLocator,
                                                        const PRESLocatorQosPolicy *metatrafficUnicastLocator,
                                                        REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_onBeforeRemoteParticipantRemoved";
  DISC_precondition(SUB, METHOD, listener == nullptr, "listener == NULL", return);
  DISC_precondition(SUB, METHOD, remotePrefix == nullptr, "guid == NULL", return);
  DISC_precondition(SUB, METHOD, metatrafficMulticastLocator == nullptr, "metatrafficMulticastLocator == NULL",
                    return);
  DISC_precondition(SUB, METHOD, metatrafficUnicastLocator == nullptr, "metatrafficUnicastLocator == NULL", return);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return);
  DISCPluginManager *me = managerOf(listener);
  if (isDisabled(me, METHOD)) return;
  // The event brings just a prefix, while the slots and the removal service work with a full GUID,
  // so the participant's object id is added to it.
  MIGRtpsGuid guid{};
  guid.prefix = *remotePrefix;
  guid.objectId = PARTICIPANT_OBJECT_ID;
  // The participant plug-ins are told first, with the locators still at hand, and only then does
  // the manager forget the participant. The locators are passed on as they came and are not kept
  // here.
  forEachPdp(me, [&](DISCParticipantDiscoveryPluginPDFListener *l, DISCParticipantDiscoveryPlugin *p, void *storage) {
    if (l->onBeforeRemoteParticipantRemoved != nullptr) {
      l->onBeforeRemoteParticipantRemoved(l, p, &guid, metatrafficMulticastLocator, metatrafficUnicastLocator, storage,
                                          worker);
    }
  });
  // A removal that discovery did not make itself (a lease that ran out): the endpoint plug-ins
  // and the manager's own record learn of it here.
  DISCPluginManager_forgetRemoteParticipant(me, &guid, worker);
}

void DISCPluginManager_onAfterLocalEndpointEnabled(PRESPsServiceLocalEndpointConfigListener *listener,
                                                   const MIGRtpsGuid *guid, const void *property, REDAWorker *worker) {
  // The last flag picks the enabled slots over the changed ones, and the name is passed along so
  // that log lines show this event and not the shared helper.
  announceEndpoint(listener, guid, property, worker, false, "DISCPluginManager_onAfterLocalEndpointEnabled");
}

void DISCPluginManager_onAfterLocalEndpointPropertyChanged(PRESPsServiceLocalEndpointConfigListener *listener,
                                                           const MIGRtpsGuid *guid, const void *property,
                                                           REDAWorker *worker) {
  // Takes the same path as the enabled event, so the plug-ins get the full current data and not
  // just the part that changed.
  announceEndpoint(listener, guid, property, worker, true, "DISCPluginManager_onAfterLocalEndpointPropertyChanged");
}

void DISCPluginManager_onAfterLocalEndpointDeleted(PRESPsServiceLocalEndpointConfigListener *listener,
                                                   const MIGRtpsGuid *guid, int protectedFlag, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_onAfterLocalEndpointDeleted";
  DISC_precondition(SUB, METHOD, listener == nullptr || guid == nullptr || worker == nullptr,
                    "listener == NULL || guid == NULL || worker == NULL", return);
  DISCPluginManagerLocalEndpointConfigListener *service = endpointListenerOf(listener);
  DISCPluginManager *me = service->manager;
  if (isDisabled(me, METHOD)) return;
  const EndpointKind kind = endpointKind(guid);
  // Built-in endpoints are dropped before the log line, so their deletion leaves no trace and
  // reaches no plug-in.
  if (kind == EndpointKind::BUILTIN) return;
  const bool writer = kind == EndpointKind::WRITER;
  logEvent(me, writer ? &DISPOSED_PUBLICATION_s : &DISPOSED_SUBSCRIPTION_s, guid, METHOD);
  forEachServiceEdp(service, [&](DISCEndpointDiscoveryPluginPDFListener *l, DISCEndpointDiscoveryPlugin *p,
                                 void *storage) {
    // The slots receive only the GUID and the flag. No property comes with this event, so the
    // protected flag is taken from the caller instead of being derived from security attributes.
    auto slot = writer ? l->onAfterLocalWriterDeleted : l->onAfterLocalReaderDeleted;
    if (slot != nullptr) slot(l, p, guid, protectedFlag, storage, worker);
  });
}

void DISCPluginManager_onAfterLocalEndpointDestruction(PRESPsServiceLocalEndpointConfigListener *listener,
                                                       const MIGRtpsGuid *guid, REDAWorker *worker) {
  // A destruction is reported through the same slots as a deletion. This event carries no
  // protected flag, so 0 is passed, and log lines show the name of the deletion event.
  DISCPluginManager_onAfterLocalEndpointDeleted(listener, guid, 0, worker);
}
