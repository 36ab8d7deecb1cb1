// The descriptions of the service's thirteen tables (key, read-only and read-write area types with
// their compare and print functions) and the compare and print functions that belong to the
// service; the per-worker semaphore of blocked and waiting threads; the record of "pres semaphore".
//
// The service core creates the tables from these descriptions and adds the record finalizers it
// owns; a description made here carries none.
#pragma once

#include <cstdint>

#include "containers/ordered_data_type.h"
#include "containers/table.h"
#include "platform/semaphore.h"
#include "presentation/service/core/ps_service.h"

struct REDAWorker;

extern const char *const PRES_PS_WRITER_TABLE_NAME;                         // "pres psWriter"
extern const char *const PRES_PS_READER_TABLE_NAME;                         // "pres psReader"
extern const char *const PRES_PS_REMOTE_READER_TABLE_NAME;                  // "pres psRemoteReader"
extern const char *const PRES_PS_REMOTE_WRITER_TABLE_NAME;                  // "pres psRemoteWriter"
extern const char *const PRES_PS_WRITER_MATCH_TABLE_NAME;                   // "pres writer matching remote reader"
extern const char *const PRES_PS_READER_MATCH_TABLE_NAME;                   // "pres reader matching remote writer"
extern const char *const PRES_PS_WRITER_MATCH_PENDING_TABLE_NAME;           // "... pending"
extern const char *const PRES_PS_READER_MATCH_PENDING_TABLE_NAME;           // "... pending"
extern const char *const PRES_PS_READER_GROUP_TABLE_NAME;                   // "pres psReaderGroup"
extern const char *const PRES_PS_WRITER_GROUP_TABLE_NAME;                   // "pres psWriterGroup"
extern const char *const PRES_PS_SEMAPHORE_TABLE_NAME;                      // "pres semaphore"
extern const char *const PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME;  // "pres filtered writer remote reader"
extern const char *const PRES_PS_FILTERED_TYPE_WRITER_TABLE_NAME;           // "pres filtered type writer"

enum PRESPsServiceTable : int32_t {
  PRES_PS_SERVICE_TABLE_WRITER = 0,
  PRES_PS_SERVICE_TABLE_READER,
  PRES_PS_SERVICE_TABLE_REMOTE_READER,
  PRES_PS_SERVICE_TABLE_REMOTE_WRITER,
  PRES_PS_SERVICE_TABLE_WRITER_MATCH,
  PRES_PS_SERVICE_TABLE_READER_MATCH,
  PRES_PS_SERVICE_TABLE_WRITER_MATCH_PENDING,
  PRES_PS_SERVICE_TABLE_READER_MATCH_PENDING,
  PRES_PS_SERVICE_TABLE_READER_GROUP,
  PRES_PS_SERVICE_TABLE_WRITER_GROUP,
  PRES_PS_SERVICE_TABLE_SEMAPHORE,
  PRES_PS_SERVICE_TABLE_FILTERED_WRITER_REMOTE_READER,
  PRES_PS_SERVICE_TABLE_FILTERED_TYPE_WRITER,
  PRES_PS_SERVICE_TABLE_COUNT
};

struct PRESPsServiceTableDescription {
  const char *name;
  REDAOrderedDataType key;
  REDAOrderedDataType readOnlyArea;   // size 0: none
  REDAOrderedDataType readWriteArea;  // size 0: none
};

// The record of "pres semaphore": keyed by the semaphore a waiting worker waits on, which the
// area holds as well (both pointer-wide, compared as pointers).
struct PRESPsServiceSemaphoreKey {
  QEXOsapiSemaphore *semaphore;
};
struct PRESPsServiceSemaphoreRW {
  QEXOsapiSemaphore *semaphore;
};

// The description of one table. userObjects (may be null: no user areas) gives the user areas that
// follow the writer, reader and group records. 0 for an unknown table.
int PRESPsService_getTableDescription(PRESPsServiceTableDescription *description, int32_t table,
                                      const PRESPsServiceUserObjectSetting *userObjects);
