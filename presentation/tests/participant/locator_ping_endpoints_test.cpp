// The locator ping writer's and reader's records on their own: a suspended writer drops pings and
// succeeds, the channel's suspend and resume reach it, a record without an endpoint shuts down
// as often as asked, and the argument checks.
#include "presentation/participant/locator_ping_endpoints.h"

#include <gtest/gtest.h>

#include <new>

#include "platform/heap.h"
#include "presentation/participant/locator_ping_channel.h"
#include "presentation/tests/pres_log_capture.h"

namespace {

// Builds both records bare: heap storage plus a constructor and no endpoint behind either, so the
// tests reach just what the records do by themselves. Each test starts with a fresh worker and a
// fresh pair of records.
class LocatorPingEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = REDAWorkerFactory_new(8);
    worker_ = REDAWorkerFactory_createWorker(factory_, "ping test");
    writer_ = QEXOsapiHeap_allocateStructureOrLog(&writer_, "struct PRESLocatorPingWriter", PRESLog_g_module, 0,
                                                  "test");
    reader_ = QEXOsapiHeap_allocateStructureOrLog(&reader_, "struct PRESLocatorPingReader", PRESLog_g_module, 0,
                                                  "test");
    ASSERT_NE(writer_, nullptr);
    ASSERT_NE(reader_, nullptr);
    // The heap call yields storage only, so each record is constructed in place before use. The
    // assertions above come first because constructing at a null pointer would be undefined.
    new (writer_) PRESLocatorPingWriter();
    new (reader_) PRESLocatorPingReader();
  }
  // Also runs when an assertion in SetUp failed, so either record may still be null here. A delete
  // of null logs a precondition failure, which the checks avoid. The worker goes before the
  // factory that created it.
  void TearDown() override {
    if (writer_ != nullptr) PRESLocatorPingWriter_delete(writer_);
    if (reader_ != nullptr) PRESLocatorPingReader_delete(reader_);
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
  }

  // Declared first, so the capture exists before SetUp runs and is destroyed after TearDown.
  korvane::test::PresLogCapture log_;
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  PRESLocatorPingWriter *writer_ = nullptr;
  PRESLocatorPingReader *reader_ = nullptr;
};

// The channel lives on the stack and borrows the fixture's writer, which TearDown still deletes.
// Suspend and resume go in through the channel, and the flag is read on the writer to show that
// they arrived.
TEST_F(LocatorPingEndpoints, ASuspendedWriterDropsPingsThroughTheChannel) {
  PRESLocatorPingChannel channel{};
  channel.writer = writer_;
  ASSERT_EQ(PRESLocatorPingChannel_suspendPingI(&channel), 1);
  EXPECT_EQ(writer_->suspended.load(), 1);
  // No endpoint behind the record: a ping that were not dropped would reach it.
  const PRESLocatorPingMessage ping{};
  EXPECT_EQ(PRESLocatorPingWriter_write(writer_, &ping, worker_), 1);
  ASSERT_EQ(PRESLocatorPingChannel_resumePingI(&channel), 1);
  EXPECT_EQ(writer_->suspended.load(), 0);
  EXPECT_FALSE(log_.contains("Failed")) << log_.text();
}

TEST_F(LocatorPingEndpoints, ARecordWithoutAnEndpointShutsDownAndRefusesUpdates) {
  EXPECT_EQ(PRESLocatorPingWriter_shutdown(writer_, worker_), 1);
  // The repeat must succeed too. Shutdown leaves the record allocated, so the calls below and
  // TearDown can still use it.
  EXPECT_EQ(PRESLocatorPingWriter_shutdown(writer_, worker_), 1);
  EXPECT_EQ(PRESLocatorPingReader_shutdown(reader_, worker_), 1);
  EXPECT_EQ(PRESLocatorPingReader_shutdown(reader_, worker_), 1);
  EXPECT_EQ(PRESLocatorPingWriter_updateDestinations(writer_, nullptr, worker_), 0);
  EXPECT_TRUE(log_.contains("Failed to set writer property")) << log_.text();
  EXPECT_EQ(PRESLocatorPingReader_enable(reader_, worker_), 0);
  EXPECT_TRUE(log_.contains("!enable reader")) << log_.text();
}

// The two deletes and the listener call have no result to check, so the log count covers them:
// eight calls that return 0, two deletes and one listener call make 11 lines, one for each call.
TEST_F(LocatorPingEndpoints, NullArgumentsFailWithThePrecondition) {
  const PRESLocatorPingMessage ping{};
  log_.clear();
  EXPECT_EQ(PRESLocatorPingWriter_write(nullptr, &ping, worker_), 0);
  EXPECT_EQ(PRESLocatorPingWriter_write(writer_, nullptr, worker_), 0);
  EXPECT_EQ(PRESLocatorPingWriter_write(writer_, &ping, nullptr), 0);
  EXPECT_EQ(PRESLocatorPingWriter_suspendPingI(nullptr), 0);
  EXPECT_EQ(PRESLocatorPingWriter_resumePingI(nullptr), 0);
  EXPECT_EQ(PRESLocatorPingWriter_shutdown(writer_, nullptr), 0);
  EXPECT_EQ(PRESLocatorPingReader_shutdown(nullptr, worker_), 0);
  EXPECT_EQ(PRESLocatorPingChannel_suspendPingI(nullptr), 0);
  PRESLocatorPingWriter_delete(nullptr);
  PRESLocatorPingReader_delete(nullptr);
  PRESLocatorPingReaderGroupListener_onDataAvailable(&reader_->listener, nullptr, worker_);
  EXPECT_EQ(log_.count("!precondition"), 11) << log_.text();
}

}  // namespace
