// The About box: the plug-in's name and version. While it is open the window that was active when
// it opened is disabled, so that it is closed first.
#pragma once

void OpenAboutBox();
// For unload, after the box is gone: the title font is deleted.
void DeleteAboutTitleFont();
