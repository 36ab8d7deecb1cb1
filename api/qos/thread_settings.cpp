// Thread settings: defaults, copy, comparison through the CPU bitmap, and the conversions between
// a CPU list and the OS layer's bitmap.
#include <cstring>

#include "api/base/api_log.h"
#include "api/qos/thread_settings_conversions.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
// Derived from the array itself, so the loops follow a change of its size.
constexpr int32_t kBitmapWords = static_cast<int32_t>(sizeof(QEXOsapiCpuBitmap::bits) / sizeof(uint32_t));
// Guards the indexing by cpu / 32 below. With a highest CPU of 1023 there must be 32 words of 32
// bits, and CPU 1023 falls in word 31, the last one.
static_assert(kBitmapWords * 32 == DDS_THREAD_SETTINGS_CPU_MAX + 1, "one bit per usable CPU number");

// Sets every field the conversions and comparisons rely on, because callers may pass a bitmap
// straight from the stack, as DDS_ThreadSettings_is_equal does.
void zeroBitmap(QEXOsapiCpuBitmap *bitmap) {
  for (uint32_t &word : bitmap->bits) word = 0;
  bitmap->rotationKind = 0;
  bitmap->count = 0;
  bitmap->cursor = 0;
}

// The cursor is left out: bitmaps that differ only there count as equal.
bool bitmapsEqual(const QEXOsapiCpuBitmap &a, const QEXOsapiCpuBitmap &b) {
  if (a.count != b.count) return false;
  for (int32_t w = 0; w < kBitmapWords; ++w) {
    if (a.bits[w] != b.bits[w]) return false;
  }
  return a.rotationKind == b.rotationKind;
}

}  // namespace

// Sets up cpu_list from scratch, so use it on a structure that holds no buffer yet. For one
// already initialized, DDS_ThreadSettings_get_default is the one that gives the buffer back.
void DDS_ThreadSettings_t_initialize(DDS_ThreadSettings_t *self) {
  self->mask = DDS_THREAD_SETTINGS_KIND_MASK_DEFAULT;
  self->priority = DDS_THREAD_PRIORITY_DEFAULT;
  self->stack_size = DDS_THREAD_STACK_SIZE_DEFAULT;
  DDS_LongSeq_initialize(&self->cpu_list);
  self->cpu_rotation = DDS_THREAD_SETTINGS_CPU_NO_ROTATION;
}

void DDS_ThreadSettings_get_default(DDS_ThreadSettings_t *self) {
  self->mask = DDS_THREAD_SETTINGS_KIND_MASK_DEFAULT;
  self->priority = DDS_THREAD_PRIORITY_DEFAULT;
  self->stack_size = DDS_THREAD_STACK_SIZE_DEFAULT;
  // A maximum of 0 releases the list's buffer, which requires a list that has been initialized
  // before.
  DDS_LongSeq_set_maximum(&self->cpu_list, 0);
  self->cpu_rotation = DDS_THREAD_SETTINGS_CPU_NO_ROTATION;
}

void DDS_ThreadSettings_t_finalize(DDS_ThreadSettings_t *self) {
  // A list that does not own its buffer is reported and left untouched, so whoever lent the buffer
  // has to take it back before this call.
  if (!DDS_LongSeq_has_ownership(&self->cpu_list)) {
    DDSLog_error(SUB, "DDS_ThreadSettings_t_finalize", &DDS_LOG_SEQUENCE_NOT_OWNER);
    return;
  }
  DDS_LongSeq_finalize(&self->cpu_list);
}

DDS_ThreadSettings_t *DDS_ThreadSettings_t_copy(DDS_ThreadSettings_t *self, const DDS_ThreadSettings_t *from) {
  const char *const METHOD = "DDS_ThreadSettings_t_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, from == nullptr, "from", return nullptr);
  self->mask = from->mask;
  self->priority = from->priority;
  self->stack_size = from->stack_size;
  self->cpu_rotation = from->cpu_rotation;
  // The only step that can fail, and it comes last: on nullptr, self already carries the new mask,
  // priority, stack size and rotation.
  if (DDS_LongSeq_copy(&self->cpu_list, &from->cpu_list) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "cpu_list");
    return nullptr;
  }
  return self;
}

// Accepts any settings, since the argument is not read.
DDS_Boolean DDS_ThreadSettings_is_consistentI(const DDS_ThreadSettings_t *) { return DDS_BOOLEAN_TRUE; }

