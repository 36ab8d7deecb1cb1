// The common head of every presentation entity (participant, topics, groups, writers, readers).
#pragma once

#include <atomic>
#include <cstdint>

#include "presentation/conditions/status_condition.h"
#include "rtps/guid.h"

struct PRESParticipant;

// Entity states.
constexpr int32_t PRES_ENTITY_STATE_CREATED = 0;
constexpr int32_t PRES_ENTITY_STATE_ENABLED = 1;
constexpr int32_t PRES_ENTITY_STATE_SHUTDOWN_WOKEN = 2;
constexpr int32_t PRES_ENTITY_STATE_DESTROYED = 3;

struct PRESEntity {
  // Read without a lock (enabled tests on every path) while the shutdown wake-up writes it.
  std::atomic<int32_t> state;
  MIGRtpsGuid guid;
  PRESParticipant *participant;
  PRESStatusCondition statusCondition;
  void *userObject;  // the function-interface entity, or null
};

void *PRESEntity_getUserObject(const PRESEntity *me);

// Built-in entities (discovery's, the service channels', the participant's own): bit 0x80 of the
// kind.
inline bool PRESEntity_isBuiltinKind(uint32_t objectIdOrKind) { return (objectIdOrKind & 0x80u) != 0; }
// Entities held to the counted limits (groups, endpoints and topics of the application): neither
// bit 0x80 nor bit 0x40 of the kind, and none of the virtual kinds 0x3C to 0x3F.
bool PRESEntity_isCountedKind(uint32_t objectIdOrKind);
// Entities whose record carries the function interface's user object: a kind without bit 0x80; a
// meta kind (0x80 without 0x40) but the locator ping writer and reader 0x00020182 and 0x00020187;
// and the stateless and volatile secure message endpoints 0x000201C3, 0x000201C4, 0xFF0202C3,
// 0xFF0202C4.
bool PRESEntity_hasUserObject(uint32_t objectId);
