// The flow controller over the presentation flow controller whose user-object area holds it:
// creation and destruction for its participant, lookup, listing, its property with the rules of
// what may change, triggering, and the user object behind it.
#include "api/domain/flow_controller.h"

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/user_object_layout.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity_listing.h"
#include "api/domain/entity.h"
#include "api/qos/flow_controller.h"
#include "api/qos/qos_policy.h"
#include "api/seq/typed_sequences.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_flow_controller.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_table_access.h"

namespace {
// Alignment floor passed to the area's alignment computation. It is derived from 4 and from the
// record's own alignment, because createI constructs a DDS_FlowController right at the start of
// the area.
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_FlowController));
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t GROUP = 0x94;

const QEXLogMessage LOG_DELETE_s = {QEXLog_makeId(M, GROUP, 0x20), "!delete %s"};
const QEXLogMessage LOG_INCONSISTENT_QOS = {QEXLog_makeId(M, GROUP, 0x21), "ERROR: Inconsistent QoS"};
const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, GROUP, 0x22), "INTERNAL ERROR: illegal operation"};

}  // namespace

// Passes the record's size together with the settings, because one area holds both the record and
// the optional user object. createI works out the user object's offset itself, so the two
// calculations must keep agreeing on the layout: record first, then padding, then the user object.
DDS_Long DDS_FlowController_compute_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_FlowController), settings);
}

DDS_Long DDS_FlowController_compute_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}

// Makes the presentation controller first and then builds the record inside that controller's
// user-object area, so the record needs no allocation of its own and ends with the controller.
// Each failure returns null, and nothing created on the way stays behind as a usable result.
DDS_FlowController *DDS_FlowController_createI(DDS_DomainParticipant *participant, const char *name,
                                               DDS_Boolean is_builtin, const DDS_FlowControllerProperty_t *property) {
  static const char *const METHOD = "DDS_FlowController_createI";
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0) || name == ((void *)0) || property == ((void *)0),
                      return nullptr);
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (presentation == nullptr || worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, presentation == nullptr ? "presentation participant" : "worker");
    return nullptr;
  }
  // The property is converted before anything is created, so a property that cannot be converted
  // leaves nothing to undo.
  PRESFlowControllerProperty presentationProperty{};
  if (DDS_FlowControllerProperty_to_presentation_qos(property, &presentationProperty) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "FlowController property");
    return nullptr;
  }
  // Either flag makes the presentation controller a built-in one: is_builtin false with
  // is_vendor_specific true still gives 1. The record's _isVendorSpecific below comes from the
  // property alone, so a controller created with only is_builtin set later reports itself as not
  // vendor specific.
  const int32_t builtin = (is_builtin || property->is_vendor_specific) ? 1 : 0;
  int failReason = 0;
  PRESFlowController *pres =
      PRESParticipant_createFlowController(presentation, &failReason, name, builtin, &presentationProperty, worker);
  if (pres == nullptr) {
    // The reason changes only the log text; the caller gets null for a duplicate name just as for
    // any other failure.
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s,
                 failReason == PRES_RETCODE_ALREADY_EXISTS ? "name not unique" : "pres flow controller");
    return nullptr;
  }
  void *area = PRESFlowController_getUserObject(pres);
  if (area == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "flow controller");
    // Without an area there is no place for the record, so the controller just created is
    // destroyed again; otherwise it would stay registered under its name. The reason of this
    // second call is dropped because the original failure is the one reported.
    int ignored = 0;
    PRESParticipant_destroyFlowController(presentation, &ignored, pres, worker);
    return nullptr;
  }
  // The area is raw memory of the presentation record: start the record's lifetime there.
  auto *self = new (area) DDS_FlowController();
  self->_participant = participant;
  self->_presFlowController = pres;
  self->_isVendorSpecific = property->is_vendor_specific ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  DDS_UserObjectQosPolicy userObjectQos;
  DDS_DomainParticipant_get_user_object_qosI(participant, &userObjectQos);
  const DDS_UserObjectSettings_t &settings = userObjectQos.flow_controller_user_object;
  // With size 0 no user object was asked for, and _userObject stays as the record's construction
  // left it.
  if (settings.size > 0) {
    // An alignment of 0 or less counts as 1, which also keeps the division below from dividing by
    // zero.
    const size_t alignment = settings.alignment > 0 ? static_cast<size_t>(settings.alignment) : 1u;
    // Rounds the record's size up to the next multiple of the alignment. If the record took 40
    // bytes and the alignment were 16, (40 + 15) / 16 * 16 gives offset 48; a size of 48 would
    // stay 48. Only the offset is rounded, so the pointer is aligned only when the area itself
    // starts on such a boundary.
    self->_userObject = static_cast<char *>(area) + (sizeof(DDS_FlowController) + alignment - 1) / alignment * alignment;
  }
  return self;
}

