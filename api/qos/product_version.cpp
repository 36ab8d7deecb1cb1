// The product version: copy, comparison, presentation form and text.
#include <cstdio>

#include "korvane/dds_product_version.h"
#include "presentation/values/pool_offsets.h"

DDS_ProductVersion_t *DDS_ProductVersion_t_get_current(DDS_ProductVersion_t *version) {
  if (version == nullptr) return nullptr;
  version->major = 5;
  version->minor = 3;
  version->release = 0;
  version->revision = 0;
  return version;
}

DDS_ProductVersion_t *DDS_ProductVersion_t_copy(DDS_ProductVersion_t *self, const DDS_ProductVersion_t *from) {
  // With a null source the target is returned unchanged, so the result alone does not show whether
  // a copy took place.
  if (self == nullptr || from == nullptr) return self;
  *self = *from;
  return self;
}

DDS_Boolean DDS_ProductVersion_t_equals(const DDS_ProductVersion_t *left, const DDS_ProductVersion_t *right) {
  // Two null pointers compare equal; one null and one version do not.
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  const bool equal = left->major == right->major && left->minor == right->minor && left->release == right->release &&
                     left->revision == right->revision;
  return equal ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Both pointers must be valid, as they are used without a test. The result is always 0.
DDS_Long DDS_ProductVersion_t_to_presentationI(const DDS_ProductVersion_t *self, PRESProductVersion *dst) {
  dst->major = self->major;
  dst->minor = self->minor;
  dst->release = self->release;
  dst->revision = self->revision;
  return 0;
}

DDS_Long DDS_ProductVersion_t_from_presentationI(DDS_ProductVersion_t *self, const PRESProductVersion *src) {
  self->major = src->major;
  self->minor = src->minor;
  self->release = src->release;
  self->revision = src->revision;
  return 0;
}

DDS_Boolean DDS_ProductVersion_t_to_string(const DDS_ProductVersion_t *self, char *text) {
  (void)snprintf(text, static_cast<size_t>(DDS_PRODUCTVERSION_STRING_SIZE), "%d.%d.%d.%d", self->major, self->minor,
                 self->release, self->revision);
  return DDS_BOOLEAN_TRUE;
}
