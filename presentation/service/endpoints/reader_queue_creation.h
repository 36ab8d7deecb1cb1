// The making of a reader's sample store (the unkeyed reader queue or the keyed collator, by the
// reader's entity kind) from the reader's record; its reader and topic-query enabling call it.
#pragma once

#include <cstdint>

#include "presentation/reader/reader_record.h"
#include "presentation/values/value_types.h"

struct PRESPsService;
struct PRESPsServiceReaderGroupRW;
struct REDAWorker;

// The new store (a PRESPsReaderQueue or a PRESCstReaderCollator), or null; the caller attaches it.
// tarnwellRequestDepth (may be null) receives the durable state's request depth when the store was
// made. topicQueryGuid is null or all zero for the reader's own store, else the store serves that
// topic query and rwReaderGroup is not used; rwReaderGroup may be null. rwReader must be open for
// modification: its _takeSnapshot and _delegateReliability are written.
void *PRESPsService_createReaderQueue(PRESPsService *service, int32_t *tarnwellRequestDepth,
                                      const PRESOctetGuid *topicQueryGuid, PRESPsServiceReaderGroupRW *rwReaderGroup,
                                      const PRESPsServiceReaderRO *roReader, PRESPsServiceReaderRW *rwReader,
                                      const char *topicName, const char *typeName, REDAWorker *worker);
