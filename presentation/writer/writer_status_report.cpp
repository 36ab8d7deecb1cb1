// The writer status report.
#include "presentation/writer/writer_status_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "containers/buffer.h"
#include "containers/cursor.h"
#include "containers/ordered_data_type.h"
#include "netio/locator.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/writer/writer_record.h"
#include "protocol/writer_service.h"
#include "protocol/writer_statistics.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *METHOD = "PRESPsService_logWriterStatusInfo";
// The remote-reader cursor the report claims its record with (lookups take the first).
constexpr int REMOTE_READER_CURSOR_REPORT = 1;
constexpr int GUID_TEXT_LENGTH = 44;
constexpr int PARTICIPANT_NAME_LENGTH = 50;
constexpr int LOCATOR_TEXT_LENGTH = 100;

const QEXLogMessage NO_SPACE_FOR_ARRAY_dd = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0A2),
                                             "no space on heap for array with %d elements of size %d bytes\n"};

// Gates the report's own lines only. The errors go through PRES_logError, which does not ask this
// function.
bool reporting() { return QEXLog_gate(&PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE); }

// The gate is tested on each call, so callers print without a test of their own. The format
// attribute lets the compiler check the arguments against the format string.
__attribute__((format(printf, 1, 2))) void print(const char *format, ...) {
  if (!reporting()) return;
  va_list ap;
  va_start(ap, format);
  QEXLog_vprintf(format, ap);
  va_end(ap);
}

// "v\n" for one value, "v,v,...,v\n" for several.
void printValues(const int64_t *values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // The cast makes the argument match %lld on platforms where int64_t is long rather than long
    // long. A count of 0 would print nothing, not even the line end; the caller passes at least 1.
    print(i + 1 < count ? "%lld," : "%lld\n", static_cast<long long>(values[i]));
  }
}

std::string guidText(const MIGRtpsGuid &guid) {
  // One byte more than the length given to the buffer, and zeroed, so a text of the full 44
  // characters is still terminated.
  char text[GUID_TEXT_LENGTH + 1] = {};
  REDABuffer buffer{GUID_TEXT_LENGTH, text};
  const char *s = REDAOrderedDataType_toStringQuadUInt(&guid, &buffer);
  // Copied into a string because the characters may lie in the local array. A failed conversion
  // gives an empty string, which the report prints as "()".
  return s != nullptr ? std::string(s) : std::string();
}

// The RTPS writer of session i and the position of its first available sequence number; the
// channel arrays hold one entry per session, the record itself the single session's.
const REDAWeakReference &sessionWriter(const PRESPsServiceWriterRW *rw, int32_t i) {
  return PRESPsServiceWriterRW_getChannel(rw, i).reliableWriterWR;
}
REDASequenceNumber sessionFirstAvailableSn(const PRESPsServiceWriterRW *rw, int32_t i, int32_t sessionCount) {
  int32_t position = i;
  // With a table, session i reads the position the table gives it: for three sessions and the
  // table {2, 0, 1}, session 0 reads firstSn[2].
  if (rw->_sessionIndexTable != nullptr) position = rw->_sessionIndexTable[i];
  // A table entry outside the sessions falls back to the session's own index, so firstSn is not
  // read past sessionCount. With three sessions, an entry of 7 for session 1 reads firstSn[1].
  if (position < 0 || position >= sessionCount) position = i;
  return rw->_rtpsWriters.firstSn != nullptr ? rw->_rtpsWriters.firstSn[position] : rw->_rtpsWriters.inlineSn[0];
}

// The remote reader's lines: its names, GUID, lowest unacknowledged numbers, maximum samples and
// locators. Failures end the report.
void printRemoteReader(PRESPsService *service, const MIGRtpsGuid *readerGuid, const char *participantName,
                       const int64_t *readerValues, int32_t count, REDAWorker *worker) {
  const char *table = PRES_PS_REMOTE_READER_TABLE_NAME;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *c = cursors.start(service->tables.remoteReaderCursor[REMOTE_READER_CURSOR_REPORT], table, false);
  if (c == nullptr) return;
  if (!REDACursor_gotoKeyEqual(c, nullptr, readerGuid)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_KEY_FAILURE_s, table);
    return;
  }
  const auto *ro = static_cast<const PRESPsServiceRemoteReaderRO *>(REDACursor_getReadOnlyArea(c));
  if (ro == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, table);
    return;
  }
  // Empty names count as missing. Reader "R" in participant "P" prints "R:P", the reader alone
  // "R", the participant alone ":P"; with neither, only the GUID follows.
  const char *name = ro->entityName.name != nullptr && ro->entityName.name[0] != '\0' ? ro->entityName.name : nullptr;
  const char *participant = participantName[0] != '\0' ? participantName : nullptr;
  print("\tRemote reader: ");
  if (name != nullptr && participant != nullptr) {
    print("\"%s:%s\" ", name, participant);
  } else if (name != nullptr) {
    print("\"%s\" ", name);
  } else if (participant != nullptr) {
    print("\":%s\" ", participant);
  }
  // The temporary string lives until the end of this full expression, so its characters stay valid
  // during the call. The line is left open here and printValues ends it.
  print("(%s)\n\tReader's lowest unacknowledged sequence number: ", guidText(*readerGuid).c_str());
  printValues(readerValues, count);
  print("\tReader's max samples: %d\n\tReader's locators: ", ro->recvQueueSize);
  // The locators are in the read-write area. They are only read here, but the access still has to
  // be closed with REDACursor_finishReadWriteArea once the last one is converted.
  const auto *rw = static_cast<const PRESPsServiceRemoteReaderRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, table);
    return;
  }
  // The texts are gathered from both lists before printing, because the last one takes a line end
  // instead of a comma and a locator that yields no text is left out.
  std::vector<std::string> texts;
  for (const PRESLocatorQosPolicy *list : {&rw->unicastLocator.value, &rw->multicastLocator.value}) {
    // Bounds the loop whatever the record's count says: a negative count reads nothing, and a
    // large one stops at PRES_LOCATOR_LIST_MAX_SIZE.
    const int32_t n = std::clamp(list->count, 0, PRES_LOCATOR_LIST_MAX_SIZE);
    for (int32_t i = 0; i < n; ++i) {
      char text[LOCATOR_TEXT_LENGTH] = {};
      if (QEXNetioLocator_toString(&list->locators[i], nullptr, text, LOCATOR_TEXT_LENGTH) > 0) texts.push_back(text);
    }
  }
  for (size_t i = 0; i < texts.size(); ++i) print(i + 1 < texts.size() ? "%s," : "%s\n", texts[i].c_str());
  // Ends the line left open after "Reader's locators: " when there was nothing to list.
  if (texts.empty()) print("\n");
  REDACursor_finishReadWriteArea(c);
}

}  // namespace

