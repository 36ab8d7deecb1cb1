/*
 * Checks the asynchronous publisher policy: its defaults, deep copy, equality, conversion to and
 * from its presentation twin, and saved XML. The first three tests start from fillDistinct, which
 * gives the three thread settings values of their own, so that a mix-up between them is seen. The
 * conversion tests fill the twin with a sentinel before anything is written to it, which makes
 * untouched bytes recognisable. The save test builds its own policy and looks at the order of the
 * elements rather than the whole text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/qos/publication_qos_policies.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/twin_sentinel.h"
#include "platform/heap.h"
#include "xml/save_context.h"

namespace korvane::test {
namespace {

// Distinct values in every field: flags alternate, each thread its own mask, priority, stack size
// and CPUs.
void fillDistinct(DDS_AsynchronousPublisherQosPolicy *p) {
  // The flags alternate true, false, true, so swapping the batch flag with either neighbour
  // changes the result.
  p->disable_asynchronous_write = DDS_BOOLEAN_TRUE;
  p->disable_asynchronous_batch = DDS_BOOLEAN_FALSE;
  p->disable_topic_query_publication = DDS_BOOLEAN_TRUE;
  p->asynchronous_batch_blocking_kind = DDS_SPIN_BLOCKING_KIND;
  DDS_ThreadSettings_t *threads[] = {&p->thread, &p->asynchronous_batch_thread, &p->topic_query_publication_thread};
  // For i = 1, the batch thread, this gives mask 0x2, priority 11, a stack of 131072 bytes, CPUs 1
  // and 5, and round-robin rotation. The twin tests below expect these numbers, so a change here
  // must be carried over to them.
  for (int i = 0; i < 3; ++i) {
    threads[i]->mask = static_cast<DDS_ThreadSettingsKindMask>(0x1 << i);
    threads[i]->priority = 10 + i;
    threads[i]->stack_size = 65536 * (i + 1);
    const DDS_Long cpus[] = {i, i + 4};
    // A fatal assertion leaves only this helper, not the test that called it, and it compiles only
    // because the helper returns void.
    ASSERT_TRUE(DDS_LongSeq_from_array(&threads[i]->cpu_list, cpus, 2));
    threads[i]->cpu_rotation = i == 1 ? DDS_THREAD_SETTINGS_CPU_RR_ROTATION : DDS_THREAD_SETTINGS_CPU_NO_ROTATION;
  }
}

TEST(AsynchronousPublisherQosPolicy, DefaultsCopyAndEqualityOverEveryField) {
  // The allocation count is taken before the inner block and compared after it, so that the
  // destructors of all policies in the block have run by then.
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  {
    DDS_AsynchronousPublisherQosPolicy p;
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before);  // nothing allocated
    EXPECT_FALSE(p.disable_asynchronous_write);
    EXPECT_FALSE(p.disable_asynchronous_batch);
    EXPECT_FALSE(p.disable_topic_query_publication);
    EXPECT_EQ(p.asynchronous_batch_blocking_kind, DDS_SEMAPHORE_BLOCKING_KIND);
    EXPECT_EQ(p.thread.stack_size, -1);
    EXPECT_EQ(DDS_LongSeq_get_length(&p.topic_query_publication_thread.cpu_list), 0);
    fillDistinct(&p);
    DDS_AsynchronousPublisherQosPolicy q;
    ASSERT_EQ(DDS_AsynchronousPublisherQosPolicy_copy(&q, &p), &q);
    EXPECT_TRUE(DDS_AsynchronousPublisherQosPolicy_equals(&p, &q));
    // The CPU lists must be equal in content but held in separate buffers. With a shared one, both
    // destructors would free the same memory.
    EXPECT_NE(q.thread.cpu_list._contiguous_buffer, p.thread.cpu_list._contiguous_buffer);
    EXPECT_FALSE(DDS_AsynchronousPublisherQosPolicy_equals(nullptr, nullptr));

    using Change = void (*)(DDS_AsynchronousPublisherQosPolicy &);
    // There is one change for each of the seven fields, each to a value fillDistinct does not use
    // there, for example priority 99 instead of 10. A field left out of the comparison makes its
    // own row fail.
    const Change changes[] = {
        [](DDS_AsynchronousPublisherQosPolicy &r) { r.disable_asynchronous_write = DDS_BOOLEAN_FALSE; },
        [](DDS_AsynchronousPublisherQosPolicy &r) { r.thread.priority = 99; },
        [](DDS_AsynchronousPublisherQosPolicy &r) { r.disable_asynchronous_batch = DDS_BOOLEAN_TRUE; },
        [](DDS_AsynchronousPublisherQosPolicy &r) { r.asynchronous_batch_thread.stack_size = 1; },
        [](DDS_AsynchronousPublisherQosPolicy &r) { r.asynchronous_batch_blocking_kind = DDS_SEMAPHORE_BLOCKING_KIND; },
        [](DDS_AsynchronousPublisherQosPolicy &r) { r.disable_topic_query_publication = DDS_BOOLEAN_FALSE; },
        [](DDS_AsynchronousPublisherQosPolicy &r) { r.topic_query_publication_thread.mask = 0x8; },
    };
    for (size_t i = 0; i < sizeof changes / sizeof changes[0]; ++i) {
      SCOPED_TRACE(i);
      DDS_AsynchronousPublisherQosPolicy r;
      // A fresh copy in each round keeps the changes from adding up, so that only one field
      // differs at a time.
      ASSERT_NE(DDS_AsynchronousPublisherQosPolicy_copy(&r, &p), nullptr);
      changes[i](r);
      EXPECT_FALSE(DDS_AsynchronousPublisherQosPolicy_equals(&p, &r));
    }
  }
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before);  // destructors freed the CPU lists
}

TEST(AsynchronousPublisherQosPolicy, RoundTripThroughTheTwinWithDistinctValues) {
  DDS_AsynchronousPublisherQosPolicy p;
  fillDistinct(&p);
  PRESAsynchronousPublisherQosPolicy twin;
  // The sentinel keeps a field that the conversion skipped from matching its expected value
  // through leftover memory.
  fillSentinel(&twin);
  ASSERT_EQ(DDS_AsynchronousPublisherQosPolicy_to_presentation_qos_policy(&p, &twin), DDS_RETCODE_OK);
  EXPECT_EQ(twin.disableAsynchronousWrite, 1);
  EXPECT_EQ(twin.disableAsynchronousBatch, 0);
  EXPECT_EQ(twin.disableTopicQueryPublication, 1);
  EXPECT_EQ(twin.asynchronousBatchBlockingKind, 1);
  EXPECT_EQ(twin.asynchronousBatchThread.priority, 11);
  EXPECT_EQ(twin.asynchronousBatchThread.cpuBitmap.count, 2);
  // CPUs 1 and 5 become bits 1 and 5 of the first word, which is 0x2 | 0x20 = 0x22, and the count
  // is 2.
  EXPECT_EQ(twin.asynchronousBatchThread.cpuBitmap.bits[0], (1u << 1) | (1u << 5));
  EXPECT_EQ(twin.asynchronousBatchThread.cpuBitmap.rotationKind, 1);
  // The third thread has i = 2, hence a stack of 3 * 65536 = 196608 bytes.
  EXPECT_EQ(twin.topicQueryPublicationThread.stackSize, 3 * 65536);

  DDS_AsynchronousPublisherQosPolicy back;
  ASSERT_EQ(DDS_AsynchronousPublisherQosPolicy_from_presentation_qos_policy(&back, &twin), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_AsynchronousPublisherQosPolicy_equals(&p, &back));
}

// An unknown blocking kind fails both ways with 3, its twin word untouched, while every other
// field is still converted.
TEST(AsynchronousPublisherQosPolicy, UnknownBlockingKindIsRefusedAndTheRestConverted) {
  DDS_AsynchronousPublisherQosPolicy p;
  fillDistinct(&p);
  p.asynchronous_batch_blocking_kind = static_cast<DDS_ThreadBlockingKind>(2);
  PRESAsynchronousPublisherQosPolicy twin;
  fillSentinel(&twin);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_AsynchronousPublisherQosPolicy_to_presentation_qos_policy(&p, &twin), DDS_RETCODE_BAD_PARAMETER);
    // Exactly one line: the fields converted besides the bad one must not log anything.
    ASSERT_EQ(log.all().size(), 1u) << log.text();
    EXPECT_TRUE(log.contains("AsynchronousPublisherQosPolicy_to_presentation_qos_policy:ERROR: Failed to set blocking "
                             "kind (unknown kind)"));
    // The line above is matched as a substring and would also be found behind a "DDS_" prefix.
    // This check rules the prefix out.
    EXPECT_FALSE(log.contains("DDS_AsynchronousPublisherQosPolicy_to"));
  }
  EXPECT_EQ(twin.disableTopicQueryPublication, 1);
  EXPECT_EQ(twin.topicQueryPublicationThread.priority, 12);
  // Only the blocking kind keeps the sentinel.
  PRESAsynchronousPublisherQosPolicy touched = twin;
  resetSentinel(&touched.disableAsynchronousWrite);
  resetSentinel(&touched.disableAsynchronousBatch);
  resetSentinel(&touched.disableTopicQueryPublication);
  resetSentinel(&touched.thread);
  resetSentinel(&touched.asynchronousBatchThread);
  resetSentinel(&touched.topicQueryPublicationThread);
  // -1 means that no byte differs from the sentinel, so the refused kind was never written. The
  // copy is used because the twin itself is needed for the way back.
  EXPECT_EQ(firstTouchedByte(touched), -1);

  // The twin's blocking kind still holds the sentinel here; it gets the same unknown value 2 that
  // was refused on the way out.
  twin.asynchronousBatchBlockingKind = 2;
  DDS_AsynchronousPublisherQosPolicy back;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_AsynchronousPublisherQosPolicy_from_presentation_qos_policy(&back, &twin), DDS_RETCODE_BAD_PARAMETER);
    ASSERT_EQ(log.all().size(), 1u) << log.text();
    EXPECT_TRUE(log.contains("AsynchronousPublisherQosPolicy_from_presentation_qos_policy:ERROR: Failed to set "
                             "blocking kind (unknown kind)"));
  }
  // The policy keeps the kind its constructor gave it, while the flag and the priority, 10 from
  // the first thread, have come over from the twin.
  EXPECT_EQ(back.asynchronous_batch_blocking_kind, DDS_SEMAPHORE_BLOCKING_KIND);
  EXPECT_TRUE(back.disable_topic_query_publication);
  EXPECT_EQ(back.thread.priority, 10);
}

TEST(AsynchronousPublisherQosPolicy, SaveWritesFlagsAndThreadsButNotTheBlockingKind) {
  DDS_AsynchronousPublisherQosPolicy p;
  // Only the batch flag is true, so its element cannot be confused with those of the other two
  // flags. The blocking kind is moved off its default so that leaving it out is not just a matter
  // of skipping default values.
  p.disable_asynchronous_batch = DDS_BOOLEAN_TRUE;
  p.asynchronous_batch_blocking_kind = DDS_SPIN_BLOCKING_KIND;
  std::vector<char> buffer(8192, '\0');
  QEXXMLSaveContext context{};
  QEXXMLSaveContext_initialize(&context);
  context.outputBuffer = buffer.data();
  context.bufferSize = static_cast<uint32_t>(buffer.size());
  DDS_AsynchronousPublisherQosPolicy_save(&p, nullptr, &context);
  const std::string text(buffer.data(), context.length);
  const char *order[] = {"<asynchronous_publisher>\n",
                         "    <disable_asynchronous_write>false</disable_asynchronous_write>\n",
                         "    <thread>\n",
                         "    <disable_asynchronous_batch>true</disable_asynchronous_batch>\n",
                         "    <asynchronous_batch_thread>\n",
                         "    <disable_topic_query_publication>false</disable_topic_query_publication>\n",
                         "    <topic_query_publication_thread>\n",
                         "</asynchronous_publisher>\n"};
  // Each search starts just behind the beginning of the previous match, so the pieces must appear
  // in this order. What stands between them, such as the contents of the threads, is not checked.
  size_t at = 0;
  for (const char *piece : order) {
    const size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << " in\n" << text;
    at = found + 1;
  }
  EXPECT_EQ(text.find("blocking"), std::string::npos);
  // A depth of 0 shows that each element opened while saving was closed again.
  EXPECT_EQ(context.depth, 0);
}

}  // namespace
}  // namespace korvane::test
