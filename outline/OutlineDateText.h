#pragma once
// The date texts of outline badges (and of the activity list): an age counted in whole days, months
// or years from today, and a month-day text. Both read their formats from the string tables
// ("DaysDiff", "MonthsDiff", "YearsDiff", "%02d-%02d"; an untranslated key gives an empty text) and
// today from fnd::Clock, in the local calendar.
// Thread contract: any thread.
#include <QDateTime>
#include <QString>

// d whole days from the start of the date's day to the start of today (negative for a later date):
// "DaysDiff" with d when d <= 30, else "MonthsDiff" with the whole months when at most 11, else
// "YearsDiff" with the whole years.
QString FormatDateAge(const QDateTime &date);
// "%02d-%02d" with the month and the day.
QString FormatMonthDay(const QDateTime &date);
