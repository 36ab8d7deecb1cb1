// The value types that travel inside RTPS submessages and parameter lists, and their readers and
// writers.
//
// Two reading styles: the raw-cursor readers take a pointer to a byte pointer and the byte-swap
// flag of the submessage, read a fixed number of octets without a bounds check (the caller has
// checked the submessage length) and advance the pointer; the stream readers and writers work on a
// CDR stream, align where the form says so, check that the octets fit and fail with 0 otherwise.
#pragma once

#include <cstdint>

#include "cdr/stream.h"
#include "containers/buffer.h"
#include "containers/sequence_number.h"
#include "netio/locator.h"
#include "platform/ntp_time.h"

// The unknown sequence number.
constexpr REDASequenceNumber SN_UNKNOWN = {-1, 0xFFFFFFFFu};

typedef uint32_t MIGRtpsEpoch;
typedef uint32_t MIGRtpsStatusInfo;

constexpr int MIG_RTPS_KEY_HASH_MAX_LENGTH = 16;

struct MIGRtpsKeyHash {
  unsigned char value[MIG_RTPS_KEY_HASH_MAX_LENGTH];
  uint32_t length;
};

// Raw-cursor readers: 1, or 0 with "!precondition" when the value or the cursor is null.
int MIGRtps_deserializeUnsignedLong(uint32_t *value, const char **cursor, int needByteSwap);
int MIGRtps_deserializeUnsignedShort(uint16_t *value, const char **cursor, int needByteSwap);
int MIGRtpsEpoch_deserialize(MIGRtpsEpoch *epoch, const char **cursor, int needByteSwap);
int MIGRtpsSequenceNumber_deserialize(REDASequenceNumber *sn, const char **cursor, int needByteSwap);

// |a - b| as a signed 32-bit value, saturated at 0x7FFFFFFF; -1 when either is null.
int32_t MIGRtpsSequenceNumber_getDistance(const REDASequenceNumber *a, const REDASequenceNumber *b);

// Parameter values on a CDR stream. Readers: (plug-in argument, value out, stream, ignored...);
// writers: (plug-in argument, value, stream, ignored...); sizes: the largest size from the given
// alignment, padding included. All return 1, or 0 when an alignment or size check fails.
#define MIG_RTPS_DESERIALIZE_ARGS int deserializeEncapsulation = 0, int deserializeSample = 1, \
                                  void *endpointPluginQos = nullptr
#define MIG_RTPS_SERIALIZE_ARGS int serializeEncapsulation = 0, QEXEncapsulationId encapsulationId = 0, \
                                int serializeSample = 1, void *endpointPluginQos = nullptr

// Protocol version and vendor id: 2 octets, the first the high byte of the value.
int MIGRtps_deserializeOctetPair(void *arg, uint16_t *value, QEXCdrStream *stream, MIG_RTPS_DESERIALIZE_ARGS);
uint32_t MIGRtps_getOctetPairMaxSizeSerialized(uint32_t currentAlignment);
int MIGRtps_serializeOctetPair(void *arg, const uint16_t *value, QEXCdrStream *stream, MIG_RTPS_SERIALIZE_ARGS);

// An IPv4 address as one aligned 32-bit value whose big-endian octets are address octets 12..15.
int MIGRtps_deserializeIpv4Address(void *arg, ZOVA_Transport_Address *address, QEXCdrStream *stream,
                                   MIG_RTPS_DESERIALIZE_ARGS);
uint32_t MIGRtps_getIpv4AddressMaxSizeSerialized(uint32_t currentAlignment);
int MIGRtps_serializeIpv4Address(void *arg, const ZOVA_Transport_Address *address, QEXCdrStream *stream,
                                 MIG_RTPS_SERIALIZE_ARGS);

// Locator: kind, port (each aligned 4, stream order), 16 address octets.
int MIGRtps_deserializeLocator(void *arg, QEXNetioLocator *locator, QEXCdrStream *stream, MIG_RTPS_DESERIALIZE_ARGS);
uint32_t MIGRtps_getLocatorMaxSizeSerialized(uint32_t currentAlignment);
int MIGRtps_serializeLocator(void *arg, const QEXNetioLocator *locator, QEXCdrStream *stream,
                             MIG_RTPS_SERIALIZE_ARGS);
