/*
 * Creates, shares out and destroys the locks a participant works under, and refuses later changes
 * to the policy that chose them. Initialization makes the table area first; the other four are
 * then either aliases of it or areas of their own, and finalization tells the two cases apart by
 * comparing pointers with the table area. Pointer comparison is also how the sharing choice is
 * read back, while the asked level is kept as a number. A failed creation undoes itself through
 * the finalizer.
 */
#include "api/domain/participant_concurrency.h"

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "containers/worker.h"
#include "presentation/participant/area_levels.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr DDS_Long kAutomaticLevel = -1;

// Runs before the first area is created, so that a finalize after a failure half-way meets null,
// not garbage, in the fields not yet filled.
void clear(DDS_DomainParticipantConcurrency *self) {
  self->tableEA = nullptr;
  self->recordEA = nullptr;
  self->remoteEndpointEA = nullptr;
  self->blockingEA = nullptr;
  self->databaseEA = nullptr;
  self->defaultPublisherLevel = 0;
  self->defaultSubscriberLevel = 0;
  self->level = 0;
}

// Destroys an area of its own (not the table area) and clears the field.
void destroyOwnArea(DDS_DomainParticipantConcurrency *self, REDAExclusiveArea **field,
                    REDAWorkerFactory *workerFactory) {
  // An alias of the table area is only forgotten here; destroying it would free the one lock once
  // per alias.
  if (*field != nullptr && *field != self->tableEA) {
    REDAWorkerFactory_destroyExclusiveArea(workerFactory, *field);
  }
  *field = nullptr;
}
}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantConcurrency_initialize(DDS_DomainParticipantConcurrency *self,
                                                             REDAWorkerFactory *workerFactory,
                                                             const DDS_ExclusiveAreaQosPolicy *qos) {
  static const char *const METHOD = "DDS_DomainParticipantConcurrency_initialize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, workerFactory == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, qos == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  clear(self);
  self->defaultPublisherLevel = PRES_AREA_LEVEL_PUBLISHER;
  self->defaultSubscriberLevel = PRES_AREA_LEVEL_SUBSCRIBER;
  // Kept as asked: an automatic -1 reads back as -1, and set_qos with the same policy passes,
  // although the table area was made at 10.
  self->level = qos->level;

  // Only the table area follows the policy: a level of 15 gives a table area at 15, while the
  // separate areas below keep their fixed levels.
  const DDS_Long tableLevel = qos->level == kAutomaticLevel ? PRES_AREA_LEVEL_PARTICIPANT_TABLE : qos->level;
  self->tableEA = REDAWorkerFactory_createExclusiveArea(workerFactory, tableLevel);
  if (self->tableEA == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "table EA");
    DDS_DomainParticipantConcurrency_finalize(self, workerFactory);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  if (qos->use_shared_exclusive_area) {
    // The whole participant works under one lock.
    self->recordEA = self->tableEA;
    self->remoteEndpointEA = self->tableEA;
    self->blockingEA = self->tableEA;
    self->databaseEA = self->tableEA;
    return DDS_RETCODE_OK;
  }
  struct Own {
    REDAExclusiveArea **field;
    int32_t level;
    const char *name;
  };
  // If the blocking area fails, the record and remote endpoint areas exist, the database field is
  // still null, and finalize removes just what is there.
  const Own areas[] = {
      {&self->recordEA, PRES_AREA_LEVEL_PARTICIPANT_RECORD, "record EA"},
      {&self->remoteEndpointEA, PRES_AREA_LEVEL_SERVICE, "remote endpoint EA"},
      {&self->blockingEA, PRES_AREA_LEVEL_SERVICE, "blocking EA"},
      {&self->databaseEA, PRES_AREA_LEVEL_DATABASE_ADMIN, "database EA"},
  };
  for (const Own &area : areas) {
    *area.field = REDAWorkerFactory_createExclusiveArea(workerFactory, area.level);
    if (*area.field == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, area.name);
      DDS_DomainParticipantConcurrency_finalize(self, workerFactory);
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
  }
  return DDS_RETCODE_OK;
}

void DDS_DomainParticipantConcurrency_finalize(DDS_DomainParticipantConcurrency *self,
                                               REDAWorkerFactory *workerFactory) {
  if (self == nullptr || workerFactory == nullptr) {
    return;
  }
  // The table area must go last, because destroyOwnArea compares each field with it to recognise
  // an alias.
  destroyOwnArea(self, &self->databaseEA, workerFactory);
  destroyOwnArea(self, &self->blockingEA, workerFactory);
  destroyOwnArea(self, &self->remoteEndpointEA, workerFactory);
  destroyOwnArea(self, &self->recordEA, workerFactory);
  if (self->tableEA != nullptr) {
    REDAWorkerFactory_destroyExclusiveArea(workerFactory, self->tableEA);
    self->tableEA = nullptr;
  }
}

DDS_Boolean DDS_DomainParticipantConcurrency_is_sharedI(const DDS_DomainParticipantConcurrency *self) {
  // Sharing is derived from the pointers, not stored. On a cleared record the four nulls are equal
  // too, so the answer is true there.
  return self->recordEA == self->remoteEndpointEA && self->recordEA == self->blockingEA &&
                 self->recordEA == self->databaseEA
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

void DDS_DomainParticipantConcurrency_get_qos(const DDS_DomainParticipantConcurrency *self,
                                              DDS_ExclusiveAreaQosPolicy *qos) {
  qos->use_shared_exclusive_area = DDS_DomainParticipantConcurrency_is_sharedI(self);
  qos->level = self->level;
}

DDS_ReturnCode_t DDS_DomainParticipantConcurrency_set_qos(const DDS_DomainParticipantConcurrency *self,
                                                          const DDS_ExclusiveAreaQosPolicy *qos) {
  static const char *const METHOD = "DDS_DomainParticipantConcurrency_set_qos";
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // Both sides are reduced to zero or non-zero, so 2 and 1 count as the same choice. A mismatch
  // does not return yet: the level is still compared, and both differences are logged in one call.
  if ((qos->use_shared_exclusive_area != 0) != (DDS_DomainParticipantConcurrency_is_sharedI(self) != 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "use_shared_exclusive_area");
    result = DDS_RETCODE_IMMUTABLE_POLICY;
  }
  if (qos->level != self->level) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "level");
    result = DDS_RETCODE_IMMUTABLE_POLICY;
  }
  return result;
}
