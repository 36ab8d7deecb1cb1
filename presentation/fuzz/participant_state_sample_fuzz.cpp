// Fuzz target over the participant state's readers: the sample and its key hash from serialized
// data. A sample read back is written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "presentation/fuzz/channel_type_support.h"
#include "presentation/channel_types/participant_state_sample.h"

namespace {

using presfuzz::check;
using presfuzz::streamOver;

}  // namespace

// No endpoint is attached here: the plugin functions are called directly, with null endpoint data.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&presfuzz::discard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> bytes(data, data + size);
  QEXCdrStream stream = streamOver(bytes.data(), bytes.size());
  DISCParticipantState state;
  DISCParticipantState_initialize(&state);
  void *s = &state;
  if (DISCParticipantStateTypePlugin_deserialize(nullptr, &s, nullptr, &stream, 1, 1, nullptr)) {
    // An accepted sample takes exactly 40 octets, encapsulation included, however many follow; the
    // same size serves for the array it is written to.
    check(QEXCdrStream_getCurrentPositionOffset(&stream) == 40);
    char again[40];
    QEXCdrStream out = streamOver(again, sizeof(again));
    // Writing uses the encapsulation kind found in the input, so both kinds of input are carried
    // through the round trip.
    QEXCdrStream_setEncapsulationKind(&out, stream._encapsulationKind);
    check(DISCParticipantStateTypePlugin_serialize(nullptr, &state, &out, 1, 0, 1, nullptr) == 1);
    // Writing has moved out to the end of the array, so reading back needs a stream that starts at
    // its beginning.
    QEXCdrStream in = streamOver(again, sizeof(again));
    DISCParticipantState back;
    void *b = &back;
    check(DISCParticipantStateTypePlugin_deserialize(nullptr, &b, nullptr, &in, 1, 1, nullptr) == 1);
    // This compares the whole struct, and back is filled by deserialize alone.
    check(memcmp(&back, &state, sizeof(state)) == 0);
  }
  stream = streamOver(bytes.data(), bytes.size());
  PRESTypePluginKeyHash hash;
  DISCParticipantStateTypePlugin_serializedSampleToKeyHash(nullptr, &stream, &hash, 1, nullptr);
  return 0;
}
