// The read and query condition record: its user-object allocation and the accessors the reads
// through a condition use.
#include "api/pubsub/read_condition.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/user_object_layout.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_factory.h"
#include "api/filter/filter_parameter_block.h"
#include "api/pubsub/data_reader.h"
#include "api/seq/typed_sequences.h"
#include "containers/worker.h"
#include "korvane/dds_read_condition.h"
#include "korvane/dds_content_filter_names.h"
#include "korvane/dds_string.h"
#include "presentation/conditions/condition.h"
#include "presentation/pres_log.h"
#include "presentation/reader/read_condition.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/store/reader_queue_index.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x7B;

const QEXLogMessage LOG_CREATE_s = {QEXLog_makeId(M, G, 0x00), "!create %s\n"};
const QEXLogMessage LOG_LOCK_ENTITY_FAILURE = {QEXLog_makeId(M, G, 0x01), "ERROR: failed to lock entity\n"};
const QEXLogMessage LOG_UNLOCK_ENTITY_FAILURE = {QEXLog_makeId(M, G, 0x02), "ERROR: failed to unlock entity\n"};
const QEXLogMessage LOG_ANY_FAILURE_s = {QEXLog_makeId(M, G, 0x03), "!%s\n"};

// Both alignment calculations below start from this value. Read and query conditions share one
// record type, so one constant serves both.
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_ReadCondition));
// The DDS side writes "any" as sixteen set bits and the presentation layer as thirty-two, so masks
// must go through the two converters below and not be passed across unchanged.
constexpr DDS_UnsignedLong kAny = 0xFFFFu;
constexpr uint32_t kPresentationAll = 0xFFFFFFFFu;
// The bound is inclusive: 100 parameters pass and 101 are refused. The number is repeated in the
// text of kParameterRange, so the two must change together.
constexpr DDS_Long kMaxQueryParameters = 100;
constexpr const char *kParameterRange = "query_parameters seq length not in range [0,100]";

}  // namespace

// Only the exact value 0xFFFF is widened to 0xFFFFFFFF; anything else is cut down to known_bits.
// With known_bits 0x3, a mask of 0x5 becomes 0x1, since bit 0x4 is silently dropped, and 0 stays
// 0.
uint32_t DDS_ReadCondition_mask_to_presentationI(DDS_UnsignedLong mask, DDS_UnsignedLong known_bits) {
  return mask == kAny ? kPresentationAll : static_cast<uint32_t>(mask & known_bits);
}

// Undoes the widening of "any", but bits dropped on the way in do not come back. A mask that named
// each known bit, such as 0x3, is returned as 0x3 and not as 0xFFFF.
DDS_UnsignedLong DDS_ReadCondition_mask_from_presentationI(uint32_t mask) {
  return mask == kPresentationAll ? kAny : static_cast<DDS_UnsignedLong>(mask);
}

// Each mask is converted on its own against the bits of its own kind, so "any" for one state does
// not affect the other two.
DDS_ReadConditionStateMasks DDS_ReadCondition_state_masks_to_presentationI(DDS_UnsignedLong sample_states,
                                                                          DDS_UnsignedLong view_states,
                                                                          DDS_UnsignedLong instance_states) {
  return {DDS_ReadCondition_mask_to_presentationI(sample_states, DDS_READ_SAMPLE_STATE | DDS_NOT_READ_SAMPLE_STATE),
          DDS_ReadCondition_mask_to_presentationI(view_states, DDS_NEW_VIEW_STATE | DDS_NOT_NEW_VIEW_STATE),
          DDS_ReadCondition_mask_to_presentationI(instance_states, DDS_ALIVE_INSTANCE_STATE |
                                                                       DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE |
                                                                       DDS_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE)};
}

// Computes where the user object lies behind the record and allocates nothing. The storage at
// record must already have been sized and aligned from the same settings, through the calculate
// functions below. The member pointer entry picks the read or the query settings from the
// participant's policy. The result is null when no user object is configured.
void *DDS_ReadCondition_place_user_objectI(DDS_ReadCondition *record, DDS_DataReader *reader,
                                           DDS_UserObjectSettings_t DDS_UserObjectQosPolicy::*entry) {
  DDS_UserObjectQosPolicy userObjectQos;
  DDS_DomainParticipant_get_user_object_qosI(reader->_entity._participant, &userObjectQos);
  const DDS_UserObjectSettings_t &settings = userObjectQos.*entry;
  if (settings.size <= 0) return nullptr;
  // The comparison is made on the signed value before the cast, so zero and negative alignments
  // count as 1 and do not turn into huge unsigned numbers.
  const size_t alignment = settings.alignment > 1 ? static_cast<size_t>(settings.alignment) : 1;
  // The offset is counted from the start of the record, so the address is only as well aligned as
  // the record itself. That is why the record's allocation has its own alignment calculation.
  return reinterpret_cast<char *>(record) + REDA_alignSize(sizeof(DDS_ReadCondition), alignment);
}

