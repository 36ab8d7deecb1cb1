// The content filter of a reader on a content-filtered topic as discovery carries it: the names of
// the filtered topic, the related topic and the filter class, the expression and its parameters.
#pragma once

#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

struct DDS_ContentFilterProperty_t {
  char *content_filter_topic_name;
  char *related_topic_name;
  char *filter_class_name;
  char *filter_expression;
  DDS_StringSeq expression_parameters;

  // The empty property (DDS_ContentFilterProperty_t_initialize); allocates nothing.
  DDS_ContentFilterProperty_t();
  // Releases the texts and parameters (DDS_ContentFilterProperty_t_finalize).
  ~DDS_ContentFilterProperty_t();
  DDS_ContentFilterProperty_t(const DDS_ContentFilterProperty_t &) = delete;
  DDS_ContentFilterProperty_t &operator=(const DDS_ContentFilterProperty_t &) = delete;
};

// The four texts null, no parameters (an empty owning sequence).
void DDS_ContentFilterProperty_t_initialize(DDS_ContentFilterProperty_t *self);
// Frees the four texts (each set null) and finalizes the parameters; the sequence finalize's result.
DDS_Boolean DDS_ContentFilterProperty_t_finalize(DDS_ContentFilterProperty_t *self);
// Each text replaced by a copy of the source's (null for null) and the parameters copied; the
// destination, or null when a copy fails.
DDS_ContentFilterProperty_t *DDS_ContentFilterProperty_t_copy(DDS_ContentFilterProperty_t *self,
                                                              const DDS_ContentFilterProperty_t *src);
// Both null: true; one null: false; else each text the same pointer or two byte-equal texts, and
// equal parameters.
DDS_Boolean DDS_ContentFilterProperty_equals(const DDS_ContentFilterProperty_t *left,
                                             const DDS_ContentFilterProperty_t *right);

// ---------------------------------------------------------------------------------------------
// Type consistency
// ---------------------------------------------------------------------------------------------

enum DDS_TypeConsistencyKind : DDS_Long {
  DDS_DISALLOW_TYPE_COERCION = 0,
  DDS_ALLOW_TYPE_COERCION = 1,
};

struct DDS_TypeConsistencyEnforcementQosPolicy {
  DDS_TypeConsistencyKind kind;
};

// ALLOW_TYPE_COERCION.
void DDS_TypeConsistencyEnforcementQosPolicy_get_default(DDS_TypeConsistencyEnforcementQosPolicy *self);
// The same policy or equal kinds; a null policy never equals a present one.
DDS_Boolean DDS_TypeConsistencyEnforcementQosPolicy_equals(const DDS_TypeConsistencyEnforcementQosPolicy *left,
                                                           const DDS_TypeConsistencyEnforcementQosPolicy *right);

// ---------------------------------------------------------------------------------------------
// Service
// ---------------------------------------------------------------------------------------------

enum DDS_ServiceQosPolicyKind : DDS_Long {
  DDS_NO_SERVICE_QOS = 0,
  DDS_PERSISTENCE_SERVICE_QOS = 1,
  DDS_SOTRIM_SERVICE_QOS = 2,
  DDS_KAVELD_SERVICE_QOS = 3,
  DDS_DUNMAR_SERVICE_QOS = 4,
  DDS_FENTORI_SERVICE_QOS = 5,
  DDS_HOLVEK_SERVICE_QOS = 6,
};

struct DDS_ServiceQosPolicy {
  DDS_ServiceQosPolicyKind kind;
};

// NO_SERVICE_QOS.
void DDS_ServiceQosPolicy_get_default(DDS_ServiceQosPolicy *self);
DDS_ServiceQosPolicy *DDS_ServiceQosPolicy_copy(DDS_ServiceQosPolicy *self, const DDS_ServiceQosPolicy *src);
// Both null: true; one null: false; else equal kinds.
DDS_Boolean DDS_ServiceQosPolicy_equals(const DDS_ServiceQosPolicy *left, const DDS_ServiceQosPolicy *right);
