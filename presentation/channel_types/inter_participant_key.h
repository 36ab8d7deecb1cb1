// The key of the inter-participant (liveliness) samples: the GUID prefix of the writing
// participant and the liveliness kind. Its four words travel most significant octet first whatever
// the stream's byte order, as the standard participant-message data carries the prefix and the
// kind as octet arrays.
#pragma once

#include <cstdint>

#include "cdr/stream.h"

constexpr uint32_t PRES_INTER_PARTICIPANT_KIND_AUTOMATIC = 1;
constexpr uint32_t PRES_INTER_PARTICIPANT_KIND_MANUAL = 2;

struct PRESInterParticipantKey {
  uint32_t hostId;
  uint32_t appId;
  uint32_t instanceId;
  uint32_t kind;  // 1 automatic, 2 manual liveliness
};

// The four words, each big-endian after a room test of 4 octets (no alignment). A failing host,
// app or instance id prints its own line on the standard output. 1 or 0.
int PRESInterParticipantKey_serialize(void *endpointData, const PRESInterParticipantKey *key, QEXCdrStream *stream,
                                      void *endpointPluginParam);
// Reads the four big-endian words; 1 or 0 (the words read before a failure are kept).
int PRESInterParticipantKey_deserialize(void *endpointData, PRESInterParticipantKey *key, QEXCdrStream *stream,
                                        void *endpointPluginParam);
// The largest serialized size from currentAlignment: the padding to 4, then 16 octets.
uint32_t PRESInterParticipantKey_getMaxSizeSerialized(void *endpointData, uint32_t currentAlignment);
// Copies the four words; 1.
int PRESInterParticipantKey_copy(void *endpointData, PRESInterParticipantKey *destination,
                                 const PRESInterParticipantKey *source);
// "Host Id", "App Id", "Instance Id" and "Kind" as unsigned numbers under name.
void PRESInterParticipantKey_print(const PRESInterParticipantKey *key, const char *name, int indent);
