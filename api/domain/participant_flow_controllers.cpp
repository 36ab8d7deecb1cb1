// The participant's flow controllers: the public operations over its controllers and its default
// property, the three built-in controllers, and the controllers its properties configure.
#include "api/domain/participant_flow_controllers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_deletion.h"
#include "api/domain/flow_controller.h"
#include "api/qos/flow_controller.h"
#include "containers/logger.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_publication_qos_policies.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"

// Creates, deletes and looks up the flow controllers of a participant and keeps the property that
// new ones start from. Calls that pass the address of DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT refer
// to the participant's own default, which is read and replaced under _defaultsMutex. Controllers
// can also come from property names: this prefix, a controller name, then a suffix for one field.
// One walk over those properties serves both the check and the set-up, so both read the values by
// the same rules. Application creation additionally holds the participant's entity lock, while the
// built-in controllers are created directly from a fixed table.
const char *const DDS_FLOW_CONTROLLER_PROPERTY_PREFIX = "dds.flow_controller.token_bucket.";

namespace {

// Messages logged here carry the publication submodule's mask, although the operations belong to
// the participant.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t GROUP = 0x94;
constexpr uint32_t CONTEXT_GROUP = 0x95;
// Space reserved behind a controller's full name for the suffixes that applyProperties appends in
// place. The longest, ".token_bucket.tokens_leaked_per_period", takes 38 characters plus the
// terminator; a longer new suffix must still fit.
constexpr size_t kKeyRoom = 128;

const QEXLogMessage LOG_ANY_s = {QEXLog_makeId(M, GROUP, 0x40), "!%s\n"};
const QEXLogMessage LOG_CREATE_s = {QEXLog_makeId(M, GROUP, 0x41), "!create %s\n"};
const QEXLogMessage LOG_DELETE_s = {QEXLog_makeId(M, GROUP, 0x42), "!delete %s\n"};
const QEXLogMessage LOG_INCONSISTENT_QOS = {QEXLog_makeId(M, GROUP, 0x43), "ERROR: Inconsistent QoS\n"};
const QEXLogMessage LOG_OUT_OF_RESOURCES_s = {QEXLog_makeId(M, GROUP, 0x44), "ERROR: Out of resources for %s\n"};

// Entries for the log context, not finished messages, so they carry no severity word and no
// newline. Each takes exactly one string argument, the word given to Activity.
const QEXLogMessage ACTIVITY_CREATE_s = {QEXLog_makeId(M, CONTEXT_GROUP, 0x10), "CREATE %s"};
const QEXLogMessage ACTIVITY_DELETE_s = {QEXLog_makeId(M, CONTEXT_GROUP, 0x11), "DELETE %s"};
const QEXLogMessage ACTIVITY_LOOKUP_s = {QEXLog_makeId(M, CONTEXT_GROUP, 0x12), "LOOKUP FlowController(%s)"};
const QEXLogMessage ACTIVITY_GET_DEFAULT_s = {QEXLog_makeId(M, CONTEXT_GROUP, 0x13), "GET_DEFAULT_QOS %s"};
const QEXLogMessage ACTIVITY_SET_DEFAULT_s = {QEXLog_makeId(M, CONTEXT_GROUP, 0x14), "SET_DEFAULT_QOS %s"};

// The participant's log context and one activity entry for the scope.
class Activity {
 public:
  // Several operations construct an Activity before they check self, so self must not be
  // dereferenced here without the null test.
  Activity(DDS_DomainParticipant *self, const QEXLogMessage *entry, const char *word) : entry_(entry) {
    context_ = self != nullptr ? DDS_DomainParticipant_enter_contextI(self, nullptr) : nullptr;
    ADVLOGContext_enter(context_, entry_, 0, word);
  }
  // Undoes the constructor in reverse: the entry is taken off while the context is still entered.
  // Running in the destructor covers every early return of the operations.
  ~Activity() {
    ADVLOGContext_leave(context_, entry_);
    DDS_DomainParticipant_leave_contextI(context_);
  }
  // A copy would leave the same entry and context a second time when it is destroyed.
  Activity(const Activity &) = delete;
  Activity &operator=(const Activity &) = delete;

