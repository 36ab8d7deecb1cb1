// The simple endpoint discovery plug-in: the endpoint discovery plug-in that tells remote
// participants of the local participant's writers and readers and learns theirs, over the two
// built-in topics "DISCPublication" and "DISCSubscription" (and, with authentication, their
// secure twins). It owns, inside the presentation participant, the two built-in types, the
// topics, one built-in publisher and subscriber, up to four announcers (built-in writers of the
// local endpoints' data) and up to four detectors (built-in readers of the remote endpoints'
// data), and registers itself with the discovery plug-in manager, which calls its listener table
// (sedp_events.h); the detectors call the reader listeners of sedp_reception.h.
#pragma once

#include <cstdint>

#include "discovery/manager/plugin_manager.h"
#include "platform/log.h"
#include "platform/ntp_time.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/status/endpoint_status.h"

struct COMMENDFacade;
struct PRESParticipant;
struct PRESPsReader;
struct PRESPsReaderGroup;
struct PRESPsWriter;
struct PRESPsWriterGroup;
struct PRESTopic;
struct PRESTypePlugin;
struct REDAExclusiveArea;
struct REDAWorker;

// Entity ids of the built-in endpoints.
constexpr uint32_t DISC_SEDP_PUBLICATION_WRITER_OID = 0x000003C2;
constexpr uint32_t DISC_SEDP_PUBLICATION_READER_OID = 0x000003C7;
constexpr uint32_t DISC_SEDP_SUBSCRIPTION_WRITER_OID = 0x000004C2;
constexpr uint32_t DISC_SEDP_SUBSCRIPTION_READER_OID = 0x000004C7;
constexpr uint32_t DISC_SEDP_SECURE_PUBLICATION_WRITER_OID = 0xFF0003C2;
constexpr uint32_t DISC_SEDP_SECURE_PUBLICATION_READER_OID = 0xFF0003C7;
constexpr uint32_t DISC_SEDP_SECURE_SUBSCRIPTION_WRITER_OID = 0xFF0004C2;
constexpr uint32_t DISC_SEDP_SECURE_SUBSCRIPTION_READER_OID = 0xFF0004C7;

// The bits of the built-in endpoint set that announce them.
constexpr uint32_t DISC_SEDP_PUBLICATION_ANNOUNCER_BIT = 0x00000004;
constexpr uint32_t DISC_SEDP_PUBLICATION_DETECTOR_BIT = 0x00000008;
constexpr uint32_t DISC_SEDP_SUBSCRIPTION_ANNOUNCER_BIT = 0x00000010;
constexpr uint32_t DISC_SEDP_SUBSCRIPTION_DETECTOR_BIT = 0x00000020;
constexpr uint32_t DISC_SEDP_SECURE_PUBLICATION_ANNOUNCER_BIT = 0x00010000;
constexpr uint32_t DISC_SEDP_SECURE_PUBLICATION_DETECTOR_BIT = 0x00020000;
constexpr uint32_t DISC_SEDP_SECURE_SUBSCRIPTION_ANNOUNCER_BIT = 0x00040000;
constexpr uint32_t DISC_SEDP_SECURE_SUBSCRIPTION_DETECTOR_BIT = 0x00080000;
// The plain endpoints' bits, which every participant announces, and the secure endpoints' bits,
// announced only by a participant that created its secure endpoints.
constexpr uint32_t DISC_SEDP_BUILTIN_ENDPOINT_MASK = 0x0000003C;
constexpr uint32_t DISC_SEDP_SECURE_BUILTIN_ENDPOINT_MASK = 0x000F0000;

