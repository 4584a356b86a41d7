// The GUI framework: text, application and threads, window objects,
// control classes, errors and message boxes, images, container, notebook,
// spin button, picture button.
#ifndef QUILLON_GUI_H
#define QUILLON_GUI_H

#include "services/services.h"
#include "gui/text/GuiString.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"
#include "gui/core/GuiStartProgram.h"
#include "gui/core/GuiThread.h"
#include "gui/core/GuiWindow.h"
#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiControlClass.h"
#include "gui/controls/GuiNotebook.h"
#include "gui/controls/GuiPicButton.h"
#include "gui/controls/GuiSpinButton.h"
#include "gui/images/GuiImage.h"

#endif