// Fetches the two things a creation needs and logs failures under the caller's method name, so
// callers just return when the result is null. *factory is written in each case and can be
// non-null even though no worker was found.
REDAWorker *DDS_ReadCondition_get_reader_workerI(DDS_DataReader *reader, DDS_DomainParticipantFactory **factory,
                                                  const char *method) {
  *factory = DDS_Entity_get_participant_factoryI(&reader->_entity);
  if (*factory == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "factory");
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(*factory);
  if (worker == nullptr) DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
  return worker;
}

// The result has to agree with DDS_ReadCondition_place_user_objectI, which starts from the same
// record size when it places the user object.
DDS_Long DDS_ReadCondition_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_ReadCondition), settings);
}

DDS_Long DDS_ReadCondition_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}

// A query condition is stored in a DDS_ReadCondition record too, so only the settings passed in
// can make this size differ from that of a read condition.
DDS_Long DDS_QueryCondition_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_ReadCondition), settings);
}

DDS_Long DDS_QueryCondition_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}

// Null gives null without a log entry, unlike the mask accessors below, which log a null
// condition.
DDS_DataReader *DDS_ReadCondition_get_datareader(DDS_ReadCondition *self) {
  return self != nullptr ? self->_reader : nullptr;
}

// The answer is false for a null condition and for one without a presentation condition, as well
// as for a read or query condition. False therefore does not promise that a presentation read
// condition can be obtained.
DDS_Boolean DDS_Condition_is_index_conditionI(DDS_Condition *self) {
  DDSLog_checkParameter(DDS_SUBMODULE_MASK_SUBSCRIPTION, "DDS_Condition_is_index_conditionI", self == nullptr, "self",
                        return DDS_BOOLEAN_FALSE);
  return self->_presentationCondition != nullptr && PRESCondition_is_index_condition(self->_presentationCondition)
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

// Steps back from the embedded base member to the record around it. The kind of condition is not
// checked, so callers holding a condition that may be an index condition must ask
// DDS_Condition_is_index_conditionI first; for such a condition the pointer would be meaningless.
PRESPsReadCondition *DDS_ReadCondition_get_presentation_read_conditionI(DDS_ReadCondition *self) {
  if (self == nullptr || self->_base._presentationCondition == nullptr) {
    return nullptr;
  }
  // A read or query condition's presentation condition is the base member of its record.
  return reinterpret_cast<PRESPsReadCondition *>(reinterpret_cast<char *>(self->_base._presentationCondition) -
                                                 offsetof(PRESPsReadCondition, base));
}

// The counterpart for index conditions, likewise unchecked: it is valid only after
// DDS_Condition_is_index_conditionI has returned true.
PRESPsIndexCondition *DDS_ReadCondition_get_presentation_index_conditionI(DDS_ReadCondition *self) {
  if (self == nullptr || self->_base._presentationCondition == nullptr) {
    return nullptr;
  }
  // The cast below subtracts no offset, which is right only while the condition is the first
  // member. Putting a member before it stops the build here.
  static_assert(offsetof(PRESPsIndexCondition, _base) == 0, "an index condition begins with its condition");
  return reinterpret_cast<PRESPsIndexCondition *>(self->_base._presentationCondition);
}

namespace {

// The three state masks together with the stream kinds, already in presentation form, ready to be
// passed to either create call.
struct Masks {
  uint32_t sample, view, instance, stream;
};

Masks toPresentation(DDS_UnsignedLong sample, DDS_UnsignedLong view, DDS_UnsignedLong instance,
                     DDS_UnsignedLong stream) {
  const DDS_ReadConditionStateMasks states = DDS_ReadCondition_state_masks_to_presentationI(sample, view, instance);
  // Two stream bits are known, so a stream mask of 0x6 is passed on as 0x2, while 0xFFFF still
  // becomes "all".
  return {states.sample, states.view, states.instance, DDS_ReadCondition_mask_to_presentationI(stream, 0x3u)};
}

// Places and fills the record of a new read or query condition; without its area the condition
// could never be reached again, so it goes at once.
DDS_ReadCondition *completeRecord(DDS_DomainParticipantFactory *factory, DDS_DataReader *reader,
                                  PRESCondition *presentationCondition,
                                  DDS_UserObjectSettings_t DDS_UserObjectQosPolicy::*entry, REDAWorker *worker) {
  // The create calls return a pointer to the base member, so its offset is subtracted to reach the
  // presentation record that owns the storage.
  auto *presentationRecord = reinterpret_cast<PRESPsReadCondition *>(reinterpret_cast<char *>(presentationCondition) -
                                                                     offsetof(PRESPsReadCondition, base));
  // The DDS record is built inside storage supplied by the presentation record.
  // DDS_ReadCondition_getAllReadConditionsI relies on this: the same call there turns a
  // presentation condition back into its DDS record.
  void *area = PRESPsReadCondition_getUserObject(presentationRecord);
  if (area == nullptr) {
    (void)PRESPsReader_deleteReadCondition(presentationRecord->reader, presentationCondition, worker);
    return nullptr;
  }
  // Placement new constructs the record in that storage without allocating, so the record must not
  // be passed to delete.
  auto *record = new (area) DDS_ReadCondition();
  // The user object's address is derived from the record's address, and entry must name the same
  // settings kind as the condition being created.
  DDS_ReadCondition_initializeI(factory, record, reader, presentationCondition,
                                DDS_ReadCondition_place_user_objectI(record, reader, entry));
  return record;
}

// Builds the parameter block of a query; false (logged for a bad length) when it cannot be made.
bool parameterBlock(const DDS_StringSeq *parameters, const char *method, char ***block, DDS_Long *count) {
  *block = nullptr;
  *count = 0;
  // A null sequence counts as an empty one. The cast is there because the length getter takes a
  // non-const pointer; the sequence is only read.
  const DDS_Long length = parameters != nullptr ? DDS_StringSeq_get_length(const_cast<DDS_StringSeq *>(parameters)) : 0;
  if (length < 0 || length > kMaxQueryParameters) {
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, kParameterRange);
    return false;
  }
  // Success does not imply a block: with no parameters the block stays null and the count 0, and
  // callers pass both on as they are.
  if (length == 0) return true;
  return DDS_FilterParameterBlock_createI(parameters, block, count) == DDS_RETCODE_OK;
}

// Query conditions use the read condition's record in the presentation layer, so the same lookup
// serves. The result can be null, and it must not be asked for on an index condition.
PRESPsQueryCondition *presentationQuery(DDS_ReadCondition *self) {
  return DDS_ReadCondition_get_presentation_read_conditionI(self);
}

}  // namespace

