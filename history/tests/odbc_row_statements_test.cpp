// The sample, instance and WH row statements of a database-backed writer history: their texts in
// every SQL dialect against hand-written goldens, their bindings to the history's row images and
// 64-bit values, the connections they live on and the commits they make, their refusals; and a
// real preparation of every statement on SQLite over the history's own tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "history/odbc_history.h"
#include "history/odbc_row_statements.h"
#include "history/odbc_sample.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/odbc_test_connection.h"
#include "platform/heap.h"
#include "history/odbc_schema.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::FakeOdbcBinding;
using korvane::test::FakeOdbcDriver;
using korvane::test::HistoryLogCapture;
using korvane::test::OdbcEntry;

// A suffix must be 28 characters drawn from 0-9 and A-V, or the builders refuse it and no text is
// prepared. This one is the ten digits and the eighteen letters A to R.
constexpr const char *kKeyedSuffix = "0123456789ABCDEFGHIJKLMNOPQR";
// Holds no 7 on purpose of ReadBatchSizesTheBatchFormOnly: that test sets the batch to 7 and
// asserts that the exact-match text contains no '7' at all, so a suffix with that digit would make
// it fail.
constexpr const char *kUnkeyedSuffix = "V0V0V0V0V0V0V0V0V0V0V0V0V0V0";
// Used three times and must agree: the size of the inline QoS buffer, the property that tells the
// builders its size, and the buffer length that the binding tests expect.
constexpr int kProtocolParametersSize = 96;
// The constructor indexes fixed arrays of this length by position, so a shape may hold at most 32
// encapsulations. The largest shape here has 30.
constexpr int kMaxEncapsulations = 32;

// One encapsulation of the hand-filled history: id, largest serialized data and key.
struct Encapsulation {
  // Becomes part of the column name, such as user_data_7, while the buffers and indicators are
  // indexed by position: in the keyed shape, id 7 sits at index 2.
  uint32_t id;
  // Zero leaves the encapsulation without a data column in the statements.
  int32_t dataSize;
  // Zero leaves it without a key column; in the keyed shape encapsulation 0 has data only and so
  // appears in no instance binding.
  int32_t keySize;
};

// What a history of a case looks like.
struct Shape {
  // Stored inverted as property.singleInstance; with false, the builders marked keyedOnly in
  // kSteps refuse.
  bool keyed = true;
  // This field and the next two decide the set-reclaimable statement: it deletes the row when all
  // three are 0, and otherwise updates sample_state to 4.
  int32_t durabilityKind = 0;  // 0 VOLATILE, 1 TRANSIENT_LOCAL
  int32_t supportsAppAck = 0;
  int32_t supportsRequiredSubscriptions = 0;
  // Upper bound for a bound data column. With 200, data of 4000 bytes is bound at 200 and data of
  // 100 bytes stays at 100; with the default -1 the 64 bytes of the unkeyed shape are bound whole.
  int32_t databaseSampleBufferMaxSize = -1;
  // Row limit of the batch form of find sample, written into the text as FIRST n or LIMIT n
  // depending on the dialect. The exact-match form does not use it.
  int32_t readBatch = 20000;
  std::vector<Encapsulation> encapsulations;
  std::string suffix;
};

// The keyed VOLATILE history with application acknowledgement of the goldens: encapsulation 1 has
// only a key, 7 has more data than the column keeps.
Shape keyedShape() {
  Shape s;
  s.keyed = true;
  s.durabilityKind = 0;
  // Makes set reclaimable an UPDATE although the history is VOLATILE, so the keyed golden has the
  // updating text and rowsReadBack keeps its row after that statement runs.
  s.supportsAppAck = 1;
  s.databaseSampleBufferMaxSize = 200;
  // Data columns come from positions 0 and 2 (ids 0 and 7), key columns from positions 1 and 2
  // (ids 1 and 7). The expected bindings below use these positions, so a change here must be
  // carried there and into the golden.
  s.encapsulations = {{0, 100, 0}, {1, 0, 16}, {7, 4000, 24}};
  s.suffix = kKeyedSuffix;
  return s;
}

// The unkeyed TRANSIENT_LOCAL history of the goldens: encapsulation 2 carries nothing.
Shape unkeyedShape() {
  Shape s;
  s.keyed = false;
  s.durabilityKind = 1;
  // Only encapsulation 0 yields a data column, which gives the insert its 21 markers;
  // encapsulation 2 checks that an entry with neither data nor key adds no column.
  s.encapsulations = {{0, 64, 0}, {2, 0, 0}};
  s.suffix = kUnkeyedSuffix;
  return s;
}

// A dialect as the driver reports it.
struct Dialect {
  const char *name;  // the golden's section
  // The constructor reads this name back through the driver and derives dbmsKind from it, so the
  // dialect is chosen on the same path as for a real connection.
  const char *dbmsName;
  const char *dbmsVersion;
};
// Tests pick entries by index: 0 is TimesTen 11.2, 3 is SQLite and 5 is the dialect with no name
// of its own. Add new entries at the end, or adjust those indexes.
const Dialect kDialects[] = {
    {"TimesTen 11.2", "TimesTen", "11.02.0001"}, {"TimesTen 12.1", "TimesTen", "12.01.0000"},
    {"MySQL", "MySQL", "8.0.32"},                {"SQLite", "SQLite", "3.40.1"},
    {"PostgreSQL", "PostgreSQL", "15.0.18"},     {"other", "Informix", "14.10"},
};

// A history record filled by hand, with its row images and their buffers, over a connection of
// three handles of the recording driver.
class HandFilledHistory {
 public:
  // Over three handles of the recording driver, which reports the dialect's product.
  HandFilledHistory(const Shape &shape, const Dialect &dialect) : HandFilledHistory(shape, &ownConnection_) {
    // The delegated constructor has already run and value-initialised ownConnection_, so the
    // handles have to be opened here, after it. The history sees them because its connection
    // pointer refers to the same object.
    FakeOdbcDriver &d = FakeOdbcDriver::instance();
    // Must come before the name and version are read below, since those reads decide the dialect
    // that the builders write.
    d.setDbms(dialect.dbmsName, dialect.dbmsVersion);
    WriterHistoryOdbcDatabaseConnection &cx = ownConnection_;
    cx.driver = *FakeOdbcDriver::record();
    EXPECT_EQ(SQL_SUCCESS, cx.driver.SQLAllocEnv(&cx.environmentHandle));
    // Three separate handles let the tests tell by handle on which connection a statement was
    // allocated, and which one was committed or rolled back.
    for (SQLHDBC *dbc : {&cx.manualCommitConnection, &cx.autocommitConnection, &cx.iterationConnection}) {
      EXPECT_EQ(SQL_SUCCESS, cx.driver.SQLAllocConnect(cx.environmentHandle, dbc));
      EXPECT_EQ(SQL_SUCCESS, cx.driver.SQLConnect(*dbc, (SQLCHAR *)"rows", SQL_NTS, (SQLCHAR *)"", SQL_NTS,
                                                  (SQLCHAR *)"", SQL_NTS));
    }
    char name[64] = {};
    DLDRIVEROdbcHelper_get_dbms_name(name, sizeof name, &cx.driver, cx.autocommitConnection);
    cx.dbmsKind = WriterHistoryOdbcDbmsKind_fromName(name);
    DLDRIVEROdbcHelper_get_version(cx.dbmsVersion, &cx.driver, cx.autocommitConnection);
    cx.separateConnections = 1;
    cx.checkpointVolume = 1;
    cx.referenceCount = 1;
    // Set only in this constructor, so the destructor closes the handles opened here and leaves a
    // caller's connection open.
    owned_ = true;
  }

  // Over a connection the caller opened and closes.
  HandFilledHistory(const Shape &shape, WriterHistoryOdbcDatabaseConnection *connection)
      : shape_(shape), cx_(*connection) {
    // make_unique value-initialises the record. The destructor counts on a statement field that
    // was never built being equal to SQL_NULL_HSTMT.
    h_ = std::make_unique<WriterHistoryOdbcHistory>();
    WriterHistoryOdbcHistory *h = h_.get();
    h->connection = &cx_;
    h->property.singleInstance = shape.keyed ? 0 : 1;
    h->property.durabilityKind = shape.durabilityKind;
    h->property.supportsAppAck = shape.supportsAppAck;
    h->property.supportsRequiredSubscriptions = shape.supportsRequiredSubscriptions;
    h->property.inlineQosMaxSize = kProtocolParametersSize;
    // The count is stored both in the property and in the history itself, and the two have to
    // agree; the same holds for the infos pointer set after the loop.
    const int32_t n = static_cast<int32_t>(shape.encapsulations.size());
    h->property.encapsulationCount = n;
    h->encapsulationCount = n;
    for (int32_t i = 0; i < n; ++i) {
      const Encapsulation &e = shape.encapsulations[static_cast<size_t>(i)];
      infos_[i] = QEXEncapsulationInfo{e.id, 0, 0, 0};
      dataSizes_[i] = {e.dataSize, 8};
      keySizes_[i] = {e.keySize, 4};
      // At least one byte is allocated, because data() of an empty vector may be null. The
      // declared size in the serialized data stays 0, so an empty encapsulation still counts as
      // empty.
      data_[i].assign(static_cast<size_t>(std::max(e.dataSize, 1)), '\0');
      keys_[i].assign(static_cast<size_t>(std::max(e.keySize, 1)), '\0');
      serializedData_[i].encapsulationId = static_cast<uint16_t>(e.id);
      // From here on the row image points into the vectors, and statements bind those addresses.
      // The vectors must therefore not be resized or reassigned while the history lives.
      serializedData_[i].buffer = {e.dataSize, data_[i].data()};
      serializedKey_[i] = {e.keySize, keys_[i].data()};
    }
    h->encapsulations = infos_;
    h->property.encapsulationInfos = infos_;
    h->property.serializedSampleMaxSizes = dataSizes_;
    h->property.serializedKeyMaxSizes = keySizes_;
    h->databaseSampleBufferMaxSize = shape.databaseSampleBufferMaxSize;
    h->readBatch = shape.readBatch;
    // snprintf cuts an overlong suffix to the field and terminates it, so a test can pass a
    // malformed suffix without writing past the record.
    std::snprintf(h->tableSuffix, sizeof h->tableSuffix, "%s", shape.suffix.c_str());

    // The row image only points to the buffers. Reading a row fills the buffers in place, and an
    // insert takes its data from the same memory.
    sample_.parent.serializedData = serializedData_;
    sample_.parent.inlineQos = protocolParameters_;
    instance_.parent.serializedKey = serializedKey_;
    h->odbcSample = &sample_;
    h->odbcInstance = &instance_;
    // One indicator for each encapsulation position, for keys and data apart. They serve
    // parameters and columns alike, unlike the key hash and GUID indicators, which exist once for
    // each direction.
    h->indicators.keyData = keyDataIndicators_;
    h->indicators.userData = userDataIndicators_;
    // For a binary parameter ODBC takes the byte count from the indicator when the statement is
    // executed, so these must be set before an insert runs. The source and related GUID indicators
    // are left to the caller, because those values may be NULL.
    h->indicators.params.instanceKeyHash = WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH;
    h->indicators.columns.instanceKeyHash = WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH;
    h->indicators.params.virtualGuid = WRITERHISTORY_ODBC_GUID_BOUND_LENGTH;
    h->indicators.columns.virtualGuid = WRITERHISTORY_ODBC_GUID_BOUND_LENGTH;
  }

