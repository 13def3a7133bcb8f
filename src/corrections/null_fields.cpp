// The null-field pass of one (table, field) pair, through the main window's
// Data control Data1:
//   1. Data1 opens the database; the field's type comes from the table's
//      definition, and the engine keeps its index of the field's empty
//      values (made once, with one pass over the table, for a database that
//      does not have it yet; for healthy data it is empty).
//   2. With the unique flag on an Integer or Single field, a record set in
//      descending order of the field gives the highest value: the fresh
//      values are highest + 1, + 2 ... (1, 2 ... when every value is
//      empty). An empty table has nothing to fill. A unique Text or Memo
//      field draws random identifiers and needs no highest value.
//   3. A record set selects the empty records (Null, then zero-length
//      texts) in ascending order of the field, through that index: the walk
//      fills or deletes them and reads nothing else, whatever the table's
//      size. When the table or field is missing, the record set of the
//      whole table in that order raises the error the line names.
//   4. A random identifier that a unique index already holds is drawn again
//      (a bounded number of times).
//   5. Data1 is released however the pass ends; any error ends the pass
//      with its line in the error log.
#include <cmath>
#include <optional>

#include "corrections/common.h"
#include "corrections/corrections.h"
#include "platform/names.h"

namespace glf::corrections {

using engine::FieldType;
using engine::Value;

namespace {

// Draws of one record's identifier before the pass gives up.
constexpr int kMaxDraws = 100;

// A random whole number from 1111110 to 9999998 in plain decimal.
std::string RandomIdentifier(platform::Random& random) {
  const double r = random.Next();
  return std::to_string(
      static_cast<std::int64_t>(std::floor(8888889.0 * r + 1111110.0)));
}

// Takes Data1 off its database when the pass ends, however it ends.
class Release {
 public:
  explicit Release(engine::DataControl& control) : control_(control) {}
  ~Release() {
    try {
      control_.Close();
    } catch (...) {
    }
    control_.DatabaseName.clear();
    control_.RecordSource.clear();
  }
  Release(const Release&) = delete;
  Release& operator=(const Release&) = delete;

 private:
  engine::DataControl& control_;
};

// The type of `field` of `table` as the table's definition gives it; none
// when the table or the field is missing.
std::optional<FieldType> TypeOf(engine::Database& db, const std::string& table,
                                const std::string& field) {
  try {
    for (const engine::FieldDef& f : db.GetTableDef(table).Fields)
      if (platform::NamesEqual(f.Name, field)) return f.Type;
  } catch (const glf::Error&) {
  }
  return std::nullopt;
}

}  // namespace

void Corrections::FixNullField(const std::string& database,
                               const std::string& table,
                               const std::string& field, bool unique,
                               const std::string& defaultText) {
  engine::DataControl& data = form_.Data1;
  lastPass_ = PassStats();
  struct Report {
    Corrections& c;
    const std::string& table;
    const std::string& field;
    ~Report() {
      if (c.onPass) c.onPass(table, field, c.lastPass_);
    }
  } report{*this, table, field};
  Release release(data);
  try {
    const std::string path = detail::DbPath(form_, database);
    data.DatabaseName = path;
    data.RecordSource.clear();
    data.Refresh();
    engine::Database& db = *data.database();
    const std::optional<FieldType> known = TypeOf(db, table, field);
    if (known) {
      try {
        db.KeepEmptiesIndex(table, field);
      } catch (const glf::Error&) {
        // Without its index (the file busy with another writer, a full
        // disk) the walk reads the same records, only through the table.
      }
    }

    double fresh = 0;  // the next value of a unique Integer or Single field
    if (unique && (!known || *known == FieldType::Integer ||
                   *known == FieldType::Single)) {
      data.RecordSource =
          "Select " + field + " from " + table + " order by " + field + " Desc";
      data.RefreshRecordset();
      engine::Recordset& top = *data.recordset();
      const FieldType type = top.Field(0).Type;
      if (type == FieldType::Integer || type == FieldType::Single) {
        if (top.Eof()) return;  // no records: nothing to fill
        ++lastPass_.recordsRead;
        const Value highest = top.Get(0);
        fresh = highest.IsEmpty() ? 1 : highest.AsDouble() + 1;
        if (type == FieldType::Single)
          fresh = static_cast<double>(static_cast<float>(fresh));
      }
    }

    // Every field of the walked records, so that the ledger can name them
    // (and keep a deleted record whole).
    data.RecordSource =
        "Select * from " + table +
        (known ? " where " + engine::EmptyCondition(field, *known) : "") +
        " order by " + field;
    data.RefreshRecordset();
    engine::Recordset& rs = *data.recordset();
    const int index = rs.FieldIndex(field);
    const std::string name = rs.Field(index).Name;
    const FieldType type = rs.Field(index).Type;
    // The ledger names the table as the database spells it.
    Changes changes(form_, ledger_, *data.database(),
                    data.database()->GetTableDef(table).Name,
                    IdentityFields(*data.database(), table));
    for (; !rs.Eof(); rs.MoveNext()) {
      ++lastPass_.recordsRead;
      const Value old = rs.Get(index);
      if (!old.IsEmpty()) break;
      ++lastPass_.emptyFound;
      ++run_.NullFixCount;
      if (defaultText == "DELETE") {
        changes.Delete(rs, name);
        continue;
      }
      rs.Edit();
      switch (type) {
        case FieldType::Integer:
        case FieldType::Single:
          rs.Set(index, Value(unique ? fresh : 0.0));
          if (unique) {
            fresh += 1;
            if (type == FieldType::Single)
              fresh = static_cast<double>(static_cast<float>(fresh));
          }
          break;
        case FieldType::Long:
        case FieldType::Currency:
        case FieldType::Double:
          rs.Set(index, Value(0));
          break;
        case FieldType::DateTime:
          rs.Set(index, Value("01/01/70"));
          break;
        case FieldType::Text:
        case FieldType::Memo:
          if (!unique) {
            rs.Set(index, Value(defaultText));
            break;
          }
          for (int draw = 1;; ++draw) {
            rs.Set(index, Value(RandomIdentifier(form_.random())));
            try {
              changes.Update(rs, {{name, old}});
              break;
            } catch (const glf::Error& e) {
              if (e.EngineCode() != kErrDuplicateKey || draw == kMaxDraws)
                throw;
            }
          }
          continue;
        default:  // Boolean, Byte, Long Binary: saved unchanged
          break;
      }
      changes.Update(rs, {{name, old}});
    }
    changes.Commit();
  } catch (const std::exception& e) {
    form_.WriteErrorLog("Unable to perform null data correction for Table: " +
                        table + " Field: " + field + ".  Error: " + e.what());
  }
}

}  // namespace glf::corrections
