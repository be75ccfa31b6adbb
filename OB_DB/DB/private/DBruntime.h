// The database access layer: statements and stored procedures of the archive schema "QNLUMENAR".
//
// Values always travel as bound parameters (":1", ":2", ...), never pasted into the statement text.
// In this edition the runtime never logs on: every statement and call answers DB_NOT_LOGGED_ON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int DB_NOT_LOGGED_ON = -1012;
constexpr int DB_ERR_BAD_ARGUMENT = -1013;
constexpr const char* DB_SCHEMA = "QNLUMENAR";

struct DBparam {
  enum Kind { Null, Text, Int, Double } kind = Null;
  std::string text;
  int64_t i = 0;
  double d = 0;
};

struct DBstatement {
  std::string sql;               // with ":n" placeholders
  std::vector<DBparam> params;   // params[n - 1] binds ":n"
};

// A statement from SQL text (a null text gives an empty statement).
DBstatement DBprepare(const char* sql);
// Binds a value to placeholder n (from 1); DB_ERR_BAD_ARGUMENT for n < 1 or n above 1000.
int DBbindText(DBstatement* s, int n, const char* value);
int DBbindInt(DBstatement* s, int n, int64_t value);
int DBbindDouble(DBstatement* s, int n, double value);
int DBbindNull(DBstatement* s, int n);
// Number of distinct placeholders in the text; -1 when one is bound that the text lacks or one of the
// text is unbound.
int DBcheckBindings(const DBstatement& s);

// Runs a statement; DB_NOT_LOGGED_ON in this edition.
int DBexecute(const DBstatement& s);
// Calls a stored procedure of the schema ("QNLUMENAR.<name>") with bound arguments;
// DB_ERR_BAD_ARGUMENT for a name that is not an identifier, else DB_NOT_LOGGED_ON.
int DBcallProcedure(const char* name, const std::vector<DBparam>& args);
// The procedure's full name, or empty for a name that is not a plain identifier (letters, digits,
// "_", "$", "#", at most 30 characters, starting with a letter).
std::string DBprocedureName(const char* name);

// Logs on to a database service. The password is only passed on, never kept. DB_NOT_LOGGED_ON.
int DBlogon(const char* user, const char* password, const char* service);
void DBlogoff();
bool DBisLoggedOn();

// The record operations of database connections, as statements on the schema.
// The file path of a record's data in the archive: allocated into *path (free()) on success.
int DBsearchObjectFile(const void* record, char** path);
// Reading, saving and deleting a record by its key.
int DBreadObject(const void* record);
int DBsaveObject(const void* record);
int DBdeleteObject(const void* record);
// The statements that these operations run (for inspection and tests).
DBstatement DBsearchObjectFileStatement(const void* record);
DBstatement DBreadObjectStatement(const void* record);
DBstatement DBsaveObjectStatement(const void* record);
DBstatement DBdeleteObjectStatement(const void* record);
