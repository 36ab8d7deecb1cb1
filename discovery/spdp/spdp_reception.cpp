#include "discovery/spdp/spdp_reception.h"

#include <cstring>

#include "discovery/data/participant_data.h"
#include "discovery/disc_log.h"
#include "discovery/manager/detector_purge.h"
#include "discovery/manager/participant_plugin_services.h"
#include "discovery/manager/participant_removal_services.h"
#include "discovery/manager/plugin_manager.h"
#include "discovery/spdp/spdp_announcements.h"
#include "discovery/spdp/spdp_plugin.h"
#include "platform/clock.h"
#include "presentation/channel_types/participant_state_sample.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/reader/reader_read.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/write_road.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_SPDP;
constexpr uint32_t M = QEXLog_MODULE_DISC;

#define DISC_SPDP_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(M, 2, NUMBER), FORMAT}
DISC_SPDP_MESSAGE(SPDP_ONLY_PA_SERVER_IGNORED_xxxs, 0x036,
                  "SPDP-only mode, ignored PA server participant: host=0x%08X, app=0x%08X, instance=0x%08X%s\n");
DISC_SPDP_MESSAGE(PA_ONLY_PARTICIPANT_IGNORED_xxxs, 0x037,
                  "PA-only mode, ignored discovered participant: host=0x%08X, app=0x%08X, instance=0x%08X%s\n");
DISC_SPDP_MESSAGE(DISCOVERED_NEW_xxx, 0x03C, "discovered new participant: host=0x%08X, app=0x%08X, instance=0x%08X\n");
DISC_SPDP_MESSAGE(DISCOVERED_MODIFIED_xxx, 0x040,
                  "discovered modified participant: host=0x%08X, app=0x%08X, instance=0x%08X\n");
DISC_SPDP_MESSAGE(DISCOVERED_DISPOSED_xxx, 0x041,
                  "discovered disposed participant: host=0x%08X, app=0x%08X, instance=0x%08X\n");
DISC_SPDP_MESSAGE(DISCOVERED_UNREGISTERED_xxx, 0x042,
                  "discovered unregistered participant: host=0x%08X, app=0x%08X, instance=0x%08X\n");
DISC_SPDP_MESSAGE(IGNORED_REMOTE_PARTICIPANT_xxx, 0x043,
                  "ignored remote participant: host=0x%08X, app=0x%08X, instance=0x%08X\n");
DISC_SPDP_MESSAGE(ASSERT_REMOTE_PARTICIPANT_FAILURE, 0x014, "!assert remote participant\n");
DISC_SPDP_MESSAGE(UNREGISTER_REMOTE_PARTICIPANT_FAILURE, 0x017, "!unregister remote participant\n");
DISC_SPDP_MESSAGE(UPDATE_LIVELINESS_FAILURE, 0x072, "!update remote participant liveliness\n");
// A participant relayed on the proxy channel while authentication is on: the relay vouches for
// nothing, so neither its announcements nor its removals are taken.
DISC_SPDP_MESSAGE(RELAYED_PARTICIPANT_REFUSED_xxxs, 0x070,
                  "relayed participant refused, authentication is enabled: host=0x%08X, app=0x%08X, "
                  "instance=0x%08X%s\n");
// The all-zero GUID prefix (GUIDPREFIX_UNKNOWN) names no participant: such an announcement is
// dropped before anything is asserted for it. The words are the prefix of the writer that sent it.
DISC_SPDP_MESSAGE(UNKNOWN_PREFIX_DROPPED_xxxs, 0x073,
                  "dropped participant announcement with the unknown GUID prefix, sent by host=0x%08X, "
                  "app=0x%08X, instance=0x%08X%s\n");