  ~HandFilledHistory() {
    // Statements are dropped before their connections are closed. The fixture's TearDown then
    // expects no open handle, so a statement that is missed here fails the test that built it.
    for (SQLHSTMT *s : statementFields()) {
      if (*s != SQL_NULL_HSTMT) {
        cx_.driver.SQLFreeStmt(*s, SQL_DROP);
      }
    }
    // These two are not in statementFields: the batch statement belongs to this class, and hStmt
    // is allocated by makeTables for the schema operations.
    for (SQLHSTMT s : {range_, h_->hStmt}) {
      if (s != SQL_NULL_HSTMT) {
        cx_.driver.SQLFreeStmt(s, SQL_DROP);
      }
    }
    // ODBC requires this order: disconnect, free the connection, and free the environment only
    // after its last connection is gone.
    if (owned_) {
      for (SQLHDBC dbc : {cx_.manualCommitConnection, cx_.autocommitConnection, cx_.iterationConnection}) {
        cx_.driver.SQLDisconnect(dbc);
        cx_.driver.SQLFreeConnect(dbc);
      }
      cx_.driver.SQLFreeEnv(cx_.environmentHandle);
    }
  }
  // The record points at members of this object, such as the row images and indicator arrays, so a
  // copy would point into the original.
  HandFilledHistory(const HandFilledHistory &) = delete;
  HandFilledHistory &operator=(const HandFilledHistory &) = delete;

  WriterHistoryOdbcHistory *get() { return h_.get(); }
  WriterHistoryOdbcHistory &operator*() { return *h_; }
  WriterHistoryOdbcDatabaseConnection &connection() { return cx_; }
  WriterHistoryOdbcSample &sample() { return sample_; }
  WriterHistoryOdbcInstance &instance() { return instance_; }
  // Returned by reference so that the batch builder can store its handle in it.
  SQLHSTMT &range() { return range_; }
  const Shape &shape() const { return shape_; }
  // The index is the position in the shape's list, not the encapsulation id: dataBuffer(2) of the
  // keyed shape belongs to id 7.
  char *dataBuffer(int i) { return data_[i].data(); }
  char *keyBuffer(int i) { return keys_[i].data(); }
  char *protocolParameters() { return protocolParameters_; }

  // Every statement field this builder fills.
  std::vector<SQLHSTMT *> statementFields() {
    // A statement field added to kSteps has to be added here as well, or the destructor does not
    // drop its handle and TearDown reports it as open.
    WriterHistoryOdbcHistory *h = h_.get();
    return {&h->selectInstanceStmt,
            &h->selectInstanceIterationStmt,
            &h->selectUnregisteredInstanceStmt,
            &h->selectAliveOrDisposedInstanceStmt,
            &h->getInstancesStmt,
            &h->insertInstanceStmt,
            &h->updateInstanceAutoStmt,
            &h->updateInstanceManualStmt,
            &h->getSampleInstanceStmt,
            &h->selectSampleStmt,
            &h->selectNextRelevantStmt,
            &h->selectSampleIterationStmt,
            &h->selectVirtualSampleIterationStmt,
            &h->findSampleStmt,
            &h->insertSampleStmt,
            &h->updateSampleStmt,
            &h->pruneLifespanExpiredPerInstanceStmt,
            &h->pruneLifespanExpiredStmt,
            &h->setReclaimableStmt,
            &h->lastInstanceDeadlineExpiredStmt,
            &h->updateNextDeadlineStmt,
            &h->updateWriterHistoryRowStmt};
  }

  // Is the range [p, p + length) inside memory the history owns for its bindings?
  bool ownsBinding(const void *p, SQLLEN length) const {
    // Both ends are checked, so a buffer that starts inside but runs past the end is rejected.
    // Fixed-size C types are bound with length 0 and count as one byte here, which checks only
    // their start.
    const auto inside = [&](const void *base, size_t size) {
      const char *b = static_cast<const char *>(base);
      const char *q = static_cast<const char *>(p);
      return q >= b && q + std::max<SQLLEN>(length, 1) <= b + size;
    };
    // The record itself holds the 64-bit values, the key hash buffer and the lifespan threshold.
    // The two row images and the inline QoS buffer are separate members and are tested one by one.
    if (inside(h_.get(), sizeof *h_) || inside(&sample_, sizeof sample_) || inside(&instance_, sizeof instance_) ||
        inside(protocolParameters_, sizeof protocolParameters_)) {
      return true;
    }
    // Only positions that the shape uses are accepted; the remaining slots of the fixed arrays
    // hold empty vectors.
    for (size_t i = 0; i < shape_.encapsulations.size(); ++i) {
      if (inside(data_[i].data(), data_[i].size()) || inside(keys_[i].data(), keys_[i].size())) {
        return true;
      }
    }
    return false;
  }
  bool ownsIndicator(const SQLLEN *p) const {
    // The indicator arrays have 32 slots, but only the first ones, as many as the shape has
    // encapsulations, count as owned.
    const auto inArray = [&](const SQLLEN *a) { return p >= a && p < a + shape_.encapsulations.size(); };
    const char *q = reinterpret_cast<const char *>(p);
    const char *ind = reinterpret_cast<const char *>(&h_->indicators);
    // The whole SQLLEN has to lie within the indicators block, not just its first byte, because
    // the driver reads or writes all of it.
    return (q >= ind && q + sizeof(SQLLEN) <= ind + sizeof h_->indicators) || inArray(keyDataIndicators_) ||
           inArray(userDataIndicators_);
  }

 private:
  Shape shape_;
  // Stays zeroed and unused when the caller supplies a connection; cx_ is what the rest of the
  // class works with.
  WriterHistoryOdbcDatabaseConnection ownConnection_{};
  bool owned_ = false;
  // Refers to ownConnection_ or to the caller's connection. In the second case that connection
  // must outlive this object, since the destructor still frees statements through its driver.
  WriterHistoryOdbcDatabaseConnection &cx_;
  std::unique_ptr<WriterHistoryOdbcHistory> h_;
  WriterHistoryOdbcSample sample_{};
  WriterHistoryOdbcInstance instance_{};
  QEXEncapsulationInfo infos_[kMaxEncapsulations]{};
  ZOVA_WriterHistory_SizeAndAlignment dataSizes_[kMaxEncapsulations]{};
  ZOVA_WriterHistory_SizeAndAlignment keySizes_[kMaxEncapsulations]{};
  ZOVA_WriterHistory_SerializedData serializedData_[kMaxEncapsulations]{};
  REDABuffer serializedKey_[kMaxEncapsulations]{};
  std::vector<char> data_[kMaxEncapsulations];
  std::vector<char> keys_[kMaxEncapsulations];
  char protocolParameters_[kProtocolParametersSize]{};
  SQLLEN keyDataIndicators_[kMaxEncapsulations]{};
  SQLLEN userDataIndicators_[kMaxEncapsulations]{};
  // The history record has no field for the batch form of find sample, so its handle is kept here.
  SQLHSTMT range_ = SQL_NULL_HSTMT;
};

// Where a statement lives and whether its builder commits.
enum class Handle { Manual, Autocommit, Iteration };

// One builder as history creation runs it (and a remote reader's batch statement last).
struct Step {
  // Also the key into keyedBindings and the way single tests find a step, so a renamed step must
  // be renamed in those places too.
  const char *name;
  // True for builders that refuse a history without instances. buildAll skips them for an unkeyed
  // shape, and the precondition test calls just these.
  bool keyedOnly;
  // The connection the statement must be allocated on. Manual also means that the builder is
  // expected to commit that connection once.
  Handle handle;
  // Returns 1 on success and 0 on refusal or failure, as the builders do.
  int (*build)(HandFilledHistory &);
  // Yields the address of the handle rather than its value, so a test can look before the build
  // (still null) and after it.
  SQLHSTMT *(*field)(HandFilledHistory &);
};

