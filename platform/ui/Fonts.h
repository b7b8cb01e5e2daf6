// Font resolution through Qt and fontconfig, and the text metrics the canvas
// measures and lays out text with.
//
// The names that forms and reports use map to the faces installed with the
// program's setup: Arial, "MS Sans Serif", "Microsoft Sans Serif", Tahoma and
// "Segoe UI" to Liberation Sans; Verdana to DejaVu Sans (the face it was drawn
// after); "Times New Roman" to Liberation Serif; "Courier New", Courier and
// "Lucida Console" to Liberation Mono; "Arial Black" to Liberation Sans at
// the black weight; Symbol and Wingdings to OpenSymbol (Greek, mathematical
// signs, arrows and dingbats). Other names go to fontconfig as they are.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRawFont>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/Graphics.h"

// What a TFont resolves to: the Qt font in pixels, its metrics and the
// integer advance of every character (kerning off, as the device contexts
// measure). Fonts of the same face share one; an advance is measured when
// its character is first asked for. Text is drawn with the face's own
// glyphs (Raw), so a character the face lacks measures as the face's
// missing-character glyph it is drawn with: asking the other installed
// fonts for it would cost far more than the text.
struct TFontCache {
  QFont Font;
  QRawFont Raw;
  Integer Ascent = 0;
  Integer Descent = 0;
  Integer InternalLeading = 0;
  Integer ExternalLeading = 0;
  Integer AveCharWidth = 0;
  Integer MaxCharWidth = 0;
  bool FixedPitch = false;
  Integer MissingWidth = 0;  // the advance of the missing-character glyph

  Integer CharWidth(QChar c) const;
  Integer Width(const QString& text) const;
  Integer Height() const { return Ascent + Descent; }

 private:
  // The advances of 256 characters, -1 until measured.
  using TWidthBlock = std::array<std::atomic<Integer>, 256>;
  Integer Measure(unsigned code) const;
  Integer AdvanceOf(QChar c) const;

  // Read without a lock once set; set under FBlockLock.
  mutable std::array<std::atomic<TWidthBlock*>, 256> FBlocks{};
  mutable std::vector<std::unique_ptr<TWidthBlock>> FMeasured;
  mutable std::mutex FBlockLock;
};

const TFontCache& FontCacheOf(const TFont& font);

// The installed family a font name maps to.
QString ResolveFontFamily(const QString& name);
