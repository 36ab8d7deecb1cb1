/*
 * Defines the sequence operations for virtual-subscription samples from the shared template.
 */
#include "api/seq/virtual_subscription_seq.h"

DDS_SEQUENCE_DEFINE(DDS_VirtualSubscriptionBuiltinTopicDataSeq);
