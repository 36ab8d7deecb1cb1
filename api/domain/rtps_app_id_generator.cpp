#include "api/domain/rtps_app_id_generator.h"

#include <new>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "platform/heap.h"
#include "platform/host.h"
#include "platform/process.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

// Reads the hardware address once per generator (under its mutex; the flag is published last).
void readHardwareAddress(DDS_RtpsAppIdGenerator *self, const char *method) {
  if (self->hardwareAddressRead.load(std::memory_order_acquire) != 0) {
    return;
  }
  const bool taken = QEXOsapiSemaphore_take(self->mutex, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK;
  if (!taken) {
    DDSLog_error(SUB, method, &QEX_LOG_MUTEX_TAKE_FAILURE);
  }
  if (self->hardwareAddressRead.load(std::memory_order_acquire) == 0) {
    uint8_t address[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    QEXOsapiHost_getHWAddress(address);
    for (int i = 0; i < 8; ++i) {
      self->hardwareAddress[i] = address[i];
    }
    self->hardwareAddressRead.store(1, std::memory_order_release);
  }
  if (taken && QEXOsapiSemaphore_give(self->mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, method, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
}

uint32_t wordOf(const uint8_t *octets) {
  return (uint32_t{octets[0]} << 24) | (uint32_t{octets[1]} << 16) | (uint32_t{octets[2]} << 8) | uint32_t{octets[3]};
}
}  // namespace

DDS_RtpsAppIdGenerator *DDS_RtpsAppIdGenerator_newI() {
  static const char *const METHOD = "DDS_RtpsAppIdGenerator_newI";
  DDS_RtpsAppIdGenerator *block = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&block, "struct DDS_RtpsAppIdGenerator", DDSLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  auto *self = new (block) DDS_RtpsAppIdGenerator();
  self->mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (self->mutex == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "RtpsAppIdGenerator mutex");
    self->~DDS_RtpsAppIdGenerator();
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  self->instanceCounter = 0;
  self->hostId = QEXOsapiHost_getId(QEXOsapiHost_ID_SOURCE_IPV4 | QEXOsapiHost_ID_SOURCE_IPV6);
  self->hardwareAddressRead.store(0, std::memory_order_relaxed);
  self->appId = static_cast<uint32_t>(QEXOsapiProcess_getId());
  return self;
}

void DDS_RtpsAppIdGenerator_delete(DDS_RtpsAppIdGenerator *self) {
  if (self == nullptr) {
    return;
  }
  QEXOsapiSemaphore_delete(self->mutex);
  self->mutex = nullptr;
  self->~DDS_RtpsAppIdGenerator();
  QEXOsapiHeap_freeStructure(self);
}

uint32_t DDS_RtpsAppIdGenerator_get_host_id(const DDS_RtpsAppIdGenerator *self) {
  static const char *const METHOD = "DDS_RtpsAppIdGenerator_get_host_id";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 0);
  return self->hostId;
}

uint32_t DDS_RtpsAppIdGenerator_get_app_id(const DDS_RtpsAppIdGenerator *self) {
  static const char *const METHOD = "DDS_RtpsAppIdGenerator_get_app_id";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 0);
  return self->appId;
}

uint32_t DDS_RtpsAppIdGenerator_generate_rtps_host_id_from_mac(DDS_RtpsAppIdGenerator *self) {
  static const char *const METHOD = "DDS_RtpsAppIdGenerator_generate_rtps_host_id_from_mac";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 0);
  readHardwareAddress(self, METHOD);
  return wordOf(&self->hardwareAddress[0]);
}

uint32_t DDS_RtpsAppIdGenerator_generate_rtps_app_instance_id_from_mac(DDS_RtpsAppIdGenerator *self) {
  static const char *const METHOD = "DDS_RtpsAppIdGenerator_generate_rtps_app_instance_id_from_mac";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 0);
  readHardwareAddress(self, METHOD);
  return wordOf(&self->hardwareAddress[4]);
}

uint32_t DDS_RtpsAppIdGenerator_generate_rtps_instance_id(DDS_RtpsAppIdGenerator *self) {
  static const char *const METHOD = "DDS_RtpsAppIdGenerator_generate_rtps_instance_id";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 0);
  if (QEXOsapiSemaphore_take(self->mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return 0;
  }
  const uint32_t value = ++self->instanceCounter;  // unsigned: wraps at 32 bits
  if (QEXOsapiSemaphore_give(self->mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
  return value;
}

uint32_t DDS_RtpsAppIdGenerator_generate_rtps_instance_id_from_app_id(DDS_RtpsAppIdGenerator *self) {
  static const char *const METHOD = "DDS_RtpsAppIdGenerator_generate_rtps_instance_id_from_app_id";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 0);
  const uint32_t counter = DDS_RtpsAppIdGenerator_generate_rtps_instance_id(self);
  return (self->appId << 8) | (counter & 0xFFu);
}

uint32_t DDS_RtpsAppIdGenerator_compose_participant_key(uint32_t appId, uint32_t instanceId) {
  return (appId << 8) | instanceId;
}

int DDS_RtpsAppIdGenerator_initialize_rtps_guid_prefix(DDS_RtpsAppIdGenerator *self, uint8_t prefix[12]) {
  static const char *const METHOD = "DDS_RtpsAppIdGenerator_initialize_rtps_guid_prefix";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 0);
  if (prefix == nullptr) {
    return 0;
  }
  if (QEXOsapiSemaphore_take(self->mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return 0;
  }
  // The digest over high-resolution time, process id, call counter, calendar time and address.
  QEXOsapiHost_generateGuidPrefix(prefix);
  // The first four octets as a little-endian word: its high half becomes 0x0F01, so octets 3
  // and 2 (the first two on the wire, most significant first) are 0x0F and 0x01.
  prefix[3] = 0x0F;
  prefix[2] = 0x01;
  if (QEXOsapiSemaphore_give(self->mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return 0;
  }
  return 1;
}
