// What the acknowledgement and remote-reader tests of the database-kept history share: one
// history with application acknowledgement and required subscriptions as a case chooses, driven
// through the plug-in's table (writes, protocol and application acknowledgements, readers and
// subscriptions), over the recording driver, SQLite or the private PostgreSQL cluster, and the
// rows of its samples table as text.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "history/durable_subscription.h"
#include "history/odbc_history.h"
#include "history/odbc_plugin.h"
#include "history/remote_reader_manager.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_history_property.h"
#include "history/tests/odbc_plugin_fixture.h"
#include "platform/heap.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

namespace korvane::test {

enum class AckDatabase { Fake, Sqlite, Postgres };

inline const char *ackDatabaseName(const ::testing::TestParamInfo<AckDatabase> &info) {
  return info.param == AckDatabase::Sqlite ? "Sqlite" : info.param == AckDatabase::Postgres ? "Postgres" : "Fake";
}

constexpr MIGRtpsGuid kAckWriter = {{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x00000102u};
constexpr MIGRtpsGuid kAckVirtual = {{0x21222324u, 0x25262728u, 0x292A2B2Cu}, 0x000001C2u};
constexpr MIGRtpsGuid kReaderA = {{0x31323334u, 0x35363738u, 0x393A3B3Cu}, 0x00000107u};
constexpr MIGRtpsGuid kReaderB = {{0x41424344u, 0x45464748u, 0x494A4B4Cu}, 0x00000107u};

// The acknowledgement mode of a reader that acknowledges by application acknowledgement.
constexpr int32_t kAppAckMode = 1;

// Where a history's data source is, and the shell on its database.
struct AckDataSource {
  AckDatabase database = AckDatabase::Fake;
  PostgresClusterEnvironment *postgres = nullptr;
  std::string sqliteDsn;
  std::string sqliteFile;  // the database file of sqliteDsn

  // Prepares an empty database; false (with the reason) when the case cannot run.
  bool prepare(std::string *reason) {
    if (database == AckDatabase::Postgres) {
      return postgres->recreateDatabase(reason);
    }
    if (database == AckDatabase::Sqlite) {
      if (postgres == nullptr || postgres->configurationDirectory().empty()) {
        *reason = postgres != nullptr ? postgres->reason() : "no data source configuration";
        return false;
      }
      sqliteFile = postgres->configurationDirectory() + "/" + sqliteFile;
      for (const char *ext : {"", "-journal", "-wal", "-shm"}) {
        unlink((sqliteFile + ext).c_str());
      }
    }
    return true;
  }
  OdbcAttributes attributes(OdbcAttributes more = {}) const {
    OdbcAttributes a;
    if (database == AckDatabase::Postgres) {
      a = {{"dsn", postgres->dsn()}, {"username", postgres->user()}, {"password", postgres->password()}};
    } else if (database == AckDatabase::Sqlite) {
      a = {{"dsn", sqliteDsn}};
    } else {
      a = {{"dsn", "fake"}, {"driver_ptr", FakeOdbcDriver::recordText()}};
    }
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  // One query's output lines ("|" between columns); the exit status into status when given.
  std::string query(const std::string &sql, int *status = nullptr) const {
    std::string out;
    const int rc =
        database == AckDatabase::Postgres ? postgres->psql(sql, &out) : runSqliteShell(sqliteFile, sql, &out);
    if (status != nullptr) {
      *status = rc;
    } else {
      EXPECT_EQ(0, rc) << out;
    }
    return out;
  }
};

inline std::string ackTableSuffix(const MIGRtpsGuid &guid) {
  char text[MIG_RTPS_GUID_STRING_LENGTH + 1];
  MIGRtpsGuid_toString(&guid, text);
  text[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
  return text;
}

// One history and the calls the tests make on it. A keyed history of one instance; samples carry
// no original writer, so they are the writer's own virtual samples (virtual sn = sn).
class AckHistory {
 public:
  // The plug-in runs its event thread: a positive "ack_period" posts the acknowledgement event.
  AckHistory(bool durable, bool appAck, bool requiredSubscriptions) {
    WriterHistoryOdbcPlugin *plugin = makePlugin(&side_, Attributes{});
    plugin_ = plugin != nullptr ? &plugin->parent : nullptr;
    property_.make(harness_, true, durable, appAck);
    property_.get().supportsRequiredSubscriptions = requiredSubscriptions ? 1 : 0;
    harness_.listener.listener_data = this;
    harness_.listener.allocator.newAllocator = [](ZOVA_WriterHistory_Listener *l, int32_t, int32_t,
                                                  int32_t) -> void * {
      return &static_cast<AckHistory *>(l->listener_data)->harness_;
    };
  }
  ~AckHistory() {
    destroy();
    if (plugin_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy(plugin_));
    }
  }
  AckHistory(const AckHistory &) = delete;
  AckHistory &operator=(const AckHistory &) = delete;

  ZOVA_WriterHistory_Property &property() { return property_.get(); }
  // Records every on_app_ack call as "virtual sn:response length".
  void listenForAppAcks() {
    harness_.listener.on_app_ack = [](ZOVA_WriterHistory_Listener *l, const MIGRtpsGuid *, const REDASequenceNumber *sn,
                                      const REDABuffer *cookie, const REDABuffer *response, int32_t,
                                      const MIGRtpsGuid *, int32_t session, ZOVA_WriterHistory_Sample *sample,
                                      REDAWorker *) {
      auto *me = static_cast<AckHistory *>(l->listener_data);
      EXPECT_EQ(nullptr, cookie);
      EXPECT_EQ(0, session);
      EXPECT_NE(nullptr, sample);
      me->appAcks.push_back(std::to_string(REDASequenceNumber_toInt64(*sn)) + ":" +
                            std::to_string(response != nullptr ? response->length : -1));
    };
  }

  int32_t create(const OdbcAttributes &attributes) {
    return OdbcHistory_create(plugin_, &history_, property_, harness_, attributes, kAckWriter, kAckVirtual,
                              reinterpret_cast<REDAExclusiveArea *>(&area_));
  }
  int32_t destroy() {
    int32_t rc = 0;
    if (history_ != nullptr) {
      rc = plugin_->destroy_history(plugin_, history_);
      history_ = nullptr;
    }
    return rc;
  }

  // A data sample of instance 1, whose loan goes back at once as the driver's does.
  int32_t write() {
    ZOVA_WriterHistory_Sample *sample = nullptr;
    const int32_t rc = writeKeepingLoan(&sample);
    if (rc == 0 && sample != nullptr) {
      int32_t reusable = 0;
      EXPECT_EQ(0, plugin_->return_sample_loan(plugin_, &reusable, history_, sample, &harness_.clock.now));
    }
    return rc;
  }
  // A data sample of instance 1 whose loan the caller keeps (and gives back).
  int32_t writeKeepingLoan(ZOVA_WriterHistory_Sample **sample_out) {
    const MIGRtpsKeyHash key = history_harness::HistoryHarness::keyHash(1);
    int32_t count = 0;
    int32_t session = 0;
    REDASequenceNumber firstSn{};
    REDASequenceNumber firstVirtualSn{};
    QEXNtpTime &now = harness_.clock.now;
    ++now.sec;
    return plugin_->add_sample(plugin_, &count, sample_out, &session, &firstSn, &firstVirtualSn, history_,
                               ZOVA_WRITERHISTORY_DATA_SAMPLE, &key, &now, nullptr, &harness_.userData, nullptr,
                               &harness_.filterStatus, nullptr, nullptr, nullptr, &now, 0, 1, nullptr, nullptr);
  }
  // Every sample below firstNonReclaimableSn is acknowledged by the protocol.
  int32_t protocolAck(int64_t firstNonReclaimableSn, int32_t *reusable = nullptr) {
    int32_t ignored = 0;
    REDASequenceNumber virtualSn{};
    const REDASequenceNumber sn = REDASequenceNumber_fromInt64(firstNonReclaimableSn);
    return plugin_->change_first_non_reclaimable_sn(plugin_, reusable != nullptr ? reusable : &ignored, &virtualSn,
                                                    history_, 0, nullptr, 0, &sn, &harness_.clock.now);
  }
  int32_t assertReader(const MIGRtpsGuid &reader, int32_t mode, const char *name = nullptr, int32_t active = 1) {
    int32_t reusable = 0;
    return plugin_->assert_remote_reader(plugin_, &reusable, history_, &reader, &reader, name, mode, 0, active);
  }
  int32_t removeReader(const MIGRtpsGuid &reader, int32_t mode, int32_t *reusable) {
    return plugin_->remove_app_ack_reader(plugin_, reusable, history_, &reader, &reader, mode, 0);
  }
  // The reader acknowledges the intervals of the writer's own virtual writer.
  int32_t appAck(const MIGRtpsGuid &reader, std::vector<std::pair<int64_t, int64_t>> intervals,
                 int32_t *reusable = nullptr) {
    AppAckFor ack(kAckVirtual, std::move(intervals));
    int32_t ignored = 0;
    return plugin_->assert_app_ack(plugin_, reusable != nullptr ? reusable : &ignored, history_, ack.get(), &reader,
                                   &reader, 0, &harness_.clock.now, nullptr);
  }
  int32_t setSubscriptions(const std::vector<std::pair<std::string, int32_t>> &groups, int32_t *reusable = nullptr) {
    std::vector<ZOVA_WriterHistory_DurableSubscription> list;
    for (const auto &g : groups) {
      list.push_back({g.first.c_str(), g.second});
    }
    int32_t ignored = 0;
    return plugin_->set_durable_subscriptions(plugin_, reusable != nullptr ? reusable : &ignored, history_,
                                              list.data(), static_cast<int32_t>(list.size()));
  }

  ZOVA_WriterHistory_Plugin *plugin() { return plugin_; }
  ZOVA_WriterHistory_Handle *handle() { return history_; }
  WriterHistoryOdbcHistory *history() { return static_cast<WriterHistoryOdbcHistory *>(history_); }
  WriterHistoryRemoteReader *reader(const MIGRtpsGuid &guid) {
    return history()->remoteReaderManager == nullptr
               ? nullptr
               : WriterHistoryRemoteReaderManager_findRemoteReader(history()->remoteReaderManager, &guid, 0);
  }

  std::vector<std::string> appAcks;

 private:
  int area_ = 0;  // the writer's exclusive area as the connections key it; never entered
  WriterSide side_;
  history_harness::HistoryHarness harness_;
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
  OdbcHistoryProperty property_;
};

// The input record of set durable subscription info: a name and one virtual writer's intervals.
class DurableSubscriptionInfo {
 public:
  DurableSubscriptionInfo(const std::string &name, const MIGRtpsGuid &writer,
                          const std::vector<std::pair<int64_t, int64_t>> &intervals) {
    std::strncpy(record_.name, name.c_str(), sizeof record_.name - 1);
    REDAInlineList_init(&record_.virtualWriterList);
    REDAInlineListNode_init(&state_.node);
    state_.virtualGuid = writer;
    pool_ = REDAFastBufferPool_new(sizeof(REDASequenceNumberListInterval), alignof(REDASequenceNumberListInterval),
                                   &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
    EXPECT_TRUE(REDASkiplist_newDefaultAllocator(&desc_, 8, 2));
    EXPECT_TRUE(REDASequenceNumberIntervalList_initialize(&state_.ackSnIntervalList, &desc_, pool_, nullptr, 0));
    for (const auto &i : intervals) {
      REDASequenceNumber first = snOf(i.first);
      REDASequenceNumber last = snOf(i.second);
      EXPECT_TRUE(REDASequenceNumberIntervalList_assertInterval(&state_.ackSnIntervalList, nullptr, &first, &last,
                                                                nullptr, nullptr));
    }
    REDAInlineList_addNodeToBackEA(&record_.virtualWriterList, &state_.node);
  }
  ~DurableSubscriptionInfo() {
    REDASequenceNumberIntervalList_finalize(&state_.ackSnIntervalList);
    REDASkiplist_deleteDefaultAllocator(&desc_);
    REDAFastBufferPool_delete(pool_);
  }
  DurableSubscriptionInfo(const DurableSubscriptionInfo &) = delete;
  DurableSubscriptionInfo &operator=(const DurableSubscriptionInfo &) = delete;
  WriterHistoryDurableSubscription *get() { return &record_; }

 private:
  REDAFastBufferPool *pool_ = nullptr;
  REDASkiplistDescription desc_{};
  WriterHistoryDurableSubscription record_{};
  WriterHistoryDurableSubscriptionVirtualWriter state_{};
};

// The history's counters against its rows (rows: how many the samples table holds): sampleCount is
// the rows plus the samples without one, and the non-reclaimable and protocol-unacknowledged
// counts are what the database counts (which the count leaves in the history).
inline void expectCountersFollowRows(WriterHistoryOdbcHistory *me, int rows) {
  const int32_t samples = me->sampleCount;
  const int32_t nonReclaimable = me->nonReclaimableSampleCount;
  const int32_t unacked = me->protocolUnackedSampleCount;
  EXPECT_EQ(samples, rows + me->notInDbSampleCount);
  EXPECT_EQ(samples, me->statistics.sampleCount);
  int32_t counted = -1;
  int32_t countedUnacked = -1;
  ASSERT_EQ(0, WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI(me, &counted, &countedUnacked));
  EXPECT_EQ(counted, nonReclaimable);
  EXPECT_EQ(countedUnacked, unacked);
}

// Every test ends with the middleware's heap as it found it.
class AckHeapBalance {
 public:
  AckHeapBalance() : before_(QEXOsapiHeap_g_outstandingAllocations.load()) {}
  ~AckHeapBalance() {
    EXPECT_EQ(before_, QEXOsapiHeap_g_outstandingAllocations.load()) << "middleware heap blocks left";
  }
  AckHeapBalance(const AckHeapBalance &) = delete;
  AckHeapBalance &operator=(const AckHeapBalance &) = delete;

 private:
  int64_t before_;
};

// A case on one data source; a test file names its PostgreSQL cluster and its SQLite data source
// through the three statics of its derived class (kPostgres, kSqliteDsn, kSqliteFile).
template <typename Derived>
class AckDatabaseTest : public ::testing::TestWithParam<AckDatabase> {
 protected:
  void SetUp() override {
    if (GetParam() == AckDatabase::Postgres) {
      KORVANE_REQUIRE_POSTGRES(Derived::kPostgres);
    } else if (GetParam() == AckDatabase::Fake) {
      FakeOdbcDriver::instance().reset("SQLite", "3.40.1");
      handles_ = FakeOdbcDriver::instance().openHandles();
    }
    source_ = AckDataSource{GetParam(), Derived::kPostgres, Derived::kSqliteDsn, Derived::kSqliteFile};
    std::string reason;
    ASSERT_TRUE(source_.prepare(&reason)) << reason;
    heap_ = std::make_unique<AckHeapBalance>();
  }
  void TearDown() override {
    history_.reset();
    heap_.reset();
    if (GetParam() == AckDatabase::Fake) {
      EXPECT_EQ(handles_, FakeOdbcDriver::instance().openHandles());
      EXPECT_TRUE(FakeOdbcDriver::instance().misuse().empty()) << FakeOdbcDriver::instance().misuse().front();
    }
  }
  // The recording driver's executions whose text contains text.
  static int executed(const std::string &text) {
    int n = 0;
    for (const std::string &sql : FakeOdbcDriver::instance().sqlTexts(OdbcEntry::Execute)) {
      n += sql.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
  }
  void make(bool durable, bool appAck, bool requiredSubscriptions, OdbcAttributes more = {}) {
    history_ = std::make_unique<AckHistory>(durable, appAck, requiredSubscriptions);
    ASSERT_EQ(0, history_->create(source_.attributes(std::move(more)))) << log_.text();
  }
  std::string suffix() const { return ackTableSuffix(kAckVirtual); }

  HistoryLogCapture log_;
  AckDataSource source_;
  std::unique_ptr<AckHeapBalance> heap_;
  std::unique_ptr<AckHistory> history_;
  int handles_ = 0;
};

}  // namespace korvane::test