// The reader must not be null, because it is dereferenced for the vendor flag. userObject may be
// null, which is what placement yields when none is configured.
void DDS_ReadCondition_initializeI(DDS_DomainParticipantFactory *factory, DDS_ReadCondition *self,
                                   DDS_DataReader *reader, PRESCondition *presentationCondition, void *userObject) {
  DDS_Condition_initialize(&self->_base, factory, presentationCondition);
  DDS_Condition_set_user_objectI(&self->_base, userObject);
  self->_reader = reader;
  // The flag is stored at creation so that DDS_ReadCondition_finalizeI can decide on the listener
  // call without going through the reader.
  self->_isVendorSpecific = DDS_Entity_is_vendor_specific(&reader->_entity);
}

void DDS_QueryCondition_initializeI(DDS_DomainParticipantFactory *factory, DDS_ReadCondition *self,
                                    DDS_DataReader *reader, PRESCondition *presentationCondition, void *userObject) {
  DDS_ReadCondition_initializeI(factory, self, reader, presentationCondition, userObject);
}

// Works from the outside in: factory and worker first, then the presentation condition, then the
// DDS record inside it. Nothing needs undoing until the presentation condition exists, and from
// then on completeRecord deletes it if the record cannot be placed. Each failure is logged and
// returns null.
DDS_ReadCondition *DDS_ReadCondition_createI(DDS_DataReader *reader, DDS_UnsignedLong sample_states,
                                             DDS_UnsignedLong view_states, DDS_UnsignedLong instance_states,
                                             DDS_UnsignedLong stream_kinds) {
  const char *const METHOD = "DDS_ReadCondition_createI";
  DDSLog_checkParameter(SUB, METHOD, reader == nullptr, "DDS_DataReader", return nullptr);
  DDS_DomainParticipantFactory *factory = nullptr;
  REDAWorker *worker = DDS_ReadCondition_get_reader_workerI(reader, &factory, METHOD);
  if (worker == nullptr) return nullptr;
  const Masks m = toPresentation(sample_states, view_states, instance_states, stream_kinds);
  PRESPsReader *presentationReader = DDS_DataReader_get_presentation_readerI(reader);
  DDSLog_checkParameter(SUB, METHOD, presentationReader == nullptr, "reader", return nullptr);
  PRESCondition *condition =
      PRESPsReader_createReadCondition(presentationReader, m.sample, m.view, m.instance, m.stream, worker);
  if (condition == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_CREATE_s, "DDS_ReadCondition");
    return nullptr;
  }
  DDS_ReadCondition *record =
      completeRecord(factory, reader, condition, &DDS_UserObjectQosPolicy::read_condition_user_object, worker);
  // completeRecord returns null without logging, so its failure is reported here under the name of
  // the kind being created.
  if (record == nullptr) DDSLog_error(SUB, METHOD, &LOG_CREATE_s, "DDS_ReadCondition");
  return record;
}

