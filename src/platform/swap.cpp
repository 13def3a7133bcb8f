// The crash-safe swap and its recovery (see swap.h for the steps).
#include "platform/swap.h"

#include <cerrno>

#include "platform/error.h"
#include "platform/files.h"

namespace glf::platform {
namespace {

// Runs `body`; false with its description in `error` when it raises.
template <typename F>
bool Attempt(F&& body, std::string* error = nullptr) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

void Tell(const SwapPlan& plan, SwapStep step) {
  if (plan.onStep) plan.onStep(step);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A normal file under exactly this name (a twin in other case is not it).
bool HoldsFile(FileSystem& fs, const std::string& path) {
  return fs.Status(path).file();
}

// Renames under `held` when it is the caller's lock on `from`; with `raw`
// (the engine's replace) straight through the file system.
void Move(FileSystem& fs, const std::string& from, const std::string& to,
          const DatabaseLock* held, bool raw = false) {
  if (raw) {
    fs.Rename(from, to);
    fs.SyncFolder(FolderOf(to));
  } else if (held && held->HoldsExclusively(from)) {
    RenameHeldFile(fs, from, to, *held);
  } else {
    RenameFile(fs, from, to);
  }
}

// Step 2's fallback: a complete, synced copy under the kept name (through
// the copy name), then the database deleted.
bool CopyAside(FileSystem& fs, const SwapPlan& plan, std::string* error) {
  const std::string database = plan.folder + plan.names.database;
  const std::string kept = plan.folder + plan.names.kept;
  const std::string copy = plan.folder + plan.copyAside;
  if (fs.Status(copy).exists()) Attempt([&] { DeleteFile(fs, copy); });
  if (!Attempt([&] { CopyFile(fs, database, copy); }, error) ||
      !Attempt([&] { RenameFile(fs, copy, kept); }, error)) {
    Attempt([&] { DeleteFile(fs, copy); });
    return false;
  }
  return Attempt(
      [&] {
        if (plan.databaseLock) {
          DeleteHeldFile(fs, database, *plan.databaseLock);
        } else {
          DeleteFile(fs, database);
        }
      },
      error);
}

}  // namespace

std::string SwapNoteText(const SwapNames& names) {
  std::string text = names.database + "\r\n" + names.kept + "\r\n" +
                     names.replacement + "\r\n";
  for (const std::string& line : names.extra) text += line + "\r\n";
  return text;
}

SwapOutcome Swap(FileSystem& fs, const SwapPlan& plan) {
  SwapOutcome out;
  const std::string database = plan.folder + plan.names.database;
  const std::string kept = plan.folder + plan.names.kept;
  const std::string replacement = plan.folder + plan.names.replacement;
  const std::string note = plan.note.empty() ? "" : plan.folder + plan.note;

  // 1. No note, no swap.
  if (!note.empty()) {
    try {
      WriteNewTextFile(fs, note, SwapNoteText(plan.names));
      SyncFolder(fs, plan.folder);
    } catch (const Error& e) {
      out.error = e.Description();
      // A partly written note goes; a link planted under its name stays.
      if (e.SystemCode() != ELOOP) Attempt([&] { DeleteFile(fs, note); });
      return out;
    }
  }
  out.noted = true;
  Tell(plan, SwapStep::Noted);

  // 2. The old file to its kept name.
  const bool raw = plan.databaseLock == nullptr;
  std::string moveError;
  bool aside = Attempt(
      [&] { Move(fs, database, kept, plan.databaseLock, raw); }, &moveError);
  if (!aside && !plan.copyAside.empty() && HoldsFile(fs, database)) {
    std::string copyError;
    if (CopyAside(fs, plan, &copyError)) {
      aside = true;
      out.copied = true;
    } else {
      moveError += "  " + copyError;
    }
  }
  if (aside) Tell(plan, SwapStep::MovedAside);
  if (!aside) out.error = moveError;

  // 3. The new file in. When the old file could not be moved its name is
  // still taken, unless it went missing meanwhile.
  if (aside || !fs.Status(database).exists()) {
    std::string inError;
    if (Attempt(
            [&] { Move(fs, replacement, database, plan.replacementLock, raw); },
            &inError)) {
      out.swapped = true;
      Tell(plan, SwapStep::Swapped);
    } else {
      out.error = inError;
      if (aside) {
        std::string undoError;
        if (!Attempt([&] { Move(fs, kept, database, nullptr, raw); },
                     &undoError)) {
          out.error += "  The old file could not be put back under " +
                       plan.names.database + " (" + undoError +
                       "); it is under " + plan.names.kept + ".";
        }
      }
    }
  }

  // 4. The owner's finish, then the note, once the name holds a file.
  out.intact = HoldsFile(fs, database);
  if (plan.finish) Attempt([&] { plan.finish(out.swapped); });
  if (out.intact) {
    if (!note.empty()) Attempt([&] { DeleteFile(fs, note); });
  } else if (out.error.empty()) {
    out.error = "No file is under the name " + plan.names.database + ".";
  }
  Tell(plan, SwapStep::Finished);
  return out;
}

RecoveryOutcome RecoverSwap(FileSystem& fs, const SwapRecovery& r,
                            const DatabaseLock& owner) {
  RecoveryOutcome out;
  const std::string note = r.folder + r.note;
  const FileInfo info = fs.Status(note);
  if (!info.exists()) return out;
  out.found = true;
  if (!info.file()) {
    out.problem = "The swap note " + r.note +
                  (info.kind == FileInfo::Kind::Link
                       ? " is a symbolic link, which is never followed"
                       : " is not a normal file") +
                  "; nothing was renamed.";
    return out;
  }
  std::string text;
  if (!Attempt([&] { text = ReadTextFile(fs, note, Links::Refuse); },
               &out.problem)) {
    out.problem = "The swap note " + r.note + " could not be read (" +
                  out.problem + "); nothing was renamed.";
    return out;
  }
  const std::vector<std::string> lines = Lines(text);
  // An empty note was being written when the run stopped: the renames
  // start only after it is on disk, so nothing was renamed.
  if (lines.empty() || (lines.size() == 1 && lines[0].empty())) {
    if (Attempt([&] { DeleteFile(fs, note); }, &out.problem)) {
      out.problem.clear();
      out.completed = true;
    }
    return out;
  }
  SwapNames names;
  names.database = lines[0];
  names.kept = lines.size() > 1 ? lines[1] : "";
  names.replacement = lines.size() > 2 ? lines[2] : r.defaultReplacement;
  for (std::size_t i = 3; i < lines.size(); ++i)
    names.extra.push_back(lines[i]);
  std::string why;
  if (!IsBareName(names.database) || !IsBareName(names.kept) ||
      !IsBareName(names.replacement)) {
    why = "it names a file outside its folder";
  } else if (r.check && !r.check(names, &why)) {
    if (why.empty()) why = "its contents are not a swap's";
  }
  if (!why.empty()) {
    out.problem = "The swap note " + r.note + " was refused (" + why +
                  "); nothing was renamed.";
    return out;
  }

  if (!r.copyAside.empty() && fs.Status(r.folder + r.copyAside).exists())
    Attempt([&] { DeleteFile(fs, r.folder + r.copyAside); });
  const std::string database = r.folder + names.database;
  const std::string kept = r.folder + names.kept;
  const std::string replacement = r.folder + names.replacement;
  bool swapped = false;
  std::string error;
  if (!HoldsFile(fs, database)) {
    if (HoldsFile(fs, replacement)) {
      swapped =
          Attempt([&] { Move(fs, replacement, database, &owner); }, &error);
    } else if (HoldsFile(fs, kept)) {
      Attempt([&] { RenameFile(fs, kept, database); }, &error);
    }
  } else {
    // The database's name holds a file: the new one when the new file has
    // gone and the old one is kept, else the old one.
    swapped = !HoldsFile(fs, replacement) && HoldsFile(fs, kept);
  }
  if (!HoldsFile(fs, database)) {
    out.problem = "The interrupted swap of " + names.database +
                  " could not be completed or undone" +
                  (error.empty() ? "" : " (" + error + ")") + "; its note " +
                  r.note + " stays.";
    return out;
  }
  if (r.finish) Attempt([&] { r.finish(names, swapped); });
  if (Attempt([&] { DeleteFile(fs, note); }, &error)) {
    out.completed = true;
  } else {
    out.problem =
        "The swap note " + r.note + " could not be removed (" + error + ").";
  }
  return out;
}

}  // namespace glf::platform
