// No operation of the database history leaves a transaction open: with separate connections (every
// change committed at once) every operation that ran a statement on the manual-commit connection
// has committed before it returns. One scripted run calls the method table (writes, a dispose,
// register and unregister, protocol and application acknowledgements, durable subscriptions and
// their information, make_sample_reclaimable of a cached and of an uncached sample, lifespan, keep
// duration, purge), with "ack_period" 0 and 1000; after every call another connection of its own
// takes the SQLite file's write lock at once (BEGIN IMMEDIATE with a busy time-out of 0), and on
// PostgreSQL updates every row of the history's tables within a lock_timeout of 100 ms and finds no
// session of the database inside a transaction.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/odbc_history.h"
#include "history/odbc_plugin.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/odbc_ack_fixture.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_history_property.h"
#include "history/tests/odbc_plugin_fixture.h"
#include "platform/heap.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace korvane::test {
namespace {

constexpr const char *kSqliteDsn = "korvane_commit_probe";
constexpr const char *kSqliteFile = "commit_probe.db";

PostgresClusterEnvironment *const g_postgres =
    PostgresClusterEnvironment::install({"korvane_commit_probe_", {{kSqliteDsn, kSqliteFile, 3000, false}}});

const MIGRtpsGuid kReaderOne = history_harness::HistoryHarness::readerGuid(1);
const MIGRtpsGuid kReaderTwo = history_harness::HistoryHarness::readerGuid(2);

std::string tableSuffix(const MIGRtpsGuid &guid) {
  char text[MIG_RTPS_GUID_STRING_LENGTH + 1];
  MIGRtpsGuid_toString(&guid, text);
  text[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
  return text;
}

// What another connection finds after a call: empty when it was not held up, else why.
using Probe = std::function<std::string()>;

// The history over the plug-in's method table, its writer's area held by the test thread as the
// writer-history driver holds it around every call (the acknowledgement event waits for it).
class OdbcHistoryCommitProbeTest : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, g_postgres);
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
  }
  void TearDown() override {
    if (harness_ != nullptr) {
      if (harness_->history != nullptr) {
        EXPECT_EQ(0, harness_->plugin->destroy_history(harness_->plugin, harness_->history));
        harness_->history = nullptr;
      }
      if (entered_) side_.leave();
      harness_->destroy();  // the plug-in
      harness_.reset();
    }
    EXPECT_EQ(heap_, QEXOsapiHeap_g_outstandingAllocations.load()) << "middleware heap blocks left";
  }

  // The plug-in with the writer side's event thread and a history over the data source with the
  // attributes given (separate connections: no batched commits).
  void create(const OdbcAttributes &attributes) {
    harness_ = std::make_unique<history_harness::HistoryHarness>();
    WriterHistoryOdbcPlugin *plugin = makePlugin(&side_, Attributes{});
    ASSERT_NE(nullptr, plugin);
    harness_->plugin = &plugin->parent;
    // Keyed, durable (transient local), with application acknowledgement and required
    // subscriptions, so that "ack_period" is read and durable subscriptions are kept.
    property_.make(*harness_, true, true, true);
    property_.get().supportsRequiredSubscriptions = 1;  // durable subscriptions kept
    side_.enter();
    entered_ = true;
    ASSERT_EQ(0, OdbcHistory_create(harness_->plugin, &harness_->history, property_, *harness_, attributes,
                                    harness_->writerGuid, harness_->writerGuid, side_.area))
        << log_.text();
  }

  // Runs one call, then the probe; a failure names the call.
  void call(const std::string &what, const std::function<int32_t()> &operation, const Probe &probe,
            std::vector<int32_t> accepted = {ZOVA_WRITERHISTORY_RETCODE_OK}) {
    const int32_t rc = operation();
    bool ok = false;
    for (int32_t a : accepted) ok = ok || rc == a;
    EXPECT_TRUE(ok) << what << ": " << rc << "\n" << log_.text();
    const std::string held = probe();
    EXPECT_EQ("", held) << "after " << what << " another connection was held up";
    ++calls_;
  }

  // add_sample of the kind for the instance, then the loan it made given back as the driver does;
  // a probe after each call.
  void write(const std::string &what, ZOVA_WriterHistory_SampleKind kind, uint32_t instance, const Probe &probe) {
    history_harness::HistoryHarness &h = *harness_;
    ZOVA_WriterHistory_Plugin *p = h.plugin;
    ZOVA_WriterHistory_Sample *sample = nullptr;
    call("add_sample of " + what, [&] {
      const MIGRtpsKeyHash key = history_harness::HistoryHarness::keyHash(instance);
      int32_t count = 0, session = 0;
      REDASequenceNumber firstSn{}, firstVirtualSn{};
      return p->add_sample(p, &count, &sample, &session, &firstSn, &firstVirtualSn, h.history, kind, &key,
                           &h.clock.now, nullptr, &h.userData, nullptr, &h.filterStatus, nullptr, nullptr, nullptr,
                           &h.clock.now, 0, 1, nullptr, nullptr);
    }, probe);
    if (sample == nullptr) return;
    call("return_sample_loan of " + what, [&] {
      int32_t reusable = 0;
      return p->return_sample_loan(p, &reusable, h.history, sample, &h.clock.now);
    }, probe);
  }

  // The scripted run.
  void script(const Probe &probe) {
    history_harness::HistoryHarness &h = *harness_;
    ZOVA_WriterHistory_Plugin *p = h.plugin;
    ZOVA_WriterHistory_Handle *history = h.history;
    const MIGRtpsKeyHash two = history_harness::HistoryHarness::keyHash(2);
    const MIGRtpsKeyHash three = history_harness::HistoryHarness::keyHash(3);
    int32_t reusable = 0;

    call("the history's creation", [] { return ZOVA_WRITERHISTORY_RETCODE_OK; }, probe);
    call("register_instance 1", [&] { return h.registerInstance(1); }, probe);
    for (int i = 0; i < 8; ++i) {
      const uint32_t instance = 1 + static_cast<uint32_t>(i % 3);
      write("data, instance " + std::to_string(instance), ZOVA_WRITERHISTORY_DATA_SAMPLE, instance, probe);
    }
    write("a dispose, instance 2", ZOVA_WRITERHISTORY_DISPOSE_SAMPLE, 2, probe);
    call("unregister_instance 3", [&] { return p->unregister_instance(p, history, &three, &h.clock.now, &h.clock.now); },
         probe);
    call("assert_remote_reader (application acknowledgement)", [&] { return h.assertAppAckReader(1); }, probe);
    const ZOVA_WriterHistory_DurableSubscription subscriptions[] = {{"probe_subscription", 1}};
    call("set_durable_subscriptions", [&] { return p->set_durable_subscriptions(p, &reusable, history, subscriptions, 1); },
         probe);
    call("assert_remote_reader of the durable subscription",
         [&] { return p->assert_remote_reader(p, &reusable, history, &kReaderTwo, &kReaderTwo, "probe_subscription", 1, 0, 1); },
         probe);
    call("get_durable_subscription_info",
         [&] {
           WriterHistoryDurableSubscription *info = nullptr;
           const int32_t rc = p->get_durable_subscription_info(p, &info, history, "probe_subscription");
           return rc == ZOVA_WRITERHISTORY_RETCODE_OK && info == nullptr ? -1 : rc;
         },
         probe);
    {
      // The application says the subscription has 1-2 of this writer.
      DurableSubscriptionInfo info("probe_subscription", h.writerGuid, {{1, 2}});
      call("set_durable_subscription_info", [&] { return p->set_durable_subscription_info(p, history, info.get()); },
           probe);
    }
    call("change_first_non_reclaimable_sn to 4", [&] { return h.acknowledge(4); }, probe);
    {
      OwnIntervalList acked({{1, 3}});
      call("assert_app_ack 1-3", [&] { return h.appAck(1, acked.get()); }, probe);
    }
    // The sample cache holds the last two samples: sn 5 is read from its row, sn 9 is cached.
    call("make_sample_reclaimable of an uncached sample", [&] { return h.acknowledgeOne(5); }, probe);
    call("make_sample_reclaimable of a cached sample", [&] { return h.acknowledgeOne(9); }, probe);
    const QEXNtpTime keepMin = {1, 0}, keepMax = {2, 0};
    call("set_sample_keep_duration", [&] { return p->set_sample_keep_duration(p, history, &keepMin, &keepMax); },
         probe);
    call("scale_sample_keep_duration", [&] { return p->scale_sample_keep_duration(p, history, 0, &keepMax); }, probe);
    const int32_t session = 0;
    call("set_sample_keep_duration_mode on",
         [&] { return p->set_sample_keep_duration_mode(p, history, 1, &session, 1, 1); }, probe);
    call("check_sample_keep_duration",
         [&] {
           h.clock.now.sec += 3;
           REDASequenceNumber sn{};
           QEXNtpTime next{};
           return p->check_sample_keep_duration(p, &reusable, &sn, &next, history, 1, &session, &h.clock.now);
         },
         probe);
    call("set_sample_keep_duration_mode off",
         [&] { return p->set_sample_keep_duration_mode(p, history, 1, &session, 1, 0); }, probe);
    const QEXNtpTime lifespan = {1, 0};
    call("set_lifespan 1 s", [&] { return p->set_lifespan(p, history, &lifespan, &h.clock.now); }, probe);
    write("data after the lifespan's change", ZOVA_WRITERHISTORY_DATA_SAMPLE, 1, probe);
    call("prune_lifespan_expired_samples",
         [&] {
           h.clock.now.sec += 5;
           return h.prune();
         },
         probe);
    call("purge_instance 2", [&] { return p->purge_instance(p, history, &two); }, probe,
         {ZOVA_WRITERHISTORY_RETCODE_OK, ZOVA_WRITERHISTORY_RETCODE_RESOURCE_CONTENTION});
    call("remove_app_ack_reader",
         [&] { return p->remove_app_ack_reader(p, &reusable, history, &kReaderOne, &kReaderOne, 1, 0); }, probe);
    call("set_durable_subscriptions to none", [&] { return p->set_durable_subscriptions(p, &reusable, history, nullptr, 0); },
         probe);
    write("data at the end", ZOVA_WRITERHISTORY_DATA_SAMPLE, 1, probe);
  }

  OdbcAttributes attributes(const std::string &dsn) const {
    return {{"dsn", dsn},
            {"ack_period", GetParam()},
            {"sample_cache_max_size", "2"},
            {"sample_cache_init_size", "1"}};
  }

  HistoryLogCapture log_;
  WriterSide side_;
  bool entered_ = false;
  std::unique_ptr<history_harness::HistoryHarness> harness_;
  OdbcHistoryProperty property_;
  int calls_ = 0;
  int64_t heap_ = 0;
};

