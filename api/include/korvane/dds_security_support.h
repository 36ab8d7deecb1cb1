// Small helpers for security plug-ins: a remote participant's vendor and version as
// authentication sees them, the validity of a sample hash, and the reading and writing of the
// secure submessages (SEC_BODY 0x30, SEC_PREFIX 0x31, SEC_POSTFIX 0x32, SRTPS_PREFIX 0x33,
// SRTPS_POSTFIX 0x34) and of INFO_SRC inside byte buffers, for a cryptography plug-in linked into
// the program.
//
// A buffer is a length and a pointer. The readers expect a submessage header at the pointer and
// take the length as the octets available; the writers write at pointer + length and grow the
// length by what they wrote. A header is the id, the flags (bit 0: little-endian length) and the
// 16-bit length of the body; the writers set the flags to 1 and round the body length up to a
// multiple of 4.
#pragma once

#include <stdint.h>

#include "korvane/containers/buffer.h"
#include "korvane/dds_product_version.h"
#include "korvane/dds_types.h"
#include "korvane/platform/sample_hash.h"

struct PRESTrustedParticipantInfo;

extern "C" {

// A remote participant's vendor id (most significant octet first) and product version.
struct DDS_TrustedParticipantInfo {
  DDS_Octet vendor_id[2];
  DDS_ProductVersion_t product_version;
};

typedef PRESSampleHash DDS_SampleHash_t;

// Copies the presentation layer's form into info.
void DDS_TrustedParticipantInfo_fromPresentationQosPolicy(DDS_TrustedParticipantInfo *info,
                                                          const PRESTrustedParticipantInfo *presentation_info);

// Whether hash holds a computed digest; false (after a precondition message) for a null hash.
DDS_Boolean DDS_SampleHash_is_valid(const DDS_SampleHash_t *hash);

// Readers: the whole submessage's size (body length + 4), or 0 when the submessage at buffer is
// not of the kind, is cut short, or (a prefix) has a body below 8 octets. body receives the
// body's first octet and its length.
int DDS_SecuritySubmessage_readBody(REDABuffer *body, const REDABuffer *buffer);
// SEC_POSTFIX, or SRTPS_POSTFIX when rtps is set.
int DDS_SecuritySubmessage_readPostfix(REDABuffer *body, const REDABuffer *buffer, DDS_Boolean rtps);
// SEC_PREFIX, or SRTPS_PREFIX when rtps is set: the first 8 body octets (transformation kind and
// key id) go to transformation_id; body is the rest.
int DDS_SecuritySubmessage_readPrefix(DDS_Octet *transformation_id, REDABuffer *body, const REDABuffer *buffer,
                                      DDS_Boolean rtps);
// The header at buffer: 4, or 0 when fewer than 4 octets are there.
int DDS_SecuritySubmessage_readHeader(DDS_Long *id, DDS_Octet *flags, DDS_UnsignedShort *length,
                                      const REDABuffer *buffer);

// Writers: a SEC_BODY header, then room for body_length octets (rounded up to 4) that body
// points at; the stream moves past both.
void DDS_SecuritySubmessage_writeBodyHeader(REDABuffer *stream, REDABuffer *body, DDS_UnsignedLong body_length);
// The 24-octet INFO_SRC for the 20-octet RTPS message header: id 0x0C, flags 1, length 20, four
// zero octets, then the header's version, vendor id and GUID prefix. 24.
int DDS_SecuritySubmessage_writeInfoSource(DDS_Octet *info_source, const DDS_Octet *rtps_header);
void DDS_SecuritySubmessage_writePostfixHeader(REDABuffer *stream, REDABuffer *body, DDS_UnsignedLong body_length,
                                               DDS_Boolean rtps);
// A prefix whose length counts the 4 + 4 given octets, which it writes; body is the room after.
void DDS_SecuritySubmessage_writePrefix(REDABuffer *stream, REDABuffer *body, const DDS_Octet *transformation_kind,
                                        const DDS_Octet *transformation_key_id, DDS_UnsignedLong body_length,
                                        DDS_Boolean rtps);

// The first submessage of buffer whose id is id: found is it up to the buffer's end and the result
// its offset. Without one, found stays empty and the result is where the walk ended (the
// buffer's length, or 0 for a malformed buffer).
DDS_Long DDS_SecuritySubmessage_find(REDABuffer *found, const REDABuffer *buffer, DDS_Long id);
// Whether the 16 octets after the INFO_SRC's first 8 equal octets 4 to 19 of the message header.
DDS_Boolean DDS_SecuritySubmessage_matchesMessageHeader(const DDS_Octet *info_source, const DDS_Octet *rtps_header);

}  // extern "C"
