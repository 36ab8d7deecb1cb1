// Allocation settings: comparison, sum, the consistency rules, the XML element and the growth
// property conversions.
#include "api/qos/allocation_settings.h"

#include <limits>

#include "api/qos/qos_policy.h"
#include "api/qos/qos_policy_checks.h"

namespace {

// Passed to the checks and log calls in these functions as the submodule they report under.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
// Upper bound that DDS_AllocationSettings_is_consistentI puts on each of the three counts.
constexpr DDS_Long kMaxCount = 1000000;

// Clamps a 64-bit result to the 32-bit range instead of letting the cast wrap: 4000000000 becomes
// 2147483647, not a negative count.
int32_t saturate(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// The precondition line with the given text (the argument names the callers know).
void logPrecondition(const char *method, const char *text) {
  QEXLog_emit(DDSLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION_s, text);
  QEXLog_onPreconditionFailed();
}

// Unlimited absorbs the other operand, so 10 plus unlimited stays unlimited. It has to be tested
// first, because it is a marker and not a quantity to add. Other sums are taken in 64 bits and
// then clamped.
DDS_Long sumOrUnlimited(DDS_Long left, DDS_Long right) {
  if (left == DDS_LENGTH_UNLIMITED || right == DDS_LENGTH_UNLIMITED) return DDS_LENGTH_UNLIMITED;
  return saturate(static_cast<int64_t>(left) + right);
}

}  // namespace

int32_t DDS_AllocationSettings_saturating_productI(int64_t a, int64_t b) {
  // Both factors come from 32-bit values, so the 64-bit product cannot overflow.
  return saturate(a * b);
}

// Two null pointers compare equal, and one null against a real object does not.
DDS_Boolean DDS_AllocationSettings_equals(const DDS_AllocationSettings_t *left, const DDS_AllocationSettings_t *right) {
  if (left == nullptr || right == nullptr) return left == right;
  return left->initial_count == right->initial_count && left->max_count == right->max_count &&
         left->incremental_count == right->incremental_count;
}

void DDS_AllocationSettings_add(DDS_AllocationSettings_t *result, const DDS_AllocationSettings_t *left,
                                const DDS_AllocationSettings_t *right) {
  // Computed before storing: result may be one of the operands.
  const DDS_AllocationSettings_t sum = {sumOrUnlimited(left->initial_count, right->initial_count),
                                        sumOrUnlimited(left->max_count, right->max_count),
                                        sumOrUnlimited(left->incremental_count, right->incremental_count)};
  *result = sum;
}

// Checks run in order and stop at the first broken rule; the later ones rely on the ranges proved
// by the earlier ones.
DDS_Boolean DDS_AllocationSettings_is_consistentI(const DDS_AllocationSettings_t *self) {
  const DDSQosCheck check(SUB, "DDS_AllocationSettings_is_consistentI");
  const DDS_AllocationSettings_t &s = *self;
  if (!check.rule(DDSQos_inRange(s.initial_count, 0, kMaxCount), "initial_count")) return DDS_BOOLEAN_FALSE;
  if (!check.rule(DDSQos_inRangeOrUnlimited(s.max_count, 1, kMaxCount), "max_count")) return DDS_BOOLEAN_FALSE;
  // After the range check a negative max_count can only mean unlimited, and then initial_count has
  // no ceiling to respect.
  if (!check.rule(s.max_count < 0 || s.initial_count <= s.max_count, "max_count", "initial_count")) {
    return DDS_BOOLEAN_FALSE;
  }
  // A pool that starts at its maximum has no room to grow, so its increment must be 0: 32/32 needs
  // 0, while 32/64 needs 1 to 1000000 or unlimited. With an unlimited max_count the two counts
  // never match, so an increment of 0 is refused.
  const bool incrementHolds = s.initial_count == s.max_count
                                  ? s.incremental_count == 0
                                  : DDSQos_inRangeOrUnlimited(s.incremental_count, 1, kMaxCount);
  return check.rule(incrementHolds, "incremental_count") ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_AllocationSettings_to_reda_growth_property(const DDS_AllocationSettings_t *self,
                                                    REDAFastBufferPoolGrowthProperty *dst, DDS_Long multiplier) {
  if (multiplier == 0) {
    logPrecondition("DDS_AllocationSettings_to_reda_growth_property", "growthMultiplier==0");
    return;
  }
  if (multiplier < 0) {
    dst->initial = self->initial_count;
    dst->maximal = -1;
    dst->increment = -1;
    return;
  }
  dst->initial = DDS_AllocationSettings_saturating_productI(multiplier, self->initial_count);
  // The sign is tested before scaling because -1 is a marker: multiplied by 8 it would become -8,
  // which no longer reads as unlimited.
  dst->maximal = self->max_count < 0 ? -1 : DDS_AllocationSettings_saturating_productI(multiplier, self->max_count);
  dst->increment =
      self->incremental_count < 0 ? -1 : DDS_AllocationSettings_saturating_productI(multiplier, self->incremental_count);
}

void DDS_AllocationSettings_from_reda_growth_property(DDS_AllocationSettings_t *self,
                                                      const REDAFastBufferPoolGrowthProperty *src, DDS_Long divisor) {
  if (divisor == 0) {
    logPrecondition("DDS_AllocationSettings_from_reda_growth_property", "growthDivisor==0");
    return;
  }
  if (divisor < 0) {
    self->initial_count = src->initial;
    self->max_count = -1;
    self->incremental_count = -1;
    return;
  }
  // A positive divisor: no quotient of 32-bit values overflows.
  self->initial_count = src->initial / divisor;
  // The marker is tested before dividing, since -1 / 4 truncates to 0 and would turn unlimited
  // into an empty pool. Ordinary values also truncate, so 10 / 4 gives 2 and a round trip is exact
  // only for multiples of the divisor that did not saturate.
  self->max_count = src->maximal == -1 ? -1 : src->maximal / divisor;
  self->incremental_count = src->increment == -1 ? -1 : src->increment / divisor;
}

void DDS_AllocationSettings_save(const char *tag, const DDS_AllocationSettings_t *self, QEXXMLSaveContext *dst) {
  // A null tag is refused along with null objects, since it names the element. On false the
  // function returns before any field or closing tag is written.
  if (!DDS_QosPolicy_save_openI("DDS_AllocationSettings_save", tag == nullptr || self == nullptr || dst == nullptr,
                                "(tagName == (0) || self == (0) || dst == (0))", tag, dst)) {
    return;
  }
  DDS_XMLHelper_save_long("initial_count", self->initial_count, dst);
  DDS_XMLHelper_save_length("max_count", self->max_count, dst);
  DDS_XMLHelper_save_long("incremental_count", self->incremental_count, dst);
  DDS_QosPolicy_save_closeI(tag, dst);
}
