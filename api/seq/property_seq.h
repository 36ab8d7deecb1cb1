// The internal operations of the property sequence: its element functions, the prefix copy and
// the conversions to and from the presentation layer's property list.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_property.h"
#include "presentation/values/property.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_PropertySeq);

// Sets a property string to text: a buffer at least as long as text is reused in place, else it is
// replaced by a duplicate; a null text frees it. False (and a null string) when the duplicate
// cannot be allocated.
bool DDS_PropertySeq_fill_stringI(char **target, const char *text);
// Null name and value, propagate 0; gives the property.
DDS_Property_t *DDS_PropertySeq_initialize_propertyI(DDS_Property_t *property);
// Frees name and value and sets them null; propagate is kept.
void DDS_PropertySeq_finalize_propertyI(DDS_Property_t *property);
// Copies name, value and propagate. A target string at least as long as the source's is reused in
// place, else it is replaced by a duplicate; a missing source string leaves the target's missing
// (freed). Null when a string cannot be allocated: a failed name leaves the target's name null and
// its value as it was, a failed value leaves both null.
DDS_Property_t *DDS_PropertySeq_copy_propertyI(DDS_Property_t *dst, const DDS_Property_t *src);
// As DDS_PropertySeq_copy_propertyI with the source name's leading prefix cut off. Null, with the
// target untouched, for a null prefix or a name that does not begin with the prefix (compared
// ignoring the case of letters when ignore_case is set); an empty prefix matches every name.
DDS_Property_t *DDS_PropertySeq_copy_property_without_prefixI(DDS_Property_t *dst, const DDS_Property_t *src,
                                                              const char *prefix, DDS_Boolean ignore_case);

// Lends the sequence's properties to policy: an entry array as large as the sequence's maximum
// (the holder frees it with QEXOsapiHeap_freeArray), the first length entries pointing at the
// sequence's own strings, no string area. An empty sequence gives no array. OK, or ERROR with
// the policy untouched when the array cannot be allocated.
DDS_ReturnCode_t DDS_PropertySeq_to_presentation_sequence(const DDS_PropertySeq *self, PRESPropertyQosPolicy *policy);
// Prepares policy to receive up to count properties whose strings take string_bytes octets in
// all: one block holding the entry array and, right after it, the string area. OK, or ERROR with
// the policy untouched when the block cannot be allocated (or its size not represented).
DDS_ReturnCode_t DDS_PropertySeq_setup_presentation_qosI(PRESPropertyQosPolicy *policy, DDS_Long count,
                                                         DDS_Long string_bytes);
// Releases the block of DDS_PropertySeq_setup_presentation_qosI and zeroes every count; a second
// call finds nothing to free. OK.
DDS_ReturnCode_t DDS_PropertySeq_finalize_presentation_sequenceI(PRESPropertyQosPolicy *policy);
// Copies the policy's properties into the sequence (strings duplicated). A sequence that is a view
// of this very policy is left as it is. A lent buffer takes as many as it holds (warning "pruning
// properties"); an owned one grows to the policy's maximum. ERROR when the sequence cannot hold
// them or a string cannot be copied; the length then counts only the properties copied whole.
DDS_ReturnCode_t DDS_PropertySeq_from_presentation_sequence(DDS_PropertySeq *self, const PRESPropertyQosPolicy *policy);
// Makes the sequence a view of the policy's entries, copying nothing: whatever it held is
// forgotten, and it borrows the policy's array (has_ownership false), so finalize and growth are
// refused. The holder drops the view with DDS_PropertySeq_unloan; it must not outlive the policy.
void DDS_PropertySeq_from_presentation_sequence_no_copy(DDS_PropertySeq *self, PRESPropertyQosPolicy *policy);
