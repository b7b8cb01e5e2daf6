/*
 * Both answers stay fixed for the run: the static's initialisers follow the struct's field order,
 * and the version is a constant.
 */
#include "platform/ui/RichEdit.h"

const TRichEditClipboardFormats& RichEditClipboardFormats() {
  static const TRichEditClipboardFormats formats{
      RegisterClipboardFormat("Embedded Object"), RegisterClipboardFormat("Link Source"),
      RegisterClipboardFormat("Rich Text Format"),
      RegisterClipboardFormat("Rich Text Format Without Objects")};
  return formats;
}

Integer RichEditVersion() {
  return 4;
}
