// The tables of the server's database file, as SQLite statements, and the
// making of a new file with the built-in administrator row.
//
// Text columns compare without regard to ASCII case (COLLATE NOCASE), as the
// server's name checks expect; password columns compare exactly. Keys are
// AUTOINCREMENT, so an id is never handed out twice. Dates are texts
// "YYYY-MM-DD HH:MM:SS" in DATETIME columns, NULL for an open bound.
#pragma once

#include <string>
#include <vector>

struct SchemaColumn {
  const char* name;
  const char* declType;
};

struct SchemaTable {
  const char* name;
  std::vector<SchemaColumn> columns;
};

// The server's own table of live session tokens (t_session), which a file
// of an earlier version lacks: made when missing at every connection.
// Each row: the user, the token's SHA-256 (hex), the room, what the login
// decided, whether the session runs, and when the token stops being good
// (seconds since 1970).
extern const char* const kSessionTableStatement;

// Every table with its columns in order.
const std::vector<SchemaTable>& DatabaseTables();
std::vector<std::string> DatabaseTableNames();

// The statements that make the tables, one per entry.
std::vector<std::string> DatabaseSchemaStatements();

// Makes a new database file at `path` (which must not exist) holding the
// tables and the administrator row (userID 1, "adm") with `adminPasswordHash`
// as its stored password. Written under a temporary name and renamed into
// place, so a failure leaves no file behind.
bool CreateDatabaseFile(const std::string& path, const std::string& adminPasswordHash, std::string* error);
