// Disposed instances of a writer history kept in a database: the iteration over them (from the
// disposed-instance cache while it is complete, else from the instance table), the purge of those
// whose samples are all reclaimable, and the refill of the cache.
#include <cstring>

#include "history/odbc_cache.h"
#include "history/odbc_connection.h"
#include "history/odbc_history.h"
#include "history/odbc_instances.h"
#include "history/odbc_plugin.h"
#include "history/odbc_sample.h"
#include "platform/log.h"

namespace {

constexpr uint32_t SUB = WriterHistoryLog_SUBMODULE_ODBC;

// COND describes the violation, not the requirement: when it holds, the failure is logged and
// ACTION is run, here usually a return.
#define WHD_PRECONDITION(METHOD, COND, ACTION) \
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, (METHOD), COND, ACTION)
#define WHD_FATAL(METHOD, TEXT) \
  QEXLog_emitFatal(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, (METHOD), &QEX_LOG_ANY_FAILURE_s, (TEXT))

// With allowNoData set, SQL_NO_DATA passes as success, so a caller that must tell a row from the
// end of the rows still has to look at rc itself.
bool checkStatement(WriterHistoryOdbcHistory *hnd, SQLRETURN rc, SQLHSTMT stmt, int allowNoData, const char *method,
                    const char *action) {
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, hnd->connection,
                                                 allowNoData, 1, method, action) == 1;
}

// Purges one instance (key hash in host order).
bool purgeThroughPlugin(WriterHistoryOdbcHistory *hnd, const MIGRtpsKeyHash *keyHash) {
  // The plugin expects host order, so a hash taken from a row or from the disposed-instance cache
  // has to be converted before it comes here.
  return WriterHistoryOdbcPlugin_purgeInstance(&hnd->plugin->parent, hnd, keyHash) == ZOVA_WRITERHISTORY_RETCODE_OK;
}

// Walks the disposed instances: begins the iteration, runs started() once it has begun, then
// visit(iterator, key hash as stored) for each instance until one returns false, and always ends
// the iteration. 1 when the whole walk succeeded.
template <typename Started, typename Visit>
int walkDisposedInstances(WriterHistoryOdbcHistory *hnd, const char *method, Started started, Visit visit) {
  WriterHistoryOdbcDisposeInstanceIterator iterator;
  // A failed begin returns without ending the iteration, because begin has already closed its own
  // cursor by then.
  if (!WriterHistoryOdbcPlugin_beginDisposedInstanceIteration(hnd, &iterator)) {
    WHD_FATAL(method, "beginDisposedInstanceIteration");
    return 0;
  }
  // Runs after begin has chosen between the cache and the database, so a callback that empties the
  // cache cannot influence that choice, and it does not run when begin fails.
  started();
  bool ok = true;
  int hasNext = 0;
  MIGRtpsKeyHash keyHash;
  if (!WriterHistoryOdbcDisposeInstanceIterator_advance(&iterator, &keyHash, &hasNext)) {
    WHD_FATAL(method, "advance iterator");
    ok = false;
  }
  while (ok && hasNext) {
    // The visitor gets the iterator itself so that it can purge the current instance; the purge
    // adjusts the position, and the advance below then still reaches the next instance.
    if (!visit(&iterator, keyHash)) {
      ok = false;
      break;
    }
    if (!WriterHistoryOdbcDisposeInstanceIterator_advance(&iterator, &keyHash, &hasNext)) {
      WHD_FATAL(method, "advance iterator");
      ok = false;
    }
  }
  // Reached after a failed advance or visit too, so that no cursor stays open. Closing a statement
  // whose cursor advance has already closed has no effect in ODBC. A failed end turns even a
  // complete walk into a failure.
  if (!WriterHistoryOdbcDisposeInstanceIterator_endIteration(&iterator)) {
    WHD_FATAL(method, "end iteration");
    return 0;
  }
  return ok ? 1 : 0;
}

}  // namespace

