/*
 * Converts the cache and protocol statuses of readers and writers between the DDS interface's
 * records and the presentation layer's, and prints them. Macros at the top list the fields in
 * groups, and a conversion or print expands a group with a per-field macro that casts, copies,
 * zeroes or prints. The groups are cut where the presentation records differ, so that one record
 * can supply a group while another leaves it at zero or unknown. Conversions need both records to
 * be non-null, whereas the prints accept a null status. The two directions are not exact mirrors:
 * some fields have no counterpart in the record and get a fixed value on the way in.
 */
#include <cstdint>

#include "api/base/protocol_status_conversions.h"
#include "api/base/status_value.h"
#include "cdr/type_print.h"
#include "platform/log.h"

// Field lists, in record order. A group of four is a count, its change, a byte count and its
// change; the presentation records name their counters as the interface's records do.
#define KORVANE_FOUR(X, NAME) X(NAME##_count) X(NAME##_count_change) X(NAME##_bytes) X(NAME##_bytes_change)

// X is a macro applied to each field: the first group becomes X(received_sample_count)
// X(received_sample_count_change) X(received_sample_bytes) X(received_sample_bytes_change).
// Nothing is put between the uses, so X must end its own statement with a semicolon.
#define KORVANE_READER_RECEIVED_AND_DUPLICATE(X) KORVANE_FOUR(X, received_sample) KORVANE_FOUR(X, duplicate_sample)
// A list of its own because the source of these counters varies: sums from the store's cache
// record for a whole reader, zero for a matched publication.
#define KORVANE_READER_FILTERED(X) KORVANE_FOUR(X, filtered_sample)
// Rejected samples have a count and a change but no byte counters, so they are listed singly
// instead of through KORVANE_FOUR.
#define KORVANE_READER_HEARTBEAT_TO_REJECTED(X)                                                         \
  KORVANE_FOUR(X, received_heartbeat)                                                                   \
  KORVANE_FOUR(X, sent_ack) KORVANE_FOUR(X, sent_nack) KORVANE_FOUR(X, received_gap) X(rejected_sample_count) \
      X(rejected_sample_count_change)
// Kept apart from the counters because sequence numbers are not cast: they are copied as they
// stand, set to unknown, or printed by address.
#define KORVANE_READER_SEQUENCE_NUMBERS(X)                                                      \
  X(first_available_sample_sequence_number) X(last_available_sample_sequence_number)            \
      X(last_committed_sample_sequence_number)

// The locator record supplies this group and the gap group, while the acknowledgement and
// rejection groups are zeroed for it. Merging the lists would make the locator conversion read
// fields outside the groups it uses now.
#define KORVANE_WRITER_PUSHED_TO_PULLED(X)                                                              \
  KORVANE_FOUR(X, pushed_sample)                                                                        \
  KORVANE_FOUR(X, filtered_sample) KORVANE_FOUR(X, sent_heartbeat) KORVANE_FOUR(X, pulled_sample)
#define KORVANE_WRITER_ACK_AND_NACK(X) KORVANE_FOUR(X, received_ack) KORVANE_FOUR(X, received_nack)
#define KORVANE_WRITER_GAP(X) KORVANE_FOUR(X, sent_gap)
#define KORVANE_WRITER_REJECTED(X) X(rejected_sample_count) X(rejected_sample_count_change)
// first_unelapsed_keep_duration_sample_sequence_number is not in this list, so code that expands
// the list has to handle that field on a line of its own.
#define KORVANE_WRITER_SEQUENCE_NUMBERS(X)                                                           \
  X(first_available_sample_sequence_number) X(last_available_sample_sequence_number)                 \
  X(first_unacknowledged_sample_sequence_number) X(first_available_sample_virtual_sequence_number)   \
  X(last_available_sample_virtual_sequence_number) X(first_unacknowledged_sample_virtual_sequence_number)

