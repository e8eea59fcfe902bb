// Unattended check of the options sheet (see options_check.cpp).
#pragma once

// The engine waits for its first command line: starts the check when
// PRAXO_GUI_OPTIONS_CHECK is set.
void UnattendedOptionsCheck();