int WriterHistoryOdbcPlugin_beginDisposedInstanceIteration(WriterHistoryOdbcHistory *hnd_in,
                                                           WriterHistoryOdbcDisposeInstanceIterator *iterator_out) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_beginDisposedInstanceIteration";
  WHD_PRECONDITION(METHOD, hnd_in == ((void *)0) || iterator_out == ((void *)0), return 0);
  iterator_out->history = hnd_in;
  // The position tells the two sources apart: -1 means the database cursor, 0 means before the
  // first cache entry, and n means that entry n - 1 is current. The source stays the same for the
  // whole walk.
  if (WriterHistoryOdbcDisposedInstanceCache_isComplete(&hnd_in->disposedInstanceCache)) {
    iterator_out->_cache_position = 0;
    return 1;
  }
  iterator_out->_cache_position = -1;
  // The cursor opened here stays open until endIteration or a failed advance closes it, so a
  // database walk has to be ended before the next one begins on this statement.
  SQLRETURN rc = hnd_in->connection->driver.SQLExecute(hnd_in->findDisposedInstancesStmt);
  if (!checkStatement(hnd_in, rc, hnd_in->findDisposedInstancesStmt, 0, METHOD, "find disposed instances")) {
    hnd_in->connection->driver.SQLFreeStmt(hnd_in->findDisposedInstancesStmt, SQL_CLOSE);
    return 0;
  }
  return 1;
}

// Moves to the next instance and optionally copies its key hash. The end is not a failure: it
// returns 1 with hasNext at 0, so callers must check both values.
int WriterHistoryOdbcDisposeInstanceIterator_advance(WriterHistoryOdbcDisposeInstanceIterator *self,
                                                     MIGRtpsKeyHash *keyHash_out, int *hasNext_out) {
  const char *const METHOD = "WriterHistoryOdbcDisposeInstanceIterator_advance";
  WHD_PRECONDITION(METHOD, self == ((void *)0) || hasNext_out == ((void *)0) || self->history == ((void *)0), return 0);
  WriterHistoryOdbcHistory *hnd = self->history;
  *hasNext_out = 0;
  if (self->_cache_position < 0) {
    SQLHSTMT stmt = hnd->findDisposedInstancesStmt;
    SQLRETURN rc = hnd->connection->driver.SQLFetch(stmt);
    if (!checkStatement(hnd, rc, stmt, 1, METHOD, "fetch next disposed instance")) {
      hnd->connection->driver.SQLFreeStmt(stmt, SQL_CLOSE);
      return 0;
    }
    // The cursor is left open at the end of the rows; endIteration closes it.
    if (rc == SQL_NO_DATA) {
      return 1;
    }
    // A stored key hash is 20 bytes; anything else would leave the buffer half filled.
    if (!WriterHistoryOdbc_checkFetchedLength(hnd->indicators.columns.instanceKeyHash, WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH,
                                              "instance_key_hash") ||
        hnd->indicators.columns.instanceKeyHash != WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH) {
      hnd->connection->driver.SQLFreeStmt(stmt, SQL_CLOSE);
      return 0;
    }
  } else {
    // The size is read again at each step because a purge during the walk shrinks the cache.
    if (self->_cache_position >= hnd->disposedInstanceCache.currentSize) {
      return 1;
    }
    ++self->_cache_position;
  }
  *hasNext_out = 1;
  // A caller that passes no buffer just advances and can ask for the hash later through
  // getKeyHash.
  return keyHash_out == nullptr ? 1 : WriterHistoryOdbcDisposeInstanceIterator_getKeyHash(self, keyHash_out);
}

// Copies the current key hash in its stored byte order, from the record the fetch filled or from
// the cache entry. In a database walk it stays available only until something overwrites that
// record.
int WriterHistoryOdbcDisposeInstanceIterator_getKeyHash(WriterHistoryOdbcDisposeInstanceIterator *self,
                                                        MIGRtpsKeyHash *keyHash_out) {
  const char *const METHOD = "WriterHistoryOdbcDisposeInstanceIterator_getKeyHash";
  WHD_PRECONDITION(METHOD, self == ((void *)0) || keyHash_out == ((void *)0) || self->history == ((void *)0), return 0);
  WriterHistoryOdbcHistory *hnd = self->history;
  const void *source = nullptr;
  if (self->_cache_position < 0) {
    source = &hnd->odbcInstance->parent.keyHash;
  } else {
    // Position 0 means that no advance has happened yet, and entry -1 does not exist.
    WHD_PRECONDITION(METHOD, self->_cache_position < 1, return 0);
    source = &hnd->disposedInstanceCache.items[self->_cache_position - 1];
  }
  // The destination may be the history's byte buffer: copied as bytes.
  std::memcpy(static_cast<void *>(keyHash_out), source, sizeof(MIGRtpsKeyHash));
  return 1;
}

