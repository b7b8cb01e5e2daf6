// Finding a place on a month calendar for a test's click or drag.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/MonthCalendar.h"

// A client point of the calendar whose hit-test code and date the predicate
// picks.
inline TPoint CalendarPoint(TMonthCalendar* calendar,
                            const std::function<bool(UINT, const TSystemTime&)>& pick) {
  for (Integer y = 0; y < calendar->ClientHeight(); y += 2)
    for (Integer x = 0; x < calendar->ClientWidth(); x += 2) {
      TSystemTime st{};
      if (pick(calendar->HitTest(Point(x, y), &st), st))
        return Point(x + 3, y + 3);
    }
  ADD_FAILURE() << "no such point on the calendar";
  return Point(0, 0);
}