namespace {

constexpr uint32_t kReader = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t kWriter = DDS_SUBMODULE_MASK_PUBLICATION;

// The interface's counters are signed, the protocol's unsigned: both cross bit for bit.
DDS_LongLong fromCounter(uint64_t counter) { return static_cast<DDS_LongLong>(counter); }
// The bit pattern survives the round trip: a counter of 2^64 - 1 shows as -1 in the interface, and
// -1 goes back as 2^64 - 1.
uint64_t toCounter(DDS_LongLong count) { return static_cast<uint64_t>(count); }

// Two signed 64-bit counts added without overflow: a sum past 2^63 wraps as the unsigned counters do.
DDS_LongLong sum(int64_t left, int64_t right) {
  // The addition is done unsigned because signed overflow is undefined behaviour in C++; 2^63 - 1
  // plus 1 comes out as -2^63.
  return static_cast<DDS_LongLong>(static_cast<uint64_t>(left) + static_cast<uint64_t>(right));
}

// The handle of a GUID held as four host-order words: valid when any word is non-zero.
void handleFromGuidWords(DDS_InstanceHandle_t *handle, const uint32_t words[4]) {
  // The word order is host, application, instance, then object id, and guidWordsFromHandle must
  // write the words back in the same order.
  const MIGRtpsGuid rtpsGuid = {{words[0], words[1], words[2]}, words[3]};
  DDS_GUID_t guid;
  DDS_GUID_copy_from_pres_guid(&guid, &rtpsGuid);
  DDS_GUID_copy_to_instance_handle(&guid, handle);
  // A GUID of four 32-bit words takes 16 octets. Length and validity are set after the copy, so
  // they hold whatever the copy leaves in them.
  handle->length = 16;
  // Words 0, 0, 0, 1 make a valid handle; four zero words make an invalid one, though its length
  // is still 16.
  handle->isValid = (words[0] | words[1] | words[2] | words[3]) != 0 ? 1 : 0;
}

void guidWordsFromHandle(uint32_t words[4], const DDS_InstanceHandle_t *handle) {
  // An invalid handle's octets are not read: the words of GUID_UNKNOWN, set here beforehand, go
  // out instead.
  MIGRtpsGuid rtpsGuid = GUID_UNKNOWN;
  if (handle->isValid != 0) {
    DDS_GUID_t guid;
    DDS_GUID_copy_from_instance_handle(&guid, handle);
    DDS_GUID_copy_to_pres_guid(&guid, &rtpsGuid);
  }
  words[0] = rtpsGuid.prefix.hostId;
  words[1] = rtpsGuid.prefix.appId;
  words[2] = rtpsGuid.prefix.instanceId;
  words[3] = rtpsGuid.objectId;
}

// The first line of a print: the description, or an empty line; true when there is a record.
template <class R>
bool printHead(const R *self, const char *description, int indent) {
  QEXCdrType_printIndent(indent);
  if (description != nullptr) {
    QEXLog_printf("%s:\n", description);
  } else {
    QEXLog_printf("\n");
  }
  // False tells the caller to stop before it reads a field. A null record described as "status"
  // prints "status:" and then NULL on the next line, without indent.
  if (self == nullptr) {
    QEXLog_printf("NULL\n");
    return false;
  }
  return true;
}

// The value is taken by copy, which gives the print routine an address to read from whatever
// expression the caller passed.
void printCount(DDS_LongLong value, const char *name, int indent) { QEXCdrType_printLongLong(&value, name, indent); }

// The whole-writer and matched-subscription conversions, which differ only in the send window.
template <class P>
void writerFromPresentation(DDS_DataWriterProtocolStatus *self, const P *presentation) {
// P may be any record that names its fields as the interface does, since the macro uses the same
// name on both sides. The macro is defined twice, first casting counters and then plainly copying
// sequence numbers; the #undef after each part frees the name for the next definition, including
// the one at file level further down. The send window is left to the caller.
#define KORVANE_FROM(F) self->F = fromCounter(presentation->F);
  KORVANE_WRITER_PUSHED_TO_PULLED(KORVANE_FROM)
  KORVANE_WRITER_ACK_AND_NACK(KORVANE_FROM)
  KORVANE_WRITER_GAP(KORVANE_FROM)
  KORVANE_WRITER_REJECTED(KORVANE_FROM)
#undef KORVANE_FROM
#define KORVANE_FROM(F) self->F = presentation->F;
  KORVANE_WRITER_SEQUENCE_NUMBERS(KORVANE_FROM)
#undef KORVANE_FROM
  handleFromGuidWords(&self->first_unacknowledged_sample_subscription_handle,
                      presentation->first_unacknowledged_sample_subscription_handle);
  self->first_unelapsed_keep_duration_sample_sequence_number =
      presentation->first_unelapsed_keep_duration_sample_sequence_number;
}

template <class P>
void writerToPresentation(const DDS_DataWriterProtocolStatus *self, P *presentation) {
// The reverse of writerFromPresentation, with the same two-step macro: counters are cast to
// unsigned, sequence numbers copied. The send window is again not touched, so a caller whose
// record has one must write it itself.
#define KORVANE_TO(F) presentation->F = toCounter(self->F);
  KORVANE_WRITER_PUSHED_TO_PULLED(KORVANE_TO)
  KORVANE_WRITER_ACK_AND_NACK(KORVANE_TO)
  KORVANE_WRITER_GAP(KORVANE_TO)
  KORVANE_WRITER_REJECTED(KORVANE_TO)
#undef KORVANE_TO
#define KORVANE_TO(F) presentation->F = self->F;
  KORVANE_WRITER_SEQUENCE_NUMBERS(KORVANE_TO)
#undef KORVANE_TO
  guidWordsFromHandle(presentation->first_unacknowledged_sample_subscription_handle,
                      &self->first_unacknowledged_sample_subscription_handle);
  presentation->first_unelapsed_keep_duration_sample_sequence_number =
      self->first_unelapsed_keep_duration_sample_sequence_number;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Value operations and prints
// ---------------------------------------------------------------------------------------------
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_DataReaderCacheStatus, kReader)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_DataWriterCacheStatus, kWriter)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_DataReaderProtocolStatus, kReader)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_DataWriterProtocolStatus, kWriter)

