// The parsed parts of stream-form type codes, shared by the accessors, the validator and the writer.
// Internal to the type representation.
#pragma once

#include <cstdint>

#include "types/type_code.h"

namespace korvane::types {

// The header and fixed fields of a stream-form type code. The stream is bounded by the type code's
// total length and left at the first member's length field (kinds with members) or after the last
// field parsed.
struct StreamTypeCode {
  QEXCdrStream stream;
  QEXCdrTCKind kind;
  uint32_t kindWord;                 // in the type code's own byte order, marker cleared
  const char *name;
  int32_t defaultIndex;
  const QEXCdrTypeCode *type;        // discriminator, base, element or aliased type
  int16_t modifier;
  uint8_t isPointer;
  uint32_t bound;
  uint32_t dimensionCount;
  QEXCdrStream dimensions;           // at the first dimension
  uint32_t memberCount;
};

// One member body, read in a stream bounded by the member's length.
struct StreamMember {
  QEXCdrStream stream;               // after the fields parsed (sparse: at the first representation)
  const char *name;
  uint8_t isPointer;
  int16_t bits;
  uint8_t flags;
  int16_t visibility;
  uint32_t labelCount;
  QEXCdrStream labels;               // at the first label
  int32_t ordinal;
  uint16_t representationCount;
  const QEXCdrTypeCode *type;
};

struct StreamRepresentation {
  uint16_t id;
  uint8_t isPointer;
  int16_t bits;
  const QEXCdrTypeCode *type;
};

bool isStreamForm(const QEXCdrTypeCode *self);
// Reads of a stream bounded by its window: aligned to their size, 0 when they do not fit.
int read1(QEXCdrStream *s, void *out);
int read2(QEXCdrStream *s, void *out);
int read4(QEXCdrStream *s, void *out);
// The nested type code at the next multiple of 4: must be in stream form and end inside the window.
const QEXCdrTypeCode *nestedTypeCode(QEXCdrStream *s, int32_t *total);
// The header of a stream at the type code's first byte (from QEXCdrTypeCode_initStreamReader).
int parseHeader(QEXCdrStream *s, StreamTypeCode *h);
int parseStream(const QEXCdrTypeCode *self, StreamTypeCode *h);
// Moves s past the next member and gives a copy bounded by that member, at its body.
int nextMember(QEXCdrStream *s, QEXCdrStream *member);
int parseMemberBody(QEXCdrTCKind owner, QEXCdrStream *member, StreamMember *m);
// Member i of a stream-form type code.
int streamMember(const QEXCdrTypeCode *self, int32_t memberIndex, StreamMember *m);
// Representation j of a sparse member whose stream is at its first representation.
int parseRepresentation(const QEXCdrStream *member, int32_t repIndex, StreamRepresentation *r);

}  // namespace korvane::types
