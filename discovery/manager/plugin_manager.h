// The discovery plug-in manager: the hub between a presentation participant and its discovery
// plug-ins. Up to eight participant discovery plug-ins and eight endpoint discovery plug-ins
// register with it before the participant is enabled; it gathers the built-in endpoint bits they
// ask for, keeps the four tables in which the plug-in services record remote participants, remote
// writers, remote readers and cookies, remembers the built-in reader of each built-in topic kind,
// and installs itself in the participant as the listener of the local participant's and local
// endpoints' life cycle (fanned out to every plug-in, plugin_events.h). With authentication on it
// also serializes participant discovery data for the participant (the discovery forwarder).
//
// Locking: the registrations and every table and record of the manager are under tableEA, which
// is the participant's table area (re-entered by the worker that already holds it).
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/database.h"
#include "containers/event_generator.h"
#include "containers/weak_reference.h"
#include "discovery/data/participant_data.h"
#include "discovery/data/publication_data.h"
#include "discovery/data/subscription_data.h"
#include "discovery/manager/remote_participants.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/core/service_listener_records.h"
#include "rtps/guid.h"

struct COMMENDFacade;
struct PRESParticipant;
struct PRESPsReader;
struct REDAExclusiveArea;
struct REDAWorker;
struct DISCPluginManager;
struct DISCCookieHandle;

// Submodule bit of the plug-in manager in the discovery module's mask pair (messages 0x020C1xxx).
constexpr uint32_t DISCLog_SUBMODULE_PLUGIN_MANAGER = 0x2;

// Plug-ins of each kind a manager takes.
constexpr int32_t DISC_PLUGIN_MANAGER_MAX_PLUGINS = 8;
// Service ids whose local endpoints endpoint discovery plug-ins can announce (0 and 1; the
// publish/subscribe service registers with the participant under id 1).
constexpr int32_t DISC_MAX_SERVICE_ID = 2;
constexpr int32_t DISC_PUBLISH_SUBSCRIBE_SERVICE_ID = 1;

// The built-in topic kinds: the discovery samples a remote entity is announced with, the lists of
// a cookie, the built-in readers the manager knows.
constexpr int32_t DISC_BUILTIN_TOPIC_KIND_PARTICIPANT = 0;   // "DCPSParticipant"
constexpr int32_t DISC_BUILTIN_TOPIC_KIND_PUBLICATION = 1;   // "DCPSPublication"
constexpr int32_t DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION = 2;  // "DCPSSubscription"
constexpr int32_t DISC_BUILTIN_TOPIC_KIND_TOPIC = 3;         // "DCPSTopic"
constexpr int32_t _DISC_BUILTIN_TOPIC_KIND = 4;

// The manager's tables.
constexpr const char *DISC_REMOTE_PARTICIPANT_TABLE_NAME = "DISC_RemoteParticipants";
constexpr const char *DISC_REMOTE_WRITER_TABLE_NAME = "DISC_RemoteWriters";
constexpr const char *DISC_REMOTE_READER_TABLE_NAME = "DISC_RemoteReaders";
constexpr const char *DISC_COOKIE_TABLE_NAME = "DISC_Cookies";

