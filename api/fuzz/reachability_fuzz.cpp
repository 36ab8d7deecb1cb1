// Locator reachability data read from peers' bytes: any parameter list is read and skipped
// without reading outside the input or outside a parameter, and without sizing storage from a
// count the parameter cannot hold; whatever reads back is written again to the same meaning: the
// size the plug-in reports is the size it writes, and a second read gives the same locators.
// Input: one byte whose low 2 bits choose the starting alignment of the header-less read, then
// the serialized sample with its header.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/fuzz/builtin_fuzz_support.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "korvane/dds_locator_reachability.h"

namespace {

using builtin_fuzz::require;
using builtin_fuzz::streamAt;

bool same(const DDS_LocatorReachabilityData &a, const DDS_LocatorReachabilityData &b) {
  if (a.locator_list.length() != b.locator_list.length()) return false;
  for (int32_t i = 0; i < a.locator_list.length(); ++i) {
    const DDS_Locator_t &x = a.locator_list[i];
    const DDS_Locator_t &y = b.locator_list[i];
    if (x.kind != y.kind || x.port != y.port || std::memcmp(x.address, y.address, 16) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const unsigned int alignment = data[0] & 3u;
  std::vector<char> bytes(data + 1, data + size);
  if (bytes.empty()) return 0;

  DDS_LocatorReachabilityData sample;
  const bool read = DDS_LocatorReachabilityDataPlugin_deserialize_from_cdr_buffer(
                        &sample, bytes.data(), static_cast<unsigned int>(bytes.size())) != 0;
  // Never more locators than 24-byte records the input could carry.
  require(static_cast<size_t>(sample.locator_list.maximum()) * 24 <= bytes.size());

  QEXCdrStream s = streamAt(bytes, 0);
  const bool skipped =
      DDS_LocatorReachabilityDataPlugin_skip(nullptr, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr);
  require(QEXCdrStream_getCurrentPositionOffset(&s) <= static_cast<int32_t>(bytes.size()));
  // Skipping passes the header without taking its byte order: it agrees with the read on
  // little-endian inputs.
  const bool littleEndian = bytes.size() >= 2 && bytes[0] == 0 && (bytes[1] == 1 || bytes[1] == 3);
  if (littleEndian) require(read == skipped);

  if (bytes.size() >= alignment) {
    QEXCdrStream plainStream = streamAt(bytes, alignment);
    DDS_LocatorReachabilityData plain;
    (void)DDS_LocatorReachabilityDataPlugin_deserialize_sample(nullptr, &plain, &plainStream, DDS_BOOLEAN_FALSE,
                                                               DDS_BOOLEAN_TRUE, nullptr);
    require(QEXCdrStream_getCurrentPositionOffset(&plainStream) <= static_cast<int32_t>(bytes.size()));
  }
  if (!read) return 0;

  DDS_LocatorReachabilityData back;
  builtin_fuzz::writeAgain(sample, &back, DDS_LocatorReachabilityDataPlugin_serialize_to_cdr_buffer,
                           DDS_LocatorReachabilityDataPlugin_deserialize_from_cdr_buffer);
  require(same(back, sample));
  return 0;
}
