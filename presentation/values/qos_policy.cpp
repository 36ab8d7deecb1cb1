#include "presentation/values/qos_policy.h"

#include <cstring>

#include "containers/ordered_data_type.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

int compareInt(int32_t a, int32_t b) { return REDAOrderedDataType_compareInt(&a, &b); }

// The 32-bit difference, wrapping.
int difference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int compareTime(const QEXNtpTime &a, const QEXNtpTime &b) { return QEXNtpTime_compare(a, b); }

}  // namespace

int PRESDestinationOrderQosPolicy_compare(const PRESDestinationOrderQosPolicy *left,
                                          const PRESDestinationOrderQosPolicy *right) {
  int c = compareInt(left->kind, right->kind);
  if (c == 0) c = compareInt(left->scope, right->scope);
  if (c == 0) c = compareTime(left->sourceTimestampTolerance, right->sourceTimestampTolerance);
  return c;
}

int PRESDurabilityQosPolicy_compare(const PRESDurabilityQosPolicy *left, const PRESDurabilityQosPolicy *right) {
  int c = compareInt(left->kind, right->kind);
  return c != 0 ? c : difference(left->direct_communication, right->direct_communication);
}

int PRESHistoryQosPolicy_compare(const PRESHistoryQosPolicy *left, const PRESHistoryQosPolicy *right) {
  int c = compareInt(left->kind, right->kind);
  if (c == 0) c = compareInt(left->depth, right->depth);
  if (c == 0) c = compareInt(left->refilter, right->refilter);
  return c;
}

int PRESResourceLimitsQosPolicy_compare(const PRESResourceLimitsQosPolicy *left,
                                        const PRESResourceLimitsQosPolicy *right) {
  const int32_t l[] = {left->initialSamples,   left->maxSamples,         left->sampleIncrement,
                       left->initialInstances, left->maxInstances,       left->instanceIncrement,
                       left->maxSamplesPerInstance, left->instanceHashBuckets};
  const int32_t r[] = {right->initialSamples,   right->maxSamples,         right->sampleIncrement,
                       right->initialInstances, right->maxInstances,       right->instanceIncrement,
                       right->maxSamplesPerInstance, right->instanceHashBuckets};
  for (size_t i = 0; i < sizeof(l) / sizeof(l[0]); ++i) {
    int c = compareInt(l[i], r[i]);
    if (c != 0) {
      return c;
    }
  }
  return 0;
}

int PRESDurabilityServiceQosPolicy_compare(const PRESDurabilityServiceQosPolicy *left,
                                           const PRESDurabilityServiceQosPolicy *right) {
  int c = compareTime(left->serviceCleanupDelay, right->serviceCleanupDelay);
  if (c == 0) c = PRESHistoryQosPolicy_compare(&left->history, &right->history);
  if (c == 0) c = PRESResourceLimitsQosPolicy_compare(&left->resourceLimits, &right->resourceLimits);
  return c;
}

int PRESLivelinessQosPolicy_compare(const PRESLivelinessQosPolicy *left, const PRESLivelinessQosPolicy *right) {
  int c = compareInt(left->kind, right->kind);
  if (c == 0) c = compareTime(left->leaseDuration, right->leaseDuration);
  if (c == 0) c = compareInt(left->assertionsPerLeaseDuration, right->assertionsPerLeaseDuration);
  return c;
}

int PRESOwnershipQosPolicy_compare(const PRESOwnershipQosPolicy *left, const PRESOwnershipQosPolicy *right) {
  return compareInt(left->kind, right->kind);
}

int PRESPresentationQosPolicy_compare(const PRESPresentationQosPolicy *left, const PRESPresentationQosPolicy *right) {
  int c = compareInt(left->accessScope, right->accessScope);
  if (c == 0) c = difference(left->coherentAccess, right->coherentAccess);
  if (c == 0) c = difference(left->orderedAccess, right->orderedAccess);
  return c;
}

int PRESServiceQosPolicy_compare(const PRESServiceQosPolicy *left, const PRESServiceQosPolicy *right) {
  return compareInt(left->kind, right->kind);
}

int PRESTopicQueryPublicationProperty_compare(const PRESTopicQueryPublicationProperty *left,
                                              const PRESTopicQueryPublicationProperty *right) {
  int c = difference(left->enable, right->enable);
  return c != 0 ? c : compareInt(left->sessionDepth, right->sessionDepth);
}

int PRESTypeConsistencyEnforcementQosPolicy_compare(const PRESTypeConsistencyEnforcementQosPolicy *left,
                                                    const PRESTypeConsistencyEnforcementQosPolicy *right) {
  return compareInt(left->kind, right->kind);
}

