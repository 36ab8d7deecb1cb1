// The record every entity begins with and the participant glue every entity operation uses: the
// calling thread's worker, the legality of an operation made from inside a listener, the
// per-thread log context entries and the bookkeeping of the running callback.
#pragma once

#include <cstddef>

#include "api/pubsub/condition.h"
#include "containers/worker.h"
#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_factory_plugin_support.h"
#include "platform/log.h"
#include "presentation/entity.h"

struct DDS_DomainParticipant;
struct DDS_DomainParticipantFactoryImpl;
typedef DDS_DomainParticipantFactoryImpl DDS_DomainParticipantFactory;

// The four operations the concrete entity supplies.
typedef DDS_ReturnCode_t (*DDS_Entity_EnableFn)(DDS_Entity *self);
typedef DDS_StatusMask (*DDS_Entity_GetStatusChangesFn)(DDS_Entity *self);
typedef DDS_Boolean (*DDS_Entity_IsEnabledFn)(DDS_Entity *self);
typedef DDS_InstanceHandle_t (*DDS_Entity_GetInstanceHandleFn)(DDS_Entity *self);

struct DDS_Entity {
  // First, so that the entity's address is its status condition's.
  DDS_StatusCondition _statusCondition;
  // The object-interface wrapper or other user object; null when none.
  void *_userObject;
  // The area that guards the entity; null when it has none (lock and unlock then do nothing).
  REDAExclusiveArea *_exclusiveArea;
  // The owning participant; null in a participant, which is its own.
  DDS_DomainParticipant *_participant;
  DDS_Entity_EnableFn _enableFn;
  DDS_Entity_GetStatusChangesFn _getStatusChangesFn;
  DDS_Entity_IsEnabledFn _isEnabledFn;
  DDS_Entity_GetInstanceHandleFn _getInstanceHandleFn;
  // The factory the entity was created under.
  DDS_DomainParticipantFactory *_factory;
};
static_assert(offsetof(DDS_Entity, _statusCondition) == 0, "an entity's address is its status condition's");

// The entity id of a participant (its handle's last four octets, big-endian).
inline constexpr DDS_UnsignedLong DDS_ENTITY_ID_PARTICIPANT = 0x000001C1u;

// Fills the record: the four operations, the factory, the user object and the area; no owner;
// then the status condition over presentation_entity.
void DDS_Entity_initialize(DDS_Entity *self, DDS_DomainParticipantFactory *factory, DDS_Entity_EnableFn enable_fn,
                           DDS_Entity_GetStatusChangesFn get_status_changes_fn, DDS_Entity_IsEnabledFn is_enabled_fn,
                           DDS_Entity_GetInstanceHandleFn get_instance_handle_fn, PRESEntity *presentation_entity,
                           void *user_object, REDAExclusiveArea *exclusive_area);
// The same with the owner's factory, then the owner set.
void DDS_DomainEntity_initialize(DDS_DomainEntity *self, DDS_DomainParticipant *owner, DDS_Entity_EnableFn enable_fn,
                                 DDS_Entity_GetStatusChangesFn get_status_changes_fn,
                                 DDS_Entity_IsEnabledFn is_enabled_fn,
                                 DDS_Entity_GetInstanceHandleFn get_instance_handle_fn, PRESEntity *presentation_entity,
                                 void *user_object, REDAExclusiveArea *exclusive_area);

void *DDS_Entity_get_user_objectI(const DDS_Entity *self);
// Calls the entry of the wrapper-finalize record (a DDS_WrapperFinalizeListener, may be null) that
// entry names with user_object; nothing without a record or without a callback in that entry.
void DDS_WrapperFinalizeListener_callI(const void *finalize_record,
                                       DDS_WrapperFinalizeEntry DDS_WrapperFinalizeListener::*entry,
                                       void *user_object, REDAWorker *worker);
// Hands a user entity's user object to its kind's entry (entry) of the wrapper-finalize record;
// nothing without a record or callback.
void DDS_Entity_release_user_objectI(const void *finalize_record,
                                     DDS_WrapperFinalizeEntry DDS_WrapperFinalizeListener::*entry, DDS_Entity *self,
                                     REDAWorker *worker);
