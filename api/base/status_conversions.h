// The communication statuses to and from the presentation layer's records. Counts cross unchanged
// in both directions (a change count reaches the application as the presentation layer holds it);
// the arguments are not checked: callers always pass two valid records.
#pragma once

#include "korvane/dds_status.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/status/endpoint_status.h"

void DDS_InconsistentTopicStatus_from_presentation_status(DDS_InconsistentTopicStatus *self,
                                                          const PRESInconsistentTopicStatus *presentation);
void DDS_InconsistentTopicStatus_to_presentation_status(const DDS_InconsistentTopicStatus *self,
                                                        PRESInconsistentTopicStatus *presentation);

// A reason outside 0 to 9 is logged and gives DDS_RETCODE_ERROR: from the presentation layer with
// last_reason 0 (the counts and handle are copied all the same), to it with the reason 2.
DDS_ReturnCode_t DDS_SampleRejectedStatus_from_presentation_status(DDS_SampleRejectedStatus *self,
                                                                   const PRESSampleRejectedStatus *presentation);
DDS_ReturnCode_t DDS_SampleRejectedStatus_to_presentation_status(const DDS_SampleRejectedStatus *self,
                                                                 PRESSampleRejectedStatus *presentation);

// A reason outside 0 to 11 is logged and gives DDS_RETCODE_ERROR with the reason 0 on the
// receiving side.
DDS_ReturnCode_t DDS_SampleLostStatus_from_presentation_status(DDS_SampleLostStatus *self,
                                                               const PRESSampleLostStatus *presentation);
DDS_ReturnCode_t DDS_SampleLostStatus_to_presentation_status(const DDS_SampleLostStatus *self,
                                                             PRESSampleLostStatus *presentation);

void DDS_RequestedDeadlineMissedStatus_from_presentation_status(
    DDS_RequestedDeadlineMissedStatus *self, const PRESRequestedDeadlineMissedStatus *presentation);
void DDS_RequestedDeadlineMissedStatus_to_presentation_status(const DDS_RequestedDeadlineMissedStatus *self,
                                                              PRESRequestedDeadlineMissedStatus *presentation);

// The presentation record's two transition counts are neither read nor written.
void DDS_LivelinessChangedStatus_from_presentation_status(DDS_LivelinessChangedStatus *self,
                                                          const PRESLivelinessChangedStatus *presentation);
void DDS_LivelinessChangedStatus_to_presentation_status(const DDS_LivelinessChangedStatus *self,
                                                        PRESLivelinessChangedStatus *presentation);

// From: the policies of the eight counters whose count is above 0, in counter order, none when
// the last policy id is 0. To: the eight counters zeroed, then each policy's count in its counter.
// The result is the policy-count sequence conversion's.
DDS_ReturnCode_t DDS_RequestedIncompatibleQosStatus_from_presentation_status(
    DDS_RequestedIncompatibleQosStatus *self, const PRESRequestedIncompatibleQosStatus *presentation);
DDS_ReturnCode_t DDS_RequestedIncompatibleQosStatus_to_presentation_status(
    const DDS_RequestedIncompatibleQosStatus *self, PRESRequestedIncompatibleQosStatus *presentation);

void DDS_SubscriptionMatchedStatus_from_presentation_status(DDS_SubscriptionMatchedStatus *self,
                                                            const PRESSubscriptionMatchStatus *presentation);
void DDS_SubscriptionMatchedStatus_to_presentation_status(const DDS_SubscriptionMatchedStatus *self,
                                                          PRESSubscriptionMatchStatus *presentation);

void DDS_LivelinessLostStatus_from_presentation_status(DDS_LivelinessLostStatus *self,
                                                       const PRESLivelinessLostStatus *presentation);
void DDS_LivelinessLostStatus_to_presentation_status(const DDS_LivelinessLostStatus *self,
                                                     PRESLivelinessLostStatus *presentation);

void DDS_OfferedDeadlineMissedStatus_from_presentation_status(DDS_OfferedDeadlineMissedStatus *self,
                                                              const PRESOfferedDeadlineMissedStatus *presentation);
void DDS_OfferedDeadlineMissedStatus_to_presentation_status(const DDS_OfferedDeadlineMissedStatus *self,
                                                            PRESOfferedDeadlineMissedStatus *presentation);

DDS_ReturnCode_t DDS_OfferedIncompatibleQosStatus_from_presentation_status(
    DDS_OfferedIncompatibleQosStatus *self, const PRESOfferedIncompatibleQosStatus *presentation);
DDS_ReturnCode_t DDS_OfferedIncompatibleQosStatus_to_presentation_status(
    const DDS_OfferedIncompatibleQosStatus *self, PRESOfferedIncompatibleQosStatus *presentation);

void DDS_PublicationMatchedStatus_from_presentation_status(DDS_PublicationMatchedStatus *self,
                                                           const PRESPublicationMatchStatus *presentation);
void DDS_PublicationMatchedStatus_to_presentation_status(const DDS_PublicationMatchedStatus *self,
                                                         PRESPublicationMatchStatus *presentation);

// As the liveliness-changed status: the two transition counts are left alone.
void DDS_ReliableReaderActivityChangedStatus_from_presentation_status(
    DDS_ReliableReaderActivityChangedStatus *self, const PRESLivelinessChangedStatus *presentation);
void DDS_ReliableReaderActivityChangedStatus_to_presentation_status(
    const DDS_ReliableReaderActivityChangedStatus *self, PRESLivelinessChangedStatus *presentation);

// From: the four event counts and the two sample counts (the presentation's last event kind is not
// carried). To: the last event kind is the first of empty, full (each with a change above 0), low
// and high watermark (each with a change other than 0), or none (-1); then the four event records
// with their kinds 0 to 3, and the two sample counts.
void DDS_ReliableWriterCacheChangedStatus_from_presentation_status(
    DDS_ReliableWriterCacheChangedStatus *self, const PRESPublicationReliableQueueStatus *presentation);
void DDS_ReliableWriterCacheChangedStatus_to_presentation_status(const DDS_ReliableWriterCacheChangedStatus *self,
                                                                 PRESPublicationReliableQueueStatus *presentation);

void DDS_ServiceRequestAcceptedStatus_from_presentation_status(DDS_ServiceRequestAcceptedStatus *self,
                                                               const PRESServiceRequestAcceptedStatus *presentation);
void DDS_ServiceRequestAcceptedStatus_to_presentation_status(const DDS_ServiceRequestAcceptedStatus *self,
                                                             PRESServiceRequestAcceptedStatus *presentation);

// The presentation form points at the value's octets without copying them.
void DDS_AckResponseData_t_to_presentation_dataI(DDS_AckResponseData_t *self, PRESSequenceOctet *destination);
// Lends the presentation octets to the value: DDS_RETCODE_OK, or DDS_RETCODE_ERROR when the value
// refuses the loan (it owns octets already). The borrower unloans before finalizing.
DDS_ReturnCode_t DDS_AckResponseData_t_loan_from_presentation_dataI(DDS_AckResponseData_t *self,
                                                                    const PRESSequenceOctet *source);
