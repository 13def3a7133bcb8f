/*
 * Tests that FoldName upper-cases letters of each script its table covers, copies invalid UTF-8
 * bytes unchanged, and that NamesEqual, which compares ASCII bytes directly and folds only the
 * rest, agrees with the fold.
 */
#include "platform/names.h"

#include <gtest/gtest.h>

#include <string>

namespace glf::platform {
namespace {

TEST(NamesTest, FoldsLettersOfEveryScriptWindowsNamesUse) {
  struct Case {
    const char* name;
    const char* folded;
  } cases[] = {
      {"Customer", "CUSTOMER"},
      {"w_orders.mdb", "W_ORDERS.MDB"},
      {"Müller Straße", "MÜLLER STRAßE"},  // ß has no one-letter capital
      {"žluťoučký", "ŽLUŤOUČKÝ"},
      {"ÿœš", "ŸŒŠ"},
      {"ĳ ı ŀ", "Ĳ ı Ŀ"},
      {"αβγ ς ώ", "ΑΒΓ Σ Ώ"},
      {"ключ ё", "КЛЮЧ Ё"},
      {"ａｂｃ", "ＡＢＣ"},
      {"1-2_3 #", "1-2_3 #"},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldName(c.name), c.folded) << c.name;
}

TEST(NamesTest, KeepsBytesThatAreNotUtf8) {
  const std::string broken = "a\xC3(b\xFF\xE2\x82";
  // Only the ASCII letters change; wherever Decode returns 0, FoldName copies that one byte and
  // retries at the next.
  EXPECT_EQ(FoldName(broken), "A\xC3(B\xFF\xE2\x82");
}

TEST(NamesTest, EqualityFollowsTheFold) {
  EXPECT_TRUE(NamesEqual("Gearloft.MDB", "gearloft.mdb"));
  // ß folds to itself, so the remainder after "Gr" differs from "ÖSSE"; the names are unequal.
  EXPECT_FALSE(NamesEqual("Größe", "GRÖSSE"));
  EXPECT_TRUE(NamesEqual("Größe", "GRÖßE"));
  EXPECT_TRUE(NamesEqual("Ärger", "ärger"));
  EXPECT_FALSE(NamesEqual("Kunde", "Kunden"));
  EXPECT_FALSE(NamesEqual("Kunde", "Kund"));
  EXPECT_FALSE(NamesEqual("Kundé", "Kunde"));
  EXPECT_TRUE(NamesEqual("", ""));
}

}  // namespace
}  // namespace glf::platform
