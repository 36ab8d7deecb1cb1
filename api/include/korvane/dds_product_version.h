// The four-part version of the middleware, announced by participants in their discovery data.
#pragma once

#include "korvane/dds_types.h"

struct PRESProductVersion;

// Each part a signed octet.
struct DDS_ProductVersion_t {
  int8_t major;
  int8_t minor;
  int8_t release;
  int8_t revision;
};

// What "%d.%d.%d.%d" of four signed octets takes with its terminator.
inline constexpr DDS_Long DDS_PRODUCTVERSION_STRING_SIZE = 20;

// Stores the current version (5.3.0.0); returns version.
DDS_ProductVersion_t *DDS_ProductVersion_t_get_current(DDS_ProductVersion_t *version);
// Copies the four parts; returns self.
DDS_ProductVersion_t *DDS_ProductVersion_t_copy(DDS_ProductVersion_t *self, const DDS_ProductVersion_t *from);
// Both null true, one null false, else all four parts equal.
DDS_Boolean DDS_ProductVersion_t_equals(const DDS_ProductVersion_t *left, const DDS_ProductVersion_t *right);
// The four parts into or out of the presentation layer's form (same order); 0.
DDS_Long DDS_ProductVersion_t_to_presentationI(const DDS_ProductVersion_t *self, PRESProductVersion *dst);
DDS_Long DDS_ProductVersion_t_from_presentationI(DDS_ProductVersion_t *self, const PRESProductVersion *src);
// Writes "%d.%d.%d.%d" into text, which holds DDS_PRODUCTVERSION_STRING_SIZE characters; true.
DDS_Boolean DDS_ProductVersion_t_to_string(const DDS_ProductVersion_t *self, char *text);
