// SPDX-License-Identifier: MIT
#include "app/WarmUp.h"

#include <future>
#include <mutex>

#include "display/DotFont.h"
#include "sound/mdlM_Tape.h"

namespace WarmUp {

void begin()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mdlM_Tape::PrepareSpeech();
        // The view menu asks whether the dot faces can be read, which reads them. Kept to the end
        // of the run: the future of std::async waits for its thread when it goes.
        static std::future<void> faces = std::async(std::launch::async, [] {
            DotFont::available();
            DotFont::latinAvailable();
        });
    });
}

} // namespace WarmUp
