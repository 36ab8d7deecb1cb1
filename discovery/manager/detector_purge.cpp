/*
 * Finds instances of a built-in reader whose remote entity has no record in the manager's tables,
 * and purges them. The work is split around a sample loan: DISCDetectorPurge_note turns each
 * sample's handle into its GUID, looks that up through DISCPluginManager_holdsRemoteEntity and
 * collects the handles without a record, and DISCDetectorPurge_run later purges what was
 * collected. The handle list is the state the two share, so note has to come before run for the
 * same reader. DISCDetector_purgeInstance does the job in one step for a caller that already has
 * the GUID.
 */
#include "discovery/manager/detector_purge.h"

#include "discovery/disc_log.h"
#include "discovery/manager/plugin_manager.h"
#include "discovery/manager/remote_participant_access.h"
#include "presentation/reader/reader_read.h"
#include "presentation/reader/sample_info.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_PLUGIN_MANAGER;

}  // namespace

bool DISCPluginManager_holdsRemoteEntity(DISCPluginManager *me, int32_t kind, const MIGRtpsGuid *guid,
                                         REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_holdsRemoteEntity";
  // A bad argument answers true as well, because false is the answer that makes
  // DISCDetectorPurge_note mark an instance for purging.
  DISC_precondition(SUB, METHOD, me == nullptr || guid == nullptr || worker == nullptr,
                    "me == NULL || guid == NULL || worker == NULL", return true);
  REDACursorPerWorker *table = nullptr;
  const char *name = nullptr;
  switch (kind) {
    case DISC_BUILTIN_TOPIC_KIND_PARTICIPANT:
      // The second cursor: a participant service up the stack may hold the first.
      table = me->remoteParticipantCursorPerWorker[1];
      name = DISC_REMOTE_PARTICIPANT_TABLE_NAME;
      break;
    case DISC_BUILTIN_TOPIC_KIND_PUBLICATION:
      table = me->remoteWriterCursorPerWorker;
      name = DISC_REMOTE_WRITER_TABLE_NAME;
      break;
    case DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION:
      table = me->remoteReaderCursorPerWorker;
      name = DISC_REMOTE_READER_TABLE_NAME;
      break;
    default:
      DISC_logError(SUB, METHOD, &DISCLog_BAD_PARAMETER_s, "kind");
      return true;
  }
  DISCTableCursor cursor(table, name, METHOD, worker);
  if (!cursor.start(false)) return true;
  return REDACursor_gotoKeyEqual(cursor.get(), nullptr, guid) != 0;
}

void DISCDetectorPurge_note(DISCDetectorPurge *me, DISCPluginManager *manager, int32_t kind, PRESPsReader *detector,
                            PRESSampleInfo *const *infoArray, int32_t infoCount, REDAWorker *worker) {
  if (me == nullptr || manager == nullptr || detector == nullptr || infoArray == nullptr) return;
  for (int32_t i = 0; i < infoCount; ++i) {
    if (infoArray[i] == nullptr) continue;
    // An instance noted twice (two samples of it) is purged once: the second purge finds nothing.
    const PRESTypePluginInstanceHandle &handle = infoArray[i]->instance_handle;
    MIGRtpsGuid key{};
    int failReason = 0;
    // Without its key an instance cannot be looked up, so it is passed over and stays in the
    // reader.
    if (!PRESPsReader_getReaderKey(detector, &failReason, &key, &handle, worker)) continue;
    // The vector keeps a copy of the handle, since the sample info it comes from belongs to the
    // loan.
    if (!DISCPluginManager_holdsRemoteEntity(manager, kind, &key, worker)) me->handles.push_back(handle);
  }
}

void DISCDetectorPurge_run(DISCDetectorPurge *me, PRESPsReader *detector, REDAWorker *worker) {
  if (me == nullptr || detector == nullptr) return;
  for (const PRESTypePluginInstanceHandle &handle : me->handles) {
    int failReason = 0;
    PRESPsReader_purgeInstance(detector, &failReason, &handle, worker);
  }
  // Cleared whatever the purges answered, so the same object can serve the next take.
  me->handles.clear();
}

int DISCDetector_purgeInstance(PRESPsReader *detector, const MIGRtpsGuid *key, REDAWorker *worker) {
  if (detector == nullptr || key == nullptr || worker == nullptr) return 0;
  // Zeroed first, so that a lookup that writes nothing leaves isValid at 0 and the call answers 0.
  PRESTypePluginInstanceHandle handle{};
  PRESPsReader_lookupInstance(detector, key, &handle, worker);
  if (handle.isValid == 0) return 0;
  int failReason = 0;
  return PRESPsReader_purgeInstance(detector, &failReason, &handle, worker);
}
