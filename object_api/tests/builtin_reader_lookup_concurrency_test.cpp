// The built-in readers are made by their first look-up: threads looking the same one up at once
// all get the one typed reader, wrapped once (the look-up, the wrapping and the enabling run under
// the participant's lock).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "korvane/object_builtin_topic_readers.h"
#include "object_api/tests/reader_fixture.h"

namespace korvane::test {
namespace {

class BuiltinReaderLookupConcurrency : public ReaderFixture {};

TEST_F(BuiltinReaderLookupConcurrency, EightFirstLookUpsGiveOneReader) {
  DDSDomainParticipant *p = participant(true);
  ASSERT_NE(p, nullptr);
  DDSSubscriber *builtin = p->get_builtin_subscriber();
  ASSERT_NE(builtin, nullptr);
  constexpr int kThreads = 8;
  std::vector<DDSDataReader *> found(kThreads, nullptr);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      found[t] = builtin->lookup_datareader("DCPSPublication");
    });
  }
  for (std::thread &th : threads) th.join();
  ASSERT_NE(found[0], nullptr);
  for (DDSDataReader *r : found) EXPECT_EQ(r, found[0]);
  EXPECT_NE(DDSPublicationBuiltinTopicDataDataReader::narrow(found[0]), nullptr);
  EXPECT_EQ(found[0]->get_statuscondition()->get_entity(), static_cast<DDSEntity *>(found[0]));
}

}  // namespace
}  // namespace korvane::test