// The built-in topic and type names.
extern const char *const DISC_SEDP_PUBLICATION_TOPIC_NAME;          // "DISCPublication"
extern const char *const DISC_SEDP_SUBSCRIPTION_TOPIC_NAME;         // "DISCSubscription"
extern const char *const DISC_SEDP_SECURE_PUBLICATION_TOPIC_NAME;   // "DISCPublicationsSecure"
extern const char *const DISC_SEDP_SECURE_SUBSCRIPTION_TOPIC_NAME;  // "DISCSubscriptionSecure"
extern const char *const DISC_SEDP_PUBLICATION_TYPE_NAME;           // "DISCPublicationParameter"
extern const char *const DISC_SEDP_SUBSCRIPTION_TYPE_NAME;          // "DISCSubscriptionParameter"

// The largest number of samples a local detector keeps per remote announcer.
constexpr int32_t DISC_SEDP_SAMPLES_PER_REMOTE_ANNOUNCER_MAX = 256;

// The plug-in's messages (ids 0x020C2xxx).
extern const QEXLogMessage DISCLog_SEDP_UNREGISTER_REMOTE_ENDPOINT;   // "!unregister remote endpoint"
extern const QEXLogMessage DISCLog_SEDP_CREATE_ANNOUNCER;             // "!create announcer"
extern const QEXLogMessage DISCLog_SEDP_CREATE_DETECTOR;              // "!create detector"
extern const QEXLogMessage DISCLog_SEDP_DISCOVERED_PUBLICATION_s;
extern const QEXLogMessage DISCLog_SEDP_DISCOVERED_UNREGISTERED_PUBLICATION_s;
extern const QEXLogMessage DISCLog_SEDP_DISCOVERED_DISPOSED_PUBLICATION_s;
extern const QEXLogMessage DISCLog_SEDP_DISCOVERED_SUBSCRIPTION_s;
extern const QEXLogMessage DISCLog_SEDP_DISCOVERED_UNREGISTERED_SUBSCRIPTION_s;
extern const QEXLogMessage DISCLog_SEDP_DISCOVERED_DISPOSED_SUBSCRIPTION_s;
extern const QEXLogMessage DISCLog_SEDP_ANNOUNCING_NEW_PUBLICATION_s;
extern const QEXLogMessage DISCLog_SEDP_ANNOUNCING_NEW_SUBSCRIPTION_s;
extern const QEXLogMessage DISCLog_SEDP_ANNOUNCING_DISPOSED_PUBLICATION_s;
extern const QEXLogMessage DISCLog_SEDP_ANNOUNCING_DISPOSED_SUBSCRIPTION_s;
extern const QEXLogMessage DISCLog_SEDP_ANNOUNCING_MODIFIED_PUBLICATION_s;
extern const QEXLogMessage DISCLog_SEDP_ANNOUNCING_MODIFIED_SUBSCRIPTION_s;
// A warning: an announced endpoint whose GUID prefix is not its announcing writer's.
extern const QEXLogMessage DISCLog_SEDP_FOREIGN_ENDPOINT_sss;
// A local endpoint with the protected flag while the plug-in has no secure announcer.
extern const QEXLogMessage DISCLog_SEDP_NO_ANNOUNCER;

// What the plug-in is configured with; built from the participant QoS by its creator, who owns it.
struct DISCSimpleEndpointDiscoveryPluginProperty {
  // The local participant's GUID prefix: announcements of its own endpoints are skipped by it.
  uint32_t hostId;
  uint32_t appId;
  uint32_t instanceId;
  // The presentation service of the plug-in's groups (below 2); also given at registration.
  int32_t serviceId;
  int32_t topicDataMaxLength;
  // The announcer limits bound publication data (the writers' and publishers' limits), the
  // detector limits subscription data (the readers' and subscribers'), on both the announcing and
  // the detecting endpoint of each kind; the same holds for the property limits below.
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
  // Endpoint discovery only for participants that simple participant discovery reported.
  int32_t sedp_rely_on_spdp_only;
  PRESPsReaderProperty publicationReader;   // the publication detectors
  PRESPsReaderProperty subscriptionReader;  // the subscription detectors
  PRESPsWriterProperty publicationWriter;   // the publication announcers
  PRESPsWriterProperty subscriptionWriter;  // the subscription announcers
  PRESPsWriterGroupProperty writerGroup;    // the built-in publisher
  int32_t announcerPropertyListMaxLength;
  int32_t announcerPropertyStringMaxLength;
  int32_t detectorPropertyListMaxLength;
  int32_t detectorPropertyStringMaxLength;
};

