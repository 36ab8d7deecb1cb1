// The presentation participant: the inner object behind every function-interface participant. It
// owns its entries in the table database (strings, local types and topics, remote participants,
// remote topic/type records, TypeObjects, flow controllers, content-filtered topics and filter
// types, ignore lists, locator reachability), the buffer pools those records take their
// variable-size parts from, the RTPS receive facade, its status condition, its security record
// and its list of services. Creation and deletion are here; the tables' own operations live with
// the records they hold.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/database.h"
#include "containers/event_generator.h"
#include "containers/inline_list.h"
#include "containers/weak_reference.h"
#include "platform/log_rate.h"
#include "platform/ntp_time.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/core/service_listener_records.h"
#include "cdr/type_plugin.h"
#include "protocol/facade.h"

struct QEXClock;
struct QEXCdrTypeObjectFactory;
struct QEXEventActiveDatabase;
struct QEXNetioConfigurator;
struct QEXOsapiSemaphore;
struct QEXOsapiThreadFactory;
struct REDAExclusiveArea;
struct REDAObjectPerWorker;
struct REDAWorker;
struct REDAWorkerFactory;
struct PRESRemoteParticipantPurgeListener;
struct PRESInterParticipant;
struct PRESLocatorPingChannel;
struct PRESSecurityChannel;

// Growth and hash buckets of one participant table.
struct PRESParticipantTableProperty {
  REDAFastBufferPoolGrowthProperty growth;  // initial, maximal (-1 unlimited), increment (-1: pool's choice)
  int32_t hashBucketCount;                  // 1: a plain ordered table
};

// The pools of asynchronous publication that the participant's resource limits size: the samples
// waiting for their flow controller (one pool for the participant, one in proportion to the matched
// writer-reader pairs), the matched pairs, the local writers, publishers and flow controllers that
// take part, and the table of matched pairs. They are carried with the property; no layer sizes a
// pool from them yet. The facade's pools that follow the remote participants are the sender's
// (facadeProperty.senderProperty).
struct PRESParticipantAsynchronousPublicationProperty {
  REDAFastBufferPoolGrowthProperty outstandingSampleAllocation;
  REDAFastBufferPoolGrowthProperty matchedOutstandingSampleAllocation;
  REDAFastBufferPoolGrowthProperty matchingPairAllocation;
  REDAFastBufferPoolGrowthProperty localWriterAllocation;
  REDAFastBufferPoolGrowthProperty localPublisherAllocation;
  REDAFastBufferPoolGrowthProperty flowControllerAllocation;
  PRESParticipantTableProperty matchingPairTable;
};

// How the participant's GUID prefix is chosen and whether its messages carry a CRC, as the
// function interface's wire protocol settings give them.
struct PRESParticipantRtpsIdentity {
  int32_t rtpsAutoIdKind;  // 0 from the IP address, 1 from the MAC address, 2 from a UUID
  uint32_t rtpsHostId;     // 0 in each id: the participant derives it by the kind
  uint32_t rtpsAppId;
  uint32_t rtpsInstanceId;
  int32_t computeCrc;  // 1: a CRC on every message sent
  int32_t checkCrc;    // 1: the CRC of received messages is checked
};