void DDS_DataReaderCacheStatus_print(const DDS_DataReaderCacheStatus *self, const char *description, int indent) {
  // The head stands at the given indent and the fields one level deeper; a null status ends here.
  if (!printHead(self, description, indent)) return;
  printCount(self->sample_count_peak, "sample_count_peak", indent + 1);
  printCount(self->sample_count, "sample_count", indent + 1);
}

void DDS_DataWriterCacheStatus_print(const DDS_DataWriterCacheStatus *self, const char *description, int indent) {
  if (!printHead(self, description, indent)) return;
  printCount(self->sample_count_peak, "sample_count_peak", indent + 1);
  printCount(self->sample_count, "sample_count", indent + 1);
}

// #F turns the field name into the printed label, so renaming a status field also changes the text
// of the print.
#define KORVANE_PRINT_COUNT(F) printCount(self->F, #F, indent + 1);
#define KORVANE_PRINT_SEQUENCE_NUMBER(F) DDS_SequenceNumber_print(&self->F, #F, indent + 1);

void DDS_DataReaderProtocolStatus_print(const DDS_DataReaderProtocolStatus *self, const char *description,
                                        int indent) {
  if (!printHead(self, description, indent)) return;
  // The order of the lists, and of the fields within them, is the order of the printed lines.
  KORVANE_READER_RECEIVED_AND_DUPLICATE(KORVANE_PRINT_COUNT)
  KORVANE_READER_FILTERED(KORVANE_PRINT_COUNT)
  KORVANE_READER_HEARTBEAT_TO_REJECTED(KORVANE_PRINT_COUNT)
  KORVANE_READER_SEQUENCE_NUMBERS(KORVANE_PRINT_SEQUENCE_NUMBER)
  KORVANE_PRINT_COUNT(uncommitted_sample_count)
}

void DDS_DataWriterProtocolStatus_print(const DDS_DataWriterProtocolStatus *self, const char *description,
                                        int indent) {
  if (!printHead(self, description, indent)) return;
  // Same scheme as the reader's print. The send window, the subscription handle and the
  // keep-duration number stand outside the lists and are printed separately, at their places in
  // the output.
  KORVANE_WRITER_PUSHED_TO_PULLED(KORVANE_PRINT_COUNT)
  KORVANE_WRITER_ACK_AND_NACK(KORVANE_PRINT_COUNT)
  KORVANE_WRITER_GAP(KORVANE_PRINT_COUNT)
  KORVANE_WRITER_REJECTED(KORVANE_PRINT_COUNT)
  KORVANE_PRINT_COUNT(send_window_size)
  KORVANE_WRITER_SEQUENCE_NUMBERS(KORVANE_PRINT_SEQUENCE_NUMBER)
  DDS_InstanceHandle_print(&self->first_unacknowledged_sample_subscription_handle,
                           "first_unacknowledged_sample_subscription_handle", indent + 1);
  KORVANE_PRINT_SEQUENCE_NUMBER(first_unelapsed_keep_duration_sample_sequence_number)
}

#undef KORVANE_PRINT_COUNT
#undef KORVANE_PRINT_SEQUENCE_NUMBER

// ---------------------------------------------------------------------------------------------
// Cache statuses
// ---------------------------------------------------------------------------------------------
void DDS_DataReaderCacheStatus_from_presentation_status(DDS_DataReaderCacheStatus *self,
                                                        const PRESPsDataReaderCacheStatus *presentation) {
  // These counts are assigned directly, without fromCounter. The filter counters in the same
  // presentation record are not taken here; DDS_DataReaderProtocolStatus_from_presentation_status
  // reads them.
  self->sample_count = presentation->sampleCount;
  self->sample_count_peak = presentation->sampleCountPeak;
}

