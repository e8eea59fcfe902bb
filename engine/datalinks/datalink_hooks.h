// The data links' part of the engine's start-up: they register the hooks
// through which lower layers start their work.
#pragma once

// Registers the executor's link statements and the compiler's link readers.
void register_datalink_hooks();
