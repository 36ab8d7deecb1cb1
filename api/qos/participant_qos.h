// The participant QoS operations the participant, its factory and the profiles use: the default
// QoS with the facts of the running process, copies with or without user data, the cross-policy
// checks and the comparisons a running participant makes.
#pragma once

#include "korvane/dds_participant_qos.h"

struct DDS_DomainParticipant;

// The default participant QoS, with the "dds.sys_info." properties of this process appended to
// property. Stops with the discovery default's code when it fails (the later members are then
// untouched), and with the add's code when a system-information property cannot be stored
// (property then holds its plain default); protocol is never touched. What each owning member held is released before its
// default. Callers pass an initialized QoS.
DDS_ReturnCode_t DDS_DomainParticipantQos_get_defaultI(DDS_DomainParticipantQos *self);
// Adds "dds.sys_info.hostname", "process_id", "username", "executable_filepath", "target",
// "creation_timestamp" and "execution_timestamp" (each propagated), leaving out any the system
// cannot tell. A property that could not be stored stops the call with the add's code (ERROR or
// OUT_OF_RESOURCES; the ones before it stay); a name already present is not a failure.
DDS_ReturnCode_t DDS_DomainParticipantQos_add_sys_info_propertiesI(DDS_PropertyQosPolicy *property);
// A deep copy; user_data only with copy_user_data set. ERROR naming the first member that cannot
// be copied.
DDS_ReturnCode_t DDS_DomainParticipantQos_copyI(DDS_DomainParticipantQos *out, const DDS_DomainParticipantQos *in,
                                                DDS_Boolean copy_user_data);
// The members' own checks and the rules between them; participant is the one whose QoS is being
// changed, null at creation and for the factory's default. The first failure is logged.
DDS_Boolean DDS_DomainParticipantQos_is_consistentI(const DDS_DomainParticipantQos *self,
                                                    const DDS_DomainParticipant *participant);
// The parts of resource_limits and discovery_config that discovery was made with.
DDS_Boolean DDS_DomainParticipantQos_is_discovery_qos_equal(const DDS_DomainParticipantQos *left,
                                                            const DDS_DomainParticipantQos *right);
// The parts of resource_limits and user_object that the publish/subscribe service was made with.
DDS_Boolean DDS_DomainParticipantQos_is_service_qos_equal(const DDS_DomainParticipantQos *requested,
                                                          const DDS_DomainParticipantQos *current);
// True when property holds "com.qex.serv.load_plugin", whatever its value.
DDS_Boolean DDS_DomainParticipantQos_is_service_enabledI(const DDS_DomainParticipantQos *self);
