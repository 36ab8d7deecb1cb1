/*
 * Empties a discovery detector's reader when data arrives and turns its samples into assertions,
 * removals or unregistrations of remote endpoints. The two data callbacks differ in the constant
 * Kind table they pass to onDataAvailable, which takes samples in rounds and hands them one by one
 * to report. There the endpoint's key is looked up and filtered, and the instance state picks the
 * action. Order matters within a round: report and the noting of the purge read lent samples, so
 * the loan is given back only after both, and the purge runs last. The lost and rejected callbacks
 * take nothing from the reader and only log.
 */
#include "discovery/sedp/sedp_reception.h"

#include <cstring>

#include "containers/buffer.h"
#include "containers/ordered_data_type.h"
#include "discovery/data/publication_data.h"
#include "discovery/data/subscription_data.h"
#include "discovery/disc_log.h"
#include "discovery/manager/detector_purge.h"
#include "discovery/manager/endpoint_plugin_services.h"
#include "discovery/manager/participant_plugin_services.h"
#include "discovery/manager/remote_participants.h"
#include "discovery/sedp/sedp_plugin.h"
#include "platform/clock.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/reader/reader_read.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/records/local_endpoint.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_SEDP;

// The DDS instance states, one bit each. A sample's info is compared with them for equality, so
// report expects a single state there and not a mask of several.
constexpr int32_t INSTANCE_ALIVE = 1;
constexpr int32_t INSTANCE_DISPOSED = 2;
constexpr int32_t INSTANCE_NO_WRITERS = 4;
// Passed for all three state masks of the take, so that disposed and unregistered instances come
// out as well as live ones. With a narrower instance mask, report would not see the removals.
constexpr uint32_t ANY_STATE = static_cast<uint32_t>(PRES_ANY_STATE_MASK);
// The RTPS entity id of a participant. Joined to an endpoint's GUID prefix it gives the GUID of
// the participant that owns the endpoint.
constexpr uint32_t PARTICIPANT_OBJECT_ID = 0x000001C1;
// An endpoint of the all-zero prefix (GUIDPREFIX_UNKNOWN) belongs to no participant.
const QEXLogMessage UNKNOWN_PREFIX_DROPPED_sss = {QEXLog_makeId(QEXLog_MODULE_DISC, 2, 0x56),
                                                  "dropped endpoint %s: the unknown GUID prefix (writer %s)%s\n"};
// A take lends at most the reader's samples per read: the detector is emptied in a few rounds.
constexpr int TAKE_ROUNDS_MAX = 64;

// The cast holds only for a listener that sits at the start of a
// DISCSimpleEndpointDiscoveryPluginReaderListener whose _listenerData is the plug-in. A bare
// PRESPsReaderListener must not be registered with these callbacks.
DISCSimpleEndpointDiscoveryPlugin *pluginOf(PRESPsReaderListener *listener) {
  return static_cast<DISCSimpleEndpointDiscoveryPlugin *>(
      reinterpret_cast<DISCSimpleEndpointDiscoveryPluginReaderListener *>(listener)->_listenerData);
}

// The origin of a sample: its writer and its source time as core time.
DISCDiscoveredBy discoveredByOf(const PRESSampleInfo &info) {
  DISCDiscoveredBy d;
  // Cleared first, so that a field the two calls below leave alone is zero and not stack content.
  std::memset(&d, 0, sizeof d);
  PRESSampleInfo_getWriterGuid(&info, &d.writerGuid);
  PRESDdsTime_toNtpTime(&d.sourceTimestamp, &info.source_timestamp);
  return d;
}

// The array is taken by reference with its length, so sizeof gives 64 and a shorter array does not
// compile. The caller owns the text: two GUIDs in one log line need two arrays.
const char *guidText(const MIGRtpsGuid &guid, char (&text)[64]) {
  REDABuffer buffer{static_cast<int32_t>(sizeof text), text};
  const uint32_t words[4] = {guid.prefix.hostId, guid.prefix.appId, guid.prefix.instanceId, guid.objectId};
  return REDAOrderedDataType_toStringQuadUInt(words, &buffer);
}

void logRemote(const char *method, const QEXLogMessage &message, const MIGRtpsGuid &guid, const QEXNtpTime &now) {
  // The gate comes before the formatting, so a disabled level costs no text conversion per sample.
  if (!QEXLog_gate(&DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE)) return;
  char text[64];
  QEXLog_printFunctionMessage(method, &message, guidText(guid, text));
  QEXLog_printFunctionMessage(method, &QEX_LOG_AT_xX, static_cast<uint32_t>(now.sec), now.frac);
}