// Follows the same path as DDS_ReadCondition_createI, with a temporary parameter block added. A
// null or empty query_parameters is accepted and gives a query without parameters.
DDS_ReadCondition *DDS_QueryCondition_createI(DDS_DataReader *reader, DDS_UnsignedLong sample_states,
                                              DDS_UnsignedLong view_states, DDS_UnsignedLong instance_states,
                                              DDS_UnsignedLong stream_kinds, const char *query_expression,
                                              const DDS_StringSeq *query_parameters) {
  const char *const METHOD = "DDS_QueryCondition_createI";
  DDSLog_checkParameter(SUB, METHOD, reader == nullptr, "DDS_DataReader", return nullptr);
  DDS_DomainParticipantFactory *factory = nullptr;
  REDAWorker *worker = DDS_ReadCondition_get_reader_workerI(reader, &factory, METHOD);
  if (worker == nullptr) return nullptr;
  const Masks m = toPresentation(sample_states, view_states, instance_states, stream_kinds);
  char **block = nullptr;
  DDS_Long count = 0;
  if (!parameterBlock(query_parameters, METHOD, &block, &count)) return nullptr;
  PRESPsReader *presentationReader = DDS_DataReader_get_presentation_readerI(reader);
  // By now the parameter block may exist, so this check cannot use the plain parameter macro with
  // an early return; the block has to be released first.
  if (presentationReader == nullptr) {
    DDS_FilterParameterBlock_deleteI(block);
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "reader");
    return nullptr;
  }
  // The presentation reader copies the parameters, so the block is released on every path.
  PRESCondition *condition = PRESPsReader_createQueryCondition(
      presentationReader, m.sample, m.view, m.instance, m.stream, query_expression, block, count,
      DDS_SQLFILTER_NAME, worker);
  DDS_FilterParameterBlock_deleteI(block);
  if (condition == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_CREATE_s, "DDS_QueryCondition");
    return nullptr;
  }
  DDS_ReadCondition *record =
      completeRecord(factory, reader, condition, &DDS_UserObjectQosPolicy::query_condition_user_object, worker);
  if (record == nullptr) DDSLog_error(SUB, METHOD, &LOG_CREATE_s, "DDS_QueryCondition");
  return record;
}

// The deletion steps shared by callers that differ only in the presentation function they pass.
// self must not be null, as the caller checks it. A missing reader, factory or worker gives
// DDS_RETCODE_ERROR before the presentation condition is touched.
DDS_ReturnCode_t DDS_ReadCondition_delete_presentation_conditionI(
    DDS_ReadCondition *self, const char *method,
    int32_t (*deletePresentation)(PRESPsReader *, PRESCondition *, REDAWorker *)) {
  PRESPsReader *presentationReader =
      self->_reader != nullptr ? DDS_DataReader_get_presentation_readerI(self->_reader) : nullptr;
  if (presentationReader == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "reader");
    return DDS_RETCODE_ERROR;
  }
  // The factory is only tested and not used further; the test lets the log name the factory
  // instead of reporting a missing worker.
  if (DDS_Condition_get_participant_factoryI(&self->_base) == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "factory");
    return DDS_RETCODE_ERROR;
  }
  REDAWorker *worker = DDS_Condition_get_workerI(&self->_base);
  if (worker == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  // The DDS record lies in the presentation condition's storage, so self is not touched once this
  // call has been made.
  return DDS_ReturnCode_from_presentation_return_codeI(
      deletePresentation(presentationReader, self->_base._presentationCondition, worker));
}

