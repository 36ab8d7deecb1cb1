// The octet buffers: heap arrays of octets, and the construction and destruction of an Octets
// sample (which owns one).
#include <cstring>

#include "api/base/api_log.h"
#include "korvane/dds_builtin_octets.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
}  // namespace

DDS_Octet *DDS_OctetBuffer_alloc(DDS_Long size) {
  if (size < 0) {
    DDSLog_error(SUB, "DDS_OctetBuffer_alloc", &DDS_LOG_BAD_PARAMETER_s, "size");
    return nullptr;
  }
  DDS_Octet *buffer = nullptr;
  // A zero-length array still gets a block of its own, so that it can be told from no array.
  if (QEXOsapiHeap_allocateArray(&buffer, size == 0 ? 1 : static_cast<size_t>(size), "unsigned char") == nullptr) {
    DDSLog_error(SUB, "DDS_OctetBuffer_alloc", &DDS_LOG_OUT_OF_RESOURCES_s, "octet buffer");
    return nullptr;
  }
  return buffer;
}

DDS_Octet *DDS_OctetBuffer_dup(const DDS_Octet *buffer, DDS_Long size) {
  if (buffer == nullptr) {
    return nullptr;
  }
  if (size < 0) {
    DDSLog_error(SUB, "DDS_OctetBuffer_dup", &DDS_LOG_BAD_PARAMETER_s, "size");
    return nullptr;
  }
  DDS_Octet *copy = nullptr;
  if (QEXOsapiHeap_allocateArray(&copy, size == 0 ? 1 : static_cast<size_t>(size), "unsigned char") == nullptr) {
    DDSLog_error(SUB, "DDS_OctetBuffer_dup", &DDS_LOG_OUT_OF_RESOURCES_s, "octet buffer");
    return nullptr;
  }
  if (size > 0) {
    std::memcpy(copy, buffer, static_cast<size_t>(size));
  }
  return copy;
}

void DDS_OctetBuffer_free(DDS_Octet *buffer) {
  if (buffer != nullptr) {
    QEXOsapiHeap_freeArray(buffer);
  }
}

DDS_Octets::DDS_Octets() : length(0), value(nullptr) {}

DDS_Octets::~DDS_Octets() {
  if (value != nullptr) {
    DDS_OctetBuffer_free(value);
    value = nullptr;
  }
}
