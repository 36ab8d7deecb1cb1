// The message types read from peers' bytes before any authentication: a participant generic
// message, a whole data-holder sequence, a data holder, a property or a binary property. Any input
// is read and skipped without reading outside it or allocating beyond the bytes it holds, and what
// reads back is written again: the size the plug-in reports is the size it writes, and reading the
// written bytes and writing them once more gives the same bytes.
// Input: one byte choosing the type, then the serialized form (with its encapsulation header, but
// none for the data-holder sequence, which is headerless little-endian CDR).
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/fuzz/builtin_fuzz_support.h"
#include "api/fuzz/fuzz_malloc_limit.h"
#include "korvane/dds_data_holder.h"
#include "korvane/dds_generic_message.h"
#include "korvane/dds_log.h"
#include "korvane/dds_property_type.h"

namespace {

using builtin_fuzz::require;

QEXCdrStream streamOver(std::vector<char> &b) {
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, b.data(), static_cast<int32_t>(b.size()));
  return s;
}

// The operations of one type that the run needs.
template <typename T>
struct Plugin {
  DDS_Boolean (*fromBuffer)(T *, const char *, unsigned int);
  DDS_Boolean (*toBuffer)(char *, unsigned int *, const T *);
  DDS_Boolean (*skip)(PRESTypePluginEndpointData, QEXCdrStream *, DDS_Boolean, DDS_Boolean, void *);
  void (*finalize)(T *);
};

#define PLUGIN_OF(T)                                                                                          \
  Plugin<T> {                                                                                                 \
    &T##Plugin_deserialize_from_cdr_buffer, &T##Plugin_serialize_to_cdr_buffer, &T##Plugin_skip, &T##_finalize \
  }

// Finalizes a sample when it goes out of scope (the property has no destructor of its own; for the
// others finalizing first is harmless, their finalization is idempotent).
template <typename T>
struct Finalized {
  T sample{};
  void (*finalize)(T *);
  explicit Finalized(void (*f)(T *)) : finalize(f) {}
  ~Finalized() { finalize(&sample); }
  Finalized(const Finalized &) = delete;
  Finalized &operator=(const Finalized &) = delete;
};

// Writes a sample in the size it reports and reads it back.
template <typename T, typename Write, typename Read>
std::vector<char> writeAndRead(const T &sample, T *back, Write write, Read read) {
  // back is finalized by its owner.
  unsigned int measured = 0;
  require(write(nullptr, &measured, &sample) != 0);
  std::vector<char> bytes(measured);
  unsigned int length = measured;
  require(write(bytes.data(), &length, &sample) != 0);
  require(length == measured);
  require(read(back, bytes.data(), length) != 0);
  return bytes;
}

// Written, read back and written again: the second and third writings are equal (the first may
// differ where a null string, written as a lone zero length, reads back empty).
template <typename T, typename Write, typename Read>
void writeTwice(const T &sample, Write write, Read read, void (*finalize)(T *)) {
  Finalized<T> back(finalize);
  (void)writeAndRead(sample, &back.sample, write, read);
  Finalized<T> again(finalize);
  const std::vector<char> second = writeAndRead(back.sample, &again.sample, write, read);
  Finalized<T> last(finalize);
  require(writeAndRead(again.sample, &last.sample, write, read) == second);
}

template <typename T>
void run(const Plugin<T> &p, const uint8_t *data, size_t size) {
  // The input in a block of its own size, so that a read past it is a fault.
  std::vector<char> bytes(data, data + size);
  Finalized<T> holder(p.finalize);
  T &sample = holder.sample;
  const bool read = !bytes.empty() && p.fromBuffer(&sample, bytes.data(), static_cast<unsigned int>(size));
  if (!bytes.empty()) {
    QEXCdrStream s = streamOver(bytes);
    (void)p.skip(nullptr, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr);
    require(QEXCdrStream_getCurrentPositionOffset(&s) <= static_cast<int32_t>(size));
  }
  // A second read into the same sample reuses it.
  if (read) require(p.fromBuffer(&sample, bytes.data(), static_cast<unsigned int>(size)) != 0);
  if (read) writeTwice(sample, p.toBuffer, p.fromBuffer, p.finalize);
}

void runSequence(const uint8_t *data, size_t size) {
  std::vector<char> bytes(data, data + size);
  DDS_DataHolderSeq seq;
  if (bytes.empty() ||
      !DDS_DataHolderSeqPlugin_deserialize_from_cdr_buffer(&seq, bytes.data(), static_cast<unsigned int>(size))) {
    return;
  }
  writeTwice(seq, DDS_DataHolderSeqPlugin_serialize_to_cdr_buffer, DDS_DataHolderSeqPlugin_deserialize_from_cdr_buffer,
             +[](DDS_DataHolderSeq *s) { (void)DDS_DataHolderSeq_finalize(s); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  // Refusals are expected here; keep the output quiet.
  DDS_Log_set_bitmaps(0, 0);
  // Under libFuzzer: no input may make the reads allocate more than a small bound.
  ApiFuzz_addMallocLimit(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const uint8_t *body = data + 1;
  const size_t n = size - 1;
  switch (data[0] % 5) {
    case 0:
      run(PLUGIN_OF(DDS_ParticipantGenericMessage), body, n);
      break;
    case 1:
      runSequence(body, n);
      break;
    case 2:
      run(PLUGIN_OF(DDS_DataHolder), body, n);
      break;
    case 3:
      run(PLUGIN_OF(DDS_Property_t), body, n);
      break;
    default:
      run(PLUGIN_OF(DDS_BinaryProperty_t), body, n);
      break;
  }
  return 0;
}