// The plug-in's defaults, those of the participant's default QoS: data limits of 256 octets (user,
// topic and group data, partition names, content-filter property, locator-filter expression),
// 64 partitions, 32 locator filters, type codes of 2048 octets, TypeObjects of 3072 serialized
// (allocated on demand above 3072) and unlimited deserialized (on demand above 4096), 32 properties
// of 1024 characters; the presentation defaults of the four endpoints and of the built-in
// publisher, the announcers with the limits of DISCSimpleEndpointDiscoveryPluginProperty_
// setAnnouncerLimits for 16 local writers and 16 local readers, none with a maximum, and the
// detectors with those of the plug-in manager's default peer-facing limits. GUID prefix and
// service id are zero; the plug-in's own endpoint settings are forced at creation.
void DISCSimpleEndpointDiscoveryPluginProperty_initialize(DISCSimpleEndpointDiscoveryPluginProperty *property);
// The resource limits of the two announcers from the participant's local writer and reader
// allocations (initial and maximal counts; a negative maximum is unlimited): each keeps one
// sample per local endpoint of its kind.
void DISCSimpleEndpointDiscoveryPluginProperty_setAnnouncerLimits(
    DISCSimpleEndpointDiscoveryPluginProperty *property, const REDAFastBufferPoolGrowthProperty &localWriters,
    const REDAFastBufferPoolGrowthProperty &localReaders);
// The resource limits of the detectors from the peer-facing limits of a plug-in manager's
// property (plugin_manager.h): each detector keeps one sample per remote endpoint of its kind
// (publications: the remote writers, subscriptions: the remote readers), from the announcers of
// the remote participants. The detectors' instances are purged as their endpoints go, so that a
// maximum bounds the endpoints known at once, not the endpoints ever seen. The plug-in applies it
// to its copy of the property with its manager's limits when it is made: what the detectors'
// settings held there is replaced.
void DISCSimpleEndpointDiscoveryPluginProperty_setDetectorLimits(DISCSimpleEndpointDiscoveryPluginProperty *property,
                                                                 const DISCPluginManagerProperty &limits);

// A detector's reader listener: the presentation reader-listener record, then the listener data
// (the plug-in record), which the callbacks find through the listener they are called with.
struct DISCSimpleEndpointDiscoveryPluginReaderListener {
  PRESPsReaderListener _parent;
  void *_listenerData;
};

struct DISCSimpleEndpointDiscoveryPlugin {
  PRESParticipant *_participant;
  COMMENDFacade *_facade;  // its time source stamps the plug-in's log lines
  PRESTypePlugin *_subscriptionTypePlugin;
  PRESTypePlugin *_publicationTypePlugin;
  PRESTopic *_subscriptionTopic;
  PRESTopic *_publicationTopic;
  PRESTopic *_secureSubscriptionTopic;  // null without authentication
  PRESTopic *_securePublicationTopic;
  DISCSimpleEndpointDiscoveryPluginReaderListener _subscriptionDetectorListener;
  DISCSimpleEndpointDiscoveryPluginReaderListener _publicationDetectorListener;
  DISCSimpleEndpointDiscoveryPluginReaderListener _secureSubscriptionDetectorListener;
  DISCSimpleEndpointDiscoveryPluginReaderListener _securePublicationDetectorListener;
  PRESPsWriterGroup *_writerGroup;
  REDAExclusiveArea *_writerGroupEA;
  PRESPsReaderGroup *_readerGroup;
  REDAExclusiveArea *_readerGroupEA;
  PRESPsReader *_publicationDetector;           // 0x000003C7
  PRESPsReader *_subscriptionDetector;          // 0x000004C7
  PRESPsReader *_securePublicationDetector;     // 0xFF0003C7, or null
  PRESPsReader *_secureSubscriptionDetector;    // 0xFF0004C7, or null
  PRESPsWriter *_publicationAnnouncer;          // 0x000003C2
  PRESPsWriter *_subscriptionAnnouncer;         // 0x000004C2
  PRESPsWriter *_securePublicationAnnouncer;    // 0xFF0003C2, or null
  PRESPsWriter *_secureSubscriptionAnnouncer;   // 0xFF0004C2, or null
  // A copy of the creator's property, with the endpoint settings the plug-in forces.
  DISCSimpleEndpointDiscoveryPluginProperty _property;
  // The endpoint discovery listener given to the manager; its listenerData, which every slot
  // finds the plug-in by, is the record itself.
  DISCEndpointDiscoveryPluginPDFListener _listener;
  DISCEndpointDiscoveryPlugin *_plugin;  // what the manager's registration returned
  int32_t _enabled;  // set once the local participant and the built-in entities are enabled
};

