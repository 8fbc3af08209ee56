#include "SheetDrawing.h"

#include <QPainter>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "AtlasLayout.h"
#include "HexGeometry.h"
#include "SheetPng.h"
#include "WorkerThreads.h"

namespace cli {
namespace {

QRect ToQRect(const atlas::Rect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

// The field's picture scaled smoothly to a tile, as QImage::scaled makes it.
// Qt scales a picture this large in pieces on its own pool of threads, waking
// a thread for each; strips of 180 columns it scales on the calling thread.
// At exactly 4 : 1 across, each column of the tile is made of its own four
// columns of the picture alone, so the strips give the pixels of the whole.
QImage QuarterScaled(const QImage& drawn) {
    constexpr int Strip = 180;  // 121,500 pixels: fewer than Qt shares out
    static_assert(hexgeom::PictureWidth == 4 * atlas::TileWidth &&
                  hexgeom::PictureWidth % Strip == 0);
    const QImage picture = drawn.convertToFormat(QImage::Format_RGB32);
    QImage tile(atlas::TileWidth, atlas::TileHeight, QImage::Format_RGB32);
    for (int x = 0; x < picture.width(); x += Strip) {
        const QImage strip(picture.constBits() + 4 * x, Strip, picture.height(),
                           picture.bytesPerLine(), QImage::Format_RGB32);
        const QImage scaled = strip.scaled(Strip / 4, atlas::TileHeight, Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation);
        for (int y = 0; y < atlas::TileHeight; ++y)
            std::memcpy(tile.scanLine(y) + 4 * (x / 4), scaled.constScanLine(y), 4 * (Strip / 4));
    }
    return tile;
}

std::string_view FieldKey(const life::TCellField& field) {
    return {reinterpret_cast<const char*>(field.bytes.data()), field.bytes.size()};
}

class SheetWork {
  public:
    SheetWork(const AtlasSheet& sheet, const fieldpicture::LiveCellPainter& painter)
        : sheet_(sheet),
          painter_(painter),
          count_(std::max(0, sheet.tileCount)),
          tiles_(std::size_t(count_)),
          images_(std::size_t(count_)),
          pictures_(std::size_t(count_)),
          waiting_(std::size_t(count_)),
          given_(std::size_t(count_), false),
          drawn_(std::size_t(count_), false),
          shared_(std::size_t(count_), false) {
        // Each row of tiles makes two bands, cut halfway through the tiles
        // and halfway through the gaps (a marked tile's frame reaches 5
        // pixels into them), so that two threads share the last row too; the
        // first band has the title.
        const int rows = std::max(1, (count_ + atlas::Columns - 1) / atlas::Columns);
        for (int r = 0; r < rows; ++r) {
            const int top = r == 0 ? 0 : atlas::TileRect(r * atlas::Columns).y - atlas::Gap / 2;
            const int middle = atlas::TileRect(r * atlas::Columns).y + atlas::TileHeight / 2;
            const int bottom = r + 1 < rows
                                   ? atlas::TileRect((r + 1) * atlas::Columns).y - atlas::Gap / 2
                                   : atlas::SheetHeight(count_);
            bands_.push_back({top, middle - top, r});
            bands_.push_back({middle, bottom - middle, r});
            missing_.push_back(std::min(atlas::Columns, count_ - r * atlas::Columns));
            bandsLeft_.push_back(2);
            if (missing_.back() <= 0) RowReady(r);
        }
        pieces_.resize(bands_.size());
    }

    // One thread's share: bands whose tiles are all there first, then
    // another tile; waits when there is neither.
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (!ready_.empty()) {
                const int band = ready_.front();
                ready_.pop_front();
                if (++claimed_ == bands_.size()) changed_.notify_all();
                DrawBand(band, lock);
            } else if (tilesOpen_) {
                ++asking_;
                lock.unlock();
                int index = -1;
                AtlasSheet::Tile tile;
                bool got = false;
                std::exception_ptr failure;
                try {
                    got = sheet_.nextTile(index, tile);
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                --asking_;
                if (failure) Fail(failure);
                if (got) Take(index, std::move(tile), lock);
                if (!got) tilesOpen_ = false;
                changed_.notify_all();
            } else if (claimed_ == bands_.size()) {
                return;
            } else if (drawing_ == 0 && asking_ == 0) {
                // Every tile given and none being drawn, yet a band lacks some.
                Fail(std::make_exception_ptr(std::runtime_error("the sheet lacks some tiles")));
                return;
            } else {
                changed_.wait(lock);
            }
        }
    }

    std::string Png() {
        if (failure_) std::rethrow_exception(failure_);
        return JoinedPng(pieces_);
    }

  private:
    struct Band {
        int top, height, row;
    };

    void Fail(std::exception_ptr failure) {
        if (!failure_) failure_ = failure;
    }

    // Called with the lock held, and returns with it held.
    void Take(int index, AtlasSheet::Tile&& tile, std::unique_lock<std::mutex>& lock) {
        if (index < 0 || index >= count_ || given_[index]) {
            Fail(std::make_exception_ptr(std::runtime_error("a tile of the sheet came twice")));
            return;
        }
        given_[index] = true;
        tiles_[index] = std::move(tile);
        // Many rules end in the same field (all those that die out): each
        // field is drawn once while its tiles are in the making.
        const auto [at, added] = firstOf_.emplace(FieldKey(tiles_[index].field), index);
        if (!added) {
            const int first = at->second;
            shared_[first] = true;
            if (drawn_[first]) {
                images_[index] = pictures_[first];
                Done(index);
            } else {
                waiting_[first].push_back(index);
            }
            return;
        }
        ++drawing_;
        lock.unlock();
        QImage picture;
        try {
            picture = QuarterScaled(painter_.MakeFieldPicture(tiles_[index].field));
        } catch (...) {
            lock.lock();
            Fail(std::current_exception());
            lock.unlock();
        }
        lock.lock();
        --drawing_;
        drawn_[index] = true;
        pictures_[index] = images_[index] = picture;
        Done(index);
        for (const int other : waiting_[index]) {
            images_[other] = picture;
            Done(other);
        }
        waiting_[index].clear();
        changed_.notify_all();
    }

    void Done(int index) {
        const int row = index / atlas::Columns;
        if (--missing_[row] == 0) RowReady(row);
    }
    void RowReady(int row) {
        ready_.push_back(2 * row);
        ready_.push_back(2 * row + 1);
        changed_.notify_all();
    }

    // Called with the lock held, and returns with it held.
    void DrawBand(int b, std::unique_lock<std::mutex>& lock) {
        const int row = bands_[b].row;
        const int first = row * atlas::Columns, end = std::min(count_, first + atlas::Columns);
        const std::vector<QImage> pictures(images_.begin() + first, images_.begin() + end);
        const bool failed = failure_ != nullptr;
        lock.unlock();
        PngPiece piece;
        std::exception_ptr failure;
        if (!failed) {
            try {
                piece = DeflateBand(BandPicture(b, pictures), std::size_t(b) + 1 == bands_.size());
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        if (failure) Fail(failure);
        pieces_[b] = std::move(piece);
        if (--bandsLeft_[row] > 0) return;
        // The row's pictures go, but for fields that more than one tile has
        // had so far: more of those may come.
        for (int i = first; i < end; ++i) {
            images_[i] = QImage();
            if (!shared_[i] && drawn_[i]) {
                const auto at = firstOf_.find(FieldKey(tiles_[i].field));
                if (at != firstOf_.end() && at->second == i) firstOf_.erase(at);
                drawn_[i] = false;
                pictures_[i] = QImage();
            }
        }
    }

    QImage BandPicture(int b, const std::vector<QImage>& pictures) const {
        const Band& band = bands_[b];
        QImage image(atlas::SheetWidth(), band.height, QImage::Format_RGB32);
        image.fill(QColor(0xF4, 0xF4, 0xF0));
        QPainter p(&image);
        p.translate(0, -band.top);
        if (b == 0) {
            QFont titleFont = p.font();
            titleFont.setPixelSize(22);
            p.setFont(titleFont);
            p.setPen(Qt::black);
            p.drawText(
                QRect(atlas::Margin, 0, image.width() - 2 * atlas::Margin, atlas::TitleHeight),
                Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(sheet_.title));
        }
        QFont labelFont = p.font();
        labelFont.setPixelSize(13);
        p.setFont(labelFont);
        p.setPen(Qt::black);
        for (std::size_t k = 0; k < pictures.size(); ++k) {
            const int i = band.row * atlas::Columns + static_cast<int>(k);
            const QRect tile = ToQRect(atlas::TileRect(i));
            const QRect label = ToQRect(atlas::LabelRect(i));
            if (tiles_[i].marked)
                p.fillRect(tile.united(label).adjusted(-5, -5, 5, 5), QColor(0xD0, 0x10, 0x10));
            p.fillRect(label, Qt::white);
            p.drawImage(tile.topLeft(), pictures[k]);
            const int line = atlas::LabelHeight / 2;
            for (int n = 0; n < 2; ++n)
                p.drawText(label.adjusted(4, n * line, -4, (n - 1) * line),
                           Qt::AlignVCenter | Qt::AlignLeft,
                           QString::fromStdString(tiles_[i].label[n]));
        }
        p.end();
        return image;
    }

    const AtlasSheet& sheet_;
    const fieldpicture::LiveCellPainter& painter_;
    const int count_;
    std::vector<Band> bands_;

    std::mutex mutex_;  // guards all below
    std::condition_variable changed_;
    std::vector<AtlasSheet::Tile> tiles_;
    std::vector<QImage> images_;                         // per tile, once drawn, until its band is
    std::vector<QImage> pictures_;                       // per field first seen at that tile
    std::unordered_map<std::string_view, int> firstOf_;  // the field's first tile
    std::vector<std::vector<int>> waiting_;              // per first tile: others of its field
    std::vector<bool> given_;                            // per tile: it has come
    std::vector<bool> drawn_;                            // per first tile: its picture is there
    std::vector<bool> shared_;                           // per first tile: others had its field
    std::vector<int> missing_;                           // per row: its tiles not yet drawn
    std::vector<int> bandsLeft_;                         // per row: its bands not yet drawn
    std::deque<int> ready_;                              // bands all of whose tiles are drawn
    std::size_t claimed_ = 0;                            // bands being drawn or done
    int drawing_ = 0;                                    // tiles being drawn
    int asking_ = 0;                                     // threads in nextTile
    bool tilesOpen_ = true;
    std::vector<PngPiece> pieces_;
    std::exception_ptr failure_;
};

}  // namespace

std::string DrawSheet(const AtlasSheet& sheet, const fieldpicture::LiveCellPainter& painter,
                      int threads) {
    SheetWork work(sheet, painter);
    RunOnThreads(std::max(1, threads), [&] { work.Work(); });
    return work.Png();
}

}  // namespace cli
