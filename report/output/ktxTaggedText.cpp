/*
 * Runs the tag parser over a text and flattens its lines of tag records into one list of formatted
 * characters.
 */
#include "report/output/ktxTaggedText.h"

#include "report/engine/ktxHTMLTags.h"

std::vector<TktxTaggedChar> TaggedChars(const WideString& text, bool useDefaults, TColor color,
                                        TFontStyles style) {
  TktxHTMLTagsList tags;
  if (useDefaults)
    tags.SetDefaults(color, 0, style);
  // The parser gets a copy, because the characters are fetched from the original text.
  WideString stripped = text;
  tags.ExpandTags(stripped);
  std::vector<TktxTaggedChar> chars;
  for (Integer l = 0; l < tags.GetLineCount(); ++l) {
    const TktxHTMLTags* line = tags.GetLine(l);
    for (Integer i = 0; i < line->GetTagCount(); ++i) {
      const TktxHTMLTag* record = line->GetTag(i);
      // A text of tags only leaves one record just past its end.
      if (record->SourcePos < 1 || size_t(record->SourcePos) > text.size())
        continue;
      // SourcePos counts from 1: position 1 is text[0].
      chars.push_back({text[size_t(record->SourcePos) - 1], record->FontStyle, record->FontColor});
    }
  }
  return chars;
}