 private:
  const QEXLogMessage *entry_;
  REDAWorker *context_;
};

// The name is held as the address of the name variable and read only when a controller is created
// or deleted, so building the table does not depend on that variable being initialized first.
struct BuiltinController {
  const char *const *name;
  DDS_FlowControllerProperty_t property;
};

constexpr DDS_Duration_t kInfinite = {DDS_DURATION_INFINITE_SEC, DDS_DURATION_INFINITE_NSEC};
// Creation and deletion both walk this table in order, so a row added here is handled by both. The
// rows share the scheduling policy and differ in the third bucket value and in the period: 60
// seconds, 1 second and infinite.
const BuiltinController kBuiltinControllers[] = {
    {&DDS_DEFAULT_FLOW_CONTROLLER_NAME,
     {DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY, {-1, -1, 0, {60, 0}, -1}, DDS_BOOLEAN_FALSE}},
    {&DDS_FIXED_RATE_FLOW_CONTROLLER_NAME,
     {DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY, {-1, -1, -1, {1, 0}, -1}, DDS_BOOLEAN_FALSE}},
    {&DDS_ON_DEMAND_FLOW_CONTROLLER_NAME,
     {DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY, {-1, -1, -1, kInfinite, -1}, DDS_BOOLEAN_FALSE}},
};

// A formatted scan's reading of a decimal number: leading white space skipped, the number read,
// whatever follows ignored. A value outside the field's range does not read.
bool scanSigned(const char *text, DDS_Long *out) {
  // On every false return *out is untouched, which is what lets a caller keep the field's former
  // value.
  if (text == nullptr) {
    return false;
  }
  char *end = nullptr;
  // strtoll reports overflow only through errno and does not clear it on success, so a stale
  // ERANGE would otherwise reject a good number.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // end == text means no digit was found. "12abc" reads as 12, "abc" fails, and "3000000000" fits
  // long long but is refused because it exceeds the largest 32-bit DDS_Long.
  if (end == text || errno == ERANGE || value < std::numeric_limits<DDS_Long>::min() ||
      value > std::numeric_limits<DDS_Long>::max()) {
    return false;
  }
  *out = static_cast<DDS_Long>(value);
  return true;
}

// Unsigned counterpart of scanSigned, with the same treatment of trailing text and the same
// promise to leave *out alone on failure.
bool scanUnsigned(const char *text, DDS_UnsignedLong *out) {
  if (text == nullptr) {
    return false;
  }
  const char *p = text;
  // Skips the white space that strtoull would skip itself (space and the characters from tab to
  // carriage return), so that a minus sign behind it is still found.
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
    ++p;
  }
  // strtoull accepts a minus sign and negates in unsigned arithmetic, so the range test below is
  // not enough: "-18446744073709551615" would come back as 1.
  if (*p == '-') {
    return false;  // a negative count of nanoseconds is no value of the field
  }
  char *end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(p, &end, 10);
  if (end == p || errno == ERANGE || value > std::numeric_limits<DDS_UnsignedLong>::max()) {
    return false;
  }
  *out = static_cast<DDS_UnsignedLong>(value);
  return true;
}

// Matches the whole text exactly: case counts, and surrounding white space makes it fail. An
// unknown name leaves *out as it was.
bool scanPolicy(const char *text, DDS_FlowControllerSchedulingPolicy *out) {
  // Each policy has three accepted spellings: the constant's name with and without the DDS_
  // prefix, and a descriptive name.
  static const struct {
    const char *name;
    DDS_FlowControllerSchedulingPolicy policy;
  } kPolicies[] = {
      {"RR_FLOW_CONTROLLER_SCHED_POLICY", DDS_RR_FLOW_CONTROLLER_SCHED_POLICY},
      {"DDS_RR_FLOW_CONTROLLER_SCHED_POLICY", DDS_RR_FLOW_CONTROLLER_SCHED_POLICY},
      {"ROUND_ROBIN", DDS_RR_FLOW_CONTROLLER_SCHED_POLICY},
      {"EDF_FLOW_CONTROLLER_SCHED_POLICY", DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY},
      {"DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY", DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY},
      {"EARLIEST_DEADLINE_FIRST", DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY},
      {"HPF_FLOW_CONTROLLER_SCHED_POLICY", DDS_HPF_FLOW_CONTROLLER_SCHED_POLICY},
      {"DDS_HPF_FLOW_CONTROLLER_SCHED_POLICY", DDS_HPF_FLOW_CONTROLLER_SCHED_POLICY},
      {"HIGHEST_PRIORITY_FIRST", DDS_HPF_FLOW_CONTROLLER_SCHED_POLICY},
  };
  if (text == nullptr) {
    return false;
  }
  for (const auto &entry : kPolicies) {
    if (std::strcmp(text, entry.name) == 0) {
      *out = entry.policy;
      return true;
    }
  }
  return false;
}

