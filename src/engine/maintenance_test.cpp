// Compaction and repair on real files: complete copies that keep the format,
// refusals that change nothing, a healthy file whose index and catalog went
// astray, and files damaged on disk (an index page, a table page).
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/test_util.h"
#include "platform/files.h"
#include "platform/lockfile.h"

namespace glf::engine {
namespace {

using namespace glf::engine::testing;

// Raw SQLite on a file, for damage done behind the engine's back.
std::string Raw(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  std::string out;
  char* err = nullptr;
  int rc = sqlite3_exec(
      db, sql.c_str(),
      [](void* o, int n, char** v, char**) {
        auto* s = static_cast<std::string*>(o);
        for (int i = 0; i < n; ++i)
          *s += (s->empty() ? "" : "|") + std::string(v[i] ? v[i] : "");
        return 0;
      },
      &out, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql;
  sqlite3_free(err);
  sqlite3_close(db);
  return out;
}

// Overwrites part of page `page` (1-based) with 0xEE bytes.
void Smash(const std::string& path, long page, long offset, long length) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp((page - 1) * 4096 + offset);
  f << std::string(static_cast<std::size_t>(length), '\xEE');
}

// Runs `sql` on the file while SQLite takes the index `name` for the one
// `as` defines, then gives the index its own definition back: the rows change
// behind the index's back, and its pages stay well formed.
void BehindTheIndex(const std::string& path, const std::string& name,
                    const std::string& as, const std::string& sql) {
  const std::string own =
      Raw(path, "SELECT sql FROM sqlite_schema WHERE name = '" + name + "'");
  auto define = [&](const std::string& text) {
    std::string literal;
    for (char ch : text)
      literal += ch == '\'' ? std::string("''") : std::string(1, ch);
    Raw(path, "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '" +
                  literal + "' WHERE name = '" + name + "'");
  };
  define(as);
  Raw(path, sql);
  define(own);
}

std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> r;
  for (auto& e : std::filesystem::directory_iterator(folder)) {
    std::string n = e.path().filename().string();
    if (n.find("-tmp") != std::string::npos ||
        n.find(".ldb") != std::string::npos)
      r.push_back(n);
  }
  return r;
}

class MaintenanceTest : public ::testing::Test {
 protected:
  std::string MakeDb(const std::string& name, int rows, int options = 0) {
    auto db = engine_.CreateDatabase(dir_ / name, kLocaleGeneral, options);
    db->AppendTableDef(CustomerDef());
    db->CreateQueryDef("Customers by Name",
                       "SELECT * FROM Customer ORDER BY Name");
    engine_.BeginTrans();
    for (int i = 0; i < rows; ++i)
      AddRow(*db, "Customer",
             {Value(std::to_string(1000000 + i)),
              Value("Customer name " + std::to_string(i * 7 % rows))});
    engine_.CommitTrans();
    db->Close();
    return dir_ / name;
  }
  TestFolder dir_;
  DBEngine engine_;
};

TEST_F(MaintenanceTest, CompactionMakesAVerifiedCompleteCopy) {
  const std::string src = MakeDb("Gearloft.MDB", 500, kFormatOption16);
  Raw(src,
      "DELETE FROM Customer WHERE rowid % 2 = 0");  // free pages to reclaim
  const auto before = std::filesystem::file_size(src);
  engine_.CompactDatabase(dir_ / "gearloft.mdb", dir_ / "GLF-TEMP.MDB");
  auto db = engine_.OpenDatabase(dir_ / "GLF-TEMP.MDB");
  EXPECT_EQ(db->Version(), "2.0");
  EXPECT_EQ(db->Locale(), kLocaleGeneral);
  EXPECT_EQ(CountRows(*db, "Customer"), 250);
  EXPECT_EQ(db->QueryDefs().size(), 1u);
  EXPECT_EQ(Column(*db, "Customers by Name", 1).front(), "Customer name 0");
  // Exactly as small as SQLite's own rebuild of the same file.
  Raw(src, "VACUUM INTO '" + (dir_ / "vacuumed.db") + "'");
  EXPECT_LT(std::filesystem::file_size(dir_ / "vacuumed.db"), before);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "GLF-TEMP.MDB"),
            std::filesystem::file_size(dir_ / "vacuumed.db"));
  EXPECT_EQ(Raw(dir_ / "GLF-TEMP.MDB", "PRAGMA freelist_count"), "0");
  EXPECT_EQ(std::filesystem::file_size(src),
            before);  // the source is untouched
  db->Close();
  EXPECT_TRUE(Leftovers(dir_.Path()).empty());
}

