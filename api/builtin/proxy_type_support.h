// The proxy type-support record and its base operations (declared in the public header); the user
// and DynamicData kinds that fill it live in api/base/proxy_type_support.h.
#pragma once

#include "api/base/api_log.h"
#include "korvane/dds_proxy_type_support.h"

// Heap type name of the record.
inline constexpr const char *DDS_PROXY_TYPE_SUPPORT_TYPE_NAME = "struct DDS_ProxyTypeSupport";
