// The internal operations of the service-request sequence.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_service_request.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_ServiceRequestSeq);
