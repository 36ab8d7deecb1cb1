// Fuzz target over whole serialized DynamicData samples: the first byte picks the type (modulo 4:
// Ref, S, M or Unbounded), the rest is a serialized sample with its encapsulation header, taken by
// DDS_DynamicData_from_cdr_buffer. An accepted sample is then read through every getter by id,
// lent through loan_stringI, printed in the three formats and copied; the copy and the sample
// compare alike both ways. to_cdr_buffer gives the size its null-buffer query gave, refuses one
// byte less, and reads back through from_cdr_buffer to the same bytes; for a keyed type the key
// hash of the sample equals the key hash of the bytes it serialized to. Refused bytes leave the
// sample's earlier value as it was.
//
// Every run is limited to 64 MB of heap (-malloc_limit_mb=64, added to the command line here unless
// it names a limit of its own): no input may make an operation allocate more than that.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "api/dynamic_data/dynamic_data_plugin.h"
#include "api/fuzz/fuzz_malloc_limit.h"
#include "api/fuzz/dynamic_data_fuzz_support.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "cdr/stream.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_formatter.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"

namespace {

// The types, made once, in the order the first input byte picks them.
std::vector<DDS_TypeCode *> makeTypes() { return makeCoreTypes(); }



// The sample's CDR with its encapsulation header, written into a block of the size the
// null-buffer query gave (what it writes is no longer; a block one byte shorter than what it wrote
// is refused). Empty when the sample does not serialize.
std::vector<uint8_t> toCdr(DDS_DynamicData *sample) {
  DDS_UnsignedLong size = 0;
  if (DDS_DynamicData_to_cdr_buffer(sample, nullptr, &size) != DDS_RETCODE_OK) return {};
  require(size >= 4);
  std::vector<uint8_t> out(size, 0);
  DDS_UnsignedLong length = size;
  require(DDS_DynamicData_to_cdr_buffer(sample, reinterpret_cast<char *>(out.data()), &length) == DDS_RETCODE_OK);
  require(length >= 4 && length <= size);
  out.resize(length);
  std::vector<uint8_t> shorter(length - 1, 0);
  DDS_UnsignedLong room = length - 1;
  require(DDS_DynamicData_to_cdr_buffer(sample, reinterpret_cast<char *>(shorter.data()), &room) != DDS_RETCODE_OK);
  return out;
}

// Per type: its plug-in support with a keyed reader endpoint (for the key hashes), and the CDR of
// a known value the sample holds before each input.
struct Fixture {
  const DDS_TypeCode *type = nullptr;
  DDS_DynamicDataPluginSupport *support = nullptr;
  PRESTypePluginParticipantInfo participantInfo{};
  PRESTypePluginEndpointInfo info{};
  PRESTypePluginParticipantData participantData = nullptr;
  PRESTypePluginEndpointData reader = nullptr;
  std::vector<uint8_t> known;
};

std::vector<Fixture> *makeFixtures() {
  auto *fixtures = new std::vector<Fixture>();
  const DDS_DynamicDataTypeProperty_t property;
  for (DDS_TypeCode *type : makeTypes()) {
    Fixture &f = fixtures->emplace_back();
    f.type = type;
    f.support = DDS_DynamicDataPluginSupport_new(type, &property);
    require(f.support != nullptr);
    f.participantData =
        DDS_DynamicDataTypePlugin_on_participant_attached(f.support, &f.participantInfo, 1, nullptr, nullptr);
    require(f.participantData != nullptr);
    PRESTypePluginEndpointInfo_initialize(&f.info);
    f.info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
    f.info.isKeyed = f.support->keyed ? 1 : 0;
    f.info.initialSamples = 1;
    f.info.maxSamples = 2;
    f.reader = DDS_DynamicDataTypePlugin_on_endpoint_attached(f.participantData, &f.info, 1, nullptr);
    require(f.reader != nullptr);
    DDS_DynamicData sample(type, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    require(DDS_DynamicData_is_valid(&sample));
    const DDS_ReturnCode_t set = f.support->keyed ? DDS_DynamicData_set_long(&sample, "id", 0, 41)
                                                  : DDS_DynamicData_set_string(&sample, "text", 0, "known");
    require(set == DDS_RETCODE_OK);
    f.known = toCdr(&sample);
    require(!f.known.empty());
  }
  return fixtures;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::vector<Fixture> *const fixtures = makeFixtures();
  if (size < 1) return 0;
  Fixture &f = (*fixtures)[data[0] % fixtures->size()];
  // The payload in a block of its own size, so that a read beyond it is an overrun.
  std::vector<char> payload(data + 1, data + size);
  const char *bytes = payload.empty() ? "" : payload.data();
  const auto length = static_cast<DDS_UnsignedLong>(payload.size());

  DDS_DynamicData *sample = DDS_DynamicData_new(f.type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  require(sample != nullptr);
  require(DDS_DynamicData_from_cdr_buffer(sample, reinterpret_cast<const char *>(f.known.data()),
                                          static_cast<DDS_UnsignedLong>(f.known.size())) == DDS_RETCODE_OK);
  if (DDS_DynamicData_from_cdr_buffer(sample, bytes, length) != DDS_RETCODE_OK) {
    require(toCdr(sample) == f.known);
    DDS_DynamicData_delete(sample);
    return 0;
  }
  const DDS_UnsignedLong count = DDS_DynamicData_get_member_count(sample);
  for (DDS_Long id : idsOf(f.type)) readMember(sample, id);
  for (DDS_UnsignedLong i = 0; i < count && i < 16; ++i) {
    DDS_DynamicDataMemberInfo info;
    DDS_DynamicData_get_member_info_by_index(sample, &info, i);
  }
  printAll(sample);

  DDS_DynamicData *copy = DDS_DynamicData_new(f.type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  require(copy != nullptr);
  const std::vector<uint8_t> once = toCdr(sample);
  if (DDS_DynamicData_copy(copy, sample) == DDS_RETCODE_OK) {
    require(DDS_DynamicData_equal(copy, sample) == DDS_DynamicData_equal(sample, copy));
    require(toCdr(copy) == once);
  }
  if (!once.empty()) {
    // What it serialized to reads back, and serializes to the same bytes.
    DDS_DynamicData *again = DDS_DynamicData_new(f.type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    require(again != nullptr);
    require(DDS_DynamicData_from_cdr_buffer(again, reinterpret_cast<const char *>(once.data()),
                                            static_cast<DDS_UnsignedLong>(once.size())) == DDS_RETCODE_OK);
    require(toCdr(again) == once);
    DDS_DynamicData_delete(again);
    if (f.support->keyed) {
      PRESTypePluginKeyHash fromSample{};
      if (DDS_DynamicDataTypePlugin_instance_to_keyhash(f.reader, &fromSample, sample) == 1) {
        std::vector<char> serialized(once.begin(), once.end());
        QEXCdrStream stream;
        QEXCdrStream_init(&stream);
        QEXCdrStream_set(&stream, serialized.data(), static_cast<int32_t>(serialized.size()));
        QEXCdrStream_resetPosition(&stream);
        PRESTypePluginKeyHash fromBytes{};
        require(DDS_DynamicDataTypePlugin_serialized_sample_to_keyhash(f.reader, &stream, &fromBytes, 1, nullptr) == 1);
        require(std::memcmp(fromBytes.value, fromSample.value, 16) == 0);
      }
    }
  }
  DDS_DynamicData_delete(copy);
  DDS_DynamicData_delete(sample);
  return 0;
}
