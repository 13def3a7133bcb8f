// The one list of glfdb's verbs: name, usage line and function.
#include "tools/sample/sample.h"
#include "tools/verb_list.h"
#include "tools/verbs.h"

namespace glf::tools {

// The table is a function-local static, built once on the first call and alive for the rest of the
// program; its entries are kept in alphabetical order by name, and the sample verb's usage line
// comes from sample::kSampleUsage rather than a literal here.
const std::vector<Verb>& VerbTable() {
  static const std::vector<Verb> verbs = {
      {"build", "gearloft|mgmtdata|shopdata|w_orders PATH", BuildVerb},
      {"check", "PATH", CheckVerb},
      {"compact", "SRC DST [--progress]", CompactVerb},
      {"create", "PATH [--format 16|32]", CreateVerb},
      {"define", "PATH TABLE FIELD:TYPE[:SIZE][:Z] ...", DefineVerb},
      {"describe", "PATH", DescribeVerb},
      {"exec", "PATH SQL", ExecVerb},
      {"import-jet",
       "SRC DST [--format 16|32] [--kind gearloft|mgmtdata|shopdata|w_orders "
       "[--template FILE]] [--progress]",
       ImportJetVerb},
      {"index", "PATH TABLE NAME FIELDLIST [primary]", IndexVerb},
      {"ledger",
       "show DIR [--run RUN | --since TIME] [--database NAME] [--table T] | "
       "undo DIR (--run RUN | --since TIME) [--database NAME] [--table T] "
       "[--dry-run] [--force]",
       LedgerVerb},
      {"query", "PATH SQL", QueryVerb},
      {"registry", "get DB NAME | put DB NAME VALUE", RegistryVerb},
      {"repair", "PATH [--progress]", RepairVerb},
      {"sample", sample::kSampleUsage, SampleVerb},
      {"templates", "DIR [--force]", TemplatesVerb},
  };
  // Callers get a reference to the single static vector, so every lookup sees the same entries
  // without copying them.
  return verbs;
}

}  // namespace glf::tools
