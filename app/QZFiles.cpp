/*
 * Lists, copies and deletes folder trees and replaces single files through a temporary neighbour.
 * CopyTree collects folders and files, and each file goes down through CopyFilePlain and
 * CopyFileReplacing to WriteFileReplacing, which does the flush and rename. The lower two report
 * failure by exception, while CopyFilePlain and the tree routines turn it into false so that the
 * remaining files are still tried. Paths keep the backslash form between these functions and pass
 * through ToNativePath just before a direct system call.
 */
#include "app/QZFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/QZPrms.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Gauges.h"

namespace fs = std::filesystem;

namespace {

bool EndsWithSeparator(const AnsiString& path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

bool IsDotEntry(const AnsiString& name) {
  return name == "." || name == "..";
}

// Runs visit for every entry of the search; FindClose always follows.
template <typename Visit>
void ForEachEntry(const AnsiString& mask, Integer attr, Visit visit) {
  TSearchRec rec;
  // A failed first search has nothing to visit or close. A successful one has already filled rec,
  // hence the do-while below.
  if (FindFirst(mask, attr, rec) != 0)
    return;
  TryFinally(
      [&] {
        do
          visit(rec);
        while (FindNext(rec) == 0);
      },
      [&] { FindClose(rec); });
}

// Makes a rename in the folder of file durable.
void SyncFolderOf(const fs::path& file) {
  // A rename is recorded in the folder, so the folder needs its own fsync. Failure is ignored
  // because the file has already been replaced by then.
  const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (folder < 0)
    return;
  ::fsync(folder);
  ::close(folder);
}

void ProcessMessages() {
  Application->ProcessMessages();
}

// Copies the listed files of one folder; false when any failed.
bool CopyFiles(const AnsiString& sourceDir, const AnsiString& destDir, const TStringList& files,
               bool showErrors, const std::function<void()>& afterFile) {
  bool result = true;
  for (Integer i = 0; i < files.Count(); ++i) {
    const AnsiString& name = files.Strings(i);
    // A failure only lowers the result; the loop goes on, and afterFile runs for failed files too.
    if (!CopyFilePlain(sourceDir + "\\" + name, destDir + "\\" + name)) {
      result = false;
      if (showErrors)
        ShowErrorDialog("Ошибка при копировании файла "_a + name + ".", nullptr);
    }
    afterFile();
  }
  return result;
}

}  // namespace

void ListSubdirs(const AnsiString& dir, TStringList* list, Integer parentIndex) {
  // Copied before the search starts, because the callback adds to the same list. For parent "a", a
  // sub-folder "b" is added as "a\b".
  AnsiString prefix = parentIndex < 0 ? AnsiString() : list->Strings(parentIndex) + "\\";
  ForEachEntry(dir + "*", faDirectory | faHidden, [&](const TSearchRec& rec) {
    // The attribute mask widens the search rather than restricting it to folders, so plain files
    // have to be filtered out here.
    if ((rec.Attr & faDirectory) && !IsDotEntry(rec.Name))
      list->Add(prefix + rec.Name);
  });
}

void ListFiles(const AnsiString& path, TStringList* list) {
  list->Clear();
  AnsiString mask = EndsWithSeparator(path) ? path + "*.*" : path;
  ForEachEntry(mask, faAnyFile, [&](const TSearchRec& rec) {
    if (!(rec.Attr & faDirectory))
      list->Add(rec.Name);
  });
}

bool IsPlainFileName(const AnsiString& name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // The cast keeps bytes from 0x80 up, such as Cyrillic letters, from counting as negative and
    // thus as control characters. The first test also catches a zero byte, which strchr would find
    // as the terminator.
    return static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr;
  });
}

void ShowNotAPlainFileName() {
  ShowErrorDialog(
      "Недопустимое имя: оно не может быть пустым, «.» или «..» и содержать знаки \\ / : * ? \" < > |"_a,
      nullptr);
}

bool EnsureDir(AnsiString& dir) {
  // The caller's string itself is changed: CopyTree relies on getting it back without the
  // separator, as it appends its own.
  if (EndsWithSeparator(dir))
    dir.pop_back();
  bool exists = DirectoryExists(dir);
  if (!exists) {
    try {
      exists = ForceDirectories(dir);
    } catch (const Exception&) {
      exists = false;
    }
  }
  if (!exists)
    ShowErrorDialog("Невозможно создать каталог '"_a + dir + "'", nullptr);
  return exists;
}

