// The internal operations of the virtual-subscription sample sequence.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_virtual_subscription.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_VirtualSubscriptionBuiltinTopicDataSeq);
