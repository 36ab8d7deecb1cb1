// The internal partners of the writer's acknowledgment waits: waking the waits early, and the
// writer history's durable subscription records.
#pragma once

#include "korvane/dds_data_writer_acknowledgments.h"

struct WriterHistoryDurableSubscription;

// Wakes, as a satisfied wait, every thread in DDS_DataWriter_wait_for_acknowledgments on self.
DDS_ReturnCode_t DDS_DataWriter_unblock_wait_for_acknowledgmentsI(DDS_DataWriter *self);
// Wakes only the waits for the sample of identity.
DDS_ReturnCode_t DDS_DataWriter_unblock_wait_for_sample_acknowledgmentI(DDS_DataWriter *self,
                                                                        const DDS_SampleIdentity_t *identity);
// The writer history's record of the durable subscription named dur_sub_name, or null (logged).
WriterHistoryDurableSubscription *DDS_DataWriter_get_durable_subscription_infoI(DDS_DataWriter *self,
                                                                                const char *dur_sub_name);
// Stores the record in the writer history; the writer need not be enabled.
DDS_ReturnCode_t DDS_DataWriter_set_durable_subscription_infoI(DDS_DataWriter *self,
                                                               WriterHistoryDurableSubscription *dur_sub);
