#include "api/base/registry.h"

#include <cstddef>
#include <cstring>

#include "api/base/api_log.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t REGISTRY_GROUP = 0x79;

const QEXLogMessage kLocking = {QEXLog_makeId(M, REGISTRY_GROUP, 0x00), "Locking the storage service\n"};
const QEXLogMessage kUnlocking = {QEXLog_makeId(M, REGISTRY_GROUP, 0x01), "Unlocking the storage service\n"};
const QEXLogMessage kRecordNotFound_s = {QEXLog_makeId(M, REGISTRY_GROUP, 0x02),
                                         "The record with key %s was not found\n"};
const QEXLogMessage kListNotEmpty = {QEXLog_makeId(M, REGISTRY_GROUP, 0x03), "The list of records is not empty\n"};

// Each record's name starts right after its header, in the same buffer.
constexpr size_t kRecordHeaderSize = sizeof(DDS_RegistryRecord);

void setFailReason(int32_t *failReason, int32_t value) {
  if (failReason != nullptr) {
    *failReason = value;
  }
}

int initializeRecordBuffer(void *buffer, void *) {
  auto *record = static_cast<DDS_RegistryRecord *>(buffer);
  std::memset(record, 0, kRecordHeaderSize);
  record->name = static_cast<char *>(buffer) + kRecordHeaderSize;
  return 1;
}

// The first record whose name has name's length and characters, walking at most as many records
// as the list counts; the caller holds the registry's mutex.
DDS_RegistryRecord *lookUp(const DDS_Registry *self, const char *name, size_t length) {
  int32_t left = self->_recordList->_size;
  for (REDAInlineListNode *node = REDAInlineList_getFirst(self->_recordList); node != nullptr && left > 0;
       node = node->next, --left) {
    auto *record = reinterpret_cast<DDS_RegistryRecord *>(node);
    if (std::strlen(record->name) == length && std::memcmp(record->name, name, length) == 0) {
      return record;
    }
  }
  return nullptr;
}

bool takeMutex(DDS_Registry *self, const char *method) {
  if (self->_config.mutexFlag == 0) {
    return true;
  }
  DDSLog_local(SUB, method, &kLocking);
  return QEXOsapiSemaphore_take(self->_mutex, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK;
}

bool giveMutex(DDS_Registry *self, const char *method) {
  if (self->_config.mutexFlag == 0) {
    return true;
  }
  DDSLog_local(SUB, method, &kUnlocking);
  return QEXOsapiSemaphore_give(self->_mutex) == QEX_OSAPI_SEMAPHORE_STATUS_OK;
}

// The checks that find and release share: service, name and the name's length.
bool checkLookUpArguments(const DDS_Registry *service, const char *name, const char *METHOD_NAME) {
  DDSLog_precondition(SUB, METHOD_NAME, service == (0), return false);
  DDSLog_precondition(SUB, METHOD_NAME, name == (0), return false);
  if (std::strlen(name) > static_cast<size_t>(service->_config.nameMaxLength)) {
    DDSLog_error(SUB, METHOD_NAME, &QEX_LOG_PRECONDITION_s, "strlen(name) > service->_config.nameMaxLength");
    QEXLog_onPreconditionFailed();
    return false;
  }
  return true;
}
}  // namespace

