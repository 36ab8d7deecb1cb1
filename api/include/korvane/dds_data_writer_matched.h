// What a data writer knows of the readers it is matched with: their instance handles, one
// reader's subscription data and its participant's data, the locators the writer currently sends
// to, and the writer's protocol statistics toward one matched reader or one locator.
#pragma once

#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_protocol_status.h"
#include "korvane/dds_types.h"

struct DDS_DataWriter;
struct DDS_SubscriptionBuiltinTopicData;
struct DDS_ParticipantBuiltinTopicData;

// The handles of the matched readers. A sequence that owns its buffer grows to hold them all; a
// loaned one that is too short gets what fits and OUT_OF_RESOURCES. NOT_ENABLED before enable.
DDS_ReturnCode_t DDS_DataWriter_get_matched_subscriptions(DDS_DataWriter *self,
                                                          DDS_InstanceHandleSeq *subscription_handles);
// One matched reader's announced data; PRECONDITION_NOT_MET for a reader not matched with self.
DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_data(DDS_DataWriter *self,
                                                              DDS_SubscriptionBuiltinTopicData *subscription_data,
                                                              const DDS_InstanceHandle_t *subscription_handle);
// The data of the participant a matched reader belongs to.
DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_participant_data(
    DDS_DataWriter *self, DDS_ParticipantBuiltinTopicData *participant_data,
    const DDS_InstanceHandle_t *subscription_handle);
// The locators the writer's protocol sends to now; length 0 when there is none. As for the
// handles, a loaned sequence that is too short gets what fits and OUT_OF_RESOURCES.
DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_locators(DDS_DataWriter *self, DDS_LocatorSeq *locators);

// The writer's protocol statistics toward one matched reader or one locator. The plain getters
// consume the changes; the _ex getters do so when clear_change is set. The T setters are for tests
// and tools. None needs an enabled writer.
DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_datawriter_protocol_status(
    DDS_DataWriter *self, DDS_DataWriterProtocolStatus *status, const DDS_InstanceHandle_t *subscription_handle);
DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_ex(
    DDS_DataWriter *self, DDS_DataWriterProtocolStatus *status, const DDS_InstanceHandle_t *subscription_handle,
    DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataWriter_set_matched_subscription_datawriter_protocol_statusT(
    DDS_DataWriter *self, const DDS_DataWriterProtocolStatus *status, const DDS_InstanceHandle_t *subscription_handle);
DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_by_locator(
    DDS_DataWriter *self, DDS_DataWriterProtocolStatus *status, const DDS_Locator_t *locator);
DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_by_locator_ex(
    DDS_DataWriter *self, DDS_DataWriterProtocolStatus *status, const DDS_Locator_t *locator,
    DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataWriter_set_matched_subscription_datawriter_protocol_status_by_locatorT(
    DDS_DataWriter *self, const DDS_DataWriterProtocolStatus *status, const DDS_Locator_t *locator);