// The messages of the manager and of the operations on its tables.
extern const QEXLogMessage DISCLog_PLUGIN_MANAGER_DISABLED;  // "Plugin manager already disabled, call has no effect"
extern const QEXLogMessage DISCLog_EXCEEDED_MAXIMUM_COUNT_sd;          // "%s exceeded maximum count %d"
extern const QEXLogMessage DISCLog_BUILTIN_TOPIC_ALREADY_REGISTERED;   // "builtin topic already registered"
extern const QEXLogMessage DISCLog_CREATE_TABLE_FAILURE_s;             // "!create table %s"
extern const QEXLogMessage DISCLog_CREATE_WORKER_OBJECT_FAILURE;       // "!create worker-specific object"
extern const QEXLogMessage DISCLog_START_CURSOR_FAILURE_s;             // "!start %s"
extern const QEXLogMessage DISCLog_LOCK_TABLE_FAILURE_s;               // "!lock %s"
extern const QEXLogMessage DISCLog_REMOVE_TABLE_FAILURE_s;             // "!remove table %s"
extern const QEXLogMessage DISCLog_MODIFY_FAILURE_s;                   // "!modify %s"
extern const QEXLogMessage DISCLog_GOTO_WR_FAILURE_s;                  // "!goto WR %s"
extern const QEXLogMessage DISCLog_REMOVE_RECORD_FAILURE_s;            // "!remove record %s"
extern const QEXLogMessage DISCLog_BAD_PARAMETER_s;                    // "bad parameter %s"
extern const QEXLogMessage DISCLog_SET_LOCAL_PARTICIPANT_CONFIG_LISTENER_FAILURE;
extern const QEXLogMessage DISCLog_SET_PARTICIPANT_DISCOVERY_FORWARDER_FAILURE;
extern const QEXLogMessage DISCLog_SET_LOCAL_ENDPOINT_CONFIG_LISTENER_FAILURE;

// ---------------------------------------------------------------------------------------------
// The creation property
// ---------------------------------------------------------------------------------------------
// The peer-facing limits
//
// What other participants can make this one keep is bounded by three allocations of the
// manager's property (initial, maximal and increment counts; a negative maximal count is no
// ceiling): remoteParticipantAllocation, remoteWriterAllocation and remoteReaderAllocation. They
// are the one place these limits are set. Every table a peer can grow takes its limit from them:
// - the manager's own tables "DISC_RemoteParticipants" (a new participant is refused at the
//   ceiling, DISCPluginManager_canAddRemoteParticipant), "DISC_RemoteWriters" and
//   "DISC_RemoteReaders", and the pools of the participant data it keeps;
// - the built-in endpoints of the discovery plug-ins, which read them when each plug-in is made:
//   the participant detector, participant-proxy reader and participant-state writer of simple
//   participant discovery (from the remote participants), and the publication and subscription
//   detectors of simple endpoint discovery (from the remote participants and the remote writers,
//   respectively readers);
// - through the participant's owner, which fills them from the same three allocations: the
//   presentation participant's remote-participant table, the publish/subscribe service's remote
//   writer and reader tables, and the reader and writer of the liveliness channel.
//
// The ceiling on remote participants a manager keeps by default: a peer that makes up participant
// GUIDs cannot grow the tables (and what hangs off each record) without bound.
constexpr int32_t DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT = 512;
// The ceiling on remote writers, and the one on remote readers, a manager keeps by default: 8192
// each, sixteen endpoints of a kind for each of the 512 participants, which no real system of that
// size comes near (a peer with hundreds of endpoints still fits many times over), while a peer
// that announces made-up endpoints can make the manager, the detectors and the service keep no
// more than that: a new endpoint beyond it is refused with a rate-limited line that names it and
// the ceiling, and is taken once an endpoint has gone.
constexpr int32_t DISC_PLUGIN_MANAGER_REMOTE_ENDPOINT_MAX_DEFAULT = 8192;

