// A database-kept writer history created again over the rows an earlier run left in SQLite: the
// sequence numbers go on after the stored samples, an unfinished coherent set is deleted, the
// samples above the writer's depth are pruned, incompatible stored settings are refused, and rows
// that do not fit their buffers (tampered with outside the history) make the restore fail cleanly.
//
// The rows are written with the sqlite3 shell in their stored encodings (sequence numbers and times
// as high * 2^32 + low, key hashes as 16 bytes and a big-endian length word).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "history/odbc_history.h"
#include "history/odbc_plugin.h"
#include "history/odbc_restore.h"
#include "history/remote_reader_manager.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/odbc_database_fixture.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_history_property.h"
#include "history/tests/odbc_plugin_fixture.h"
#include "history/virtual_writer_list.h"
#include "history/writer_history.h"
#include "platform/heap.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/hex.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::history_harness::HarnessConfig;
using korvane::history_harness::HistoryHarness;

constexpr const char *kSqliteDsn = "korvane_history_restore";
constexpr const char *kSqliteFile = "restore.db";

korvane::test::PostgresClusterEnvironment *const g_postgres = korvane::test::PostgresClusterEnvironment::install(
    {"korvane_history_restore_", {{kSqliteDsn, kSqliteFile, 3000, false}}});

using Database = korvane::test::OdbcTestDatabase;
constexpr int64_t kUnknownSn = -1;  // (-1, 0xFFFFFFFF)
constexpr int32_t kSession = 0;     // the one session the history has

std::string hex(const void *bytes, size_t n) { return korvane::test::hexOf(bytes, n, ""); }

// Binary literals are written X'..' and turned into the database's own form when the text is run.
std::string blob(const std::string &hexDigits) { return "X'" + hexDigits + "'"; }