AnsiString PartFileOf(const AnsiString& file) {
  // Staying in the same folder keeps the later rename within one file system. "C:\d\a.txt" becomes
  // "C:\d\~a.txt.part".
  return ExtractFilePath(file) + "~" + ExtractFileName(file) + ".part";
}

unsigned PrivateFileMode(const AnsiString& folder) {
  struct stat info {};
  const bool passesGroup =
      ::stat(ToNativePath(folder).c_str(), &info) == 0 && (info.st_mode & S_ISGID) != 0;
  // A folder that cannot be examined counts as one that passes no group on, which gives the
  // narrower mode.
  return passesGroup ? 0660 : 0600;
}

void CreatePrivateFile(const AnsiString& file) {
  const unsigned mode = PrivateFileMode(ExtractFileDir(file));
  const std::string native = ToNativePath(file);
  // O_EXCL makes creation and the check for an existing file one step, so a file that appears in
  // between is not mistaken for a new one.
  const int handle = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (handle < 0) {
    // A file made readable by others before (an installer's 0644) loses
    // what the private permissions do not give; nothing is widened.
    struct stat info {};
    // Under mode 0600 a file with 0644 has the extra bits 0044 and becomes 0600, while one with
    // 0400 has none and is left alone. Anything but a regular file is skipped.
    if (errno == EEXIST && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        (info.st_mode & 0777 & ~mode) != 0)
      ::chmod(native.c_str(), info.st_mode & 07777 & ~(0777 & ~mode));
    return;
  }
  // Not narrowed by the process's file creation mask.
  ::fchmod(handle, mode);
  ::close(handle);
}

bool FileInUseElsewhere(const AnsiString& file) {
  const int handle = ::open(ToNativePath(file).c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0)
    return false;
  // Tries to take the lock without waiting; only EWOULDBLOCK means someone else holds it. Closing
  // the handle releases a lock obtained by this probe. A file that cannot be opened was already
  // reported as not in use.
  const bool locked = ::flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(handle);
  return locked;
}

namespace {

// Gives the new file what the file it replaces has, or newMode.
void TakePermissions(int handle, const fs::path& replaced, unsigned newMode) {
  struct stat info {};
  if (::stat(replaced.c_str(), &info) != 0) {
    ::fchmod(handle, newMode);
    return;
  }
  // Only the superuser may give a file away: the group stays when the user
  // belongs to it, else the new file is wholly the user's.
  if (::fchown(handle, info.st_uid, info.st_gid) != 0) {
    // An owner of -1 means unchanged. The mode is set after both attempts because a change of
    // owner or group can clear the set-id bits.
    [[maybe_unused]] const int groupKept = ::fchown(handle, static_cast<uid_t>(-1), info.st_gid);
  }
  ::fchmod(handle, info.st_mode & 07777);
}

}  // namespace

void WriteFileReplacing(const AnsiString& target, unsigned newMode,
                        const std::function<void(TStream& output)>& write) {
  const AnsiString temporary = PartFileOf(target);
  const fs::path native = ToNativePath(target);
  try {
    {
      // The inner block closes the stream before the rename.
      TFileStream output(temporary, fmCreate);
      // Permissions go on while the file is still empty, so its content is not exposed under
      // looser ones.
      TakePermissions(output.Handle(), native, newMode);
      write(output);
      // Flushing must precede the rename; otherwise a crash could leave the target's name on a
      // file whose data never reached the disk.
      if (::fsync(output.Handle()) != 0)
        throw EWriteError("Не удалось записать файл "_a + target + ": " + std::strerror(errno));
    }
    std::error_code error;
    fs::rename(ToNativePath(temporary), native, error);
    if (error)
      throw EWriteError("Не удалось заменить файл "_a + target + ": " + error.message());
    SyncFolderOf(native);
  } catch (...) {
    // Covers a failure at any stage, including one thrown by the write callback, then passes the
    // same exception on.
    DeleteFile(temporary);
    throw;
  }
}

void CopyFileReplacing(const AnsiString& source, const AnsiString& target, Word shareMode,
                       TNewFileAccess access) {
  // Opening the source first means a missing or locked source fails before anything is created
  // beside the target.
  TFileStream input(source, fmOpenRead | shareMode);
  unsigned newMode = PrivateFileMode(ExtractFileDir(target));
  struct stat info {};
  if (access == TNewFileAccess::AsSource && ::fstat(input.Handle(), &info) == 0)
    newMode = (info.st_mode & 07777) | S_IWUSR;
  // The mode matters only for a new target; a read-only source of 0444 gives 0644. A count of 0
  // makes CopyFrom take the whole stream from its start.
  WriteFileReplacing(target, newMode, [&](TStream& output) { output.CopyFrom(&input, 0); });
}

