#include "FieldImage.h"

#include <QApplication>
#include <QBackingStore>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <QtMath>
#include <algorithm>
#include <vector>

#include "SharedMemoryImage.h"

namespace {

// Device pixels per picture pixel at `ratio`.
int BlockSize(qreal ratio) {
    return std::max(1, qFloor(ratio));
}

// Floor division, also for positions left of or above the picture.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// `region` for the paint event, which clips to each of its rectangles in
// turn, at a cost in their square and above that of copying a few tiles:
// rectangles in the same band with a short gap between become one, and
// too many become one per band.
QRegion ForPainting(const QRegion& region) {
    constexpr int ShortGap = 72, Few = 64;
    std::vector<QRect> merged;
    for (const QRect& rect : region) {
        QRect* last = merged.empty() ? nullptr : &merged.back();
        if (last && last->top() == rect.top() && rect.left() - last->right() <= ShortGap)
            *last |= rect;
        else
            merged.push_back(rect);
    }
    if (merged.size() > Few) {
        std::size_t bands = 0;
        for (const QRect& rect : merged) {
            if (bands > 0 && merged[bands - 1].top() == rect.top())
                merged[bands - 1] |= rect;
            else
                merged[bands++] = rect;
        }
        merged.resize(bands);
    }
    QRegion few;
    few.setRects(merged.data(), static_cast<int>(merged.size()));
    return few;
}

}  // namespace

FieldImage::FieldImage(QWidget* parent) : QWidget(parent) {
    // The picture covers the whole control: nothing underneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FieldImage::setPicture(QImage picture) {
    if (!shownField_ && picture.cacheKey() == picture_.cacheKey()) return;  // the same again
    picture_ = std::move(picture);
    shownField_.reset();
    update();
}

void FieldImage::showField(const life::TCellField& field,
                           const fieldpicture::LiveCellPainter& painter) {
    if (!shownField_ || shownBy_ != &painter) {
        picture_ = painter.MakeFieldPicture(field, &tiles_);
        shownField_ = field;
        shownBy_ = &painter;
        current_ = picture_.rect();
        update();
        return;
    }
    if (*shownField_ == field) return;
    *shownField_ = field;
    current_ = QRect();
    const QRegion changed = catchUp(shownPart());
    if (changed.isEmpty()) return;
    // At ratio 1 picture pixels are the control's own; else the whole is
    // scaled. Painted at once: a frame of the running field is one pass of
    // the event loop, not two.
    if (devicePixelRatio() != 1.0) {
        update();
        return;
    }
    const QRegion few = ForPainting(changed);
    if (!paintStraight(few)) repaint(few);
}

// On X11 with the backing store in memory shared with the server, a paint
// through Qt first waits for the server to be done with the previous frame
// (a round trip), most of the cost of a frame of the running field. Copying
// the changed tiles into the backing store and flushing them gives the same
// pixels without that wait: were the server still reading a tile, it is
// sent again by this very flush. Elsewhere, and whenever the backing store,
// the control's place in it or an ancestor's position has changed (a scroll
// leaves part of the window on the server's side only), Qt paints.
bool FieldImage::paintStraight(const QRegion& region) {
    static const bool onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!onX11) return false;
    QWidget* const top = window();
    QWindow* const handle = top->windowHandle();
    QBackingStore* const store = backingStore();
    if (!handle || !handle->isExposed() || !store) return false;
    QPaintDevice* const device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return false;
    QImage& image = *static_cast<QImage*>(device);
    if (image.devicePixelRatio() != 1.0) return false;

    if (watchedFrom_ != parentWidget()) {  // watch the ancestors for moves
        for (QWidget* w = watchedFrom_; w; w = w->parentWidget()) w->removeEventFilter(this);
        watchedFrom_ = parentWidget();
        for (QWidget* w = watchedFrom_; w; w = w->parentWidget()) w->installEventFilter(this);
        straight_.reset();
    }
    const QPoint at = mapTo(top, QPoint(0, 0));
    if (!straight_ || straight_->bits != image.constBits() ||
        straight_->bytes != image.sizeInBytes() || straight_->at != at) {
        straight_ = Straight{image.constBits(), image.sizeInBytes(), at, InSharedMemory(image)};
        // Once through Qt, all in view, so that its backing store holds it.
        if (straight_->shared) repaint(visibleRegion());
        return straight_->shared;
    }
    if (!straight_->shared) return false;

    const QRegion target = (region & visibleRegion()).translated(at) & image.rect();
    if (target.isEmpty()) return true;
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& rect : target)
            painter.drawImage(rect.topLeft(), picture_, rect.translated(-at));
    }
    store->flush(target, handle);
    return true;
}

bool FieldImage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move) straight_.reset();
    return QWidget::eventFilter(watched, event);
}

const QImage& FieldImage::picture() const {
    catchUp(picture_.rect());
    return picture_;
}

