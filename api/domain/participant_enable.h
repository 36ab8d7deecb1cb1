// Enabling a participant and choosing its participant index.
//
// Enabling installs the transports (the configurator may already have been enabled early, for a
// writer or reader created while the participant was disabled), reserves the entry ports of the
// participant index, then enables discovery, the presentation participant, the publish/subscribe
// service, the built-in entities, the secure channel, liveliness and locator ping, and at last the
// entities created while the participant was disabled. DDS_DomainParticipant_enableI (declared
// with the participant record) is the participant's entity enable operation.
//
// Enabling and both index operations run under the participant's enable mutex (_enableMutex), a
// standard (recursive) mutex outside the exclusive-area levels: a second enabling, or a writer created on another
// thread, waits until the first has chosen the index, so one reservation is made.
#pragma once

#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct REDAWorker;

// The property names enabling reads (liveliness reads its own).
extern const char *const DDS_PARTICIPANT_AUTO_THROTTLE_PROPERTY;          // "dds.domain_participant.auto_throttle.enable"
extern const char *const DDS_PARTICIPANT_AUTO_ENABLE_BUILTIN_PROPERTY;    // "...auto_enable_builtin_entities"

// Reserves the entry ports of the participant index (the given one, or the lowest free one,
// written back to _participantId). When that fails and the shared-memory transport is installed
// but unusable, the transport is uninstalled and the reservation tried once more. OK, ERROR, or
// NO_DATA when no locator could be formed. The caller holds _enableMutex.
DDS_ReturnCode_t DDS_DomainParticipant_reserve_participant_index_entryports(DDS_DomainParticipant *self,
                                                                            REDAWorker *worker);
// Limits the receive facade's message generator to the smallest maximum message size of the
// installed transports: OK, or ERROR after "!get minimum transport message size". Applied each
// time the configurator is enabled, early or by enabling.
DDS_ReturnCode_t DDS_DomainParticipant_limit_message_sizeI(DDS_DomainParticipant *self, REDAWorker *worker);
