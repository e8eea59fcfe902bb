// The session fills the kernel's table of hooks (engine/kernel/engine_hooks.h)
// with the subsystems above it. Every program that runs the engine calls
// this before its first engine call (before INIT); later calls change nothing.
#pragma once

void REGISTER_ENGINE_HOOKS();
