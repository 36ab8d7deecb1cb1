/*
 * Puts argument checks and error logging in front of the core parser's class record, which does
 * the storing and releasing. Creation and initialization run the same check of the tag and the
 * four required operations before the core is called, so a bad argument leaves no half-built
 * record behind. The remaining functions check only the class pointer and then forward to the
 * core. No state is kept here between calls.
 */
#include "api/xml/xml_element_class.h"

#include "api/base/api_log.h"
#include "platform/log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// The checks that creation and initialization share; false after logging the first missing one.
bool requiredArgumentsGiven(const char *method, const char *tag_name,
                            DDS_XMLExtensionClass_OnStartTagFunction on_start_tag_fcn,
                            DDS_XMLExtensionClass_OnEndTagFunction on_end_tag_fcn,
                            DDS_XMLExtensionClass_NewObjectFunction new_object_fcn,
                            DDS_XMLExtensionClass_DeleteObjectFunction delete_object_fcn) {
  // The checks run in parameter order and stop at the first hit: with both tag_name and
  // new_object_fcn null, only tag_name is logged. The save operation is not a parameter here, so a
  // null one passes unnoticed to the core.
  DDSLog_checkParameter(kSubmodule, method, tag_name == nullptr, "tag_name", return false);
  DDSLog_checkParameter(kSubmodule, method, on_start_tag_fcn == nullptr, "on_start_tag_fcn", return false);
  DDSLog_checkParameter(kSubmodule, method, on_end_tag_fcn == nullptr, "on_end_tag_fcn", return false);
  DDSLog_checkParameter(kSubmodule, method, new_object_fcn == nullptr, "new_object_fcn", return false);
  DDSLog_checkParameter(kSubmodule, method, delete_object_fcn == nullptr, "delete_object_fcn", return false);
  return true;
}

}  // namespace

DDS_XMLExtensionClass *DDS_XMLExtensionClass_new(const char *tag_name, void *user_data, DDS_Boolean reopenable,
                                                 DDS_Boolean root,
                                                 DDS_XMLExtensionClass_OnStartTagFunction on_start_tag_fcn,
                                                 DDS_XMLExtensionClass_OnEndTagFunction on_end_tag_fcn,
                                                 DDS_XMLExtensionClass_NewObjectFunction new_object_fcn,
                                                 DDS_XMLExtensionClass_DeleteObjectFunction delete_object_fcn,
                                                 DDS_XMLExtensionClass_SaveFunction save_fcn) {
  const char *const METHOD_NAME = "DDS_XMLExtensionClass_new";
  if (!requiredArgumentsGiven(METHOD_NAME, tag_name, on_start_tag_fcn, on_end_tag_fcn, new_object_fcn,
                              delete_object_fcn)) {
    return nullptr;
  }
  // Comparing with 0 turns any nonzero flag into true, so a DDS_Boolean of 2 reaches the core as
  // true and not as a raw number.
  DDS_XMLExtensionClass *self = QEXXMLExtensionClass_new(tag_name, user_data, reopenable != 0, root != 0,
                                                         on_start_tag_fcn, on_end_tag_fcn, new_object_fcn,
                                                         delete_object_fcn, save_fcn);
  // A failure in the core is logged here, and the null then falls through to the return below.
  if (self == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "XML extension class");
  }
  return self;
}

DDS_Boolean DDS_XMLExtensionClass_initialize(DDS_XMLExtensionClass *self, const char *tag_name, void *user_data,
                                             DDS_Boolean reopenable, DDS_Boolean root,
                                             DDS_XMLExtensionClass_OnStartTagFunction on_start_tag_fcn,
                                             DDS_XMLExtensionClass_OnEndTagFunction on_end_tag_fcn,
                                             DDS_XMLExtensionClass_NewObjectFunction new_object_fcn,
                                             DDS_XMLExtensionClass_DeleteObjectFunction delete_object_fcn,
                                             DDS_XMLExtensionClass_SaveFunction save_fcn) {
  const char *const METHOD_NAME = "DDS_XMLExtensionClass_initialize";
  // The shared checks know nothing of the record itself, so self is tested first and on its own.
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return 0);
  if (!requiredArgumentsGiven(METHOD_NAME, tag_name, on_start_tag_fcn, on_end_tag_fcn, new_object_fcn,
                              delete_object_fcn)) {
    return 0;
  }
  // Both failure paths return 0, but only this one logs an initialization failure; the one above
  // has already logged the missing parameter.
  if (!QEXXMLExtensionClass_initialize(self, tag_name, user_data, reopenable != 0, root != 0, on_start_tag_fcn,
                                       on_end_tag_fcn, new_object_fcn, delete_object_fcn, save_fcn)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML extension class");
    return 0;
  }
  return 1;
}

// Counterpart of the initialize function, for a record whose memory belongs to the caller; a
// record from the new function goes to the delete function instead.
void DDS_XMLExtensionClass_finalize(DDS_XMLExtensionClass *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLExtensionClass_finalize", self == nullptr, "self", return);
  QEXXMLExtensionClass_finalize(self);
}

void DDS_XMLExtensionClass_delete(DDS_XMLExtensionClass *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLExtensionClass_delete", self == nullptr, "self", return);
  QEXXMLExtensionClass_delete(self);
}

const char *DDS_XMLExtensionClass_get_tag_name(const DDS_XMLExtensionClass *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLExtensionClass_get_tag_name", self == nullptr, "self", return nullptr);
  return QEXXMLExtensionClass_getTagName(self);
}

// A null result is ambiguous: user_data is not among the checked arguments, so a valid class may
// have been created with null.
void *DDS_XMLExtensionClass_get_user_data(const DDS_XMLExtensionClass *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLExtensionClass_get_user_data", self == nullptr, "self",
                        return nullptr);
  return QEXXMLExtensionClass_getUserData(self);
}
