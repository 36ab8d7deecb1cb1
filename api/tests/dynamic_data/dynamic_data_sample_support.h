// A DynamicData sample for the stream tests: made for a type with the default property, its
// bytes (when given) handed in as little-endian storage of one section, its stored member count
// set as given (-1: not known yet); deleted with the test's scope.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "korvane/dds_dynamic_data.h"

namespace korvane::test::dd {

struct Sample {
  Sample(const DDS_TypeCode *type, const Bytes &bytes = Bytes(), DDS_Long count = -1,
         DDS_Long section = DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT)
      : data(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY)) {
    EXPECT_NE(data, nullptr);
    if (data != nullptr && bytes.size() > 0) {
      EXPECT_EQ(DDS_DynamicData_initialize_from_bufferI(data, bytes.bytes().data(),
                                                        static_cast<DDS_Long>(bytes.size()), 0,
                                                        DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND, section),
                DDS_RETCODE_OK);
      data->_cache.count = count;
      data->_buffer._member_count = count < 0 ? 0 : count;
    }
  }
  ~Sample() {
    if (data != nullptr) DDS_DynamicData_delete(data);
  }
  Sample(const Sample &) = delete;
  Sample &operator=(const Sample &) = delete;
  DDS_DynamicData *operator->() const { return data; }
  std::string bytes() const {
    return std::string(DDS_DynamicDataBuffer_get_storage(&data->_buffer),
                       DDS_DynamicDataBuffer_get_data_size(&data->_buffer));
  }
  DDS_DynamicData *data;
};

}  // namespace korvane::test::dd