// The lambda captures nothing, which is what allows it to convert to the plain function pointer in
// Step.
#define FIELD(NAME) [](HandFilledHistory &f) -> SQLHSTMT * { return &(*f).NAME; }
// The order matters: the golden test compares the prepared texts as one sequence, so these entries
// and the lines of the golden files must follow each other in the same order.
const Step kSteps[] = {
    {"select instance", true, Handle::Autocommit,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createSelectInstanceStatement(f.get()); },
     FIELD(selectInstanceStmt)},
    {"select instance iteration", true, Handle::Iteration,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createSelectInstanceIterationStatement(f.get()); },
     FIELD(selectInstanceIterationStmt)},
    {"select unregistered instance", true, Handle::Autocommit,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createSelectUnregisteredInstanceStatement(f.get()); },
     FIELD(selectUnregisteredInstanceStmt)},
    {"select alive or disposed instances", true, Handle::Autocommit,
     [](HandFilledHistory &f) {
       return WriterHistoryOdbcPlugin_createSelectAliveOrDisposedInstancesStatement(f.get());
     },
     FIELD(selectAliveOrDisposedInstanceStmt)},
    {"get instances", true, Handle::Autocommit,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createGetInstancesStatement(f.get()); },
     FIELD(getInstancesStmt)},
    {"insert instance", true, Handle::Autocommit,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createInsertInstanceStatement(f.get()); },
     FIELD(insertInstanceStmt)},
    {"update instance (autocommit)", true, Handle::Autocommit,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createUpdateInstanceStatement(f.get(), 1); },
     FIELD(updateInstanceAutoStmt)},
    {"update instance (manual commit)", true, Handle::Manual,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createUpdateInstanceStatement(f.get(), 0); },
     FIELD(updateInstanceManualStmt)},
    {"get sample instance", true, Handle::Autocommit,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createGetSampleInstanceStatement(f.get()); },
     FIELD(getSampleInstanceStmt)},
    {"select sample", false, Handle::Autocommit,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createSelectSampleStatement(f.get()); },
     FIELD(selectSampleStmt)},
    {"select next sn", false, Handle::Autocommit,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createSelectNextSnStatement(f.get()); },
     FIELD(selectNextRelevantStmt)},
    {"sample iteration", false, Handle::Iteration,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createSelectSampleIterationStatement(f.get(), 0); },
     FIELD(selectSampleIterationStmt)},
    {"virtual sample iteration", false, Handle::Iteration,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createSelectSampleIterationStatement(f.get(), 1); },
     FIELD(selectVirtualSampleIterationStmt)},
    {"find sample", false, Handle::Autocommit,
     [](HandFilledHistory &f) {
       // The last argument selects the form: 1 gives the exact match without a row limit, 0 gives
       // the batch form with "sn >= ?" and the limit taken from readBatch.
       return WriterHistoryOdbcPlugin_createFindSampleStatement(f.get(), &(*f).findSampleStmt, 1);
     },
     FIELD(findSampleStmt)},
    {"insert sample", false, Handle::Manual,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createInsertSampleStatement(f.get()); },
     FIELD(insertSampleStmt)},
    {"update sample", false, Handle::Autocommit,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createUpdateSampleStatement(f.get()); },
     FIELD(updateSampleStmt)},
    {"prune lifespan expired per instance", true, Handle::Manual,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_pruneLifespanExpiredPerInstanceStatement(f.get()); },
     FIELD(pruneLifespanExpiredPerInstanceStmt)},
    {"prune lifespan expired", false, Handle::Manual,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createPruneLifespanExpiredStatement(f.get()); },
     FIELD(pruneLifespanExpiredStmt)},
    {"set reclaimable", false, Handle::Manual,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createSetReclaimableStatement(f.get()); },
     FIELD(setReclaimableStmt)},
    {"last instance deadline expired", true, Handle::Autocommit,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createLastInstanceDeadlineExpiredStatement(f.get()); },
     FIELD(lastInstanceDeadlineExpiredStmt)},
    {"update next deadline", true, Handle::Autocommit,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createUpdateNextDeadlineStatement(f.get()); },
     FIELD(updateNextDeadlineStmt)},
    {"update writer history row", false, Handle::Manual,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createUpdateWriterHistoryRowStatement(f.get()); },
     FIELD(updateWriterHistoryRowStmt)},
    {"find sample batch", false, Handle::Autocommit,
     [](HandFilledHistory &f) { return WriterHistoryOdbcPlugin_createFindSampleStatement(f.get(), &f.range(), 0); },
     [](HandFilledHistory &f) -> SQLHSTMT * { return &f.range(); }},
};
#undef FIELD

SQLHDBC handleOf(HandFilledHistory &f, Handle h) {
  // Reads the handles from the history under test, so the expectation holds for whatever
  // connection it was built over.
  WriterHistoryOdbcDatabaseConnection &cx = f.connection();
  return h == Handle::Manual ? cx.manualCommitConnection
         : h == Handle::Autocommit ? cx.autocommitConnection
                                   : cx.iterationConnection;
}

// The texts of a golden file that one dialect prepares: every line but comments, its ";" taken
// off; a line that begins with "[TimesTen]", "[not TimesTen]", "[MySQL]" or "[not MySQL]" only for
// the dialects named.
std::vector<std::string> goldenTexts(const std::string &file, const std::string &dialect) {
  std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/" + file);
  // A non-fatal check, because ASSERT macros can only be used in functions that return void. With
  // a missing file the result is empty, and the caller's own assertion stops the test.
  EXPECT_TRUE(in.good()) << file;
  // A prefix test, so the sections "TimesTen 11.2" and "TimesTen 12.1" both take the lines tagged
  // for TimesTen.
  const bool timesTen = dialect.rfind("TimesTen", 0) == 0;
  const bool mySql = dialect == "MySQL";
  // Each tag includes its trailing blank, so erasing the tag leaves the statement starting at its
  // first letter.
  const std::pair<const char *, bool> tags[] = {
      {"[TimesTen] ", timesTen}, {"[not TimesTen] ", !timesTen}, {"[MySQL] ", mySql}, {"[not MySQL] ", !mySql}};
  std::vector<std::string> texts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.rfind("--", 0) == 0) {
      continue;
    }
    bool wanted = true;
    // Give a line one tag at most, since wanted keeps the verdict of the last tag matched. For
    // SQLite, a line tagged "[not MySQL] " loses its tag and is kept; for MySQL it is stripped and
    // then dropped.
    for (const auto &[tag, applies] : tags) {
      if (line.rfind(tag, 0) == 0) {
        line.erase(0, std::strlen(tag));
        wanted = applies;
      }
    }
    // Checked before the line is selected, so a missing semicolon is reported for any dialect,
    // also one that does not use the line.
    EXPECT_EQ(';', line.back()) << line;
    if (wanted) {
      texts.push_back(line.substr(0, line.size() - 1));
    }
  }
  return texts;
}

// Runs the builders against the recording driver, with no database. After each test the heap must
// be back at its starting level, no handle may be open and the driver must have seen no misuse.
class OdbcRowStatementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The driver is one shared instance, so calls, scripted failures and bindings of an earlier
    // test have to be cleared first.
    FakeOdbcDriver::instance().reset();
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
  }
  void TearDown() override {
    // A history created in the test body is destroyed before TearDown runs, so whatever is still
    // counted here was left behind by a builder or by the test.
    EXPECT_EQ(heap_, QEXOsapiHeap_g_outstandingAllocations.load());
    EXPECT_EQ(0, FakeOdbcDriver::instance().openHandles());
    const std::vector<std::string> misuse = FakeOdbcDriver::instance().misuse();
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(misuse.empty()) << misuse.front();
  }

  // Runs every builder the shape has; each must succeed.
  static void buildAll(HandFilledHistory &f) {
    // Uses a non-fatal expectation so that one failing builder does not hide the results of those
    // after it.
    for (const Step &s : kSteps) {
      if (s.keyedOnly && !f.shape().keyed) {
        continue;
      }
      EXPECT_EQ(1, s.build(f)) << s.name;
    }
  }

  HistoryLogCapture log_;
  int64_t heap_ = 0;
};

// ------------------------------------------------------------------------------------------------
// Texts

TEST_F(OdbcRowStatementsTest, TextsOfEveryDialectMatchTheGoldens) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  for (const auto &[shape, golden] : {std::make_pair(keyedShape(), "odbc_row_statements_keyed.sql"),
                                      std::make_pair(unkeyedShape(), "odbc_row_statements_unkeyed.sql")}) {
    for (const Dialect &dialect : kDialects) {
      SCOPED_TRACE(std::string(golden) + ", " + dialect.name);
      d.reset(dialect.dbmsName, dialect.dbmsVersion);
      {
        // The inner block destroys the history first, so that the handle count after it can be
        // expected to be 0.
        HandFilledHistory f(shape, dialect);
        buildAll(f);
        const std::vector<std::string> expected = goldenTexts(golden, dialect.name);
        // Stops here when the golden could not be read, rather than printing a long comparison
        // against nothing.
        ASSERT_FALSE(expected.empty());
        // The whole list is compared in order, so an extra, missing or repeated preparation fails
        // as well as a changed text.
        EXPECT_EQ(expected, d.sqlTexts(OdbcEntry::Prepare));
        // The builders may only prepare; a statement that ran directly would already have touched
        // the tables while the history is being created.
        EXPECT_EQ(0, d.callCount(OdbcEntry::ExecDirect));
      }
      EXPECT_EQ(0, d.openHandles());
    }
  }
}

