// Sorting the Results list by column: a click on a column title sorts by
// it, a second click on the same title reverses. Every search starts in
// the order the walk finds files; the last choice is kept in the profile.
#ifndef QUILLON_APP_RESULTS_SORT_H
#define QUILLON_APP_RESULTS_SORT_H

#include "app/ResultRecord.h"
#include "os2.h"

constexpr int ResultsWalkOrder = -1;

struct ResultsSortChoice {
    int column = ResultsWalkOrder;  // a ResultColumn, or ResultsWalkOrder
    bool descending = false;
};

// Compares two records by one column as the list sorts them, ascending:
// names and paths without regard to case, EA Size and Size as numbers
// with "N/A" after every number, Date and Time as one moment.
int appCompareResults(PRECORDCORE a, PRECORDCORE b, ResultColumn column, PFIELDINFO const* columns);

// Sorts any container laid out as the Results container, `columns` its
// seven columns in order, and marks the sorted column's title.
bool appSortContainer(const GuiWindow& cnr, PFIELDINFO const* columns, ResultColumn column, bool descending);

// A title click on the Results container (CN_COLUMNTITLECLICK).
void appResultsTitleClicked(PFIELDINFO column);
// Sorts the list by a column and marks that column's title; false when
// the container or the column is missing.
bool appSortResults(ResultColumn column, bool descending);
// A new search: back to walk order, no mark.
void appResetResultsSort();
// What the list is sorted by now.
ResultsSortChoice appResultsSortChoice();

// The profile form: 0 for walk order, column + 1, negated when descending.
SHORT appResultsSortStored();
void appSetResultsSortStored(SHORT stored);

#endif
