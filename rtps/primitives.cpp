#include "rtps/primitives.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "rtps/guid.h"
#include "rtps/rtps_log.h"

namespace {

constexpr uint32_t SUB = MIGLog_SUBMODULE_RTPS;

uint32_t padTo(uint32_t alignment, uint32_t n) { return (n - (alignment % n)) % n; }

inline uint32_t load32(const char *p, int swap) { return MIGRtps_read32(p, MIGRtps_isLittleEndian(swap)); }
inline uint16_t load16(const char *p, int swap) { return MIGRtps_read16(p, MIGRtps_isLittleEndian(swap)); }

// One aligned 32-bit value in the stream's order.
int read4Aligned(QEXCdrStream *stream, void *out) {
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    return 0;
  }
  QEXCdrStream_deserialize4ByteFast(stream, out);
  return 1;
}

int write4Aligned(QEXCdrStream *stream, const void *in) {
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    return 0;
  }
  QEXCdrStream_serialize4ByteFast(stream, in);
  return 1;
}

int readOctets(QEXCdrStream *stream, void *out, int32_t n) {
  if (!QEXCdrStream_checkSize(stream, n)) {
    return 0;
  }
  memcpy(out, stream->_currentPosition, static_cast<size_t>(n));
  stream->_currentPosition += n;
  return 1;
}

