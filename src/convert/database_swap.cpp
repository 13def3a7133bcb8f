// The conversion's swap with its note (see database_swap.h for the steps).
#include "convert/database_swap.h"

#include <vector>

#include "format/data_format.h"
#include "platform/files.h"
#include "shell/guard.h"

namespace glf::convert {
namespace {

using shell::Try;

std::vector<std::string> NoteLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool Exists(const std::string& path) {
  bool exists = false;
  Try([&] { exists = platform::FileExists(path); });
  return exists;
}

void Record(const std::string& dataFolder, const std::string& code) {
  if (!code.empty()) Try([&] { format::WriteFormatRecord(dataFolder, code); });
}

// Copies the database to its time-stamped name through a temporary name, so
// that a file under the time-stamped name is always a complete, synced copy.
bool CopyAside(const std::string& dataFolder, const std::string& from,
               const std::string& to, std::string* error) {
  const std::string temp = dataFolder + kConvertCopy;
  if (Exists(temp)) Try([&] { platform::DeleteFile(temp); });
  if (Try([&] { platform::CopyFile(from, temp); }, error) &&
      Try([&] { platform::RenameFile(temp, to); }, error)) {
    return true;
  }
  Try([&] { platform::DeleteFile(temp); });
  return false;
}

}  // namespace

std::string TimeStamp(int month, int day, int hour, int minute, int second) {
  std::string s;
  for (int v : {month, day, hour, minute, second}) {
    s += static_cast<char>('0' + v / 10 % 10);
    s += static_cast<char>('0' + v % 10);
  }
  return s;
}

SwapResult SwapIn(const std::string& dataFolder, const SwapNames& names) {
  SwapResult r;
  // The database keeps the exact name its file has ("gearloft.mdb").
  std::string database = dataFolder + names.database;
  Try([&] { database = platform::ResolvePath(database); });
  const std::string stamped = dataFolder + names.stamped;
  const std::string work = dataFolder + names.work;
  const std::string note = dataFolder + kConvertNote;

  if (!Try(
          [&] {
            platform::WriteTextFile(
                note, platform::FileNameOf(database) + "\r\n" + names.stamped +
                          "\r\n" + names.work + "\r\n" + names.codeDone +
                          "\r\n" + names.codeUndone + "\r\n");
          },
          &r.error)) {
    return r;  // no note, no swap
  }

  std::string moveError;
  bool aside =
      Try([&] { platform::RenameFile(database, stamped); }, &moveError);
  if (!aside) {
    // The old file stays unless a complete copy of it exists.
    if (!CopyAside(dataFolder, database, stamped, &r.error)) {
      r.error = moveError + "  " + r.error;
    } else if (!Try([&] { platform::DeleteFile(database); }, &r.error)) {
      r.error = moveError + "  " + r.error;
    } else {
      aside = true;
      r.copied = true;
    }
  }
  if (aside) {
    if (Try([&] { platform::RenameFile(work, database); }, &r.error)) {
      r.swapped = true;
    } else {
      Try([&] { platform::RenameFile(stamped, database); });
    }
  }
  Record(dataFolder, r.swapped ? names.codeDone : names.codeUndone);
  if (Exists(database)) Try([&] { platform::DeleteFile(note); });
  return r;
}

bool OwnConversionNames(const std::string& dataFolder,
                        platform::DatabaseLock& lock, std::string* error) {
  return Try(
      [&] {
        lock = platform::DatabaseLock(dataFolder + kConvertLock,
                                      platform::DatabaseLock::Mode::Exclusive);
      },
      error);
}

void RecoverSwap(const std::string& dataFolder) {
  const std::string note = dataFolder + kConvertNote;
  Try([&] {
    if (!platform::FileExists(note)) return;
    platform::DatabaseLock owner;
    std::string busy;
    if (!OwnConversionNames(dataFolder, owner, &busy)) return;
    const std::vector<std::string> lines =
        NoteLines(platform::ReadTextFile(note));
    const std::string temp = dataFolder + kConvertCopy;
    if (Exists(temp)) Try([&] { platform::DeleteFile(temp); });
    if (lines.size() < 5 || lines[0].empty()) {
      platform::DeleteFile(note);
      return;
    }
    const std::string database = dataFolder + lines[0];
    const std::string stamped = dataFolder + lines[1];
    const std::string work = dataFolder + lines[2];
    bool done = false;
    if (!Exists(database)) {
      if (Exists(work)) {
        done = Try([&] { platform::RenameFile(work, database); });
      } else if (Exists(stamped)) {
        Try([&] { platform::RenameFile(stamped, database); });
      }
    } else {
      // The database's name holds a file: the new one when the work file
      // has gone and the old one is aside, else the old one.
      done = !Exists(work) && Exists(stamped);
    }
    if (!Exists(database)) return;  // the note stays for a later start
    Record(dataFolder, done ? lines[3] : lines[4]);
    platform::DeleteFile(note);
  });
}

}  // namespace glf::convert