// A participant's GUID ends in the participant entity id (ENTITYID_PARTICIPANT, 0x000001C1): an
// announcement keyed by another entity id names no participant and is dropped like the unknown
// prefix. The words are the entity id and the prefix the sample names.
DISC_SPDP_MESSAGE(NOT_PARTICIPANT_ENTITY_DROPPED_xxxxs, 0x07C,
                  "dropped participant announcement whose GUID entity id 0x%08X is not the participant's: "
                  "host=0x%08X, app=0x%08X, instance=0x%08X%s\n");
// A removal speaks only for its own participant: one sent by another participant's writer is
// dropped. The words are the prefix the sample names, then the prefix of the writer that sent it.
DISC_SPDP_MESSAGE(FOREIGN_REMOVAL_DROPPED_xxxxxxs, 0x074,
                  "dropped removal of participant host=0x%08X, app=0x%08X, instance=0x%08X: not sent by it "
                  "(writer host=0x%08X, app=0x%08X, instance=0x%08X)%s\n");
#undef DISC_SPDP_MESSAGE

// Remote endpoint property values of the announcement channels.
constexpr int32_t VOLATILE_DURABILITY = 0;
constexpr int32_t TRANSIENT_LOCAL_DURABILITY = 1;
constexpr int32_t MANUAL_BY_TOPIC_LIVELINESS = 2;
constexpr QEXNtpTime INFINITE_TIME = {0x7FFFFFFF, 0xFFFFFFFFu};

// Which of the two reader listeners is at work.
enum class Channel { Announcement, Proxy };

// A participant that could not be asserted. One refused at a full table was logged there,
// rate-limited, since peers can announce ever new GUIDs: here only as a warning.
void logAssertFailure(const char *method, int failReason) {
  QEXLog_emit(DISCLog_g_module, SUB, failReason == DISC_FAIL_REASON_TABLE_FULL ? QEXLog_LEVEL_WARNING : QEXLog_LEVEL_ERROR,
              method, &ASSERT_REMOTE_PARTICIPANT_FAILURE);
}

uint32_t announcerObjectIdOf(Channel channel) {
  return channel == Channel::Announcement ? DISC_SPDP_ANNOUNCER_OBJECT_ID : DISC_SPDP_PROXY_WRITER_OBJECT_ID;
}

MIGRtpsGuid guidOf(const MIGRtpsGuidPrefix &prefix, uint32_t objectId) {
  MIGRtpsGuid guid;
  guid.prefix = prefix;
  guid.objectId = objectId;
  return guid;
}

void logParticipant(int level, const char *method, const QEXLogMessage *message, const MIGRtpsGuid &guid) {
  QEXLog_emit(DISCLog_g_module, SUB, level, method, message, guid.prefix.hostId, guid.prefix.appId,
              guid.prefix.instanceId);
}

// A participant whose announcement is dropped, rate-limited per message: announcements come as
// fast as a peer sends them.
void logDroppedParticipant(DISCSimpleParticipantDiscoveryPlugin *me, const QEXNtpTime &now, const char *method,
                           const QEXLogMessage *message, const MIGRtpsGuidPrefix &prefix) {
  DISC_logDroppedInput(me->participant, &now, SUB, QEXLog_LEVEL_WARNING, method, message, prefix.hostId,
                       prefix.appId, prefix.instanceId);
}

void logTime(const char *method, const QEXNtpTime &now) {
  QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &QEX_LOG_AT_xX, static_cast<uint32_t>(now.sec),
              now.frac);
}

// The current time of the facade's clock; zero when there is none to read.
QEXNtpTime nowOf(const DISCSimpleParticipantDiscoveryPlugin *me) {
  QEXNtpTime now{0, 0};
  if (me->facade != nullptr && me->facade->internalClock != nullptr) {
    me->facade->internalClock->getTime(me->facade->internalClock, &now);
  }
  return now;
}

// The announcer of the sample and its source time in core time.
DISCDiscoveredBy discoveredByOf(const MIGRtpsGuid &guid, Channel channel, const PRESSampleInfo &info) {
  DISCDiscoveredBy by;
  std::memset(&by, 0, sizeof by);
  by.writerGuid = guidOf(guid.prefix, announcerObjectIdOf(channel));
  PRESDdsTime_toNtpTime(&by.sourceTimestamp, &info.source_timestamp);
  return by;
}