struct DISCPluginManagerProperty {
  MIGRtpsGuidPrefix participantGuidPrefix;  // the local participant's
  int32_t domainId;
  // How many endpoint discovery plug-ins must accept a new remote participant; negative: all.
  int32_t endpointPluginRedundancyLevel;
  // Growth of the cookie entity pools [128, -1, -1].
  REDAFastBufferPoolGrowthProperty cookieEntityAllocation;
  // The remote participants [16, 512, -1] (the growth of "DISC_RemoteParticipants" and its
  // ceiling) and the table's hash buckets [16].
  REDAFastBufferPoolGrowthProperty remoteParticipantAllocation;
  int32_t remoteParticipantHashBuckets;
  // The remote writers [64, 8192, -1] (the growth of "DISC_RemoteWriters" and its ceiling,
  // DISC_PLUGIN_MANAGER_REMOTE_ENDPOINT_MAX_DEFAULT; the maximum also bounds the publication
  // detectors, which refuse the endpoints beyond it; negative: no ceiling) and the table's hash
  // buckets [64].
  REDAFastBufferPoolGrowthProperty remoteWriterAllocation;
  int32_t remoteWriterHashBuckets;
  // The remote readers [64, 8192, -1], as the writers (the subscription detectors), and the hash
  // buckets of "DISC_RemoteReaders" [64].
  REDAFastBufferPoolGrowthProperty remoteReaderAllocation;
  int32_t remoteReaderHashBuckets;
  // Growth of "DISC_Cookies" and of the cookie removal-list pool [16, -1, -1], hash buckets [-1].
  REDAFastBufferPoolGrowthProperty cookieAllocation;
  int32_t cookieHashBuckets;
  // [1] The plug-in services ignore a remote participant that announces a domain id other than
  // domainId and other than -1.
  int32_t ignoreForeignDomainParticipants;
  // [1] Endpoint discovery enabled for every remote participant at once; 0 keeps each waiting for
  // DISCPluginManager_resumeEndpointDiscovery (and the manager keeps a copy of its data).
  int32_t enableEndpointDiscovery;
  // [256] The participant's limit for its discovery plug-in manager, carried with the property;
  // the manager bounds nothing by it yet.
  int32_t pluginManagerLimit;
};

// The defaults in brackets above (GUID prefix and domain id 0).
extern const DISCPluginManagerProperty DISC_PLUGIN_MANAGER_PROPERTY_DEFAULT;
void DISCPluginManagerProperty_getDefault(DISCPluginManagerProperty *property);

// ---------------------------------------------------------------------------------------------
// Registered plug-ins and their listener tables
// ---------------------------------------------------------------------------------------------
struct DISCParticipantDiscoveryPlugin;
struct DISCEndpointDiscoveryPlugin;
struct DISCParticipantDiscoveryPluginPDFListener;
struct DISCEndpointDiscoveryPluginPDFListener;

// Slot 0 of both listener tables: the order of two of the plug-in's cookie values (negative, 0,
// positive); called with the plug-in's listener storage. DISCListenerStorage_compare fits.
typedef int (*DISCCookieValueCompareFunction)(void *listenerStorage, const QEXEventGeneratorListenerStorage *left,
                                              const QEXEventGeneratorListenerStorage *right);

// What both kinds of registered plug-in have first: cookie handles point at it.
struct DISCPluginBase {
  DISCPluginManager *manager;
  int32_t index;  // among the plug-ins of its kind, 0 to 7
  QEXEventGeneratorListenerStorage listenerStorage;  // copied at registration, handed back to every slot
  DISCCookieValueCompareFunction compareCookieValue;  // slot 0 of the listener
  void *userData;  // null at registration; the plug-in services' setUserData/getUserData
};

// What the plug-in services store of a remote participant when they assert it and hand to the
// plug-ins' onAfterRemoteParticipantEnabled; absent when its first word is 0.
typedef DISCParticipantSourceInfo DISCRemoteParticipantInfo;

