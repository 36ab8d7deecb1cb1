// The participant's entry points to a monitoring library. A participant whose QoS names no
// library ("qex.monitor.library") has an all-zero monitoring record, and then every entry point
// returns at once. With a library, the record holds the registry's value for it; loading,
// attaching and detaching the library are done by the library support behind these entry points.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_monitoring.h"
#include "korvane/dds_registry.h"
#include "platform/library.h"

struct MIGRtpsGuid;
struct QEXNetioLocator;
struct REDAWorker;

// One loaded monitoring plug-in, the value of a factory registry's record keyed by the library
// name: the class its create function made and the library it came from (null for an address set
// in code).
struct DDS_DomainParticipantMonitoringValue {
  char *libraryName;
  DDS_MonitoringClass *monitoringClass;
  QEXOsapiLibrary library;
};

// The property names the monitoring entry points read.
extern const char *const DDS_MONITORING_LIBRARY_PROPERTY;              // "qex.monitor.library"
extern const char *const DDS_MONITORING_CREATE_FUNCTION_PROPERTY;      // "qex.monitor.create_function"
extern const char *const DDS_MONITORING_CREATE_FUNCTION_PTR_PROPERTY;  // "qex.monitor.create_function_ptr"

// Zeroes monitoring; OK when the QoS names no library. Otherwise takes the registry's record of
// the library (made on its first use): ERROR when no create-function property is given or the
// record could not be had.
DDS_ReturnCode_t DDS_DomainParticipantMonitoring_initializeI(DDS_DomainParticipantMonitoring *monitoring,
                                                             DDS_Registry *registry,
                                                             DDS_DomainParticipant *participant,
                                                             const DDS_DomainParticipantQos *qos);
// Attaches the participant to the loaded library; OK at once without one.
DDS_ReturnCode_t DDS_DomainParticipantMonitoring_enableI(DDS_DomainParticipantMonitoring *monitoring,
                                                         DDS_DomainParticipant *participant);
// Detaches the participant from the library; OK at once without one (monitoring may be null).
DDS_ReturnCode_t DDS_DomainParticipantMonitoring_shutdownI(DDS_DomainParticipantMonitoring *monitoring,
                                                           DDS_DomainParticipant *participant);
// Releases the registry's record of the library; nothing without one (monitoring may be null).
void DDS_DomainParticipantMonitoring_finalizeI(DDS_DomainParticipantMonitoring *monitoring);
// Tell the library about the participant's entities after they were enabled, and before they are
// deleted; nothing without a library.
void DDS_DomainParticipantMonitoring_participantNotifyEnableContainedEntities(
    DDS_DomainParticipantMonitoring *monitoring, DDS_DomainParticipant *participant);
void DDS_DomainParticipantMonitoring_participantNotifyDeleteContainedEntities(
    DDS_DomainParticipantMonitoring *monitoring, DDS_DomainParticipant *participant);

// Tell the library that the publisher's writers, or the subscriber's readers, were enabled or are
// about to be deleted; nothing without a library.
void DDS_DomainParticipantMonitoring_publisherNotifyEnableContainedEntities(DDS_DomainParticipantMonitoring *monitoring,
                                                                            DDS_Publisher *publisher);
void DDS_DomainParticipantMonitoring_subscriberNotifyEnableContainedEntities(
    DDS_DomainParticipantMonitoring *monitoring, DDS_Subscriber *subscriber);
void DDS_DomainParticipantMonitoring_publisherNotifyDeleteContainedEntities(DDS_DomainParticipantMonitoring *monitoring,
                                                                            DDS_Publisher *publisher);
void DDS_DomainParticipantMonitoring_subscriberNotifyDeleteContainedEntities(
    DDS_DomainParticipantMonitoring *monitoring, DDS_Subscriber *subscriber);

// The library support behind the entry points: the registry's value-creation and
// value-finalization functions, attaching one participant to a loaded library and installing the
// monitoring listener, detaching it (every step is tried; ERROR after the message of each that
// failed), releasing the registry's record, and the walks over the participant's entities.
void *DDS_DomainParticipantMonitoring_initializeBrevanta(const char *library_name, void *create_param);
void DDS_DomainParticipantMonitoring_finalizeBrevanta(const char *library_name, void *value, void *extra);
DDS_ReturnCode_t DDS_DomainParticipantMonitoring_attach_libraryI(DDS_DomainParticipantMonitoring *monitoring,
                                                                 DDS_DomainParticipant *participant);
DDS_ReturnCode_t DDS_DomainParticipantMonitoring_detach_libraryI(DDS_DomainParticipantMonitoring *monitoring,
                                                                 DDS_DomainParticipant *participant);
void DDS_DomainParticipantMonitoring_release_libraryI(DDS_DomainParticipantMonitoring *monitoring);
void DDS_DomainParticipantMonitoring_notify_contained_entitiesI(DDS_DomainParticipantMonitoring *monitoring,
                                                                DDS_DomainParticipant *participant,
                                                                DDS_Boolean enabled);
// The same for the writers of publisher or the readers of subscriber (the other one null).
void DDS_DomainParticipantMonitoring_notify_group_entitiesI(DDS_DomainParticipantMonitoring *monitoring,
                                                            DDS_Publisher *publisher, DDS_Subscriber *subscriber,
                                                            DDS_Boolean enabled);

// A new monitoring listener whose 25 callbacks report to monitoring; null after a log. The
// caller frees it with QEXOsapiHeap_freeStructure.
DDS_MonitoringListener *DDS_DomainParticipantMonitoring_create_listener(DDS_DomainParticipantMonitoring *monitoring);
// Reports one event to the library (nothing, after a log, when none is attached).
void DDS_DomainParticipantMonitoringListener_notify_library(DDS_DomainParticipantMonitoring *monitoring, void *entity,
                                                            int32_t event_code, void *extra);

// The participant's monitoring enabling once it is listed: the result of
// DDS_DomainParticipantMonitoring_enableI on its record (OK without a library).
DDS_ReturnCode_t DDS_DomainParticipant_enable_monitoringI(DDS_DomainParticipant *self);
