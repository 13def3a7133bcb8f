// The preview. Steps:
//   1. Make a private folder (0700) under $TMPDIR or /tmp.
//   2. Copy in the four databases of the data folder that exist (the
//      corrections read them) and the named ones (an Other name or the
//      archives), each under a shared lock on the shop's file, with its
//      rollback journal when one is left.
//   3. A main window of its own, its data and working folder the private
//      folder, with the repair commands and the corrections, runs the repair
//      command on each named copy (interactive, every message answered OK).
//   4. Print what the repair would say and write (see preview.h).
//   5. Remove the private folder with everything in it.
#include "corrections/preview.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <ostream>

#include "base/text.h"
#include "corrections/hooks.h"
#include "corrections/ledger_files.h"
#include "corrections/ledger_format.h"
#include "engine/value_text.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "platform/names.h"
#include "repair/hooks.h"
#include "shell/main_form.h"

namespace glf::corrections {

namespace {

using shell::MsgAnswer;
using shell::MsgButtons;
using shell::MsgIcon;

// The preview's window has nobody in front of it: every message box is
// kept and answered OK (No to a question), nothing else is shown.
class PreviewUi : public shell::Ui {
 public:
  MsgAnswer MessageBox(const std::string& text, MsgIcon, MsgButtons buttons,
                       const std::string&) override {
    messages.push_back(text);
    return shell::AsksQuestion(buttons) ? MsgAnswer::No : MsgAnswer::OK;
  }
  void Beep() override {}
  void SetWaitPointer(bool) override {}
  void DoEvents() override {}
  void ShowModal(shell::ModalWindow&) override {}
  void CloseModal(shell::ModalWindow&) override {}
  void EndProgram(int) override {}
  void SetFocus(shell::ControlId) override {}
  void FormChanged() override {}
  // The preview prints only what the repair would write: no progress lines.
  void ShowProgress(const shell::Progress&) override {}
  void EndProgress() override {}

  std::vector<std::string> messages;
};

bool Routine(const std::string& message) {
  for (const char* start : {"Repair complete.", "Compacting complete.",
                            "Repair and compacting complete on all "})
    if (message.rfind(start, 0) == 0) return true;
  return false;
}

std::string MakePrivateFolder(platform::FileSystem& fs) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  if (base.back() != '/') base += '/';
  std::string last;
  for (int n = 1; n <= 100; ++n) {
    const std::string path = base + "glfdbm-preview-" +
                             std::to_string(::getpid()) + "-" +
                             std::to_string(n);
    try {
      if (fs.MakeFolder(path, 0700)) return path + "/";
    } catch (const glf::Error& e) {
      last = e.Description();  // a name somebody else holds: the next one
    }
  }
  throw glf::Error("No private folder can be made in " + base +
                   (last.empty() ? "." : ": " + last));
}

void RemoveTree(platform::FileSystem& fs, const std::string& folder) {
  for (const platform::FolderEntry& e : fs.List(folder)) {
    if (e.kind == platform::FileInfo::Kind::Folder) {
      RemoveTree(fs, folder + e.name + "/");
    } else {
      fs.Delete(folder + e.name);
    }
  }
  fs.RemoveFolder(folder);
}

// The damaged originals a repair keeps: "<base>.DMG", "<base>.D00" ...
int DamagedCopies(platform::FileSystem& fs, const std::string& folder) {
  int n = 0;
  for (const std::string& name : platform::FindFiles(fs, folder, "*.D??")) {
    const std::string ext = base::AsciiLower(name.substr(name.size() - 3));
    n += ext == "dmg" || (std::isdigit(static_cast<unsigned char>(ext[1])) &&
                          std::isdigit(static_cast<unsigned char>(ext[2])));
  }
  return n;
}

// Copies the shop's database into the private folder, holding it shared
// meanwhile (so no repair or compaction replaces it under the copy).
void CopyIn(platform::FileSystem& fs, const std::string& from,
            const std::string& to) {
  platform::DatabaseLock lock(fs, from, platform::DatabaseLock::Mode::Shared);
  platform::CopyFile(fs, from, to);
  if (platform::FileExists(fs, from + "-journal"))
    platform::CopyFile(fs, from + "-journal", to + "-journal");
}

struct Target {
  std::string label;        // as the user named it
  shell::ControlId option;  // the option the repair command runs on
  std::string privateName;  // the copy's name (Other: txtOther)
};

}  // namespace

