#include "report/output/ktxPDFPlainShaping.h"

#include <fribidi.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>

namespace {

constexpr hb_script_t kPlanScripts[] = {HB_SCRIPT_COMMON, HB_SCRIPT_LATIN, HB_SCRIPT_CYRILLIC};
constexpr Byte kCommon = 0;

enum : Byte { kUnknown = 0, kPlain = 1, kShaped = 2 };

// Positioning lookup types.
constexpr Cardinal kPairPositioning = 2;
constexpr Cardinal kExtensionPositioning = 9;

bool HasTable(hb_face_t* face, hb_tag_t tag) {
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  const bool found = hb_blob_get_length(blob) > 0;
  hb_blob_destroy(blob);
  return found;
}

// The type of every lookup of the font's positioning table, an extension
// lookup by the type it wraps; 0 where the table is cut short.
std::vector<Cardinal> PositioningLookupTypes(hb_face_t* face) {
  hb_blob_t* blob = hb_face_reference_table(face, HB_OT_TAG_GPOS);
  unsigned size = 0;
  const auto* data = reinterpret_cast<const Byte*>(hb_blob_get_data(blob, &size));
  // A big-endian 16-bit number of the table; 0 past its end.
  const auto u16 = [&](size_t at) {
    return at + 2 <= size ? Cardinal(data[at] << 8 | data[at + 1]) : 0u;
  };
  std::vector<Cardinal> types;
  if (const size_t list = u16(8); list != 0) {
    const Cardinal count = u16(list);
    for (Cardinal i = 0; i < count; ++i) {
      const size_t lookup = list + u16(list + 2 + 2 * i);
      Cardinal type = u16(lookup);
      // Every subtable of an extension lookup wraps the same type.
      if (type == kExtensionPositioning)
        type = u16(lookup + 4) > 0 ? u16(lookup + u16(lookup + 6) + 2) : 0;
      types.push_back(type);
    }
  }
  hb_blob_destroy(blob);
  return types;
}

// The lookups of a table that shaping a run of script applies with the
// given features on top of the default ones.
hb_set_t* PlanLookups(hb_face_t* face, hb_script_t script, hb_tag_t table,
                      const hb_feature_t* features, unsigned featureCount) {
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = HB_DIRECTION_LTR;
  props.script = script;
  props.language = hb_language_get_default();
  hb_shape_plan_t* plan =
      hb_shape_plan_create_cached(face, &props, features, featureCount, nullptr);
  hb_set_t* lookups = hb_set_create();
  hb_ot_shape_plan_collect_lookups(plan, table, lookups);
  hb_shape_plan_destroy(plan);
  return lookups;
}

void CollectLookupGlyphs(hb_face_t* face, hb_tag_t table, Cardinal lookup, hb_set_t* glyphs) {
  hb_ot_layout_lookup_collect_glyphs(face, table, lookup, glyphs, glyphs, glyphs, glyphs);
}

// Letters, digits, punctuation, symbols and spaces: no marks, controls,
// format characters, line or paragraph separators, surrogates or unassigned
// code points.
bool IsPlainCategory(hb_unicode_general_category_t category) {
  switch (category) {
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED:
    case HB_UNICODE_GENERAL_CATEGORY_PRIVATE_USE:
    case HB_UNICODE_GENERAL_CATEGORY_SURROGATE:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

// Bidirectional types that leave a left-to-right line at level 0 throughout.
bool IsLeftToRightType(FriBidiCharType type) {
  switch (type) {
    case FRIBIDI_TYPE_LTR:
    case FRIBIDI_TYPE_EN:
    case FRIBIDI_TYPE_ES:
    case FRIBIDI_TYPE_ET:
    case FRIBIDI_TYPE_CS:
    case FRIBIDI_TYPE_WS:
    case FRIBIDI_TYPE_ON:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ShapeUtf16(hb_font_t* font, hb_buffer_t* buffer, const char16_t* text, int length, bool rtl,
                unsigned script) {
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), length, 0, length);
  hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (script != 0)
    hb_buffer_set_script(buffer, hb_script_t(script));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
}

TktxPDFPlainShaper::TktxPDFPlainShaper(hb_font_t* font) : FFont(font) {}

TktxPDFPlainShaper::~TktxPDFPlainShaper() {
  for (TScriptPlan& plan : FPlans) {
    hb_set_destroy(plan.Touched);
    hb_set_destroy(plan.Kerned);
  }
  if (FBuffer)
    hb_buffer_destroy(FBuffer);
}

void TktxPDFPlainShaper::PreparePlans() {
  FPrepared = true;
  FBuffer = hb_buffer_create();
  FChars.resize(0x10000);
  for (size_t s = 0; s < kScripts; ++s)
    PreparePlan(s, FPlans[s]);
}

void TktxPDFPlainShaper::PreparePlan(size_t script, TScriptPlan& plan) {
  hb_face_t* face = hb_font_get_face(FFont);
  plan.Touched = hb_set_create();
  plan.Kerned = hb_set_create();
  // Fonts laid out by their own state machines are left to shaping.
  for (const char* tag : {"morx", "mort", "kerx", "trak"})
    if (HasTable(face, hb_tag_from_string(tag, 4)))
      return;

  const hb_script_t hbScript = kPlanScripts[script];
  hb_set_t* substitutions = PlanLookups(face, hbScript, HB_OT_TAG_GSUB, nullptr, 0);
  hb_set_t* positionings = PlanLookups(face, hbScript, HB_OT_TAG_GPOS, nullptr, 0);
  const hb_feature_t noKerning{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START,
                               HB_FEATURE_GLOBAL_END};
  hb_set_t* unkerned = PlanLookups(face, hbScript, HB_OT_TAG_GPOS, &noKerning, 1);
  // Without kerning of its own in the positioning table, the script may be
  // kerned by the older kerning table, which is not followed here.
  plan.Usable =
      !HasTable(face, HB_TAG('k', 'e', 'r', 'n')) || !hb_set_is_subset(positionings, unkerned);

  hb_codepoint_t lookup = HB_SET_VALUE_INVALID;
  while (hb_set_next(substitutions, &lookup))
    CollectLookupGlyphs(face, HB_OT_TAG_GSUB, lookup, plan.Touched);
  // A pair lookup is followed pair by pair; a glyph of two pair lookups,
  // whose adjustments could cancel out in a pair tried alone, and a glyph
  // of any other positioning are left to shaping.
  const std::vector<Cardinal> types = PositioningLookupTypes(face);
  hb_set_t* glyphs = hb_set_create();
  hb_set_t* twice = hb_set_create();
  lookup = HB_SET_VALUE_INVALID;
  while (hb_set_next(positionings, &lookup)) {
    hb_set_clear(glyphs);
    CollectLookupGlyphs(face, HB_OT_TAG_GPOS, lookup, glyphs);
    if (lookup < types.size() && types[lookup] == kPairPositioning) {
      hb_set_set(twice, glyphs);
      hb_set_intersect(twice, plan.Kerned);
      hb_set_union(plan.Touched, twice);
      hb_set_union(plan.Kerned, glyphs);
    } else {
      hb_set_union(plan.Touched, glyphs);
    }
  }
  hb_set_destroy(twice);
  hb_set_destroy(glyphs);
  hb_set_destroy(unkerned);
  hb_set_destroy(positionings);
  hb_set_destroy(substitutions);
}

const TktxPDFPlainShaper::TCharEntry& TktxPDFPlainShaper::Entry(char16_t c) {
  TCharEntry& entry = FChars[c];
  if (entry.State != kUnknown)
    return entry;
  entry.State = kShaped;
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  if (!IsPlainCategory(hb_unicode_general_category(unicode, c)) ||
      !IsLeftToRightType(fribidi_get_bidi_type(c)))
    return entry;
  // The fraction slash makes the digits around it a fraction.
  if (c == u'\u2044')
    return entry;
  const auto* script =
      std::find(std::begin(kPlanScripts), std::end(kPlanScripts), hb_unicode_script(unicode, c));
  if (script == std::end(kPlanScripts))
    return entry;
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(FFont, c, &glyph) || glyph == 0 || glyph > 0xFFFF)
    return entry;
  const hb_ot_layout_glyph_class_t glyphClass =
      hb_ot_layout_get_glyph_class(hb_font_get_face(FFont), glyph);
  if (glyphClass != HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED &&
      glyphClass != HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH)
    return entry;
  entry.Glyph = Word(glyph);
  entry.Advance = hb_font_get_glyph_h_advance(FFont, glyph);
  entry.Script = Byte(script - std::begin(kPlanScripts));
  for (size_t s = 0; s < kScripts; ++s) {
    const TScriptPlan& plan = FPlans[s];
    if (!plan.Usable || hb_set_has(plan.Touched, glyph))
      continue;
    entry.Plain |= Byte(1 << s);
    if (hb_set_has(plan.Kerned, glyph))
      entry.PairFirst |= Byte(1 << s);
  }
  entry.State = kPlain;
  return entry;
}

bool TktxPDFPlainShaper::PairKeepsPlain(size_t script, char16_t first, char16_t second) {
  auto& pairs = FPlans[script].Pairs;
  const Cardinal key = Cardinal(first) << 16 | second;
  if (const auto it = pairs.find(key); it != pairs.end())
    return it->second;
  // Shaped as a run of the script, as the line's run would be.
  const char16_t text[2] = {first, second};
  ShapeUtf16(FFont, FBuffer, text, 2, false, kPlanScripts[script]);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(FBuffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(FBuffer, &count);
  const TCharEntry& a = FChars[first];
  const TCharEntry& b = FChars[second];
  const bool plain = count == 2 && infos[0].codepoint == a.Glyph && infos[1].codepoint == b.Glyph &&
                     positions[0].x_advance == a.Advance && positions[1].x_advance == b.Advance;
  pairs.emplace(key, plain);
  return plain;
}

bool TktxPDFPlainShaper::Map(const WideString& text, std::vector<Integer>& advances,
                             std::vector<Word>& glyphs) {
  if (!FPrepared)
    PreparePlans();
  const size_t n = text.size();
  // The runs as the itemizer splits the line: a run goes on until a Latin
  // or Cyrillic character follows one of the other script, and takes the
  // script of its first such character.
  FRunScripts.resize(n);
  size_t runStart = 0;
  Byte runScript = kCommon;
  for (size_t i = 0; i < n; ++i) {
    const TCharEntry& entry = Entry(text[i]);
    if (entry.State != kPlain)
      return false;
    if (entry.Script == kCommon)
      continue;
    if (runScript != kCommon && entry.Script != runScript) {
      std::fill(FRunScripts.begin() + ptrdiff_t(runStart), FRunScripts.begin() + ptrdiff_t(i),
                runScript);
      runStart = i;
    }
    runScript = entry.Script;
  }
  std::fill(FRunScripts.begin() + ptrdiff_t(runStart), FRunScripts.end(), runScript);

  // Runs next to each other differ in script, so a pair of one script lies
  // inside one run.
  for (size_t i = 0; i < n; ++i) {
    const TCharEntry& entry = FChars[text[i]];
    const Byte s = FRunScripts[i];
    if (!(entry.Plain >> s & 1))
      return false;
    if ((entry.PairFirst >> s & 1) && i + 1 < n && FRunScripts[i + 1] == s &&
        !PairKeepsPlain(s, text[i], text[i + 1]))
      return false;
  }
  glyphs.reserve(glyphs.size() + n);
  advances.reserve(advances.size() + n);
  for (const char16_t c : text) {
    glyphs.push_back(FChars[c].Glyph);
    advances.push_back(FChars[c].Advance);
  }
  return true;
}
