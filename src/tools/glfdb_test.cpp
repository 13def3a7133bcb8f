// End-to-end tests of the glfdb tool: each test runs the built program.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/test_folder.h"

namespace {

using glf::platform::FileExists;
using glf::platform::ReadTextFile;
using glf::platform::WriteTextFile;
using glf::platform::testing::TestFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Holds the exit code of one run (-1 when the child did not exit normally) and the full text of
// its stdout and stderr. Lines splits stdout at newlines without a trailing empty line, so
// "a\nb\n" gives two lines.
struct Result {
  int code = -1;
  std::string out, err;
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

class Glfdb : public ::testing::Test {
 protected:
  // Forks and execs the built program at GLFDB_PATH, sends its stdout and stderr to files in the
  // test folder, waits for it, then reads both files back. The arguments are copied because execv
  // takes writable char pointers, and the argument list ends with nullptr as execv requires.
  Result Run(const std::vector<std::string>& args) {
    std::string outPath = dir_ / "stdout.txt", errPath = dir_ / "stderr.txt";
    std::vector<char*> argv;
    std::string program = GLFDB_PATH;
    std::vector<std::string> copies(args);
    argv.push_back(program.data());
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      // This runs in the child only. Both files are truncated on each run, so output from an
      // earlier run never mixes into this one.
      int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execv(program.c_str(), argv.data());
      // This line runs only when execv fails. Exit code 127 then matches no expectation of 0, 1 or
      // 2.
      _exit(127);
    }
    Result r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1 rather than an exit status.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadTextFile(glf::platform::PosixFileSystem(), outPath);
    r.err = ReadTextFile(glf::platform::PosixFileSystem(), errPath);
    return r;
  }
  // Names a file inside the test's own folder, so each test starts with no databases.
  std::string Path(const std::string& name) { return dir_ / name; }

  // A 32-bit database with a Customer table and a few rows.
  std::string MakeCustomers() {
    std::string db = Path("gearloft.mdb");
    EXPECT_EQ(Run({"create", db}).code, 0);
    // The seven fields cover the spec forms: the default Text size, an explicit size of 30, a Memo
    // with :Z, and fixed types. CustID then gets the primary key that the duplicate-key test
    // relies on.
    Result r = Run({"define", db, "Customer", "CustID:Long", "Name:Text:30",
                    "Notes:Memo:Z", "Since:Date/Time", "Active:Boolean",
                    "Balance:Currency", "Rate:Double"});
    EXPECT_EQ(r.code, 0) << r.err;
    r = Run({"index", db, "Customer", "PrimaryKey", "CustID", "primary"});
    EXPECT_EQ(r.code, 0) << r.err;
    return db;
  }

  TestFolder dir_;
};

// Each malformed command line must exit with 2 and mention usage on stderr.
TEST_F(Glfdb, UsageErrorsExitWithTwo) {
  std::string db = Path("x.mdb");
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{}},
      {{"frobnicate", db}},
      {{"create"}},
      {{"create", db, "--format", "8"}},
      {{"create", db, "--size", "16"}},
      {{"describe", db, "extra"}},
      {{"query", db}},
      {{"define", db, "Customer"}},
      {{"define", db, "Customer", "CustID"}},
      {{"define", db, "Customer", "CustID:Nonsense"}},
      {{"index", db, "Customer", "PrimaryKey", "CustID", "secondary"}},
      {{"compact", db}},
      {{"build", "customers", db}},
      {{"build", "gearloft"}},
      {{"templates"}},
      {{"templates", "a", "b"}},
      {{"ledger"}},
      {{"ledger", "list", db}},
      {{"ledger", "undo", db}},  // neither --run nor --since
      {{"ledger", "undo", db, "--run", "r", "--since", "2026-01-01"}},
      {{"ledger", "show", db, "--run"}},
      {{"ledger", "show", db, "--force"}},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(c.args);
    EXPECT_THAT(r.err, HasSubstr("usage")) << ::testing::PrintToString(c.args);
  }
  // No case may create x.mdb, not even create with a bad --format.
  EXPECT_FALSE(FileExists(glf::platform::PosixFileSystem(), db));
  Result help = Run({"help"});
  EXPECT_EQ(help.code, 0);
  // Help exits with 0 and must show each verb as "glfdb VERB " followed by a space, so the verb
  // appears as a whole word.
  for (const char* verb :
       {"create", "describe", "query", "exec", "define", "index", "check",
        "repair", "compact", "build", "templates"}) {
    EXPECT_THAT(help.out, HasSubstr(std::string("glfdb ") + verb + " "));
  }
}

