// Go, Stop, the search thread itself and the Search page's reaction to
// its end.
#ifndef QUILLON_APP_SEARCH_THREAD_H
#define QUILLON_APP_SEARCH_THREAD_H

#include "gui/core/GuiThread.h"
#include "gui/text/GuiString.h"
#include "os2.h"

// The walk recurses once per directory level and paths are not bounded
// by 260 characters here: the stack holds a few thousand levels (see
// the search thread test for the measured use per level).
constexpr ULONG SearchThreadStackSize = 8u << 20;

// WM_COMMAND 3033 and 3034 on the Search page.
void appSearchGo();
void appSearchStop();
// WM_GUITHREADENDED on the Search page (mp1 the record, mp2 the code).
void appSearchThreadEnded(GuiThreadRecord* record, SHORT code);

// How long a close waits for the worker threads it asked to stop; they
// answer after the file or record at hand.
constexpr ULONG AppThreadStopLimitMs = 5000;

// Before windows and records go: asks the search and the All/None
// threads to stop and waits, serving their sends, until they have ended
// or the limit has passed (false then).
bool appStopThreadsForClose();

// True from a search's start until its end message has been handled.
bool appSearchAwaitingEnd();

// Disables (or enables again) the search-locked controls of all pages.
void appSetSearchLocked(bool locked);

// Text of the notebook status line of page 0, 1 or 2 (PageIds order).
void appSetPageStatus(int page, const GuiString& text);

#endif