// The participant discovery plug-in's table, in slot order, then its own data. Every slot but 0
// receives the listener, the plug-in and, before the worker, the plug-in's listener storage.
struct DISCParticipantDiscoveryPluginPDFListener {
  DISCCookieValueCompareFunction compareCookieValue;  // 0
  // 1: at registration; sets *builtinEndpoints (0 on entry) to the built-in endpoint bits it asks for.
  void (*onBeforeLocalParticipantEnabled)(DISCParticipantDiscoveryPluginPDFListener *listener,
                                          DISCParticipantDiscoveryPlugin *plugin, uint32_t *builtinEndpoints,
                                          void *listenerStorage, REDAWorker *worker);
  // 2
  void (*onAfterLocalParticipantEnabled)(DISCParticipantDiscoveryPluginPDFListener *listener,
                                         DISCParticipantDiscoveryPlugin *plugin,
                                         const DISCBuiltinTopicParticipantData *data, void *listenerStorage,
                                         REDAWorker *worker);
  // 3: remoteParticipantInfo may be null.
  void (*onAfterRemoteParticipantEnabled)(DISCParticipantDiscoveryPluginPDFListener *listener,
                                          DISCParticipantDiscoveryPlugin *plugin,
                                          const DISCBuiltinTopicParticipantData *data,
                                          const DISCRemoteParticipantInfo *remoteParticipantInfo,
                                          void *listenerStorage, REDAWorker *worker);
  // 4
  void (*onAfterLocalParticipantChanged)(DISCParticipantDiscoveryPluginPDFListener *listener,
                                         DISCParticipantDiscoveryPlugin *plugin,
                                         const DISCBuiltinTopicParticipantData *data, void *listenerStorage,
                                         REDAWorker *worker);
  // 5: a known remote participant changed; oldData holds what changed (its previous locators).
  // May be null.
  void (*onAfterRemoteParticipantChanged)(DISCParticipantDiscoveryPluginPDFListener *listener,
                                          DISCParticipantDiscoveryPlugin *plugin,
                                          const DISCBuiltinTopicParticipantData *data,
                                          const DISCBuiltinTopicParticipantData *oldData,
                                          const DISCDiscoveredBy *discoveredBy, void *listenerStorage,
                                          REDAWorker *worker);
  // 6
  void (*onBeforeRemoteParticipantIgnored)(DISCParticipantDiscoveryPluginPDFListener *listener,
                                           DISCParticipantDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
                                           void *listenerStorage, REDAWorker *worker);
  // 7: may be null.
  void (*onBeforeRemoteParticipantRemoved)(DISCParticipantDiscoveryPluginPDFListener *listener,
                                           DISCParticipantDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
                                           const PRESMulticastLocatorQosPolicy *metatrafficMulticastLocator,
                                           const PRESLocatorQosPolicy *metatrafficUnicastLocator,
                                           void *listenerStorage, REDAWorker *worker);
  // 8
  void (*onBeforeLocalParticipantDeleted)(DISCParticipantDiscoveryPluginPDFListener *listener,
                                          DISCParticipantDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
                                          void *listenerStorage, REDAWorker *worker);
  // 9
  void (*onAfterLocalParticipantDeleted)(DISCParticipantDiscoveryPluginPDFListener *listener,
                                         DISCParticipantDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
                                         void *listenerStorage, REDAWorker *worker);
  void *listenerData;  // the plug-in's own object
};

