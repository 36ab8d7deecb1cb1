#include "presentation/channel_types/secure_submessage.h"

#include <cstring>

#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint64_t kMaxSubmessageLength = 0xFFFF;

struct Header {
  uint8_t id;
  uint8_t flags;
  uint16_t length;
};

// The header at p; the caller has checked that 4 octets are there.
Header readHeader(const uint8_t *p) {
  Header h;
  h.id = p[0];
  h.flags = p[1];
  h.length = (h.flags & 0x01) != 0 ? static_cast<uint16_t>(p[2] | (p[3] << 8))
                                   : static_cast<uint16_t>((p[2] << 8) | p[3]);
  return h;
}

// The octets a read may use: the buffer's length, none for a missing or negative one.
int64_t available(const REDABuffer *message) {
  if (message == nullptr || message->pointer == nullptr || message->length < 0) {
    return 0;
  }
  return message->length;
}

// The header of the submessage at message when it is wanted and its payload fits; 0 otherwise.
int readSubmessage(Header *h, const REDABuffer *message, uint8_t wantedId) {
  const int64_t n = available(message);
  if (n < PRES_SECURE_SUBMESSAGE_HEADER_SIZE) {
    return 0;
  }
  *h = readHeader(reinterpret_cast<const uint8_t *>(message->pointer));
  if (h->id != wantedId || n - PRES_SECURE_SUBMESSAGE_HEADER_SIZE < static_cast<int64_t>(h->length)) {
    return 0;
  }
  return 1;
}

void setPayload(REDABuffer *payload, char *pointer, int32_t length) {
  if (payload != nullptr) {
    payload->pointer = pointer;
    payload->length = length;
  }
}

// Writes a header of id with the little-endian length at the end of buffer and makes room for
// the rounded length after it. payloadOffset octets of the room (a prefix's identifier) precede
// the payload handed out. Nothing is written when the rounded length does not fit 16 bits.
char *writeSubmessage(const char *method, REDABuffer *buffer, REDABuffer *payload, uint8_t id, uint64_t length,
                      int32_t payloadOffset) {
  const uint64_t rounded = (length + 3) & ~static_cast<uint64_t>(3);
  setPayload(payload, nullptr, 0);
  PRES_precondition(SUB, method, buffer == nullptr || buffer->pointer == nullptr || buffer->length < 0,
                    "buffer == ((void *)0) || buffer->pointer == ((void *)0) || buffer->length < 0", return nullptr);
  PRES_precondition(SUB, method, rounded > kMaxSubmessageLength, "length > 0xFFFF", return nullptr);
  uint8_t *p = reinterpret_cast<uint8_t *>(buffer->pointer + buffer->length);
  p[0] = id;
  p[1] = 0x01;
  p[2] = static_cast<uint8_t>(rounded & 0xFF);
  p[3] = static_cast<uint8_t>(rounded >> 8);
  char *start = reinterpret_cast<char *>(p) + PRES_SECURE_SUBMESSAGE_HEADER_SIZE;
  buffer->length += PRES_SECURE_SUBMESSAGE_HEADER_SIZE + static_cast<int32_t>(rounded);
  setPayload(payload, start + payloadOffset, static_cast<int32_t>(rounded) - payloadOffset);
  return start;
}

}  // namespace

int PRESSecureSubmessage_deserializeBody(REDABuffer *payload, const REDABuffer *message) {
  Header h;
  if (!readSubmessage(&h, message, PRES_SECURE_SUBMESSAGE_ID_SEC_BODY)) {
    return 0;
  }
  setPayload(payload, message->pointer + PRES_SECURE_SUBMESSAGE_HEADER_SIZE, h.length);
  return h.length + PRES_SECURE_SUBMESSAGE_HEADER_SIZE;
}

int PRESSecureSubmessage_deserializePostfix(REDABuffer *payload, const REDABuffer *message, uint8_t srtps) {
  Header h;
  const uint8_t id = srtps ? PRES_SECURE_SUBMESSAGE_ID_SRTPS_POSTFIX : PRES_SECURE_SUBMESSAGE_ID_SEC_POSTFIX;
  if (!readSubmessage(&h, message, id)) {
    return 0;
  }
  setPayload(payload, message->pointer + PRES_SECURE_SUBMESSAGE_HEADER_SIZE, h.length);
  return h.length + PRES_SECURE_SUBMESSAGE_HEADER_SIZE;
}

