// The serialization-buffer settings of a writer's encapsulations, read from the writer's fast-pool
// properties when the writer is enabled: how a buffer is taken (get mode: 0 immediate, 1 lazy), how
// it is given back (return mode: 0 lazy, 1 immediate) and whether zero copy is on.
#pragma once

#include <cstdint>

#include "history/writer_history.h"

struct PRESPsService;
struct PRESPsServiceWriterRW;

// The most distinct encapsulations a writer has.
constexpr int32_t PRES_PS_SERVICE_ENCAPSULATION_COUNT_MAX = 8;

// Working copies of property values up to this length live on the stack; longer ones on the heap.
constexpr int32_t PRES_PS_SERVICE_ENCAPSULATION_VALUE_LENGTH_MAX = 512;

// Where each setting is kept in an encapsulation record.
inline uint32_t &QEXEncapsulationInfo_getMode(QEXEncapsulationInfo &info) { return info.flags1; }
inline uint32_t &QEXEncapsulationInfo_returnMode(QEXEncapsulationInfo &info) { return info.flags2; }
inline uint32_t &QEXEncapsulationInfo_zeroCopy(QEXEncapsulationInfo &info) { return info.flags3; }

// Sets the three settings of encapsulations[0..encapsulationCount) from the properties
// "dds.data_writer.history.memory_manager.fast_pool.buffer_get_mode", "...buffer_return_mode" and
// "...zero_copy" of the writer's own property list. A value is either one setting for every
// encapsulation or a list of (encapsulation, setting) pairs. 1 on success (also when none of the
// properties is set); 0 on an unreadable encapsulation token, a pair naming an encapsulation the
// writer does not have, more than eight encapsulations or a failed allocation. An invalid setting
// in a pair is logged and that pair is skipped.
int PRESPsService_getEncapsulationInfoFromProperties(PRESPsService *service, QEXEncapsulationInfo *encapsulations,
                                                     int32_t encapsulationCount,
                                                     const PRESPsServiceWriterRW *rwWriter);
