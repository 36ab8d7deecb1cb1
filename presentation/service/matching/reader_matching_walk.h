// What the reader-side link and re-evaluation operations share to walk their tables: the cursors
// of one operation (reader, match table, remote writer; finished last first on every way out) with
// the buffer of a pair's per-channel filter results, the opening of the given reader, and the
// linking of one pair of a remote writer and a local reader.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "platform/log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "rtps/guid.h"

// A reader takes part in matching: its endpoint exists and is enabled.
bool PRESPsService_isLinkableReader(const PRESPsServiceReaderRW *rwReader);

enum class PRESPsServiceRrwReaderOpening { OPEN, NOTHING_TO_DO, FAILED };

class PRESPsServiceRrwWalk {
 public:
  PRESPsServiceRrwWalk(PRESPsService *service, const char *method, REDAWorker *worker);
  PRESPsServiceRrwWalk(const PRESPsServiceRrwWalk &) = delete;
  PRESPsServiceRrwWalk &operator=(const PRESPsServiceRrwWalk &) = delete;
  // The filter results' buffer goes back to its pool.
  ~PRESPsServiceRrwWalk();
  // The three cursors started, the match table locked (and the remote writer table with
  // lockRemoteWriters); false after the failure's log.
  bool start(bool lockMatches, bool lockRemoteWriters);
  // The reader of readerWR open for change (its freeze released), its pending deadline applied.
  // NOTHING_TO_DO when it is gone or not enabled (logged at the local-status level, or as an
  // error with destroyedIsError); FAILED after the failure's log.
  PRESPsServiceRrwReaderOpening openReader(const REDAWeakReference *readerWR, bool destroyedIsError,
                                           PRESPsServiceReaderRW **rwReader, REDAExclusiveArea **readerEA);
  // The reader the reader cursor stands on, open for change with its freeze released; for a reader
  // not enabled NOTHING_TO_DO (logged at destroyedLevel, none with 0), FAILED after the failure's
  // log (modifyFailure names the failed open).
  PRESPsServiceRrwReaderOpening openCurrentReader(uint32_t destroyedLevel, const QEXLogMessage *modifyFailure,
                                                  PRESPsServiceReaderRW **rwReader, REDAExclusiveArea **readerEA);
  // The remote-writer cursor on the record of remoteWriterWR, its key and read-only area;
  // NOTHING_TO_DO when it is gone (logged at the local-status level), FAILED after the log.
  PRESPsServiceRrwReaderOpening findWriter(const REDAWeakReference *remoteWriterWR, const MIGRtpsGuid **guid,
                                           const PRESPsServiceRemoteWriterRO **roRemoteWriter);
  // The remote writer the remote-writer cursor stands on, open for change; null after "!modify",
  // with the reader cursor's open area finished.
  PRESPsServiceRemoteWriterRW *openCurrentWriter();
  PRESSequenceLocatorFilterMatchStatus *filterStatus() { return &filterStatus_; }

  REDACursor *readerCursor = nullptr;
  REDACursor *matchCursor = nullptr;
  REDACursor *remoteWriterCursor = nullptr;

 private:
  PRESPsService *service_;
  const char *method_;
  REDAWorker *worker_;
  PRESPsServiceCursors cursors_;
  PRESSequenceLocatorFilterMatchStatus filterStatus_{};
};

// One pair of a remote writer and a local reader, both records open for change (the reader's
// freeze released), the match cursor started on the locked match table.
struct PRESPsServiceRrwPair {
  PRESPsServiceReaderRW *rwReader;
  REDAExclusiveArea *readerEA;
  const MIGRtpsGuid *remoteWriterGuid;
  const PRESPsServiceRemoteWriterRO *roRemoteWriter;
  PRESPsServiceRemoteWriterRW *rwRemoteWriter;
  REDAWeakReference remoteWriterWR;
  REDACursor *matchCursor;
};

enum class PRESPsServiceRrwPairOutcome { DONE, FAILED };

// The pair screened (topic, kinds, type), its records made, its matched sessions linked and the
// pair reported (NEW_ACTIVE, or the requested-incompatible-QoS status when only QoS kept it
// apart). Records that exist already are left as they are. FAILED when a session could not be
// linked (logged; its record stays INVALID with mask NONE and the other sessions went on).
PRESPsServiceRrwPairOutcome PRESPsService_linkRrwPair(PRESPsService *service, const PRESPsServiceRrwPair *pair,
                                                      PRESSequenceLocatorFilterMatchStatus *filterStatus,
                                                      const char *method, REDAWorker *worker);
