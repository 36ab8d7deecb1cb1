// The cache and protocol statuses to and from the presentation layer's records. The presentation
// counters are unsigned 64-bit and cross bit for bit; the arguments are not checked.
#pragma once

#include "korvane/dds_protocol_status.h"
#include "presentation/reader/reader_status.h"
#include "presentation/writer/writer_status.h"

// The presentation cache statuses hold the sample count first, then its peak.
void DDS_DataReaderCacheStatus_from_presentation_status(DDS_DataReaderCacheStatus *self,
                                                        const PRESPsDataReaderCacheStatus *presentation);
// Writes the two counts only.
void DDS_DataReaderCacheStatus_to_presentation_status(const DDS_DataReaderCacheStatus *self,
                                                      PRESPsDataReaderCacheStatus *presentation);
void DDS_DataWriterCacheStatus_from_presentation_status(DDS_DataWriterCacheStatus *self,
                                                        const PRESPsDataWriterCacheStatus *presentation);
void DDS_DataWriterCacheStatus_to_presentation_status(const DDS_DataWriterCacheStatus *self,
                                                      PRESPsDataWriterCacheStatus *presentation);

// The whole reader: the filtered counts are the sums of the store's two filtered sets (the
// protocol's own filtered counters are not read); the sequence numbers are unknown and the
// uncommitted count 0. Back: the protocol counters take every count (the filtered ones included)
// and the store's part is zeroed; sequence numbers and the uncommitted count are not written.
void DDS_DataReaderProtocolStatus_from_presentation_status(DDS_DataReaderProtocolStatus *self,
                                                           const PRESDataReaderProtocolStatus *presentation);
void DDS_DataReaderProtocolStatus_to_presentation_status(const DDS_DataReaderProtocolStatus *self,
                                                         PRESDataReaderProtocolStatus *presentation);
// One matched publication: no filtered counts (0 here, not written back), its own sequence numbers
// and uncommitted count.
void DDS_DataReaderProtocolStatus_from_presentation_matched_status(
    DDS_DataReaderProtocolStatus *self, const PRESMatchedPublicationProtocolStatus *presentation);
void DDS_DataReaderProtocolStatus_to_presentation_matched_status(const DDS_DataReaderProtocolStatus *self,
                                                                 PRESMatchedPublicationProtocolStatus *presentation);

// The whole writer: every field; the first unacknowledging subscription's GUID words become the
// handle's octets, most significant first, valid when any word is non-zero. Back, a handle that is
// not valid gives the zero GUID.
void DDS_DataWriterProtocolStatus_from_presentation_status(DDS_DataWriterProtocolStatus *self,
                                                           const PRESDataWriterProtocolStatus *presentation);
void DDS_DataWriterProtocolStatus_to_presentation_status(const DDS_DataWriterProtocolStatus *self,
                                                         PRESDataWriterProtocolStatus *presentation);
// One matched subscription: as the whole writer without a send window (0 here, not written back).
void DDS_DataWriterProtocolStatus_from_presentation_matched_status(
    DDS_DataWriterProtocolStatus *self, const PRESMatchedSubscriptionProtocolStatus *presentation);
void DDS_DataWriterProtocolStatus_to_presentation_matched_status(const DDS_DataWriterProtocolStatus *self,
                                                                 PRESMatchedSubscriptionProtocolStatus *presentation);
// One locator: the pushed, filtered, heartbeat, pulled and sent-gap counters; everything else 0,
// unknown or nil here, and not written back.
void DDS_DataWriterProtocolStatus_from_presentation_locator_status(
    DDS_DataWriterProtocolStatus *self, const PRESMatchedSubscriptionLocatorProtocolStatus *presentation);
void DDS_DataWriterProtocolStatus_to_presentation_locator_status(
    const DDS_DataWriterProtocolStatus *self, PRESMatchedSubscriptionLocatorProtocolStatus *presentation);