// Reads the controller's seven properties (key = its full name) into property; a value that
// does not read costs its warning and leaves the field.
void applyProperties(const char *method, DDS_PropertyQosPolicy *properties, char *key, size_t nameLength,
                     DDS_FlowControllerProperty_t *property) {
  // A reference into the caller's structure, so each value that reads takes effect at once. Fields
  // are read independently and their combination is not judged here; setupOrCheck hands the
  // finished property on for that.
  DDS_FlowControllerTokenBucketProperty_t &bucket = property->token_bucket;
  // Ties a suffix to the address of the field it fills and to the warning for a value that does
  // not read. The addresses point into this call's property, so the table is built anew for each
  // call.
  struct SignedField {
    const char *suffix;
    DDS_Long *field;
    const char *warning;
  };
  // Builds the full property name in key, looks it up, and cuts key back to the controller name.
  // The cut matters because the same buffer is the remembered name in setupOrCheck and is later
  // used to create the controller. Null means the property is absent; a property with a null value
  // still gives a non-null pointer, so the two stay distinct.
  const auto lookup = [&](const char *suffix) -> const char * {
    std::strcpy(key + nameLength, suffix);
    const DDS_Property_t *found = DDS_PropertyQosPolicyHelper_lookup_property(properties, key);
    key[nameLength] = '\0';
    return found != nullptr ? (found->value != nullptr ? found->value : "") : nullptr;
  };
  if (const char *value = lookup(".scheduling_policy")) {
    if (!scanPolicy(value, &property->scheduling_policy)) {
      DDSLog_warning(SUB, method, &LOG_ANY_s, "invalid value for scheduling policy");
    }
  }
  const SignedField before[] = {
      {".token_bucket.max_tokens", &bucket.max_tokens, "error reading max tokens"},
      {".token_bucket.tokens_added_per_period", &bucket.tokens_added_per_period,
       "Error reading tokens_added_per_period"},
      {".token_bucket.tokens_leaked_per_period", &bucket.tokens_leaked_per_period,
       "Error reading tokens_leaked_per_period"},
      {".token_bucket.period.sec", &bucket.period.sec, "Error reading period.sec"},
  };
  for (const SignedField &f : before) {
    if (const char *value = lookup(f.suffix)) {
      if (!scanSigned(value, f.field)) {
        DDSLog_warning(SUB, method, &LOG_ANY_s, f.warning);
      }
    }
  }
  // Kept out of the table because this field is unsigned and needs scanUnsigned. Seconds and
  // nanoseconds are separate properties, so giving one leaves the other at its starting value.
  if (const char *value = lookup(".token_bucket.period.nanosec")) {
    if (!scanUnsigned(value, &bucket.period.nanosec)) {
      DDSLog_warning(SUB, method, &LOG_ANY_s, "Error reading period.nanosec");
    }
  }
  if (const char *value = lookup(".token_bucket.bytes_per_token")) {
    if (!scanSigned(value, &bucket.bytes_per_token)) {
      DDSLog_warning(SUB, method, &LOG_ANY_s, "Error reading bytes_per_token");
    }
  }
}

// Tells whether a controller name was already handled. The name is only a stretch of a longer
// property name, not terminated at length, so both length and characters are compared: a stored
// name ending in "fast" does not match one ending in "faster".
bool seenBefore(const DDS_StringSeq *seen, DDS_Long count, const char *name, size_t length) {
  for (DDS_Long i = 0; i < count; ++i) {
    char *const *slot = DDS_StringSeq_get_reference(const_cast<DDS_StringSeq *>(seen), i);
    if (slot != nullptr && *slot != nullptr && std::strlen(*slot) == length && std::strncmp(*slot, name, length) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Shared creation path for the public operation and other callers that choose is_builtin. It
// returns null on any refusal, having created nothing.
DDS_FlowController *DDS_DomainParticipant_create_flowcontrollerI(DDS_DomainParticipant *self, const char *name,
                                                                 DDS_Boolean is_builtin,
                                                                 const DDS_FlowControllerProperty_t *property) {
  static const char *const METHOD = "DDS_DomainParticipant_create_flowcontrollerI";
  Activity activity(self, &ACTIVITY_CREATE_s, "FlowController");
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, name == nullptr, "name", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "property", return nullptr);
  DDS_FlowControllerProperty_t wanted = DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT;
  // The marker is recognized by address, not by content: a caller's copy of the constant is taken
  // as ordinary values. For the marker, the participant's current default is copied under its
  // mutex, which is released before the check and the creation.
  if (property == &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT) {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    wanted = self->_defaultFlowControllerProperty;
  } else {
    wanted = *property;
  }
  // Checks the resolved copy instead of the argument, so the participant's default passes the same
  // rules as an explicit property.
  if (!DDS_FlowControllerProperty_is_consistentI(&wanted, self)) {
    DDSLog_error(SUB, METHOD, &LOG_INCONSISTENT_QOS);
    return nullptr;
  }
  // Under the participant's lock, so that a deletion that has passed its check for the
  // application's entities never meets this one.
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_LOCK_ENTITY);
    return nullptr;
  }
  DDS_FlowController *controller = nullptr;
  // Must be asked while the entity lock is held; asked earlier, a deletion could begin between the
  // answer and the creation.
  if (DDS_DomainParticipant_check_not_being_destroyedI(self, METHOD, "flow controller") == DDS_RETCODE_OK) {
    controller = DDS_FlowController_createI(self, name, is_builtin, &wanted);
  }
  // A failed unlock is only logged: the controller exists by now, so it is still returned to the
  // caller.
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_UNLOCK_ENTITY);
  }
  return controller;
}

