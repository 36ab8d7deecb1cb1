/*
 * Encodes and decodes discovery records as an encapsulation header followed by a parameter list,
 * for record types that supply their own functions through a DISCBuiltinTopicDataMember. Reading
 * hands the generic list reader a small stack record in place of the sample, and the callbacks
 * here forward to the member's functions. The header settles the stream's byte order, so it comes
 * before the list, which is then handled between resetAlignment and restoreAlignment. The GUID key
 * can also travel as a list of its own, or be picked out of a full sample and hashed without
 * building the sample. The remaining functions size buffer pools from endpoint settings, wrap
 * single values as parameters and copy names and octets into buffers that already exist.
 */
#include "discovery/data/builtin_topic_data.h"

#include <cstdlib>
#include <cstring>

#include "discovery/data/builtin_stream.h"
#include "discovery/disc_log.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_BUILTIN;

// One reception: the sample, the sender's vendor id and the member's functions, handed to the
// list reader in place of the record so that the seeds can follow the defaults.
struct Reception {
  const DISCBuiltinTopicDataMember *member;
  void *sample;
  uint16_t sourceVendorId;
  // Filled by receptionValue and handed to closeReception, which can then tell a carried value
  // from a default.
  uint32_t seen;  // bit i: the list carried the member's trackedIds[i]
};

// The order matters: openReception stores the sender's vendor id in the sample, and setDefaults
// running after it could overwrite that id and so change what the vendor gate decides.
void receptionDefaults(void *record) {
  auto *r = static_cast<Reception *>(record);
  r->member->setDefaults(r->sample);
  if (r->member->openReception != nullptr) r->member->openReception(r->sample, r->sourceVendorId);
}

// Runs once per parameter the list reader delivers. It unwraps the Reception and passes the real
// sample to the member's value function.
int receptionValue(PRESTypePluginEndpointData endpointData, int *ok, void *record, QEXCdrStream *stream,
                   uint32_t parameterId, uint32_t length, int flagA, int flagB, void *qos) {
  auto *r = static_cast<Reception *>(record);
  // Folds the flag bits back to the table form, so 0x80000016 becomes 0x8016 and 0x40000050
  // becomes 0x0050. The value function below still gets the unfolded id, with its must-understand
  // bit.
  const uint32_t id = DISCBuiltinTopicData_parameterId(parameterId);
  // Another vendor's meaning is passed over here, so that it counts as not carried.
  if (id >= DISC_PID_VENDOR_RANGE &&
      !DISCBuiltinTopicData_isVendorGateOpen(stream, r->member->vendorIdOf(r->sample))) {
    *ok = 1;
    return 1;
  }
  // The result goes back to the reader unchanged; the tracking below looks at *ok instead, so a
  // value that failed to read is not noted as carried.
  int result = r->member->valueFunction(endpointData, ok, r->sample, stream, parameterId, length, flagA, flagB, qos);
  // The second bound keeps the shift below 32, the width of seen, even if trackedCount is larger.
  // A repeated parameter just sets its bit again.
  for (int i = 0; *ok && i < r->member->trackedCount && i < DISC_BUILTIN_TOPIC_DATA_TRACKED_MAX; ++i) {
    if (r->member->trackedIds[i] == id) r->seen |= 1u << i;
  }
  return result;
}

// The key reader: the key parameter alone.
struct KeyReception {
  const DISCBuiltinTopicDataMember *member;
  void *sample;
  // Where the key goes. deserializeKeyOf points it inside the sample, so the defaults have to be
  // set before the key is read.
  MIGRtpsGuid *guid;
  uint32_t keyParameterId;
};

// There is no openReception step here, since keyValue does not consult the vendor gate.
void keyDefaults(void *record) {
  auto *r = static_cast<KeyReception *>(record);
  r->member->setDefaults(r->sample);
}

// Another id makes the whole read fail, and the && settles that before the stream is touched. If
// the key is repeated, the later one overwrites the earlier.
int keyValue(PRESTypePluginEndpointData, int *ok, void *record, QEXCdrStream *stream, uint32_t parameterId,
             uint32_t, int, int, void *) {
  auto *r = static_cast<KeyReception *>(record);
  *ok = DISCBuiltinTopicData_parameterId(parameterId) == r->keyParameterId &&
        MIGRtpsGuid_deserialize(nullptr, r->guid, stream);
  return *ok;
}