// The locator form, then the encapsulation ids as a sequence of unsigned shorts (at most 8).
int MIGRtps_deserializeLocatorWithEncapsulations(void *arg, QEXNetioLocator *locator, QEXCdrStream *stream,
                                                 MIG_RTPS_DESERIALIZE_ARGS);
uint32_t MIGRtps_getLocatorWithEncapsulationsMaxSizeSerialized(uint32_t currentAlignment);
int MIGRtps_serializeLocatorWithEncapsulations(void *arg, const QEXNetioLocator *locator, QEXCdrStream *stream,
                                               MIG_RTPS_SERIALIZE_ARGS);
int MIGRtps_skipIpv6Locator(void *arg, QEXCdrStream *stream, int skipEncapsulation, int skipSample,
                            void *endpointPluginQos = nullptr);

// Boolean: one octet; only an octet equal to 1 is true.
int MIGRtps_deserializeBoolean(void *arg, int32_t *value, QEXCdrStream *stream, MIG_RTPS_DESERIALIZE_ARGS);
uint32_t MIGRtps_getBooleanMaxSizeSerialized(uint32_t currentAlignment);
int MIGRtps_serializeBoolean(void *arg, const int32_t *value, QEXCdrStream *stream, MIG_RTPS_SERIALIZE_ARGS);

// Time or duration: two aligned 32-bit values copied as they are.
int MIGRtps_deserializeTime(void *arg, QEXNtpTime *time, QEXCdrStream *stream, MIG_RTPS_DESERIALIZE_ARGS);
uint32_t MIGRtps_getTimeMaxSizeSerialized(uint32_t currentAlignment);
int MIGRtps_serializeTime(void *arg, const QEXNtpTime *time, QEXCdrStream *stream, MIG_RTPS_SERIALIZE_ARGS);

// A sequence number as two aligned 32-bit values, high then low.
int MIGRtps_deserializeSequenceNumberValue(void *arg, REDASequenceNumber *sn, QEXCdrStream *stream,
                                           MIG_RTPS_DESERIALIZE_ARGS);
uint32_t MIGRtps_getSequenceNumberValueMaxSizeSerialized(uint32_t currentAlignment);
int MIGRtps_serializeSequenceNumberValue(void *arg, const REDASequenceNumber *sn, QEXCdrStream *stream,
                                         MIG_RTPS_SERIALIZE_ARGS);

// Status info: 4 octets in network order, no alignment.
int MIGRtpsStatusInfo_deserialize(void *arg, MIGRtpsStatusInfo *value, QEXCdrStream *stream,
                                  MIG_RTPS_DESERIALIZE_ARGS);
int MIGRtpsStatusInfo_serialize(void *arg, const MIGRtpsStatusInfo *value, QEXCdrStream *stream,
                                MIG_RTPS_SERIALIZE_ARGS);

// Key hash: 16 octets as they are.
int MIGRtps_deserializeKeyHash(void *arg, MIGRtpsKeyHash *keyHash, QEXCdrStream *stream, MIG_RTPS_DESERIALIZE_ARGS);
int MIGRtps_serializeKeyHash(void *arg, const MIGRtpsKeyHash *keyHash, QEXCdrStream *stream,
                             MIG_RTPS_SERIALIZE_ARGS);

void MIGRtpsKeyHash_toNetworkOrder(MIGRtpsKeyHash *destination, const MIGRtpsKeyHash *source);
void MIGRtpsKeyHash_toHostOrder(MIGRtpsKeyHash *destination, const MIGRtpsKeyHash *source);
// Prints to the standard output.
void MIGRtpsKeyHash_print(const MIGRtpsKeyHash *keyHash, const char *name);
// "(%02d)" with the length, then the octets in hexadecimal, into buffer->pointer; buffer->length
// is the capacity on entry (at least 2 length + 5) and the text length + 1 on return. Null when the
// capacity is too small.
char *MIGRtpsKeyHash_toString(const MIGRtpsKeyHash *keyHash, REDABuffer *buffer);

// Moves *cursor past an inline-QoS parameter list, its sentinel included; 0 when the list is
// truncated within the available octets.
int MIGRtps_skipParameterList(const char **cursor, int needByteSwap, uint32_t available);
