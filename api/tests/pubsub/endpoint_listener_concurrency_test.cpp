// Listeners replaced while their statuses fire: every callback that runs belongs to the listener
// whose listener_data it receives (no copy mixes two listeners), and a participant listener
// replaced by one without the callback never has a null callback called.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>

#include "api/pubsub/data_reader_listener.h"
#include "api/pubsub/data_writer_listener.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_subscriber.h"

namespace korvane::test {
namespace {

constexpr auto kRunFor = std::chrono::milliseconds(1500);

// Two listeners, told apart by their callback and their data; a callback that receives the other
// listener's data counts as torn.
struct Tags {
  std::atomic<int> a{0};
  std::atomic<int> b{0};
  std::atomic<int> torn{0};
};
Tags g_tags;
int g_dataA = 0;
int g_dataB = 0;

void lostA(void *data, DDS_DataWriter *, const DDS_LivelinessLostStatus *) {
  ++g_tags.a;
  if (data != &g_dataA) ++g_tags.torn;
}
void lostB(void *data, DDS_DataWriter *, const DDS_LivelinessLostStatus *) {
  ++g_tags.b;
  if (data != &g_dataB) ++g_tags.torn;
}
void sampleLostA(void *data, DDS_DataReader *, const DDS_SampleLostStatus *) {
  ++g_tags.a;
  if (data != &g_dataA) ++g_tags.torn;
}
void sampleLostB(void *data, DDS_DataReader *, const DDS_SampleLostStatus *) {
  ++g_tags.b;
  if (data != &g_dataB) ++g_tags.torn;
}

class EndpointListenerConcurrencyTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    g_tags.a = 0;
    g_tags.b = 0;
    g_tags.torn = 0;
  }

  // Runs replace() on one thread and fire() on the calling one until the time is up.
  template <typename Replace, typename Fire>
  void race(Replace replace, Fire fire) {
    std::atomic<bool> stop{false};
    std::atomic<int> replaceFailures{0};
    std::thread replacer([&] {
      bool toggle = false;
      while (!stop.load()) {
        if (replace(toggle) != DDS_RETCODE_OK) ++replaceFailures;
        toggle = !toggle;
      }
    });
    int fired = 0;
    const auto end = std::chrono::steady_clock::now() + kRunFor;
    while (std::chrono::steady_clock::now() < end) {
      if (!fire()) break;
      ++fired;
    }
    stop = true;
    replacer.join();
    EXPECT_GT(fired, 0);
    EXPECT_EQ(replaceFailures.load(), 0);
  }
};

// One endpoint kind's part in the race below: its two tagged listeners, the status they take, how
// that status is raised and delivered.
struct WriterSide {
  using Endpoint = DDS_DataWriter;
  using Listener = DDS_DataWriterListener;
  static constexpr DDS_StatusMask kStatus = DDS_LIVELINESS_LOST_STATUS;
  static Listener tagged(bool a) {
    Listener l{};
    l.listener_data = a ? &g_dataA : &g_dataB;
    l.on_liveliness_lost = a ? &lostA : &lostB;
    return l;
  }
  static bool isA(const Listener &l) { return l.on_liveliness_lost == &lostA; }
  static DDS_ReturnCode_t set(Endpoint *w, const Listener *l) { return DDS_DataWriter_set_listener(w, l, kStatus); }
  static Listener get(Endpoint *w) { return DDS_DataWriter_get_listener(w); }
  static DDS_ReturnCode_t raise(Endpoint *w) {
    DDS_LivelinessLostStatus status;
    status.total_count = 1;
    status.total_count_change = 1;
    return DDS_DataWriter_set_liveliness_lost_statusT(w, &status);
  }
  static DDS_ReturnCode_t deliver(Endpoint *w) { return DDS_DataWriter_call_listenerT(w, kStatus); }
};

struct ReaderSide {
  using Endpoint = DDS_DataReader;
  using Listener = DDS_DataReaderListener;
  static constexpr DDS_StatusMask kStatus = DDS_SAMPLE_LOST_STATUS;
  static Listener tagged(bool a) {
    Listener l{};
    l.listener_data = a ? &g_dataA : &g_dataB;
    l.on_sample_lost = a ? &sampleLostA : &sampleLostB;
    return l;
  }
  static bool isA(const Listener &l) { return l.on_sample_lost == &sampleLostA; }
  static DDS_ReturnCode_t set(Endpoint *r, const Listener *l) { return DDS_DataReader_set_listener(r, l, kStatus); }
  static Listener get(Endpoint *r) { return DDS_DataReader_get_listener(r); }
  static DDS_ReturnCode_t raise(Endpoint *r) {
    DDS_SampleLostStatus status;
    status.total_count = 1;
    status.total_count_change = 1;
    return DDS_DataReader_set_sample_lost_statusT(r, &status);
  }
  static DDS_ReturnCode_t deliver(Endpoint *r) { return DDS_DataReader_call_listenerT(r, kStatus); }
};

