// A small table of named, reference-counted values that participants share: the first user of a
// name creates the value, later users get the same one, the last release finalises it.
#pragma once

#include <cstdint>

#include "korvane/containers/buffer_pool.h"
#include "korvane/platform/semaphore.h"

struct DDS_Registry;

// Fail reasons written by the operations below.
inline constexpr int32_t DDS_REGISTRY_FAIL_REASON_ERROR = 0;
inline constexpr int32_t DDS_REGISTRY_FAIL_REASON_OK = 1;
inline constexpr int32_t DDS_REGISTRY_FAIL_REASON_NOT_FOUND = 2;

// Results of DDS_Registry_releaseRecord.
inline constexpr int32_t DDS_REGISTRY_RELEASE_ERROR = 0;
inline constexpr int32_t DDS_REGISTRY_RELEASE_OK = 1;
inline constexpr int32_t DDS_REGISTRY_RELEASE_NOT_FOUND = 2;

// Copied by DDS_Registry_new.
struct DDS_RegistryConfig {
  int32_t nameMaxLength;                      // longest name accepted, in characters
  int32_t mutexFlag;                          // non-zero: every operation runs under a mutex
  REDAFastBufferPoolProperty recordPoolProperty;
  QEXOsapiSemaphoreProperty mutexProperty;
};
static_assert(sizeof(DDS_RegistryConfig) == 40, "the registry configuration is ten words");

// The participant factory's registry: names up to 128 characters, a mutex, a pool of 2 records
// growing by doubling without limit.
inline constexpr DDS_RegistryConfig DDS_REGISTRY_CONFIG_DEFAULT = {128, 1, {{2, -1, -1}, 0, 0, 0}, {0, 0}};

typedef void *(*DDS_RegistryCreateValueFunction)(const char *name, void *createParam);
typedef void (*DDS_RegistryFinalizeValueFunction)(const char *name, void *value, void *finalizeParam);

// A new registry, or null (fail reason 0).
DDS_Registry *DDS_Registry_new(int32_t *failReason, const DDS_RegistryConfig *config);
// Always true. A registry still holding records reports it, then frees its list, pool, mutex and
// itself all the same: the records go with the pool, their values are left to their owners and
// their finalizers are not called.
bool DDS_Registry_delete(DDS_Registry *self);
// The value under name, created through createValueFnc(name, createParam) by the first add; every
// add counts one use. When the value cannot be created, null (reported, fail reason 0) and no
// record is kept.
void *DDS_Registry_addRecord(int32_t *failReason, DDS_Registry *self, const char *name,
                             DDS_RegistryCreateValueFunction createValueFnc, void *createParam,
                             DDS_RegistryFinalizeValueFunction finalizeValueFnc, void *finalizeParam);
// The value under name (one more use), or null with fail reason 2.
void *DDS_Registry_findRecord(int32_t *failReason, DDS_Registry *self, const char *name);
// One use less; the last finalises the value and drops the record. 1 released, 2 not found, 0 error.
int32_t DDS_Registry_releaseRecord(DDS_Registry *self, const char *name);
// Group several operations under the registry's mutex (nothing without one).
bool DDS_Registry_lock(DDS_Registry *self);
bool DDS_Registry_unlock(DDS_Registry *self);
