#include "korvane/object_utility.h"

#include "korvane/dds_utility.h"

DDS_UnsignedLongLong ZOVAUtility::get_spin_per_microsecond() { return ZOVA_Utility_get_spin_per_microsecond(); }
void ZOVAUtility::sleep(const DDS_Duration_t &duration) { ZOVA_Utility_sleep(&duration); }
void ZOVAUtility::spin(DDS_UnsignedLongLong spin_count) { ZOVA_Utility_spin(spin_count); }
