#include "platform/ui/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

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
  const unsigned code = c.unicode();
  if (const TWidthBlock* block = FBlocks[code >> 8].load(std::memory_order_acquire)) {
    const Integer width = (*block)[code & 0xFF].load(std::memory_order_relaxed);
    if (width >= 0)
      return width;
  }
  return Measure(code);
}

Integer TFontCache::Measure(unsigned code) const {
  std::lock_guard lock(FBlockLock);
  TWidthBlock* block = FBlocks[code >> 8].load(std::memory_order_relaxed);
  if (!block) {
    auto fresh = std::make_unique<TWidthBlock>();
    for (std::atomic<Integer>& width : *fresh)
      width.store(-1, std::memory_order_relaxed);
    block = fresh.get();
    FMeasured.push_back(std::move(fresh));
    FBlocks[code >> 8].store(block, std::memory_order_release);
  }
  std::atomic<Integer>& slot = (*block)[code & 0xFF];
  Integer width = slot.load(std::memory_order_relaxed);
  if (width < 0) {
    width = AdvanceOf(QChar(char16_t(code)));
    slot.store(width, std::memory_order_relaxed);
  }
  return width;
}

Integer TFontCache::AdvanceOf(QChar c) const {
  // Marks and control characters take no fallback font either way.
  const QChar::Category category = c.category();
  if (Raw.supportsCharacter(c) || category == QChar::Mark_NonSpacing ||
      category == QChar::Other_Control)
    return QFontMetrics(Font).horizontalAdvance(c);
  return MissingWidth;
}

Integer TFontCache::Width(const QString& text) const {
  Integer width = 0;
  for (QChar c : text)
    width += CharWidth(c);
  return width;
}

namespace {

// What a font's resolution depends on.
struct TFaceKey {
  AnsiString Name;
  Integer Height;
  unsigned long long Style;
  TFontPitch Pitch;
  bool operator<(const TFaceKey& other) const {
    return std::tie(Name, Height, Style, Pitch) <
           std::tie(other.Name, other.Height, other.Style, other.Pitch);
  }
};

std::shared_ptr<const TFontCache> ResolveFace(const TFont& font) {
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
  cache->Raw = QRawFont::fromFont(qf);
  const QList<QPointF> missing = cache->Raw.advancesForGlyphIndexes(QList<quint32>{0});
  cache->MissingWidth = missing.isEmpty() ? 0 : Integer(std::lround(missing.front().x()));
  return cache;
}

// Faces beyond this many are not kept for other fonts (only damaged
// templates ask for so many).
constexpr size_t kSharedFaces = 512;

}  // namespace

const TFontCache& FontCacheOf(const TFont& font) {
  if (font.FCache)
    return *font.FCache;
  static std::mutex lock;
  static std::map<TFaceKey, std::shared_ptr<const TFontCache>> faces;
  TFaceKey key{font.Name(), font.Height(), font.Style().Bits().to_ullong(), font.Pitch()};
  std::unique_lock guard(lock);
  auto it = faces.find(key);
  if (it == faces.end()) {
    guard.unlock();
    std::shared_ptr<const TFontCache> cache = ResolveFace(font);
    guard.lock();
    if (faces.size() >= kSharedFaces)
      faces.clear();
    it = faces.emplace(std::move(key), std::move(cache)).first;
  }
  font.FCache = it->second;
  return *font.FCache;
}
