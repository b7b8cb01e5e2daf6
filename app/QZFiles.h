// Folder trees for the archive service: listing, copying and deleting with
// the runtime's file routines. Copy failures are shown one per file in the
// error dialog; nothing is logged.
#pragma once

#include "platform/runtime/System.h"

class TStringList;
class TGauge;

// Adds the sub-folders of Dir (which ends with a separator) to List: the
// bare names when ParentIndex < 0, else List[ParentIndex] + "\" + name.
void ListSubdirs(const AnsiString& dir, TStringList* list, Integer parentIndex);
// Replaces List with the files (not folders) of Path: every file of a
// folder when Path ends with a separator, else those matching Path as mask.
void ListFiles(const AnsiString& path, TStringList* list);
// Drops one trailing separator from Dir and creates the folder with its
// parents; shows "Невозможно создать каталог '<Dir>'" when that fails.
bool EnsureDir(AnsiString& dir);
// Copies Source, opened with the given share mode, into a temporary file
// beside Target, flushes it to disk and renames it over Target: Target is
// either left as it was or replaced by the whole copy. On failure the
// temporary file is removed and the error raised.
void CopyFileReplacing(const AnsiString& source, const AnsiString& target, Word shareMode);
// Copies one file over Dest as CopyFileReplacing does, keeping its time of
// last change; the copy is writable. False when anything failed.
bool CopyFilePlain(const AnsiString& source, const AnsiString& dest);
// Copies the tree under SourceDir (ending with a separator) into DestDir,
// breadth-first; every file is tried, the result says whether all went.
bool CopyTree(const AnsiString& sourceDir, const AnsiString& destDir, TGauge* gauge,
              bool showErrors);
AnsiString IncludeTrailingSlash(const AnsiString& dir);
// Deletes the files of the tree under Dir, and its folders too when
// RemoveDirs is set; true when everything asked for went.
bool DeleteTree(const AnsiString& dir, bool removeDirs);
bool DeleteTreeFully(const AnsiString& dir);
