// Service requests read from peers' bytes: any input is read, skipped and read as a key without
// reading outside it or sizing storage from a length the input cannot hold, and whatever reads
// back is written again to the same meaning: the size the plug-in reports is the size it writes,
// and a second read gives the same sample.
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
#include "korvane/dds_service_request.h"

namespace {

using builtin_fuzz::require;
using builtin_fuzz::streamAt;

bool sameKey(const DDS_ServiceRequest &a, const DDS_ServiceRequest &b) {
  return a.service_id == b.service_id && std::memcmp(a.instance_id.value, b.instance_id.value, 16) == 0;
}

bool same(const DDS_ServiceRequest &a, const DDS_ServiceRequest &b) {
  return sameKey(a, b) && a.request_body.length() == b.request_body.length() &&
         (a.request_body.length() == 0 ||
          std::memcmp(a.request_body._contiguous_buffer, b.request_body._contiguous_buffer,
                      static_cast<size_t>(a.request_body.length())) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const unsigned int alignment = data[0] & 3u;
  // The input in a block of its own size, so that a read past it is a fault.
  std::vector<char> bytes(data + 1, data + size);
  if (bytes.empty()) return 0;

  DDS_ServiceRequest sample;
  const bool read = DDS_ServiceRequestPlugin_deserialize_from_cdr_buffer(
                        &sample, bytes.data(), static_cast<unsigned int>(bytes.size())) != 0;
  // A body never holds more octets than the input carried.
  require(sample.request_body.maximum() <= static_cast<int32_t>(bytes.size()));

  QEXCdrStream s = streamAt(bytes, 0);
  const bool skipped = DDS_ServiceRequestPlugin_skip(nullptr, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr);
  require(QEXCdrStream_getCurrentPositionOffset(&s) <= static_cast<int32_t>(bytes.size()));
  // Skipping passes the header without taking its byte order: it agrees with the read on
  // little-endian inputs.
  const bool littleEndian = bytes.size() >= 2 && bytes[0] == 0 && (bytes[1] == 1 || bytes[1] == 3);
  if (read && littleEndian) require(skipped);

  DDS_ServiceRequest key;
  QEXCdrStream k = streamAt(bytes, 0);
  if (DDS_ServiceRequestPlugin_serialized_sample_to_key(nullptr, &key, &k, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE,
                                                        nullptr) &&
      read) {
    require(sameKey(key, sample));
  }

  if (bytes.size() >= alignment) {
    QEXCdrStream plainStream = streamAt(bytes, alignment);
    DDS_ServiceRequest plain;
    (void)DDS_ServiceRequestPlugin_deserialize_sample(nullptr, &plain, &plainStream, DDS_BOOLEAN_FALSE,
                                                      DDS_BOOLEAN_TRUE, nullptr);
    require(QEXCdrStream_getCurrentPositionOffset(&plainStream) <= static_cast<int32_t>(bytes.size()));
  }
  if (!read) return 0;

  // Written again: the measured size is the written size, and the bytes read back the same.
  DDS_ServiceRequest back;
  builtin_fuzz::writeAgain(sample, &back, DDS_ServiceRequestPlugin_serialize_to_cdr_buffer,
                           DDS_ServiceRequestPlugin_deserialize_from_cdr_buffer);
  require(same(back, sample));
  builtin_fuzz::printAgain(static_cast<const DDS_ServiceRequest *>(&sample), DDS_ServiceRequestPlugin_data_to_string);
  return 0;
}
