// A program whose blocking job outlives its event loop: the job sleeps 30 s, the loop ends as soon
// as the job has started, and the process must end without waiting for it.
#include <chrono>
#include <cstdio>
#include <thread>

#include <weft/weft.hpp>

int main() {
    weft::Builder builder;
    builder.setup([](weft::App& app) -> weft::Status {
        std::printf("setup ran\n");  // left in the buffer: the exit must flush it
        auto runtime = &app.runtime();
        const bool taken = runtime->spawn_blocking<int>(
            [app]() mutable {
                app.exit(3);
                std::this_thread::sleep_for(std::chrono::seconds(30));
                std::printf("job finished\n");
                return 0;
            },
            [](std::optional<int>) {});
        if (!taken) return weft::fail("no blocking job");
        return {};
    });
    auto ran = builder.run(weft::Context{});
    if (!ran) {
        std::fprintf(stderr, "%s\n", ran.error().c_str());
        return 1;
    }
    return *ran;
}
