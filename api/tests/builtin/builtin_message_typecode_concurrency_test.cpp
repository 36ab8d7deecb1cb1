// The first calls of the data holder's and the generic message's get_typecode, made by several
// threads at once: every thread gets the one record, with every member type linked in.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "korvane/dds_data_holder.h"
#include "korvane/dds_generic_message.h"
#include "types/type_code.h"

namespace {

TEST(BuiltinMessageTypeCodeConcurrencyTest, FirstCallsOnManyThreadsSeeOneCompleteRecord) {
  constexpr int kThreads = 8;
  std::atomic<bool> go{false};
  std::vector<const QEXCdrTypeCode *> messages(kThreads, nullptr);
  std::vector<const QEXCdrTypeCode *> holders(kThreads, nullptr);
  std::vector<const QEXCdrTypeCode *> dataElements(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      // Half start from the message (which links the holder's record), half from the holder.
      if (i % 2 == 0) {
        messages[i] = DDS_ParticipantGenericMessage_get_typecode();
        holders[i] = DDS_DataHolder_get_typecode();
      } else {
        holders[i] = DDS_DataHolder_get_typecode();
        messages[i] = DDS_ParticipantGenericMessage_get_typecode();
      }
      dataElements[i] = messages[i]->_members[6]._typeCode->_typeCode;
    });
  }
  go.store(true, std::memory_order_release);
  for (std::thread &t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(messages[i], messages[0]) << i;
    EXPECT_EQ(holders[i], holders[0]) << i;
    EXPECT_EQ(dataElements[i], holders[0]) << i;
  }
  for (uint32_t m = 0; m < messages[0]->_memberCount; ++m) EXPECT_NE(messages[0]->_members[m]._typeCode, nullptr) << m;
  EXPECT_EQ(holders[0]->_members[1]._typeCode->_typeCode, DDS_Property_t_get_typecode());
  EXPECT_EQ(holders[0]->_members[2]._typeCode->_typeCode, DDS_BinaryProperty_t_get_typecode());
}

}  // namespace
