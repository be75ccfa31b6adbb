/*
 * Builds SQL text whose values stay apart in a parameter vector, and answers with a status code.
 * The record operations go through keyed, which binds the object key and type, and then through
 * run, which compares placeholders with parameters before DBexecute. DBcallProcedure writes its
 * own text from a checked name and joins the others at run. Since gLoggedOn never becomes true, a
 * consistent statement ends in DB_NOT_LOGGED_ON and an inconsistent one in DB_ERR_BAD_ARGUMENT.
 */
#include "DBruntime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "OBobjects.h"
#include "OBrecords.h"

namespace {

bool gLoggedOn = false;  // never set: the runtime of this edition cannot log on

// Placeholders may be bound in any order: the vector grows to n, and skipped slots hold Null
// parameters that count as bound. Binding 3 first gives size 3 with 1 and 2 Null; binding a number
// again overwrites it.
int bind(DBstatement* s, int n, DBparam p) {
  if (!s || n < 1 || n > 1000) return DB_ERR_BAD_ARGUMENT;
  if (s->params.size() < static_cast<size_t>(n)) s->params.resize(static_cast<size_t>(n));
  s->params[static_cast<size_t>(n - 1)] = std::move(p);
  return 0;
}

// Placeholder numbers of a statement text (":n" outside quoted literals).
std::set<int> placeholders(const std::string& sql) {
  std::set<int> found;
  bool quoted = false;
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    // A doubled quote inside a literal toggles twice, so the scan is still inside the literal
    // after it.
    if (c == '\'') quoted = !quoted;
    if (quoted || c != ':' || i + 1 >= sql.size() || sql[i + 1] < '0' || sql[i + 1] > '9') continue;
    // Reading stops once n reaches 100000, so n is at most 999999 and cannot overflow.
    int n = 0;
    size_t j = i + 1;
    while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9' && n < 100000) n = n * 10 + (sql[j++] - '0');
    found.insert(n);
    // Steps to the last digit read; the loop's own increment then moves past it.
    i = j - 1;
  }
  return found;
}

// The key is a malloc'd string owned here, so it is copied before being freed; a null key becomes
// empty text.
std::string objectKey(const void* record) {
  char* key = DBobjectGetKey(record);
  std::string k = key ? key : "";
  free(key);
  return k;
}

int32_t typeOf(const void* record) { return record ? static_cast<const OBheader*>(record)->type : 0; }

// The text must use exactly :1 for the key and :2 for the type, or run refuses it.
DBstatement keyed(const char* sql, const void* record) {
  DBstatement s = DBprepare(sql);
  DBbindText(&s, 1, objectKey(record).c_str());
  DBbindInt(&s, 2, typeOf(record));
  return s;
}

int run(const DBstatement& s) { return DBcheckBindings(s) < 0 ? DB_ERR_BAD_ARGUMENT : DBexecute(s); }

}  // namespace

DBstatement DBprepare(const char* sql) {
  DBstatement s;
  s.sql = sql ? sql : "";
  return s;
}

// A null value is bound as Null, which keeps it distinct from empty text.
int DBbindText(DBstatement* s, int n, const char* value) {
  DBparam p;
  if (value) {
    p.kind = DBparam::Text;
    p.text = value;
  }
  return bind(s, n, std::move(p));
}
int DBbindInt(DBstatement* s, int n, int64_t value) {
  DBparam p;
  p.kind = DBparam::Int;
  p.i = value;
  return bind(s, n, std::move(p));
}
int DBbindDouble(DBstatement* s, int n, double value) {
  DBparam p;
  p.kind = DBparam::Double;
  p.d = value;
  return bind(s, n, std::move(p));
}
int DBbindNull(DBstatement* s, int n) { return bind(s, n, DBparam{}); }

// Both tests together require the numbers 1 to N without gaps. ":1, :3" with three parameters
// passes the range test but fails on size, 2 against 3. A repeated number counts once.
int DBcheckBindings(const DBstatement& s) {
  std::set<int> used = placeholders(s.sql);
  for (int n : used)
    if (n < 1 || static_cast<size_t>(n) > s.params.size()) return -1;
  if (s.params.size() != used.size()) return -1;
  return static_cast<int>(used.size());
}

int DBexecute(const DBstatement&) { return gLoggedOn ? 0 : DB_NOT_LOGGED_ON; }

std::string DBprocedureName(const char* name) {
  if (!name || !*name) return {};
  size_t n = strlen(name);
  if (n > 30) return {};
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(name[0])) return {};
  for (size_t i = 0; i < n; ++i) {
    char c = name[i];
    // Refusing the dot also keeps a caller from naming another schema.
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$' && c != '#') return {};
  }
  return std::string(DB_SCHEMA) + "." + name;
}

int DBcallProcedure(const char* name, const std::vector<DBparam>& args) {
  // The name becomes part of the statement text, so it has to pass the identifier check first.
  std::string full = DBprocedureName(name);
  if (full.empty()) return DB_ERR_BAD_ARGUMENT;
  // "BEGIN QNLUMENAR.name(:1, ..., :n); END;" with the arguments bound.
  DBstatement s = DBprepare(nullptr);
  s.sql = "BEGIN " + full + "(";
  // Two arguments give ":1, :2"; none leaves the parentheses empty.
  for (size_t i = 0; i < args.size(); ++i) s.sql += (i ? ", :" : ":") + std::to_string(i + 1);
  s.sql += "); END;";
  s.params = args;
  return run(s);
}

int DBlogon(const char* user, const char* password, const char* service) {
  (void)user;
  (void)password;
  (void)service;
  return DB_NOT_LOGGED_ON;
}
void DBlogoff() { gLoggedOn = false; }
bool DBisLoggedOn() { return gLoggedOn; }

DBstatement DBsearchObjectFileStatement(const void* record) {
  return keyed("SELECT FILE_PATH FROM QNLUMENAR.OBJECT_FILE WHERE OBJECT_KEY = :1 AND OBJECT_TYPE = :2", record);
}
DBstatement DBreadObjectStatement(const void* record) {
  return keyed("SELECT * FROM QNLUMENAR.OBJECT WHERE OBJECT_KEY = :1 AND OBJECT_TYPE = :2", record);
}
DBstatement DBsaveObjectStatement(const void* record) {
  return keyed("BEGIN QNLUMENAR.SAVE_OBJECT(:1, :2); END;", record);
}
DBstatement DBdeleteObjectStatement(const void* record) {
  return keyed("DELETE FROM QNLUMENAR.OBJECT WHERE OBJECT_KEY = :1 AND OBJECT_TYPE = :2", record);
}

int DBsearchObjectFile(const void* record, char** path) {
  if (!record || !path) return DB_ERR_BAD_ARGUMENT;
  return run(DBsearchObjectFileStatement(record));
}
int DBreadObject(const void* record) { return record ? run(DBreadObjectStatement(record)) : DB_ERR_BAD_ARGUMENT; }
int DBsaveObject(const void* record) { return record ? run(DBsaveObjectStatement(record)) : DB_ERR_BAD_ARGUMENT; }
int DBdeleteObject(const void* record) { return record ? run(DBdeleteObjectStatement(record)) : DB_ERR_BAD_ARGUMENT; }
