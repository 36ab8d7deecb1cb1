/*
 * Checks the conversions between the DDS cache and protocol status records and their
 * presentation-layer counterparts in both directions, then the records' initialize, copy, finalize
 * and print functions. The field lists are macros that take another macro as argument, so one list
 * can fill a record, dirty it or check it. A typical test fills a presentation record with values
 * from Distinct, converts it into a status, compares field by field and converts back into a
 * second record. Fields that a conversion must clear or mark unknown are given leftover values
 * first, because a zero could otherwise pass untouched.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/base/protocol_status_conversions.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/base/status_value_checks.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::checkValueOperations;
using korvane::test::LogCapture;

// The counters of each record as the test reads them (names shared by the interface's records
// and the protocol's statistics).
#define READER_RECEIVED_DUPLICATE(X)                                                                          \
  X(received_sample_count) X(received_sample_count_change) X(received_sample_bytes)                          \
  X(received_sample_bytes_change) X(duplicate_sample_count) X(duplicate_sample_count_change)                 \
  X(duplicate_sample_bytes) X(duplicate_sample_bytes_change)
// Kept apart from the other reader counters because their source differs: for a whole reader they
// are sums taken from the cache part, and for a matched publication they become 0.
#define READER_FILTERED(X)                                                                                  \
  X(filtered_sample_count) X(filtered_sample_count_change) X(filtered_sample_bytes) X(filtered_sample_bytes_change)
// With the two lists above this makes 8 + 4 + 18 = 30 reader counters. A counter added to the
// records needs an entry in one of the lists, or no test here looks at it.
#define READER_AFTER_FILTERED(X)                                                                            \
  X(received_heartbeat_count) X(received_heartbeat_count_change) X(received_heartbeat_bytes)               \
  X(received_heartbeat_bytes_change) X(sent_ack_count) X(sent_ack_count_change) X(sent_ack_bytes)            \
  X(sent_ack_bytes_change) X(sent_nack_count) X(sent_nack_count_change) X(sent_nack_bytes)                   \
  X(sent_nack_bytes_change) X(received_gap_count) X(received_gap_count_change) X(received_gap_bytes)         \
  X(received_gap_bytes_change) X(rejected_sample_count) X(rejected_sample_count_change)
// Sequence numbers are structs of a high and a low word, so they go through sameSn or isUnknown
// instead of EXPECT_EQ and need a list of their own.
#define READER_SNS(X)                                                                                       \
  X(first_available_sample_sequence_number) X(last_available_sample_sequence_number)                        \
  X(last_committed_sample_sequence_number)

// These 16 counters and the 4 of WRITER_GAPS are the ones a locator's record carries; the writer
// lists are cut along that line so that the locator test can name both halves.
#define WRITER_LOCATOR_FIRST(X)                                                                              \
  X(pushed_sample_count) X(pushed_sample_count_change) X(pushed_sample_bytes) X(pushed_sample_bytes_change)  \
  X(filtered_sample_count) X(filtered_sample_count_change) X(filtered_sample_bytes)                         \
  X(filtered_sample_bytes_change) X(sent_heartbeat_count) X(sent_heartbeat_count_change)                    \
  X(sent_heartbeat_bytes) X(sent_heartbeat_bytes_change) X(pulled_sample_count) X(pulled_sample_count_change) \
  X(pulled_sample_bytes) X(pulled_sample_bytes_change)
// Carried for a whole writer and for a matched subscription; the conversion from a locator's
// record sets them to 0.
#define WRITER_ACKS(X)                                                                                     \
  X(received_ack_count) X(received_ack_count_change) X(received_ack_bytes) X(received_ack_bytes_change)    \
  X(received_nack_count) X(received_nack_count_change) X(received_nack_bytes) X(received_nack_bytes_change)
#define WRITER_GAPS(X) X(sent_gap_count) X(sent_gap_count_change) X(sent_gap_bytes) X(sent_gap_bytes_change)
#define WRITER_REJECTED(X) X(rejected_sample_count) X(rejected_sample_count_change)
// Seven sequence numbers, carried over for a whole writer and a matched subscription but reported
// as unknown for a locator.
#define WRITER_SNS(X)                                                                                        \
  X(first_available_sample_sequence_number) X(last_available_sample_sequence_number)                         \
  X(first_unacknowledged_sample_sequence_number) X(first_available_sample_virtual_sequence_number)           \
  X(last_available_sample_virtual_sequence_number) X(first_unacknowledged_sample_virtual_sequence_number)    \
  X(first_unelapsed_keep_duration_sample_sequence_number)

// Each field expands to +1, so a list placed after a 0 becomes the constant sum 0 +1 +1 ..., which
// the compiler can check.
#define COUNT_FIELD(F) +1
// Guards against a field dropped from a list or entered twice by count alone: a lost entry would
// otherwise just mean one check fewer, with every test still passing.
static_assert(0 READER_RECEIVED_DUPLICATE(COUNT_FIELD) READER_FILTERED(COUNT_FIELD) READER_AFTER_FILTERED(COUNT_FIELD) == 30);
static_assert(0 WRITER_LOCATOR_FIRST(COUNT_FIELD) WRITER_ACKS(COUNT_FIELD) WRITER_GAPS(COUNT_FIELD)
                  WRITER_REJECTED(COUNT_FIELD) == 30);
#undef COUNT_FIELD

// Distinct values, each past 2^32 so that a 32-bit slip shows.
struct Distinct {
  // Only the starting point and never handed out itself: counter() adds before it returns, so the
  // first value is 0x200000002, the next 0x300000003. High and low word are equal and nonzero, so
  // losing the high word turns the first value into 2.
  uint64_t next = 0x100000001ull;
  uint64_t counter() { return next += 0x100000001ull; }
  // Draws from the same sequence as counter(), so a sequence number's low word differs from that
  // of every counter drawn earlier from this object. Two fields swapped by a conversion therefore
  // compare unequal.
  REDASequenceNumber sn() {
    const uint64_t v = counter();
    return {static_cast<int32_t>(v >> 40), static_cast<uint32_t>(v)};
  }
};

bool sameSn(const REDASequenceNumber &a, const REDASequenceNumber &b) { return a.high == b.high && a.low == b.low; }
// The unknown sequence number is high -1 with all low bits set. It is distinct from {0, 0}, so a
// record that was merely zeroed does not pass as unknown.
bool isUnknown(const REDASequenceNumber &sn) { return sn.high == -1 && sn.low == 0xFFFFFFFFu; }

// ---------------------------------------------------------------------------------------------
// Cache statuses
// ---------------------------------------------------------------------------------------------
TEST(CacheStatus, CountAndPeakSwapPlacesBothWays) {
  // Count and peak get different values in each direction, so a conversion that copied them by
  // position instead of by meaning would exchange 5 and 9 and fail.
  PRESPsDataReaderCacheStatus reader{};
  reader.sampleCount = 5;
  reader.sampleCountPeak = 9;
  reader.remoteWriterCountPeak = 77;
  DDS_DataReaderCacheStatus r;
  DDS_DataReaderCacheStatus_from_presentation_status(&r, &reader);
  EXPECT_EQ(r.sample_count, 5);
  EXPECT_EQ(r.sample_count_peak, 9);
  r.sample_count = 11;
  r.sample_count_peak = 12;
  // The record is reused with its 77 still in place: the status has no field for the remote writer
  // peak, so the conversion must write the two counts and leave that one alone.
  DDS_DataReaderCacheStatus_to_presentation_status(&r, &reader);
  EXPECT_EQ(reader.sampleCount, 11);
  EXPECT_EQ(reader.sampleCountPeak, 12);
  EXPECT_EQ(reader.remoteWriterCountPeak, 77);

  // The writer's counts are 64 bits wide; with a cut to 32 bits these would arrive as 3 and 4.
  PRESPsDataWriterCacheStatus writer{0x100000003ll, 0x100000004ll};
  DDS_DataWriterCacheStatus w;
  DDS_DataWriterCacheStatus_from_presentation_status(&w, &writer);
  EXPECT_EQ(w.sample_count, 0x100000003ll);
  EXPECT_EQ(w.sample_count_peak, 0x100000004ll);
  PRESPsDataWriterCacheStatus back{};
  DDS_DataWriterCacheStatus_to_presentation_status(&w, &back);
  EXPECT_EQ(back.sampleCount, writer.sampleCount);
  EXPECT_EQ(back.sampleCountPeak, writer.sampleCountPeak);
}

// ---------------------------------------------------------------------------------------------
// Reader protocol status
// ---------------------------------------------------------------------------------------------
TEST(ReaderProtocolStatus, WholeReaderTakesItsFilteredCountsFromTheStore) {
  PRESDataReaderProtocolStatus presentation{};
  Distinct d;
// The statistics' own filtered counters are filled as well, as decoys. They hold large Distinct
// values, so a conversion reading them instead of the cache part could not produce the small sums
// expected below.
#define FILL(F) presentation.statistics.F = d.counter();
  READER_RECEIVED_DUPLICATE(FILL) READER_FILTERED(FILL) READER_AFTER_FILTERED(FILL)
#undef FILL
  PRESPsDataReaderCacheStatus &store = presentation.cache;
  store.sampleCount = 1;
  store.sampleCountPeak = 2;
  store.remoteWriterCountPeak = 3;
  store.contentFilteredSampleCount = 3;
  store.timeFilteredSampleCount = 4;
  store.contentFilteredSampleCountChange = 10;
  store.timeFilteredSampleCountChange = 20;
  // 0xFFFFFFFF + 5 = 0x100000004, which a 32-bit addition would turn into 4. The change below
  // works the same way: 0x7FFFFFFF + 0x80000002 = 0x100000001.
  store.contentFilteredSampleBytes = 0xFFFFFFFFll;  // the sum carries into the high word
  store.timeFilteredSampleBytes = 5;
  store.contentFilteredSampleBytesChange = 0x7FFFFFFFll;
  store.timeFilteredSampleBytesChange = 0x80000002ll;

  DDS_DataReaderProtocolStatus status;
  // Leftovers that the conversion must replace: the whole reader's record supplies neither an
  // uncommitted count nor sequence numbers, so they have to end up as 0 and unknown.
  status.uncommitted_sample_count = 9;
  status.first_available_sample_sequence_number = {1, 2};
  DDS_DataReaderProtocolStatus_from_presentation_status(&status, &presentation);
// The filtered list is missing here on purpose, since those four do not equal the statistics. #F
// puts the field's name into the failure message, as one source line stands for many checks.
#define CHECK(F) EXPECT_EQ(static_cast<uint64_t>(status.F), presentation.statistics.F) << #F;
  READER_RECEIVED_DUPLICATE(CHECK) READER_AFTER_FILTERED(CHECK)
#undef CHECK
  EXPECT_EQ(status.filtered_sample_count, 7);
  // Content and time filtered samples are added: 3 + 4 = 7 for the count above, 10 + 20 = 30 for
  // its change.
  EXPECT_EQ(status.filtered_sample_count_change, 30);
  EXPECT_EQ(status.filtered_sample_bytes, 0x100000004ll);
  EXPECT_EQ(status.filtered_sample_bytes_change, 0x100000001ll);
#define CHECK(F) EXPECT_TRUE(isUnknown(status.F)) << #F;
  READER_SNS(CHECK)
#undef CHECK
  EXPECT_EQ(status.uncommitted_sample_count, 0);

  // Back: every count into the protocol's counters (7 among them), the store's part zero.
  PRESDataReaderProtocolStatus back{};
  // Dirty values in the cache part, because the sums cannot be split again into content and time
  // shares. The way back has to zero the whole part, which the memcmp below checks over all its
  // bytes, including fields not set here.
  back.cache.sampleCount = 40;
  back.cache.contentFilteredSampleCount = 41;
  back.cache.timeFilteredSampleBytesChange = 42;
  DDS_DataReaderProtocolStatus_to_presentation_status(&status, &back);
#define CHECK(F) EXPECT_EQ(back.statistics.F, static_cast<uint64_t>(status.F)) << #F;
  READER_RECEIVED_DUPLICATE(CHECK) READER_FILTERED(CHECK) READER_AFTER_FILTERED(CHECK)
#undef CHECK
  EXPECT_EQ(back.statistics.filtered_sample_count, 7u);
  const PRESPsDataReaderCacheStatus zero{};
  EXPECT_EQ(std::memcmp(&back.cache, &zero, sizeof zero), 0);
}

// Unlike the whole reader, a matched publication's record has its own sequence numbers and
// uncommitted count, which must survive both directions; what it lacks is the filtered counters.
TEST(ReaderProtocolStatus, MatchedPublicationRoundTripsWithoutFilteredCounts) {
  PRESMatchedPublicationProtocolStatus presentation{};
  Distinct d;
// FILL is defined twice, once for counters and once for sequence numbers. The #undef between them
// is required, as a macro may not be redefined with a different body.
#define FILL(F) presentation.F = d.counter();
  READER_RECEIVED_DUPLICATE(FILL) READER_AFTER_FILTERED(FILL)
#undef FILL
#define FILL(F) presentation.F = d.sn();
  READER_SNS(FILL)
#undef FILL
  presentation.uncommitted_sample_count = -17;

  DDS_DataReaderProtocolStatus status;
// 99 in each filtered counter shows that the conversion writes 0 there and does not just skip
// fields the source lacks.
#define SET(F) status.F = 99;
  READER_FILTERED(SET)
#undef SET
  DDS_DataReaderProtocolStatus_from_presentation_matched_status(&status, &presentation);
#define CHECK(F) EXPECT_EQ(static_cast<uint64_t>(status.F), presentation.F) << #F;
  READER_RECEIVED_DUPLICATE(CHECK) READER_AFTER_FILTERED(CHECK)
#undef CHECK
#define CHECK(F) EXPECT_EQ(status.F, 0) << #F;
  READER_FILTERED(CHECK)
#undef CHECK
#define CHECK(F) EXPECT_TRUE(sameSn(status.F, presentation.F)) << #F;
  READER_SNS(CHECK)
#undef CHECK
  EXPECT_EQ(status.uncommitted_sample_count, -17);

  // Starts zeroed while the filled values are all nonzero, so a field the conversion back forgets
  // shows up as a mismatch.
  PRESMatchedPublicationProtocolStatus back{};
  DDS_DataReaderProtocolStatus_to_presentation_matched_status(&status, &back);
#define CHECK(F) EXPECT_EQ(back.F, presentation.F) << #F;
  READER_RECEIVED_DUPLICATE(CHECK) READER_AFTER_FILTERED(CHECK)
#undef CHECK
#define CHECK(F) EXPECT_TRUE(sameSn(back.F, presentation.F)) << #F;
  READER_SNS(CHECK)
#undef CHECK
  EXPECT_EQ(back.uncommitted_sample_count, -17);
}

// ---------------------------------------------------------------------------------------------
// Writer protocol status
// ---------------------------------------------------------------------------------------------
template <class P>
void fillWriterStatistics(P &p, Distinct &d, const uint32_t guid[4]) {
// P is either the statistics part of a whole writer or the matched subscription record itself,
// which share these field names. The send window is not set here, because only the whole writer's
// test carries one; that test sets it after this call.
#define FILL(F) p.F = d.counter();
  WRITER_LOCATOR_FIRST(FILL) WRITER_ACKS(FILL) WRITER_GAPS(FILL) WRITER_REJECTED(FILL)
#undef FILL
#define FILL(F) p.F = d.sn();
  WRITER_SNS(FILL)
#undef FILL
  std::memcpy(p.first_unacknowledged_sample_subscription_handle, guid, 16);
}

// Leaves out the subscription handle, since the two sides store it differently: four 32-bit words
// in the protocol's record, octets with a length and a valid flag in the status. The callers check
// it themselves.
template <class P>
void expectWriterFieldsEqual(const DDS_DataWriterProtocolStatus &status, const P &p) {
#define CHECK(F) EXPECT_EQ(static_cast<uint64_t>(status.F), p.F) << #F;
  WRITER_LOCATOR_FIRST(CHECK) WRITER_ACKS(CHECK) WRITER_GAPS(CHECK) WRITER_REJECTED(CHECK)
#undef CHECK
#define CHECK(F) EXPECT_TRUE(sameSn(status.F, p.F)) << #F;
  WRITER_SNS(CHECK)
#undef CHECK
}

// Compares two records of the same protocol type after a round trip. Here the GUID has the same
// form on both sides, so its 16 bytes can be compared directly.
template <class P>
void expectWriterStatisticsEqual(const P &a, const P &b) {
#define CHECK(F) EXPECT_EQ(a.F, b.F) << #F;
  WRITER_LOCATOR_FIRST(CHECK) WRITER_ACKS(CHECK) WRITER_GAPS(CHECK) WRITER_REJECTED(CHECK)
#undef CHECK
#define CHECK(F) EXPECT_TRUE(sameSn(a.F, b.F)) << #F;
  WRITER_SNS(CHECK)
#undef CHECK
  EXPECT_EQ(std::memcmp(a.first_unacknowledged_sample_subscription_handle,
                        b.first_unacknowledged_sample_subscription_handle, 16),
            0);
}

TEST(WriterProtocolStatus, WholeWriterRoundTripsWithTheGuidAsAHandle) {
  // Small words with zeros between them make the octet order visible: each word goes into the key
  // hash with its high octet first, so 1 becomes 0, 0, 0, 1. A plain memory copy on a
  // little-endian machine would give 1, 0, 0, 0.
  const uint32_t guid[4] = {1, 0, 0, 2};
  PRESDataWriterProtocolStatus presentation{};
  Distinct d;
  fillWriterStatistics(presentation.statistics, d, guid);
  presentation.statistics.send_window_size = -33;

  DDS_DataWriterProtocolStatus status;
  DDS_DataWriterProtocolStatus_from_presentation_status(&status, &presentation);
  expectWriterFieldsEqual(status, presentation.statistics);
  EXPECT_EQ(status.send_window_size, -33);
  const DDS_InstanceHandle_t &h = status.first_unacknowledged_sample_subscription_handle;
  const unsigned char octets[16] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  EXPECT_EQ(std::memcmp(h.keyHash, octets, 16), 0);
  EXPECT_EQ(h.length, 16u);
  EXPECT_EQ(h.isValid, 1);

  PRESDataWriterProtocolStatus back{};
  // lastWord has no counterpart in the status, so the conversion back must leave the 5 as it is.
  back.lastWord = 5;
  DDS_DataWriterProtocolStatus_to_presentation_status(&status, &back);
  expectWriterStatisticsEqual(back.statistics, presentation.statistics);
  EXPECT_EQ(back.statistics.send_window_size, -33);
  EXPECT_EQ(back.lastWord, 5);
}

TEST(WriterProtocolStatus, ZeroGuidIsAnInvalidHandleAndAnInvalidHandleWritesTheZeroGuid) {
  const uint32_t zero[4] = {0, 0, 0, 0};
  PRESDataWriterProtocolStatus presentation{};
  Distinct d;
  fillWriterStatistics(presentation.statistics, d, zero);
  DDS_DataWriterProtocolStatus status;
  DDS_DataWriterProtocolStatus_from_presentation_status(&status, &presentation);
  EXPECT_EQ(status.first_unacknowledged_sample_subscription_handle.isValid, 0);
  // The length stays 16 even for the invalid handle; only the valid flag tells that there is no
  // GUID.
  EXPECT_EQ(status.first_unacknowledged_sample_subscription_handle.length, 16u);

  // A nonzero key hash with the flag cleared shows that the flag decides and not the octets. The
  // 0x5A bytes in the target show that the zero GUID is really written and not just left from
  // initialization.
  std::memset(status.first_unacknowledged_sample_subscription_handle.keyHash, 0xAB, 16);
  status.first_unacknowledged_sample_subscription_handle.isValid = 0;
  PRESDataWriterProtocolStatus back{};
  std::memset(back.statistics.first_unacknowledged_sample_subscription_handle, 0x5A, 16);
  DDS_DataWriterProtocolStatus_to_presentation_status(&status, &back);
  EXPECT_EQ(std::memcmp(back.statistics.first_unacknowledged_sample_subscription_handle, zero, 16), 0);
}

TEST(WriterProtocolStatus, MatchedSubscriptionRoundTripsWithoutASendWindow) {
  // All 16 octets differ, so a wrong word or octet order changes the result. The first and last
  // octets are checked directly, and the round trip below covers those between.
  const uint32_t guid[4] = {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10};
  PRESMatchedSubscriptionProtocolStatus presentation{};
  Distinct d;
  fillWriterStatistics(presentation, d, guid);

  DDS_DataWriterProtocolStatus status;
  // Must come out as 0, since a matched subscription's record supplies no send window.
  status.send_window_size = 12;
  DDS_DataWriterProtocolStatus_from_presentation_matched_status(&status, &presentation);
  expectWriterFieldsEqual(status, presentation);
  EXPECT_EQ(status.send_window_size, 0);
  EXPECT_EQ(status.first_unacknowledged_sample_subscription_handle.keyHash[0], 0x01);
  EXPECT_EQ(status.first_unacknowledged_sample_subscription_handle.keyHash[15], 0x10);

  PRESMatchedSubscriptionProtocolStatus back{};
  DDS_DataWriterProtocolStatus_to_presentation_matched_status(&status, &back);
  expectWriterStatisticsEqual(back, presentation);
}

// Twenty is 16 from WRITER_LOCATOR_FIRST plus 4 from WRITER_GAPS. The other ten counters, the
// sequence numbers, the send window and the handle start dirty, and each must reach its empty
// value.
TEST(WriterProtocolStatus, LocatorCarriesTwentyCountersAndClearsTheRest) {
  PRESMatchedSubscriptionLocatorProtocolStatus presentation{};
  Distinct d;
#define FILL(F) presentation.F = d.counter();
  WRITER_LOCATOR_FIRST(FILL) WRITER_GAPS(FILL)
#undef FILL

  DDS_DataWriterProtocolStatus status;
#define SET(F) status.F = 55;
  WRITER_ACKS(SET) WRITER_REJECTED(SET)
#undef SET
#define SET(F) status.F = {3, 4};
  WRITER_SNS(SET)
#undef SET
  status.send_window_size = 8;
  // Both the flag and an octet are dirtied, so the handle has to be reset as a whole to compare
  // equal to DDS_HANDLE_NIL.
  status.first_unacknowledged_sample_subscription_handle.isValid = 1;
  status.first_unacknowledged_sample_subscription_handle.keyHash[3] = 9;
  DDS_DataWriterProtocolStatus_from_presentation_locator_status(&status, &presentation);
#define CHECK(F) EXPECT_EQ(static_cast<uint64_t>(status.F), presentation.F) << #F;
  WRITER_LOCATOR_FIRST(CHECK) WRITER_GAPS(CHECK)
#undef CHECK
#define CHECK(F) EXPECT_EQ(status.F, 0) << #F;
  WRITER_ACKS(CHECK) WRITER_REJECTED(CHECK)
#undef CHECK
#define CHECK(F) EXPECT_TRUE(isUnknown(status.F)) << #F;
  WRITER_SNS(CHECK)
#undef CHECK
  EXPECT_EQ(status.send_window_size, 0);
  EXPECT_EQ(DDS_InstanceHandle_compare(&status.first_unacknowledged_sample_subscription_handle, &DDS_HANDLE_NIL), 0);

  PRESMatchedSubscriptionLocatorProtocolStatus back{};
  DDS_DataWriterProtocolStatus_to_presentation_locator_status(&status, &back);
// Only the twenty counters go back, so nothing else is compared.
#define CHECK(F) EXPECT_EQ(back.F, presentation.F) << #F;
  WRITER_LOCATOR_FIRST(CHECK) WRITER_GAPS(CHECK)
#undef CHECK
}

// ---------------------------------------------------------------------------------------------
// Value operations and prints
// ---------------------------------------------------------------------------------------------
TEST(ProtocolStatusValues, InitializeCopyFinalizeAndTheirRefusals) {
  // Each call passes a record's three functions with its type name, submodule mask and size, plus
  // a lambda that gives some fields values other than the initial ones.
  checkValueOperations<DDS_DataReaderCacheStatus>(
      {&DDS_DataReaderCacheStatus_initialize, &DDS_DataReaderCacheStatus_finalize, &DDS_DataReaderCacheStatus_copy,
       "DDS_DataReaderCacheStatus", DDS_SUBMODULE_MASK_SUBSCRIPTION, sizeof(DDS_DataReaderCacheStatus)},
      [](DDS_DataReaderCacheStatus &r) { r.sample_count = 3, r.sample_count_peak = 4; });
  checkValueOperations<DDS_DataWriterCacheStatus>(
      {&DDS_DataWriterCacheStatus_initialize, &DDS_DataWriterCacheStatus_finalize, &DDS_DataWriterCacheStatus_copy,
       "DDS_DataWriterCacheStatus", DDS_SUBMODULE_MASK_PUBLICATION, sizeof(DDS_DataWriterCacheStatus)},
      [](DDS_DataWriterCacheStatus &r) { r.sample_count = 3, r.sample_count_peak = 4; });
  // The size runs to the end of uncommitted_sample_count instead of being sizeof, which leaves out
  // any padding behind that field. Padding bytes have no defined value, so they must not count as
  // content. If a field is added after it, this offset has to move.
  checkValueOperations<DDS_DataReaderProtocolStatus>(
      {&DDS_DataReaderProtocolStatus_initialize, &DDS_DataReaderProtocolStatus_finalize,
       &DDS_DataReaderProtocolStatus_copy, "DDS_DataReaderProtocolStatus", DDS_SUBMODULE_MASK_SUBSCRIPTION,
       offsetof(DDS_DataReaderProtocolStatus, uncommitted_sample_count) + sizeof(DDS_Long)},
      [](DDS_DataReaderProtocolStatus &r) {
        // Picks fields from the start, the later counters and the very end of the measured range,
        // so that an operation stopping short can be noticed.
        r.received_sample_count = 1, r.rejected_sample_count_change = 2, r.uncommitted_sample_count = 3;
        r.last_committed_sample_sequence_number = {4, 5};
      });
  // The size is again taken to the end of a named field, here the last sequence number, so
  // trailing padding stays out of it.
  checkValueOperations<DDS_DataWriterProtocolStatus>(
      {&DDS_DataWriterProtocolStatus_initialize, &DDS_DataWriterProtocolStatus_finalize,
       &DDS_DataWriterProtocolStatus_copy, "DDS_DataWriterProtocolStatus", DDS_SUBMODULE_MASK_PUBLICATION,
       offsetof(DDS_DataWriterProtocolStatus, first_unelapsed_keep_duration_sample_sequence_number) +
           sizeof(DDS_SequenceNumber_t)},
      [](DDS_DataWriterProtocolStatus &r) {
        r.pushed_sample_count = 1, r.send_window_size = 2, r.first_unacknowledged_sample_subscription_handle.isValid = 1;
        r.first_unelapsed_keep_duration_sample_sequence_number = {6, 7};
      });
}

TEST(ProtocolStatusValues, InitialValuesAreZeroUnknownAndNil) {
  DDS_DataWriterProtocolStatus w;
  // One field of each kind is dirtied before initialize: counter, window, sequence number and
  // handle. {0, 0} is a real sequence number and has to be replaced by the unknown one, not kept
  // because it is zero.
  w.sent_gap_bytes = 4;
  w.send_window_size = 3;
  w.first_available_sample_virtual_sequence_number = {0, 0};
  w.first_unacknowledged_sample_subscription_handle.isValid = 1;
  ASSERT_EQ(DDS_DataWriterProtocolStatus_initialize(&w), DDS_RETCODE_OK);
  EXPECT_EQ(w.sent_gap_bytes, 0);
  EXPECT_EQ(w.send_window_size, 0);
  EXPECT_TRUE(isUnknown(w.first_available_sample_virtual_sequence_number));
  EXPECT_TRUE(isUnknown(w.first_unelapsed_keep_duration_sample_sequence_number));
  EXPECT_EQ(DDS_InstanceHandle_compare(&w.first_unacknowledged_sample_subscription_handle, &DDS_HANDLE_NIL), 0);

  DDS_DataReaderProtocolStatus r;
  r.last_committed_sample_sequence_number = {0, 0};
  r.uncommitted_sample_count = 5;
  ASSERT_EQ(DDS_DataReaderProtocolStatus_initialize(&r), DDS_RETCODE_OK);
  EXPECT_TRUE(isUnknown(r.last_committed_sample_sequence_number));
  EXPECT_EQ(r.uncommitted_sample_count, 0);
}

TEST(ProtocolStatusPrint, FieldsInRecordOrderOneLevelDeeper) {
  LogCapture log;
  DDS_DataReaderCacheStatus cache;
  cache.sample_count_peak = 9;
  cache.sample_count = -5;
  DDS_DataReaderCacheStatus_print(&cache, "cache", 1);
  // Each level indents by three spaces: the heading at level 1 gets three, the fields six. The
  // peak is printed before the count.
  EXPECT_EQ(log.text(), "   cache:\n      sample_count_peak: 9\n      sample_count: -5\n");

  log.clear();
  DDS_DataWriterCacheStatus_print(nullptr, "cache", 1);
  // For a null record the heading is still printed, followed by NULL without indentation.
  EXPECT_EQ(log.text(), "   cache:\nNULL\n");
  log.clear();
  DDS_DataReaderProtocolStatus_print(nullptr, nullptr, 1);
  // With the description null as well, the heading shrinks to its indentation and a line break,
  // without the colon.
  EXPECT_EQ(log.text(), "   \nNULL\n");

  log.clear();
  DDS_DataReaderProtocolStatus reader;
  // 2^32 needs the full 64 bits: printed through a 32-bit format it would show as 0 instead of
  // 4294967296.
  reader.rejected_sample_count_change = 0x100000000ll;
  reader.uncommitted_sample_count = -2;
  DDS_DataReaderProtocolStatus_print(&reader, "reader", 0);
  const std::string text = log.text();
  // rfind with position 0 matches only at the very start, so this tests a prefix. The 0 belongs to
  // a counter this test never sets, so it also relies on a newly declared record starting out
  // zeroed.
  EXPECT_EQ(text.rfind("reader:\n   received_sample_count: 0\n", 0), 0u) << text;
  EXPECT_NE(text.find("   rejected_sample_count_change: 4294967296\n"), std::string::npos);
  EXPECT_LT(text.find("rejected_sample_count_change"), text.find("first_available_sample_sequence_number"));
  EXPECT_LT(text.find("last_committed_sample_sequence_number"), text.find("uncommitted_sample_count"));
  EXPECT_NE(text.find("   uncommitted_sample_count: -2\n"), std::string::npos);

  log.clear();
  DDS_DataWriterProtocolStatus writer;
  writer.send_window_size = 31;
  DDS_DataWriterProtocolStatus_print(&writer, "writer", 0);
  const std::string w = log.text();
  EXPECT_NE(w.find("   send_window_size: 31\n"), std::string::npos);
  // The send window is printed between the last counter and the first sequence number, and the
  // handle further down sits between two sequence numbers. Comparing the positions found checks
  // this order without spelling out the whole text.
  EXPECT_LT(w.find("rejected_sample_count_change"), w.find("send_window_size"));
  EXPECT_LT(w.find("send_window_size"), w.find("first_available_sample_sequence_number"));
  EXPECT_LT(w.find("first_unacknowledged_sample_virtual_sequence_number"),
            w.find("first_unacknowledged_sample_subscription_handle"));
  EXPECT_LT(w.find("first_unacknowledged_sample_subscription_handle"),
            w.find("first_unelapsed_keep_duration_sample_sequence_number"));
}

}  // namespace
