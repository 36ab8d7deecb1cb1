// The database's interactive console: reads commands from the standard input and shows the
// database, its tables and their records through the plain print function.
#include <cstdio>
#include <cstring>

#include "containers/database.h"
#include "containers/database_info.h"
#include "containers/precondition.h"
#include "containers/string.h"

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_INTERACTIVE;
// Name buffers are one byte longer than this, to hold the terminator.
constexpr int NAME_LENGTH_MAX = 80;

bool isLineEnd(int ch) { return ch == '\n' || ch == '\r'; }

// Consumes the line feed of a carriage-return line feed pair.
void skipLineFeedAfter(int ch) {
  // Without this, a line ended by carriage return and line feed would count as two lines, and the
  // second, empty one would run the default command. A different character that was read while
  // looking ahead is pushed back, so the next read still gets it.
  if (ch == '\r') {
    int next = std::getchar();
    if (next != '\n' && next != EOF) {
      std::ungetc(next, stdin);
    }
  }
}

// Reads and drops the rest of the line.
void dropRestOfLine() {
  // Call this only while the line end is still unread; after it has been consumed, the loop would
  // swallow the whole next line.
  int ch;
  do {
    ch = std::getchar();
  } while (ch != EOF && !isLineEnd(ch));
  skipLineFeedAfter(ch);
}

// Reads a name of at most NAME_LENGTH_MAX printable characters; characters after the last one
// kept stay in the input.
void readName(char *name) {
  // The buffer must hold NAME_LENGTH_MAX + 1 characters, as the terminator is written in every
  // case. Unprintable characters are skipped without ending the name, so a, tab, b gives "ab". At
  // the end of the input the name is whatever was read so far, possibly empty.
  int length = 0;
  while (length < NAME_LENGTH_MAX) {
    int ch = std::getchar();
    if (ch == EOF) {
      break;
    }
    if (isLineEnd(ch)) {
      skipLineFeedAfter(ch);
      break;
    }
    if (ch >= 0x20 && ch <= 0x7E) {
      name[length++] = static_cast<char>(ch);
    }
  }
  name[length] = '\0';
}

// The console's current reference starts out invalid, and this test is how the s and l commands
// notice that no table was selected yet.
bool isValidReference(const REDAWeakReference &reference) {
  return reference._manager != nullptr && reference._referentIndex != REDA_WEAK_REFERENCE_INDEX_INVALID;
}

// Runs fn with a temporary cursor of this worker bound to the table and started.
template <typename Fn>
int withTableCursor(REDADatabase *database, const REDAWeakReference *tableReference, REDAWorker *worker, Fn fn) {
  // The result is 0 when the cursor can't be bound or started, and fn is then not called. What fn
  // itself achieves does not influence the result.
  REDACursor cursor{};
  if (!REDADatabase_bindCursor(database, &cursor, tableReference, worker)) {
    return 0;
  }
  int started = REDACursor_start(&cursor, nullptr);
  if (started) {
    fn(&cursor);
    REDACursor_finish(&cursor);
  }
  // Unbinding undoes the bind, so it also runs when the start failed; finishing belongs to a
  // successful start and must come before it.
  REDACursor_unbind(&cursor, worker);
  return started;
}

}  // namespace

int REDADatabaseInterfactive_printDatabaseStatus(REDADatabase *database, int detail) {
  REDA_PRECONDITION(SUB, "REDADatabaseInterfactive_printDatabaseStatus", database == nullptr,
                    "database==((void *)0)", return 0);
  // A null snapshot prints nothing and the result is still 1; only a null database gives 0.
  REDADatabaseInfo *info = REDADatabaseInfo_new(database);
  if (info != nullptr) {
    REDADatabaseInfo_print(info, 0, detail);
    REDADatabaseInfo_delete(info);
  }
  return 1;
}

int REDADatabaseInterfactive_printTableStatus(REDADatabase *database, const REDAWeakReference *tableReference,
                                              int detail, REDAWorker *worker) {
  return withTableCursor(database, tableReference, worker,
                         [&](REDACursor *cursor) { REDACursor_printTableStatus(cursor, 0, detail); });
}

