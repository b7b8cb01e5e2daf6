// The data grid's default text search, the parsed form of a column filter,
// and the registry of dataset-feature
// handlers through which a dataset class may supply its own search,
// sorting, filtering, record moving, find dialog and filter value lists.
// The grid centre asks the registry first and falls back to the defaults.
#pragma once

#include <memory>
#include <vector>

#include "platform/data/DataSet.h"

class TColumnXo;
class TCustomDBGridXo;

// The value kind of a column filter's operands.
enum class TSTFilterValueKindXo : Byte {
  fvkUnknownXo,
  fvkTextXo,
  fvkNumberXo,
  fvkDateTimeXo,
  fvkBooleanXo
};
using enum TSTFilterValueKindXo;

// A parsed column filter: at most two conditions, each an operator code
// (0 none, 1 equal ... 12 is not null) with its operand, and the junction
// between them (0 none, 13 AND, 14 OR).
struct TSTFilterExpressionXo {
  TSTFilterValueKindXo ValueKind = fvkUnknownXo;
  Byte FirstOperator = 0;
  Variant FirstOperand{};
  Byte Junction = 0;
  Byte SecondOperator = 0;
  Variant SecondOperand{};
};

// How the sample must stand in the cell text.
enum class TLocateTextMatchingXo {
  ltmAnywhereXo,   // anywhere in it
  ltmWholeXo,      // equal to it
  ltmBeginningXo,  // at its start
};
using enum TLocateTextMatchingXo;

enum class TLocateTextDirectionXo {
  ltdUpXo,
  ltdDownXo,
  ltdAllXo,  // from the first record downward
};
using enum TLocateTextDirectionXo;

// The options, as bit values 1, 2, 4 and 16.
enum class TLocateTextOptionXo {
  ltoCaseInsensitiveXo = 0,
  ltoAllFieldsXo = 1,    // every visible column of a record before the next
  ltoMatchFormatXo = 2,  // compare the column's display text
  ltoStopOnEscXo = 4,    // give up when an Esc key press waits for the grid
};
using enum TLocateTextOptionXo;
using TLocateTextOptionsXo = TSet<TLocateTextOptionXo, 8>;

// From the bits the callers pass (for example 21: case-insensitive, display
// texts, stop on Esc).
TLocateTextOptionsXo LocateTextOptions(Integer bits);

// Searches the grid's records from the current cell; a match becomes the
// current record and column. fieldName empty: the grid's current column.
// False, with the grid back where it was, when nothing matches.
bool SearchGridText(TCustomDBGridXo* grid, const AnsiString& fieldName, const AnsiString& text,
                    TLocateTextMatchingXo matching, TLocateTextDirectionXo direction,
                    TLocateTextOptionsXo options, Integer treeRange = 0);

// A handler of the features of one dataset class. The program registers
// none; the operations answer "not handled" unless a descendant overrides
// them.
class TDataSetFeaturesXo : public TObject {
  RUNTIME_CLASS(TDataSetFeaturesXo, TObject)
 public:
  explicit TDataSetFeaturesXo(TClass dataSetClass) : DataSetClass(dataSetClass) {}
  const TClass DataSetClass;

  virtual bool LocateText(TCustomDBGridXo* grid, const AnsiString& fieldName, Integer treeRange,
                          Integer matching, Integer direction, Integer options,
                          const AnsiString& text);
  // Moves the listed records before record number toRecNo (or only tells
  // whether that is possible); false when nothing moved.
  virtual bool MoveRecords(TCustomDBGridXo* grid, const std::vector<TBookmark>& bookmarks,
                           Integer toRecNo, bool checkOnly);
  virtual void ApplySorting(TCustomDBGridXo* grid, TDataSet* dataSet, bool isActive);
  virtual void ApplyFilter(TCustomDBGridXo* grid, TDataSet* dataSet, bool isActive);
  virtual void ShowFindDialog(TCustomDBGridXo* grid, const AnsiString& text, bool modal);
  virtual void FillFilterValues(TCustomDBGridXo* grid, TColumnXo* column, TStrings* items);
};

// Registers the handler under its dataset class name; a second handler for
// the same class raises the string list's duplicate error.
void RegisterDataSetFeatures(std::unique_ptr<TDataSetFeaturesXo> features);
// Removes and frees the handler of that class (nothing when none).
void UnregisterDataSetFeatures(TClass dataSetClass);
// The handler of the nearest ancestor class (or the class itself) of the
// dataset; nullptr when none.
TDataSetFeaturesXo* FindDataSetFeatures(const TDataSet* dataSet);
