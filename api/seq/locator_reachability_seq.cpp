#include "api/seq/locator_reachability_seq.h"

DDS_SEQUENCE_DEFINE(DDS_LocatorReachabilityDataSeq);
