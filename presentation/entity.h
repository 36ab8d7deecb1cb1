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