DISCParticipantSourceInfo optionsOf(Channel channel) {
  return DISCParticipantSourceInfo{
      {2, 1,
       channel == Channel::Announcement ? DISC_SPDP_PLUGIN_OPTION_ANNOUNCEMENT_CHANNEL
                                        : DISC_SPDP_PLUGIN_OPTION_PROXY_CHANNEL,
       0, 0}};
}

bool isPAServer(const PRESParticipantParameter *parameter) {
  return DISCBuiltinEndpointMask_isEdsServer(parameter->builtinEndpointMask);
}

bool assertRemoteEndpoint(DISCSimpleParticipantDiscoveryPlugin *me, const MIGRtpsGuid &guid, const void *property,
                          const char *method, REDAWorker *worker) {
  int failReason = 0;
  if (!PRESParticipant_assertRemoteEndpoint(me->participant, &failReason, me->property.serviceId, &guid, property,
                                            worker)) {
    DISC_logError(SUB, method, &DISCLog_PLUGIN_ASSERT_REMOTE_ENDPOINT);
    return false;
  }
  return true;
}

// The remote built-in endpoints through which the local built-in endpoints follow the announcing
// participant: its announcer (whose liveliness, manual by topic with the announced lease, tracks
// the participant), and for a participant-announcement server its proxy writer and its
// participant-state reader. Asserting an endpoint that is already known changes nothing, so this
// runs after every accepted announcement.
// The names and the two policies every remote built-in endpoint of participant discovery is
// asserted with; the names live in the caller's buffers for the assertion.
struct EndpointNames {
  char topic[256];
  char type[256];
};
template <typename Parameter>
void describe(Parameter &parameter, EndpointNames &names, const char *topic, const char *type, int32_t reliability,
              int32_t durability) {
  std::strcpy(names.topic, topic);
  std::strcpy(names.type, type);
  parameter.topic = names.topic;
  parameter.typeName = names.type;
  parameter.reliabilityQosPolicy.kind = reliability;
  parameter.durabilityQosPolicy.kind = durability;
}

