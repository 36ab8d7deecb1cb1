#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "api/base/api_log.h"
#include "korvane/dds_log.h"
#include "korvane/object_version.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_CONFIG;
constexpr const char *kCppBuild = "ZOVACPP_BUILD_5.3.0.0_20170622T204835Z_QEX_REL";

// The single object and the lock of its creation and deletion (not the global lock, which the
// participant factory's finalize_instance already holds when it deletes the object).
std::mutex g_instanceMutex;
ZOVAConfigVersion *g_instance = nullptr;

}  // namespace

ZOVAConfigVersion *ZOVAConfigVersion::get_instance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (g_instance == nullptr) {
    g_instance = new (std::nothrow) ZOVAConfigVersion();
  }
  return g_instance;
}

ZOVAConfigVersion::ZOVAConfigVersion() : cppVersion_{1, 8, 'a', 0}, text_{} {
  text_[0] = '\0';
  build_version_string();
}

ZOVAConfigVersion::~ZOVAConfigVersion() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (g_instance == this) {
    g_instance = nullptr;
  }
}

const DDS_ProductVersion_t &ZOVAConfigVersion::get_product_version() const {
  return *ZOVA_Config_Version_get_product_version();
}
const DDS_LibraryVersion_t &ZOVAConfigVersion::get_core_version() const {
  return *ZOVA_Config_Version_get_core_version();
}
const DDS_LibraryVersion_t &ZOVAConfigVersion::get_c_api_version() const {
  return *ZOVA_Config_Version_get_api_version();
}
const char *ZOVAConfigVersion::get_core_build_string() { return ZOVA_Config_Version_get_core_build_string(); }
const char *ZOVAConfigVersion::get_c_api_build_string() { return ZOVA_Config_Version_get_api_build_string(); }
const char *ZOVAConfigVersion::get_cpp_api_build_string() { return kCppBuild; }

void ZOVAConfigVersion::build_version_string() {
  static const char *const METHOD = "ZOVAConfigVersion::build_version_string";
  int32_t remaining = static_cast<int32_t>(sizeof text_) - 1;
  if (!ZOVAConfigVersion_concat(text_, ZOVA_Config_Version_to_string(), &remaining)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "core and C API version string too long");
    return;
  }
  if (remaining > 0) {
    std::strcat(text_, "\n");
    --remaining;
  }
  if (!ZOVAConfigVersion_concat(text_, kCppBuild, &remaining)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "C++ API version string too long");
  }
}

bool ZOVAConfigVersion_concat(char *text, const char *suffix, int32_t *remaining) {
  static const char *const METHOD = "ZOVAConfigVersion_concat";
  DDSLog_precondition(SUB, METHOD, remaining == 0 || *remaining < 0, return false);
  if (text == nullptr || suffix == nullptr) {
    return false;
  }
  const size_t length = std::strlen(suffix);
  const size_t room = static_cast<size_t>(*remaining);
  std::strncat(text, suffix, room);
  if (length <= room) {
    *remaining -= static_cast<int32_t>(length);
    return true;
  }
  DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "string is too long");
  std::printf("    Current string: %s\n", text);
  std::printf("    Required: %d; available: %d\n", static_cast<int>(length), static_cast<int>(*remaining));
  *remaining = 0;
  return false;
}