int PRESSecureSubmessage_deserializePrefix(uint8_t *transformationId, REDABuffer *payload, const REDABuffer *message,
                                           uint8_t srtps) {
  Header h;
  const uint8_t id = srtps ? PRES_SECURE_SUBMESSAGE_ID_SRTPS_PREFIX : PRES_SECURE_SUBMESSAGE_ID_SEC_PREFIX;
  if (!readSubmessage(&h, message, id) || h.length < PRES_SECURE_SUBMESSAGE_TRANSFORMATION_ID_SIZE) {
    return 0;
  }
  char *start = message->pointer + PRES_SECURE_SUBMESSAGE_HEADER_SIZE;
  if (transformationId != nullptr) {
    memcpy(transformationId, start, PRES_SECURE_SUBMESSAGE_TRANSFORMATION_ID_SIZE);
  }
  setPayload(payload, start + PRES_SECURE_SUBMESSAGE_TRANSFORMATION_ID_SIZE,
             h.length - PRES_SECURE_SUBMESSAGE_TRANSFORMATION_ID_SIZE);
  return h.length + PRES_SECURE_SUBMESSAGE_HEADER_SIZE;
}

int PRESSecureSubmessage_deserializeHeader(int32_t *id, uint8_t *flags, uint16_t *length, const REDABuffer *message) {
  if (available(message) < PRES_SECURE_SUBMESSAGE_HEADER_SIZE) {
    return 0;
  }
  const Header h = readHeader(reinterpret_cast<const uint8_t *>(message->pointer));
  if (id != nullptr) *id = static_cast<int8_t>(h.id);
  if (flags != nullptr) *flags = h.flags;
  if (length != nullptr) *length = h.length;
  return PRES_SECURE_SUBMESSAGE_HEADER_SIZE;
}

void PRESSecureSubmessage_serializeBody(REDABuffer *buffer, REDABuffer *payload, uint32_t payloadLength) {
  writeSubmessage("PRESSecureSubmessage_serializeBody", buffer, payload, PRES_SECURE_SUBMESSAGE_ID_SEC_BODY,
                  payloadLength, 0);
}

void PRESSecureSubmessage_serializePostfix(REDABuffer *buffer, REDABuffer *payload, uint32_t payloadLength,
                                           uint8_t srtps) {
  writeSubmessage("PRESSecureSubmessage_serializePostfix", buffer, payload,
                  srtps ? PRES_SECURE_SUBMESSAGE_ID_SRTPS_POSTFIX : PRES_SECURE_SUBMESSAGE_ID_SEC_POSTFIX,
                  payloadLength, 0);
}

void PRESSecureSubmessage_serializePrefix(REDABuffer *buffer, REDABuffer *payload, const uint8_t *transformationKind,
                                          const uint8_t *transformationKeyId, uint32_t payloadLength, uint8_t srtps) {
  char *start = writeSubmessage(
      "PRESSecureSubmessage_serializePrefix", buffer, payload,
      srtps ? PRES_SECURE_SUBMESSAGE_ID_SRTPS_PREFIX : PRES_SECURE_SUBMESSAGE_ID_SEC_PREFIX,
      static_cast<uint64_t>(payloadLength) + PRES_SECURE_SUBMESSAGE_TRANSFORMATION_ID_SIZE,
      PRES_SECURE_SUBMESSAGE_TRANSFORMATION_ID_SIZE);
  if (start != nullptr) {
    memcpy(start, transformationKind, 4);
    memcpy(start + 4, transformationKeyId, 4);
  }
}

int PRESSecureSubmessage_serializeInfoSource(uint8_t *destination, const uint8_t *rtpsHeader) {
  destination[0] = PRES_SECURE_SUBMESSAGE_ID_INFO_SRC;
  destination[1] = 0x01;
  destination[2] = 20;
  destination[3] = 0;
  // The field after the header is unused in INFO_SRC and goes out as zeros.
  memset(destination + 4, 0, 4);
  memcpy(destination + 8, rtpsHeader + 4, 16);
  return PRES_SECURE_SUBMESSAGE_INFO_SOURCE_SIZE;
}

uint8_t PRESSecureSubmessage_infoSourceMatchesHeader(const uint8_t *infoSource, const uint8_t *rtpsHeader) {
  return memcmp(infoSource + 8, rtpsHeader + 4, 16) == 0 ? 1 : 0;
}

int32_t PRESSecureSubmessage_findSubmessage(REDABuffer *found, const REDABuffer *message, int32_t wantedId) {
  found->length = 0;
  found->pointer = nullptr;
  const int64_t total = available(message);
  int64_t offset = 0;
  do {
    const int64_t remaining = total - offset;
    if (remaining < PRES_SECURE_SUBMESSAGE_HEADER_SIZE) {
      return 0;
    }
    const Header h = readHeader(reinterpret_cast<const uint8_t *>(message->pointer + offset));
    if (static_cast<int8_t>(h.id) == wantedId) {
      found->pointer = message->pointer + offset;
      found->length = static_cast<int32_t>(remaining);
      return static_cast<int32_t>(offset);
    }
    if (remaining - PRES_SECURE_SUBMESSAGE_HEADER_SIZE < static_cast<int64_t>(h.length)) {
      return 0;
    }
    offset += PRES_SECURE_SUBMESSAGE_HEADER_SIZE + h.length;
  } while (offset < total);
  return static_cast<int32_t>(offset);
}
