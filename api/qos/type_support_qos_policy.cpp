#include "api/base/api_log.h"
#include "api/qos/publication_qos_policies.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"
#include "presentation/participant/inter_participant_channel.h"
#include "presentation/participant/participant_core.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// Stores a known padding kind into *dst; any other is logged under method and leaves *dst alone.
DDS_ReturnCode_t storePaddingKind(DDS_Long kind, int32_t *dst, const char *method) {
  if (kind != DDS_ZERO_CDR_PADDING && kind != DDS_NOT_SET_CDR_PADDING && kind != DDS_AUTO_CDR_PADDING) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "cdr_padding_kind (unknown kind)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  *dst = kind;
  return DDS_RETCODE_OK;
}

}  // namespace

DDS_TypeSupportQosPolicy *DDS_TypeSupportQosPolicy_get_default(DDS_TypeSupportQosPolicy *self) {
  self->plugin_data = nullptr;
  self->cdr_padding_kind = DDS_AUTO_CDR_PADDING;
  return self;
}

DDS_TypeSupportQosPolicy *DDS_TypeSupportQosPolicy_copy(DDS_TypeSupportQosPolicy *self,
                                                        const DDS_TypeSupportQosPolicy *src) {
  self->plugin_data = src->plugin_data;
  self->cdr_padding_kind = src->cdr_padding_kind;
  return self;
}

DDS_Boolean DDS_TypeSupportQosPolicy_equals(const DDS_TypeSupportQosPolicy *left,
                                            const DDS_TypeSupportQosPolicy *right) {
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return left->plugin_data == right->plugin_data && left->cdr_padding_kind == right->cdr_padding_kind
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_ReturnCode_t DDS_TypeSupportQosPolicy_to_presentation_qos_policy(const DDS_TypeSupportQosPolicy *self,
                                                                     PRESTypeSupportQosPolicy *dst) {
  dst->pluginData = self->plugin_data;
  return storePaddingKind(self->cdr_padding_kind, &dst->cdrPaddingKind,
                          "DDS_TypeSupportQosPolicy_to_presentation_qos_policy");
}

DDS_ReturnCode_t DDS_TypeSupportQosPolicy_to_presentation_qos_policy(const DDS_TypeSupportQosPolicy *self,
                                                                     PRESParticipantProperty *dst) {
  dst->typeSupportPluginData = self->plugin_data;
  return storePaddingKind(self->cdr_padding_kind, &dst->typeSupportCdrPaddingKind,
                          "DDS_TypeSupportQosPolicy_to_presentation_qos_policy");
}

namespace {

DDS_ReturnCode_t readPaddingKind(DDS_TypeSupportQosPolicy *self, int32_t kind) {
  int32_t stored = self->cdr_padding_kind;
  const DDS_ReturnCode_t result =
      storePaddingKind(kind, &stored, "DDS_TypeSupportQosPolicy_from_presentation_qos_policy");
  self->cdr_padding_kind = static_cast<DDS_CdrPaddingKind>(stored);
  return result;
}

}  // namespace

DDS_ReturnCode_t DDS_TypeSupportQosPolicy_from_presentation_qos_policy(DDS_TypeSupportQosPolicy *self,
                                                                       const PRESTypeSupportQosPolicy *src) {
  self->plugin_data = src->pluginData;
  return readPaddingKind(self, src->cdrPaddingKind);
}

DDS_ReturnCode_t DDS_TypeSupportQosPolicy_from_presentation_qos_policy(DDS_TypeSupportQosPolicy *self,
                                                                       const PRESParticipantProperty *src) {
  self->plugin_data = src->typeSupportPluginData;
  return readPaddingKind(self, src->typeSupportCdrPaddingKind);
}

DDS_ReturnCode_t DDS_TypeSupportQosPolicy_to_liveliness_property(const DDS_TypeSupportQosPolicy *self,
                                                                 PRESInterParticipantProperty *dst) {
  return storePaddingKind(self->cdr_padding_kind, &dst->cdrPaddingKind,
                          "DDS_TypeSupportQosPolicy_to_liveliness_property");
}

DDS_ReturnCode_t DDS_TypeSupportQosPolicy_to_sedp_property(const DDS_TypeSupportQosPolicy *self,
                                                           DISCSimpleEndpointDiscoveryPluginProperty *dst) {
  static const char *const METHOD = "DDS_TypeSupportQosPolicy_to_sedp_property";
  int32_t kind = dst->publicationWriter.typeSupport.cdrPaddingKind;
  const DDS_ReturnCode_t result = storePaddingKind(self->cdr_padding_kind, &kind, METHOD);
  if (result != DDS_RETCODE_OK) return result;
  dst->publicationReader.typeSupport.cdrPaddingKind = kind;
  dst->subscriptionReader.typeSupport.cdrPaddingKind = kind;
  dst->publicationWriter.typeSupport.cdrPaddingKind = kind;
  dst->subscriptionWriter.typeSupport.cdrPaddingKind = kind;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_TypeSupportQosPolicy_to_spdp_property(const DDS_TypeSupportQosPolicy *self,
                                                           DISCSimpleParticipantDiscoveryPluginProperty *dst) {
  return storePaddingKind(self->cdr_padding_kind, &dst->cdrPaddingKind, "DDS_TypeSupportQosPolicy_to_spdp_property");
}