int RunPreview(const PreviewRequest& request, platform::Clock& clock,
               platform::Random* random, std::ostream& out,
               platform::FileSystem& fs) {
  int status = 0;
  const std::string priv = MakePrivateFolder(fs);
  // The copy's name (lower case) -> the shop's file.
  std::map<std::string, std::string> shopFile;
  std::vector<Target> targets;
  try {
    for (const schema::DatabaseFacts& info : schema::Databases()) {
      const std::string from = request.dataFolder + info.file;
      if (!platform::FileExists(fs, from)) continue;
      try {
        CopyIn(fs, from, priv + info.file);
        shopFile[platform::FoldName(info.file)] =
            platform::ResolvePath(fs, from);
      } catch (const glf::Error& e) {
        out << "failed\t" << info.file << "\t" << e.Description() << "\n";
        status = 1;
      }
    }
    if (!request.mask.empty()) {
      for (schema::Kind kind : schema::kAllKinds) {
        const std::size_t i = schema::Position(kind);
        if (i >= request.mask.size() || request.mask[i] != '1') continue;
        const char* file = schema::FactsOf(kind).file;
        targets.push_back({file, shell::OptionOf(kind), file});
      }
    } else {
      const std::string lower = base::AsciiLower(request.name);
      bool known = false;
      for (const schema::DatabaseFacts& info : schema::Databases()) {
        if (lower != info.file) continue;
        targets.push_back({info.file, shell::OptionOf(info.kind), info.file});
        known = true;
      }
      if (!known && lower == "*.arc") {
        for (const std::string& arc :
             platform::FindFiles(fs, request.workingFolder, "*.arc")) {
          try {
            CopyIn(fs, request.workingFolder + arc, priv + arc);
            shopFile[platform::FoldName(arc)] = request.workingFolder + arc;
          } catch (const glf::Error& e) {
            out << "failed\t" << arc << "\t" << e.Description() << "\n";
            status = 1;
          }
        }
        targets.push_back({"*.arc", shell::ControlId::optOther, "*.arc"});
      } else if (!known) {
        const std::string from = request.name.front() == '/'
                                     ? request.name
                                     : request.workingFolder + request.name;
        const std::string copy = platform::FileNameOf(request.name);
        try {
          CopyIn(fs, from, priv + copy);
          shopFile[platform::FoldName(copy)] = platform::ResolvePath(fs, from);
          targets.push_back({request.name, shell::ControlId::optOther, copy});
        } catch (const glf::Error& e) {
          out << "failed\t" << request.name << "\t" << e.Description() << "\n";
          status = 1;
        }
      }
    }

    {
      PreviewUi ui;
      shell::MainForm form(ui, clock, random, fs);
      form.run.WorkingFolder = priv;
      form.run.DataFolder = priv;
      form.noPause = true;
      // The repair commands with the corrections, as the front ends have
      // them.
      repair::RepairCommands commands(form);
      Wire(form, commands.corrections);
      repair::Wire(form.hooks, commands);
      for (const Target& t : targets) {
        if (t.option != shell::ControlId::optOther &&
            !shopFile.count(platform::FoldName(t.privateName))) {
          out << "failed\t" << t.label << "\tthe database is missing\n";
          status = 1;
          continue;
        }
        const int damaged = DamagedCopies(fs, priv);
        ui.messages.clear();
        form.Option_Click(t.option);
        if (t.option == shell::ControlId::optOther)
          form.txtOther_Change(t.privateName);
        form.cmdRepair_Click();
        if (DamagedCopies(fs, priv) > damaged)
          out << "salvage\t" << t.label << "\n";
        for (const std::string& m : ui.messages)
          if (!Routine(m)) out << "note\t" << engine::EscapeExact(m) << "\n";
        if (form.lastCommand.failed) {
          out << "failed\t" << t.label << "\t" << form.lastCommand.error
              << "\n";
          status = 1;
        }
      }
    }

    for (const std::string& text : LedgerFiles(fs, priv).ReadLines()) {
      LedgerLine l;
      if (!ParseLedgerLine(text, &l)) continue;
      const auto shop = shopFile.find(platform::FoldName(l.database));
      if (shop != shopFile.end())
        l.database = RelativeToFolder(request.workingFolder, shop->second);
      out << "ledger\t" << FormatLedgerLine(l) << "\n";
    }
    if (platform::FileExists(fs, priv + "Errorlog.DAT")) {
      std::string log = platform::ReadTextFile(fs, priv + "Errorlog.DAT");
      std::size_t start = 0;
      while (start < log.size()) {
        auto end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(": ");
        if (!line.empty())
          out << "error log\t"
              << (colon == std::string::npos ? line : line.substr(colon + 2))
              << "\n";
        start = end + 1;
      }
    }
  } catch (...) {
    RemoveTree(fs, priv);
    throw;
  }
  RemoveTree(fs, priv);
  return status;
}

}  // namespace glf::corrections
