// The framework services: date and time, the date parser, the file system,
// file information and extended attributes, profile access.
#ifndef QUILLON_SERVICES_H
#define QUILLON_SERVICES_H

#include "gui/text/GuiString.h"

#if __has_include("services/datetime/GuiDateTime.h")
#include "services/datetime/GuiDateTime.h"
#endif
#if __has_include("services/datetime/GuiDateParser.h")
#include "services/datetime/GuiDateParser.h"
#endif
#if __has_include("services/files/GuiFileSystem.h")
#include "services/files/GuiFileSystem.h"
#endif
#if __has_include("services/files/GuiFileInfo.h")
#include "services/files/GuiFileInfo.h"
#endif
#if __has_include("services/profile/GuiProfile.h")
#include "services/profile/GuiProfile.h"
#endif
#include "services/dialogs/GuiFileDialog.h"
#include "services/dialogs/GuiFontDialog.h"

#endif