bool CopyFilePlain(const AnsiString& source, const AnsiString& dest) {
  if (!FileExists(source))
    return false;
  try {
    CopyFileReplacing(source, dest, fmShareDenyNone, TNewFileAccess::AsSource);
  } catch (const Exception&) {
    return false;
  }
  std::error_code error;
  // Keeping the time is best effort: errors land in the error code and the copy still counts as
  // done.
  fs::last_write_time(ToNativePath(dest), fs::last_write_time(ToNativePath(source), error), error);
  return true;
}

bool CopyTree(const AnsiString& sourceDir, const AnsiString& destDir, TGauge* gauge,
              bool showErrors) {
  if (destDir.empty())
    return false;
  ProcessMessages();
  TStringList folders;
  TStringList files;
  ListSubdirs(sourceDir, &folders, -1);
  ListFiles(sourceDir, &files);
  AnsiString dest = destDir;
  EnsureDir(dest);
  bool result = CopyFiles(sourceDir, dest, files, showErrors, ProcessMessages);

  // The list grows while it is walked, and Count is read anew each round. With "a" and "b" listed,
  // "a\x" is appended at index 2 and searched in its turn, so parents stand before their children
  // when the folders are created below.
  for (Integer i = 0; i < folders.Count(); ++i) {
    ListSubdirs(sourceDir + folders.Strings(i) + "\\", &folders, i);
    ProcessMessages();
  }
  // Progress is the zero-based folder index, so five folders give a maximum of 4.
  if (gauge && folders.Count() > 0)
    gauge->SetMaxValue(folders.Count() - 1);

  for (Integer i = 0; i < folders.Count(); ++i) {
    AnsiString folderDest = dest + "\\" + folders.Strings(i);
    EnsureDir(folderDest);
    ListFiles(sourceDir + folders.Strings(i) + "\\", &files);
    bool copied = CopyFiles(sourceDir + folders.Strings(i), folderDest, files, showErrors, [&] {
      if (gauge)
        gauge->SetProgress(i);
      ProcessMessages();
    });
    // The copy has already run before the results are combined, so an earlier failure does not
    // skip this folder.
    result = result && copied;
  }
  return result;
}

AnsiString IncludeTrailingSlash(const AnsiString& dir) {
  // "C:" and "C:\d\" come back unchanged, a lone letter "c" becomes "c:\", and an empty string
  // becomes "\".
  if (!dir.empty() && (dir.back() == ':' || EndsWithSeparator(dir)))
    return dir;
  if (dir.size() == 1 && std::isalpha(static_cast<unsigned char>(dir[0])))
    return dir + ":\\";
  return dir + "\\";
}

bool DeleteTree(const AnsiString& dir, bool removeDirs) {
  try {
    if (!DirectoryExists(dir))
      return false;
    bool result = true;
    ForEachEntry(IncludeTrailingSlash(dir) + "*.*", faAnyFile, [&](const TSearchRec& rec) {
      if (IsDotEntry(rec.Name) || rec.Attr == faVolumeID)
        return;
      AnsiString path = IncludeTrailingSlash(dir) + rec.Name;
      // A link goes as a link: what it points to lies outside the tree.
      if (rec.Attr & faSymLink) {
        // The deletion stands left of && so that it is attempted even after an earlier failure.
        // Links are handled before folders, which keeps the recursion from following one.
        result = DeleteFile(path) && result;
        return;
      }
      if (rec.Attr & faDirectory) {
        result = DeleteTree(path, removeDirs) && result;
        return;
      }
      // The read-only mark is replaced first, as it could make the deletion fail.
      if (rec.Attr & faReadOnly)
        FileSetAttr(path, faArchive);
      result = DeleteFile(path) && result;
    });
    // A bare drive such as "C:" is emptied but is not itself a folder to remove. Other folders go
    // only once everything inside them went.
    bool bareDrive = dir.size() == 2 && dir[1] == ':';
    if (removeDirs && result && !bareDrive)
      result = RemoveDir(dir);
    return result;
  } catch (const Exception&) {
    // Each level of the recursion catches its own exceptions, so a failing sub-folder yields false
    // and its siblings are still processed.
    return false;
  }
}

bool DeleteTreeFully(const AnsiString& dir) {
  return DeleteTree(dir, true);
}