DDS_Registry *DDS_Registry_new(int32_t *failReason, const DDS_RegistryConfig *config) {
  const char *const METHOD_NAME = "DDS_Registry_new";
  setFailReason(failReason, DDS_REGISTRY_FAIL_REASON_ERROR);
  DDSLog_precondition(SUB, METHOD_NAME, config == (0), return nullptr);
  if (config->nameMaxLength < 0) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_BAD_PARAMETER_s, "nameMaxLength");
    return nullptr;
  }
  const size_t bufferSize = kRecordHeaderSize + static_cast<size_t>(config->nameMaxLength) + 1;
  if (bufferSize > 0x7FFFFFFF) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_BAD_PARAMETER_s, "nameMaxLength");
    return nullptr;
  }
  DDS_Registry *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct DDS_Registry") == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "dds registry");
    return nullptr;
  }
  self->_recordList = nullptr;
  self->_config = *config;
  self->_recordPool = nullptr;
  self->_mutex = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self->_recordList, "struct REDAInlineList") == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "dds registry list");
    DDS_Registry_delete(self);
    return nullptr;
  }
  REDAInlineList_init(self->_recordList);
  self->_recordPool = REDAFastBufferPool_newWithNotification(
      static_cast<int32_t>(bufferSize), static_cast<int32_t>(alignof(DDS_RegistryRecord)), &initializeRecordBuffer,
      nullptr, nullptr, nullptr, &self->_config.recordPoolProperty);
  if (self->_recordPool == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "dds registry record pool");
    DDS_Registry_delete(self);
    return nullptr;
  }
  if (config->mutexFlag != 0) {
    self->_mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, &self->_config.mutexProperty);
    if (self->_mutex == nullptr) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "dds registry mutex");
      DDS_Registry_delete(self);
      return nullptr;
    }
  }
  setFailReason(failReason, DDS_REGISTRY_FAIL_REASON_OK);
  return self;
}

bool DDS_Registry_delete(DDS_Registry *self) {
  const char *const METHOD_NAME = "DDS_Registry_delete";
  if (self == nullptr) {
    return true;
  }
  if (self->_recordList != nullptr) {
    if (self->_recordList->_size != 0) {
      // Records still in use: reported, and their values left to their owners. The list goes with
      // the registry all the same, as its records go with the pool below.
      DDSLog_error(SUB, METHOD_NAME, &kListNotEmpty);
    }
    QEXOsapiHeap_freeStructure(self->_recordList);
    self->_recordList = nullptr;
  }
  if (self->_recordPool != nullptr) {
    REDAFastBufferPool_delete(self->_recordPool);
    self->_recordPool = nullptr;
  }
  if (self->_mutex != nullptr) {
    QEXOsapiSemaphore_delete(self->_mutex);
    self->_mutex = nullptr;
  }
  QEXOsapiHeap_freeStructure(self);
  return true;
}

void *DDS_Registry_addRecord(int32_t *failReason, DDS_Registry *service, const char *name,
                             DDS_RegistryCreateValueFunction createValueFnc, void *createParam,
                             DDS_RegistryFinalizeValueFunction finalizeValueFnc, void *finalizeParam) {
  const char *const METHOD_NAME = "DDS_Registry_addRecord";
  setFailReason(failReason, DDS_REGISTRY_FAIL_REASON_ERROR);
  DDSLog_precondition(SUB, METHOD_NAME, service == (0), return nullptr);
  DDSLog_precondition(SUB, METHOD_NAME, name == (0), return nullptr);
  DDSLog_precondition(SUB, METHOD_NAME, createValueFnc == (0), return nullptr);
  const size_t length = std::strlen(name);
  if (length > static_cast<size_t>(service->_config.nameMaxLength)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_BAD_PARAMETER_s, "name length too long");
    return nullptr;
  }
  if (!takeMutex(service, METHOD_NAME)) {
    return nullptr;
  }
  void *value = nullptr;
  DDS_RegistryRecord *record = lookUp(service, name, length);
  if (record != nullptr) {
    ++record->referenceCount;
    value = record->value;
  } else {
    record = static_cast<DDS_RegistryRecord *>(REDAFastBufferPool_getBuffer(service->_recordPool));
    if (record == nullptr) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "dds registry record");
      giveMutex(service, METHOD_NAME);
      return nullptr;
    }
    REDAInlineListNode_init(&record->node);
    std::memcpy(record->name, name, length + 1);
    record->value = createValueFnc(record->name, createParam);
    if (record->value == nullptr) {
      // Nothing to share: the record goes back, so that the next add for this name tries again.
      REDAFastBufferPool_returnBuffer(service->_recordPool, record);
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_CREATE_FAILURE_s, "registry value");
      giveMutex(service, METHOD_NAME);
      return nullptr;
    }
    record->referenceCount = 1;
    record->finalizeFnc = finalizeValueFnc;
    record->finalizeParam = finalizeParam;
    REDAInlineList_addNodeToFrontEA(service->_recordList, &record->node);
    value = record->value;
  }
  giveMutex(service, METHOD_NAME);
  setFailReason(failReason, DDS_REGISTRY_FAIL_REASON_OK);
  return value;
}

