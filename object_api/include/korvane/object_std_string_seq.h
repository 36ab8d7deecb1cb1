// DDS_StdStringSeq: a sequence of standard strings. Unlike DDS_StringSeq, whose elements are
// character pointers, every element owns its text and copies it on assignment; get returns an
// independent copy, get_reference and the element accessors the string in place.
#pragma once

#include <string>

#include "korvane/object_sequence.h"

DDS_SEQUENCE_DECLARE(DDS_StdStringSeq, DDSObjectElement<std::string>);