// Destroying the presentation controller also ends the record, which lies in that controller's
// area, so self must not be used after success. A null self counts as already destroyed.
DDS_ReturnCode_t DDS_FlowController_destroyI(DDS_FlowController *self) {
  static const char *const METHOD = "DDS_FlowController_destroyI";
  if (self == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDS_DomainParticipant *participant = self->_participant;
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  int failReason = 0;
  // The tests short-circuit, so the destroy call runs only with both a participant and a worker.
  // When either is missing failReason is still 0 and says nothing, which is why the return below
  // gives a plain DDS_RETCODE_ERROR then and converts the reason only after a real attempt.
  if (presentation == nullptr || worker == nullptr ||
      !PRESParticipant_destroyFlowController(presentation, &failReason, self->_presFlowController, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_DELETE_s, "PRESFlowController");
    return presentation == nullptr || worker == nullptr ? DDS_RETCODE_ERROR
                                                        : DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

// Returns null without logging both for an unknown name and for a missing participant or worker,
// so callers cannot tell these apart from the result.
DDS_FlowController *DDS_FlowController_lookupI(DDS_DomainParticipant *participant, const char *name) {
  if (participant == nullptr || name == nullptr) {
    return nullptr;
  }
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (presentation == nullptr || worker == nullptr) {
    return nullptr;
  }
  int failReason = 0;
  PRESFlowController *pres = PRESParticipant_lookupFlowController(presentation, &failReason, name, worker);
  // The cast back is valid because createI placed the record at the very start of the user-object
  // area.
  return pres != nullptr ? static_cast<DDS_FlowController *>(PRESFlowController_getUserObject(pres)) : nullptr;
}

// Fills the sequence with pointers to the live records, not copies. The steps are nested: lock,
// count, grow, iterate, return the iterator, unlock.
DDS_ReturnCode_t DDS_FlowController_get_flowcontrollersI(DDS_DomainParticipant *participant,
                                                        DDS_FlowControllerSeq *flow_controllers) {
  static const char *const METHOD = "DDS_DomainParticipant_get_flowcontrollers";
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  if (presentation == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "presentation participant");
    return DDS_RETCODE_ERROR;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  // Checked before the lock is taken, so a refusal has nothing to release and leaves the sequence
  // untouched.
  if (!DDS_DomainParticipant_is_operation_legalI(participant, participant->_concurrency.tableEA, DDS_BOOLEAN_FALSE,
                                                 nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // Ownership decides what happens when space is short. An owning sequence is grown to the count
  // below; a loaned one keeps its maximum. With 5 controllers and a loaned maximum of 3, three are
  // stored, the fourth append returns DDS_RETCODE_OUT_OF_RESOURCES and the length stays 3.
  const bool owned = DDS_FlowControllerSeq_has_ownership(flow_controllers);
  DDS_Long maximum = DDS_FlowControllerSeq_get_maximum(flow_controllers);
  int failReason = 0;
  if (!PRESParticipant_lockFlowControllers(presentation, &failReason, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "lock");
    return DDS_RETCODE_ERROR;
  }
  // From here on failures are recorded in result instead of returned at once, so that control
  // reaches the unlock at the end.
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDACursor *iterator = nullptr;
  // Counted while the lock is held, so the count and the iteration describe the same set. The
  // append treats a full owning sequence as an inconsistency and relies on this.
  const DDS_Long count = PRESParticipant_getFlowControllerCount(presentation, worker);
  if (owned && maximum < count) {
    if (!DDS_FlowControllerSeq_set_maximum(flow_controllers, count)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "sequence maximum");
      result = DDS_RETCODE_ERROR;
    }
    maximum = DDS_FlowControllerSeq_get_maximum(flow_controllers);
  }
  if (result == DDS_RETCODE_OK) {
    iterator = PRESParticipant_getFlowControllerIterator(presentation, &failReason, worker);
    if (iterator == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "iterator");
      result = DDS_RETCODE_ERROR;
    }
  }
  if (result == DDS_RETCODE_OK) {
    // The old contents are given up only once an iterator exists. Appending then starts from index
    // 0.
    DDS_FlowControllerSeq_set_length(flow_controllers, 0);
    DDS_Long length = 0;
    PRESFlowController *pres;
    // The result is tested first, so a failed append ends the loop without advancing the iterator
    // again.
    while (result == DDS_RETCODE_OK &&
           (pres = PRESParticipant_getNextFlowController(presentation, &failReason, iterator, worker)) != nullptr) {
      result = DDSEntityListing_appendI(
          SUB, METHOD, flow_controllers, &DDS_FlowControllerSeq_set_length, &DDS_FlowControllerSeq_get_reference,
          &length, maximum, owned,
          [pres] { return static_cast<DDS_FlowController *>(PRESFlowController_getUserObject(pres)); },
          "ddsFlowController", "ddsFlowController conversion");
    }
    // Runs after a failed append too, and before the unlock, since the iterator was obtained under
    // the lock.
    PRESParticipant_returnFlowControllerIterator(presentation, iterator);
  }
  if (!PRESParticipant_unlockFlowControllers(presentation, &failReason, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "unlock");
    // A failed unlock replaces whatever result the listing had, including success, although the
    // sequence may already be filled.
    result = DDS_RETCODE_ERROR;
  }
  return result;
}

const char *DDS_FlowController_get_name(DDS_FlowController *self) {
  DDSLog_checkParameter(SUB, "DDS_FlowController_get_name", self == nullptr, "self", return nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_participant);
  return worker != nullptr ? PRESFlowController_getName(self->_presFlowController, worker) : nullptr;
}

DDS_DomainParticipant *DDS_FlowController_get_participant(DDS_FlowController *self) {
  DDSLog_checkParameter(SUB, "DDS_FlowController_get_participant", self == nullptr, "self", return nullptr);
  return self->_participant;
}

DDS_ReturnCode_t DDS_FlowController_get_property(DDS_FlowController *self, DDS_FlowControllerProperty_t *property) {
  static const char *const METHOD = "DDS_FlowController_get_property";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "property", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_participant);
  PRESFlowControllerProperty presentation{};
  // A missing worker or a failed read returns before the caller's property is written.
  if (worker == nullptr || !PRESFlowController_getProperty(self->_presFlowController, &presentation, worker)) {
    return DDS_RETCODE_ERROR;
  }
  const DDS_ReturnCode_t rc = DDS_FlowControllerProperty_from_presentation_qos(property, &presentation);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "FlowController property");
    return rc;
  }
  // The flag is taken from the record, where createI kept it, and is set after the conversion so
  // that this value is the one the caller sees.
  property->is_vendor_specific = self->_isVendorSpecific;
  return DDS_RETCODE_OK;
}

