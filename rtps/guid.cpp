/*
 * Compares, converts, prints and streams four-word GUIDs. The plain stream form passes word by
 * word through MIGRtpsId_serialize and MIGRtpsId_deserialize, big-endian and without alignment,
 * while MIGRtpsGuid_serializeInStreamOrder and MIGRtpsGuid_skip align to 4 before each word. The
 * stream routines check the room for a word before they touch it and return 0 at the first one
 * that does not fit; the stream then stays behind the words already done.
 */
#include "rtps/guid.h"

#include <arpa/inet.h>

#include "cdr/type_print.h"
#include "rtps/rtps_log.h"

namespace {

// Compares instead of subtracting, because the difference of two unsigned words may not fit an
// int: 0 against 0xFFFFFFFF must give -1.
int compareWord(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The outer mask turns the 4 of an aligned offset into 0: offset 8 gives 0, offset 5 gives 4 - 1 =
// 3.
uint32_t padTo4(uint32_t alignment) { return (4u - (alignment & 3u)) & 3u; }

}  // namespace

int MIGRtpsGuid_compare(const MIGRtpsGuid *a, const MIGRtpsGuid *b) {
  // A null argument yields 0, which a caller cannot tell from equal GUIDs.
  MIG_precondition(MIGLog_SUBMODULE_RTPS, "MIGRtpsGuid_compare", a == nullptr || b == nullptr, return 0);
  int r = compareWord(a->prefix.hostId, b->prefix.hostId);
  if (r == 0) r = compareWord(a->prefix.appId, b->prefix.appId);
  if (r == 0) r = compareWord(a->prefix.instanceId, b->prefix.instanceId);
  if (r == 0) r = compareWord(a->objectId, b->objectId);
  return r;
}

// Each word is read and written before the next, so destination may be the same object as source.
void MIGRtpsGuid_toNetworkOrder(MIGRtpsGuid *destination, const MIGRtpsGuid *source) {
  destination->prefix.hostId = htonl(source->prefix.hostId);
  destination->prefix.appId = htonl(source->prefix.appId);
  destination->prefix.instanceId = htonl(source->prefix.instanceId);
  destination->objectId = htonl(source->objectId);
}

void MIGRtpsGuid_toHostOrder(MIGRtpsGuid *destination, const MIGRtpsGuid *source) {
  destination->prefix.hostId = ntohl(source->prefix.hostId);
  destination->prefix.appId = ntohl(source->prefix.appId);
  destination->prefix.instanceId = ntohl(source->prefix.instanceId);
  destination->objectId = ntohl(source->objectId);
}

void MIGRtpsGuid_toString(const MIGRtpsGuid *guid, char *buffer) {
  const uint32_t words[4] = {guid->prefix.hostId, guid->prefix.appId, guid->prefix.instanceId, guid->objectId};
  for (int w = 0; w < 4; ++w) {
    uint32_t v = words[w];
    // Fills the seven places from the right, five bits at a time. Seven digits cover 35 bits, so
    // the leftmost one holds the top two bits and stays within 0 to 3. Digits from 10 on become
    // letters, 10 + 55 being 'A' and 31 + 55 'V': the word 255 is 7 * 32 + 31 and prints as
    // 000007V.
    for (int d = 6; d >= 0; --d) {
      uint32_t digit = v & 0x1Fu;
      buffer[w * 7 + d] = static_cast<char>(digit < 10 ? '0' + digit : digit + 55);
      v >>= 5;
    }
  }
}

void MIGRtps_printId(const uint32_t *id, const char *name, int indent) { QEXCdrType_printUnsignedLong(id, name, indent); }

void MIGRtpsGuid_print(const MIGRtpsGuid *guid, const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(guid, name, indent) == nullptr) {
    return;
  }
  MIGRtps_printId(&guid->prefix.hostId, "hostId", indent + 1);
  MIGRtps_printId(&guid->prefix.appId, "appId", indent + 1);
  MIGRtps_printId(&guid->prefix.instanceId, "instanceId", indent + 1);
  MIGRtps_printId(&guid->objectId, "objectId", indent + 1);
}

