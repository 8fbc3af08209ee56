// animate FILE | --nth K -o OUT.gif [-n N] [--from G0] [--every S] [--rate R]
// [--scale F]: the window's pictures of a run of generations, as a GIF.
#include <charconv>
#include <optional>
#include <string>

#include "Commands.h"
#include "Drawing.h"
#include "FieldSource.h"
#include "OutputChecks.h"
#include "PatternIo.h"
#include "ProgressLine.h"

namespace cli {
namespace {

// The furthest --from may reach, and with MaxFrames the bounds every option below is checked
// against before any work starts.
constexpr std::uint64_t MaxGeneration = 1'000'000'000'000'000'000;  // as step takes
constexpr std::uint64_t MaxSpan = 1'000'000;
// Caps N div S + 1: -n 1000000 --every 10 gives 100001 frames and is refused, while --every 11
// gives 90910 and passes.
constexpr std::uint64_t MaxFrames = 100'000;

// Without --scale the pictures keep their full size; otherwise the whole text must parse as one
// number.
double ScaleOption(const ParsedCommand& cmd) {
    const auto text = cmd.Option("--scale");
    if (!text) return 1;
    double value = 0;
    const char* end = text->data() + text->size();
    const auto [rest, error] = std::from_chars(text->data(), end, value);
    // from_chars must consume every character, and the negated range test also refuses a parsed
    // NaN, since every comparison with NaN is false.
    if (text->empty() || error != std::errc() || rest != end || !(value >= 0.01 && value <= 1))
        throw UsageError{"invalid value for --scale: '" + *text + "' (expected 0.01 to 1)",
                         CommandUsage(*cmd.command)};
    return value;
}

// Every option is checked before the field is loaded or advanced, so a bad command line writes
// nothing.
int Animate(const ParsedCommand& cmd) {
    const auto out = cmd.Option("-o");
    CheckOutputs(cmd.arguments, {{out, "GIF animation"}});
    const std::uint64_t span = cmd.Number("-n", 100, 0, MaxSpan);
    const std::uint64_t from = cmd.Number("--from", 0, 0, MaxGeneration);
    const std::uint64_t every = cmd.Number("--every", 1, 1, MaxSpan);
    const std::uint64_t rate = cmd.Number("--rate", 10, 1, 100);
    Animation animation;
    animation.scale = ScaleOption(cmd);
    // Frames are shown at from, from + S, and so on: -n 100 --every 30 gives 4 frames, and the
    // last 10 generations are never shown.
    animation.frames = span / every + 1;
    if (animation.frames > MaxFrames)
        throw UsageError{"too many frames: " + std::to_string(animation.frames) +
                             " (N div S + 1, at most " + std::to_string(MaxFrames) +
                             "; raise --every)",
                         CommandUsage(*cmd.command)};
    // The window's timer interval, in the whole hundredths a GIF delay holds.
    animation.delay = int(1000 / rate / 10);
    SourceField source = LoadSourceField(cmd);
    // The advance lambda captures this copy by value, so it does not depend on source staying
    // unchanged.
    const life::RuleTable rule = source.rule;
    AdvanceShowingProgress(source.field, from, rule);  // Ctrl+C: Interruption, nothing written
    // The first frame is the field after the advance to G0, not the loaded one.
    animation.start = source.field;
    animation.advance = [every, rule](life::TCellField& field) {
        life::AdvanceGenerations(field, every, rule);
    };
    // Out as it is encoded: memory stays the same whatever the number of frames.
    std::optional<life::FileWriter> gif;
    if (*out == StandardStreamName)
        gif.emplace(life::StandardOutput{});
    else
        gif.emplace(FsPath(*out));
    // The lambda holds gif by reference; gif is declared in this scope, so it outlives the
    // animation call that uses it.
    animation.write = [&gif](std::string_view bytes) { gif->Write(bytes); };
    LoadDrawing().animation(animation);
    // Commit is reached only after every frame is encoded without a throw.
    gif->Commit();
    return 0;
}

}  // namespace

CommandSpec AnimateCommand() {
    return {"animate",
            {"[FILE]"},
            "Draw generations of a field as the window shows them, an animated GIF that loops.",
            {{"--nth", "K", "take the K-th random field (rules 3 3 2) instead of FILE"},
             {"-o", "OUT.gif", "the animation file to write, - for standard output", 1, true},
             {"-n", "N",
              "generations to show after the first, 0 to 10^6 (default 100), in N div S + 1 "
              "frames, at most 10^5: N up to 99999 S"},
             {"--from", "G0",
              "first generation shown, 0 to 10^18 (default 0); a long way there shows a "
              "progress line on a terminal (Ctrl+C stops, writing nothing)"},
             {"--every", "S", "generations from one frame to the next, 1 to 10^6 (default 1)"},
             {"--rate", "R",
              "frames per second, 1 to 100 (default 10); each frame lasts 1000 div R ms, "
              "cut to whole hundredths: 10 -> 0.10 s, 3 -> 0.33 s, 50 -> 0.02 s"},
             {"--scale", "F", "scale the pictures down smoothly, 0.01 to 1 (default 1)"},
             RuleOption()},
            Animate};
}

}  // namespace cli
