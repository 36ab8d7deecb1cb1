// The transport information sequence: new slots, comparison, and its links with the presentation
// layer's list, which it lends its own buffer to.
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "api/seq/transport_info_seq.h"
#include "api/tests/seq/sequence_fixtures.h"

namespace {

using seqtest::ApiLogCapture;
using Entries = std::vector<std::pair<int32_t, int32_t>>;

// The sequence's buffer is the presentation list's entry type itself: lent without a cast.
static_assert(std::is_same_v<DDS_TransportInfo_t *, decltype(PRESTransportInfoSeq::_buffer)>);

Entries entriesOf(DDS_TransportInfoSeq &s) {
  Entries out;
  for (int32_t i = 0; i < s.length(); ++i) out.emplace_back(s[i].classid, s[i].messageSizeMax);
  return out;
}

// A failed assertion leaves only this helper, not the calling test, which then goes on with
// whatever the sequence holds.
void fill(DDS_TransportInfoSeq &s, const Entries &entries) {
  const auto n = static_cast<int32_t>(entries.size());
  ASSERT_TRUE(s.ensure_length(n, n));
  for (int32_t i = 0; i < n; ++i) {
    s[i].classid = entries[static_cast<size_t>(i)].first;
    s[i].messageSizeMax = entries[static_cast<size_t>(i)].second;
  }
}

TEST(TransportInfo, NewRecordsAndSlotsNameNoTransport) {
  DDS_TransportInfo_t info{5, 6};
  DDS_TransportInfo_t_initialize(&info);
  EXPECT_EQ(-1, info.classid);
  EXPECT_EQ(0, info.messageSizeMax);

  DDS_TransportInfoSeq s;
  // The maximum is raised first because the length can't exceed it. The slots that the new length
  // exposes must already hold -1 and 0, as nothing here writes them.
  ASSERT_TRUE(s.maximum(4));
  ASSERT_TRUE(s.length(4));
  EXPECT_EQ((Entries{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}), entriesOf(s));

  DDS_TransportInfo_t to{1, 2};
  const DDS_TransportInfo_t from{16, 65507};
  EXPECT_EQ(&to, DDS_TransportInfo_t_copy(&to, &from));
  EXPECT_EQ(16, to.classid);
  EXPECT_EQ(65507, to.messageSizeMax);
  // The capture starts after the good copy, so the messages checked below come from the two calls
  // with a null argument. Both return null and leave the target alone.
  ApiLogCapture log;
  EXPECT_EQ(nullptr, DDS_TransportInfo_t_copy(&to, nullptr));
  EXPECT_EQ(nullptr, DDS_TransportInfo_t_copy(nullptr, &from));
  EXPECT_TRUE(log.logged("DDS_TransportInfo_t_copy", "ERROR: Bad parameter: from"));
  EXPECT_TRUE(log.logged("DDS_TransportInfo_t_copy", "ERROR: Bad parameter: self"));
  EXPECT_EQ(16, to.classid) << "unchanged";
}

TEST(TransportInfoSeq, EqualityIsEntryByEntryInOrder) {
  DDS_TransportInfoSeq a, b, empty;
  fill(a, {{1, 100}, {2, 200}});
  // The same entries in another order count as different, so callers can't use this as a set
  // comparison.
  fill(b, {{2, 200}, {1, 100}});
  EXPECT_FALSE(DDS_TransportInfoSeq_equals(&a, &b));
  fill(b, {{1, 100}, {2, 200}});
  EXPECT_TRUE(DDS_TransportInfoSeq_equals(&a, &b));
  b[1].messageSizeMax = 201;
  EXPECT_FALSE(DDS_TransportInfoSeq_equals(&a, &b));
  EXPECT_TRUE(DDS_TransportInfoSeq_equals(nullptr, nullptr));
  // Null equals only null: a sequence with no entries is still a sequence and differs from it.
  EXPECT_FALSE(DDS_TransportInfoSeq_equals(nullptr, &empty));
  EXPECT_FALSE(DDS_TransportInfoSeq_equals(&empty, &a));
}

TEST(TransportInfoSeqPresentation, ALentBufferIsWrittenByThePresentationLayerAndFilledWithoutACopy) {
  DDS_TransportInfoSeq s;
  PRESTransportInfoSeq lent{};
  // Setup makes room for 8 entries and describes that buffer in lent with length 0. From here both
  // refer to the same memory, so lent must not be used after the sequence replaces or frees its
  // buffer.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportInfoSeq_setup_sequenceI(&s, &lent, 8));
  EXPECT_EQ(8, s.maximum());
  EXPECT_EQ(0, s.length());
  EXPECT_EQ(8u, lent._maximum);
  EXPECT_EQ(0u, lent._length);
  DDS_TransportInfo_t *const buffer = s.get_contiguous_buffer();
  ASSERT_EQ(buffer, lent._buffer);
  // Nothing written yet: filling from the untouched list changes nothing.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportInfoSeq_from_presentation_sequence(&s, &lent));
  EXPECT_EQ(0, s.length());

  // The presentation layer (here the test) writes two entries into the lent buffer.
  lent._buffer[0] = {1, 65507};
  lent._buffer[1] = {2, 9216};
  // The writer has to set the length in the list itself. The sequence stays at length 0 until it
  // is filled from the list, and it then takes over the length and keeps the entries where they
  // are.
  lent._length = 2;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportInfoSeq_from_presentation_sequence(&s, &lent));
  EXPECT_EQ((Entries{{1, 65507}, {2, 9216}}), entriesOf(s));
  EXPECT_EQ(buffer, s.get_contiguous_buffer()) << "the same buffer, no new one";
  EXPECT_EQ(8, s.maximum());

