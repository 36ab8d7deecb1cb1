// Taking a participant apart: the factory's deletion of a participant, the removal of its
// implicit and built-in entities, the checks that nothing the application made is left, and the
// disabling of discovery ahead of a deletion.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_deletion.h"

struct REDAWorker;

// Stops and frees everything the participant owns; the record is gone on OK. Called by the
// factory after its own legality check. PRECONDITION_NOT_MET, with nothing changed and the
// participant still listed, while the application's topics, content-filtered topics, publishers
// or subscribers remain; ERROR, with the participant still listed, when it cannot be unlisted;
// otherwise the first failing step's code (steps are not undone). Once the record is destroyed
// the remaining steps all run whatever fails: the record is then gone even when the result is an
// error.
DDS_ReturnCode_t DDS_DomainParticipant_destroyI(DDS_DomainParticipant *self, DDS_DomainParticipantFactory *factory);
// Shuts the presentation participant and discovery down when the participant is enabled; OK for a
// disabled one.
DDS_ReturnCode_t DDS_DomainParticipant_disableI(DDS_DomainParticipant *self);
// The virtual-subscription writer, publisher and topic (made on first need by the durable
// subscriptions), then the implicit publisher and subscriber, each forgotten once deleted; the
// first failure's code.
DDS_ReturnCode_t DDS_DomainParticipant_deleteImplicitEntities(DDS_DomainParticipant *self, REDAWorker *worker);
// Shuts the built-in entities down inside the table area.
DDS_ReturnCode_t DDS_DomainParticipant_deleteBuiltinEntities(DDS_DomainParticipant *self, REDAWorker *worker);
// OK when the service has no publisher or subscriber left and the presentation participant no
// topic; else PRECONDITION_NOT_MET.
DDS_ReturnCode_t DDS_DomainParticipant_checkShutdownPreconditionI(DDS_DomainParticipant *self, REDAWorker *worker);
// OK when nothing the application created is left: no publisher or subscriber other than the
// implicit ones, no endpoint in an implicit one, no topic other than the virtual-subscription
// topic, no content-filtered topic. Else PRECONDITION_NOT_MET after the message naming what is
// left. Nothing is changed either way.
DDS_ReturnCode_t DDS_DomainParticipant_check_no_user_entities_leftI(DDS_DomainParticipant *self, REDAWorker *worker);

// The deletions of groups and writers that the removal of the implicit entities uses (they come
// with the publishers and subscribers).
struct DDS_Publisher;
struct DDS_Subscriber;
struct DDS_DataWriter;
DDS_ReturnCode_t DDS_Publisher_delete_datawriter(DDS_Publisher *self, DDS_DataWriter *writer);
DDS_ReturnCode_t DDS_DomainParticipant_delete_publisher(DDS_DomainParticipant *self, DDS_Publisher *publisher);
DDS_ReturnCode_t DDS_DomainParticipant_delete_subscriber(DDS_DomainParticipant *self, DDS_Subscriber *subscriber);