// The stored key hash of the harness's instance i: its 16 bytes, then the length word big-endian.
std::string storedKeyHash(uint32_t instance, uint32_t length = 16) {
  const MIGRtpsKeyHash k = HistoryHarness::keyHash(instance);
  const unsigned char word[4] = {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                                 static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
  return blob(hex(k.value, 16) + hex(word, 4));
}

// A GUID as the tables hold it: each 32-bit part big-endian.
std::string storedGuid(const MIGRtpsGuid &guid) {
  MIGRtpsGuid network;
  MIGRtpsGuid_toNetworkOrder(&network, &guid);
  return blob(hex(&network, 16));
}

int64_t value(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }

struct StoredSample {
  int64_t sn;
  uint32_t instance;
  int64_t setFirstSn = kUnknownSn;
  int kind = 0;
  int durAck = 0;
  const MIGRtpsGuid *writer = nullptr;  // another virtual writer (null: the writer's own)
  int64_t virtualSn = 0;                // with another virtual writer: its sequence number
};

class OdbcRestoreTest : public korvane::test::OdbcDatabaseTest {
 protected:
  OdbcRestoreTest() : OdbcDatabaseTest(g_postgres, kSqliteDsn, kSqliteFile) {}

  void SetUp() override {
    prepareDatabase(harness_.writerGuid);
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    ASSERT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&plugin_));
    config_ = HarnessConfig{};
    config_.keepAll = true;
    destinationKind_ = 0;
    destinationScope_ = 0;
    initialSn_ = kUnknownSn;
    virtualWriterInfo_ = false;
    deadlinePeriod_ = {0x7FFFFFFF, 0xFFFFFFFFu};
    log_.clear();
  }
  // The next case of a table: a fresh database and plug-in.
  void nextCase() {
    TearDown();
    SetUp();
  }
  void TearDown() override {
    destroy();
    if (plugin_ != nullptr) {
      plugin_->destroy(plugin_);
      plugin_ = nullptr;
    }
  }

  // create_history with the DSN and the given attributes (restore 1 unless given).
  int32_t create(std::vector<std::pair<std::string, std::string>> attributes = {}) {
    property_ = harness_.property(config_);
    property_.destinationOrderBySourceTimestamp = destinationKind_;
    property_.destinationOrderScope = destinationScope_;
    property_.deadlinePeriod = deadlinePeriod_;
    property_.virtualWriterInfoEnabled = virtualWriterInfo_ ? 1 : 0;
    if (initialSn_ != kUnknownSn) {
      property_.firstVirtualSn = REDASequenceNumber_fromInt64(initialSn_);
    }
    return createOver(plugin_, &history_, property_, harness_.listener, harness_.writerGuid, &harness_.clock.clock,
                      reinterpret_cast<REDAExclusiveArea *>(&area_), std::move(attributes));
  }
  void destroy() {
    if (history_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy_history(plugin_, history_));
      history_ = nullptr;
    }
  }
  // The tables of a first run, kept: created over an empty database and destroyed.
  void makeTables() {
    ASSERT_EQ(0, create());
    destroy();
  }
  WriterHistoryOdbcHistory *record() { return reinterpret_cast<WriterHistoryOdbcHistory *>(history_); }

  std::string one(const std::string &query) { return sql(query + ";\n"); }

  void insertSamples(const std::vector<StoredSample> &samples) {
    std::string text = "BEGIN;\n";
    for (const StoredSample &s : samples) {
      const int64_t t = s.sn << 32;
      text += "INSERT INTO WS" + suffix_ +
              " (sn,set_first_sn,virtual_sn,virtual_guid,instance_key_hash,source_timestamp,writer_timestamp,"
              "deadline,flags,user_data_1,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,"
              "status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack) VALUES (" +
              std::to_string(s.sn) + "," + std::to_string(s.setFirstSn) + "," +
              std::to_string(s.writer != nullptr ? s.virtualSn : s.sn) + "," +
              storedGuid(s.writer != nullptr ? *s.writer : harness_.writerGuid) + "," +
              storedKeyHash(s.instance) + "," + std::to_string(t) + "," + std::to_string(t) + ",9223372036854775807,0," +
              (s.kind == 0 ? "X'0102030405060708'" : "NULL") + ",NULL,0,0," + std::to_string(s.kind) + ",1,0,0,NULL,NULL," +
              "NULL,0," + std::to_string(s.durAck) + ");\n";
    }
    sql(text + "COMMIT;\n");
  }
  // Instance rows 0..count-1, registered and alive except for the instances named.
  void insertInstances(uint32_t count, uint32_t unregistered = ~0u, uint32_t disposed = ~0u) {
    std::string text = "BEGIN;\n";
    for (uint32_t i = 0; i < count; ++i) {
      const int registered = i == unregistered ? 0 : 1;
      text += "INSERT INTO WI" + suffix_ +
              " (instance_key_hash,registered,disposed,key_data_1,next_deadline,dispose,alive,lastSourceTimestamp)"
              " VALUES (" +
              storedKeyHash(i) + "," + std::to_string(registered) + "," + (i == disposed ? "1" : "0") +
              ",NULL,9223372036854775807," +
              std::to_string(1000 + i) + "," + std::to_string(2000 + i) + ",0);\n";
    }
    sql(text + "COMMIT;\n");
  }
  // n samples 1..n over the given number of instances (sample k in instance (k-1) % instances).
  static std::vector<StoredSample> samples(int64_t n, uint32_t instances) {
    std::vector<StoredSample> v;
    for (int64_t sn = 1; sn <= n; ++sn) {
      v.push_back({sn, static_cast<uint32_t>((sn - 1) % instances)});
    }
    return v;
  }
  void storeKeyedRun(int64_t n = 100, uint32_t instances = 10) {
    makeTables();
    insertSamples(samples(n, instances));
    insertInstances(instances);
  }

  int64_t firstSn() {
    REDASequenceNumber sn{}, virtualSn{};
    EXPECT_EQ(0, plugin_->get_first_available_sn(plugin_, &sn, &virtualSn, history_, 1, &kSession));
    return value(sn);
  }
  int64_t lastSn() {
    REDASequenceNumber sn{};
    EXPECT_EQ(0, plugin_->get_last_available_sn(plugin_, &sn, history_, 1, &kSession));
    return value(sn);
  }
  int64_t nextSn() {
    REDASequenceNumber sn{};
    EXPECT_EQ(0, plugin_->get_next_sn(plugin_, &sn, history_, 1, &kSession));
    return value(sn);
  }
  std::string rows(const std::string &what = "sn") {
    if (postgres()) {
      return sql("SELECT string_agg((" + what + ")::text, ',' ORDER BY sn) FROM WS" + suffix_ + ";\n");
    }
    return sql("SELECT group_concat(v, ',') FROM (SELECT " + what + " AS v FROM WS" + suffix_ + " ORDER BY sn);\n");
  }

  int area_ = 0;  // the writer's exclusive area as the connection keys it; never entered here
  korvane::test::HistoryLogCapture log_;
  HistoryHarness harness_;
  HarnessConfig config_;
  ZOVA_WriterHistory_Property property_{};
  int32_t destinationKind_ = 0;
  int32_t destinationScope_ = 0;
  int64_t initialSn_ = kUnknownSn;
  bool virtualWriterInfo_ = false;
  QEXNtpTime deadlinePeriod_ = {0x7FFFFFFF, 0xFFFFFFFFu};
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
};


