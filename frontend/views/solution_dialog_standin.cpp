// Stand-in until the Solution dialog exists: the command says it is not
// supported.
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/views/solution_dialog_hook.h"

void ShowSolutionDialog(CTextDoc&) { ERRMSH(theApp->work, *theApp->state, ERR_COMMAND_NOT_SUPPORTED); }
