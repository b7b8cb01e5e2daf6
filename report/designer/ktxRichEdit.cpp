/*
 * Reports a fixed rich-edit version and registers the clipboard formats through a local static,
 * initialised on the first call.
 */
#include "report/designer/ktxRichEdit.h"

#include "platform/ui/Clipboard.h"

Integer ktxRichEditVersion() {
  return 1;
}

void ktxInitRichEdit() {
  static const bool registered = [] {
    for (const char* name :
         {"Embedded Object", "Link Source", "Rich Text Format", "Rich Text Format Without Objects"})
      RegisterClipboardFormat(name);
    return true;
  }();
  (void)registered;
}
