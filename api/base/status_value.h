// The value operations that every plain status record shares: _initialize gives the record its
// initial value (its default construction), _finalize releases nothing, _copy copies every field.
// Each reports a null self as the bad parameter "self" (and _copy a null source as "source")
// under the operation's own name and returns DDS_RETCODE_BAD_PARAMETER.
#pragma once

#include <cstdint>
#include <type_traits>

#include "api/base/api_log.h"
#include "korvane/dds_types.h"

namespace korvane::api {

template <class R>
DDS_ReturnCode_t plainStatusInitialize(R *self, uint32_t submodule, const char *method) {
  static_assert(std::is_trivially_copyable_v<R> && std::is_standard_layout_v<R>);
  DDSLog_checkParameter(submodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  *self = R{};
  return DDS_RETCODE_OK;
}

template <class R>
DDS_ReturnCode_t plainStatusFinalize(R *self, uint32_t submodule, const char *method) {
  DDSLog_checkParameter(submodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  return DDS_RETCODE_OK;
}

template <class R>
DDS_ReturnCode_t plainStatusCopy(R *self, const R *source, uint32_t submodule, const char *method) {
  DDSLog_checkParameter(submodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(submodule, method, source == nullptr, "source", return DDS_RETCODE_BAD_PARAMETER);
  *self = *source;
  return DDS_RETCODE_OK;
}

}  // namespace korvane::api

// Defines R_initialize, R_finalize and R_copy of a plain status record logging under SUBMODULE.
#define KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(R, SUBMODULE)                                  \
  DDS_ReturnCode_t R##_initialize(R *self) {                                                        \
    return korvane::api::plainStatusInitialize(self, (SUBMODULE), #R "_initialize");                \
  }                                                                                                 \
  DDS_ReturnCode_t R##_finalize(R *self) {                                                          \
    return korvane::api::plainStatusFinalize(self, (SUBMODULE), #R "_finalize");                    \
  }                                                                                                 \
  DDS_ReturnCode_t R##_copy(R *self, const R *source) {                                             \
    return korvane::api::plainStatusCopy(self, source, (SUBMODULE), #R "_copy");                    \
  }