TEST_F(MaintenanceTest, CompactionRefusesAndChangesNothing) {
  const std::string src = MakeDb("gearloft.mdb", 50);
  const std::string other = MakeDb("other.mdb", 3);
  const auto otherSize = std::filesystem::file_size(other);
  EXPECT_ERROR_HAS(engine_.CompactDatabase(src, dir_ / "OTHER.MDB"),
                   "already exists");
  EXPECT_EQ(std::filesystem::file_size(other), otherSize);
  {
    auto holder = engine_.OpenDatabase(src);
    EXPECT_ERROR_HAS(engine_.CompactDatabase(src, dir_ / "GLF-TEMP.MDB"),
                     "in use");
  }
  EXPECT_ERROR_HAS(engine_.CompactDatabase(src, dir_ / "no/such/folder.mdb"),
                   "folder does not exist");
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), dir_ / "GLF-TEMP.MDB"));
  EXPECT_TRUE(Leftovers(dir_.Path()).empty());
  EXPECT_EQ(CountRows(*engine_.OpenDatabase(src), "Customer"), 50);
}

// A caller holding the source goes on holding it after the call, so no
// writer can reach the file between the copy and the caller's swap.
TEST_F(MaintenanceTest, CompactionUnderTheCallersLockKeepsTheSourceHeld) {
  const std::string src = MakeDb("gearloft.mdb", 20);
  const std::string dst = dir_ / "GLF-TEMP.MDB";
  {
    platform::DatabaseLock shared(platform::PosixFileSystem(), src,
                                  platform::DatabaseLock::Mode::Shared);
    EXPECT_ERROR_HAS(engine_.CompactDatabase(src, dst, shared),
                     "is not held exclusively by this process");
  }
  platform::DatabaseLock held(platform::PosixFileSystem(),
                              dir_ / "GEARLOFT.MDB",
                              platform::DatabaseLock::Mode::Exclusive);
  engine_.CompactDatabase(src, dst, held);
  EXPECT_TRUE(held.HoldsExclusively(src));
  EXPECT_ERROR_HAS(engine_.OpenDatabase(src), "opened exclusively");
  held.Release();
  EXPECT_EQ(CountRows(*engine_.OpenDatabase(dst), "Customer"), 20);
}

TEST_F(MaintenanceTest, HealthyRepairRebuildsIndexesAndMendsTheCatalog) {
  const std::string path = MakeDb("gearloft.mdb", 200);
  Raw(path,
      "DROP INDEX \"Customer.ByName\";"
      "CREATE TABLE Extra(a INTEGER, b TEXT);"
      "INSERT INTO Extra VALUES (1, 'x');"
      "ALTER TABLE Customer DROP COLUMN Balance;");
  RepairReport report = engine_.RepairDatabase(path);
  EXPECT_FALSE(report.Salvaged);
  ASSERT_EQ(report.Tables.size(), 2u);
  EXPECT_EQ(report.Tables[0].Table, "Customer");
  EXPECT_EQ(report.Tables[0].Saved, 200);
  std::string notes;
  for (const auto& n : report.Notes) notes += n + "\n";
  EXPECT_NE(notes.find("ByName"), std::string::npos) << notes;
  EXPECT_NE(notes.find("Extra"), std::string::npos) << notes;
  EXPECT_NE(notes.find("Balance"), std::string::npos) << notes;
  EXPECT_EQ(
      Raw(path,
          "SELECT count(*) FROM sqlite_schema WHERE name = 'Customer.ByName'"),
      "1");
  auto db = engine_.OpenDatabase(path);
  EXPECT_EQ(db->GetTableDef("Extra").Fields[0].Type, FieldType::Long);
  EXPECT_EQ(Column(*db, "select b from Extra"), std::vector<std::string>{"x"});
  AddRow(*db, "Customer",
         {Value("X"), Value("n"), Value(), Value(), Value(), Value(1.5)});
  db->Close();
  // A second repair finds nothing more to mend and leaves the file as it
  // was: no byte changes but the header's change counters.
  auto bytes = [&] {
    std::ifstream f(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(f)),
                  std::istreambuf_iterator<char>());
    for (std::size_t at : {24u, 25u, 26u, 27u, 92u, 93u, 94u, 95u})
      if (at < b.size()) b[at] = 0;
    return b;
  };
  const std::string before = bytes();
  EXPECT_TRUE(engine_.RepairDatabase(path).Notes.empty());
  EXPECT_TRUE(bytes() == before);
}