// Always creates as not built-in, and adds its own message on top of whatever the inner step
// logged.
DDS_FlowController *DDS_DomainParticipant_create_flowcontroller(DDS_DomainParticipant *self, const char *name,
                                                                const DDS_FlowControllerProperty_t *property) {
  DDS_FlowController *result = DDS_DomainParticipant_create_flowcontrollerI(self, name, DDS_BOOLEAN_FALSE, property);
  if (result == nullptr) {
    DDSLog_error(SUB, "DDS_DomainParticipant_create_flowcontroller", &LOG_CREATE_s, "flow controller");
  }
  return result;
}

// fc is dereferenced to learn its owner, so it must still be a live controller; the test cannot
// recognize a stale pointer.
DDS_ReturnCode_t DDS_DomainParticipant_delete_flowcontroller(DDS_DomainParticipant *self, DDS_FlowController *fc) {
  static const char *const METHOD = "DDS_DomainParticipant_delete_flowcontroller";
  Activity activity(self, &ACTIVITY_DELETE_s, "FlowController");
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, fc == nullptr, "fc", return DDS_RETCODE_BAD_PARAMETER);
  // The destruction works on the controller's own participant: one of another participant is
  // refused here rather than taken out of that participant's table.
  if (fc->_participant != self) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_s, "flow controller not created by this participant");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  return DDS_FlowController_destroyI(fc);
}

DDS_FlowController *DDS_DomainParticipant_lookup_flowcontroller(DDS_DomainParticipant *self, const char *name) {
  static const char *const METHOD = "DDS_DomainParticipant_lookup_flowcontroller";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, name == nullptr, "name", return nullptr);
  // Opened after the checks because the entry formats name itself, which must not be null.
  Activity activity(self, &ACTIVITY_LOOKUP_s, name);
  return DDS_FlowController_lookupI(self, name);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_default_flowcontroller_property(DDS_DomainParticipant *self,
                                                                          DDS_FlowControllerProperty_t *property) {
  static const char *const METHOD = "DDS_DomainParticipant_get_default_flowcontroller_property";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "property", return DDS_RETCODE_BAD_PARAMETER);
  Activity activity(self, &ACTIVITY_GET_DEFAULT_s, "FlowController");
  // Held over the copy so that a concurrent replacement of the default is not seen half done.
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  return DDS_FlowControllerProperty_copy(property, &self->_defaultFlowControllerProperty);
}

