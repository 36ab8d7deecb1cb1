// The logger configuration's devices: the adapter that puts an application device into an
// advanced-logger slot, the two-entry demultiplexer that holds devices until the advanced logger
// runs, and the rotating file set.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/logger.h"
#include "korvane/dds_logger.h"
#include "platform/semaphore.h"

// The kind of the adapter: none of the built-in kinds, so the advanced logger never pools it.
constexpr int32_t ZOVA_CONFIG_LOGGER_ADVLOG_DEVICE_KIND = 101;
// The longest file name of the file set, terminator included.
constexpr int32_t ZOVA_CONFIG_FILE_SET_NAME_SIZE = 1024;

struct ZOVA_Config_Logger_ADVLOGLoggerDevice_impl {
  ADVLOGLoggerDevice _parent;  // first member: the advanced logger sees only this
  ZOVA_Config_LoggerDevice *_device;  // not owned, but closed with the adapter
};
typedef ZOVA_Config_Logger_ADVLOGLoggerDevice_impl ZOVA_Config_Logger_ADVLOGLoggerDevice;

ZOVA_Config_Logger_ADVLOGLoggerDevice *ZOVA_Config_Logger_ADVLOGLoggerDevice_create(ZOVA_Config_LoggerDevice *device);
// Frees the adapter without closing the application's device.
void ZOVA_Config_Logger_ADVLOGLoggerDevice_delete(ZOVA_Config_Logger_ADVLOGLoggerDevice *self);
void ZOVA_Config_Logger_ADVLOGLoggerDevice_write(ADVLOGLoggerDevice *device, REDAWorker *worker,
                                                 const ADVLOGMessageInfo *message);
// Closes the application's device, then frees the adapter.
void ZOVA_Config_Logger_ADVLOGLoggerDevice_close(ADVLOGLoggerDevice *device, int32_t unused);
// The level of a message from the advanced logger's level bit.
ZOVA_Config_LogLevel ZOVA_Config_Logger_levelFromADVLOGI(int32_t level);

struct ZOVA_Config_DemuxLoggerDeviceEntry {
  ZOVA_Config_LoggerDevice *device;
  int32_t id;  // 0 while free
};

struct ZOVA_Config_DemuxLoggerDevice {
  ZOVA_Config_LoggerDevice _parent;  // first member; write and close are the demultiplexer's
  ZOVA_Config_DemuxLoggerDeviceEntry _entries[2];
};

ZOVA_Config_DemuxLoggerDevice *ZOVA_Config_DemuxLoggerDevice_new();
// Puts the device under the id (closing the one held under it before); false with both entries taken.
DDS_Boolean ZOVA_Config_DemuxLoggerDevice_add(ZOVA_Config_DemuxLoggerDevice *self, ZOVA_Config_LoggerDevice *device,
                                              int32_t id);
// Closes and drops the device under the id; false when there is none.
DDS_Boolean ZOVA_Config_DemuxLoggerDevice_remove(ZOVA_Config_DemuxLoggerDevice *self, int32_t id);
ZOVA_Config_LoggerDevice *ZOVA_Config_DemuxLoggerDevice_get(ZOVA_Config_DemuxLoggerDevice *self, int32_t id);
// Moves every held device into the advanced-logger slot of its id, behind an adapter.
void ZOVA_Config_DemuxLoggerDevice_transferToADVLOG(ZOVA_Config_DemuxLoggerDevice *self);
void ZOVA_Config_DemuxLoggerDevice_write(ZOVA_Config_LoggerDevice *device, const ZOVA_Config_LogMessage *message);
// Closes the held devices, then frees the demultiplexer.
void ZOVA_Config_DemuxLoggerDevice_close(ZOVA_Config_LoggerDevice *device);

struct ZOVA_Config_FileSetLoggerDevice {
  ZOVA_Config_LoggerDevice _parent;  // first member; write and close are the file set's
  char *_filePrefix;
  char *_fileSuffix;
  int32_t _maxCapacity;  // bytes per file; 0 or less: no rotation
  int32_t _maxFiles;
  uint32_t _bytesWritten;
  uint32_t _currentFileNumber;  // 0 before the first file
  FILE *_currentFile;           // null after a failed open, until a write opens it again
  int32_t _freeOnClose;
  QEXOsapiSemaphore *_mutex;      // serialises writes and rotation
  int32_t _openFailureReported;  // non-zero once a failed open is printed, until a file opens again
};

ZOVA_Config_FileSetLoggerDevice *ZOVA_Config_FileSetLoggerDevice_new(const char *prefix, const char *suffix,
                                                                     int32_t maxCapacity, int32_t maxFiles,
                                                                     DDS_Boolean freeOnClose);
DDS_Boolean ZOVA_Config_FileSetLoggerDevice_initialize(ZOVA_Config_FileSetLoggerDevice *self, const char *prefix,
                                                       const char *suffix, int32_t maxCapacity, int32_t maxFiles);
DDS_Boolean ZOVA_Config_FileSetLoggerDevice_openNextFile(ZOVA_Config_FileSetLoggerDevice *self);
void ZOVA_Config_FileSetLoggerDevice_write(ZOVA_Config_LoggerDevice *device, const ZOVA_Config_LogMessage *message);
void ZOVA_Config_FileSetLoggerDevice_close(ZOVA_Config_LoggerDevice *device);
