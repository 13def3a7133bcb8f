// Writes the fuzz targets' seed corpora: small well-formed inputs from which
// the fuzzer mutates its way into the damaged ones.
//   glf_fuzz_seeds SALVAGE_DIR STREAM_DIR
// Each folder is made when missing. SALVAGE_DIR gets small database files
// (512-byte pages: a table with values of every storage class, an index, a row
// that overflows, deleted rows on the free list), also with auto-vacuum
// (pointer-map pages), in UTF-16, and with a leaf whose cell pointers are
// damaged. STREAM_DIR gets whole reader streams: every frame type, every row
// value tag, and a fatal one.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "jet/stream.h"

namespace {

void Exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw std::runtime_error(sql + ": " + text);
  }
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// Builds a small database under `pragmas` and returns its bytes.
std::string MakeDatabase(const std::string& scratch,
                         const std::string& pragmas) {
  unlink(scratch.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(scratch.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot make " + scratch);
  }
  try {
    Exec(db, "PRAGMA page_size=512;" + pragmas +
                 "PRAGMA journal_mode=DELETE;"
                 "CREATE TABLE Jobs(Id INTEGER PRIMARY KEY, Plate TEXT,"
                 " Hours REAL, Price INTEGER, Photo BLOB, Note TEXT);"
                 "CREATE INDEX JobsPlate ON Jobs(Plate);"
                 "INSERT INTO Jobs VALUES(1,'AB-123',1.5,-7,x'00ff10',NULL);"
                 "INSERT INTO Jobs VALUES(2,'CD-9',0,4294967296,NULL,'');"
                 "INSERT INTO Jobs VALUES(3,'EF-77',2.25,0,x'',"
                 " printf('%.900c','n'));"
                 "INSERT INTO Jobs VALUES(4,'GONE',1,1,NULL,"
                 " printf('%.1500c','d'));"
                 "DELETE FROM Jobs WHERE Id=4;");
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  std::string bytes = ReadWhole(scratch);
  unlink(scratch.c_str());
  return bytes;
}

// The first table leaf after page 1 with its cell pointers overwritten.
std::string DamageLeaf(std::string bytes) {
  for (std::size_t at = 512; at + 512 <= bytes.size(); at += 512) {
    auto* page = reinterpret_cast<unsigned char*>(&bytes[at]);
    if (page[0] == 13 && (page[3] << 8 | page[4]) > 0) {
      page[8] = 0xff;
      page[9] = 0xf0;
      break;
    }
  }
  return bytes;
}

void MakeSalvageSeeds(const std::string& dir) {
  std::string scratch = dir + "/scratch.db";
  std::string plain = MakeDatabase(scratch, "");
  WriteWhole(dir + "/plain.db", plain);
  WriteWhole(dir + "/autovacuum.db",
             MakeDatabase(scratch, "PRAGMA auto_vacuum=FULL;"));
  WriteWhole(dir + "/utf16.db",
             MakeDatabase(scratch, "PRAGMA encoding='UTF-16le';"));
  WriteWhole(dir + "/damaged_leaf.db", DamageLeaf(plain));
}

std::string Frame(glf::jet::FrameType type, const std::string& payload) {
  std::string out;
  glf::jet::AppendFrame(&out, type, payload);
  return out;
}

void MakeStreamSeeds(const std::string& dir) {
  using namespace glf::jet;
  HelloInfo hello{1, 1252, {"Jobs"}, {"page 9 is damaged"}};
  TableInfo table;
  table.ordinal = 0;
  table.name = "Jobs";
  table.declaredRows = 1;
  table.columns = {{"Id", 0x04, 4, kColumnFixed | kColumnAutoNumber, 0, 0},
                   {"Plate", 0x0a, 20, kColumnAllowZeroLength, 0, 0},
                   {"Price", 0x10, 17, kColumnFixed, 18, 4}};
  table.indexes = {{"PrimaryKey", true, true, false, {{0, false}}},
                   {"Plate", false, false, false, {{1, true}}}};
  QueryInfo query{"OpenJobs", "SELECT * FROM Jobs WHERE Price > 0", ""};
  QueryInfo broken{"Broken", "", "the query's text is damaged"};

  // One row per value tag, each of three columns.
  std::vector<std::vector<RowValue>> rows;
  for (int tag = 0; tag <= static_cast<int>(ValueTag::Decimal); ++tag) {
    std::vector<RowValue> row(3);
    for (RowValue& v : row) {
      v.tag = static_cast<ValueTag>(tag);
      v.integer = -5;
      v.number = 1.25;
      v.text = "AB-123";
      v.problem = "cut short";
    }
    rows.push_back(row);
  }

  std::string s = Frame(FrameType::Hello, EncodeHello(hello));
  s += Frame(FrameType::UnitBegin, EncodeUnit(0));
  s += Frame(FrameType::Table, EncodeTable(table));
  s += Frame(FrameType::Indexes, EncodeIndexes(table));
  s += Frame(FrameType::UnitEnd, EncodeUnitEnd(0, 1));
  s += Frame(FrameType::UnitBegin, EncodeUnit(1));
  s += Frame(FrameType::Query, EncodeQuery(query));
  s += Frame(FrameType::Query, EncodeQuery(broken));
  s += Frame(FrameType::UnitEnd, EncodeUnitEnd(1, 2));
  s += Frame(FrameType::UnitBegin, EncodeUnit(2));
  for (const auto& row : rows) {
    PayloadBuilder b;
    for (const RowValue& v : row) EncodeValue(&b, v);
    s += Frame(FrameType::Row, b.bytes());
  }
  s += Frame(FrameType::Note, EncodeText("a memo is shorter than declared"));
  s += Frame(FrameType::Lost, EncodeText("a long value"));
  s += Frame(FrameType::UnitEnd, EncodeUnitEnd(2, rows.size()));
  s += Frame(FrameType::Done, "");
  WriteWhole(dir + "/whole.bin", s);
  WriteWhole(dir + "/fatal.bin",
             Frame(FrameType::Fatal, EncodeText("the file cannot be opened")));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: glf_fuzz_seeds SALVAGE_DIR STREAM_DIR\n";
    return 2;
  }
  try {
    for (const char* dir : {argv[1], argv[2]}) {
      if (mkdir(dir, 0777) != 0 && errno != EEXIST) {
        throw std::runtime_error(std::string("cannot make ") + dir);
      }
    }
    MakeSalvageSeeds(argv[1]);
    MakeStreamSeeds(argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "glf_fuzz_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