// The record a participant is created with and keeps as its current property.
struct PRESParticipantProperty {
  PRESParticipantRtpsIdentity rtpsIdentity;
  int32_t isPassive;
  PRESParticipantParameter parameter;  // the participant's own discovery data
  int32_t remoteParticipantPurgeEnabled;
  QEXNtpTime maxLivelinessLossDetectionPeriod;
  // The longest lease a remote participant is held to, whatever it announces (not positive: no
  // bound). A peer that announces an infinite lease and falls silent is purged this long after its
  // last sign of life; a live one announces itself again long before.
  QEXNtpTime remoteParticipantLeaseDurationMax;
  COMMENDActiveFacadeProperty facadeProperty;
  PRESParticipantAsynchronousPublicationProperty asynchronousPublication;
  int32_t autoenableCreatedEntities;
  // 1 when the participant's QoS asks for the service plug-in to be loaded; carried with the
  // property (the participant loads no plug-in by it yet).
  int32_t serviceEnabled;
  PRESParticipantTableProperty stringTable;
  PRESParticipantTableProperty flowControllerTable;
  PRESParticipantTableProperty typeObjectTable;
  PRESParticipantTableProperty localTypeTable;
  PRESParticipantTableProperty localTopicTable;
  PRESParticipantTableProperty topicTypeTable;
  PRESParticipantTableProperty contentFilteredTopicTable;
  PRESParticipantTableProperty contentFilterTypeTable;
  PRESParticipantTableProperty remoteParticipantTable;
  PRESParticipantTableProperty ignoredEntityTable;
  PRESParticipantTableProperty ignoredLocatorTable;
  int32_t ignoredEntityReplacementKind;
  // The most "ignoredEntity" entries that participants denied access leave (-1: no limit). Past
  // it the oldest such entry goes: that participant is only checked again when it next comes.
  // Entries the application asked for never count here and never go.
  int32_t ignoredDeniedParticipantMax;
  int32_t participantUserDataMaxLength;
  int32_t topicDataMaxLength;
  int32_t participantUserObjectSize;
  int32_t participantUserObjectAlignment;
  int32_t flowControllerUserObjectSize;
  int32_t flowControllerUserObjectAlignment;
  int32_t topicUserObjectSize;
  int32_t topicUserObjectAlignment;
  int32_t contentFilteredTopicUserObjectSize;
  int32_t contentFilteredTopicUserObjectAlignment;
  int32_t typeCodeMaxSerializedLength;
  int32_t typeObjectMaxSerializedLength;
  int32_t serializedTypeObjectDynamicAllocationThreshold;
  int32_t typeObjectMaxDeserializedLength;
  int32_t deserializedTypeObjectDynamicAllocationThreshold;
  int32_t contentFilterPropertyMaxLength;
  int32_t participantPropertyListMaxLength;
  int32_t participantPropertyStringMaxLength;
  int32_t channelSeqMaxLength;
  int32_t channelFilterExpressionMaxLength;
  int32_t transportInfoListMaxLength;
  int32_t securityEnabled;
  void *typeSupportPluginData;
  int32_t typeSupportCdrPaddingKind;
};

// The default property (the one taken when the creator passes none and the one the function
// interface starts from).
void PRESParticipantProperty_getDefault(PRESParticipantProperty *property);

// The participant's security record, copied whole from the creation argument.
struct PRESParticipantSecurity {
  const PRESSecurityForwarder *forwarder;  // null when security is off
  PRESSecurityHandle localInterceptorHandle;
  PRESSecurityHandle identityHandle;
  PRESSecurityHandle permissionsHandle;
  int32_t allowUnauthenticatedParticipants;
  uint32_t participantSecurityAttributes;
  uint32_t pluginParticipantSecurityAttributes;
  int32_t isDiscoveryProtected;
  int32_t isLivelinessProtected;
};

// The participant's security state: the security channel, the crypto handle nodes of remote
// participants and the pool they come from.
struct PRESParticipantSecurityState {
  std::atomic<PRESSecurityChannel *> channel;
  REDAInlineList remoteInterceptorHandleList;
  REDAFastBufferPool *interceptorHandlePool;
};

// An event listener that the participant posts, with itself as its parameter.
struct PRESParticipantEventListener {
  QEXEventGeneratorListener base;
  PRESParticipant *participant;
};

// The serialized discovery data of the participant, in one byte order.
struct PRESParticipantSerializedData {
  uint32_t length;
  char *pointer;      // null until first serialized; grows, kept until deletion
  uint32_t capacity;  // bytes at pointer
};