void DDS_Entity_set_user_objectI(DDS_Entity *self, void *user_object);
DDS_DomainParticipantFactory *DDS_Entity_get_participant_factoryI(const DDS_Entity *self);
// The participant of the entity: its owner, or the entity itself when it is a participant.
DDS_DomainParticipant *DDS_Entity_get_participantI(const DDS_Entity *self);

// The kind a built-in topic key stands for.
DDS_EntityKind_t DDS_Entity_get_entity_kind_from_handleI(const DDS_BuiltinTopicKey_t *key);
// The handle with its entity id replaced by the participant's: an endpoint's participant.
void DDS_Entity_instance_handle_to_participant_handleI(const DDS_InstanceHandle_t *src, DDS_InstanceHandle_t *dst);

// Recording the callback that runs on the worker (around an application listener's call).
DDS_Boolean DDS_Entity_set_callback_infoI(DDS_Entity *self, DDS_StatusMask status_kind, DDS_Boolean allow_recursion,
                                          REDAWorker *worker);
DDS_Boolean DDS_Entity_clear_callback_infoI(DDS_Entity *self, REDAWorker *worker);
DDS_Boolean DDS_DomainParticipant_set_callback_infoI(DDS_DomainParticipant *self, DDS_Entity *entity,
                                                     REDAExclusiveArea *exclusive_area, DDS_StatusMask status_kind,
                                                     DDS_Boolean no_recursion, REDAWorker *worker);
DDS_Boolean DDS_DomainParticipant_clear_callback_infoI(DDS_DomainParticipant *self, REDAWorker *worker);
// Makes worker the calling thread's worker.
DDS_ReturnCode_t DDS_DomainParticipant_set_workerI(DDS_DomainParticipant *self, REDAWorker *worker);

REDAWorker *DDS_DomainEntity_get_workerI(const DDS_DomainEntity *self);
// Whether an operation may run now on worker: entering exclusive_area (the participant's table
// area when use_participant_area), deleting entity (or null).
DDS_Boolean DDS_DomainParticipant_is_operation_legalI(DDS_DomainParticipant *self, REDAExclusiveArea *exclusive_area,
                                                      DDS_Boolean use_participant_area, DDS_Entity *entity,
                                                      REDAWorker *worker);

// Log context entries: the participant's "D%04d", an entity's "%s(%X)". Enter returns the context
// to hand to leave (null when nothing was pushed).
REDAWorker *DDS_DomainParticipant_enter_contextI(DDS_DomainParticipant *self, REDAWorker *worker);
void DDS_DomainParticipant_leave_contextI(REDAWorker *context);
REDAWorker *DDS_DomainEntity_enter_contextI(DDS_DomainEntity *self, REDAWorker *worker);
void DDS_DomainEntity_leave_contextI(REDAWorker *context);
// "Participant", "Pub", "Sub", "Topic", "Reader", "Writer"; "<UNKNOWN>" for any other kind.
const char *DDS_DomainEntity_get_kind_nameI(DDS_EntityKind_t kind);

