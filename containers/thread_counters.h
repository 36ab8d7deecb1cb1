// Counts of the containers' steps that every road of a sample passes: cursor starts, record
// lookups by key, weak-reference resolutions and exclusive-area entries. Each thread counts its
// own, with a plain increment of a thread-local word, so the counts cost next to nothing in an
// optimised build and need no lock. A thread reads only its own counts (the roads run on one
// thread from their start to their end: a write on the writing thread, a received message on
// the receive thread that delivers it), and the difference of two readings is what ran between
// them.
#pragma once

#include <cstdint>

struct REDAThreadCounters {
  uint64_t cursorStarts;          // REDACursor_start
  uint64_t keyLookups;            // skip-list finds by key (cursor gotoKey*, direct finds)
  uint64_t weakReferenceLookups;  // REDACursor_gotoWeakReference
  uint64_t exclusiveAreaEntries;  // REDAWorker_enterExclusiveArea that takes the area's mutex
  uint64_t exclusiveAreaReentries;  // REDAWorker_enterExclusiveArea by the area's holder
};

// The calling thread's counts. Constant-initialised, so access needs no initialisation guard.
inline thread_local REDAThreadCounters REDAThreadCounters_g_own = {0, 0, 0, 0, 0};

inline REDAThreadCounters REDAThreadCounters_get() { return REDAThreadCounters_g_own; }

// The counts of what ran between two readings of one thread.
inline REDAThreadCounters REDAThreadCounters_difference(const REDAThreadCounters &later,
                                                        const REDAThreadCounters &earlier) {
  return {later.cursorStarts - earlier.cursorStarts, later.keyLookups - earlier.keyLookups,
          later.weakReferenceLookups - earlier.weakReferenceLookups,
          later.exclusiveAreaEntries - earlier.exclusiveAreaEntries,
          later.exclusiveAreaReentries - earlier.exclusiveAreaReentries};
}
