// The data grid's edit commands over the clipboard: copy puts the selection
// on the clipboard in five formats at once (8-bit text, Unicode text, CSV,
// RTF and VCLDBIF), paste takes the richest format present, cut copies and
// deletes, and delete removes the selected records or clears the selected
// cells after a confirmation.
#pragma once

#include "grid/grid/DBGridXo.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/Clipboard.h"

// The registered formats.
TClipboardFormat ClipboardFormatVCLDBIF();
TClipboardFormat ClipboardFormatCsv();
TClipboardFormat ClipboardFormatRtf();

void GridCopyToClipboard(TCustomDBGridXo* grid, bool wholeData);
void GridCutToClipboard(TCustomDBGridXo* grid, bool wholeData);
void GridPasteFromClipboard(TCustomDBGridXo* grid, bool wholeData);
// All deletes every record whatever the selection.
void GridDeleteSelection(TCustomDBGridXo* grid, bool all);

// The stream's bytes on the clipboard under a format, and back. A text
// format read back carries its terminating zero, as a memory block of the
// clipboard does.
void PutStreamToClipboard(TClipboardFormat format, TMemoryStream* stream);
void GetClipboardToStream(TClipboardFormat format, TStream* stream);
