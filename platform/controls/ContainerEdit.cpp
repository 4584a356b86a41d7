// Direct editing of a container cell: an entry field over the cell, the
// owner asked for a buffer (CN_REALLOCPSZ) before the text is stored.
#include "controls/ContainerState.h"

namespace pm::container {

bool openEdit(CnrState& s, const CNREDITDATA* data) {
    (void)s;
    (void)data;
    return false;
}

bool closeEdit(CnrState& s, bool save) {
    (void)save;
    return s.editWindow == NULLHANDLE;
}

}  // namespace pm::container