void DDS_DataReaderCacheStatus_to_presentation_status(const DDS_DataReaderCacheStatus *self,
                                                      PRESPsDataReaderCacheStatus *presentation) {
  // Two fields are written and the rest of the record, such as its filter counters, keeps its
  // values; a caller with a fresh record must initialise those itself.
  presentation->sampleCount = self->sample_count;
  presentation->sampleCountPeak = self->sample_count_peak;
}

void DDS_DataWriterCacheStatus_from_presentation_status(DDS_DataWriterCacheStatus *self,
                                                        const PRESPsDataWriterCacheStatus *presentation) {
  self->sample_count = presentation->sampleCount;
  self->sample_count_peak = presentation->sampleCountPeak;
}

void DDS_DataWriterCacheStatus_to_presentation_status(const DDS_DataWriterCacheStatus *self,
                                                      PRESPsDataWriterCacheStatus *presentation) {
  presentation->sampleCount = self->sample_count;
  presentation->sampleCountPeak = self->sample_count_peak;
}

// ---------------------------------------------------------------------------------------------
// Reader protocol status
// ---------------------------------------------------------------------------------------------
#define KORVANE_FROM(F) self->F = fromCounter(presentation->F);
// A whole reader's counters lie in the record's statistics member, while a matched publication's
// lie directly in the record. That is why the cast macros come in two forms.
#define KORVANE_FROM_STATISTICS(F) self->F = fromCounter(presentation->statistics.F);
#define KORVANE_TO(F) presentation->F = toCounter(self->F);
#define KORVANE_TO_STATISTICS(F) presentation->statistics.F = toCounter(self->F);
#define KORVANE_ZERO(F) self->F = 0;
#define KORVANE_COPY_FROM(F) self->F = presentation->F;
#define KORVANE_COPY_TO(F) presentation->F = self->F;
// Marks a sequence number that the source does not provide, so that it cannot be mistaken for a
// real one as a zero might be.
#define KORVANE_UNKNOWN(F) self->F = DDS_SEQUENCE_NUMBER_UNKNOWN;

void DDS_DataReaderProtocolStatus_from_presentation_status(DDS_DataReaderProtocolStatus *self,
                                                           const PRESDataReaderProtocolStatus *presentation) {
  KORVANE_READER_RECEIVED_AND_DUPLICATE(KORVANE_FROM_STATISTICS)
  // What the store filtered out, by content and by time; the protocol's own filtered counters
  // are not read.
  const PRESPsDataReaderCacheStatus &store = presentation->cache;
  // With 3 samples filtered by content and 2 by time, the status shows 5. The change and byte
  // counters below are summed the same way, and the split between the two causes is lost.
  self->filtered_sample_count = sum(store.contentFilteredSampleCount, store.timeFilteredSampleCount);
  self->filtered_sample_count_change =
      sum(store.contentFilteredSampleCountChange, store.timeFilteredSampleCountChange);
  self->filtered_sample_bytes = sum(store.contentFilteredSampleBytes, store.timeFilteredSampleBytes);
  self->filtered_sample_bytes_change =
      sum(store.contentFilteredSampleBytesChange, store.timeFilteredSampleBytesChange);
  // Sequence numbers and the uncommitted count are not drawn from the whole-reader record: the
  // numbers become unknown and the count 0. The matched-publication conversion is the one that
  // fills them.
  KORVANE_READER_HEARTBEAT_TO_REJECTED(KORVANE_FROM_STATISTICS)
  KORVANE_READER_SEQUENCE_NUMBERS(KORVANE_UNKNOWN)
  self->uncommitted_sample_count = 0;
}

void DDS_DataReaderProtocolStatus_to_presentation_status(const DDS_DataReaderProtocolStatus *self,
                                                         PRESDataReaderProtocolStatus *presentation) {
  // The filtered counts go whole into the statistics, because a sum such as 5 cannot be divided
  // again into its content and time shares. The cache part is then reset, so whatever the caller
  // had stored there is gone after this call.
  KORVANE_READER_RECEIVED_AND_DUPLICATE(KORVANE_TO_STATISTICS)
  KORVANE_READER_FILTERED(KORVANE_TO_STATISTICS)
  KORVANE_READER_HEARTBEAT_TO_REJECTED(KORVANE_TO_STATISTICS)
  presentation->cache = PRESPsDataReaderCacheStatus{};
}

