// What the built-in types' fuzz targets share: their start (quiet logs, and under libFuzzer a
// malloc limit of 64 MB, so that an input which makes a deserializer ask for a large block fails
// the run), the failure of a check, streams over the input, and the endpoints they read through.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/builtin/builtin_common.h"
#include "api/fuzz/fuzz_malloc_limit.h"
#include "cdr/cdr_log.h"
#include "korvane/dds_log.h"
#include "korvane/dds_print_format.h"
#include "platform/log.h"

inline void BuiltinFuzz_initialize(int *argc, char ***argv) {
  // Refusals are expected here; keep the output quiet.
  DDS_Log_set_bitmaps(0, 0);
  QEXCdrLog_setBitmaps(0, 0);
  ApiFuzz_addMallocLimit(argc, argv);
}

namespace builtin_fuzz {

// A failed check ends the run.
inline void require(bool condition) {
  if (!condition) std::abort();
}

inline QEXCdrStream streamOver(std::vector<char> &bytes) {
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
  return s;
}

// A stream over bytes that starts skip bytes in and zeroes what an alignment passes over, so that
// the padding of what is written through it is defined.
inline QEXCdrStream streamAt(std::vector<char> &bytes, size_t skip) {
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStream_setZeroOnAlign(&s, 1);
  if (skip > 0) require(QEXCdrStream_incrementCurrentPosition(&s, static_cast<int32_t>(skip)) != 0);
  return s;
}

// sample written again to a CDR buffer through toBuffer, which measures first: the measured size
// is the written size, and fromBuffer reads the bytes back into *back.
template <typename T, typename ToBuffer, typename FromBuffer>
void writeAgain(const T &sample, T *back, ToBuffer toBuffer, FromBuffer fromBuffer) {
  unsigned int measured = 0;
  require(toBuffer(nullptr, &measured, &sample) != 0);
  std::vector<char> out(measured);
  unsigned int length = measured;
  require(toBuffer(out.data(), &length, &sample) != 0);
  require(length == measured);
  require(fromBuffer(back, out.data(), length) != 0);
}

// The sample's text form (JSON) through toText, measured and then cut into a small buffer: a sample
// the plug-in accepted prints, and the cut text stays terminated inside its buffer.
template <typename T, typename ToText>
void printAgain(const T *sample, ToText toText) {
  DDS_PrintFormatProperty property;
  property.kind = DDS_PRINT_FORMAT_JSON;
  DDS_UnsignedLong needed = 0;
  require(toText(sample, nullptr, &needed, &property) == DDS_RETCODE_OK && needed >= 1);
  char text[32];
  DDS_UnsignedLong size = sizeof text;
  const DDS_ReturnCode_t printed = toText(sample, text, &size, &property);
  require(printed == (needed > sizeof text ? DDS_RETCODE_OUT_OF_RESOURCES : DDS_RETCODE_OK));
  require(size == (needed > sizeof text ? needed : static_cast<DDS_UnsignedLong>(sizeof text)));
  require(std::memchr(text, 0, sizeof text) != nullptr);
}

// An endpoint of one allocation size (keys too) made by hand, without the plug-in record.
struct ConfigEndpoint {
  PRESTypePluginDefaultEndpointData data{};
  PRESTypePluginDefaultEndpointBuiltinTypeConfigData config{};
  explicit ConfigEndpoint(int32_t allocSize) {
    config = {allocSize, -1, allocSize, -1};
    data._typeSpecificData = &config;
  }
};

// Whether one of the first strings of the serialized sample (after its header) has the length 0.
inline bool hasEmptyLength(std::vector<char> &input, int strings) {
  QEXCdrStream s = streamOver(input);
  if (!QEXCdrStream_deserializeEncapsulationHeader(&s)) return false;
  for (int i = 0; i < strings; ++i) {
    uint32_t length = 0;
    if (!QEXCdrStream_readLengthWord(&s, &length)) return false;
    if (length == 0) return true;
    if (!QEXCdrStream_incrementCurrentPosition(&s, static_cast<int32_t>(length))) return false;
  }
  return false;
}

// A reader endpoint of a keyed type attached through its plug-in record (made by newPlugin), over
// a participant record of the sizes given as the properties dds.builtin_type.<type>.max_size and
// .max_key_size (the endpoint takes them as its allocation sizes).
struct AttachedEndpoint {
  PRESTypePlugin *plugin = nullptr;
  PRESTypePluginDefaultParticipantBuiltinTypeConfigData participantConfig{};
  PRESTypePluginParticipantData participant = nullptr;
  PRESTypePluginEndpointData ed = nullptr;
  AttachedEndpoint(PRESTypePlugin *(*newPlugin)(), const char *type, PRESTypePluginBuiltinTypeKind kind, int32_t size,
                   int32_t keySize) {
    plugin = newPlugin();
    require(plugin != nullptr);
    const std::string prefix = std::string("dds.builtin_type.") + type;
    const std::string sizeName = prefix + ".max_size", keyName = prefix + ".max_key_size";
    const std::string sizeText = std::to_string(size), keyText = std::to_string(keySize);
    PRESTypePluginAttribute attributes[2] = {{sizeName.c_str(), sizeText.c_str(), nullptr},
                                             {keyName.c_str(), keyText.c_str(), nullptr}};
    PRESTypePluginAttributeList list{2, attributes};
    require(PRESTypePluginDefaultParticipantBuiltinTypeConfigData_initialize(&participantConfig, &list, kind));
    PRESTypePluginParticipantInfo info{};
    participant = PRESTypePluginDefaultParticipantData_new(&info);
    require(participant != nullptr);
    static_cast<PRESTypePluginDefaultParticipantData *>(participant)->_typeSpecificData = &participantConfig;
    PRESTypePluginEndpointInfo endpoint;
    PRESTypePluginEndpointInfo_initialize(&endpoint);
    endpoint.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
    endpoint.initialSamples = 1;
    endpoint.maxSamples = 2;
    endpoint.isKeyed = 1;
    ed = plugin->onEndpointAttached(participant, &endpoint, 1, nullptr);
    require(ed != nullptr);
  }
  const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config() const {
    return DDS_BuiltinType_getEndpointConfigI(ed);
  }
};

// The plug-in operations of a keyed type that the checks of a read sample call.
struct KeyedOperations {
  PRESTypePluginSkipFunction skip;
  PRESTypePluginInstanceToKeyHashFunction instanceToKeyHash;
  PRESTypePluginSerializedSampleToKeyHashFunction serializedSampleToKeyHash;
  PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSize;
  PRESTypePluginSerializeFunction serialize;
};

// The checks of a sample s that the keyed type read from input on ed, ending at end: a skip
// passes over exactly what was read (the read takes a string's length 0 for the empty string,
// the skip refuses it as no string at all, so a refused skip needs one among the first strings
// strings); the serialized sample hashes as the sample does (the key is re-serialized
// big-endian). Then s is written again with the size the size function names (at least
// minSize): the bytes written, which the caller reads back.
inline std::vector<char> checkKeyedRead(const KeyedOperations &ops, PRESTypePluginEndpointData ed, const void *s,
                                        std::vector<char> &input, int32_t end, int strings, uint32_t minSize) {
  QEXCdrStream skipped = streamOver(input);
  if (ops.skip(ed, &skipped, 1, 1, nullptr)) {
    require(QEXCdrStream_getCurrentPositionOffset(&skipped) == end);
  } else {
    require(hasEmptyLength(input, strings));
  }

  PRESTypePluginKeyHash fromSample{}, fromSerialized{};
  require(ops.instanceToKeyHash(ed, &fromSample, s));
  QEXCdrStream again = streamOver(input);
  require(ops.serializedSampleToKeyHash(ed, &again, &fromSerialized, 1, nullptr));
  require(fromSample.length == 16 && fromSerialized.length == 16);
  require(std::memcmp(fromSample.value, fromSerialized.value, 16) == 0);

  const uint32_t size = ops.getSerializedSampleSize(ed, 1, 1, 0, s);
  require(size >= minSize);
  std::vector<char> out(size);
  QEXCdrStream o = streamOver(out);
  require(ops.serialize(ed, s, &o, 1, 1, 1, nullptr));
  require(QEXCdrStream_getCurrentPositionOffset(&o) == static_cast<int32_t>(size));
  return out;
}

}  // namespace builtin_fuzz