// Checks without changing anything: first that the wanted property is consistent in itself, then
// that it keeps what may not change after creation. Apart from the precondition, messages are
// logged under set_property, the operation the user called.
DDS_ReturnCode_t DDS_FlowController_check_propertyI(DDS_FlowController *self,
                                                   const DDS_FlowControllerProperty_t *wanted) {
  static const char *const METHOD = "DDS_FlowController_set_property";
  DDSLog_precondition(SUB, "DDS_FlowController_check_propertyI", self == ((void *)0) || wanted == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_FlowControllerProperty_is_consistentI(wanted, self->_participant)) {
    DDSLog_error(SUB, METHOD, &LOG_INCONSISTENT_QOS);
    return DDS_RETCODE_INCONSISTENT_POLICY;
  }
  DDS_FlowControllerProperty_t current = DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT;
  if (DDS_FlowController_get_property(self, &current) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "check");
    // A failed read of the current property is reported as DDS_RETCODE_BAD_PARAMETER, whatever
    // code get_property returned.
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // Names the first immutable field that differs; later ones are not examined. The vendor flags
  // are reduced to 0 or 1 before comparison, so two different non-zero values count as equal.
  const char *immutable = nullptr;
  if (wanted->scheduling_policy != current.scheduling_policy) {
    immutable = "scheduling_policy";
  } else if ((wanted->is_vendor_specific ? 1 : 0) != (self->_isVendorSpecific ? 1 : 0)) {
    immutable = "is_vendor_specific";
  } else if (DDS_Duration_is_infiniteI(&wanted->token_bucket.period) !=
             DDS_Duration_is_infiniteI(&current.token_bucket.period)) {
    // Only a switch between finite and infinite is refused. Going from a period of 1 second to 2
    // seconds passes, while 1 second to infinite fails.
    immutable = "token_bucket.period (infinite <-> finite)";
  }
  if (immutable != nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, immutable);
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  return DDS_RETCODE_OK;
}

