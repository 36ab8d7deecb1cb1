// The simple participant discovery plug-in: the object, its configuration, and the creation of
// its topic "DISCParticipant", its writer and reader groups and its built-in endpoints (the
// participant announcer and detector, and for an EDS client the participant-proxy reader and the
// participant-state writer), its registration with the plug-in manager, and its deletion.
//
// The announcements and their destinations are in discovery/spdp/spdp_announcements.h, the
// reception of announcements in discovery/spdp/spdp_reception.h and the plug-in's
// participant-discovery listener (enable and teardown sequences) in discovery/spdp/spdp_listener.h.
#pragma once

#include <atomic>
#include <cstdint>

#include "cdr/type_plugin.h"
#include "discovery/manager/plugin_cookies.h"
#include "discovery/manager/plugin_manager.h"
#include "netio/locator.h"
#include "platform/log.h"
#include "platform/ntp_time.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/status/endpoint_status.h"
#include "presentation/values/property.h"
#include "rtps/guid.h"

struct COMMENDFacade;
struct PRESGroup;
struct PRESParticipant;
struct PRESPsReader;
struct PRESPsWriter;
struct PRESTopic;
struct REDAExclusiveArea;
struct REDAWorker;

// The messages of simple participant discovery (discovery module, submodule 0x4; errors unless
// noted).
extern const QEXLogMessage DISCLog_SPDP_SET_WRITER_PROPERTY;      // 0x020C2012 "!set writer property"
extern const QEXLogMessage DISCLog_SPDP_PLUGIN_NOT_ENABLED;       // 0x020C2018 "plugin not enabled" (warning)
extern const QEXLogMessage DISCLog_SPDP_ASSERT_COOKIE;            // 0x020C2019 "!assert cookie (PDF)"
extern const QEXLogMessage DISCLog_SPDP_RESEND;                   // 0x020C2034 "!resend"
extern const QEXLogMessage DISCLog_SPDP_REANNOUNCING_s;           // 0x020C203A "re-announcing participant self: %s"
extern const QEXLogMessage DISCLog_SPDP_ADDING_PEER_xxx;          // 0x020C203D "adding peer participant: host=..."
// Failures of the undo of a failed creation (the teardown's messages).
// A locator refused at the destination list's ceiling (warning).
extern const QEXLogMessage DISCLog_SPDP_DESTINATION_CEILING_d;    // 0x020C2071 "destination list full (%d locators): ..."

// Built-in object ids of participant discovery.
constexpr uint32_t DISC_SPDP_ANNOUNCER_OBJECT_ID = 0x000100C2;
constexpr uint32_t DISC_SPDP_DETECTOR_OBJECT_ID = 0x000100C7;
constexpr uint32_t DISC_SPDP_PROXY_WRITER_OBJECT_ID = 0x000300C2;
constexpr uint32_t DISC_SPDP_PROXY_READER_OBJECT_ID = 0x000300C7;
constexpr uint32_t DISC_SPDP_STATE_WRITER_OBJECT_ID = 0x000400C2;
constexpr uint32_t DISC_SPDP_STATE_READER_OBJECT_ID = 0x000400C7;
constexpr uint32_t DISC_SPDP_TOPIC_OBJECT_ID = 0x000000CA;
constexpr uint32_t DISC_SPDP_WRITER_GROUP_OBJECT_ID = 0x000000C8;
constexpr uint32_t DISC_SPDP_READER_GROUP_OBJECT_ID = 0x000000C9;
constexpr uint32_t DISC_SPDP_PARTICIPANT_OBJECT_ID = 0x000001C1;

// Built-in endpoint bits of the participant announcement's endpoint set.
constexpr uint32_t DISC_BUILTIN_ENDPOINT_PARTICIPANT_ANNOUNCER = 0x1;
constexpr uint32_t DISC_BUILTIN_ENDPOINT_PARTICIPANT_DETECTOR = 0x2;
constexpr uint32_t DISC_BUILTIN_ENDPOINT_PARTICIPANT_PROXY_ANNOUNCER = 0x40;
constexpr uint32_t DISC_BUILTIN_ENDPOINT_PARTICIPANT_PROXY_DETECTOR = 0x80;
constexpr uint32_t DISC_BUILTIN_ENDPOINT_PARTICIPANT_STATE_ANNOUNCER = 0x100;
constexpr uint32_t DISC_BUILTIN_ENDPOINT_PARTICIPANT_STATE_DETECTOR = 0x200;

