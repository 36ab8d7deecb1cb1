// The participant factory's internal steps around the QoS profile documents: the load that every
// user of the documents runs first, the two steps that take the documents' defaults into the
// factory after each change of the documents, and the lookups that callers make under the
// factory lock.
#pragma once

#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_xml_object.h"
#include "platform/thread.h"

// Loads the documents when they are not loaded (reload: discards and loads them again), then
// takes their default participant QoS and the entity-factory and logging policies of their
// default factory QoS. Takes the factory mutex itself (it is recursive).
DDS_ReturnCode_t DDS_DomainParticipantFactory_load_profilesI(DDS_DomainParticipantFactory *self,
                                                            DDS_Boolean reload);
// The lazy load, then the factory lock: false after "ERROR: loading profiles" or the message of
// the failed lock; on true the caller gives the lock back (DDS_DomainParticipantFactory_unlockLoggedI).
bool DDS_DomainParticipantFactory_load_and_lockI(DDS_DomainParticipantFactory *self, const char *method);
// TRUE when documents are loaded; no check, no lock, no load.
DDS_Boolean DDS_DomainParticipantFactory_are_profiles_loadedI(DDS_DomainParticipantFactory *self);

// Run with the factory mutex held, after every change of the loaded documents. The first stores
// the documents' default participant QoS when they give one (else the default stays); the second
// applies and copies the logging policy, then the entity-factory policy, each only when the
// documents set it. PRECONDITION_NOT_MET when nothing is loaded.
DDS_ReturnCode_t DDS_DomainParticipantFactory_reset_default_participant_qosI(DDS_DomainParticipantFactory *self);
DDS_ReturnCode_t DDS_DomainParticipantFactory_reset_default_qosI(DDS_DomainParticipantFactory *self);

// The documents' default QoS profile, owned by them; null when none. No load, no lock.
DDS_XMLObject *DDS_DomainParticipantFactory_get_default_qos_profileI(DDS_DomainParticipantFactory *self);

// Lookups below the root of the loaded documents; no load, no lock: the caller holds the factory
// lock while it uses the object.
DDS_XMLObject *DDS_DomainParticipantFactory_lookup_libraryI(DDS_DomainParticipantFactory *self,
                                                           const char *library_name);
DDS_XMLObject *DDS_DomainParticipantFactory_lookup_objectI(DDS_DomainParticipantFactory *self,
                                                          const char *library_name, const char *object_name);

// The thread-specific-storage factory of the participant globals.
QEXOsapiThreadTssFactory *DDS_DomainParticipantFactory_get_tss_factoryI();

// The local participant with a built-in topic key, which the entity lookup by key stands on
// before it asks that participant (DDS_DomainParticipant_lookup_entity).
DDS_DomainParticipant *DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(
    DDS_DomainParticipantFactory *self, const DDS_BuiltinTopicKey_t *key);
