// The internal operations of the content-filter property, the type-consistency policy and the
// service policy: checks and conversions to and from the presentation layer.
#pragma once

#include "korvane/dds_content_filter_property.h"
#include "korvane/dds_type_object.h"
#include "presentation/values/filter_property.h"
#include "presentation/values/qos_policy.h"

// The four texts into the presentation property's own text buffers (which the caller sized), the
// parameters packed into its parameter area. OK; BAD_PARAMETER for a null argument; ERROR for a
// missing buffer.
DDS_ReturnCode_t DDS_ContentFilterProperty_to_presentation_qos_policy(const DDS_ContentFilterProperty_t *self,
                                                                      PRESContentFilterProperty *dst);
// The texts into the property's own buffers (the caller sized them); the packed parameters into
// the caller's parameter buffer of parameter_buffer_length octets, the elements of
// expression_parameters (a lent buffer: nothing is duplicated) pointing into it. OUT_OF_RESOURCES,
// with nothing written, when the parameters do not fit that buffer.
DDS_ReturnCode_t DDS_ContentFilterProperty_from_presentation_qos_policy(DDS_ContentFilterProperty_t *self,
                                                                        const PRESContentFilterProperty *src,
                                                                        char *parameter_buffer,
                                                                        DDS_Long parameter_buffer_length);
// Heap copies of every text and parameter.
DDS_ReturnCode_t DDS_ContentFilterProperty_from_presentation_qos_policy_w_alloc(DDS_ContentFilterProperty_t *self,
                                                                                const PRESContentFilterProperty *src);
// Packs the four texts and the parameters, each with its terminator, into the one buffer of
// maximum_length octets that content_filter_topic_name points at; every text and parameter
// element then points at its copy. OUT_OF_RESOURCES, with nothing written past the buffer, when
// they do not fit.
DDS_ReturnCode_t DDS_ContentFilterProperty_from_presentation_qos_policy_w_loansI(DDS_ContentFilterProperty_t *self,
                                                                                 const PRESContentFilterProperty *src,
                                                                                 DDS_Long maximum_length);

// Kind 0 or 1; otherwise logged.
// Whether a writer's and a reader's types may match under the policy: when either TypeObject is
// missing the two type names must be equal (a missing name equals only a missing name); else,
// with DISALLOW_TYPE_COERCION, the two TypeObjects must be equal, and with any other kind the
// first must be assignable from the second.
DDS_Boolean DDS_TypeConsistencyEnforcementQosPolicy_is_type_consistentI(
    const DDS_TypeConsistencyEnforcementQosPolicy *self, const char *firstTypeName, const DDS_TypeObject *firstTypeObject,
    const char *secondTypeName, const DDS_TypeObject *secondTypeObject);
// The debug print: the label line, then the kind as the enumeration "DDS_TypeConsistencyKind" one
// level deeper (a null policy prints NULL under the label).
void DDS_TypeConsistencyEnforcementQosPolicy_print(const DDS_TypeConsistencyEnforcementQosPolicy *self,
                                                   const char *label, int indent);
DDS_Boolean DDS_TypeConsistencyEnforcementQosPolicy_is_consistentI(const DDS_TypeConsistencyEnforcementQosPolicy *self);
// Kind 0 or 1 copied (OK); any other logged, BAD_PARAMETER.
DDS_ReturnCode_t DDS_TypeConsistencyEnforcementQosPolicy_to_presentation_qos_policy(
    const DDS_TypeConsistencyEnforcementQosPolicy *self, PRESTypeConsistencyEnforcementQosPolicy *dst);
DDS_ReturnCode_t DDS_TypeConsistencyEnforcementQosPolicy_from_presentation_qos_policy(
    DDS_TypeConsistencyEnforcementQosPolicy *self, const PRESTypeConsistencyEnforcementQosPolicy *src);

struct QEXXMLSaveContext;
// The element "type_consistency" with its kind's name. An unknown kind is logged, sets dst's
// failed flag and leaves the element open.
void DDS_TypeConsistencyEnforcementQosPolicy_save(const DDS_TypeConsistencyEnforcementQosPolicy *self,
                                                  const DDS_TypeConsistencyEnforcementQosPolicy *base,
                                                  QEXXMLSaveContext *dst);

// Kinds 0 to 7 copied unchanged (OK); any other logged, BAD_PARAMETER, the output untouched.
DDS_ReturnCode_t DDS_ServiceQosPolicy_to_presentation_service_kind(DDS_Long kind, int32_t *presentation_kind);
DDS_ReturnCode_t DDS_ServiceQosPolicy_from_presentation_service_kind(DDS_ServiceQosPolicyKind *kind,
                                                                     int32_t presentation_kind);
DDS_ReturnCode_t DDS_ServiceQosPolicy_to_presentation_qos_policy(const DDS_ServiceQosPolicy *self,
                                                                 PRESServiceQosPolicy *dst);
DDS_ReturnCode_t DDS_ServiceQosPolicy_from_presentation_qos_policy(DDS_ServiceQosPolicy *self,
                                                                   const PRESServiceQosPolicy *src);
