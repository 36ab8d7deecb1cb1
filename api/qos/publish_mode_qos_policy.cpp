/*
 * Holds a flow controller name, a publish kind and a priority, and gives them defaults, copying,
 * comparison, a consistency check, XML output and conversion to and from the presentation layer.
 * The name pointer refers either to one of the three constants below or to a string the policy
 * owns; DDS_PublishModeQosPolicy_finalizeI tells them apart, and an owned name is released through
 * it before a new one is set. In the presentation form the name becomes a flow controller pointer
 * looked up in the participant, and a null pointer there stands for synchronous publishing.
 */
#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "presentation/participant/participant_flow_controllers.h"

// The text is what a participant lookup receives, while the address of each constant marks a name
// that must not be freed.
const char *const DDS_DEFAULT_FLOW_CONTROLLER_NAME = "DDS_DEFAULT_FLOW_CONTROLLER_NAME";
const char *const DDS_FIXED_RATE_FLOW_CONTROLLER_NAME = "DDS_FIXED_RATE_FLOW_CONTROLLER_NAME";
const char *const DDS_ON_DEMAND_FLOW_CONTROLLER_NAME = "DDS_ON_DEMAND_FLOW_CONTROLLER_NAME";

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// Compares addresses, not text. A DDS_String_dup of the default name has the same characters at
// another address, so it counts as owned and is freed; comparing with strcmp here would leak every
// such duplicate.
bool isBuiltinName(const char *name) {
  return name == DDS_DEFAULT_FLOW_CONTROLLER_NAME || name == DDS_FIXED_RATE_FLOW_CONTROLLER_NAME ||
         name == DDS_ON_DEMAND_FLOW_CONTROLLER_NAME;
}

}  // namespace

DDS_PublishModeQosPolicy::DDS_PublishModeQosPolicy() { DDS_PublishModeQosPolicy_initialize(this); }

DDS_PublishModeQosPolicy::~DDS_PublishModeQosPolicy() { DDS_PublishModeQosPolicy_finalize(this); }

// Overwrites the fields without reading them, so it works on raw memory, as in the constructor. A
// policy that already owns a name must have it released first, which is what
// DDS_PublishModeQosPolicy_get_default does.
void DDS_PublishModeQosPolicy_initialize(DDS_PublishModeQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_PublishModeQosPolicy_initialize", self == nullptr, "self", return);
  self->kind = DDS_SYNCHRONOUS_PUBLISH_MODE_QOS;
  // The constant is never written through: the policy frees or replaces only names it owns.
  self->flow_controller_name = const_cast<char *>(DDS_DEFAULT_FLOW_CONTROLLER_NAME);
  // With a synchronous kind this is the one priority the consistency check accepts, so the
  // defaults agree with each other.
  self->priority = DDS_PUBLICATION_PRIORITY_UNDEFINED;
}

// Expects a non-null self whose name is set or null. Nulling the name afterwards makes a repeated
// call do nothing, for example when the destructor follows an explicit finalize.
void DDS_PublishModeQosPolicy_finalizeI(DDS_PublishModeQosPolicy *self) {
  if (self->flow_controller_name != nullptr && !isBuiltinName(self->flow_controller_name)) {
    // Any pointer other than the three constants ends up here, so a name put into the policy must
    // come from the DDS_String allocation functions.
    DDS_String_free(self->flow_controller_name);
  }
  self->flow_controller_name = nullptr;
}

// Resets a policy that has been initialized before: the name is read and released first, since
// initialize would simply overwrite the pointer.
DDS_PublishModeQosPolicy *DDS_PublishModeQosPolicy_get_default(DDS_PublishModeQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_PublishModeQosPolicy_get_default", self == nullptr, "self", return nullptr);
  DDS_PublishModeQosPolicy_finalizeI(self);
  DDS_PublishModeQosPolicy_initialize(self);
  return self;
}

void DDS_PublishModeQosPolicy_finalize(DDS_PublishModeQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_PublishModeQosPolicy_finalize", self == nullptr, "self", return);
  DDS_PublishModeQosPolicy_finalizeI(self);
}