// The endpoint discovery plug-in's table, in slot order, then its own data.
struct DISCEndpointDiscoveryPluginPDFListener {
  DISCCookieValueCompareFunction compareCookieValue;  // 0
  // 1: at registration, as for participant plug-ins.
  void (*onBeforeLocalParticipantEnabled)(DISCEndpointDiscoveryPluginPDFListener *listener,
                                          DISCEndpointDiscoveryPlugin *plugin, uint32_t *builtinEndpoints,
                                          void *listenerStorage, REDAWorker *worker);
  // 2
  void (*onAfterLocalParticipantEnabled)(DISCEndpointDiscoveryPluginPDFListener *listener,
                                         DISCEndpointDiscoveryPlugin *plugin,
                                         const DISCBuiltinTopicParticipantData *data, void *listenerStorage,
                                         REDAWorker *worker);
  // 3
  void (*onBeforeLocalParticipantDeleted)(DISCEndpointDiscoveryPluginPDFListener *listener,
                                          DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
                                          void *listenerStorage, REDAWorker *worker);
  // 4: 1 when the plug-in accepts the remote participant. remoteParticipantInfo may be null.
  int (*onAfterRemoteParticipantEnabled)(DISCEndpointDiscoveryPluginPDFListener *listener,
                                         DISCEndpointDiscoveryPlugin *plugin,
                                         const DISCBuiltinTopicParticipantData *data,
                                         const DISCRemoteParticipantInfo *remoteParticipantInfo,
                                         void *listenerStorage, REDAWorker *worker);
  // 5: accepted is this plug-in's earlier slot-4 answer; lastAsserterGone is set when no
  // participant plug-in asserts the participant any more.
  void (*onBeforeRemoteParticipantUnregistered)(DISCEndpointDiscoveryPluginPDFListener *listener,
                                                DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
                                                int accepted, int lastAsserterGone,
                                                const DISCDiscoveredBy *discoveredBy, void *listenerStorage,
                                                REDAWorker *worker);
  // 6
  void (*onBeforeRemoteParticipantDeleted)(DISCEndpointDiscoveryPluginPDFListener *listener,
                                           DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
                                           int accepted, const DISCDiscoveredBy *discoveredBy,
                                           void *listenerStorage, REDAWorker *worker);
  // 7, 8: protectedFlag 1 when the endpoint's discovery data travels on the protected channel.
  void (*onAfterLocalWriterEnabled)(DISCEndpointDiscoveryPluginPDFListener *listener,
                                    DISCEndpointDiscoveryPlugin *plugin, const DISCBuiltinTopicPublicationData *data,
                                    int protectedFlag, void *listenerStorage, REDAWorker *worker);
  void (*onAfterLocalWriterChanged)(DISCEndpointDiscoveryPluginPDFListener *listener,
                                    DISCEndpointDiscoveryPlugin *plugin, const DISCBuiltinTopicPublicationData *data,
                                    int protectedFlag, void *listenerStorage, REDAWorker *worker);
  // 9
  void (*onAfterLocalWriterDeleted)(DISCEndpointDiscoveryPluginPDFListener *listener,
                                    DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid, int protectedFlag,
                                    void *listenerStorage, REDAWorker *worker);
  // 10, 11
  void (*onAfterLocalReaderEnabled)(DISCEndpointDiscoveryPluginPDFListener *listener,
                                    DISCEndpointDiscoveryPlugin *plugin,
                                    const DISCBuiltinTopicSubscriptionData *data, int protectedFlag,
                                    void *listenerStorage, REDAWorker *worker);
  void (*onAfterLocalReaderChanged)(DISCEndpointDiscoveryPluginPDFListener *listener,
                                    DISCEndpointDiscoveryPlugin *plugin,
                                    const DISCBuiltinTopicSubscriptionData *data, int protectedFlag,
                                    void *listenerStorage, REDAWorker *worker);
  // 12
  void (*onAfterLocalReaderDeleted)(DISCEndpointDiscoveryPluginPDFListener *listener,
                                    DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid, int protectedFlag,
                                    void *listenerStorage, REDAWorker *worker);
  void *listenerData;  // the plug-in's own object
};

// A registered participant discovery plug-in: what registration returns, valid for the manager's
// life, and the handle the plug-in passes to the plug-in services.
struct DISCParticipantDiscoveryPlugin {
  DISCPluginBase _parent;
  DISCParticipantDiscoveryPluginPDFListener *listener;
};

// A registered endpoint discovery plug-in: announces the local endpoints of one service.
struct DISCEndpointDiscoveryPlugin {
  DISCPluginBase _parent;
  int32_t serviceId;  // 0 or 1
  DISCEndpointDiscoveryPluginPDFListener *listener;
};

// ---------------------------------------------------------------------------------------------
// The manager
// ---------------------------------------------------------------------------------------------
// The local endpoint configuration listener of one service: the record the service calls (first),
// then the endpoint plug-ins registered for the service, in registration order.
struct DISCPluginManagerLocalEndpointConfigListener {
  PRESPsServiceLocalEndpointConfigListener listener;  // first: the service hands its address
  DISCPluginManager *manager;
  int32_t pluginCount;
  DISCEndpointDiscoveryPlugin *plugins[DISC_PLUGIN_MANAGER_MAX_PLUGINS];
};

