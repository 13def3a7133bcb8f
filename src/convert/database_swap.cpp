// The conversion's swap with its note (see database_swap.h).
#include "convert/database_swap.h"

#include "platform/files.h"
#include "platform/swap.h"
#include "shell/guard.h"

namespace glf::convert {

using shell::Try;

// Each value gives exactly its tens and units digits, so 5 becomes "05" and the result is always
// ten characters.
std::string TimeStamp(int month, int day, int hour, int minute, int second) {
  std::string s;
  for (int v : {month, day, hour, minute, second}) {
    s += static_cast<char>('0' + v / 10 % 10);
    s += static_cast<char>('0' + v % 10);
  }
  return s;
}

SwapResult SwapIn(platform::FileSystem& fs, const std::string& dataFolder,
                  const SwapNames& names, const platform::DatabaseLock& held,
                  const std::function<void(const std::string&)>& record) {
  platform::SwapPlan plan;
  plan.folder = dataFolder;
  plan.note = kConvertNote;
  plan.copyAside = kConvertCopy;
  // The database keeps the exact name its file has ("gearloft.mdb").
  std::string database = dataFolder + names.database;
  // When the path cannot be resolved, Try keeps the name as given and the swap goes on with it.
  Try([&] { database = platform::ResolvePath(fs, database); });
  plan.names.database = platform::FileNameOf(database);
  plan.names.kept = names.stamped;
  plan.names.replacement = names.work;
  plan.names.extra = {names.codeDone, names.codeUndone};
  plan.databaseLock = &held;
  // Picks codeDone or codeUndone by the outcome; an empty code or an empty `record` writes
  // nothing. It refers to `names` and `record`, so it is only valid while SwapIn runs.
  plan.finish = [&](bool swapped) {
    const std::string& code = swapped ? names.codeDone : names.codeUndone;
    if (!code.empty() && record) record(code);
  };
  const platform::SwapOutcome out = platform::Swap(fs, plan);
  SwapResult r;
  r.swapped = out.swapped;
  r.copied = out.copied;
  r.intact = out.intact;
  r.error = out.error;
  return r;
}

bool OwnConversionNames(platform::FileSystem& fs, const std::string& dataFolder,
                        platform::DatabaseLock& lock, std::string* error) {
  return Try(
      [&] {
        // The lock is assigned only if its construction succeeds; otherwise Try returns false with
        // the reason in `error` and `lock` keeps its earlier value.
        lock = platform::DatabaseLock(fs, dataFolder + kConvertLock,
                                      platform::DatabaseLock::Mode::Exclusive);
      },
      error);
}

}  // namespace glf::convert