// Makes a deep copy into an initialized self. If duplicating the name fails the result is null,
// and self is left with the new kind and priority but a null name.
DDS_PublishModeQosPolicy *DDS_PublishModeQosPolicy_copy(DDS_PublishModeQosPolicy *self,
                                                        const DDS_PublishModeQosPolicy *src) {
  static const char *const METHOD = "DDS_PublishModeQosPolicy_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return nullptr);
  self->kind = src->kind;
  self->priority = src->priority;
  // Compares pointers, not text. They are equal when a policy is copied onto itself, and releasing
  // the name first would then destroy the source; an owned name is left as it is in that case.
  // With different pointers the old name goes first, and a null source name leaves self with null.
  if (self->flow_controller_name != src->flow_controller_name) {
    DDS_PublishModeQosPolicy_finalizeI(self);
    if (src->flow_controller_name != nullptr) {
      self->flow_controller_name = DDS_String_dup(src->flow_controller_name);
      if (self->flow_controller_name == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "flow_controller_name");
        return nullptr;
      }
    }
  } else if (self->flow_controller_name != nullptr && isBuiltinName(self->flow_controller_name)) {
    // The copy owns its name even where the source points at a built-in constant.
    self->flow_controller_name = DDS_String_dup(src->flow_controller_name);
    if (self->flow_controller_name == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "flow_controller_name");
      return nullptr;
    }
  }
  return self;
}

DDS_Boolean DDS_PublishModeQosPolicy_equals(const DDS_PublishModeQosPolicy *left,
                                            const DDS_PublishModeQosPolicy *right) {
  static const char *const METHOD = "DDS_PublishModeQosPolicy_equals";
  DDSLog_checkParameter(SUB, METHOD, left == nullptr, "left", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD, right == nullptr, "right", return DDS_BOOLEAN_FALSE);
  if (left->kind != right->kind || left->priority != right->priority) return DDS_BOOLEAN_FALSE;
  // Two null names are equal, but null differs from any string, the empty one included. The test
  // also keeps null away from strcmp.
  if (left->flow_controller_name == nullptr || right->flow_controller_name == nullptr) {
    return left->flow_controller_name == right->flow_controller_name ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  // Compares text, so a policy pointing at a built-in constant equals a copy that owns a duplicate
  // of it.
  return std::strcmp(left->flow_controller_name, right->flow_controller_name) == 0 ? DDS_BOOLEAN_TRUE
                                                                                   : DDS_BOOLEAN_FALSE;
}

namespace {

// Indexed by the kind value when saving, so the order must follow the enumeration. The array
// length is also the upper bound: with two entries, a kind of 2 is refused.
const char *const kKindNames[] = {"SYNCHRONOUS_PUBLISH_MODE_QOS", "ASYNCHRONOUS_PUBLISH_MODE_QOS"};

// Null and "" both mean that no name was given: the consistency check then skips the lookup, and
// the conversion to presentation uses the default controller.
bool isEmptyName(const char *name) { return name == nullptr || name[0] == '\0'; }

}  // namespace

DDS_Boolean DDS_PublishModeQosPolicy_is_consistentI(const DDS_PublishModeQosPolicy *self,
                                                    const DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_PublishModeQosPolicy_is_consistentI";
  // The lookup depends on the name alone, so a name unknown to the participant is refused for a
  // synchronous kind too. Without a participant there is nothing to search, and only kind and
  // priority are checked.
  if (participant != nullptr && !isEmptyName(self->flow_controller_name)) {
    int failReason = 0;
    PRESFlowController *fc =
        PRESParticipant_lookupFlowController(DDS_DomainParticipant_get_presentation_participantI(participant),
                                             &failReason, self->flow_controller_name,
                                             DDS_DomainParticipant_get_workerI(participant));
    if (fc == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "flow_controller_name not found");
      return DDS_BOOLEAN_FALSE;
    }
  }
  if (self->kind != DDS_SYNCHRONOUS_PUBLISH_MODE_QOS && self->kind != DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "kind");
    return DDS_BOOLEAN_FALSE;
  }
  // PUBLICATION_PRIORITY_AUTOMATIC counts as a set priority here, so it needs the asynchronous
  // kind just as a number does.
  if (self->priority != DDS_PUBLICATION_PRIORITY_UNDEFINED && self->kind != DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s,
                 "prioritized samples publication must be asynchronous publish kind");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_PublishModeQosPolicy_save(const char *tag_name, const DDS_PublishModeQosPolicy *self,
                                   const DDS_PublishModeQosPolicy *base, QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_PublishModeQosPolicy_save";
  (void)base;
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, "(self == (0) || dst == (0))", tag_name,
                                dst)) {
    return;
  }
  // Returns without closing the element, because the context is already marked as failed.
  if (!DDS_QosPolicy_save_enumI(METHOD, tag_name, "kind", self->kind, kKindNames, dst)) return;
  if (self->flow_controller_name != nullptr) {
    DDS_XMLHelper_save_string("flow_controller_name", self->flow_controller_name, dst);
  }
  // The two special priorities are written by name; any other value, such as 10, is written as a
  // plain number.
  if (self->priority == DDS_PUBLICATION_PRIORITY_AUTOMATIC) {
    DDS_XMLHelper_save_string("priority", "PUBLICATION_PRIORITY_AUTOMATIC", dst);
  } else if (self->priority == DDS_PUBLICATION_PRIORITY_UNDEFINED) {
    DDS_XMLHelper_save_string("priority", "PUBLICATION_PRIORITY_UNDEFINED", dst);
  } else {
    DDS_XMLHelper_save_long("priority", self->priority, dst);
  }
  DDS_QosPolicy_save_closeI(tag_name, dst);
}