struct PRESParticipant {
  PRESEntity _parent;
  PRESParticipantProperty _property;
  PRESRemoteParticipantPurgeListener *remoteParticipantPurgeListener;

  // The tables and each worker's cursors on them.
  REDAWeakReference stringTable;
  REDACursorPerWorker *stringCursorPerWorker;
  REDAWeakReference typeObjectTable;
  REDACursorPerWorker *typeObjectCursorPerWorker;
  REDAWeakReference localTypeTable;
  REDACursorPerWorker *localTypeCursorPerWorker;
  REDAWeakReference localTopicTable;
  REDACursorPerWorker *localTopicCursorPerWorker;
  REDACursorPerWorker *localTopicCursorPerWorker2;
  uint32_t topicCounter;  // keys of topics created from a kind alone; changes under the table lock
  REDAWeakReference flowControllerTable;
  REDACursorPerWorker *flowControllerCursorPerWorker;
  REDAWeakReference contentFilteredTopicTable;
  REDACursorPerWorker *contentFilteredTopicCursorPerWorker;
  REDAWeakReference contentFilterTypeTable;
  REDACursorPerWorker *contentFilterTypeCursorPerWorker;
  REDAWeakReference contentFilteredGroupTable;
  REDACursorPerWorker *contentFilteredGroupCursorPerWorker;
  REDAWeakReference topicTypeTable;
  REDACursorPerWorker *topicTypeCursorPerWorker;
  REDACursorPerWorker *topicTypeCursorPerWorker2;
  REDAWeakReference remoteParticipantTable;
  REDACursorPerWorker *remoteParticipantCursorPerWorker;
  REDACursorPerWorker *remoteParticipantCursorPerWorker2;
  REDAWeakReference ignoredEntityTable;
  REDACursorPerWorker *ignoredEntityCursorPerWorker;
  REDAWeakReference ignoredLocatorTable;
  REDACursorPerWorker *ignoredLocatorCursorPerWorker;
  REDAWeakReference topicSemaphoreTable;
  REDACursorPerWorker *topicSemaphoreCursorPerWorker;
  REDAWeakReference locatorRemoteParticipantTable;
  REDACursorPerWorker *locatorRemoteParticipantCursorPerWorker;

  REDAObjectPerWorker *semaphorePerWorker;  // made on a worker's first use
  REDAInlineList serviceList;               // PRESParticipantServiceNode; changes only at setup and teardown
  // Replaced without a lock while the event thread reads them: the mask is stored before the
  // listener and read after it.
  std::atomic<const PRESParticipantListener *> listener;
  std::atomic<PRESStatusKind> listenerMask;
  std::atomic<PRESLocalParticipantConfigListener *> localParticipantConfigListener;
  int32_t preShutdownDone;
  void *database;  // the active database holder, or the table database of a passive participant
  REDADatabase *tableDatabase;
  REDAWorkerFactory *workerFactory;
  COMMENDFacade *facade;
  QEXClock *clock;
  REDAExclusiveArea *tableEa;
  REDAExclusiveArea *recordEa;
  QEXNtpTime manualLivelinessTs;
  std::atomic<int32_t> manualLivelinessAsserted;
  QEXNtpTime livelinessRate;
  QEXNtpTime secureLivelinessRate;
  QEXNtpTime lastLivelinessUpdate;
  QEXOsapiSemaphore *lastLivelinessUpdateMutex;

  REDAFastBufferPool *userDataPool;
  REDAFastBufferPool *topicDataPool;
  REDAFastBufferPool *contentFilterPropertyPool;
  REDAFastBufferPool *participantNamePool;
  REDAFastBufferPool *propertyListPool;
  REDAFastBufferPool *transportInfoPool;
  REDAFastBufferPool *sampleHashPool;
  QEXCdrTypeObjectFactory *typeObjectFactory;
  char *typeObjectSerializationBuffer;