// Works on a local copy that is resolved, checked and converted before the presentation controller
// is touched, so a property refused on the way leaves the current one in force.
DDS_ReturnCode_t DDS_FlowController_set_property(DDS_FlowController *self,
                                                 const DDS_FlowControllerProperty_t *property) {
  static const char *const METHOD = "DDS_FlowController_set_property";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "property", return DDS_RETCODE_BAD_PARAMETER);
  DDS_FlowControllerProperty_t wanted = DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT;
  // Compared by address, not by value: passing the default constant itself asks for the
  // participant's current default property. A copy holding the same values is taken literally.
  if (property == &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT) {
    const DDS_ReturnCode_t rc = DDS_DomainParticipant_get_default_flowcontroller_property(self->_participant, &wanted);
    if (rc != DDS_RETCODE_OK) {
      return rc;
    }
  } else {
    wanted = *property;
  }
  const DDS_ReturnCode_t checked = DDS_FlowController_check_propertyI(self, &wanted);
  if (checked != DDS_RETCODE_OK) {
    return checked;
  }
  PRESFlowControllerProperty presentation{};
  const DDS_ReturnCode_t rc = DDS_FlowControllerProperty_to_presentation_qos(&wanted, &presentation);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "FlowController property");
    return rc;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_participant);
  if (worker == nullptr || !PRESFlowController_setProperty(self->_presFlowController, &presentation, worker)) {
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// A missing worker and a failed trigger both give DDS_RETCODE_ERROR, with no message logged here.
DDS_ReturnCode_t DDS_FlowController_trigger_flow(DDS_FlowController *self) {
  DDSLog_checkParameter(SUB, "DDS_FlowController_trigger_flow", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_participant);
  return worker != nullptr && PRESFlowController_trigger(self->_presFlowController, worker) ? DDS_RETCODE_OK
                                                                                            : DDS_RETCODE_ERROR;
}

// Hands out the user object's memory and marks it as in use. Until this is called,
// get_user_objectI answers null even when space was reserved. Repeated claims return the same
// pointer, and the mark is set even if no space was reserved.
void *DDS_FlowController_claim_user_objectI(DDS_FlowController *self) {
  if (self == nullptr) {
    return nullptr;
  }
  self->_userObjectClaimed = 1;
  return self->_userObject;
}

// Reserved space alone is not enough: the pointer is given only after a claim, so that callers do
// not take memory nobody has set up for a user object.
void *DDS_FlowController_get_user_objectI(const DDS_FlowController *self) {
  return self != nullptr && self->_userObjectClaimed != 0 ? self->_userObject : nullptr;
}

void DDS_FlowController_finalizeI(void *finalize_record, void *flow_controller, REDAWorker *worker) {
  // The presentation controller hands over its user-object area, which this record begins.
  const auto *self = static_cast<const DDS_FlowController *>(flow_controller);
  if (self == nullptr) {
    return;
  }
  // Goes through get_user_objectI instead of reading _userObject, so a controller whose object was
  // never claimed passes null here and not a pointer to unused memory.
  DDS_WrapperFinalizeListener_callI(finalize_record, &DDS_WrapperFinalizeListener::flowController,
                                    DDS_FlowController_get_user_objectI(self), worker);
}
