// The logger configuration's devices: advanced-logger adapter, demultiplexer and rotating file set.
#include "api/base/logger_device.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/base/logger_config.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

// ---------------------------------------------------------------------------------------------
// Adapter

ZOVA_Config_LogLevel ZOVA_Config_Logger_levelFromADVLOGI(int32_t level) {
  // A level outside the four listed falls to debug, so an unknown value still gives a defined
  // level and the message is not dropped.
  switch (level) {
    case QEXLog_LEVEL_ERROR:
      return ZOVA_CONFIG_LOG_LEVEL_ERROR;
    case QEXLog_LEVEL_WARNING:
      return ZOVA_CONFIG_LOG_LEVEL_WARNING;
    case QEXLog_LEVEL_STATUS_LOCAL:
      return ZOVA_CONFIG_LOG_LEVEL_STATUS_LOCAL;
    case QEXLog_LEVEL_STATUS_REMOTE:
      return ZOVA_CONFIG_LOG_LEVEL_STATUS_REMOTE;
    default:
      return ZOVA_CONFIG_LOG_LEVEL_DEBUG;
  }
}

// Wraps a device so that an advanced-logger slot can call it. The adapter only points at the
// device until a slot accepts it: from then on the adapter's close callback closes the device and
// frees the adapter. Gives null when the allocation fails, with the device untouched.
ZOVA_Config_Logger_ADVLOGLoggerDevice *ZOVA_Config_Logger_ADVLOGLoggerDevice_create(ZOVA_Config_LoggerDevice *device) {
  ZOVA_Config_Logger_ADVLOGLoggerDevice *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct ZOVA_Config_Logger_ADVLOGLoggerDevice_impl") == nullptr) {
    return nullptr;
  }
  self->_parent._kind = ZOVA_CONFIG_LOGGER_ADVLOG_DEVICE_KIND;
  self->_parent._write = &ZOVA_Config_Logger_ADVLOGLoggerDevice_write;
  self->_parent._close = &ZOVA_Config_Logger_ADVLOGLoggerDevice_close;
  self->_parent._target = nullptr;
  self->_parent._capacity = 0;
  self->_parent._written = 0;
  self->_device = device;
  return self;
}

// Frees the adapter alone and leaves its device open. It serves an adapter that no slot took; one
// that a slot holds ends through the close callback, which also closes the device.
void ZOVA_Config_Logger_ADVLOGLoggerDevice_delete(ZOVA_Config_Logger_ADVLOGLoggerDevice *self) {
  if (self != nullptr) {
    QEXOsapiHeap_freeStructure(self);
  }
}

void ZOVA_Config_Logger_ADVLOGLoggerDevice_write(ADVLOGLoggerDevice *device, REDAWorker * /*worker*/,
                                                 const ADVLOGMessageInfo *message) {
  // The cast back from the base pointer holds only while _parent is the first member of the
  // adapter.
  auto *self = reinterpret_cast<ZOVA_Config_Logger_ADVLOGLoggerDevice *>(device);
  if (self == nullptr || message == nullptr || self->_device == nullptr || self->_device->write == nullptr) {
    return;
  }
  // The converted message lives on this stack frame and its text is still the logger's own, so a
  // device that needs either after its write returns must copy it.
  ZOVA_Config_LogMessage out;
  out.text = message->_text;
  out.level = ZOVA_Config_Logger_levelFromADVLOGI(message->_level);
  out.is_security_message = ZOVA_Config_Logger_is_security_messageI(message->_text);
  self->_device->write(self->_device, &out);
}

void ZOVA_Config_Logger_ADVLOGLoggerDevice_close(ADVLOGLoggerDevice *device, int32_t /*unused*/) {
  auto *self = reinterpret_cast<ZOVA_Config_Logger_ADVLOGLoggerDevice *>(device);
  if (self == nullptr) {
    return;
  }
  // The device goes first, because the adapter that holds the pointer to it is freed just below.
  if (self->_device != nullptr && self->_device->close != nullptr) {
    self->_device->close(self->_device);
  }
  QEXOsapiHeap_freeStructure(self);
}

// ---------------------------------------------------------------------------------------------
// Demultiplexer

ZOVA_Config_DemuxLoggerDevice *ZOVA_Config_DemuxLoggerDevice_new() {
  ZOVA_Config_DemuxLoggerDevice *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct ZOVA_Config_DemuxLoggerDevice") == nullptr) {
    return nullptr;
  }
  self->_parent.device_data = nullptr;
  self->_parent.write = &ZOVA_Config_DemuxLoggerDevice_write;
  self->_parent.close = &ZOVA_Config_DemuxLoggerDevice_close;
  // A null device marks a free entry; add, get, write and the others test it before they trust the
  // id.
  for (ZOVA_Config_DemuxLoggerDeviceEntry &entry : self->_entries) {
    entry.device = nullptr;
    entry.id = 0;
  }
  return self;
}

