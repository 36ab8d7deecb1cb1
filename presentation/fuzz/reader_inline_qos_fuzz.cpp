// Fuzz target over the reader's inline-QoS reader: a received sample's inline QoS read into a
// remote writer's record.
//
// The input: octet 0 the sample's flags (0x01 little endian; the inline-QoS flag is always set),
// octets 1-2 the inline-QoS length the sample states (little endian, may differ from what was
// received), then the inline QoS as received.
//
// Checked: nothing read outside the received bytes (the sanitizers), the bitmap holds only the
// bits of the parameters the reader knows, and no partition is taken without the partition table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "presentation/reader/reader_sample_listener.h"
#include "presentation/service/records/remote_endpoint_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  // The received bytes in a buffer of their own size, so a read past them is caught.
  std::vector<char> received(data + 3, data + size);
  MIGGeneratorSample sample{};
  sample.flags = static_cast<uint8_t>((data[0] & 0x01) | 0x02);
  sample.inlineQosLength = static_cast<int32_t>(data[1] | data[2] << 8);
  sample.inlineQos = {static_cast<int32_t>(received.size()), received.empty() ? nullptr : received.data()};
  PRESPsServiceRemoteWriterRW rw{};
  uint32_t bitmap = 0;
  PRESPsService_readerDeserializeInlineQos(nullptr, &bitmap, &sample, &rw, nullptr);
  if ((bitmap & ~uint32_t{0x4 | 0x8 | 0x20 | 0x400}) != 0) __builtin_trap();
  const REDAWeakReference none{};
  if (std::memcmp(&rw.partitionWR, &none, sizeof none) != 0) __builtin_trap();
  return 0;
}