bool assertAnnouncementEndpoints(DISCSimpleParticipantDiscoveryPlugin *me, const MIGRtpsGuid &guid,
                                 const PRESParticipantParameter *parameter, const char *method, REDAWorker *worker) {
  EndpointNames names;
  if ((parameter->builtinEndpointMask & DISC_BUILTIN_ENDPOINT_PARTICIPANT_ANNOUNCER) != 0) {
    PRESPsRemoteWriterProperty writer;
    PRESPsRemoteWriterProperty_initialize(&writer);
    describe(writer.parameter, names, DISC_SPDP_TOPIC_NAME, DISC_SPDP_TYPE_NAME, PRES_BEST_EFFORT_RELIABILITY_QOS,
             TRANSIENT_LOCAL_DURABILITY);
    writer.parameter.livelinessQosPolicy.kind = MANUAL_BY_TOPIC_LIVELINESS;
    writer.parameter.livelinessQosPolicy.leaseDuration = parameter->participantLivelinessLeaseDuration;
    // A lifespan of zero would expire every announcement that reaches the detector through the
    // match: a participant's changed announcement would never be taken.
    writer.parameter.lifespanQosPolicy.duration = INFINITE_TIME;
    if (!assertRemoteEndpoint(me, guidOf(guid.prefix, DISC_SPDP_ANNOUNCER_OBJECT_ID), &writer, method, worker)) {
      return false;
    }
  }
  if (!isPAServer(parameter)) return true;

  PRESPsRemoteWriterProperty proxyWriter;
  PRESPsRemoteWriterProperty_initialize(&proxyWriter);
  describe(proxyWriter.parameter, names, DISC_SPDP_PROXY_TOPIC_NAME, DISC_SPDP_TYPE_NAME,
           PRES_RELIABLE_RELIABILITY_QOS, VOLATILE_DURABILITY);
  proxyWriter.parameter.lifespanQosPolicy.duration = INFINITE_TIME;  // zero would expire every relayed sample
  // The send queue size carries the samples the proxy reader keeps per remote writer.
  const int32_t samples = me->property.proxyReaderProperty.readerResourceLimits.maxSamplesPerRemoteWriter;
  proxyWriter.parameter.sendQueueSize =
      samples < 0 || samples > DISC_SPDP_PROXY_SAMPLES_PER_REMOTE_WRITER_MAX ? DISC_SPDP_PROXY_SAMPLES_PER_REMOTE_WRITER_MAX
                                                                            : samples;
  if (!assertRemoteEndpoint(me, guidOf(guid.prefix, DISC_SPDP_PROXY_WRITER_OBJECT_ID), &proxyWriter, method,
                            worker)) {
    return false;
  }

  PRESPsRemoteReaderProperty stateReader;
  PRESPsRemoteReaderProperty_initialize(&stateReader);
  describe(stateReader.parameter, names, DISC_SPDP_STATE_TOPIC_NAME, DISC_SPDP_STATE_TYPE_NAME,
           PRES_RELIABLE_RELIABILITY_QOS, VOLATILE_DURABILITY);
  // The server's reader asks for no deadline and no liveliness: with the zero defaults it would
  // ask for more than the local state writer offers and never match it.
  stateReader.parameter.deadlineQosPolicy.period = INFINITE_TIME;
  stateReader.parameter.livelinessQosPolicy.leaseDuration = INFINITE_TIME;
  if (!PRESLocatorQosPolicy_copy(&stateReader.parameter.unicastLocator, &parameter->metatrafficUnicastLocators)) {
    DISC_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "copy metatrafficUnicastLocator");
    return false;
  }
  stateReader.parameter.unicastLocatorEmpty = stateReader.parameter.unicastLocator.count == 0 ? 1 : 0;
  if (!PRESLocatorQosPolicy_copy(&stateReader.parameter.multicastLocator, &parameter->metatrafficMulticastLocators)) {
    DISC_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "copy metatrafficMulticastLocator");
    return false;
  }
  return assertRemoteEndpoint(me, guidOf(guid.prefix, DISC_SPDP_STATE_READER_OBJECT_ID), &stateReader, method,
                              worker);
}

// The remote built-in endpoints of a departed participant, in order; an endpoint that was never
// asserted is no failure.
bool removeAnnouncementEndpoints(DISCSimpleParticipantDiscoveryPlugin *me, const MIGRtpsGuid &guid,
                                 const char *method, REDAWorker *worker) {
  const uint32_t all[] = {DISC_SPDP_ANNOUNCER_OBJECT_ID, DISC_SPDP_PROXY_WRITER_OBJECT_ID,
                          DISC_SPDP_STATE_READER_OBJECT_ID};
  const int count = me->edsClientEndpoints ? 3 : 1;
  for (int i = 0; i < count; ++i) {
    int failReason = 0;
    const MIGRtpsGuid endpoint = guidOf(guid.prefix, all[i]);
    if (!PRESParticipant_removeRemoteEndpoint(me->participant, &failReason, me->property.serviceId, &endpoint,
                                              worker) &&
        failReason != PRES_RETCODE_NOT_FOUND) {
      DISC_logError(SUB, method, &DISCLog_PLUGIN_REMOVE_REMOTE_ENDPOINT);
      return false;
    }
  }
  return true;
}

// The line of an alive announcement: a new participant with the time, or a modified one. True
// for a new one.
bool logAnnouncement(const MIGRtpsGuid &guid, const PRESSampleInfo &info, const QEXNtpTime &now, const char *method) {
  if (info.view_state == PRES_NEW_VIEW_STATE) {
    logParticipant(QEXLog_LEVEL_STATUS_REMOTE, method, &DISCOVERED_NEW_xxx, guid);
    logTime(method, now);
    return true;
  }
  logParticipant(QEXLog_LEVEL_STATUS_REMOTE, method, &DISCOVERED_MODIFIED_xxx, guid);
  return false;
}

