// Unattended check of the model browser and its reports (see outline_check.cpp).
#pragma once

// The engine waits for a command line: starts the check once when
// PRAXO_GUI_OUTLINE_CHECK is set.
void UnattendedOutlineCheck();
