/*
 * Table-driven tests of ParseOptions for words, flags, action values and usage errors, and of
 * OptionForName.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

namespace glf::cli {
namespace {

TEST(OptionsTest, WordsFormTheCommandLine) {
  // One row per argument list, with the fields it must produce.
  struct Case {
    std::vector<std::string> args;
    std::string commandLine;
    std::string data;
    Answer answer;
    bool noPause;
    std::string repair, reset;
  } cases[] = {
      {{"--data", "/x", "1111"}, "1111", "/x", Answer::Ask, false, "", ""},
      {{"--data", "/x", "1111", "/SQ"},
       "1111 /SQ",
       "/x",
       Answer::Ask,
       false,
       "",
       ""},
      {{"1010", "--yes", "/sq", "--no-pause"},
       "1010 /sq",
       "",
       Answer::Yes,
       true,
       "",
       ""},
      {{"--no", "--repair", "OLD.ARC"},
       "",
       "",
       Answer::No,
       false,
       "OLD.ARC",
       ""},
      {{"--reset-queries", "gearloft.mdb", "TEST"},
       "TEST",
       "",
       Answer::Ask,
       false,
       "",
       "gearloft.mdb"},
      {{"--", "--yes", "x"}, "--yes x", "", Answer::Ask, false, "", ""},
      {{}, "", "", Answer::Ask, false, "", ""},
  };
  for (const Case& c : cases) {
    // A fresh Options per row, so the expected defaults are really checked.
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions(c.args, &o, &error)) << error;
    EXPECT_EQ(o.commandLine, c.commandLine);
    EXPECT_EQ(o.dataFolder, c.data);
    EXPECT_EQ(o.answer, c.answer);
    EXPECT_EQ(o.noPause, c.noPause);
    EXPECT_EQ(o.repairName, c.repair);
    EXPECT_EQ(o.resetName, c.reset);
    // No row passes --progress, so it must stay false.
    EXPECT_FALSE(o.progress);
  }
  Options o;
  std::string error;
  // --progress between words must not split the command line.
  ASSERT_TRUE(ParseOptions({"1111", "--progress", "/X"}, &o, &error)) << error;
  EXPECT_TRUE(o.progress);
  EXPECT_EQ(o.commandLine, "1111 /X");
}

TEST(OptionsTest, ConvertAndUpdate) {
  for (const char* to : {"32", "16", "archives", "jet"}) {
    Options o;
    std::string error;
    // --yes after the value checks that the value lambda consumed only one argument.
    ASSERT_TRUE(ParseOptions({"--convert", to, "--yes"}, &o, &error)) << error;
    EXPECT_EQ(o.convert, to);
  }
  for (const char* which : {"mileage", "sources"}) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions({"--update", which}, &o, &error)) << error;
    EXPECT_EQ(o.update, which);
  }
}

TEST(OptionsTest, UsageErrors) {
  // The list holds a missing value, an empty value, an unknown value, --yes with --no, two
  // actions, and each --preview rule.
  const std::vector<std::vector<std::string>> bad = {
      {"--data"},
      {"--yes", "--no"},
      {"--repair", "a.mdb", "--reset-queries", "b.mdb"},
      {"--frobnicate"},
      {"--repair", ""},
      {"--convert", "64"},
      {"--convert"},
      {"--update", "colours"},
      {"--convert", "32", "--update", "mileage"},
      {"--convert", "16", "--repair", "gearloft.mdb"},
      // A preview needs a mask with a database in it, or --repair, and
      // nothing else to do.
      {"--preview"},
      {"--preview", "0000"},
      {"--preview", "11x1"},
      {"--preview", "/X"},
      {"--preview", "--convert", "32"},
      {"--preview", "--update", "mileage"},
      {"--preview", "--reset-queries", "gearloft.mdb"},
      {"--preview", "--press-f1", "1111"},
  };
  for (const auto& args : bad) {
    Options o;
    std::string error;
    // args[0] names the failing row in the message.
    EXPECT_FALSE(ParseOptions(args, &o, &error)) << args[0];
    // Every failure must also give a message.
    EXPECT_FALSE(error.empty());
  }
}

TEST(OptionsTest, PreviewTakesAMaskOrARepairName) {
  Options o;
  std::string error;
  // The mask comes after --data's value; "/X" after it is accepted and kept.
  ASSERT_TRUE(
      ParseOptions({"--preview", "--data", "/x", "0101", "/X"}, &o, &error))
      << error;
  EXPECT_TRUE(o.preview);
  EXPECT_EQ(o.commandLine, "0101 /X");
  // Reset because ParseOptions appends to an existing commandLine.
  o = Options();
  // A pattern name with --repair needs no mask.
  ASSERT_TRUE(ParseOptions({"--preview", "--repair", "*.arc"}, &o, &error))
      << error;
  EXPECT_TRUE(o.preview);
  EXPECT_EQ(o.repairName, "*.arc");
}

TEST(OptionsTest, DatabaseNamesSelectTheirOption) {
  using shell::ControlId;
  // Matching ignores case.
  EXPECT_EQ(OptionForName("GEARLOFT.MDB"), ControlId::optGearloft);
  EXPECT_EQ(OptionForName("MgmtData.mdb"), ControlId::optMgmtData);
  EXPECT_EQ(OptionForName("shopdata.MDB"), ControlId::optShopData);
  EXPECT_EQ(OptionForName("w_orders.mdb"), ControlId::optWOrders);
  EXPECT_EQ(OptionForName("*.arc"), ControlId::optOther);
  // A known base name with another extension is not a database: optOther.
  EXPECT_EQ(OptionForName("gearloft.bak"), ControlId::optOther);
}

}  // namespace
}  // namespace glf::cli
