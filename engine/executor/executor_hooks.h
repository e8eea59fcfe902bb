// The executor's routines that lower layers call through their hooks.
#pragma once

// Sets those hooks; called once when the engine starts.
void register_executor_hooks();
