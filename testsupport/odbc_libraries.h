// Keeping the ODBC driver manager and drivers mapped for the life of a test process.
#pragma once

#include <dlfcn.h>

#include <string>

namespace korvane::test {

// Maps the driver manager and the drivers named (an empty path: none) for the life of the process,
// as makeOdbcConfiguration does, so that a leak report can name them; for a child process that
// uses its parent's configuration too. "" when they load, else the reason.
inline std::string keepOdbcLibrariesMapped(const std::string &sqliteDriver, const std::string &postgresDriver) {
  // unixODBC's driver manager, by its versioned name or else its plain one.
  const bool managerLoads = dlopen("libodbc.so.2", RTLD_NOW | RTLD_NODELETE) != nullptr ||
                            dlopen("libodbc.so", RTLD_NOW | RTLD_NODELETE) != nullptr;
  if (!managerLoads) return "the driver manager (Debian package unixodbc) does not load";
  if (!sqliteDriver.empty() && dlopen(sqliteDriver.c_str(), RTLD_NOW | RTLD_NODELETE) == nullptr) {
    return "the SQLite ODBC driver does not load";
  }
  if (!postgresDriver.empty() && dlopen(postgresDriver.c_str(), RTLD_NOW | RTLD_NODELETE) == nullptr) {
    return "the PostgreSQL ODBC driver does not load";
  }
  return "";
}

}  // namespace korvane::test