// The topics and types of participant discovery.
constexpr const char *DISC_SPDP_TOPIC_NAME = "DISCParticipant";
constexpr const char *DISC_SPDP_TYPE_NAME = "DISCParticipantParameter";
constexpr const char *DISC_SPDP_PROXY_TOPIC_NAME = "DISCParticipantProxy";
constexpr const char *DISC_SPDP_STATE_TOPIC_NAME = "DISCParticipantState";
constexpr const char *DISC_SPDP_STATE_TYPE_NAME = "DISCParticipantStateParameter";

// The listener mask of the plug-in's topics and groups, and the status mask of its readers (data
// available).
constexpr PRESStatusKind DISC_SPDP_ENTITY_LISTENER_MASK = 0x1EEFFF;
constexpr PRESStatusKind DISC_SPDP_READER_LISTENER_MASK = 0x80;
// The detector also takes the liveliness-updated status (0x1000): the activity of an announcer
// whose repeated announcement is not delivered again.
constexpr PRESStatusKind DISC_SPDP_DETECTOR_LISTENER_MASK = DISC_SPDP_READER_LISTENER_MASK | 0x1000;

// The participant property that makes discovered participants' metatraffic multicast locators
// announcement destinations (in place of their unicast locators of a kind that has multicast),
// read when the announcer is enabled.
constexpr const char *DISC_SPDP_USE_MULTICAST_DESTINATIONS_PROPERTY =
    "dds.participant.discovery_config.use_multicast_destinations";

// The default ceiling of the destination list: distinct locators that peers and discovered
// participants may put there together (see maxDestinations).
constexpr int32_t DISC_SPDP_DESTINATION_MAX_DEFAULT = 512;

// The configuration of simple participant discovery, copied into the plug-in at creation.
struct DISCSimpleParticipantDiscoveryPluginProperty {
  MIGRtpsGuidPrefix guidPrefix;  // the local participant
  int32_t serviceId;             // the publish/subscribe service of the groups and remote endpoints
  int32_t participantUserDataMaxLength;
  // The data-length limits that endpoint discovery shares (same names as there), carried with the
  // property: of them this plug-in reads only the participant user data above.
  int32_t topicDataMaxLength;
  int32_t announcerGroupDataMaxLength;
  int32_t announcerUserDataMaxLength;
  int32_t detectorGroupDataMaxLength;
  int32_t detectorUserDataMaxLength;
  int32_t maxPartitions;
  int32_t partitionMaxLength;
  int32_t typeCodeMaxLength;
  int32_t typeObjectMaxSerializedLength;
  int32_t serializedTypeObjectThreshold;
  int32_t typeObjectMaxDeserializedLength;
  int32_t deserializedTypeObjectThreshold;
  int32_t contentFilterPropertyMaxLength;
  int32_t locatorFilterSeqMaxLength;
  int32_t locatorFilterExpMaxLength;
  // The remote participants the participant's limits ask for (initial and maximal count, -1
  // unlimited; increment -1). Carried: the endpoints that hold remote participants follow the
  // plug-in manager's allocation, which the participant fills from the same limits.
  REDAFastBufferPoolGrowthProperty remoteParticipantCapacity;
  int32_t accept_unknown_peers;  // announcements from participants outside the destination list accepted
  QEXNtpTime participant_liveliness_lease_duration;
  QEXNtpTime participant_liveliness_assert_period;
  QEXNtpTime min_initial_participant_announcement_period;
  QEXNtpTime max_initial_participant_announcement_period;
  QEXNtpTime default_domain_announcement_period;  // zero: no announcements to the domain broadcast destination
  int32_t metatraffic_transport_priority;
  char enabledTransports[PRES_ENABLED_TRANSPORTS_LENGTH_MAX + 1];  // alias list
  int32_t initial_participant_announcements;
  int32_t initialParticipantAnnouncementsOnEnable;  // 0 or more
  int32_t participantPropertyListMaxLength;
  int32_t participantPropertyStringMaxLength;
  int32_t transportInfoListMaxLength;
  int32_t paOnlyMode;  // participants that are not PA servers are ignored
  PRESPsReaderProperty proxyReaderProperty;
  PRESPsWriterProperty stateWriterProperty;
  int32_t sendAnnouncementOnDiscovery;       // 0 or 1
  int32_t broadcastAnnouncementOnDiscovery;  // 0 or 1
  int32_t cdrPaddingKind;                    // 0, 1 or 2
  // The most distinct locators the destination list holds; a locator beyond it is refused (logged)
  // and nothing else changes. -1: no ceiling.
  int32_t maxDestinations;
};