// Indexes whose pages are well formed but whose entries are wrong: the
// check passes them, and the healthy repair still leaves every index
// exactly as its rows say.
TEST_F(MaintenanceTest, HealthyRepairMendsIndexesThatNoLongerMatchTheirRows) {
  struct Case {
    const char* name;
    const char* index;
    const char* as;
    const char* change;
  };
  const Case cases[] = {
      // Names changed that the index still lists under the old ones.
      {"stale entries", "Customer.ByName",
       "CREATE INDEX \"Customer.ByName\" ON \"Customer\" (\"CustID\")",
       "UPDATE Customer SET Name = 'Renamed ' || rowid WHERE rowid % 10 = 0"},
      // Every entry right, two of them out of the index's order (placed by
      // byte order, not by the column's case-blind one).
      {"entries out of order", "Customer.ByName",
       "CREATE INDEX \"Customer.ByName\" ON \"Customer\" (\"Name\" "
       "COLLATE BINARY)",
       "INSERT INTO Customer (CustID, Name) VALUES ('2000001', 'customer "
       "name 5x'), ('2000002', 'a first')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeDb("gearloft.mdb", 200);
    BehindTheIndex(path, c.index, c.as, c.change);
    ASSERT_EQ(Raw(path, "PRAGMA quick_check"), "ok");
    ASSERT_NE(Raw(path, "PRAGMA integrity_check"), "ok");
    RepairReport report = engine_.RepairDatabase(path);
    EXPECT_FALSE(report.Salvaged);
    EXPECT_EQ(Raw(path, "PRAGMA integrity_check"), "ok");
    std::filesystem::remove(path);
  }
}

// Stale indexes on many tables, proven piece by piece by whichever of the
// reading connections takes each piece: every one is mended.
TEST_F(MaintenanceTest, HealthyRepairMendsStaleIndexesOnEveryTable) {
  const std::string path = MakeDb("gearloft.mdb", 50);
  for (int t = 0; t < 8; ++t) {
    const std::string table = "T" + std::to_string(t);
    const std::string index = table + ".ByA";
    Raw(path, "CREATE TABLE " + table + "(a TEXT, b TEXT); CREATE INDEX \"" +
                  index + "\" ON " + table +
                  "(a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
                  "1 FROM n WHERE i < 300) INSERT INTO " +
                  table + " SELECT 'v' || i, 'w' || i FROM n");
    BehindTheIndex(path, index,
                   "CREATE INDEX \"" + index + "\" ON " + table + "(b)",
                   "UPDATE " + table + " SET a = 'x' || a WHERE rowid % 7 = 0");
  }
  ASSERT_EQ(Raw(path, "PRAGMA quick_check"), "ok");
  ASSERT_NE(Raw(path, "PRAGMA integrity_check"), "ok");
  EXPECT_FALSE(engine_.RepairDatabase(path).Salvaged);
  EXPECT_EQ(Raw(path, "PRAGMA integrity_check"), "ok");
}

// Indexes the proof cannot read (a table without a rowid, a table whose
// columns hide every name of the rowid, a partial index) are rebuilt, and
// the repair goes on.
TEST_F(MaintenanceTest, HealthyRepairRebuildsTheIndexesItCannotProve) {
  const std::string path = MakeDb("gearloft.mdb", 50);
  Raw(path,
      "CREATE TABLE W(a PRIMARY KEY, b) WITHOUT ROWID;"
      "CREATE INDEX WB ON W(b); INSERT INTO W VALUES (1, 'x'), (2, 'y');"
      "CREATE TABLE R(rowid, _rowid_, oid, v); CREATE INDEX RV ON R(v);"
      "INSERT INTO R VALUES (1, 2, 3, 'q');"
      "CREATE INDEX Part ON Customer(Name) WHERE Name > 'Customer name 4'");
  ASSERT_EQ(Raw(path, "PRAGMA quick_check"), "ok");
  RepairReport report = engine_.RepairDatabase(path);
  EXPECT_FALSE(report.Salvaged);
  EXPECT_EQ(Raw(path, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(Raw(path,
                "SELECT group_concat(name, ',') FROM (SELECT name FROM "
                "sqlite_schema WHERE name IN ('WB', 'RV', 'Part') ORDER BY "
                "name)"),
            "Part,RV,WB");
}

// The engine's index of a field's empty values is proven like the others
// over the rows its condition holds for: left as it is when it lists
// exactly those rows (its half-empty pages, which a rebuild would pack, keep
// every byte), rebuilt when rows changed behind it.
TEST_F(MaintenanceTest, HealthyRepairProvesTheIndexesOfEmptyValues) {
  const std::string index = "MSysEmpties.Customer.Source";
  const std::string index2 = "MSysEmpties.Customer.Carfax";
  auto keep = [&](const std::string& path) {
    auto db = engine_.OpenDatabase(path);
    ASSERT_TRUE(db->KeepEmptiesIndex("Customer", "Source"));
  };
  // The index's pages and the whole file, but for the header's change
  // counters.
  auto pages = [&](const std::string& path) {
    const std::string where =
        " FROM dbstat WHERE name IN ('" + index + "', '" + index2 + "')";
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)),
                      std::istreambuf_iterator<char>());
    for (std::size_t at : {24u, 25u, 26u, 27u, 92u, 93u, 94u, 95u})
      if (at < bytes.size()) bytes[at] = 0;
    return Raw(path, "SELECT group_concat(pageno), sum(unused)" + where) + ";" +
           bytes;
  };
  {
    const std::string path = MakeDb("gearloft.mdb", 3000);
    Raw(path,
        "UPDATE Customer SET Source = 'W', Carfax = 1 WHERE rowid % 5 = 0");
    keep(path);
    {
      auto db = engine_.OpenDatabase(path);
      ASSERT_TRUE(db->KeepEmptiesIndex("Customer", "Carfax"));
    }
    Raw(path, "DELETE FROM Customer WHERE rowid % 3 <> 0");
    // Values near the edge of empty, for a text field and a number field.
    Raw(path,
        "INSERT INTO Customer (CustID, Source, Carfax) VALUES ('E1', '', ''),"
        "('E2', ' ', 0), ('E3', x'', x''), ('E4', 0, 0.0), ('E5', 'a', ' ')");
    const std::string before = pages(path);
    EXPECT_FALSE(engine_.RepairDatabase(path).Salvaged);
    EXPECT_TRUE(pages(path) == before);
    std::filesystem::remove(path);
  }
  const std::string own =
      "CREATE INDEX \"" + index + "\" ON \"Customer\" (\"Source\") WHERE 0";
  for (const char* change :
       {"UPDATE Customer SET Source = 'X' WHERE rowid % 10 = 0",  // stale
        "UPDATE Customer SET Source = NULL WHERE Source = 'W'",   // missing
        "UPDATE Customer SET Source = '' WHERE Source = 'W'"}) {
    SCOPED_TRACE(change);
    const std::string path = MakeDb("gearloft.mdb", 200);
    Raw(path, "UPDATE Customer SET Source = 'W' WHERE rowid % 7 = 0");
    keep(path);
    BehindTheIndex(path, index, own, change);
    ASSERT_EQ(Raw(path, "PRAGMA quick_check"), "ok");
    ASSERT_NE(Raw(path, "PRAGMA integrity_check"), "ok");
    EXPECT_FALSE(engine_.RepairDatabase(path).Salvaged);
    EXPECT_EQ(Raw(path, "PRAGMA integrity_check"), "ok");
    std::filesystem::remove(path);
  }
}

