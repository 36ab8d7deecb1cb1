// The write parameters at the boundary to the presentation writer and to the reader's sample
// information.
#pragma once

#include "korvane/dds_write_params.h"
#include "platform/ntp_time.h"
#include "presentation/values/value_types.h"
#include "presentation/writer/ps_writer.h"

// The parameters of a write that asks for nothing: no time stamp, cookie, handle or locators,
// priority 0, no flush, unknown identities (zero GUID, unknown sequence number), no flags and
// zero GUIDs.
void DDS_WriteParams_reset_presentation_paramsI(PRESPsWriterWriteParams *dst);
// Fills dst from the record: the related identity (GUID as words), the record's own handle (by
// address), the source time stamp as core time in timestamp (none when its seconds are
// negative), the cookie described in cookie without a copy, priority, reserved_boolean as the
// flush-on-write flag, flag, and the four GUIDs (reserved_guid as the topic-query GUID). The
// identity is not converted: the writer hands a non-automatic one to the presentation writer
// itself. dst points into the record, timestamp and cookie while it is in use.
void DDS_WriteParams_to_presentation_params(DDS_WriteParams_t *self, PRESPsWriterWriteParams *dst,
                                            QEXNtpTime *timestamp, PRESSequenceOctet *cookie);
// After a successful write, when replace_auto is set: the identity the presentation writer used.
void DDS_WriteParams_resolve_auto(DDS_WriteParams_t *self, const PRESPsWriterWriteParams *src);
// A default sample information filled from the record: the identity as both the publication
// pair and the sample's identity, the related identity, time stamp, handle, flag and GUIDs.
void DDS_WriteParams_to_pres_sample_info(const DDS_WriteParams_t *self, DDS_SampleInfo *info);
// The record's identities, time stamp, handle, flag and GUIDs from a received sample's
// information; replace_auto, cookie, priority and reserved_boolean keep their values.
void DDS_WriteParams_from_sample_info(DDS_WriteParams_t *self, const DDS_SampleInfo *info);
