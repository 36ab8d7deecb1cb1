// The XML form of the thread settings, the participant's thread policies and the exclusive-area
// policy.
#include "api/base/api_log.h"
#include "api/qos/qos_policy.h"
#include "korvane/dds_thread_settings.h"

namespace {

// Handed to DDS_QosPolicy_save_enumI together with cpu_rotation, so a new rotation kind needs its
// name added here.
const char *const kRotationNames[] = {"THREAD_SETTINGS_CPU_NO_ROTATION", "THREAD_SETTINGS_CPU_RR_ROTATION"};

// Pairs one flag of the thread mask with the text that stands for it in the XML.
struct MaskBit {
  DDS_ThreadSettingsKindMask bit;
  const char *name;
};
// The order here is the order of the names in the mask element. A mask bit without an entry is
// left out of the output with no message.
constexpr MaskBit kMaskBits[] = {
    {DDS_THREAD_SETTINGS_FLOATING_POINT, "THREAD_SETTINGS_FLOATING_POINT"},
    {DDS_THREAD_SETTINGS_STDIO, "THREAD_SETTINGS_STDIO"},
    {DDS_THREAD_SETTINGS_REALTIME_PRIORITY, "THREAD_SETTINGS_REALTIME_PRIORITY"},
    {DDS_THREAD_SETTINGS_PRIORITY_ENFORCE, "THREAD_SETTINGS_PRIORITY_ENFORCE"},
};

}  // namespace

// Writes one complete element named tag_name. It returns nothing, so the policies below look at
// dst->failed after calling it.
void DDS_ThreadSettings_save(const char *tag_name, const DDS_ThreadSettings_t *value, QEXXMLSaveContext *dst) {
  const char *const METHOD = "DDS_ThreadSettings_save";
  if (!DDS_QosPolicy_save_openI(METHOD, tag_name == nullptr || value == nullptr || dst == nullptr,
                                "tag_name == (0) || value == (0) || dst == (0)", tag_name, dst)) {
    return;
  }
  // The value tag is opened and closed by separate calls so that the flag names can be written
  // piece by piece between them.
  DDS_XMLHelper_save_tag("mask", DDS_XML_TAG_VALUE_OPEN, dst);
  // Tracks whether a separator is due. With the STDIO and PRIORITY_ENFORCE bits set, the text is
  // "THREAD_SETTINGS_STDIO | THREAD_SETTINGS_PRIORITY_ENFORCE"; a mask of 0 leaves the element
  // empty.
  bool first = true;
  for (const MaskBit &m : kMaskBits) {
    if ((value->mask & m.bit) == 0) continue;
    DDS_XMLHelper_save_freeform(dst, "%s%s", first ? "" : " | ", m.name);
    first = false;
  }
  DDS_XMLHelper_save_tag("mask", DDS_XML_TAG_VALUE_CLOSE, dst);
  DDS_XMLHelper_save_long("priority", value->priority, dst);
  DDS_XMLHelper_save_long("stack_size", value->stack_size, dst);
  DDS_XMLHelper_save_long_seq("cpu_list", &value->cpu_list, dst);
  // A rotation that cannot be saved ends the function here, before the closing tag is written.
  if (!DDS_QosPolicy_save_enumI(METHOD, tag_name, "cpu_rotation", value->cpu_rotation, kRotationNames, dst)) return;
  DDS_QosPolicy_save_closeI(tag_name, dst);
}

// The unnamed second parameter is the base and is ignored: the policy is written whole, and
// comparing it with a base is left to the caller.
void DDS_ReceiverPoolQosPolicy_save(const DDS_ReceiverPoolQosPolicy *self, const DDS_ReceiverPoolQosPolicy *,
                                    QEXXMLSaveContext *dst) {
  const char *const TAG = "receiver_pool";
  // The null test is evaluated here and its result handed to the helper. self is not dereferenced
  // until the helper has returned true.
  if (!DDS_QosPolicy_save_openI("DDS_ReceiverPoolQosPolicy_save", self == nullptr || dst == nullptr,
                                "(self == (0) || dst == (0))", TAG, dst)) {
    return;
  }
  DDS_ThreadSettings_save("thread", &self->thread, dst);
  // This flag is the only sign that the nested thread element failed. Stopping here avoids adding
  // more fields after incomplete output.
  if (dst->failed) return;
  DDS_XMLHelper_save_long("buffer_size", self->buffer_size, dst);
  DDS_XMLHelper_save_long("buffer_alignment", self->buffer_alignment, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}

void DDS_EventQosPolicy_save(const DDS_EventQosPolicy *self, const DDS_EventQosPolicy *, QEXXMLSaveContext *dst) {
  const char *const TAG = "event";
  if (!DDS_QosPolicy_save_openI("DDS_EventQosPolicy_save", self == nullptr || dst == nullptr,
                                "(self == ((void *)0) || dst == ((void *)0))", TAG, dst)) {
    return;
  }
  DDS_ThreadSettings_save("thread", &self->thread, dst);
  // Checked before the event's own fields for the same reason as in the receiver pool.
  if (dst->failed) return;
  DDS_XMLHelper_save_long("initial_count", self->initial_count, dst);
  // The upper limit goes through save_length, while the initial count is saved as a plain long.
  // The database policy does likewise for its weak references.
  DDS_XMLHelper_save_length("max_count", self->max_count, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}

void DDS_DatabaseQosPolicy_save(const DDS_DatabaseQosPolicy *self, const DDS_DatabaseQosPolicy *,
                                QEXXMLSaveContext *dst) {
  const char *const TAG = "database";
  if (!DDS_QosPolicy_save_openI("DDS_DatabaseQosPolicy_save", self == nullptr || dst == nullptr,
                                "(self == ((void *)0) || dst == ((void *)0))", TAG, dst)) {
    return;
  }
  DDS_ThreadSettings_save("thread", &self->thread, dst);
  // Nothing past the thread element is written once that element has failed, including the closing
  // tag.
  if (dst->failed) return;
  DDS_Duration_save("shutdown_timeout", &self->shutdown_timeout, dst);
  DDS_Duration_save("cleanup_period", &self->cleanup_period, dst);
  DDS_Duration_save("shutdown_cleanup_period", &self->shutdown_cleanup_period, dst);
  DDS_XMLHelper_save_long("initial_records", self->initial_records, dst);
  DDS_XMLHelper_save_long("max_skiplist_level", self->max_skiplist_level, dst);
  DDS_XMLHelper_save_length("max_weak_references", self->max_weak_references, dst);
  DDS_XMLHelper_save_long("initial_weak_references", self->initial_weak_references, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}

// DDS_SubscriberQos_save calls this only without a base or when the policy differs from it; the
// base itself is not looked at. There is no nested thread element, so dst->failed needs no check
// midway.
void DDS_ExclusiveAreaQosPolicy_save(const DDS_ExclusiveAreaQosPolicy *self, const DDS_ExclusiveAreaQosPolicy *,
                                     QEXXMLSaveContext *dst) {
  const char *const TAG = "exclusive_area";
  if (!DDS_QosPolicy_save_openI("DDS_ExclusiveAreaQosPolicy_save", self == nullptr || dst == nullptr,
                                "(self == (0) || dst == (0))", TAG, dst)) {
    return;
  }
  DDS_XMLHelper_save_bool("use_shared_exclusive_area", self->use_shared_exclusive_area, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}