// Turns a discovery sample (DISCBuiltinTopicParticipantData, ...PublicationData, ...SubscriptionData)
// into the sample of the built-in reader of its kind; 1 on success. The reader's store calls it
// directly with (reader sample, discovery sample, the reader's endpoint data), so a transform
// reaches the per-reader pools through its third argument.
typedef PRESCstReaderCollatorTransformFunction DISCBuiltinTopicTransformFunction;

struct DISCPluginManagerBuiltinTopic {
  PRESPsReader *reader;
  DISCBuiltinTopicTransformFunction transformFnc;
};

struct DISCPluginManager {
  // The plug-in services count each new remote-participant record with it (under tableEA).
  int32_t remoteParticipantCounter;
  DISCPluginManagerProperty property;
  PRESParticipant *_participant;
  COMMENDFacade *facade;  // its clock stamps the manager's messages
  uint32_t builtinEndpointMask;  // OR of what the plug-ins asked for at registration
  // Set once the local participant is about to be deleted; read without a lock.
  std::atomic<int32_t> disabled;
  REDADatabase *database;
  REDAExclusiveArea *tableEA;
  REDAExclusiveArea *recordEA;  // kept, not used
  REDAFastBufferPool *_cookieAssertedEntitiesPool;  // DISCCookieAssertedEntity
  REDAFastBufferPool *_cookieRemovalEntitiesPool;
  REDAFastBufferPool *_cookieRemovalListsPool;
  REDAWeakReference remoteParticipantTable;
  REDAWeakReference remoteWriterTable;
  REDAWeakReference remoteReaderTable;
  REDAWeakReference cookieTable;
  // Of each pair the manager and the participant plug-in services use the first, the endpoint
  // plug-in services the second.
  REDACursorPerWorker *remoteParticipantCursorPerWorker[2];
  REDACursorPerWorker *remoteWriterCursorPerWorker;
  REDACursorPerWorker *remoteReaderCursorPerWorker;
  REDACursorPerWorker *cookieCursorPerWorker[2];
  // Fixed before the participant is enabled; read without a lock afterwards.
  int32_t _numPdpPlugins;
  DISCParticipantDiscoveryPlugin _pdpPlugins[DISC_PLUGIN_MANAGER_MAX_PLUGINS];
  int32_t _numEdpPlugins;
  DISCEndpointDiscoveryPlugin _edpPlugins[DISC_PLUGIN_MANAGER_MAX_PLUGINS];
  PRESLocalParticipantConfigListener localParticipantConfigListener;  // listenerData: the manager
  DISCPluginManagerLocalEndpointConfigListener localEndpointConfigListener[DISC_MAX_SERVICE_ID];
  PRESParticipantBuiltinChannelDiscoveryForwarder discoveryForwarder;
  DISCPluginManagerBuiltinTopic builtinTopics[_DISC_BUILTIN_TOPIC_KIND];
  // Where remote-participant records keep copies of participant data while endpoint discovery
  // waits; made only when enableEndpointDiscovery is 0.
  DISCBuiltinTopicParticipantDataPool participantDataPool;
  int32_t participantDataPoolMade;
  // Authentication on and signing of participant discovery samples not disabled.
  int32_t participantDiscoverySampleSignatureRequired;
  // Authentication on and protection of received discovery data not disabled.
  int32_t receivedDiscoveryProtectionRequired;
};

// Creates the manager of a participant that is not enabled yet; null after undoing what was made.
DISCPluginManager *DISCPluginManager_new(PRESParticipant *participant, REDADatabase *database,
                                         REDAExclusiveArea *tableEA, REDAExclusiveArea *recordEA,
                                         const DISCPluginManagerProperty *property, REDAWorker *worker);
