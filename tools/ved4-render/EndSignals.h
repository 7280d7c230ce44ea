// SPDX-License-Identifier: MIT
#pragma once

// SIGINT, SIGTERM and SIGHUP end a render cleanly: the handler only notes the signal, and the
// frame loop, which looks at every frame, ends with what was begun removed (Recording::stop). A
// second signal of the kind ends the tool at once, as without the handler.

namespace Render::EndSignals {

void install();
// The signal that came, or 0.
int caught();
// Its name as the shell prints it: "SIGINT".
const char *name(int signal);

} // namespace Render::EndSignals
