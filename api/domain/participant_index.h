// The participant index: claimed while the participant is enabled by reserving the entry ports
// of its locator lists in the receive facade (an index whose ports another participant holds
// cannot be reserved, so an automatic index is the first free one from 0), and the operations
// that add and release entry ports and wait for released ones to close.
#pragma once

#include "containers/weak_reference.h"
#include "korvane/dds_types.h"
#include "netio/locator.h"

struct DDS_DomainParticipantPresentation;
struct PRESLocatorQosPolicy;
struct REDAWorker;

// The most unicast entry ports one locator list reserves.
constexpr int DDS_DOMAIN_PARTICIPANT_ENTRYPORT_MAX = 16;

// The reserved entry ports of one unicast locator list: the first count slots are valid.
struct DDS_DomainParticipantEntryports {
  DDS_Long count;
  REDAWeakReference entryports[DDS_DOMAIN_PARTICIPANT_ENTRYPORT_MAX];
};

// An invalid entry-port reference: {null, -1, 0}.
void DDS_DomainParticipantPresentation_invalidate_entryport(REDAWeakReference *entryport);
bool DDS_DomainParticipantPresentation_is_entryport_valid(const REDAWeakReference *entryport);

// Reserves the entry ports of participantIndex (or of the first free index from 0 when it is
// negative, then stored back): 0, ERROR, or NO_DATA when both unicast lists are empty.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_reserve_participant_index_entryports(
    DDS_DomainParticipantPresentation *self, DDS_Long *participantIndex, REDAWorker *worker);
// Waits until the facade reports no released entry port (entryport, or any when null) still
// active: 0, or TIMEOUT when one still is after the last check.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_wait_for_released_entryports(DDS_DomainParticipantPresentation *self,
                                                                                const REDAWeakReference *entryport,
                                                                                REDAWorker *worker);
// The number of checks (300) and the period between them (125 ms) of that wait; tests set them
// short. A count below 1 is taken as 1.
void DDS_DomainParticipantPresentation_set_released_entryports_waitI(DDS_Long checks, DDS_Long periodMillisec);
// The largest automatic index for the seven well-known port numbers.
DDS_Long DDS_DomainParticipantPresentation_get_max_participant_index(DDS_Long portBase, DDS_Long domainIdGain,
                                                                     DDS_Long participantIdGain,
                                                                     DDS_Long builtinMulticastPortOffset,
                                                                     DDS_Long builtinUnicastPortOffset,
                                                                     DDS_Long userMulticastPortOffset,
                                                                     DDS_Long userUnicastPortOffset);
DDS_Boolean DDS_DomainParticipantPresentation_are_entryports_reserved(const DDS_DomainParticipantPresentation *self);

// One entry port for the locator with the alias list (the reference is made invalid first).
bool DDS_DomainParticipantPresentation_reserve_entryport(DDS_DomainParticipantPresentation *self,
                                                         REDAWeakReference *entryport,
                                                         const char *aliasList,
                                                         const QEXNetioLocator *locator, REDAWorker *worker);
// One entry port per locator of the list, in order; on the first failure the ones added are
// released and false returned.
bool DDS_DomainParticipantPresentation_reserve_entryports(DDS_DomainParticipantPresentation *self,
                                                          const char *aliasList,
                                                          const PRESLocatorQosPolicy *locators,
                                                          DDS_DomainParticipantEntryports *entryports,
                                                          REDAWorker *worker);
// An invalid reference, or a set of count 0, is left alone.
void DDS_DomainParticipantPresentation_release_entryport(DDS_DomainParticipantPresentation *self,
                                                         REDAWeakReference *entryport, REDAWorker *worker);
void DDS_DomainParticipantPresentation_release_entryports(DDS_DomainParticipantPresentation *self,
                                                          DDS_DomainParticipantEntryports *entryports,
                                                          REDAWorker *worker);
void DDS_DomainParticipantPresentation_release_metatraffic_entryports(DDS_DomainParticipantPresentation *self,
                                                                      REDAWorker *worker);
void DDS_DomainParticipantPresentation_release_usertraffic_entryports(DDS_DomainParticipantPresentation *self,
                                                                      REDAWorker *worker);
void DDS_DomainParticipantPresentation_release_participant_index_entryports(DDS_DomainParticipantPresentation *self,
                                                                            REDAWorker *worker);
