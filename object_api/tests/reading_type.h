// The struct type the DynamicData tests of the object interface write and read:
// struct Reading { @key long id; long value; }, made with the type-code factory and deleted with
// the holder.
#pragma once

#include "korvane/dds_dynamic_data_type_support.h"
#include "korvane/dds_typecode_factory.h"

namespace korvane::test {

class ReadingType {
 public:
  ReadingType() {
    DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_StructMemberSeq members;
    tc_ = DDS_TypeCodeFactory_create_struct_tc(factory, "Reading", &members, &ex);
    if (tc_ == nullptr) return;
    if (DDS_TypeCode_add_member(tc_, "id", 0, &DDS_g_tc_long, DDS_MEMBER_FLAG_KEY, &ex) < 0 ||
        DDS_TypeCode_add_member(tc_, "value", 1, &DDS_g_tc_long, 0, &ex) < 0) {
      DDS_TypeCodeFactory_delete_tc(factory, tc_, nullptr);
      tc_ = nullptr;
    }
  }
  ~ReadingType() {
    if (tc_ != nullptr) DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), tc_, nullptr);
  }
  ReadingType(const ReadingType &) = delete;
  ReadingType &operator=(const ReadingType &) = delete;
  const DDS_TypeCode *tc() const { return tc_; }

 private:
  DDS_TypeCode *tc_ = nullptr;
};

// Default DynamicData type-support properties.
inline const DDS_DynamicDataTypeProperty_t kReadingProps{};

}  // namespace korvane::test
