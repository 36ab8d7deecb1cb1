// Test helper of the transport policy and sequence tests: a string sequence filled with aliases.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"

namespace korvane::test {

// The aliases as the sequence's strings.
inline void setAliases(DDS_StringSeq *seq, const std::vector<std::string> &aliases) {
  const auto n = static_cast<DDS_Long>(aliases.size());
  ASSERT_TRUE(DDS_StringSeq_ensure_length(seq, n, n));
  for (DDS_Long i = 0; i < n; ++i) {
    ASSERT_NE(nullptr, DDS_String_replace(&(*seq)[i], aliases[static_cast<size_t>(i)].c_str()));
  }
}

}  // namespace korvane::test
