/*
 * Registers, unregisters and looks up a participant's data types by handing each request to its
 * presentation participant. Registering, unregistering and counting check their parameters, then
 * build a TypeOperation, which obtains the worker, enters the participant's log context and tests
 * whether the operation may run; its destructor leaves the context on each return path. Lookups
 * skip that step and query the presentation participant directly. Presentation failures become DDS
 * return codes, with a few reasons counted as success.
 */
#include "api/domain/participant_types.h"

#include <cstring>
#include <optional>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/builtin_type_registration.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_properties.h"
#include "korvane/dds_log.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/pres_log.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x98;
// The longest type name a participant registers.
constexpr size_t kMaxTypeNameLength = 255;

const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, G, 0x00), "!get %s\n"};
const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, G, 0x01), "INTERNAL ERROR: illegal operation\n"};

// The participant's log context for the time of one operation.
class ParticipantContext {
 public:
  // Keeps what entering returned, because leaving takes that value back rather than the worker
  // passed in.
  ParticipantContext(DDS_DomainParticipant *participant, REDAWorker *worker)
      : context_(DDS_DomainParticipant_enter_contextI(participant, worker)) {}
  ~ParticipantContext() { DDS_DomainParticipant_leave_contextI(context_); }
  // A copy would leave the same context a second time when it is destroyed.
  ParticipantContext(const ParticipantContext &) = delete;
  ParticipantContext &operator=(const ParticipantContext &) = delete;

 private:
  REDAWorker *context_;
};

// One type operation on the participant: its worker, the participant's log context entered for the
// time of the operation, and whether the operation may run. status() is DDS_RETCODE_OK when it
// may; otherwise it is what the operation returns, logged under method: DDS_RETCODE_ERROR when the
// participant has no worker (no context is entered), DDS_RETCODE_ILLEGAL_OPERATION when the
// operation is not legal now.
class TypeOperation {
 public:
  TypeOperation(DDS_DomainParticipant *participant, const char *method)
      : worker_(DDS_DomainParticipant_get_workerI(participant)) {
    if (worker_ == nullptr) {
      DDSLog_error(SUB, method, &LOG_GET_s, "worker");
      status_ = DDS_RETCODE_ERROR;
      return;
    }
    // Entered before the legality test, so an illegal operation is still logged inside the
    // participant's context.
    context_.emplace(participant, worker_);
    if (!DDS_DomainParticipant_is_operation_legalI(participant, nullptr, DDS_BOOLEAN_TRUE, nullptr, worker_)) {
      DDSLog_error(SUB, method, &LOG_ILLEGAL_OPERATION);
      status_ = DDS_RETCODE_ILLEGAL_OPERATION;
    }
  }
  TypeOperation(const TypeOperation &) = delete;
  TypeOperation &operator=(const TypeOperation &) = delete;

  DDS_ReturnCode_t status() const { return status_; }
  REDAWorker *worker() const { return worker_; }

 private:
  REDAWorker *worker_;
  DDS_ReturnCode_t status_ = DDS_RETCODE_OK;
  // Optional because a participant without a worker enters no context, and destruction then leaves
  // none. The TypeOperation must outlive the presentation call it guards, since the context ends
  // with it.
  std::optional<ParticipantContext> context_;
};

// Whether a string is longer than limit, reading at most limit + 1 characters.
bool longerThan(const char *text, size_t limit) { return strnlen(text, limit + 1) > limit; }
}  // namespace

DDS_ReturnCode_t DDS_DomainParticipant_register_type(DDS_DomainParticipant *self, const char *type_name,
                                                     const PRESTypePlugin *type_plugin, void *registration_data) {
  static const char *const METHOD = "DDS_DomainParticipant_register_type";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, type_plugin == nullptr, "type_plugin", return DDS_RETCODE_BAD_PARAMETER);
  // The null test comes first because longerThan reads the string. A name of 255 characters
  // passes; for a longer one strnlen stops at 256, which exceeds 255, and the name is refused.
  DDSLog_checkParameter(SUB, METHOD, type_name == nullptr || longerThan(type_name, kMaxTypeNameLength),
                        "type_name", return DDS_RETCODE_BAD_PARAMETER);
  // Fetched before the TypeOperation exists, so this failure returns without having entered a log
  // context.
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  if (presentation == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "participant");
    return DDS_RETCODE_ERROR;
  }
  TypeOperation operation(self, METHOD);
  if (operation.status() != DDS_RETCODE_OK) {
    return operation.status();
  }
  REDAWorker *worker = operation.worker();
  // Starts as an error so that a failure which leaves the reason untouched is not taken for
  // success by the PRES_RETCODE_OK test below.
  int presFailReason = PRES_RETCODE_ERROR;
  if (PRESParticipant_registerType(presentation, &presFailReason, type_plugin, type_name, registration_data,
                                   worker)) {
    return DDS_RETCODE_OK;
  }
  // These reasons turn a false result into success, so a caller need not handle an error when the
  // type is reported as already existing.
  if (presFailReason == PRES_RETCODE_OK || presFailReason == PRES_RETCODE_ALREADY_EXISTS) {
    return DDS_RETCODE_OK;
  }
  DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "failed to register user type with participant");
  return DDS_ReturnCode_from_presentation_return_codeI(presFailReason);
}