// What each kind of detector reports with.
struct Kind {
  // The name of the data callback, which the shared functions below log in place of their own.
  const char *method;
  const QEXLogMessage *discovered;
  const QEXLogMessage *disposed;
  const QEXLogMessage *unregistered;
  // Subscriptions: a removal or unregistration of an endpoint not known is not an error.
  bool quietWhenUnknown;
  int32_t builtinTopicKind;  // the manager's table of the endpoints
  // The sample is a void pointer so that one member type fits both data types. There is no fail
  // reason here: assertWithKeys looks at it and folds it into the result.
  int (*assertEndpoint)(DISCEndpointDiscoveryPlugin *plugin, void *sample, const MIGRtpsGuid &key,
                        const DISCDiscoveredBy *discoveredBy, REDAWorker *worker);
  // The int pointer receives the fail reason. It may be null, which is what report passes when
  // quietWhenUnknown is false.
  int (*removeEndpoint)(DISCEndpointDiscoveryPlugin *, int *, const MIGRtpsGuid *, const DISCDiscoveredBy *,
                        REDAWorker *);
  int (*unregisterEndpoint)(DISCEndpointDiscoveryPlugin *, int *, const MIGRtpsGuid *, const DISCDiscoveredBy *,
                            REDAWorker *);
};

// The key and the participant key written into a live sample, then the assertion.
template <typename Data, int (*Assert)(DISCEndpointDiscoveryPlugin *, int *, const Data *, const DISCDiscoveredBy *,
                                       const DISCCookieHandle *, REDAWorker *)>
int assertWithKeys(DISCEndpointDiscoveryPlugin *plugin, void *sample, const MIGRtpsGuid &key,
                   const DISCDiscoveredBy *discoveredBy, REDAWorker *worker) {
  // The compiler cannot check this cast. It relies on the Kind table being used with a reader
  // whose samples are of type Data.
  Data *data = static_cast<Data *>(sample);
  // The key found through the instance handle overrides what the sample holds. This writes into
  // lent memory, so it has to happen before the take is finished.
  data->guid = key;
  // An endpoint shares its prefix with its participant: a key {A, B, C, x} gives the participant
  // GUID {A, B, C, 0x1C1}.
  data->participantGuid.prefix = key.prefix;
  data->participantGuid.objectId = PARTICIPANT_OBJECT_ID;
  int failReason = 0;
  const int asserted = Assert(plugin, &failReason, data, discoveredBy, nullptr, worker);
  // A refusal at the manager's ceiling has logged itself, rate-limited.
  return asserted || failReason == DISC_FAIL_REASON_TABLE_FULL ? 1 : 0;
}

// A publication announcement stands for a remote writer, hence the writer functions. With
// quietWhenUnknown false, a failed removal is logged as an error whatever its reason.
const Kind PUBLICATIONS = {
    "DISCSimpleEndpointDiscoveryPlugin_publicationReaderListenerOnDataAvailable",
    &DISCLog_SEDP_DISCOVERED_PUBLICATION_s,
    &DISCLog_SEDP_DISCOVERED_DISPOSED_PUBLICATION_s,
    &DISCLog_SEDP_DISCOVERED_UNREGISTERED_PUBLICATION_s,
    false,
    DISC_BUILTIN_TOPIC_KIND_PUBLICATION,
    &assertWithKeys<DISCBuiltinTopicPublicationData, &DISCEndpointDiscoveryPlugin_assertRemoteWriter>,
    &DISCEndpointDiscoveryPlugin_removeRemoteWriter,
    &DISCEndpointDiscoveryPlugin_unregisterRemoteWriter,
};
// A subscription announcement stands for a remote reader. With quietWhenUnknown true, the fail
// reason is collected and PRES_RETCODE_NOT_FOUND passes without an error line.
const Kind SUBSCRIPTIONS = {
    "DISCSimpleEndpointDiscoveryPlugin_subscriptionReaderListenerOnDataAvailable",
    &DISCLog_SEDP_DISCOVERED_SUBSCRIPTION_s,
    &DISCLog_SEDP_DISCOVERED_DISPOSED_SUBSCRIPTION_s,
    &DISCLog_SEDP_DISCOVERED_UNREGISTERED_SUBSCRIPTION_s,
    true,
    DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION,
    &assertWithKeys<DISCBuiltinTopicSubscriptionData, &DISCEndpointDiscoveryPlugin_assertRemoteReader>,
    &DISCEndpointDiscoveryPlugin_removeRemoteReader,
    &DISCEndpointDiscoveryPlugin_unregisterRemoteReader,
};


