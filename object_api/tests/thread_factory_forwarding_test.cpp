// An application's thread factory behind the function interface's thread-factory record: the
// participant's threads are made by it, each with its name and routine, and every one is joined
// by the time the participant is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/object_thread_factory.h"
#include "object_api/tests/counting_thread_factory.h"
#include "object_api/domain/thread_factory_forwarding.h"

namespace korvane::test {
namespace {

TEST(ThreadFactoryForwarding, TheRecordLeadsToTheObjectAndANullFactoryToNullWords) {
  CountingThreadFactory factory;
  DDS_ThreadFactory record{};
  DDSForwardingThreadFactory_initializeI(&record, &factory);
  EXPECT_EQ(record.factory_data, static_cast<DDSThreadFactory *>(&factory));
  ASSERT_NE(record.create_thread, nullptr);
  ASSERT_NE(record.delete_thread, nullptr);
  std::atomic<int> ran{0};
  DDS_ThreadSettings_t settings{};
  void *thread = record.create_thread(
      record.factory_data, "worker", &settings,
      [](void *p) -> void * {
        static_cast<std::atomic<int> *>(p)->fetch_add(1);
        return nullptr;
      },
      &ran);
  ASSERT_NE(thread, nullptr);
  record.delete_thread(record.factory_data, thread);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(factory.names, std::vector<std::string>{"worker"});
  EXPECT_EQ(factory.joined, 1);
  // A factory that throws made no thread.
  factory.throws = true;
  {
    ApiLogCapture log;
    EXPECT_EQ(record.create_thread(record.factory_data, "w", &settings, nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.contains("exception thrown by a thread factory")) << log.text();
  }
  DDSForwardingThreadFactory_initializeI(&record, nullptr);
  EXPECT_EQ(record.factory_data, nullptr);
  EXPECT_EQ(record.create_thread, nullptr);
  EXPECT_EQ(record.delete_thread, nullptr);
}

class ParticipantThreadsTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *) override {
    DDS_ThreadFactory record{};
    DDSForwardingThreadFactory_initializeI(&record, &threads_);
    ASSERT_EQ(DDS_DomainParticipantFactory_set_thread_factory(factory_, &record), DDS_RETCODE_OK);
  }
  void TearDown() override {
    PubSubFixture::TearDown();
    // The participant is gone: every thread it made through the factory has been joined.
    EXPECT_GT(threads_.created, 0);
    EXPECT_EQ(threads_.joined, threads_.created);
  }
  CountingThreadFactory threads_;
};

TEST_F(ParticipantThreadsTest, TheParticipantsThreadsComeFromTheApplicationsFactory) {
  std::lock_guard<std::mutex> lock(threads_.mutex);
  EXPECT_GT(threads_.created, 0);
  for (const std::string &name : threads_.names) EXPECT_FALSE(name.empty());
}

}  // namespace
}  // namespace korvane::test
