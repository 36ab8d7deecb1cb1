// The internal side of a data writer's matched-reader queries: its presentation writer and what
// the type plug-in returned for it.
#pragma once

#include <cstdint>

#include "api/pubsub/data_writer.h"
#include "korvane/dds_data_writer_matched.h"
#include "korvane/dds_subscription_builtin_topic.h"
#include "platform/log.h"
#include "rtps/guid.h"

struct DDS_DomainParticipant;

// The writer's presentation writer; no checks.
PRESPsWriter *DDS_DataWriter_get_presentation_writerI(DDS_DataWriter *self);
// What the type plug-in returned for the writer (null before enable); no checks.
void *DDS_DataWriter_get_endpoint_dataI(DDS_DataWriter *self);

// A matched endpoint's handle as its GUID: each group of four octets is a big-endian word.
MIGRtpsGuid DDS_InstanceHandle_to_guidI(const DDS_InstanceHandle_t *handle);
// What participant's publish/subscribe service keeps of the remote reader readerGuid, into data;
// with localWriterGuid (may be null) the reader must be matched with that writer. The buffers are
// bounded by the participant's limits for readers (user data, property list) and subscribers
// (group data), its topic-data limit and 255 characters for the names; key, participant_key and
// subscriber_key come from readerGuid. *failReason gets the service's fail reason when the
// look-up itself fails (0x020D1008 for a pair not matched), and each failure is logged under
// method ("ERROR: Failed to get %s" with "subscription_data" at lookupFailureLevel, warning by
// default, when the look-up fails); the result is OK or the failure's code.
DDS_ReturnCode_t DDS_SubscriptionBuiltinTopicData_from_remote_readerI(DDS_SubscriptionBuiltinTopicData *data,
                                                                     DDS_DomainParticipant *participant,
                                                                     const MIGRtpsGuid *localWriterGuid,
                                                                     const MIGRtpsGuid *readerGuid, int *failReason,
                                                                     const char *method, uint32_t submodule,
                                                                     uint32_t lookupFailureLevel = QEXLog_LEVEL_WARNING);