QRegion FieldImage::catchUp(const QRect& area) const {
    const QRect part = area & picture_.rect();
    if (!shownField_ || part.isEmpty() || current_.contains(part)) return {};
    const QRegion painted = shownBy_->RepaintTiles(picture_, tiles_, *shownField_, part);
    if (current_.isEmpty() || part.contains(current_)) current_ = part;
    return painted;
}

QRect FieldImage::picturePart(const QRect& area) const {
    if (devicePixelRatio() == 1.0) return area;
    // A pixel round it for the rounding of the blocks.
    const QPoint first = picturePixelAt(area.topLeft()) - QPoint(1, 1);
    const QPoint last =
        picturePixelAt(QPointF(area.x() + area.width(), area.y() + area.height())) + QPoint(1, 1);
    return QRect(first, last);
}

QSize FieldImage::sizeFor(QSize pictureSize) const {
    const qreal ratio = devicePixelRatio();
    if (ratio == 1.0) return pictureSize;
    const qreal scale = BlockSize(ratio) / ratio;
    return {Anchor + qCeil((pictureSize.width() - Anchor) * scale),
            Anchor + qCeil((pictureSize.height() - Anchor) * scale)};
}

QPoint FieldImage::picturePixelAt(QPointF position) const {
    const qreal ratio = devicePixelRatio();
    if (ratio == 1.0) return {qFloor(position.x()), qFloor(position.y())};
    // In the window's device pixels, as the picture is painted there.
    const int k = BlockSize(ratio);
    const QPointF origin = QPointF(mapTo(window(), QPoint(0, 0))) * ratio;
    const QPointF anchor = origin + QPointF(Anchor, Anchor) * ratio;
    const QPointF device = origin + position * ratio;
    // Positions from the system lie on whole device pixels; allow for rounding.
    constexpr qreal slack = 1.0 / 1024;
    return {Anchor + FloorDiv(qFloor(device.x() + slack) - qRound(anchor.x()), k),
            Anchor + FloorDiv(qFloor(device.y() + slack) - qRound(anchor.y()), k)};
}

int FieldImage::dragDistance() const {
    const qreal ratio = devicePixelRatio();
    return qCeil(QApplication::startDragDistance() * ratio / BlockSize(ratio));
}

void FieldImage::paintEvent(QPaintEvent* event) {
    const QRect area = event->rect();
    // Tiles that were out of view when their field came are painted now;
    // the part of them beyond this area, if any is in view, next.
    const qreal ratio = devicePixelRatio();
    const QRegion caught = catchUp(picturePart(area));
    if (!caught.isEmpty()) {
        if (ratio != 1.0)
            update();
        else if (const QRegion beyond = caught - area; !beyond.isEmpty())
            update(beyond);
    }
    QPainter painter(this);
    if (ratio == 1.0) {
        // Under a clip of many rectangles Qt blends span by span; clipped
        // to one rectangle at a time it copies rows.
        const QRegion& region = event->region();
        if (region.rectCount() == 1) {
            painter.drawImage(area.topLeft(), picture_, area);
            return;
        }
        for (const QRect& rect : region) {
            painter.setClipRect(rect);
            painter.drawImage(rect.topLeft(), picture_, rect);
        }
        return;
    }
    // Paint in device pixels, the picture in whole blocks from the anchor on.
    const int k = BlockSize(ratio);
    painter.fillRect(area, palette().color(QPalette::Base));  // slivers beside the picture
    const QTransform toDevice = painter.deviceTransform();
    const QPointF anchor = toDevice.map(QPointF(Anchor, Anchor));
    const QPoint start(qRound(anchor.x()) - Anchor * k, qRound(anchor.y()) - Anchor * k);
    painter.setWorldTransform(toDevice.inverted());
    painter.drawImage(QRect(start, picture_.size() * k), picture_);
}

void FieldImage::mousePressEvent(QMouseEvent* event) {
    const QPoint p = picturePixelAt(event->position());
    emit mouseDown(event->button(), p.x(), p.y());
}

void FieldImage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = picturePixelAt(event->position());
    emit mouseMove(event->buttons(), p.x(), p.y());
}

void FieldImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = picturePixelAt(event->position());
    emit mouseUp(event->button(), p.x(), p.y());
}

bool FieldImage::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Hide:
        case QEvent::WindowBlocked:
        case QEvent::WindowDeactivate:
            emit mouseGrabLost();
            break;
        case QEvent::Move:  // as an ancestor's move: see paintStraight
            straight_.reset();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

QRect FieldImage::shownPart() const {
    const QRect shown = visibleRegion().boundingRect() & rect();
    if (shown.isEmpty()) return {};
    // The pixels from the one under the top-left corner to the one before the
    // first past the bottom-right corner: at ratio 1 the same rectangle.
    const QPoint first = picturePixelAt(shown.topLeft());
    const QPoint past =
        picturePixelAt(QPointF(shown.x() + shown.width(), shown.y() + shown.height()));
    return QRect(first, past - QPoint(1, 1));
}
