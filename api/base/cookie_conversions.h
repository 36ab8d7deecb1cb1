// The cookie at the boundary to the presentation layer.
#pragma once

#include "korvane/dds_cookie.h"
#include "presentation/values/value_types.h"

// Describes the cookie's octets to dst without copying them.
void DDS_Cookie_to_presentation_cookieI(DDS_Cookie_t *self, PRESSequenceOctet *dst);
// Lends src's octets to the cookie (it then owns none): 0, or 1 when the loan is refused (the
// cookie holds a buffer of its own, or src breaks the loan rules). The caller gives them back with
// DDS_OctetSeq_unloan before the cookie is finalized.
int DDS_Cookie_from_presentation_cookieI(DDS_Cookie_t *self, const PRESSequenceOctet *src);
