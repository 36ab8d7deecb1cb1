// Fuzz target over the locator ping message's readers: the whole message, its key hash and key
// from serialized data, and skipping. A message read back is written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "presentation/fuzz/channel_type_support.h"
#include "presentation/channel_types/locator_ping_message.h"

namespace {

using presfuzz::check;

// Attached once, before the first input, and then shared by all of them; the plugin calls below
// take its endpointData.
presfuzz::AttachedPlugin g_reader;

// The stream points into bytes rather than owning a copy, so the vector must outlive it and keep
// its size.
QEXCdrStream over(std::vector<char> &bytes) { return presfuzz::streamOver(bytes.data(), bytes.size()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&presfuzz::discard);
  check(g_reader.attach(PRESLocatorPingMessageTypePlugin_new(), PRES_TYPEPLUGIN_ENDPOINT_READER, 2));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> bytes(data, data + size);
  PRESLocatorPingMessage message;
  if (PRESLocatorPingMessageTypePlugin_deserializeFromCdrBuffer(&message, bytes.data(),
                                                               static_cast<uint32_t>(bytes.size()))) {
    // Encapsulation header 4 octets, GUID 16 and locator 24 make 44, so the written message fills
    // the array exactly.
    char again[44];
    uint32_t length = sizeof(again);
    // length goes in as the room available and comes back as the octets written, which then bounds
    // the second read.
    check(PRESLocatorPingMessageTypePlugin_serializeToCdrBuffer(again, &length, &message) == 1 && length == 44);
    PRESLocatorPingMessage back;
    check(PRESLocatorPingMessageTypePlugin_deserializeFromCdrBuffer(&back, again, length) == 1);
    check(MIGRtpsGuid_compare(&message.guid, &back.guid) == 0);
    check(QEXNetioLocator_compare(&message.locator, &back.locator) == 0);
  }
  // Each reader moves the stream's position, so every call below starts from a new stream over the
  // same octets.
  QEXCdrStream stream = over(bytes);
  PRESTypePluginKeyHash hash;
  // The result is ignored because a malformed input may be refused; what must hold either way is
  // that the position has not passed the end, which would make the remainder negative.
  g_reader.plugin->serializedSampleToKeyHashFnc(g_reader.endpointData, &stream, &hash, 1, nullptr);
  check(QEXCdrStream_getRemainder(&stream) >= 0);
  stream = over(bytes);
  PRESLocatorPingMessageKeyHolder key;
  void *k = &key;
  PRESLocatorPingMessageTypePlugin_serializedSampleToKey(g_reader.endpointData, &k, nullptr, &stream, 1, 1, nullptr);
  check(QEXCdrStream_getRemainder(&stream) >= 0);
  stream = over(bytes);
  PRESLocatorPingMessageTypePlugin_skip(g_reader.endpointData, &stream, 1, 1, nullptr);
  check(QEXCdrStream_getRemainder(&stream) >= 0);
  return 0;
}