int MIGRtpsId_deserialize(void *, uint32_t *id, QEXCdrStream *stream, int, int, void *) {
  MIG_precondition(MIGLog_SUBMODULE_RTPS, "MIGRtpsId_deserialize", id == nullptr || stream == nullptr, return 0);
  if (!QEXCdrStream_checkSize(stream, 4)) {
    return 0;
  }
  *id = MIGRtps_readBigEndian32(stream->_currentPosition);
  stream->_currentPosition += 4;
  return 1;
}

int MIGRtpsId_serialize(void *, const uint32_t *id, QEXCdrStream *stream, int, QEXEncapsulationId, int, void *) {
  MIG_precondition(MIGLog_SUBMODULE_RTPS, "MIGRtpsId_serialize", id == nullptr || stream == nullptr, return 0);
  if (!QEXCdrStream_checkSize(stream, 4)) {
    return 0;
  }
  MIGRtps_writeBigEndian32(stream->_currentPosition, *id);
  stream->_currentPosition += 4;
  return 1;
}

uint32_t MIGRtpsId_getSerializedSize(uint32_t currentAlignment) { return padTo4(currentAlignment) + 4; }

int MIGRtpsGuid_deserialize(void *arg, MIGRtpsGuid *guid, QEXCdrStream *stream, int, int, void *) {
  MIG_precondition(MIGLog_SUBMODULE_RTPS, "MIGRtpsGuid_deserialize", guid == nullptr || stream == nullptr,
                   return 0);
  // The && chain stops at the first word that fails; words read before it stay in guid, so its
  // contents count for nothing when the result is 0.
  return MIGRtpsId_deserialize(arg, &guid->prefix.hostId, stream) &&
         MIGRtpsId_deserialize(arg, &guid->prefix.appId, stream) &&
         MIGRtpsId_deserialize(arg, &guid->prefix.instanceId, stream) &&
         MIGRtpsId_deserialize(arg, &guid->objectId, stream);
}

int MIGRtpsGuid_serialize(void *arg, const MIGRtpsGuid *guid, QEXCdrStream *stream, int, QEXEncapsulationId, int,
                          void *) {
  MIG_precondition(MIGLog_SUBMODULE_RTPS, "MIGRtpsGuid_serialize", guid == nullptr || stream == nullptr, return 0);
  return MIGRtpsId_serialize(arg, &guid->prefix.hostId, stream) &&
         MIGRtpsId_serialize(arg, &guid->prefix.appId, stream) &&
         MIGRtpsId_serialize(arg, &guid->prefix.instanceId, stream) &&
         MIGRtpsId_serialize(arg, &guid->objectId, stream);
}

uint32_t MIGRtpsGuid_getSerializedSize(uint32_t currentAlignment) {
  uint32_t a = currentAlignment;
  // Passing the running offset lets the first word absorb the padding: from offset 5 the steps are
  // 7, 4, 4 and 4, which makes 19.
  for (int i = 0; i < 4; ++i) {
    a += MIGRtpsId_getSerializedSize(a);
  }
  return a - currentAlignment;
}

int MIGRtpsGuid_serializeInStreamOrder(void *, const MIGRtpsGuid *guid, QEXCdrStream *stream, int,
                                       QEXEncapsulationId, int, void *) {
  MIG_precondition(MIGLog_SUBMODULE_RTPS, "MIGRtpsGuid_serializeInStreamOrder",
                   guid == nullptr || stream == nullptr, return 0);
  const uint32_t words[4] = {guid->prefix.hostId, guid->prefix.appId, guid->prefix.instanceId, guid->objectId};
  for (uint32_t w : words) {
    if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
      return 0;
    }
    QEXCdrStream_serialize4ByteFast(stream, &w);
  }
  return 1;
}

int MIGRtpsGuid_skip(void *, QEXCdrStream *stream, int skipEncapsulation, int skipSample, void *) {
  MIG_precondition(MIGLog_SUBMODULE_RTPS, "MIGRtpsGuid_skip",
                   stream == nullptr || skipEncapsulation != 0 || skipSample == 0, return 0);
  for (int i = 0; i < 4; ++i) {
    if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
      return 0;
    }
    QEXCdrStream_skipNByteFast(stream, 4);
  }
  return 1;
}
