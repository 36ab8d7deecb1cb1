// The text form of built-in and generated samples, through a DynamicData sample of their type.
#include "api/builtin/builtin_text.h"

#include <cstdint>

#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_formatter.h"
#include "korvane/dds_dynamic_data_property.h"
#include "platform/heap.h"

// Failures after the buffer is allocated fall through to the shared cleanup instead of returning,
// and rc keeps the first result that is not OK.
DDS_ReturnCode_t DDS_BuiltinTypeText_to_string(const DDS_TypeCode *type, const void *sample,
                                               DDS_BuiltinTypeText_SerializeFunction serialize, char *str,
                                               DDS_UnsignedLong *str_size, const DDS_PrintFormatProperty *property) {
  unsigned int length = 0;
  // This measuring call passes a null buffer, so nothing is allocated yet when a length of 0 or
  // one above 0x7FFFFFFF is turned down.
  if (type == nullptr || !serialize(sample, nullptr, &length) || length == 0 || length > 0x7FFFFFFFu) {
    return DDS_RETCODE_ERROR;
  }
  char *buffer = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(reinterpret_cast<void **>(&buffer), length, 8, "unsigned char") == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
  DDS_DynamicData *data = nullptr;
  // length goes in by address again, so the reading below uses whatever value this second call
  // leaves in it.
  if (serialize(sample, buffer, &length) &&
      (data = DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY)) != nullptr) {
    rc = DDS_DynamicData_from_cdr_buffer(data, buffer, length);
    DDS_PrintFormat format;
    if (rc == DDS_RETCODE_OK) {
      rc = DDS_PrintFormatProperty_to_print_format(property, &format);
    }
    if (rc == DDS_RETCODE_OK) {
      rc = DDS_DynamicDataFormatter_to_string_w_format(data, str, str_size, &format);
    }
  }
  // data is still null when the second serialize call or the creation failed; buffer is set
  // whenever this point is reached.
  if (data != nullptr) {
    DDS_DynamicData_delete(data);
  }
  QEXOsapiHeap_freeBufferAligned(buffer);
  return rc;
}