// The templates of the context entries: participant, entity, topic, and the activity of each
// operation (ids in the order below).
extern const QEXLogMessage DDS_ACTIVITY_PARTICIPANT_d;  // "D%04d"
extern const QEXLogMessage DDS_ACTIVITY_ENTITY_sX;      // "%s(%X)"
extern const QEXLogMessage DDS_ACTIVITY_TOPIC_s;        // "T=%s"
extern const QEXLogMessage DDS_ACTIVITY_PARTICIPANT_ENTITY_sX;  // "%s(%X)" of a participant itself
extern const QEXLogMessage DDS_ACTIVITY_ENABLE;
extern const QEXLogMessage DDS_ACTIVITY_GET_QOS;
extern const QEXLogMessage DDS_ACTIVITY_SET_QOS;
extern const QEXLogMessage DDS_ACTIVITY_GET_LISTENER;
extern const QEXLogMessage DDS_ACTIVITY_SET_LISTENER;
extern const QEXLogMessage DDS_ACTIVITY_ASSERT_LIVELINESS;
extern const QEXLogMessage DDS_ACTIVITY_DELETE_CONTAINED;
extern const QEXLogMessage DDS_ACTIVITY_GET_MATCHED_s;
extern const QEXLogMessage DDS_ACTIVITY_GET_MATCHED_DATA_s;
extern const QEXLogMessage DDS_ACTIVITY_CREATE_s;
extern const QEXLogMessage DDS_ACTIVITY_DELETE_s;
extern const QEXLogMessage DDS_ACTIVITY_GET_DEFAULT_QOS_s;
extern const QEXLogMessage DDS_ACTIVITY_SET_DEFAULT_QOS_s;
extern const QEXLogMessage DDS_ACTIVITY_LOOKUP_FLOW_CONTROLLER_s;
extern const QEXLogMessage DDS_ACTIVITY_GET_PUBS;
extern const QEXLogMessage DDS_ACTIVITY_GET_SUBS;
extern const QEXLogMessage DDS_ACTIVITY_GET_BUILTIN_SUB;
extern const QEXLogMessage DDS_ACTIVITY_GET_BUILTIN_PUB;
extern const QEXLogMessage DDS_ACTIVITY_LOOKUP_TOPIC_s;
extern const QEXLogMessage DDS_ACTIVITY_FIND_TOPIC_s;
extern const QEXLogMessage DDS_ACTIVITY_IGNORE_sX;
extern const QEXLogMessage DDS_ACTIVITY_LOOKUP_ENTITY;
extern const QEXLogMessage DDS_ACTIVITY_GET_DISCOVERED_s;
extern const QEXLogMessage DDS_ACTIVITY_GET_DISCOVERED_DATA_s;
extern const QEXLogMessage DDS_ACTIVITY_ADD_PEER_s;
extern const QEXLogMessage DDS_ACTIVITY_REMOVE_PEER_s;
extern const QEXLogMessage DDS_ACTIVITY_RESUME_ENDPOINT_DISCOVERY;
extern const QEXLogMessage DDS_ACTIVITY_REGISTER_CF_s;
extern const QEXLogMessage DDS_ACTIVITY_LOOKUP_CF_s;
extern const QEXLogMessage DDS_ACTIVITY_UNREGISTER_CF_s;
extern const QEXLogMessage DDS_ACTIVITY_GET_CF_PARAMS;
extern const QEXLogMessage DDS_ACTIVITY_SET_CF_PARAMS;
extern const QEXLogMessage DDS_ACTIVITY_LOOKUP_DR_s;
extern const QEXLogMessage DDS_ACTIVITY_GET_MATCHED_PUBS;
extern const QEXLogMessage DDS_ACTIVITY_GET_READERS;
extern const QEXLogMessage DDS_ACTIVITY_GET_ALL_READERS;
extern const QEXLogMessage DDS_ACTIVITY_GET_ALL_WRITERS;
extern const QEXLogMessage DDS_ACTIVITY_NOTIFY_READERS;
extern const QEXLogMessage DDS_ACTIVITY_CREATE_CONDITION_s;
extern const QEXLogMessage DDS_ACTIVITY_DELETE_CONDITION_s;
extern const QEXLogMessage DDS_ACTIVITY_WAIT_FOR_HIST_DATA;
extern const QEXLogMessage DDS_ACTIVITY_BEGIN_ACCESS;
extern const QEXLogMessage DDS_ACTIVITY_END_ACCESS;
extern const QEXLogMessage DDS_ACTIVITY_LOOKUP_DW_s;
extern const QEXLogMessage DDS_ACTIVITY_SUSPEND;
extern const QEXLogMessage DDS_ACTIVITY_RESUME;
extern const QEXLogMessage DDS_ACTIVITY_BEGIN_COHERENT_CHANGES;
extern const QEXLogMessage DDS_ACTIVITY_END_COHERENT_CHANGES;
extern const QEXLogMessage DDS_ACTIVITY_WAIT_FOR_ACKS;
extern const QEXLogMessage DDS_ACTIVITY_WAIT_FOR_ASYNC_PUB;
extern const QEXLogMessage DDS_ACTIVITY_GET_MATCHED_SUBS;