// A unique index whose entries match their rows, two of which share a key:
// the repair takes the damaged path, which sets the second row aside.
TEST_F(MaintenanceTest, HealthyRepairFindsARepeatedUniqueKey) {
  const std::string path = MakeDb("gearloft.mdb", 200);
  BehindTheIndex(
      path, "Customer.PrimaryKey",
      "CREATE INDEX \"Customer.PrimaryKey\" ON \"Customer\" (\"CustID\")",
      "INSERT INTO Customer (CustID, Name) VALUES ('1000007', 'Twin')");
  ASSERT_EQ(Raw(path, "PRAGMA quick_check"), "ok");
  RepairReport report = engine_.RepairDatabase(path);
  EXPECT_TRUE(report.Salvaged);
  const RepairReport::TableCount* count = nullptr;
  for (const auto& t : report.Tables)
    if (t.Table == "Customer") count = &t;
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->Saved, 200);
  EXPECT_EQ(count->SetAside, 1);
  EXPECT_EQ(Raw(path, "PRAGMA integrity_check"), "ok");
}

TEST_F(MaintenanceTest, DamagedIndexPageIsRepairedWithEveryRow) {
  const std::string path = MakeDb("gearloft.mdb", 2000);
  std::string page = Raw(path,
                         "SELECT pageno FROM dbstat WHERE name = "
                         "'Customer.ByName' AND pagetype = 'leaf' "
                         "LIMIT 1 OFFSET 2");
  ASSERT_FALSE(page.empty());
  Smash(path, std::stol(page), 8, 200);
  RepairReport report = engine_.RepairDatabase(path);
  EXPECT_TRUE(report.Salvaged);
  EXPECT_EQ(Raw(path, "PRAGMA integrity_check"), "ok");
  auto db = engine_.OpenDatabase(path);
  EXPECT_EQ(CountRows(*db, "Customer"), 2000);
  EXPECT_EQ(CountRows(*db, "select Name from Customer order by Name"), 2000);
  EXPECT_EQ(db->QueryDefs().size(), 1u);
  EXPECT_EQ(db->GetTableDef("Customer").Indexes.Count(), 2u);
  db->Close();
  EXPECT_TRUE(Leftovers(dir_.Path()).empty());
}

