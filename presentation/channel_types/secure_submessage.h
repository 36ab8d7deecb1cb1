// The headers of the secure submessages (SEC_BODY, SEC_PREFIX, SEC_POSTFIX, SRTPS_PREFIX,
// SRTPS_POSTFIX) and of INFO_SRC, read and written inside byte buffers for security plug-ins, and
// the search for a submessage in a message.
//
// A submessage header is 4 octets: the id, the flags (bit 0 set: the length is little-endian) and
// the 16-bit length of the payload that follows. Every read needs 4 octets for a header and a
// payload that fits what remains of the buffer; anything less reads as 0 (malformed).
#pragma once

#include <cstdint>

#include "containers/buffer.h"

constexpr uint8_t PRES_SECURE_SUBMESSAGE_ID_SEC_BODY = 0x30;
constexpr uint8_t PRES_SECURE_SUBMESSAGE_ID_SEC_PREFIX = 0x31;
constexpr uint8_t PRES_SECURE_SUBMESSAGE_ID_SEC_POSTFIX = 0x32;
constexpr uint8_t PRES_SECURE_SUBMESSAGE_ID_SRTPS_PREFIX = 0x33;
constexpr uint8_t PRES_SECURE_SUBMESSAGE_ID_SRTPS_POSTFIX = 0x34;
constexpr uint8_t PRES_SECURE_SUBMESSAGE_ID_INFO_SRC = 0x0C;

// The header octets and the transformation identifier (kind and key id) of a prefix.
constexpr int32_t PRES_SECURE_SUBMESSAGE_HEADER_SIZE = 4;
constexpr int32_t PRES_SECURE_SUBMESSAGE_TRANSFORMATION_ID_SIZE = 8;
constexpr int32_t PRES_SECURE_SUBMESSAGE_INFO_SOURCE_SIZE = 24;

// Readers. message points at a submessage header and holds message->length valid octets. The
// result is the whole submessage's size (payload length + 4), or 0 for a wrong id, fewer than 4
// octets, a payload that passes the buffer or (prefix) a payload below 8 octets; the outs are
// written only on success. payload, when given, receives the payload's first octet and length.
int PRESSecureSubmessage_deserializeBody(REDABuffer *payload, const REDABuffer *message);
int PRESSecureSubmessage_deserializePostfix(REDABuffer *payload, const REDABuffer *message, uint8_t srtps);
// The 8 octets after the header go to transformationId (when given); the payload starts after them.
int PRESSecureSubmessage_deserializePrefix(uint8_t *transformationId, REDABuffer *payload, const REDABuffer *message,
                                           uint8_t srtps);
// The id (sign-extended), the flags and the length of the header at message; 4, or 0 when fewer
// than 4 octets are there (the outs are then not written).
int PRESSecureSubmessage_deserializeHeader(int32_t *id, uint8_t *flags, uint16_t *length, const REDABuffer *message);

// Writers, at buffer->pointer + buffer->length, which grows by the header and the payload length
// rounded up to a multiple of 4 (a prefix: the payload plus its 8 identifier octets, rounded). The
// length field is little-endian (flags 0x01). The payload octets are left to the caller, through
// payload (its first octet and the rounded length). A rounded length above 0xFFFF, which the
// 16-bit field cannot hold, is refused: nothing is written and payload is empty.
void PRESSecureSubmessage_serializeBody(REDABuffer *buffer, REDABuffer *payload, uint32_t payloadLength);
void PRESSecureSubmessage_serializePostfix(REDABuffer *buffer, REDABuffer *payload, uint32_t payloadLength,
                                           uint8_t srtps);
void PRESSecureSubmessage_serializePrefix(REDABuffer *buffer, REDABuffer *payload, const uint8_t *transformationKind,
                                          const uint8_t *transformationKeyId, uint32_t payloadLength, uint8_t srtps);

// Builds the 24-octet INFO_SRC at destination from the 20-octet RTPS message header: id 0x0C, flags
// 0x01, length 20, octets 4..7 zero, then the header's 16 octets from its offset 4. 24.
int PRESSecureSubmessage_serializeInfoSource(uint8_t *destination, const uint8_t *rtpsHeader);
// 1 when the 16 octets at offset 8 of the INFO_SRC equal the 16 at offset 4 of the header.
uint8_t PRESSecureSubmessage_infoSourceMatchesHeader(const uint8_t *infoSource, const uint8_t *rtpsHeader);

// Walks the submessages of message from its first one. When one's id, as a signed octet, equals
// wantedId, found is that submessage to the end of the message and the result its offset.
// Otherwise found stays empty (length 0, null) and the result is the offset where the walk ended:
// the message's length when its submessages fill it exactly, 0 for a malformed message (a header
// cut short or a payload passing the end). Callers tell success by found->pointer.
int32_t PRESSecureSubmessage_findSubmessage(REDABuffer *found, const REDABuffer *message, int32_t wantedId);
