// The two name/value pair types that travel inside data holders: a property (text value, the
// property QoS policy's own element, see dds_property.h) and a binary property (octet-sequence
// value). Both are extensible, unkeyed structures with the generated structure support: nine
// element operations and the plug-in support and plug-in operations of dds_generated_types.h.
// They have no plug-in record of their own; the data holder's operations call theirs.
//
// The propagate flag of both types is the property QoS policy's: these operations never read,
// write, serialize, print or copy it.
#pragma once

#include "korvane/dds_generated_types.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_property.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"

struct DDS_BinaryProperty_t {
  char *name;
  DDS_OctetSeq value;
  DDS_Boolean propagate;

  // A null name, an empty value and propagate 0; allocates nothing.
  DDS_BinaryProperty_t();
  // An independent copy (DDS_BinaryProperty_t_copy over a fresh sample); propagate is not copied.
  DDS_BinaryProperty_t(const DDS_BinaryProperty_t &src);
  // DDS_BinaryProperty_t_copy; its result is dropped.
  DDS_BinaryProperty_t &operator=(const DDS_BinaryProperty_t &src);
  // Releases the name and the value (DDS_BinaryProperty_t_finalize).
  ~DDS_BinaryProperty_t();
};

// Element operations. With allocate_memory set initialization makes empty strings (and an empty
// value of maximum 0), overwriting what the sample held; without it, existing strings are
// truncated to "" and the value's length set to 0. Copy copies name and value (a null source
// string fails) and stops at the first failure.
DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_Property_t);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_Property_t);
DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_BinaryProperty_t);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_BinaryProperty_t);

DDS_SEQUENCE_DECLARE(DDS_BinaryPropertySeq,
                     DDSHookedElementWithParams<DDS_BinaryProperty_t, &DDS_BinaryProperty_t_initialize_w_params,
                                                &DDS_BinaryProperty_t_copy, &DDS_BinaryProperty_t_finalize_w_params>);
