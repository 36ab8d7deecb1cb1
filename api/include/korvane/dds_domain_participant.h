// The domain participant as applications see it: an opaque entity and the operations that read
// it.
#pragma once

#include "korvane/dds_types.h"

// A domain's number: which domain a participant is in.
typedef DDS_Long DDS_DomainId_t;

struct DDS_DomainParticipant;

// The domain the participant was created in; 0 for a null participant ("ERROR: Bad parameter").
DDS_DomainId_t DDS_DomainParticipant_get_domain_id(const DDS_DomainParticipant *self);
