// Numbers are read and written the same way whatever the process locale: the
// window sets LC_NUMERIC from the environment, so every conversion runs here
// under a locale whose decimal mark is a comma. The locale is the installed
// de_DE.UTF-8 or, when that is missing, one built with localedef; when
// neither can be had the tests fail rather than pass without a comma locale.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/value.h"
#include "format/data_format.h"
#include "platform/test_folder.h"
#include "schema/templates.h"

namespace glf {
namespace {

using engine::FieldType;
using engine::Value;

// Runs a program with its arguments (no shell); true when it exits 0.
bool RunProgram(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

bool CommaIsTheDecimalMark() {
  const std::lconv* conv = std::localeconv();
  return conv && std::string(conv->decimal_point) == ",";
}

class CommaLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
      // Not installed: build it into the test folder (needs the locale
      // sources of the "locales" package, see scripts/setup.sh).
      const std::string dir = folder_.Path() + "locales";
      ASSERT_TRUE(RunProgram({"mkdir", "-p", dir}));
      RunProgram(
          {"localedef", "-i", "de_DE", "-f", "UTF-8", dir + "/de_DE.UTF-8"});
      ::setenv("LOCPATH", dir.c_str(), 1);
      ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
          << "no comma-decimal locale: de_DE.UTF-8 is neither installed nor "
             "buildable with localedef";
    }
    ASSERT_TRUE(CommaIsTheDecimalMark());
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
  }

  platform::testing::TestFolder folder_;
};

TEST_F(CommaLocaleTest, ValuesReadAndWriteAPoint) {
  EXPECT_DOUBLE_EQ(Value("1.5").AsDouble(), 1.5);
  EXPECT_DOUBLE_EQ(Value(" -2.25E1 ").AsDouble(), -22.5);
  EXPECT_EQ(Value("1234567890123456789").AsInt(), 1234567890123456789LL);
  EXPECT_THROW(Value("1,5").AsDouble(), Error);
  EXPECT_EQ(Value(12.75).AsText(), "12.75");
  EXPECT_EQ(Value(1e20).AsText(), "1E+20");
  EXPECT_EQ(Value::CurrencyUnits(127505).AsText(), "12.7505");
  EXPECT_EQ(engine::CoerceToField(Value("12.75"), FieldType::Currency, 8, false,
                                  "T.Price")
                .AsCurrencyUnits(),
            127500);
  EXPECT_DOUBLE_EQ(
      engine::CoerceToField(Value("0.1"), FieldType::Single, 4, false, "T.Rate")
          .AsDouble(),
      0.1);
  EXPECT_EQ(
      engine::CoerceToField(Value(2.5), FieldType::Text, 10, false, "T.Note")
          .AsText(),
      "2.5");
}

TEST_F(CommaLocaleTest, StatementsAndStoredValuesKeepTheirFractions) {
  engine::DBEngine engine;
  auto db = engine.CreateDatabase(folder_.Path() + "prices.mdb",
                                  engine::kLocaleGeneral);
  engine::TableDef t;
  t.Name = "Price";
  t.Fields.Append({"Amount", FieldType::Currency, 8, engine::kFixedField});
  t.Fields.Append({"Rate", FieldType::Double, 8, engine::kFixedField});
  t.Fields.Append({"Note", FieldType::Text, 20, engine::kVariableField});
  db->AppendTableDef(t);
  db->Execute("INSERT INTO Price VALUES (12.75, '1.5', 0.25)");
  auto rs = db->OpenRecordset("SELECT * FROM Price WHERE Rate > 1.25");
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Get("Amount").AsCurrencyUnits(), 127500);
  EXPECT_DOUBLE_EQ(rs->Get("Rate").AsDouble(), 1.5);
  EXPECT_EQ(rs->Get("Note").AsText(), "0.25");
}

TEST_F(CommaLocaleTest, DataFormatAndTemplateNumbersReadAPoint) {
  EXPECT_DOUBLE_EQ(format::Val(" 3.25 kg"), 3.25);
  EXPECT_DOUBLE_EQ(format::Val("1,5"), 1);
  schema::Table table{"Part",
                      {{"Price", FieldType::Currency, 8, engine::kFixedField},
                       {"Weight", FieldType::Double, 8, engine::kFixedField}},
                      {}};
  const schema::SampleTable samples{"Part", "Price|Weight", {"12.75|0.5"}};
  const std::vector<Value> row = schema::SampleRowValues(table, samples, 0);
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[0].AsCurrencyUnits(), 127500);
  EXPECT_DOUBLE_EQ(row[1].AsDouble(), 0.5);
}

}  // namespace
}  // namespace glf
