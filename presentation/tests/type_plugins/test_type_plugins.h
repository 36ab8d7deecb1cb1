// Four type plug-ins for tests of the writer and reader stores, with one sample layout:
//
//   kind      key kind                  CDR form
//   Unkeyed   PRES_TYPEPLUGIN_NO_KEY     long value; sequence<octet, 8192> payload
//   Key8      PRES_TYPEPLUGIN_USER_KEY   @key octet key[8]; long value; sequence<octet, 8192> payload
//   Key20     PRES_TYPEPLUGIN_USER_KEY   @key octet key[20]; long value; sequence<octet, 8192> payload
//   GuidKey   PRES_TYPEPLUGIN_GUID_KEY   @key GUID guid (four unsigned longs); long value; payload
//
// Key hashes follow the RTPS rule: the key serialized big-endian, padded with zero octets to 16
// when the key can never be longer than 16 octets (Key8), else its MD5 digest (Key20, or Key8
// when the endpoint forces MD5); a GUID key's hash is the GUID's four words, each most significant
// octet first. Serialization writes the encapsulation header of the stream's byte order (CDR_BE or
// CDR_LE, PL_CDR_BE or PL_CDR_LE) and restarts the alignment after it.
//
// Received samples (getReceivedSample and returnReceivedSample, for a plug-in's get and return
// slots) come as a type's sample pool gives them: the fields before the payload zeroed, the payload
// not (8 KiB a sample; the deserializer writes the octets its length names and nobody reads beyond
// them), and the samples given back kept for reuse, in a cache of each thread's and process-wide.
// In the instrumented builds each is an allocation of its own, so that the address checker catches
// a use after its return.
//
// A TestType holds the plug-in record and its endpoint data; the endpoint data counts the calls and
// can be told to fail them. A GUID is a key holder of the GUID-keyed type: the sample begins with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "cdr/md5.h"
#include "cdr/stream.h"
#include "cdr/type_plugin.h"
#include "testsupport/test_env.h"
#include "rtps/guid.h"

namespace korvane::test {

enum class TestTypeKind { Unkeyed, Key8, Key20, GuidKey };

constexpr uint32_t kTestTypePayloadMax = 8192;

struct TestTypeSample {
  MIGRtpsGuid guid;  // the key of GuidKey; first, so that a GUID is a key holder of that type
  uint8_t key[20];   // the key octets of Key8 (the first 8) and Key20
  int32_t value;
  uint32_t payloadLength;
  uint8_t payload[kTestTypePayloadMax];
};

// The endpoint data: the kind, whether MD5 key hashes are forced, call counts and failures.
struct TestTypeEndpointData {
  TestTypeKind kind = TestTypeKind::Unkeyed;
  int forceMd5 = 0;
  int serializeCalls = 0;
  int serializeKeyCalls = 0;
  int deserializeCalls = 0;
  int keyHashCalls = 0;
  int failSerialize = 0;     // the next n sample serializations fail (header-only calls pass)
  int failSerializeKey = 0;  // the next n key serializations fail
  int failKeyHash = 0;       // the next n key hashes fail
  int failDeserialize = 0;   // the next n deserializations fail
};

namespace test_type_detail {

inline TestTypeEndpointData *of(void *endpointData) { return static_cast<TestTypeEndpointData *>(endpointData); }

inline uint32_t keyLength(TestTypeKind kind) {
  switch (kind) {
    case TestTypeKind::Key8:
      return 8;
    case TestTypeKind::Key20:
      return 20;
    case TestTypeKind::GuidKey:
      return 16;
    default:
      return 0;
  }
}

inline bool take(int *failures) {
  if (*failures > 0) {
    --*failures;
    return true;
  }
  return false;
}

// The header of the stream's byte order in the family of the given identifier.
inline bool writeHeader(QEXCdrStream *stream, QEXEncapsulationId id) {
  if (id <= ENCAPSULATION_ID_PL_CDR_LE) {
    id = static_cast<QEXEncapsulationId>((id & ~1u) | (QEXCdrStream_getEndian(stream) == QEX_CDR_LITTLE_ENDIAN ? 1u : 0u));
  }
  if (!QEXCdrStream_setEncapsulationKind(stream, id) || !QEXCdrStream_serializeEncapsulationHeader(stream)) {
    return false;
  }
  QEXCdrStream_resetAlignment(stream);
  return true;
}

inline bool put32(QEXCdrStream *s, uint32_t v) {
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) return false;
  QEXCdrStream_serialize4ByteFast(s, &v);
  return true;
}
inline bool get32(QEXCdrStream *s, uint32_t *v) {
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) return false;
  QEXCdrStream_deserialize4ByteFast(s, v);
  return true;
}
inline bool putOctets(QEXCdrStream *s, const void *p, uint32_t n) {
  if (!QEXCdrStream_checkSize(s, static_cast<int32_t>(n))) return false;
  std::memcpy(QEXCdrStream_getCurrentPosition(s), p, n);
  QEXCdrStream_incrementCurrentPosition(s, static_cast<int32_t>(n));
  return true;
}
inline bool getOctets(QEXCdrStream *s, void *p, uint32_t n) {
  if (!QEXCdrStream_checkSize(s, static_cast<int32_t>(n))) return false;
  std::memcpy(p, QEXCdrStream_getCurrentPosition(s), n);
  QEXCdrStream_incrementCurrentPosition(s, static_cast<int32_t>(n));
  return true;
}