TEST_P(OdbcRestoreTest, KeyedRowsGoOnAfterTheHighestStoredSample) {
  makeTables();
  insertSamples(samples(100, 10));
  insertInstances(10, 0, 1);
  ASSERT_EQ(0, create());
  EXPECT_EQ(101, nextSn());
  EXPECT_EQ(1, firstSn());
  EXPECT_EQ(100, lastSn());
  WriterHistoryOdbcHistory *me = record();
  EXPECT_EQ(100, me->sampleCount);
  EXPECT_EQ(10, me->instanceCount);
  // Every stored sample counts as acknowledged by the protocol and the applications; durable
  // acknowledgement is kept.
  EXPECT_EQ("100", one("SELECT COUNT(*) FROM WS" + suffix_ + " WHERE sample_state=4 AND is_appack=1 AND is_durack=0"));
  // The instances' replacement times start equal.
  EXPECT_EQ("10", one("SELECT COUNT(*) FROM WI" + suffix_ + " WHERE dispose=0 AND alive=0"));
  // The in-memory state holds one entry per sample, each instance its ten.
  EXPECT_EQ(100, me->sampleInfoList._size);
  EXPECT_EQ(1, me->unregisteredInstances._size);
  EXPECT_EQ(1, me->disposedInstances._size);
  ASSERT_EQ(8, me->aliveInstances._size);
  // Ordered by each instance's latest sample: instance 9 holds sample 100.
  const auto *last = reinterpret_cast<const WriterHistoryOdbcNode *>(REDAInlineList_getLast(&me->aliveInstances));
  const auto *newest = static_cast<const WriterHistoryOdbcInstance *>(last->owner);
  const MIGRtpsKeyHash nine = HistoryHarness::keyHash(9);
  EXPECT_EQ(0, std::memcmp(nine.value, newest->parent.keyHash.value, 16));
  EXPECT_EQ(10u, newest->sampleCount);
  EXPECT_EQ(101, value(me->firstUnackSn));
  ZOVA_WriterHistory_Statistics stats{};
  ASSERT_EQ(0, plugin_->get_statistics(plugin_, &stats, history_));
  EXPECT_EQ(100, stats.sampleCount);
}

