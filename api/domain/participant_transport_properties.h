// Transport property records from properties: the public operations and the allocation record
// (korvane/dds_transport_properties.h) and the log groups of this file's messages.
#pragma once

#include <cstdint>

#include "korvane/dds_transport_properties.h"

// Log groups of the transport property setup and of the custom transport loading.
constexpr uint32_t DDS_TRANSPORT_PROPERTY_LOG_GROUP = 0x84;
constexpr uint32_t DDS_CUSTOM_TRANSPORT_LOG_GROUP = 0x85;

// The function-interface module's submodule bit under which the setup logs.
constexpr uint32_t DDS_TRANSPORT_PROPERTY_SUBMODULE = 0x400;
