// The internal operations of the locator sequence, and its conversions to and from the
// presentation layer's locator list.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_locator.h"
#include "presentation/values/value_types.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_LocatorSeq);

DDS_ReturnCode_t DDS_LocatorSeq_ensure_maximumI(DDS_LocatorSeq *self, DDS_Long n);
// The presentation list's locators into the sequence, whose maximum must already hold them; the
// sequence's length becomes the list's count (0 for an empty list) and each locator's
// encapsulation list exactly the entry's ids. OK, BAD_PARAMETER (null argument, a list or an entry
// holding more than its room), or ERROR after the message.
DDS_ReturnCode_t DDS_LocatorSeq_from_presentation_qos_policy(DDS_LocatorSeq *self, const PRESLocatorQosPolicy *src);
// The sequence's locators into the presentation list, which has room for capacity of them (never
// more than its array holds). BAD_PARAMETER, with dst untouched, for a null argument, more
// locators than the room, or a locator with more encapsulation ids than a presentation locator
// holds; ERROR for a missing element.
DDS_ReturnCode_t DDS_LocatorSeq_to_presentation_qos_policy(const DDS_LocatorSeq *self, PRESLocatorQosPolicy *dst,
                                                           DDS_Long capacity);
