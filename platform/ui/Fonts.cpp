#include "platform/ui/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/runtime/CodePages.h"

namespace {

// Names without an installed face of their own, mapped to metric-compatible
// or look-alike faces of the setup's font packages.
const QHash<QString, QString>& Substitutes() {
  static const QHash<QString, QString> table = {
      {"arial", "Liberation Sans"},
      {"helvetica", "Liberation Sans"},
      {"ms sans serif", "Liberation Sans"},
      {"microsoft sans serif", "Liberation Sans"},
      {"tahoma", "Liberation Sans"},
      {"segoe ui", "Liberation Sans"},
      {"ms shell dlg", "Liberation Sans"},
      {"ms shell dlg 2", "Liberation Sans"},
      {"arial narrow", "Liberation Sans Narrow"},
      {"verdana", "DejaVu Sans"},
      {"times new roman", "Liberation Serif"},
      {"times", "Liberation Serif"},
      {"ms serif", "Liberation Serif"},
      {"courier new", "Liberation Mono"},
      {"courier", "Liberation Mono"},
      {"lucida console", "Liberation Mono"},
      {"consolas", "Liberation Mono"},
      {"arial black", "Liberation Sans"},
      // Greek, mathematical signs, arrows and dingbats.
      {"symbol", "OpenSymbol"},
      {"wingdings", "OpenSymbol"},
  };
  return table;
}

// Names whose face is heavier than its substitute's regular one.
QFont::Weight WeightOfName(const QString& name, bool bold) {
  if (name.trimmed().compare("Arial Black", Qt::CaseInsensitive) == 0)
    return QFont::Black;
  return bold ? QFont::Bold : QFont::Normal;
}

bool FamilyInstalled(const QString& family) {
  static QMutex mutex;
  static QHash<QString, bool> known;
  QMutexLocker lock(&mutex);
  auto it = known.find(family);
  if (it != known.end())
    return *it;
  bool installed = QFontDatabase::families().contains(family, Qt::CaseInsensitive);
  known.insert(family, installed);
  return installed;
}

// Font heights beyond this many pixels are drawn at it: larger ones only
// come from damaged pictures or templates, and text engines give up on them.
constexpr int kMaxFontPixels = 16384;

int ClampedPixels(Integer height) {
  return int(std::clamp<Int64>(std::abs(Int64(height)), 1, kMaxFontPixels));
}

// The largest em size in pixels whose cell (ascent + descent) is at most
// cellHeight pixels; the cell grows with the em size, so halving the range
// finds it in a few measurements.
int EmForCellHeight(QFont font, int cellHeight) {
  auto cell = [&](int em) {
    font.setPixelSize(em);
    QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
  };
  int low = 1, high = cellHeight;
  while (low < high) {
    const int middle = low + (high - low + 1) / 2;
    if (cell(middle) <= cellHeight)
      low = middle;
    else
      high = middle - 1;
  }
  return low;
}

}  // namespace

QString ResolveFontFamily(const QString& name) {
  QString key = name.trimmed().toLower();
  auto it = Substitutes().find(key);
  if (it != Substitutes().end() && !FamilyInstalled(name))
    return *it;
  return name.trimmed();
}

Integer TFontCache::CharWidth(QChar c) const {
  if (c.unicode() < 256)
    return FLatin[c.unicode()];
  QFontMetrics metrics(Font);
  return metrics.horizontalAdvance(c);
}

Integer TFontCache::Width(const QString& text) const {
  Integer width = 0;
  for (QChar c : text)
    width += CharWidth(c);
  return width;
}

const TFontCache& FontCacheOf(const TFont& font) {
  if (font.FCache)
    return *font.FCache;
  auto cache = std::make_shared<TFontCache>();
  QFont& qf = cache->Font;
  qf.setFamily(ResolveFontFamily(ToQString(font.Name())));
  qf.setKerning(false);
  qf.setHintingPreference(QFont::PreferFullHinting);
  qf.setStyleStrategy(QFont::PreferDefault);
  TFontStyles style = font.Style();
  qf.setWeight(WeightOfName(ToQString(font.Name()), style.Contains(fsBold)));
  qf.setItalic(style.Contains(fsItalic));
  qf.setUnderline(style.Contains(fsUnderline));
  qf.setStrikeOut(style.Contains(fsStrikeOut));
  if (font.Pitch() == fpFixed)
    qf.setFixedPitch(true);
  if (font.Height() < 0)
    qf.setPixelSize(ClampedPixels(font.Height()));
  else if (font.Height() > 0)
    qf.setPixelSize(EmForCellHeight(qf, ClampedPixels(font.Height())));
  else
    qf.setPixelSize(13);  // the default height of a font of height 0

  QFontMetrics metrics(qf);
  cache->Ascent = metrics.ascent();
  cache->Descent = metrics.descent();
  cache->InternalLeading = std::max(0, cache->Ascent + cache->Descent - qf.pixelSize());
  cache->ExternalLeading = std::max(0, metrics.leading());
  cache->AveCharWidth = metrics.averageCharWidth();
  cache->MaxCharWidth = metrics.maxWidth();
  cache->FixedPitch = QFontInfo(qf).fixedPitch();
  for (int i = 0; i < 256; ++i)
    cache->FLatin[i] = metrics.horizontalAdvance(QChar(i));
  cache->Raw = QRawFont::fromFont(qf);
  font.FCache = cache;
  return *cache;
}