// One taken sample.
void report(DISCSimpleEndpointDiscoveryPlugin *me, const Kind &kind, PRESPsReader *reader, void *sample,
            const PRESSampleInfo &info, const QEXNtpTime &now, REDAWorker *worker) {
  MIGRtpsGuid key;
  std::memset(&key, 0, sizeof key);
  int failReason = 0;
  // The key is looked up by instance handle and not read from the sample, because a dispose or
  // unregistration may come without data and sample may be null.
  if (!PRESPsReader_getReaderKey(reader, &failReason, &key, &info.instance_handle, worker)) {
    DISC_logError(SUB, kind.method, &DISCLog_PLUGIN_GET_KEY);
    return;
  }
  // Built ahead of the filters, since both drop messages name the writer that sent the sample.
  const DISCDiscoveredBy discoveredBy = discoveredByOf(info);
  if (MIGRtpsGuidPrefix_isUnknown(key.prefix)) {
    char endpoint[64], writer[64];
    DISC_logDroppedInput(me->_participant, &now, SUB, QEXLog_LEVEL_WARNING, kind.method, &UNKNOWN_PREFIX_DROPPED_sss,
                         guidText(key, endpoint), guidText(discoveredBy.writerGuid, writer));
    return;
  }
  const DISCSimpleEndpointDiscoveryPluginProperty &p = me->_property;
  // Only the prefix is compared, so every endpoint of the local participant matches whatever its
  // object id. This is an ordinary case and returns without a log line.
  if (key.prefix.hostId == p.hostId && key.prefix.appId == p.appId && key.prefix.instanceId == p.instanceId) {
    return;  // the local participant's own announcement
  }
  // An announcement speaks only for the participant of the writer that sent it: nothing relays
  // endpoint announcements, so a dispose or unregistration naming another participant's endpoint
  // is dropped (the endpoint services drop such an assertion themselves).
  if (info.instance_state != INSTANCE_ALIVE && !PRESSampleInfo_speaksForParticipant(&info, key.prefix)) {
    char endpoint[64], writer[64];
    DISC_logDroppedInput(me->_participant, &now, SUB, QEXLog_LEVEL_WARNING, kind.method,
                         &DISCLog_SEDP_FOREIGN_ENDPOINT_sss, guidText(key, endpoint),
                         guidText(discoveredBy.writerGuid, writer));
    return;
  }
  switch (info.instance_state) {
    case INSTANCE_ALIVE:
      // The instance's state is alive also for an earlier dispose of the same take that a new
      // announcement followed: only a sample that carries data is asserted.
      if (!info.valid_data || sample == nullptr) return;
      // Logged before the assertion, so the line shows what was received and not what was
      // accepted.
      logRemote(kind.method, *kind.discovered, key, now);
      // A refusal because the manager's table is full comes back as 1 and adds no error here.
      if (!kind.assertEndpoint(me->_plugin, sample, key, &discoveredBy, worker)) {
        DISC_logError(SUB, kind.method, &DISCLog_PLUGIN_ASSERT_REMOTE_ENDPOINT);
      }
      return;
    case INSTANCE_DISPOSED: {
      // The sample rank counts the samples of the same instance that follow in this take. With
      // three of them the ranks are 2, 1, 0, and only the last one removes the endpoint, once.
      if (info.sample_rank != 0) return;  // a later sample of the instance in this take acts
      logRemote(kind.method, *kind.disposed, key, now);
      int reason = 0;
      // Take an endpoint the manager does not know. For a subscription the call returns 0 with
      // reason NOT_FOUND, the second condition is false and nothing is logged. For a publication
      // quietWhenUnknown is false, so the same failure is logged.
      if (!kind.removeEndpoint(me->_plugin, kind.quietWhenUnknown ? &reason : nullptr, &key, &discoveredBy, worker) &&
          !(kind.quietWhenUnknown && reason == PRES_RETCODE_NOT_FOUND)) {
        DISC_logError(SUB, kind.method, &DISCLog_PLUGIN_REMOVE_REMOTE_ENDPOINT);
      }
      return;
    }
    // Follows the same rank rule and the same quiet rule as a disposal, but calls
    // unregisterEndpoint.
    case INSTANCE_NO_WRITERS: {
      if (info.sample_rank != 0) return;
      logRemote(kind.method, *kind.unregistered, key, now);
      int reason = 0;
      if (!kind.unregisterEndpoint(me->_plugin, kind.quietWhenUnknown ? &reason : nullptr, &key, &discoveredBy,
                                   worker) &&
          !(kind.quietWhenUnknown && reason == PRES_RETCODE_NOT_FOUND)) {
        DISC_logError(SUB, kind.method, &DISCLog_SEDP_UNREGISTER_REMOTE_ENDPOINT);
      }
      return;
    }
    default:
      return;
  }
}