TEST_F(Glfdb, FailuresExitWithOneAndTheDescription) {
  std::string missing = Path("missing.mdb");
  Result r = Run({"query", missing, "SELECT * FROM Customer"});
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.err, HasSubstr("missing.mdb"));
  // Nothing reaches stdout when opening fails.
  EXPECT_EQ(r.out, "");

  std::string db = MakeCustomers();
  // Creating over the existing file, querying an unknown table, inserting a duplicate key and
  // redefining Customer all exit with 1.
  EXPECT_EQ(Run({"create", db}).code, 1);
  r = Run({"query", db, "SELECT * FROM Nowhere"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err, "");
  EXPECT_EQ(Run({"exec", db, "INSERT INTO Customer (CustID) VALUES (1)"}).code,
            0);
  r = Run({"exec", db, "INSERT INTO Customer (CustID) VALUES (1)"});
  EXPECT_EQ(r.code, 1) << "a duplicate primary key was accepted";
  EXPECT_EQ(Run({"define", db, "Customer", "X:Long"}).code, 1);
}

TEST_F(Glfdb, CreateDefineIndexAndDescribe) {
  std::string db16 = Path("DBF1_16.mdb");
  ASSERT_EQ(Run({"create", db16, "--format", "16"}).code, 0);
  // A fresh 16-bit file describes as its format line alone, since it has no tables or queries.
  EXPECT_THAT(Run({"describe", db16}).Lines(), ElementsAre("format\t16"));

  std::string db = MakeCustomers();
  Result r = Run({"describe", db});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = r.Lines();
  // The ten lines are the format, the table, seven fields and one index.
  ASSERT_EQ(lines.size(), 10u) << r.out;
  EXPECT_EQ(lines[0], "format\t32");
  EXPECT_EQ(lines[1], "table\tCustomer");
  EXPECT_THAT(lines[2], StartsWith("field\tCustomer\t1\tCustID\t4\t"));
  // Name is type 10 with size 30, attributes 2 and zero length off. The other field lines are
  // checked only by their prefix or ending.
  EXPECT_EQ(lines[3], "field\tCustomer\t2\tName\t10\t30\t2\t0");
  EXPECT_THAT(lines[4], StartsWith("field\tCustomer\t3\tNotes\t12\t"));
  // The final 1 on Notes comes from the :Z in its spec.
  EXPECT_THAT(lines[4], ::testing::EndsWith("\t1"));
  EXPECT_THAT(lines[5], StartsWith("field\tCustomer\t4\tSince\t8\t"));
  EXPECT_THAT(lines[6], StartsWith("field\tCustomer\t5\tActive\t1\t"));
  EXPECT_THAT(lines[9], StartsWith("index\tCustomer\tPrimaryKey\t"));
  // The index line ends with its field list and a Primary flag of 1.
  EXPECT_THAT(lines[9], ::testing::MatchesRegex(".*CustID\t1"));
}

