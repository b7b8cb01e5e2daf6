// The characters of a text with formatting tags, each with the style and
// colour in force at it, as the tag parser of the text objects reads them.
#pragma once

#include <vector>

#include "platform/ui/Graphics.h"

struct TktxTaggedChar {
  char16_t Char = 0;
  TFontStyles Style;
  TColor Color = clBlack;
};

// The whole text read as one source line (its line breaks are characters
// like any other). With defaults the untagged text has the given colour
// and style; without them black and no style.
std::vector<TktxTaggedChar> TaggedChars(const WideString& text, bool useDefaults,
                                        TColor color = clBlack, TFontStyles style = {});