void DDS_DataReaderProtocolStatus_from_presentation_matched_status(
    DDS_DataReaderProtocolStatus *self, const PRESMatchedPublicationProtocolStatus *presentation) {
  // Here the filtered counters are fixed at zero, but the sequence numbers and the uncommitted
  // count are real values from the record, the opposite of the whole-reader conversion.
  KORVANE_READER_RECEIVED_AND_DUPLICATE(KORVANE_FROM)
  KORVANE_READER_FILTERED(KORVANE_ZERO)
  KORVANE_READER_HEARTBEAT_TO_REJECTED(KORVANE_FROM)
  KORVANE_READER_SEQUENCE_NUMBERS(KORVANE_COPY_FROM)
  self->uncommitted_sample_count = presentation->uncommitted_sample_count;
}

void DDS_DataReaderProtocolStatus_to_presentation_matched_status(const DDS_DataReaderProtocolStatus *self,
                                                                 PRESMatchedPublicationProtocolStatus *presentation) {
  // The status's filtered counters are not passed on, which fits the zeros that the other
  // direction reports for a matched publication.
  KORVANE_READER_RECEIVED_AND_DUPLICATE(KORVANE_TO)
  KORVANE_READER_HEARTBEAT_TO_REJECTED(KORVANE_TO)
  KORVANE_READER_SEQUENCE_NUMBERS(KORVANE_COPY_TO)
  presentation->uncommitted_sample_count = self->uncommitted_sample_count;
}

// ---------------------------------------------------------------------------------------------
// Writer protocol status
// ---------------------------------------------------------------------------------------------
void DDS_DataWriterProtocolStatus_from_presentation_status(DDS_DataWriterProtocolStatus *self,
                                                           const PRESDataWriterProtocolStatus *presentation) {
  // The shared template works on the statistics member, which has the same field names as the
  // matched-subscription record. The send window is added afterwards because the template leaves
  // it out.
  writerFromPresentation(self, &presentation->statistics);
  self->send_window_size = presentation->statistics.send_window_size;
}

void DDS_DataWriterProtocolStatus_to_presentation_status(const DDS_DataWriterProtocolStatus *self,
                                                         PRESDataWriterProtocolStatus *presentation) {
  writerToPresentation(self, &presentation->statistics);
  presentation->statistics.send_window_size = self->send_window_size;
}

void DDS_DataWriterProtocolStatus_from_presentation_matched_status(
    DDS_DataWriterProtocolStatus *self, const PRESMatchedSubscriptionProtocolStatus *presentation) {
  writerFromPresentation(self, presentation);
  // The window is set to 0 explicitly, since the template does not write it and the status would
  // otherwise keep an earlier value.
  self->send_window_size = 0;
}

void DDS_DataWriterProtocolStatus_to_presentation_matched_status(const DDS_DataWriterProtocolStatus *self,
                                                                 PRESMatchedSubscriptionProtocolStatus *presentation) {
  // No send window is written to the matched record, so a value in self->send_window_size does not
  // get across.
  writerToPresentation(self, presentation);
}

void DDS_DataWriterProtocolStatus_from_presentation_locator_status(
    DDS_DataWriterProtocolStatus *self, const PRESMatchedSubscriptionLocatorProtocolStatus *presentation) {
  // For a locator, the pushed, filtered, heartbeat, pulled and gap counters come from the record.
  // Acknowledgement and rejection counters and the send window are set to zero, so every field of
  // those groups is overwritten even when the caller reuses a status.
  KORVANE_WRITER_PUSHED_TO_PULLED(KORVANE_FROM)
  KORVANE_WRITER_ACK_AND_NACK(KORVANE_ZERO)
  KORVANE_WRITER_GAP(KORVANE_FROM)
  KORVANE_WRITER_REJECTED(KORVANE_ZERO)
  self->send_window_size = 0;
  // Sequence numbers get the unknown marker and the subscription handle is nil, so a locator
  // status names no particular sample or subscription.
  KORVANE_WRITER_SEQUENCE_NUMBERS(KORVANE_UNKNOWN)
  self->first_unacknowledged_sample_subscription_handle = DDS_HANDLE_NIL;
  self->first_unelapsed_keep_duration_sample_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
}

void DDS_DataWriterProtocolStatus_to_presentation_locator_status(
    const DDS_DataWriterProtocolStatus *self, PRESMatchedSubscriptionLocatorProtocolStatus *presentation) {
  // Writes the same groups that the other direction reads from the record; the status's
  // acknowledgement, rejection and sequence number fields are left out.
  KORVANE_WRITER_PUSHED_TO_PULLED(KORVANE_TO)
  KORVANE_WRITER_GAP(KORVANE_TO)
}