// A disposed or unregistered participant, acted on only for the last sample of its instance in
// the take (rank 0): a later announcement in the same take is what counts. On the announcement
// channel only the participant itself announces its end: a removal that another participant's
// writer sent is dropped (on the proxy channel the server relays the removals of others).
void onParticipantGone(DISCSimpleParticipantDiscoveryPlugin *me, const MIGRtpsGuid &guid, Channel channel,
                       const PRESSampleInfo &info, const QEXNtpTime &now, const char *method, REDAWorker *worker) {
  if (info.sample_rank != 0) return;
  if (channel == Channel::Announcement && !PRESSampleInfo_speaksForParticipant(&info, guid.prefix)) {
    MIGRtpsGuid writer;
    PRESSampleInfo_getWriterGuid(&info, &writer);
    DISC_logDroppedInput(me->participant, &now, SUB, QEXLog_LEVEL_WARNING, method, &FOREIGN_REMOVAL_DROPPED_xxxxxxs,
                         guid.prefix.hostId, guid.prefix.appId, guid.prefix.instanceId, writer.prefix.hostId,
                         writer.prefix.appId, writer.prefix.instanceId);
    return;
  }
  const bool disposed = info.instance_state == PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE;
  logParticipant(QEXLog_LEVEL_STATUS_REMOTE, method, disposed ? &DISCOVERED_DISPOSED_xxx : &DISCOVERED_UNREGISTERED_xxx,
                 guid);
  logTime(method, now);
  if (channel == Channel::Announcement && !removeAnnouncementEndpoints(me, guid, method, worker)) return;
  const DISCDiscoveredBy by = discoveredByOf(guid, channel, info);
  const DISCParticipantSourceInfo options = optionsOf(channel);
  int failReason = 0;
  // A participant that unregisters its own announcement says it is gone as much as one that
  // disposes it: it is removed at once, not left until its lease runs out. A relay's
  // unregistration withdraws only what the relay asserted.
  if (disposed || channel == Channel::Announcement) {
    if (!DISCParticipantDiscoveryPlugin_removeRemoteParticipant(me->pluginHandle, &failReason, &guid, &by, &options,
                                                                worker) &&
        failReason != PRES_RETCODE_NOT_FOUND) {
      DISC_logError(SUB, method, &DISCLog_SPDP_REMOVE_REMOTE_PARTICIPANT);
    }
  } else if (!DISCParticipantDiscoveryPlugin_unregisterRemoteParticipant(me->pluginHandle, &failReason, &guid, &by,
                                                                          &options, worker) &&
             failReason != PRES_RETCODE_NOT_FOUND) {
    DISC_logError(SUB, method, &UNREGISTER_REMOTE_PARTICIPANT_FAILURE);
  }
}