// Changes what later creations with the marker, and later set-ups from properties, start from.
// Existing controllers are not touched.
DDS_ReturnCode_t DDS_DomainParticipant_set_default_flowcontroller_property(
    DDS_DomainParticipant *self, const DDS_FlowControllerProperty_t *property) {
  static const char *const METHOD = "DDS_DomainParticipant_set_default_flowcontroller_property";
  Activity activity(self, &ACTIVITY_SET_DEFAULT_s, "FlowController");
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "property", return DDS_RETCODE_BAD_PARAMETER);
  // The marker already means the participant's current default, so setting it changes nothing. It
  // does not restore built-in values, unlike the marker in the factory's
  // set_default_participant_qos.
  if (property == &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT) {
    return DDS_RETCODE_OK;
  }
  // Comes before the mutex and the copy, so a refused property leaves the former default in place.
  if (!DDS_FlowControllerProperty_is_consistentI(property, self)) {
    DDSLog_error(SUB, METHOD, &LOG_INCONSISTENT_QOS);
    return DDS_RETCODE_INCONSISTENT_POLICY;
  }
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  return DDS_FlowControllerProperty_copy(&self->_defaultFlowControllerProperty, property);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_flowcontrollers(DDS_DomainParticipant *self,
                                                          DDS_FlowControllerSeq *flow_controllers) {
  static const char *const METHOD = "DDS_DomainParticipant_get_flowcontrollers";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, flow_controllers == nullptr, "flow_controllers", return DDS_RETCODE_BAD_PARAMETER);
  return DDS_FlowController_get_flowcontrollersI(self, flow_controllers);
}

// Calls the creation step directly, without the participant's entity lock or the being-destroyed
// check of the application path. It stops at the first failure and leaves the earlier rows
// created: if the second fails, the first remains, and the deletion below can remove it.
DDS_ReturnCode_t DDS_DomainParticipant_createBuiltinFlowControllersI(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_createBuiltinFlowControllersI";
  for (const BuiltinController &builtin : kBuiltinControllers) {
    if (DDS_FlowController_createI(self, *builtin.name, DDS_BOOLEAN_TRUE, &builtin.property) == nullptr) {
      DDSLog_error(SUB, METHOD, &LOG_CREATE_s, *builtin.name);
      return DDS_RETCODE_ERROR;
    }
  }
  return DDS_RETCODE_OK;
}

// Goes through the public deletion, including its ownership check. It stops at the first
// controller that cannot be deleted and leaves the later rows alone.
DDS_ReturnCode_t DDS_DomainParticipant_deleteBuiltinFlowControllersI(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_deleteBuiltinFlowControllersI";
  for (const BuiltinController &builtin : kBuiltinControllers) {
    DDS_FlowController *fc = DDS_FlowController_lookupI(self, *builtin.name);
    // An absent controller counts as done, so this also works after a partial creation and can be
    // repeated after a failed deletion.
    if (fc != nullptr && DDS_DomainParticipant_delete_flowcontroller(self, fc) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_DELETE_s, *builtin.name);
      return DDS_RETCODE_ERROR;
    }
  }
  return DDS_RETCODE_OK;
}

