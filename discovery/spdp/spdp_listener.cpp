/*
 * Connects the plug-in manager's participant callbacks to the simple discovery plug-in, which is
 * recovered from the listener's data pointer. Enabling the local participant brings up topics,
 * groups, announcer, detector and any EDS client endpoints, then sets the enabled flag and writes
 * the first announcement. Deleting it withdraws the announcement, destroys the readers, removes
 * the remote participants found through them, and destroys the writing side last. The remote
 * callbacks keep destination references balanced: what an enable or change takes, the next change
 * or the removal gives back. The enabled flag and the reader pointers are the state these paths
 * share.
 */
#include "discovery/spdp/spdp_listener.h"

#include <cstring>

#include "discovery/disc_log.h"
#include "discovery/manager/detector_purge.h"
#include "discovery/manager/participant_plugin_services.h"
#include "discovery/manager/participant_removal_services.h"
#include "discovery/manager/plugin_manager.h"
#include "discovery/spdp/spdp_announcements.h"
#include "discovery/spdp/spdp_plugin.h"
#include "discovery/spdp/spdp_reception.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/topics/topic.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_SPDP;
constexpr uint32_t M = QEXLog_MODULE_DISC;

// The number becomes part of the message id, so two messages of this module need different numbers
// to be told apart in a log. The macro is undefined again after the last message.
#define DISC_SPDP_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(M, 2, NUMBER), FORMAT}
DISC_SPDP_MESSAGE(ENABLE_ANNOUNCER_FAILURE, 0x025, "!enable announcer\n");
DISC_SPDP_MESSAGE(ENABLE_DETECTOR_FAILURE, 0x027, "!enable detector\n");
DISC_SPDP_MESSAGE(REMOVE_COOKIE_FAILURE, 0x01A, "!remove cookie (PDF)\n");
#undef DISC_SPDP_MESSAGE

// The cast holds only while listenerData points to this plug-in type. A null listener gives null
// instead of a crash, so callbacks that do not test the listener themselves still stop at their me
// == NULL check.
DISCSimpleParticipantDiscoveryPlugin *pluginOf(DISCParticipantDiscoveryPluginPDFListener *listener) {
  return listener != nullptr ? static_cast<DISCSimpleParticipantDiscoveryPlugin *>(listener->listenerData) : nullptr;
}

// A missing topic counts as a failure and logs the same message as a refused enable. The fail
// reason is required by the call but is not passed on.
bool enableTopic(PRESTopic *topic, const char *method, REDAWorker *worker) {
  int failReason = 0;
  if (topic == nullptr || !PRESTopic_enable(topic, &failReason, worker)) {
    DISC_logError(SUB, method, &DISCLog_PLUGIN_ENABLE_TOPIC);
    return false;
  }
  return true;
}

// A group is enabled through the function table of the service it belongs to. The tests run left
// to right, so the call happens only with a group, a service and a filled slot; lacking one of
// them is reported like a refused enable.
bool enableGroup(PRESGroup *group, const char *method, REDAWorker *worker) {
  int failReason = 0;
  PRESService *service = group != nullptr ? group->service : nullptr;
  if (service == nullptr || service->enableGroup == nullptr ||
      !service->enableGroup(service, &failReason, group, worker)) {
    DISC_logError(SUB, method, &DISCLog_PLUGIN_ENABLE_GROUP);
    return false;
  }
  return true;
}

// Works like enableGroup, but through the endpoint's own service. It serves the EDS proxy reader
// and state writer; the announcer and detector have enabling functions of their own, because they
// need further set-up.
bool enableEndpoint(PRESLocalEndpoint *endpoint, const char *method, REDAWorker *worker) {
  int failReason = 0;
  PRESService *service = endpoint != nullptr ? endpoint->service : nullptr;
  if (service == nullptr || service->enableLocalEndpoint == nullptr ||
      !service->enableLocalEndpoint(service, &failReason, endpoint, worker)) {
    DISC_logError(SUB, method, &DISCLog_PLUGIN_ENABLE_ENDPOINT);
    return false;
  }
  return true;
}

