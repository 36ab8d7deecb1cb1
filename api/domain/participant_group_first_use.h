// Making one of the participant's own groups (an implicit or a built-in one) on first use: the
// recorded group when there is one, else a new one made under the participant's table area after
// a second look, so that threads asking at once share one group.
#pragma once

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "containers/logger.h"
#include "containers/worker.h"

// Side gives Group, kName, lookup(participant, key), store(participant, key, group),
// createDisabled(method, participant, &needEnable, key), remove(participant, group) and
// recorded(method), called once a new group is recorded. remove undoes what createDisabled did, and
// a group it cannot remove is logged with deleteFailedMessage ("%s": kName). With enableHere a new group that is to be
// enabled is enabled inside the area, and recorded only once enabled: a thread that finds the
// record set never holds a group that a failed enabling deletes. Without it the group is recorded
// disabled and *need_enable tells the caller to enable it.
template <typename Side>
typename Side::Group *DDS_DomainParticipant_get_group_on_first_useI(
    const char *method, uint32_t submodule, const QEXLogMessage *workerEaMessage,
    const QEXLogMessage *autoEnableFailedMessage, const QEXLogMessage *deleteFailedMessage, DDS_DomainParticipant *self, DDS_Boolean *created,
    DDS_Boolean *need_enable, bool create, DDS_Long key, bool enableHere) {
  if (created != nullptr) {
    *created = DDS_BOOLEAN_FALSE;
  }
  if (need_enable != nullptr) {
    *need_enable = DDS_BOOLEAN_FALSE;
  }
  typename Side::Group *group = Side::lookup(self, key);
  if (group != nullptr || !create) {
    return group;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  REDAExclusiveArea *tableArea = self->_concurrency.tableEA;
  int32_t failReason = 0;
  if (worker == nullptr || !REDAWorker_enterExclusiveArea(worker, &failReason, tableArea)) {
    DDSLog_error(submodule, method, workerEaMessage, "tableEA");
    return nullptr;
  }
  group = Side::lookup(self, key);
  if (group == nullptr) {
    DDS_Boolean mustEnable = DDS_BOOLEAN_FALSE;
    group = Side::createDisabled(method, self, &mustEnable, key);
    if (group != nullptr && mustEnable && enableHere) {
      if (DDS_Entity_enable(&group->_entity) != DDS_RETCODE_OK) {
        DDSLog_error(submodule, method, autoEnableFailedMessage);
        if (Side::remove(self, group) != DDS_RETCODE_OK) {
          DDSLog_error(submodule, method, deleteFailedMessage, Side::kName);
        }
        group = nullptr;
      }
    } else if (need_enable != nullptr) {
      *need_enable = mustEnable;
    }
    if (group != nullptr) {
      Side::store(self, key, group);
      Side::recorded(method);
      if (created != nullptr) {
        *created = DDS_BOOLEAN_TRUE;
      }
    }
  }
  if (!REDAWorker_leaveExclusiveArea(worker, &failReason, tableArea)) {
    DDSLog_error(submodule, method, workerEaMessage, "tableEA");
  }
  return group;
}
