// Linked into the engine library of the callable API alone (libpraxfd).
#include "engine/apivariant/api_console.h"

namespace {

// The engine built for the callable API writes and reads as its console layer
// from the moment the library is loaded, also for a program that calls its
// engine routines by their plain names without the callable library: a log
// opened by DVRTOUT then receives the lines, and unit 0 is standard output.
// The callable library installs its own callbacks over these when it starts
// an environment.
const bool installed = [] {
    INSTALL_API_VARIANT(ApiHostCallbacks{});
    return true;
}();

}  // namespace
