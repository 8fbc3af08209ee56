// The drawing half of the batch tool. It needs Qt, whose libraries take
// several times longer to load than a whole `step`; so it lives in a module
// of its own, loaded only by the commands that draw.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CellField.h"

namespace cli {

// More points than pixels only slow a chart down: beyond this many, a curve
// is drawn by the least and greatest population of each run of generations.
inline constexpr std::size_t MostPlotPoints = 4000;

// The points of a curve over the generations `first` to `last`, gathered as
// the generations come, each run of them too long for the picture kept as
// its least population at its first generation and its greatest at its last:
// memory stays the same whatever the number of generations.
class PlotCurve {
  public:
    struct Point {
        std::uint64_t generation;
        int live;
    };

    PlotCurve(std::uint64_t first, std::uint64_t last)
        : bucket_(last - first + 1 <= MostPlotPoints
                      ? 1
                      : (last - first + MostPlotPoints) / (MostPlotPoints / 2)) {}

    // Generations in ascending order, from `first`.
    void Add(std::uint64_t generation, int live) {
        if (count_ == 0 || generation - start_ >= bucket_) {
            Close();
            start_ = generation, least_ = greatest_ = live;
        }
        least_ = std::min(least_, live), greatest_ = std::max(greatest_, live);
        end_ = generation;
        ++count_;
    }

    // The points, in ascending generations.
    const std::vector<Point>& Points() {
        Close();
        return points_;
    }

  private:
    void Close() {
        if (count_ == 0 || closed_ == count_) return;
        points_.push_back({start_, least_});
        if (bucket_ > 1) points_.push_back({end_, greatest_});
        closed_ = count_;
    }

    std::uint64_t bucket_;
    std::uint64_t start_ = 0, end_ = 0, count_ = 0, closed_ = 0;
    int least_ = 0, greatest_ = 0;
    std::vector<Point> points_;
};

// The population curve of a run, with the cycle it enters if any.
struct PopulationPlot {
    std::string title;
    std::vector<PlotCurve::Point> run;    // up to the cycle's start, or the end
    std::vector<PlotCurve::Point> cycle;  // from the cycle's start to its end
    std::optional<std::uint64_t> cycleStart, period;
};

// A contact sheet of fields, laid out as AtlasLayout.h says. The tiles may
// still be in the making when the drawing starts: it draws each as it comes.
struct AtlasSheet {
    struct Tile {
        life::TCellField field;
        std::string label[2];  // two lines, UTF-8
        bool marked = false;   // framed
    };
    std::string title;
    int tileCount = 0;
    // Sets another tile and its place, each place once, in any order, and
    // returns true; false once all have been given. May be called from
    // several threads at once, and may wait until a tile is known.
    std::function<bool(int& index, Tile& tile)> nextTile;
    int threads = 1;  // for the pictures of the tiles
};

// Generations of a field as an animation: the first frame shows `start`,
// each next one the field `advance` makes of the one before. The stepping
// stays in the tool, which has the engine.
struct Animation {
    life::TCellField start;
    std::function<void(life::TCellField&)> advance;
    std::uint64_t frames = 1;
    int delay = 10;    // hundredths of a second per frame
    double scale = 1;  // (0, 1]; below 1 the pictures are scaled down smoothly
    // Takes the GIF's bytes as they are encoded, a few frames at a time, so
    // that the whole file is never held.
    std::function<void(std::string_view)> write;
};

// The functions of the module; each returns the bytes of a PNG file but the
// animation, a looping GIF, which goes to its `write`, and the field's picture,
// in the format asked for.
struct Drawing {
    // The window's 1080 x 675 picture of the field, in one of pictureFormats.
    std::string (*fieldPicture)(const life::TCellField& field, const std::string& format);
    // The formats fieldPicture writes here, as Qt's image writers name them
    // ("png", "jpeg", "webp", "bmp"): those of the four whose writer Qt has.
    std::vector<std::string> (*pictureFormats)();
    // A PNG file's picture in another of pictureFormats (the same bytes for "png").
    std::string (*pictureAs)(const std::string& png, const std::string& format);
    // A chart of the population over the generations, the cycle marked.
    std::string (*populationPlot)(const PopulationPlot& plot);
    // The sheet, each tile the field's picture scaled smoothly to a quarter.
    std::string (*atlasSheet)(const AtlasSheet& sheet);
    void (*animation)(const Animation& animation);
};

// Loads the module once. Throws std::runtime_error when it is missing.
const Drawing& LoadDrawing();

struct ParsedCommand;
struct UsageError;

// The format a picture named `out` is written in, as Qt's writers name it:
// the one its extension names among pictureFormats (.png, .jpg, .jpeg, .webp,
// .bmp), PNG for "-" and a name without an extension; none for another.
std::optional<std::string> PictureFormat(const std::string& out);
// The error for such another, listing the extensions written here.
UsageError NoSuchPicture(const ParsedCommand& cmd, const std::string& out);
// What CheckOutputs calls such a picture: "JPEG picture", "WebP picture".
std::string PictureKind(const std::string& format);

}  // namespace cli

// The module's one entry point, looked up by name.
extern "C" const cli::Drawing* TambrisDrawing();