TEST_P(OdbcHistoryCommitProbeTest, OnSqliteAnotherConnectionTakesTheWriteLockAfterEveryCall) {
  ASSERT_FALSE(g_postgres->configurationDirectory().empty()) << g_postgres->reason();
  const std::string file = g_postgres->configurationDirectory() + "/" + kSqliteFile;
  for (const char *suffix : {"", "-journal", "-wal"}) unlink((file + suffix).c_str());
  create(attributes(kSqliteDsn));
  if (HasFatalFailure()) return;
  script([&] {
    std::string out;
    const int status = runProgram({"sqlite3", "-batch", "-bail", "-cmd", ".timeout 0", file, "BEGIN IMMEDIATE; ROLLBACK;"},
                                  &out);
    return status == 0 ? std::string() : "sqlite3 " + std::to_string(status) + ": " + out;
  });
  EXPECT_GE(calls_, 30);
}

TEST_P(OdbcHistoryCommitProbeTest, OnPostgresqlAnotherSessionUpdatesEveryRowAfterEveryCall) {
  KORVANE_REQUIRE_POSTGRES(g_postgres);
  std::string error;
  ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
  OdbcAttributes a = attributes(g_postgres->dsn());
  a.emplace_back("username", g_postgres->user());
  a.emplace_back("password", g_postgres->password());
  create(a);
  if (HasFatalFailure()) return;
  const std::string s = tableSuffix(harness_->writerGuid);
  const std::string update = "SET lock_timeout = 100; UPDATE WS" + s + " SET sn = sn; UPDATE WI" + s +
                             " SET registered = registered; UPDATE DS" + s +
                             " SET last_proto_ack_sn = last_proto_ack_sn; UPDATE WH SET last_available_sn = "
                             "last_available_sn;";
  // A row the open transaction only inserted is not visible to the updates: the sessions of the
  // database left inside a transaction say so too.
  const std::string openSessions = "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                   "state LIKE 'idle in transaction%' AND pid <> pg_backend_pid();";
  script([&] {
    std::string out;
    const int status = g_postgres->psql(update, &out);
    if (status != 0) return "psql " + std::to_string(status) + ": " + out;
    if (g_postgres->psql(openSessions, &out) != 0 || out.substr(0, out.find('\n')) != "0") {
      return "sessions inside a transaction: " + out;
    }
    return std::string();
  });
  EXPECT_GE(calls_, 30);
}

INSTANTIATE_TEST_SUITE_P(OdbcCommitProbe, OdbcHistoryCommitProbeTest, ::testing::Values("0", "1000"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                           return std::string("AckPeriod") + i.param;
                         });

}  // namespace
}  // namespace korvane::test