inline bool putKey(QEXCdrStream *s, TestTypeKind kind, const TestTypeSample *sample) {
  if (kind == TestTypeKind::GuidKey) {
    return put32(s, sample->guid.prefix.hostId) && put32(s, sample->guid.prefix.appId) &&
           put32(s, sample->guid.prefix.instanceId) && put32(s, sample->guid.objectId);
  }
  return putOctets(s, sample->key, keyLength(kind));
}
inline bool getKey(QEXCdrStream *s, TestTypeKind kind, TestTypeSample *sample) {
  if (kind == TestTypeKind::GuidKey) {
    return get32(s, &sample->guid.prefix.hostId) && get32(s, &sample->guid.prefix.appId) &&
           get32(s, &sample->guid.prefix.instanceId) && get32(s, &sample->guid.objectId);
  }
  return getOctets(s, sample->key, keyLength(kind));
}

inline int serialize(PRESTypePluginEndpointData ep, const void *value, QEXCdrStream *s, int serializeEncapsulation,
                     QEXEncapsulationId id, int serializeSample, void *) {
  TestTypeEndpointData *d = of(ep);
  ++d->serializeCalls;
  if (serializeSample && take(&d->failSerialize)) return 0;
  if (serializeEncapsulation && !writeHeader(s, id)) return 0;
  if (!serializeSample) return 1;
  const auto *sample = static_cast<const TestTypeSample *>(value);
  if (sample == nullptr || sample->payloadLength > kTestTypePayloadMax) return 0;
  return (keyLength(d->kind) == 0 || putKey(s, d->kind, sample)) && put32(s, static_cast<uint32_t>(sample->value)) &&
                 put32(s, sample->payloadLength) && putOctets(s, sample->payload, sample->payloadLength)
             ? 1
             : 0;
}

inline bool readSample(TestTypeEndpointData *d, TestTypeSample *sample, QEXCdrStream *s, int deserializeEncapsulation,
                       bool keyOnly) {
  if (deserializeEncapsulation && !QEXCdrStream_deserializeEncapsulationHeader(s)) return false;
  if (deserializeEncapsulation) QEXCdrStream_resetAlignment(s);
  if (keyLength(d->kind) != 0 && !getKey(s, d->kind, sample)) return false;
  if (keyOnly) return true;
  uint32_t value = 0, length = 0;
  if (!get32(s, &value) || !get32(s, &length) || length > kTestTypePayloadMax) return false;
  sample->value = static_cast<int32_t>(value);
  sample->payloadLength = length;
  return getOctets(s, sample->payload, length);
}

inline int deserialize(PRESTypePluginEndpointData ep, void **sample, int *, QEXCdrStream *s, int deserializeEncapsulation,
                       int deserializeSample, void *) {
  TestTypeEndpointData *d = of(ep);
  ++d->deserializeCalls;
  if (take(&d->failDeserialize)) return 0;
  // A call for the encapsulation header alone (a batch's) reads into no sample.
  if (!deserializeSample) return deserializeEncapsulation ? QEXCdrStream_deserializeEncapsulationHeader(s) : 1;
  if (sample == nullptr || *sample == nullptr) return 0;
  return readSample(d, static_cast<TestTypeSample *>(*sample), s, deserializeEncapsulation, false) ? 1 : 0;
}