TEST_P(OdbcRestoreTest, CountersAreRecountedByTheFirstOperation) {
  makeTables();
  std::vector<StoredSample> v = samples(100, 10);
  for (int i = 0; i < 30; ++i) {
    v[i].durAck = 1;  // only these are reclaimable: the others are still owed to durable subscriptions
  }
  const MIGRtpsGuid other = {{0x0A0B0C0Du, 9, 9}, 0x000001C2u};
  for (int i = 90; i < 100; ++i) {
    v[i].writer = &other;  // samples 91-100 came from another writer, its numbers 11-20
    v[i].virtualSn = i - 79;
  }
  insertSamples(v);
  insertInstances(10);
  config_.appAck = true;  // database state: the reclaim counts live in the rows
  ASSERT_EQ(0, create());
  WriterHistoryOdbcHistory *me = record();
  EXPECT_EQ(1, me->inconsistentState);
  EXPECT_EQ(-1, me->nonReclaimableSampleCount);
  REDASequenceNumber firstNonReclaimable{};
  QEXNtpTime keepDuration{};
  ASSERT_EQ(0, plugin_->get_first_non_reclaimable_sn(plugin_, &firstNonReclaimable, &keepDuration, history_, 1,
                                                     &kSession));
  EXPECT_EQ(0, me->inconsistentState);
  EXPECT_EQ(70, me->nonReclaimableSampleCount);
  EXPECT_EQ(101, nextSn());
  EXPECT_EQ(1, firstSn());
  // The writer's own virtual writer covers every stored sample.
  WriterHistoryVirtualWriter *own =
      WriterHistoryVirtualWriterList_findVirtualWriter(me->virtualWriterList, &harness_.writerGuid);
  ASSERT_NE(nullptr, own);
  EXPECT_EQ(1, value(WriterHistoryVirtualWriter_firstVirtualSn(own)));
  EXPECT_EQ(100, value(WriterHistoryVirtualWriter_lastVirtualSn(own)));
  EXPECT_EQ(100, value(WriterHistoryVirtualWriter_lastSn(own)));
  WriterHistoryVirtualWriter *original = WriterHistoryVirtualWriterList_findVirtualWriter(me->virtualWriterList, &other);
  ASSERT_NE(nullptr, original);
  EXPECT_EQ(11, value(WriterHistoryVirtualWriter_firstVirtualSn(original)));
  EXPECT_EQ(20, value(WriterHistoryVirtualWriter_lastVirtualSn(original)));
  EXPECT_EQ(100, value(WriterHistoryVirtualWriter_lastSn(original)));
  // The own virtual writer has stored samples.
  ASSERT_NE(nullptr, me->remoteReaderManager);
  EXPECT_EQ(0, me->remoteReaderManager->skipOwnVirtualWriter);
}

// Every restored instance starts a whole deadline period at the restore (the clock reads 100 s).
TEST_P(OdbcRestoreTest, InstancesStartAFullDeadlinePeriod) {
  storeKeyedRun(20, 4);
  deadlinePeriod_ = {5, 0x80000000u};
  ASSERT_EQ(0, create());
  const int64_t expected = (static_cast<int64_t>(105) << 32) + 0x80000000LL;
  EXPECT_EQ("4", one("SELECT COUNT(*) FROM WI" + suffix_ + " WHERE next_deadline=" + std::to_string(expected)));
}

