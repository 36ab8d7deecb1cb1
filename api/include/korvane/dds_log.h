// The log masks of the function interface: one pair (submodules, levels) gates every message the
// interface writes. Levels are the core log's bits: 0x1 error, 0x2 warning, 0x4 local status,
// 0x8 remote status, 0x10 all other status. A fresh process logs errors of every submodule.
#pragma once

#include <cstdint>

// Submodule bits of the mask pair.
inline constexpr uint32_t DDS_SUBMODULE_MASK_SEQUENCE = 0x1;
inline constexpr uint32_t DDS_SUBMODULE_MASK_STRING = 0x2;
inline constexpr uint32_t DDS_SUBMODULE_MASK_INFRASTRUCTURE = 0x4;
inline constexpr uint32_t DDS_SUBMODULE_MASK_DOMAIN = 0x8;
inline constexpr uint32_t DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT = 0x10;
inline constexpr uint32_t DDS_SUBMODULE_MASK_TOPIC = 0x20;
inline constexpr uint32_t DDS_SUBMODULE_MASK_SUBSCRIPTION = 0x40;
inline constexpr uint32_t DDS_SUBMODULE_MASK_PUBLICATION = 0x80;
inline constexpr uint32_t DDS_SUBMODULE_MASK_BUILTIN_TOPIC = 0x100;
inline constexpr uint32_t DDS_SUBMODULE_MASK_CONFIG = 0x200;
inline constexpr uint32_t DDS_SUBMODULE_MASK_TRANSPORT = 0x400;
inline constexpr uint32_t DDS_SUBMODULE_MASK_ASYNC_WAITSET = 0x800;
inline constexpr uint32_t DDS_SUBMODULE_MASK_TYPECODE = 0x1000;
inline constexpr uint32_t DDS_SUBMODULE_MASK_SQL_FILTER = 0x2000;
inline constexpr uint32_t DDS_SUBMODULE_MASK_DISCOVERY = 0x4000;
inline constexpr uint32_t DDS_SUBMODULE_MASK_BUILTIN_TYPE_PLUGIN = 0x10000;
inline constexpr uint32_t DDS_SUBMODULE_MASK_XML = 0x20000;
inline constexpr uint32_t DDS_SUBMODULE_MASK_DYNAMIC_DATA = 0x40000;
inline constexpr uint32_t DDS_SUBMODULE_MASK_XML_ENTITY = 0x200000;
inline constexpr uint32_t DDS_SUBMODULE_MASK_TYPE_OBJECT = 0x400000;

// Copies the pair out (either pointer may be null).
void DDS_Log_get_bitmaps(uint32_t *submoduleMask, uint32_t *instrumentationMask);
// Replaces both masks.
void DDS_Log_set_bitmaps(uint32_t submoduleMask, uint32_t instrumentationMask);
// Sets the submodule mask and, as the instrumentation mask, the low level+1 bits (0 for a negative
// level, 0x1 for 0, 0x1F for 4).
void DDS_Log_set_verbosity(uint32_t submoduleMask, int level);
