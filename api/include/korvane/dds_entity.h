// The operations every entity offers (participant, topic, publisher, subscriber, data writer,
// data reader): enabling, its kind, its GUID and instance handle, its changed statuses, its status
// condition, what kind of GUID it has, and locking its exclusive area.
#pragma once

#include "korvane/dds_status_mask.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_Entity;
struct DDS_StatusCondition;

// An entity that belongs to a participant: the entity record with its owner set.
typedef DDS_Entity DDS_DomainEntity;

// What an entity is, as its instance handle tells.
typedef DDS_Long DDS_EntityKind_t;
inline constexpr DDS_EntityKind_t DDS_UNKNOWN_ENTITY_KIND = 0;
inline constexpr DDS_EntityKind_t DDS_PARTICIPANT_ENTITY_KIND = 1;
inline constexpr DDS_EntityKind_t DDS_PUBLISHER_ENTITY_KIND = 2;
inline constexpr DDS_EntityKind_t DDS_SUBSCRIBER_ENTITY_KIND = 3;
inline constexpr DDS_EntityKind_t DDS_TOPIC_ENTITY_KIND = 4;
inline constexpr DDS_EntityKind_t DDS_DATAREADER_ENTITY_KIND = 5;
inline constexpr DDS_EntityKind_t DDS_DATAWRITER_ENTITY_KIND = 6;

// Enables the entity: the factory's before-enable hook (which may refuse through the result), the
// entity's own enable, then the after-enable hook. BAD_PARAMETER for a null entity.
DDS_ReturnCode_t DDS_Entity_enable(DDS_Entity *self);
// The kind of the entity, read from its instance handle; 0 for a null entity or a nil handle.
DDS_EntityKind_t DDS_Entity_get_entity_kind(DDS_Entity *self);
// The GUID of the entity's instance handle into *guid; nothing for a null entity or guid.
void DDS_Entity_get_guid(DDS_Entity *self, DDS_GUID_t *guid);
// The entity's instance handle; the nil handle for a null entity or one that has no handle yet.
DDS_InstanceHandle_t DDS_Entity_get_instance_handle(DDS_Entity *self);
// The mask of the entity's changed statuses; 0 for a null entity.
DDS_StatusMask DDS_Entity_get_status_changes(DDS_Entity *self);
// The entity's status condition (at the entity's own address); null for a null entity.
DDS_StatusCondition *DDS_Entity_get_statuscondition(DDS_Entity *self);
// True when the entity is enabled; false for a null entity.
DDS_Boolean DDS_Entity_is_enabled(DDS_Entity *self);
// True for an application's entity (a participant, or an entity whose kind octet has neither of
// the two top bits set); false for a null entity.
DDS_Boolean DDS_Entity_is_user(DDS_Entity *self);
// True for a vendor-specific entity (exactly one of the kind octet's two top bits; a participant
// as its QoS said); false for a null entity.
DDS_Boolean DDS_Entity_is_vendor_specific(DDS_Entity *self);
// Enters and leaves the entity's exclusive area with the calling thread's worker (they nest); OK
// at once when the entity has no area.
DDS_ReturnCode_t DDS_Entity_lock(DDS_Entity *self);
DDS_ReturnCode_t DDS_Entity_unlock(DDS_Entity *self);