// Enables the plug-in's entities in order and then writes the first announcement; the first
// failure ends it with the plug-in not enabled.
void enableSequence(DISCSimpleParticipantDiscoveryPlugin *me, const DISCBuiltinTopicParticipantData *data,
                    const char *method, REDAWorker *worker) {
  // The order goes from what is depended on to what depends on it: topics, then groups, then the
  // endpoints inside them. An early return undoes nothing. It leaves the enabled flag unset, so a
  // later teardown skips the disposal but still destroys the entities.
  if (!enableTopic(me->topic, method, worker)) return;
  // The state and proxy topics matter only to an EDS client. Without that option the && stops
  // here, and the sequence goes on without touching either topic.
  if (me->edsClientEndpoints &&
      (!enableTopic(me->stateTopic, method, worker) || !enableTopic(me->proxyTopic, method, worker))) {
    return;
  }
  if (!enableGroup(me->readerGroup, method, worker) || !enableGroup(me->writerGroup, method, worker)) return;
  // The announcer comes before the detector, so it already holds its property and destination list
  // when the detector's first discoveries start to change that list.
  if (!DISCSimpleParticipantDiscoveryPlugin_enableSelfAnnouncer(me, worker)) {
    DISC_logError(SUB, method, &ENABLE_ANNOUNCER_FAILURE);
    return;
  }
  if (!DISCSimpleParticipantDiscoveryPlugin_enableSelfDetector(me, worker)) {
    DISC_logError(SUB, method, &ENABLE_DETECTOR_FAILURE);
    return;
  }
  // The casts rely on the reader and writer structures beginning with a PRESLocalEndpoint, since
  // enableEndpoint reads the service through the converted pointer.
  if (me->edsClientEndpoints &&
      (!enableEndpoint(reinterpret_cast<PRESLocalEndpoint *>(me->proxyReader), method, worker) ||
       !enableEndpoint(reinterpret_cast<PRESLocalEndpoint *>(me->stateWriter), method, worker))) {
    return;
  }
  // Set only after the last entity is enabled and before the first write. Changed announcements
  // are refused until this point, and teardown uses the flag to decide whether there is an
  // announcement to dispose.
  me->enabled.store(1);
  // The announcement sample is the manager's; its lease is set before every write.
  DISCSimpleParticipantDiscoveryPlugin_writeFirstAnnouncement(me, const_cast<DISCBuiltinTopicParticipantData *>(data),
                                                             worker);
}

