// Which build of the middleware is running: the function interface's and the core's library
// versions, the product version, and the two libraries' build texts.
#pragma once

#include "korvane/dds_product_version.h"
#include "korvane/dds_types.h"

// The version of one library.
struct DDS_LibraryVersion_t {
  DDS_Long major;
  DDS_Long minor;
  DDS_Char release;
  DDS_Long build;
};

// Each getter returns storage of its own that lives as long as the process; callers never free it,
// and every call returns the same pointer.
const DDS_LibraryVersion_t *ZOVA_Config_Version_get_api_version();
const DDS_LibraryVersion_t *ZOVA_Config_Version_get_core_version();
const DDS_ProductVersion_t *ZOVA_Config_Version_get_product_version();
const char *ZOVA_Config_Version_get_api_build_string();
const char *ZOVA_Config_Version_get_core_build_string();
// The core build text, a line feed and the function interface build text, at most 511 characters.
const char *ZOVA_Config_Version_to_string();
