// Building one participant: its identity (the RTPS GUID prefix), its clocks, its thread
// factories, and its modules brought up in a fixed order. A failure on the way takes down what
// was made, in reverse order, and leaves nothing behind.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_qos.h"
#include "platform/clock.h"
#include "platform/thread_factory.h"

struct DDS_DomainParticipantGlobals;

// The property names the two clocks are chosen by.
extern const char *const DDS_PARTICIPANT_INTERNAL_CLOCK_PROPERTY;  // "dds.clock.internal_clock"
extern const char *const DDS_PARTICIPANT_EXTERNAL_CLOCK_PROPERTY;  // "dds.clock.external_clock"

// The first available clock named in a comma-separated list ("monotonic", "realtime", "system",
// blanks around a name ignored, unknown names skipped); null when none is.
QEXClock *DDS_DomainParticipant_get_clockI(DDS_DomainParticipantGlobals *globals, const char *value);
// The clock the property names; the globals' system clock when the property is absent.
QEXClock *DDS_DomainParticipant_get_internal_clockI(const DDS_DomainParticipantQos *qos,
                                                   DDS_DomainParticipantGlobals *globals);
QEXClock *DDS_DomainParticipant_get_external_clockI(const DDS_DomainParticipantQos *qos,
                                                   DDS_DomainParticipantGlobals *globals);

// The GUID's host, application and instance words and the participant number the QoS's
// wire_protocol gives with the generator of the globals; false after the message naming the word
// that could not be formed.
struct DDS_DomainParticipantGuidPrefix {
  DDS_UnsignedLong hostId;
  DDS_UnsignedLong appId;
  DDS_UnsignedLong instanceId;
  // The participant index when numberIsIndex, else ((appId & 0xFFFFFF) << 8) | instanceId.
  DDS_Long number;
  DDS_Boolean numberIsIndex;
};
bool DDS_DomainParticipant_compute_guid_prefixI(const DDS_DomainParticipantQos *qos,
                                                DDS_DomainParticipantGlobals *globals,
                                                DDS_DomainParticipantGuidPrefix *prefix);

// Builds the participant, disabled, with all its modules; null after the failing step's message,
// with everything made on the way taken down. qos is complete and checked; listener may be null;
// factory_database_value (may be null) is told when the database's cleanup thread starts and ends;
// each thread factory may be null (the adapter of the factory's thread factory takes its place).
DDS_DomainParticipant *DDS_DomainParticipant_createI(DDS_DomainParticipantFactory *factory, DDS_DomainId_t domain_id,
                                                     const DDS_DomainParticipantQos *qos,
                                                     const DDS_DomainParticipantListener *listener,
                                                     DDS_StatusMask mask, DDS_DomainParticipantGlobals *globals,
                                                     const COMMENDActiveFacadeThreadListener *factory_database_value,
                                                     QEXOsapiThreadFactory *thread_factory_1,
                                                     QEXOsapiThreadFactory *thread_factory_2,
                                                     QEXOsapiThreadFactory *thread_factory_3,
                                                     QEXOsapiThreadFactory *thread_factory_4);

// The presentation participant's forwarders to the loaded security plug-ins (made with the
// security hooks); null while they are not available.
const PRESSecurityForwarder *DDS_DomainParticipantTrustPlugins_get_security_forwarderI();

// The factory's creation path: checks, the factory's creation hooks, the participant, its
// built-in topics, types and filters, listing and monitoring. needs_enabling (may be null)
// receives the factory QoS's autoenable_created_entities. The participant is returned disabled.
DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant_disabledI(
    DDS_DomainParticipantFactory *self, DDS_Boolean *needs_enabling, DDS_DomainId_t domain_id,
    const DDS_DomainParticipantQos *qos, const DDS_DomainParticipantListener *listener, DDS_StatusMask mask,
    QEXOsapiThreadFactory *thread_factory_1, QEXOsapiThreadFactory *thread_factory_2,
    QEXOsapiThreadFactory *thread_factory_3, QEXOsapiThreadFactory *thread_factory_4, DDS_Boolean register_types,
    DDS_Boolean register_filters);

// Unlists participant (called by the participant's destruction); a participant not listed
// leaves the list as it is. OK, or ERROR when the factory mutex could not be taken or given.
DDS_ReturnCode_t DDS_DomainParticipantFactory_remove_participant_node(DDS_DomainParticipantFactory *self,
                                                                      DDS_DomainParticipant *participant);