inline int serializeKey(PRESTypePluginEndpointData ep, const void *value, QEXCdrStream *s, int serializeEncapsulation,
                        QEXEncapsulationId id, int serializeKeyPart, void *) {
  TestTypeEndpointData *d = of(ep);
  ++d->serializeKeyCalls;
  if (take(&d->failSerializeKey)) return 0;
  if (serializeEncapsulation && !writeHeader(s, id)) return 0;
  if (!serializeKeyPart) return 1;
  return putKey(s, d->kind, static_cast<const TestTypeSample *>(value)) ? 1 : 0;
}

inline int deserializeKey(PRESTypePluginEndpointData ep, void **sample, int *, QEXCdrStream *s,
                          int deserializeEncapsulation, int, void *) {
  if (sample == nullptr || *sample == nullptr) return 0;
  return readSample(of(ep), static_cast<TestTypeSample *>(*sample), s, deserializeEncapsulation, true) ? 1 : 0;
}

inline int instanceToKeyHash(PRESTypePluginEndpointData ep, PRESTypePluginKeyHash *keyHash, const void *instance) {
  TestTypeEndpointData *d = of(ep);
  ++d->keyHashCalls;
  if (take(&d->failKeyHash) || instance == nullptr) return 0;
  const auto *sample = static_cast<const TestTypeSample *>(instance);
  // The key serialized big-endian.
  unsigned char bytes[20] = {};
  const uint32_t n = keyLength(d->kind);
  if (d->kind == TestTypeKind::GuidKey) {
    const uint32_t words[4] = {sample->guid.prefix.hostId, sample->guid.prefix.appId, sample->guid.prefix.instanceId,
                               sample->guid.objectId};
    for (int w = 0; w < 4; ++w) {
      for (int b = 0; b < 4; ++b) bytes[4 * w + b] = static_cast<unsigned char>(words[w] >> (24 - 8 * b));
    }
  } else {
    std::memcpy(bytes, sample->key, n);
  }
  std::memset(keyHash->value, 0, sizeof(keyHash->value));
  if (d->kind == TestTypeKind::Key20 || (d->forceMd5 && d->kind != TestTypeKind::GuidKey)) {
    QEXCdrMD5State md5;
    QEXCdrMD5_init(&md5);
    QEXCdrMD5_update(&md5, bytes, static_cast<int32_t>(n));
    QEXCdrMD5_final(&md5, keyHash->value);
  } else {
    std::memcpy(keyHash->value, bytes, n);
  }
  keyHash->length = 16;
  return 1;
}

// The key hash of a serialized sample: its key read from the stream, hashed as above.
inline int serializedSampleToKeyHash(PRESTypePluginEndpointData ep, QEXCdrStream *s, PRESTypePluginKeyHash *keyHash,
                                     int deserializeEncapsulation, void *) {
  TestTypeSample sample{};
  if (!readSample(of(ep), &sample, s, deserializeEncapsulation, true)) return 0;
  return instanceToKeyHash(ep, keyHash, &sample);
}

inline uint32_t maxSize(PRESTypePluginEndpointData ep, int includeEncapsulation, QEXEncapsulationId, uint32_t) {
  return (includeEncapsulation ? 4u : 0u) + keyLength(of(ep)->kind) + 8u + kTestTypePayloadMax;
}
inline uint32_t minSize(PRESTypePluginEndpointData ep, int includeEncapsulation, QEXEncapsulationId, uint32_t) {
  return (includeEncapsulation ? 4u : 0u) + keyLength(of(ep)->kind) + 8u;
}
inline uint32_t sampleSize(PRESTypePluginEndpointData ep, int includeEncapsulation, QEXEncapsulationId, uint32_t,
                           const void *sample) {
  const auto *s = static_cast<const TestTypeSample *>(sample);
  const uint32_t payload = s != nullptr ? s->payloadLength : 0u;
  return (includeEncapsulation ? 4u : 0u) + keyLength(of(ep)->kind) + 8u + ((payload + 3u) & ~3u);
}
inline uint32_t keyMaxSize(PRESTypePluginEndpointData ep, int includeEncapsulation, QEXEncapsulationId, uint32_t) {
  return (includeEncapsulation ? 4u : 0u) + keyLength(of(ep)->kind);
}