  PRESParticipantEventListener invokeInconsistentTopicListener;
  PRESParticipantEventListener notifyInconsistentTopicListener;
  PRESParticipantEventListener securityChannelWriteListener;
  PRESParticipantEventListener checkAuthenticationInProgressListener;
  QEXNtpTime authenticationTimeout;
  QEXNtpTime authenticationRequestDelay;
  // The record finalizers of local topics, content-filtered topics and flow controllers call its
  // topic, contentFilteredTopic and flowController entry for a record whose entity has a user
  // object; the service's entries are not used here.
  PRESPsServiceEntityFinalizeListener userObjectFinalizer;
  REDAInlineList ignoredEntityList;
  // The entries that denied access made, the oldest first (bounded by ignoredDeniedParticipantMax).
  REDAInlineList deniedEntityList;
  QEXOsapiThreadFactory *eventThreadFactory;
  std::atomic<int32_t> postEnabled;  // read by the service's link events without the area
  std::atomic<PRESInterParticipant *> _interParticipantChannel;
  std::atomic<PRESLocatorPingChannel *> _locatorPingChannel;
  PRESParticipantSecurity _security;
  PRESParticipantSecurityState _securityState;
  std::atomic<const PRESParticipantBuiltinChannelDiscoveryForwarder *> builtinChannelDiscoveryForwarder;
  PRESParticipantSerializedData serializedParticipantDataBE;
  PRESParticipantSerializedData serializedParticipantDataLE;
  uint32_t sessionNonce;
  std::atomic<uint64_t> sessionEpoch;
  int32_t useStatelessParticipantDiscoveryReader;
  // The error lines of peer input the participant drops, one rate per kind (dropped_input.h), and
  // the timed event that writes their counts when no later occurrence does: posted (1) while a
  // count may be held.
  QEXLogRateTable droppedInputLog;
  PRESParticipantEventListener flushDroppedInputListener;
  std::atomic<int32_t> droppedInputFlushPosted;
};

// Creates a participant in the created state; null on failure with nothing left behind.
PRESParticipant *PRESParticipant_new(const MIGRtpsGuid *guid, QEXNetioConfigurator *configuratorIn,
                                     REDAWorkerFactory *workerFactory, void *database, QEXClock *clock,
                                     QEXClock *timestampClock, REDAExclusiveArea *tableEa, REDAExclusiveArea *recordEa,
                                     COMMENDActiveFacadeThreadListener *threadListener,
                                     const PRESPsServiceEntityFinalizeListener *userObjectFinalizer,
                                     PRESParticipantProperty *property, const PRESParticipantListener *listener,
                                     PRESStatusKind mask, const PRESParticipantSecurity *security,
                                     QEXOsapiThreadFactory *receiveThreadFactory,
                                     QEXOsapiThreadFactory *eventThreadFactory,
                                     QEXOsapiThreadFactory *dispatcherThreadFactory, REDAWorker *worker);
// Releases a shut-down participant.
int PRESParticipant_delete(PRESParticipant *me, int *failReason, REDAWorker *worker);

// The session nonce: drawn from the kernel's random source, in [1, 0x7FFFFFFF]; 0 when the
// source fails.
uint32_t PRESParticipant_drawSessionNonce();
uint32_t PRESParticipant_getSessionNonce(const PRESParticipant *me);
// Increments the session epoch (safe from any number of signing threads at once) and returns the
// low word of the new value.
int32_t PRESParticipant_getSessionEpoch(PRESParticipant *me);

// Plain accessors.
void PRESParticipant_getInstanceHandle(const PRESParticipant *me, PRESTypePluginInstanceHandle *handle);
// The participant has no status of its own: always 0.
uint32_t PRESParticipant_getStatusChanges(const PRESParticipant *me, REDAWorker *worker);
void *PRESParticipant_getUserObject(const PRESParticipant *me);
COMMENDFacade *PRESParticipant_getFacade(const PRESParticipant *me);
int PRESParticipant_isEnabled(const PRESParticipant *me);