// Purges the current instance without disturbing the walk, so it needs a successful advance first.
// The caller goes on with advance as if nothing had been removed.
int WriterHistoryOdbcDisposeInstanceIterator_purgeInstance(WriterHistoryOdbcDisposeInstanceIterator *self) {
  const char *const METHOD = "WriterHistoryOdbcDisposeInstanceIterator_purgeInstance";
  WHD_PRECONDITION(METHOD, self == ((void *)0) || self->history == ((void *)0), return 0);
  if (self->_cache_position >= 0) {
    WHD_PRECONDITION(METHOD, self->_cache_position < 1, return 0);
  }
  // A local copy is taken because the purge changes the cache entry the hash comes from.
  MIGRtpsKeyHash stored;
  if (!WriterHistoryOdbcDisposeInstanceIterator_getKeyHash(self, &stored)) {
    return 0;
  }
  MIGRtpsKeyHash keyHash;
  // Both sources hold the stored byte order while the purge takes host order, hence the
  // conversion.
  if (!WriterHistoryOdbc_keyHashToHostOrder(&keyHash, &stored)) {
    return 0;
  }
  if (!purgeThroughPlugin(self->history, &keyHash)) {
    WHD_FATAL(METHOD, "purge instance");
    return 0;
  }
  // Example: with entries A, B, C and position 1, purging A moves C into the first slot. Stepping
  // back to 0 makes the next advance return C; without it, C would be skipped. A database walk has
  // no position to correct.
  if (self->_cache_position >= 0) {
    // The purge removed the entry; its slot now holds the former last entry.
    --self->_cache_position;
  }
  return 1;
}

int WriterHistoryOdbcDisposeInstanceIterator_endIteration(WriterHistoryOdbcDisposeInstanceIterator *self) {
  const char *const METHOD = "WriterHistoryOdbcDisposeInstanceIterator_endIteration";
  WHD_PRECONDITION(METHOD, self == ((void *)0) || self->history == ((void *)0), return 0);
  // A walk over the cache holds no cursor, so there is nothing to close.
  if (self->_cache_position >= 0) {
    return 1;
  }
  WriterHistoryOdbcHistory *hnd = self->history;
  SQLRETURN rc = hnd->connection->driver.SQLFreeStmt(hnd->findDisposedInstancesStmt, SQL_CLOSE);
  return checkStatement(hnd, rc, hnd->findDisposedInstancesStmt, 0, METHOD, "close disposed-instance cursor") ? 1 : 0;
}

int WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstances(WriterHistoryOdbcHistory *hnd_in, int32_t *keptCount_out) {
  WHD_PRECONDITION("WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstances", hnd_in == ((void *)0), return 0);
  // The two variants check for opposite values of inMemoryState: one walks the linked list of
  // instances, the other asks the database for each disposed instance.
  return hnd_in->inMemoryState ? WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstancesInMemory(hnd_in, keptCount_out)
                               : WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstancesInDB(hnd_in, keptCount_out);
}

// Walks the disposed instances and purges those for which the database counts no non-reclaimable
// sample. The purge takes its key hash from the shared instance record, so nothing between the
// advance and the purge may overwrite that field.
int WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstancesInDB(WriterHistoryOdbcHistory *hnd_in,
                                                                 int32_t *keptCount_out) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstancesInDB";
  WHD_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHD_PRECONDITION(METHOD, hnd_in->inMemoryState, return 0);
  int32_t kept = 0;
  SQLHSTMT countStmt = hnd_in->countInstanceNonReclaimableSamplesStmt;
  const int result = walkDisposedInstances(
      hnd_in, METHOD, [] {},
      [&](WriterHistoryOdbcDisposeInstanceIterator *iterator, const MIGRtpsKeyHash &keyHash) {
        // The count statement's parameter: the key hash as stored.
        hnd_in->keyHashBuffer = keyHash;
        // The fetch below may return no row. The reset makes that case mean 0 instead of repeating
        // the count of the instance before.
        hnd_in->odbcInstance->nonReclaimableSampleCount = 0;
        SQLRETURN rc = hnd_in->connection->driver.SQLExecute(countStmt);
        if (!checkStatement(hnd_in, rc, countStmt, 0, METHOD, "count instance nonreclaimable samples")) {
          hnd_in->connection->driver.SQLFreeStmt(countStmt, SQL_CLOSE);
          return false;
        }
        rc = hnd_in->connection->driver.SQLFetch(countStmt);
        if (!checkStatement(hnd_in, rc, countStmt, 1, METHOD, "fetch count instance nonreclaimable samples")) {
          hnd_in->connection->driver.SQLFreeStmt(countStmt, SQL_CLOSE);
          return false;
        }
        // The count cursor is closed before the purge and before the next instance, since ODBC
        // refuses to execute a statement whose cursor is still open.
        rc = hnd_in->connection->driver.SQLFreeStmt(countStmt, SQL_CLOSE);
        if (!checkStatement(hnd_in, rc, countStmt, 0, METHOD, "close cursor")) {
          return false;
        }
        // One non-reclaimable sample is enough to keep the instance; it is counted and the walk
        // goes on.
        if (hnd_in->odbcInstance->nonReclaimableSampleCount != 0) {
          ++kept;
        } else if (!WriterHistoryOdbcDisposeInstanceIterator_purgeInstance(iterator)) {
          WHD_FATAL(METHOD, "purge instance");
          return false;
        }
        return true;
      });
  // The count is written even when the walk failed; it then covers the instances visited up to the
  // failure.
  if (keptCount_out != nullptr) {
    *keptCount_out = kept;
  }
  return result;
}

