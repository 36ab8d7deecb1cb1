// Fuzz target over the subscription data reader, under this system's vendor id and another's: what it
// reads it writes, and reads back the same.
// KORVANE_FUZZ_TIME_FACTOR 2: what any peer on the network sends first, through readers with the most
// forms to cover, so fuzzed twice as long as the other targets.
#include <cstddef>
#include <cstdint>

#include "discovery/fuzz/discovery_fuzz_support.h"

namespace {
discfuzz::Endpoint g_endpoint;
int same(const void *a, const void *b) {
  return discfuzz::compareEndpoints<DISCBuiltinTopicSubscriptionData>(a, b, &DISCBuiltinTopicSubscriptionDataPluginSupport_compare);
}
PRESPropertyQosPolicy *properties(void *sample) { return &static_cast<DISCBuiltinTopicSubscriptionData *>(sample)->parameter->propertyQosPolicy; }
void leaveOut(void *sample) { discfuzz::leaveOutUnsent(static_cast<DISCBuiltinTopicSubscriptionData *>(sample)->parameter); }
const discfuzz::Kind KIND{&same, &properties, &DISCBuiltinTopicData_vendorIdOf<DISCBuiltinTopicSubscriptionData>, &leaveOut};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  discfuzz::quiet();
  discfuzz::attachEndpoint(&g_endpoint, *DISCBuiltinTopicSubscriptionDataPlugin_new(),
                           PRES_TYPEPLUGIN_ENDPOINT_READER);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return discfuzz::readUnderBothVendors(g_endpoint, data, size, KIND);
}
