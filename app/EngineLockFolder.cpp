/*
 * Chooses a lock folder for the current user, creates it and exports its path, but only after
 * checking who owns it.
 */
#include "app/EngineLockFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

bool IsFolder(const char* path) {
  struct stat info {};
  return path && *path && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string OwnLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsFolder(runtime))
    return std::string(runtime) + "/orvek-firebird";
  const char* temporary = std::getenv("TMPDIR");
  // The user id in the name keeps users of one shared temporary folder apart.
  return std::string(IsFolder(temporary) ? temporary : "/tmp") + "/orvek-firebird-" +
         std::to_string(::geteuid());
}

}  // namespace

void UseOwnEngineLockFolder() {
  if (std::getenv("FIREBIRD_LOCK"))
    return;
  const std::string folder = OwnLockFolder();
  ::mkdir(folder.c_str(), 0700);
  // Another user's folder (or a link) in a shared place is not ours.
  struct stat info {};
  // An already existing folder makes mkdir fail harmlessly; this check decides for both cases.
  // lstat does not follow links.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    return;
  ::setenv("FIREBIRD_LOCK", folder.c_str(), 0);
}