int writeOctets(QEXCdrStream *stream, const void *in, int32_t n) {
  if (!QEXCdrStream_checkSize(stream, n)) {
    return 0;
  }
  memcpy(stream->_currentPosition, in, static_cast<size_t>(n));
  stream->_currentPosition += n;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Raw-cursor readers
// ---------------------------------------------------------------------------------------------
int MIGRtps_deserializeUnsignedLong(uint32_t *value, const char **cursor, int needByteSwap) {
  MIG_precondition(SUB, "MIGRtps_deserializeUnsignedLong", value == nullptr || cursor == nullptr || *cursor == nullptr,
                   return 0);
  *value = load32(*cursor, needByteSwap);
  *cursor += 4;
  return 1;
}

int MIGRtps_deserializeUnsignedShort(uint16_t *value, const char **cursor, int needByteSwap) {
  MIG_precondition(SUB, "MIGRtps_deserializeUnsignedShort",
                   value == nullptr || cursor == nullptr || *cursor == nullptr, return 0);
  *value = load16(*cursor, needByteSwap);
  *cursor += 2;
  return 1;
}

int MIGRtpsEpoch_deserialize(MIGRtpsEpoch *epoch, const char **cursor, int needByteSwap) {
  MIG_precondition(SUB, "MIGRtpsEpoch_deserialize", epoch == nullptr || cursor == nullptr || *cursor == nullptr,
                   return 0);
  *epoch = load32(*cursor, needByteSwap);
  *cursor += 4;
  return 1;
}

int MIGRtpsSequenceNumber_deserialize(REDASequenceNumber *sn, const char **cursor, int needByteSwap) {
  MIG_precondition(SUB, "MIGRtpsSequenceNumber_deserialize", sn == nullptr || cursor == nullptr || *cursor == nullptr,
                   return 0);
  sn->high = static_cast<int32_t>(load32(*cursor, needByteSwap));
  sn->low = load32(*cursor + 4, needByteSwap);
  *cursor += 8;
  return 1;
}

int32_t MIGRtpsSequenceNumber_getDistance(const REDASequenceNumber *a, const REDASequenceNumber *b) {
  MIG_precondition(SUB, "MIGRtpsSequenceNumber_getDistance", a == nullptr || b == nullptr, return -1);
  const REDASequenceNumber *big = a;
  const REDASequenceNumber *small = b;
  if (REDASequenceNumber_compare(*a, *b) < 0) {
    big = b;
    small = a;
  }
  uint32_t low = big->low - small->low;
  int64_t high = static_cast<int64_t>(big->high) - static_cast<int64_t>(small->high);
  if (low > big->low) {
    --high;  // the low subtraction borrowed
  }
  if (high > 0 || low > 0x7FFFFFFFu) {
    return 0x7FFFFFFF;
  }
  return static_cast<int32_t>(low);
}

// ---------------------------------------------------------------------------------------------
// Parameter values
// ---------------------------------------------------------------------------------------------
int MIGRtps_deserializeOctetPair(void *, uint16_t *value, QEXCdrStream *stream, int, int, void *) {
  MIG_precondition(SUB, "MIGRtps_deserializeOctetPair", value == nullptr || stream == nullptr, return 0);
  unsigned char b[2];
  if (!readOctets(stream, b, 2)) {
    return 0;
  }
  *value = static_cast<uint16_t>((b[0] << 8) | b[1]);
  return 1;
}

uint32_t MIGRtps_getOctetPairMaxSizeSerialized(uint32_t) { return 2; }

int MIGRtps_serializeOctetPair(void *, const uint16_t *value, QEXCdrStream *stream, int, QEXEncapsulationId, int,
                               void *) {
  MIG_precondition(SUB, "MIGRtps_serializeOctetPair", value == nullptr || stream == nullptr, return 0);
  const unsigned char b[2] = {static_cast<unsigned char>(*value >> 8), static_cast<unsigned char>(*value)};
  return writeOctets(stream, b, 2);
}

int MIGRtps_deserializeIpv4Address(void *, ZOVA_Transport_Address *address, QEXCdrStream *stream, int, int,
                                   void *) {
  MIG_precondition(SUB, "MIGRtps_deserializeIpv4Address", address == nullptr || stream == nullptr, return 0);
  uint32_t v = 0;
  if (!read4Aligned(stream, &v)) {
    return 0;
  }
  memset(address->network_ordered_value, 0, 12);
  MIGRtps_writeBigEndian32(reinterpret_cast<char *>(address->network_ordered_value + 12), v);
  return 1;
}

uint32_t MIGRtps_getIpv4AddressMaxSizeSerialized(uint32_t currentAlignment) {
  return padTo(currentAlignment, 4) + 4;
}

int MIGRtps_serializeIpv4Address(void *, const ZOVA_Transport_Address *address, QEXCdrStream *stream, int,
                                 QEXEncapsulationId, int, void *) {
  MIG_precondition(SUB, "MIGRtps_serializeIpv4Address", address == nullptr || stream == nullptr, return 0);
  uint32_t v = MIGRtps_readBigEndian32(reinterpret_cast<const char *>(address->network_ordered_value + 12));
  return write4Aligned(stream, &v);
}

int MIGRtps_deserializeLocator(void *, QEXNetioLocator *locator, QEXCdrStream *stream, int, int, void *) {
  MIG_precondition(SUB, "MIGRtps_deserializeLocator", locator == nullptr || stream == nullptr, return 0);
  int32_t kind = 0;
  uint32_t port = 0;
  if (!read4Aligned(stream, &kind) || !read4Aligned(stream, &port)) {
    return 0;
  }
  ZOVA_Transport_Address address;
  if (!readOctets(stream, address.network_ordered_value, 16)) {
    return 0;
  }
  locator->kind = kind;
  locator->port = port;
  locator->address = address;
  return 1;
}

uint32_t MIGRtps_getLocatorMaxSizeSerialized(uint32_t currentAlignment) {
  uint32_t a = currentAlignment;
  a += padTo(a, 4) + 4;   // kind
  a += padTo(a, 4) + 20;  // port and address
  return a - currentAlignment;
}

int MIGRtps_serializeLocator(void *, const QEXNetioLocator *locator, QEXCdrStream *stream, int, QEXEncapsulationId,
                             int, void *) {
  MIG_precondition(SUB, "MIGRtps_serializeLocator", locator == nullptr || stream == nullptr, return 0);
  return write4Aligned(stream, &locator->kind) && write4Aligned(stream, &locator->port) &&
         writeOctets(stream, locator->address.network_ordered_value, 16);
}

int MIGRtps_deserializeLocatorWithEncapsulations(void *arg, QEXNetioLocator *locator, QEXCdrStream *stream, int, int,
                                                 void *) {
  MIG_precondition(SUB, "MIGRtps_deserializeLocatorWithEncapsulations", locator == nullptr || stream == nullptr,
                   return 0);
  if (!MIGRtps_deserializeLocator(arg, locator, stream)) {
    return 0;
  }
  uint32_t count = 0;
  if (!read4Aligned(stream, &count) || count > QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX) {
    return 0;
  }
  if (!QEXCdrStream_checkSize(stream, static_cast<int32_t>(2 * count))) {
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    QEXCdrStream_deserialize2ByteFast(stream, &locator->encapsulation[i]);
  }
  locator->encapsulationCount = count;
  return 1;
}

uint32_t MIGRtps_getLocatorWithEncapsulationsMaxSizeSerialized(uint32_t currentAlignment) {
  uint32_t a = currentAlignment + MIGRtps_getLocatorMaxSizeSerialized(currentAlignment);
  a += padTo(a, 4) + 4;
  a += padTo(a, 2) + 2 * QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX;
  return a - currentAlignment;
}

int MIGRtps_serializeLocatorWithEncapsulations(void *arg, const QEXNetioLocator *locator, QEXCdrStream *stream, int,
                                               QEXEncapsulationId, int, void *) {
  MIG_precondition(SUB, "MIGRtps_serializeLocatorWithEncapsulations", locator == nullptr || stream == nullptr,
                   return 0);
  MIG_precondition(SUB, "MIGRtps_serializeLocatorWithEncapsulations",
                   locator->encapsulationCount > QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX, return 0);
  if (!MIGRtps_serializeLocator(arg, locator, stream)) {
    return 0;
  }
  if (locator->encapsulationCount == 0) {
    return 1;
  }
  if (!write4Aligned(stream, &locator->encapsulationCount) ||
      !QEXCdrStream_checkSize(stream, static_cast<int32_t>(2 * locator->encapsulationCount))) {
    return 0;
  }
  for (uint32_t i = 0; i < locator->encapsulationCount; ++i) {
    QEXCdrStream_serialize2ByteFast(stream, &locator->encapsulation[i]);
  }
  return 1;
}

int MIGRtps_skipIpv6Locator(void *, QEXCdrStream *stream, int skipEncapsulation, int skipSample, void *) {
  MIG_precondition(SUB, "MIGRtps_skipIpv6Locator", stream == nullptr || skipEncapsulation != 0 || skipSample == 0,
                   return 0);
  for (int i = 0; i < 2; ++i) {
    if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
      return 0;
    }
    QEXCdrStream_skipNByteFast(stream, 4);
  }
  if (!QEXCdrStream_checkSize(stream, 16)) {
    return 0;
  }
  QEXCdrStream_skipNByteFast(stream, 16);
  return 1;
}

