// The engine verbs of glfdb: create, describe, query, exec, define, index,
// check, repair, compact. Every verb opens what it needs and closes it
// before it returns.
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <ostream>

#include "engine/engine.h"
#include "engine/value_text.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "tools/verb_list.h"
#include "tools/verb_progress.h"
#include "tools/verbs.h"

namespace glf::tools {

using engine::DBEngine;
using engine::FieldType;

namespace {

// Accepts only a whole decimal text from 0 to 65535. An empty text, trailing characters such as
// "30x", a negative value or anything larger raises a UsageError that names `what`. For example,
// "30" gives 30 and "70000" fails.
int ParseNumber(const std::string& text, const std::string& what) {
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || n < 0 || n > 65535) {
    throw UsageError("bad " + what + " '" + text + "'");
  }
  return static_cast<int>(n);
}

}  // namespace

// The arguments are either the path alone or the path followed by --format 16 or --format 32, with
// 32-bit as the default. The new database is closed at once, so only the empty file remains.
// Creating over an existing file fails, and the tests expect exit code 1 for it.
int CreateVerb(const std::vector<std::string>& args, std::ostream&,
               std::ostream&) {
  if (args.size() != 1 && args.size() != 3) throw UsageError("bad arguments");
  int option = engine::kFormatOption32;
  if (args.size() == 3) {
    if (args[1] != "--format") throw UsageError("unknown option " + args[1]);
    if (args[2] == "16") {
      option = engine::kFormatOption16;
    } else if (args[2] != "32") {
      throw UsageError("the format is 16 or 32");
    }
  }
  DBEngine dbe;
  dbe.CreateDatabase(args[0], engine::kLocaleGeneral, option)->Close();
  return 0;
}

int DescribeVerb(const std::vector<std::string>& args, std::ostream& out,
                 std::ostream&) {
  RequireArgs(args, 1, 1);
  DBEngine dbe;
  auto db = dbe.OpenDatabase(args[0], engine::OpenMode::Shared, true);
  // Prints one tab-separated line per item. The format comes first. Each table then follows with
  // its fields numbered from 1 (type code, size, attributes, zero-length flag) and its indexes.
  // Each query comes last.
  out << "format\t" << (db->Format() == engine::FileFormat::Jet16 ? 16 : 32)
      << '\n';
  for (const engine::TableDef& t : db->TableDefs()) {
    out << "table\t" << t.Name << '\n';
    int ordinal = 0;
    for (const engine::FieldDef& f : t.Fields) {
      out << "field\t" << t.Name << '\t' << ++ordinal << '\t' << f.Name << '\t'
          << static_cast<int>(f.Type) << '\t' << f.Size << '\t' << f.Attributes
          << '\t' << (f.AllowZeroLength ? 1 : 0) << '\n';
    }
    for (const engine::IndexDef& i : t.Indexes) {
      out << "index\t" << t.Name << '\t' << i.Name << '\t' << i.Fields << '\t'
          << (i.Primary ? 1 : 0) << '\n';
    }
  }
  for (const engine::QueryDef& q : db->QueryDefs()) {
    out << "query\t" << q.Name << '\t' << EscapeText(q.SQL) << '\n';
  }
  db->Close();
  return 0;
}

int QueryVerb(const std::vector<std::string>& args, std::ostream& out,
              std::ostream&) {
  RequireArgs(args, 2, 2);
  DBEngine dbe;
  auto db = dbe.OpenDatabase(args[0], engine::OpenMode::Shared, true);
  // The header line gives each field name through EscapeExact, then one line follows per row until
  // Eof. The tests show Null printing as backslash-N.
  auto rs = db->OpenRecordset(args[1], engine::RecordsetType::Snapshot);
  for (int i = 0; i < rs->FieldCount(); ++i) {
    out << (i ? "\t" : "") << engine::EscapeExact(rs->Field(i).Name);
  }
  out << '\n';
  for (; !rs->Eof(); rs->MoveNext()) {
    for (int i = 0; i < rs->FieldCount(); ++i) {
      out << (i ? "\t" : "") << FormatValue(rs->Get(i));
    }
    out << '\n';
  }
  // The recordset is closed before the database that holds it.
  rs->Close();
  db->Close();
  return 0;
}

int ExecVerb(const std::vector<std::string>& args, std::ostream& out,
             std::ostream&) {
  RequireArgs(args, 2, 2);
  DBEngine dbe;
  // This opens with the engine's default mode, unlike the read-only verbs. The row count is
  // printed only after Close returns, so an exception from Close leaves stdout without a count.
  auto db = dbe.OpenDatabase(args[0]);
  std::int64_t rows = db->Execute(args[1]);
  db->Close();
  out << rows << '\n';
  return 0;
}

