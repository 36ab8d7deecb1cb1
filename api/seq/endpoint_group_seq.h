// The internal operations of the endpoint-group sequence.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_endpoint_group.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_EndpointGroupSeq);
