// The making of a reader's sample store (the unkeyed reader queue or the keyed collator, by the
// reader's entity kind) from the reader's record; its reader and topic-query enabling call it.
#pragma once

#include <cstdint>

#include "presentation/service/reader_record.h"
#include "presentation/values/value_types.h"

struct PRESPsService;
struct PRESPsServiceReaderGroupRW;
struct REDAWorker;

// The new store (a PRESPsReaderQueue or a PRESCstReaderCollator), or null. topicQueryGuid is null
// for the reader's own store; rwReaderGroup may be null.
void *PRESPsService_createReaderQueue(PRESPsService *service, int32_t tarnwellRequestDepth,
                                      const PRESOctetGuid *topicQueryGuid, PRESPsServiceReaderGroupRW *rwReaderGroup,
                                      const PRESPsServiceReaderRO *roReader, PRESPsServiceReaderRW *rwReader,
                                      const char *topicName, const char *typeName, REDAWorker *worker);