// The members of a coherent set after the last end-of-set row are deleted from the top down.
TEST_P(OdbcRestoreTest, UnfinishedCoherentSetIsDeleted) {
  struct Case {
    const char *name;
    bool endRow;  // sample 100 is the set's end
    int64_t last;
    const char *remaining;  // the highest stored sns
  };
  const Case cases[] = {
      {"open set", false, 97, "95,96,97"},
      {"finished set", true, 100, "98,99,100"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    makeTables();
    std::vector<StoredSample> v = samples(100, 10);
    for (StoredSample &s : v) {
      if (s.sn >= 98) {
        s.setFirstSn = 98;
      }
    }
    if (c.endRow) {
      v.back().kind = ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE;
      v.back().setFirstSn = kUnknownSn;
    }
    insertSamples(v);
    insertInstances(10);
    ASSERT_EQ(0, create());
    EXPECT_EQ(101, nextSn());
    EXPECT_EQ(c.last, lastSn());
    EXPECT_EQ(c.last, record()->sampleCount);
    EXPECT_EQ(c.endRow, record()->pendingEndCoherencySample != nullptr);
    const std::string all = rows();
    EXPECT_EQ(c.remaining, all.substr(all.size() - std::strlen(c.remaining)));
    nextCase();
  }
}

// Every stored end-of-set row passes through the one embedded entry of the in-memory state: the
// writer's virtual samples are those of the entries the state holds, the earlier end-of-set rows'
// taken out again.
TEST_P(OdbcRestoreTest, VirtualSamplesOfEarlierEndOfSetRowsAreTakenOut) {
  makeTables();
  std::vector<StoredSample> v = samples(20, 10);
  for (int64_t sn : {5, 10, 20}) {
    v[static_cast<size_t>(sn - 1)].kind = ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE;
  }
  insertSamples(v);
  insertInstances(10);
  virtualWriterInfo_ = true;
  ASSERT_EQ(0, create());
  ASSERT_NE(nullptr, record()->virtualWriterList);
  WriterHistoryVirtualWriter *writer =
      WriterHistoryVirtualWriterList_findVirtualWriter(record()->virtualWriterList, &harness_.writerGuid);
  ASSERT_NE(nullptr, writer);
  // 17 samples and the last end-of-set row.
  EXPECT_EQ(18u, writer->sampleCount);
  EXPECT_EQ(20, lastSn());
}

// KEEP_LAST 2 keeps the two newest samples of every instance.
TEST_P(OdbcRestoreTest, HistoryDepthPrunesPerInstance) {
  storeKeyedRun();
  config_.keepAll = false;
  config_.depth = 2;
  ASSERT_EQ(0, create());
  EXPECT_EQ(20, record()->sampleCount);
  EXPECT_EQ("81,82,83,84,85,86,87,88,89,90,91,92,93,94,95,96,97,98,99,100", rows());
  EXPECT_EQ(101, nextSn());
  EXPECT_EQ(81, firstSn());
  EXPECT_TRUE(log_.contains("pruning samples to fit history depth and maximum number of samples per instance"));
}

// Trimming to the sample maximum takes the durably acknowledged samples first.
TEST_P(OdbcRestoreTest, SampleMaximumPrunesDurablyAcknowledgedFirst) {
  makeTables();
  std::vector<StoredSample> v = samples(10, 2);
  v[4].durAck = 1;  // sn 5
  v[6].durAck = 1;  // sn 7
  insertSamples(v);
  insertInstances(2);
  config_.maxSamples = 6;
  config_.initialSamples = 4;
  ASSERT_EQ(0, create());
  EXPECT_EQ(6, record()->sampleCount);
  EXPECT_EQ("3,4,6,8,9,10", rows());
  EXPECT_TRUE(log_.contains("pruning samples to fit maximum number of samples"));
}

TEST_P(OdbcRestoreTest, StoredSettingsThatCannotBeRestoredAreRefused) {
  struct Case {
    const char *name;
    int storedKind, storedScope, writerKind, writerScope;
    int32_t maxInstances;
    int32_t result;
    const char *message;
  };
  const Case cases[] = {
      {"instance scope into topic scope", 1, 0, 1, 1, -1, 2, "Inconsistent Destination Order QoS policy."},
      {"topic scope into instance scope", 1, 1, 1, 0, -1, 0, nullptr},
      {"reception order into topic scope", 0, 0, 1, 1, -1, 0, nullptr},
      {"more instances than allowed", 0, 0, 0, 0, 5, 2,
       "more instances present than allowed by maxInstances on restore"},
      {"as many instances as allowed", 0, 0, 0, 0, 10, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    storeKeyedRun(20, 10);
    sql("UPDATE WH SET source_dst_order_kind=" + std::to_string(c.storedKind) +
        ", source_dst_order_scope=" + std::to_string(c.storedScope) + " WHERE id='" + suffix_ + "';\n");
    config_.maxInstances = c.maxInstances;
    destinationKind_ = c.writerKind;
    destinationScope_ = c.writerScope;
    EXPECT_EQ(c.result, create());
    if (c.message != nullptr) {
      EXPECT_TRUE(log_.contains(c.message));
      EXPECT_EQ(nullptr, history_);
      // Nothing stored is lost by the refusal.
      EXPECT_EQ("20", one("SELECT COUNT(*) FROM WS" + suffix_));
      EXPECT_EQ("1", one("SELECT COUNT(*) FROM WH WHERE id='" + suffix_ + "'"));
    }
    nextCase();
  }
}

// An empty sample table goes on after the WH row; an initial virtual sn is taken only when it lies
// above every stored one (with stored samples too: a lower one would reuse a stored sn).
TEST_P(OdbcRestoreTest, NextSnAfterStoredRowsAndInitialVirtualSn) {
  struct Case {
    const char *name;
    int64_t storedSamples;  // 0: empty table, the WH row's last sn is 41
    int64_t initial;        // -1: automatic
    int64_t next;
    bool warned;
  };
  const Case cases[] = {
      {"empty, automatic", 0, -1, 42, false},    {"empty, initial above", 0, 60, 60, false},
      {"empty, initial below", 0, 30, 42, true}, {"rows, automatic", 100, -1, 101, false},
      {"rows, initial above", 100, 150, 150, false}, {"rows, initial 50 over 1-100", 100, 50, 101, true},
      {"rows, initial equal to the highest stored", 100, 100, 101, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    makeTables();
    if (c.storedSamples == 0) {
      sql("UPDATE WH SET last_available_sn=41 WHERE id='" + suffix_ + "';\n");
    } else {
      insertSamples(samples(c.storedSamples, 10));
      insertInstances(10);
    }
    initialSn_ = c.initial;
    ASSERT_EQ(0, create());
    EXPECT_EQ(c.next, nextSn());
    EXPECT_EQ(c.warned, log_.contains("initial_virtual_sequence_number QoS setting cannot be set."));
    if (c.storedSamples == 0) {
      EXPECT_EQ(c.next, firstSn());
      EXPECT_EQ(41, lastSn());
    }
    nextCase();
  }
}

TEST_P(OdbcRestoreTest, CryptoTokensComeBackFromTheWhRow) {
  makeTables();
  sql("UPDATE WH SET crypto_tokens_length=4, crypto_tokens=X'0A0B0C0D' WHERE id='" + suffix_ + "';\n");
  ASSERT_EQ(0, create());
  const REDABuffer &tokens = record()->property.encodedCryptoTokens;
  ASSERT_EQ(4, tokens.length);
  EXPECT_EQ(0, std::memcmp(tokens.pointer, "\x0A\x0B\x0C\x0D", 4));
  destroy();
  sql("UPDATE WH SET crypto_tokens_length=0, crypto_tokens=NULL WHERE id='" + suffix_ + "';\n");
  ASSERT_EQ(0, create());
  EXPECT_EQ(0, record()->property.encodedCryptoTokens.length);
  EXPECT_EQ(nullptr, record()->property.encodedCryptoTokens.pointer);
}

// Rows changed outside the history so that they no longer fit what it binds: the restore fails with
// a logged error, reads nothing past a buffer and keeps the stored rows.
TEST_P(OdbcRestoreTest, RowsThatDoNotFitTheirBuffersFailTheRestore) {
  struct Case {
    const char *name;
    std::string (*tamper)(OdbcRestoreTest &t, const std::string &suffix);
    const char *message;
  };
  const Case cases[] = {
      {"negative token length",
       [](OdbcRestoreTest &, const std::string &s) {
         return "UPDATE WH SET crypto_tokens_length=-8, crypto_tokens=X'00' WHERE id='" + s + "';\n";
       },
       "crypto tokens length"},
      {"token length above the maximum",
       [](OdbcRestoreTest &, const std::string &s) {
         return "UPDATE WH SET crypto_tokens_length=1048577, crypto_tokens=X'00' WHERE id='" + s + "';\n";
       },
       "crypto tokens length 1048577 refused"},
      {"tokens longer than their length",
       [](OdbcRestoreTest &, const std::string &s) {
         return "UPDATE WH SET crypto_tokens_length=2, crypto_tokens=X'0102030405' WHERE id='" + s + "';\n";
       },
       "crypto_tokens"},
      {"key hash length word 0x10000000",
       [](OdbcRestoreTest &, const std::string &s) {
         return "UPDATE WS" + s + " SET instance_key_hash=" + storedKeyHash(3, 0x10000000u) + " WHERE sn=14;\n";
       },
       "key hash"},
      {"key hash of 24 bytes",
       [](OdbcRestoreTest &, const std::string &s) {
         return "UPDATE WS" + s + " SET instance_key_hash=X'" + std::string(48, 'A') + "' WHERE sn=14;\n";
       },
       "instance_key_hash"},
      {"bad key hash after the pending end of set was cached",
       [](OdbcRestoreTest &, const std::string &s) {
         return "UPDATE WS" + s + " SET kind=4, set_first_sn=-1, user_data_1=NULL WHERE sn=20;\n" + "UPDATE WS" + s +
                " SET instance_key_hash=" + storedKeyHash(3, 17) + " WHERE sn=14;\n";
       },
       "key hash"},
      {"virtual GUID of 4 bytes",
       [](OdbcRestoreTest &, const std::string &s) {
         return "UPDATE WS" + s + " SET virtual_guid=X'01020304' WHERE sn=14;\n";
       },
       "stored virtual_guid of length 4"},
      {"5000-byte user data of the pending end of set",
       [](OdbcRestoreTest &t, const std::string &s) {
         return "UPDATE WS" + s + " SET kind=4, set_first_sn=-1, user_data_1=" + t.zeroBytes(5000) + " WHERE sn=20;\n";
       },
       "user_data"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    storeKeyedRun(20, 10);
    sql(c.tamper(*this, suffix_));
    const std::string before = rows("sn || ':' || " + hexOf("instance_key_hash") + " || ':' || kind");
    const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
    EXPECT_EQ(2, create());
    EXPECT_EQ(nullptr, history_);
    EXPECT_TRUE(log_.contains(c.message));
    EXPECT_EQ(blocks, QEXOsapiHeap_g_outstandingAllocations.load());
    EXPECT_EQ(before, rows("sn || ':' || " + hexOf("instance_key_hash") + " || ':' || kind"));
    nextCase();
  }
}

// ---------------------------------------------------------------------------------------------
// Over the recording driver: a stored history whose WH row exists (its insert answers a duplicate
// key) and whose rows the restore's queries fetch from the script.

using korvane::test::FakeOdbcDriver;
using korvane::test::FakeOdbcValue;
using korvane::test::OdbcEntry;

class OdbcRestoreRecordedTest : public korvane::test::OdbcRecordedHistoryTest {
 protected:
  void SetUp() override {
    OdbcRecordedHistoryTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    driver().failCall(OdbcEntry::ExecDirect, "INSERT INTO WH VALUES", "23000", 19, 1, 0, "duplicate key");
  }
  int32_t create(bool keyed, const korvane::test::OdbcAttributes &more = {}, int32_t maxInstances = -1) {
    property_.make(harness_, keyed);
    property_.get().instanceCount.maximalCount = maxInstances;
    return createRecorded(more);
  }

  korvane::test::HistoryLogCapture log_;
};

// The member of an unfinished coherent set cannot be deleted: the restore fails, and rolls back
// only a connection of its own. A batched connection's open transaction holds the changes other
// histories have had accepted; rolling it back would lose them.
TEST_F(OdbcRestoreRecordedTest, AFailedDeletionRollsBackNoBatchedConnection) {
  struct Case {
    const char *name;
    const char *volume;
    int rollbacks;
  };
  const Case cases[] = {{"separate connections", "1", 2}, {"batched commits", "2", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    driver().reset("SQLite", "3.40.1");
    driver().failCall(OdbcEntry::ExecDirect, "INSERT INTO WH VALUES", "23000", 19, 1, 0, "duplicate key");
    driver().scriptRows("SELECT COUNT(*) FROM WS", {{FakeOdbcValue::integerValue(3)}});
    driver().scriptRows("SELECT sn,source_timestamp", {{FakeOdbcValue::integerValue(3), FakeOdbcValue::integerValue(0)}});
    driver().scriptRows("SELECT sn, kind, set_first_sn", {{FakeOdbcValue::integerValue(3), FakeOdbcValue::integerValue(0),
                                                           FakeOdbcValue::integerValue(2)}});
    driver().failCall(OdbcEntry::Execute, "DELETE FROM WS", "HY000", 1);
    log_.clear();
    const int rollbacksBefore = rollbacks();
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, create(true, {{"checkpoint_volume", c.volume}}));
    EXPECT_EQ(nullptr, history_);
    EXPECT_TRUE(log_.contains("delete last sample (unfinished coherent change)")) << log_.text();
    EXPECT_EQ(c.rollbacks, rollbacks() - rollbacksBefore);
  }
}

// A stored instance count beyond a 32-bit count is refused, with or without an instance limit.
TEST_F(OdbcRestoreRecordedTest, AnInstanceCountBeyondInt32IsRefused) {
  for (int32_t maxInstances : {-1, 100}) {
    SCOPED_TRACE(maxInstances);
    driver().reset("SQLite", "3.40.1");
    driver().failCall(OdbcEntry::ExecDirect, "INSERT INTO WH VALUES", "23000", 19, 1, 0, "duplicate key");
    driver().scriptRows("SELECT COUNT(*) FROM WI", {{FakeOdbcValue::integerValue(int64_t{0x80000000})}});
    log_.clear();
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, create(true, {}, maxInstances));
    EXPECT_EQ(nullptr, history_);
    EXPECT_TRUE(log_.contains("number of instances")) << log_.text();
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcRestoreTest, ::testing::Values(Database::Sqlite, Database::Postgres),
                         korvane::test::odbcTestDatabaseName);

}  // namespace
