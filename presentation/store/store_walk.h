// The walks both reader stores (the keyed collator and the unkeyed reader queue) make over a
// received DATA: its inline-QoS parameter list into an entry, the parameters of one record of a
// batch's sample information into a sample, the record's timestamp and sequence number, and the
// decoding of a protected payload. One body serves both stores; a store's traits name its records,
// its log site and what only one of them keeps.
//
// Everything is read within its bounds: a parameter within the list (readParameter), a value
// within its parameter (valueStream), a record within the batch information (readBatchRecord).
// Extension meanings (vendor-range parameter ids) are read only from senders whose vendor id is
// this system's own, and a writer names another original writer (0x0061) only when it relays the
// data of other writers and is this system's own.
//
// A store's traits:
//   Store, Entry, Sample, RemoteWriterQueue   the store's records
//   kKeyed            the keyed store: reads ownership strength, deadline, latency budget and the
//                     key hash; its status-info flags keep the upper 16 bits where they are. The
//                     unkeyed store marks those policies only, keeps the lifespan in the entry and
//                     shifts the status-info flags down by 16.
//   kSubmodule, kInlineQosMethod, kSentinelMissing   log site and text
//   inlineQosMask(entry), topicQueryFlag(entry)      the entry's bitmap and topic-query flag
//   sampleVirtualWriterGuid(sample), sampleVirtualSn(sample)   a sample's original writer
//   isRelay(queue)    the writer republishes the data of other writers
#pragma once

#include <cstdint>
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/pres_log.h"