// Tears the plug-in's part of the participant down; every step runs whatever the earlier ones
// gave.
void teardownSequence(DISCSimpleParticipantDiscoveryPlugin *me, const char *method, REDAWorker *worker) {
  // The disposal must come first, while the announcer and its destinations still exist; later
  // there would be nothing left to send it with. A plug-in whose enable sequence stopped early
  // skips this block.
  if (me->enabled.load()) {
    DISCSimpleParticipantDiscoveryPlugin_disposeAnnouncement(me, worker);
    // These are the object ids of remote endpoints. Remote proxy writers and state readers are the
    // counterparts of the local proxy reader and state writer. The four ids are tried whether or
    // not the EDS endpoints are in use.
    const uint32_t objectIds[] = {DISC_SPDP_ANNOUNCER_OBJECT_ID, DISC_SPDP_DETECTOR_OBJECT_ID,
                                  DISC_SPDP_PROXY_WRITER_OBJECT_ID, DISC_SPDP_STATE_READER_OBJECT_ID};
    for (uint32_t objectId : objectIds) {
      if (!PRESParticipant_removeRemoteEndpointsWithOid(me->participant, objectId, worker)) {
        DISC_logError(SUB, method, &DISCLog_PLUGIN_REMOVE_REMOTE_ENDPOINT);
      }
    }
  }
  // The readers go first, so that no announcement arrives while the participants they brought
  // are removed; the announcer stays until then, as their removal hands it its destinations.
  PRESPsReader **readers[] = {&me->detector, &me->proxyReader};
  // The array holds the addresses of the plug-in's fields, so the loop can clear the fields
  // themselves. That matters below: removing remote participants can re-enter the removal
  // callback, which tests these two pointers before purging and must not find a destroyed reader.
  for (PRESPsReader **reader : readers) {
    if (*reader == nullptr) continue;
    if (!PRESParticipant_destroyLocalEndpoint(me->participant, nullptr, me->readerGroup,
                                              reinterpret_cast<PRESLocalEndpoint *>(*reader), worker)) {
      DISC_logError(SUB, method, &DISCLog_PLUGIN_DESTROY_LOCAL_ENDPOINT);
    }
    *reader = nullptr;
  }
  // The group can go only now that the readers created in it have been destroyed.
  if (me->readerGroup != nullptr) {
    if (!PRESParticipant_destroyGroup(me->participant, nullptr, me->readerGroup, worker)) {
      DISC_logError(SUB, method, &DISCLog_PLUGIN_DESTROY_GROUP);
    }
    me->readerGroup = nullptr;
  }
  // Without a plug-in handle there is no manager registration to undo, so participants and cookies
  // are skipped and only the entities remain to be destroyed.
  if (me->pluginHandle != nullptr) {
    DISCDiscoveredBy none;
    std::memset(&none, 0, sizeof none);
    // The two arrays are parallel: index 0 pairs the announcement cookie with the announcement
    // channel, index 1 the proxy cookie with the proxy channel. A new entry in one needs its
    // partner at the same index in the other.
    DISCCookieHandle *cookies[] = {&me->cookie, &me->proxyCookie};
    const int32_t channels[] = {DISC_SPDP_PLUGIN_OPTION_ANNOUNCEMENT_CHANNEL, DISC_SPDP_PLUGIN_OPTION_PROXY_CHANNEL};
    for (int i = 0; i < 2; ++i) {
      // Only the channel differs between the two passes; the other option values stay the same.
      const DISCParticipantSourceInfo options = {{2, 1, channels[i], 0, 0}};
      int failReason = 0;
      if (!DISCParticipantDiscoveryPlugin_removeRemoteParticipantsByCookie(me->pluginHandle, &failReason, cookies[i],
                                                                           &none, &options, worker)) {
        DISC_logError(SUB, method, &DISCLog_SPDP_REMOVE_REMOTE_PARTICIPANT);
      }
    }
    // A separate loop, because the removal above finds participants by their cookie. Both cookies
    // must stay registered until both removals have run.
    for (DISCCookieHandle *cookie : cookies) {
      int failReason = 0;
      if (!DISCParticipantDiscoveryPlugin_removeCookie(me->pluginHandle, &failReason, cookie, worker)) {
        DISC_logError(SUB, method, &REMOVE_COOKIE_FAILURE);
      }
    }
  }
  // The writers, their group and the topics.
  DISCSimpleParticipantDiscoveryPlugin_destroyEntities(me, worker);
  // Cleared last, so the flag still reads as enabled while the remote participants are being
  // removed. If the plug-in was never enabled, it simply stays 0.
  me->enabled.store(0);
}

}  // namespace