int MIGRtps_deserializeBoolean(void *, int32_t *value, QEXCdrStream *stream, int, int, void *) {
  MIG_precondition(SUB, "MIGRtps_deserializeBoolean", value == nullptr || stream == nullptr, return 0);
  unsigned char b = 0;
  if (!readOctets(stream, &b, 1)) {
    return 0;
  }
  *value = (b == 1) ? 1 : 0;
  return 1;
}

uint32_t MIGRtps_getBooleanMaxSizeSerialized(uint32_t) { return 1; }

int MIGRtps_serializeBoolean(void *, const int32_t *value, QEXCdrStream *stream, int, QEXEncapsulationId, int,
                             void *) {
  MIG_precondition(SUB, "MIGRtps_serializeBoolean", value == nullptr || stream == nullptr, return 0);
  const unsigned char b = (*value == 1) ? 1 : 0;
  return writeOctets(stream, &b, 1);
}

int MIGRtps_deserializeTime(void *, QEXNtpTime *time, QEXCdrStream *stream, int, int, void *) {
  MIG_precondition(SUB, "MIGRtps_deserializeTime", time == nullptr || stream == nullptr, return 0);
  return read4Aligned(stream, &time->sec) && read4Aligned(stream, &time->frac);
}

uint32_t MIGRtps_getTimeMaxSizeSerialized(uint32_t currentAlignment) {
  uint32_t a = currentAlignment;
  a += padTo(a, 4) + 4;
  a += padTo(a, 4) + 4;
  return a - currentAlignment;
}

int MIGRtps_serializeTime(void *, const QEXNtpTime *time, QEXCdrStream *stream, int, QEXEncapsulationId, int,
                          void *) {
  MIG_precondition(SUB, "MIGRtps_serializeTime", time == nullptr || stream == nullptr, return 0);
  return write4Aligned(stream, &time->sec) && write4Aligned(stream, &time->frac);
}

int MIGRtps_deserializeSequenceNumberValue(void *, REDASequenceNumber *sn, QEXCdrStream *stream, int, int, void *) {
  MIG_precondition(SUB, "MIGRtps_deserializeSequenceNumberValue", sn == nullptr || stream == nullptr, return 0);
  return read4Aligned(stream, &sn->high) && read4Aligned(stream, &sn->low);
}

uint32_t MIGRtps_getSequenceNumberValueMaxSizeSerialized(uint32_t currentAlignment) {
  return MIGRtps_getTimeMaxSizeSerialized(currentAlignment);
}

int MIGRtps_serializeSequenceNumberValue(void *, const REDASequenceNumber *sn, QEXCdrStream *stream, int,
                                         QEXEncapsulationId, int, void *) {
  MIG_precondition(SUB, "MIGRtps_serializeSequenceNumberValue", sn == nullptr || stream == nullptr, return 0);
  return write4Aligned(stream, &sn->high) && write4Aligned(stream, &sn->low);
}

int MIGRtpsStatusInfo_deserialize(void *, MIGRtpsStatusInfo *value, QEXCdrStream *stream, int, int, void *) {
  MIG_precondition(SUB, "MIGRtpsStatusInfo_deserialize", value == nullptr || stream == nullptr, return 0);
  char b[4];
  if (!readOctets(stream, b, 4)) {
    return 0;
  }
  *value = MIGRtps_readBigEndian32(b);
  return 1;
}

