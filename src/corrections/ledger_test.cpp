// The change ledger: its line format, the identity of rows with and without
// a primary key, deleted records in full, and a ledger that cannot be
// written.
#include "corrections/ledger.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "corrections/install.h"
#include "corrections/test_support.h"
#include "platform/files.h"
#include "platform/test_folder.h"
#include "repair/install.h"

namespace glf::corrections::testing {
namespace {

using engine::FieldType;
using engine::Value;

class LedgerTest : public CorrectionsTest {
 protected:
  LedgerTest() {
    engine::DBEngine engine;
    auto db = engine.CreateDatabase(Path("x.mdb"), engine::kLocaleGeneral);
    engine::TableDef cust;
    cust.Name = "Cust";
    cust.Fields.Append({"Name", FieldType::Text, 20, 0, true});
    cust.Fields.Append({"Id", FieldType::Long});
    cust.Fields.Append({"Since", FieldType::DateTime});
    cust.Indexes.Append({"Key", "-Id", true});
    db->AppendTableDef(cust);
    engine::TableDef parts;
    parts.Name = "Parts";
    parts.Fields.Append({"PartNo", FieldType::Text, 10, 0, true});
    parts.Fields.Append({"Qty", FieldType::Single});
    parts.Fields.Append({"Notes", FieldType::Memo, 0, 0, true});
    parts.Fields.Append({"Pic", FieldType::LongBinary});
    db->AppendTableDef(parts);
    db->Execute("INSERT INTO Cust (Name, Id, Since) VALUES (Null, 7, ?)",
                {Value::Date(45000.25)});
    db->Execute("INSERT INTO Parts (PartNo, Qty, Notes) VALUES ('P1', 2.5, ?)",
                {Value("two\tlines\r\n")});
    db->Close();
  }

  // Edits the first row of `table` in `x.mdb` (setting `field` to `value`)
  // or deletes it, through Changes.
  void Change(const std::string& table, const std::string& field,
              const Value& value, bool remove = false) {
    auto db = form.engine().OpenDatabase(Path("x.mdb"));
    auto rs = db->OpenRecordset("Select * from " + table);
    {
      Changes changes(form, corrections.ledger(), Path("X.MDB"), table,
                      IdentityFields(*db, table));
      if (remove) {
        changes.Delete(*rs, field);
      } else {
        const Value before = rs->Get(field);
        rs->Edit();
        rs->Set(field, value);
        changes.Update(*rs, {{field, before}});
      }
      changes.Commit();
    }
    rs->Close();
    db->Close();
  }
};

TEST_F(LedgerTest, LinesNameTheRowAndEscapeTheValues) {
  Change("Cust", "Name", Value("a\\b\tc\r\nd"));
  Change("Cust", "Id", Value(8));  // the identity shows the key after
  Change("Parts", "Qty", Value(0));
  Change("Parts", "PartNo", Value(), true);
  const std::string text = platform::ReadTextFile(platform::PosixFileSystem(), Path(kLedgerName));
  EXPECT_EQ(text.rfind("2026-12-11 19:30:15\tx.mdb\tCust\tId=7\tName\tNULL\t"
                       "a\\\\b\\tc\\r\\nd\r\n",
                       0),
            0u)
      << text;
  EXPECT_EQ(Ledger(),
            (std::vector<std::string>{
                "x.mdb\tCust\tId=7\tName\tNULL\ta\\\\b\\tc\\r\\nd",
                "x.mdb\tCust\tId=8\tId\t7\t8",
                "x.mdb\tParts\tPartNo=P1\tQty=0\tQty\t2.5\t0",
                "x.mdb\tParts\tPartNo=P1\tQty=0\tPartNo\tP1\t<deleted>"
                "\tPartNo=P1\tQty=0\tNotes=two\\tlines\\r\\n\tPic=NULL",
            }));
  EXPECT_EQ(IdentityFields(*form.engine().OpenDatabase(Path("x.mdb")), "cust"),
            std::vector<std::string>{"Id"});
}

TEST_F(LedgerTest, UnchangedFieldsWriteNoLine) {
  Change("Cust", "Id", Value(7));
  EXPECT_TRUE(Ledger().empty());
}

TEST_F(LedgerTest, UnwritableLedgerIsReportedOnceAndChangesGoOn) {
  ASSERT_EQ(::mkdir(Path(kLedgerName).c_str(), 0700), 0);
  Change("Cust", "Name", Value("A"));
  Change("Cust", "Name", Value("B"));
  EXPECT_EQ(Rows("x.mdb", "Select Name from Cust"),
            std::vector<std::string>{"B"});
  const auto log = ErrorLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(
      log[0].rfind("Unable to write the change ledger repair-changes.log: ", 0),
      0u)
      << log[0];
}

// Within one repair command the ledger's failure is reported once, however
// many correction runs meet it (an archive pass runs one per archive); the
// next repair command reports it again.
TEST_F(LedgerTest, UnwritableLedgerIsReportedOncePerRepairCommand) {
  ASSERT_EQ(::mkdir(Path(kLedgerName).c_str(), 0700), 0);
  Install(form);
  repair::Install(form);
  for (const char* name : {"a.arc", "b.arc"}) Make(schema::Kind::WOrders, name);
  auto archivePass = [&] {
    for (const char* name : {"a.arc", "b.arc"})
      Exec(name, "INSERT INTO Tasks (OrderNumber) VALUES ('1001')");
    ui.Expect("Repair and compacting complete on all 2 archive files.",
              shell::MsgIcon::Information);
    form.Option_Click(shell::ControlId::optOther);
    form.txtOther_Change("*.arc");
    form.cmdRepair_Click();
    ui.Verify();
  };
  archivePass();
  auto unwritable = [&] {
    const auto log = ErrorLog();
    return std::count_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("Unable to write the change ledger repair-changes.log: ",
                     0) == 0;
    });
  };
  EXPECT_EQ(unwritable(), 1);
  EXPECT_EQ(Rows("b.arc", "SELECT TaskDescription FROM Tasks"),
            std::vector<std::string>{"?"});
  archivePass();
  EXPECT_EQ(unwritable(), 2);
}

// A link planted under the ledger's name, to a file outside or to nothing,
// is never written through: reported once like any unwritable ledger.
TEST_F(LedgerTest, LinkUnderTheLedgersNameIsNeverFollowed) {
  platform::testing::TestFolder outside;
  const std::string target = outside / "target";
  platform::WriteTextFile(platform::PosixFileSystem(), target, "outside");
  ASSERT_EQ(::symlink(target.c_str(), Path(kLedgerName).c_str()), 0);
  Change("Cust", "Name", Value("A"));
  ASSERT_EQ(ErrorLog().size(), 1u);
  EXPECT_NE(ErrorLog()[0].find("is a symbolic link, which is never followed"),
            std::string::npos)
      << ErrorLog()[0];
  ::unlink(target.c_str());
  Change("Cust", "Name", Value("B"));
  EXPECT_FALSE(platform::FileExists(platform::PosixFileSystem(), target));
  EXPECT_EQ(Rows("x.mdb", "Select Name from Cust"),
            std::vector<std::string>{"B"});
}

}  // namespace
}  // namespace glf::corrections::testing