TEST_F(OdbcRowStatementsTest, ReadBatchSizesTheBatchFormOnly) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  struct Case {
    const Dialect &dialect;
    const char *head;
    const char *tail;
  };
  // TimesTen limits at the head of the text and leaves a blank where the others put LIMIT. The
  // others show two blanks after SELECT, where TimesTen has FIRST 7.
  for (const Case &c : {Case{kDialects[0], "SELECT FIRST 7 sn,", "WHERE sn >= ? "},
                        Case{kDialects[3], "SELECT  sn,", "WHERE sn >= ? LIMIT 7"},
                        Case{kDialects[5], "SELECT  sn,", "WHERE sn >= ? LIMIT 7"}}) {
    SCOPED_TRACE(c.dialect.name);
    d.reset(c.dialect.dbmsName, c.dialect.dbmsVersion);
    Shape shape = unkeyedShape();
    shape.readBatch = 7;
    HandFilledHistory f(shape, c.dialect);
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_createFindSampleStatement(f.get(), &(*f).findSampleStmt, 1));
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_createFindSampleStatement(f.get(), &f.range(), 0));
    const std::string exact = d.statementText((*f).findSampleStmt);
    const std::string batch = d.statementText(f.range());
    // Searching for the bare digit works because nothing else in this text holds a 7: neither the
    // unkeyed suffix nor the single data column user_data_0.
    EXPECT_EQ(std::string::npos, exact.find('7')) << exact;
    EXPECT_EQ(0u, batch.rfind(c.head, 0)) << batch;
    // The tail must sit at the very end: the last place it is found has to equal the text length
    // minus the tail length. If it is not found at all, rfind returns npos and the comparison
    // fails.
    EXPECT_EQ(batch.size() - std::strlen(c.tail), batch.rfind(c.tail)) << batch;
  }
}

TEST_F(OdbcRowStatementsTest, SetReclaimableDeletesOnlyWhereNoOneCanAskForTheRowAgain) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  struct Case {
    int32_t durability, appAck, requiredSubscriptions;
    const char *text;
  };
  const std::string suffix = kUnkeyedSuffix;
  // Only the case with all three settings at 0 expects a DELETE. The next three each switch on one
  // setting alone, so each is shown to be enough to keep the row, and the last combines them.
  for (const Case &c : {Case{0, 0, 0, "DELETE FROM WS%s WHERE sn=?"}, Case{1, 0, 0, "UPDATE WS%s SET sample_state=4 WHERE sn=?"},
                        Case{0, 1, 0, "UPDATE WS%s SET sample_state=4 WHERE sn=?"},
                        Case{0, 0, 1, "UPDATE WS%s SET sample_state=4 WHERE sn=?"},
                        Case{3, 1, 1, "UPDATE WS%s SET sample_state=4 WHERE sn=?"}}) {
    SCOPED_TRACE(c.text);
    d.reset();
    Shape shape = unkeyedShape();
    shape.durabilityKind = c.durability;
    shape.supportsAppAck = c.appAck;
    shape.supportsRequiredSubscriptions = c.requiredSubscriptions;
    HandFilledHistory f(shape, kDialects[3]);
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_createSetReclaimableStatement(f.get()));
    char expected[128];
    // The expected text serves as the format, and its one %s takes the table suffix.
    std::snprintf(expected, sizeof expected, c.text, suffix.c_str());
    EXPECT_EQ(expected, d.statementText((*f).setReclaimableStmt));
  }
}

// ------------------------------------------------------------------------------------------------
// Bindings

// One expected binding: parameter or column, C type, SQL type (parameters), buffer, buffer
// length and indicator.
struct Bind {
  bool parameter;
  SQLSMALLINT cType;
  // Stays 0 for a column, as a column binding has no SQL type; the comparison reads this field for
  // parameters only.
  SQLSMALLINT sqlType;
  const void *buffer;
  // 0 for fixed-size C types, and the bound byte count for binary buffers.
  SQLLEN length;
  // A null pointer states that the binding must have no indicator, so that value cannot be NULL in
  // the row.
  const SQLLEN *indicator;
};
Bind P(SQLSMALLINT c, SQLSMALLINT s, const void *b, SQLLEN l = 0, const SQLLEN *i = nullptr) {
  return {true, c, s, b, l, i};
}
Bind Big(const void *b) { return P(SQL_C_SBIGINT, SQL_BIGINT, b); }
Bind C(SQLSMALLINT c, const void *b, SQLLEN l = 0, const SQLLEN *i = nullptr) { return {false, c, 0, b, l, i}; }
Bind BigC(const void *b) { return C(SQL_C_SBIGINT, b); }

// The sample column set of the keyed shape (user_data_0 of 100 bytes, user_data_7 cut to 200).
std::vector<Bind> keyedSampleColumns(HandFilledHistory &f) {
  // Listed in column number order, 23 in all. The key hash is 20 bytes because it is bound as one
  // block: 16 bytes of value and 4 of length. Data buffers appear at positions 0 and 2 only, since
  // encapsulation 1 has no data.
  WriterHistoryOdbcHistory &h = *f;
  WriterHistoryOdbcSample &s = f.sample();
  return {BigC(&h.bigints.sampleColumns.sn),
          BigC(&h.bigints.sampleColumns.setFirstSn),
          BigC(&h.bigints.sampleColumns.virtualSn),
          C(SQL_C_BINARY, &s.virtualWriterGuid, 16, &h.indicators.columns.virtualGuid),
          C(SQL_C_BINARY, &s.parent.keyHash, 20, &h.indicators.columns.instanceKeyHash),
          BigC(&h.bigints.sampleColumns.sourceTimestamp),
          BigC(&h.bigints.sampleColumns.writerTimestamp),
          BigC(&h.bigints.sampleColumns.deadline),
          C(SQL_C_TINYINT, &s.parent.flags),
          C(SQL_C_BINARY, f.dataBuffer(0), 100, &h.indicators.userData[0]),
          C(SQL_C_BINARY, f.dataBuffer(2), 200, &h.indicators.userData[2]),
          C(SQL_C_BINARY, f.protocolParameters(), kProtocolParametersSize, &h.indicators.protocolParameters),
          C(SQL_C_SLONG, &s.signatureOffset),
          C(SQL_C_SLONG, &s.bitmap),
          C(SQL_C_SLONG, &s.parent.kind),
          C(SQL_C_UTINYINT, &s.sampleState),
          C(SQL_C_SLONG, &s.parent.sampleValue),
          C(SQL_C_SLONG, &s.parent.statusInfo),
          C(SQL_C_BINARY, &s.sourceGuid, 16, &h.indicators.columns.sourceGuid),
          C(SQL_C_BINARY, &s.relatedSourceGuid, 16, &h.indicators.columns.relatedSourceGuid),
          C(SQL_C_BINARY, &s.relatedReaderGuid, 16, &h.indicators.columns.relatedReaderGuid),
          C(SQL_C_UTINYINT, &s.isAppAck),
          C(SQL_C_UTINYINT, &s.isDurAck)};
}

std::vector<Bind> keyedInstanceColumns(HandFilledHistory &f) {
  // The next deadline has one field for reading and another for writing, but dispose, alive and
  // the last source timestamp share one. Fetching an instance row therefore overwrites what the
  // next instance write would send for those three.
  WriterHistoryOdbcHistory &h = *f;
  WriterHistoryOdbcInstance &i = f.instance();
  return {C(SQL_C_BINARY, &i.parent.keyHash, 20, &h.indicators.columns.instanceKeyHash),
          C(SQL_C_SLONG, &i.parent.registered),
          C(SQL_C_UTINYINT, &i.disposed),
          C(SQL_C_BINARY, f.keyBuffer(1), 16, &h.indicators.keyData[1]),
          C(SQL_C_BINARY, f.keyBuffer(2), 24, &h.indicators.keyData[2]),
          BigC(&h.bigints.nextDeadlineColumn),
          BigC(&h.bigints.dispose),
          BigC(&h.bigints.alive),
          BigC(&h.bigints.lastSourceTimestamp)};
}