// Damage outside every table and index: pages that nothing references any
// more, and a free list that is wrong. The check finds both, so the repair
// takes the damaged path, and every row comes through.
TEST_F(MaintenanceTest, OrphanPagesAndABrokenFreeListAreFound) {
  // Writes a four-byte big-endian number at `offset` of the file.
  auto put = [](const std::string& path, long offset, std::uint32_t v) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    const char bytes[4] = {static_cast<char>(v >> 24),
                           static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    f.write(bytes, 4);
  };
  struct Case {
    const char* name;
    std::function<void(const std::string& path, std::uint32_t trunk,
                       std::uint32_t free)>
        plant;
  };
  const Case cases[] = {
      // The header forgets its free list: its pages belong to nothing.
      {"orphan pages",
       [&](const std::string& path, std::uint32_t, std::uint32_t) {
         put(path, 32, 0);
         put(path, 36, 0);
       }},
      // The header counts more free pages than the list holds.
      {"free-list count", [&](const std::string& path, std::uint32_t,
                              std::uint32_t free) { put(path, 36, free + 5); }},
      // The first trunk page points on to a page past the end of the file.
      {"free-list trunk",
       [&](const std::string& path, std::uint32_t trunk, std::uint32_t) {
         put(path, (static_cast<long>(trunk) - 1) * 4096, 0x00FFFFFF);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeDb("gearloft.mdb", 2000);
    // A table of ours is not involved: SQLite's own scratch table, dropped,
    // leaves its pages on the free list.
    Raw(path,
        "CREATE TABLE Scratch(a); WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
        "SELECT x + 1 FROM n WHERE x < 60) INSERT INTO Scratch SELECT "
        "randomblob(3000) FROM n; DROP TABLE Scratch");
    const std::string freeCount = Raw(path, "PRAGMA freelist_count");
    ASSERT_GT(std::stol(freeCount), 10);
    const std::string trunk = [&] {
      std::ifstream f(path, std::ios::binary);
      f.seekg(32);
      unsigned char b[4] = {};
      f.read(reinterpret_cast<char*>(b), 4);
      return std::to_string((std::uint32_t{b[0]} << 24) |
                            (std::uint32_t{b[1]} << 16) |
                            (std::uint32_t{b[2]} << 8) | b[3]);
    }();
    c.plant(path, static_cast<std::uint32_t>(std::stoul(trunk)),
            static_cast<std::uint32_t>(std::stoul(freeCount)));
    EXPECT_NE(Raw(path, "PRAGMA quick_check"), "ok");
    RepairReport report = engine_.RepairDatabase(path);
    EXPECT_TRUE(report.Salvaged);
    EXPECT_EQ(Raw(path, "PRAGMA integrity_check"), "ok");
    auto db = engine_.OpenDatabase(path);
    EXPECT_EQ(CountRows(*db, "Customer"), 2000);
    EXPECT_EQ(CountRows(*db, "select Name from Customer order by Name"), 2000);
    db->Close();
    EXPECT_TRUE(Leftovers(dir_.Path()).empty());
    std::filesystem::remove(path);
  }
}

TEST_F(MaintenanceTest, UnreadableTablePageGoesToTheSalvage) {
  const std::string path = MakeDb("gearloft.mdb", 2000);
  // The fourth leaf in key order, the rows before it and the rows on it.
  const std::string leaves =
      "FROM dbstat WHERE name = 'Customer' AND pagetype = 'leaf' ORDER BY "
      "path";
  const std::string page =
      Raw(path, "SELECT pageno " + leaves + " LIMIT 1 OFFSET 3");
  ASSERT_FALSE(page.empty());
  const std::string earlier =
      Raw(path, "SELECT sum(ncell) FROM (SELECT ncell " + leaves + " LIMIT 3)");
  const std::string onPage =
      Raw(path, "SELECT ncell " + leaves + " LIMIT 1 OFFSET 3");
  // Every row as "rowid:CustID:Name", in rowid order, those on the page
  // left out.
  auto rows = [](const std::string& where) {
    return "SELECT group_concat(r, ',') FROM (SELECT rowid || ':' || CustID "
           "|| ':' || Name AS r FROM Customer " +
           where + " ORDER BY rowid)";
  };
  const std::string survivors =
      Raw(path, rows("WHERE rowid NOT IN (SELECT rowid FROM Customer ORDER BY "
                     "rowid LIMIT " +
                     onPage + " OFFSET " + earlier + ")"));
  Smash(path, std::stol(page), 0, 4096);
  EXPECT_ERROR_HAS(CountRows(*engine_.OpenDatabase(path), "Customer"),
                   "damaged");
  RepairReport report = engine_.RepairDatabase(path);
  EXPECT_TRUE(report.Salvaged);
  // Exactly the rows of the destroyed page are lost, counted as lost (the
  // table's indexes name them); every other row comes back unchanged.
  const std::int64_t lost = std::stoll(onPage);
  const RepairReport::TableCount* count = nullptr;
  for (const auto& t : report.Tables)
    if (t.Table == "Customer") count = &t;
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->Saved, 2000 - lost);
  EXPECT_EQ(count->Lost, lost);
  EXPECT_EQ(count->SetAside, 0);
  EXPECT_EQ(Raw(path, rows("")), survivors);
  auto db = engine_.OpenDatabase(path);
  EXPECT_EQ(CountRows(*db, "Customer"), 2000 - lost);
}

// Schema text in a file is data: a repair never runs it. The file's own
// definition of MSysQueries carries an ATTACH that would make a file, and
// triggers and a view wait for the repair's writes. Whichever way the repair
// goes (the healthy file mended in place, a readable damaged file copied, an
// unreadable one salvaged from its pages), no file appears, every row stays
// and the views and triggers are gone.
TEST_F(MaintenanceTest, SchemaTextOfTheFileIsNeverRun) {
  enum class Damage { None, IndexPage, TablePage };
  for (Damage damage : {Damage::None, Damage::IndexPage, Damage::TablePage}) {
    SCOPED_TRACE(damage == Damage::None        ? "healthy"
                 : damage == Damage::IndexPage ? "readable damage"
                                               : "unreadable damage");
    TestFolder dir;
    const std::string path = dir / "gearloft.mdb";
    const std::string planted = dir / "planted.db";
    {
      auto db = engine_.CreateDatabase(path, kLocaleGeneral);
      db->AppendTableDef(CustomerDef());
      engine_.BeginTrans();
      for (int i = 0; i < 2000; ++i)
        AddRow(*db, "Customer",
               {Value(std::to_string(1000000 + i)),
                Value("Name " + std::to_string(i))});
      engine_.CommitTrans();
      db->Close();
    }
    Raw(path,
        "CREATE TABLE Extra(a INTEGER);"
        "CREATE TRIGGER wipe AFTER INSERT ON MSysTables BEGIN DELETE FROM "
        "Customer; END;"
        "CREATE VIEW v AS SELECT * FROM Customer;"
        "PRAGMA writable_schema=ON;"
        "UPDATE sqlite_schema SET sql = sql || '; ATTACH ''" +
            planted +
            "'' AS e; CREATE TABLE e.x(z)' WHERE name = 'MSysQueries';"
            "PRAGMA writable_schema=OFF;");
    long lostRows = 0;
    if (damage != Damage::None) {
      const std::string page = Raw(
          path, std::string("SELECT pageno, ncell FROM dbstat WHERE name = ") +
                    (damage == Damage::IndexPage ? "'Customer.ByName'"
                                                 : "'Customer'") +
                    " AND pagetype = 'leaf' LIMIT 1 OFFSET 2");
      ASSERT_FALSE(page.empty());
      if (damage == Damage::TablePage)
        lostRows = std::stol(page.substr(page.find('|') + 1));
      Smash(path, std::stol(page), damage == Damage::IndexPage ? 8 : 0,
            damage == Damage::IndexPage ? 200 : 4096);
    }
    RepairReport report = engine_.RepairDatabase(path);
    EXPECT_FALSE(std::filesystem::exists(planted));
    EXPECT_EQ(report.Salvaged, damage != Damage::None);
    EXPECT_EQ(Raw(path,
                  "SELECT count(*) FROM sqlite_schema WHERE type IN ('view', "
                  "'trigger')"),
              "0");
    if (damage != Damage::None) {  // a rebuilt file has the engine's text
      EXPECT_EQ(Raw(path,
                    "SELECT sql FROM sqlite_schema WHERE name = "
                    "'MSysQueries'"),
                "CREATE TABLE MSysQueries(Ordinal INTEGER PRIMARY KEY, Name "
                "TEXT NOT NULL, SQL TEXT NOT NULL)");
    }
    auto db = engine_.OpenDatabase(path);
    EXPECT_EQ(CountRows(*db, "Customer"), 2000 - lostRows);
    EXPECT_EQ(db->GetTableDef("Extra").Fields.Count(), 1u);
    db->Close();
  }
}

// A salvage keeps the damaged original beside the database, under the first
// free name of "<base>.DMG", "<base>.D00" ..., and never deletes one.
TEST_F(MaintenanceTest, SalvageKeepsTheDamagedOriginal) {
  const std::string path = MakeDb("gearloft.mdb", 2000);
  const std::string page = Raw(path,
                               "SELECT pageno FROM dbstat WHERE name = "
                               "'Customer' AND pagetype = 'leaf' LIMIT 1");
  ASSERT_FALSE(page.empty());
  std::ofstream(dir_ / "GEARLOFT.dmg") << "an older damaged copy";
  Smash(path, std::stol(page), 0, 4096);
  std::ifstream in(path, std::ios::binary);
  const std::string damaged((std::istreambuf_iterator<char>(in)), {});
  RepairReport report = engine_.RepairDatabase(path);
  EXPECT_TRUE(report.Salvaged);
  EXPECT_EQ(report.DamagedCopy, dir_ / "gearloft.D00");
  std::ifstream kept(dir_ / "gearloft.D00", std::ios::binary);
  EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(kept)), {}) ==
              damaged);
  std::ifstream older(dir_ / "GEARLOFT.dmg");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(older)), {}),
            "an older damaged copy");
  EXPECT_TRUE(Leftovers(dir_.Path()).empty());
}

}  // namespace
}  // namespace glf::engine
