// DDS_StdStringSeq: a sequence of standard strings. Unlike DDS_StringSeq, whose elements are
// character pointers, every element owns its text and copies it on assignment:
// DDS_StdStringSeq_get(seq, i) returns an independent copy, DDS_StdStringSeq_get_reference(seq, i)
// and the element accessors the string in place.
#pragma once

#include <string>

#include "korvane/object_sequence.h"

DDS_SEQUENCE_DECLARE(DDS_StdStringSeq, DDSObjectElement<std::string>);
