/*
 * Selects an entry order; a zero-initialized SortMode means descending date.
 */
#pragma once

namespace tidylist {

enum class SortMode { DateDescending = 0, DateAscending = 1, Name = 2 };

}  // namespace tidylist
