// A~ll and ~None on the Results page: each press starts a worker thread
// that shows the wait pointer while the container sets or clears every
// record's selection in one pass on its own thread, the page staying
// responsive meanwhile.
#include <atomic>

#include "app/AppSettings.h"
#include "app/ResultRecord.h"
#include "app/ResultsPage.h"
#include "app/SearchThread.h"
#include "gui/controls/GuiContainer.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiMessages.h"
#include "gui/images/GuiImage.h"

namespace {

// Set while the records are about to be freed: a worker that has not
// reached the container yet leaves it alone.
std::atomic<bool> selectionCancelled{false};

void setPagePointer(LONG systemPointer) {
    GuiImage pointer = GuiImage::fromResource(GuiImage::KindSystemPointer, (ULONG)systemPointer);
    AppSettings.ResultsPage.setObject(GuiPropPointer, &pointer);
}

void setEverySelection(bool on) {
    setPagePointer(SPTR_WAIT);
    GuiWindow cnr = appResultsContainer();
    if (!selectionCancelled) GuiContainer::SetEmphasisAll(cnr, on, CRA_SELECTED);
    setPagePointer(SPTR_ARROW);
}

void selectAllBody(GuiThreadRecord*) { setEverySelection(true); }

void selectNoneBody(GuiThreadRecord*) { setEverySelection(false); }

bool anyRunning() { return AppSettings.SelectAllThread.isRunning() || AppSettings.SelectNoneThread.isRunning(); }

}  // namespace

void appSelectAllResults() {
    selectionCancelled = false;
    AppSettings.SelectAllThread = GuiThread::start(selectAllBody, GuiDefaultThreadStack, AppSettings.ResultsPage);
}

void appSelectNoResults() {
    selectionCancelled = false;
    AppSettings.SelectNoneThread = GuiThread::start(selectNoneBody, GuiDefaultThreadStack, AppSettings.ResultsPage);
}

void appStopResultsSelection() {
    if (!anyRunning()) return;
    selectionCancelled = true;
    // A worker answers the cancel once the send it waits on is served.
    GuiThread::waitServing({&AppSettings.SelectAllThread, &AppSettings.SelectNoneThread}, AppThreadStopLimitMs);
    selectionCancelled = false;
}