namespace {

// The controllers the properties configure, each with the property it would get: created or
// updated, or (checkOnly) only offered to the same rules. A check stops at the first refusal and
// returns its code; a set-up logs a refusal and goes on.
DDS_ReturnCode_t setupOrCheck(DDS_DomainParticipant *self, const DDS_PropertyQosPolicy *properties, bool checkOnly,
                              const char *METHOD) {
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || properties == ((void *)0), return DDS_RETCODE_ERROR);
  // The lookups do not change the policy; they take a non-const one.
  auto *policy = const_cast<DDS_PropertyQosPolicy *>(properties);
  // Also bounds the number of distinct controller names, since one property can introduce at most
  // one.
  const DDS_Long count = DDS_PropertySeq_get_length(&policy->value);
  const size_t prefixLength = std::strlen(DDS_FLOW_CONTROLLER_PROPERTY_PREFIX);
  DDS_StringSeq seen;
  DDS_StringSeq_initialize(&seen);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // Reserves room for the largest possible number of names up front, so extending the length
  // inside the loop stays within the maximum.
  if (!DDS_StringSeq_set_maximum(&seen, count)) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_s, "error setting the maximum for flow controller name string sequence");
    DDS_StringSeq_finalize(&seen);
    return DDS_RETCODE_ERROR;
  }
  DDS_Long seenCount = 0;
  // A non-OK result ends the walk. In a check that may be a refusal; in a set-up it comes only
  // from failures in remembering a name.
  for (DDS_Long i = 0; i < count && result == DDS_RETCODE_OK; ++i) {
    const DDS_Property_t *p = DDS_PropertySeq_get_reference(&policy->value, i);
    if (p == nullptr || p->name == nullptr || std::strncmp(p->name, DDS_FLOW_CONTROLLER_PROPERTY_PREFIX, prefixLength) != 0) {
      continue;
    }
    // The first dot behind the prefix ends the controller name, so a name cannot itself contain a
    // dot.
    const char *dot = std::strchr(p->name + prefixLength, '.');
    if (dot == nullptr) {
      // For example, the prefix followed by just "fast" names no field. This costs a warning but
      // not the result, in a check as well.
      DDSLog_warning(SUB, METHOD, &LOG_ANY_s, "Unexpected property. Flow controller name missing");
      continue;
    }
    // Measured from the start of the property name, so the prefix is part of the controller's
    // name. The prefix has 33 characters; with "fast" behind it the length is 37, and the
    // application must look the controller up by that full name.
    const size_t nameLength = static_cast<size_t>(dot - p->name);
    // The first property of a controller causes all of its properties to be read together, so the
    // others are skipped. Three properties for "fast" lead to one creation or update, not three.
    if (seenBefore(&seen, seenCount, p->name, nameLength)) {
      continue;
    }
    char *key = DDS_String_alloc(nameLength + kKeyRoom);
    if (key == nullptr) {
      DDSLog_error(SUB, METHOD, &LOG_OUT_OF_RESOURCES_s, "flow controller property string");
      result = DDS_RETCODE_ERROR;
      break;
    }
    std::memcpy(key, p->name, nameLength);
    key[nameLength] = '\0';
    // The length must grow before the slot can be fetched. Until the slot holds key, this function
    // still owns it, so both failure paths free it themselves.
    if (!DDS_StringSeq_set_length(&seen, seenCount + 1)) {
      DDSLog_error(SUB, METHOD, &LOG_ANY_s, "error setting the length for flow controller name string sequence");
      DDS_String_free(key);
      result = DDS_RETCODE_ERROR;
      break;
    }
    char **slot = DDS_StringSeq_get_reference(&seen, seenCount);
    if (slot == nullptr) {
      DDSLog_error(SUB, METHOD, &LOG_ANY_s, "error retrieving flow controller name");
      DDS_String_free(key);
      result = DDS_RETCODE_ERROR;
      break;
    }
    // The sequence owns the name from here: it is freed with the sequence.
    DDS_String_free(*slot);
    *slot = key;
    ++seenCount;

    // Decides the starting values: an existing controller keeps its current ones, a new one takes
    // the participant's default. Fields without a property therefore stay as they were.
    DDS_FlowController *existing = DDS_FlowController_lookupI(self, key);
    DDS_FlowControllerProperty_t working = DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT;
    if (existing == nullptr || DDS_FlowController_get_property(existing, &working) != DDS_RETCODE_OK) {
      // The guard ends with this block, before any creation or update, so the mutex is not held
      // while those take their own locks.
      std::lock_guard<std::mutex> guard(self->_defaultsMutex);
      working = self->_defaultFlowControllerProperty;
    }
    applyProperties(METHOD, policy, key, nameLength, &working);
    if (checkOnly) {
      // An existing controller is judged by its own check of the new property, a new one by the
      // consistency rules that creation applies. Nothing is created or changed in this mode.
      if (existing != nullptr) {
        result = DDS_FlowController_check_propertyI(existing, &working);
      } else if (!DDS_FlowControllerProperty_is_consistentI(&working, self)) {
        DDSLog_error(SUB, METHOD, &LOG_INCONSISTENT_QOS);
        result = DDS_RETCODE_INCONSISTENT_POLICY;
      }
      continue;
    }
    // A refusal has been logged by the operation that refused; the set-up goes on.
    if (existing != nullptr) {
      DDS_FlowController_set_property(existing, &working);
    } else {
      // working is a local object, so its address can never be mistaken for the default marker and
      // its values are used as they stand.
      DDS_DomainParticipant_create_flowcontroller(self, key, &working);
    }
  }
  // Reached by the break paths too; it releases every remembered name, including those used as key
  // above.
  DDS_StringSeq_finalize(&seen);
  return result;
}

}  // namespace

// OK does not mean that every controller was accepted, because refusals are only logged.
// Controllers handled before an error stay in place; nothing is rolled back.
DDS_ReturnCode_t DDS_DomainParticipant_setup_flow_controllers(DDS_DomainParticipant *self,
                                                             const DDS_PropertyQosPolicy *properties) {
  return setupOrCheck(self, properties, false, "DDS_DomainParticipant_setup_flow_controllers");
}

// Dry run of the set-up over the same properties. Each controller is judged on its own against the
// present state, and the code of the first refusal is returned.
DDS_ReturnCode_t DDS_DomainParticipant_check_flow_controllersI(DDS_DomainParticipant *self,
                                                              const DDS_PropertyQosPolicy *properties) {
  return setupOrCheck(self, properties, true, "DDS_DomainParticipant_check_flow_controllersI");
}
