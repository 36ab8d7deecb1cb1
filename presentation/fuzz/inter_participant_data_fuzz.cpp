// Fuzz target over the inter-participant data's readers on a reader endpoint whose data bound is
// 256 octets: every sample, accepted or refused, is returned, after which no data buffer may still
// be lent; and the key hash from serialized data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "containers/buffer_pool.h"
#include "presentation/fuzz/channel_type_support.h"
#include "presentation/channel_types/inter_participant_data.h"

namespace {

using presfuzz::check;

presfuzz::AttachedPlugin g_reader;
PRESTypePluginAttribute g_bound = {PRES_INTER_PARTICIPANT_DATA_MAX_LENGTH_PROPERTY, "256", nullptr};
PRESTypePlugin *g_plugin = nullptr;
PRESInterParticipantDataTypePluginEndpointData *g_endpoint = nullptr;

QEXCdrStream over(std::vector<char> &bytes) { return presfuzz::streamOver(bytes.data(), bytes.size()); }

int32_t buffersInUse() {
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(g_endpoint->dataPool->bufferPool, &info);
  return info.buffersInUse;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&presfuzz::discard);
  check(g_reader.attach(PRESInterParticipantDataTypePlugin_new(), PRES_TYPEPLUGIN_ENDPOINT_READER, 2, &g_bound, 1));
  g_plugin = g_reader.plugin;
  g_endpoint = static_cast<PRESInterParticipantDataTypePluginEndpointData *>(g_reader.endpointData);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> bytes(data, data + size);
  QEXCdrStream stream = over(bytes);
  void *handle = nullptr;
  void *sample = g_plugin->getSampleFnc(g_endpoint, &handle);
  check(sample != nullptr);
  if (g_plugin->deserializeFnc(g_endpoint, &sample, nullptr, &stream, 1, 1, nullptr)) {
    const PRESInterParticipantData *s = static_cast<const PRESInterParticipantData *>(sample);
    check(s->data._length <= 256 && (s->data._length == 0 || s->data._buffer != nullptr));
  }
  g_plugin->returnSampleFnc(g_endpoint, sample, handle);
  check(buffersInUse() == 0);
  stream = over(bytes);
  PRESTypePluginKeyHash hash;
  g_plugin->serializedSampleToKeyHashFnc(g_endpoint, &stream, &hash, 1, nullptr);
  check(buffersInUse() == 0);
  return 0;
}
