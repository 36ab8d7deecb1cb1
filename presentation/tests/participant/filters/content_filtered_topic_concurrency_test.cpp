#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "presentation/participant/filters/content_filtered_topic.h"
#include "presentation/tests/participant/filters/content_filtered_topic_table_fixture.h"

namespace korvane::test {
namespace {

// Readers of several workers are associated and disassociated while another worker changes the
// parameters: the association count never drifts, and every reader associated at the end of a
// change has been offered the parameters of that change.
TEST_F(ContentFilteredTopicTest, ReadersComeAndGoWhileTheParametersChange) {
  PRESContentFilteredTopic *cft = createCft("Busy", "v = %0", {"'0'"});
  ASSERT_NE(nullptr, cft);
  constexpr int kThreads = 3;
  constexpr int kRounds = 150;
  RecordingService service;
  std::vector<std::unique_ptr<FakeReader>> readers;
  for (int i = 0; i < kThreads; ++i) readers.push_back(std::make_unique<FakeReader>(&service));
  FakeReader steady(&service);
  ASSERT_EQ(1, PRESContentFilteredTopic_associateReader(cft, steady.get(), nullptr, worker_));

  std::vector<REDAWorker *> workers;
  for (int i = 0; i <= kThreads; ++i) {
    workers.push_back(REDAWorkerFactory_createWorker(factory_, ("cft worker " + std::to_string(i)).c_str()));
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) {
        if (PRESContentFilteredTopic_associateReader(cft, readers[i]->get(), nullptr, workers[i]) != 1) ++failures;
        if (PRESContentFilteredTopic_disassociateReader(me_.get(), readers[i]->get(), nullptr, workers[i]) != 1) {
          ++failures;
        }
      }
    });
  }
  threads.emplace_back([&] {
    for (int round = 1; round <= kRounds; ++round) {
      const std::string value = "'" + std::to_string(round) + "'";
      if (PRESContentFilteredTopic_updateFilterParameters(cft, nullptr, parameterBuffer({value}), 1,
                                                          workers[kThreads]) != 1) {
        ++failures;
      }
    }
  });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(1, associated(cft));
  EXPECT_EQ(1, groupRecords());
  // The steady reader saw every change, in order; the last one it saw is the topic's filter.
  std::vector<std::string> seen;
  for (const RecordingService::Notification &n : service.notifications) {
    if (n.reader == steady.get()) seen.push_back(n.parameters.at(0));
  }
  ASSERT_EQ(static_cast<size_t>(kRounds) + 1, seen.size());
  for (int round = 0; round <= kRounds; ++round) EXPECT_EQ("'" + std::to_string(round) + "'", seen[round]);
  int32_t count = 0;
  EXPECT_STREQ(("'" + std::to_string(kRounds) + "'").c_str(),
               PRESContentFilteredTopic_getFilterParameters(cft, &count, nullptr, worker_)[0]);
  ASSERT_EQ(1, PRESContentFilteredTopic_disassociateReader(me_.get(), steady.get(), nullptr, worker_));
  EXPECT_EQ(1, PRESParticipant_destroyContentFilteredTopic(me_.get(), nullptr, cft, worker_));
  for (REDAWorker *w : workers) REDAWorkerFactory_destroyWorker(factory_, w);
}

}  // namespace
}  // namespace korvane::test