// The cheap fields and the list lengths are compared first, so {1, 2} and {1, 1, 2} are unequal
// although they name the same CPUs.
DDS_Boolean DDS_ThreadSettings_is_equal(const DDS_ThreadSettings_t *left, const DDS_ThreadSettings_t *right) {
  if (left->mask != right->mask || left->priority != right->priority || left->stack_size != right->stack_size ||
      left->cpu_list.length() != right->cpu_list.length()) {
    return DDS_BOOLEAN_FALSE;
  }
  // Comparing bitmaps makes the order of the list irrelevant: {0, 1} equals {1, 0}. Lists of equal
  // length with different repeats also match, as {1, 1, 2} and {1, 2, 2} both set bits 1 and 2
  // with a count of 2.
  QEXOsapiCpuBitmap a;
  QEXOsapiCpuBitmap b;
  (void)DDS_ThreadSettings_CpuListToBitmap(&a, &left->cpu_list, left->cpu_rotation);
  (void)DDS_ThreadSettings_CpuListToBitmap(&b, &right->cpu_list, right->cpu_rotation);
  return bitmapsEqual(a, b) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_ReturnCode_t DDS_ThreadSettings_CpuListToBitmap(QEXOsapiCpuBitmap *bitmap, const DDS_LongSeq *cpuList,
                                                    DDS_ThreadSettingsCpuRotationKind_t rotation) {
  zeroBitmap(bitmap);
  const int32_t length = cpuList->length();
  const DDS_Long *cpus = cpuList->get_contiguous_buffer();
  // A null buffer stops the loop before its first access, leaving the bitmap without CPUs.
  for (int32_t i = 0; i < length && cpus != nullptr; ++i) {
    const DDS_Long cpu = cpus[i];
    // Must come before the shift and the index below, which are only valid for 0 to
    // DDS_THREAD_SETTINGS_CPU_MAX.
    if (cpu < 0 || cpu > DDS_THREAD_SETTINGS_CPU_MAX) continue;
    // CPU 37, for example, is bit 5 of word 1: 37 % 32 is 5 and 37 / 32 is 1.
    const uint32_t bit = 1u << (cpu % 32);
    uint32_t &word = bitmap->bits[cpu / 32];
    // Counting only newly set bits keeps count equal to the number of distinct CPUs: {3, 3, 5}
    // gives 2.
    if ((word & bit) == 0) {
      word |= bit;
      ++bitmap->count;
    }
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // The bitmap stores 1 for round robin and 0 for none; the 0 is already there from zeroBitmap.
  // DDS_ThreadSettings_CpuListFromBitmap reads the same two values back.
  if (rotation == DDS_THREAD_SETTINGS_CPU_RR_ROTATION) {
    bitmap->rotationKind = 1;
  } else if (rotation != DDS_THREAD_SETTINGS_CPU_NO_ROTATION) {
    DDSLog_error(SUB, "DDS_ThreadSettings_CpuListToBitmap", &DDS_LOG_BAD_PARAMETER_s, "rotation");
    result = DDS_RETCODE_BAD_PARAMETER;
  }
  bitmap->cursor = 0;
  return result;
}

// A round trip keeps the set of CPUs but not the list: {5, 3, 3} comes back as {3, 5}.
DDS_ReturnCode_t DDS_ThreadSettings_CpuListFromBitmap(const QEXOsapiCpuBitmap *bitmap, DDS_LongSeq *cpuList,
                                                      DDS_ThreadSettingsCpuRotationKind_t *rotation) {
  const char *const METHOD = "DDS_ThreadSettings_CpuListFromBitmap";
  // Emptiness is judged by count alone, so code that sets bits directly has to keep count in step.
  if (bitmap->count == 0) {
    DDS_LongSeq_set_maximum(cpuList, 0);
    *rotation = DDS_THREAD_SETTINGS_CPU_NO_ROTATION;
    return DDS_RETCODE_OK;
  }
  // Sized once for the set bits, so that the list is not regrown bit by bit.
  int32_t set = 0;
  for (uint32_t word : bitmap->bits) set += __builtin_popcount(word);
  // Grows the list only when it is too small and owns its buffer; the resize in the last operand
  // does not run otherwise. A borrowed buffer is left to the length check in the loop.
  if (cpuList->maximum() < set && DDS_LongSeq_has_ownership(cpuList) && !DDS_LongSeq_set_maximum(cpuList, set)) {
    return DDS_RETCODE_ERROR;
  }
  int32_t length = 0;
  for (int32_t cpu = 0; cpu <= DDS_THREAD_SETTINGS_CPU_MAX; ++cpu) {
    if ((bitmap->bits[cpu / 32] & (1u << (cpu % 32))) == 0) continue;
    // The length has to cover the new element before a reference to it is taken.
    if (!DDS_LongSeq_ensure_length(cpuList, length + 1, length + 1)) return DDS_RETCODE_ERROR;
    *DDS_LongSeq_get_reference(cpuList, length) = cpu;
    ++length;
  }
  // The list is already filled at this point, so an unknown rotation still leaves the CPUs in
  // place.
  if (bitmap->rotationKind == 0) {
    *rotation = DDS_THREAD_SETTINGS_CPU_NO_ROTATION;
  } else if (bitmap->rotationKind == 1) {
    *rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
  } else {
    *rotation = DDS_THREAD_SETTINGS_CPU_NO_ROTATION;
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "rotation");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_ThreadSettings_to_presentation_qos_policy(const DDS_ThreadSettings_t *self,
                                                               PRESThreadSettings *dst) {
  dst->mask = self->mask;
  dst->priority = self->priority;
  dst->stackSize = self->stack_size;
  // Comes last so that its code is the result; the plain assignments before it cannot fail.
  return DDS_ThreadSettings_CpuListToBitmap(&dst->cpuBitmap, &self->cpu_list, self->cpu_rotation);
}

DDS_ReturnCode_t DDS_ThreadSettings_from_presentation_qos_policy(DDS_ThreadSettings_t *self,
                                                                 const PRESThreadSettings *src) {
  self->mask = src->mask;
  self->priority = src->priority;
  self->stack_size = src->stackSize;
  // On an error from here the mask, priority and stack size have already been replaced, and the
  // CPU list may be partly filled.
  return DDS_ThreadSettings_CpuListFromBitmap(&src->cpuBitmap, &self->cpu_list, &self->cpu_rotation);
}
