// Fuzz target over serialized type codes as a peer sends them: the input is the parameter that
// carries one. The check of the whole tree decides; a type code it lets through is read by every
// accessor, compared, printed, measured, given a default sample and written again, all within the
// input's block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "types/type_code.h"

namespace {

// Drives the type code functions with one input at a time and traps when two of them disagree. The
// validator and the deserializer must return the same result, and a rejected input ends there. An
// accepted one is viewed in place as a type code, so walk and the later calls read the input's own
// bytes. Most results are ignored, since those calls are made for their memory accesses. The
// buffer pool is created once at start-up and shared by all inputs.
int discard(const char *) { return 0; }

REDAFastBufferPool *g_pool = nullptr;

// Recurses through content, discriminator, base, representation and member types. The root enters
// at depth 0 and the limit itself plus one is still visited, so a chain of nested types cannot
// recurse without end.
void walk(const QEXCdrTypeCode *tc, int depth) {
  if (tc == nullptr || depth > QEX_CDR_TYPE_CODE_MAX_DEPTH + 1) {
    return;
  }
  QEXCdrTCKind kind;
  QEXCdrExtensibilityKind ext;
  uint32_t u = 0;
  int32_t i32 = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  uint8_t b = 0;
  QEXCdrTypeCode_get_kind(tc, &kind);
  QEXCdrTypeCode_getKindAndModifiers(tc, &u, 1);
  QEXCdrTypeCode_get_extensibility_kind(tc, &ext);
  QEXCdrTypeCode_get_name(tc);
  QEXCdrTypeCode_get_length(tc, &u);
  uint32_t dims = 0;
  if (QEXCdrTypeCode_get_array_dimension_count(tc, &dims)) {
    // The count comes from the input, so the cap of 64 keeps a huge claimed value from stalling
    // the run; the loops below are capped likewise.
    for (uint32_t d = 0; d < dims && d < 64; ++d) QEXCdrTypeCode_get_array_dimension(tc, static_cast<int32_t>(d), &u);
  }
  QEXCdrTypeCode_get_type_modifier(tc, &i16);
  QEXCdrTypeCode_get_default_index(tc, &i32);
  QEXCdrTypeCode_is_alias_pointer(tc, &b);
  QEXCdrTypeCode_is_indexed(tc, &b);
  QEXCdrTypeCode_is_keyed(tc, &b);
  walk(QEXCdrTypeCode_get_content_type(tc), depth + 1);
  walk(QEXCdrTypeCode_get_discriminator_label(tc), depth + 1);
  const QEXCdrTypeCode *base = QEXCdrTypeCode_get_concrete_base_type(tc);
  // The shared null type code stands for no base and is recognised by its address, not by a null
  // pointer.
  if (base != &QEX_CDR_NULL_TYPE_CODE) walk(base, depth + 1);
  uint32_t count = 0;
  if (!QEXCdrTypeCode_get_member_count(tc, &count)) {
    return;
  }
  for (int32_t m = 0; m < static_cast<int32_t>(count) && m < 512; ++m) {
    QEXCdrTypeCode_get_member(tc, m);
    QEXCdrTypeCode_get_member_name(tc, m);
    QEXCdrTypeCode_get_member_flags(tc, m, &b);
    QEXCdrTypeCode_is_member_key(tc, m, &b);
    QEXCdrTypeCode_is_member_required(tc, m, &b);
    QEXCdrTypeCode_is_member_pointer(tc, m, &b);
    QEXCdrTypeCode_is_member_bitfield(tc, m, &b);
    QEXCdrTypeCode_get_member_bitfield_bits(tc, m, &i16);
    QEXCdrTypeCode_get_member_visibility(tc, m, &i16);
    QEXCdrTypeCode_get_member_ordinal(tc, m, &i32);
    uint32_t labels = 0;
    if (QEXCdrTypeCode_get_member_label_count(tc, m, &labels)) {
      for (uint32_t l = 0; l < labels && l < 64; ++l) QEXCdrTypeCode_get_member_label(tc, m, static_cast<int32_t>(l), &i32);
    }
    if (QEXCdrTypeCode_get_representation_count(tc, m, &u16)) {
      for (int32_t r = 0; r < u16 && r < 16; ++r) {
        QEXCdrTypeCode_get_representation_id(tc, m, r, &i32);
        QEXCdrTypeCode_get_representation_bitfield_bits(tc, m, r, &i16);
        QEXCdrTypeCode_is_representation_pointer(tc, m, r, &b);
        QEXCdrTypeCode_is_representation_bitfield(tc, m, r, &b);
        walk(QEXCdrTypeCode_get_representation_type(tc, m, r), depth + 1);
      }
    }
    walk(QEXCdrTypeCode_get_member_type(tc, m), depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&discard);
  QEXLog_setPrintFunction(&discard);
  // Each accepted input takes a buffer from this pool and must give it back, or later inputs would
  // find it drained.
  g_pool = REDAFastBufferPool_new(0x10000 + 8, 8, &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 0x20000) {
    return 0;
  }
  // The parameter's bytes in a block of exactly their length.
  std::vector<char> parameter(data, data + size);
  char *bytes = parameter.data();
  uint32_t total = 0;
  const int valid = QEXCdrTypeCode_validateStream(bytes, static_cast<uint32_t>(size), &total);

  // The reader decides as the check does.
  QEXCdrStream in;
  QEXCdrStream_init(&in);
  QEXCdrStream_set(&in, bytes, static_cast<int32_t>(size));
  QEXCdrTypeCode *copy = nullptr;
  const int read = QEXCdrTypeCode_deserializeTypeCode(nullptr, &copy, &in, g_pool);
  // Compares the raw return values, so two different nonzero results would also trap.
  if (read != valid) {
    __builtin_trap();
  }
  if (!valid) {
    return 0;
  }
  // Only the first total bytes are compared, so input left over after the type code does not
  // matter.
  if (memcmp(copy, bytes, total) != 0) {
    __builtin_trap();
  }
  REDAFastBufferPool_returnBuffer(g_pool, copy);

  const QEXCdrTypeCode *tc = reinterpret_cast<const QEXCdrTypeCode *>(bytes);
  walk(tc, 0);
  uint8_t answer = 0;
  // A comparison that reports failure is tolerated; only a successful one answering unequal traps.
  if (QEXCdrTypeCode_equal(tc, tc, &answer) && !answer) {
    __builtin_trap();  // a type code answers equal to itself
  }
  QEXCdrTypeCode_is_serializable(tc, &answer);
  QEXCdrTypeCodeUtils_type_uses_inheritance(tc, &answer);
  QEXCdrTypeCode_print_IDL(tc, 0);
  const QEXCdrTypeCode *memberType = nullptr;
  int32_t value = 0, id = 0;
  QEXCdrTypeCode_selectDefaultDiscriminator(tc, &memberType, &value, &id);
  uint32_t sampleSize = 0;
  QEXCdrTypeCode_initSerializedSample(tc, 1, &sampleSize, nullptr);
  std::vector<char> sample(4096);
  QEXCdrStream out;
  QEXCdrStream_init(&out);
  QEXCdrStream_set(&out, sample.data(), static_cast<int32_t>(sample.size()));
  // The buffer stays at 4096 bytes whatever size was measured above, so a larger sample exercises
  // the end-of-stream path.
  QEXCdrTypeCode_initSerializedSample(tc, 0, nullptr, &out);

  // Written again, a checked type code is copied byte for byte.
  std::vector<char> again(total + 8);
  QEXCdrStream_set(&out, again.data(), static_cast<int32_t>(again.size()));
  uint32_t maxSize = total;
  // The 8 spare bytes let an overlong write show up as a wrong length: with total 20 the buffer
  // holds 28, yet the position must be exactly 20. A refusal to serialize is accepted.
  if (QEXCdrTypeCode_serializeTypeCode(nullptr, tc, &out, 0, 3, 1, &maxSize) &&
      (out._currentPosition - again.data() != static_cast<ptrdiff_t>(total) || memcmp(again.data(), bytes, total) != 0)) {
    __builtin_trap();
  }
  return 0;
}
