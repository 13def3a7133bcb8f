// Every verb of glfdb, each a function of its own file in this folder;
// verb_table.cpp lists them with their names and usage lines. A verb gets
// the arguments after its name (see VerbFunction in verbs.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace glf::tools {

using VerbArgs = std::vector<std::string>;

// engine_verbs.cpp: the engine from outside.
int CreateVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
int DescribeVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
int QueryVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
int ExecVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
int DefineVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
int IndexVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
int CheckVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
int RepairVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
int CompactVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
// schema_verbs.cpp: the schema's builder and templates.
int BuildVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
int TemplatesVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
// sample/sample_verb.cpp: the sample shop generator.
int SampleVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
// registry_verb.cpp: the settings table by the utility's own rules.
int RegistryVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
// ledger_verb.cpp: the change ledger, its listing and its undo.
int LedgerVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);
// import_jet_verb.cpp: a genuine Jet file brought into a new file.
int ImportJetVerb(const VerbArgs& args, std::ostream& out, std::ostream& err);

}  // namespace glf::tools
