// Steering discovery from the application while a participant runs: ignoring remote
// participants, publications, subscriptions and topics for the participant's life, adding and
// removing peers (the locators the participant announces itself to), the locators one peer
// descriptor names, resuming endpoint discovery with one remote participant, and asserting the
// participant's liveliness.
#pragma once

#include "korvane/dds_locator.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;

// A remote entity's handle holds its GUID. BAD_PARAMETER for a null self, a null or invalid
// handle; NOT_ENABLED before the participant is enabled; ILLEGAL_OPERATION from a listener that
// forbids it; ERROR when the presentation layer cannot ignore it. Ignoring twice is OK.
DDS_ReturnCode_t DDS_DomainParticipant_ignore_participant(DDS_DomainParticipant *self,
                                                          const DDS_InstanceHandle_t *handle);
DDS_ReturnCode_t DDS_DomainParticipant_ignore_publication(DDS_DomainParticipant *self,
                                                          const DDS_InstanceHandle_t *handle);
DDS_ReturnCode_t DDS_DomainParticipant_ignore_subscription(DDS_DomainParticipant *self,
                                                           const DDS_InstanceHandle_t *handle);
DDS_ReturnCode_t DDS_DomainParticipant_ignore_topic(DDS_DomainParticipant *self, const DDS_InstanceHandle_t *handle);

// A peer descriptor ("[index part@]locator" or "rtps@locator:port") becomes destinations of the
// participant's announcements, one per participant index of its range (add_peer works on a
// disabled participant too). BAD_PARAMETER for a null self or a null or empty descriptor; ERROR
// when the descriptor cannot be read or its locators cannot be asserted or removed.
DDS_ReturnCode_t DDS_DomainParticipant_add_peer(DDS_DomainParticipant *self, const char *peer_descriptor_string);
DDS_ReturnCode_t DDS_DomainParticipant_remove_peer(DDS_DomainParticipant *self, const char *peer_descriptor_string);

// The locators (at most 16) peer_desc_string names with the participant's transports, with the
// descriptor's port (0 when it gives none) and no per-index port, into locator_seq (grown when it
// owns its buffer). BAD_PARAMETER for a null argument or a descriptor that does not parse; ERROR
// when the locators cannot be determined or the sequence cannot hold them.
DDS_ReturnCode_t DDS_DomainParticipant_get_locator_from_peer_descriptorI(DDS_DomainParticipant *self,
                                                                         DDS_LocatorSeq *locator_seq,
                                                                         const char *peer_desc_string);

// Starts endpoint discovery with a remote participant that waits for it (endpoint discovery
// turned off in the discovery QoS); OK without effect when it already runs. BAD_PARAMETER when the
// handle is null, invalid or not a participant's; ERROR for a remote participant discovery does
// not know or that is ignored.
DDS_ReturnCode_t DDS_DomainParticipant_resume_endpoint_discovery(DDS_DomainParticipant *self,
                                                                 const DDS_InstanceHandle_t *remote_participant_handle);

// Marks the participant's liveliness as asserted now. NOT_ENABLED before enabling.
DDS_ReturnCode_t DDS_DomainParticipant_assert_liveliness(DDS_DomainParticipant *self);