// The defaults: lease 100 s, assertion period 30 s, announcement gaps 1 s to 1 s, domain
// announcements every 30 s, 5 initial announcements (also on enable), unknown peers accepted,
// user data 256, the other data-length limits as endpoint discovery's defaults, the plug-in
// manager's default remote-participant allocation as the capacity, property list 32 of 1024
// characters, transport information 8, the default reader and writer properties of the proxy
// reader and the state writer with the limits of the plug-in manager's default remote
// participants (below), announcements sent to a discovered participant but not broadcast, padding
// kind 0, destination ceiling DISC_SPDP_DESTINATION_MAX_DEFAULT. GUID prefix and service id are
// zero.
//
// How many remote participants the plug-in's endpoints hold is not taken from this property (its
// remoteParticipantCapacity is only carried): the plug-in takes it from the plug-in manager's
// remote-participant allocation when it is made (plugin_manager.h, the peer-facing limits).
void DISCSimpleParticipantDiscoveryPluginProperty_initialize(DISCSimpleParticipantDiscoveryPluginProperty *property);
// The limits that follow from a remote-participant allocation (initial and maximal count; a
// negative maximum is unlimited, an initial count above the maximum comes down to it): the
// participant-proxy reader keeps one sample per relayed participant, the participant-state writer
// one per participant it speaks of. The plug-in applies it to its copy of the property with the
// manager's allocation when it is made; the detector's limits follow from the same allocation.
void DISCSimpleParticipantDiscoveryPluginProperty_setRemoteParticipantLimits(
    DISCSimpleParticipantDiscoveryPluginProperty *property,
    const REDAFastBufferPoolGrowthProperty &remoteParticipants);

struct DISCSimpleParticipantDiscoveryPlugin;

// A reader listener of the plug-in: the presentation listener first, then the plug-in.
struct DISCSimpleParticipantDiscoveryPluginReaderListener {
  PRESPsReaderListener base;  // first member
  DISCSimpleParticipantDiscoveryPlugin *listenerData;
};

struct DISCSimpleParticipantDiscoveryPlugin {
  PRESParticipant *participant;
  COMMENDFacade *facade;  // its clock gives the time of log lines
  PRESTopic *topic;       // "DISCParticipant"
  PRESTopic *stateTopic;  // "DISCParticipantState"; null without EDS client endpoints
  PRESTopic *proxyTopic;  // "DISCParticipantProxy"; null without EDS client endpoints
  int32_t acceptUnknownPeers;
  // Peers and discovered participants' metatraffic locators, reference counted; guarded by
  // writerGroupEA.
  QEXNetioDestinationList destinations;
  PRESPropertyQosPolicy writerProperties;  // the limits given to every endpoint of the plug-in
  PRESGroup *writerGroup;
  REDAExclusiveArea *writerGroupEA;  // guards destinations and announcerProperty
  // The announcer's property as created; its destination-list field is set only while the
  // property is handed over, its domain-broadcast locator is the last one set.
  PRESPsWriterProperty announcerProperty;
  int32_t useMulticastDestinations;  // read when the announcer is enabled
  PRESTypePluginInstanceHandle instanceHandle;  // the announcer's instance of the local participant
  MIGRtpsGuid participantGuid;                  // the prefix and 0x000001C1
  PRESPsWriter *announcer;
  PRESGroup *readerGroup;
  REDAExclusiveArea *readerGroupEA;
  PRESPsReaderProperty detectorProperty;
  PRESPsReader *detector;
  DISCSimpleParticipantDiscoveryPluginReaderListener detectorListener;
  DISCSimpleParticipantDiscoveryPluginReaderListener proxyReaderListener;
  PRESPsReader *proxyReader;  // EDS client only
  PRESPsWriter *stateWriter;  // EDS client only
  DISCSimpleParticipantDiscoveryPluginProperty property;
  DISCParticipantDiscoveryPlugin *pluginHandle;  // the manager's record of this plug-in
  DISCParticipantDiscoveryPluginPDFListener listener;
  DISCCookieHandle cookie;       // {participant GUID, 0}: learned from announcements
  DISCCookieHandle proxyCookie;  // {participant GUID, 1}: learned from the proxy channel
  std::atomic<int32_t> enabled;  // set by the enabling thread, read by receive threads
  int32_t edsClientEndpoints;
  // The participant-data type is registered with the participant by this plug-in (and the
  // participant-state type): unregistered again on a failed creation.
  int32_t typeRegistered;
  int32_t stateTypeRegistered;
};