// Unlike registration, a presentation failure comes back as DDS_RETCODE_ERROR whatever its reason,
// except that a name reported as not found counts as already unregistered and gives
// DDS_RETCODE_OK.
DDS_ReturnCode_t DDS_DomainParticipant_unregister_type(DDS_DomainParticipant *self, const char *type_name) {
  static const char *const METHOD = "DDS_DomainParticipant_unregister_type";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, type_name == nullptr, "type_name", return DDS_RETCODE_BAD_PARAMETER);
  TypeOperation operation(self, METHOD);
  if (operation.status() != DDS_RETCODE_OK) {
    return operation.status();
  }
  REDAWorker *worker = operation.worker();
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  int presFailReason = PRES_RETCODE_ERROR;
  if (presentation != nullptr &&
      PRESParticipant_unregisterType(presentation, &presFailReason, type_name, worker)) {
    return DDS_RETCODE_OK;
  }
  if (presentation != nullptr && presFailReason == PRES_RETCODE_NOT_FOUND) {
    return DDS_RETCODE_OK;
  }
  DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "failed to unregister user type with participant");
  return DDS_RETCODE_ERROR;
}

// Reads the type code out of the stored plug-in. Null can mean a bad parameter, no plug-in found,
// or a plug-in whose typeCode is itself null; that last case logs nothing here.
const DDS_TypeCode *DDS_DomainParticipant_get_typecode(DDS_DomainParticipant *self, const char *type_name) {
  static const char *const METHOD = "DDS_DomainParticipant_get_typecode";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, type_name == nullptr, "type_name", return nullptr);
  const PRESTypePlugin *plugin = DDS_DomainParticipant_get_type_pluginI(self, type_name);
  if (plugin == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "TypePlugin");
    return nullptr;
  }
  return plugin->typeCode;
}

// Looks the name up without entering a log context or asking whether the operation is legal. A
// missing presentation participant, worker or name gives the same null as an unknown type.
const PRESTypePlugin *DDS_DomainParticipant_get_type_pluginI(DDS_DomainParticipant *self, const char *type_name) {
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (presentation == nullptr || worker == nullptr || type_name == nullptr) {
    return nullptr;
  }
  const PRESLocalTypeRO *type = PRESParticipant_lookupTypePlugin(presentation, type_name, worker);
  // Points into the stored record, so the caller must neither free it nor keep it past
  // unregistration.
  return type != nullptr ? &type->typePlugin : nullptr;
}

// False also when the lookup could not run for want of a worker or presentation participant, so it
// does not prove that the name is free.
DDS_Boolean DDS_DomainParticipant_is_type_registeredI(DDS_DomainParticipant *self, const char *type_name) {
  return DDS_DomainParticipant_get_type_pluginI(self, type_name) != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// The failures found here give -1, which keeps them apart from a count of 0.
int32_t DDS_DomainParticipant_get_type_object_countI(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_get_type_object_countI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return -1);
  TypeOperation operation(self, METHOD);
  if (operation.status() != DDS_RETCODE_OK) {
    return -1;
  }
  REDAWorker *worker = operation.worker();
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  if (presentation == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "presentation participant");
    return -1;
  }
  return PRESParticipant_getTypeObjectCount(presentation, worker);
}

DDS_ReturnCode_t DDS_DomainParticipant_register_builtin_data_typesI(DDS_DomainParticipant *self) {
  return DDS_DomainParticipant_register_builtin_typesI(self);
}

DDS_ReturnCode_t DDS_DomainParticipant_auto_register_builtin_data_typesI(DDS_DomainParticipant *self,
                                                                         const DDS_PropertyQosPolicy *properties) {
  // With registration switched off the result is still OK, so a caller cannot tell from it whether
  // the types were registered.
  if (!DDS_DomainParticipant_get_boolean_propertyI(properties, "dds.builtin_type.auto_register", DDS_BOOLEAN_TRUE,
                                                   DDS_BOOLEAN_TRUE)) {
    return DDS_RETCODE_OK;
  }
  return DDS_DomainParticipant_register_builtin_data_typesI(self);
}