DDS_ReturnCode_t DDS_PublishModeQosPolicy_to_presentation_qos_policy(const DDS_PublishModeQosPolicy *self,
                                                                     PRESPublishModeQosPolicy *dst,
                                                                     const DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_PublishModeQosPolicy_to_presentation_qos_policy";
  // Cleared before anything can fail, so both the synchronous return and the error return leave a
  // null controller.
  dst->flowController = nullptr;
  if (self->kind != DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS) return DDS_RETCODE_OK;
  const bool byDefault = isEmptyName(self->flow_controller_name);
  const char *name = byDefault ? DDS_DEFAULT_FLOW_CONTROLLER_NAME : self->flow_controller_name;
  int failReason = 0;
  PRESFlowController *fc = nullptr;
  // Without a participant fc stays null, so an asynchronous policy ends in the error below.
  if (participant != nullptr) {
    fc = PRESParticipant_lookupFlowController(DDS_DomainParticipant_get_presentation_participantI(participant),
                                              &failReason, name, DDS_DomainParticipant_get_workerI(participant));
  }
  if (fc == nullptr) {
    if (QEXLog_gate(&DDSLog_g_module, SUB, QEXLog_LEVEL_ERROR)) {
      if (byDefault) {
        QEXLog_printf("%s: default flow controller not found\n", METHOD);
      } else {
        QEXLog_printf("%s: flow controller name '%s' not found\n", METHOD, name);
      }
    }
    return DDS_RETCODE_ERROR;
  }
  dst->flowController = fc;
  dst->priority = self->priority;
  return DDS_RETCODE_OK;
}

void DDS_PublishModeQosPolicy_from_presentation_qos_policy(DDS_PublishModeQosPolicy *self,
                                                           const PRESPublishModeQosPolicy *src,
                                                           const DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_PublishModeQosPolicy_from_presentation_qos_policy";
  // Reverses the encoding of the other direction, where a synchronous policy gives a null
  // controller.
  if (src->flowController == nullptr) {
    self->kind = DDS_SYNCHRONOUS_PUBLISH_MODE_QOS;
    DDS_PublishModeQosPolicy_finalizeI(self);
    self->flow_controller_name = DDS_String_dup(DDS_DEFAULT_FLOW_CONTROLLER_NAME);
    return;
  }
  self->kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
  // Fetched before the old name is released, so when the controller yields no name the policy
  // keeps the one it had.
  const char *name = PRESFlowController_getName(src->flowController, DDS_DomainParticipant_get_workerI(participant));
  if (name == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "no flow_controller_name");
    return;
  }
  DDS_PublishModeQosPolicy_finalizeI(self);
  self->flow_controller_name = DDS_String_dup(name);
  self->priority = src->priority;
}