// Registers a plug-in before the participant is enabled; its record, or null (a ninth plug-in of a
// kind, a disabled manager, an enabled participant).
DISCParticipantDiscoveryPlugin *DISCPluginManager_registerParticipantDiscoveryPlugin(
    DISCPluginManager *me, DISCParticipantDiscoveryPluginPDFListener *listener,
    const QEXEventGeneratorListenerStorage *listenerStorage, REDAWorker *worker);
DISCEndpointDiscoveryPlugin *DISCPluginManager_registerEndpointDiscoveryPlugin(
    DISCPluginManager *me, int32_t serviceId, DISCEndpointDiscoveryPluginPDFListener *listener,
    const QEXEventGeneratorListenerStorage *listenerStorage, REDAWorker *worker);
// Records the built-in reader and transform function of a built-in topic kind; a second
// registration of a kind is logged and keeps the first. 1 on success.
int DISCPluginManager_registerBuiltinTopic(DISCPluginManager *me, int32_t topicKind, PRESPsReader *reader,
                                           DISCBuiltinTopicTransformFunction transformFnc, REDAWorker *worker);
// The participant's discovery forwarder: the serialized (bare, big- or little-endian) participant
// data of "DISCParticipant" in the publish/subscribe service. With a null buffer it stores the
// size in *length. 1 on success.
int DISCPluginManager_transformSampleToCdr(const char *channelTopicName, int32_t serviceId, const MIGRtpsGuid *guid,
                                           uint32_t *length, char *buffer, const PRESParticipantParameter *sample,
                                           int byteOrderFlag);
// Detaches the manager from the participant and removes its tables; 1 also for a null manager, 0
// when a table was not removed (the tables after it stay).
int DISCPluginManager_shutdown(DISCPluginManager *me, REDAWorker *worker);
// Frees the manager after its shutdown; always 1.
int DISCPluginManager_delete(DISCPluginManager *me, REDAWorker *worker);

// The worker's cursor of one of the manager's tables, started (and with lock, the table locked);
// null after logging "!start %s" or "!lock %s" with the table name, with nothing left started.
REDACursor *DISCPluginManager_startCursor(REDACursorPerWorker *cursorPerWorker, const char *tableName, int lock,
                                          const char *method, REDAWorker *worker);

// Whether a new remote participant may be recorded: 1 while the table that the started cursor
// stands on ("DISC_RemoteParticipants") holds fewer records than remoteParticipantAllocation.maximal
// (always for a negative maximum), 0 once it is full or the count cannot be read. The table's
// record pool grows without its own limit, so the assertion of a new participant asks this first.
int DISCPluginManager_canAddRemoteParticipant(const DISCPluginManager *me, REDACursor *cursor);
// The same for any table of the manager: 1 while the table the started cursor stands on holds
// fewer records than maximum (always for a negative maximum).
int DISCPluginManager_tableHasRoom(int32_t maximum, REDACursor *cursor);

// The orders of the tables' areas: a remote participant's read-write area octet by octet, a
// remote endpoint's read-only area (its leading word, then its weak reference) and read-write area
// (octet by octet).
int32_t DISCRemoteParticipantRW_compare(const void *left, const void *right);
int32_t DISCRemoteEndpointRO_compare(const void *left, const void *right);
int32_t DISCRemoteEndpointRW_compare(const void *left, const void *right);

// The read-only area of a remote endpoint record: the service id of the plug-in that made it, then
// a weak reference (empty: {null, 0xFFFFFFFF, 0}). Made zeroed, so its padding compares equal.
struct DISCRemoteEndpointRO {
  int32_t serviceId;
  REDAWeakReference reference;
};

// The bucket of a table key: its first 32-bit word, unsigned, modulo the bucket count (the
// GUID's host id); a cookie key hashes its plug-in's address.
int DISCPluginManager_hashGuid(const void *key, int32_t bucketCount);
int DISCPluginManager_hashCookieKey(const void *key, int32_t bucketCount);
