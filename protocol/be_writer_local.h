// Internal to the best-effort writer's own files: its log submodule and module, the short names
// of its tables in log texts, and the service behind the writer-service interface.
#pragma once

#include <cstdint>

#include "platform/log.h"
#include "protocol/be_writer_service.h"
#include "protocol/commend_log.h"

namespace commend_bew {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_BE_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;
inline const char *const WT = COMMEND_BEW_WRITER_TABLE_NAME;
inline const char *const RT = COMMEND_BEW_REMOTE_READER_TABLE_NAME;
inline const char *const GT = COMMEND_BEW_GROUP_TABLE_NAME;
inline const char *const RGT = COMMEND_BEW_WRITER_READER_GROUP_TABLE_NAME;

inline COMMENDBeWriterService *asService(COMMENDWriterService *me) {
  return reinterpret_cast<COMMENDBeWriterService *>(me);
}

}  // namespace commend_bew
