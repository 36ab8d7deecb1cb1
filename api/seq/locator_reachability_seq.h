// The internal operations of the locator-reachability sequence.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_locator_reachability.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_LocatorReachabilityDataSeq);
