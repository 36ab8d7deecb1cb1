// Entity names: the name and role name that a participant, publisher, subscriber, data writer or
// data reader carries (DDS_EntityNameQosPolicy), and the hierarchical full name of up to three
// levels ("participant::publisher::writer") by which writers and readers are looked up.
#pragma once

#include "korvane/dds_types.h"
#include "korvane/xml/save_context.h"

// The longest name or role name a consistent policy holds, without its terminator.
inline constexpr DDS_Long DDS_ENTITY_NAME_MAX_LENGTH = 255;

// Both strings are heap strings of the DDS_String family, owned by the policy, or null (the
// default).
struct DDS_EntityNameQosPolicy {
  char *name;
  char *role_name;

  // Null names; allocates nothing.
  DDS_EntityNameQosPolicy();
  ~DDS_EntityNameQosPolicy();
  // A deep copy through DDS_EntityNameQosPolicy_copy (its result is dropped).
  DDS_EntityNameQosPolicy &operator=(const DDS_EntityNameQosPolicy &other);
  DDS_EntityNameQosPolicy(const DDS_EntityNameQosPolicy &) = delete;
};

DDS_Boolean DDS_EntityNameQosPolicy_initialize(DDS_EntityNameQosPolicy *self);
DDS_Boolean DDS_EntityNameQosPolicy_get_default(DDS_EntityNameQosPolicy *self);
// Frees both strings; may be called again.
DDS_Boolean DDS_EntityNameQosPolicy_finalize(DDS_EntityNameQosPolicy *self);
// Replaces each string of self by a copy of src's (a null one clears self's). Null when a copy
// cannot be made (logged); self then holds what was copied so far and stays finalizable.
DDS_EntityNameQosPolicy *DDS_EntityNameQosPolicy_copy(DDS_EntityNameQosPolicy *self,
                                                      const DDS_EntityNameQosPolicy *src);
// Equal texts, or both null, in each field; a null string never equals a present one. Two null
// policies are equal, a null and a present one are not.
DDS_Boolean DDS_EntityNameQosPolicy_equals(const DDS_EntityNameQosPolicy *left, const DDS_EntityNameQosPolicy *right);

// The policy as the element tag_name holding its name and role_name (the caller saves a policy
// that differs from its base). A null field over a base whose field is set is written as an
// empty element with xsi:nil="true", so that the text read over the base gives null again; any
// other null field is left out. Nothing when no field is written, or dst has failed already.
void DDS_EntityNameQosPolicy_save(const char *tag_name, const DDS_EntityNameQosPolicy *self,
                                  const DDS_EntityNameQosPolicy *base, QEXXMLSaveContext *dst);

// A full name: up to three level names packed into one area, each followed by its terminator.
// A value with no heap memory.
inline constexpr DDS_Long DDS_ENTITY_FULL_NAME_MAX_LEVELS = 3;
inline constexpr DDS_Long DDS_ENTITY_FULL_NAME_AREA_SIZE = 1540;
// What a formatted full name can take: every name character of the area, the separators between
// three levels and the terminator. The destination of DDS_EntityNameHelper_toFormattedFullEntityName
// holds this many characters.
inline constexpr DDS_Long DDS_ENTITY_FULL_NAME_FORMATTED_SIZE = 1540 + 4 + 1;
static_assert(DDS_ENTITY_FULL_NAME_FORMATTED_SIZE ==
                  DDS_ENTITY_FULL_NAME_AREA_SIZE + 2 * (DDS_ENTITY_FULL_NAME_MAX_LEVELS - 1) + 1,
              "a formatted full name holds the whole area, two separators and the terminator");

struct DDS_EntityFullName {
  char *level_names[DDS_ENTITY_FULL_NAME_MAX_LEVELS];  // into name_area, one per level in use
  char name_area[DDS_ENTITY_FULL_NAME_AREA_SIZE];
  DDS_Long level_count;
};

DDS_Boolean DDS_EntityFullName_initialize(DDS_EntityFullName *self);
void DDS_EntityFullName_finalize(DDS_EntityFullName *self);
// Adds a level after the last one; a name that does not fit in the area's room left is cut to it.
// False with three levels in use.
DDS_Boolean DDS_EntityFullName_addName(DDS_EntityFullName *self, const char *name);
DDS_Long DDS_EntityFullName_getLevel(const DDS_EntityFullName *self);
// The name at a level, or null past the levels in use.
const char *DDS_EntityFullName_getName(const DDS_EntityFullName *self, DDS_Long position);

// Splits a text at every "::" into levels added after those already in self. False when a piece
// cannot be added (a fourth level); the levels added before it stay.
DDS_Boolean DDS_EntityNameHelper_toEntityFullName(DDS_EntityFullName *entityFullName,
                                                  const char *formattedFullEntityName);
// Writes the level names joined by "::" into a destination of DDS_ENTITY_FULL_NAME_FORMATTED_SIZE
// characters, never past it.
void DDS_EntityNameHelper_toFormattedFullEntityName(char *formattedFullEntityName,
                                                    const DDS_EntityFullName *entityFullName);

// Store a copy; no length check (the entity QoS check refuses names that are too long).
DDS_ReturnCode_t DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(DDS_EntityNameQosPolicy *entityNameQosPolicy,
                                                                         const char *entityName);
DDS_ReturnCode_t DDS_EntityNameHelper_setEntityRoleNameInEntityNameQosPolicy(
    DDS_EntityNameQosPolicy *entityNameQosPolicy, const char *entityRoleName);
