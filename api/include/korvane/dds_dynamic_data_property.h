// The settings of DynamicData samples: how a sample's buffer grows (DDS_DynamicDataProperty_t),
// and the type-level settings a DynamicData type support is made with
// (DDS_DynamicDataTypeProperty_t: the sample settings followed by the serialization settings of
// the type plug-in). Plain values: a copy is an assignment. Constructed records hold the defaults.
#pragma once

#include <type_traits>

#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_types.h"

// Growth settings of a sample's buffer, in bytes.
struct DDS_DynamicDataProperty_t {
  // Size of the first storage allocation; 0 allocates nothing up front.
  DDS_Long initial_count;
  // Largest storage size that may be requested; DDS_LENGTH_UNLIMITED (-1) for no limit.
  DDS_Long max_count;
  // Growth step; 0 makes the storage double.
  DDS_Long incremental_count;
  // Two words carried with the settings (copied with them, read by no operation).
  DDS_Boolean reserved_flag;
  DDS_Long reserved_value;

  constexpr DDS_DynamicDataProperty_t()
      : initial_count(0),
        max_count(DDS_LENGTH_UNLIMITED),
        incremental_count(1024),
        reserved_flag(DDS_BOOLEAN_TRUE),
        reserved_value(1) {}
};

// The default sample settings: {0, -1, 1024, true, 1}.
inline constexpr DDS_DynamicDataProperty_t DDS_DYNAMIC_DATA_DEFAULT_PROPERTY{};

// Serialization settings of the DynamicData type plug-in.
struct DDS_DynamicDataSerializationProperty_t {
  // Whether the 4-byte encapsulation header counts in the payload's alignment.
  DDS_Boolean alignment_includes_header;
  // Upper bound of the serialized size reported and of the buffers sized; all bits set: none.
  DDS_UnsignedLong max_size_serialized;
  // Buffer size of the samples the plug-in creates; all bits set: the largest.
  DDS_UnsignedLong min_size_serialized;
  // Whether a buffer grown past min_size_serialized is given up before the next sample is read.
  DDS_Boolean trim_to_size;
  // Whether readers may keep received samples in their serialized form.
  DDS_Boolean keep_serialized_form;

  constexpr DDS_DynamicDataSerializationProperty_t()
      : alignment_includes_header(DDS_BOOLEAN_FALSE),
        max_size_serialized(static_cast<DDS_UnsignedLong>(-1)),
        min_size_serialized(static_cast<DDS_UnsignedLong>(-1)),
        trim_to_size(DDS_BOOLEAN_FALSE),
        keep_serialized_form(DDS_BOOLEAN_FALSE) {}
};

// The settings a DynamicData type support is made with.
struct DDS_DynamicDataTypeProperty_t {
  DDS_DynamicDataProperty_t data;
  DDS_DynamicDataSerializationProperty_t serialization;
};

static_assert(std::is_standard_layout_v<DDS_DynamicDataTypeProperty_t> &&
              std::is_trivially_copyable_v<DDS_DynamicDataTypeProperty_t>);