DDS_ReturnCode_t DDS_ReadCondition_deleteI(DDS_ReadCondition *self) {
  const char *const METHOD = "DDS_ReadCondition_deleteI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "Read Condition", return DDS_RETCODE_BAD_PARAMETER);
  return DDS_ReadCondition_delete_presentation_conditionI(self, METHOD, &PRESPsReader_deleteReadCondition);
}

// Tells the finalize listener about the condition going away; it frees neither the record nor the
// user object. A null record is ignored, and a missing factory is logged without stopping
// anything.
void DDS_ReadCondition_finalizeI(void *finalize_record, void *condition_record, REDAWorker *worker) {
  auto *self = static_cast<DDS_ReadCondition *>(condition_record);
  if (self == nullptr) return;
  // Conditions of vendor-specific readers are not announced to the finalize listener.
  if (!self->_isVendorSpecific) {
    DDS_WrapperFinalizeListener_callI(finalize_record, &DDS_WrapperFinalizeListener::readCondition,
                                      DDS_Condition_get_user_objectI(&self->_base), worker);
  }
  if (DDS_Condition_get_participant_factoryI(&self->_base) == nullptr) {
    DDSLog_error(SUB, "DDS_ReadCondition_finalizeI", &DDS_LOG_GET_FAILURE_s, "factory");
  }
}

