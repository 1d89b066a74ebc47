// The plug-in's commands as the host shows them: the "Quillmark" menu and the toolbar buttons,
// one item and one button per attached record that names them, in the records' order.
#pragma once

#include "sdk/types.h"

// Enable rules of the menu items; the client data is not used.
ASBool AlwaysEnabled(void* unused);
ASBool EnabledWithDocument(void* unused);

// Makes the host callbacks of the commands and enable rules, then the menu in the host's menu
// bar and the buttons on the first toolbar found. Anything the host cannot make is left out.
void InstallCommands();