int MIGRtpsStatusInfo_serialize(void *, const MIGRtpsStatusInfo *value, QEXCdrStream *stream, int,
                                QEXEncapsulationId, int, void *) {
  MIG_precondition(SUB, "MIGRtpsStatusInfo_serialize", value == nullptr || stream == nullptr, return 0);
  char b[4];
  MIGRtps_writeBigEndian32(b, *value);
  return writeOctets(stream, b, 4);
}

int MIGRtps_deserializeKeyHash(void *, MIGRtpsKeyHash *keyHash, QEXCdrStream *stream, int, int, void *) {
  MIG_precondition(SUB, "MIGRtps_deserializeKeyHash", keyHash == nullptr || stream == nullptr, return 0);
  keyHash->length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  return readOctets(stream, keyHash->value, MIG_RTPS_KEY_HASH_MAX_LENGTH);
}

int MIGRtps_serializeKeyHash(void *, const MIGRtpsKeyHash *keyHash, QEXCdrStream *stream, int, QEXEncapsulationId,
                             int, void *) {
  MIG_precondition(SUB, "MIGRtps_serializeKeyHash",
                   keyHash == nullptr || stream == nullptr || keyHash->length != MIG_RTPS_KEY_HASH_MAX_LENGTH,
                   return 0);
  return writeOctets(stream, keyHash->value, MIG_RTPS_KEY_HASH_MAX_LENGTH);
}

// ---------------------------------------------------------------------------------------------
// Key hashes
// ---------------------------------------------------------------------------------------------
void MIGRtpsKeyHash_toNetworkOrder(MIGRtpsKeyHash *destination, const MIGRtpsKeyHash *source) {
  memmove(destination->value, source->value, sizeof(destination->value));
  destination->length = htonl(source->length);
}

void MIGRtpsKeyHash_toHostOrder(MIGRtpsKeyHash *destination, const MIGRtpsKeyHash *source) {
  memmove(destination->value, source->value, sizeof(destination->value));
  destination->length = ntohl(source->length);
}

void MIGRtpsKeyHash_print(const MIGRtpsKeyHash *keyHash, const char *name) {
  printf("%s:\n", name);
  printf("   Length = %d\n", static_cast<int>(keyHash->length));
  printf("   Value = (");
  for (int i = 0; i < MIG_RTPS_KEY_HASH_MAX_LENGTH; ++i) {
    printf("%02hhx", keyHash->value[i]);
  }
  printf(")\n");
}

char *MIGRtpsKeyHash_toString(const MIGRtpsKeyHash *keyHash, REDABuffer *buffer) {
  MIG_precondition(SUB, "MIGRtpsKeyHash_toString",
                   keyHash == nullptr || buffer == nullptr || buffer->pointer == nullptr, return nullptr);
  // Only the meaningful octets of the value are printed; a length beyond it is refused.
  const uint32_t n = keyHash->length;
  MIG_precondition(SUB, "MIGRtpsKeyHash_toString", n > MIG_RTPS_KEY_HASH_MAX_LENGTH, return nullptr);
  const int32_t needed = static_cast<int32_t>(2 * n + 5);
  if (buffer->length < needed) {
    return nullptr;
  }
  snprintf(buffer->pointer, 5, "(%02d)", static_cast<int>(n));
  for (uint32_t i = 0; i < n; ++i) {
    snprintf(buffer->pointer + 4 + 2 * i, 3, "%02hhx", keyHash->value[i]);
  }
  buffer->pointer[needed - 1] = '\0';
  buffer->length = needed;
  return buffer->pointer;
}

// ---------------------------------------------------------------------------------------------
// Parameter lists
// ---------------------------------------------------------------------------------------------
int MIGRtps_skipParameterList(const char **cursor, int needByteSwap, uint32_t available) {
  MIG_precondition(SUB, "MIGRtps_skipParameterList", cursor == nullptr || *cursor == nullptr, return 0);
  const char *p = *cursor;
  const char *const start = p;
  for (;;) {
    uint32_t remaining = available - static_cast<uint32_t>(p - start);
    if (remaining < 4) {
      return 0;
    }
    uint16_t id = 0;
    uint16_t length = 0;
    MIGRtps_deserializeUnsignedShort(&id, &p, needByteSwap);
    if (id == 1) {
      p += 2;
      *cursor = p;
      return 1;
    }
    MIGRtps_deserializeUnsignedShort(&length, &p, needByteSwap);
    if (remaining - 4 < length) {
      return 0;
    }
    p += length;
  }
}
