// The LotState plug-in reads peers' samples: any bytes, read with the header into a sample that
// already holds texts, must be refused or give a sample within the type's bounds. What reads writes
// back to a form that reads as the same value, of the size the size function gives; the key hash
// of that form equals the sample's; a key read from the same bytes is the sample's lotID.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/fuzz/fuzz_quiet_start.h"
#include "api/tests/types/lot_state_type.h"
#include "korvane/dds_string.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

QEXCdrStream streamOver(std::vector<char> &bytes) {
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStream_resetPosition(&s);
  return s;
}

bool sameValue(LotState *a, LotState *b) {
  if (a->lotID != b->lotID || std::strcmp(a->recipe, b->recipe) != 0) return false;
  const DDS_Long n = DDS_StringSeq_get_length(&a->ingredients);
  if (n != DDS_StringSeq_get_length(&b->ingredients)) return false;
  for (DDS_Long i = 0; i < n; ++i) {
    if (std::strcmp(DDS_StringSeq_get(&a->ingredients, i), DDS_StringSeq_get(&b->ingredients, i)) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  std::vector<char> input(reinterpret_cast<const char *>(data), reinterpret_cast<const char *>(data) + size);
  LotState *s = LotStateTypeSupport_create_data();
  require(s != nullptr);
  // Texts to be replaced, so that a read that keeps a stale one shows.
  DDS_String_replace(&s->recipe, "stale recipe");
  require(DDS_StringSeq_ensure_length(&s->ingredients, 3, 3));
  for (DDS_Long i = 0; i < 3; ++i) DDS_String_replace(DDS_StringSeq_get_reference(&s->ingredients, i), "stale");

  QEXCdrStream in = streamOver(input);
  void *target = s;
  if (LotStatePlugin_deserialize(nullptr, &target, nullptr, &in, 1, 1, nullptr)) {
    require(QEXCdrStream_getCurrentPositionOffset(&in) <= static_cast<int32_t>(size));
    require(LotState_is_within_bounds(s));

    // Written again, it reads as the same value, in the bytes the size function counts.
    std::vector<char> out(1024, '\x55');
    DDS_UnsignedLong length = static_cast<DDS_UnsignedLong>(out.size());
    require(LotState_to_cdr_buffer(out.data(), &length, s));
    require(length == LotStatePlugin_get_serialized_sample_size(nullptr, 1, ENCAPSULATION_ID_CDR_LE, 0, s));
    require(length <= LotStatePlugin_get_serialized_sample_max_size(nullptr, 1, ENCAPSULATION_ID_CDR_LE, 0));
    LotState *back = LotStateTypeSupport_create_data();
    require(back != nullptr);
    require(LotState_from_cdr_buffer(back, out.data(), length));
    require(sameValue(s, back));
    LotStateTypeSupport_delete_data(back);

    // The key hash of the payload is the sample's, and its key is the sample's lotID.
    PRESTypePluginKeyHash fromSample{}, fromPayload{};
    require(LotStatePlugin_instance_to_keyhash(nullptr, &fromSample, s) == 1);
    QEXCdrStream again = streamOver(input);
    require(LotStatePlugin_serialized_sample_to_keyhash(nullptr, &again, &fromPayload, 1, nullptr) == 1);
    require(std::memcmp(fromSample.value, fromPayload.value, 16) == 0);
    LotState key;
    void *keyTarget = &key;
    QEXCdrStream keyStream = streamOver(input);
    require(LotStatePlugin_deserialize_key(nullptr, &keyTarget, nullptr, &keyStream, 1, 1, nullptr) == 1);
    require(key.lotID == s->lotID);
  } else {
    // A refused read leaves a sample that can still be written or freed: texts set or null.
    require(s->recipe != nullptr);
  }
  LotStateTypeSupport_delete_data(s);
  return 0;
}
