/*
 * Gives the asynchronous publisher policy its defaults, copying, comparison and release, and
 * converts it to and from its presentation-layer twin. The switches and the blocking kind are
 * handled one by one, while the three nested thread settings are mostly walked through two tables
 * of member pointers that must stay in step. The constructor and destructor delegate to initialize
 * and finalize, so C-style and C++ callers get the same state. The conversions carry on after a
 * failure and report it in the return code, so a failed call can leave the target partly
 * converted.
 */
#include "api/base/api_log.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/thread_settings_conversions.h"

namespace {

// Passed to the log and parameter checks here as the submodule they report under.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// The three thread settings in member order.
constexpr DDS_ThreadSettings_t DDS_AsynchronousPublisherQosPolicy::*kThreads[] = {
    &DDS_AsynchronousPublisherQosPolicy::thread,
    &DDS_AsynchronousPublisherQosPolicy::asynchronous_batch_thread,
    &DDS_AsynchronousPublisherQosPolicy::topic_query_publication_thread,
};
// Must list the members in the same order as kThreads: the conversions use one index for both
// tables, so a swapped entry would send one thread's settings to another. A new entry also needs
// the loop bound of 3 raised in both conversions.
constexpr PRESThreadSettings PRESAsynchronousPublisherQosPolicy::*kTwinThreads[] = {
    &PRESAsynchronousPublisherQosPolicy::thread,
    &PRESAsynchronousPublisherQosPolicy::asynchronousBatchThread,
    &PRESAsynchronousPublisherQosPolicy::topicQueryPublicationThread,
};

// The two blocking kinds the conversions let through, in either direction; other values are
// reported as a bad parameter.
bool isBlockingKind(DDS_Long kind) { return kind == DDS_SEMAPHORE_BLOCKING_KIND || kind == DDS_SPIN_BLOCKING_KIND; }

// Compares with DDS_BOOLEAN_TRUE exactly, so a different nonzero value becomes 0.
int32_t flagOf(DDS_Boolean value) { return value == DDS_BOOLEAN_TRUE ? 1 : 0; }
// The reverse is as strict: a flag of 2 reads as false.
DDS_Boolean booleanOf(int32_t flag) { return flag == 1 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE; }

}  // namespace

DDS_AsynchronousPublisherQosPolicy::DDS_AsynchronousPublisherQosPolicy() {
  DDS_AsynchronousPublisherQosPolicy_initialize(this);
}

DDS_AsynchronousPublisherQosPolicy::~DDS_AsynchronousPublisherQosPolicy() {
  DDS_AsynchronousPublisherQosPolicy_finalize(this);
}

// Sets every field, so it can run on raw storage as well as from the constructor. A null self is
// logged and ignored through the return passed to the check.
void DDS_AsynchronousPublisherQosPolicy_initialize(DDS_AsynchronousPublisherQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_AsynchronousPublisherQosPolicy_initialize", self == nullptr, "self", return);
  self->disable_asynchronous_write = DDS_BOOLEAN_FALSE;
  self->disable_asynchronous_batch = DDS_BOOLEAN_FALSE;
  self->asynchronous_batch_blocking_kind = DDS_SEMAPHORE_BLOCKING_KIND;
  self->disable_topic_query_publication = DDS_BOOLEAN_FALSE;
  for (auto member : kThreads) DDS_ThreadSettings_t_initialize(&(self->*member));
}

void DDS_AsynchronousPublisherQosPolicy_get_default(DDS_AsynchronousPublisherQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_AsynchronousPublisherQosPolicy_get_default", self == nullptr, "self", return);
  DDS_AsynchronousPublisherQosPolicy_initialize(self);
}

// Only the thread settings are finalized; the switches and the blocking kind are plain values and
// keep what they held.
void DDS_AsynchronousPublisherQosPolicy_finalize(DDS_AsynchronousPublisherQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_AsynchronousPublisherQosPolicy_finalize", self == nullptr, "self", return);
  for (auto member : kThreads) DDS_ThreadSettings_t_finalize(&(self->*member));
}

// Returns self on success and null on failure. The plain fields are stored before the thread
// settings, so a failure in the second thread copy leaves self with the new switches, the new
// first thread and the old remaining threads.
DDS_AsynchronousPublisherQosPolicy *DDS_AsynchronousPublisherQosPolicy_copy(
    DDS_AsynchronousPublisherQosPolicy *self, const DDS_AsynchronousPublisherQosPolicy *src) {
  static const char *const METHOD = "DDS_AsynchronousPublisherQosPolicy_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return nullptr);
  // Copying onto itself ends here, before any thread settings are copied over themselves.
  if (self == src) return self;
  self->disable_asynchronous_write = src->disable_asynchronous_write;
  self->disable_asynchronous_batch = src->disable_asynchronous_batch;
  self->asynchronous_batch_blocking_kind = src->asynchronous_batch_blocking_kind;
  self->disable_topic_query_publication = src->disable_topic_query_publication;
  for (auto member : kThreads) {
    if (DDS_ThreadSettings_t_copy(&(self->*member), &(src->*member)) == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "thread_settings");
      return nullptr;
    }
  }
  return self;
}

