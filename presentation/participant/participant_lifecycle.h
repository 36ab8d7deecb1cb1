// The life of a created participant up to its deletion: enabling it and the step after, enabling
// and destroying all its contained entities, and the teardown stages (pre-shutdown, the wake-up of
// the receive threads, shutdown, which removes the tables).
#pragma once

#include "presentation/participant/participant_core.h"

// Enables a created participant (once: an enabled one answers 1 without change; a woken or
// destroyed one is refused): stores the locators, sets the built-in endpoint bits, takes the
// transport information and starts the purge listener when configured. autoenable (may be null)
// receives the entity-factory setting when this call enabled the participant, else 0.
int PRESParticipant_enable(PRESParticipant *me, int *autoenable, const PRESLocatorQosPolicy *defaultUnicastLocator,
                           const PRESLocatorQosPolicy *metatrafficUnicastLocator,
                           const PRESLocatorQosPolicy *metatrafficMulticastLocator,
                           const PRESTransportInfoSeq *transportInfoSequence, REDAWorker *worker);
// After the built-in entities are enabled: tells the configuration listener and signs the trusted
// state.
int PRESParticipant_postEnable(PRESParticipant *me, REDAWorker *worker);
// Topics first, then every service's groups and endpoints; goes on after a failure and reports
// the last one.
int PRESParticipant_enableAllEntities(PRESParticipant *me, int *failReason, REDAWorker *worker);
// Every service's entities, then the content-filtered topics and topics that are not
// vendor-specific; types and flow controllers stay.
int PRESParticipant_destroyAllEntities(PRESParticipant *me, int *failReason, REDAWorker *worker);
// Tells the configuration listener, once, that the participant is about to go.
int PRESParticipant_preShutdown(PRESParticipant *me, REDAWorker *worker);
// Wakes the receive threads of an active participant (without a lock, so that blocked threads can
// be reached).
int PRESParticipant_preShutdownWakeup(PRESParticipant *me, int *failReason, REDAWorker *worker);
// Refused (PRECONDITION_NOT_MET) while topics, flow controllers or services remain; otherwise
// shuts the facade down and removes every table.
int PRESParticipant_shutdown(PRESParticipant *me, int *failReason, REDAWorker *worker);
