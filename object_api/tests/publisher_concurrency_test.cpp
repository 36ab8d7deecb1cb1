// Writers made on a participant by several threads at once: the implicit publisher they share is
// made, wrapped and enabled once, and every thread gets that one.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "korvane/object_string_data_writer.h"
#include "object_api/tests/publisher_writer_fixture.h"

namespace korvane::test {
namespace {

using PublisherConcurrencyTest = PublisherWriterFixture;

TEST_F(PublisherConcurrencyTest, FirstWritersOfEightThreadsShareOneImplicitPublisher) {
  constexpr int kThreads = 8;
  std::vector<DDSDataWriter *> writers(kThreads, nullptr);
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      writers[t] = p_->create_datawriter(topic_, DDS_DATAWRITER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    });
  }
  for (auto &thread : threads) thread.join();
  DDSPublisher *implicit = p_->get_implicit_publisher();
  ASSERT_NE(implicit, nullptr);
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    ASSERT_NE(writers[t], nullptr);
    EXPECT_EQ(writers[t]->get_publisher(), implicit);
    EXPECT_EQ(DDSStringDataWriter::narrow(writers[t]), writers[t]);
  }
  DDSDataWriterSeq listed;
  EXPECT_EQ(implicit->get_all_datawriters(listed), DDS_RETCODE_OK);
  EXPECT_EQ(listed.length(), kThreads);
  for (DDSDataWriter *w : writers) EXPECT_EQ(p_->delete_datawriter(w), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