// Gathers the numbers of all sessions first and prints afterwards, so a failed allocation or
// statistics call leaves no partial report. A failure in printRemoteReader comes later and leaves
// the writer's lines standing alone.
void PRESPsService_logWriterStatusInfo(PRESPsService *service, const PRESPsServiceWriterRW *rwWriter,
                                       const PRESPsServiceWrrRW *rwWrr, const MIGRtpsGuid *readerGuid, int32_t reason,
                                       REDAWorker *worker) {
  PRES_precondition(SUB, METHOD, rwWriter == nullptr, "rwWriter == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, rwWrr == nullptr, "rwWrr == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, readerGuid == nullptr, "readerGuid == ((void *)0)", return);
  if (service == nullptr || worker == nullptr) return;
  // A session count of 0 or less is reported as one session, so the arrays and loops below have at
  // least one entry.
  const int32_t count = std::max(rwWriter->_sessionCount, 1);
  int64_t singleWriterValue = 0;
  int64_t singleReaderValue = 0;
  std::unique_ptr<int64_t[]> writerArray;
  std::unique_ptr<int64_t[]> readerArray;
  // A single session uses the two local values and needs no heap. The nothrow form returns null on
  // failure, which is tested below, and the unique_ptrs release the arrays on every return.
  if (count > 1) {
    writerArray.reset(new (std::nothrow) int64_t[count]);
    readerArray.reset(new (std::nothrow) int64_t[count]);
    if (writerArray == nullptr || readerArray == nullptr) {
      PRES_logError(SUB, METHOD, &NO_SPACE_FOR_ARRAY_dd, count, static_cast<int>(sizeof(int64_t)));
      return;
    }
  }
  int64_t *writerValues = count > 1 ? writerArray.get() : &singleWriterValue;
  int64_t *readerValues = count > 1 ? readerArray.get() : &singleReaderValue;
  COMMENDWriterService *srw = service->_srWriterService != nullptr ? &service->_srWriterService->methods : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    COMMENDMatchedSubscriptionStats stats{};
    if (srw == nullptr || srw->getMatchedSubscriptionStatistics == nullptr ||
        !srw->getMatchedSubscriptionStatistics(srw, &stats, readerGuid, &sessionWriter(rwWriter, i), 0, worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "srw getMatchedSubscriptionStatistics");
      return;
    }
    readerValues[i] = REDASequenceNumber_toInt64(stats.first_unacknowledged_sample_sequence_number);
    writerValues[i] = REDASequenceNumber_toInt64(sessionFirstAvailableSn(rwWriter, i, count));
  }
  char participantName[PARTICIPANT_NAME_LENGTH + 1] = {};
  if (reason == PRES_PS_SERVICE_WRITER_STATUS_REASON_TIMEOUT) {
    print("%s:Timeout due to remote reader\n", METHOD);
    REDABuffer name{PARTICIPANT_NAME_LENGTH, participantName};
    // A name that cannot be found does not stop the report: the empty string makes
    // printRemoteReader leave the participant out. For other reasons the lookup is not made and
    // the name stays empty from its initializer.
    if (!PRESParticipant_getRemoteParticipantName(service->_participant, &name, &readerGuid->prefix, worker)) {
      participantName[0] = '\0';
    }
    participantName[PARTICIPANT_NAME_LENGTH] = '\0';
  } else {
    print("%s:Deactivating remote reader\n", METHOD);
  }
  const PRESPsWriter *writer = rwWriter->_endpoint;
  const std::string writerGuid = writer != nullptr ? guidText(writer->_parent.parent.guid) : std::string();
  const char *writerName = rwWriter->_publicationName.name;
  if (writerName != nullptr) {
    print("\tLocal writer: \"%s\" (%s)\n", writerName, writerGuid.c_str());
  } else {
    print("\tLocal writer: (%s)\n", writerGuid.c_str());
  }
  print("\tWriter's first available sequence number: ");
  printValues(writerValues, count);
  print("\tWriter's unacknowledged sample count: %d\n", rwWriter->_unacknowledgedSampleCount);
  printRemoteReader(service, readerGuid, participantName, readerValues, count, worker);
}