// Creation: topics, groups and endpoints (disabled), then the registration with the manager and
// the two cookies. peer_destinations holds peer_destination_count locators (may be null when the
// count is 0). The endpoints that hold remote participants take their limits from the manager's
// remote-participant allocation. A failed creation logs, gives back what it made and returns null.
DISCSimpleParticipantDiscoveryPlugin *DISCSimpleParticipantDiscoveryPlugin_new(
    PRESParticipant *participant, const QEXNetioLocator *peer_destinations, int32_t peer_destination_count,
    REDAExclusiveArea *readerGroupEA, REDAExclusiveArea *writerGroupEA,
    const DISCSimpleParticipantDiscoveryPluginProperty *property, int createEdsClientEndpoints,
    DISCPluginManager *pluginManager, REDAWorker *worker);
// Finalizes the destination list, deletes the property list and frees the structure; endpoints are
// destroyed by the listener's teardown (or DISCSimpleParticipantDiscoveryPlugin_destroyEntities).
void DISCSimpleParticipantDiscoveryPlugin_delete(DISCSimpleParticipantDiscoveryPlugin *me);
// Check their arguments; 1.
int DISCSimpleParticipantDiscoveryPlugin_enable(DISCSimpleParticipantDiscoveryPlugin *me, REDAWorker *worker);
int DISCSimpleParticipantDiscoveryPlugin_shutdown(DISCSimpleParticipantDiscoveryPlugin *me, REDAWorker *worker);
DISCSimpleParticipantDiscoveryPluginProperty *DISCSimpleParticipantDiscoveryPlugin_getProperty(
    DISCSimpleParticipantDiscoveryPlugin *me);
// The entities asserted under the announcement cookie; -1 when me or worker is null.
int32_t DISCSimpleParticipantDiscoveryPlugin_getAssertedCookieEntityCount(DISCSimpleParticipantDiscoveryPlugin *me,
                                                                          REDAWorker *worker);
// Deletes the process-wide participant-data and participant-state type plug-ins and empties their
// slots.
void DISCSimpleParticipantDiscoveryPlugin_finalizeTypePlugins();

// Steps of creation; 1 or 0. The detector holds as many participants as the manager's
// remote-participant allocation allows.
int DISCSimpleParticipantDiscoveryPlugin_createSelfAnnouncer(DISCSimpleParticipantDiscoveryPlugin *me,
                                                            DISCPluginManager *pluginManager, REDAWorker *worker);
int DISCSimpleParticipantDiscoveryPlugin_createSelfDetector(DISCSimpleParticipantDiscoveryPlugin *me,
                                                           DISCPluginManager *pluginManager, REDAWorker *worker);
int DISCSimpleParticipantDiscoveryPlugin_createEdsClientEndpoints(DISCSimpleParticipantDiscoveryPlugin *me,
                                                                 REDAWorker *worker);
// Enables the detector; 1, or 0 after "!enable endpoint".
int DISCSimpleParticipantDiscoveryPlugin_enableSelfDetector(DISCSimpleParticipantDiscoveryPlugin *me,
                                                           REDAWorker *worker);

// Destroys what creation made in the participant, in reverse: the EDS client endpoints, the
// detector and the announcer, the groups, the topics and the registered types; each pointer is
// cleared as its entity goes. 1 when every destruction succeeded (a failure is logged and the rest
// still goes). The listener's teardown and a failed creation share it.
int DISCSimpleParticipantDiscoveryPlugin_destroyEntities(DISCSimpleParticipantDiscoveryPlugin *me,
                                                        REDAWorker *worker);

// "Twice the maximum remote participants" for the detector's sample and information limits: 2·m
// for a positive maximum that does not overflow, else -1 (unlimited).
int32_t DISCSimpleParticipantDiscoveryPlugin_twiceRemoteParticipantLimit(int32_t maxRemoteParticipants);
