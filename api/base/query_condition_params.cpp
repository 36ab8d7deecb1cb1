#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <cstring>

#include "api/base/api_log.h"
#include "api/seq/string_seq.h"
#include "korvane/dds_query_condition_params.h"
#include "korvane/dds_string.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr DDS_UnsignedLong kAny = 0xFFFFu;
static_assert(std::is_standard_layout_v<DDS_QueryConditionParams> &&
              offsetof(DDS_QueryConditionParams, query_expression) == 16 &&
              offsetof(DDS_QueryConditionParams, query_parameters) == 24);

}  // namespace

DDS_Boolean DDS_QueryConditionParams_initialize(DDS_QueryConditionParams *self) {
  DDSLog_checkParameter(SUB, "DDS_QueryConditionParams_initialize", self == nullptr, "self",
                        return DDS_BOOLEAN_FALSE);
  self->sample_states = kAny;
  self->view_states = kAny;
  self->instance_states = kAny;
  self->stream_kinds = kAny;
  self->query_expression = nullptr;
  return DDS_StringSeq_initialize(&self->query_parameters);
}

void DDS_QueryConditionParams_finalize(DDS_QueryConditionParams *self) {
  DDSLog_checkParameter(SUB, "DDS_QueryConditionParams_finalize", self == nullptr, "self", return);
  DDS_String_free(self->query_expression);
  self->query_expression = nullptr;
  (void)DDS_StringSeq_finalize(&self->query_parameters);
}

DDS_Boolean DDS_QueryConditionParams_copy(DDS_QueryConditionParams *self, const DDS_QueryConditionParams *src) {
  static const char *const METHOD = "DDS_QueryConditionParams_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return DDS_BOOLEAN_FALSE);
  if (self == src) return DDS_BOOLEAN_TRUE;
  self->sample_states = src->sample_states;
  self->view_states = src->view_states;
  self->instance_states = src->instance_states;
  self->stream_kinds = src->stream_kinds;
  // A condition made without its expression or parameters would select other samples than asked.
  if (DDS_String_replace(&self->query_expression, src->query_expression) == nullptr &&
      src->query_expression != nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "query_expression");
    return DDS_BOOLEAN_FALSE;
  }
  if (DDS_StringSeq_copy(&self->query_parameters, &src->query_parameters) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "query_parameters");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_QueryConditionParams_equals(const DDS_QueryConditionParams *left,
                                            const DDS_QueryConditionParams *right) {
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  if (left->sample_states != right->sample_states || left->view_states != right->view_states ||
      left->instance_states != right->instance_states || left->stream_kinds != right->stream_kinds) {
    return DDS_BOOLEAN_FALSE;
  }
  const char *a = left->query_expression;
  const char *b = right->query_expression;
  if ((a == nullptr) != (b == nullptr)) return DDS_BOOLEAN_FALSE;
  if (a != nullptr && std::strcmp(a, b) != 0) return DDS_BOOLEAN_FALSE;
  // The comparison reads both parameter lists and changes neither.
  return DDS_StringSeq_equals(const_cast<DDS_StringSeq *>(&left->query_parameters),
                              const_cast<DDS_StringSeq *>(&right->query_parameters));
}

DDS_QueryConditionParams::DDS_QueryConditionParams()
    : sample_states(kAny),
      view_states(kAny),
      instance_states(kAny),
      stream_kinds(kAny),
      query_expression(nullptr),
      query_parameters() {
  (void)DDS_QueryConditionParams_initialize(this);
}

DDS_QueryConditionParams::~DDS_QueryConditionParams() { DDS_QueryConditionParams_finalize(this); }