  // Described again, the list is the sequence as it now is.
  PRESTransportInfoSeq described{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportInfoSeq_to_presentation_sequence(&s, &described));
  EXPECT_EQ(buffer, described._buffer);
  EXPECT_EQ(2u, described._length);
  EXPECT_EQ(8u, described._maximum);
}

TEST(TransportInfoSeqPresentation, FillingGrowsAnOwnedSequenceAndCutsALoanedOne) {
  DDS_TransportInfo_t entries[3] = {{1, 10}, {2, 20}, {3, 30}};
  const PRESTransportInfoSeq three{3u, 3u, entries};

  // Room for one entry is too little for three, but an owned sequence may replace its buffer, so
  // its maximum rises to 3 and the entries are copied into memory of its own.
  DDS_TransportInfoSeq owned(1);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportInfoSeq_from_presentation_sequence(&owned, &three));
  EXPECT_EQ(3, owned.maximum());
  EXPECT_EQ((Entries{{1, 10}, {2, 20}, {3, 30}}), entriesOf(owned));
  EXPECT_NE(entries, owned.get_contiguous_buffer());

  DDS_TransportInfo_t room[2] = {{-1, 0}, {-1, 0}};
  DDS_TransportInfoSeq loaned;
  // The loan offers two slots and can't grow. Filling it from three entries still returns OK with
  // the first two, so the log line is the only sign that the third was dropped.
  ASSERT_TRUE(loaned.loan_contiguous(room, 0, 2));
  {
    ApiLogCapture log;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportInfoSeq_from_presentation_sequence(&loaned, &three));
    EXPECT_TRUE(log.logged("DDS_TransportInfoSeq_from_presentation_sequence",
                           "!not enough room for all transport info, only copying some values"))
        << log.text();
  }
  EXPECT_EQ((Entries{{1, 10}, {2, 20}}), entriesOf(loaned));
  EXPECT_EQ(room, loaned.get_contiguous_buffer());
  EXPECT_TRUE(loaned.unloan());

  // An empty list empties the target, whatever it held.
  const PRESTransportInfoSeq none{0u, 0u, nullptr};
  // A null buffer is accepted because the length is zero. The sequence drops from three entries to
  // none.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportInfoSeq_from_presentation_sequence(&owned, &none));
  EXPECT_EQ(0, owned.length());
}

TEST(TransportInfoSeqPresentation, ADiscontiguousLoanIsLentAsAnEmptyList) {
  DDS_TransportInfo_t a{1, 10}, b{2, 20};
  // The entries are reached through separate pointers, so there is no single array for the
  // presentation list to point at.
  DDS_TransportInfo_t *slots[2] = {&a, &b};
  DDS_TransportInfoSeq s;
  ASSERT_TRUE(s.loan_discontiguous(slots, 2, 2));
  // The list starts with 7 in both counts to show that they are overwritten with zero. Left in
  // place, they would promise entries behind a null buffer.
  PRESTransportInfoSeq described{7u, 7u, nullptr};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportInfoSeq_to_presentation_sequence(&s, &described));
  EXPECT_EQ(nullptr, described._buffer);
  EXPECT_EQ(0u, described._length) << "no length over a null buffer";
  EXPECT_EQ(0u, described._maximum);

  // Set up over it, the presentation layer gets the same empty list to write nothing into.
  PRESTransportInfoSeq setup{};
  // The loan already has the maximum of 2 that is asked for, so nothing has to grow and setup
  // succeeds.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportInfoSeq_setup_sequenceI(&s, &setup, 2));
  EXPECT_EQ(nullptr, setup._buffer);
  EXPECT_EQ(0u, setup._length);
  EXPECT_TRUE(s.unloan());
}

TEST(TransportInfoSeqPresentation, ASequenceThatCannotGrowIsNotLent) {
  DDS_TransportInfo_t room[2] = {};
  DDS_TransportInfoSeq loaned;
  ASSERT_TRUE(loaned.loan_contiguous(room, 0, 2));
  // Starting at 5, the target shows that a failed setup writes nothing to it.
  PRESTransportInfoSeq target{5u, 5u, nullptr};
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_TransportInfoSeq_setup_sequenceI(&loaned, &target, 8));
  EXPECT_TRUE(log.logged("DDS_TransportInfoSeq_setup_sequenceI", "ERROR: Failed to set maximum")) << log.text();
  EXPECT_EQ(5u, target._maximum);
  EXPECT_EQ(nullptr, target._buffer);
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_TransportInfoSeq_ensure_maximumI(&loaned, 8));
  // The loan has exactly two slots, so a request for 2 is already met, while the request for 8
  // above would need a new buffer.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_TransportInfoSeq_ensure_maximumI(&loaned, 2));
  EXPECT_TRUE(loaned.unloan());
}

}  // namespace