TEST_F(Glfdb, ExecAndQueryPrintValues) {
  std::string db = MakeCustomers();
  // Exec prints the number of affected rows, here 1. The Name holds a real tab character, and the
  // date uses a #...# literal.
  Result r = Run({"exec", db,
                  "INSERT INTO Customer (CustID, Name, Since, Active, Balance, "
                  "Rate) VALUES (1, 'Ann\tLee', #01/02/2024 13:14:15#, True, "
                  "12.5, 0.25)"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "1\n");
  ASSERT_EQ(Run({"exec", db, "INSERT INTO Customer (CustID) VALUES (2)"}).code,
            0);
  // Both rows match, so the output is 2.
  r = Run({"exec", db, "UPDATE Customer SET Rate = 2 WHERE CustID > 0"});
  EXPECT_EQ(r.out, "2\n");
  // The text "NULL" is not Null, a backslash is not an escape, the empty
  // text is not Null, and a Double keeps every digit it needs.
  ASSERT_EQ(Run({"exec", db,
                 "INSERT INTO Customer (CustID, Name, Notes, Rate) VALUES (3, "
                 "'NULL', 'C:\\t\\x', 0.30000000000000004)"})
                .code,
            0);
  ASSERT_EQ(Run({"exec", db,
                 "INSERT INTO Customer (CustID, Name, Notes) VALUES (4, '\\N', "
                 "'')"})
                .code,
            0);

  r = Run({"query", db,
           "SELECT CustID, Name, Notes, Since, Active, Balance, Rate FROM "
           "Customer ORDER BY CustID"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Query output writes a tab as backslash-t, a backslash as two backslashes and Null as
  // backslash-N. Dates appear as year-month-day and the updated Rate as 2. The empty Notes of row
  // 4 shows as nothing between two tabs.
  EXPECT_THAT(
      r.Lines(),
      ElementsAre("CustID\tName\tNotes\tSince\tActive\tBalance\tRate",
                  "1\tAnn\\tLee\t\\N\t2024-01-02 13:14:15\tTrue\t12.5\t2",
                  "2\t\\N\t\\N\t\\N\t\\N\t\\N\t2",
                  "3\tNULL\tC:\\\\t\\\\x\t\\N\t\\N\t\\N\t0.30000000000000004",
                  "4\t\\\\N\t\t\\N\t\\N\t\\N\t\\N"));
}

// Support staff's summaries: Count, Sum, Min, Max, Avg with Group By,
// Having and aliases; Nulls are skipped, an aggregate of no value is Null.
TEST_F(Glfdb, QuerySummaries) {
  std::string db = MakeCustomers();
  // The five rows hold two names that differ only in case, Null Balances in rows 3 and 5, a Null
  // Name in row 4 and a Null Active in row 5.
  for (const char* values : {"(1, 'Ann', 10, True)", "(2, 'ann', 2.5, False)",
                             "(3, 'Bo', NULL, "
                             "True)",
                             "(4, NULL, 4, True)", "(5, 'Cy', NULL, NULL)"}) {
    ASSERT_EQ(Run({"exec", db,
                   std::string("INSERT INTO Customer (CustID, Name, Balance, "
                               "Active) VALUES ") +
                       values})
                  .code,
              0);
  }
  Result r = Run({"query", db,
                  "SELECT Count(*), Count(Balance) AS Paid, Sum(Balance), "
                  "Min(Balance), Max(Name), Avg(Balance) FROM Customer"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Unaliased columns are named Expr1000 upward, skipping the aliased column. Count(*) is 5 and
  // Count(Balance) is 3. Sum is 10 + 2.5 + 4 = 16.5 and Avg is 16.5 / 3 = 5.5.
  EXPECT_THAT(r.Lines(),
              ElementsAre("Expr1000\tPaid\tExpr1001\tExpr1002\tExpr1003\t"
                          "Expr1004",
                          "5\t3\t16.5\t2.5\tCy\t5.5"));
  r = Run({"query", db,
           "select Name, Count(*) as N, Sum(Balance) as Total from Customer "
           "where CustID < 5 group by Name having Count(*) >= 1 order by "
           "Count(*) desc, Name"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Row 5 is excluded by the WHERE clause. Ann and ann group together, giving a count of 2 and a
  // total of 12.5. Of the groups with a count of 1, the Null name sorts before Bo.
  EXPECT_THAT(r.Lines(), ElementsAre("Name\tN\tTotal", "Ann\t2\t12.5",
                                     "\\N\t1\t4", "Bo\t1\t\\N"));
  r = Run(
      {"query", db, "SELECT Sum(Balance) FROM Customer WHERE CustID > 100"});
  // A Sum over no rows is Null, not 0.
  EXPECT_THAT(r.Lines(), ElementsAre("Expr1000", "\\N"));
  // A bare Name next to an aggregate, with no GROUP BY, is rejected with exit code 1.
  r = Run({"query", db, "SELECT Name, Count(*) FROM Customer"});
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.err, HasSubstr("does not include the specified expression "
                               "'Name' as part of an aggregate function."));
}

// Statements that once crashed the tool or gave wrong rows: nesting too
// deep, and text positions beyond any text.
TEST_F(Glfdb, HostileQueriesFailCleanly) {
  std::string db = MakeCustomers();
  ASSERT_EQ(Run({"exec", db,
                 "INSERT INTO Customer (CustID, Name) VALUES (1, 'Anna')"})
                .code,
            0);
  // The 20000 nested parentheses must end in the nesting error, not a crash.
  const std::string deep =
      std::string(20000, '(') + "CustID = 1" + std::string(20000, ')');
  Result r = Run({"query", db, "SELECT * FROM Customer WHERE " + deep});
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.err, HasSubstr("Syntax error (nested too deeply) in query "
                               "expression"));
  // The positions 2^32-1 and 2^31 count as beyond the text. Mid gives an empty text and Left gives
  // all of 'Anna', so neither condition holds and no row returns.
  r = Run({"query", db,
           "SELECT CustID FROM Customer WHERE Mid(Name, 4294967295, 1) = "
           "'a' OR Left(Name, 2147483648) <> 'Anna'"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "CustID\n");
  r = Run({"query", db,
           "SELECT CustID FROM Customer WHERE Left(Name, 2147483648) = "
           "'Anna'"});
  // The same oversized Left length matches the whole name, so row 1 is found.
  EXPECT_EQ(r.out, "CustID\n1\n");
  // A start of 0 is an invalid argument, not an empty result.
  r = Run({"query", db, "SELECT * FROM Customer WHERE Mid(Name, 0) = 'a'"});
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.err, HasSubstr("Invalid procedure call or argument."));
}

TEST_F(Glfdb, CheckRepairAndCompact) {
  std::string db = MakeCustomers();
  ASSERT_EQ(Run({"exec", db,
                 "INSERT INTO Customer (CustID, Name) VALUES (7, "
                 "'Bo')"})
                .code,
            0);
  Result r = Run({"check", db});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "ok\n");

  r = Run({"repair", db});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.Lines(), ::testing::Contains("ok"));

  std::string copy = Path("GLF-TEMP.MDB");
  r = Run({"compact", db, copy});
  EXPECT_EQ(r.code, 0) << r.err;
  // The compacted copy must describe the same as the original and hold the same rows.
  EXPECT_EQ(Run({"describe", copy}).out, Run({"describe", db}).out);
  EXPECT_EQ(Run({"query", copy, "SELECT CustID, Name FROM Customer"}).out,
            "CustID\tName\n7\tBo\n");
  // A second compact onto the now-existing copy fails with exit code 1.
  EXPECT_EQ(Run({"compact", db, copy}).code, 1);

  // A file that is not a database fails the check.
  std::string junk = Path("junk.mdb");
  WriteTextFile(glf::platform::PosixFileSystem(), junk, std::string(8192, 'x'));
  // A file of 8192 'x' bytes opens as no database, so check exits with 1 and writes to stderr.
  r = Run({"check", junk});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err, "");
}

// A page overwritten in the middle of a table's data: the catalog still
// opens, so only the integrity check finds it.
TEST_F(Glfdb, CheckFindsADamagedPage) {
  std::string db = Path("notes.mdb");
  ASSERT_EQ(Run({"create", db}).code, 0);
  ASSERT_EQ(Run({"define", db, "Notes", "Id:Long", "Body:Memo"}).code, 0);
  Result r = Run({"exec", db,
                  "INSERT INTO Notes (Id, Body) VALUES (1, '" +
                      std::string(30000, 'x') + "')"});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(Run({"check", db}).out, "ok\n");

  std::string bytes = ReadTextFile(glf::platform::PosixFileSystem(), db);
  // Bytes 16 and 17 are read as the big-endian page size, as in the SQLite file header. The file
  // must hold at least four pages.
  std::size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) |
                         static_cast<unsigned char>(bytes[17]);
  ASSERT_GE(bytes.size(), 4 * pageSize);
  // The last page belongs to the long text written last.
  bytes.replace(bytes.size() - pageSize, pageSize, pageSize, '\xff');
  WriteTextFile(glf::platform::PosixFileSystem(), db, bytes);

  r = Run({"check", db});
  EXPECT_EQ(r.code, 1);
  // Check now fails with exit code 1, prints nothing on stdout and names a page on stderr.
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("page"));

  // The repair salvages the table and reports it; the file is sound again.
  r = Run({"repair", db});
  EXPECT_EQ(r.code, 0) << r.err;
  ASSERT_FALSE(r.Lines().empty());
  // The first line must be the Notes salvage line; only the shape of its counts is checked, not
  // their values.
  EXPECT_THAT(r.Lines()[0],
              ::testing::MatchesRegex("Notes\tsaved\t[0-9]+\tset aside\t[0-9]+"
                                      "\tlost\t[0-9]+"));
  EXPECT_EQ(Run({"check", db}).out, "ok\n");
}

}  // namespace