namespace pres_collator {

// Value readers over a parameter's own stream: 0 when the value is shorter than the reader needs,
// and then the target keeps what it held (no half value).
inline int readGuid(QEXCdrStream *value, MIGRtpsGuid *guid) {
  MIGRtpsGuid read{};
  if (!MIGRtpsGuid_deserialize(nullptr, &read, value)) return 0;
  *guid = read;
  return 1;
}
inline int readSn(QEXCdrStream *value, REDASequenceNumber *sn) {
  REDASequenceNumber read{};
  if (!MIGRtps_deserializeSequenceNumberValue(nullptr, &read, value)) return 0;
  *sn = read;
  return 1;
}
inline int readDuration(QEXCdrStream *value, QEXNtpTime *t) {
  QEXNtpTime read{};
  if (!MIGRtps_deserializeTime(nullptr, &read, value)) return 0;
  *t = read;
  return 1;
}
inline int readWord(QEXCdrStream *value, uint32_t *word) {
  if (!QEXCdrStream_align(value, 4) || !QEXCdrStream_checkSize(value, 4)) {
    return 0;
  }
  QEXCdrStream_deserialize4ByteFast(value, word);
  return 1;
}

// The content filter info of a writer that filtered for this reader: the result words, then the
// filter signatures; the first signature equal to the reader's filter's decides with the bit of
// its index. An index beyond the result words, or no matching signature, leaves the result 0 (the
// reader evaluates itself). 0 when the value cannot be read.
inline int readContentFilterInfo(QEXCdrStream *value, const PRESContentFilterPolicy *filter, int32_t *result) {
  uint32_t words = 0;
  if (!readWord(value, &words) || static_cast<uint64_t>(words) * 4 > static_cast<uint64_t>(QEXCdrStream_getRemainder(value))) {
    return 0;
  }
  const char *bitmaps = QEXCdrStream_getCurrentPosition(value);
  QEXCdrStream_incrementCurrentPosition(value, static_cast<int32_t>(words * 4));
  uint32_t signatures = 0;
  if (!readWord(value, &signatures) ||
      static_cast<uint64_t>(signatures) * 16 > static_cast<uint64_t>(QEXCdrStream_getRemainder(value))) {
    return 0;
  }
  for (uint32_t i = 0; i < signatures; ++i) {
    const char *signature = QEXCdrStream_getCurrentPosition(value) + 16 * static_cast<size_t>(i);
    if (std::memcmp(signature, filter->signature, 16) != 0) {
      continue;
    }
    if (i / 32 < words) {
      uint32_t word = 0;
      std::memcpy(&word, bitmaps + 4 * (i / 32), 4);
      if (value->_needByteSwap) word = __builtin_bswap32(word);
      *result = (word & (0x80000000u >> (i % 32))) != 0 ? 1 : 2;
    }
    return 1;
  }
  return 1;
}

// The stream state a step changes and gives back.
struct StreamGuard {
  QEXCdrStream *stream;
  QEXCdrStream saved;
  explicit StreamGuard(QEXCdrStream *s) : stream(s), saved(*s) {}
  ~StreamGuard() { *stream = saved; }
  StreamGuard(const StreamGuard &) = delete;
  StreamGuard &operator=(const StreamGuard &) = delete;
};

// The encapsulation header of a single sample read for filtering on serialized data.
inline int readEncapsulation(QEXCdrStream *stream) {
  if (!QEXCdrStream_checkSize(stream, 4)) {
    return 0;
  }
  const auto *p = reinterpret_cast<const unsigned char *>(QEXCdrStream_getCurrentPosition(stream));
  const uint16_t id = static_cast<uint16_t>((p[0] << 8) | p[1]);
  if (id > ENCAPSULATION_ID_PL_CDR_LE) {
    return 0;
  }
  QEXCdrStream_setEndian(stream, (id & 1) ? QEX_CDR_LITTLE_ENDIAN : QEX_CDR_BIG_ENDIAN);
  stream->_encapsulationKind = id;
  stream->_encapsulationOptions = static_cast<uint16_t>((p[2] << 8) | p[3]);
  QEXCdrStream_incrementCurrentPosition(stream, 4);
  return 1;
}

// Own user data for a sample from the type plug-in (its get operation, else its create
// operation); false when none can be had.
template <class Store, class Sample>
bool obtainStoreUserData(Store *me, Sample *sample) {
  if (sample->userData != nullptr && sample->ownsUserData) {
    return true;
  }
  void *handle = nullptr;
  void *data = nullptr;
  if (me->_typePlugin->getSampleFnc != nullptr && me->_typePlugin->returnSampleFnc != nullptr) {
    data = me->_typePlugin->getSampleFnc(me->_typePluginEndpointData, &handle);
  } else if (me->_typePlugin->createSampleFnc != nullptr) {
    data = me->_typePlugin->createSampleFnc(me->_typePluginEndpointData);
  }
  if (data == nullptr) {
    return false;
  }
  sample->userData = data;
  sample->userDataHandle = handle;
  sample->ownsUserData = 1;
  return true;
}
// Gives a sample's own user data back to the type plug-in; a shared sample is only let go.
template <class Store, class Sample>
void releaseStoreUserData(Store *me, Sample *sample) {
  if (sample->userData == nullptr || !sample->ownsUserData) {
    sample->userData = nullptr;
    return;
  }
  if (me->_typePlugin->getSampleFnc != nullptr && me->_typePlugin->returnSampleFnc != nullptr) {
    me->_typePlugin->returnSampleFnc(me->_typePluginEndpointData, sample->userData, sample->userDataHandle);
  } else if (me->_typePlugin->destroySampleFnc != nullptr) {
    me->_typePlugin->destroySampleFnc(me->_typePluginEndpointData, sample->userData);
  }
  sample->userData = nullptr;
  sample->userDataHandle = nullptr;
  sample->ownsUserData = 0;
}

// A parameter whose length is not a multiple of 4 leaves the rest of its list unreadable.
constexpr const char *kMisalignedParameter = "parameter length not a multiple of 4 in inline params";

// The inline-QoS ids the stores read (the cases of walkInlineQos, a superset of a batch record's).
// In a batch record, an id beyond them that carries the must-understand bit makes its sample one
// this reader cannot take. The id comes without its must-understand bit; vendor-range ids count
// only from senders of this system, which the walks check before.
constexpr bool isUnderstoodInlineQos(uint16_t id) {
  switch (id) {
    case 0x0006: case 0x001A: case 0x001B: case 0x001D: case 0x001F: case 0x0021: case 0x0023:
    case 0x0025: case 0x0027: case 0x0029: case 0x002B: case 0x0049: case 0x0055: case 0x0056:
    case 0x0057: case 0x0061: case 0x0070: case 0x0071: case 0x800F: case 0x8010: case 0x8011:
    case 0x8012: case 0x8013: case 0x8019:
      return true;
    default:
      return false;
  }
}

// What a DATA's inline QoS said beyond the entry's own fields.
struct StoreInlineQosFindings {
  bool keyHashReceived = false;
  uint32_t statusInfo = 0;
};

// The status-info flags a store keeps of a status info: its upper 16 bits, where they are
// (keyed) or shifted down (unkeyed).
template <class Traits>
inline uint32_t keptStatusFlags(uint32_t status) {
  if constexpr (Traits::kKeyed) {
    return status & 0xFFFF0000u;
  } else {
    return status >> 16;
  }
}

// The walk over a DATA's inline QoS into the entry. Returns 1 when the list was read to its
// sentinel, 0 when the walk failed at its end (no sentinel, a first header that cannot be read),
// -1 when the DATA must be dropped at once (an unreadable extension value, or a parameter the
// reader must understand and does not).
template <class Traits>
int walkInlineQos(typename Traits::Store *me, typename Traits::Entry *entry, const MIGGeneratorSample *data,
                  typename Traits::RemoteWriterQueue *queue, StoreInlineQosFindings *findings) {
  constexpr const char *METHOD = Traits::kInlineQosMethod;
  constexpr uint32_t SUBMODULE = Traits::kSubmodule;
  QEXCdrStream list;
  bufferStream(&list, data->inlineQos.pointer, data->inlineQos.length, data->flags);
  const bool own = isOwnVendor(data->sourceVendorId);
  // Original-writer information is a relay's: a writer of another kind, or another vendor, names
  // no other writer than itself.
  const bool relay = own && queue != nullptr && Traits::isRelay(queue);
  uint32_t &mask = Traits::inlineQosMask(entry);
  auto *first = &entry->firstSample;
  for (;;) {
    Parameter p;
    if (!readParameter(&list, &p)) {
      if (p.misaligned) {
        PRES_logInputFault(SUBMODULE, METHOD, "inline QoS parameter not aligned to 4 octets", &QEX_LOG_ANY_FAILURE_s,
                           kMisalignedParameter);
        return -1;
      }
      PRES_logWarning(SUBMODULE, METHOD, &QEX_LOG_ANY_FAILURE_s, Traits::kSentinelMissing);
      return 0;
    }
    const uint16_t mu = p.id & kPidMustUnderstand;
    const uint16_t id = p.id & static_cast<uint16_t>(~kPidMustUnderstand);
    if (id == kPidSentinel) {
      return 1;
    }
    if (QEXCdrStream_getRemainder(&list) < 4) {
      PRES_logWarning(SUBMODULE, METHOD, &QEX_LOG_ANY_FAILURE_s, Traits::kSentinelMissing);
      return 0;
    }
    if (id >= kPidVendorRange && !own) {
      continue;  // another vendor's extension: not ours to read, whatever its must-understand bit
    }
    QEXCdrStream value;
    valueStream(&value, &list, p);
    switch (id) {
      case 0x001A: mask |= 0x0100; break;
      case 0x001B: mask |= 0x0040; break;
      case 0x001D: mask |= 0x0001; break;
      case 0x001F: mask |= 0x0010; break;
      case 0x0021: mask |= 0x0002; break;
      case 0x0025: mask |= 0x0800; break;
      case 0x0029: mask |= 0x0080; break;
      case 0x0049: mask |= 0x0200; break;
      case 0x0006:
        if constexpr (Traits::kKeyed) {
          uint32_t strength = 0;
          if (readWord(&value, &strength)) {
            mask |= 0x0020;
            entry->ownershipStrength = static_cast<int32_t>(strength);
          }
        } else {
          mask |= 0x0020;
        }
        break;
      case 0x0023:
        if constexpr (Traits::kKeyed) {
          if (readDuration(&value, &entry->inlineDeadline)) mask |= 0x0004;
        } else {
          mask |= 0x0004;
        }
        break;
      case 0x0027:
        if constexpr (Traits::kKeyed) {
          if (readDuration(&value, &entry->inlineLatencyBudget)) mask |= 0x0008;
        } else {
          mask |= 0x0008;
        }
        break;
      case 0x002B: {
        QEXNtpTime lifespan{};
        if (readDuration(&value, &lifespan)) {
          mask |= 0x0400;
          if constexpr (!Traits::kKeyed) {
            entry->lifespan = lifespan;
          }
          if (queue != nullptr && compareTime(queue->lifespanQos.duration, lifespan) != 0) {
            queue->lifespanQos.duration = lifespan;
            if (!isInfinite(lifespan)) {
              me->_checkExpiration = 1;
            }
          }
        }
        break;
      }
      case 0x0055:
        mask |= 0x2000;
        if (me->_contentFilter != nullptr && me->_contentFilter->evaluate != nullptr) {
          readContentFilterInfo(&value, me->_contentFilter, &entry->contentFilterResult);
        }
        break;
      case 0x0056: {
        REDASequenceNumber sn{};
        if (readSn(&value, &sn)) {
          me->_dataCoherentSetSn = sn;
          mask |= 0x1000;
        }
        break;
      }
      case 0x0057:
        readGuid(&value, &me->_dataDirectedWriteGuid);
        break;
      case 0x0061: {
        MIGRtpsGuid guid{};
        REDASequenceNumber sn{};
        if (relay && readGuid(&value, &guid) && readSn(&value, &sn)) {
          entry->originalVirtualWriterGuid = guid;
          entry->originalVirtualSn = sn;
        }
        break;
      }
      case 0x0070:
        if constexpr (Traits::kKeyed) {
          if (MIGRtps_deserializeKeyHash(nullptr, &entry->keyHash, &value)) {
            findings->keyHashReceived = true;
          }
        }
        break;
      case 0x0071: {
        MIGRtpsStatusInfo status = 0;
        if (MIGRtpsStatusInfo_deserialize(nullptr, &status, &value)) {
          findings->statusInfo = status;
          if ((status >> 16) != 0) {
            first->statusFlags |= keptStatusFlags<Traits>(status);
          }
        }
        break;
      }
      case 0x800F: {
        MIGRtpsGuid guid{};
        REDASequenceNumber sn{};
        if (readGuid(&value, &guid) && readSn(&value, &sn)) {
          entry->relatedOriginalVirtualWriterGuid = guid;
          entry->relatedOriginalVirtualSn = sn;
        }
        break;
      }
      case 0x8010:
      case 0x8011:
      case 0x8012: {
        MIGRtpsGuid *target = id == 0x8010 ? &entry->relatedReaderGuid
                                           : (id == 0x8011 ? &entry->sourceGuid : &entry->relatedSourceGuid);
        if (!readGuid(&value, target)) {
          PRES_logInputFault(SUBMODULE, METHOD, "GUID of the inline QoS shorter than 16 octets",
                             &PRESLog_DESERIALIZATION_ERROR_s,
                             id == 0x8010 ? "related reader GUID" : (id == 0x8011 ? "source GUID" : "related source GUID"));
          return -1;
        }
        break;
      }
      case 0x8013: {
        MIGRtpsGuid guid{};
        if (!readGuid(&value, &guid)) {
          PRES_logInputFault(SUBMODULE, METHOD, "GUID of the inline QoS shorter than 16 octets",
                             &PRESLog_DESERIALIZATION_ERROR_s, "topic query GUID");
          return -1;
        }
        if (!guidEquals(guid, me->_topicQueryQueueInfo.topicQueryGuid)) {
          Traits::topicQueryFlag(entry) = 1;
        }
        break;
      }
      case 0x8019:
        if (me->_sampleSignaturePool != nullptr) {
          if (entry->signature == nullptr) {
            entry->signature = static_cast<PRESSampleSignature *>(REDAFastBufferPool_getBuffer(me->_sampleSignaturePool));
            if (entry->signature == nullptr) {
              PRES_logError(SUBMODULE, METHOD, &QEX_LOG_GET_FAILURE_s, "sample signature");
              return -1;
            }
          }
          if (!PRESSampleSignature_deserialize(nullptr, entry->signature, &value, 0, 1, nullptr)) {
            PRES_logInputFault(SUBMODULE, METHOD, "sample signature of the inline QoS cannot be read",
                               &PRESLog_DESERIALIZATION_ERROR_s, "sample signature");
            return -1;
          }
        }
        break;
      default:
        if (mu) {
          PRES_logInputFault(SUBMODULE, METHOD, "inline QoS parameter to be understood that is not known",
                             &QEX_LOG_ANY_FAILURE_s, "dropping message due to incompatible inline QoS");
          return -1;
        }
        PRES_logWarning(SUBMODULE, METHOD, &QEX_LOG_ANY_FAILURE_s, "ignoring unknown inline QoS");
        break;
    }
  }
}

// The timestamp and sequence number of one batch record (the stream behind its fixed 8 bytes):
// its own timestamp (flag 0x01), else the previous sample's, else the batch's default; the first
// sample's number is firstSn, each later one the previous number plus the record's offset (flag
// 0x04; 1 without). 0 when a field cannot be read or the number would pass the largest one.
template <class Traits>
int readBatchRecordTimeAndSn(QEXCdrStream *info, const BatchRecord &record, typename Traits::Sample *sample,
                             const typename Traits::Sample *previousSample, const QEXNtpTime &defaultTimestamp,
                             int32_t defaultHasTimestamp, const REDASequenceNumber &firstSn) {
  if (record.flags & kBatchTimestamp) {
    if (!readDuration(info, &sample->sourceTimestamp)) {
      return 0;
    }
    sample->hasSourceTimestamp = 1;
  } else if (previousSample != nullptr) {
    sample->sourceTimestamp = previousSample->sourceTimestamp;
    sample->hasSourceTimestamp = previousSample->hasSourceTimestamp;
  } else {
    sample->sourceTimestamp = defaultTimestamp;
    sample->hasSourceTimestamp = defaultHasTimestamp;
  }
  uint32_t snOffset = 1;
  if ((record.flags & kBatchSnOffset) && !readWord(info, &snOffset)) {
    return 0;
  }
  if (previousSample == nullptr) {
    sample->sn = firstSn;
    return 1;
  }
  // A number past the largest sequence number is no sample's.
  const int64_t previous = snValue(previousSample->sn);
  if (previous > INT64_MAX - static_cast<int64_t>(snOffset)) {
    return 0;
  }
  sample->sn = REDASequenceNumber_fromInt64(previous + snOffset);
  return 1;
}

// The parameters of one batch record (the stream at their start) into the sample: original
// writer (a relay's only), 0x800F, status info, source, related-source and related-reader GUIDs,
// and for the keyed store the key hash; ids are read without their must-understand bit, other
// ids are skipped by their length. 1 when the list was read to its sentinel; -1 when it was, but
// holds an id the reader must understand and does not (the sample is dropped, the rest of the
// batch kept); 0 after logging when a GUID or key hash cannot be read or the list has no sentinel.
template <class Traits>
int walkBatchSampleInlineQos(QEXCdrStream *info, typename Traits::Sample *sample, bool own, bool relay,
                             MIGRtpsKeyHash *keyHash, StoreInlineQosFindings *findings, const char *method) {
  bool incompatible = false;
  for (;;) {
    Parameter p;
    if (!readParameter(info, &p)) {
      if (p.misaligned) {
        PRES_logInputFault(Traits::kSubmodule, method, "inline QoS parameter not aligned to 4 octets",
                           &QEX_LOG_ANY_FAILURE_s, kMisalignedParameter);
      }
      return 0;
    }
    const uint16_t mu = p.id & kPidMustUnderstand;
    const uint16_t id = p.id & static_cast<uint16_t>(~kPidMustUnderstand);
    if (id == kPidSentinel) {
      if (incompatible) {
        PRES_logWarning(Traits::kSubmodule, method, &QEX_LOG_ANY_FAILURE_s,
                        "dropping batch sample due to incompatible inline QoS");
        return -1;
      }
      return 1;
    }
    if (id >= kPidVendorRange && !own) {
      continue;  // another vendor's extension: not ours to read, whatever its must-understand bit
    }
    if (mu && !isUnderstoodInlineQos(id)) {
      incompatible = true;
      continue;
    }
    QEXCdrStream value;
    valueStream(&value, info, p);
    switch (id) {
      case 0x800F: {
        MIGRtpsGuid guid{};
        REDASequenceNumber sn{};
        if (readGuid(&value, &guid) && readSn(&value, &sn)) {
          sample->relatedOriginalVirtualWriterGuid = guid;
          sample->relatedOriginalVirtualSn = sn;
        }
        break;
      }
      case 0x0061: {
        MIGRtpsGuid guid{};
        REDASequenceNumber sn{};
        if (relay && readGuid(&value, &guid) && readSn(&value, &sn)) {
          Traits::sampleVirtualWriterGuid(sample) = guid;
          Traits::sampleVirtualSn(sample) = sn;
        }
        break;
      }
      case 0x0070:
        if constexpr (Traits::kKeyed) {
          if (!MIGRtps_deserializeKeyHash(nullptr, keyHash, &value)) {
            return 0;
          }
          findings->keyHashReceived = true;
        }
        break;
      case 0x0071: {
        MIGRtpsStatusInfo s = 0;
        if (MIGRtpsStatusInfo_deserialize(nullptr, &s, &value)) {
          findings->statusInfo = s;
          sample->statusFlags |= keptStatusFlags<Traits>(s);
        }
        break;
      }
      case 0x8010:
      case 0x8011:
      case 0x8012: {
        MIGRtpsGuid *target = id == 0x8010 ? &sample->relatedReaderGuid
                                           : (id == 0x8011 ? &sample->sourceGuid : &sample->relatedSourceGuid);
        if (!readGuid(&value, target)) {
          PRES_logInputFault(Traits::kSubmodule, method, "GUID of the inline QoS shorter than 16 octets",
                             &PRESLog_DESERIALIZATION_ERROR_s,
                             id == 0x8010 ? "related reader GUID" : (id == 0x8011 ? "source GUID" : "related source GUID"));
          return 0;
        }
        break;
      }
      default:
        break;
    }
  }
}

// Decodes the length bytes at the stream's position into the store's decoding buffer (once per
// sample) and sets decoded over them with the stream's byte order and encapsulation.
template <uint32_t Submodule, class Store>
int decodeStorePayload(Store *me, QEXCdrStream *decoded, QEXCdrStream *stream, int32_t length,
                       PRESSecurityHandle decodingKeyHandle, const char *method) {
  if (!me->_security.alreadyDecoded) {
    if (length < 0 || !QEXCdrStream_checkSize(stream, length)) {
      PRES_logInputFault(Submodule, method, "protected payload runs past the sample", &QEX_LOG_ANY_FAILURE_s, "decode");
      return 0;
    }
    if (me->_security.serializedSampleBuffer.pointer != nullptr) {
      PRESStore_returnSampleBuffer(me, me->_security.serializedSampleBuffer.pointer);
    }
    char *buffer = PRESStore_getSampleBufferWithSize(me, length);
    if (buffer == nullptr) {
      me->_security.serializedSampleBuffer = REDABuffer{0, nullptr};
      PRES_logError(Submodule, method, &QEX_LOG_GET_FAILURE_s, "serialized sample buffer");
      return 0;
    }
    me->_security.serializedSampleBuffer = REDABuffer{length, buffer};
    if (!PRESReaderQueueSecurity_decode(&me->_security, decodingKeyHandle, QEXCdrStream_getCurrentPosition(stream),
                                        length)) {
      PRES_logInputFault(Submodule, method, "protected payload cannot be decoded", &QEX_LOG_ANY_FAILURE_s, "decode");
      return 0;
    }
  }
  QEXCdrStream_init(decoded);
  QEXCdrStream_set(decoded, me->_security.serializedSampleBuffer.pointer, me->_security.serializedSampleBuffer.length);
  QEXCdrStream_setEndian(decoded, QEXCdrStream_getEndian(stream));
  decoded->_encapsulationKind = stream->_encapsulationKind;
  decoded->_encapsulationOptions = stream->_encapsulationOptions;
  return 1;
}

// Gives the decoding buffer back and clears the decoded mark.
template <class Store>
void releaseStoreDecodeBuffer(Store *me) {
  if (me->_security.serializedSampleBuffer.pointer != nullptr) {
    PRESStore_returnSampleBuffer(me, me->_security.serializedSampleBuffer.pointer);
  }
  me->_security.serializedSampleBuffer = REDABuffer{0, nullptr};
  me->_security.alreadyDecoded = 0;
}

// The payload window of one sample at the store's stream (the caller keeps a StreamGuard on it):
// the stream limited to length octets, or, with a decoding context and payload protection, a
// stream over the decoded octets. 0 after logging when decoding fails.
template <uint32_t Submodule, class Store>
int openPayloadWindow(Store *me, QEXCdrStream *stream, QEXCdrStreamState *window, QEXCdrStream *decoded,
                      QEXCdrStream **s, int32_t length, PRESSecurityHandle decodingKeyHandle, const char *method) {
  QEXCdrStream_pushState(stream, window, length);
  *s = stream;
  if (decodingKeyHandle != nullptr && me->_security.participant != nullptr) {
    if (!decodeStorePayload<Submodule>(me, decoded, stream, length, decodingKeyHandle, method)) {
      return 0;
    }
    *s = decoded;
  }
  return 1;
}

// The alignment origin of a sample's data: where it starts, or in the 4-byte alignment mode, for a
// sample of a batch, 4 octets back (a first sample's header restarted it already).
template <class Store>
void alignSampleData(const Store *me, QEXCdrStream *s, bool batchSample) {
  if (!me->_use42eAlignment) {
    QEXCdrStream_resetAlignment(s);
  } else if (batchSample) {
    QEXCdrStream_resetAlignmentWithOffset(s, 4);
  }
}

// What the filters learn of a sample besides its data.
template <class Sample>
PRESFilterSampleInfo filterSampleInfoOf(Sample *sample) {
  PRESFilterSampleInfo info{};
  PRESFilterSampleInfo_initialize(&info, &sample->relatedOriginalVirtualWriterGuid, &sample->relatedOriginalVirtualSn,
                                  &sample->relatedSourceGuid, &sample->relatedReaderGuid, 0);
  return info;
}

// The sample hash over a payload window when the store computes them, leaving out the
// encapsulation header of a first sample.
template <class Store, class Sample>
void hashPayload(const Store *me, Sample *sample, QEXCdrStream *s, bool withEncapsulation) {
  if (!me->_computeSampleHash) {
    return;
  }
  const int32_t skip = withEncapsulation ? 4 : 0;
  const int32_t length = QEXCdrStream_getBufferLength(s) - skip;
  PRESSampleHash_compute(&sample->sampleHash, QEXCdrStream_getBuffer(s) + (length >= 0 ? skip : 0),
                         length >= 0 ? length : 0);
}

// Deserializes the sample (or, keyOnly, its key) in the payload window s into its own data. The
// sender's vendor id from the header of the message that carried the sample goes on the stream:
// the type plug-in reads extension values of this system only from this system's own senders. A
// failure is logged and, like the type's drop request, marks the sample dropped.
template <uint32_t Submodule, class Store, class Sample>
void deserializeIntoSample(Store *me, Sample *sample, QEXCdrStream *s, bool withEncapsulation, bool keyOnly,
                           uint16_t sourceVendorId, const char *method) {
  QEXCdrStream_setSourceVendorId(s, sourceVendorId);
  int drop = 0;
  void *userData = sample->userData;
  int ok = 0;
  if (!keyOnly) {
    ok = userData != nullptr &&
         me->_typePlugin->deserializeFnc(me->_typePluginEndpointData, &userData, &drop, s, withEncapsulation ? 1 : 0,
                                         1, me->_property.endpointPluginQos);
  } else {
    ok = userData != nullptr && me->_typePlugin->deserializeKeyFnc != nullptr &&
         me->_typePlugin->deserializeKeyFnc(me->_typePluginEndpointData, &userData, &drop, s,
                                            withEncapsulation ? 1 : 0, 1, me->_property.endpointPluginQos);
  }
  if (!ok) {
    PRES_logInputFault(Submodule, method, keyOnly ? "serialized key cannot be read" : "serialized sample cannot be read",
                       &PRESLog_COLLATOR_DESERIALIZE_ERROR_sss, keyOnly ? "key" : "sample", me->_property.topicName,
                       me->_property.typeName);
  }
  if (!ok || drop) {
    sample->isDropped = 1;
  }
}

// Reads the one encapsulation header of a batch at the data stream's position (the type reads no
// sample); 0 after logging "deserialize <what> error in topic ...".
template <uint32_t Submodule, class Store>
int readBatchEncapsulation(Store *me, const char *what, const char *method) {
  int drop = 0;
  if (!me->_typePlugin->deserializeFnc(me->_typePluginEndpointData, nullptr, &drop, me->_stream, 1, 0,
                                       me->_property.endpointPluginQos)) {
    PRES_logInputFault(Submodule, method, "encapsulation header of the batch cannot be read",
                       &PRESLog_COLLATOR_DESERIALIZE_ERROR_sss, what, me->_property.topicName, me->_property.typeName);
    return 0;
  }
  return 1;
}

// A local sample's data copied into the store's sample: nothing to copy leaves the sample as it is;
// 0 after logging when the sample has no data to copy into or the type cannot copy.
template <uint32_t Submodule, class Store, class Sample>
int copyLocalData(Store *me, Sample *sample, const void *localUserData, const char *method) {
  if (localUserData == nullptr) {
    return 1;
  }
  if (sample->userData == nullptr ||
      !me->_typePlugin->copySampleFnc(me->_typePluginEndpointData, sample->userData, localUserData)) {
    PRES_logError(Submodule, method, &QEX_LOG_ANY_FAILURE_s, "copy local data to sample");
    return 0;
  }
  return 1;
}

// The start of one sample's payload at the store's stream, or null after logging when the
// declared length is negative or reaches past the payload.
template <uint32_t Submodule>
char *samplePayloadStart(QEXCdrStream *stream, int32_t serializedDataLength, const char *method) {
  if (serializedDataLength < 0 || serializedDataLength > QEXCdrStream_getRemainder(stream)) {
    PRES_logInputFault(Submodule, method, "batch sample runs past the batch data", &QEX_LOG_ANY_FAILURE_s,
                       "update stream offset");
    return nullptr;
  }
  return QEXCdrStream_getCurrentPosition(stream);
}
// The stream set behind the sample's payload; 0 after logging when that is outside the stream.
template <uint32_t Submodule>
int skipSamplePayload(QEXCdrStream *stream, char *start, int32_t serializedDataLength, const char *method) {
  QEXCdrStream_setCurrentPosition(stream, start);
  if (!QEXCdrStream_incrementCurrentPosition(stream, serializedDataLength)) {
    PRES_logInputFault(Submodule, method, "batch sample runs past the batch data", &QEX_LOG_ANY_FAILURE_s,
                       "update stream offset");
    return 0;
  }
  return 1;
}

// What a local sample names of its writers and reader replaces the entry's, each GUID when not
// zero, each sequence number when known; non-zero status flags replace the first sample's.
template <class Entry>
void takeLocalIdentity(Entry *entry, const PRESCstReaderCollatorLocalData *localData) {
  const PRESOctetGuid *octets[5] = {&localData->virtualWriterGuid, &localData->relatedVirtualWriterGuid,
                                    &localData->sourceGuid, &localData->relatedSourceGuid,
                                    &localData->relatedReaderGuid};
  MIGRtpsGuid *targets[5] = {&entry->originalVirtualWriterGuid, &entry->relatedOriginalVirtualWriterGuid,
                             &entry->sourceGuid, &entry->relatedSourceGuid, &entry->relatedReaderGuid};
  for (int i = 0; i < 5; ++i) {
    if (!PRESOctetGuid_isZero(octets[i])) {
      PRESOctetGuid_toRtpsGuid(octets[i], targets[i]);
    }
  }
  if (!snIsUnknown(localData->virtualSn)) {
    entry->originalVirtualSn = localData->virtualSn;
  }
  if (!snIsUnknown(localData->relatedVirtualSn)) {
    entry->relatedOriginalVirtualSn = localData->relatedVirtualSn;
  }
  if (localData->statusFlags != 0) {
    entry->firstSample.statusFlags = localData->statusFlags;
  }
}

}  // namespace pres_collator
