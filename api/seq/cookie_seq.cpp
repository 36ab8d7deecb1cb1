/*
 * Defines the cookie sequence's operations through the shared sequence macro.
 */
#include "api/seq/cookie_seq.h"

DDS_SEQUENCE_DEFINE(DDS_CookieSeq);