// The mask is assigned, not merged, so whatever the caller stored there is replaced. When an
// argument is missing it is left untouched.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    uint32_t *builtinEndpoints, void * /*listenerStorage*/, REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled";
  DISC_precondition(SUB, METHOD, listener == nullptr || plugin == nullptr || worker == nullptr,
                    "listener == NULL || plugin == NULL || worker == NULL", return);
  DISCSimpleParticipantDiscoveryPlugin *me = pluginOf(listener);
  DISC_precondition(SUB, METHOD, me == nullptr || builtinEndpoints == nullptr,
                    "me == NULL || builtinEndpoints == NULL", return);
  *builtinEndpoints = DISC_BUILTIN_ENDPOINT_PARTICIPANT_ANNOUNCER | DISC_BUILTIN_ENDPOINT_PARTICIPANT_DETECTOR;
  // Worked values: a plain plug-in reports 0x3; an EDS client adds 0x180 and reports 0x183. The
  // same option decides which topics and endpoints enableSequence brings up, so the mask and the
  // enabled entities agree.
  if (me->edsClientEndpoints) {
    *builtinEndpoints |= DISC_BUILTIN_ENDPOINT_PARTICIPANT_PROXY_DETECTOR | DISC_BUILTIN_ENDPOINT_PARTICIPANT_STATE_ANNOUNCER;
  }
}

// Nothing is returned to the manager. A failed step shows only in the log and in the enabled flag
// staying 0.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantEnabled(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, void * /*listenerStorage*/, REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantEnabled";
  DISC_precondition(SUB, METHOD, listener == nullptr || plugin == nullptr || data == nullptr || worker == nullptr,
                    "listener == NULL || plugin == NULL || data == NULL || worker == NULL", return);
  DISCSimpleParticipantDiscoveryPlugin *me = pluginOf(listener);
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return);
  enableSequence(me, data, METHOD, worker);
}

void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterRemoteParticipantEnabled(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, const DISCRemoteParticipantInfo * /*remoteParticipantInfo*/,
    void * /*listenerStorage*/, REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterRemoteParticipantEnabled";
  DISC_precondition(SUB, METHOD, plugin == nullptr, "plugin == NULL", return);
  DISC_precondition(SUB, METHOD, data == nullptr, "data == NULL", return);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return);
  DISCSimpleParticipantDiscoveryPlugin *me = pluginOf(listener);
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return);
  DISCSimpleParticipantDiscoveryPlugin_remoteParticipantDiscovered(me, &data->guid, data->parameter, worker);
}

void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantChanged(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, void * /*listenerStorage*/, REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantChanged";
  DISC_precondition(SUB, METHOD, plugin == nullptr || data == nullptr || worker == nullptr,
                    "plugin == NULL || data == NULL || worker == NULL", return);
  DISCSimpleParticipantDiscoveryPlugin *me = pluginOf(listener);
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return);
  // The const is cast away because the write sets the lease in the manager's own sample; no copy
  // is made here.
  DISCSimpleParticipantDiscoveryPlugin_writeChangedAnnouncement(
      me, const_cast<DISCBuiltinTopicParticipantData *>(data), worker);
}

// Old locators are released before the new ones are taken. Example with unknown peers accepted: a
// participant moves from locators A and B to A and C, each counted once. The release drops A and
// B, then A and C join with one reference each. If another participant also uses A, its count goes
// 2, 1, 2 and it never leaves the list. Without the release, each change would add a reference
// that no removal gives back.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterRemoteParticipantChanged(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, const DISCBuiltinTopicParticipantData *oldData,
    const DISCDiscoveredBy * /*discoveredBy*/, void *listenerStorage, REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterRemoteParticipantChanged";
  DISC_precondition(SUB, METHOD, listener == nullptr, "listener == NULL", return);
  DISC_precondition(SUB, METHOD, plugin == nullptr, "plugin == NULL", return);
  DISC_precondition(SUB, METHOD, data == nullptr, "data == NULL", return);
  DISC_precondition(SUB, METHOD, oldData == nullptr, "oldData == NULL", return);
  DISC_precondition(SUB, METHOD, listenerStorage == nullptr, "listenerStorage == NULL", return);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return);
  DISCSimpleParticipantDiscoveryPlugin *me = pluginOf(listener);
  // Both parameter sets are needed before anything is altered: the old one supplies the locators
  // to release, the new one those to add. Checking them together avoids a release with no matching
  // addition.
  DISC_precondition(SUB, METHOD, me == nullptr || oldData->parameter == nullptr || data->parameter == nullptr,
                    "me == NULL || oldData->parameter == NULL || data->parameter == NULL", return);
  DISCSimpleParticipantDiscoveryPlugin_removeRemoteParticipantLocators(
      me, &data->guid, &oldData->parameter->metatrafficMulticastLocators,
      &oldData->parameter->metatrafficUnicastLocators, worker);
  DISCSimpleParticipantDiscoveryPlugin_remoteParticipantDiscovered(me, &data->guid, data->parameter, worker);
}