// An announcement on the announcement channel.
void onAnnouncement(DISCSimpleParticipantDiscoveryPlugin *me, const MIGRtpsGuid &guid,
                    DISCBuiltinTopicParticipantData *sample, const PRESSampleInfo &info, const QEXNtpTime &now,
                    const char *method, REDAWorker *worker) {
  sample->guid = guid;
  sample->sampleHash = &info.sample_hash;
  sample->signature = info.sample_signature;
  const PRESParticipantParameter *parameter = sample->parameter;
  if (!me->acceptUnknownPeers && !DISCSimpleParticipantDiscoveryPlugin_inDestinationList(&me->destinations, parameter,
                                                                                         worker)) {
    return;
  }
  if (isPAServer(parameter)) {
    if (!me->edsClientEndpoints) {
      logDroppedParticipant(me, now, method, &SPDP_ONLY_PA_SERVER_IGNORED_xxxs, guid.prefix);
      return;
    }
  } else if (me->property.paOnlyMode) {
    logDroppedParticipant(me, now, method, &PA_ONLY_PARTICIPANT_IGNORED_xxxs, guid.prefix);
    return;
  }
  const bool isNew = logAnnouncement(guid, info, now, method);
  const DISCDiscoveredBy by = discoveredByOf(guid, Channel::Announcement, info);
  const DISCParticipantSourceInfo options = optionsOf(Channel::Announcement);
  int ignored = 0;
  int failReason = 0;
  if (!DISCParticipantDiscoveryPlugin_assertRemoteParticipant(me->pluginHandle, &failReason, &ignored, sample, &by,
                                                              &me->cookie, &options, worker)) {
    logAssertFailure(method, failReason);
    return;
  }
  if (ignored) {
    const int32_t domainId = DISCParticipantDiscoveryPlugin_getDomainId(me->pluginHandle);
    if (isNew && (parameter->domainId == domainId || parameter->domainId == -1)) {
      logParticipant(QEXLog_LEVEL_STATUS_REMOTE, method, &IGNORED_REMOTE_PARTICIPANT_xxx, guid);
    }
    return;
  }
  // Also for a participant already known: when an earlier assertion failed after its record was
  // made, this is the first chance to track it.
  assertAnnouncementEndpoints(me, guid, parameter, method, worker);
}

// An announcement relayed on the proxy channel.
void onRelayedAnnouncement(DISCSimpleParticipantDiscoveryPlugin *me, const MIGRtpsGuid &guid,
                           DISCBuiltinTopicParticipantData *sample, const PRESSampleInfo &info, const QEXNtpTime &now,
                           const char *method, REDAWorker *worker) {
  sample->guid = guid;
  const PRESParticipantParameter *parameter = sample->parameter;
  const bool isNew = logAnnouncement(guid, info, now, method);
  if (!me->acceptUnknownPeers && !DISCSimpleParticipantDiscoveryPlugin_inDestinationList(&me->destinations, parameter,
                                                                                         worker)) {
    return;
  }
  if (isNew && isPAServer(parameter)) return;
  const DISCDiscoveredBy by = discoveredByOf(guid, Channel::Proxy, info);
  const DISCParticipantSourceInfo options = optionsOf(Channel::Proxy);
  int ignored = 0;
  int failReason = 0;
  if (!DISCParticipantDiscoveryPlugin_assertRemoteParticipant(me->pluginHandle, &failReason,
                                                              isNew ? &ignored : nullptr, sample, &by,
                                                              &me->proxyCookie, &options, worker)) {
    logAssertFailure(method, failReason);
    return;
  }
  if (ignored) return;
  if (!DISCSimpleParticipantDiscoveryPlugin_signalPAServerAccepted(me, &guid, worker)) {
    DISC_logError(SUB, method, &DISCLog_PLUGIN_WRITE);
  }
}

