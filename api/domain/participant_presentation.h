// The presentation module of a participant: the presentation participant made from the
// participant QoS, its enabling with the participant's locators and transport information, its
// three tear-down steps, and the participant QoS carried to and from it.
#pragma once

#include "api/domain/participant_modules.h"
#include "korvane/dds_data_holder.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"
#include "presentation/participant/participant_core.h"
#include "rtps/guid.h"

struct QEXClock;
struct QEXOsapiThreadFactory;
struct REDAWorkerFactory;

// "dds.domain_participant.max_announced_locator_list_size": the most unicast locators the
// reservation computes; at most DDS_PARTICIPANT_PRESENTATION_LOCATOR_LIST_MAX.
extern const char *const DDS_PARTICIPANT_MAX_ANNOUNCED_LOCATOR_LIST_SIZE_PROPERTY;
constexpr DDS_Long DDS_PARTICIPANT_PRESENTATION_LOCATOR_LIST_MAX = 16;

// Makes the presentation participant from qos. database is the table database (an active one or
// a passive one, as PRESParticipant_new takes it); security is null without security plug-ins,
// and security_tokens (the identity token, then the permissions token) is read only with it. A
// failure after the locator-list property undoes itself (prefinalize, finalize): the caller
// must not tear the record down again.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_initialize(
    DDS_DomainParticipantPresentation *self, DDS_DomainParticipantFactory *factory, DDS_DomainId_t domain_id,
    const DDS_DomainParticipantQos *qos, const MIGRtpsGuidPrefix *guid_prefix, DDS_Long participant_id,
    DDS_Boolean participant_id_explicit, const PRESParticipantListener *listener, DDS_StatusMask listener_mask,
    void *database, REDAExclusiveArea *table_ea, REDAExclusiveArea *record_ea, QEXClock *clock,
    QEXClock *timestamp_clock, QEXNetioConfigurator *configurator, REDAWorkerFactory *worker_factory,
    const PRESParticipantSecurity *security, const DDS_DataHolder *security_tokens,
    QEXOsapiThreadFactory *receive_thread_factory, QEXOsapiThreadFactory *event_thread_factory,
    QEXOsapiThreadFactory *dispatcher_thread_factory, REDAWorker *worker);
// Enables the presentation participant with the cached locator lists; participant_index is not
// used; *enable_all receives the presentation participant's enable-all flag.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_enable(DDS_DomainParticipantPresentation *self,
                                                          DDS_Long participant_index,
                                                          const DDS_DomainParticipantQos *qos, DDS_Long *enable_all,
                                                          REDAWorker *worker);
// The tear-down steps; each is OK for a record without a presentation participant.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_wakeup(DDS_DomainParticipantPresentation *self,
                                                          REDAWorker *worker);
DDS_ReturnCode_t DDS_DomainParticipantPresentation_prefinalize(DDS_DomainParticipantPresentation *self,
                                                               REDAWorker *worker);
// Deletes the presentation participant and leaves the record as the participant allocated it; a
// failed delete leaves the record unchanged.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_finalize(DDS_DomainParticipantPresentation *self,
                                                            REDAWorker *worker);
// PRECONDITION_NOT_MET while the presentation participant still has a topic.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_checkShutdownPrecondition(DDS_DomainParticipantPresentation *self,
                                                                             REDAWorker *worker);

DDS_Long DDS_DomainParticipantPresentation_get_max_announced_locator_list_size(
    const DDS_DomainParticipantPresentation *self);
DDS_Boolean DDS_DomainParticipantPresentation_is_reachability_lease_infinite(
    const DDS_DomainParticipantPresentation *self);
DDS_Boolean DDS_DomainParticipantPresentation_is_participant_id_explicit(const DDS_DomainParticipantPresentation *self);

// ---- The participant QoS and the presentation participant's property ----
// Fills property from qos: the presentation participant's current property first when there is
// one, then the QoS's members, then the GUID prefix, the naming ids and the gather-buffer count.
// The property list's buffer is allocated inside property; the caller frees it. Always OK.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_to_presentation_property(DDS_DomainParticipantPresentation *self,
                                                                            PRESParticipantProperty *property,
                                                                            const DDS_DomainParticipantQos *qos,
                                                                            const MIGRtpsGuidPrefix *guid_prefix,
                                                                            REDAWorker *worker);
// Frees the property-list buffer that the conversion allocated inside property.
void DDS_DomainParticipantPresentation_free_property_listI(PRESParticipantProperty *property);
// Copies default_unicast, multicast_mapping, discovery, the well-known ports and the reserved
// port mask of qos into the record: OK, or ERROR at the first failed copy. The copies are made
// first and only then taken in, under the cache's lock.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_cache_irreversible_qos(DDS_DomainParticipantPresentation *self,
                                                                          const DDS_DomainParticipantQos *qos);
// Copies of the cached policies, taken under the cache's lock; a null output is skipped. OK, or
// ERROR (logged) when a copy fails.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_copy_cached_qosI(DDS_DomainParticipantPresentation *self,
                                                                    DDS_TransportUnicastQosPolicy *default_unicast,
                                                                    DDS_TransportMulticastMappingQosPolicy *multicast_mapping,
                                                                    DDS_DiscoveryQosPolicy *discovery,
                                                                    DDS_RtpsWellKnownPorts_t *ports,
                                                                    DDS_Long *reserved_port_mask);
// (DDS_DomainParticipantPresentation_get_qos is declared with the participant record.)
// The refusals of set_qos without its changes: OK when set_qos would accept qos now; else
// IMMUTABLE_POLICY for a changed default_unicast or RTPS id, or the code of the presentation
// participant's refusal (IMMUTABLE_POLICY, or ERROR for a new name of an enabled participant).
DDS_ReturnCode_t DDS_DomainParticipantPresentation_check_qosI(DDS_DomainParticipantPresentation *self,
                                                              const DDS_DomainParticipantQos *qos,
                                                              REDAWorker *worker);
// IMMUTABLE_POLICY for a changed default_unicast or RTPS id, or the code of the presentation
// participant's refusal; participant is not used.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_set_qos(DDS_DomainParticipantPresentation *self,
                                                           DDS_DomainParticipant *participant,
                                                           const DDS_DomainParticipantQos *qos, REDAWorker *worker);
