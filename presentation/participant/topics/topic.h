// The presentation topic: the object the function interface wraps in its own topic and that the
// publish/subscribe service, discovery and content-filtered topics refer to. It lives inside the
// read-write area of its "localTopic" record; every operation that needs more than its fixed
// identity goes back to that record through the weak reference the topic keeps of it. The
// inconsistent-topic status is counted here and delivered to the topic's or the participant's
// listener on the participant's event thread, with the status condition as the fallback when no
// listener takes it.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/buffer_pool.h"
#include "containers/event_generator.h"
#include "containers/weak_reference.h"
#include "platform/ntp_time.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_types.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/value_types.h"

struct PRESLocalTopicRW;
struct PRESLocalTypeRO;

// ---------------------------------------------------------------------------------------------
// The topic property. All fields are 32 bits or core times; the immutable part has no padding, so
// that enabled topics compare it bytewise.
struct PRESReliabilityQosPolicy {
  int32_t kind;  // 1 best effort, 2 reliable
  QEXNtpTime maxBlockingTime;
  int32_t acknowledgmentKind;  // 0 to 3
};

// Sample and instance counts are (initial, maximal, increment); a negative maximal is unlimited.
struct PRESTopicResourceLimitsQosPolicy {
  REDAFastBufferPoolGrowthProperty sampleCount;
  REDAFastBufferPoolGrowthProperty instanceCount;
  int32_t maxSamplesPerInstance;  // negative: unlimited
  int32_t instanceHashBuckets;
};

struct PRESTopicDurabilityServiceQosPolicy {
  QEXNtpTime serviceCleanupDelay;
  PRESHistoryQosPolicy history;
  PRESTopicResourceLimitsQosPolicy resourceLimits;
};

constexpr int32_t PRES_KEEP_LAST_HISTORY_QOS = 0;
constexpr int32_t PRES_KEEP_ALL_HISTORY_QOS = 1;

struct PRESTopicImmutableProperty {
  PRESDurabilityQosPolicy durability;
  PRESTopicDurabilityServiceQosPolicy durabilityService;
  PRESOwnershipQosPolicy ownership;
  PRESLivelinessQosPolicy liveliness;
  PRESReliabilityQosPolicy reliability;
  PRESDestinationOrderQosPolicy destinationOrder;
  PRESHistoryQosPolicy history;
  PRESTopicResourceLimitsQosPolicy resourceLimits;
  int32_t vendorSpecificEntity;  // the middleware's own topic: destroy-all leaves it to its creator
};
static_assert(sizeof(PRESTopicImmutableProperty) == 40 * sizeof(int32_t), "no padding in the immutable part");

struct PRESTopicMutableProperty {
  QEXNtpTime deadline;
  QEXNtpTime latencyBudget;
  int32_t transportPriority;
  QEXNtpTime lifespan;
  PRESSequenceOctet topicData;
};

struct PRESTopicProperty {
  PRESTopicImmutableProperty immutable_part;
  PRESTopicMutableProperty mutable_part;
};

// The property a topic created without one gets.
void PRESTopicProperty_getDefault(PRESTopicProperty *property);
// True unless the history keeps the last samples and its depth or the resource limits contradict
// each other.
bool PRESTopicProperty_isConsistent(const PRESTopicProperty *property);
// The precondition text that the consistency rule logs.
extern const char *const PRES_TOPIC_PROPERTY_INCONSISTENT_TEXT;

// ---------------------------------------------------------------------------------------------
// The topic. Its address is the topic handle of the rest of the system.
struct PRESTopic {
  PRESEntity parent;
  REDAWeakReference localTopicWR;  // its own "localTopic" record
  REDAWeakReference topicTypeWR;   // its "topicType" record while enabled, else the invalid reference
};

// Object kinds (the low byte of a topic's object id).
constexpr uint32_t PRES_TOPIC_KIND_USER = 0x0A;
constexpr uint32_t PRES_TOPIC_KIND_USER_VENDOR_SPECIFIC = 0x4A;
constexpr uint32_t PRES_TOPIC_KIND_BUILTIN = 0x3F;
constexpr uint32_t PRES_TOPIC_KIND_BUILTIN_SECURE = 0x8A;
constexpr uint32_t PRES_TOPIC_KIND_CORE = 0xCA;

