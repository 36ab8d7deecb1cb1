// What the remote-participant operations of the manager and the participant plug-in services share:
// the GUID text of their messages, the two time stamps, the worker's started cursor of
// "DISC_RemoteParticipants", the endpoint plug-ins to tell when a participant goes, and the
// messages more than one of them logs.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/database.h"
#include "discovery/manager/plugin_manager.h"
#include "discovery/manager/remote_participants.h"
#include "platform/log.h"
#include "platform/ntp_time.h"

extern const QEXLogMessage DISCLog_ACTIVATE_LISTENERS_FAILURE_s;       // "!activate %s plugin listeners"
extern const QEXLogMessage DISCLog_REMOTE_PARTICIPANT_NOT_ASSERTED_s;  // "remote participant not previously asserted by plugin: %s"
extern const QEXLogMessage DISCLog_REMOTE_ENTITY_IGNORED_s;            // "remote entity ignored by user: %s"
extern const QEXLogMessage DISCLog_REMOTE_ENTITY_REMOVED_s;            // "remote entity removed from database: %s"
extern const QEXLogMessage DISCLog_UNFREEZE_FAILURE_s;                 // "!unfreeze %s"
extern const QEXLogMessage DISCLog_REMOVE_REMOTE_ENDPOINTS_FAILURE_s;  // "!remove remote endpoints of remote participant: %s"

// A GUID as its four words, "%#X,%#X,%#X,%#X".
constexpr int DISC_GUID_TEXT_SIZE = 44;
void DISCGuid_print(char *text, const MIGRtpsGuid *guid);

// The registered plug-ins of each kind, at most eight.
int32_t DISCPluginManager_pdpCount(const DISCPluginManager *me);
int32_t DISCPluginManager_edpCount(const DISCPluginManager *me);

// Now on the facade's time-stamp clock; second, when given, on the participant's clock when that
// is another clock, else the same reading.
void DISCPluginManager_now(const DISCPluginManager *me, QEXNtpTime *now, QEXNtpTime *second = nullptr);
// A remote-status line with text, then "at {%08x,%08X}" with now.
void DISCPluginManager_logRemoteWithTime(const DISCPluginManager *me, const char *method, const QEXLogMessage *message,
                                         const char *text);
void DISCPluginManager_logRemoteCountWithTime(const DISCPluginManager *me, const char *method,
                                              const QEXLogMessage *message, int32_t count);

// The record's source info, or null while it holds none (first word 0).
const DISCParticipantSourceInfo *DISCRemoteParticipantRW_sourceInfo(const DISCRemoteParticipantRW *rw);

// Tells every endpoint plug-in that was offered the participant, on behalf of any participant
// plug-in, once each, that the participant is going: accepted is 1 when it accepted the
// participant for one of them.
void DISCRemoteParticipantRW_notifyDeleted(DISCPluginManager *me, const DISCRemoteParticipantRW *rw,
                                           const MIGRtpsGuid *guid, const DISCDiscoveredBy *discoveredBy,
                                           REDAWorker *worker);
// Whether endpoint plug-in index edp was offered the participant on behalf of some participant
// plug-in; accepted (may be null) receives whether it accepted for one of them.
bool DISCRemoteParticipantRW_wasOffered(const DISCRemoteParticipantRW *rw, int32_t edp, int *accepted);

// The origin and time stamps of one report: the announcing writer (zero without a discovered-by
// record), its source time (none when zero), now and the second reading.
struct DISCParticipantReport {
  MIGRtpsGuid origin;
  const QEXNtpTime *sourceTimestamp;
  QEXNtpTime reception;
  QEXNtpTime second;
};
void DISCParticipantReport_make(DISCParticipantReport *report, const DISCPluginManager *manager,
                                const DISCDiscoveredBy *discoveredBy);
// Hands a sample of the participant (PRES_PS_READER_SAMPLE_KIND_DATA with data, or a dispose or an
// unregistration without) to the built-in participant reader when one is registered and enabled;
// a refusal is logged ("!add %s") and otherwise ignored.
void DISCParticipantReport_deliver(const DISCParticipantReport *report, DISCPluginManager *manager,
                                   const MIGRtpsGuid *guid, const DISCBuiltinTopicParticipantData *data,
                                   int32_t sampleKind, const char *method, REDAWorker *worker);

// Removes, in the table of perWorker, every record whose key (a GUID) begins with prefix. Logs
// table errors with tableName under method; 1 or 0.
int DISCPluginManager_removeRecordsWithPrefix(REDACursorPerWorker *perWorker, const MIGRtpsGuidPrefix *prefix,
                                              const char *tableName, const char *method, REDAWorker *worker);

// The worker's cursor of a table of the manager, finished when it goes out of scope.
class DISCTableCursor {
 public:
  DISCTableCursor(REDACursorPerWorker *perWorker, const char *tableName, const char *method, REDAWorker *worker)
      : perWorker_(perWorker), tableName_(tableName), method_(method), worker_(worker) {}
  DISCTableCursor(const DISCTableCursor &) = delete;
  DISCTableCursor &operator=(const DISCTableCursor &) = delete;
  ~DISCTableCursor() { finish(); }
  // Starts (and with lock, locks) the cursor; logs "!start %s" or "!lock %s" on failure.
  bool start(bool lock);
  void finish();
  REDACursor *get() const { return cursor_; }

 private:
  REDACursorPerWorker *perWorker_;
  const char *tableName_;
  const char *method_;
  REDAWorker *worker_;
  REDACursor *cursor_ = nullptr;
};

// The first cursor of "DISC_RemoteParticipants" (the manager's and the participant plug-ins').
class DISCRemoteParticipantCursor : public DISCTableCursor {
 public:
  DISCRemoteParticipantCursor(DISCPluginManager *me, const char *method, REDAWorker *worker)
      : DISCTableCursor(me->remoteParticipantCursorPerWorker[0], DISC_REMOTE_PARTICIPANT_TABLE_NAME, method, worker),
        method_(method) {}
  // Goes to the record of guid (the cursor started) and opens its read-write area. Null with
  // *found 0 when there is no record; null after "!modify %s" when the area cannot be opened.
  DISCRemoteParticipantRW *modifyRecord(const MIGRtpsGuid *guid, int *found);

 private:
  const char *method_;
};
