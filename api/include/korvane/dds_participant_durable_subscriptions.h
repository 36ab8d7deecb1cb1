// Durable subscriptions of a participant: an endpoint group (a role name and a quorum) announced
// on a topic through the participant's internal "DDSVirtualSubscription" topic, whose writer, topic
// and publisher the participant makes on first need. The instance's key is the MD5 digest of the
// role name's characters, so one role name is one instance whatever its topic and quorum.
#pragma once

#include "korvane/dds_endpoint_group.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;

// Writes the group's role name, quorum and topic_name under the role name's key. BAD_PARAMETER for
// a null self, group, role name ("group") or topic_name; ERROR when the entity lock or the
// writer's creation fails; else the write's result (ERROR for a name the sample cannot carry: more
// than 255 characters).
DDS_ReturnCode_t DDS_DomainParticipant_register_durable_subscription(DDS_DomainParticipant *self,
                                                                     const DDS_EndpointGroup_t *group,
                                                                     const char *topic_name);
// Disposes the instance of the group's role name (registered or not); the same checks, then the
// dispose's result.
DDS_ReturnCode_t DDS_DomainParticipant_delete_durable_subscription(DDS_DomainParticipant *self,
                                                                   const DDS_EndpointGroup_t *group);