// Takes the first list by value, so the caller's list stays as it was and can be used again.
std::vector<Bind> concat(std::vector<Bind> a, const std::vector<Bind> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The bindings of every statement of the keyed shape, parameters first, each list in number order.
std::map<std::string, std::vector<Bind>> keyedBindings(HandFilledHistory &f) {
  WriterHistoryOdbcHistory &h = *f;
  WriterHistoryOdbcSample &s = f.sample();
  WriterHistoryOdbcInstance &i = f.instance();
  // Two sources for a key hash parameter: this buffer serves lookups and pruning by instance,
  // while insert and update instance take the hash from the instance image.
  const Bind keyHashBuffer = P(SQL_C_BINARY, SQL_BINARY, &h.keyHashBuffer, 20, &h.indicators.params.instanceKeyHash);
  const Bind target = Big(&h.bigints.targetSn);
  // The four trailing values have the same order in insert and update, which is why one list
  // serves both.
  const std::vector<Bind> instanceWrite = {Big(&h.bigints.nextDeadlineParam), Big(&h.bigints.dispose),
                                           Big(&h.bigints.alive), Big(&h.bigints.lastSourceTimestamp)};
  const Bind instanceKeyHash =
      P(SQL_C_BINARY, SQL_BINARY, &i.parent.keyHash, 20, &h.indicators.params.instanceKeyHash);
  const Bind keyHashColumn = C(SQL_C_BINARY, &i.parent.keyHash, 20, &h.indicators.columns.instanceKeyHash);
  std::map<std::string, std::vector<Bind>> m;
  m["select instance"] = keyedInstanceColumns(f);
  m["get instances"] = keyedInstanceColumns(f);
  m["select instance iteration"] = concat({keyHashBuffer}, keyedInstanceColumns(f));
  m["select unregistered instance"] = {keyHashColumn};
  m["select alive or disposed instances"] = {keyHashColumn};
  // The key hash comes first here as an ordinary column value. In the updates below it comes last,
  // since its marker is in the WHERE clause.
  m["insert instance"] = concat({instanceKeyHash, P(SQL_C_SLONG, SQL_INTEGER, &i.parent.registered),
                                 P(SQL_C_UTINYINT, SQL_TINYINT, &i.disposed),
                                 P(SQL_C_BINARY, SQL_VARBINARY, f.keyBuffer(1), 16, &h.indicators.keyData[1]),
                                 P(SQL_C_BINARY, SQL_VARBINARY, f.keyBuffer(2), 24, &h.indicators.keyData[2])},
                                instanceWrite);
  m["update instance (autocommit)"] =
      concat(concat({P(SQL_C_SLONG, SQL_INTEGER, &i.parent.registered), P(SQL_C_UTINYINT, SQL_TINYINT, &i.disposed)},
                    instanceWrite),
             {instanceKeyHash});
  // The two updates differ only in the connection they live on, so their bindings have to be
  // identical.
  m["update instance (manual commit)"] = m["update instance (autocommit)"];
  m["get sample instance"] = {target,
                              C(SQL_C_BINARY, &h.keyHashBuffer, 20, &h.indicators.columns.instanceKeyHash)};
  m["select sample"] = {target, BigC(&h.bigints.sampleColumns.sn)};
  m["select next sn"] = m["select sample"];
  m["sample iteration"] = concat({target}, keyedSampleColumns(f));
  // The virtual writer GUID is marker 1 and the sequence number marker 2. The GUID is bound from
  // the sample image, which is also where its column is fetched to, so a fetch overwrites the
  // search value.
  m["virtual sample iteration"] = concat(
      {P(SQL_C_BINARY, SQL_BINARY, &s.virtualWriterGuid, 16, &h.indicators.params.virtualGuid), target},
      keyedSampleColumns(f));
  m["find sample"] = concat({target}, keyedSampleColumns(f));
  m["find sample batch"] = m["find sample"];
  // Same order as keyedSampleColumns, but the 64-bit values come from sampleParams instead of
  // sampleColumns, so a fetched row does not disturb the sequence number and times of a pending
  // insert. The GUID and hash indicators are those of the parameter side.
  m["insert sample"] = {
      Big(&h.bigints.sampleParams.sn),
      Big(&h.bigints.sampleParams.setFirstSn),
      Big(&h.bigints.sampleParams.virtualSn),
      P(SQL_C_BINARY, SQL_BINARY, &s.virtualWriterGuid, 16, &h.indicators.params.virtualGuid),
      P(SQL_C_BINARY, SQL_BINARY, &s.parent.keyHash, 20, &h.indicators.params.instanceKeyHash),
      Big(&h.bigints.sampleParams.sourceTimestamp),
      Big(&h.bigints.sampleParams.writerTimestamp),
      Big(&h.bigints.sampleParams.deadline),
      P(SQL_C_TINYINT, SQL_TINYINT, &s.parent.flags),
      P(SQL_C_BINARY, SQL_VARBINARY, f.dataBuffer(0), 100, &h.indicators.userData[0]),
      P(SQL_C_BINARY, SQL_VARBINARY, f.dataBuffer(2), 200, &h.indicators.userData[2]),
      P(SQL_C_BINARY, SQL_VARBINARY, f.protocolParameters(), kProtocolParametersSize,
        &h.indicators.protocolParameters),
      P(SQL_C_SLONG, SQL_INTEGER, &s.signatureOffset),
      P(SQL_C_SLONG, SQL_INTEGER, &s.bitmap),
      P(SQL_C_SLONG, SQL_TINYINT, &s.parent.kind),
      P(SQL_C_UTINYINT, SQL_TINYINT, &s.sampleState),
      P(SQL_C_SLONG, SQL_INTEGER, &s.parent.sampleValue),
      P(SQL_C_SLONG, SQL_INTEGER, &s.parent.statusInfo),
      P(SQL_C_BINARY, SQL_BINARY, &s.sourceGuid, 16, &h.indicators.params.sourceGuid),
      P(SQL_C_BINARY, SQL_BINARY, &s.relatedSourceGuid, 16, &h.indicators.params.relatedSourceGuid),
      P(SQL_C_BINARY, SQL_BINARY, &s.relatedReaderGuid, 16, &h.indicators.params.relatedReaderGuid),
      P(SQL_C_UTINYINT, SQL_TINYINT, &s.isAppAck),
      P(SQL_C_UTINYINT, SQL_TINYINT, &s.isDurAck)};
  // Holds just the fields that may change after the insert; the sequence number comes last because
  // it is the WHERE marker. Source timestamp, data and key hash are absent, so an update cannot
  // alter them.
  m["update sample"] = {Big(&h.bigints.sampleParams.deadline),
                        P(SQL_C_TINYINT, SQL_TINYINT, &s.parent.flags),
                        P(SQL_C_BINARY, SQL_VARBINARY, f.protocolParameters(), kProtocolParametersSize,
                          &h.indicators.protocolParameters),
                        P(SQL_C_SLONG, SQL_INTEGER, &s.signatureOffset),
                        P(SQL_C_SLONG, SQL_INTEGER, &s.bitmap),
                        P(SQL_C_UTINYINT, SQL_TINYINT, &s.sampleState),
                        P(SQL_C_UTINYINT, SQL_TINYINT, &s.isAppAck),
                        P(SQL_C_UTINYINT, SQL_TINYINT, &s.isDurAck),
                        Big(&h.bigints.sampleParams.sn)};
  m["prune lifespan expired per instance"] = {keyHashBuffer, Big(&h.lifespanThresholdParam)};
  m["prune lifespan expired"] = {Big(&h.lifespanThresholdParam)};
  m["set reclaimable"] = {Big(&h.bigints.sampleParams.sn)};
  m["last instance deadline expired"] = {Big(&h.bigints.now), keyHashColumn};
  // The new deadline is marker 1 and the current time marker 2, so swapping the two bindings would
  // go unnoticed by the types and is caught only by the buffer address.
  m["update next deadline"] = {Big(&h.bigints.nextDeadlineParam), Big(&h.bigints.now)};
  m["update writer history row"] = {Big(&h.bigints.lastAvailableSnParam), Big(&h.bigints.lastSourceTimestampParam)};
  return m;
}

std::string describe(const FakeOdbcBinding &b) {
  return std::string(b.parameter ? "parameter " : "column ") + std::to_string(b.number) + " c" +
         std::to_string(b.cType) + " sql" + std::to_string(b.sqlType);
}

TEST_F(OdbcRowStatementsTest, EveryStatementBindsTheHistoryRowImagesInOrder) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  d.reset("SQLite", "3.40.1");
  HandFilledHistory f(keyedShape(), kDialects[3]);
  buildAll(f);
  const std::map<std::string, std::vector<Bind>> expected = keyedBindings(f);
  for (const Step &s : kSteps) {
    SCOPED_TRACE(s.name);
    const SQLHSTMT stmt = *s.field(f);
    std::vector<FakeOdbcBinding> got = d.bindingsOf(stmt);
    // Puts parameters before columns to match the expected lists. The sort is stable, so each
    // group keeps the order the driver reported, and the number check in the loop then proves that
    // order.
    std::stable_sort(got.begin(), got.end(),
                     [](const FakeOdbcBinding &a, const FakeOdbcBinding &b) { return a.parameter > b.parameter; });
    const std::vector<Bind> &want = expected.at(s.name);
    // Fatal, because the loop indexes the actual bindings by the expected size.
    ASSERT_EQ(want.size(), got.size());
    int parameter = 0;
    int column = 0;
    for (size_t k = 0; k < want.size(); ++k) {
      const FakeOdbcBinding &b = got[k];
      SCOPED_TRACE(describe(b));
      EXPECT_EQ(want[k].parameter, b.parameter);
      // Parameters and columns are numbered separately, each from 1. For "find sample" this gives
      // parameter 1 and then columns 1 to 23.
      EXPECT_EQ(b.parameter ? ++parameter : ++column, b.number);
      EXPECT_EQ(want[k].cType, b.cType);
      EXPECT_EQ(want[k].buffer, b.buffer);
      EXPECT_EQ(want[k].length, b.bufferLength);
      EXPECT_EQ(want[k].indicator, b.indicator);
      if (b.parameter) {
        EXPECT_EQ(SQL_PARAM_INPUT, b.inputOutput);
        EXPECT_EQ(want[k].sqlType, b.sqlType);
      }
    }
    // Every marker of the text has its parameter.
    const std::string text = d.statementText(stmt);
    // Counts question marks in the text, so a marker without a binding fails here even when the
    // bindings themselves match the list.
    EXPECT_EQ(static_cast<long>(parameter), std::count(text.begin(), text.end(), '?')) << text;
  }
}

// The unkeyed shape binds no key hash, and everything it binds is memory of the history.
TEST_F(OdbcRowStatementsTest, UnkeyedStatementsBindNoKeyHashAndOnlyHistoryMemory) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  for (const Dialect &dialect : kDialects) {
    SCOPED_TRACE(dialect.name);
    d.reset(dialect.dbmsName, dialect.dbmsVersion);
    HandFilledHistory f(unkeyedShape(), dialect);
    buildAll(f);
    WriterHistoryOdbcHistory &h = *f;
    // Covers the bindings of all statements built since the reset, so a new builder is checked
    // without any change to this loop.
    for (const FakeOdbcBinding &b : d.bindings()) {
      SCOPED_TRACE(d.statementText(b.statement) + ": " + describe(b));
      EXPECT_TRUE(f.ownsBinding(b.buffer, b.bufferLength));
      EXPECT_TRUE(b.indicator == nullptr || f.ownsIndicator(b.indicator));
      // Null or owned memory would pass the checks above, so the two places a key hash can be
      // bound from are ruled out by address.
      EXPECT_NE(static_cast<const void *>(&f.sample().parent.keyHash), b.buffer);
      EXPECT_NE(static_cast<const void *>(&h.keyHashBuffer), b.buffer);
    }
    // Insert: 21 markers, of which one data column (user_data_0 of 64 bytes).
    std::vector<FakeOdbcBinding> insert = d.bindingsOf(h.insertSampleStmt);
    // The keyed insert has 23 markers; without the key hash and with one data column instead of
    // two, 21 remain.
    ASSERT_EQ(21u, insert.size());
    // Index 8 is the ninth marker: three sequence numbers, the GUID, three times and the flags
    // come before it.
    EXPECT_EQ(f.dataBuffer(0), insert[8].buffer);
    EXPECT_EQ(64, insert[8].bufferLength);
    EXPECT_EQ(SQL_VARBINARY, insert[8].sqlType);
    EXPECT_EQ(SQL_C_SBIGINT, insert[4].cType);  // source_timestamp right after virtual_guid
  }
}