template <typename Side>
class EndpointListenerRaceTest : public EndpointListenerConcurrencyTest {
 protected:
  typename Side::Endpoint *makeEndpoint(const typename Side::Listener *listener) {
    if constexpr (std::is_same_v<Side, WriterSide>) {
      DDS_Publisher *publisher = createPublisher();
      EXPECT_NE(publisher, nullptr);
      return publisher == nullptr ? nullptr
                                  : createWriter(publisher, keyedTopic_, &DDS_DATAWRITER_QOS_DEFAULT, listener,
                                                 Side::kStatus);
    } else {
      DDS_Subscriber *subscriber = createSubscriber();
      EXPECT_NE(subscriber, nullptr);
      return subscriber == nullptr ? nullptr
                                   : createReader(subscriber, keyedTopic_, &DDS_DATAREADER_QOS_DEFAULT, listener,
                                                  Side::kStatus);
    }
  }
};
using Sides = ::testing::Types<WriterSide, ReaderSide>;
TYPED_TEST_SUITE(EndpointListenerRaceTest, Sides);

// A writer's or reader's listener replaced while its status fires: the copy a callback runs with
// and the one get_listener reports are each one listener whole.
TYPED_TEST(EndpointListenerRaceTest, AListenerReplacedWhileItsStatusFiresIsNeverTorn) {
  const auto a = TypeParam::tagged(true);
  const auto b = TypeParam::tagged(false);
  auto *endpoint = this->makeEndpoint(&a);
  ASSERT_NE(endpoint, nullptr);
  this->race([&](bool toggle) { return TypeParam::set(endpoint, toggle ? &a : &b); },
             [&] {
               if (TypeParam::raise(endpoint) != DDS_RETCODE_OK) return false;
               const auto seen = TypeParam::get(endpoint);
               if ((seen.listener_data == &g_dataA) != TypeParam::isA(seen)) ++g_tags.torn;
               return TypeParam::deliver(endpoint) == DDS_RETCODE_OK;
             });
  EXPECT_GT(g_tags.a.load() + g_tags.b.load(), 0);
  EXPECT_EQ(g_tags.torn.load(), 0);
}

// The participant's listener alternates between one with the writer's callbacks and one without
// the reliable-writer-cache callback, whose mask still names that status (the mask rules do not
// test it), while a writer without a listener of its own delivers the status to it: the forwarder
// copies whichever listener is current and calls no null callback.
std::atomic<int> g_cacheCalls{0};
void cacheChanged(void *, DDS_DataWriter *, const DDS_ReliableWriterCacheChangedStatus *) { ++g_cacheCalls; }

TEST_F(EndpointListenerConcurrencyTest, AParticipantListenerReplacedWhileStatusesFireCallsNoNullCallback) {
  DDS_DomainParticipantListener full{};
  full.as_publisherlistener.as_datawriterlistener.listener_data = &g_dataA;
  full.as_publisherlistener.as_datawriterlistener.on_reliable_writer_cache_changed = &cacheChanged;
  DDS_DomainParticipantListener lacking{};
  lacking.as_publisherlistener.as_datawriterlistener.listener_data = &g_dataB;
  const DDS_StatusMask mask = DDS_RELIABLE_WRITER_CACHE_CHANGED_STATUS;
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  g_cacheCalls = 0;
  race(
      [&](bool toggle) { return DDS_DomainParticipant_set_listener(participant_, toggle ? &full : &lacking, mask); },
      [&] {
        DDS_ReliableWriterCacheChangedStatus status;
        status.full_reliable_writer_cache.total_count = 1;
        status.full_reliable_writer_cache.total_count_change = 1;
        return DDS_DataWriter_set_reliable_writer_cache_changed_statusT(writer, &status) == DDS_RETCODE_OK &&
               DDS_DataWriter_call_listenerT(writer, mask) == DDS_RETCODE_OK;
      });
  EXPECT_GT(g_cacheCalls.load(), 0);
  EXPECT_EQ(DDS_DomainParticipant_set_listener(participant_, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
