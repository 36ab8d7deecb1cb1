// The per-worker cursor slots of the endpoint tables that the service's callbacks, listener
// notifications and condition operations take, beside the slots of the service core
// (service_access.h). A callback may run while its own worker holds the core's slots, so each use
// that can nest inside another has a slot of its own.
#pragma once

#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"

// Both endpoint tables: the listener notifications and the group walks they make.
constexpr int PRES_PS_SERVICE_ENDPOINT_CURSOR_NOTIFY = 4;
// The writer table: callbacks on the protocols' own threads, and callbacks nested inside a write
// or inside the writer-history driver.
constexpr int PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK = 5;
constexpr int PRES_PS_SERVICE_WRITER_CURSOR_NESTED_CALLBACK = 6;
// The reader table: a reader's conditions and topic queries, and the reader callbacks.
constexpr int PRES_PS_SERVICE_READER_CURSOR_CONDITION = 5;
constexpr int PRES_PS_SERVICE_READER_CURSOR_TOPIC_QUERY = 6;
constexpr int PRES_PS_SERVICE_READER_CURSOR_CALLBACK = 7;
// The reader table: a subscriber's reader iteration, which the service's own walks may surround
// (a listener called from inside one may iterate its subscriber's readers).
constexpr int PRES_PS_SERVICE_READER_CURSOR_SUBSCRIBER_ITERATION = 8;
// The reader table: a sample injected into a built-in reader by discovery, which runs inside the
// service's walks of the reader table (a match removal that tells the announcement detector of
// the change, whose listener then removes a participant) and so shares none of their slots.
constexpr int PRES_PS_SERVICE_READER_CURSOR_INJECTED_SAMPLE = 9;

// The reader group table: the subscriber's own operations, and its listener call, which keeps the
// subscriber's record open while the listener may call the others.
constexpr int PRES_PS_SERVICE_GROUP_CURSOR_SUBSCRIBER = 4;
constexpr int PRES_PS_SERVICE_GROUP_CURSOR_SUBSCRIBER_LISTENER = 5;
// The writer group table: the callback of a publisher's wait, which runs inside whatever operation
// changed a writer's acknowledgement state (writer groups leave the subscriber's slots free).
constexpr int PRES_PS_SERVICE_WRITER_GROUP_CURSOR_WAIT_CALLBACK = 4;

static_assert(PRES_PS_SERVICE_WRITER_CURSOR_NESTED_CALLBACK < PRES_PS_SERVICE_WRITER_CURSOR_COUNT,
              "the writer table has a cursor for each slot");
static_assert(PRES_PS_SERVICE_READER_CURSOR_INJECTED_SAMPLE < PRES_PS_SERVICE_READER_CURSOR_COUNT,
              "the reader table has a cursor for each slot");
static_assert(PRES_PS_SERVICE_GROUP_CURSOR_SUBSCRIBER_LISTENER < PRES_PS_SERVICE_GROUP_CURSOR_COUNT,
              "the group tables have a cursor for each slot");