inline void *createSample(PRESTypePluginEndpointData) { return std::calloc(1, sizeof(TestTypeSample)); }
inline void destroySample(PRESTypePluginEndpointData, void *sample) { std::free(sample); }
// The samples a received-sample pool keeps for reuse, at most.
constexpr size_t kReceivedSampleFreeListMax = 4096;
constexpr bool kReuseReceivedSamples = !instrumentedBuild();
struct ReceivedSampleFreeList {
  std::mutex mutex;
  std::vector<void *> samples;
};
// Never destroyed: a participant deleted at exit may still give samples back.
inline ReceivedSampleFreeList &receivedSampleFreeList() {
  static auto *list = new ReceivedSampleFreeList;
  return *list;
}
// Each thread keeps the samples it was given back in a cache of its own, as a type's pool under
// its endpoint's area needs no lock of its own; the process-wide list takes and gives them a half
// cache at a time, for threads that take on one thread and give back on another. A thread's cache
// goes back to the list when the thread ends; a sample given back after that goes to the list.
constexpr size_t kReceivedSampleCacheSize = 64;
// Moves up to n samples from the process-wide list to out; the count moved.
inline size_t takeReceivedSamples(void **out, size_t n) {
  ReceivedSampleFreeList &list = receivedSampleFreeList();
  std::lock_guard<std::mutex> guard(list.mutex);
  size_t taken = 0;
  for (; taken < n && !list.samples.empty(); ++taken) {
    out[taken] = list.samples.back();
    list.samples.pop_back();
  }
  return taken;
}
// Gives n samples to the process-wide list; those the full list has no room for are freed.
inline void giveReceivedSamples(void *const *samples, size_t n) {
  ReceivedSampleFreeList &list = receivedSampleFreeList();
  std::lock_guard<std::mutex> guard(list.mutex);
  for (size_t i = 0; i < n; ++i) {
    if (list.samples.size() < kReceivedSampleFreeListMax) {
      list.samples.push_back(samples[i]);
    } else {
      std::free(samples[i]);
    }
  }
}
struct ReceivedSampleCache {
  void *samples[kReceivedSampleCacheSize];
  size_t count = 0;
  ~ReceivedSampleCache();
};
inline thread_local bool t_receivedSampleCacheGone = false;
inline thread_local ReceivedSampleCache t_receivedSampleCache;
inline ReceivedSampleCache::~ReceivedSampleCache() {
  giveReceivedSamples(samples, count);
  count = 0;
  t_receivedSampleCacheGone = true;
}
inline void *getReceivedSample(PRESTypePluginEndpointData, void **) {
  void *sample = nullptr;
  if (kReuseReceivedSamples) {
    if (!t_receivedSampleCacheGone) {
      ReceivedSampleCache &cache = t_receivedSampleCache;
      if (cache.count == 0) cache.count = takeReceivedSamples(cache.samples, kReceivedSampleCacheSize / 2);
      if (cache.count > 0) sample = cache.samples[--cache.count];
    } else {
      takeReceivedSamples(&sample, 1);
    }
  }
  if (sample == nullptr) sample = std::malloc(sizeof(TestTypeSample));
  if (sample != nullptr) std::memset(sample, 0, offsetof(TestTypeSample, payload));
  return sample;
}
inline void returnReceivedSample(PRESTypePluginEndpointData, void *sample, void *) {
  if (sample == nullptr) return;
  if (!kReuseReceivedSamples) {
    std::free(sample);
  } else if (!t_receivedSampleCacheGone) {
    ReceivedSampleCache &cache = t_receivedSampleCache;
    if (cache.count == kReceivedSampleCacheSize) {
      cache.count -= kReceivedSampleCacheSize / 2;
      giveReceivedSamples(cache.samples + cache.count, kReceivedSampleCacheSize / 2);
    }
    cache.samples[cache.count++] = sample;
  } else {
    giveReceivedSamples(&sample, 1);
  }
}
inline int copySample(PRESTypePluginEndpointData, void *to, const void *from) {
  std::memcpy(to, from, sizeof(TestTypeSample));
  return 1;
}

inline PRESTypePluginKeyKind noKey() { return PRES_TYPEPLUGIN_NO_KEY; }
inline PRESTypePluginKeyKind userKey() { return PRES_TYPEPLUGIN_USER_KEY; }
inline PRESTypePluginKeyKind guidKey() { return PRES_TYPEPLUGIN_GUID_KEY; }

}  // namespace test_type_detail

