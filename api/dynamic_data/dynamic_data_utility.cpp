#include "korvane/dds_dynamic_data_utility.h"

#include "api/base/api_log.h"
#include "korvane/dds_log.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;

// A 16-bit value at the position aligned to align, size-checked; false without moving past the
// stream's end.
bool readUnsignedShort(QEXCdrStream *stream, int align, DDS_UnsignedShort *out) {
  if (!QEXCdrStream_align(stream, align) || !QEXCdrStream_checkSize(stream, 2)) {
    return false;
  }
  QEXCdrStream_deserialize2ByteFast(stream, out);
  return true;
}

}  // namespace

DDS_Boolean DDS_DynamicDataUtility_goto_sparse_member_id(QEXCdrStream *stream, DDS_UnsignedShort memberId,
                                                         DDS_UnsignedShort *length, DDS_UnsignedLong *headerOffset) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_goto_sparse_member_id";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  if (QEXCdrStream_getBuffer(stream) == nullptr || QEXCdrStream_getCurrentPosition(stream) == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  if (!QEXCdrStream_align(stream, 4)) {
    return DDS_BOOLEAN_FALSE;
  }
  int32_t idOffset = QEXCdrStream_getCurrentPositionOffset(stream);
  DDS_UnsignedShort id = 0;
  if (!readUnsignedShort(stream, 1, &id)) {
    return DDS_BOOLEAN_FALSE;
  }
  while (id != memberId) {
    if (id == DDS_DYNAMIC_DATA_SPARSE_END_ID) {
      if (headerOffset != nullptr) {
        *headerOffset = static_cast<DDS_UnsignedLong>(idOffset);
      }
      return DDS_BOOLEAN_FALSE;
    }
    DDS_UnsignedShort contentLength = 0;
    if (!readUnsignedShort(stream, 2, &contentLength) ||
        !QEXCdrStream_incrementCurrentPosition(stream, static_cast<int32_t>(contentLength))) {
      return DDS_BOOLEAN_FALSE;
    }
    if (!QEXCdrStream_align(stream, 2)) {
      return DDS_BOOLEAN_FALSE;
    }
    idOffset = QEXCdrStream_getCurrentPositionOffset(stream);
    if (!readUnsignedShort(stream, 1, &id)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  if (headerOffset != nullptr) {
    *headerOffset = static_cast<DDS_UnsignedLong>(idOffset);
  }
  if (length != nullptr) {
    if (!readUnsignedShort(stream, 2, length)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}
