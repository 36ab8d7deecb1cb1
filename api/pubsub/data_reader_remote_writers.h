// Internal operations of a data reader towards its matched writers, and the look-up of a remote
// writer's publication data that the reader and its participant share.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_data_reader_remote_writers.h"
#include "platform/log.h"
#include "rtps/guid.h"

// Acknowledges every sample the application has read, with the response data (may be null).
DDS_ReturnCode_t DDS_DataReader_acknowledge_allI(DDS_DataReader *self, const DDS_AckResponseData_t *response_data);

// Fills data with what the participant's publish/subscribe service keeps of the remote writer
// writerGuid: as matched with the local reader localReaderGuid, or as discovered when that is
// null. The buffers are bounded by the participant's limits for writers (user data, property
// list) and publishers (group data), its topic-data and locator-filter limits and 255 characters
// for the names; key, participant_key and publisher_key come from writerGuid. *failReason gets
// the service's fail reason when the look-up itself fails (0x020D1008 for a pair not matched),
// and each failure is logged under method ("ERROR: Failed to get %s" with "publication_data" at
// lookupFailureLevel, warning by default, when the look-up fails); the result is OK or the
// failure's code.
DDS_ReturnCode_t DDS_PublicationBuiltinTopicData_from_remote_writerI(DDS_PublicationBuiltinTopicData *data,
                                                                    DDS_DomainParticipant *participant,
                                                                    const MIGRtpsGuid *localReaderGuid,
                                                                    const MIGRtpsGuid *writerGuid, int *failReason,
                                                                    const char *method, uint32_t submodule,
                                                                    uint32_t lookupFailureLevel = QEXLog_LEVEL_WARNING);
