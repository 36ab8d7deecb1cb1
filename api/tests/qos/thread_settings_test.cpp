/*
 * Checks how thread settings are defaulted, compared, copied, finalized and converted to and from
 * the presentation layer, with most of the attention on the CPU list. A list goes into a bitmap of
 * 32 words of 32 bits plus a count and a rotation kind, and comes back sorted and without
 * duplicates or CPUs outside 0 to 1023. Tests start from freshly constructed settings, fill the
 * list through one helper, and capture the log where the exact error line matters. Compile-time
 * checks at the end fix which types may be copied and how they are laid out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "api/qos/thread_settings_conversions.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/twin_sentinel.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::fillSentinel;
using korvane::test::firstTouchedByte;
using korvane::test::resetSentinel;
using Lines = std::vector<std::string>;

// A fatal assertion needs a function returning void, and it leaves only this helper: a test that
// calls it goes on running with the list as it then stands.
void setCpus(DDS_ThreadSettings_t *t, const std::vector<DDS_Long> &cpus) {
  ASSERT_TRUE(DDS_LongSeq_from_array(&t->cpu_list, cpus.data(), static_cast<DDS_Long>(cpus.size())));
}

// Elements are returned in stored order, so a comparison with the result checks the order as well
// as the members.
std::vector<DDS_Long> cpusOf(const DDS_LongSeq &list) {
  std::vector<DDS_Long> v;
  for (int32_t i = 0; i < list.length(); ++i) v.push_back(list[i]);
  return v;
}

// ---------------------------------------------------------------------------------------------
// CPU list and bitmap
// ---------------------------------------------------------------------------------------------
TEST(ThreadSettingsCpuBitmap, DuplicatesAndOutOfRangeCpusAreDroppedAndTheListComesBackSorted) {
  ApiLogCapture log;
  DDS_ThreadSettings_t t;
  setCpus(&t, {3, 3, 1030, -1, 0});
  // Forgets anything logged while the list was filled, so that the empty-log check at the end
  // speaks for the two conversions alone.
  log.clear();
  QEXOsapiCpuBitmap bitmap;
  // Every bit starts set, so a word, count or cursor that the conversion failed to write would
  // show up below.
  std::memset(&bitmap, 0xFF, sizeof bitmap);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ThreadSettings_CpuListToBitmap(&bitmap, &t.cpu_list, DDS_THREAD_SETTINGS_CPU_NO_ROTATION));
  // CPUs 0 and 3 give 1 + 8 = 0x9. The second 3 hits a bit already set, -1 is below the range, and
  // 1030 would need word 32 (32 * 32 + 6), one past the last, so the count is 2 and not 5.
  EXPECT_EQ(0x9u, bitmap.bits[0]);
  for (int w = 1; w < 32; ++w) EXPECT_EQ(0u, bitmap.bits[w]) << w;
  EXPECT_EQ(2, bitmap.count);
  EXPECT_EQ(0, bitmap.rotationKind);
  EXPECT_EQ(0, bitmap.cursor);

  DDS_ThreadSettings_t back;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ThreadSettings_CpuListFromBitmap(&bitmap, &back.cpu_list, &back.cpu_rotation));
  EXPECT_EQ((std::vector<DDS_Long>{0, 3}), cpusOf(back.cpu_list));
  // The list is sized from the number of bits set, with no spare room: two CPUs, maximum two.
  EXPECT_EQ(2, back.cpu_list.maximum());
  EXPECT_TRUE(log.all().empty());
}

TEST(ThreadSettingsCpuBitmap, TheHighestCpuAndRoundRobinReachTheLastWord) {
  DDS_ThreadSettings_t t;
  // CPU 1023 is 31 * 32 + 31, the top bit of the last word; CPU 32 is the lowest bit of word 1;
  // 1024 is the first number out of range and is dropped.
  setCpus(&t, {1023, 32, 1024});
  QEXOsapiCpuBitmap bitmap;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ThreadSettings_CpuListToBitmap(&bitmap, &t.cpu_list, DDS_THREAD_SETTINGS_CPU_RR_ROTATION));
  EXPECT_EQ(0x80000000u, bitmap.bits[31]);
  EXPECT_EQ(0x1u, bitmap.bits[1]);
  EXPECT_EQ(2, bitmap.count);
  EXPECT_EQ(1, bitmap.rotationKind);
  DDS_ThreadSettings_t back;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ThreadSettings_CpuListFromBitmap(&bitmap, &back.cpu_list, &back.cpu_rotation));
  EXPECT_EQ((std::vector<DDS_Long>{32, 1023}), cpusOf(back.cpu_list));
  EXPECT_EQ(DDS_THREAD_SETTINGS_CPU_RR_ROTATION, back.cpu_rotation);
}

TEST(ThreadSettingsCpuBitmap, AnEmptyBitmapReleasesTheListAndIgnoresItsRotationWord) {
  DDS_ThreadSettings_t t;
  QEXOsapiCpuBitmap bitmap;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ThreadSettings_CpuListToBitmap(&bitmap, &t.cpu_list, DDS_THREAD_SETTINGS_CPU_NO_ROTATION));
  EXPECT_EQ(0, bitmap.count);
  // With a count of zero the rotation has nothing to apply to, so a round-robin word set by hand
  // must not reach the settings.
  bitmap.rotationKind = 1;

  DDS_ThreadSettings_t back;
  // The destination starts with three CPUs and round robin, which makes it visible that the
  // conversion frees the buffer and resets the rotation. Length, maximum and pointer are all
  // checked, since a list that was merely emptied would keep its maximum.
  setCpus(&back, {4, 5, 6});
  back.cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ThreadSettings_CpuListFromBitmap(&bitmap, &back.cpu_list, &back.cpu_rotation));
  EXPECT_EQ(0, back.cpu_list.length());
  EXPECT_EQ(0, back.cpu_list.maximum());
  EXPECT_EQ(nullptr, back.cpu_list.get_contiguous_buffer());
  EXPECT_EQ(DDS_THREAD_SETTINGS_CPU_NO_ROTATION, back.cpu_rotation);
}

TEST(ThreadSettingsCpuBitmap, AnUnknownRotationIsRefusedButTheBitsAreKept) {
  ApiLogCapture log;
  DDS_ThreadSettings_t t;
  setCpus(&t, {2, 7});
  QEXOsapiCpuBitmap bitmap;
  // The rotation is judged separately from the CPUs: the call fails, yet the bitmap holds the
  // whole list and a rotation kind of 0, so a caller that ignores the return code gets usable bits
  // without rotation.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_ThreadSettings_CpuListToBitmap(
                                           &bitmap, &t.cpu_list, static_cast<DDS_ThreadSettingsCpuRotationKind_t>(5)));
  // CPU 2 is 0x4 and CPU 7 is 0x80, together 0x84.
  EXPECT_EQ(0x84u, bitmap.bits[0]);
  EXPECT_EQ(2, bitmap.count);
  EXPECT_EQ(0, bitmap.rotationKind);
  EXPECT_EQ((Lines{"DDS_ThreadSettings_CpuListToBitmap:ERROR: Bad parameter: rotation\n"}), log.all());

  log.clear();
  // The same rule in the other direction: the bitmap is valid except for its rotation word, so the
  // list is still filled.
  bitmap.rotationKind = 7;
  DDS_ThreadSettings_t back;
  // Starts at round robin so that the fall back to no rotation is seen to be written, not left
  // over.
  back.cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_ThreadSettings_CpuListFromBitmap(&bitmap, &back.cpu_list, &back.cpu_rotation));
  EXPECT_EQ((std::vector<DDS_Long>{2, 7}), cpusOf(back.cpu_list));
  EXPECT_EQ(DDS_THREAD_SETTINGS_CPU_NO_ROTATION, back.cpu_rotation);
  EXPECT_EQ((Lines{"DDS_ThreadSettings_CpuListFromBitmap:ERROR: Bad parameter: rotation\n"}), log.all());
}

// ---------------------------------------------------------------------------------------------
// Thread settings
// ---------------------------------------------------------------------------------------------
TEST(ThreadSettings, ConstructionIsTheDefaultsAndAllocatesNothing) {
  DDS_ThreadSettings_t t;
  EXPECT_EQ(0, t.mask);
  EXPECT_EQ(0, t.priority);
  EXPECT_EQ(-1, t.stack_size);
  EXPECT_EQ(DDS_THREAD_SETTINGS_CPU_NO_ROTATION, t.cpu_rotation);
  EXPECT_EQ(0, t.cpu_list.maximum());
  EXPECT_EQ(nullptr, t.cpu_list.get_contiguous_buffer());
  EXPECT_TRUE(t.cpu_list.has_ownership());
  EXPECT_TRUE(DDS_ThreadSettings_is_consistentI(&t));
}

TEST(ThreadSettings, GetDefaultReleasesTheCpuBuffer) {
  DDS_ThreadSettings_t t;
  // Every field is moved off its default first, so each check below proves a write. The maximum of
  // 0 shows that the buffer was released, not just the length cleared.
  setCpus(&t, {1, 2});
  t.mask = 3;
  t.priority = 9;
  t.stack_size = 4096;
  t.cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
  DDS_ThreadSettings_get_default(&t);
  EXPECT_EQ(0, t.mask);
  EXPECT_EQ(0, t.priority);
  EXPECT_EQ(-1, t.stack_size);
  EXPECT_EQ(DDS_THREAD_SETTINGS_CPU_NO_ROTATION, t.cpu_rotation);
  EXPECT_EQ(0, t.cpu_list.maximum());
}

// Each row changes a pair of default settings; the name is printed when the expected result is not
// met.
struct EqualityRow {
  const char *name;
  std::function<void(DDS_ThreadSettings_t *, DDS_ThreadSettings_t *)> set;
  bool equal;
};

TEST(ThreadSettings, EqualityComparesTheCpuSetsNotTheirOrder) {
  // Out-of-range CPUs do not distinguish two lists, but repeats can: {1, 1} and {1} would set the
  // same single bit and still count as different, as their lengths differ. {1, 1} against {1, 2}
  // has equal lengths, and every CPU on the left is found on the right, so a containment test in
  // one direction would wrongly accept it.
  const std::vector<EqualityRow> rows = {
      {"same cpus in another order", [](auto *l, auto *r) { setCpus(l, {1, 2}); setCpus(r, {2, 1}); }, true},
      {"a repeated cpu against one cpu", [](auto *l, auto *r) { setCpus(l, {1, 1}); setCpus(r, {1}); }, false},
      {"a repeated cpu against another cpu", [](auto *l, auto *r) { setCpus(l, {1, 1}); setCpus(r, {1, 2}); }, false},
      {"dropped cpus in both", [](auto *l, auto *r) { setCpus(l, {5, 2000}); setCpus(r, {-3, 5}); }, true},
      {"rotation", [](auto *, auto *r) { r->cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION; }, false},
      {"mask", [](auto *, auto *r) { r->mask = DDS_THREAD_SETTINGS_STDIO; }, false},
      {"priority", [](auto *, auto *r) { r->priority = 1; }, false},
      {"stack size", [](auto *, auto *r) { r->stack_size = 65536; }, false},
      {"defaults", [](auto *, auto *) {}, true},
  };
  for (const EqualityRow &row : rows) {
    // A new pair for each row keeps one row's changes out of the next.
    DDS_ThreadSettings_t l;
    DDS_ThreadSettings_t r;
    row.set(&l, &r);
    EXPECT_EQ(row.equal, DDS_ThreadSettings_is_equal(&l, &r) != 0) << row.name;
    // The swapped call checks that the result does not depend on the argument order.
    EXPECT_EQ(row.equal, DDS_ThreadSettings_is_equal(&r, &l) != 0) << row.name;
  }
}

TEST(ThreadSettings, CopyFillsTheDestinationsOwnBuffer) {
  ApiLogCapture log;
  DDS_ThreadSettings_t src;
  src.mask = 0x19;
  src.priority = -2;
  src.stack_size = 1 << 20;
  src.cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
  setCpus(&src, {6, 4});
  DDS_ThreadSettings_t dst;
  // Room for eight is more than the two CPUs need, so the copy has no reason to reallocate and the
  // buffer address must stay the same.
  ASSERT_TRUE(DDS_LongSeq_set_maximum(&dst.cpu_list, 8));
  const DDS_Long *buffer = dst.cpu_list.get_contiguous_buffer();
  EXPECT_EQ(&dst, DDS_ThreadSettings_t_copy(&dst, &src));
  EXPECT_EQ(buffer, dst.cpu_list.get_contiguous_buffer());
  EXPECT_NE(src.cpu_list.get_contiguous_buffer(), dst.cpu_list.get_contiguous_buffer());
  // The order 6, 4 is kept: the copy moves the list's elements as they are, whereas a trip through
  // the bitmap would sort them.
  EXPECT_EQ((std::vector<DDS_Long>{6, 4}), cpusOf(dst.cpu_list));
  EXPECT_EQ(0x19, dst.mask);
  EXPECT_EQ(-2, dst.priority);
  EXPECT_EQ(1 << 20, dst.stack_size);
  EXPECT_EQ(DDS_THREAD_SETTINGS_CPU_RR_ROTATION, dst.cpu_rotation);
  EXPECT_TRUE(DDS_ThreadSettings_is_equal(&dst, &src));

  // A null on either side returns null and logs which argument was at fault, `self` for the
  // destination and `from` for the source.
  EXPECT_EQ(nullptr, DDS_ThreadSettings_t_copy(nullptr, &src));
  EXPECT_EQ(nullptr, DDS_ThreadSettings_t_copy(&dst, nullptr));
  EXPECT_EQ((Lines{"DDS_ThreadSettings_t_copy:ERROR: Bad parameter: self\n",
                   "DDS_ThreadSettings_t_copy:ERROR: Bad parameter: from\n"}),
            log.all());
}

TEST(ThreadSettings, ACopyIntoALoanedListThatIsTooSmallFails) {
  ApiLogCapture log;
  DDS_ThreadSettings_t src;
  setCpus(&src, {1, 2, 3});
  DDS_ThreadSettings_t dst;
  DDS_Long storage[1] = {0};
  // The loan has length 0 and room for one element. Three CPUs do not fit, and a list cannot grow
  // a buffer it does not own, so the copy has to fail.
  ASSERT_TRUE(DDS_LongSeq_loan_contiguous(&dst.cpu_list, storage, 0, 1));
  EXPECT_EQ(nullptr, DDS_ThreadSettings_t_copy(&dst, &src));
  EXPECT_TRUE(log.contains("DDS_ThreadSettings_t_copy:ERROR: Failed to copy cpu_list\n"));
  // The loan is given back before the end of the scope, since `storage` is declared after `dst`
  // and is therefore gone by the time `dst` is destroyed.
  EXPECT_TRUE(DDS_LongSeq_unloan(&dst.cpu_list));
}

TEST(ThreadSettings, FinalizeRefusesALoanedList) {
  ApiLogCapture log;
  DDS_ThreadSettings_t t;
  DDS_Long storage[2] = {1, 2};
  ASSERT_TRUE(DDS_LongSeq_loan_contiguous(&t.cpu_list, storage, 2, 2));
  // Finalizing must not free memory the list only borrows. It logs one error and leaves the loan
  // in place, which is why the unloan afterwards still succeeds.
  DDS_ThreadSettings_t_finalize(&t);
  EXPECT_EQ(1, log.count("ERROR: Sequence does not own element buffer\n"));
  EXPECT_TRUE(DDS_LongSeq_unloan(&t.cpu_list));
}

// The asynchronous publisher's threads: the presentation twin holds the bitmap, so settings that
// are equal here give byte-equal twins there (the group compares them byte for byte).
TEST(ThreadSettingsTwin, EqualSettingsGiveByteEqualAsynchronousPublisherTwins) {
  DDS_ThreadSettings_t a;
  DDS_ThreadSettings_t b;
  // The two lists differ in order, in a repeated CPU and in an out-of-range one, but both have
  // length 3 and both reduce to CPUs 1 and 9.
  setCpus(&a, {9, 1, 9});
  setCpus(&b, {1, 9, 40000});
  for (DDS_ThreadSettings_t *t : {&a, &b}) {
    t->mask = DDS_THREAD_SETTINGS_FLOATING_POINT | DDS_THREAD_SETTINGS_PRIORITY_ENFORCE;
    t->priority = 3;
    t->stack_size = 131072;
    t->cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
  }
  ASSERT_TRUE(DDS_ThreadSettings_is_equal(&a, &b));
  PRESAsynchronousPublisherQosPolicy ta;
  PRESAsynchronousPublisherQosPolicy tb;
  // Only one member of each twin is converted below. Zeroing both first makes the remaining bytes
  // equal, without which comparing the whole structures would read indeterminate memory.
  std::memset(&ta, 0, sizeof ta);
  std::memset(&tb, 0, sizeof tb);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ThreadSettings_to_presentation_qos_policy(&a, &ta.asynchronousBatchThread));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ThreadSettings_to_presentation_qos_policy(&b, &tb.asynchronousBatchThread));
  // A byte comparison is sound for the thread settings only because they have no padding, which
  // the static_assert on `PRESThreadSettings` further down keeps true.
  EXPECT_EQ(0, std::memcmp(&ta, &tb, sizeof ta));
  // CPU 1 is 0x2 and CPU 9 is 0x200.
  EXPECT_EQ(0x202u, ta.asynchronousBatchThread.cpuBitmap.bits[0]);
  EXPECT_EQ(2, ta.asynchronousBatchThread.cpuBitmap.count);
  EXPECT_EQ(1, ta.asynchronousBatchThread.cpuBitmap.rotationKind);
}

TEST(ThreadSettingsTwin, RoundTripThroughThePresentationThreadSettingsTouchesOnlyItsOwnWords) {
  DDS_ThreadSettings_t t;
  t.mask = DDS_THREAD_SETTINGS_REALTIME_PRIORITY;
  t.priority = -3;
  t.stack_size = 262144;
  t.cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
  setCpus(&t, {700, 5});
  PRESAsynchronousPublisherQosPolicy twin;
  // The whole twin is marked before one member is converted, so that a write outside that member
  // can be detected at the end.
  fillSentinel(&twin);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ThreadSettings_to_presentation_qos_policy(&t, &twin.topicQueryPublicationThread));
  EXPECT_EQ(0x8, twin.topicQueryPublicationThread.mask);
  EXPECT_EQ(-3, twin.topicQueryPublicationThread.priority);
  EXPECT_EQ(262144, twin.topicQueryPublicationThread.stackSize);

  DDS_ThreadSettings_t back;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_ThreadSettings_from_presentation_qos_policy(&back, &twin.topicQueryPublicationThread));
  EXPECT_TRUE(DDS_ThreadSettings_is_equal(&t, &back));
  // The list went in as 700, 5 and comes back sorted, yet the settings count as equal because the
  // order of CPUs is not compared.
  EXPECT_EQ((std::vector<DDS_Long>{5, 700}), cpusOf(back.cpu_list));

  // The converted member gets its marks back, so any byte still reported as touched would lie in
  // another part of the twin; -1 means there is none.
  resetSentinel(&twin.topicQueryPublicationThread);
  EXPECT_EQ(-1, firstTouchedByte(twin));
}

}  // namespace

namespace {

// The settings and the thread policies own a CPU list: a member-wise copy would share (and free
// twice) its buffer, so only the policies' assignment, which deep-copies, is there.
static_assert(!std::is_copy_constructible_v<DDS_ThreadSettings_t>);
static_assert(!std::is_copy_assignable_v<DDS_ThreadSettings_t>);
// With assignment but no copy constructor, a policy must be constructed first and assigned
// afterwards: initializing one directly from another does not compile.
static_assert(!std::is_copy_constructible_v<DDS_ReceiverPoolQosPolicy>);
static_assert(std::is_copy_assignable_v<DDS_ReceiverPoolQosPolicy>);
static_assert(!std::is_copy_constructible_v<DDS_EventQosPolicy>);
static_assert(std::is_copy_assignable_v<DDS_EventQosPolicy>);
static_assert(!std::is_copy_constructible_v<DDS_DatabaseQosPolicy>);
static_assert(std::is_copy_assignable_v<DDS_DatabaseQosPolicy>);
// Standard layout fails to hold as soon as one of these types gains a virtual function or data
// members with mixed access.
static_assert(std::is_standard_layout_v<DDS_ThreadSettings_t>);
static_assert(std::is_standard_layout_v<DDS_ReceiverPoolQosPolicy>);
static_assert(std::is_standard_layout_v<DDS_EventQosPolicy>);
static_assert(std::is_standard_layout_v<DDS_DatabaseQosPolicy>);
// The asynchronous publisher's settings are still compared byte for byte.
static_assert(std::has_unique_object_representations_v<PRESThreadSettings>);

TEST(ThreadPolicyMembers, ConstructorsAllocateNothingAndDestructorsReleaseTheLists) {
  // Heap objects let the test choose when the destructors run, here after the lists have been
  // filled.
  auto *pool = new DDS_ReceiverPoolQosPolicy;
  auto *event = new DDS_EventQosPolicy;
  auto *db = new DDS_DatabaseQosPolicy;
  EXPECT_EQ(nullptr, pool->thread.cpu_list.get_contiguous_buffer());
  EXPECT_EQ(nullptr, event->thread.cpu_list.get_contiguous_buffer());
  EXPECT_EQ(nullptr, db->thread.cpu_list.get_contiguous_buffer());
  // Filled lists are released by the destructors (the leak checker of the address build watches).
  setCpus(&pool->thread, {1, 2, 3});
  setCpus(&event->thread, {4});
  setCpus(&db->thread, {5, 6});
  delete pool;
  delete event;
  delete db;
}

}  // namespace