namespace {

void closeDevice(ZOVA_Config_LoggerDevice *device) {
  if (device != nullptr && device->close != nullptr) {
    device->close(device);
  }
}

}  // namespace

// Puts a device under an id, replacing the one already there. On true the demultiplexer owns the
// device and will close it; on false, for a bad argument or a full table, the device was not
// stored and stays with the caller.
DDS_Boolean ZOVA_Config_DemuxLoggerDevice_add(ZOVA_Config_DemuxLoggerDevice *self, ZOVA_Config_LoggerDevice *device,
                                              int32_t id) {
  // Zero is the id that cleared entries carry, so it cannot name a device.
  if (self == nullptr || device == nullptr || id == 0) {
    return DDS_BOOLEAN_FALSE;
  }
  // The whole table is searched for the id before a free entry is used. Otherwise, with entry 0
  // free and id 8 in entry 1, a second device for id 8 would land in entry 0 and both would
  // receive each message.
  for (ZOVA_Config_DemuxLoggerDeviceEntry &entry : self->_entries) {
    if (entry.device != nullptr && entry.id == id) {
      ZOVA_Config_LoggerDevice *previous = entry.device;
      entry.device = device;
      // Setting the same device again must not close it, as it stays in use. The entry already
      // holds the new device at this point, so a line logged during the close does not reach the
      // old one.
      if (previous != device) {
        closeDevice(previous);
      }
      return DDS_BOOLEAN_TRUE;
    }
  }
  for (ZOVA_Config_DemuxLoggerDeviceEntry &entry : self->_entries) {
    if (entry.device == nullptr) {
      entry.device = device;
      entry.id = id;
      return DDS_BOOLEAN_TRUE;
    }
  }
  return DDS_BOOLEAN_FALSE;
}

