// The allocation size and alignment of an entity record with its user object.
#include "api/base/user_object_layout.h"

#include <cstdint>
#include <limits>

DDS_Long DDS_UserObject_calculate_allocation_sizeI(size_t record_size, const DDS_UserObjectSettings_t *settings) {
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<DDS_Long>::max());
  uint64_t size = record_size;
  // Worked in 64 bits so that the limit is tested before narrowing. A record of 100 with alignment
  // 16 and size 24 gives 115 / 16 * 16 = 112, then 136.
  if (settings->size > 0) {
    const uint64_t alignment = settings->alignment > 0 ? static_cast<uint64_t>(settings->alignment) : 1u;
    size = (size + alignment - 1) / alignment * alignment + static_cast<uint64_t>(settings->size);
  }
  return size > kMax ? std::numeric_limits<DDS_Long>::max() : static_cast<DDS_Long>(size);
}

DDS_Long DDS_UserObject_calculate_allocation_alignmentI(size_t minimum_alignment,
                                                        const DDS_UserObjectSettings_t *settings) {
  // The alignment is tested for being positive before the cast, since a negative one would turn
  // into a huge unsigned value and win. With a minimum of 8, a setting of 16 gives 16 and a
  // setting of 4 gives 8.
  if (settings->size > 0 && settings->alignment > 0 &&
      static_cast<uint32_t>(settings->alignment) > minimum_alignment) {
    return settings->alignment;
  }
  return static_cast<DDS_Long>(minimum_alignment);
}
