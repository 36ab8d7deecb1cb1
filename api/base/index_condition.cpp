// The index condition: its user-object allocation, its creation on a reader's named index and its
// deletion. The record lies in the presentation condition's user-object area.
#include "api/base/index_condition.h"

#include <new>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/user_object_layout.h"
#include "api/domain/entity.h"
#include "api/pubsub/data_reader.h"
#include "presentation/conditions/condition.h"
#include "presentation/reader/reader_index_conditions.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
const QEXLogMessage LOG_CREATE_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x7C, 0x00), "!create %s\n"};
// Computed from the record type itself, so the alignment follows when DDS_ReadCondition changes.
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_ReadCondition));
}  // namespace

// The size is that of a DDS_ReadCondition because DDS_IndexCondition_createI constructs one in the
// area; the two must keep naming the same type.
DDS_Long DDS_IndexCondition_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_ReadCondition), settings);
}

DDS_Long DDS_IndexCondition_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}

void DDS_IndexCondition_initializeI(DDS_ReadCondition *condition, DDS_DomainParticipantFactory *factory,
                                    DDS_DataReader *reader, PRESCondition *presentationCondition, void *userObject) {
  DDS_ReadCondition_initializeI(factory, condition, reader, presentationCondition, userObject);
}

DDS_ReadCondition *DDS_IndexCondition_createI(DDS_DataReader *reader, const char *index_name,
                                              DDS_UnsignedLong sample_states, DDS_UnsignedLong view_states,
                                              DDS_UnsignedLong instance_states, const DDS_SampleInfo *sample_info) {
  const char *const METHOD = "DDS_IndexCondition_createI";
  DDSLog_checkParameter(SUB, METHOD, reader == nullptr, "DDS_DataReader", return nullptr);
  DDS_DomainParticipantFactory *factory = nullptr;
  // Supplies the worker for the presentation calls below and fills in factory as well. A null
  // worker ends the creation before anything exists that would need undoing.
  REDAWorker *worker = DDS_ReadCondition_get_reader_workerI(reader, &factory, METHOD);
  if (worker == nullptr) return nullptr;
  // Translates the three state masks from the interface's bits into those of the presentation
  // layer, which the index condition is created with.
  const DDS_ReadConditionStateMasks m =
      DDS_ReadCondition_state_masks_to_presentationI(sample_states, view_states, instance_states);
  PRESPsReader *presentationReader = DDS_DataReader_get_presentation_readerI(reader);
  DDSLog_checkParameter(SUB, METHOD, presentationReader == nullptr, "reader", return nullptr);
  PRESPsIndexCondition *condition = PRESPsReader_createIndexConditionI(
      presentationReader, index_name, sample_info, static_cast<int32_t>(m.sample), static_cast<int32_t>(m.view),
      static_cast<int32_t>(m.instance), worker);
  if (condition == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_CREATE_s, "DDS_IndexCondition");
    return nullptr;
  }
  // The base pointer is what the user-object, delete and initialize calls take, so it is formed
  // once and shared by them.
  PRESCondition *base = reinterpret_cast<PRESCondition *>(condition);
  void *area = PRESCondition_get_user_object(base, worker);
  if (area == nullptr) {
    // Without its area the condition could never be reached again: it goes at once.
    (void)PRESPsReader_deleteIndexCondition(presentationReader, base, worker);
    DDSLog_error(SUB, METHOD, &LOG_CREATE_s, "DDS_IndexCondition");
    return nullptr;
  }
  // Placement new builds the record in memory that belongs to the presentation condition, so the
  // record must never be passed to delete.
  auto *record = new (area) DDS_ReadCondition();
  // The user object is placed while the arguments are evaluated, so
  // DDS_ReadCondition_place_user_objectI gets a record that is constructed but not yet
  // initialized.
  DDS_IndexCondition_initializeI(
      record, factory, reader, base,
      DDS_ReadCondition_place_user_objectI(record, reader, &DDS_UserObjectQosPolicy::index_condition_user_object));
  return record;
}

DDS_ReturnCode_t DDS_IndexCondition_deleteI(DDS_ReadCondition *condition) {
  const char *const METHOD = "DDS_IndexCondition_deleteI";
  DDSLog_checkParameter(SUB, METHOD, condition == nullptr, "Read Condition", return DDS_RETCODE_BAD_PARAMETER);
  // Shares the deletion path of read conditions and supplies only the presentation function that
  // fits an index condition; METHOD lets that path log under this function's name.
  return DDS_ReadCondition_delete_presentation_conditionI(condition, METHOD, &PRESPsReader_deleteIndexCondition);
}
