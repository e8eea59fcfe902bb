// Unattended check of the model exchange with workbook ranges (see range_check.cpp).
#pragma once

// The engine waits for its first command line: starts the check when
// PRAXO_GUI_RANGE_CHECK and PRAXO_GUI_RANGE_WORKBOOK are set.
void UnattendedRangeCheck();
