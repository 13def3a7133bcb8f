// Marketing-source verification: both routines walk the customers in table
// order and store the normalised code; VerifySources only where a code is
// missing or one character long, VerifySourceField wherever the stored code
// differs from the normalised one (trimmed, padded to four with "~").
#include "corrections/sources.h"

#include "base/text.h"
#include "corrections/common.h"
#include "corrections/corrections.h"
#include "format/data_format.h"

namespace glf::corrections {

using engine::Value;

namespace {

// The customer records' codes with the fields that identify them.
std::string SourceSelect(const std::vector<std::string>& identity) {
  return "Select " + detail::FieldList({"Source"}, identity) + " from Customer";
}

}  // namespace

void Corrections::VerifySources() {
  // A database that does not open, or has no marketing source yet, is left
  // alone without a word.
  std::shared_ptr<engine::Database> opened;
  try {
    opened = form_.engine().OpenDatabase(form_.WorkPath("gearloft.mdb"));
  } catch (const std::exception&) {
    return;
  }
  engine::ScopedDatabase db(std::move(opened));
  if (!format::FieldExists(*db, "Ver", "Source")) return;
  std::int64_t count = 0;
  try {
    std::vector<std::string> identity = IdentityFields(*db, "Customer");
    auto rs = db->OpenRecordset(SourceSelect(identity));
    Changes changes(form_, ledger_, *db, "Customer", std::move(identity),
                    &count);
    form_.DoEvents();
    const int sourceAt = rs->FieldIndex("Source");
    for (; !rs->Eof(); rs->MoveNext()) {
      const Value& source = rs->Get(sourceAt);
      std::string code = "~~~0";
      bool changed = true;
      if (!source.IsEmpty()) {
        const std::string* text = source.IfText();
        code = base::TrimSpaces(text ? *text : source.AsText());
        changed = false;
      }
      if (base::Utf8Length(code) == 1) {
        code = "~~~" + code;
        changed = true;
      }
      if (!changed) continue;
      Value before = source;  // the row's value, kept for the ledger
      rs->Edit();
      rs->Set(sourceAt, code);
      changes.Update(*rs, {{"Source", std::move(before)}});
    }
    changes.Commit();
  } catch (const std::exception& e) {
    form_.WriteErrorLog(std::string("VerifySources ") + e.what());
  }
  if (count > 0)
    form_.WriteErrorLog(std::to_string(count) +
                        " source records repaired successfully.");
}

void Corrections::VerifySourceField() {
  std::int64_t count = 0;
  try {
    const std::string path = form_.WorkPath("gearloft.mdb");
    engine::ScopedDatabase db(form_.engine().OpenDatabase(path));
    std::vector<std::string> identity = IdentityFields(*db, "Customer");
    auto rs = db->OpenRecordset(SourceSelect(identity));
    Changes changes(form_, ledger_, *db, "Customer", std::move(identity),
                    &count);
    const int sourceAt = rs->FieldIndex("Source");
    for (; !rs->Eof(); rs->MoveNext()) {
      const Value& source = rs->Get(sourceAt);
      std::string code = "~~~0";
      bool padded = true;
      if (!source.IsEmpty()) {
        const std::string* text = source.IfText();
        code = base::TrimSpaces(text ? *text : source.AsText());
        const std::size_t length = base::Utf8Length(code);
        padded = length < 4;
        if (padded) code = std::string(4 - length, '~') + code;
      }
      // Saving the code it already holds would change nothing.
      if (const std::string* text = source.IfText(); text && *text == code)
        continue;
      Value before = source;  // the row's value, kept for the ledger
      rs->Edit();
      rs->Set(sourceAt, code);
      changes.Update(*rs, {{"Source", std::move(before)}}, padded);
    }
    changes.Commit();
  } catch (const std::exception& e) {
    form_.WriteErrorLog(std::string("VerifySourceField ") + e.what());
  }
  if (count > 0)
    form_.WriteErrorLog(std::to_string(count) +
                        " customer record source fields were updated.");
}

void VerifySources(shell::MainForm& form) { Corrections(form).VerifySources(); }

void VerifySourceField(shell::MainForm& form) {
  Corrections(form).VerifySourceField();
}

}  // namespace glf::corrections
