// A genuine file into the structure of one kind of database:
//   1. the genuine file imported as it is into the scratch file
//      "<dst>.import" (which must not exist: it is this run's);
//   2. the template copied to `dst` (or written from the schema), its sample
//      rows deleted in one transaction;
//   3. the record copier from the scratch file into `dst`;
//   4. the scratch file removed.
#include "jet/import_kind.h"

#include "engine/engine.h"
#include "platform/error.h"
#include "platform/files.h"
#include "schema/templates.h"

namespace glf::jet {
namespace {

void RemoveQuietly(const std::string& path) {
  try {
    if (platform::FileExists(platform::PosixFileSystem(), path)) platform::DeleteFile(platform::PosixFileSystem(), path);
  } catch (const glf::Error&) {
  }
}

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
    const std::string& templatePath, const ImportOptions& options,
    const std::function<platform::ProgressFn()>& copyProgress) {
  if (platform::FileExists(platform::PosixFileSystem(), dst))
    throw glf::Error("Database '" + dst + "' already exists.", 3204);
  const std::string scratch = dst + ".import";
  KindImportReport report;
  report.import = ImportJetFile(src, scratch, options);
  bool made = false;
  try {
    engine::DBEngine dbe;
    if (templatePath.empty()) {
      schema::WriteTemplate(dbe, kind, dst);
    } else {
      platform::CopyFile(platform::PosixFileSystem(), templatePath, dst);
    }
    made = true;
    auto target = dbe.OpenDatabase(dst);
    auto source = dbe.OpenDatabase(scratch, engine::OpenMode::Shared, true);
    try {
      DeleteEveryRow(dbe, *target);
      convert::CopyHooks hooks;
      if (copyProgress) hooks.progress = copyProgress();
      report.copy = convert::CopyAllTables(dbe, *source, *target, hooks);
    } catch (...) {
      source->Close();
      target->Close();
      throw;
    }
    source->Close();
    target->Close();
  } catch (...) {
    RemoveQuietly(scratch);
    if (made) RemoveQuietly(dst);
    throw;
  }
  RemoveQuietly(scratch);
  return report;
}

}  // namespace glf::jet