// A null on either side gives false, even when both are null. The chain stops at the first
// difference, and a field added to the policy must be added here too, since nothing walks the
// members automatically.
DDS_Boolean DDS_AsynchronousPublisherQosPolicy_equals(const DDS_AsynchronousPublisherQosPolicy *left,
                                                      const DDS_AsynchronousPublisherQosPolicy *right) {
  if (left == nullptr || right == nullptr) return DDS_BOOLEAN_FALSE;
  const bool equal =
      left->disable_asynchronous_write == right->disable_asynchronous_write &&
      DDS_ThreadSettings_is_equal(&left->thread, &right->thread) &&
      left->disable_asynchronous_batch == right->disable_asynchronous_batch &&
      DDS_ThreadSettings_is_equal(&left->asynchronous_batch_thread, &right->asynchronous_batch_thread) &&
      left->asynchronous_batch_blocking_kind == right->asynchronous_batch_blocking_kind &&
      left->disable_topic_query_publication == right->disable_topic_query_publication &&
      DDS_ThreadSettings_is_equal(&left->topic_query_publication_thread, &right->topic_query_publication_thread);
  return equal ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Both pointers must be valid, as neither is checked here. OK means every field was converted.
DDS_ReturnCode_t DDS_AsynchronousPublisherQosPolicy_to_presentation_qos_policy(
    const DDS_AsynchronousPublisherQosPolicy *self, PRESAsynchronousPublisherQosPolicy *dst) {
  static const char *const METHOD = "AsynchronousPublisherQosPolicy_to_presentation_qos_policy";
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  dst->disableAsynchronousWrite = flagOf(self->disable_asynchronous_write);
  dst->disableAsynchronousBatch = flagOf(self->disable_asynchronous_batch);
  dst->disableTopicQueryPublication = flagOf(self->disable_topic_query_publication);
  for (size_t i = 0; i < 3; ++i) {
    const DDS_ReturnCode_t rc = DDS_ThreadSettings_to_presentation_qos_policy(&(self->*kThreads[i]), &(dst->*kTwinThreads[i]));
    // Keeps the code of the first failing thread but still converts the rest: if threads 0 and 2
    // fail, the code of thread 0 stays.
    if (rc != DDS_RETCODE_OK && result == DDS_RETCODE_OK) result = rc;
  }
  // An unknown kind is not stored, so dst keeps its previous value, and BAD_PARAMETER replaces any
  // code a thread conversion left in result.
  if (isBlockingKind(self->asynchronous_batch_blocking_kind)) {
    dst->asynchronousBatchBlockingKind = self->asynchronous_batch_blocking_kind;
  } else {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "blocking kind (unknown kind)");
    result = DDS_RETCODE_BAD_PARAMETER;
  }
  return result;
}

// Mirrors the conversion above with the same failure rules: all three threads are tried, and the
// first failure is remembered.
DDS_ReturnCode_t DDS_AsynchronousPublisherQosPolicy_from_presentation_qos_policy(
    DDS_AsynchronousPublisherQosPolicy *self, const PRESAsynchronousPublisherQosPolicy *src) {
  static const char *const METHOD = "AsynchronousPublisherQosPolicy_from_presentation_qos_policy";
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  self->disable_asynchronous_write = booleanOf(src->disableAsynchronousWrite);
  self->disable_asynchronous_batch = booleanOf(src->disableAsynchronousBatch);
  self->disable_topic_query_publication = booleanOf(src->disableTopicQueryPublication);
  for (size_t i = 0; i < 3; ++i) {
    const DDS_ReturnCode_t rc =
        DDS_ThreadSettings_from_presentation_qos_policy(&(self->*kThreads[i]), &(src->*kTwinThreads[i]));
    if (rc != DDS_RETCODE_OK && result == DDS_RETCODE_OK) result = rc;
  }
  // The kind is checked before the cast so that self never receives an enumerator outside the two
  // known ones; on an unknown kind it keeps the old value.
  if (isBlockingKind(src->asynchronousBatchBlockingKind)) {
    self->asynchronous_batch_blocking_kind = static_cast<DDS_ThreadBlockingKind>(src->asynchronousBatchBlockingKind);
  } else {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "blocking kind (unknown kind)");
    result = DDS_RETCODE_BAD_PARAMETER;
  }
  return result;
}