// Uses the sample count kept in each instance, so no statement is needed to decide. On failure it
// returns at once: purges already made stay, and keptCount_out is left untouched.
int WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstancesInMemory(WriterHistoryOdbcHistory *hnd_in,
                                                                     int32_t *keptCount_out) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstancesInMemory";
  WHD_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHD_PRECONDITION(METHOD, !hnd_in->inMemoryState, return 0);
  int32_t kept = 0;
  REDAInlineListNode *node = REDAInlineList_getFirst(&hnd_in->disposedInstances);
  while (node != nullptr) {
    // The successor is read before the purge, because the node goes away together with its
    // instance.
    REDAInlineListNode *next = node->next;
    auto *instance = static_cast<WriterHistoryOdbcInstance *>(reinterpret_cast<WriterHistoryOdbcNode *>(node)->owner);
    if (instance->nonReclaimableSampleCount != 0) {
      ++kept;
    } else {
      // The purge frees the instance: it gets a copy of the key hash.
      const MIGRtpsKeyHash keyHash = instance->parent.keyHash;
      // No conversion is needed here: the instance in memory already holds its key hash in host
      // order.
      if (!purgeThroughPlugin(hnd_in, &keyHash)) {
        WHD_FATAL(METHOD, "purge instance");
        return 0;
      }
    }
    node = next;
  }
  if (keptCount_out != nullptr) {
    *keptCount_out = kept;
  }
  return 1;
}

// Refills the disposed-instance cache from the table. The hashes are added in stored byte order,
// the form in which the iterator reads them back and converts them before a purge.
int WriterHistoryOdbcPlugin_restoreDisposedInstanceCache(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_restoreDisposedInstanceCache";
  WHD_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHD_PRECONDITION(METHOD, hnd_in->inMemoryState, return 0);
  WriterHistoryOdbcDisposedInstanceCache *cache = &hnd_in->disposedInstanceCache;
  // Must come before the walk. While the cache still counted as complete, begin would choose it as
  // the source, and the refill would read the very entries it is about to clear.
  WriterHistoryOdbcDisposedInstanceCache_invalidateTotal(cache);
  // The clearing waits until the select has been executed; if that fails, the old entries are
  // still there, though the cache no longer counts as complete.
  const int result = walkDisposedInstances(
      hnd_in, METHOD, [&] { WriterHistoryOdbcDisposedInstanceCache_clear(cache, 0); },
      [&](WriterHistoryOdbcDisposeInstanceIterator *, const MIGRtpsKeyHash &keyHash) {
        // A hash that cannot be added stops the walk, because a cache that lacks one instance
        // would hide it from later iterations.
        if (!WriterHistoryOdbcDisposedInstanceCache_assertKeyHash(cache, &keyHash)) {
          QEXLog_emitFatal(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ADD_FAILURE_s,
                           "instance to cache");
          return false;
        }
        return true;
      });
  if (!result) {
    // A partial refill stands for nothing: the iteration reads the database again.
    WriterHistoryOdbcDisposedInstanceCache_invalidateTotal(cache);
  }
  return result;
}
