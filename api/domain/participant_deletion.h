// Taking a participant apart: the factory's deletion of a participant, the removal of its
// implicit and built-in entities, the checks that nothing the application made is left, and the
// disabling of discovery ahead of a deletion.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_participant_groups.h"

struct DDS_ThreadFactoryAdapter;
struct REDAWorker;
struct REDAWorkerFactory;

// Stops and frees everything the participant owns; the record is gone on OK. Called by the
// factory after its own legality check. PRECONDITION_NOT_MET, with nothing changed and the
// participant still listed, while the application's topics, content-filtered topics, publishers
// or subscribers remain; ERROR, with the participant still listed, when it cannot be unlisted;
// otherwise the first failing step's code (steps are not undone). Once the record is destroyed
// the remaining steps all run whatever fails: the record is then gone even when the result is an
// error. gone (may be null) tells which: true once the record is destroyed, whatever the result.
DDS_ReturnCode_t DDS_DomainParticipant_destroyI(DDS_DomainParticipant *self, DDS_DomainParticipantFactory *factory,
                                                DDS_Boolean *gone = nullptr);
// OK while the participant is not being deleted; else PRECONDITION_NOT_MET after an error naming
// what method was to create. The participant's create functions call it under the participant's
// entity lock, the lock deletion sets the flag under, and make nothing once it is set: a deletion
// past its check for the application's entities would otherwise meet the new one only after it
// had taken the participant half apart.
DDS_ReturnCode_t DDS_DomainParticipant_check_not_being_destroyedI(const DDS_DomainParticipant *self,
                                                                  const char *method, const char *what);
// "ERROR: failed to lock entity" / "ERROR: failed to unlock entity", for the callers that take the
// entity lock around it.
extern const QEXLogMessage DDS_LOG_DELETION_LOCK_ENTITY;
extern const QEXLogMessage DDS_LOG_DELETION_UNLOCK_ENTITY;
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

// Where a participant's module records live while it is taken down: the participant record
// holds the ones in use, and it goes before its modules are finalized, so both the undo of a
// failed creation and a deletion copy them out first. A null monitoring means no monitoring record
// was made (the copy and the finalize both skip it).
struct DDS_DomainParticipantModuleRecords {
  DDS_DomainParticipantPresentation *presentation;
  DDS_DomainParticipantDiscovery *discovery;
  DDS_DomainParticipantConcurrency *concurrency;
  DDS_DomainParticipantDatabase *database;
  DDS_DomainParticipantConfigurator *configurator;
  DDS_DomainParticipantTrustPlugins *trustPlugins;
  DDS_DomainParticipantTrustPluginsChannel *trustPluginsChannel;
  DDS_DomainParticipantLiveliness *liveliness;
  DDS_DomainParticipantLocatorPing *locatorPing;
  DDS_DomainParticipantMonitoring *monitoring;
};
// Copies the participant's module records into the places records names.
void DDS_DomainParticipant_copy_module_recordsI(const DDS_DomainParticipant *participant,
                                                const DDS_DomainParticipantModuleRecords *records);
// The two orders the modules are finalized in. A deletion finalizes the security channel before
// the presentation participant and the trust plug-ins right after the locator ping; the undo of
// a failed creation finalizes both after monitoring.
enum class DDS_DomainParticipantFinalizeOrder { CREATION_UNDO, DELETION };
// Finalizes the copied module records once the participant record is gone, then deletes the
// thread-factory adapter (may be null). Every step runs whatever fails before it: the records
// have nothing else to reach them by. OK, or the first failure's code after its "!delete %s"
// message under method.
DDS_ReturnCode_t DDS_DomainParticipant_finalize_module_recordsI(const DDS_DomainParticipantModuleRecords *records,
                                                                DDS_DomainParticipantFinalizeOrder order,
                                                                REDAWorker *worker, REDAWorkerFactory *workerFactory,
                                                                DDS_ThreadFactoryAdapter *adapter,
                                                                const char *method);
