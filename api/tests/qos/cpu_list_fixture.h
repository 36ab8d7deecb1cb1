// Test helper: CPU lists of thread settings set from and read into plain vectors.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "korvane/dds_thread_settings.h"

namespace korvane::test {

inline void setCpus(DDS_ThreadSettings_t *t, const std::vector<DDS_Long> &cpus) {
  ASSERT_TRUE(DDS_LongSeq_from_array(&t->cpu_list, cpus.data(), static_cast<DDS_Long>(cpus.size())));
}

inline std::vector<DDS_Long> cpusOf(const DDS_LongSeq &list) {
  std::vector<DDS_Long> v;
  for (int32_t i = 0; i < list.length(); ++i) v.push_back(list[i]);
  return v;
}

}  // namespace korvane::test
