// The levels of the exclusive areas that a participant and the discovery layer above it create.
// A worker enters an area only at a level above every area it holds, so these numbers fix the
// lock order: the participant's table area is taken first, every area entered while it is held
// (the record areas, a service's areas, the database's administration) ranks above it.
#pragma once

// The participant's table area: its tables and their records. Discovery's plug-in manager uses
// this same area for its own tables (re-entered by the worker that holds it).
constexpr int PRES_AREA_LEVEL_PARTICIPANT_TABLE = 10;
// The participant's record area, handed to the services for their endpoint records.
constexpr int PRES_AREA_LEVEL_PARTICIPANT_RECORD = 20;
// The own areas of the function interface's subscribers and publishers (a group whose QoS leaves
// the level automatic): above the table area, whose tables an endpoint's operations lock first,
// and below the record areas that they enter while their group's area is held. A publisher's
// ranks above a subscriber's, so that a reader's listener may write.
constexpr int PRES_AREA_LEVEL_SUBSCRIBER = 15;
constexpr int PRES_AREA_LEVEL_PUBLISHER = 17;
// A publish/subscribe service's remote-endpoint area and its blocking-write area, and the areas of
// conditions: entered while discovery's table area is held.
constexpr int PRES_AREA_LEVEL_SERVICE = 40;
// The table database's administration area (the table of tables, weak references).
constexpr int PRES_AREA_LEVEL_DATABASE_ADMIN = 50;

static_assert(PRES_AREA_LEVEL_PARTICIPANT_TABLE < PRES_AREA_LEVEL_SUBSCRIBER &&
                  PRES_AREA_LEVEL_SUBSCRIBER < PRES_AREA_LEVEL_PUBLISHER &&
                  PRES_AREA_LEVEL_PUBLISHER < PRES_AREA_LEVEL_PARTICIPANT_RECORD &&
                  PRES_AREA_LEVEL_PARTICIPANT_RECORD < PRES_AREA_LEVEL_SERVICE &&
                  PRES_AREA_LEVEL_SERVICE < PRES_AREA_LEVEL_DATABASE_ADMIN,
              "the areas are entered in this order");
