// Fuzz target over the inter-participant data's readers on a reader endpoint whose data bound is
// 256 octets: every sample, accepted or refused, is returned, after which no data buffer may still
// be lent; and the key hash from serialized data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "containers/buffer_pool.h"
#include "platform/log.h"
#include "presentation/inter_participant_data.h"

namespace {

int discard(const char *) { return 0; }

PRESTypePlugin *g_plugin = nullptr;
PRESInterParticipantDataTypePluginEndpointData *g_reader = nullptr;
PRESTypePluginAttribute g_bound = {PRES_INTER_PARTICIPANT_DATA_MAX_LENGTH_PROPERTY, "256", nullptr};

void check(bool ok) {
  if (!ok) __builtin_trap();
}

QEXCdrStream over(std::vector<char> &bytes) {
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
  return stream;
}

int32_t buffersInUse() {
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(g_reader->dataPool->bufferPool, &info);
  return info.buffersInUse;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&discard);
  g_plugin = PRESInterParticipantDataTypePlugin_new();
  PRESTypePluginParticipantInfo participantInfo{};
  PRESTypePluginParticipantData pd = g_plugin->onParticipantAttached(nullptr, &participantInfo, 1, nullptr, nullptr);
  PRESTypePluginEndpointInfo info;
  PRESTypePluginEndpointInfo_initialize(&info);
  info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
  info.maxSamples = 2;
  info.properties.length = 1;
  info.properties.array = &g_bound;
  g_reader = static_cast<PRESInterParticipantDataTypePluginEndpointData *>(
      g_plugin->onEndpointAttached(pd, &info, 1, nullptr));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> bytes(data, data + size);
  QEXCdrStream stream = over(bytes);
  void *handle = nullptr;
  void *sample = g_plugin->getSampleFnc(g_reader, &handle);
  check(sample != nullptr);
  if (g_plugin->deserializeFnc(g_reader, &sample, nullptr, &stream, 1, 1, nullptr)) {
    const PRESInterParticipantData *s = static_cast<const PRESInterParticipantData *>(sample);
    check(s->data._length <= 256 && (s->data._length == 0 || s->data._buffer != nullptr));
  }
  g_plugin->returnSampleFnc(g_reader, sample, handle);
  check(buffersInUse() == 0);
  stream = over(bytes);
  PRESTypePluginKeyHash hash;
  g_plugin->serializedSampleToKeyHashFnc(g_reader, &stream, &hash, 1, nullptr);
  check(buffersInUse() == 0);
  return 0;
}
