// The data and partition policies at the boundary to the presentation layer. The data policies
// lend their buffer: the presentation sequence points at the policy's own octets, and reading
// back from a twin that still points there copies nothing. The partition names travel as one
// text joined with ','.
#pragma once

#include "korvane/dds_data_qos.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/value_types.h"

// Lends the value's buffer, maximum and length to dst (all zero without a buffer); copies nothing.
DDS_ReturnCode_t DDS_UserDataQosPolicy_to_presentation_qos_policy(DDS_UserDataQosPolicy *self, PRESSequenceOctet *dst);
// Nothing when src still points at the value's buffer with its maximum and length; else copies
// src's octets without growing (1, "buffer not large enough", when they do not fit).
int DDS_UserDataQosPolicy_from_presentation_qos_policy(DDS_UserDataQosPolicy *self, const PRESSequenceOctet *src);
// Grows the value to hold maximum octets (1 after "ERROR: Failed to set %s" when it cannot,
// leaving dst untouched), then lends it to dst.
int DDS_UserDataQosPolicy_setup_presentation_policyI(DDS_UserDataQosPolicy *self, PRESSequenceOctet *dst,
                                                     DDS_Long maximum);
int DDS_UserDataQosPolicy_ensure_maximumI(DDS_UserDataQosPolicy *self, DDS_Long maximum);

DDS_ReturnCode_t DDS_TopicDataQosPolicy_to_presentation_qos_policy(DDS_TopicDataQosPolicy *self,
                                                                   PRESSequenceOctet *dst);
int DDS_TopicDataQosPolicy_from_presentation_qos_policy(DDS_TopicDataQosPolicy *self, const PRESSequenceOctet *src);
int DDS_TopicDataQosPolicy_setup_presentation_policyI(DDS_TopicDataQosPolicy *self, PRESSequenceOctet *dst,
                                                      DDS_Long maximum);
int DDS_TopicDataQosPolicy_ensure_maximumI(DDS_TopicDataQosPolicy *self, DDS_Long maximum);

DDS_ReturnCode_t DDS_GroupDataQosPolicy_to_presentation_qos_policy(DDS_GroupDataQosPolicy *self,
                                                                   PRESSequenceOctet *dst);
int DDS_GroupDataQosPolicy_from_presentation_qos_policy(DDS_GroupDataQosPolicy *self, const PRESSequenceOctet *src);
int DDS_GroupDataQosPolicy_setup_presentation_policyI(DDS_GroupDataQosPolicy *self, PRESSequenceOctet *dst,
                                                      DDS_Long maximum);
int DDS_GroupDataQosPolicy_ensure_maximumI(DDS_GroupDataQosPolicy *self, DDS_Long maximum);

// Joins the names with ',' into dst's buffer of dst->_maximum bytes. 3 for a null name, 5 when the
// text and its terminator do not fit; on failure dst holds the empty text (after "ERROR: Failed to
// set %s").
DDS_ReturnCode_t DDS_PartitionQosPolicy_to_presentation_policy(DDS_PartitionQosPolicy *self,
                                                               PRESPartitionQosPolicy *dst);
// The names of src's text (none for an empty one), in owned storage.
DDS_ReturnCode_t DDS_PartitionQosPolicy_from_presentation_qos_policy(DDS_PartitionQosPolicy *self,
                                                                     const PRESPartitionQosPolicy *src);
// The names of src's text without allocating: elements (length, maximum) are lent to the
// sequence, the text is copied into characters (characters_size bytes) and split there in place.
// 1 when the loan is refused, the text with its terminator does not fit characters, src's length
// lies outside its buffer, or the text has more names than length; else 0 with the sequence's
// length the number of names. The caller keeps both buffers and later returns the loan.
int DDS_PartitionQosPolicy_from_presentation_qos_policy_w_loansI(DDS_PartitionQosPolicy *self,
                                                                 const PRESPartitionQosPolicy *src, char **elements,
                                                                 DDS_Long length, DDS_Long maximum, char *characters,
                                                                 DDS_UnsignedLong characters_size);