int REDADatabaseInterfactive_listRecords(REDADatabase *database, const REDAWeakReference *tableReference,
                                         const char *tableName, REDAWorker *worker) {
  return withTableCursor(database, tableReference, worker, [&](REDACursor *cursor) {
    // The heading appears once the cursor has started, so an empty table shows the heading alone
    // and still counts as success. A null name is replaced because %s needs a string.
    QEXLog_printf("List of Records in Table %s\n", tableName != nullptr ? tableName : "");
    QEXLog_printf("--------------------------------------\n");
    int number = 0;
    REDACursor_gotoTop(cursor);
    // The cursor moves before each record is printed, so the loop body runs only after a
    // successful move, and numbering starts at 1.
    while (REDACursor_gotoNext(cursor)) {
      QEXLog_printf("record %d:\n", ++number);
      REDAString_printIndent(1);
      QEXLog_printf("key:\n");
      REDACursor_printKey(cursor, 2);
      QEXLog_printf("\n");
      // Key and admin area are printed for each record, but the read-only and read-write sections
      // only for tables that have such an area.
      if (REDACursor_tableHasReadOnlyArea(cursor)) {
        REDAString_printIndent(1);
        QEXLog_printf("readOnlyArea:\n");
        REDACursor_printReadOnlyArea(cursor, 2);
        QEXLog_printf("\n");
      }
      if (REDACursor_tableHasReadWriteArea(cursor)) {
        REDAString_printIndent(1);
        QEXLog_printf("readWriteArea:\n");
        REDACursor_printReadWriteArea(cursor, 2);
        QEXLog_printf("\n");
      }
      REDAString_printIndent(1);
      QEXLog_printf("adminArea:\n");
      REDACursor_printAdminArea(cursor, 2);
      QEXLog_printf("\n");
    }
  });
}

int REDADatabaseInterfactive_listTables(REDADatabase *database, REDAWorker *worker) {
  return REDADatabase_listTables(database, worker);
}

int REDADatabaseInterfactive_gotoTable(REDADatabase *database, REDAWeakReference *tableReference,
                                       const char *tableName, REDAWorker *worker) {
  return REDADatabase_findTable(database, tableReference, tableName, worker);
}

void REDADatabaseInterfactive_printHelp() {
  QEXLog_printf("REDADatabase_interactive\n");
  QEXLog_printf(" S -> print status of the database\n");
  QEXLog_printf(" s -> print status of the current table\n");
  QEXLog_printf(" L -> list all tables in the database\n");
  QEXLog_printf(" l -> list all records in the current table\n");
  QEXLog_printf(" g -> go to a table\n");
  QEXLog_printf(" e -> exit\n");
}

void REDADatabase_interactive(REDADatabase *database, REDAWorker *worker) {
  REDAWeakReference current;
  REDAWeakReference_setInvalid(&current);
  char currentName[NAME_LENGTH_MAX + 1] = "";
  char typedName[NAME_LENGTH_MAX + 1] = "";
  QEXLog_printf("Enter interactive\n");
  for (;;) {
    // Reset on every round, so an empty line means help, as the bracketed letter in the prompt
    // shows, and not a repeat of the previous command.
    int command = 'h';
    if (currentName[0] != '\0') {
      QEXLog_printf("\nCurrent Table Name = %s\n", currentName);
    } else {
      QEXLog_printf("\nNo current table\n");
    }
    QEXLog_printf("command =? [%c] ", command);
    // The prompt has no line feed at its end, so a buffered output could hold it back while
    // getchar waits.
    std::fflush(stdout);
    int ch = std::getchar();
    if (ch == EOF) {
      // The end of the input ends the console as "e" does.
      QEXLog_printf("\n");
      return;
    }
    if (isLineEnd(ch)) {
      skipLineFeedAfter(ch);
    } else {
      // Only the first character of a line counts, so "list" acts as l. The rest is dropped before
      // the command runs, because g reads its table name from the following line.
      command = ch;
      dropRestOfLine();
    }
    switch (command) {
      case 'h':
        REDADatabaseInterfactive_printHelp();
        break;
      case 'S':
        REDADatabaseInterfactive_printDatabaseStatus(database, 4);
        break;
      case 's':
        if (!isValidReference(current)) {
          QEXLog_printf("No current table. Use \"g\" to select a table\n");
        } else if (!REDADatabaseInterfactive_printTableStatus(database, &current, 4, worker)) {
          QEXLog_printf("failed to print status for table %s\n", currentName);
        }
        break;
      case 'L':
        REDADatabase_listTables(database, worker);
        break;
      case 'l':
        if (!isValidReference(current)) {
          QEXLog_printf("No current table. Use \"g\" to select a table\n");
        } else if (!REDADatabaseInterfactive_listRecords(database, &current, currentName, worker)) {
          QEXLog_printf("Failed to list records in table %s\n", currentName);
        }
        break;
      case 'g': {
        QEXLog_printf("table name to goto = ");
        std::fflush(stdout);
        readName(typedName);
        // The lookup writes to a separate reference, so a failed one leaves the current table
        // selected.
        REDAWeakReference found;
        REDAWeakReference_setInvalid(&found);
        if (REDADatabase_findTable(database, &found, typedName, worker)) {
          // Reference and name change together, so the prompt and the messages name the table that
          // the commands act on. Both name buffers have the same size, so the whole array can be
          // copied.
          current = found;
          std::memcpy(currentName, typedName, sizeof currentName);
        } else {
          QEXLog_printf("Failed to goto table %s\n", typedName);
        }
        break;
      }
      case 'e':
        return;
      // An unknown letter does nothing and the prompt is shown again.
      default:
        break;
    }
  }
}
