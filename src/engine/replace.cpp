// The last steps of a repair that rebuilt a database into a new file:
//   1. The damaged original is kept beside the database under a name of its
//      own ("<base>.DMG", else "<base>.D00" to "<base>.D99"): a second name
//      for the same file where the file system has links, else a copy; the
//      folder is synced. It is never deleted.
//   2. The utility's one swap (platform/swap.h) without a note: the
//      database goes aside ("<name>.damaged-tmp"), the new file takes its
//      name (the old one goes back when that fails); the folder is synced
//      after each rename. Then the aside name is removed. A stop between the
//      two renames is undone by the next open (FinishInterruptedSalvage puts
//      the aside file back).
#include <cerrno>
#include <vector>

#include "engine/internal/connection.h"
#include "platform/files.h"
#include "platform/swap.h"

namespace glf::engine::detail {
namespace {

// "<folder>/<base>.<ext>" for the database `file` ("gearloft.mdb" ->
// "gearloft.DMG"); the base is the name before its last dot.
std::string NameWith(const std::string& file, const std::string& ext) {
  const std::string folder = platform::FolderOf(file);
  std::string name = platform::FileNameOf(file);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return folder + name + "." + ext;
}

void CopyThrough(platform::FileSystem& fs, const std::string& from,
                 const std::string& to) {
  auto in = fs.Open(from, platform::FileSystem::Mode::Read);
  auto out = fs.Open(to, platform::FileSystem::Mode::CreateNew);
  try {
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t at = 0;;) {
      std::size_t n = in->ReadAt(at, buffer.data(), buffer.size());
      if (n == 0) break;
      out->WriteAt(at, buffer.data(), n);
      at += n;
    }
    out->Sync();
  } catch (...) {
    out.reset();
    DeleteQuietly(fs, to);
    throw;
  }
}

}  // namespace

std::string KeepDamagedOriginal(platform::FileSystem& fs,
                                const std::string& file) {
  std::vector<std::string> names{NameWith(file, "DMG")};
  for (int i = 0; i < 100; ++i)
    names.push_back(NameWith(
        file, std::string("D") + char('0' + i / 10) + char('0' + i % 10)));
  for (const std::string& name : names) {
    // Names compare without regard to case, as on the shop's platform.
    if (platform::FileExists(fs, name) || platform::FolderExists(fs, name))
      continue;
    try {
      fs.Link(file, name);
    } catch (const glf::Error& e) {
      if (e.SystemCode() == EEXIST) continue;
      // No links on this file system (or none across it): a copy.
      if (e.SystemCode() != EPERM && e.SystemCode() != EXDEV &&
          e.SystemCode() != ENOTSUP && e.SystemCode() != EMLINK &&
          e.SystemCode() != ENOSYS)
        throw;
      CopyThrough(fs, file, name);
    }
    fs.SyncFolder(platform::FolderOf(name));
    return name;
  }
  throw glf::Error("The damaged database '" + file +
                   "' cannot be kept beside it: the names " + names.front() +
                   " to " + names.back() + " are all taken.");
}

std::string ReplaceWithRebuilt(platform::FileSystem& fs,
                               const std::string& file,
                               const std::string& rebuilt) {
  SyncFileThrough(fs, rebuilt);
  const std::string kept = KeepDamagedOriginal(fs, file);
  // The utility's one swap, without a note: the aside name tells the next
  // open what to do (FinishInterruptedSalvage).
  platform::SwapPlan plan;
  plan.folder = platform::FolderOf(file);
  plan.names.database = platform::FileNameOf(file);
  plan.names.kept = plan.names.database + kAsideSuffix;
  plan.names.replacement = platform::FileNameOf(rebuilt);
  const platform::SwapOutcome out = platform::Swap(fs, plan);
  if (!out.swapped) {
    throw glf::Error(out.intact ? out.error
                                : out.error +
                                      " The damaged original is kept "
                                      "as " +
                                      kept + ".");
  }
  // The new file is in place. The aside name is one more name of the kept
  // original; a failure to remove it is mended by the next open.
  try {
    fs.Delete(file + kAsideSuffix);
    fs.SyncFolder(platform::FolderOf(file));
  } catch (const glf::Error&) {
  }
  return kept;
}

}  // namespace glf::engine::detail
