// A new file built under a private name and put under its own name only
// when it is complete, so that an import that is killed or fails leaves
// nothing under the name it was asked to write (and a second run is not
// refused because of a half-written first one).
//
// The private place is a folder beside the target, "<target>.import-<host>-
// <pid>", made as a new folder (mode 0700): it cannot exist before (a link
// planted under its name included), it is readable by this user only, and
// everything built in it stays out of the way of the folder's own files. A
// leftover of a killed run is removed by the next run for the same target on
// the same host, once the process named in it is gone; another host's leftovers
// are never touched (its processes cannot be seen from here).
#pragma once

#include <string>

#include "platform/filesystem.h"

namespace glf::jet {

class NewFile {
 public:
  // Raises glf::Error when anything exists under `target` (compared
  // without regard to case): "Database '<target>' already exists.", or for
  // a symbolic link, also a dangling one, "... is a symbolic link, which is
  // never followed."; or when the private folder cannot be made.
  // Every file step goes through `fs`.
  NewFile(platform::FileSystem& fs, const std::string& target);
  // Removes the private folder and what is in it, unless PutInPlace did.
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Where to build the file (inside the private folder; not yet made).
  const std::string& path() const { return path_; }
  // Another name inside the private folder, for scratch files of the build.
  std::string Beside(const std::string& name) const;

  // Syncs the built file, renames it to the target (never replacing a file
  // that appeared there meanwhile: then it raises and the build is
  // removed) and removes the private folder with whatever else is in it.
  void PutInPlace();

 private:
  platform::FileSystem& fs_;
  std::string target_;
  std::string folder_;  // the private folder, without a trailing '/'
  std::string path_;
  bool placed_ = false;
};

}  // namespace glf::jet
