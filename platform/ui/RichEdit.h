// The rich-text edit and what the program sets up for it at start-up: the
// rich-edit version in use and the clipboard formats rich text travels in.
//
// The edit itself is the multi-line edit; its text is held as UTF-16 by the
// widget, so no separate library has to be loaded and the newest version is
// always the one available.
#pragma once

#include "platform/ui/Clipboard.h"
#include "platform/ui/Edits.h"

class TRichEdit : public TCustomMemo {
  RUNTIME_CLASS(TRichEdit, TCustomMemo)
 public:
  using TCustomMemo::TCustomMemo;
};

// The clipboard formats registered for rich text, by their system names.
struct TRichEditClipboardFormats {
  TClipboardFormat EmbeddedObject;          // "Embedded Object"
  TClipboardFormat LinkSource;              // "Link Source"
  TClipboardFormat RichText;                // "Rich Text Format"
  TClipboardFormat RichTextWithoutObjects;  // "Rich Text Format Without Objects"
};

// Registers the formats on the first call and answers them.
const TRichEditClipboardFormats& RichEditClipboardFormats();
// The rich-edit version the program works with.
Integer RichEditVersion();
