// The second reference for the configuration program's start: the same
// plain ncurses box, drawn by a program that first loads what any program
// of ours cannot start without, the C++ runtime and SQLite with one query
// on a database in the device state directory. Its peak memory is the floor
// below which the dialog's own costs begin.
#include <locale.h>
#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "box_dialog.h"

int main() {
  setlocale(LC_ALL, "");
  const char* dir = std::getenv("DEVICE_STATE_DIR");
  std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/reference.db";
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 1;
  sqlite3_stmt* statement = nullptr;
  try {
    if (sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS v(name TEXT PRIMARY KEY, data BLOB)", nullptr, nullptr,
                     nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT data FROM v WHERE name = ?", -1, &statement, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
  } catch (const std::exception&) {
    return 1;
  }
  sqlite3_bind_text(statement, 1, "Password", -1, SQLITE_STATIC);
  while (sqlite3_step(statement) == SQLITE_ROW) {
  }
  sqlite3_finalize(statement);

  DrawBoxAndWait();
  sqlite3_close(db);
  return 0;
}
