/*
 * Compares two type-support settings member by member, with the plug-in data matched by address
 * and not by content.
 */
#include "presentation/values/endpoint_qos_policy.h"

int PRESTypeSupportQosPolicy_equals(const PRESTypeSupportQosPolicy *left, const PRESTypeSupportQosPolicy *right) {
  if (left == nullptr || right == nullptr) return left == right ? 1 : 0;
  return left->pluginData == right->pluginData && left->cdrPaddingKind == right->cdrPaddingKind ? 1 : 0;
}