// Fills the sequence with the DDS records behind the reader's presentation conditions. A sequence
// that owns its memory is grown to fit, while a lent one is filled up to its maximum. With two
// read conditions, one query condition and a lent maximum of 2, the two read conditions are stored
// and DDS_RETCODE_OUT_OF_RESOURCES is returned. The entries stay owned by the reader's conditions;
// only pointers are copied.
DDS_ReturnCode_t DDS_ReadCondition_getAllReadConditionsI(DDS_ReadConditionSeq *read_conditions,
                                                         DDS_DataReader *reader) {
  const char *const METHOD = "DDS_ReadCondition_getAllReadConditionsI";
  DDSLog_precondition(SUB, METHOD, read_conditions == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, reader == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  PRESPsReader *presReader = DDS_DataReader_get_presentation_readerI(reader);
  DDSLog_precondition(SUB, METHOD, presReader == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_DomainParticipantFactory *factory = DDS_Entity_get_participant_factoryI(&reader->_entity);
  DDSLog_precondition(SUB, METHOD, factory == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(factory);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  // The sum only decides how far to grow the sequence. The walk below follows the lists themselves
  // and checks the capacity for each entry, so it does not depend on this number to stay in
  // bounds.
  const DDS_Long count =
      PRESPsReader_getReadConditionCount(presReader, worker) + PRESPsReader_getQueryConditionCount(presReader, worker);
  const bool owner = DDS_ReadConditionSeq_has_ownership(read_conditions) != 0;
  // The test order matters: a lent sequence is never resized, and an owned one only when its
  // maximum is too small, so a larger buffer is kept.
  if (owner && DDS_ReadConditionSeq_get_maximum(read_conditions) < count &&
      !DDS_ReadConditionSeq_set_maximum(read_conditions, count)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "sequence maximum");
    return DDS_RETCODE_ERROR;
  }
  // Read after the possible growth, so that it is the limit that really applies to the walk.
  const DDS_Long capacity = DDS_ReadConditionSeq_get_maximum(read_conditions);
  // Earlier contents are dropped first, so an empty reader yields an empty sequence and a partial
  // result holds only entries from this call.
  if (!DDS_ReadConditionSeq_set_length(read_conditions, 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
    return DDS_RETCODE_ERROR;
  }
  DDS_Long position = 0;
  // Read conditions first, then query conditions.
  for (int list = 0; list < 2; ++list) {
    PRESCondition *condition = list == 0 ? PRESPsReader_getFirstReadCondition(presReader, worker)
                                         : PRESPsReader_getFirstQueryCondition(presReader, worker);
    for (; condition != nullptr; condition = list == 0 ? PRESPsReader_getNextReadCondition(presReader, condition, worker)
                                                       : PRESPsReader_getNextQueryCondition(presReader, condition, worker)) {
      // Reaching the limit means different things: an owned sequence was sized for the count, so
      // this is an inconsistency and an error, while for a lent one it is simply the caller's
      // buffer being full, hence only a warning.
      if (position >= capacity) {
        if (owner) {
          DDSLog_error(SUB, METHOD, &LOG_ANY_FAILURE_s, "length inconsistent with max_length");
          return DDS_RETCODE_ERROR;
        }
        DDSLog_warning(SUB, METHOD, &LOG_ANY_FAILURE_s, "sequence out of space");
        return DDS_RETCODE_OUT_OF_RESOURCES;
      }
      // The length is raised before the reference is taken so that position already lies inside
      // the sequence.
      if (!DDS_ReadConditionSeq_set_length(read_conditions, position + 1)) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
        return DDS_RETCODE_ERROR;
      }
      DDS_ReadCondition **ddsReadCondition = DDS_ReadConditionSeq_get_reference(read_conditions, position);
      DDSLog_precondition(SUB, METHOD, ddsReadCondition == ((void *)0), return DDS_RETCODE_ERROR);
      auto *presentationRecord =
          reinterpret_cast<PRESPsReadCondition *>(reinterpret_cast<char *>(condition) - offsetof(PRESPsReadCondition, base));
      *ddsReadCondition = static_cast<DDS_ReadCondition *>(PRESPsReadCondition_getUserObject(presentationRecord));
      if (*ddsReadCondition == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "ddsReadCondition conversion");
        return DDS_RETCODE_ERROR;
      }
      ++position;
    }
  }
  return DDS_RETCODE_OK;
}

namespace {

// A mask of the condition read from its presentation record, index or read condition alike.
DDS_UnsignedLong maskOf(DDS_ReadCondition *self, const char *method,
                        int32_t (*ofIndexCondition)(const PRESPsIndexCondition *),
                        uint32_t (*ofReadCondition)(const PRESPsReadCondition *)) {
  // A null condition gives 0, which a caller cannot tell from an empty mask except by the log.
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return 0);
  // Index getters return a signed value. The cast turns -1 into 0xFFFFFFFF, which the converter
  // then reports as 0xFFFF, the same "any" a read condition gives.
  return DDS_ReadCondition_mask_from_presentationI(
      DDS_Condition_is_index_conditionI(&self->_base)
          ? static_cast<uint32_t>(ofIndexCondition(DDS_ReadCondition_get_presentation_index_conditionI(self)))
          : ofReadCondition(DDS_ReadCondition_get_presentation_read_conditionI(self)));
}

}  // namespace

// This accessor and the next two only pair the index getter with the read getter for the same
// state; maskOf chooses between them at run time.
DDS_SampleStateMask DDS_ReadCondition_get_sample_state_mask(DDS_ReadCondition *self) {
  return maskOf(self, "DDS_ReadCondition_get_sample_state_mask", PRESPsIndexCondition_getSampleStateMask,
                PRESPsReadCondition_getSampleStateMask);
}

DDS_ViewStateMask DDS_ReadCondition_get_view_state_mask(DDS_ReadCondition *self) {
  return maskOf(self, "DDS_ReadCondition_get_view_state_mask", PRESPsIndexCondition_getViewStateMask,
                PRESPsReadCondition_getViewStateMask);
}

DDS_InstanceStateMask DDS_ReadCondition_get_instance_state_mask(DDS_ReadCondition *self) {
  return maskOf(self, "DDS_ReadCondition_get_instance_state_mask", PRESPsIndexCondition_getInstanceStateMask,
                PRESPsReadCondition_getInstanceStateMask);
}

// Does not go through maskOf because an index condition is given a fixed answer: it reports "any",
// 0xFFFF, whatever streams its reader has.
DDS_StreamKindMask DDS_ReadCondition_get_stream_kind_mask(DDS_ReadCondition *self) {
  DDSLog_checkParameter(SUB, "DDS_ReadCondition_get_stream_kind_mask", self == nullptr, "self", return 0);
  if (DDS_Condition_is_index_conditionI(&self->_base)) return kAny;
  return DDS_ReadCondition_mask_from_presentationI(
      PRESPsReadCondition_getStreamKindMask(DDS_ReadCondition_get_presentation_read_conditionI(self)));
}

