// The internal operations of the locator-filter sequence and its conversions to and from the
// presentation layer's locator-filter property.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_locator_filter.h"

#include <cstdint>

struct PRESLocatorFilterQosProperty;
struct PRESLocatorFilterProperty;

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_LocatorFilterSeq);

// The sequence, which must be the locator_filters of a DDS_LocatorFilterQosPolicy (whose
// filter_name is read too), into one record per slot of its buffer (its maximum), the first
// length of them filled. The filter name and expressions are lent; the property owns only the
// record array (_data_buffer, the heap's array form), also after a failure. An empty sequence
// zeroes the property. ERROR when the array cannot be made, a filter has no expression, or its
// locators do not fit a record.
DDS_ReturnCode_t DDS_LocatorFilterSeq_to_presentation_sequence(const DDS_LocatorFilterSeq *self,
                                                               PRESLocatorFilterQosProperty *property);
// The property's filters into the sequence (the filter name is left alone). An owned sequence
// grows to the property's maximum; a contiguous loan receives the expression texts in its buffer
// behind the first length elements, so the lender must give room for them there. A
// discontiguous loan is refused. OK or ERROR.
DDS_ReturnCode_t DDS_LocatorFilterSeq_from_presentation_sequence(DDS_LocatorFilterSeq *self,
                                                                 const PRESLocatorFilterQosProperty *property);
// Prepares a property into which the presentation layer can copy up to count filters, each
// expression of at most expression_maximum characters: one aligned block holding the filter
// name's 256 bytes, the records and the expressions' room. ERROR when the block cannot be made or
// would exceed 32-bit sizes. The sequence is not used.
DDS_ReturnCode_t DDS_LocatorFilterSeq_setup_presentation_qosI(const DDS_LocatorFilterSeq *self,
                                                              PRESLocatorFilterQosProperty *property, DDS_Long count,
                                                              DDS_Long expression_maximum);
// Releases a property prepared by setup_presentation_qosI and zeroes it. Always OK.
DDS_ReturnCode_t DDS_LocatorFilterSeq_finalize_presentation_sequenceI(PRESLocatorFilterQosProperty *property);

// The conversion steps the locator-filter and channel-settings sequences share.
// No records, no filter name, no block.
void DDS_LocatorFilterSeq_zero_presentation_propertyI(PRESLocatorFilterQosProperty *property);
// One heap array of maximum records (a size beyond 32 bits is refused) as the property's block,
// length of them in use, the filter name lent. Null, after logging under method, when the array
// cannot be made; the property is then untouched.
PRESLocatorFilterProperty *DDS_LocatorFilterSeq_allocate_presentation_recordsI(PRESLocatorFilterQosProperty *property,
                                                                              uint32_t maximum, uint32_t length,
                                                                              char *filter_name, const char *method);
// Lends the expression, its terminator counted, to the record.
void DDS_LocatorFilterSeq_lend_expressionI(PRESLocatorFilterProperty *record, char *expression);
// Frees an element's expression and clears it.
void DDS_LocatorFilterSeq_free_expressionI(char **expression);
// An element copy's expression step: a null source clears the destination, a destination text at
// least as long is reused, else a fresh copy. False when that copy cannot be made.
bool DDS_LocatorFilterSeq_copy_expressionI(char **dst, const char *src);
// Both null or byte-equal (a null expression differs from an empty one).
DDS_Boolean DDS_LocatorFilterSeq_expressions_equalI(const char *left, const char *right);