int PRESSequenceEndpointGroup_compare(const PRESSequenceEndpointGroup *left, const PRESSequenceEndpointGroup *right) {
  PRES_precondition(SUB, "PRESSequenceEndpointGroup_compare", left == nullptr || right == nullptr,
                    "left == ((void *)0) || right == ((void *)0)", return -1);
  if (left->length != right->length) {
    return left->length > right->length ? 1 : -1;
  }
  for (uint32_t i = 0; i < left->length; ++i) {
    const PRESEndpointGroup &l = left->buffer[i];
    const PRESEndpointGroup &r = right->buffer[i];
    int c = strcmp(l.role_name != nullptr ? l.role_name : "", r.role_name != nullptr ? r.role_name : "");
    if (c != 0) {
      return c;
    }
    if (l.quorum_count != r.quorum_count) {
      return l.quorum_count > r.quorum_count ? 1 : -1;
    }
  }
  return 0;
}

bool PRESSequenceEndpointGroup_copy(PRESSequenceEndpointGroup *toSeq, const PRESSequenceEndpointGroup *fromSeq) {
  static const char *const METHOD = "PRESSequenceEndpointGroup_copy";
  PRES_precondition(SUB, METHOD, toSeq == nullptr || fromSeq == nullptr, "toSeq == ((void *)0) || fromSeq == ((void *)0)",
                    return false);
  PRES_precondition(
      SUB, METHOD,
      (fromSeq->length > 0 && fromSeq->buffer == nullptr) || (fromSeq->length > 0 && toSeq->buffer == nullptr) ||
          (fromSeq->_string_length > 0 && (fromSeq->_string_buffer == nullptr || toSeq->_string_buffer == nullptr)) ||
          (fromSeq->_string_length > toSeq->_string_maximum) || fromSeq->length > toSeq->maximum,
      "(fromSeq->length > 0 && fromSeq->buffer == ((void *)0)) || (fromSeq->length > 0 && toSeq->buffer == ((void "
      "*)0)) || (fromSeq->_string_length > 0 && (fromSeq->_string_buffer == ((void *)0) || toSeq->_string_buffer == "
      "((void *)0))) || (fromSeq->_string_length > toSeq->_string_maximum) || fromSeq->length > toSeq->maximum",
      return false);
  // The source's string length can understate what its names need (a list built over strings
  // kept elsewhere says 0), so the room is measured from the names themselves.
  uint64_t needed = 0;
  for (uint32_t i = 0; i < fromSeq->length; ++i) {
    const char *name = fromSeq->buffer[i].role_name;
    needed += (name != nullptr ? strlen(name) : 0) + 1;
  }
  if (needed > 0 && (toSeq->_string_buffer == nullptr || needed > toSeq->_string_maximum)) {
    PRES_logError(SUB, METHOD, &PRESLog_STRING_SPACE_EXCEEDED_dd, static_cast<int>(needed),
                  static_cast<int>(toSeq->_string_buffer == nullptr ? 0 : toSeq->_string_maximum));
    return false;
  }
  toSeq->length = 0;
  toSeq->_string_length = 0;
  for (uint32_t i = 0; i < fromSeq->length; ++i) {
    const char *name = fromSeq->buffer[i].role_name != nullptr ? fromSeq->buffer[i].role_name : "";
    const size_t n = strlen(name) + 1;
    char *where = toSeq->_string_buffer + toSeq->_string_length;
    memcpy(where, name, n);
    toSeq->buffer[i].role_name = where;
    toSeq->_string_length += static_cast<uint32_t>(n);
    toSeq->buffer[i].quorum_count = fromSeq->buffer[i].quorum_count;
    ++toSeq->length;
  }
  return true;
}

int PRESAvailabilityQosPolicy_compare(const PRESAvailabilityQosPolicy *left, const PRESAvailabilityQosPolicy *right) {
  PRES_precondition(SUB, "PRESAvailabilityQosPolicy_compare", left == nullptr || right == nullptr,
                    "left == ((void *)0) || right == ((void *)0)", return -1);
  if (left->enable_required_subscriptions != right->enable_required_subscriptions) {
    return left->enable_required_subscriptions > right->enable_required_subscriptions ? 1 : -1;
  }
  int c = compareTime(left->max_data_availability_waiting_time, right->max_data_availability_waiting_time);
  if (c == 0) {
    c = compareTime(left->max_endpoint_availability_waiting_time, right->max_endpoint_availability_waiting_time);
  }
  if (c == 0) {
    c = PRESSequenceEndpointGroup_compare(&left->required_matched_endpoint_groups,
                                          &right->required_matched_endpoint_groups);
  }
  return c;
}

bool PRESAvailabilityQosPolicy_copy(PRESAvailabilityQosPolicy *out, const PRESAvailabilityQosPolicy *in) {
  PRES_precondition(SUB, "PRESAvailabilityQosPolicy_copy", out == nullptr || in == nullptr,
                    "out == ((void *)0) || in == ((void *)0)", return false);
  out->enable_required_subscriptions = in->enable_required_subscriptions;
  out->max_data_availability_waiting_time = in->max_data_availability_waiting_time;
  out->max_endpoint_availability_waiting_time = in->max_endpoint_availability_waiting_time;
  return PRESSequenceEndpointGroup_copy(&out->required_matched_endpoint_groups, &in->required_matched_endpoint_groups);
}