// Returns the address of the embedded base, so the result lives exactly as long as the condition
// and is not released separately.
DDS_Condition *DDS_ReadCondition_as_condition(DDS_ReadCondition *self) {
  return self != nullptr ? &self->_base : nullptr;
}

// An index condition has no expression and gives null, as does a null condition. The string is
// passed on as the presentation layer returns it, with no copy made here.
const char *DDS_QueryCondition_get_query_expression(DDS_QueryCondition *self) {
  const char *const METHOD = "DDS_QueryCondition_get_query_expression";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  if (DDS_Condition_is_index_conditionI(&self->_base)) return nullptr;
  return PRESPsQueryCondition_getQueryExpression(presentationQuery(self), DDS_Condition_get_workerI(&self->_base));
}

// Checks the sequence and builds the block before looking at the condition, so a bad sequence is
// reported as DDS_RETCODE_BAD_PARAMETER even on an index condition. Unlike at creation, a null
// sequence is refused, and so is an empty one.
DDS_ReturnCode_t DDS_QueryCondition_set_query_parameters(DDS_QueryCondition *self,
                                                         const DDS_StringSeq *query_parameters) {
  const char *const METHOD = "DDS_QueryCondition_set_query_parameters";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, query_parameters == nullptr, "query_parameters",
                        return DDS_RETCODE_BAD_PARAMETER);
  char **block = nullptr;
  DDS_Long count = 0;
  const DDS_Long length = DDS_StringSeq_get_length(const_cast<DDS_StringSeq *>(query_parameters));
  if (length < 0 || length > kMaxQueryParameters) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, kParameterRange);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // For an empty sequence the block is not built and count stays 0, which later leads to
  // DDS_RETCODE_PRECONDITION_NOT_MET.
  if (length > 0 && DDS_FilterParameterBlock_createI(query_parameters, &block, &count) != DDS_RETCODE_OK) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // An index condition has no query: the presentation layer refuses a condition without a filter.
  PRESPsQueryCondition *query = DDS_Condition_is_index_conditionI(&self->_base) ? nullptr : presentationQuery(self);
  // Starts as a general error so that a failure for which no reason is filled in still maps to a
  // failure code.
  int failReason = PRES_RETCODE_ERROR;
  // The presentation condition copies the parameters; the block is released on every path.
  const int ok = query != nullptr && count > 0 &&
                 PRESPsQueryCondition_setQueryParameters(query, &failReason, block, count,
                                                         DDS_Condition_get_workerI(&self->_base));
  DDS_FilterParameterBlock_deleteI(block);
  if (ok) return DDS_RETCODE_OK;
  // No parameters, or a condition without a query, is refused.
  if (count == 0 || query == nullptr || query->queryFilter == nullptr) return DDS_RETCODE_PRECONDITION_NOT_MET;
  // Reached only when there were parameters and a query filter, so the reason is the presentation
  // layer's own.
  return DDS_ReturnCode_from_presentation_return_codeI(failReason);
}

namespace {

// Reads the parameters under the reader's lock; failReason is the presentation layer's.
class LockedParameters {
 public:
  // Takes the lock and reads at once, so a caller checks locked() first and failReason() second.
  // The lock stays held after construction even when the read fails. self and its reader must not
  // be null, since both are dereferenced here.
  LockedParameters(DDS_ReadCondition *self, const char *method) : self_(self), method_(method) {
    locked_ = DDS_Entity_lock(&self->_reader->_entity) == DDS_RETCODE_OK;
    if (!locked_) {
      DDSLog_error(SUB, method, &LOG_LOCK_ENTITY_FAILURE);
      return;
    }
    if (!DDS_Condition_is_index_conditionI(&self->_base)) {
      parameters_ = PRESPsQueryCondition_getQueryParameters(presentationQuery(self), &count_, &failReason_,
                                                            DDS_Condition_get_workerI(&self->_base));
    } else {
      // An index condition is not asked for parameters: the array stays null, the count 0, and
      // callers see this fixed reason.
      failReason_ = 0x020D1014;
    }
  }
  bool locked() const { return locked_; }
  // The flag is cleared before the attempt, so the destructor does not unlock a second time, even
  // if this unlock fails.
  bool unlock() {
    locked_ = false;
    if (DDS_Entity_unlock(&self_->_reader->_entity) == DDS_RETCODE_OK) return true;
    DDSLog_error(SUB, method_, &LOG_UNLOCK_ENTITY_FAILURE);
    return false;
  }
  // Covers exits that did not unlock explicitly. The result is lost here, so a caller that must
  // report a failed unlock has to call unlock() itself.
  ~LockedParameters() {
    if (locked_) (void)unlock();
  }
  // The array comes from the presentation layer and is not a copy, so its strings are to be copied
  // out before unlock().
  char **parameters() const { return parameters_; }
  int32_t count() const { return count_; }
  int failReason() const { return failReason_; }

