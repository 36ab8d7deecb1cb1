// The participant's locator lists: metatraffic and user-traffic, unicast and multicast, computed
// from the cached discovery and default_unicast policies over the installed transports, and their
// update after a change of the network interfaces.
#pragma once

#include "api/domain/participant_modules.h"
#include "korvane/dds_types.h"

// Recomputes the unicast and metatraffic multicast lists for participant_index (at most 16
// unicast locators of each kind), reserves their entry ports before the old ones are released,
// and hands the lists to the presentation participant. When an entry port cannot be reserved the
// update fails and the participant keeps the lists and entry ports it had. unused is ignored.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_update_participant_locatorsI(
    DDS_DomainParticipantPresentation *self, DDS_DomainParticipant *participant, DDS_Long participant_index,
    DDS_Long unused, REDAWorker *worker);
// The user-traffic multicast locators: those of metatraffic_multicast with the user multicast
// port. Only an entry port is reserved for them; they are never announced.
void DDS_DomainParticipantPresentation_get_usertraffic_multicast_locators(
    const DDS_DomainParticipantPresentation *self, PRESLocatorQosPolicy *usertraffic_multicast,
    const PRESLocatorQosPolicy *metatraffic_multicast);