// ------------------------------------------------------------------------------------------------
// Connections, commits, failures

TEST_F(OdbcRowStatementsTest, StatementsLiveOnTheirConnectionAndManualOnesAreCommitted) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  d.reset("SQLite", "3.40.1");
  HandFilledHistory f(keyedShape(), kDialects[3]);
  for (const Step &s : kSteps) {
    SCOPED_TRACE(s.name);
    // Taken before each build, so the check below sees the commits of this one builder and not
    // those of the steps before it.
    const int commits = d.commitCount();
    ASSERT_EQ(1, s.build(f));
    EXPECT_EQ(handleOf(f, s.handle), d.connectionOf(*s.field(f)));
    // Exactly one commit for a manual-commit builder and none for the others: an extra commit
    // could end a transaction that is not the builder's own.
    EXPECT_EQ(commits + (s.handle == Handle::Manual ? 1 : 0), d.commitCount());
    if (s.handle == Handle::Manual) {
      ASSERT_FALSE(d.transactions().empty());
      EXPECT_EQ(f.connection().manualCommitConnection, d.transactions().back().connection);
    }
  }
  // A successful build must not roll anything back on any connection.
  EXPECT_EQ(0, d.rollbackCount());
}

TEST_F(OdbcRowStatementsTest, FailedPreparationOrCommitRollsBackTheManualCommitConnection) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  struct Case {
    const char *step;
    OdbcEntry entry;
    const char *sqlContains;
    // Differs by builder and not by connection alone: a failed autocommit instance update still
    // rolls back the manual-commit connection, while a failed "select sample" or a failed bind in
    // "insert instance" rolls back nothing.
    int rollbacks;
  };
  for (const Case &c : {Case{"update writer history row", OdbcEntry::Prepare, "UPDATE WH", 1},
                        Case{"insert sample", OdbcEntry::Transact, "", 1},
                        Case{"update instance (autocommit)", OdbcEntry::Prepare, "UPDATE WI", 1},
                        Case{"select sample", OdbcEntry::Prepare, "SELECT sn FROM", 0},
                        Case{"insert instance", OdbcEntry::BindParameter, "", 0}}) {
    SCOPED_TRACE(c.step);
    d.reset("SQLite", "3.40.1");
    HandFilledHistory f(keyedShape(), kDialects[3]);
    const Step *step = nullptr;
    for (const Step &s : kSteps) {
      if (std::string(s.name) == c.step) {
        step = &s;
      }
    }
    ASSERT_NE(nullptr, step);
    // Scripted after the history is set up and limited to one failure, so it hits the builder and
    // not the connection work before it.
    d.failCall(c.entry, c.sqlContains, "HY000", 1);
    log_.clear();
    EXPECT_EQ(0, step->build(f));
    EXPECT_EQ(c.rollbacks, d.rollbackCount());
    if (c.rollbacks > 0) {
      ASSERT_FALSE(d.transactions().empty());
      EXPECT_EQ(f.connection().manualCommitConnection, d.transactions().back().connection);
      // The last transaction must be the rollback. In the "insert sample" case it is the commit
      // itself that fails, so the rollback has to follow that attempt.
      EXPECT_EQ(SQL_ROLLBACK, d.transactions().back().completion);
    }
    if (c.entry == OdbcEntry::BindParameter) {
      // Parameters are bound before the text is prepared, so a failed bind must end the builder
      // before any preparation.
      EXPECT_EQ(0, d.callCount(OdbcEntry::Prepare));  // nothing prepared after a failed bind
    }
    EXPECT_TRUE(log_.contains("scripted failure")) << log_.text();
  }
}

// A TimesTen locking problem on the preparation: retried, each time after a rollback of the
// connection the statement is on.
TEST_F(OdbcRowStatementsTest, LockedPreparationRetriesAfterRollingBackItsOwnConnection) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  for (const Step &s : kSteps) {
    SCOPED_TRACE(s.name);
    d.reset("TimesTen", "11.02.0001");
    HandFilledHistory f(keyedShape(), kDialects[0]);
    // Two preparations fail with native error 6002 and the third succeeds, which explains the 3
    // prepare calls and 2 rollbacks expected below.
    d.failCall(OdbcEntry::Prepare, "", "S1000", 6002, 2);
    ASSERT_EQ(1, s.build(f));
    EXPECT_EQ(3, d.callCount(OdbcEntry::Prepare));
    ASSERT_EQ(2, d.rollbackCount());
    // The record also holds the commit of a successful manual-commit builder, so only rollbacks
    // are compared with the statement's own connection.
    for (const korvane::test::FakeOdbcTransactRecord &t : d.transactions()) {
      if (t.completion == SQL_ROLLBACK) {
        EXPECT_EQ(handleOf(f, s.handle), t.connection);
      }
    }
  }
}

// A type whose encapsulations carry no data: no user_data column anywhere.
TEST_F(OdbcRowStatementsTest, WithoutDataColumnsNoStatementNamesOne) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  Shape shape = unkeyedShape();
  shape.encapsulations = {{0, 0, 0}};
  HandFilledHistory f(shape, kDialects[3]);
  buildAll(f);
  for (const std::string &text : d.sqlTexts(OdbcEntry::Prepare)) {
    EXPECT_EQ(std::string::npos, text.find("user_data")) << text;
  }
  // One fewer than the 21 of the unkeyed shape, whose single data column is gone here.
  EXPECT_EQ(20u, d.bindingsOf((*f).insertSampleStmt).size());
  EXPECT_EQ(21u, d.bindingsOf((*f).findSampleStmt).size());  // 1 parameter, 20 columns
}

TEST_F(OdbcRowStatementsTest, PreconditionsRefuseWithoutTouchingTheDriver) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  d.reset("SQLite", "3.40.1");
  HandFilledHistory f(unkeyedShape(), kDialects[3]);
  for (const Step &s : kSteps) {
    SCOPED_TRACE(s.name);
    log_.clear();
    if (s.keyedOnly) {
      EXPECT_EQ(0, s.build(f));
      // The logged text names the condition that stopped the builder, so this tells a refusal for
      // lack of instances from a failure further on.
      EXPECT_TRUE(log_.contains("!precondition: hnd_in->property.singleInstance")) << log_.text();
      // A refused builder must leave the field null, because the destructor drops any handle it
      // finds there.
      EXPECT_EQ(SQL_NULL_HSTMT, *s.field(f));
    }
  }
  EXPECT_EQ(0, d.callCount(OdbcEntry::AllocStmt));
  log_.clear();
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createInsertSampleStatement(nullptr));
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createUpdateInstanceStatement(nullptr, 1));
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createFindSampleStatement(nullptr, &f.range(), 0));
  // One message from each of the three calls above; the log was cleared just before them.
  EXPECT_EQ(3, log_.count("!precondition: hnd_in == ((void *)0)")) << log_.text();
  EXPECT_EQ(0, d.callCount(OdbcEntry::AllocStmt));
}

// A table suffix is 28 characters of 0-9 and A-V: anything else never reaches a text.
TEST_F(OdbcRowStatementsTest, ATableSuffixThatIsNotOneIsNeverFormatted) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  // The first holds a quote as its 28th character, so cutting it to 28 would not make it valid.
  // The second has the right length, but its last letter W lies just past V. The third has the
  // right length in lower case.
  for (const char *suffix : {"0123456789ABCDEFGHIJKLMNOPQ' OR '1'='1", "0123456789ABCDEFGHIJKLMNOPQW",
                             "0123456789abcdefghijklmnopqr", ""}) {
    SCOPED_TRACE(suffix);
    d.reset("SQLite", "3.40.1");
    Shape shape = keyedShape();
    shape.suffix = suffix;
    HandFilledHistory f(shape, kDialects[3]);
    for (const Step &s : kSteps) {
      // Includes the builders whose texts hold no variable column, since a table name appears in
      // all of them.
      EXPECT_EQ(0, s.build(f)) << s.name;
    }
    EXPECT_EQ(0, d.callCount(OdbcEntry::Prepare));
  }
}