// A type plug-in's registration data handed to each of its endpoints, as a generated type's
// plug-in does: the participant data is the default participant data (which a participant with
// security plug-ins fills in), holding the registration data as its type-specific data.
inline void passRegistrationDataToEndpoints(PRESTypePlugin *plugin) {
  plugin->onParticipantAttached = [](void *registrationData, const PRESTypePluginParticipantInfo *info, int, void *,
                                     const QEXCdrTypeCode *) -> PRESTypePluginParticipantData {
    PRESTypePluginParticipantData data = PRESTypePluginDefaultParticipantData_new(info);
    if (data != nullptr) static_cast<PRESTypePluginDefaultParticipantData *>(data)->_typeSpecificData = registrationData;
    return data;
  };
  plugin->onParticipantDetached = [](PRESTypePluginParticipantData data) {
    PRESTypePluginDefaultParticipantData_delete(data);
  };
  plugin->onEndpointAttached = [](PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *,
                                  int, void *) -> PRESTypePluginEndpointData {
    return participantData != nullptr
               ? static_cast<PRESTypePluginDefaultParticipantData *>(participantData)->_typeSpecificData
               : nullptr;
  };
  plugin->onEndpointDetached = [](PRESTypePluginEndpointData) {};
}

// One test type: its plug-in record and endpoint data (the record's operations receive the
// address of data as their endpoint data).
struct TestType {
  PRESTypePlugin plugin{};
  TestTypeEndpointData data{};

  explicit TestType(TestTypeKind kind, bool forceMd5 = false) {
    namespace d = test_type_detail;
    data.kind = kind;
    data.forceMd5 = forceMd5 ? 1 : 0;
    plugin.copySampleFnc = d::copySample;
    plugin.createSampleFnc = d::createSample;
    plugin.destroySampleFnc = d::destroySample;
    plugin.serializeFnc = d::serialize;
    plugin.deserializeFnc = d::deserialize;
    plugin.getSerializedSampleMaxSizeFnc = d::maxSize;
    plugin.getSerializedSampleMinSizeFnc = d::minSize;
    plugin.getSerializedSampleSizeFnc = d::sampleSize;
    plugin.languageKind = PRES_TYPEPLUGIN_GENERATED_TYPE;
    switch (kind) {
      case TestTypeKind::Unkeyed:
        plugin.getKeyKindFnc = d::noKey;
        plugin.endpointTypeName = "TestUnkeyed";
        break;
      case TestTypeKind::Key8:
        plugin.getKeyKindFnc = d::userKey;
        plugin.endpointTypeName = "TestKey8";
        break;
      case TestTypeKind::Key20:
        plugin.getKeyKindFnc = d::userKey;
        plugin.endpointTypeName = "TestKey20";
        break;
      case TestTypeKind::GuidKey:
        plugin.getKeyKindFnc = d::guidKey;
        plugin.endpointTypeName = "TestGuidKey";
        break;
    }
    if (kind != TestTypeKind::Unkeyed) {
      plugin.instanceToKeyHashFnc = d::instanceToKeyHash;
      plugin.serializedSampleToKeyHashFnc = d::serializedSampleToKeyHash;
      plugin.getSerializedKeyMaxSizeFnc = d::keyMaxSize;
      plugin.serializeKeyFnc = d::serializeKey;
      plugin.deserializeKeyFnc = d::deserializeKey;
    }
  }
  TestType(const TestType &) = delete;
  TestType &operator=(const TestType &) = delete;

  void *endpointData() { return &data; }
};

// A sample with the key octets filled from keyByte (each key octet keyByte + i), the GUID key from
// the same byte, the value and payloadLength payload octets (octet i is i modulo 251).
inline std::unique_ptr<TestTypeSample> makeTestSample(uint8_t keyByte, int32_t value, uint32_t payloadLength = 0) {
  auto sample = std::make_unique<TestTypeSample>();
  std::memset(sample.get(), 0, sizeof(TestTypeSample));
  for (int i = 0; i < 20; ++i) sample->key[i] = static_cast<uint8_t>(keyByte + i);
  sample->guid = {{0x01020300u + keyByte, 0x0A0B0C0Du, 0x11121314u}, 0x000001C2u + keyByte};
  sample->value = value;
  sample->payloadLength = payloadLength;
  for (uint32_t i = 0; i < payloadLength && i < kTestTypePayloadMax; ++i) {
    sample->payload[i] = static_cast<uint8_t>(i % 251);
  }
  return sample;
}

}  // namespace korvane::test