// This and the next five functions adapt the RTPS primitives to the plug-in's serialize signature,
// so that writeValue can take them as callbacks. They use only the value and the stream, which is
// why their callers may pass null endpoint data and qos.
int writeGuidValue(PRESTypePluginEndpointData, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId, int,
                   void *) {
  return MIGRtpsGuid_serialize(nullptr, static_cast<const MIGRtpsGuid *>(value), stream);
}
int writeOctetPairValue(PRESTypePluginEndpointData, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId,
                        int, void *) {
  return MIGRtps_serializeOctetPair(nullptr, static_cast<const uint16_t *>(value), stream);
}
// The value must point to a full int32_t; a pointer to a bool or a single octet would be read past
// its end.
int writeBooleanValue(PRESTypePluginEndpointData, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId,
                      int, void *) {
  return MIGRtps_serializeBoolean(nullptr, static_cast<const int32_t *>(value), stream);
}
int writeTimeValue(PRESTypePluginEndpointData, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId, int,
                   void *) {
  return MIGRtps_serializeTime(nullptr, static_cast<const QEXNtpTime *>(value), stream);
}
int writeLocatorValue(PRESTypePluginEndpointData, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId,
                      int, void *) {
  return MIGRtps_serializeLocator(nullptr, static_cast<const QEXNetioLocator *>(value), stream);
}
int writeLocatorExValue(PRESTypePluginEndpointData, const void *value, QEXCdrStream *stream, int, QEXEncapsulationId,
                        int, void *) {
  return MIGRtps_serializeLocatorWithEncapsulations(nullptr, static_cast<const QEXNetioLocator *>(value), stream);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicData_serializeEncapsulation(QEXCdrStream *stream) {
  // The header reports the byte order the stream already has, so the order must be set before this
  // call.
  uint16_t id = QEXCdrStream_getEndian(stream) == QEX_CDR_BIG_ENDIAN ? ENCAPSULATION_ID_PL_CDR_BE
                                                                     : ENCAPSULATION_ID_PL_CDR_LE;
  // One check covers all four octets, so a stream that is too short is left without a partial
  // header.
  if (!QEXCdrStream_checkSize(stream, 4)) return 0;
  auto *p = reinterpret_cast<unsigned char *>(stream->_currentPosition);
  // Written octet by octet, high octet first, because a reader needs the id before it knows the
  // byte order. Little-endian gives 00 03 00 00.
  p[0] = static_cast<unsigned char>(id >> 8);
  p[1] = static_cast<unsigned char>(id);
  p[2] = 0;
  p[3] = 0;
  stream->_currentPosition += 4;
  return 1;
}

// The position moves only on success. The byte order set here governs every later read from the
// stream, and the last two header octets are not examined.
int DISCBuiltinTopicData_deserializeEncapsulation(QEXCdrStream *stream) {
  if (!QEXCdrStream_checkSize(stream, 4)) return 0;
  const auto *p = reinterpret_cast<const unsigned char *>(stream->_currentPosition);
  const uint16_t id = static_cast<uint16_t>((p[0] << 8) | p[1]);
  if (id == ENCAPSULATION_ID_PL_CDR_BE) {
    QEXCdrStream_setEndian(stream, QEX_CDR_BIG_ENDIAN);
  } else if (id == ENCAPSULATION_ID_PL_CDR_LE) {
    QEXCdrStream_setEndian(stream, QEX_CDR_LITTLE_ENDIAN);
  } else {
    return 0;
  }
  stream->_currentPosition += 4;
  return 1;
}

// With serializeSample zero only the header is written, and the call still succeeds.
int DISCBuiltinTopicData_serialize(const DISCBuiltinTopicDataMember *member, PRESTypePluginEndpointData endpointData,
                                   const void *sample, QEXCdrStream *stream, int serializeEncapsulation,
                                   QEXEncapsulationId encapsulationId, int serializeSample, void *endpointPluginQos) {
  if (serializeEncapsulation && !DISCBuiltinTopicData_serializeEncapsulation(stream)) return 0;
  if (!serializeSample) return 1;
  // The parameters are 4-aligned from the first one on.
  QEXCdrStreamOrigin origin = QEXCdrStream_resetAlignment(stream);
  int ok = PRESTypePlugin_serializeParameterSequence(stream, sample, member->serializeParameters,
                                                     serializeEncapsulation, encapsulationId, serializeSample,
                                                     endpointData, endpointPluginQos);
  // Restored after a failed write as well, so the caller's alignment base survives either way.
  QEXCdrStream_restoreAlignment(stream, origin);
  return ok;
}

int DISCBuiltinTopicData_deserializeParameters(const DISCBuiltinTopicDataMember *member,
                                               PRESTypePluginEndpointData endpointData, void *sample,
                                               QEXCdrStream *stream, void *endpointPluginQos) {
  // The source vendor id is taken once and used for the opening seed, the list reader and the
  // close alike.
  Reception reception{member, sample, QEXCdrStream_getSourceVendorId(stream), 0};
  QEXCdrStreamOrigin origin = QEXCdrStream_resetAlignment(stream);
  // The reader gets the Reception's address as its record, so both callbacks must cast to
  // Reception and not to the sample type.
  int ok = PRESTypePlugin_deserializeParameterSequenceFromVendor(&reception, stream, &receptionDefaults,
                                                                 &receptionValue, 0, 1, endpointData,
                                                                 endpointPluginQos, reception.sourceVendorId);
  QEXCdrStream_restoreAlignment(stream, origin);
  // Runs only after the list was read whole. When the read fails, the sample may hold some of the
  // values and none of the closing defaults.
  if (ok && member->closeReception != nullptr) {
    member->closeReception(sample, reception.sourceVendorId, reception.seen);
  }
  return ok;
}

int DISCBuiltinTopicData_deserialize(const DISCBuiltinTopicDataMember *member, PRESTypePluginEndpointData endpointData,
                                     void *sample, QEXCdrStream *stream, int deserializeEncapsulation,
                                     int deserializeSample, void *endpointPluginQos) {
  if (deserializeEncapsulation && !DISCBuiltinTopicData_deserializeEncapsulation(stream)) return 0;
  if (!deserializeSample) return 1;
  // Tested after the header, so a caller that wants only the header may pass a null sample.
  if (sample == nullptr) return 0;
  return DISCBuiltinTopicData_deserializeParameters(member, endpointData, sample, stream, endpointPluginQos);
}

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------
void DISCBuiltinTopicData_guidToKeyHash(const MIGRtpsGuid *guid, PRESTypePluginKeyHash *keyHash) {
  const uint32_t words[4] = {guid->prefix.hostId, guid->prefix.appId, guid->prefix.instanceId, guid->objectId};
  // Shifting out the octets makes the hash the same on hosts of either byte order. A hostId of
  // 0x01020304 fills octets 0 to 3 with 01 02 03 04, and objectId fills octets 12 to 15.
  for (int i = 0; i < 4; ++i) MIGRtps_writeBigEndian32(reinterpret_cast<char *>(keyHash->value) + 4 * i, words[i]);
  keyHash->length = 16;
}

// Walks an offset through the layout that serializeKey writes, then subtracts the start. From
// alignment 0 with the header: 4, then 4 + 16 for the key, then 4 for the sentinel, 28 in all. The
// two must change together.
uint32_t DISCBuiltinTopicData_getSerializedKeyMaxSize(int includeEncapsulation, uint32_t currentAlignment) {
  uint32_t at = currentAlignment;
  if (includeEncapsulation) at += DISCBuiltinStream_alignedSize(at, 2, 2) + DISCBuiltinStream_alignedSize(at + 2, 2, 2);
  at += PRESTypePlugin_getParameterHeaderSerializedSize(at) + MIGRtpsGuid_getSerializedSize(at + 4);
  // The sentinel is a parameter header with no body.
  at += PRESTypePlugin_getParameterHeaderSerializedSize(at);
  return at - currentAlignment;
}

int DISCBuiltinTopicData_serializeKey(const MIGRtpsGuid *guid, uint32_t keyParameterId, QEXCdrStream *stream,
                                      int serializeEncapsulation, int serializeKey) {
  if (serializeEncapsulation && !DISCBuiltinTopicData_serializeEncapsulation(stream)) return 0;
  if (!serializeKey) return 1;
  QEXCdrStreamOrigin origin = QEXCdrStream_resetAlignment(stream);
  // The sentinel is written only if the key was; deserializeKey relies on it to find the end of
  // the list.
  int ok = DISCBuiltinTopicData_writeGuid(stream, guid, keyParameterId) &&
           PRESTypePlugin_serializeParameterSequenceEnd(stream);
  QEXCdrStream_restoreAlignment(stream, origin);
  return ok;
}

int DISCBuiltinTopicData_deserializeKey(const DISCBuiltinTopicDataMember *member, void *sample, MIGRtpsGuid *guid,
                                        uint32_t keyParameterId, QEXCdrStream *stream, int deserializeEncapsulation,
                                        int deserializeKey) {
  if (deserializeEncapsulation && !DISCBuiltinTopicData_deserializeEncapsulation(stream)) return 0;
  if (!deserializeKey) return 1;
  // This also covers guid when called through deserializeKeyOf, which passes both as null
  // together.
  if (sample == nullptr) return 0;
  KeyReception reception{member, sample, guid, keyParameterId};
  QEXCdrStreamOrigin origin = QEXCdrStream_resetAlignment(stream);
  int ok = PRESTypePlugin_deserializeParameterSequenceFromVendor(&reception, stream, &keyDefaults, &keyValue, 0, 1,
                                                                 nullptr, nullptr,
                                                                 QEXCdrStream_getSourceVendorId(stream));
  QEXCdrStream_restoreAlignment(stream, origin);
  return ok;
}

// Walks the raw parameter headers itself, since there is no sample to fill. It stops at the first
// key parameter, so what follows in the list is not checked. keyHash is written only on success.
int DISCBuiltinTopicData_serializedSampleToKeyHash(QEXCdrStream *stream, PRESTypePluginKeyHash *keyHash,
                                                   uint32_t keyParameterId) {
  if (!DISCBuiltinTopicData_deserializeEncapsulation(stream)) return 0;
  QEXCdrStreamOrigin origin = QEXCdrStream_resetAlignment(stream);
  int found = 0;
  // What is wrong with a list whose key cannot be had, for the site that drops the sample.
  const char *fault = "parameter list without its key";
  for (;;) {
    uint16_t id = 0;
    uint16_t shortLength = 0;
    // Checking four octets at once covers both halves of the header, which the fast reads below
    // take without a check of their own.
    if (!QEXCdrStream_align(stream, 2) || !QEXCdrStream_checkSize(stream, 4)) {
      fault = "parameter list ends before its sentinel";
      break;
    }
    QEXCdrStream_deserialize2ByteFast(stream, &id);
    QEXCdrStream_deserialize2ByteFast(stream, &shortLength);
    // Drops the two flag bits so that a must-understand 0x4050 still matches 0x0050. The vendor
    // bit is put back below, so 0x8016 stays distinct from 0x0016.
    uint32_t fullId = id & 0x3FFFu;
    uint32_t length = shortLength;
    if (fullId == PRES_TYPEPLUGIN_PID_EXTENDED) {
      // The real id and length take the first 8 octets of the extended header. Checking all of
      // shortLength covers those two reads and the skip that follows.
      if (shortLength < 8 || !QEXCdrStream_checkSize(stream, shortLength)) {
        fault = "extended parameter header beyond the data";
        break;
      }
      QEXCdrStream_deserialize4ByteFast(stream, &fullId);
      QEXCdrStream_deserialize4ByteFast(stream, &length);
      // Passes over header octets beyond the first 8: a shortLength of 12 skips 4.
      stream->_currentPosition += shortLength - 8;
    } else if (id & PRES_TYPEPLUGIN_PID_VENDOR_SPECIFIC) {
      fullId |= DISC_PID_VENDOR_RANGE;
    }
    // Compares the raw short id, so an extended id of the same number does not end the list. It
    // comes before the length check because the sentinel's length has no meaning. The fault text
    // keeps its first value here: the list ended without a key.
    if (id == PRES_TYPEPLUGIN_PID_SENTINEL) break;
    // An extended length can use all 32 bits, hence the 64-bit check. It also keeps the skip at
    // the foot of the loop inside the data.
    if (!QEXCdrStream_checkSize64(stream, length)) {
      fault = "parameter length beyond the data";
      break;
    }
    if (fullId == keyParameterId) {
      MIGRtpsGuid guid;
      QEXCdrStreamState state;
      // Narrows the stream to this parameter, so that a short key fails instead of borrowing
      // octets from the next parameter.
      QEXCdrStream_pushState(stream, &state, static_cast<int32_t>(length));
      found = MIGRtpsGuid_deserialize(nullptr, &guid, stream);
      QEXCdrStream_popState(stream, &state);
      if (found) DISCBuiltinTopicData_guidToKeyHash(&guid, keyHash);
      // Set whether or not the GUID was read; it is reported only when found is 0.
      fault = "key parameter shorter than a GUID";
      break;
    }
    stream->_currentPosition += length;
  }
  QEXCdrStream_restoreAlignment(stream, origin);
  // All the ways out of the loop meet here, so a list that yields no key is reported once.
  if (!found) QEXLog_noteInputFault(fault);
  return found;
}

// ---------------------------------------------------------------------------------------------
// Attach
// ---------------------------------------------------------------------------------------------
int32_t DISCBuiltinTopicData_getLimit(const PRESTypePluginEndpointInfo *endpointInfo, const char *name) {
  const char *text = PRESTypePluginAttributeListHelper_getPropertyValue(&endpointInfo->properties, name);
  if (text == nullptr) return 0;
  long long v = strtoll(text, nullptr, 10);
  // Clamps instead of letting the cast wrap: "5000000000" gives 2147483647. Text too large even
  // for strtoll saturates there first and ends at the same limits. A negative number passes
  // through with its sign.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

REDAFastBufferPoolProperty DISCBuiltinTopicData_getPoolProperty(const PRESTypePluginEndpointInfo *endpointInfo) {
  REDAFastBufferPoolProperty property;
  memset(&property, 0, sizeof property);
  property.growth.initial = endpointInfo->initialSamples;
  property.growth.maximal = endpointInfo->maxSamples;
  // A negative increment selects doubling growth instead of a fixed step.
  property.growth.increment = -1;
  return property;
}

REDAFastBufferPoolProperty DISCBuiltinTopicData_getDoublePoolProperty(const REDAFastBufferPoolProperty *growth) {
  REDAFastBufferPoolProperty property = *growth;
  // Zero and negative counts are kept as they are, so a special value such as -1 does not turn
  // into -2. 1073741823 doubles to 2147483646, while 1073741824 would overflow and becomes
  // 2147483647. The increment is left alone, as it is not a count.
  auto twice = [](int32_t n) { return n <= 0 ? n : (n > INT32_MAX / 2 ? INT32_MAX : 2 * n); };
  property.growth.initial = twice(property.growth.initial);
  property.growth.maximal = twice(property.growth.maximal);
  return property;
}

REDAFastBufferPool *DISCBuiltinTopicData_createPool(int32_t size, int32_t alignment,
                                                    const REDAFastBufferPoolProperty *property, const char *name,
                                                    const char *method, bool onDemand) {
  REDAFastBufferPool *pool = nullptr;
  // A size of zero or less never reaches the pool library; it takes the same logged path as a
  // failed creation. Callers must test for null.
  if (size > 0) {
    pool = onDemand ? REDAFastBufferPool_newOnDemand(size, alignment, property)
                    : REDAFastBufferPool_new(size, alignment, property);
  }
  if (pool == nullptr) DISC_logError(SUB, method, &QEX_LOG_CREATION_FAILURE_s, name);
  return pool;
}

// ---------------------------------------------------------------------------------------------
// Parameters of the small values
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicData_writeValue(QEXCdrStream *stream, const void *value, PRESTypePluginSerializeFunction writer,
                                    uint32_t parameterId, PRESTypePluginEndpointData endpointData,
                                    QEXEncapsulationId encapsulationId, void *endpointPluginQos, uint64_t bodySize) {
  // The short header holds a 16-bit length. An octet sequence of 65528 octets has a padded body of
  // 65532 and fits; one of 65529 pads to 65536 and needs the extended form. A caller that leaves
  // bodySize at its default of 0 gets the short form, so values that can grow large must pass it.
  if (bodySize > 0xFFFF) {
    return PRESTypePlugin_serializeNonPrimitiveExtendedParameter(stream, value, writer, parameterId, 0,
                                                                 encapsulationId, 1, endpointData, endpointPluginQos);
  }
  // The cast keeps the vendor bit of ids such as 0x8004, but would cut an id above 0xFFFF.
  return PRESTypePlugin_serializeNonPrimitiveParameter(stream, value, writer, static_cast<uint16_t>(parameterId), 0,
                                                       encapsulationId, 1, endpointData, endpointPluginQos);
}

int DISCBuiltinTopicData_writeGuid(QEXCdrStream *stream, const MIGRtpsGuid *guid, uint32_t parameterId) {
  return DISCBuiltinTopicData_writeValue(stream, guid, &writeGuidValue, parameterId, nullptr, 0, nullptr);
}

// Goes straight to the primitive writer, which is told the type by a constant and needs no
// callback.
int DISCBuiltinTopicData_writeLong(QEXCdrStream *stream, int32_t value, uint32_t parameterId) {
  return PRESTypePlugin_serializePrimitiveParameter(stream, &value, QEX_CDR_LONG_TYPE,
                                                    static_cast<uint16_t>(parameterId));
}

// The address of the by-value argument is enough, as it is used only during the call.
int DISCBuiltinTopicData_writeOctetPair(QEXCdrStream *stream, uint16_t value, uint32_t parameterId) {
  return DISCBuiltinTopicData_writeValue(stream, &value, &writeOctetPairValue, parameterId, nullptr, 0, nullptr);
}

// The argument stays an int32_t to match the pointer type that writeBooleanValue casts back to.
int DISCBuiltinTopicData_writeBoolean(QEXCdrStream *stream, int32_t value, uint32_t parameterId) {
  return DISCBuiltinTopicData_writeValue(stream, &value, &writeBooleanValue, parameterId, nullptr, 0, nullptr);
}

int DISCBuiltinTopicData_writeTime(QEXCdrStream *stream, const QEXNtpTime *time, uint32_t parameterId) {
  return DISCBuiltinTopicData_writeValue(stream, time, &writeTimeValue, parameterId, nullptr, 0, nullptr);
}

int DISCBuiltinTopicData_writeLocator(QEXCdrStream *stream, const QEXNetioLocator *locator, uint32_t parameterId) {
  return DISCBuiltinTopicData_writeValue(stream, locator, &writeLocatorValue, parameterId, nullptr, 0, nullptr);
}

// The form that appendLocator reads when withEncapsulations is true; writeLocator makes the other
// one. The id has to tell the reader which of the two it is getting.
int DISCBuiltinTopicData_writeLocatorWithEncapsulations(QEXCdrStream *stream, const QEXNetioLocator *locator,
                                                        uint32_t parameterId) {
  return DISCBuiltinTopicData_writeValue(stream, locator, &writeLocatorExValue, parameterId, nullptr, 0, nullptr);
}

int DISCBuiltinTopicData_readOctetPair(QEXCdrStream *stream, uint16_t *value) {
  return MIGRtps_deserializeOctetPair(nullptr, value, stream);
}

int DISCBuiltinTopicData_readLong(QEXCdrStream *stream, int32_t *value) {
  return DISCBuiltinStream_readLong(stream, value);
}

// Only logs; appendLocator does the dropping. The GUID's prefix is printed without its objectId.
void DISCBuiltinTopicData_logLocatorOverflow(const MIGRtpsGuid *guid, const char *listName, int32_t capacity,
                                             const char *method) {
  DISC_logWarning(SUB, method, &DISCLog_REMOTE_PARTICIPANT_LOCATORS_xxxsd, guid->prefix.hostId, guid->prefix.appId,
                  guid->prefix.instanceId, listName, capacity);
}

bool DISCBuiltinTopicData_copyName(char **destination, const char *source) {
  if (source == nullptr) {
    // An absent name with no destination buffer also counts as success, since there is nothing to
    // clear.
    if (*destination != nullptr) (*destination)[0] = 0;
    return true;
  }
  // The bounded scan never looks past the maximum length. With room for 255 characters and a
  // terminator, a name of 255 gives n + 1 = 256 and is copied; a longer one gives 257 and is
  // refused, not truncated.
  const size_t n = strnlen(source, DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH);
  if (*destination == nullptr || n + 1 > DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH) return false;
  // The extra octet is the terminator, which the test above has shown to lie within the scanned
  // range.
  memcpy(*destination, source, n + 1);
  return true;
}

bool DISCBuiltinTopicData_copyOctets(PRESSequenceOctet *destination, const PRESSequenceOctet *source) {
  // Both refusals come before the first write, so a failed copy leaves the destination as it was.
  if (destination->_maximum < source->_length) return false;
  // An empty source may have a null buffer; it skips the copy and just sets the length to 0.
  if (source->_length > 0) {
    if (destination->_buffer == nullptr || source->_buffer == nullptr) return false;
    memcpy(destination->_buffer, source->_buffer, source->_length);
  }
  destination->_length = source->_length;
  return true;
}