// Takes every sample of the reader, handles each in order and gives the loan back.
void receive(DISCSimpleParticipantDiscoveryPlugin *me, PRESPsReader *reader, Channel channel, const char *method,
             REDAWorker *worker) {
  if (!me->enabled.load()) {
    DISC_logWarning(SUB, method, &DISCLog_SPDP_PLUGIN_NOT_ENABLED);
    return;
  }
  void **dataArray = nullptr;
  PRESSampleInfo **infoArray = nullptr;
  int32_t dataCount = 0;
  int32_t infoCount = 0;
  int failReason = 0;
  const uint32_t any = static_cast<uint32_t>(PRES_ANY_STATE_MASK);
  if (!PRESPsReader_take(reader, &failReason, &dataArray, &dataCount, &infoArray, &infoCount, -1, any, any, any,
                         worker)) {
    DISC_logError(SUB, method, &DISCLog_PLUGIN_TAKE);
    return;
  }
  const QEXNtpTime now = nowOf(me);
  // A relay vouches for no one: while authentication is on, what it relays is not taken.
  const bool refuseRelayed = channel == Channel::Proxy && PRESParticipant_isAuthenticationEnabled(me->participant);
  for (int32_t i = 0; i < infoCount; ++i) {
    const PRESSampleInfo &info = *infoArray[i];
    MIGRtpsGuid guid;
    if (!PRESPsReader_getReaderKey(reader, &failReason, &guid, &info.instance_handle, worker)) {
      DISC_logError(SUB, method, &DISCLog_PLUGIN_GET_KEY);
      continue;
    }
    if (MIGRtpsGuidPrefix_isUnknown(guid.prefix)) {
      MIGRtpsGuid writer;
      PRESSampleInfo_getWriterGuid(&info, &writer);
      logDroppedParticipant(me, now, method, &UNKNOWN_PREFIX_DROPPED_xxxs, writer.prefix);
      continue;
    }
    if (guid.objectId != DISC_SPDP_PARTICIPANT_OBJECT_ID) {
      DISC_logDroppedInput(me->participant, &now, SUB, QEXLog_LEVEL_WARNING, method,
                           &NOT_PARTICIPANT_ENTITY_DROPPED_xxxxs, guid.objectId, guid.prefix.hostId,
                           guid.prefix.appId, guid.prefix.instanceId);
      continue;
    }
    if (MIGRtpsGuidPrefix_equals(guid.prefix, me->participantGuid.prefix)) continue;
    if (refuseRelayed) {
      logDroppedParticipant(me, now, method, &RELAYED_PARTICIPANT_REFUSED_xxxs, guid.prefix);
      continue;
    }
    if (channel == Channel::Announcement &&
        !DISCParticipantDiscoveryPlugin_verifyRemoteParticipantDiscoverySampleSignatureI(
            me->pluginHandle, &guid, &info.sample_hash, info.sample_signature, info.instance_state, worker)) {
      continue;
    }
    auto *sample = i < dataCount ? static_cast<DISCBuiltinTopicParticipantData *>(dataArray[i]) : nullptr;
    switch (info.instance_state) {
      case PRES_ALIVE_INSTANCE_STATE:
        // The instance state is the instance's, not the sample's: a dispose that a newer
        // announcement followed in this take reads alive, and carries no data.
        if (!info.valid_data || sample == nullptr || sample->parameter == nullptr) break;
        if (channel == Channel::Announcement) {
          onAnnouncement(me, guid, sample, info, now, method, worker);
        } else {
          onRelayedAnnouncement(me, guid, sample, info, now, method, worker);
        }
        break;
      case PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE:
      case PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE:
        onParticipantGone(me, guid, channel, info, now, method, worker);
        break;
      default:
        break;
    }
  }
  // The instances of participants this take left unknown (refused, removed, the local one) go.
  DISCDetectorPurge forgotten;
  DISCDetectorPurge_note(&forgotten, me->pluginHandle->_parent.manager, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, reader,
                         infoArray, infoCount, worker);
  PRESPsReader_finish(reader, dataArray, dataCount, infoArray, infoCount, 0, worker);
  DISCDetectorPurge_run(&forgotten, reader, worker);
}

// Both readers' callbacks: the arguments checked, the plug-in found from the listener record.
void onDataAvailable(PRESPsReaderListener *listener, PRESPsReader *reader, Channel channel, const char *method,
                     REDAWorker *worker) {
  DISC_precondition(SUB, method, listener == nullptr, "listener == NULL", return);
  DISC_precondition(SUB, method, reader == nullptr, "reader == NULL", return);
  DISC_precondition(SUB, method, worker == nullptr, "worker == NULL", return);
  DISCSimpleParticipantDiscoveryPlugin *me =
      reinterpret_cast<DISCSimpleParticipantDiscoveryPluginReaderListener *>(listener)->listenerData;
  DISC_precondition(SUB, method, me == nullptr, "me == NULL", return);
  receive(me, reader, channel, method, worker);
}

}  // namespace

