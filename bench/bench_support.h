#pragma once

#include <QGuiApplication>
#include <cstdlib>
#include <string>

namespace vqx::bench {

// The application Qt's fonts and painting need, made on first use; offscreen unless the caller chose
// a platform, so that a benchmark runs without a display.
inline QGuiApplication& App(const char* programName)
{
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = {name.data(), nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    return app;
}

// How many times each row is registered, every repetition beside its peer's: VQX_BENCH_PAIRS, else 5.
inline int Pairs()
{
    const char* pairs = std::getenv("VQX_BENCH_PAIRS");
    const int n = pairs ? std::atoi(pairs) : 5;
    return n > 0 ? n : 5;
}

}  // namespace vqx::bench