// The 16 octets of a GUID, each word most significant byte first, length 16, valid.
void PRESTopic_guidToInstanceHandle(PRESTypePluginInstanceHandle *handle, const MIGRtpsGuid *guid);

int PRESTopic_enable(PRESTopic *me, int *failReason, REDAWorker *worker);
int PRESTopic_isEnabled(const PRESTopic *me);
int PRESTopic_getGuid(const PRESTopic *me, MIGRtpsGuid *guid);
void PRESTopic_getInstanceHandle(const PRESTopic *me, PRESTypePluginInstanceHandle *handle);
void *PRESTopic_getUserObject(const PRESTopic *me);
// The names are the participant's strings: valid as long as the topic exists.
const char *PRESTopic_getTopicName(const PRESTopic *me, REDAWorker *worker);
const char *PRESTopic_getTypeName(const PRESTopic *me, REDAWorker *worker);
// Copies the topic data only into a buffer the caller lends in the property.
int PRESTopic_getProperty(const PRESTopic *me, PRESTopicProperty *property, REDAWorker *worker);
int PRESTopic_setTopicProperty(PRESTopic *me, int *failReason, const PRESTopicProperty *property, REDAWorker *worker);
const PRESTopicListener *PRESTopic_getListener(const PRESTopic *me, REDAWorker *worker);
int PRESTopic_setListener(PRESTopic *me, int *failReason, const PRESTopicListener *listener, PRESStatusKind mask,
                          REDAWorker *worker);
PRESStatusKind PRESTopic_getStatusChanges(const PRESTopic *me, REDAWorker *worker);
int PRESTopic_getInconsistentTopicStatus(PRESTopic *me, PRESInconsistentTopicStatus *status, int reset,
                                         REDAWorker *worker);
int PRESTopic_setInconsistentTopicStatus(PRESTopic *me, int *failReason, const PRESInconsistentTopicStatus *status,
                                         REDAWorker *worker);
// Delivers a pending inconsistent-topic change on the caller's thread (mask bit 0x0001).
int PRESTopic_callListener(PRESTopic *me, int *failReason, PRESStatusKind mask, REDAWorker *worker);

// Operations on a "localTopic" weak reference of the given participant.
const char *PRESTopic_getTopicNameFromWR(const REDAWeakReference *localTopicWR, PRESParticipant *participant,
                                         REDAWorker *worker);
int PRESTopic_getLocalTypeRO(const REDAWeakReference *localTopicWR, PRESLocalTypeRO *localTypeRO,
                             PRESParticipant *participant, REDAWorker *worker);
int PRESTopic_getTypeObjectWR(const REDAWeakReference *localTopicWR, REDAWeakReference *typeObjectWR,
                              PRESParticipant *participant, REDAWorker *worker);
int PRESTopic_typeRequiresFilterOnSerialized(const REDAWeakReference *localTopicWR, int *filterOnSerialized,
                                             PRESParticipant *participant, REDAWorker *worker);

// Counts one inconsistency of an enabled topic and hands it to whoever takes it; false for a topic
// that is not enabled.
int PRESParticipant_incrementInconsistentTopicCount(PRESParticipant *me, const REDAWeakReference *localTopicWR,
                                                    REDAWorker *worker);
// Posts the "invoke" event when a listener will take the status, else triggers the topic's status
// condition. The caller has the record's read-write area open. False when the post fails.
int PRESParticipant_invokeInconsistentTopicListener(PRESParticipant *me, PRESLocalTopicRW *localTopicRW,
                                                    const REDAWeakReference *localTopicWR, REDAWorker *worker);
// Calls the listener that takes the status (resetting the change count) and triggers the status
// condition. The caller has the record's read-write area open and unfrozen.
void PRESParticipant_callInconsistentTopicListener(PRESParticipant *me, PRESLocalTopicRW *localTopicRW,
                                                   REDAWorker *worker);
// The handlers of the participant's "invoke" and "notify" events (their listener is a
// PRESParticipantEventListener); both return 0, so the event is not rescheduled.
int32_t PRESParticipant_onInvokeInconsistentTopicListenerEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                               QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                               const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                               QEXEventGeneratorListenerStorage *storage,
                                                               REDAWorker *worker);
int32_t PRESParticipant_notifyInconsistentTopicListenerEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                             QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                             const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                             QEXEventGeneratorListenerStorage *storage,
                                                             REDAWorker *worker);
