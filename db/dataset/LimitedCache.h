// The conditions through which the limited cache model pages over a result:
// the rows after a given row and the rows before it in the ORDER BY order.
#pragma once

#include <vector>

#include "platform/runtime/System.h"

// One ORDER BY item: the qualified column, the parameter that carries the
// given row's value (without the question mark) and the direction; whether
// the column may hold NULLs and whether the order puts them first.
struct TPageOrderItem {
  AnsiString Column;
  AnsiString Param;
  bool Ascending = true;
  bool Nullable = false;
  bool NullsFirst = true;
};

struct TPageConditions {
  AnsiString After;
  AnsiString Before;
};

// For ORDER BY A.NAME, A.ID (ascending) After reads
// (((A.ID>?NEW_ID) and (A.NAME=?NEW_NAME)) or (A.NAME>?NEW_NAME)).
// A column that may hold NULLs is compared so that a NULL, in the given row
// or in another, takes the place the order gives it.
TPageConditions BuildPageConditions(const std::vector<TPageOrderItem>& items);

// "<prefix><field name>", double-quoted when the name needs quoting.
AnsiString PageParamName(const AnsiString& prefix, const AnsiString& fieldName);
