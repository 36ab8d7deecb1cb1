// Locator filters: a list of locators and the filter expression that picks the samples sent to
// them, as a writer announces its channels. The locator-filter policy holds them in a sequence;
// an element owns its locators and expression, so copies (construction, assignment, the
// sequence's get) are deep copies.
#pragma once

#include "korvane/dds_locator.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"

struct DDS_LocatorFilter_t {
  DDS_LocatorSeq locators;
  char *filter_expression;

  // No locators, no expression (DDS_LocatorFilter_t_initialize).
  DDS_LocatorFilter_t();
  // An independent copy (initialize, then DDS_LocatorFilter_t_copy).
  DDS_LocatorFilter_t(const DDS_LocatorFilter_t &src);
  // DDS_LocatorFilter_t_copy; a failed copy leaves what the copy left.
  DDS_LocatorFilter_t &operator=(const DDS_LocatorFilter_t &src);
  ~DDS_LocatorFilter_t();
};

// Empty owning locators, null expression.
void DDS_LocatorFilter_t_initialize(DDS_LocatorFilter_t *self);
// Releases the locators and the expression.
void DDS_LocatorFilter_t_finalize(DDS_LocatorFilter_t *self);
// The expression (a destination text at least as long is reused), then the locators. Null when
// either cannot be copied (a failed expression leaves the locators untouched).
DDS_LocatorFilter_t *DDS_LocatorFilter_t_copy(DDS_LocatorFilter_t *self, const DDS_LocatorFilter_t *src);
// Equal locators and expressions both null or byte-equal (a null expression differs from an
// empty one).
DDS_Boolean DDS_LocatorFilter_t_equals(const DDS_LocatorFilter_t *left, const DDS_LocatorFilter_t *right);

struct DDS_LocatorFilterSeq;
DDS_SEQUENCE_DECLARE(DDS_LocatorFilterSeq,
                     DDSHookedElement<DDS_LocatorFilter_t, &DDS_LocatorFilter_t_initialize, &DDS_LocatorFilter_t_copy,
                                      &DDS_LocatorFilter_t_finalize>);

// Both null: true; one null: false; else equal lengths and equal filters in order.
DDS_Boolean DDS_LocatorFilterSeq_equals(const DDS_LocatorFilterSeq *left, const DDS_LocatorFilterSeq *right);

// The locator-filter policy as its conversions read it: the filters, then the name of the filter
// class that evaluates their expressions.
struct DDS_LocatorFilterQosPolicy {
  DDS_LocatorFilterSeq locator_filters;
  char *filter_name = nullptr;

  DDS_LocatorFilterQosPolicy() = default;
  DDS_LocatorFilterQosPolicy(const DDS_LocatorFilterQosPolicy &) = delete;
  DDS_LocatorFilterQosPolicy &operator=(const DDS_LocatorFilterQosPolicy &) = delete;
};
