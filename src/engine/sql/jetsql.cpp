// Jet SQL dialect translator: the entry points. A statement is lexed
// (lexer.cpp), parsed into a tree (parser.cpp) and rendered as SQLite text
// with bound values (render.cpp); the plans call the SQLite functions of
// functions.cpp.
#include "engine/sql/jetsql.h"

#include "base/text.h"
#include "engine/sql/lexer.h"
#include "engine/sql/tree.h"

namespace glf::engine::sql {

bool TableShape::NoCase(int field) const {
  const auto i = static_cast<std::size_t>(field);
  if (i < noCase.size()) return noCase[i];
  const FieldType t = fields.at(i).Type;
  return t == FieldType::Text || t == FieldType::Memo;
}

SelectPlan ParseSelect(const std::string& text, const SchemaLookup& schema,
                       const std::vector<Value>& callerParams) {
  return RenderSelect(ParseSelectTree(text, schema, callerParams));
}

ModifyPlan ParseModify(const std::string& text, const SchemaLookup& schema,
                       const std::vector<Value>& callerParams) {
  return RenderModify(ParseModifyTree(text, schema, callerParams));
}

bool LooksLikeSelect(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' ||
                             text[i] == '\r' || text[i] == '\n'))
    ++i;
  if (base::AsciiUpper(text.substr(i, 6)) != "SELECT") return false;
  return i + 6 == text.size() ||
         !IsWordChar(static_cast<unsigned char>(text[i + 6]));
}

}  // namespace glf::engine::sql
