// The main (event-loop) thread: who it is, whether its loop runs, and posting work to it.
#pragma once

#include <functional>

namespace weft::gtk {

// Marks the calling thread as the main thread (Builder::run does this before the loop exists).
void claim_main_thread();

// Opens and closes the window in which posted work is accepted and waited for. Closing fails every
// caller still waiting, so no thread blocks on a loop that will never run again.
void set_loop_running(bool running);
bool loop_running();

// Posts `fn` to the main thread without waiting; false when it was dropped (the loop is not running).
bool post_to_main(std::function<void()> fn);

}  // namespace weft::gtk
