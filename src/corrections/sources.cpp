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
  if (!format::FieldExists(form_.engine(), form_.WorkPath("gearloft.mdb"),
                           "Ver", "Source"))
    return;
  std::int64_t count = 0;
  try {
    const std::string path = form_.WorkPath("Gearloft.mdb");
    engine::ScopedDatabase db(form_.engine().OpenDatabase(path));
    std::vector<std::string> identity = IdentityFields(*db, "Customer");
    auto rs = db->OpenRecordset(SourceSelect(identity));
    Changes changes(form_, ledger_, *db, "Customer", std::move(identity),
                    &count);
    form_.DoEvents();
    const int sourceAt = rs->FieldIndex("Source");
    for (; !rs->Eof(); rs->MoveNext()) {
      const Value source = rs->Get(sourceAt);
      std::string code = "~~~0";
      bool changed = true;
      if (!source.IsEmpty()) {
        code = base::TrimSpaces(source.AsText());
        changed = false;
      }
      if (base::Utf8Length(code) == 1) {
        code = "~~~" + code;
        changed = true;
      }
      if (!changed) continue;
      rs->Edit();
      rs->Set(sourceAt, code);
      changes.Update(*rs, {{"Source", source}});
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
      const Value source = rs->Get(sourceAt);
      std::string code = "~~~0";
      bool padded = true;
      if (!source.IsEmpty()) {
        code = base::TrimSpaces(source.AsText());
        const std::size_t length = base::Utf8Length(code);
        padded = length < 4;
        if (padded) code = std::string(4 - length, '~') + code;
      }
      // Saving the code it already holds would change nothing.
      if (const std::string* text = source.IfText(); text && *text == code)
        continue;
      rs->Edit();
      rs->Set(sourceAt, code);
      changes.Update(*rs, {{"Source", source}}, padded);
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
