// The reports' part of the engine's start-up: they register the hooks
// through which lower layers start their work.
#pragma once

// Registers the chart builders of the executor's chart statements.
void register_report_hooks();