void onDataAvailable(const Kind &kind, PRESPsReaderListener *listener, PRESPsReader *reader, REDAWorker *worker) {
  DISCSimpleEndpointDiscoveryPlugin *me = pluginOf(listener);
  // Read once, so all samples of this call are logged with the time at which the callback started.
  const QEXNtpTime now = DISCSimpleEndpointDiscoveryPlugin_now(me);
  // The usual way out is a take that finds nothing: if one take empties the reader, the second
  // round sees infoCount 0 and returns. The bound keeps a steady stream of arrivals from holding
  // the worker here.
  for (int round = 0; round < TAKE_ROUNDS_MAX; ++round) {
    void **data = nullptr;
    PRESSampleInfo **infos = nullptr;
    int32_t dataCount = 0, infoCount = 0;
    int failReason = 0;
    // The -1 sets no limit on the number of samples from this side. After a failed take nothing is
    // given back, so the return skips PRESPsReader_finish.
    if (!PRESPsReader_take(reader, &failReason, &data, &dataCount, &infos, &infoCount, -1, ANY_STATE, ANY_STATE,
                           ANY_STATE, worker)) {
      DISC_logError(SUB, kind.method, &DISCLog_PLUGIN_TAKE);
      return;
    }
    if (infoCount == 0) {
      // A successful take is finished even when it is empty.
      PRESPsReader_finish(reader, data, dataCount, infos, infoCount, 0, worker);
      return;
    }
    for (int32_t i = 0; i < infoCount; ++i) {
      if (infos[i] == nullptr) continue;
      // The data array may be shorter than the info array. Samples beyond its end are reported
      // with null, which is enough for a disposal or unregistration; a live one without data is
      // ignored.
      report(me, kind, reader, i < dataCount ? data[i] : nullptr, *infos[i], now, worker);
    }
    // The instances of endpoints this take left unknown (refused, disposed, unregistered) go.
    DISCDetectorPurge forgotten;
    // Has to follow the reports, because they decide which endpoints the manager still knows, and
    // precede the finish, because it reads the lent infos.
    DISCDetectorPurge_note(&forgotten, me->_plugin->_parent.manager, kind.builtinTopicKind, reader, infos, infoCount,
                           worker);
    PRESPsReader_finish(reader, data, dataCount, infos, infoCount, 0, worker);
    // Works from what was noted in forgotten and no longer needs the infos, which were given back
    // just above.
    DISCDetectorPurge_run(&forgotten, reader, worker);
  }
}

uint32_t objectIdOf(const PRESPsReader *reader) { return reader->_parent.parent.guid.objectId; }

// A detector's lost and rejected samples, which a peer's announcements can cause with each one:
// rate-limited as every drop of peer input is.
const QEXLogMessage SAMPLE_LOST_xdds = {QEXLog_makeId(QEXLog_MODULE_DISC, 2, 0x57), " %x; total %d, delta %d%s\n"};
const QEXLogMessage SAMPLE_REJECTED_xXXXXxdds = {QEXLog_makeId(QEXLog_MODULE_DISC, 2, 0x58),
                                                 " %x {%X,%X,%X,%X}; reason %x, total %d, delta %d%s\n"};


void onSampleLost(const char *method, PRESPsReaderListener *listener, PRESPsReader *reader, const void *status) {
  DISC_precondition(SUB, method, listener == nullptr || reader == nullptr, "listener == NULL || reader == NULL",
                    return);
  // A missing status is skipped silently, unlike a null listener or reader, which is a broken
  // precondition.
  if (status == nullptr) return;
  const DISCSimpleEndpointDiscoveryPlugin *me = pluginOf(listener);
  const auto *s = static_cast<const PRESSampleLostStatus *>(status);
  const QEXNtpTime now = DISCSimpleEndpointDiscoveryPlugin_now(me);
  // The total is cumulative and the delta is the change that came with this status.
  DISC_logDroppedInput(me->_participant, &now, SUB, QEXLog_LEVEL_WARNING, method, &SAMPLE_LOST_xdds, objectIdOf(reader),
                       s->totalCount, s->totalCountChange);
}

