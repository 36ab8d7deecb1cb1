// Test helpers for the DynamicData class and its sequence: a sample of S (dynamic_data_types.h)
// with every member set, the check that a sample reads back those values, and a sample that owns
// its own clone of its type.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_string.h"

namespace ddclass {

// The values the helpers write and expect; offset changes the numbers so that samples differ.
struct SValues {
  explicit SValues(DDS_Long offset = 0)
      : id(7 + offset),
        name(offset == 0 ? "ab" : "n" + std::to_string(offset)),
        pts{static_cast<DDS_Short>(1 + offset), -2},
        arr{1, 2, 3, 4, 5, static_cast<DDS_Long>(6 + offset)},
        d(1.5 + offset),
        px(3 + offset),
        py(-4) {}
  DDS_Long id;
  std::string name;
  std::vector<DDS_Short> pts;
  std::vector<DDS_Long> arr;
  DDS_Double d;
  DDS_Long px;
  DDS_Long py;
};

// Sets every member of a sample of S: id, name, pts, arr, u (its member d), and the optional p.
inline void fillS(DDS_DynamicData &sample, const SValues &v = SValues()) {
  ASSERT_EQ(DDS_DynamicData_set_long(&sample, "id", 0, v.id), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_string(&sample, "name", 0, v.name.c_str()), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_short_array(&sample, "pts", 0, static_cast<DDS_UnsignedLong>(v.pts.size()),
                                            v.pts.data()),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long_array(&sample, "arr", 0, static_cast<DDS_UnsignedLong>(v.arr.size()),
                                           v.arr.data()),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_double(&sample, "u.d", 0, v.d), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(&sample, "p.x", 0, v.px), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(&sample, "p.y", 0, v.py), DDS_RETCODE_OK);
}

// Whether the sample reads back every member fillS wrote (failed expectations name the member).
inline void expectHoldsS(DDS_DynamicData &sample, const SValues &v = SValues()) {
  DDS_Long id = 0;
  EXPECT_EQ(DDS_DynamicData_get_long(&sample, &id, "id", 0), DDS_RETCODE_OK);
  EXPECT_EQ(id, v.id);
  char *name = nullptr;
  DDS_UnsignedLong size = 0;
  EXPECT_EQ(DDS_DynamicData_get_string(&sample, &name, &size, "name", 0), DDS_RETCODE_OK);
  EXPECT_EQ(name == nullptr ? std::string("<null>") : std::string(name), v.name);
  DDS_String_free(name);
  std::vector<DDS_Short> pts(10, 99);
  DDS_UnsignedLong ptsLength = 10;
  EXPECT_EQ(DDS_DynamicData_get_short_array(&sample, pts.data(), &ptsLength, "pts", 0), DDS_RETCODE_OK);
  pts.resize(ptsLength < 10 ? ptsLength : 10);
  EXPECT_EQ(pts, v.pts);
  std::vector<DDS_Long> arr(6, 99);
  DDS_UnsignedLong arrLength = 6;
  EXPECT_EQ(DDS_DynamicData_get_long_array(&sample, arr.data(), &arrLength, "arr", 0), DDS_RETCODE_OK);
  EXPECT_EQ(arrLength, 6u);
  EXPECT_EQ(arr, v.arr);
  DDS_Double d = 0;
  EXPECT_EQ(DDS_DynamicData_get_double(&sample, &d, "u.d", 0), DDS_RETCODE_OK);
  EXPECT_EQ(d, v.d);
  DDS_Long px = 0;
  DDS_Long py = 0;
  EXPECT_EQ(DDS_DynamicData_get_long(&sample, &px, "p.x", 0), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicData_get_long(&sample, &py, "p.y", 0), DDS_RETCODE_OK);
  EXPECT_EQ(px, v.px);
  EXPECT_EQ(py, v.py);
}

// Makes a constructed sample (that holds nothing yet) one that owns a clone of type.
inline void ownClone(DDS_DynamicData &sample, const DDS_TypeCode *type) {
  DDS_DynamicData_finalize(&sample);
  ASSERT_TRUE(DDS_DynamicData_initialize_ex(&sample, type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY, DDS_BOOLEAN_TRUE));
  ASSERT_TRUE(sample._owns_type);
  ASSERT_NE(sample._type, type);
}

}  // namespace ddclass