const QEXLogMessage DISCLog_SPDP_REMOVE_REMOTE_PARTICIPANT = {QEXLog_makeId(QEXLog_MODULE_DISC, 2, 0x016),
                                                              "!remove remote participant\n"};

void DISCSimpleParticipantDiscoveryPluginReaderListener_onDataAvailable(PRESPsReaderListener *listener,
                                                                        PRESPsReader *reader, REDAWorker *worker) {
  onDataAvailable(listener, reader, Channel::Announcement,
                  "DISCSimpleParticipantDiscoveryPluginReaderListener_onDataAvailable", worker);
}

void DISCSimpleParticipantDiscoveryPluginReaderListener_onLivelinessUpdated(PRESPsReaderListener *listener,
                                                                           PRESPsReader *reader, const void *status,
                                                                           REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPluginReaderListener_onLivelinessUpdated";
  DISC_precondition(SUB, METHOD, listener == nullptr, "listener == NULL", return);
  DISC_precondition(SUB, METHOD, reader == nullptr, "reader == NULL", return);
  DISC_precondition(SUB, METHOD, status == nullptr, "status == NULL", return);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return);
  DISCSimpleParticipantDiscoveryPlugin *me =
      reinterpret_cast<DISCSimpleParticipantDiscoveryPluginReaderListener *>(listener)->listenerData;
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return);
  if (!me->enabled.load()) return;
  const auto *writer = static_cast<const MIGRtpsGuid *>(status);
  // Only a participant's own announcer speaks for it.
  if (writer->objectId != DISC_SPDP_ANNOUNCER_OBJECT_ID) return;
  if (MIGRtpsGuidPrefix_equals(writer->prefix, me->participantGuid.prefix)) return;
  int failReason = 0;
  // A participant without a record (removed meanwhile) has nothing to keep alive.
  if (!PRESParticipant_updateRemoteParticipantLiveliness(me->participant, &failReason, &writer->prefix, 0, 0, worker)) {
    DISC_logWarning(SUB, METHOD, &UPDATE_LIVELINESS_FAILURE);
  }
}

void DISCSimpleParticipantDiscoveryPlugin_participantProxyReaderListenerOnDataAvailable(
    PRESPsReaderListener *listener, PRESPsReader *reader, REDAWorker *worker) {
  onDataAvailable(listener, reader, Channel::Proxy,
                  "DISCSimpleParticipantDiscoveryPlugin_participantProxyReaderListenerOnDataAvailable", worker);
}

int DISCSimpleParticipantDiscoveryPlugin_signalPAServerAccepted(DISCSimpleParticipantDiscoveryPlugin *me,
                                                               const MIGRtpsGuid *guid, REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_signalPAServerAccepted";
  DISC_precondition(SUB, METHOD, me == nullptr || guid == nullptr || worker == nullptr,
                    "me == NULL || guid == NULL || worker == NULL", return 0);
  DISC_precondition(SUB, METHOD, me->stateWriter == nullptr, "me->stateWriter == NULL", return 0);
  DISCParticipantState message;
  std::memset(&message, 0, sizeof message);
  message.state = DISC_PARTICIPANT_STATE_ACCEPTED;
  message.sourceParticipantGuid = guidOf(me->participantGuid.prefix, DISC_PARTICIPANT_OBJECT_ID);
  message.subjectParticipantGuid = *guid;
  const PRESTypePluginInstanceHandle nil = PRES_CST_READER_COLLATOR_NIL_HANDLE;
  PRESPsWriterWriteParams params{};
  params.handle = &nil;
  params.identity.sn = {-1, 0xFFFFFFFFu};
  params.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
  int32_t failReason = 0;
  if (!PRESPsWriter_writeInternal(me->stateWriter, &failReason, -1, nullptr, nullptr, &message, &params, worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_WRITE);
    return 0;
  }
  return 1;
}
