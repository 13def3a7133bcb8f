// A genuine file into the structure of one kind of database, built in the
// private folder beside `dst` (new_file.h):
//   1. the genuine file imported as it is into a scratch file there;
//   2. the template copied to the new file (or written from the schema),
//      its sample rows deleted in one transaction;
//   3. the record copier from the scratch file into the new file;
//   4. the new file put in place as `dst`, the private folder with the
//      scratch file removed.
#include "convert/import_kind.h"

#include "engine/engine.h"
#include "jet/new_file.h"
#include "platform/error.h"
#include "platform/files.h"
#include "schema/templates.h"

namespace glf::convert {
namespace {

void DeleteEveryRow(engine::DBEngine& dbe, engine::Database& db) {
  dbe.BeginTrans();
  try {
    for (const engine::TableDef& t : db.TableDefs()) {
      auto rs = db.OpenTable(t.Name);
      for (; !rs->Eof(); rs->MoveNext()) rs->Delete();
      rs->Close();
    }
    dbe.CommitTrans();
  } catch (...) {
    dbe.Rollback();
    throw;
  }
}

}  // namespace

KindImportReport ImportJetFileAs(
    const std::string& src, const std::string& dst, schema::Kind kind,
    const std::string& templatePath, const jet::ImportOptions& options,
    const std::function<platform::ProgressFn()>& copyProgress) {
  platform::FileSystem& fs =
      options.fs ? *options.fs : platform::PosixFileSystem();
  jet::NewFile made(fs, dst);
  const std::string scratch = made.Beside("import.mdb");
  KindImportReport report;
  report.import = jet::ImportJetFile(src, scratch, options);
  {
    engine::DBEngine dbe(fs);
    if (templatePath.empty()) {
      schema::WriteTemplate(dbe, kind, made.path());
    } else {
      platform::CopyFile(fs, templatePath, made.path());
    }
    auto target = dbe.OpenDatabase(made.path());
    auto source = dbe.OpenDatabase(scratch, engine::OpenMode::Shared, true);
    try {
      DeleteEveryRow(dbe, *target);
      convert::CopyHooks hooks;
      if (copyProgress) hooks.progress = copyProgress();
      report.copy = convert::CopyAllTables(dbe, *source, *target, hooks);
    } catch (...) {
      source->Close();
      target->Close();
      throw;  // `made` removes what was built
    }
    source->Close();
    target->Close();
  }
  made.PutInPlace();
  return report;
}

}  // namespace glf::convert