void *DDS_Registry_findRecord(int32_t *failReason, DDS_Registry *service, const char *name) {
  const char *const METHOD_NAME = "DDS_Registry_findRecord";
  setFailReason(failReason, DDS_REGISTRY_FAIL_REASON_ERROR);
  if (!checkLookUpArguments(service, name, METHOD_NAME)) {
    return nullptr;
  }
  if (!takeMutex(service, METHOD_NAME)) {
    return nullptr;
  }
  void *value = nullptr;
  DDS_RegistryRecord *record = lookUp(service, name, std::strlen(name));
  if (record != nullptr) {
    ++record->referenceCount;
    value = record->value;
  } else {
    DDSLog_local(SUB, METHOD_NAME, &kRecordNotFound_s, name);
  }
  giveMutex(service, METHOD_NAME);
  setFailReason(failReason, value != nullptr ? DDS_REGISTRY_FAIL_REASON_OK : DDS_REGISTRY_FAIL_REASON_NOT_FOUND);
  return value;
}

int32_t DDS_Registry_releaseRecord(DDS_Registry *service, const char *name) {
  const char *const METHOD_NAME = "DDS_Registry_releaseRecord";
  if (!checkLookUpArguments(service, name, METHOD_NAME)) {
    return DDS_REGISTRY_RELEASE_ERROR;
  }
  if (!takeMutex(service, METHOD_NAME)) {
    return DDS_REGISTRY_RELEASE_ERROR;
  }
  DDS_RegistryRecord *record = lookUp(service, name, std::strlen(name));
  if (record == nullptr) {
    giveMutex(service, METHOD_NAME);
    return DDS_REGISTRY_RELEASE_NOT_FOUND;
  }
  if (--record->referenceCount == 0) {
    if (record->finalizeFnc != nullptr) {
      record->finalizeFnc(record->name, record->value, record->finalizeParam);
    }
    REDAInlineList_removeNodeEA(service->_recordList, &record->node);
    REDAFastBufferPool_returnBuffer(service->_recordPool, record);
  }
  giveMutex(service, METHOD_NAME);
  return DDS_REGISTRY_RELEASE_OK;
}

bool DDS_Registry_lock(DDS_Registry *service) {
  const char *const METHOD_NAME = "DDS_Registry_lock";
  DDSLog_precondition(SUB, METHOD_NAME, service == (0), return false);
  if (service->_config.mutexFlag == 0) {
    return true;
  }
  DDSLog_precondition(SUB, METHOD_NAME, service->_mutex == (0), return false);
  return takeMutex(service, METHOD_NAME);
}

bool DDS_Registry_unlock(DDS_Registry *service) {
  const char *const METHOD_NAME = "DDS_Registry_unlock";
  DDSLog_precondition(SUB, METHOD_NAME, service == (0), return false);
  if (service->_config.mutexFlag == 0) {
    return true;
  }
  DDSLog_precondition(SUB, METHOD_NAME, service->_mutex == (0), return false);
  return giveMutex(service, METHOD_NAME);
}

int32_t DDS_Registry_getReferenceCountI(const DDS_Registry *self, const char *name) {
  if (self == nullptr || name == nullptr || self->_recordList == nullptr) {
    return -1;
  }
  const DDS_RegistryRecord *record = lookUp(self, name, std::strlen(name));
  return record != nullptr ? record->referenceCount : -1;
}
