// The two readers of octet values: a text of comma-separated symbolic integers (one octet per
// item, its low 8 bits) into a fixed array or into an octet sequence. Policy-element handlers call
// them for a closing "value" member with the destination they chose; neither looks at the tag or
// at the QoS element's parse state.
#pragma once

#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// Longest text either reader accepts, in characters (one more is refused).
inline constexpr int DDS_XMLQOS_OCTET_TEXT_MAX_LENGTH = 2047;

// Fills the first length octets of array from the items. A text longer than 2047 characters is
// "octet array too long" (nothing stored); a bad item is "integer expected" and ends the reading
// with the octets before it stored; items past length are not read; fewer items than length is
// the internal error "unexpected array size", the octets read so far kept.
void DDS_XMLQos_onEndOctetArrayElement(DDS_XMLQos *self, DDS_Long length, DDS_Octet *array, const char *tag_name,
                                       const char *element_text, DDS_XMLContext *context);

// Replaces the sequence with exactly the items' octets (an empty text empties it, maximum 0). A
// text longer than 2047 characters ("octet sequence too long") or a bad item ("integer
// expected") leaves the sequence unchanged; a failed resize or copy is an internal error.
void DDS_XMLQos_onEndOctetSequenceElement(DDS_XMLQos *self, DDS_OctetSeq *sequence, const char *tag_name,
                                          const char *element_text, DDS_XMLContext *context);
