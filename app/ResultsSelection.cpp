// A~ll and ~None on the Results page: each press starts a worker thread
// that walks the records through sent messages while the page stays
// responsive.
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

// Set while the records are about to be freed: a walker must not ask for
// the record after one that no longer exists.
std::atomic<bool> selectionCancelled{false};

void setPagePointer(LONG systemPointer) {
    GuiImage pointer = GuiImage::fromResource(GuiImage::KindSystemPointer, (ULONG)systemPointer);
    AppSettings.ResultsPage.setObject(GuiPropPointer, &pointer);
}

void selectAllBody(GuiThreadRecord*) {
    setPagePointer(SPTR_WAIT);
    GuiWindow cnr = appResultsContainer();
    for (PRECORDCORE r = GuiContainer::QueryRecord(cnr, nullptr, CMA_FIRST); r && !selectionCancelled;
         r = GuiContainer::QueryRecord(cnr, r, CMA_NEXT))
        GuiContainer::SetEmphasis(cnr, r, true, CRA_SELECTED);
    setPagePointer(SPTR_ARROW);
}

void selectNoneBody(GuiThreadRecord*) {
    setPagePointer(SPTR_WAIT);
    GuiWindow cnr = appResultsContainer();
    for (PRECORDCORE r = GuiContainer::QuerySelected(cnr, guiRecordOrder(CMA_FIRST)); r && !selectionCancelled;
         r = GuiContainer::QuerySelected(cnr, r))
        GuiContainer::SetEmphasis(cnr, r, false, CRA_SELECTED);
    setPagePointer(SPTR_ARROW);
}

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
    // The walkers answer the cancel after the record at hand, once the
    // send they wait on is served.
    GuiThread::waitServing({&AppSettings.SelectAllThread, &AppSettings.SelectNoneThread}, AppThreadStopLimitMs);
    selectionCancelled = false;
}