void onSampleRejected(const char *method, PRESPsReaderListener *listener, PRESPsReader *reader, const void *status) {
  DISC_precondition(SUB, method, listener == nullptr || reader == nullptr, "listener == NULL || reader == NULL",
                    return);
  if (status == nullptr) return;
  const auto *s = static_cast<const PRESSampleRejectedStatus *>(status);
  // The endpoint the refused announcement named: a detector's key hash is the endpoint's GUID
  // (big-endian words), read from the handle itself. The refused sample may have left no
  // instance behind to look the key up in.
  uint32_t key[4] = {0, 0, 0, 0};
  PRESTypePluginInstanceHandle handle;
  // Stops the build if the status's handle and the local handle type differ in size, as the copy
  // below goes octet by octet.
  static_assert(sizeof handle == sizeof s->lastInstanceHandle);
  std::memcpy(&handle, &s->lastInstanceHandle, sizeof handle);
  // Without a valid handle the key stays zero and the message shows {0,0,0,0}.
  if (handle.isValid) {
    // Each word is four octets of the hash, most significant first. For i = 3 the octets 12 to 15
    // are read: 00 00 01 C1 gives 0x000001C1.
    for (int i = 0; i < 4; ++i) key[i] = MIGRtps_readBigEndian32(reinterpret_cast<const char *>(handle.keyHash) + 4 * i);
  }
  const DISCSimpleEndpointDiscoveryPlugin *me = pluginOf(listener);
  const QEXNtpTime now = DISCSimpleEndpointDiscoveryPlugin_now(me);
  DISC_logDroppedInput(me->_participant, &now, SUB, QEXLog_LEVEL_WARNING, method, &SAMPLE_REJECTED_xXXXXxdds,
                       objectIdOf(reader), key[0], key[1], key[2], key[3], static_cast<uint32_t>(s->lastReason),
                       s->totalCount, s->totalCountChange);
}

}  // namespace

void DISCSimpleEndpointDiscoveryPlugin_publicationReaderListenerOnDataAvailable(PRESPsReaderListener *listener,
                                                                                PRESPsReader *reader,
                                                                                REDAWorker *worker) {
  // One check covers the three pointers, so the logged text does not tell which one was null.
  DISC_precondition(SUB, PUBLICATIONS.method, listener == nullptr || reader == nullptr || worker == nullptr,
                    "listener == NULL || reader == NULL || worker == NULL", return);
  onDataAvailable(PUBLICATIONS, listener, reader, worker);
}

void DISCSimpleEndpointDiscoveryPlugin_subscriptionReaderListenerOnDataAvailable(PRESPsReaderListener *listener,
                                                                                 PRESPsReader *reader,
                                                                                 REDAWorker *worker) {
  // Checked one by one, so the log names the pointer that was null.
  DISC_precondition(SUB, SUBSCRIPTIONS.method, listener == nullptr, "listener == NULL", return);
  DISC_precondition(SUB, SUBSCRIPTIONS.method, reader == nullptr, "reader == NULL", return);
  DISC_precondition(SUB, SUBSCRIPTIONS.method, worker == nullptr, "worker == NULL", return);
  onDataAvailable(SUBSCRIPTIONS, listener, reader, worker);
}

// The worker is left unnamed because logging a status needs none. The method name is all this
// callback adds to the shared function.
void DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleLost(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                               const void *status, REDAWorker *) {
  onSampleLost("DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleLost", listener, reader, status);
}

void DISCSimpleEndpointDiscoveryPlugin_subscriptionOnSampleLost(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                                const void *status, REDAWorker *) {
  onSampleLost("DISCSimpleEndpointDiscoveryPlugin_subscriptionOnSampleLost", listener, reader, status);
}

// Passes its own name, so the log tells a publication detector's rejections from a subscription
// detector's.
void DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleRejected(PRESPsReaderListener *listener,
                                                                   PRESPsReader *reader, const void *status,
                                                                   REDAWorker *) {
  onSampleRejected("DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleRejected", listener, reader, status);
}

void DISCSimpleEndpointDiscoveryPlugin_subscriptionOnSampleRejected(PRESPsReaderListener *listener,
                                                                    PRESPsReader *reader, const void *status,
                                                                    REDAWorker *) {
  onSampleRejected("DISCSimpleEndpointDiscoveryPlugin_subscriptionOnSampleRejected", listener, reader, status);
}
