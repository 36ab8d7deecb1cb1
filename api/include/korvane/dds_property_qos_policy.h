// The property policy: an ordered list of name/value properties, each with a propagate flag (a
// propagated property travels with the entity's discovery data). Every "dds." configuration
// property reaches the middleware through it. The helper operations add, replace, find, remove
// and extract properties; with them a name is unique within a policy. The policy owns its list
// and every name and value in it.
#pragma once

#include "korvane/dds_property.h"
#include "korvane/dds_types.h"
#include "korvane/xml/save_context.h"

struct DDS_PropertyQosPolicy {
  DDS_PropertySeq value;

  // The default: an empty list (DDS_PropertyQosPolicy_initialize); allocates nothing.
  DDS_PropertyQosPolicy();
  // Releases every property (DDS_PropertyQosPolicy_finalize).
  ~DDS_PropertyQosPolicy();
  // A deep copy (DDS_PropertyQosPolicy_copy); a failed copy leaves the policy as the copy left it.
  DDS_PropertyQosPolicy &operator=(const DDS_PropertyQosPolicy &src);
  DDS_PropertyQosPolicy(const DDS_PropertyQosPolicy &) = delete;
};

// An empty, owning list.
void DDS_PropertyQosPolicy_initialize(DDS_PropertyQosPolicy *self);
void DDS_PropertyQosPolicy_get_default(DDS_PropertyQosPolicy *self);
// Releases an owned list with all its properties; a list that borrows its buffer is only emptied,
// the buffer left to its lender.
void DDS_PropertyQosPolicy_finalize(DDS_PropertyQosPolicy *self);
// Deep copy; self, or null on failure.
DDS_PropertyQosPolicy *DDS_PropertyQosPolicy_copy(DDS_PropertyQosPolicy *self, const DDS_PropertyQosPolicy *src);
// Both null: true; one null: false; else DDS_PropertySeq_equals of the lists with the flag.
DDS_Boolean DDS_PropertyQosPolicy_equals(const DDS_PropertyQosPolicy *left, const DDS_PropertyQosPolicy *right,
                                         DDS_Boolean ignore_unpropagated);
// The list as XML: a "property" element holding a "value" block with one "element" (its "name" and
// "value", and "propagate" when it is set) per property that has both; the whole list is written.
// When the list is not what reading those entries into the base's list gives (an emptied list, or
// one that dropped or moved entries of the base), the element carries inherit="false" and
// replaces the base's list; without a base it never does. Otherwise nothing for an empty list.
// Nothing for a context that has failed.
void DDS_PropertyQosPolicy_save(const DDS_PropertyQosPolicy *self, const DDS_PropertyQosPolicy *base,
                                QEXXMLSaveContext *dst);

// Appends a property. BAD_PARAMETER for a null argument, PRECONDITION_NOT_MET when the name is
// already there, OUT_OF_RESOURCES when a string cannot be allocated, ERROR when the list cannot
// grow; on every failure the list is as it was.
DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_add_property(DDS_PropertyQosPolicy *policy, const char *name,
                                                          const char *value, DDS_Boolean propagate);
// Replaces the value and flag of the property of that name in its place, or appends it. A value
// that cannot be allocated gives OUT_OF_RESOURCES: a replaced property keeps its old value, an
// appended one is removed again.
DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_assert_property(DDS_PropertyQosPolicy *policy, const char *name,
                                                             const char *value, DDS_Boolean propagate);
// The two above with the pointer written as text ("%p", the whole address) as the value and
// propagate false.
DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_add_pointer_property(DDS_PropertyQosPolicy *policy, const char *name,
                                                                  const void *pointer);
DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_assert_pointer_property(DDS_PropertyQosPolicy *policy,
                                                                     const char *name, const void *pointer);
// Removes the first property of that name; the later ones move up in order. PRECONDITION_NOT_MET,
// without a message, when there is none.
DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_remove_property(DDS_PropertyQosPolicy *policy, const char *name);
// The first property of that name (case-sensitive), inside the list: valid until the list
// changes. Null when there is none.
DDS_Property_t *DDS_PropertyQosPolicyHelper_lookup_property(DDS_PropertyQosPolicy *policy, const char *name);
// The property named "<prefix>.<name>"; with a null prefix the one named name.
DDS_Property_t *DDS_PropertyQosPolicyHelper_lookup_property_with_prefix(DDS_PropertyQosPolicy *policy,
                                                                        const char *prefix, const char *name);
// The number of properties; -1 for a null policy.
DDS_Long DDS_PropertyQosPolicyHelper_get_number_of_properties(const DDS_PropertyQosPolicy *policy);
// Copies into properties every property whose name begins with name_prefix (an empty prefix
// matches all), whole names kept. An owning target grows to the policy's maximum; a borrowing one
// takes what it holds and the rest gives OUT_OF_RESOURCES, with the copies made so far kept.
DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_get_properties(const DDS_PropertyQosPolicy *policy,
                                                            DDS_PropertySeq *properties, const char *name_prefix);
// As get_properties with the prefix cut off the copied names (matched ignoring the case of
// letters when ignore_case is set), then one more property named "prefix" whose value is the
// prefix. Gives the result of the copy, or OUT_OF_RESOURCES when "prefix" could not be added.
DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_get_properties_without_prefix(const DDS_PropertyQosPolicy *policy,
                                                                           DDS_PropertySeq *properties,
                                                                           const char *name_prefix,
                                                                           DDS_Boolean ignore_case);
