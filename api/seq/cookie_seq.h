// The internal operations of the cookie sequence.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_cookie.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_CookieSeq);