// Nothing to do at this point, because an ignored participant also passes through the removal
// callback, where its locators are released.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeRemoteParticipantIgnored(
    DISCParticipantDiscoveryPluginPDFListener * /*listener*/, DISCParticipantDiscoveryPlugin * /*plugin*/,
    const MIGRtpsGuid * /*guid*/, void * /*listenerStorage*/, REDAWorker * /*worker*/) {}

// The locators arrive as arguments and must be the ones last taken for this participant, at its
// enabling or its latest change, or the reference counts would drift.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeRemoteParticipantRemoved(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const MIGRtpsGuid *guid, const PRESMulticastLocatorQosPolicy *metatrafficMulticastLocator,
    const PRESLocatorQosPolicy *metatrafficUnicastLocator, void *listenerStorage, REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeRemoteParticipantRemoved";
  DISC_precondition(SUB, METHOD, listener == nullptr, "listener == NULL", return);
  DISC_precondition(SUB, METHOD, plugin == nullptr, "plugin == NULL", return);
  DISC_precondition(SUB, METHOD, guid == nullptr, "guid == NULL", return);
  DISC_precondition(SUB, METHOD, metatrafficMulticastLocator == nullptr, "metatrafficMulticastLocator == NULL", return);
  DISC_precondition(SUB, METHOD, metatrafficUnicastLocator == nullptr, "metatrafficUnicastLocator == NULL", return);
  DISC_precondition(SUB, METHOD, listenerStorage == nullptr, "listenerStorage == NULL", return);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return);
  DISCSimpleParticipantDiscoveryPlugin *me = pluginOf(listener);
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return);
  DISCSimpleParticipantDiscoveryPlugin_removeRemoteParticipantLocators(me, guid, metatrafficMulticastLocator,
                                                                      metatrafficUnicastLocator, worker);
  // Its instance in the readers of announcements goes with it; one whose samples a listener is
  // still handling goes once that listener gives them back.
  for (PRESPsReader *reader : {me->detector, me->proxyReader}) {
    // A reader may be null: there is no proxy reader without the EDS endpoints, and during
    // teardown both pointers are already cleared when the remote participants are removed.
    if (reader != nullptr) DISCDetector_purgeInstance(reader, guid, worker);
  }
}

// The guid is checked but not otherwise used, as teardown works from the plug-in's own state.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantDeleted(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const MIGRtpsGuid *guid, void * /*listenerStorage*/, REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantDeleted";
  DISC_precondition(SUB, METHOD, plugin == nullptr, "plugin == NULL", return);
  DISC_precondition(SUB, METHOD, guid == nullptr, "guid == NULL", return);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return);
  DISCSimpleParticipantDiscoveryPlugin *me = pluginOf(listener);
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return);
  teardownSequence(me, METHOD, worker);
}

// By now the before-deleted callback has already torn down the entities and cookies, so nothing is
// left to release.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantDeleted(
    DISCParticipantDiscoveryPluginPDFListener * /*listener*/, DISCParticipantDiscoveryPlugin * /*plugin*/,
    const MIGRtpsGuid * /*guid*/, void * /*listenerStorage*/, REDAWorker * /*worker*/) {}