// The size of a record with its user area: the record, then the user area at the next multiple of
// its alignment; the record alone without a user area. -1 when the sum does not fit 32 bits.
int32_t PRESPsService_getAreaSizeWithUserObject(size_t recordSize, const PRESPsServiceUserObjectSetting *userObject);

// Compares and prints of the service's own areas.
int32_t PRESPsServiceEndpointRO_compare(const void *left, const void *right);
void PRESPsServiceEndpointRO_print(const void *ro, const char *description, int32_t indent);
void PRESPsServiceEndpointKey_print(const void *key, const char *description, int32_t indent);
int32_t PRESPsServiceWriterRW_compare(const void *left, const void *right);
void PRESPsServiceWriterRW_print(const void *rw, const char *description, int32_t indent);
int32_t PRESPsServiceReaderRW_compare(const void *left, const void *right);
void PRESPsServiceReaderRW_print(const void *rw, const char *description, int32_t indent);
void PRESPsServiceRemoteEndpointKey_print(const void *key, const char *description, int32_t indent);
int32_t PRESPsServiceRemoteReaderRO_compare(const void *left, const void *right);
int32_t PRESPsServiceRemoteWriterRO_compare(const void *left, const void *right);
void PRESPsServiceRemoteEndpointRO_print(const void *ro, const char *description, int32_t indent);
int32_t PRESPsServiceRemoteReaderRW_compare(const void *left, const void *right);
void PRESPsServiceRemoteReaderRW_print(const void *rw, const char *description, int32_t indent);
int32_t PRESPsServiceRemoteWriterRW_compare(const void *left, const void *right);
void PRESPsServiceRemoteWriterRW_print(const void *rw, const char *description, int32_t indent);
void PRESPsServiceMatchingKey_print(const void *key, const char *description, int32_t indent);
int32_t PRESPsServiceMatchRO_compare(const void *left, const void *right);
int32_t PRESPsServiceWrrRW_compare(const void *left, const void *right);
int32_t PRESPsServiceRrwRW_compare(const void *left, const void *right);
int32_t PRESPsServiceWriterGroupRW_compare(const void *left, const void *right);
int32_t PRESPsServiceReaderGroupRW_compare(const void *left, const void *right);
void PRESPsServiceGroupKey_print(const void *key, const char *description, int32_t indent);
void PRESPsServiceGroupRW_print(const void *rw, const char *description, int32_t indent);
void PRESPsServiceSemaphoreKey_print(const void *key, const char *description, int32_t indent);
void PRESPsServiceSemaphoreRW_print(const void *rw, const char *description, int32_t indent);
int32_t PRESFilteredWrrKey_compare(const void *left, const void *right);
void PRESFilteredWrrKey_print(const void *key, const char *description, int32_t indent);
int32_t PRESFilteredWrrRO_compare(const void *left, const void *right);
void PRESFilteredWrrRO_print(const void *ro, const char *description, int32_t indent);
int32_t PRESFilteredWrrRW_compare(const void *left, const void *right);
int32_t PRESFilteredTypeWriterKey_compare(const void *left, const void *right);
int32_t PRESFilteredTypeWriterRO_compare(const void *left, const void *right);

// The hashes of the service's tables: the absolute value of the remainder of a signed 32-bit sum
// of key words by the bucket count (the sum wraps around). First word: local endpoints, groups,
// remote endpoints; the four words of a GUID: matches, pending matches, remote topic queries;
// the first two words: filtered records.
int PRESPsService_hashFirstWord(const void *key, int32_t bucketCount);
int PRESPsService_hashSumOfFourWords(const void *key, int32_t bucketCount);
int PRESPsService_hashSumOfTwoWords(const void *key, int32_t bucketCount);

// The per-worker semaphore: the worker factory's constructor and destructor.
void *PRESPsService_createSemaphorePerWorker(void *param, REDAWorker *worker);
void PRESPsService_destroySemaphorePerWorker(void *semaphore, void *param, REDAWorker *worker);
