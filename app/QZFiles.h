// Folder trees for the archive service: listing, copying and deleting with
// the runtime's file routines. Copy failures are shown one per file in the
// error dialog; nothing is logged.
#pragma once

#include <functional>

#include "platform/runtime/System.h"

class TStream;
class TStringList;
class TGauge;

// The permissions of a file that a copy or write creates.
enum class TNewFileAccess {
  // For its owner only; in a folder that passes its group on to new files
  // (set-group-id), for that group too.
  Private,
  // Those of the file copied (a program file stays executable), writable
  // by its owner.
  AsSource,
};

// Adds the sub-folders of Dir (which ends with a separator) to List: the
// bare names when ParentIndex < 0, else List[ParentIndex] + "\" + name.
void ListSubdirs(const AnsiString& dir, TStringList* list, Integer parentIndex);
// Replaces List with the files (not folders) of Path: every file of a
// folder when Path ends with a separator, else those matching Path as mask.
void ListFiles(const AnsiString& path, TStringList* list);
// Whether Name, typed by the user, names one file or folder inside a folder:
// not empty, not "." or "..", without a folder separator, a control
// character or a character a Windows file system refuses (the program's
// folders travel to such disks).
bool IsPlainFileName(const AnsiString& name);
// Says why a typed name is not one IsPlainFileName takes.
void ShowNotAPlainFileName();
// Drops one trailing separator from Dir and creates the folder with its
// parents; shows "Невозможно создать каталог '<Dir>'" when that fails.
bool EnsureDir(AnsiString& dir);
// The temporary file beside file that a replacing write goes through
// ("~<name>.part", which no list of copies takes for one).
AnsiString PartFileOf(const AnsiString& file);
// Writes Target through its temporary file: write fills it, it is flushed
// to disk and renamed over Target, so Target is either left as it was or
// replaced whole. A Target that exists keeps its permissions and, as far as
// the system lets, its owner and group; a new one gets newMode. On failure
// the temporary file is removed and the error raised.
void WriteFileReplacing(const AnsiString& target, unsigned newMode,
                        const std::function<void(TStream& output)>& write);
// Copies Source, opened with the given share mode, over Target through
// WriteFileReplacing; a new Target gets the permissions access names.
void CopyFileReplacing(const AnsiString& source, const AnsiString& target, Word shareMode,
                       TNewFileAccess access);
// Copies one file over Dest as CopyFileReplacing does, keeping its time of
// last change and its permissions. False when anything failed.
bool CopyFilePlain(const AnsiString& source, const AnsiString& dest);
// The permissions TNewFileAccess::Private gives a new file in folder.
unsigned PrivateFileMode(const AnsiString& folder);
// Creates file empty with the private permissions of its folder; a file
// that exists keeps its content and loses what those permissions do not
// give. What writes it afterwards keeps them.
void CreatePrivateFile(const AnsiString& file);
// Whether another program holds file open under an exclusive lock, as the
// database engine holds the database files it has open.
bool FileInUseElsewhere(const AnsiString& file);
// Copies the tree under SourceDir (ending with a separator) into DestDir,
// breadth-first; every file is tried, the result says whether all went.
bool CopyTree(const AnsiString& sourceDir, const AnsiString& destDir, TGauge* gauge,
              bool showErrors);
AnsiString IncludeTrailingSlash(const AnsiString& dir);
// Deletes the files of the tree under Dir, and its folders too when
// RemoveDirs is set; true when everything asked for went.
bool DeleteTree(const AnsiString& dir, bool removeDirs);
bool DeleteTreeFully(const AnsiString& dir);
