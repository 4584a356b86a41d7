// The GUI framework: text, application and threads, window objects,
// control classes, errors and message boxes, images, container, notebook,
// spin button, picture button.
#ifndef QUILLON_GUI_H
#define QUILLON_GUI_H

#include "services/services.h"
#include "gui/text/GuiString.h"

#endif