namespace {

// "NAME:TYPE[:SIZE][:Z]" into a field definition.
engine::FieldDef ParseFieldSpec(const std::string& spec) {
  // Splits on every colon and keeps empty parts. "Notes:Memo:Z" gives Notes, Memo and Z, and "A::"
  // gives A and two empty parts. When find returns npos, substr takes the rest of the text and the
  // loop stops.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = spec.find(':', start);
    parts.push_back(spec.substr(start, colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // A spec needs two to four parts and a non-empty name. An unknown type is turned into a
  // UsageError as well, so a misspelt type is treated as misuse rather than as a failure.
  if (parts.size() < 2 || parts.size() > 4 || parts[0].empty()) {
    throw UsageError("bad field '" + spec + "' (NAME:TYPE[:SIZE][:Z])");
  }
  engine::FieldDef f;
  f.Name = parts[0];
  try {
    f.Type = engine::ParseFieldType(parts[1]);
  } catch (const Error&) {
    throw UsageError("bad field type '" + parts[1] + "'");
  }
  // Text, Memo and LongBinary get the variable attribute and every other type gets the fixed one.
  // Text defaults to size 50 and all other types to 0.
  bool variable = f.Type == FieldType::Text || f.Type == FieldType::Memo ||
                  f.Type == FieldType::LongBinary;
  f.Attributes = variable ? engine::kVariableField : engine::kFixedField;
  f.Size = f.Type == FieldType::Text ? 50 : 0;
  // "Z" in either case may stand third or fourth, but a size is accepted only in the third place.
  // So "Name:Text:30" gives size 30, "Notes:Memo:Z" allows zero length, and "A:Text:Z:30" is
  // rejected.
  for (std::size_t i = 2; i < parts.size(); ++i) {
    if (parts[i] == "Z" || parts[i] == "z") {
      f.AllowZeroLength = true;
    } else if (i == 2) {
      f.Size = ParseNumber(parts[i], "size");
    } else {
      throw UsageError("bad field '" + spec + "' (NAME:TYPE[:SIZE][:Z])");
    }
  }
  return f;
}

}  // namespace

int DefineVerb(const std::vector<std::string>& args, std::ostream&,
               std::ostream&) {
  // The arguments are the database, the table name and at least one field spec. Every spec is
  // parsed before the file is opened, so a bad spec leaves the database untouched.
  if (args.size() < 3) throw UsageError("a table needs at least one field");
  engine::TableDef table;
  table.Name = args[1];
  for (std::size_t i = 2; i < args.size(); ++i) {
    table.Fields.Append(ParseFieldSpec(args[i]));
  }
  DBEngine dbe;
  // The schema change uses an exclusive open. Defining a table that already exists fails, and the
  // tests expect exit code 1 for it.
  auto db = dbe.OpenDatabase(args[0], engine::OpenMode::Exclusive);
  db->AppendTableDef(table);
  db->Close();
  return 0;
}

int IndexVerb(const std::vector<std::string>& args, std::ostream&,
              std::ostream&) {
  // The arguments are the database, table, index name and field list, plus an optional "primary".
  // That word sets both Primary and Unique, and any other fifth word is a usage error.
  RequireArgs(args, 4, 5);
  engine::IndexDef index;
  index.Name = args[2];
  index.Fields = args[3];
  if (args.size() == 5) {
    if (args[4] != "primary")
      throw UsageError("unknown flag '" + args[4] + "'");
    index.Primary = true;
    index.Unique = true;
  }
  DBEngine dbe;
  auto db = dbe.OpenDatabase(args[0], engine::OpenMode::Exclusive);
  db->AppendIndex(args[1], index);
  db->Close();
  return 0;
}

int CheckVerb(const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err) {
  RequireArgs(args, 1, 1);
  {
    // Opening proves the catalog; the engine closes the file again before
    // SQLite looks at it on its own.
    DBEngine dbe;
    auto db = dbe.OpenDatabase(args[0], engine::OpenMode::Shared, true);
    // The catalog is read only to force it through the engine; the result is discarded.
    db->TableDefs();
    db->Close();
  }
  // SQLite's full check, through the engine's file system and under the
  // database's shared lock (no repair or compaction meanwhile).
  DBEngine dbe;
  std::vector<std::string> problems = dbe.CheckIntegrity(args[0]);
  if (problems.empty()) {
    out << "ok\n";
    return 0;
  }
  // Each problem goes to stderr on its own escaped line, with exit code 1. Stdout stays empty in
  // that case.
  for (const std::string& p : problems) err << EscapeText(p) << '\n';
  return 1;
}

int RepairVerb(const std::vector<std::string>& given, std::ostream& out,
               std::ostream& err) {
  std::vector<std::string> args = given;
  // VerbProgress receives the writable copy before RequireArgs checks the count, so the count
  // applies to whatever VerbProgress leaves in the list.
  VerbProgress progress(args, err);
  RequireArgs(args, 1, 1);
  DBEngine dbe;
  engine::RepairReport report =
      dbe.RepairDatabase(args[0], progress.Start("Repairing " + args[0]));
  // A repair that salvaged nothing prints just "ok". A salvage prints a saved / set aside / lost
  // line per table, plus the path of the damaged original when one was kept. Notes follow in both
  // cases, and the exit code is 0 either way.
  if (!report.Salvaged) {
    out << "ok\n";
  } else {
    for (const auto& t : report.Tables) {
      out << t.Table << "\tsaved\t" << t.Saved << "\tset aside\t" << t.SetAside
          << "\tlost\t" << t.Lost << '\n';
    }
    if (!report.DamagedCopy.empty())
      out << "damaged original\t" << EscapeText(report.DamagedCopy) << '\n';
  }
  for (const std::string& note : report.Notes) {
    out << "note\t" << EscapeText(note) << '\n';
  }
  return 0;
}

int CompactVerb(const std::vector<std::string>& given, std::ostream&,
                std::ostream& err) {
  std::vector<std::string> args = given;
  VerbProgress progress(args, err);
  RequireArgs(args, 2, 2);
  DBEngine dbe;
  // Compacting onto a destination that already exists fails; the tests expect exit code 1 when the
  // same copy is written twice.
  dbe.CompactDatabase(args[0], args[1],
                      progress.Start("Compacting " + args[0]));
  return 0;
}

}  // namespace glf::tools
