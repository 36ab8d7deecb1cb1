// The instances of the built-in detectors live only as long as the remote entity they describe
// is known to the discovery plug-in manager. After each take a detector's listener purges the
// instances of the samples it handled whose participant, writer or reader the manager holds no
// record of (refused at a ceiling, ignored, the local participant's own, removed, disposed,
// unregistered), and a remote participant removed on any other road (lease, ignore, removal by
// another plug-in) takes the participant detectors' instance with it. So a detector's limits
// bound the remote entities known at once, not every GUID ever announced.
#pragma once

#include <cstdint>
#include <vector>

#include "cdr/type_plugin.h"
#include "containers/worker.h"
#include "rtps/guid.h"

struct DISCPluginManager;
struct PRESPsReader;
struct PRESSampleInfo;

// Whether the manager holds a record of the remote entity of the kind (DISC_BUILTIN_TOPIC_KIND_
// PARTICIPANT, _PUBLICATION or _SUBSCRIPTION) with the GUID. Also true when the table cannot be
// read (logged): nothing is purged on a doubt.
bool DISCPluginManager_holdsRemoteEntity(DISCPluginManager *me, int32_t kind, const MIGRtpsGuid *guid,
                                         REDAWorker *worker);

// The instances of one take to purge once its loan is back.
struct DISCDetectorPurge {
  std::vector<PRESTypePluginInstanceHandle> handles;
};

// Before the take's loan goes back (while its instances surely exist): notes the instances of the
// taken samples whose remote entity of the kind the manager holds no record of.
void DISCDetectorPurge_note(DISCDetectorPurge *me, DISCPluginManager *manager, int32_t kind, PRESPsReader *detector,
                            PRESSampleInfo *const *infoArray, int32_t infoCount, REDAWorker *worker);
// Once the loan is back: purges the noted instances. One that holds a sample again (received
// meanwhile) stays, and the take of that sample decides about it.
void DISCDetectorPurge_run(DISCDetectorPurge *me, PRESPsReader *detector, REDAWorker *worker);

// Purges the instance of the key (a remote entity's GUID) from the detector when it holds no
// sample; an instance with samples on loan or unread stays for its take to decide. 1 when it went.
int DISCDetector_purgeInstance(PRESPsReader *detector, const MIGRtpsGuid *key, REDAWorker *worker);
