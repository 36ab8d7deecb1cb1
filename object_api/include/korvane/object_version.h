// Which build of the middleware is running, for the object interface: the product version, the
// three libraries' version records and build identifiers, and one text naming the three builds.
//
// Ownership: there is at most one ZOVAConfigVersion in the process. get_instance makes it on
// first use and returns the same object until the participant factory's finalize_instance
// deletes it; the next get_instance makes a new one. Applications never delete it themselves. The
// records and texts it returns live as long as the object (the build identifiers and function
// interface records as long as the process).
#pragma once

#include <cstdint>

#include "korvane/dds_product_version.h"
#include "korvane/dds_types.h"
#include "korvane/dds_version.h"

class ZOVAConfigVersion {
 public:
  // The single object, null when it cannot be made. Safe from any thread.
  static ZOVAConfigVersion *get_instance();

  const DDS_ProductVersion_t &get_product_version() const;
  const DDS_LibraryVersion_t &get_core_version() const;
  const DDS_LibraryVersion_t &get_c_api_version() const;
  const DDS_LibraryVersion_t &get_cpp_api_version() const { return cppVersion_; }
  static const char *get_core_build_string();
  static const char *get_c_api_build_string();
  static const char *get_cpp_api_build_string();
  // The three build identifiers, one per line, without a final line break.
  const char *to_string() const { return text_; }

  ZOVAConfigVersion(const ZOVAConfigVersion &) = delete;
  ZOVAConfigVersion &operator=(const ZOVAConfigVersion &) = delete;
  // Called by the participant factory's finalize_instance; the next get_instance makes a new one.
  virtual ~ZOVAConfigVersion();

 private:
  ZOVAConfigVersion();
  void build_version_string();

  DDS_LibraryVersion_t cppVersion_;
  char text_[512];
};

// Appends at most *remaining characters of suffix to text (terminated, with room for them) and
// takes the length from *remaining; false, with *remaining 0, when suffix had to be cut (the cut
// is logged and reported on the standard output), and false for a null or negative room.
bool ZOVAConfigVersion_concat(char *text, const char *suffix, int32_t *remaining);
