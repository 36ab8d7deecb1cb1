// The participant-state plug-in holder filled by several threads at once: one record wins, every
// thread reads it, and the losers' records are freed (ASan and TSan watch).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "presentation/channel_types/participant_state_sample.h"

namespace {

TEST(PresParticipantStateConcurrency, EightThreadsFillTheHolderOnce) {
  for (int round = 0; round < 20; ++round) {
    PRESTypePlugin *seen[8] = {};
    DISCParticipantStateTypePluginHolder *holders[8] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&, i] {
        holders[i] = DISCParticipantStateTypePlugin_new();
        seen[i] = holders[i]->load(std::memory_order_acquire);
      });
    }
    for (auto &t : threads) t.join();
    ASSERT_NE(nullptr, seen[0]);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(holders[0], holders[i]);
      EXPECT_EQ(seen[0], seen[i]);
    }
    EXPECT_EQ(PRES_TYPEPLUGIN_BUILTIN_TYPE, seen[0]->languageKind);
    DISCParticipantStateTypePlugin_delete(seen[0]);
    EXPECT_EQ(nullptr, holders[0]->load());
  }
}

}  // namespace