 private:
  DDS_ReadCondition *self_;
  // Only the pointer is kept, so the name must outlive the object; the callers pass string
  // literals.
  const char *method_;
  bool locked_ = false;
  char **parameters_ = nullptr;
  int32_t count_ = 0;
  int failReason_ = PRES_RETCODE_ERROR;
};

}  // namespace

// Copies the parameters into the caller's sequence while the reader is locked. After the lock is
// taken, copying failures are recorded in result rather than returned, so that control reaches the
// single unlock at the end.
DDS_ReturnCode_t DDS_QueryCondition_get_query_parameters(DDS_QueryCondition *self, DDS_StringSeq *query_parameters) {
  const char *const METHOD = "DDS_QueryCondition_get_query_parameters";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, query_parameters == nullptr, "query_parameters",
                        return DDS_RETCODE_BAD_PARAMETER);
  LockedParameters read(self, METHOD);
  if (!read.locked()) return DDS_RETCODE_ERROR;
  // The reason is translated before unlocking, and the outcome of the unlock is ignored here so
  // that the original failure is the one reported.
  if (read.failReason() != PRES_RETCODE_OK) {
    const DDS_ReturnCode_t code = DDS_ReturnCode_from_presentation_return_codeI(read.failReason());
    read.unlock();
    return code;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // A null array counts as no parameters whatever the count says, so the loop below cannot index
  // it. The caller then gets an empty sequence and success.
  const int32_t count = read.parameters() != nullptr ? read.count() : 0;
  if (count == 0) {
    (void)DDS_StringSeq_set_length(query_parameters, 0);
  } else if (!DDS_StringSeq_ensure_length(query_parameters, count, count)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SEQUENCE_SET_LENGTH_FAILURE_sd, "query parameters", count);
    result = DDS_RETCODE_OUT_OF_RESOURCES;
  } else {
    const bool owner = DDS_StringSeq_has_ownership(query_parameters) != 0;
    // Copying stops at the first failure, and the elements already copied stay in the sequence.
    for (int32_t i = 0; i < count && result == DDS_RETCODE_OK; ++i) {
      char **element = DDS_StringSeq_get_reference(query_parameters, i);
      // An owned sequence can have each string replaced to fit. A lent one is written in place,
      // and a null element there has no buffer, which gives DDS_RETCODE_OUT_OF_RESOURCES.
      if (owner) {
        if (DDS_String_replace(element, read.parameters()[i]) == nullptr) result = DDS_RETCODE_OUT_OF_RESOURCES;
      } else if (*element != nullptr) {
        // A lent sequence's element buffers are the caller's, who made them large enough.
        std::strcpy(*element, read.parameters()[i]);
      } else {
        result = DDS_RETCODE_OUT_OF_RESOURCES;
      }
    }
    (void)DDS_StringSeq_set_length(query_parameters, count);
  }
  // A failed unlock takes precedence over result: even after a complete copy the caller gets
  // DDS_RETCODE_ERROR.
  if (!read.unlock()) return DDS_RETCODE_ERROR;
  return result;
}

// Each failure gives 0, including a null condition, a failed lock and an index condition, so 0
// does not prove that a query has no parameters.
DDS_Long DDS_QueryCondition_get_query_parameters_length(DDS_QueryCondition *self) {
  const char *const METHOD = "DDS_QueryCondition_get_query_parameters_length";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return 0);
  LockedParameters read(self, METHOD);
  if (!read.locked()) return 0;
  // The number is taken before unlocking, so it belongs to the same locked read as the reason it
  // is checked against.
  const DDS_Long count = read.failReason() == PRES_RETCODE_OK ? read.count() : 0;
  if (!read.unlock()) return 0;
  return count;
}