TEST_F(OdbcRowStatementsTest, ColumnListsPastTheirBufferAreRefused) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  d.reset("SQLite", "3.40.1");
  // 30 encapsulations with data and key: lists of 360 and 390 characters.
  Shape shape = keyedShape();
  shape.encapsulations.clear();
  // Ids 10 to 39 have two digits, so the names have equal length: "key_data_10," takes 12
  // characters and "user_data_10," 13, and 30 of each give 360 and 390.
  for (uint32_t id = 10; id < 40; ++id) {
    shape.encapsulations.push_back({id, 8, 8});
  }
  HandFilledHistory f(shape, kDialects[3]);
  struct Case {
    const char *step;
    const char *message;
  };
  for (const Case &c : {Case{"insert sample", "user_data string too long"},
                        Case{"find sample", "user_data string too long"},
                        Case{"sample iteration", "user_data string too long"},
                        Case{"find sample batch", "user_data string too long"},
                        Case{"insert instance", "key_data string too long"},
                        Case{"select instance", "key_data string too long"},
                        Case{"get instances", "key_data string too long"}}) {
    SCOPED_TRACE(c.step);
    log_.clear();
    for (const Step &s : kSteps) {
      if (std::string(s.name) == c.step) {
        EXPECT_EQ(0, s.build(f));
      }
    }
    EXPECT_TRUE(log_.contains(c.message)) << log_.text();
  }
  // The length is checked before anything reaches the driver, so a cut column list is never
  // prepared.
  EXPECT_EQ(0, d.callCount(OdbcEntry::Prepare));
  // The statements that name no variable column are not concerned.
  EXPECT_EQ(1, WriterHistoryOdbcPlugin_createUpdateSampleStatement(f.get()));
  // Both updates name fixed columns only, so they must still succeed on the very history whose
  // inserts and selects were refused.
  EXPECT_EQ(1, WriterHistoryOdbcPlugin_createUpdateInstanceStatement(f.get(), 1));
}

TEST_F(OdbcRowStatementsTest, InsertRefusedWhenItsListsCannotBeAllocated) {
  FakeOdbcDriver &d = FakeOdbcDriver::instance();
  // The countdown is the number of allocations that still succeed: 0 fails the first list, of 320
  // elements, and 1 lets it pass and fails the second, of 160. In the second case TearDown's heap
  // check also proves that the first list was freed.
  for (const auto &[countdown, elements] : {std::make_pair(0, "320"), std::make_pair(1, "160")}) {
    SCOPED_TRACE(elements);
    d.reset("SQLite", "3.40.1");
    HandFilledHistory f(keyedShape(), kDialects[3]);
    log_.clear();
    // Armed only after the history exists and disarmed with -1 right after the call, so that the
    // failure cannot hit the test's own allocations.
    QEXOsapiHeap_setFailureCountdown(countdown);
    EXPECT_EQ(0, WriterHistoryOdbcPlugin_createInsertSampleStatement(f.get()));
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_TRUE(log_.contains(std::string("no space on heap for array with ") + elements +
                              " elements of size 1 bytes"))
        << log_.text();
    EXPECT_EQ(0, d.callCount(OdbcEntry::Prepare));
  }
}

// ------------------------------------------------------------------------------------------------
// A real database: SQLite through the driver manager, over the tables the schema operations make.

constexpr const char *kSqliteDsn = "korvane_rows";
constexpr const char *kSqliteFile = "rows.db";

// Installed during static initialisation. SQLite needs it as much as PostgreSQL does, because the
// data source name and the directory of its file come from this environment.
korvane::test::PostgresClusterEnvironment *const g_postgres =
    korvane::test::PostgresClusterEnvironment::install({"korvane_row_statements_", {{kSqliteDsn, kSqliteFile}}});

// The statements over a real database: SQLite (a new file per test) or the private PostgreSQL
// cluster (a new database per test).
class OdbcRowStatementsDatabaseTest : public ::testing::Test {
 protected:
  void open(bool postgres) {
    // Measured before the connection is opened, so memory that the connection keeps after it is
    // closed counts as a leak too.
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
    if (postgres) {
      std::string error;
      ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
      korvane::test::openOdbcConnection(&cx_, g_postgres->dsn().c_str(), g_postgres->user().c_str(),
                                        g_postgres->password().c_str());
      ASSERT_EQ(ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL, cx_.dbmsKind);
    } else {
      ASSERT_FALSE(g_postgres->configurationDirectory().empty()) << g_postgres->reason();
      databaseFile_ = g_postgres->configurationDirectory() + "/" + kSqliteFile;
      // Removes a file left by an earlier run; otherwise its tables would still be there when
      // makeTables creates them.
      unlink(databaseFile_.c_str());
      korvane::test::openOdbcConnection(&cx_, kSqliteDsn);
      ASSERT_EQ(ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE, cx_.dbmsKind);
    }
    // Reached only when no assertion above has returned early, so TearDown touches the connection
    // only if it was opened.
    opened_ = true;
  }
  void TearDown() override {
    if (!opened_) {
      return;
    }
    // The connection is closed before its file is removed, and the histories of the test body are
    // gone by then, so no statement is still on it.
    korvane::test::closeOdbcConnection(&cx_);
    // Empty for PostgreSQL, where there is no file to remove.
    if (!databaseFile_.empty()) {
      unlink(databaseFile_.c_str());
      unlink((databaseFile_ + "-journal").c_str());
    }
    EXPECT_EQ(heap_, QEXOsapiHeap_g_outstandingAllocations.load());
  }
  // The history's tables, as creation makes them.
  void makeTables(HandFilledHistory &f) {
    // A failed ASSERT returns only from this helper, so callers must test HasFatalFailure before
    // they go on.
    WriterHistoryOdbcHistory *h = f.get();
    // The schema operations below run on this statement, so it has to exist first. The history's
    // destructor drops it.
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocStmt(cx_.autocommitConnection, &h->hStmt));
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_createWriterHistoryTable(h));
    // The WH row must be there before its update statement runs; rowsReadBack later expects that
    // update to affect exactly one row.
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_createWriterHistoryRow(h));
    if (f.shape().keyed) {
      ASSERT_EQ(1, WriterHistoryOdbcPlugin_createInstanceTable(h));
    }
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_createSampleTable(h));
  }
  int execute(SQLHSTMT s) {
    const SQLRETURN rc = cx_.driver.SQLExecute(s);
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
  }
  // Only a plain SQL_SUCCESS counts. The end of the rows gives 0, and so does
  // SQL_SUCCESS_WITH_INFO, which a driver returns when it has cut a value to fit its buffer.
  int fetch(SQLHSTMT s) { return cx_.driver.SQLFetch(s) == SQL_SUCCESS; }
  // SQL_CLOSE ends the cursor but keeps the prepared text and the bindings, so the statement can
  // be executed again.
  void close(SQLHSTMT s) { cx_.driver.SQLFreeStmt(s, SQL_CLOSE); }
  // Needed after statements on the manual-commit connection, as the other connections do not see
  // their rows before that. On SQLite an open write transaction would also block writes from those
  // connections.
  void commit() { cx_.driver.SQLTransact(SQL_NULL_HENV, cx_.manualCommitConnection, SQL_COMMIT); }

  void everyStatementPrepares();
  void rowsReadBack();

  WriterHistoryOdbcDatabaseConnection cx_{};
  HistoryLogCapture log_;
  int64_t heap_ = 0;
  bool opened_ = false;
  std::string databaseFile_;
};

class OdbcRowStatementsSqliteTest : public OdbcRowStatementsDatabaseTest {
 protected:
  void SetUp() override { open(false); }
};

class OdbcRowStatementsPostgresTest : public OdbcRowStatementsDatabaseTest {
 protected:
  void SetUp() override {
    // Checked before open, which would otherwise treat a cluster that is not available as a failed
    // assertion.
    KORVANE_REQUIRE_POSTGRES(g_postgres);
    open(true);
  }
};

void OdbcRowStatementsDatabaseTest::everyStatementPrepares() {
  // The two shapes have different table suffixes, so their tables can stand side by side in one
  // database.
  for (const Shape &shape : {keyedShape(), unkeyedShape()}) {
    SCOPED_TRACE(shape.suffix);
    HandFilledHistory f(shape, &cx_);
    makeTables(f);
    if (HasFatalFailure()) {
      return;
    }
    for (const Step &s : kSteps) {
      // Preparing against existing tables makes a real database check the table and column names,
      // which the golden comparison cannot do.
      if (!s.keyedOnly || shape.keyed) {
        EXPECT_EQ(1, s.build(f)) << s.name << "\n" << log_.text();
      }
    }
  }
}

