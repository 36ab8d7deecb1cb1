// The multi-channel policy of a data writer (each sample goes only to the channels whose filter
// expression it passes) and the locator-filter policy, the same information as a reader sees it
// for a remote writer.
#pragma once

#include "korvane/dds_channel_settings.h"
#include "korvane/dds_locator_filter.h"
#include "korvane/dds_types.h"

// No channels and the constant string-match filter name; what the policy held is not released
// (for memory not yet initialized). A null policy is logged ("!bad parameter").
void DDS_MultiChannelQosPolicy_initialize(DDS_MultiChannelQosPolicy *self);
// The same defaults.
void DDS_MultiChannelQosPolicy_get_default(DDS_MultiChannelQosPolicy *self);
// Releases an owned filter name (a built-in constant stays), then the channels: an owning
// sequence is finalized, a borrowing one re-initialized.
void DDS_MultiChannelQosPolicy_finalize(DDS_MultiChannelQosPolicy *self);
// The filter name (kept when both are equal texts, else replaced by a heap copy of the source's,
// constants included; a null source name leaves self's), then the channels. Null for a null
// argument or a failed copy.
DDS_MultiChannelQosPolicy *DDS_MultiChannelQosPolicy_copy(DDS_MultiChannelQosPolicy *self,
                                                          const DDS_MultiChannelQosPolicy *src);
// Both null: true; one null: false; the names are compared as texts only when both are present;
// then the channels in order.
DDS_Boolean DDS_MultiChannelQosPolicy_equals(const DDS_MultiChannelQosPolicy *left,
                                             const DDS_MultiChannelQosPolicy *right);

// No filters, no filter name; what the policy held is not released.
void DDS_LocatorFilterQosPolicy_initialize(DDS_LocatorFilterQosPolicy *self);
void DDS_LocatorFilterQosPolicy_get_default(DDS_LocatorFilterQosPolicy *self);
// As the multi-channel policy's, on the filters.
void DDS_LocatorFilterQosPolicy_finalize(DDS_LocatorFilterQosPolicy *self);
DDS_LocatorFilterQosPolicy *DDS_LocatorFilterQosPolicy_copy(DDS_LocatorFilterQosPolicy *self,
                                                            const DDS_LocatorFilterQosPolicy *src);
DDS_Boolean DDS_LocatorFilterQosPolicy_equals(const DDS_LocatorFilterQosPolicy *left,
                                              const DDS_LocatorFilterQosPolicy *right);
