// What the service's operations share to reach their tables: the classification of group and
// endpoint kinds, the cursor slots each kind of operation uses on each table (two nested uses of one
// table never share a slot), the started cursors of one operation finished in reverse order on
// every way out, and the service's table area entered for the length of an operation.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/worker.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/values/pool_offsets.h"

struct PRESPsReaderProperty;
struct PRESPsServiceReaderRW;
struct PRESPsServiceWriterRW;
struct PRESPsWriterProperty;

// Group kinds (the last octet of a group's object id).
constexpr uint32_t PRES_GROUP_SUFFIX_UNKNOWN_GROUP = 0;
constexpr uint32_t PRES_GROUP_SUFFIX_NORMAL_USER_VIRTUAL_READER_GROUP = 0x3E;
constexpr uint32_t PRES_GROUP_SUFFIX_NORMAL_META_WRITER_GROUP = 0x88;
constexpr uint32_t PRES_GROUP_SUFFIX_NORMAL_META_READER_GROUP = 0x89;

// The side of a group kind: writer groups have the low nibble 8, reader groups 9 or the virtual
// reader group kind 0x3E; MIG_RTPS_RW_TYPE_UNKNOWN otherwise.
int32_t PRESPsService_getGroupType(uint32_t objectIdOrKind);
// The nine group kinds the service makes: 0x08, 0x09, 0x48, 0x49, 0x88, 0x89, 0xC8, 0xC9, 0x3E.
bool PRESPsService_isGroupKind(uint32_t kind);

// Cursor slots: which of a table's per-worker cursors an operation takes.
constexpr int PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN = 0;        // create, destroy, enable, access
constexpr int PRES_PS_SERVICE_ENDPOINT_CURSOR_LOOKUP = 1;      // look-ups by GUID
constexpr int PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION = 2;   // the callers' walks
constexpr int PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK = 3;  // the endpoints of one group
constexpr int PRES_PS_SERVICE_GROUP_CURSOR_MAIN = 0;           // group operations
constexpr int PRES_PS_SERVICE_GROUP_CURSOR_LOOKUP = 1;
constexpr int PRES_PS_SERVICE_GROUP_CURSOR_ITERATION = 2;
constexpr int PRES_PS_SERVICE_GROUP_CURSOR_ENDPOINT = 3;  // an endpoint operation's look at its group

// The cursor handles and names of a side's tables.
REDACursorPerWorker *PRESPsService_getEndpointCursor(PRESPsService *me, int32_t rwType, int slot);
REDACursorPerWorker *PRESPsService_getGroupCursor(PRESPsService *me, int32_t rwType, int slot);
const char *PRESPsService_getEndpointTableName(int32_t rwType);
const char *PRESPsService_getGroupTableName(int32_t rwType);
// The participant's job dispatcher, which runs the asynchronous writers' send agents; null when
// the participant has no facade.
struct QEXEventJobDispatcher;
QEXEventJobDispatcher *PRESPsService_jobDispatcherOf(const PRESPsService *me);

// The cursors one operation started, finished last first when it returns.
class PRESPsServiceCursors {
 public:
  PRESPsServiceCursors(REDAWorker *worker, const char *method) : worker_(worker), method_(method) {}
  PRESPsServiceCursors(const PRESPsServiceCursors &) = delete;
  PRESPsServiceCursors &operator=(const PRESPsServiceCursors &) = delete;
  ~PRESPsServiceCursors() { finishAll(); }
  // The worker's cursor of the handle, started (and the table locked with lock); null after
  // "!start %s" or "!lock %s" with the table name.
  REDACursor *start(REDACursorPerWorker *perWorker, const char *tableName, bool lock);
  void finishAll();

 private:
  static constexpr int CAPACITY = 4;
  REDAWorker *worker_;
  const char *method_;
  REDACursor *cursors_[CAPACITY] = {};
  int count_ = 0;
};

// The service's table area, held from construction to destruction. entered() is false after
// "!take semaphore"; leaving logs "!give semaphore" on failure and changes nothing else.
class PRESPsServiceArea {
 public:
  PRESPsServiceArea(PRESPsService *service, REDAWorker *worker, const char *method);
  PRESPsServiceArea(const PRESPsServiceArea &) = delete;
  PRESPsServiceArea &operator=(const PRESPsServiceArea &) = delete;
  ~PRESPsServiceArea();
  bool entered() const { return entered_; }

 private:
  REDAExclusiveArea *ea_;
  REDAWorker *worker_;
  const char *method_;
  bool entered_ = false;
};

// The listener pointer at offset in the read-write area of the record a weak reference names, read
// through the worker's cursor of the handle without locking the table. Null after "!goto WR %s" or
// "!copy in %s" with the table name (or when the record holds none).
void *PRESPsService_copyListenerOfRecord(PRESPsServiceCursors &cursors, REDACursorPerWorker *handle,
                                         const char *tableName, const REDAWeakReference *recordWR, int offset,
                                         const char *method);

// Posts, due at once on the facade's event generator, a listener notification of the entity whose
// record the weak reference names with the status bits of mask. 0 after "!add event" (the fail
// reason then the error code).
int PRESPsService_postNotifyListenerEvent(PRESPsService *service, int *failReason,
                                          QEXEventGeneratorListener *eventListener, const REDAWeakReference *entityWR,
                                          PRESStatusKind mask, const char *method);

// A name buffer for a string a property gives, taken from the pool when the record has none; it
// starts as the empty string. False when the pool has none left.
bool PRESPsService_takeNameBuffer(char **slot, const char *given, REDAFastBufferPool *pool);
// Gives a record's name buffer back, when it has one, and clears the slot.
void PRESPsService_returnNameBuffer(char **slot, REDAFastBufferPool *pool);

// The pool buffers an endpoint record takes for the variable-length parts its property gives
// (user data, property list, endpoint groups, names, and a writer's locator filters), each only
// where the record has none yet; a fresh buffer starts empty. False after "!get buffer for %s".
bool PRESPsService_takeWriterBuffers(PRESPsService *me, PRESPsServiceWriterRW *rw, const PRESPsWriterProperty &p,
                                     const char *method);
bool PRESPsService_takeReaderBuffers(PRESPsService *me, PRESPsServiceReaderRW *rw, const PRESPsReaderProperty &p,
                                     const char *method);

// Give a record's octet or property sequence buffer back to its pool, when it has one; a refusal is
// logged with the caller's message, naming the table (or "property").
void PRESPsService_returnOctets(PRESSequenceOctet *seq, REDAFastBufferPool *pool, const QEXLogMessage *message,
                                const char *table, const char *method);
void PRESPsService_returnProperties(PRESPropertyQosPolicy *seq, REDAFastBufferPool *pool,
                                    const QEXLogMessage *message, const char *method);

// The address of a record's user object: after the area of recordSize octets, at the next multiple
// of the setting's alignment; null without one (size 0) or for an entity outside the user-object
// rule.
void *PRESPsService_getUserObjectArea(void *record, size_t recordSize, const PRESPsServiceUserObjectSetting *setting,
                                      uint32_t objectId);