// Values written through the insert statements' bindings come back through the selects'.
void OdbcRowStatementsDatabaseTest::rowsReadBack() {
  HandFilledHistory f(keyedShape(), &cx_);
  makeTables(f);
  if (HasFatalFailure()) {
    return;
  }
  for (const Step &s : kSteps) {
    // Fatal here, since executing a statement that was not built would use a null handle.
    ASSERT_EQ(1, s.build(f)) << s.name << "\n" << log_.text();
  }
  WriterHistoryOdbcHistory &h = *f;
  WriterHistoryOdbcSample &row = f.sample();
  WriterHistoryOdbcInstance &instance = f.instance();

  // A sample row: every bound value distinct.
  h.bigints.sampleParams.sn = 4294967298LL;
  h.bigints.sampleParams.setFirstSn = 7;
  // A negative value checks that the sign survives the round trip.
  h.bigints.sampleParams.virtualSn = -1;
  // 6442450944 is 2^32 + 2^31 and the sequence number above is 2^32 + 2. Cut to 32 bits they would
  // come back as another value, the sequence number as 2, so a binding of the wrong width shows.
  h.bigints.sampleParams.sourceTimestamp = 6442450944LL;
  h.bigints.sampleParams.writerTimestamp = 11;
  h.bigints.sampleParams.deadline = 12;
  std::memset(&row.virtualWriterGuid, 0xA1, 16);
  std::memset(row.parent.keyHash.value, 0xB2, 16);
  row.parent.keyHash.length = 0x10000000u;  // 16 in network order
  row.parent.flags = 0x05;
  std::memcpy(f.dataBuffer(0), "first", 5);
  // Only the first 5 of the 100 bound bytes are stored, because the indicator gives the length;
  // the fetch must report 5 again.
  h.indicators.userData[0] = 5;
  // Stores NULL for the second data column, and the select must hand the same indicator back.
  h.indicators.userData[2] = SQL_NULL_DATA;
  std::memcpy(f.protocolParameters(), "\x01\x02\x03", 3);
  h.indicators.protocolParameters = 3;
  row.signatureOffset = 21;
  row.bitmap = 22;
  row.parent.kind = ZOVA_WRITERHISTORY_DISPOSE_SAMPLE;
  row.sampleState = 3;
  row.parent.sampleValue = -23;
  row.parent.statusInfo = 24;
  std::memset(&row.sourceGuid, 0xC3, 16);
  // The constructor leaves these three unset, so they have to be filled before the insert runs: 16
  // for a GUID that is present, SQL_NULL_DATA for one that is not.
  h.indicators.params.sourceGuid = 16;
  h.indicators.params.relatedSourceGuid = SQL_NULL_DATA;
  h.indicators.params.relatedReaderGuid = SQL_NULL_DATA;
  row.isAppAck = 1;
  row.isDurAck = 0;
  ASSERT_TRUE(execute(h.insertSampleStmt)) << log_.text();
  // The insert lives on the manual-commit connection and the find on the autocommit one, so
  // without this commit the row would not be found.
  commit();

  // Cleared, then found by its sn.
  WriterHistoryOdbcSample written = row;
  // Insert and select share this image, so values left over from the insert would satisfy the
  // comparisons below even if the fetch wrote nothing. The copy in written keeps what was sent.
  std::memset(&row.virtualWriterGuid, 0, 16);
  row.parent.keyHash = {};
  row.parent.flags = 0;
  row.signatureOffset = row.bitmap = row.parent.kind = row.parent.sampleValue = 0;
  row.parent.statusInfo = 0;
  row.sampleState = row.isAppAck = 0;
  std::memset(&row.sourceGuid, 0, 16);
  std::memset(f.dataBuffer(0), 0, 5);
  // The search value has its own field, apart from sampleParams.sn and sampleColumns.sn, so the
  // fetch does not change it.
  h.bigints.targetSn = 4294967298LL;
  ASSERT_TRUE(execute(h.findSampleStmt));
  ASSERT_TRUE(fetch(h.findSampleStmt));
  EXPECT_EQ(4294967298LL, h.bigints.sampleColumns.sn);
  EXPECT_EQ(7, h.bigints.sampleColumns.setFirstSn);
  EXPECT_EQ(-1, h.bigints.sampleColumns.virtualSn);
  EXPECT_EQ(6442450944LL, h.bigints.sampleColumns.sourceTimestamp);
  EXPECT_EQ(11, h.bigints.sampleColumns.writerTimestamp);
  EXPECT_EQ(12, h.bigints.sampleColumns.deadline);
  EXPECT_EQ(0, std::memcmp(&written.virtualWriterGuid, &row.virtualWriterGuid, 16));
  EXPECT_EQ(0, std::memcmp(&written.parent.keyHash, &row.parent.keyHash, 20));
  EXPECT_EQ(0x05, row.parent.flags);
  EXPECT_EQ(5, h.indicators.userData[0]);
  EXPECT_EQ(0, std::memcmp(f.dataBuffer(0), "first", 5));
  EXPECT_EQ(SQL_NULL_DATA, h.indicators.userData[2]);
  EXPECT_EQ(3, h.indicators.protocolParameters);
  EXPECT_EQ(21, row.signatureOffset);
  EXPECT_EQ(22, row.bitmap);
  EXPECT_EQ(ZOVA_WRITERHISTORY_DISPOSE_SAMPLE, row.parent.kind);
  EXPECT_EQ(3, row.sampleState);
  EXPECT_EQ(-23, row.parent.sampleValue);
  EXPECT_EQ(24u, row.parent.statusInfo);
  EXPECT_EQ(0, std::memcmp(&written.sourceGuid, &row.sourceGuid, 16));
  EXPECT_EQ(SQL_NULL_DATA, h.indicators.columns.relatedSourceGuid);
  EXPECT_EQ(1, row.isAppAck);
  // The exact match yields one row and no more.
  EXPECT_FALSE(fetch(h.findSampleStmt));
  close(h.findSampleStmt);

  // The batch form from sn 1 and the next-sn statement see the same row.
  h.bigints.targetSn = 1;
  // The batch form matches any sn from 1 upwards, so it reaches the row although no row has sn 1.
  ASSERT_TRUE(execute(f.range()));
  ASSERT_TRUE(fetch(f.range()));
  EXPECT_EQ(4294967298LL, h.bigints.sampleColumns.sn);
  close(f.range());
  // targetSn is still 1, and the next existing sequence number after that gap is the row's own.
  ASSERT_TRUE(execute(h.selectNextRelevantStmt));
  ASSERT_TRUE(fetch(h.selectNextRelevantStmt));
  EXPECT_EQ(4294967298LL, h.bigints.sampleColumns.sn);
  close(h.selectNextRelevantStmt);

  // The update changes the changeable fields only.
  h.bigints.sampleParams.sn = 4294967298LL;
  h.bigints.sampleParams.deadline = 99;
  row.sampleState = 4;
  row.bitmap = 77;
  // Lives on the autocommit connection, so it takes effect without a commit call.
  ASSERT_TRUE(execute(h.updateSampleStmt));
  h.bigints.targetSn = 4294967298LL;
  ASSERT_TRUE(execute(h.findSampleStmt));
  ASSERT_TRUE(fetch(h.findSampleStmt));
  EXPECT_EQ(99, h.bigints.sampleColumns.deadline);
  EXPECT_EQ(6442450944LL, h.bigints.sampleColumns.sourceTimestamp);
  // The fetch overwrites the image, so a row that had kept its old state would show 3 here and not
  // the 4 that was set for the update.
  EXPECT_EQ(4, row.sampleState);
  EXPECT_EQ(77, row.bitmap);
  close(h.findSampleStmt);

  // An instance row, read back in full.
  std::memset(instance.parent.keyHash.value, 0xB2, 16);
  // The same hash as the sample's, so the later comparisons with the copy in written tie the two
  // rows together.
  instance.parent.keyHash.length = 0x10000000u;
  instance.parent.registered = 1;
  instance.disposed = 0;
  std::memcpy(f.keyBuffer(1), "key-one", 7);
  h.indicators.keyData[1] = 7;
  h.indicators.keyData[2] = SQL_NULL_DATA;
  // Written from nextDeadlineParam and read back into nextDeadlineColumn, so this value needs no
  // clearing before the select, unlike the three that follow.
  h.bigints.nextDeadlineParam = 31;
  h.bigints.dispose = 32;
  h.bigints.alive = 33;
  h.bigints.lastSourceTimestamp = 34;
  ASSERT_TRUE(execute(h.insertInstanceStmt)) << log_.text();
  instance.parent.registered = 0;
  instance.parent.keyHash = {};
  h.bigints.dispose = h.bigints.alive = h.bigints.lastSourceTimestamp = 0;
  std::memset(f.keyBuffer(1), 0, 7);
  // Takes no parameter; the table holds a single instance row, so the first fetch returns it.
  ASSERT_TRUE(execute(h.selectInstanceStmt));
  ASSERT_TRUE(fetch(h.selectInstanceStmt));
  EXPECT_EQ(0, std::memcmp(&written.parent.keyHash, &instance.parent.keyHash, 20));
  EXPECT_EQ(1, instance.parent.registered);
  EXPECT_EQ(7, h.indicators.keyData[1]);
  EXPECT_EQ(0, std::memcmp(f.keyBuffer(1), "key-one", 7));
  EXPECT_EQ(SQL_NULL_DATA, h.indicators.keyData[2]);
  EXPECT_EQ(31, h.bigints.nextDeadlineColumn);
  EXPECT_EQ(32, h.bigints.dispose);
  EXPECT_EQ(33, h.bigints.alive);
  EXPECT_EQ(34, h.bigints.lastSourceTimestamp);
  close(h.selectInstanceStmt);

  // The key hash of the sample's instance, into the key-hash buffer.
  h.bigints.targetSn = 4294967298LL;
  ASSERT_TRUE(execute(h.getSampleInstanceStmt));
  ASSERT_TRUE(fetch(h.getSampleInstanceStmt));
  // This statement fetches into the lookup buffer and not into the instance image, so the hash can
  // be passed on directly to the statements that search by keyHashBuffer.
  EXPECT_EQ(0, std::memcmp(&written.parent.keyHash, &h.keyHashBuffer, 20));
  close(h.getSampleInstanceStmt);

  // Marked reclaimable (state 4 kept: application acknowledgement), then the WH row updated.
  ASSERT_TRUE(execute(h.setReclaimableStmt));
  // Set reclaimable has used sampleParams.sn, still the row's number from the update above. It
  // runs on the manual-commit connection and is committed before the next statement starts.
  commit();
  h.bigints.lastAvailableSnParam = 4294967298LL;
  h.bigints.lastSourceTimestampParam = 6442450944LL;
  ASSERT_TRUE(execute(h.updateWriterHistoryRowStmt));
  commit();
  SQLLEN rows = 0;
  // An UPDATE that matches no row can also end without an error, so the row count is what proves
  // that the WH row was found.
  ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLRowCount(h.updateWriterHistoryRowStmt, &rows));
  EXPECT_EQ(1, rows);
}

TEST_F(OdbcRowStatementsSqliteTest, EveryStatementPreparesOverTheHistoryTables) { everyStatementPrepares(); }
TEST_F(OdbcRowStatementsSqliteTest, RowsWrittenThroughTheBindingsReadBackThroughThem) { rowsReadBack(); }
TEST_F(OdbcRowStatementsPostgresTest, EveryStatementPreparesOverTheHistoryTables) { everyStatementPrepares(); }
TEST_F(OdbcRowStatementsPostgresTest, RowsWrittenThroughTheBindingsReadBackThroughThem) { rowsReadBack(); }

}  // namespace