// Creates the plug-in with its built-in entities (none enabled) and registers it with the
// manager; null on failure, with what it made in the participant (entities and types) taken down
// again.
// The writer group property in the caller's property gets autoenable 0 and a shared area; the
// detectors take their limits from the manager's property.
DISCSimpleEndpointDiscoveryPlugin *DISCSimpleEndpointDiscoveryPlugin_new(
    PRESParticipant *participant, REDAExclusiveArea *readerGroupEA, REDAExclusiveArea *writerGroupEA,
    DISCSimpleEndpointDiscoveryPluginProperty *property, DISCPluginManager *manager, REDAWorker *worker);
// Check their arguments and return 1; the plug-in is enabled by its listener.
int DISCSimpleEndpointDiscoveryPlugin_enable(DISCSimpleEndpointDiscoveryPlugin *me, REDAWorker *worker);
int DISCSimpleEndpointDiscoveryPlugin_shutdown(DISCSimpleEndpointDiscoveryPlugin *me, REDAWorker *worker);
// Frees the record; the built-in entities go with the local participant.
void DISCSimpleEndpointDiscoveryPlugin_delete(DISCSimpleEndpointDiscoveryPlugin *me);
PRESPsReader *DISCSimpleEndpointDiscoveryPlugin_getPublicationDetector(DISCSimpleEndpointDiscoveryPlugin *me);
PRESPsReader *DISCSimpleEndpointDiscoveryPlugin_getSubscriptionDetector(DISCSimpleEndpointDiscoveryPlugin *me);
// Deletes the process-wide publication and subscription type plug-ins, so that the next creation
// builds them anew.
void DISCSimpleEndpointDiscoveryPlugin_finalizeTypePlugins();
// The time of the plug-in's log lines and rate-limited drops, from the facade's clock (zero
// without one).
QEXNtpTime DISCSimpleEndpointDiscoveryPlugin_now(const DISCSimpleEndpointDiscoveryPlugin *me);

// Destroys the built-in endpoints, groups and topics the plug-in made in the participant (those
// it has), leaving their fields null; 1 when every destruction succeeded. The undo of a creation
// that fails part-way; a created plug-in's entities go with the local participant's deletion.
int DISCSimpleEndpointDiscoveryPlugin_destroyEntities(DISCSimpleEndpointDiscoveryPlugin *me, REDAWorker *worker);
// Creation steps: the four detectors, then the four announcers (1 on success).
int DISCSimpleEndpointDiscoveryPlugin_createDetectors(DISCSimpleEndpointDiscoveryPlugin *me, REDAWorker *worker);
int DISCSimpleEndpointDiscoveryPlugin_createAnnouncers(DISCSimpleEndpointDiscoveryPlugin *me, REDAWorker *worker);
