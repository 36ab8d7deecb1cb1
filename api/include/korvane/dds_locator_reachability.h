// The locator reachability data: the locators a participant reports in its locator-reachability
// messages, carried in the body of a service request. A mutable type: on the wire a CDR parameter
// list of one member (id 0, the locator list) and the list end, written with the extended
// parameter header. It is not a topic type and has no plug-in record.
#pragma once

#include "korvane/cdr/endpoint_data.h"
#include "korvane/cdr/stream.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_allocation_params.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_LocatorReachabilityData {
  DDS_LocatorSeq locator_list;

  // An empty owning list; allocates nothing.
  DDS_LocatorReachabilityData();
  // An independent copy (DDS_LocatorReachabilityData_initialize, then DDS_LocatorReachabilityData_copy).
  DDS_LocatorReachabilityData(const DDS_LocatorReachabilityData &src);
  DDS_LocatorReachabilityData &operator=(const DDS_LocatorReachabilityData &src);
  // Releases the list (DDS_LocatorReachabilityData_finalize).
  ~DDS_LocatorReachabilityData();
};

DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_LocatorReachabilityData);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_LocatorReachabilityData);

DDS_SEQUENCE_DECLARE(DDS_LocatorReachabilityDataSeq,
                     DDSHookedElementWithParams<DDS_LocatorReachabilityData,
                                                &DDS_LocatorReachabilityData_initialize_w_params,
                                                &DDS_LocatorReachabilityData_copy,
                                                &DDS_LocatorReachabilityData_finalize_w_params>);
