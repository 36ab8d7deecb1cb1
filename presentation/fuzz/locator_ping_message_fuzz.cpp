// Fuzz target over the locator ping message's readers: the whole message, its key hash and key
// from serialized data, and skipping. A message read back is written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/log.h"
#include "presentation/locator_ping_message.h"

namespace {

int discard(const char *) { return 0; }

PRESTypePlugin *g_plugin = nullptr;
PRESTypePluginEndpointData g_reader = nullptr;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

QEXCdrStream over(std::vector<char> &bytes) {
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&discard);
  g_plugin = PRESLocatorPingMessageTypePlugin_new();
  PRESTypePluginParticipantInfo participantInfo{};
  PRESTypePluginParticipantData pd = g_plugin->onParticipantAttached(nullptr, &participantInfo, 1, nullptr, nullptr);
  PRESTypePluginEndpointInfo info;
  PRESTypePluginEndpointInfo_initialize(&info);
  info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
  info.maxSamples = 2;
  g_reader = g_plugin->onEndpointAttached(pd, &info, 1, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> bytes(data, data + size);
  PRESLocatorPingMessage message;
  if (PRESLocatorPingMessageTypePlugin_deserializeFromCdrBuffer(&message, bytes.data(),
                                                               static_cast<uint32_t>(bytes.size()))) {
    char again[44];
    uint32_t length = sizeof(again);
    check(PRESLocatorPingMessageTypePlugin_serializeToCdrBuffer(again, &length, &message) == 1 && length == 44);
    PRESLocatorPingMessage back;
    check(PRESLocatorPingMessageTypePlugin_deserializeFromCdrBuffer(&back, again, length) == 1);
    check(MIGRtpsGuid_compare(&message.guid, &back.guid) == 0);
    check(QEXNetioLocator_compare(&message.locator, &back.locator) == 0);
  }
  QEXCdrStream stream = over(bytes);
  PRESTypePluginKeyHash hash;
  g_plugin->serializedSampleToKeyHashFnc(g_reader, &stream, &hash, 1, nullptr);
  check(QEXCdrStream_getRemainder(&stream) >= 0);
  stream = over(bytes);
  PRESLocatorPingMessageKeyHolder key;
  void *k = &key;
  PRESLocatorPingMessageTypePlugin_serializedSampleToKey(g_reader, &k, nullptr, &stream, 1, 1, nullptr);
  check(QEXCdrStream_getRemainder(&stream) >= 0);
  stream = over(bytes);
  PRESLocatorPingMessageTypePlugin_skip(g_reader, &stream, 1, 1, nullptr);
  check(QEXCdrStream_getRemainder(&stream) >= 0);
  return 0;
}
