// Fuzz target over the participant data reader, under this system's vendor id and another's: what it
// reads it writes, and reads back the same.
// KORVANE_FUZZ_TIME_FACTOR 2: what any peer on the network sends first, through readers with the most
// forms to cover, so fuzzed twice as long as the other targets.
#include <cstddef>
#include <cstdint>

#include "discovery/fuzz/discovery_fuzz_support.h"

namespace {
discfuzz::Endpoint g_endpoint;
int same(const void *a, const void *b) {
  return DISCBuiltinTopicParticipantDataPluginSupport_compare(static_cast<const DISCBuiltinTopicParticipantData *>(a),
                                                       static_cast<const DISCBuiltinTopicParticipantData *>(b));
}
PRESPropertyQosPolicy *properties(void *sample) { return &static_cast<DISCBuiltinTopicParticipantData *>(sample)->parameter->properties; }
const discfuzz::Kind KIND{&same, &properties, &DISCBuiltinTopicData_vendorIdOf<DISCBuiltinTopicParticipantData>,
                          nullptr};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  discfuzz::quiet();
  discfuzz::attachParticipant(&g_endpoint);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return discfuzz::readUnderBothVendors(g_endpoint, data, size, KIND);
}
