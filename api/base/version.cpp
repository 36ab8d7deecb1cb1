/*
 * Answers version queries for the API, the core and the product, as numbers and as build text. The
 * API's values are constants, and the core's build text is handed on as the core gives it. The
 * core version, the product version and the joined text are filled on first request, each behind
 * its own once flag, so concurrent first callers wait for a single filling and later ones just
 * read. Callers get pointers to shared storage and must not free them.
 */
#include <cstring>
#include <mutex>

#include "api/base/version.h"

#include "api/base/api_log.h"
#include "korvane/dds_version.h"
#include "netio/core_version.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t VERSION_GROUP = 0x78;
const QEXLogMessage kFailure_s = {QEXLog_makeId(M, VERSION_GROUP, 0x00), "!%s\n"};

constexpr const char *kApiBuildString = "ZOVAC_BUILD_5.3.0.0_20170622T204835Z_QEX_REL";
constexpr size_t kJoinedCapacity = ZOVA_CONFIG_VERSION_STRING_CAPACITY;
constexpr DDS_LibraryVersion_t kApiVersion{1, 8, 'a', 0};

// Filled once each; every caller gets the same storage afterwards.
DDS_LibraryVersion_t g_coreVersion;
DDS_ProductVersion_t g_productVersion;
char g_joined[kJoinedCapacity];
std::once_flag g_coreOnce;
std::once_flag g_productOnce;
std::once_flag g_joinedOnce;

// The core build text, a line feed and ours, cut at 511 characters with a report when either
// does not fit.
void joinBuildStrings(char *out, const char *core, const char *api) {
  const char *const METHOD_NAME = "ZOVA_Config_Version_to_string";
  const size_t coreLength = std::strlen(core);
  // A core text of 512 or more characters fills the buffer alone: 511 characters and the
  // terminator, with neither line feed nor API text.
  if (coreLength >= kJoinedCapacity) {
    std::memcpy(out, core, kJoinedCapacity - 1);
    out[kJoinedCapacity - 1] = '\0';
    DDSLog_error(DDS_SUBMODULE_MASK_CONFIG, METHOD_NAME, &kFailure_s, "core version string is too long");
    return;
  }
  std::memcpy(out, core, coreLength + 1);
  // Characters left beside the terminator. A core text of 500 leaves 11; the line feed takes one,
  // so 10 characters of the API text fit.
  size_t room = kJoinedCapacity - 1 - coreLength;
  size_t at = coreLength;
  // A core text of exactly 511 leaves no room: the line feed is dropped, nothing is taken from the
  // API text, and a non-empty one is reported below.
  if (room != 0) {
    out[at++] = '\n';
    --room;
  }
  const size_t apiLength = std::strlen(api);
  const size_t taken = apiLength < room ? apiLength : room;
  std::memcpy(out + at, api, taken);
  out[at + taken] = '\0';
  if (apiLength > room) {
    DDSLog_error(DDS_SUBMODULE_MASK_CONFIG, METHOD_NAME, &kFailure_s, "API version string is too long");
  }
}
}  // namespace

const DDS_LibraryVersion_t *ZOVA_Config_Version_get_api_version() {
  return &kApiVersion;
}

const DDS_LibraryVersion_t *ZOVA_Config_Version_get_core_version() {
  std::call_once(g_coreOnce, [] {
    const QEXCoreVersion *core = QEXCoreVersion_get();
    g_coreVersion.major = core->major;
    g_coreVersion.minor = core->minor;
    g_coreVersion.release = static_cast<DDS_Char>(core->release);
    g_coreVersion.build = core->revision;
  });
  return &g_coreVersion;
}

const DDS_ProductVersion_t *ZOVA_Config_Version_get_product_version() {
  std::call_once(g_productOnce, [] { DDS_ProductVersion_t_get_current(&g_productVersion); });
  return &g_productVersion;
}

const char *ZOVA_Config_Version_get_api_build_string() { return kApiBuildString; }

const char *ZOVA_Config_Version_get_core_build_string() { return QEXCoreVersion_getBuildString(); }

const char *ZOVA_Config_Version_to_string() {
  // Joining happens inside the once call, so a text that does not fit is reported on the first
  // request, not on each.
  std::call_once(g_joinedOnce, [] { joinBuildStrings(g_joined, QEXCoreVersion_getBuildString(), kApiBuildString); });
  return g_joined;
}

// The joining step on its own, so that tests can feed it texts that do not fit.
void ZOVA_Config_Version_joinI(char *out, const char *core, const char *api) { joinBuildStrings(out, core, api); }