DDS_Boolean ZOVA_Config_DemuxLoggerDevice_remove(ZOVA_Config_DemuxLoggerDevice *self, int32_t id) {
  if (self == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  for (ZOVA_Config_DemuxLoggerDeviceEntry &entry : self->_entries) {
    if (entry.device != nullptr && entry.id == id) {
      // The entry is emptied before the close, so that a message logged while the device closes is
      // not written to it.
      ZOVA_Config_LoggerDevice *device = entry.device;
      entry.device = nullptr;
      entry.id = 0;
      closeDevice(device);
      return DDS_BOOLEAN_TRUE;
    }
  }
  return DDS_BOOLEAN_FALSE;
}

// Lends the device held under the id, or null if there is none. The demultiplexer still owns it,
// and a later replace, remove or close ends it.
ZOVA_Config_LoggerDevice *ZOVA_Config_DemuxLoggerDevice_get(ZOVA_Config_DemuxLoggerDevice *self, int32_t id) {
  if (self == nullptr) {
    return nullptr;
  }
  for (const ZOVA_Config_DemuxLoggerDeviceEntry &entry : self->_entries) {
    if (entry.device != nullptr && entry.id == id) {
      return entry.device;
    }
  }
  return nullptr;
}

void ZOVA_Config_DemuxLoggerDevice_transferToADVLOG(ZOVA_Config_DemuxLoggerDevice *self) {
  const char *const METHOD_NAME = "ZOVA_Config_DemuxLoggerDevice_transferToADVLOG";
  if (self == nullptr) {
    return;
  }
  // Each entry's id doubles as the slot number, so a device pending under 9 goes to slot 9. A
  // failure with one device does not stop the rest from moving.
  for (ZOVA_Config_DemuxLoggerDeviceEntry &entry : self->_entries) {
    if (entry.device == nullptr) {
      continue;
    }
    ZOVA_Config_Logger_ADVLOGLoggerDevice *adapter = ZOVA_Config_Logger_ADVLOGLoggerDevice_create(entry.device);
    if (adapter == nullptr || !ADVLOGLogger_setDevice(entry.id, &adapter->_parent, nullptr, 0)) {
      // Not handed over: the adapter is ours to free and the device stays in its entry, so that
      // the demultiplexer's close closes it.
      ZOVA_Config_Logger_ADVLOGLoggerDevice_delete(adapter);
      DDSLog_error(DDS_SUBMODULE_MASK_CONFIG, METHOD_NAME, &DDS_LOG_SET_FAILURE_s, "logger device");
      continue;
    }
    // The slot's adapter now closes this device. Clearing the entry keeps the demultiplexer's own
    // close from closing it a second time.
    entry.device = nullptr;
    entry.id = 0;
  }
}

void ZOVA_Config_DemuxLoggerDevice_write(ZOVA_Config_LoggerDevice *device, const ZOVA_Config_LogMessage *message) {
  auto *self = reinterpret_cast<ZOVA_Config_DemuxLoggerDevice *>(device);
  if (self == nullptr || message == nullptr) {
    return;
  }
  // Devices get the message in table order, which need not be id order, since a removed device's
  // entry is reused by the next one added.
  for (const ZOVA_Config_DemuxLoggerDeviceEntry &entry : self->_entries) {
    if (entry.device != nullptr && entry.device->write != nullptr) {
      entry.device->write(entry.device, message);
    }
  }
}

void ZOVA_Config_DemuxLoggerDevice_close(ZOVA_Config_LoggerDevice *device) {
  auto *self = reinterpret_cast<ZOVA_Config_DemuxLoggerDevice *>(device);
  if (self == nullptr) {
    return;
  }
  for (ZOVA_Config_DemuxLoggerDeviceEntry &entry : self->_entries) {
    // Detached first, as in remove, so a message that comes back through write during the close
    // skips this device but still reaches those not yet closed.
    ZOVA_Config_LoggerDevice *held = entry.device;
    entry.device = nullptr;
    entry.id = 0;
    closeDevice(held);
  }
  // The demultiplexer frees itself here, so its pointer is dead once close returns.
  QEXOsapiHeap_freeStructure(self);
}

// ---------------------------------------------------------------------------------------------
// File set

namespace {

// Opens the file of the number (truncating it). A name that does not fit the buffer is not cut
// short into another file's name: it fails like a file that cannot be opened.
bool openNumberedFile(ZOVA_Config_FileSetLoggerDevice *self, uint32_t number) {
  char name[ZOVA_CONFIG_FILE_SET_NAME_SIZE];
  // Prefix "app_", number 2 and suffix ".log" give "app_2.log".
  int length = std::snprintf(name, sizeof(name), "%s%d%s", self->_filePrefix, static_cast<int>(number),
                             self->_fileSuffix);
  FILE *file = nullptr;
  // snprintf returns the length it wanted without the terminator, so a result equal to the buffer
  // size already means the name was cut.
  if (length >= 0 && length < static_cast<int>(sizeof(name))) {
    file = std::fopen(name, "we");
  }
  if (file == nullptr) {
    // Printed once for a run of failed opens: the writes that retry it stay quiet.
    if (self->_openFailureReported == 0) {
      std::fprintf(stdout, "ZOVA_Config_FileSetLoggerDevice_openNextFile: failed to open '%s'\n", name);
      std::fflush(stdout);
    }
    self->_openFailureReported = 1;
    return false;
  }
  // Success clears the report flag, so that a later run of failures is printed again.
  self->_currentFile = file;
  self->_openFailureReported = 0;
  return true;
}

}  // namespace

ZOVA_Config_FileSetLoggerDevice *ZOVA_Config_FileSetLoggerDevice_new(const char *prefix, const char *suffix,
                                                                     int32_t maxCapacity, int32_t maxFiles,
                                                                     DDS_Boolean freeOnClose) {
  ZOVA_Config_FileSetLoggerDevice *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct ZOVA_Config_FileSetLoggerDevice") == nullptr) {
    return nullptr;
  }
  if (!ZOVA_Config_FileSetLoggerDevice_initialize(self, prefix, suffix, maxCapacity, maxFiles)) {
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  // Set after initialize, which resets the flag to 0. With it set, close also frees the structure,
  // and the caller must not use the pointer afterwards.
  self->_freeOnClose = freeOnClose ? 1 : 0;
  return self;
}

DDS_Boolean ZOVA_Config_FileSetLoggerDevice_initialize(ZOVA_Config_FileSetLoggerDevice *self, const char *prefix,
                                                       const char *suffix, int32_t maxCapacity, int32_t maxFiles) {
  if (self == nullptr || prefix == nullptr || suffix == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  self->_parent.device_data = nullptr;
  self->_parent.write = &ZOVA_Config_FileSetLoggerDevice_write;
  self->_parent.close = &ZOVA_Config_FileSetLoggerDevice_close;
  self->_filePrefix = nullptr;
  self->_fileSuffix = nullptr;
  self->_maxCapacity = maxCapacity;
  self->_maxFiles = maxFiles;
  self->_bytesWritten = 0;
  // Starts at 0 because openNextFile steps the number before it opens, which makes the first file
  // number 1.
  self->_currentFileNumber = 0;
  self->_currentFile = nullptr;
  self->_freeOnClose = 0;
  self->_openFailureReported = 0;
  self->_mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (self->_mutex == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  self->_filePrefix = DDS_String_dup(prefix);
  self->_fileSuffix = DDS_String_dup(suffix);
  // The first file is opened here, so an unusable path is refused at creation rather than at the
  // first message.
  if (self->_filePrefix != nullptr && self->_fileSuffix != nullptr &&
      ZOVA_Config_FileSetLoggerDevice_openNextFile(self)) {
    return DDS_BOOLEAN_TRUE;
  }
  // No file is open on this path, as opening is the last step tried; only the strings, either of
  // which may be null, and the mutex are undone.
  DDS_String_free(self->_filePrefix);
  DDS_String_free(self->_fileSuffix);
  self->_filePrefix = nullptr;
  self->_fileSuffix = nullptr;
  QEXOsapiSemaphore_delete(self->_mutex);
  self->_mutex = nullptr;
  return DDS_BOOLEAN_FALSE;
}

DDS_Boolean ZOVA_Config_FileSetLoggerDevice_openNextFile(ZOVA_Config_FileSetLoggerDevice *self) {
  if (self == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  if (self->_currentFile != nullptr) {
    std::fclose(self->_currentFile);
    self->_currentFile = nullptr;
  }
  // Numbers run from 1 to _maxFiles and then start over, overwriting the oldest file: with 3 files
  // the order is 1, 2, 3, 1. A _maxFiles of zero or less sets no limit and the number keeps
  // growing.
  if (self->_maxFiles > 0 && self->_currentFileNumber == static_cast<uint32_t>(self->_maxFiles)) {
    self->_currentFileNumber = 1;
  } else {
    self->_currentFileNumber += 1;
  }
  // The number and count are already advanced if the open fails, so the next write retries this
  // same number without skipping one.
  self->_bytesWritten = 0;
  return openNumberedFile(self, self->_currentFileNumber) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void ZOVA_Config_FileSetLoggerDevice_write(ZOVA_Config_LoggerDevice *device, const ZOVA_Config_LogMessage *message) {
  auto *self = reinterpret_cast<ZOVA_Config_FileSetLoggerDevice *>(device);
  if (self == nullptr || message == nullptr || message->text == nullptr) {
    return;
  }
  // The mutex covers the size check, the rotation and the write together, so two threads cannot
  // both rotate or write to a file that the other has closed.
  if (QEXOsapiSemaphore_take(self->_mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return;
  }
  const size_t length = std::strlen(message->text);
  // Read before any open attempt, because a failed attempt sets the flag itself and this write's
  // own first failure would then go unprinted.
  const bool alreadyReported = self->_openFailureReported != 0;
  bool open = true;
  if (self->_currentFile == nullptr) {
    // The last open failed: try that file again rather than write to none.
    self->_bytesWritten = 0;
    open = openNumberedFile(self, self->_currentFileNumber);
  } else if (self->_maxCapacity > 0 &&
             static_cast<uint64_t>(self->_bytesWritten) + length > static_cast<uint64_t>(self->_maxCapacity)) {
    open = ZOVA_Config_FileSetLoggerDevice_openNextFile(self);
  }
  if (!open && !alreadyReported) {
    std::fprintf(stdout, "ZOVA_Config_FileSetLoggerDevice_write: failed to create log file\n");
    std::fflush(stdout);
  }
  // While no file can be opened the message is dropped, not kept for later.
  if (open) {
    std::fwrite(message->text, 1, length, self->_currentFile);
    self->_bytesWritten += static_cast<uint32_t>(length);
  }
  QEXOsapiSemaphore_give(self->_mutex);
}

void ZOVA_Config_FileSetLoggerDevice_close(ZOVA_Config_LoggerDevice *device) {
  auto *self = reinterpret_cast<ZOVA_Config_FileSetLoggerDevice *>(device);
  if (self == nullptr) {
    return;
  }
  if (self->_currentFile != nullptr) {
    std::fclose(self->_currentFile);
    self->_currentFile = nullptr;
  }
  // The mutex is deleted without being taken, so no write may be running or come later.
  QEXOsapiSemaphore_delete(self->_mutex);
  self->_mutex = nullptr;
  DDS_String_free(self->_filePrefix);
  DDS_String_free(self->_fileSuffix);
  self->_filePrefix = nullptr;
  self->_fileSuffix = nullptr;
  // A structure set up through initialize alone has this flag at 0 and its storage stays with the
  // caller.
  if (self->_freeOnClose) {
    QEXOsapiHeap_freeStructure(self);
  }
}
